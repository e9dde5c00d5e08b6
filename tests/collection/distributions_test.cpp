// The header's statistics of the memorized elements: elements taken in and out with the
// counts, burdens, averages, distributions and the workload following, the refusals of
// impossible removals, the measured forgetting index and the month sums of retention.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/access_mode.h"
#include "collection/database.h"
#include "collection/distributions.h"
#include "collection/learning_queues.h"
#include "foundation/clock.h"
#include "foundation/dates.h"
#include "foundation/folders.h"
#include "foundation/real48.h"
#include "foundation/store_journal.h"
#include "scheduling/optimization_record.h"
#include "scheduling/retention_records.h"
#include "support/fixed_sources.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"

namespace qv {
namespace {

double Real(const Real48& r) { return Real48ToDouble(r); }

TItemInfo Memorized(TElementType type, int repetitions, int lapses, int interval, int last, int aFactor,
                    int forgettingIndex) {
  TItemInfo r{};
  r.Type = type;
  r.Status = esMemorized;
  r.Repetitions = static_cast<std::uint8_t>(repetitions);
  r.Lapses = static_cast<std::uint8_t>(lapses);
  r.Interval = static_cast<std::uint16_t>(interval);
  r.LastRepetition = static_cast<std::int16_t>(last);
  r.AFactor = static_cast<std::uint16_t>(aFactor);
  r.ForgettingIndex = static_cast<std::uint8_t>(forgettingIndex);
  return r;
}

// The statistics part of the header (offsets 4 to 789 less the unused bytes and the
// fields kept elsewhere) is compared as bytes.
std::string Statistics(const DataRecord& h) {
  DataRecord copy = h;
  copy.Total = 0;
  copy.SlotCounter = 0;
  copy.FormatVersion = 0;
  copy.FirstDay = 0;
  copy.LastDayOfRepetitions = 0;
  copy.DefaultForgettingIndex = 0;
  copy.AverageRepetitionTime = Real48{};
  copy.SecondReal = Real48{};
  return std::string(reinterpret_cast<const char*>(&copy), sizeof copy);
}

// A collection object that counts its statistics anew when told, as the repair's basic
// checkup does.
class TRecountingDatabase final : public TDatabase {
 public:
  bool RecountingStatistics() const override { return recounting; }
  bool recounting = false;
};

class DistributionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousClock_ = InstallClock(&clock_);
    SetAccessMode(amFull);
    SetRepairRunning(false);
    SetLearningMode(lmNotLearning);
    db.SetCollectionPath(home.File("study"));
    test::WriteBytes(home.File("study.Kno"), "");
    ASSERT_TRUE(db.OpenKnoHandle(home.File("study.Kno")));
    db.InitDataRecord();
    db.CreateElementFile();
    db.CreateWorkloadFile();
  }
  void TearDown() override {
    InstallClock(previousClock_);
    SetRepairRunning(false);
    SetLearningMode(lmNotLearning);
  }
  std::pair<int, int> Workload(std::int32_t day) {
    std::int32_t items = 0;
    std::int32_t topics = 0;
    db.GetWorkload(day, items, topics);
    return {items, topics};
  }

  test::TTempHome home;
  test::TRecordingBoxes boxes;
  test::TTestClock clock_;
  TClock* previousClock_ = nullptr;
  TRecountingDatabase db;
};

