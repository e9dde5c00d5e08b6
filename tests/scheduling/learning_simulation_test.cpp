// The learning simulation: the interval of one simulated repetition, the days of a run on
// a small schedule with scripted random numbers, the chart's points and scale, and whole
// 15-year runs with a fixed random source.
#include "scheduling/learning_simulation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>

#include "foundation/dates.h"
#include "foundation/random_source.h"
#include "scheduling/optimization_record.h"
#include "scheduling_fixture.h"

namespace qv {
namespace {

// A collection as the simulation reads it: today is day 100 (1 January 2024 is day 100),
// and the elements due on given real days.
class TFakeSource final : public TSimulationSource {
 public:
  std::map<std::int32_t, std::vector<std::pair<std::int32_t, TItemInfo>>> due;
  std::int32_t lastDayOfRepetitions = 95;
  std::int32_t Today() override { return 100; }
  TDateTime DayToDate(std::int32_t day) override { return EncodeDate(2024, 1, 1) + (day - 100); }
  std::int32_t Workload(std::int32_t day) override {
    auto it = due.find(day);
    return it == due.end() ? 0 : static_cast<std::int32_t>(it->second.size());
  }
  std::int32_t LastDayOfRepetitions() override { return lastDayOfRepetitions; }
  void DueElements(std::int32_t first, std::int32_t last,
                   std::vector<std::pair<std::int32_t, TItemInfo>>& out) override {
    out.clear();
    for (auto it = due.lower_bound(first); it != due.end() && it->first <= last; ++it)
      out.insert(out.end(), it->second.begin(), it->second.end());
  }
  std::int32_t Memorized() override { return 40; }
  std::int32_t ElementCount() override { return 50; }
  double AverageRepetitionTime() override { return 30; }  // held at 20 seconds

  static std::pair<std::int32_t, TItemInfo> Element(std::int32_t n, std::uint16_t interval, std::uint8_t reps,
                                                    std::uint8_t fi = 0) {
    TItemInfo r{};
    r.AFactor = 2500;
    r.Interval = interval;
    r.Repetitions = reps;
    r.ForgettingIndex = fi;
    return {n, r};
  }
};

class TSeededRandom final : public TRandomSource {
 public:
  explicit TSeededRandom(unsigned seed) : engine_(seed) {}
  int Random(int range) override { return range <= 0 ? 0 : static_cast<int>(engine_() % range); }
  double RandomReal() override { return std::uniform_real_distribution<double>(0, 1)(engine_); }

