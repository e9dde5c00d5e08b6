// Commits of repetitions and changes of an element's learning state: a learning scenario
// over several days with every dependent store checked after each day, failures part way
// through an item commit, and the edge cases of memorizing, topic reviews, rescheduling,
// dismissing and resetting.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/access_mode.h"
#include "collection/collection_options.h"
#include "collection/commits.h"
#include "collection/database.h"
#include "collection/learning_queues.h"
#include "collection/repetition_history.h"
#include "platform/ini_file.h"
#include "foundation/binary_records.h"
#include "foundation/clock.h"
#include "foundation/dates.h"
#include "foundation/queue.h"
#include "foundation/random_source.h"
#include "foundation/real48.h"
#include "foundation/reporting.h"
#include "scheduling/item_repetition.h"
#include "scheduling/retention_records.h"
#include "foundation/settings.h"
#include "foundation/store_journal.h"
#include "support/fixed_sources.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using Elements = std::vector<std::int32_t>;

class TServices final : public TDatabaseServices {
 public:
  std::string DescribeElement(TDatabase&, std::int32_t n) override { return "Element #" + std::to_string(n); }
  std::int32_t* ChangeCounter() override { return &counter; }
  void ElementChanged(TDatabase&, std::int32_t n) override { changed.push_back(n); }
  std::int32_t counter = 0;
  Elements changed;
};

std::set<std::int32_t> AsSet(const TQueue* queue) {
  std::set<std::int32_t> out;
  if (queue)
    for (int i = 1; i <= queue->Count(); ++i) out.insert(queue->GetElement(i));
  return out;
}

class CommitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousClock_ = InstallClock(&clock_);
    InstallRandomSource(&random_);
    SetAccessMode(amFull);
    CollectionOptions() = TCollectionOptions{};
    Settings().level = 0;
    SetLearningStage(lsNone);
    SetLearningMode(lmOutstanding);
    db.InstallServices(&services);
    std::string path = home.File("study.Kno");
    db.SetSilentCreate(true);
    db.OpenCollection(path, false);
    ASSERT_TRUE(db.CollectionOpen());
  }
  void TearDown() override {
    InstallCommitFaultProbe(nullptr);
    db.CloseCollection();
    InstallClock(previousClock_);
    InstallRandomSource(nullptr);
    SetAccessMode(amFull);
    SetLearningMode(lmNotLearning);
  }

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
  std::string Info(const std::string& name) const { return home.File("study/info/" + name); }

  std::vector<TRepetitionRecord> HistoryFile() {
    const std::string bytes = test::ReadBytes(Info("RepetitionHist.dat"));
    std::vector<TRepetitionRecord> records(bytes.size() / sizeof(TRepetitionRecord));
    if (!records.empty()) std::memcpy(records.data(), bytes.data(), records.size() * sizeof(TRepetitionRecord));
    return records;
  }
  // The element's chain from its head, latest first.
  std::vector<TRepetitionRecord> Chain(std::int32_t n) {
    const auto file = HistoryFile();
    std::vector<TRepetitionRecord> chain;
    for (std::int32_t at = Record(n).HistoryHead; at != 0 && chain.size() < 100;) {
      if (at < 1 || at > static_cast<std::int32_t>(file.size())) {
        ADD_FAILURE() << "link beyond the history file for element " << n;
        break;
      }
      chain.push_back(file[at - 1]);
      at = file[at - 1].PrevRecord;
    }
    return chain;
  }
  TRetentionRecord Retention(int day) {
    const std::string bytes = test::ReadBytes(Info("Ret.dat"));
    TRetentionRecord record{};
    const std::size_t at = static_cast<std::size_t>(day - 1) * sizeof(record);
    if (at + sizeof(record) <= bytes.size()) std::memcpy(&record, bytes.data() + at, sizeof(record));
    return record;
  }
  DataRecord HeaderOnDisk() {
    DataRecord header{};
    EXPECT_TRUE(ReadRecord(test::ReadBytes(home.File("study.Kno")), 0, header));
    return header;
  }

  // Every memorized element is on the schedule once, at last repetition + interval; no
  // other element is; the workload file counts each day's items and topics; the header
  // counts the memorized elements and their burdens; today's outstanding queues hold
  // exactly the elements due.
  void CheckStores(const std::string& where) {
    SCOPED_TRACE(where);
    const std::int32_t count = db.GetElementCount();
    std::map<std::int32_t, std::pair<int, int>> workload;
    std::set<std::int32_t> due, dueItems, dueTopics;
    int memorized = 0, memorizedItems = 0;
    double itemBurden = 0, topicBurden = 0;
    for (std::int32_t n = 2; n <= count; ++n) {
      const TItemInfo r = Record(n);
      if (r.Status != esMemorized) {
        EXPECT_EQ(db.Schedule()->GetElement(n), 0) << "element " << n;
        continue;
      }
      const std::int32_t next = r.LastRepetition + r.Interval;
      EXPECT_EQ(db.Schedule()->GetElement(n), next) << "element " << n;
      ++memorized;
      (r.Type == etItem ? workload[next].first : workload[next].second)++;
      if (r.Type == etItem) {
        ++memorizedItems;
        itemBurden += 1.0 / r.Interval;
      } else {
        topicBurden += 1.0 / r.Interval;
      }
      if (next <= db.Today()) {
        due.insert(n);
        (r.Type == etItem ? dueItems : dueTopics).insert(n);
      }
    }
    for (std::int32_t day = 1; day <= 400; ++day) {
      std::int32_t items = 0, topics = 0;
      db.GetWorkload(day, items, topics);
      EXPECT_EQ(items, workload[day].first) << "day " << day;
      EXPECT_EQ(topics, workload[day].second) << "day " << day;
    }
    EXPECT_EQ(db.Header().Memorized, memorized);
    EXPECT_EQ(db.Header().MemorizedItems, memorizedItems);
    EXPECT_NEAR(Real48ToDouble(db.Header().ItemBurden), itemBurden, 1e-6);
    EXPECT_NEAR(Real48ToDouble(db.Header().TopicBurden), topicBurden, 1e-6);
    EXPECT_EQ(AsSet(db.OutstandingQueue()), due);
    EXPECT_EQ(AsSet(db.OutstandingItems()), dueItems);
    EXPECT_EQ(AsSet(db.OutstandingTopics()), dueTopics);
  }

  test::TTempHome home;
  test::TRecordingBoxes boxes;
  TServices services;
  TDatabase db;
  test::TTestClock clock_;
  test::TZeroRandom random_;
  TClock* previousClock_ = nullptr;
};

