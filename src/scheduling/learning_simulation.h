// The simulation of the learning process: the collection's schedule played forward over
// the next 15 years (5475 days) under a forgetting index and a planned number of
// repetitions per day. Every element due on a real day joins on that day; each simulated
// repetition is recalled or forgotten at random (RandomSource()) with the probability the
// forgetting index gives, and gets its next interval from the collection's optimization
// record. Nothing is written to the collection. The dialog (scheduling/forms/sim_dialog.h)
// runs one day per posted message and draws the chart kept here.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "collection/records.h"
#include "foundation/clock.h"

namespace qv {

class TDatabase;

constexpr std::int32_t kSimulationDays = 5475;
constexpr int kSimulationChartPoints = 800;

// One element as the simulation sees it.
struct TSimRepetition {
  std::int32_t ElementNo = 0;
  std::uint8_t ForgettingIndex = 10;  // percent
  std::uint8_t Repetitions = 0;       // since memorizing or the last lapse
  std::uint16_t AFactor = 2500;       // thousandths
  std::uint16_t Interval = 0;         // days
};

// What the simulation reads of the collection.
class TSimulationSource {
 public:
  virtual ~TSimulationSource() = default;
  virtual std::int32_t Today() = 0;
  virtual TDateTime DayToDate(std::int32_t day) = 0;
  // Repetitions scheduled on a real collection day (below 1: none or unknown).
  virtual std::int32_t Workload(std::int32_t day) = 0;
  virtual std::int32_t LastDayOfRepetitions() = 0;
  // The elements due from `first` to `last`, items first, then topics, with their records.
  virtual void DueElements(std::int32_t first, std::int32_t last, std::vector<std::pair<std::int32_t, TItemInfo>>& due) = 0;
  virtual std::int32_t Memorized() = 0;
  virtual std::int32_t ElementCount() = 0;
  // Seconds per repetition.
  virtual double AverageRepetitionTime() = 0;
};

// The open collection as the simulation's source.
class TCollectionSimulationSource final : public TSimulationSource {
 public:
  explicit TCollectionSimulationSource(TDatabase& db) : db_(db) {}
  std::int32_t Today() override;
  TDateTime DayToDate(std::int32_t day) override;
  std::int32_t Workload(std::int32_t day) override;
  std::int32_t LastDayOfRepetitions() override;
  void DueElements(std::int32_t first, std::int32_t last, std::vector<std::pair<std::int32_t, TItemInfo>>& due) override;
  std::int32_t Memorized() override;
  std::int32_t ElementCount() override;
  double AverageRepetitionTime() override;

 private:
  TDatabase& db_;
};

struct TSimulationSettings {
  std::uint8_t ForgettingIndex = 10;  // percent, 3..90
  std::uint16_t PlannedPerDay = 200;  // 5..500
  bool LearnNew = true;               // false: only repeat memorized
  bool OriginalFI = false;            // use each element's own forgetting index
};

// Reads the planned repetitions per day from its text: 5..500, else no value.
bool ReadPlannedRepetitions(const std::string& text, std::uint16_t& planned);

// A new interval of a simulated repetition drawn with the uniform number x in [0, 1):
// recalled when x <= 1 - f; the base interval from the optimization record, scaled by
// ln(1 - f) / ln(0.9); an interval never shrinks.
void SimulateRepetition(TSimRepetition& entry, double x);

class TLearningSimulation {
 public:
  explicit TLearningSimulation(TSimulationSource& source) : source_(source) {}

  // Starts afresh with the settings; the chart is `chartWidth` pixels wide.
  void Reset(const TSimulationSettings& settings, int chartWidth);
  // The settings of the run (changes take effect on the next day).
  TSimulationSettings& Settings() { return settings_; }
  const TSimulationSettings& Settings() const { return settings_; }
  // Simulates the next day; false when the run has ended (day 5475 reached).
  bool SimulateDay();
  bool Finished() const { return SimDay >= kSimulationDays; }
  // Frees every simulated day.
  void FreeCalendar();
  // The repetitions on a simulated day (0 for a day beyond the calendar or without a record).
  std::int32_t RepetitionsOfDay(std::int32_t t) const;
  // The average time of the repetitions per day in minutes.
  double AverageMinutes() const;
  // The bytes the calendar holds.
  std::size_t MemoryUsed() const;
  // Set when the chart's 100% value rose since the flag was cleared: the whole chart must
  // be drawn again.
  bool ScaleChanged = false;

  std::int32_t SimDay = 0;
  std::int32_t Steps = 0;
  std::int32_t Scale = 3;
  std::int32_t Memorized = 0;
  std::int32_t ElementCount = 0;
  double AverageReps = 0;
  double AverageNew = 0;
  std::int32_t RepSum = 0;
  std::int32_t NewSum = 0;
  std::int32_t DaysPerPoint = 1;
  int PointCount = 0;
  std::array<double, kSimulationChartPoints + 1> ChartValues{};     // positions 1..800
  std::array<std::uint16_t, kSimulationChartPoints + 1> YearMarks{};  // positions 1..800

 private:
  using TDay = std::vector<TSimRepetition>;
  void ExtendCalendar(std::int32_t t);
  TDay& DayRecord(std::int32_t t);
  void TakeRealSchedule(std::int32_t t);
  void LearnNewItems(std::int32_t t);
  void RepeatDay(std::int32_t t);
  void AddChartPoint(std::int32_t t, std::int32_t b);

  TSimulationSource& source_;
  TSimulationSettings settings_;
  std::vector<std::unique_ptr<TDay>> calendar_;  // index t - 1
};

}  // namespace qv