TEST_F(DistributionsTest, ElementsInAndOutOfTheStatistics) {
  // Two items and two other elements; the task's interval 0 adds no burden.
  const std::vector<TItemInfo> records{
      Memorized(etItem, 3, 1, 4, 10, 2500, 0),     // forgetting index 0: the default 10
      Memorized(etItem, 1, 15, 1, 12, 1300, 20),   // 15 lapses: category 15
      Memorized(etTopic, 25, 0, 10, 5, 1500, 0),   // 25 repetitions: category 20
      Memorized(etTask, 2, 0, 0, 7, 1200, 0),
  };
  const std::string empty = Statistics(db.Header());
  for (const TItemInfo& r : records) db.UpdateDistributions(r, +1);
  // A record that is not memorized counts nothing.
  TItemInfo pending = records[0];
  pending.Status = esPending;
  db.UpdateDistributions(pending, +1);

  const DataRecord& h = db.Header();
  EXPECT_EQ(h.Memorized, 4);
  EXPECT_EQ(h.MemorizedItems, 2);
  EXPECT_NEAR(Real(h.ItemBurden), 1.0 / 4 + 1, 1e-9);
  EXPECT_NEAR(Real(h.TopicBurden), 1.0 / 10, 1e-9);
  EXPECT_NEAR(Real(h.AverageRepetitions), (3 + 1 + 25 + 2) / 4.0, 1e-9);
  EXPECT_NEAR(Real(h.AverageInterval), (4 + 1 + 10 + 0) / 4.0, 1e-9);
  EXPECT_NEAR(Real(h.AverageLastRepetition), (10 + 12 + 5 + 7) / 4.0, 1e-9);
  // The topic and the task count as lapses 0, A-Factor 3.0 and forgetting index 10.
  EXPECT_NEAR(Real(h.AverageLapses), (1 + 15 + 0 + 0) / 4.0, 1e-9);
  EXPECT_NEAR(Real(h.AverageAFactor), (2.5 + 1.3 + 3.0 + 3.0) / 4, 1e-9);
  EXPECT_NEAR(Real(h.AverageForgettingIndex), (10 + 20 + 10 + 10) / 4.0, 1e-9);

  EXPECT_EQ(h.ItemRepetitionsDistribution[0], 1);
  EXPECT_EQ(h.ItemRepetitionsDistribution[2], 1);
  EXPECT_EQ(h.TopicRepetitionsDistribution[1], 1);
  EXPECT_EQ(h.TopicRepetitionsDistribution[19], 1);
  EXPECT_EQ(h.ItemLapsesDistribution[1], 1);
  EXPECT_EQ(h.ItemLapsesDistribution[14], 1);
  EXPECT_EQ(h.ItemIntervalDistribution[ComputeIntervalCategory(4) - 1], 1);
  EXPECT_EQ(h.ItemIntervalDistribution[ComputeIntervalCategory(1) - 1], 1);
  EXPECT_EQ(h.TopicIntervalDistribution[ComputeIntervalCategory(10) - 1], 1);
  EXPECT_EQ(h.TopicIntervalDistribution[ComputeIntervalCategory(0) - 1], 1);
  EXPECT_EQ(h.ItemAFactorDistribution[AFactorCategory(1, 2.5) - 1], 1);
  EXPECT_EQ(h.TopicAFactorDistribution[AFactorCategory(0, 1.5) - 1], 1);
  // Each element counts on its next repetition day, as an item or as a topic.
  EXPECT_EQ(Workload(14), std::make_pair(1, 0));
  EXPECT_EQ(Workload(13), std::make_pair(1, 0));
  EXPECT_EQ(Workload(15), std::make_pair(0, 1));
  EXPECT_EQ(Workload(7), std::make_pair(0, 1));

  // Taken out again, in another order: nothing is left, the averages are exactly 0.
  for (int i : {2, 0, 3, 1}) db.UpdateDistributions(records[i], -1);
  // The burdens are sums of fractions: what rounding leaves of them is no burden.
  EXPECT_NEAR(Real(db.Header().ItemBurden), 0, 1e-9);
  EXPECT_NEAR(Real(db.Header().TopicBurden), 0, 1e-9);
  db.Header().ItemBurden = db.Header().TopicBurden = Real48{};
  EXPECT_EQ(Statistics(db.Header()), empty);
  for (int day : {7, 13, 14, 15}) EXPECT_EQ(Workload(day), std::make_pair(0, 0)) << day;
  EXPECT_TRUE(boxes.shown.empty()) << ::testing::PrintToString(boxes.Texts());
}