// ---- The scenario ------------------------------------------------------------------------------

struct TRepetitionMade {
  char element;         // 'A', 'B', 'C' items, 'T' topic
  int grade;            // -1 memorized without grading, -2 topic review
};

struct TScenarioDay {
  const char* name;
  // The day: a number, or when 0 the day element `dueOf` is next due.
  int day;
  char dueOf;
  std::vector<TRepetitionMade> repetitions;
  std::string outstandingAtStart;  // elements that must be due when the day begins
  std::string drillAfter;          // the final drill queue at the end of the day
};

TEST_F(CommitsTest, LearningScenarioKeepsEveryStoreInStep) {
  std::map<char, std::int32_t> el{{'A', Add(etItem)}, {'B', Add(etItem)}, {'C', Add(etItem)}, {'T', Add(etTopic)}};
  auto elements = [&](const std::string& letters) {
    std::set<std::int32_t> out;
    for (char c : letters) out.insert(el[c]);
    return out;
  };
  const std::vector<TScenarioDay> days = {
      {"memorize A, B and the topic", 1, 0, {{'A', -1}, {'B', -1}, {'T', -1}}, "", "AB"},
      {"grade A and B, review the topic", 2, 0, {{'A', 5}, {'B', 4}, {'T', -2}}, "ABT", ""},
      {"A lapses, C learned by grading", 0, 'A', {{'A', 1}, {'C', 3}}, "A", "AC"},
      {"the topic's next review", 0, 'T', {{'T', -2}}, "T", ""},
      {"A and C graded again", 0, 'C', {{'A', 4}, {'C', 5}}, "C", ""},
  };
  std::map<char, int> chainLength;
  std::map<int, TRetentionRecord> retention;
  int today = 1;
  for (const TScenarioDay& d : days) {
    SCOPED_TRACE(d.name);
    if (d.day > 0) {
      today = d.day;
    } else {
      const TItemInfo r = Record(el[d.dueOf]);
      today = std::max(today, r.LastRepetition + r.Interval);
    }
    GoToDay(today);
    db.CutDrills();
    db.CollectTodaysOutstanding(true);
    const std::set<std::int32_t> due = AsSet(db.OutstandingQueue());
    for (std::int32_t n : elements(d.outstandingAtStart)) EXPECT_TRUE(due.count(n)) << "element " << n << " due";
    CheckStores("start of day " + std::to_string(today));

    for (const TRepetitionMade& made : d.repetitions) {
      const std::int32_t n = el[made.element];
      const TItemInfo before = Record(n);
      TRetentionRecord& counts = retention[today];
      if (made.grade == -1) {
        ASSERT_TRUE(db.CommitElement(n, 0, false));
      } else if (made.grade == -2) {
        db.CommitTopicRepetition(n, -1, before, false);
      } else {
        CommitItemGrade(db, n, static_cast<std::uint8_t>(made.grade));
      }
      const TItemInfo after = Record(n);
      EXPECT_EQ(after.Status, esMemorized);
      ++chainLength[made.element];
      if (made.element == 'T') {
        ++counts.Topics;
      } else if (made.grade < 0 || (before.Repetitions == 0 && before.Lapses == 0)) {
        ++counts.FirstMemorized;
      } else if (made.grade < 3) {
        ++counts.Failed;
        EXPECT_EQ(after.Lapses, before.Lapses + 1);
        EXPECT_EQ(after.Repetitions, 1);
      } else {
        EXPECT_EQ(after.Repetitions, before.Repetitions + 1);
        ++(made.grade == 5 ? counts.Grade5 : made.grade == 4 ? counts.Grade4 : counts.Grade3);
      }
      if (made.element != 'T') { EXPECT_EQ(after.LastRepetition, today); }
      EXPECT_EQ(AsSet(db.OutstandingQueue()).count(n), after.LastRepetition + after.Interval <= today ? 1u : 0u);
      EXPECT_EQ(services.changed.back(), n);
    }
    EXPECT_EQ(AsSet(db.DrillQueue()), elements(d.drillAfter));
    CheckStores("end of day " + std::to_string(today));

    // The history chains: one record per repetition, of the element, latest first, the
    // latest stating the element's present counts.
    for (const auto& [letter, length] : chainLength) {
      SCOPED_TRACE(std::string("chain of ") + letter);
      const auto chain = Chain(el[letter]);
      ASSERT_EQ(static_cast<int>(chain.size()), length);
      const TItemInfo r = Record(el[letter]);
      for (std::size_t i = 0; i < chain.size(); ++i) {
        EXPECT_EQ(chain[i].ElNo, el[letter]);
        if (i + 1 < chain.size()) { EXPECT_GE(chain[i].Day, chain[i + 1].Day); }
      }
      if (letter != 'T') {
        EXPECT_EQ(chain[0].Rep, r.Repetitions);
        EXPECT_EQ(chain[0].Laps, r.Lapses);
      } else {
        EXPECT_EQ(chain[0].Grade, kTopicReviewGrade);
      }
    }
    for (const auto& [day, expected] : retention) {
      const TRetentionRecord found = Retention(day);
      EXPECT_EQ(found.FirstMemorized, expected.FirstMemorized) << "day " << day;
      EXPECT_EQ(found.Grade5, expected.Grade5) << "day " << day;
      EXPECT_EQ(found.Grade4, expected.Grade4) << "day " << day;
      EXPECT_EQ(found.Grade3, expected.Grade3) << "day " << day;
      EXPECT_EQ(found.Failed, expected.Failed) << "day " << day;
      EXPECT_EQ(found.Topics, expected.Topics) << "day " << day;
    }
    // The header on disk was written with the commits.
    EXPECT_EQ(HeaderOnDisk().Memorized, db.Header().Memorized);
    EXPECT_EQ(HeaderOnDisk().MemorizedItems, db.Header().MemorizedItems);
  }
  EXPECT_EQ(boxes.shown.size(), 0u) << boxes.LastText();
}