 private:
  std::mt19937 engine_;
};

using LearningSimulationTest = test::RepetitionAlgorithmTest;

TEST_F(LearningSimulationTest, PlannedRepetitionsMustBeFiveToFiveHundred) {
  struct Case {
    const char* text;
    bool accepted;
  } cases[] = {{"4", false}, {"600", false}, {"abc", false}, {"", false}, {"5", true}, {"500", true}, {" 200", true}};
  for (const auto& c : cases) {
    std::uint16_t planned = 0;
    EXPECT_EQ(ReadPlannedRepetitions(c.text, planned), c.accepted) << c.text;
  }
}

TEST_F(LearningSimulationTest, IntervalOfOneRepetition) {
  const double first = block->OFMatrix[0][0] / 1000.0;  // the first interval after memorizing
  struct Case {
    const char* what;
    std::uint8_t fi, reps;
    std::uint16_t interval;
    double x;
    std::uint8_t toReps;
    double toInterval;
  } cases[] = {
      {"a recalled new item gets the first interval", 10, 0, 0, 0.0, 1, std::round(first)},
      {"at 20% the first interval is 2.12 times longer", 20, 0, 0, 0.5, 1,
       std::nearbyint(first * std::log(0.8) / std::log(0.9))},
      {"at 5% about half", 5, 0, 0, 0.5, 1, std::max(1.0, std::nearbyint(first * std::log(0.95) / std::log(0.9)))},
      {"recalled exactly at 1 - f", 10, 0, 0, 0.9, 1, std::round(first)},
      {"a lapse never shortens the interval", 10, 4, 30, 0.95, 1, 31},
      {"beyond 15 years", 10, 5, 5000, 0.0, 6, kSimulationDays + 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TSimRepetition e;
    e.ForgettingIndex = c.fi;
    e.Repetitions = c.reps;
    e.Interval = c.interval;
    SimulateRepetition(e, c.x);
    EXPECT_EQ(e.Repetitions, c.toReps);
    EXPECT_EQ(e.Interval, c.toInterval);
  }
}

TEST_F(LearningSimulationTest, DaysOfARunOnAKnownSchedule) {
  TFakeSource source;
  // Overdue (from the last day of repetitions) and due today: 2 elements; due on real day
  // 103 (simulated day 4): 7 elements, more than planned.
  source.due[96] = {TFakeSource::Element(3, 5, 2, 30)};
  source.due[100] = {TFakeSource::Element(4, 8, 3)};
  for (int n = 10; n < 17; ++n) source.due[103].push_back(TFakeSource::Element(n, 40, 4));
  TLearningSimulation sim(source);
  TSimulationSettings settings;
  settings.PlannedPerDay = 5;
  settings.OriginalFI = true;
  sim.Reset(settings, 910);
  EXPECT_EQ(sim.DaysPerPoint, 6);
  EXPECT_EQ(sim.Memorized, 40);
  EXPECT_EQ(sim.ElementCount, 50);

  ASSERT_TRUE(sim.SimulateDay());  // day 1: 2 due, 3 new items
  EXPECT_EQ(sim.SimDay, 1);
  EXPECT_DOUBLE_EQ(sim.AverageReps, 2);
  EXPECT_DOUBLE_EQ(sim.AverageNew, 3);
  EXPECT_EQ(sim.Memorized, 43);
  EXPECT_EQ(sim.ElementCount, 53);
  EXPECT_EQ(sim.RepetitionsOfDay(1), 0);  // the day is freed once simulated
  // All recalled (the random numbers are 0): the new items come back after the first
  // interval, rnd(e^0.91) = 2 days; the two due elements much later.
  ASSERT_EQ(std::lround(block->OFMatrix[0][0] / 1000.0), 2);
  EXPECT_EQ(sim.RepetitionsOfDay(3), 3);

  sim.SimulateDay();  // day 2: nothing due, 5 new items
  sim.SimulateDay();  // day 3: the 3 items of day 1, 2 new items
  EXPECT_EQ(sim.ElementCount, 60);
  EXPECT_EQ(sim.RepetitionsOfDay(4), 5);
  sim.SimulateDay();  // day 4: the 5 items of day 2 and 7 due: 12, cut to the plan
  EXPECT_EQ(sim.ElementCount, 60);
  EXPECT_DOUBLE_EQ(sim.AverageReps, (2 + 0 + 3 + 12) / 4.0);
  EXPECT_DOUBLE_EQ(sim.AverageNew, (3 + 5 + 2 + 0) / 4.0);
  // Only the 5 kept were rescheduled: the items of day 2, 2 days on at their second repetition
  // or later; the 7 due elements dropped out.
  int scheduled = 0;
  for (int t = 5; t <= 200; ++t) scheduled += sim.RepetitionsOfDay(t);
  EXPECT_EQ(scheduled, 2 + 3 + 2 + 5);
}

TEST_F(LearningSimulationTest, OnlyRepeatingLearnsNothingNew) {
  TFakeSource source;
  source.due[100] = {TFakeSource::Element(4, 8, 3), TFakeSource::Element(5, 8, 3)};
  TLearningSimulation sim(source);
  TSimulationSettings settings;
  settings.LearnNew = false;
  sim.Reset(settings, 910);
  for (int d = 0; d < 60; ++d) sim.SimulateDay();
  EXPECT_DOUBLE_EQ(sim.AverageNew, 0);
  EXPECT_EQ(sim.Memorized, 40);
  EXPECT_EQ(sim.ElementCount, 50);
  EXPECT_GT(sim.AverageReps, 0);
  // Ten chart points of six days each, of the repetitions per day.
  EXPECT_EQ(sim.PointCount, 10);
  EXPECT_DOUBLE_EQ(sim.ChartValues[1], 2.0 / 6);
  EXPECT_NEAR(sim.AverageMinutes(), sim.AverageReps * 20 / 60, 1e-12);
}

TEST_F(LearningSimulationTest, ChartScaleRisesAndYearsAreMarked) {
  TFakeSource source;
  TLearningSimulation sim(source);
  TSimulationSettings settings;
  settings.PlannedPerDay = 50;
  sim.Reset(settings, 910);
  for (int d = 0; d < 6; ++d) sim.SimulateDay();
  // The first point: 50 new items on days 1 and 2, none on days 3 and 4 (the items of
  // days 1 and 2 come back and fill the plan), 50 minus what returns on days 5 and 6.
  EXPECT_EQ(sim.PointCount, 1);
  EXPECT_GT(sim.ChartValues[1], 100.0 / 6);
  EXPECT_EQ(sim.Scale, std::lround(sim.ChartValues[1]));
  EXPECT_TRUE(sim.ScaleChanged);
  // Simulated day 366 is 31 December 2024 (today is 1 January 2024): column 61 marks 2025.
  while (sim.SimDay < 366) sim.SimulateDay();
  EXPECT_EQ(sim.YearMarks[61], 2025);
  EXPECT_EQ(sim.YearMarks[60], 0);
}

TEST_F(LearningSimulationTest, FifteenYearsWithAFixedRandomSource) {
  // The higher the forgetting index, the longer the intervals: fewer repetitions and more
  // room for new items. New items fill each day up to the plan, and a day with more
  // repetitions than planned learns nothing new, so the two averages add up to the plan
  // or more.
  struct Case {
    std::uint8_t fi;
    std::uint16_t planned;
  } cases[] = {{5, 200}, {10, 200}, {20, 200}};
  double previousNew = -1;
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.fi));
    TFakeSource source;
    source.due[100] = {TFakeSource::Element(4, 8, 3)};
    TSeededRandom random(2024);
    TRandomSource* previous = InstallRandomSource(&random);
    TLearningSimulation sim(source);
    TSimulationSettings settings;
    settings.ForgettingIndex = c.fi;
    settings.PlannedPerDay = c.planned;
    sim.Reset(settings, 910);
    int days = 0;
    while (sim.SimulateDay()) ++days;
    InstallRandomSource(previous);
    EXPECT_EQ(days + 1, kSimulationDays);
    EXPECT_TRUE(sim.Finished());
    EXPECT_FALSE(sim.SimulateDay());
    EXPECT_GE(sim.AverageReps + sim.AverageNew, c.planned - 1e-9);
    EXPECT_GT(sim.AverageNew, previousNew);
    previousNew = sim.AverageNew;
    EXPECT_EQ(sim.Memorized, 40 + static_cast<std::int32_t>(std::lround(sim.AverageNew * kSimulationDays)));
    EXPECT_EQ(sim.PointCount, kSimulationDays / 6);
  }
}

}  // namespace
}  // namespace qv