// A run of many moves sums the averages and burdens and moves them once at its end: it
// ends where moving them element by element ends, but for the rounding to six bytes at
// every step; everything else moves at once, as element by element.
TEST_F(DistributionsTest, SummedAveragesEndWhereMovingThemOneByOneEnds) {
  const std::vector<TItemInfo> base{
      Memorized(etItem, 3, 1, 4, 10, 2500, 0),
      Memorized(etItem, 1, 15, 1, 12, 1300, 20),
      Memorized(etTopic, 25, 0, 10, 5, 1500, 0),
      Memorized(etTask, 2, 0, 0, 7, 1200, 0),
  };
  for (const TItemInfo& r : base) db.UpdateDistributions(r, +1);
  const DataRecord start = db.Header();
  struct TStep {
    int element;  // of `base`, or -1: the record given
    int change;
    TItemInfo record;
  };
  const auto moved = [&](int k, int interval, int last) {
    TItemInfo r = base[static_cast<std::size_t>(k)];
    r.Interval = static_cast<std::uint16_t>(interval);
    r.LastRepetition = static_cast<std::int16_t>(last);
    return r;
  };
  struct TCase {
    const char* name;
    std::vector<TStep> steps;
  } cases[] = {
      {"each moved to another day",
       {{0, -1, {}}, {-1, +1, moved(0, 9, 10)}, {2, -1, {}}, {-1, +1, moved(2, 30, 6)}, {1, -1, {}},
        {-1, +1, moved(1, 2, 13)}}},
      {"one taken out, one new", {{3, -1, {}}, {-1, +1, Memorized(etItem, 5, 2, 40, 20, 2100, 15)}}},
      {"through no memorized element",
       {{0, -1, {}}, {1, -1, {}}, {2, -1, {}}, {3, -1, {}}, {-1, +1, moved(2, 7, 8)}, {-1, +1, moved(0, 5, 9)}}},
  };
  const std::array<Real48 DataRecord::*, 8> sums{
      &DataRecord::AverageRepetitions, &DataRecord::AverageInterval, &DataRecord::AverageLastRepetition,
      &DataRecord::AverageLapses,      &DataRecord::AverageAFactor,  &DataRecord::AverageForgettingIndex,
      &DataRecord::ItemBurden,         &DataRecord::TopicBurden};
  const auto withoutSums = [&](DataRecord h) {
    for (Real48 DataRecord::*field : sums) h.*field = Real48{};
    return Statistics(h);
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto record = [&](const TStep& step) {
      return step.element >= 0 ? base[static_cast<std::size_t>(step.element)] : step.record;
    };
    const auto run = [&](std::size_t from, std::size_t to) {
      for (std::size_t k = from; k < to; ++k) db.UpdateDistributions(record(c.steps[k]), c.steps[k].change);
    };
    // The workload file follows the steps: undone after each way, so that both start alike.
    const auto undo = [&] {
      for (std::size_t k = c.steps.size(); k-- > 0;) db.UpdateDistributions(record(c.steps[k]), -c.steps[k].change);
      db.Header() = start;
    };
    db.Header() = start;
    run(0, c.steps.size());
    const DataRecord one = db.Header();
    undo();
    {
      TSummedAverages outer(db);
      {
        TSummedAverages inner(db);
        run(0, c.steps.size() / 2);
      }
      run(c.steps.size() / 2, c.steps.size());
      // Until the outermost end the averages and burdens stand; the counts have moved.
      for (Real48 DataRecord::*field : sums)
        EXPECT_EQ(Real(db.Header().*field), Real(start.*field));
      EXPECT_EQ(db.Header().Memorized, one.Memorized);
    }
    EXPECT_EQ(withoutSums(db.Header()), withoutSums(one));
    for (Real48 DataRecord::*field : sums) EXPECT_NEAR(Real(db.Header().*field), Real(one.*field), 1e-9);
    undo();
  }
  EXPECT_TRUE(boxes.shown.empty()) << ::testing::PrintToString(boxes.Texts());
}