// The first grade after an open changes the history, the day's and the previous day's
// retention records, the header and the records for the first time since the journal's
// checkpoint: all of them wait for the commit, so that it costs the commit's sync alone,
// as a grade that only appends and rewrites what the session wrote before does. An
// element with repetitions and no history gets its last repetition's record and the new
// one, one after the other.
TEST_F(CommitsTest, AGradeAfterAnOpenCostsOneSyncAsTheNextOneDoes) {
  GoToDay(1);
  const std::int32_t a = Add(etItem);
  const std::int32_t b = Add(etItem);
  ASSERT_TRUE(db.CommitElement(a, 0, false));
  ASSERT_TRUE(db.CommitElement(b, 0, false));
  TItemInfo withoutHistory = Record(b);
  ASSERT_EQ(withoutHistory.LastRepetition, Record(a).LastRepetition);
  withoutHistory.HistoryHead = 0;
  {
    TStoreOperation operation;
    ASSERT_TRUE(db.WriteElementData(b, withoutHistory));
  }
  const std::size_t recordsBefore = HistoryFile().size();
  db.CloseCollection();
  std::string path = home.File("study.Kno");
  db.OpenCollection(path, false);
  ASSERT_TRUE(db.CollectionOpen());
  const int due = withoutHistory.LastRepetition + withoutHistory.Interval;
  GoToDay(due);
  db.CollectTodaysOutstanding(true);
  std::int64_t syncs = StoreJournalSyncCount();
  CommitItemGrade(db, a, 4);
  EXPECT_EQ(StoreJournalSyncCount() - syncs, 1);
  syncs = StoreJournalSyncCount();
  CommitItemGrade(db, b, 4);
  EXPECT_EQ(StoreJournalSyncCount() - syncs, 1);
  EXPECT_EQ(HistoryFile().size(), recordsBefore + 3);
  const auto chain = Chain(b);
  ASSERT_EQ(chain.size(), 2u);
  EXPECT_EQ((std::vector<int>{chain[0].ElNo, chain[0].Rep, chain[0].Day}), (std::vector<int>{b, 2, due}));
  EXPECT_EQ((std::vector<int>{chain[1].ElNo, chain[1].Rep, chain[1].Day}), (std::vector<int>{b, 1, 1}));
  EXPECT_EQ(Retention(due).Grade4, 2);
  CheckStores("after the grades");
  EXPECT_EQ(boxes.shown.size(), 0u) << boxes.LastText();
}

