// The learning queues and the repetition schedule: scheduling and unscheduling with the
// workload file and the header's statistics, today's outstanding queues collected over
// the days of a learning scenario, where learning takes its next element, the final
// drill's check at open, the pending queue in tree order and the small queries.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/store_journal.h"
#include "collection/subset_learn_rec.h"
#include "foundation/access_mode.h"
#include "collection/collection_options.h"
#include "collection/commits.h"
#include "collection/database.h"
#include "collection/learning_queues.h"
#include "foundation/clock.h"
#include "foundation/dates.h"
#include "foundation/message_boxes.h"
#include "foundation/queue.h"
#include "foundation/random_source.h"
#include "foundation/real48.h"
#include "foundation/settings.h"
#include "foundation/strings.h"
#include "support/fixed_sources.h"
#include "support/queue_entries.h"
#include "support/recording_boxes.h"
#include "support/script_titles.h"
#include "support/slow_background_forces.h"
#include "support/temp_home.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using Elements = std::vector<std::int32_t>;
using test::Entries;

const std::string kDataLoss = "\r\n\r\n";  // what the data-loss advice is appended after

class TServices final : public TDatabaseServices {
 public:
  std::string DescribeElement(TDatabase&, std::int32_t n) override { return "Element #" + std::to_string(n); }
};

// Counts the draws and gives the listed reals in turn (the last one for ever).
class TListedRandom final : public TRandomSource {
 public:
  explicit TListedRandom(std::vector<double> reals) : reals_(std::move(reals)) {}
  int Random(int) override { return 0; }
  double RandomReal() override {
    ++draws;
    const double r = reals_[std::min(index_, reals_.size() - 1)];
    ++index_;
    return r;
  }
  int draws = 0;

 private:
  std::vector<double> reals_;
  std::size_t index_ = 0;
};

class LearningQueuesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousClock_ = InstallClock(&clock_);
    SetAccessMode(amFull);
    CollectionOptions() = TCollectionOptions{};
    Settings().level = 0;
    Settings().interfaceLanguage = "None";
    SetLearningStage(lsNone);
    SetLearningMode(lmNotLearning);
    db.InstallServices(&services);
    Open();
  }
  void TearDown() override {
    db.FreeBranchLearning();
    db.CloseCollection();
    InstallClock(previousClock_);
    InstallRandomSource(nullptr);
    SetAccessMode(amFull);
    SetLearningStage(lsNone);
  }

  std::string Kno() const { return home.File("study.Kno"); }
  std::string Info(const std::string& name) const { return home.File("study/info/" + name); }
  void Open() {
    std::string path = Kno();
    db.SetSilentCreate(true);
    db.OpenCollection(path, false);
    ASSERT_TRUE(db.CollectionOpen()) << ::testing::PrintToString(boxes.Texts());
  }
  void Reopen() {
    db.CloseCollection();
    Open();
  }
  // The clock moves to the collection day (1 is the day the collection was made).
  void GoToDay(int day) {
    clock_.now = test::kDayOne + (day - 1);
    db.ClearTodayCache();
  }

  std::int32_t Add(TElementType type) {
    const std::int32_t n = db.AddElement(0, 1, type, 0);
    EXPECT_GT(n, 0);
    return n;
  }
  TItemInfo Record(std::int32_t n) {
    TItemInfo record{};
    db.ReadElementData(n, record);
    return record;
  }
  // A repetition on day `last` that sets the interval: the element leaves its old day
  // (when it was memorized), its record changes, and it is scheduled anew.
  void Repeat(std::int32_t n, int last, int interval) {
    TStoreOperation operation;
    TItemInfo record = Record(n);
    if (record.Status == esMemorized)
      db.RemoveFromSchedule(n);
    else
      db.RemoveFromPendingQueue(n, record.Type);
    record.Status = esMemorized;
    record.LastRepetition = static_cast<std::int16_t>(last);
    record.Interval = static_cast<std::uint16_t>(interval);
    ++record.Repetitions;
    record.AFactor = record.Type == etItem ? 2500 : 1500;
    ASSERT_TRUE(db.WriteElementData(n, record));
    db.ScheduleRepetition(n, last + interval);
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
  TServices services;
  TDatabase db;
};

// What the header and the queues show after a step of the scenario.
struct TState {
  std::string step;
  int memorized;
  int memorizedItems;
  double itemBurden;
  double topicBurden;
  std::vector<int> itemIntervals;   // first four interval categories of items
  std::vector<int> topicIntervals;  // and of topics
  Elements outstanding;
  Elements drill;
  Elements pending;
};