TEST_F(DistributionsTest, RemovalFromAnEmptyCategoryChangesOnlyThatDistribution) {
  const TItemInfo in = Memorized(etItem, 3, 1, 4, 10, 2500, 0);
  struct TCase {
    std::string name;
    void (*change)(TItemInfo&);
    std::string message;
    std::size_t offset;  // of the distribution left alone
    std::size_t bytes;
  };
  const std::vector<TCase> cases{
      {"A-Factor", [](TItemInfo& r) { r.AFactor = 4000; },
       "Wrong A-Factor distribution in category #" + std::to_string(AFactorCategory(1, 4.0)),
       offsetof(DataRecord, ItemAFactorDistribution), 40},
      {"interval", [](TItemInfo& r) { r.Interval = 12, r.LastRepetition = 2; }, "Wrong interval distribution",
       offsetof(DataRecord, ItemIntervalDistribution), 26},
      {"repetitions", [](TItemInfo& r) { r.Repetitions = 30; }, "Wrong repetition distribution for category #20",
       offsetof(DataRecord, ItemRepetitionsDistribution), 40},
      {"lapses", [](TItemInfo& r) { r.Lapses = 0; }, "Wrong lapses distribution",
       offsetof(DataRecord, ItemLapsesDistribution), 30},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    db.InitDataRecord();
    db.UpdateDistributions(in, +1);
    const DataRecord before = db.Header();
    TItemInfo out = in;
    c.change(out);
    boxes.shown.clear();
    db.UpdateDistributions(out, -1);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{c.message});
    const auto* now = reinterpret_cast<const char*>(&db.Header());
    const auto* then = reinterpret_cast<const char*>(&before);
    EXPECT_EQ(std::string(now + c.offset, c.bytes), std::string(then + c.offset, c.bytes));
    // The rest of the statistics follow the removal.
    EXPECT_EQ(db.Header().Memorized, 0);
    EXPECT_EQ(Real(db.Header().AverageInterval), 0);
  }
}

// A bulk command meets the same fault element after element: it is reported once in an
// operation, and again in the next one.
TEST_F(DistributionsTest, AFaultIsReportedOnceInAnOperation) {
  for (int operation = 1; operation <= 2; ++operation) {
    boxes.shown.clear();
    {
      TStoreOperation op;
      for (int k = 0; k < 3; ++k) UpdateIntervalDistribution(db, 1, -1, etItem);
      UpdateLapsesDistribution(db, 0, -1);
    }
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"Wrong interval distribution", "Wrong lapses distribution"}))
        << operation;
  }
}

// A day's 16-bit workload count that is full stands for that many or more: it stays full
// as elements join the day and as they leave it, reporting nothing.
TEST_F(DistributionsTest, AFullWorkloadDayStaysFull) {
  const TItemInfo r = Memorized(etItem, 3, 1, 4, 10, 2500, 0);  // due on day 14
  db.UpdateWorkload(r, +1);
  {
    TStoreOperation op;
    bool opened = false;
    db.OpenWorkloadFile(opened);
    TWorkloadRecord full{};
    full.Items = 65535;
    ASSERT_TRUE(db.WorkloadFile().WriteRecord(13, full));
    db.CloseWorkloadFile(opened);
  }
  for (int change : {+1, +1, -1, -1}) {
    db.UpdateWorkload(r, change);
    EXPECT_EQ(Workload(14), std::make_pair(65535, 0)) << change;
  }
  EXPECT_TRUE(boxes.shown.empty()) << ::testing::PrintToString(boxes.Texts());
}