// An open makes files (the empty registries, which the close removes) and may write
// nothing through the journal: the names of those files are on the disk once the open
// ends, and the first grade after it waits for its own sync alone, not for the folder's.
TEST_F(CommitsTest, TheFirstGradeAfterAnOpenThatMadeFilesCostsOneSync) {
  GoToDay(1);
  const std::int32_t n = Add(etItem);
  ASSERT_TRUE(db.CommitElement(n, 0, false));
  const TItemInfo record = Record(n);
  GoToDay(record.LastRepetition + record.Interval);
  // The second open of the day has nothing of the day's to write.
  std::string path = home.File("study.Kno");
  for (int open = 1; open <= 2; ++open) {
    db.CloseCollection();
    ASSERT_FALSE(fs::exists(home.File("study/registry/comment.reg")));
    db.OpenCollection(path, false);
    ASSERT_TRUE(db.CollectionOpen());
  }
  ASSERT_TRUE(fs::exists(home.File("study/registry/comment.reg")));
  ASSERT_EQ(db.OutstandingQueue()->PeekFirst(), n);
  const std::int64_t syncs = StoreJournalSyncCount();
  CommitItemGrade(db, n, 4);
  EXPECT_EQ(StoreJournalSyncCount() - syncs, 1);
  EXPECT_EQ(Record(n).Repetitions, record.Repetitions + 1);
  EXPECT_EQ(boxes.shown.size(), 0u) << boxes.LastText();
}

// ---- Failures part way through an item commit ---------------------------------------------------

TEST_F(CommitsTest, FailurePartWayIsReportedAndLeavesTheElementConsistent) {
  const char* steps[] = {"history", "unschedule", "accept", "record", "schedule"};
  for (const char* step : steps) {
    SCOPED_TRACE(step);
    GoToDay(1);
    const std::int32_t n = Add(etItem);
    ASSERT_TRUE(db.CommitElement(n, 0, false));
    GoToDay(2);
    db.CollectTodaysOutstanding(true);
    const TItemInfo before = Record(n);
    const std::size_t boxesBefore = boxes.shown.size();
    InstallCommitFaultProbe([&](const std::string& at) {
      if (at == step) throw std::runtime_error("disk full");
    });
    CommitItemGrade(db, n, 5);
    InstallCommitFaultProbe(nullptr);
    ASSERT_EQ(boxes.shown.size(), boxesBefore + 1);
    EXPECT_EQ(boxes.LastText(), "Error commiting element optimization data");
    const TItemInfo after = Record(n);
    const bool written = std::string(step) == "record" || std::string(step) == "schedule";
    EXPECT_EQ(after.Repetitions, written ? before.Repetitions + 1 : before.Repetitions);
    EXPECT_EQ(after.LastRepetition, written ? 2 : 1);
    // The record's chain is whole and its head is the element's own record.
    const auto chain = Chain(n);
    ASSERT_FALSE(chain.empty());
    EXPECT_EQ(chain[0].ElNo, n);
    EXPECT_EQ(static_cast<int>(chain.size()), written ? 2 : 1);
    CheckStores("after the failure");
    boxes.shown.clear();
  }
}

