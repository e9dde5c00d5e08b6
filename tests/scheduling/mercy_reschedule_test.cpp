// Mercy rescheduling: the plan from the workload (by period, by elements per day, the
// too-long schedule), and runs over empty, nothing-due and overdue collections that put
// each day's block of the ordered list on its day, for each sorting rule.
#include "scheduling/mercy_reschedule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <string>
#include <map>
#include <vector>

#include "collection/collection_options.h"
#include "foundation/file_ops.h"
#include "foundation/heap_sort.h"
#include "foundation/real48.h"
#include "foundation/queue.h"
#include "platform/ini_file.h"
#include "scheduling/open_collection_fixture.h"
#include "scheduling/item_repetition.h"
#include "scheduling/mercy.h"
#include "scheduling/priority_queue.h"

namespace qv {
namespace {

using Elements = std::vector<std::int32_t>;

class MercyTest : public test::OpenCollectionTest {
 protected:
  std::int32_t NextDay(std::int32_t n) {
    const TItemInfo r = Record(n);
    return r.LastRepetition + r.Interval;
  }
  // `count` elements (items, every third a topic) due on day 2, seen from day 6.
  Elements Overdue(int count) {
    Elements e;
    for (int i = 0; i < count; ++i) e.push_back(Memorized(i % 3 == 2 ? etTopic : etItem, 1));
    Later(5);
    return e;
  }
  TMercyPlan ByPeriod(std::uint16_t period) {
    TMercyPlan p;
    p.driver = mdReschedulingPeriod;
    p.period = p.gather = period;
    return p;
  }
};

TEST_F(MercyTest, EmptyAndNothingDueCollectionsPlanAndRescheduleNothing) {
  TMercyPlan p = ByPeriod(3);
  TMercyPlanner(db, nullptr).Plan(p);
  EXPECT_EQ(p.count, 0);
  EXPECT_EQ(p.perDay, 0);
  EXPECT_EQ(RunMercy(db, p, nullptr, TMercyWeights{5, 1, 10, 6, 8, 0}), 0);

  const std::int32_t n = Memorized(etItem, 30);
  Later(5);  // due on day 31
  p = ByPeriod(3);
  TMercyPlanner(db, nullptr).Plan(p);
  EXPECT_EQ(p.count, 0);
  EXPECT_EQ(RunMercy(db, p, nullptr, TMercyWeights{5, 1, 10, 6, 8, 0}), 0);
  EXPECT_EQ(NextDay(n), 31);
  // By elements per day, nothing due clears on the first day.
  p.driver = mdItemsPerDay;
  p.perDay = 4;
  TMercyPlanner(db, nullptr).Plan(p);
  EXPECT_EQ(p.count, 0);
  EXPECT_EQ(p.period, 1);
}

TEST_F(MercyTest, PlansByPeriodByElementsPerDayAndWarnsOfTooLongSchedules) {
  Overdue(10);
  struct Case {
    const char* what;
    std::uint8_t driver;
    std::int32_t perDay;
    std::uint16_t period;
    std::int32_t count, wantPerDay;
    std::uint16_t wantPeriod;
    bool warned;
  } cases[] = {
      {"10 over 3 days: 4 a day", mdReschedulingPeriod, 0, 3, 10, 4, 3, false},
      {"10 over 20 days: 1 a day", mdReschedulingPeriod, 0, 20, 10, 1, 20, false},
      {"4 a day clears 10 in 3 days", mdItemsPerDay, 4, 1, 10, 4, 3, false},
      {"10 a day clears them today", mdItemsPerDay, 10, 9, 10, 10, 1, false},
      {"0 a day never clears them", mdItemsPerDay, 0, 1, 10, 1, 1825, true},
  };
  for (const Case& c : cases) {
    boxes.shown.clear();
    TMercyPlan p = ByPeriod(c.period);
    p.driver = c.driver;
    p.perDay = c.perDay;
    TMercyPlanner(db, nullptr).Plan(p);
    EXPECT_EQ(p.count, c.count) << c.what;
    EXPECT_EQ(p.perDay, c.wantPerDay) << c.what;
    EXPECT_EQ(p.period, c.wantPeriod) << c.what;
    EXPECT_EQ(p.gather, p.period) << c.what;
    EXPECT_EQ(boxes.LastText().rfind("Too long schedule\r\nPeriod over 1825 days\r\nBeyond ", 0) == 0, c.warned)
        << c.what << ": " << boxes.LastText();
  }
  // A longer collecting period counts the repetitions due later as well.
  Memorized(etItem, 5);  // due on day 11, today is 6
  TMercyPlan p = ByPeriod(2);
  p.future = true;
  p.gather = 10;
  TMercyPlanner(db, nullptr).Plan(p);
  EXPECT_EQ(p.count, 11);
  EXPECT_EQ(p.gather, 10);
  EXPECT_EQ(p.perDay, 6);
}

TEST_F(MercyTest, EachDayTakesItsBlockOfTheOrderedList) {
  const Elements e = Overdue(10);
  const std::int32_t today = db.Today();
  // A given list kept in its order: blocks of 4, each taken from its end.
  TQueue list;
  for (std::int32_t n : e) list.AddElement(n, true);
  TMercyPlan p = ByPeriod(3);
  TMercyPlanner(db, &list).Plan(p);
  ASSERT_EQ(p.perDay, 4);
  EXPECT_EQ(RunMercy(db, p, &list, TMercyWeights{5, 1, 10, 6, 8, 2}), 10);
  for (int j = 0; j < 10; ++j) EXPECT_EQ(NextDay(e[j]), today + j / 4) << "position " << j + 1;
  // Today's outstanding queues hold today's block, each element once, in its part.
  auto queued = [](const TQueue* q) {
    Elements v;
    for (int j = 1; q && j <= q->Count(); ++j) v.push_back(q->GetElement(j));
    std::sort(v.begin(), v.end());
    return v;
  };
  Elements block(e.begin(), e.begin() + 4), items, topics;
  std::sort(block.begin(), block.end());
  for (std::int32_t n : block) (Record(n).Type == etTopic ? topics : items).push_back(n);
  EXPECT_EQ(queued(db.OutstandingQueue()), block);
  EXPECT_EQ(queued(db.OutstandingItems()), items);
  EXPECT_EQ(queued(db.OutstandingTopics()), topics);
}

TEST_F(MercyTest, SortingRulesPutTheRightElementsFirst) {
  const Elements e = Overdue(6);
  // Importance alone: the highest priority (0 %) is the most deserving.
  const double priorities[6] = {50, 0, 90, 10, 70, 30};
  for (int j = 0; j < 6; ++j) SetPriority(e[j], priorities[j]);
  const std::int32_t today = db.Today();
  struct Case {
    const char* what;
    std::uint8_t mode;
    Elements today;  // the elements left on today
  } cases[] = {
      {"criteria: highest priority first", 0, {e[1], e[3]}},
      {"reversed: lowest priority first", 1, {e[2], e[4]}},
  };
  for (const Case& c : cases) {
    for (std::int32_t n : e) db.RescheduleElement(n, today);  // all due again
    TMercyPlan p = ByPeriod(3);
    TMercyPlanner(db, nullptr).Plan(p);
    ASSERT_EQ(p.count, 6) << c.what;
    EXPECT_EQ(RunMercy(db, p, nullptr, TMercyWeights{10, 0, 1, 0, 0, c.mode}), 6) << c.what;
    Elements first;
    std::map<std::int32_t, int> perDay;
    for (std::int32_t n : e) {
      ++perDay[NextDay(n)];
      if (NextDay(n) == today) first.push_back(n);
    }
    std::sort(first.begin(), first.end());
    Elements want = c.today;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(first, want) << c.what;
    EXPECT_EQ(perDay, (std::map<std::int32_t, int>{{today, 2}, {today + 1, 2}, {today + 2, 2}})) << c.what;
  }
  // Random order still spreads every element, two a day.
  for (std::int32_t n : e) db.RescheduleElement(n, today);
  TMercyPlan p = ByPeriod(3);
  TMercyPlanner(db, nullptr).Plan(p);
  EXPECT_EQ(RunMercy(db, p, nullptr, TMercyWeights{10, 0, 1, 0, 0, 3}), 6);
  for (std::int32_t n : e) EXPECT_GE(NextDay(n), today);
}

// A run writes its records together and rebuilds today's queues once; what it leaves
// is what moving each element in turn on its own leaves: records, schedule, workload,
// header and today's queues in their order.
TEST_F(MercyTest, ARunLeavesWhatMovingEachElementInTurnLeaves) {
  Elements e;
  for (int i = 0; i < 90; ++i) e.push_back(Memorized(i % 4 == 3 ? etTopic : etItem, 1 + i % 13));
  e.push_back(db.AddElement(0, 1, etItem, 0));  // pending: memorized on its day
  Later(8);
  // Some repeated again today, one of them twice over in the list.
  for (int i = 0; i < 90; i += 9) db.RescheduleElement(e[static_cast<std::size_t>(i)], db.Today());
  e.push_back(e[18]);
  TQueue list;
  for (std::int32_t n : e) list.AddElement(n, true);
  const std::string folder = RemoveExtension(db.KnoPath());
  const std::string kno = db.KnoPath();
  const std::string kept = home.File("kept");
  db.CloseCollection();
  std::filesystem::create_directories(kept);
  std::filesystem::copy(folder, kept + "/study", std::filesystem::copy_options::recursive);
  std::filesystem::copy_file(kno, kept + "/study.Kno");

  struct TState {
    std::string elements, schedule, workload, header;
    Elements outstanding, items, topics;
  };
  const auto state = [&] {
    const auto listed = [](const TQueue* q) {
      Elements v;
      for (int j = 1; q && j <= q->Count(); ++j) v.push_back(q->GetElement(j));
      return v;
    };
    db.SaveQueues();
    TState s;
    s.elements = ReadTextFile(folder + "/info/elinfo.dat");
    s.schedule = ReadTextFile(folder + "/info/repetitions.dat");
    s.workload = ReadTextFile(folder + "/info/workload.dat");
    s.header.assign(reinterpret_cast<const char*>(&db.Header()), sizeof(DataRecord));
    s.outstanding = listed(db.OutstandingQueue());
    s.items = listed(db.OutstandingItems());
    s.topics = listed(db.OutstandingTopics());
    return s;
  };
  // The run sums the header's averages and burdens and moves them once: they differ from
  // the element-by-element ones in the rounding only.
  const std::array<Real48 DataRecord::*, 8> sums{
      &DataRecord::AverageRepetitions, &DataRecord::AverageInterval, &DataRecord::AverageLastRepetition,
      &DataRecord::AverageLapses,      &DataRecord::AverageAFactor,  &DataRecord::AverageForgettingIndex,
      &DataRecord::ItemBurden,         &DataRecord::TopicBurden};
  const auto headerWithoutSums = [&](const std::string& bytes) {
    DataRecord h;
    std::memcpy(&h, bytes.data(), sizeof h);
    for (Real48 DataRecord::*field : sums) h.*field = Real48{};
    return std::string(reinterpret_cast<const char*>(&h), sizeof h);
  };
  const auto sum = [](const std::string& bytes, Real48 DataRecord::*field) {
    DataRecord h;
    std::memcpy(&h, bytes.data(), sizeof h);
    return Real48ToDouble(h.*field);
  };
  // Every third element at the top of the priority queue, the others spread below it: the
  // criteria then order them by more than the record alone.
  for (std::size_t i = 0; i < e.size(); ++i) SetPriority(e[i], i % 3 == 0 ? 0 : static_cast<double>(i % 50) * 2);
  // Kept in the list's order, and ordered by the criteria (the keys as weighing each element
  // in turn gives them, sorted as the run sorts them).
  for (const TMercyWeights weights : {TMercyWeights{5, 1, 10, 6, 8, 2}, TMercyWeights{5, 1, 10, 6, 8, 0}})
  for (const std::uint16_t period : {std::uint16_t{1}, std::uint16_t{4}, std::uint16_t{30}}) {
    SCOPED_TRACE("period " + std::to_string(period) + ", mode " + std::to_string(weights.mode));
    TState one;
    for (const bool oneByOne : {true, false}) {
      std::filesystem::remove_all(folder);
      std::filesystem::copy(kept + "/study", folder, std::filesystem::copy_options::recursive);
      std::filesystem::copy_file(kept + "/study.Kno", kno, std::filesystem::copy_options::overwrite_existing);
      Open();
      TMercyPlan p = ByPeriod(period);
      TMercyPlanner(db, &list).Plan(p);
      if (oneByOne) {
        Elements order;
        for (int j = 1; j <= list.Count(); ++j) order.push_back(list.GetElement(j));
        if (weights.mode == 0) {
          Elements keys;
          for (const std::int32_t n : order) {
            TItemOptimizationData data{};
            db.GetItemOptimizationData(n, data);
            TMercyCriteria criteria;
            keys.push_back(ComputeMercyOrdinals(data, period, weights, criteria, GetPriority(n)));
          }
          HeapSortArrays(order.data(), keys.data(), static_cast<int>(order.size()));
        }
        // The list in its order, each day's block from its end, each element on its own.
        const std::int32_t per = (p.count + period - 1) / period;
        for (std::int32_t k = 1; k <= period; ++k)
          for (std::int32_t t = per; t >= 1; --t)
            if (const std::int32_t u = (k - 1) * per + t; u <= static_cast<std::int32_t>(order.size()))
              db.RescheduleElement(order[static_cast<std::size_t>(u - 1)], db.Today() + k - 1);
      } else {
        // The criteria weighed, and today's queues refilled, on eight threads.
        const std::size_t part = RecordPassPart();
        RecordPassPart() = 8;
        EXPECT_EQ(RunMercy(db, p, &list, weights), list.Count());
        RecordPassPart() = part;
      }
      if (oneByOne) {
        one = state();
      } else {
        const TState batch = state();
        EXPECT_TRUE(batch.elements == one.elements) << "elements";
        EXPECT_TRUE(batch.schedule == one.schedule) << "schedule";
        EXPECT_TRUE(batch.workload == one.workload) << "workload";
        EXPECT_TRUE(headerWithoutSums(batch.header) == headerWithoutSums(one.header)) << "header";
        for (Real48 DataRecord::*field : sums) EXPECT_NEAR(sum(batch.header, field), sum(one.header, field), 1e-9);
        EXPECT_EQ(batch.outstanding, one.outstanding);
        EXPECT_EQ(batch.items, one.items);
        EXPECT_EQ(batch.topics, one.topics);
      }
      db.CloseCollection();
    }
  }
  Open();
}

TEST(MercyWeightsTest, PercentsAndDefaults) {
  std::array<int, 5> percents{};
  ASSERT_TRUE(MercyPercents({10, 3, 4, 1, 1}, percents));
  EXPECT_EQ(percents, (std::array<int, 5>{53, 16, 21, 5, 5}));
  ASSERT_TRUE(MercyPercents({0, 0, 1, 0, 0}, percents));
  EXPECT_EQ(percents, (std::array<int, 5>{0, 0, 100, 0, 0}));
  EXPECT_FALSE(MercyPercents({0, 0, 0, 0, 0}, percents));
  TMercyWeights w = MercyWeightsOf(TCollectionOptions{});
  EXPECT_EQ(w.mode, 3);  // no [Mercy] section: random order
  SetDefaultMercyWeights(w);
  EXPECT_EQ(w.importance, 10);
  EXPECT_EQ(w.investment, 4);
  EXPECT_EQ(w.mode, 3);
}

}  // namespace
}  // namespace qv