TEST_F(LearningQueuesTest, LearningOverSeveralDays) {
  // Element 2, 3 and 5 are items, 4 a topic; 6 (item) and 7 (topic) wait in the pending queue.
  const std::int32_t a = Add(etItem), b = Add(etItem), t = Add(etTopic), c = Add(etItem);
  const std::int32_t p = Add(etItem), q = Add(etTopic);
  ASSERT_EQ((Elements{a, b, t, c, p, q}), (Elements{2, 3, 4, 5, 6, 7}));
  db.PendingQueue()->AddElement(p, false);
  db.PendingQueue()->AddElement(q, false);

  auto check = [&](const TState& s) {
    SCOPED_TRACE(s.step);
    const DataRecord& h = db.Header();
    EXPECT_EQ(h.Memorized, s.memorized);
    EXPECT_EQ(h.MemorizedItems, s.memorizedItems);
    EXPECT_NEAR(Real48ToDouble(h.ItemBurden), s.itemBurden, 1e-9);
    EXPECT_NEAR(Real48ToDouble(h.TopicBurden), s.topicBurden, 1e-9);
    std::vector<int> items, topics;
    for (int k = 0; k < 4; ++k) {
      items.push_back(h.ItemIntervalDistribution[k]);
      topics.push_back(h.TopicIntervalDistribution[k]);
    }
    EXPECT_EQ(items, s.itemIntervals);
    EXPECT_EQ(topics, s.topicIntervals);
    EXPECT_EQ(Entries(db.OutstandingQueue()), s.outstanding);
    EXPECT_EQ(Entries(db.DrillQueue()), s.drill);
    EXPECT_EQ(Entries(db.PendingQueue()), s.pending);
  };

  // Day 1: four elements memorized, due on days 3, 2, 3 and 5 (interval categories:
  // 1 day -> 1, 2 -> 2, 3 and 4 -> 3, 5 to 8 -> 4).
  Repeat(a, 1, 2);
  Repeat(b, 1, 1);
  Repeat(t, 1, 2);
  Repeat(c, 1, 4);
  check({"day 1", 4, 3, 1.0 / 2 + 1 + 1.0 / 4, 1.0 / 2, {1, 1, 1, 0}, {0, 1, 0, 0}, {}, {}, {p, q}});
  EXPECT_EQ(Workload(2), std::make_pair(1, 0));
  EXPECT_EQ(Workload(3), std::make_pair(1, 1));
  EXPECT_EQ(db.Header().LastDayOfRepetitions, 1);

  // Day 3: the open collects what is due on days 1 to 3, items in element order first;
  // the header's last day of repetitions moves over the empty day 1.
  GoToDay(3);
  Reopen();
  check({"day 3 opened", 4, 3, 1.75, 0.5, {1, 1, 1, 0}, {0, 1, 0, 0}, {a, b, t}, {}, {p, q}});
  EXPECT_EQ(Entries(db.OutstandingItems()), (Elements{a, b}));
  EXPECT_EQ(Entries(db.OutstandingTopics()), (Elements{t}));
  EXPECT_EQ(db.Header().LastDayOfRepetitions, 2);
  EXPECT_EQ(db.CollectionIni()->ReadInteger("Learning", "Outstanding day", 0), 3);
  EXPECT_TRUE(db.IsOutstanding(a));
  EXPECT_FALSE(db.IsOutstanding(c));

  // A branch learning run over the whole tree loses each element from its lists as the
  // element leaves the schedule or the pending queue.
  const TSubsetLearnRec& run = SubsetLearnRec();
  ASSERT_TRUE(db.StartBranchLearning(1));
  EXPECT_EQ(Entries(run.dueList.get()), (Elements{a, b, t}));
  EXPECT_EQ(Entries(run.pendingList.get()), (Elements{p, q}));

  // Outstanding learning: each element is repeated in turn; item a lapses into the drill.
  SetLearningStage(lsOutstanding);
  ASSERT_EQ(db.GetNextRepetition(), a);
  Repeat(a, 3, 5);
  db.DrillQueue()->AddElement(a, false);
  check({"a repeated", 4, 3, 1.75 - 0.5 + 0.2, 0.5, {1, 0, 1, 1}, {0, 1, 0, 0}, {b, t}, {a}, {p, q}});
  ASSERT_EQ(db.GetNextRepetition(), b);
  Repeat(b, 3, 3);
  ASSERT_EQ(db.GetNextRepetition(), t);
  Repeat(t, 3, 4);
  check({"outstanding done", 4, 3, 1.0 / 5 + 1.0 / 3 + 1.0 / 4, 1.0 / 4, {0, 0, 2, 1}, {0, 0, 1, 0}, {}, {a}, {p, q}});
  EXPECT_EQ(Entries(run.dueList.get()), Elements{});
  EXPECT_EQ(run.items + run.topics, 0);
  EXPECT_EQ(Entries(run.pendingList.get()), (Elements{p, q}));

  // New material follows without a question (fewer than 100 memorized), then the drill.
  ASSERT_EQ(db.GetNextRepetition(), p);
  EXPECT_EQ(LearningStage(), lsNewMaterial);
  Repeat(p, 3, 1);
  ASSERT_EQ(db.GetNextRepetition(), q);
  Repeat(q, 3, 2);
  check({"memorized", 6, 4, 1.0 / 5 + 1.0 / 3 + 1.0 / 4 + 1, 1.0 / 4 + 1.0 / 2, {1, 0, 2, 1}, {0, 1, 1, 0}, {}, {a},
         {}});
  EXPECT_EQ(Entries(run.pendingList.get()), Elements{});
  ASSERT_EQ(db.GetNextRepetition(), a);
  EXPECT_EQ(LearningStage(), lsFinalDrill);
  db.DrillQueue()->TakeFirst();
  EXPECT_EQ(db.GetNextRepetition(), 0);
  EXPECT_FALSE(db.CanLearn());
  EXPECT_TRUE(boxes.shown.empty()) << ::testing::PrintToString(boxes.Texts());

  // Day 5: due are item p (day 4), item c and topic q (day 5).
  GoToDay(5);
  Reopen();
  check({"day 5 opened", 6, 4, 1.0 / 5 + 1.0 / 3 + 1.0 / 4 + 1, 0.75, {1, 0, 2, 1}, {0, 1, 1, 0}, {c, p, q}, {}, {}});
  EXPECT_EQ(db.Header().LastDayOfRepetitions, 4);
  EXPECT_TRUE(db.CanLearn());

  // The workload file holds what the schedule says, day by day.
  const std::vector<std::pair<int, int>> workload{{0, 0}, {0, 0}, {0, 0}, {1, 0}, {1, 1}, {1, 0}, {0, 1}, {1, 0}};
  for (int day = 1; day <= 8; ++day) EXPECT_EQ(Workload(day), workload[day - 1]) << "day " << day;
  EXPECT_EQ(db.GetLastWorkloadDay(), 8);
  std::int32_t items = 0, topics = 0;
  std::uint8_t days = 0;
  EXPECT_EQ(db.GetMonthlyWorkload(2024, 3, items, topics, days), 6);
  EXPECT_EQ(items, 4);
  EXPECT_EQ(topics, 2);
  EXPECT_EQ(days, 31);
  const TQueue& schedule = *db.Schedule();
  EXPECT_EQ((Elements{schedule.GetElement(a), schedule.GetElement(b), schedule.GetElement(t), schedule.GetElement(c),
                      schedule.GetElement(p), schedule.GetElement(q)}),
            (Elements{8, 6, 7, 5, 4, 5}));
}