// ---- Memorizing and topic reviews -------------------------------------------------------------------

TEST_F(CommitsTest, MemorizingWithANegativeIntervalKeepsTheComputedFirstInterval) {
  const std::int32_t item = Add(etItem);
  GoToDay(5);
  TItemOptimizationData expected;
  db.ComputeRepetitionResults(item, 4, false, expected);
  ASSERT_GT(expected.NewInterval, 1);
  ASSERT_TRUE(db.CommitElement(item, -1, false));
  EXPECT_EQ(Record(item).Interval, expected.NewInterval);
  EXPECT_EQ(db.Schedule()->GetElement(item), 5 + expected.NewInterval);
  CheckStores("memorized with the computed interval");
}

TEST_F(CommitsTest, MemorizingWithIntervalZero) {
  const std::int32_t item = Add(etItem);
  const std::int32_t topic = Add(etTopic);
  GoToDay(5);
  const std::int32_t scheduled = CollectionOptions().maxOutstanding;
  ASSERT_TRUE(db.CommitElement(item, 0, false));
  ASSERT_TRUE(db.CommitElement(topic, 0, false));
  // The day's total of scheduled repetitions counts both, and is on disk at once.
  EXPECT_EQ(CollectionOptions().maxOutstanding, scheduled + 2);
  EXPECT_EQ(TIniFile(db.CollectionFile("collection.ini")).ReadInteger("Stats", "Max outstanding", -1), scheduled + 2);
  const TItemInfo i = Record(item);
  EXPECT_EQ(i.LastRepetition, 5);
  EXPECT_EQ(i.Interval, 1);
  EXPECT_EQ(i.UFactor, 1000);
  EXPECT_EQ(db.Schedule()->GetElement(item), 6);
  const TItemInfo t = Record(topic);
  EXPECT_EQ(t.LastRepetition, 4);
  EXPECT_EQ(t.Interval, 1);
  EXPECT_TRUE(db.IsOutstanding(topic));
  EXPECT_FALSE(db.PendingQueue()->Contains(item));
  EXPECT_EQ(AsSet(db.DrillQueue()), (std::set<std::int32_t>{item}));
  EXPECT_EQ(services.counter, 2);
  CheckStores("memorized");

  // Memorizing again, or a deleted element, is refused with the status name.
  const std::int32_t chainBefore = Record(item).HistoryHead;
  EXPECT_FALSE(db.CommitElement(item, 0, false));
  EXPECT_EQ(boxes.LastText(), "Memorizing Memorized Element #" + std::to_string(item));
  EXPECT_EQ(Record(item).HistoryHead, chainBefore);
  EXPECT_FALSE(db.CommitElement(0, 0, false));
  EXPECT_EQ(boxes.LastText(), "ElementNo=0 at CommitElement");
}

TEST_F(CommitsTest, SkipDrillKeepsNewAndFailedItemsOutOfTheDrill) {
  CollectionOptions().skipDrill = true;
  const std::int32_t n = Add(etItem);
  ASSERT_TRUE(db.CommitElement(n, 0, false));
  GoToDay(2);
  CommitItemGrade(db, n, 1);
  EXPECT_EQ(db.DrillQueue()->Count(), 0);
  EXPECT_EQ(Record(n).Lapses, 1);
}

