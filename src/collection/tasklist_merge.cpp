/*
 * Empties one tasklist into another by taking the first task of the source again and again until
 * none is left. Each pass reads the task's record, compares it with the element's own data, and
 * then moves or deletes the task. Either way the task has to leave the source's order, because the
 * loop advances in no other way. An exception ends the loop but not the function: the report file
 * is still closed and the counts reached so far are returned.
 */
#include "collection/tasklist_merge.h"

#include <exception>
#include <stdexcept>
#include <string>

#include "collection/database.h"
#include "collection/tasklist.h"
#include "foundation/cp1252.h"
#include "foundation/strings.h"
#include "foundation/progress_box.h"
#include "foundation/queue.h"
#include "foundation/report_file.h"
#include "foundation/reporting.h"

namespace qv {

TTasklistMerge MergeTasklists(TDatabase& db, std::int32_t source, std::int32_t target, TProgressBox* box) {
  TTasklistMerge result;
  if (source == target || source < 1 || target < 1) return result;
  OpenReportFile("Merging tasklists", false);
  try {
    std::int32_t total = 0;
    {
      TTasklistUse from(db, source);
      total = from->Order().Count();
    }
    if (box) box->Start("Transfering tasklist", total);
    std::int32_t done = 0;
    for (;;) {
      std::int32_t task = 0;
      TTaskRecord record{};
      std::u16string description;
      {
        // This use ends with the block, before the task is moved or deleted through the database.
        TTasklistUse from(db, source);
        if (from->Order().Count() == 0) break;
        task = from->Order().GetElement(1);
        if (!from->ReadTask(task, record)) throw std::runtime_error("Cannot read task #" + std::to_string(task));
        description = from->GetTaskDescription(task);
      }
      const std::int32_t element = record.Element;
      std::int32_t ownTask = 0, ownList = 0;
      // The range is tested first, so IsDeleted is not asked about a number outside 1 to the
      // element count.
      const bool live = element > 0 && element <= db.GetElementCount() && !db.IsDeleted(element);
      if (live) db.GetTaskData(element, ownTask, ownList);
      if (!live) {
        WriteReportLine("Warning! Skipping deleted element #" + std::to_string(element));
        db.DeleteTask(source, task);
        ++result.dropped;
      } else if (ownTask == task && ownList == source) {
        std::int32_t moved = task;
        if (!db.ChangeTasklistAffiliation(element, source, moved, target))
          throw std::runtime_error("Cannot move task #" + std::to_string(task));
        ++result.moved;
      } else {
        WriteReportLine("Error! Wrong element associated with the task!\r\nTask=#" + std::to_string(task) + "\r\n" +
                        "Description=" + WideToUtf8(description) + "\r\n" + "Element=" + db.DescribeElement(element));
        db.DeleteTask(source, task);
        ++result.dropped;
      }
      if (box) {
        box->ShowDone(++done);
        // Cancelling right after the last task leaves both cancelled and emptied true.
        if (box->Break()) {
          result.cancelled = true;
          break;
        }
      }
    }
    TTasklistUse from(db, source);
    result.emptied = from->Order().Count() == 0;
  } catch (const std::exception& e) {
    ReportException("Error merging tasklists", &e);
  }
  CloseReportFile(true);
  return result;
}

}  // namespace qv