TEST_F(LearningQueuesTest, OutstandingQueuesAreCollectedOncePerDay) {
  const std::int32_t a = Add(etItem), t = Add(etTopic), b = Add(etItem);
  Repeat(a, 1, 1);
  Repeat(t, 1, 1);
  Repeat(b, 1, 1);
  GoToDay(2);
  Reopen();
  ASSERT_EQ(Entries(db.OutstandingQueue()), (Elements{a, b, t}));

  // The same day again: the stored queues are taken as they are.
  db.CloseCollection();
  test::WriteBytes(Info("Outstanding.sub"), std::string("\x02\0\0\0", 4));
  Open();
  EXPECT_EQ(Entries(db.OutstandingQueue()), (Elements{a}));
  EXPECT_EQ(Entries(db.OutstandingItems()), (Elements{a, b}));
  db.CollectTodaysOutstanding(true);
  EXPECT_EQ(Entries(db.OutstandingQueue()), (Elements{a, b, t}));

  // Without its file the outstanding queue is collected again.
  db.CloseCollection();
  fs::remove(Info("Outstanding.sub"));
  Open();
  EXPECT_EQ(Entries(db.OutstandingQueue()), (Elements{a, b, t}));

  // Scheduling on today puts the element first; an earlier day lowers the header's last
  // day of repetitions.
  const std::int32_t c = Add(etItem);
  TItemInfo record = Record(c);
  record.Status = esMemorized;
  record.LastRepetition = 1;
  record.Repetitions = 1;
  record.AFactor = 2500;
  {
    TStoreOperation operation;
    ASSERT_TRUE(db.WriteElementData(c, record));  // interval 0: due on day 1
    db.ScheduleRepetition(c, 1);
  }
  EXPECT_EQ(Entries(db.OutstandingQueue()), (Elements{c, a, b, t}));
  EXPECT_EQ(Entries(db.OutstandingItems()), (Elements{c, a, b}));
  EXPECT_EQ(db.Header().LastDayOfRepetitions, 1);
  EXPECT_EQ(db.GetOutstandingCount(false), 4);
  db.RepetitionPreview().outstandingItems = -1;
  EXPECT_EQ(db.GetOutstandingCount(true), 3);
  EXPECT_TRUE(boxes.shown.empty()) << ::testing::PrintToString(boxes.Texts());
}