TEST_F(CommitsTest, TopicReviewEdgeCases) {
  struct TCase {
    const char* name;
    int lastRepetition;
    int repetitions;
    int interval;  // requested new interval
    int expectedRepetitions;
    int expectedInterval;
    int recordedInterval;
    bool message;
  };
  const TCase cases[] = {
      {"reviewed on the day of its last repetition", 10, 3, 5, 4, 5, 0, false},
      {"last repetition in the future", 12, 3, 5, 4, 5, 1, true},
      {"250 repetitions stay 250", 5, 250, 5, 250, 5, 5, false},
      {"an interval above 50000 days", 5, 3, 60000, 4, 50000, 5, false},
  };
  GoToDay(10);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::int32_t n = Add(etTopic);
    ASSERT_TRUE(db.CommitElement(n, 0, false));
    // Give the memorized topic the case's state, moving it on the schedule with it.
    {
      TStoreOperation operation;
      db.RemoveFromSchedule(n);
      TItemInfo r = Record(n);
      r.LastRepetition = static_cast<std::int16_t>(c.lastRepetition);
      r.Repetitions = static_cast<std::uint8_t>(c.repetitions);
      r.Interval = 2;
      db.WriteElementData(n, r);
      db.ScheduleRepetition(n, c.lastRepetition + 2);
    }
    boxes.shown.clear();
    db.CommitTopicRepetition(n, c.interval, Record(n), false);
    const TItemInfo after = Record(n);
    EXPECT_EQ(after.Repetitions, c.expectedRepetitions);
    EXPECT_EQ(after.Interval, c.expectedInterval);
    EXPECT_EQ(after.LastRepetition, 10);
    EXPECT_EQ(Chain(n)[0].Int, c.recordedInterval);
    EXPECT_EQ(boxes.shown.size(), c.message ? 1u : 0u);
    if (c.message) {
      EXPECT_EQ(boxes.LastText(),
                "Interval<1 at committing topic repetition\r\nCheck if your date setting is and has been correct");
    }
    CheckStores("after the review");
  }
}

TEST_F(CommitsTest, ForceRepetitionOfADismissedAndOfAMemorizedElement) {
  const std::int32_t topic = Add(etTopic);
  ASSERT_TRUE(db.DismissElement(topic));
  db.ForceRepetition(topic, 7, false);  // memorized today: nothing more
  EXPECT_EQ(Record(topic).Status, esMemorized);
  GoToDay(4);
  db.ForceRepetition(topic, 7, false);
  const TItemInfo r = Record(topic);
  EXPECT_EQ(r.Interval, 7);
  EXPECT_EQ(r.LastRepetition, 4);
  EXPECT_EQ(db.Schedule()->GetElement(topic), 11);
  CheckStores("forced");
}

// ---- Rescheduling and postponing -----------------------------------------------------------------

TEST_F(CommitsTest, RescheduleAndPostpone) {
  const std::int32_t n = Add(etItem);
  ASSERT_TRUE(db.CommitElement(n, 10, false));  // day 1, interval 10, U-Factor 10
  GoToDay(3);
  db.RescheduleElement(n, 21);  // later: interval 20, U-Factor 10 x 20/10 capped... 20
  TItemInfo r = Record(n);
  EXPECT_EQ(r.Interval, 20);
  EXPECT_EQ(r.UFactor, 20000);
  EXPECT_EQ(r.Postpones, 1);
  EXPECT_EQ(db.Schedule()->GetElement(n), 21);
  CheckStores("moved later");

  db.RescheduleElement(n, 1);  // not after the last repetition
  r = Record(n);
  EXPECT_EQ(r.Interval, 1);
  EXPECT_EQ(r.Repetitions, 1);
  EXPECT_EQ(r.LastRepetition, 0);
  EXPECT_EQ(r.UFactor, 1000);
  CheckStores("moved back");

  EXPECT_TRUE(db.PostponeElement(n, 2.0));  // base = max(3 - 0, 1) = 3; k = 6
  EXPECT_EQ(db.Schedule()->GetElement(n), 6);
  EXPECT_FALSE(db.PostponeElement(n, 1e6));  // beyond 65535 days: the caller reports
  EXPECT_EQ(db.Schedule()->GetElement(n), 6);
  CheckStores("postponed");

  const std::int32_t pending = Add(etItem);
  db.RescheduleElement(pending, 8);  // memorized, due on day 8
  EXPECT_EQ(Record(pending).Status, esMemorized);
  EXPECT_EQ(db.Schedule()->GetElement(pending), 8);
  CheckStores("pending rescheduled");
}

// ---- Dismissing, undismissing, resetting -------------------------------------------------------------

