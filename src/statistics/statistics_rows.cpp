/*
 * Turns the collection's header, queues and daily options into the texts of the statistics rows,
 * with their hints and colours. ReadStatisticsSnapshot first gathers the figures in one struct,
 * together with the adjustments from PendingRepetition, and the row rules then compute their texts
 * from that struct. Rules, descriptions and colours are found by row name, not by position, so
 * rows can be moved freely but a name must be spelled alike in every table. Date, Alarm and Time
 * have no rule here, and FillStatisticsRows leaves their values as they are.
 */
#include "statistics/statistics_rows.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <stdexcept>

#include "collection/subset_learn_rec.h"
#include "collection/collection_options.h"
#include "collection/database.h"
#include "collection/pending_repetition.h"
#include "foundation/damage_reports.h"
#include "foundation/dates.h"
#include "foundation/queue.h"
#include "foundation/real48.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "scheduling/topic_intervals.h"

namespace qv {

// The names are lookup keys as well as labels: a name without a match in kRowRules leaves its row
// unfilled, with no message. The list must have kStatisticsRowCount entries, because a missing one
// would be a null pointer from which the constructor builds a string.
const std::array<const char*, kStatisticsRowCount> StatisticsRowNames = {
    "Date",         "First day",  "Day",        "Total",       "Items+Topics",    "Memorized",
    "Memorized items", "Memorized topics", "Memorized/Day", "Pending", "Dismissed", "Outstanding",
    "Retention",    "Measured FI", "Average FI", "Burden",     "Burden +/-",      "Workload",
    "Subset",       "Alarm",      "Time",       "Avg time",    "Total time",      "Lapses",
    "Speed",        "Cost",       "Daily cost", "Interval",    "Repetitions",     "Rep count",
    "Last Rep",     "Next Rep",   "Completion", "A-Factor",
};

// ---- The table -------------------------------------------------------------------------------------------

TStatisticsTable::TStatisticsTable() {
  rows_.reserve(StatisticsRowNames.size());
  for (const char* name : StatisticsRowNames) rows_.emplace_back(name, std::string());
}

// A table can also be built with other names, in any order; rules whose row is not there are then
// passed over.
TStatisticsTable::TStatisticsTable(const std::vector<std::string>& names) {
  for (const std::string& name : names) rows_.emplace_back(name, std::string());
}

std::string TStatisticsTable::Name(int row) const {
  // An index outside the table gives an empty text instead of an error. Value does the same, and
  // ValueOf relies on it when Find returns -1.
  return row >= 0 && row < RowCount() ? rows_[static_cast<std::size_t>(row)].first : std::string();
}

std::string TStatisticsTable::Value(int row) const {
  return row >= 0 && row < RowCount() ? rows_[static_cast<std::size_t>(row)].second : std::string();
}

void TStatisticsTable::SetValueAt(int row, const std::string& value) {
  if (row >= 0 && row < RowCount()) rows_[static_cast<std::size_t>(row)].second = value;
}

void TStatisticsTable::SetRowAt(int row, const std::string& name, const std::string& value) {
  if (row >= 0 && row < RowCount()) rows_[static_cast<std::size_t>(row)] = {name, value};
}

// The search compares names exactly and takes the first match. Positions should not be kept across
// a MoveRow, since they change with it.
int TStatisticsTable::Find(std::string_view name) const {
  for (int row = 0; row < RowCount(); ++row)
    if (rows_[static_cast<std::size_t>(row)].first == name) return row;
  return -1;
}

std::string TStatisticsTable::ValueOf(std::string_view name) const { return Value(Find(name)); }

// False tells the caller that the table has no such row; nothing is added in that case.
bool TStatisticsTable::SetValue(std::string_view name, const std::string& value) {
  const int row = Find(name);
  if (row < 0) return false;
  SetValueAt(row, value);
  return true;
}

// The target is the row's final position, counted after its removal. Moving 0 to 2 in A B C D
// leaves B C D, and inserting at 2 gives B C A D. The row is taken out into a local before the
// erase, which would otherwise destroy it.
void TStatisticsTable::MoveRow(int from, int to) {
  if (from < 0 || from >= RowCount() || to < 0 || to >= RowCount() || from == to) return;
  auto row = std::move(rows_[static_cast<std::size_t>(from)]);
  rows_.erase(rows_.begin() + from);
  rows_.insert(rows_.begin() + to, std::move(row));
}

// ---- Number texts ----------------------------------------------------------------------------------------

std::string FixedText(double value, int decimals) {
  // The picture gets one "0" for each decimal, so 3 gives "0.000" and trailing zeros are kept.
  // With 0 decimals the point is left out too.
  std::string picture = "0";
  if (decimals > 0) picture += "." + std::string(static_cast<std::size_t>(decimals), '0');
  return FormatFloat(picture, value);
}

std::string OneDecimalText(double value) {
  std::string text = FixedText(value, 1);
  // Only a decimal of zero is cut off: "50.0" becomes "50", while "33.3" stays.
  if (text.size() >= 2 && text.compare(text.size() - 2, 2, ".0") == 0) text.resize(text.size() - 2);
  return text;
}

namespace {

// A fixed-decimals text in which an all-zero value is written "0".
std::string FixedOrZero(double value, int decimals) {
  // The comparison is made on the rounded text, so 0.0004 with 3 decimals also counts as zero.
  // BurdenChangeRow depends on this to recognise a day without change.
  const std::string text = FixedText(value, decimals);
  return text == FixedText(0, decimals) ? std::string("0") : text;
}

std::string ShortDate(TDateTime date) { return FormatDateTime("ddddd", date); }

}  // namespace

// Days are counted from 1, the first day itself. The lower limit follows from that: a firstDay of
// 100 allows days down to 1 - 100 = -99, which is day number 100 - 99 - 1 = 0. The min with 0
// keeps day 0 valid when firstDay is 0.
std::string RepetitionDayToText(std::uint16_t firstDay, std::int32_t day) {
  // A day before the first day is a date too (a repetition transferred from an older
  // collection), down to the first day number.
  if (day < std::min(0, 1 - static_cast<std::int32_t>(firstDay)) || day > 65535) {
    // In a collection found damaged it is that damage again, said already.
    if (FirstDamageReport()) ReportError("Wrong repetition day " + std::to_string(day));
    return "-";
  }
  return ShortDate(DayNumberToDate(firstDay) + static_cast<double>(day) - 1.0);
}

std::string OutstandingCountText(std::int32_t items, std::int32_t topics, std::int32_t drill,
                                 const TStatisticsAdjustments& a) {
  // The drill part appears only when it is above zero: 12 items and 5 topics give "12+5", with 3
  // in the drill "12+5+3".
  std::string text = std::to_string(items + a.outstandingItems) + "+" + std::to_string(topics + a.outstandingTopics);
  if (drill + a.drill > 0) text += "+" + std::to_string(drill + a.drill);
  return text;
}

std::string OutstandingCountText(TDatabase& db) {
  try {
    const TQueue* items = db.OutstandingItems();
    const TQueue* topics = db.OutstandingTopics();
    const TQueue* drill = db.DrillQueue();
    // A missing drill queue counts as 0, but without the other two there is no meaningful count.
    // Throwing here leads into the common error path, where the caller gets the text "Error" and
    // no exception.
    if (!items || !topics) throw std::runtime_error("No outstanding queues");
    return OutstandingCountText(items->Count(), topics->Count(), drill ? drill->Count() : 0,
                                ReadStatisticsAdjustments(db));
  } catch (const std::exception& e) {
    ReportException("Error updating the outstanding count", &e);
  } catch (...) {
    ReportError("Error updating the outstanding count");
  }
  return "Error";
}

// ---- Reading the collection ----------------------------------------------------------------------------

TStatisticsAdjustments ReadStatisticsAdjustments(const TDatabase& db) {
  // The adjustments are added to the stored figures when these are shown; the header itself is not
  // touched. The two flags become 0 or 1 so that they can be added to counts as well.
  const TPendingRepetition& d = PendingRepetition(db);
  TStatisticsAdjustments a;
  a.memorized = d.memorized;
  a.pending = d.pending;
  a.outstandingItems = d.outstandingItems;
  a.outstandingTopics = d.outstandingTopics;
  a.newElements = d.newElements;
  a.drill = d.finalDrill;
  a.measuredForgettingIndex = d.measuredForgettingIndex;
  a.itemBurden = d.itemBurdenChange;
  a.topicBurden = d.topicBurdenChange;
  a.averageLapses = d.lapsesAverageChange;
  a.todayLapse = d.lapse ? 1 : 0;
  a.todayRepetition = d.itemRepetition ? 1 : 0;
  return a;
}

std::string SubsetLearningText(TDatabase& db, std::uint8_t learningMode, const TListLearningState& list) {
  std::string text = "-";
  try {
    if (list.exists) text = std::to_string(list.count) + "/" + std::to_string(list.startCount) + " el.";
    // In these two modes the list text stands, even when a subset run is present. In other modes
    // the run below replaces it.
    if (learningMode == 6 || learningMode == 7) return text;
    const TSubsetLearnRec& run = SubsetLearnRec();
    if (run.dueList && run.pendingList) {
      // This word is what remains if reading the adjustments or building the full text below
      // throws.
      text = run.branch != 0 ? "Branch" : "Subset";
      const TStatisticsAdjustments a = ReadStatisticsAdjustments(db);
      // With 12 items, 5 topics, 30 pending elements, no adjustments and a run named Physics the
      // text is "12+5+30 (Physics)".
      text = std::to_string(run.items + a.outstandingItems) + "+" + std::to_string(run.topics + a.outstandingTopics) +
             "+" + std::to_string(run.pendingList->Count() + a.pending) + " (" + run.name + ")";
    }
  } catch (...) {
    ReportError("Error displaying subset learning statistics");
  }
  return text;
}

TStatisticsSnapshot ReadStatisticsSnapshot(TDatabase& db, std::uint8_t learningMode, const TListLearningState& list) {
  TStatisticsSnapshot s;
  const DataRecord& h = db.Header();
  s.total = h.Total;
  s.memorized = h.Memorized;
  s.items = h.Items;
  s.memorizedItems = h.MemorizedItems;
  s.firstDay = h.FirstDay;
  s.defaultForgettingIndex = h.DefaultForgettingIndex;
  // The header keeps these figures as six-byte Pascal reals. They are converted once here, so the
  // row rules can compute with plain doubles.
  s.measuredForgettingIndex = Real48ToDouble(h.MeasuredForgettingIndex);
  s.itemBurden = Real48ToDouble(h.ItemBurden);
  s.topicBurden = Real48ToDouble(h.TopicBurden);
  s.averageForgettingIndex = Real48ToDouble(h.AverageForgettingIndex);
  s.averageRepetitions = Real48ToDouble(h.AverageRepetitions);
  s.averageLapses = Real48ToDouble(h.AverageLapses);
  s.averageInterval = Real48ToDouble(h.AverageInterval);
  s.averageLastRepetition = Real48ToDouble(h.AverageLastRepetition);
  s.averageAFactor = Real48ToDouble(h.AverageAFactor);
  s.averageResponseTime = Real48ToDouble(h.AverageRepetitionTime);
  s.totalRepetitionTime = h.TimeEstimate;
  s.repetitionCount = h.RepetitionsEstimate;

  const TQueue* pending = db.PendingQueue();
  const TQueue* drill = db.DrillQueue();
  const TQueue* items = db.OutstandingItems();
  const TQueue* topics = db.OutstandingTopics();
  // A queue that does not exist counts as empty.
  s.pendingCount = pending ? pending->Count() : 0;
  s.drillCount = drill ? drill->Count() : 0;
  s.outstandingItems = items ? items->Count() : 0;
  s.outstandingTopics = topics ? topics->Count() : 0;
  // The day is at least 1 because the Memorized/Day and Daily cost rules divide by it.
  s.today = std::max<std::int32_t>(1, db.Today());

  const TCollectionOptions& o = CollectionOptions();
  s.startItemBurden = o.itemBurden;
  s.startTopicBurden = o.topicBurden;
  s.todayRepetitions = o.repetitions;
  s.todayLapses = o.lapses;

  s.completionDays = db.GetCompletionPeriod();
  s.now = Now();
  s.adjustments = ReadStatisticsAdjustments(db);
  // This row is finished here, not in a rule, since it needs the database and the learning state,
  // which the rules do not receive.
  s.subsetText = SubsetLearningText(db, learningMode, list);
  return s;
}

// ---- The rows ----------------------------------------------------------------------------------------------

namespace {

using TRowRule = std::string (*)(const TStatisticsSnapshot&);

// This helper and the ones after it add the adjustment to the stored figure, so rules using the
// same helper agree with each other.
int MemorizedNow(const TStatisticsSnapshot& s) { return s.memorized + s.adjustments.memorized; }
int PendingNow(const TStatisticsSnapshot& s) { return s.pendingCount + s.adjustments.pending; }
int MemorizedItemsNow(const TStatisticsSnapshot& s) { return s.memorizedItems + s.adjustments.memorized; }
double ItemBurdenNow(const TStatisticsSnapshot& s) { return s.itemBurden + s.adjustments.itemBurden; }
double TopicBurdenNow(const TStatisticsSnapshot& s) { return s.topicBurden + s.adjustments.topicBurden; }
// Days of answering item questions per day.
double DailyWorkload(const TStatisticsSnapshot& s) { return s.averageResponseTime / 86400 * ItemBurdenNow(s); }

std::string ShareOfMemorized(int count, const TStatisticsSnapshot& s) {
  // With nothing memorized the share is left out, which also avoids a division by zero. Otherwise
  // 150 of 200 gives " (75%)" and 1 of 3 gives " (33.3%)".
  if (s.memorized < 1) return std::string();
  return " (" + OneDecimalText(static_cast<double>(count) / s.memorized * 100) + "%)";
}

std::string MemorizedRow(const TStatisticsSnapshot& s) {
  const int memorized = MemorizedNow(s);
  const int all = memorized + PendingNow(s);
  // The base is memorized plus pending, so dismissed elements do not lower the share: 200
  // memorized and 50 pending give 200 / 250, shown as "80.0". An empty base shows 0 and is not
  // divided by.
  const std::string share = all < 1 ? std::string("0") : FixedText(static_cast<double>(memorized) / all * 100, 1);
  return std::to_string(memorized) + " el. (" + share + "%)";
}

std::string BurdenRow(const TStatisticsSnapshot& s) {
  return FixedOrZero(ItemBurdenNow(s), 3) + "+" + FixedOrZero(TopicBurdenNow(s), 3);
}

std::string BurdenChangeRow(const TStatisticsSnapshot& s) {
  const std::string items = FixedOrZero(ItemBurdenNow(s) - s.startItemBurden, 5);
  const std::string topics = FixedOrZero(TopicBurdenNow(s) - s.startTopicBurden, 5);
  // A negative topic change brings its own sign, so no plus is put before it: 0.12 and -0.03 read
  // "0.12000-0.03000". Two changes that round to zero make "0+0", which is replaced by words.
  const std::string text = topics.find('-') != std::string::npos ? items + topics : items + "+" + topics;
  return text == "0+0" ? std::string("No change") : text;
}

std::string MeasuredFIRow(const TStatisticsSnapshot& s) {
  const TStatisticsAdjustments& a = s.adjustments;
  std::string text = FixedText(s.measuredForgettingIndex + a.measuredForgettingIndex, 2) + "% ";
  // The share of today's lapses needs at least one repetition to divide by. One lapse in 5
  // repetitions adds "(20.0%)"; without repetitions the part in parentheses is left out.
  const int repetitions = s.todayRepetitions + a.todayRepetition;
  if (repetitions != 0)
    text += "(" + FixedText(static_cast<double>(s.todayLapses + a.todayLapse) / repetitions * 100, 1) + "%)";
  return text;
}

std::string SpeedRow(const TStatisticsSnapshot& s) {
  const double speed = LearningSpeed(s.memorizedItems, s.today, DailyWorkload(s));
  // A speed below 1 is shown as not available, not rounded to a whole number.
  return speed < 1 ? std::string("N/A") : FixedText(speed, 0) + " it/ann/min";
}

std::string CostRow(const TStatisticsSnapshot& s) {
  const int items = MemorizedItemsNow(s);
  // Written as a negated comparison, the test also refuses NaN, which a plain <= 0 would let
  // through.
  if (items < 1 || !(s.totalRepetitionTime > 0)) return "N/A";
  // The total is in days, hence the factors 24 and 60: 0.5 day over 100 items gives 7.200 minutes
  // for one item.
  return FixedText(s.totalRepetitionTime / items * 24 * 60, 3) + " min/it.";
}

std::string DailyCostRow(const TStatisticsSnapshot& s) {
  const int items = MemorizedItemsNow(s);
  // This test also keeps perDay above zero for the division below.
  if (items < 1) return "N/A";
  const double perDay = static_cast<double>(items) / s.today;
  // The response time is in seconds. 6 seconds at 100 repetitions a day make 10 minutes; 500 items
  // in 250 days are 2 a day, so the cost is 5.000 minutes.
  return FixedText((s.averageResponseTime * ItemBurdenNow(s) / 60) / perDay, 3) + " min/it.";
}

std::string CompletionRow(const TStatisticsSnapshot& s) {
  const double days = s.completionDays;
  // A negative period stands for a collection that will not be completed, and must be caught
  // before the test for less than a day.
  if (days < 0) return "never";
  if (days < 1) return "today";
  // The sum is rounded to a whole date: 45000.75 plus 10 days is 45010.75 and gives 45011.
  return ShortDate(static_cast<double>(RoundHalfEven(s.now + days)));
}

std::int32_t RoundedDay(double day) {
  // Converting a double outside the 32-bit range is undefined, so the value is limited first. The
  // limits are still far outside the accepted days, so RepetitionDayToText turns such a value into
  // "-".
  return static_cast<std::int32_t>(RoundHalfEven(std::clamp(day, -1e9, 1e9)));
}

struct TRowEntry {
  const char* name;
  // A plain function pointer takes only lambdas without captures, so what a rule needs has to be
  // in the snapshot.
  TRowRule rule;
};

// The rows UpdateStatistics fills, in the order they are filled.
const TRowEntry kRowRules[] = {
    {"First day", [](const TStatisticsSnapshot& s) { return ShortDate(DayNumberToDate(s.firstDay)); }},
    {"Day",
     [](const TStatisticsSnapshot& s) {
       // Without the limit a day above 65535 would wrap in the 16-bit conversion: 70000 would be
       // shown as 4464.
       return DaysToText(static_cast<std::uint16_t>(std::clamp<std::int32_t>(s.today, 0, 65535)));
     }},
    {"Total", [](const TStatisticsSnapshot& s) { return std::to_string(s.total) + " el."; }},
    {"Items+Topics",
     [](const TStatisticsSnapshot& s) {
       // Everything that is not an item counts as a topic here: 300 elements with 220 items read
       // "220+80 el.".
       return std::to_string(s.items) + "+" + std::to_string(s.total - s.items) + " el.";
     }},
    {"Memorized", MemorizedRow},
    {"Memorized items",
     [](const TStatisticsSnapshot& s) {
       return std::to_string(s.memorizedItems) + " it." + ShareOfMemorized(s.memorizedItems, s);
     }},
    {"Memorized topics",
     [](const TStatisticsSnapshot& s) {
       // The topics are the remainder after the items, so the two shares refer to the same stored
       // total.
       const int topics = s.memorized - s.memorizedItems;
       return std::to_string(topics) + " t." + ShareOfMemorized(topics, s);
     }},
    {"Memorized/Day",
     [](const TStatisticsSnapshot& s) {
       // The cast prevents integer division. 500 items in 200 days give 2.5000, not 2.
       return FixedText(static_cast<double>(MemorizedItemsNow(s)) / s.today, 4) + " it/day";
     }},
    {"Pending", [](const TStatisticsSnapshot& s) { return std::to_string(PendingNow(s)) + " el."; }},
    {"Dismissed",
     [](const TStatisticsSnapshot& s) { return std::to_string(s.total - PendingNow(s) - MemorizedNow(s)) + " el."; }},
    {"Outstanding",
     [](const TStatisticsSnapshot& s) {
       return OutstandingCountText(s.outstandingItems, s.outstandingTopics, s.drillCount, s.adjustments) + " el.";
     }},
    {"Retention",
     [](const TStatisticsSnapshot& s) {
       // The adjustment goes in before the conversion, so Retention and Measured FI start from the
       // same forgetting index.
       const double fi = s.measuredForgettingIndex + s.adjustments.measuredForgettingIndex;
       return FixedText(RetentionFromForgettingIndex(fi), 2) + "%";
     }},
    {"Measured FI", MeasuredFIRow},
    {"Average FI",
     [](const TStatisticsSnapshot& s) {
       // The first figure is the average from the header, the one in parentheses the default,
       // which typing into this row changes.
       return FixedText(s.averageForgettingIndex, 2) + "% (" + std::to_string(s.defaultForgettingIndex) + "%)";
     }},
    {"Burden", BurdenRow},
    {"Burden +/-", BurdenChangeRow},
    {"Workload", [](const TStatisticsSnapshot& s) { return FormatRepetitionTime(DailyWorkload(s)); }},
    {"Avg time", [](const TStatisticsSnapshot& s) { return FixedText(s.averageResponseTime, 3) + " sec."; }},
    {"Total time",
     [](const TStatisticsSnapshot& s) {
       // Zero means that no time is recorded, and Cost shows "N/A" then as well.
       return s.totalRepetitionTime == 0 ? std::string("N/A") : FormatRepetitionTime(s.totalRepetitionTime);
     }},
    {"Lapses",
     [](const TStatisticsSnapshot& s) {
       // The average comes first, today's number of lapses in parentheses; each has its own
       // adjustment.
       return FixedText(s.averageLapses + s.adjustments.averageLapses, 3) + " (" +
              std::to_string(s.todayLapses + s.adjustments.todayLapse) + ")";
     }},
    {"Speed", SpeedRow},
    {"Cost", CostRow},
    {"Daily cost", DailyCostRow},
    {"Interval", [](const TStatisticsSnapshot& s) { return FixedText(s.averageInterval, 3) + " days"; }},
    {"Repetitions", [](const TStatisticsSnapshot& s) { return FixedText(s.averageRepetitions, 3) + " reps."; }},
    {"Rep count", [](const TStatisticsSnapshot& s) { return FormatFloat("###,###,###,##0", s.repetitionCount); }},
    {"Last Rep",
     [](const TStatisticsSnapshot& s) {
       return RepetitionDayToText(s.firstDay, RoundedDay(s.averageLastRepetition));
     }},
    {"Next Rep",
     [](const TStatisticsSnapshot& s) {
       // The sum is rounded, not its parts: 120.4 + 10.4 = 130.8 gives day 131, where rounding
       // each first would give 130.
       return RepetitionDayToText(s.firstDay, RoundedDay(s.averageLastRepetition + s.averageInterval));
     }},
    {"Completion", CompletionRow},
    {"A-Factor", [](const TStatisticsSnapshot& s) { return FixedText(s.averageAFactor, 4); }},
    {"Subset", [](const TStatisticsSnapshot& s) { return s.subsetText; }},
};

}  // namespace

std::optional<std::string> StatisticsRowValue(const TStatisticsSnapshot& s, std::string_view name) {
  for (const TRowEntry& entry : kRowRules)
    if (name == entry.name) return entry.rule(s);
  // No value means that the name has no rule, as for Alarm, which differs from a rule that gives
  // an empty text.
  return std::nullopt;
}

void FillStatisticsRows(TStatisticsTable& table, const TStatisticsSnapshot& s) {
  try {
    // Rows are filled one at a time, so when a rule throws, the rows before it have new values and
    // the later ones keep their old texts. The result of SetValue is ignored, because a table need
    // not have every row.
    for (const TRowEntry& entry : kRowRules) table.SetValue(entry.name, entry.rule(s));
  } catch (const std::exception& e) {
    ReportException("Error displaying process statistics", &e);
  } catch (...) {
    ReportException("Error displaying process statistics");
  }
}

// ---- Hints and colours ---------------------------------------------------------------------------------------

namespace {

struct TRowDescription {
  const char* name;
  const char* description;
};

// The order does not matter, as the search goes by name. A row left out still gets a hint, made
// with its name.
const TRowDescription kDescriptions[] = {
    {"Date", "Current date"},
    {"Day", "Number of days in the learning process"},
    {"First day", "First day of the learning process"},
    {"Total", "Number of elements in the collection"},
    {"Items+Topics", "Number of items plus the number of topics (and tasks) in the collection"},
    {"Memorized", "Number of elements in the learning process and their proportion among all elements"},
    {"Memorized items", "Number of memorized items and their proportion among memorized elements"},
    {"Memorized topics", "Number of memorized topics (and tasks) in the collection"},
    {"Memorized/Day", "Average number of items memorized per day of learning"},
    {"Pending", "Number of items that have not yet been memorized"},
    {"Dismissed", "Number of elements that will not enter the learning process"},
    {"Outstanding", "Items and topics scheduled for repetition (plus final drill if any)"},
    {"Average FI", "Average requested forgetting index for memorized items (and the default forgetting index)"},
    {"Measured FI",
     "Proportion of items not remembered at repetitions (measured forgetting index) and today's forgetting index"},
    {"Retention", "Proportion of memorized material that is actually remembered"},
    {"Burden", "Estimated average number of item and topic repetitions per day"},
    {"Burden +/-", "Today's change in the estimated average number of repetitions per day"},
    {"Repetitions", "Average number of repetitions per memorized item"},
    {"Lapses", "Average number of repetition failures per memorized item (and number of today's lapses)"},
    {"Interval", "Average current interval for memorized items"},
    {"A-Factor", "Average A-Factor among memorized items"},
    {"Last Rep", "Average date of the last repetition for memorized items"},
    {"Next Rep", "Average date of the next repetition for memorized items"},
    {"Completion", "Date of expected memorizing the current material at the current speed"},
    {"Subset", "Number of memorized items, memorized topics, and pending elements in subset learning"},
    {"Alarm", "Time of the next alarm"},
    {"Time", "Time spent on answering questions and working with this collection today"},
    {"Total time", "Total time spent on repetitions"},
    {"Avg time", "Average time spent on responding to a question"},
    {"Rep count", "Total number of repetitions made in the present collection"},
    {"Workload", "Average time spent on responding to item questions per day"},
    {"Speed", "Rough estimation of the acquisition rate in items per year per minute"},
    {"Cost", "Total time cost of memorizing a single item"},
    {"Daily cost", "Daily working time divided by the average number of new items memorized daily"},
};

// The colours have red in the high byte and blue in the low one, the reverse of a Windows
// COLORREF, so they must be converted before being passed to GDI.
constexpr std::uint32_t kNavy = 0x000080;
constexpr std::uint32_t kAqua = 0x00FFFF;
constexpr std::uint32_t kBlue = 0x0000FF;
constexpr std::uint32_t kLime = 0x00FF00;
constexpr std::uint32_t kYellow = 0xFFFF00;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kBlack = 0x000000;

}  // namespace

std::string StatisticsRowDescription(std::string_view name) {
  for (const TRowDescription& d : kDescriptions)
    if (name == d.name) return d.description;
  // The empty text lets StatisticsRowHint notice that a description is missing.
  return std::string();
}

std::string StatisticsRowHint(std::string_view name, std::string_view value) {
  // An empty name is also what the table returns for an index outside it, so pointing at no row
  // shows the general hint.
  if (name.empty()) return "Statistics window displays most important parameters of the learning process";
  std::string description = StatisticsRowDescription(name);
  if (description.empty()) description = std::string(name);
  // The current value ends the hint: Pending with "50 el." reads "Number of items that have not
  // yet been memorized: 50 el.".
  return description + ": " + std::string(value);
}

TCellStyle StatisticsCellStyle(std::string_view name, std::string_view value) {
  const auto colours = [](std::uint32_t background, std::uint32_t text, bool bold) {
    return TCellStyle{TCellPaint::Colours, background, text, bold};
  };
  if (name == "Outstanding") return colours(kNavy, kWhite, true);
  if (name == "Pending") return colours(kAqua, kBlack, false);
  if (name == "Memorized items") return colours(kBlue, kWhite, true);
  if (name == "Memorized topics") return colours(kLime, kBlack, false);
  // The "-" must match the text that FillTimeRows writes when no alarm is set; any other value
  // colours the row.
  if (name == "Alarm" && value != "-") return colours(kYellow, kBlack, false);
  // Likewise "-" is what SubsetLearningText gives when there is neither a list nor a run, and the
  // row then keeps the default style.
  if (name == "Subset" && value != "-") return colours(kNavy, kWhite, true);
  // Only the paint kind is given here; the remaining members keep their defaults.
  if (name == "Measured FI" || name == "Burden" || name == "Memorized") return TCellStyle{TCellPaint::SystemWindow};
  return TCellStyle{};
}

}  // namespace qv