// The open writes today's queues without the journal and has them forced on a thread of
// their own; it ends only once they are on the disk, so that the user's first command does
// not wait for them in its sync. The forcing thread is made slow, as a busy disk is.
TEST_F(LearningQueuesTest, TheOpenEndsWithTodaysQueuesOnTheDisk) {
  const std::int32_t a = Add(etItem), b = Add(etItem);
  Repeat(a, 1, 1);
  Repeat(b, 1, 1);
  GoToDay(2);
  db.CloseCollection();
  {
    test::TSlowBackgroundForces slow;
    Open();
    EXPECT_EQ(BackgroundForcesPending(), 0) << "the open ended before its queues were on the disk";
    EXPECT_GE(slow.Asked(), 1) << "the open forced nothing in the background";
  }
  EXPECT_EQ(Entries(db.OutstandingQueue()), (Elements{a, b}));
}

// Grades take items out of today's outstanding queues: the next open of the same day finds
// them out after a close, and after a use cut short (the journal left behind, as a copy of
// the open collection has it), when the queues are collected again from the schedule.
TEST_F(LearningQueuesTest, GradedItemsStayOutOfTodaysQueuesAfterACloseOrAUseCutShort) {
  const std::int32_t a = Add(etItem), b = Add(etItem), c = Add(etItem);
  for (const std::int32_t n : {a, b, c}) Repeat(n, 1, 1);
  GoToDay(2);
  Reopen();
  ASSERT_EQ(Entries(db.OutstandingItems()), (Elements{a, b, c}));
  SetLearningMode(lmOutstanding);
  CommitItemGrade(db, a, 4);
  Reopen();
  EXPECT_EQ(Entries(db.OutstandingQueue()), (Elements{b, c}));
  EXPECT_EQ(Entries(db.OutstandingItems()), (Elements{b, c}));

  CommitItemGrade(db, b, 4);
  fs::copy(home.File("study"), home.File("copy"), fs::copy_options::recursive);
  fs::copy_file(Kno(), home.File("copy.Kno"));
  ASSERT_TRUE(fs::exists(home.File("copy/info/undo.jnl")));
  db.CloseCollection();
  std::string copy = home.File("copy.Kno");
  db.OpenCollection(copy, false);
  ASSERT_TRUE(db.CollectionOpen());
  EXPECT_EQ(Entries(db.OutstandingQueue()), (Elements{c}));
  EXPECT_EQ(Entries(db.OutstandingItems()), (Elements{c}));
  SetLearningMode(lmNotLearning);
}