TEST_F(CommitsTest, DismissUndismissAndReset) {
  const std::int32_t n = Add(etItem);
  const std::int32_t m = Add(etItem);
  ASSERT_TRUE(db.CommitElement(n, 0, false));
  ASSERT_TRUE(db.CommitElement(m, 0, false));
  // Repeated today: no history records are added.
  const std::size_t chain = Chain(n).size();
  ASSERT_TRUE(db.DismissElement(n));
  EXPECT_EQ(Chain(n).size(), chain);
  EXPECT_EQ(Record(n).Status, esDismissed);
  EXPECT_FALSE(db.PendingQueue()->Contains(n));
  EXPECT_FALSE(db.DrillQueue()->Contains(n));
  CheckStores("dismissed");

  db.UndismissElement(n);
  EXPECT_EQ(Record(n).Status, esPending);
  EXPECT_TRUE(db.PendingQueue()->Contains(n));
  SetDebuggingOption(true);
  db.UndismissElement(n);
  SetDebuggingOption(false);
  EXPECT_EQ(db.PendingQueue()->Count(), 1);
  EXPECT_NE(boxes.LastText().find("Undismissing Pending element #" + std::to_string(n)), std::string::npos)
      << boxes.LastText();

  // On a later day a dismissal records two repetitions.
  GoToDay(3);
  const std::size_t before = Chain(m).size();
  ASSERT_TRUE(db.DismissElement(m));
  EXPECT_EQ(Chain(m).size(), before + 2);
  EXPECT_EQ(Chain(m)[0].Day, 3);
  CheckStores("dismissed later");

  ASSERT_TRUE(db.CommitElement(m, 0, false));
  const std::int32_t other = Add(etItem);
  ASSERT_TRUE(db.ResetElement(m, 1));
  EXPECT_EQ(db.PendingQueue()->GetElement(1), m);
  const TItemInfo r = Record(m);
  EXPECT_EQ(r.Status, esPending);
  EXPECT_EQ(r.Repetitions, 0);
  EXPECT_EQ(r.AFactor, 3000);
  EXPECT_FALSE(db.ResetElement(other, 0));
  EXPECT_EQ(boxes.LastText(), "Resetting Pending Element #" + std::to_string(other));
  CheckStores("reset");
}

TEST_F(CommitsTest, ResetCollection) {
  const std::int32_t n = Add(etItem);
  ASSERT_TRUE(db.CommitElement(n, 0, false));
  fs::create_directories(home.File("study/stats"));

  SetAccessMode(amRead);
  db.ResetCollection();
  EXPECT_EQ(Record(n).Status, esMemorized);
  SetAccessMode(amFull);

  GoToDay(3);
  db.ResetCollection();
  const TItemInfo r = Record(n);
  EXPECT_EQ(r.Status, esPending);
  EXPECT_EQ(r.HistoryHead, 0);
  EXPECT_EQ(r.LastRepetition, 0);
  EXPECT_EQ(db.Header().Memorized, 0);
  EXPECT_EQ(db.Header().LastDayOfRepetitions, 1);
  EXPECT_DOUBLE_EQ(Real48ToDouble(db.Header().AverageRepetitionTime), 5.0);
  EXPECT_FALSE(fs::exists(Info("RepetitionHist.dat")));
  EXPECT_FALSE(fs::exists(home.File("study/stats")));
  EXPECT_EQ(db.Today(), 1);  // the first day is today
  CheckStores("reset collection");
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// The collection's object goes while the collection is open (the program's objects going
// at its end): the journal goes with it, so that a later operation reaches no hook of the
// object gone, and the stores it leaves open again as they are.
TEST(CollectionObjectEnd, AnObjectGoingWithItsCollectionOpenTakesTheJournalWithIt) {
  test::TTempHome home;
  test::TRecordingBoxes boxes;
  std::string path = home.File("gone.Kno");
  std::int32_t added = 0;
  {
    TDatabase db;
    db.SetSilentCreate(true);
    db.OpenCollection(path, true);
    ASSERT_TRUE(db.CollectionOpen());
    ASSERT_FALSE(BoundStoreJournal().empty());
    added = db.AddElement(0, 1, etItem, 0);
    ASSERT_GT(added, 0);
  }
  EXPECT_TRUE(BoundStoreJournal().empty());
  { TStoreOperation later; }
  TDatabase again;
  again.OpenCollection(path, true);
  ASSERT_TRUE(again.CollectionOpen()) << boxes.LastText();
  EXPECT_GE(again.GetElementCount(), added);
  again.CloseCollection();
}

}  // namespace
}  // namespace qv