TEST_F(DistributionsTest, DistributionLimits) {
  DataRecord& h = db.Header();
  struct TCase {
    std::string name;
    void (*update)(TDatabase&);
    std::string message;  // "" when nothing is reported
  };
  h.ItemAFactorDistribution[AFactorCategory(1, 2.5) - 1] = 65535;
  h.ItemIntervalDistribution[0] = 65535;
  h.ItemRepetitionsDistribution[0] = 65535;
  h.ItemLapsesDistribution[0] = 65535;
  const std::vector<TCase> cases{
      {"A-Factor below 1", [](TDatabase& d) { UpdateAFActorDistribution(d, 1, etItem, 0.9); },
       "Wrong AFactor in UpdateAFActorDistribution: 0.900"},
      // A full count of the stored header stays full: a category of more than 65535
      // elements reports nothing as elements join it.
      {"A-Factor stays at the top", [](TDatabase& d) { UpdateAFActorDistribution(d, 1, etItem, 2.5); }, ""},
      {"interval stays at the top", [](TDatabase& d) { UpdateIntervalDistribution(d, 1, 1, etItem); }, ""},
      {"interval of no category", [](TDatabase& d) { UpdateIntervalDistribution(d, 1, -1, etTopic); },
       "Wrong interval distribution"},
      {"no repetitions", [](TDatabase& d) { UpdateRepetitionDistribution(d, 0, 1, etItem); },
       "Error updating repetition distribution"},
      {"repetitions stay at the top", [](TDatabase& d) { UpdateRepetitionDistribution(d, 1, 1, etItem); }, ""},
      {"lapses stay at the top", [](TDatabase& d) { UpdateLapsesDistribution(d, 0, 1); }, ""},
      // ...and stays full as elements leave it: it may stand for many more than 65535.
      {"A-Factor leaves the top alone", [](TDatabase& d) { UpdateAFActorDistribution(d, -1, etItem, 2.5); }, ""},
      {"interval leaves the top alone", [](TDatabase& d) { UpdateIntervalDistribution(d, 1, -1, etItem); }, ""},
      {"lapses leave the top alone", [](TDatabase& d) { UpdateLapsesDistribution(d, 0, -1); }, ""},
  };
  const DataRecord before = h;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.shown.clear();
    c.update(db);
    EXPECT_EQ(boxes.Texts(), c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
    EXPECT_EQ(Statistics(h), Statistics(before));
  }
  // The A-Factor 0.001 of an element without one is taken.
  UpdateAFActorDistribution(db, 1, etTopic, 0.001);
  EXPECT_EQ(h.TopicAFactorDistribution[AFactorCategory(0, 0.001) - 1], 1);
}

TEST_F(DistributionsTest, MeasuredForgettingIndex) {
  DataRecord& h = db.Header();
  // With no repetitions yet, one lapse makes it 100 and one success 0.
  EXPECT_DOUBLE_EQ(NewMeasuredForgettingIndex(db, false), 100);
  EXPECT_DOUBLE_EQ(NewMeasuredForgettingIndex(db, true), 0);

  // Only outstanding and subset learning measure it.
  for (std::uint8_t mode : {0, 2, 4, 5, 6, 7, 8}) {
    SetLearningMode(mode);
    db.RepetitionPreview().forgettingIndexChange = 100;
    db.UpdateForgettingIndex(2);
    EXPECT_EQ(h.MeasuredForgettingIndexCount, 0) << int(mode);
  }
  SetLearningMode(lmOutstanding);
  db.RepetitionPreview().forgettingIndexChange = NewMeasuredForgettingIndex(db, false);
  db.UpdateForgettingIndex(2);
  EXPECT_DOUBLE_EQ(Real(h.MeasuredForgettingIndex), 100);
  EXPECT_EQ(h.MeasuredForgettingIndexCount, 1);
  SetLearningMode(lmSubset);
  db.RepetitionPreview().forgettingIndexChange = NewMeasuredForgettingIndex(db, true);
  db.UpdateForgettingIndex(2);
  EXPECT_NEAR(Real(h.MeasuredForgettingIndex), 50, 1e-9);
  EXPECT_EQ(h.MeasuredForgettingIndexCount, 2);
  // Without a priority queue every element has priority 0: level 1.
  EXPECT_EQ(h.PriorityForgettingIndex[0].Count, 2);
  EXPECT_DOUBLE_EQ(Real(h.PriorityForgettingIndex[0].Sum), 100);

  // At 60000 repetitions the count stays, and a level's entry is halved first.
  h.MeasuredForgettingIndexCount = 60000;
  h.PriorityForgettingIndex[0].Count = 60000;
  h.PriorityForgettingIndex[0].Sum = *Real48FromDouble(600000);
  db.RepetitionPreview().forgettingIndexChange = NewMeasuredForgettingIndex(db, false);
  EXPECT_NEAR(db.RepetitionPreview().forgettingIndexChange, 50.0 / 60001, 1e-9);
  db.UpdateForgettingIndex(2);
  EXPECT_EQ(h.MeasuredForgettingIndexCount, 60000);
  EXPECT_EQ(h.PriorityForgettingIndex[0].Count, 30001);
  EXPECT_DOUBLE_EQ(Real(h.PriorityForgettingIndex[0].Sum), 300100);

  db.ClearMeasuredForgettingIndex();
  EXPECT_EQ(Real(h.MeasuredForgettingIndex), 0);
  EXPECT_EQ(h.MeasuredForgettingIndexCount, 0);
}