// Every commit writes today's queues as it leaves them, in the order the user gave them:
// the files (read as the program reads them, without the holes where entries left) hold
// the list before any close.
TEST_F(LearningQueuesTest, EveryCommitWritesTodaysQueuesInTheirOrder) {
  const std::int32_t a = Add(etItem), b = Add(etItem), c = Add(etItem);
  for (const std::int32_t n : {a, b, c}) Repeat(n, 1, 1);
  GoToDay(2);
  Reopen();
  {
    TStoreOperation operation;
    for (TQueue* queue : {db.OutstandingQueue(), db.OutstandingItems()}) queue->Reverse();
  }
  ASSERT_EQ(Entries(db.OutstandingQueue()), (Elements{c, b, a}));
  const auto stored = [this](const char* name) {
    Elements entries;
    for (const std::int32_t n : test::ReadRecords<std::int32_t>(Info(name)))
      if (n != 0) entries.push_back(n);
    return entries;
  };
  SetLearningMode(lmOutstanding);
  CommitItemGrade(db, c, 4);
  for (const char* name : {"Outstanding.sub", "OutstandingItems.sub"})
    EXPECT_EQ(stored(name), (Elements{b, a})) << name;
  CommitItemGrade(db, b, 4);
  for (const char* name : {"Outstanding.sub", "OutstandingItems.sub"})
    EXPECT_EQ(stored(name), (Elements{a})) << name;
  SetLearningMode(lmNotLearning);
}

TEST_F(LearningQueuesTest, InconsistenciesAreReportedAndLeaveTheScheduleAlone) {
  const std::int32_t a = Add(etItem), b = Add(etItem);
  Repeat(a, 1, 3);  // due on day 4
  Repeat(b, 1, 5);  // due on day 6

  // Scheduling on a day the record does not give: the workload counts the element on
  // that day, the record keeps its interval.
  {
    TStoreOperation operation;
    db.RemoveFromSchedule(b);
    db.ScheduleRepetition(b, 3);
  }
  EXPECT_EQ(boxes.LastText(),
            "Repetition date vs. interval discrepancy!\r\nChanging interval from: 5\r\nTo: 2 days\r\nElement=3");
  EXPECT_EQ(Record(b).Interval, 5);
  EXPECT_EQ(db.Schedule()->GetElement(b), 3);
  EXPECT_EQ(Workload(3), std::make_pair(1, 0));
  EXPECT_EQ(Workload(6), std::make_pair(0, 0));

  // Unscheduling from an empty day, or a day the element is not on.
  boxes.shown.clear();
  db.UnscheduleRepetition(5, a);
  db.UnscheduleRepetition(3, a);
  ASSERT_EQ(boxes.shown.size(), 2u);
  EXPECT_EQ(boxes.shown[0].text.substr(0, boxes.shown[0].text.find(kDataLoss)),
            "No elements scheduled on 19.03.2024 (Day #5)\r\n   Not found: Element #2");
  EXPECT_EQ(boxes.shown[1].text.substr(0, boxes.shown[1].text.find(kDataLoss)),
            "Missing element in the repetition schedule on 17.03.2024\r\nNot found: Element #2");
  EXPECT_EQ(db.Schedule()->GetElement(a), 4);
  EXPECT_EQ(Workload(4), std::make_pair(1, 0));

  // The day of b's record and of the schedule differ: b is reported when it falls due,
  // not collected.
  boxes.shown.clear();
  GoToDay(4);
  db.CollectTodaysOutstanding(true);
  EXPECT_EQ(Entries(db.OutstandingQueue()), (Elements{a}));
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.LastText().substr(0, boxes.LastText().find(kDataLoss)),
            "Repetition date mismatch at Element #3\r\nExpected: 20.03.2024\r\nFound: 17.03.2024");

  // Workload of day 0 and beyond the file; an emptied file.
  std::int32_t items = 7, topics = 7;
  EXPECT_EQ(db.GetWorkload(0, items, topics), -1);
  EXPECT_EQ(items + topics, 0);
  EXPECT_EQ(db.GetWorkload(99, items, topics), -1);
  EXPECT_EQ(items + topics, 0);
  test::WriteBytes(Info("workload.dat"), "");
  EXPECT_EQ(db.GetLastWorkloadDay(), 1);
}

