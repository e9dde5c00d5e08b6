/*
 * Shortens the intervals of memorized elements from a saved list and reports the averages before
 * and after. AdvanceElements owns the run: it reads the list, notes the burdens, hands the
 * elements to AdvanceElement inside one store operation and shows AdvanceReport at the end. A
 * single TAdvanceTotals travels through the run as a set of sums, which the report divides by the
 * number of elements advanced.
 */
#include "scheduling/advance.h"

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "collection/collection_days.h"
#include "collection/commits.h"
#include "collection/database.h"
#include "collection/outstanding_batch.h"
#include "foundation/progress_box.h"
#include "foundation/queue.h"
#include "foundation/random_source.h"
#include "foundation/real48.h"
#include "foundation/reporting.h"
#include "foundation/store_journal.h"
#include "foundation/strings.h"
#include "scheduling/priority_queue.h"

namespace qv {

// `days` is written only after the dialog is confirmed, so a cancelled input leaves the caller's
// value as it was.
bool InputAdvanceInterval(std::int32_t& days) {
  int value = 30;
  if (!GetIntValue("Input the interval range", value, 1, 365)) return false;
  days = value;
  return true;
}

void AdvanceElement(TDatabase& db, std::int32_t n, std::uint8_t typeSet, std::int32_t maxInterval,
                    TAdvanceTotals& totals) {
  try {
    TItemInfo record{};
    if (n < 1 || n > db.GetElementCount()) return;
    if (!db.ReadElementData(n, record)) throw std::runtime_error("Cannot read the element record");
    const std::uint8_t type = record.Type;
    // Types above 7 have no bit in the 8-bit set, so they are turned away before the shift. With a
    // set of 2 just type 1 passes, since 1 << 1 is 2.
    if (type > 7 || (typeSet & (1u << type)) == 0) return;
    if (record.Status != esMemorized) return;
    const std::int32_t today = db.Today();
    const std::int32_t last = record.LastRepetition;
    if (last == today) return;
    const std::int32_t oldInterval = record.Interval;
    if (oldInterval <= maxInterval) return;
    // With a maximum of 30 a draw of 0.5 gives 15 + 1 = 16 days. The added day keeps a draw of 0
    // from giving an interval of 0; a draw close to 1 gives 31.
    std::int32_t interval = static_cast<std::int32_t>(std::nearbyint(RandomSource().RandomReal() * maxInterval)) + 1;
    // An item whose new date would lie in the past is due today instead.
    if (type == etItem && last + interval < today) interval = today - last;
    // The draw may have been lengthened just above. An item last repeated on day 100 with an
    // interval of 40 gets 50 on day 150; 50 is not below 40, so the item is left as it was.
    if (interval >= oldInterval) return;
    const double oldAFactor = record.AFactor / 1000.0;
    const double priorityBefore = GetPriority(n);
    // The two calls take different things: a topic gets the length of its interval in days, an
    // item gets the day of its next repetition.
    if (type == etTopic)
      db.ForceRepetition(n, interval, true);
    else
      db.RescheduleElement(n, last + interval);
    // `record` still holds the values from before the change, so the new A-Factor has to come from
    // a second read.
    TItemInfo after{};
    if (!db.ReadElementData(n, after)) throw std::runtime_error("Cannot read the element record");
    totals.advancement += oldInterval - interval;
    totals.priorityBefore += priorityBefore;
    totals.priorityAfter += GetPriority(n);
    ++totals.advanced;
    totals.oldAFactor += oldAFactor;
    totals.newAFactor += after.AFactor / 1000.0;
    totals.oldInterval += oldInterval;
    totals.newInterval += interval;
  } catch (const std::exception& e) {
    // The exception ends here, so one failing element does not stop the run over the rest of the
    // list.
    ReportException("Error advancing " + db.DescribeElement(n), &e);
  }
}

// The sums become averages: old intervals of 100 and 60 give 160 / 2 = 80. The burdens belong to
// the whole collection and are not divided. The early return keeps a count of 0 out of the
// divisions.
std::string AdvanceReport(const TAdvanceTotals& t, double itemBurdenNow, double topicBurdenNow) {
  if (t.advanced == 0) return "No elements qualify for advancement";
  const double n = t.advanced;
  auto f2 = [](double v) { return FormatFloat("0.00", v); };
  auto f3 = [](double v) { return FormatFloat("0.000", v); };
  const std::vector<std::string> lines = {
      "Elements advanced: " + std::to_string(t.advanced),
      "Interval change: " + f2(t.oldInterval / n) + "->" + f2(t.newInterval / n),
      "Average advancement: " + f2(t.advancement / n) + " days",
      "Item burden change: " + f2(t.itemBurden) + "->" + f2(itemBurdenNow),
      "Topic burden change: " + f2(t.topicBurden) + "->" + f2(topicBurdenNow),
      "Item burden difference: " + f3(itemBurdenNow - t.itemBurden),
      "Topic burden difference: " + f3(topicBurdenNow - t.topicBurden),
      "Priority change: " + f2(t.priorityBefore / n) + "% ->" + f2(t.priorityAfter / n) + "% ",
      "A-Factor change: " + f2(t.oldAFactor / n) + "->" + f2(t.newAFactor / n)};
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "\r\n") + line;
  return text;
}

TAdvanceTotals AdvanceElements(TDatabase& db, std::uint8_t typeSet, std::int32_t maxInterval) {
  TAdvanceTotals totals;
  try {
    std::string folder;
    if (!GetSubsetsFolder(db, folder)) return totals;
    TQueue list;
    list.LoadFromFile(folder + "/advance.sub");
    TProgressBox box;
    box.Start("Advancing topic review", list.Count());
    // A grade the element window still holds goes in before any element is overtaken.
    db.CommitPendingRepetition();
    totals.itemBurden = Real48ToDouble(db.Header().ItemBurden);
    totals.topicBurden = Real48ToDouble(db.Header().TopicBurden);
    {
      // One operation on the stores for the whole run, its records written in few large
      // writes and today's queues refilled once at its end: written together, or undone
      // together after a kill.
      TStoreOperation operation;
      {
        // Both batches end with the inner block, `outstanding` first and then `records`, so
        // SaveQueues runs after them and still inside the store operation.
        TRecordBatch records(db);
        TOutstandingBatch outstanding(db);
        for (int position = 1; position <= list.Count(); ++position) {
          if (position % 10 == 0) {
            // A break leaves just the loop: the elements advanced so far stay advanced, the queues
            // are saved and the report is shown.
            if (box.Break()) break;
            box.ShowDone(position);
            box.ShowCount("Advanced", totals.advanced);
          }
          const std::int32_t n = list.GetElement(position);
          if (n != 0) AdvanceElement(db, n, typeSet, maxInterval, totals);
        }
      }
      db.SaveQueues();
    }
    const std::int32_t displayed = CommitServices().DisplayedElement();
    if (displayed > 0 && list.Contains(displayed)) db.ShowElementData(displayed);
    box.Finish();
    ReportWarning(AdvanceReport(totals, Real48ToDouble(db.Header().ItemBurden),
                                Real48ToDouble(db.Header().TopicBurden)));
    db.RefreshStatisticsWindow();
  } catch (const std::exception& e) {
    ReportException("Error advancing topic review", &e);
  }
  return totals;
}

}  // namespace qv
