// Advancing reviews on an open collection: which elements qualify, the drawn interval
// (with an item's date never in the past), topics reviewed today and items moved, the
// run over advance.sub with its report, and the question for the maximum.
#include "scheduling/advance.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "collection/database.h"
#include "foundation/queue.h"
#include "foundation/random_source.h"
#include "foundation/store_journal.h"
#include "scheduling/priority_queue.h"
#include "scheduling/open_collection_fixture.h"

namespace qv {
namespace {

class AdvanceTest : public test::OpenCollectionTest {
 protected:
  void Days(int days) { Later(days); }
};

TEST_F(AdvanceTest, WhichElementsQualifyAndTheirNewIntervals) {
  const std::int32_t shortItem = Memorized(etItem, 20);
  const std::int32_t longItem = Memorized(etItem, 200);
  const std::int32_t lateItem = Memorized(etItem, 300);
  const std::int32_t topic = Memorized(etTopic, 100);
  const std::int32_t pending = db.AddElement(0, 1, etItem, 0);
  const std::int32_t day1 = db.Today();
  ASSERT_EQ(+Record(longItem).Interval, 200);
  ASSERT_EQ(+Record(topic).Interval, 100);

  // On day one nothing is advanced: every element was repeated today.
  TAdvanceTotals totals;
  for (std::int32_t n : {shortItem, longItem, lateItem, topic, pending}) AdvanceElement(db, n, kAdvanceAll, 30, totals);
  EXPECT_EQ(totals.advanced, 0);

  Days(10);
  struct Case {
    std::int32_t n;
    std::uint8_t set;
    double draw;
    bool advanced;
    std::int32_t interval;
    std::int32_t last;
  } cases[] = {
      {shortItem, kAdvanceAll, 0.9, false, 20, day1},    // interval within the maximum
      {topic, kAdvanceItems, 0.0, false, 100, day1},     // items only: topics are left
      {pending, kAdvanceAll, 0.0, false, 0, 0},          // not memorized
      {longItem, kAdvanceItems, 0.5, true, 16, day1},    // round(15) + 1
      {lateItem, kAdvanceItems, 0.07, true, 10, day1},   // 3 days would lie in the past
      {topic, kAdvanceTopics, 1.0 - 1e-9, true, 31, day1 + 10},  // reviewed today
  };
  int advanced = 0;
  for (const Case& c : cases) {
    random.reals = {c.draw};
    AdvanceElement(db, c.n, c.set, 30, totals);
    advanced += c.advanced;
    EXPECT_EQ(totals.advanced, advanced) << c.n;
    const TItemInfo r = Record(c.n);
    if (c.n == pending) continue;
    EXPECT_EQ(+r.Interval, c.interval) << c.n;
    EXPECT_EQ(+r.LastRepetition, c.last) << c.n;
  }
  EXPECT_TRUE(db.IsOutstanding(lateItem));  // due today
  EXPECT_DOUBLE_EQ(totals.advancement, (200 - 16) + (300 - 10) + (100 - 31));
  EXPECT_DOUBLE_EQ(totals.oldInterval, 600);
  EXPECT_DOUBLE_EQ(totals.newInterval, 57);
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(AdvanceTest, TheRunReadsAdvanceSubAndReports) {
  const std::int32_t a = Memorized(etItem, 100);
  const std::int32_t b = Memorized(etItem, 10);
  std::string folder;
  ASSERT_TRUE(GetSubsetsFolder(db, folder));
  {
    TQueue list;
    list.AddElement(0, true);
    list.AddElement(b, false);
    list.SaveToFile(folder + "/advance.sub");
  }
  Days(5);
  random.reals = {0.0};
  TAdvanceTotals totals = AdvanceElements(db, kAdvanceAll, 30);
  EXPECT_EQ(totals.advanced, 0);
  EXPECT_EQ(boxes.LastText(), "No elements qualify for advancement");

  {
    TQueue list;
    list.AddElement(a, false);
    list.SaveToFile(folder + "/advance.sub");
  }
  random.reals = {0.2};  // round(6) + 1 = 7
  totals = AdvanceElements(db, kAdvanceAll, 30);
  EXPECT_EQ(totals.advanced, 1);
  EXPECT_EQ(+Record(a).Interval, 7);
  const std::string report = boxes.LastText();
  EXPECT_EQ(report.rfind("Elements advanced: 1\r\nInterval change: 100.00->7.00\r\nAverage advancement: 93.00 days\r\n", 0),
            0u)
      << report;
  EXPECT_NE(report.find("\r\nA-Factor change: "), std::string::npos);
}

// The whole run is one store operation, whose syncs do not grow with the elements it
// moves; the items it makes due go to the front of today's queues, the last one first,
// before those that were due already.
TEST_F(AdvanceTest, ARunIsOneOperationAndPutsWhatItMakesDueFirstInTodaysQueues) {
  const std::int32_t dueBefore = Memorized(etItem, 2);
  std::vector<std::int32_t> late;
  for (int k = 0; k < 12; ++k) late.push_back(Memorized(etItem, 300));
  std::string folder;
  ASSERT_TRUE(GetSubsetsFolder(db, folder));
  {
    TQueue list;
    for (const std::int32_t n : late) list.AddElement(n, false);
    list.SaveToFile(folder + "/advance.sub");
  }
  Days(10);
  db.CollectTodaysOutstanding(true);
  ASSERT_EQ(db.OutstandingQueue()->Count(), 1);
  random.reals = {0.0};  // 1 day, which lies in the past: due today
  const std::int64_t syncs = StoreJournalSyncCount();
  const TAdvanceTotals totals = AdvanceElements(db, kAdvanceItems, 30);
  EXPECT_LE(StoreJournalSyncCount() - syncs, 3);
  EXPECT_EQ(totals.advanced, 12);
  std::vector<std::int32_t> expected(late.rbegin(), late.rend());
  expected.push_back(dueBefore);
  for (TQueue* queue : {db.OutstandingQueue(), db.OutstandingItems()}) {
    std::vector<std::int32_t> order;
    for (int j = 1; j <= queue->Count(); ++j) order.push_back(queue->GetElement(j));
    EXPECT_EQ(order, expected);
  }
  EXPECT_EQ(db.OutstandingTopics()->Count(), 0);
  for (const std::int32_t n : late) EXPECT_EQ(Record(n).LastRepetition + Record(n).Interval, db.Today()) << n;
}

TEST_F(AdvanceTest, TheMaximumIsAskedWithinItsRange) {
  std::int32_t days = 0;
  boxes.inputs = {"400", "12"};
  EXPECT_TRUE(InputAdvanceInterval(days));
  EXPECT_EQ(days, 12);
  boxes.inputs = {"\x1b"};
  days = 5;
  EXPECT_FALSE(InputAdvanceInterval(days));
  EXPECT_EQ(days, 5);
}

}  // namespace
}  // namespace qv