// The outstanding queues collected on several threads, each reading its own stretch of the
// element file, are those collected on one, in the same order, with the same reports:
// items and topics due on days up to today, elements not due, dismissed and pending
// ones, and a record whose day is not the schedule's.
TEST_F(LearningQueuesTest, OutstandingCollectedOnSeveralThreadsIsCollectedAsOnOne) {
  std::vector<std::int32_t> all;
  for (int i = 0; i < 60; ++i) all.push_back(Add(i % 3 == 0 ? etTopic : etItem));
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (i % 7 == 6) continue;  // stays pending
    Repeat(all[i], 1, 1 + static_cast<int>(i % 5));  // due on days 2 to 6
  }
  db.DismissElement(all[13]);
  {
    TStoreOperation operation;
    db.RemoveFromSchedule(all[20]);
    db.ScheduleRepetition(all[20], 3);  // the record says another day
  }
  GoToDay(4);
  const auto collect = [&](int perThread) {
    SetOutstandingElementsPerThread(perThread);
    boxes.shown.clear();
    db.CollectTodaysOutstanding(true);
    SetOutstandingElementsPerThread(4096);
    return std::make_tuple(Entries(db.OutstandingQueue()), Entries(db.OutstandingItems()),
                           Entries(db.OutstandingTopics()), boxes.Texts());
  };
  const auto one = collect(1 << 20);
  EXPECT_EQ(std::get<0>(one).size(), std::get<1>(one).size() + std::get<2>(one).size());
  EXPECT_GE(std::get<1>(one).size(), 20u);
  EXPECT_GE(std::get<2>(one).size(), 10u);
  EXPECT_EQ(std::get<3>(one).size(), 1u);  // the mismatch
  for (const int perThread : {1, 7, 16, 30}) {
    SCOPED_TRACE(perThread);
    EXPECT_EQ(collect(perThread), one);
  }
}

// Where learning takes its next element, by stage and queues.
TEST_F(LearningQueuesTest, NextRepetitionByStage) {
  const std::int32_t o = Add(etItem), p = Add(etItem), d = Add(etItem), x = Add(etItem);
  ASSERT_TRUE(db.SetElementStatus(x, esDeleted));
  const std::string newMaterial = "Do you want to learn new material?";
  struct TCase {
    std::string name;
    TLearningStage stage;
    Elements outstanding, pending, drill;
    int memorized;
    int level;
    std::vector<int> answers;
    std::int32_t expected;
    TLearningStage stageAfter;
    std::vector<std::string> shown;  // texts of the boxes, the data-loss advice cut off
  };
  const std::vector<TCase> cases{
      {"outstanding first", lsOutstanding, {o}, {p}, {d}, 150, 0, {}, o, lsOutstanding, {}},
      {"new material unasked", lsOutstanding, {}, {p}, {d}, 99, 0, {}, p, lsNewMaterial, {}},
      {"new material asked", lsOutstanding, {}, {p}, {d}, 100, 0, {idYes}, p, lsNewMaterial, {newMaterial}},
      {"new material cancelled", lsOutstanding, {}, {p}, {d}, 100, 0, {idCancel}, 0, lsOutstanding, {newMaterial}},
      {"no new material: drill", lsOutstanding, {}, {p}, {d}, 100, 0, {idNo}, d, lsFinalDrill, {newMaterial}},
      {"drill declined", lsOutstanding, {}, {}, {d}, 101, 1, {idNo}, 0, lsNone, {"Final drill?"}},
      {"drill unasked at 100", lsOutstanding, {}, {}, {d}, 100, 1, {}, d, lsFinalDrill, {}},
      {"nothing left", lsNewMaterial, {}, {}, {}, 0, 0, {}, 0, lsNone, {}},
      {"stage 2 skips outstanding", lsNewMaterial, {o}, {p}, {}, 0, 0, {}, p, lsNewMaterial, {}},
      {"deleted pending head", lsNewMaterial, {}, {x, p}, {}, 0, 0, {}, p, lsNewMaterial,
       {"Deleted item in the pending queue\r\nElement #5"}},
      {"deleted drill head", lsFinalDrill, {}, {}, {x, d}, 0, 0, {}, d, lsFinalDrill,
       {"Deleted item in the final drill\r\nElement #5"}},
      {"deleted outstanding head", lsOutstanding, {x}, {}, {}, 0, 0, {}, 0, lsNone,
       {"Deleted item in the outstanding queue\r\nElement #5"}},
      {"only deleted in the drill", lsFinalDrill, {}, {}, {x}, 0, 0, {}, 0, lsFinalDrill,
       {"Deleted item in the final drill\r\nElement #5"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto fill = [](TQueue* queue, const Elements& elements) {
      queue->Clear(false);
      for (std::int32_t n : elements) queue->AddElement(n, true);
    };
    fill(db.OutstandingQueue(), c.outstanding);
    fill(db.PendingQueue(), c.pending);
    fill(db.DrillQueue(), c.drill);
    db.Header().Memorized = c.memorized;
    Settings().level = static_cast<std::uint8_t>(c.level);
    SetLearningStage(c.stage);
    boxes.shown.clear();
    boxes.answers.assign(c.answers.begin(), c.answers.end());

    EXPECT_EQ(db.GetNextRepetition(), c.expected);
    EXPECT_EQ(LearningStage(), c.stageAfter);
    std::vector<std::string> shown;
    for (const auto& box : boxes.shown) shown.push_back(box.text.substr(0, box.text.find(kDataLoss)));
    EXPECT_EQ(shown, c.shown);
    EXPECT_FALSE(db.PendingQueue()->Contains(x));
    EXPECT_FALSE(db.DrillQueue()->Contains(x));
    EXPECT_FALSE(db.OutstandingQueue()->Contains(x));
  }
}

TEST_F(LearningQueuesTest, SubsetLearningAsksAboutItsOwnPendingList) {
  class TSubsetServices final : public TDatabaseServices {
   public:
    std::string DescribeElement(TDatabase&, std::int32_t n) override { return "Element #" + std::to_string(n); }
    std::string ElementTitle(TDatabase&, std::int32_t) override { return "Geography"; }
  } subset;
  db.InstallServices(&subset);
  SetLearningMode(lmSubset);
  db.Header().Memorized = 500;
  db.PendingQueue()->Clear(false);  // the collection's own pending queue does not count

  // The run as the contents window keeps it: one pending element.
  TSubsetLearnRec& run = SubsetLearnRec();
  run.name = "Capitals";
  run.dueList = std::make_unique<TQueue>();
  run.pendingList = std::make_unique<TQueue>();
  run.pendingList->AddElement(5, false);

  boxes.answers = {idYes, idNo};
  EXPECT_EQ(db.AskEnterPending(), idYes);
  run.branch = 9;
  EXPECT_EQ(db.AskEnterPending(), idNo);
  run.pendingList->Clear(false);
  EXPECT_EQ(db.AskEnterPending(), idNo);
  EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"Do you want to learn new material?\r\nSubset: Capitals",
                                                     "Do you want to learn new material?\r\nBranch: Geography"}));
  db.FreeBranchLearning();
  db.InstallServices(&services);
}

