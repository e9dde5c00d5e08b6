/*
 * Puts the day's figures of a collection into its series files and words some of them for display.
 * UpdateUseStatistics gathers the measures, scales the fractional ones to whole numbers and hands
 * them one by one to UpdateStatisticsSeries. That method compares a value with the one stored for
 * the collection day and, for states, lets FillStatisticsGaps carry the previous value forward.
 * The remaining methods store nothing: they derive a period or a text from the collection day and
 * the current workload.
 */
#include "collection/use_statistics.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <string>

#include "collection/collection_options.h"
#include "collection/database.h"
#include "foundation/clock.h"
#include "foundation/dates.h"
#include "foundation/file_ops.h"
#include "foundation/folders.h"
#include "foundation/queue.h"
#include "foundation/real48.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "scheduling/retention_records.h"
#include "foundation/settings.h"
#include "collection/damage_checks.h"

namespace qv {

namespace {

// A measure as a 32-bit value: rounded half to even, kept within the 32-bit range.
std::int32_t SeriesValue(double value) {
  // NaN is the one value unequal to itself; std::clamp would let it through, and casting it to an
  // integer is undefined.
  if (!(value == value)) return 0;
  // Clamping comes first so that the cast stays in range. A tie goes to the even neighbour: 2.5
  // gives 2, 3.5 gives 4.
  return static_cast<std::int32_t>(RoundHalfEven(std::clamp(value, -2147483648.0, 2147483647.0)));
}

}  // namespace

std::string StatisticsSeriesPath(const TDatabase& db, const std::string& name) {
  return db.CollectionFile("stats/" + name + ".dat");
}

// ---- What the use statistics ask of the activity timeline: the defaults ---------------------------

void TDatabaseServices::RecreateUseTimeStatistics(TDatabase&) {}
double TDatabaseServices::GetTodayUseTime(TDatabase&) { return 0; }

// ---- The series ----------------------------------------------------------------------------------------

void TDatabase::UpdateUseStatistics() {
  // A damaged collection is only read: its statistics wait for the repair.
  if (!DamageFound(*this).empty()) return;
  // One handler covers the whole run: a failure skips the measures after it, while series already
  // updated keep their new values.
  try {
    const std::string folder = CollectionFile("stats");
    if (folder.empty() || !MakeDirectory(folder, false, false)) throw std::runtime_error("No statistics folder");

    UpdateStatisticsSeries("fi", SeriesValue(Real48ToDouble(data_.MeasuredForgettingIndex) * 1000), false, true);

    // This test must precede the update below, since a file saved by that update would hide that
    // the history was missing.
    if (!FileFound(StatisticsSeriesPath(*this, "time"))) Hooks().RecreateUseTimeStatistics(*this);
    UpdateStatisticsSeries("time", SeriesValue(Hooks().GetTodayUseTime(*this)), true, false);
    // Hundredths of a minute.
    UpdateStatisticsSeries("reptime", SeriesValue(CollectionOptions().repTime * 24 * 60 * 100), true, false);

    const std::int32_t today = Today();
    double retention = 0;
    std::int32_t itemRepetitions = 0;
    std::int32_t allRepetitions = 0;
    GetRetentionOfDay(*this, false, today, retention, itemRepetitions, allRepetitions);
    UpdateStatisticsSeries("retention", SeriesValue(retention * 10000), true, true);
    UpdateStatisticsSeries("itemreps", itemRepetitions, true, false);
    UpdateStatisticsSeries("topicreps", allRepetitions - itemRepetitions, true, false);

    const double itemBurden = Real48ToDouble(data_.ItemBurden);
    const double topicBurden = Real48ToDouble(data_.TopicBurden);
    // The sum is rounded once, so it can differ from the two parts: burdens of 0.0004 each give 1
    // here but 0 in both series below.
    UpdateStatisticsSeries("burden", SeriesValue((itemBurden + topicBurden) * 1000), true, true);
    UpdateStatisticsSeries("itemburden", SeriesValue(itemBurden * 1000), true, true);
    UpdateStatisticsSeries("topicburden", SeriesValue(topicBurden * 1000), true, true);

    std::int32_t items = 0;
    std::int32_t topics = 0;
    const std::int32_t workload = std::max(0, GetWorkload(today, items, topics));
    items = std::max(0, items);
    // The total never falls below its item part: a workload of -1 with 5 items is recorded as 5.
    UpdateStatisticsSeries("outstanding", std::max(workload, items), true, true);
    UpdateStatisticsSeries("itemoutstanding", items, true, true);

    UpdateStatisticsSeries("memorized", std::max(data_.Memorized, data_.MemorizedItems), true, true);
    UpdateStatisticsSeries("itemmemorized", data_.MemorizedItems, true, true);
    UpdateStatisticsSeries("total", std::max(data_.Total, data_.Items), true, true);
    UpdateStatisticsSeries("itemtotal", data_.Items, true, true);
  } catch (...) {
    ReportError("Cannot update use statistics");
  }
}

void TDatabase::UpdateStatisticsSeries(const std::string& name, std::int32_t value, bool keepMaximum, bool fill) {
  const std::int32_t day = Today();
  if (day < 1) return;
  // Auto-save: the file is written when the queue goes (never in read access).
  TQueue series(StatisticsSeriesPath(*this, name), true);
  CheckLastOpenDate(series, name, day);
  const std::int32_t stored = series.GetElement(day);
  // With 40 stored, a maximum series ignores 35 and takes 50. Otherwise only an empty day accepts
  // a value, and 0 is not stored because it means unwritten.
  const bool store = keepMaximum ? stored < value : stored == 0 && value != 0;
  if (!store) return;
  series.SetElement(day, value);
  if (fill) FillStatisticsGaps(series, day);
}

// Looks back from the day before for the last nonzero value and copies it up to that day: with 7
// on day 10 and a call for day 14, days 11 to 13 become 7. Without an earlier value nothing
// changes. Errors are caught here, apart from the handler that would end the whole update.
void TDatabase::FillStatisticsGaps(TQueue& series, std::int32_t day) {
  try {
    std::int32_t last = std::min(day - 1, series.Count());
    while (last >= 1 && series.GetElement(last) == 0) --last;
    if (last < 1) return;
    const std::int32_t value = series.GetElement(last);
    for (std::int32_t d = last + 1; d < day; ++d) series.SetElement(d, value);
  } catch (...) {
    ReportError("Error filling out uninitialized use statistics");
  }
}

// ---- Texts and figures of the statistics window ----------------------------------------------------------

double TDatabase::GetCompletionPeriod() {
  try {
    const std::int32_t today = Today();
    // Guards the division below; the handler reports it and the result is 0.
    if (today < 1) throw std::domain_error("No collection day");
    // Average of memorized items per collection day: 500 on day 100 is 5, so 200 pending items
    // take 40 days.
    const double rate = (static_cast<double>(data_.MemorizedItems) + preview_.memorizedItems) / today;
    const TQueue* pending = PendingQueue();
    const std::int32_t waiting = pending ? pending->Count() : 0;
    if (rate != 0) return waiting / rate;
    // Without a rate, -1 marks a wait that cannot be estimated, and 0 an empty queue.
    return waiting == 0 ? 0 : -1;
  } catch (...) {
    ReportError("Error computing the completion period");
  }
  return 0;
}

void TDatabase::GetTodayText(std::string& text) {
  const TDateTime now = Now();
  // The fraction of the day times 24 is the hour: 02:30 gives 2.5, which is night under a shift of
  // 4.
  const bool night = (now - std::floor(now)) * 24 < MidnightShift();
  text = FormatDateTime(night ? "\"Night\" c (ddd)" : "c (ddd)", DayToDate(Today()));
}

void TDatabase::GetWorkloadText(std::int32_t first, std::int32_t last, std::string& text) {
  text.clear();
  try {
    TWorkloadFileScope scope(*this);
    const std::int32_t today = Today();
    // Both bounds are offsets from today, and days before 1 are skipped: on day 3, a first of -7
    // starts at day 1.
    for (std::int32_t day = std::max(today + first, 1); day <= today + last; ++day) {
      std::int32_t items = 0;
      std::int32_t topics = 0;
      GetWorkload(day, items, topics);
      text += std::to_string(day) + ". " + FormatDateTime("mmm d, yyyy", DayToDate(day)) + ": " +
              std::to_string(items) + "-" + std::to_string(topics) + "\r\n";
    }
    TrimCharSet(text, TCharSet("\r\n "), true, true);
  } catch (...) {
    // Replaces any lines collected before the failure, so a partial list is not shown.
    text = "Error collecting workload data";
  }
}

}  // namespace qv
