// A file of the current tasklist (its task records .dat, its order .ptr) replaced by the
// input, chosen by its first byte. Read on the kept-open collection by a tasklist object
// of its own over the current tasklist's files, in read access, as the tasklist window
// reads them: the order, every listed task's record, deadline, priority and description,
// the first task. The collection's own tasklist object, which holds the made order, is
// left alone. One input in 256 goes through the whole open, work and close.
#include <algorithm>
#include <string>

#include "collection/database.h"
#include "collection/tasklist.h"
#include "foundation/access_mode.h"
#include "foundation/queue.h"
#include "fuzz/fuzz_support.h"

namespace {

void ReadTasks(qv::TDatabase& db) {
  qv::TTasklist* current = db.CurrentTasklist();
  if (!current) return;
  // Read access, as the open leaves a collection whose check found damage: the reading
  // writes nothing (no mended record through the journal), so that the collection stays
  // open for the next run. The whole cycle reads in full access.
  const qv::TAccessMode mode = qv::AccessMode();
  qv::SetAccessMode(qv::amRead);
  // The object saves its order list when it goes: it goes in read access.
  {
    qv::TTasklist list(db, current->BaseName());
    const bool opened = list.OpenFile();
    list.RecordCount();
    const int count = std::min(list.Order().Count(), 64);
    for (int i = 1; i <= count; ++i) {
      const std::int32_t task = list.Order().GetElement(i);
      list.TaskExists(task);
      qv::TTaskRecord record{};
      list.ReadTaskFields(task, record);
      list.TaskPriorityAt(task);
      list.GetTaskDescription(task);
    }
    list.GetFirstTask();
    list.CloseFile(opened);
  }
  qv::SetAccessMode(mode);
}

}  // namespace

QV_FUZZ_TARGET(tasklist) {
  using namespace qv::fuzz;
  TFuzzCollection& collection = TFuzzCollection::Instance();
  static const auto files = collection.FilesWhere([](const std::string& name) {
    return name.starts_with("fuzz/tasks/");
  });
  collection.RunReadersOnChosenFile(files, Bytes(data, size), ReadTasks);
  return 0;
}