// The question about a branch's pending elements names the branch by its title with
// every letter, as the collection gives titles to messages.
TEST_F(LearningQueuesTest, TheQuestionAboutABranchNamesItsTitleWithEveryLetter) {
  class TTitledServices final : public TDatabaseServices {
   public:
    std::string DescribeElement(TDatabase&, std::int32_t n) override { return "Element #" + std::to_string(n); }
  } titled;
  db.InstallServices(&titled);
  SetLearningMode(lmSubset);
  db.Header().Memorized = 500;
  TSubsetLearnRec& run = SubsetLearnRec();
  run.dueList = std::make_unique<TQueue>();
  run.pendingList = std::make_unique<TQueue>();
  run.pendingList->AddElement(5, false);
  {
    TStoreOperation operation;
    run.branch = db.AddElement(0, 1, etTopic, 0);
  }
  for (const std::u16string& title : test::TitlesInScripts()) {
    SCOPED_TRACE(WideToUtf8(title));
    {
      TStoreOperation operation;
      db.SetTitleText(run.branch, title);
    }
    boxes.shown.clear();
    boxes.answers = {idNo};
    EXPECT_EQ(db.AskEnterPending(), idNo);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Do you want to learn new material?\r\nBranch: " + WideToUtf8(title)});
  }
  db.FreeBranchLearning();
  db.InstallServices(&services);
}

TEST_F(LearningQueuesTest, OldOrLongFinalDrillIsDeletedAtOpen) {
  struct TCase {
    std::uint64_t bytes;
    double ageDays;
    int memorized;
    std::string language;
    bool deleted;
    std::string warning;
  };
  const std::string tail = "\r\nQuelvaron will now delete the final drill queue";
  const std::vector<TCase> cases{
      {2000, 2, 500, "None", false, ""},
      {2000, 5, 201, "None", true, "Warning! Final drill in study is 5 days old!" + tail},
      {2000, 5, 200, "None", true, ""},
      {2004, 0, 151, "None", true, "Warning! Final drill in study is 501 items long!" + tail},
      {2004, 0, 150, "None", true, ""},
      {2004, 0, 151, "Deutsch", true, ""},
  };
  const auto now = std::chrono::system_clock::now();
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.bytes) + " bytes, " + std::to_string(c.ageDays) + " days");
    db.CloseCollection();
    test::WriteBytes(Info("drill.dat"), std::string(c.bytes, '\x02'));
    fs::last_write_time(Info("drill.dat"), std::chrono::file_clock::from_sys(now - std::chrono::hours(
                                                                              static_cast<int>(c.ageDays * 24))));
    Open();
    clock_.now = SystemTimeToDateTime(now);
    Settings().interfaceLanguage = c.language;
    db.Header().Memorized = c.memorized;
    boxes.shown.clear();

    db.CheckFinalDrill();
    EXPECT_EQ(fs::exists(Info("drill.dat")), !c.deleted);
    EXPECT_EQ(db.DrillQueue()->Count(), c.deleted ? 0 : static_cast<int>(c.bytes / 4));
    EXPECT_EQ(boxes.Texts(), c.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.warning});
    db.Header().Memorized = 0;
    clock_.now = test::kDayOne;
  }
}

