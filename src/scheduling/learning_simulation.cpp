/*
 * Plays the coming repetitions through day by day without waiting for them, starting from the
 * collection's real schedule and, if asked, filling each day up with new items. Reset must come
 * first; each SimulateDay then takes in the real repetitions of the day, adds new items and lets
 * RepeatDay move the entries to later days. The days share calendar_, where day 1 is today and a
 * list exists only once something falls on that day. Daily counts feed the running averages and
 * the sums from which the chart points are made.
 */
#include "scheduling/learning_simulation.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "collection/database.h"
#include "foundation/dates.h"
#include "foundation/queue.h"
#include "foundation/random_source.h"
#include "foundation/real48.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "scheduling/item_repetition.h"
#include "scheduling/optimization_record.h"

namespace qv {

// ---- The collection as the source --------------------------------------------------------------

std::int32_t TCollectionSimulationSource::Today() { return db_.Today(); }
TDateTime TCollectionSimulationSource::DayToDate(std::int32_t day) { return db_.DayToDate(day); }
std::int32_t TCollectionSimulationSource::Workload(std::int32_t day) {
  std::int32_t items = 0, topics = 0;
  return db_.GetWorkload(day, items, topics);
}
std::int32_t TCollectionSimulationSource::LastDayOfRepetitions() { return db_.Header().LastDayOfRepetitions; }
// Replaces the contents of due, items before topics. Queue positions count from 1, and an element
// whose record can't be read is left out.
void TCollectionSimulationSource::DueElements(std::int32_t first, std::int32_t last,
                                              std::vector<std::pair<std::int32_t, TItemInfo>>& due) {
  due.clear();
  TQueue items;
  TQueue topics;
  db_.CollectOutstanding(nullptr, items, topics, first, last);
  for (const TQueue* queue : {&items, &topics})
    for (int i = 1; i <= queue->Count(); ++i) {
      const std::int32_t n = queue->GetElement(i);
      TItemInfo record{};
      if (db_.ReadElementData(n, record)) due.emplace_back(n, record);
    }
}
std::int32_t TCollectionSimulationSource::Memorized() { return db_.Header().Memorized; }
std::int32_t TCollectionSimulationSource::ElementCount() { return db_.GetElementCount(); }
double TCollectionSimulationSource::AverageRepetitionTime() {
  return Real48ToDouble(db_.Header().AverageRepetitionTime);
}

// ---- One repetition --------------------------------------------------------------------------

bool ReadPlannedRepetitions(const std::string& text, std::uint16_t& planned) {
  std::int32_t value = 0;
  if (Trim(text).empty() || ReadInteger(text, value) != 0 || value < 5 || value > 500) return false;
  planned = static_cast<std::uint16_t>(value);
  return true;
}

// Treats x as a random draw from 0 to 1: with a forgetting index of 10 the item is remembered when
// x is at most 0.9. A new item with 0 repetitions comes out at 1 whether remembered or not.
void SimulateRepetition(TSimRepetition& entry, double x) {
  const double f = entry.ForgettingIndex / 100.0;
  if (x <= 1 - f) {
    if (entry.Repetitions < 255) ++entry.Repetitions;
  } else {
    entry.Repetitions = 1;
  }
  double base = 0;
  if (entry.Repetitions == 1) {
    const TOptimizationRecord* block = WorkingOptimizationRecord();
    if (!block) block = CommittedOptimizationRecord();
    if (!block) throw std::runtime_error("No optimization record");
    // Entries carry no lapse count, so a first interval is read from the row for items without
    // lapses.
    base = block->OFMatrix[0][0] / 1000.0;
  } else {
    // Repetitions is already raised here, so an item going from 1 to 2 uses category 3.
    base = entry.Interval *
           EstimateOFFromRepetitionsCategory(AFactorCategory(1, entry.AFactor / 1000.0), entry.Repetitions + 1);
  }
  base = base * std::log(1 - f) / std::log(0.9);
  // The interval grows by at least a day, so RepeatDay puts an entry only on a later day. A base
  // beyond the simulated span becomes one day more than the span, which RepeatDay then drops.
  if (entry.Interval + 1 >= base) entry.Interval = static_cast<std::uint16_t>(std::min(entry.Interval + 1, 65535));
  else if (base > kSimulationDays) entry.Interval = kSimulationDays + 1;
  else entry.Interval = static_cast<std::uint16_t>(RoundHalfEven(base));
}

// ---- The run -----------------------------------------------------------------------------------

void TLearningSimulation::Reset(const TSimulationSettings& settings, int chartWidth) {
  FreeCalendar();
  settings_ = settings;
  SimDay = 0;
  Steps = 0;
  Memorized = source_.Memorized();
  // Simulated items are numbered on from the collection's own count.
  ElementCount = source_.ElementCount();
  PointCount = 0;
  RepSum = 0;
  NewSum = 0;
  AverageReps = 0;
  AverageNew = 0;
  // A chart wider than the number of days still gets one day per point, and a width of 0 counts as
  // 1.
  DaysPerPoint = std::max(kSimulationDays / std::max(chartWidth, 1), 1);
  Scale = 3;
  ScaleChanged = false;
  ChartValues.fill(0);
  YearMarks.fill(0);
}

void TLearningSimulation::FreeCalendar() {
  try {
    calendar_.clear();
    calendar_.shrink_to_fit();
  } catch (const std::exception& e) {
    ReportException("Error finalizing the learning process", &e);
  }
}

// Grows with 100 days to spare, so that it isn't resized for each new day. The exception is passed
// on because DayRecord would otherwise index past the end.
void TLearningSimulation::ExtendCalendar(std::int32_t t) {
  try {
    if (static_cast<std::int32_t>(calendar_.size()) < t) calendar_.resize(static_cast<std::size_t>(t) + 100);
  } catch (const std::exception& e) {
    ReportException("Error extending calendar to day #" + IntToStr(t), &e);
    throw;
  }
}

// Days count from 1. The list is held by pointer, so the returned reference stays valid when
// calendar_ grows, but not once RepeatDay releases that day.
TLearningSimulation::TDay& TLearningSimulation::DayRecord(std::int32_t t) {
  ExtendCalendar(t);
  auto& day = calendar_[static_cast<std::size_t>(t) - 1];
  if (!day) {
    day = std::make_unique<TDay>();
    day->reserve(10);
  }
  return *day;
}

// Looks without creating a list, so counting an empty day takes no memory.
std::int32_t TLearningSimulation::RepetitionsOfDay(std::int32_t t) const {
  if (t < 1 || t > static_cast<std::int32_t>(calendar_.size())) return 0;
  const auto& day = calendar_[static_cast<std::size_t>(t) - 1];
  return day ? static_cast<std::int32_t>(day->size()) : 0;
}

double TLearningSimulation::AverageMinutes() const {
  // An average outside 1 to 20 seconds is held at the limit: 60 repetitions a day at 30 seconds
  // count as 20 minutes.
  const double seconds = std::clamp(source_.AverageRepetitionTime(), 1.0, 20.0);
  return AverageReps * seconds / 60;
}

std::size_t TLearningSimulation::MemoryUsed() const {
  std::size_t bytes = calendar_.capacity() * sizeof(std::unique_ptr<TDay>);
  for (const auto& day : calendar_)
    if (day) bytes += sizeof(TDay) + day->capacity() * sizeof(TSimRepetition);
  return bytes;
}

// Adds the real repetitions to those the simulation has already moved to this day. With today at
// 1000, simulated day 5 is day 1004.
void TLearningSimulation::TakeRealSchedule(std::int32_t t) {
  const std::int32_t real = source_.Today() + t - 1;
  // Spares the costlier collecting of elements on days with nothing scheduled. Day 1 is exempt
  // because it asks for the span from the last day of repetitions, not for today alone.
  if (t > 1 && source_.Workload(real) < 1) return;
  std::vector<std::pair<std::int32_t, TItemInfo>> due;
  source_.DueElements(t == 1 ? source_.LastDayOfRepetitions() : real, real, due);
  if (due.empty()) return;
  TDay& day = DayRecord(t);
  for (const auto& [n, record] : due) {
    TSimRepetition entry;
    entry.ElementNo = n;
    entry.AFactor = record.AFactor;
    entry.Repetitions = record.Repetitions;
    entry.Interval = record.Interval;
    // A stored forgetting index of 0 counts as not set and gives way to the simulation's own.
    entry.ForgettingIndex = settings_.OriginalFI && record.ForgettingIndex != 0 ? record.ForgettingIndex
                                                                                : settings_.ForgettingIndex;
    day.push_back(entry);
  }
}

// Brings the day to exactly the planned number: with 50 planned, a day of 30 gains 20 new items
// and a day of 70 is cut to 50.
void TLearningSimulation::LearnNewItems(std::int32_t t) {
  try {
    if (static_cast<std::int32_t>(calendar_.size()) < t + 10) calendar_.resize(static_cast<std::size_t>(t) + 10);
    TDay& day = DayRecord(t);
    for (std::size_t c = day.size() + 1; c <= settings_.PlannedPerDay; ++c) {
      TSimRepetition entry;
      entry.ElementNo = ++ElementCount;
      entry.ForgettingIndex = settings_.ForgettingIndex;
      entry.Repetitions = 0;
      // Held in thousandths: SimulateRepetition reads it as 2.5.
      entry.AFactor = 2500;
      entry.Interval = 0;
      day.push_back(entry);
      ++Memorized;
    }
    // Repetitions beyond the planned number leave the simulation.
    day.resize(settings_.PlannedPerDay);
  } catch (const std::exception& e) {
    ReportException("Error simulating the learning procedure", &e);
  }
}

void TLearningSimulation::AddChartPoint(std::int32_t t, std::int32_t b) {
  // Only the last day of each group makes a point: with 5 days per point, days 5 and 10 give
  // points 1 and 2.
  if (t % DaysPerPoint != 0) return;
  const int k = ++PointCount;
  // Points count from 1, and those past the end of the arrays are counted but not stored.
  if (k >= kSimulationChartPoints) return;
  try {
    int year = 0, month = 0, dayOfMonth = 0;
    DecodeDate(source_.DayToDate(source_.Today() + t - 1), year, month, dayOfMonth);
    if (month == 12 && dayOfMonth == 31) YearMarks[static_cast<std::size_t>(k)] = static_cast<std::uint16_t>(year + 1);
    // The sums already include today, since SimulateDay adds to them before RepeatDay. 200
    // repetitions over 5 days plot as 40, and the sums then start again from 0.
    const double reps = static_cast<double>(RepSum) / DaysPerPoint;
    const double fresh = static_cast<double>(NewSum) / DaysPerPoint;
    RepSum = 0;
    NewSum = 0;
    ChartValues[static_cast<std::size_t>(k)] = settings_.LearnNew ? fresh : reps;
    if (ChartValues[static_cast<std::size_t>(k)] > Scale) {
      Scale = static_cast<std::int32_t>(RoundHalfEven(ChartValues[static_cast<std::size_t>(k)]));
      ScaleChanged = true;
    }
  } catch (const std::exception& e) {
    ReportException("Error plotting graph\r\nDay=" + IntToStr(t) + "\r\nReps=" + IntToStr(b) + "\r\nPoint=" +
                        IntToStr(k),
                    &e);
  }
}

void TLearningSimulation::RepeatDay(std::int32_t t) {
  try {
    const std::int32_t b = RepetitionsOfDay(t);
    // Comes before the early return so that days without repetitions still move the chart on.
    AddChartPoint(t, b);
    if (b == 0) return;
    // The list is taken out and its day released first, since DayRecord may resize calendar_ while
    // the loop runs.
    TDay entries = std::move(*calendar_[static_cast<std::size_t>(t) - 1]);
    calendar_[static_cast<std::size_t>(t) - 1].reset();
    for (TSimRepetition entry : entries) {
      SimulateRepetition(entry, RandomSource().RandomReal());
      const std::int32_t t2 = t + entry.Interval;
      if (t2 > kSimulationDays) continue;
      TDay& later = DayRecord(t2);
      // Full lists are given room for 10 more entries rather than left to the vector's own growth,
      // which limits spare memory across many days.
      if (later.size() == later.capacity()) later.reserve(later.size() + 10);
      later.push_back(entry);
    }
  } catch (const std::exception& e) {
    ReportException("Error simulating repetitions on day " + IntToStr(t), &e);
  }
}

bool TLearningSimulation::SimulateDay() {
  if (Finished()) return false;
  try {
    const std::int32_t t = ++SimDay;
    TakeRealSchedule(t);
    // Counted before LearnNewItems, so b holds only the repetitions due, including any that are
    // then cut.
    const std::int32_t b = RepetitionsOfDay(t);
    RepSum += b;
    const std::int32_t d = settings_.LearnNew ? std::max<std::int32_t>(settings_.PlannedPerDay - b, 0) : 0;
    NewSum += d;
    // Must precede RepeatDay, so that new items get their first interval on the day they are
    // learned.
    if (settings_.LearnNew) LearnNewItems(t);
    ++Steps;
    // Updates the mean without keeping the days: an average of 40 over 4 days followed by a day of
    // 50 gives (4 * 40 + 50) / 5 = 42.
    AverageReps = ((Steps - 1) * AverageReps + b) / Steps;
    AverageNew = ((Steps - 1) * AverageNew + d) / Steps;
    RepeatDay(t);
  } catch (const std::exception& e) {
    ReportException("Error running simulation step", &e);
    return false;
  }
  return !Finished();
}

}  // namespace qv