// While the repair counts the statistics from the records, a removal is ignored and the
// workload is left to the repair's own count; once the count is done, what the repair
// changes (an element it dismisses) comes out of the statistics and the workload as in
// any command, though the repair still runs.
TEST_F(DistributionsTest, RepairRebuildsWithoutRemovalsOrWorkload) {
  const TItemInfo r = Memorized(etItem, 2, 0, 3, 4, 2500, 0);
  SetRepairRunning(true);
  db.recounting = true;
  db.UpdateDistributions(r, +1);
  db.UpdateDistributions(r, -1);
  EXPECT_EQ(db.Header().Memorized, 1);
  EXPECT_EQ(db.Header().ItemIntervalDistribution[ComputeIntervalCategory(3) - 1], 1);
  EXPECT_EQ(Workload(7), std::make_pair(0, 0));

  db.recounting = false;
  db.UpdateDistributions(r, -1);
  EXPECT_EQ(db.Header().Memorized, 0);
  EXPECT_EQ(db.Header().ItemIntervalDistribution[ComputeIntervalCategory(3) - 1], 0);
  db.UpdateDistributions(r, +1);
  EXPECT_EQ(db.Header().Memorized, 1);
  EXPECT_EQ(Workload(7), std::make_pair(1, 0));
}

TEST_F(DistributionsTest, PreviewComputations) {
  EXPECT_DOUBLE_EQ(db.GetBurdenChange(4, 10), 0.1 - 0.25);
  EXPECT_DOUBLE_EQ(db.GetBurdenChange(0, 5), 0.2);
  EXPECT_DOUBLE_EQ(db.GetBurdenChange(5, 0), -0.2);
  EXPECT_EQ(db.GetLapsesAverageChange(1, 3), 0);  // nothing memorized
  db.Header().Memorized = 8;
  EXPECT_DOUBLE_EQ(db.GetLapsesAverageChange(1, 3), 0.25);
}

TEST_F(DistributionsTest, MonthlyRetention) {
  // The collection began on 1 March 2024; today is 15 March (day 15).
  db.Header().FirstDay = static_cast<std::uint16_t>(DateToDayNumber(EncodeDate(2024, 3, 1)));
  db.ClearTodayCache();
  test::WriteBytes(RetentionFilePath(db, false), "");
  test::WriteBytes(RetentionFilePath(db, true), "");
  RecordItemRetention(db, 3, 1, false, 5);  // passed, repeated from day 1
  RecordItemRetention(db, 3, 2, false, 1);  // failed, repeated from day 2
  RecordTopicRetention(db, 3, 1);
  RecordTopicRetention(db, 4, 0);
  RecordItemRetention(db, 5, 0, true, 4);   // memorized for the first time
  RecordItemRetention(db, 20, 19, false, 5);  // after today: not counted

  TWorkloadMonth month{};
  std::uint8_t days = 0;
  db.GetMonthlyRetention(2024, 3, month, days);
  EXPECT_EQ(days, 15);
  // Day 1: 1 item and 1 topic repeated from it; day 2: 1 item; day 3: 2 items, 1 topic;
  // day 4: a topic; day 5: a first memorization.
  EXPECT_EQ(month.Items, 1 + 1 + 2);
  EXPECT_EQ(month.AllRepetitions, 2 + 1 + 3 + 1 + 1);
  EXPECT_EQ(month.NewItems, 1);
  EXPECT_DOUBLE_EQ(month.Passes, 1);      // 2 item repetitions at 50 %
  EXPECT_DOUBLE_EQ(month.BackPasses, 1);  // day 1: 1 of 1, day 2: 0 of 1
  EXPECT_EQ(month.Total + month.BackItems + month.BackAllRepetitions, 0);

  // A month before the first day or after today counts no day.
  for (auto [year, month2] : {std::pair{2024, 2}, std::pair{2024, 4}}) {
    month.Items = 9;
    db.GetMonthlyRetention(year, month2, month, days);
    EXPECT_EQ(days, 0);
    EXPECT_EQ(month.Items, 0);
  }
  EXPECT_TRUE(boxes.shown.empty()) << ::testing::PrintToString(boxes.Texts());
}

}  // namespace
}  // namespace qv