TEST_F(LearningQueuesTest, PendingQueueSortedInTreeOrder) {
  // 1 ( 2 ( 4, 5 ), 3 ): every new element is pending; 3 is dismissed.
  const std::int32_t two = Add(etTopic), three = Add(etItem);
  const std::int32_t four = db.AddElement(0, two, etItem, 0), five = db.AddElement(0, two, etItem, 0);
  ASSERT_TRUE(db.SetElementStatus(three, esDismissed));
  for (std::int32_t n : {five, three, four, two}) db.PendingQueue()->AddElement(n, false);

  boxes.answers = {idNo};
  db.SortPendingByContents(true);
  EXPECT_EQ(Entries(db.PendingQueue()), (Elements{five, three, four, two}));

  boxes.answers = {idYes};
  db.SortPendingByContents(true);
  EXPECT_EQ(Entries(db.PendingQueue()), (Elements{two, four, five}));
  EXPECT_EQ(boxes.LastText(), "Sorting completed");
  EXPECT_EQ(test::ReadBytes(Info("intact.dat")), std::string("\x02\0\0\0\x04\0\0\0\x05\0\0\0", 12));

  // A circle in the tree (5's next sibling leads back to 2) stops the walk and keeps the
  // pending queue as it was.
  db.PendingQueue()->Reverse();
  TContentsNode node{};
  ASSERT_TRUE(db.ReadNode(five, node));
  node.NextSibling = two;
  {
    TStoreOperation operation;
    ASSERT_TRUE(db.WriteNode(five, node));
  }
  db.SortPendingByContents(false);
  EXPECT_EQ(boxes.LastText(), "Circular links in the knowledge hierarchy! Use Recover");
  EXPECT_EQ(Entries(db.PendingQueue()), (Elements{five, four, two}));
}

TEST_F(LearningQueuesTest, RandomElementAvoidsDeletedElementsAndTheOneGiven) {
  const std::int32_t a = Add(etItem), b = Add(etItem);  // elements 2 and 3 of 3
  ASSERT_TRUE(db.SetElementStatus(a, esDeleted));
  // Reals 0.0 -> element 1, 0.4 -> element 2, 0.9 -> element 3.
  TListedRandom avoid({0.0, 0.4});
  InstallRandomSource(&avoid);
  EXPECT_EQ(db.GetRandomElement(1), 0);
  EXPECT_EQ(avoid.draws, 200);

  TListedRandom hit({0.0, 0.4, 0.9});
  InstallRandomSource(&hit);
  EXPECT_EQ(db.GetRandomElement(1), b);
  EXPECT_EQ(hit.draws, 3);
}

TEST_F(LearningQueuesTest, CuttingTheDrillEmptiesItsFile) {
  EXPECT_FALSE(db.CanLearn());
  db.DrillQueue()->AddElement(1, false);
  EXPECT_TRUE(db.CanLearn());
  ASSERT_TRUE(fs::exists(Info("drill.dat")));
  db.CutDrills();
  EXPECT_EQ(db.DrillQueue()->Count(), 0);
  EXPECT_FALSE(fs::exists(Info("drill.dat")));
  db.DrillQueue()->AddElement(1, false);  // the new queue saves as it goes
  EXPECT_TRUE(fs::exists(Info("drill.dat")));

  // A collection open for reading keeps its file.
  SetAccessMode(amRead);
  db.CutDrills();
  EXPECT_EQ(db.DrillQueue()->Count(), 0);
  EXPECT_TRUE(fs::exists(Info("drill.dat")));
  SetAccessMode(amFull);
}

}  // namespace
}  // namespace qv
