// Sorting of outstanding repetitions: the track-bar conversions, the randomized draw (its
// threshold, the order of the random numbers, and a long list drawn exactly as deleting
// from the list would), the interleaving of items and topics, the sort of a list by the
// priority queue, and the two modes on an open collection with what they write.
#include "scheduling/outstanding_sort.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "foundation/access_mode.h"
#include "collection/collection_days.h"
#include "collection/collection_options.h"
#include "collection/database.h"
#include "foundation/clock.h"
#include "foundation/dates.h"
#include "foundation/queue.h"
#include "foundation/random_source.h"
#include "foundation/store_journal.h"
#include "platform/ini_file.h"
#include "scheduling/priority_queue.h"
#include "support/fixed_sources.h"
#include "support/queue_entries.h"
#include "support/recording_boxes.h"
#include "support/slow_background_forces.h"
#include "support/temp_home.h"

namespace qv {
namespace {

using Seq = std::vector<std::int32_t>;
using test::Entries;
using namespace std::string_literals;

// Draws the scripted reals in order (0 once used up) and counts the draws.
class TScriptedReals final : public TRandomSource {
 public:
  std::deque<double> reals;
  int drawn = 0;
  int Random(int) override { return 0; }
  double RandomReal() override {
    ++drawn;
    if (reals.empty()) return 0;
    const double r = reals.front();
    reals.pop_front();
    return r;
  }
};

// A repeatable uniform generator, for long lists.
class TSeededReals final : public TRandomSource {
 public:
  explicit TSeededReals(unsigned seed) : engine_(seed) {}
  int Random(int range) override { return range > 0 ? static_cast<int>(engine_() % range) : 0; }
  double RandomReal() override { return std::uniform_real_distribution<double>(0, 1)(engine_); }

 private:
  std::mt19937 engine_;
};

class TRandomScope {
 public:
  explicit TRandomScope(TRandomSource* source) : previous_(InstallRandomSource(source)) {}
  ~TRandomScope() { InstallRandomSource(previous_); }

 private:
  TRandomSource* previous_;
};

using test::Fill;

TEST(OutstandingSortTest, TrackBarPositionsAndRandomization) {
  struct Case {
    int position;
    double randomization;
  };
  // Position to exponent: s = sqrt(p / 100); above s = 0.5, (s - 0.5) x 38 + 1.
  const Case toRandomization[] = {{0, 0.001}, {100, 1000.0}, {1, 0.6}, {25, 1.0}, {36, 4.8}, {64, 12.4}, {81, 16.2}};
  for (const Case& c : toRandomization)
    EXPECT_NEAR(PositionToRandomization(c.position), c.randomization, 1e-12) << c.position;
  // Exponent to position: the initial 5.0 shows as 37.
  const Case toPosition[] = {{37, 5.0},  {100, 20.0}, {100, 1000.0}, {0, 0.5},  {0, -3},
                             {25, 1.0},  {6, 0.75},   {64, 12.4},    {2, 0.65}, {0, std::nan("")}};
  for (const Case& c : toPosition) EXPECT_EQ(RandomizationToPosition(c.randomization), c.position) << c.randomization;
}

TEST(OutstandingSortTest, InterleavingGivesTopicsTheirShare) {
  const Seq items = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  const Seq topics = {101, 102, 103};
  struct Case {
    Seq items, topics;
    double percent;
    Seq expected;
  };
  const Case cases[] = {
      // Four items, a topic, and so on; then what is left of the longer group.
      {items, topics, 20, {1, 2, 3, 4, 101, 5, 6, 7, 8, 102, 9, 10, 103}},
      {items, topics, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 101, 102, 103}},
      {items, topics, 100, {101, 102, 103, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {{1, 2}, {101, 102, 103, 104}, 50, {1, 101, 2, 102, 103, 104}},
      {{}, topics, 20, topics},
      {items, {}, 100, items},
  };
  for (const Case& c : cases) EXPECT_EQ(InterleaveTopics(c.items, c.topics, c.percent), c.expected) << c.percent;
}

TEST(OutstandingSortTest, DrawTakesPositionsFromTheScriptedNumbers) {
  struct Case {
    double randomization;
    std::deque<double> reals;
    Seq expected;
    int draws;
  };
  const Seq sorted = {10, 20, 30, 40};
  const Case cases[] = {
      // b = 1: thresholds 0, 1/4, 1/2, 3/4. Draw 2: u 0.1 < 0.25, r = v = 0.5,
      // w 0.9: int(0.9 x 3 x 0.5) + 1 = 2 of {20, 30, 40}. Draw 3: u 0.7 takes the head.
      // Draw 4: the last one whatever is drawn.
      {1, {0.5, 0.1, 0.5, 0.9, 0.7, 0.2, 0.99, 0.5}, {10, 30, 20, 40}, 8},
      // The first draw takes the head even when u is 0.
      {1000, {0, 0.2, 0.999, 0.999, 0.1, 0.4, 0.999, 0.1, 0.9, 0.1}, {10, 40, 30, 20}, 10},
      // The smallest randomization keeps the priority order: the threshold is 0.
      {0.001, {0, 0, 0, 0}, sorted, 4},
  };
  for (const Case& c : cases) {
    TScriptedReals random;
    random.reals = c.reals;
    TRandomScope scope(&random);
    EXPECT_EQ(RandomizedDraw(sorted, c.randomization), c.expected) << c.randomization;
    EXPECT_EQ(random.drawn, c.draws) << c.randomization;
  }
}

TEST(OutstandingSortTest, LongDrawMatchesDeletingFromTheList) {
  // The draw as written: take the position from what is left and delete it.
  auto naive = [](Seq left, double b) {
    Seq drawn;
    const int n = static_cast<int>(left.size());
    for (int j = 1; j <= n; ++j) {
      const double p = SafePower(double(j - 1) / n, 1 / b);
      int position = 1;
      if (RandomSource().RandomReal() < p) {
        const double r = SafePower(RandomSource().RandomReal(), 1 / b);
        position = static_cast<int>(RandomSource().RandomReal() * static_cast<double>(left.size()) * r) + 1;
      }
      drawn.push_back(left[position - 1]);
      left.erase(left.begin() + position - 1);
    }
    return drawn;
  };
  Seq sorted;
  for (int i = 1; i <= 3000; ++i) sorted.push_back(7 * i);
  for (double b : {0.5, 5.0, 1000.0}) {
    TSeededReals first(42), second(42);
    Seq expected, drawn;
    {
      TRandomScope scope(&first);
      expected = naive(sorted, b);
    }
    {
      TRandomScope scope(&second);
      drawn = RandomizedDraw(sorted, b);
    }
    EXPECT_EQ(drawn, expected) << b;
    EXPECT_EQ(std::set<std::int32_t>(drawn.begin(), drawn.end()).size(), sorted.size());
  }
}

// Sorting a list by an attached in-memory priority queue.
class PrioritySortTest : public ::testing::Test {
 protected:
  void SetUp() override { AttachPriorityQueue({&priority, nullptr, nullptr}); }
  void TearDown() override { DetachPriorityQueue(); }

  test::TRecordingBoxes boxes;
  TQueue priority;
  TScriptedReals random;
  TRandomScope scope{&random};
};

TEST_F(PrioritySortTest, PriorityOrderWithinItemsAndTopicsThenInterleaved) {
  // Priority order 1..12 (1 the highest); odd elements are topics.
  Seq order;
  for (int e = 1; e <= 12; ++e) order.push_back(e);
  Fill(priority, order);
  TQueue list;
  Fill(list, {12, 3, 8, 1, 6, 11, 2, 9, 4, 7, 10, 5});
  auto isItem = [](std::int32_t e) { return e % 2 == 0; };
  SortByRandomizedPriority(list, isItem, PositionToRandomization(0), 20);
  EXPECT_EQ(Entries(list), (Seq{2, 4, 6, 8, 1, 10, 12, 3, 5, 7, 9, 11}));
  EXPECT_EQ(list.Count(), 12);
  EXPECT_TRUE(boxes.shown.empty());

  // Uniform randomization: a permutation whose groups start with their highest priority.
  random.reals = {0.9, 0.1, 0.99, 0.99, 0.1, 0.99, 0.5};
  SortByRandomizedPriority(list, isItem, PositionToRandomization(100), 0);
  const Seq sorted = Entries(list);
  EXPECT_EQ(sorted.front(), 2);
  EXPECT_EQ(sorted[6], 1);
  EXPECT_EQ(std::set<std::int32_t>(sorted.begin(), sorted.end()).size(), 12u);
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(isItem(sorted[i])) << i;
}

TEST_F(PrioritySortTest, ShortListsAndEqualKeys) {
  Fill(priority, {1, 2, 3});
  TQueue list;
  Fill(list, {3});
  SortByRandomizedPriority(list, [](std::int32_t) { return true; }, 0.001, 20);
  EXPECT_EQ(Entries(list), Seq{3});
  list.Clear(true);
  SortByRandomizedPriority(list, [](std::int32_t) { return true; }, 0.001, 20);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(random.drawn, 0);

  // Duplicates keep their count; every entry comes out once per occurrence.
  Fill(list, {3, 1, 3, 2});
  SortByRandomizedPriority(list, [](std::int32_t) { return false; }, 0.001, 20);
  EXPECT_EQ(Entries(list), (Seq{1, 2, 3, 3}));
}

// The two modes on an open collection.
class CollectionSortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousClock_ = InstallClock(&clock);
    SetAccessMode(amFull);
    CollectionOptions() = TCollectionOptions{};
    std::string path = home.File("study.Kno");
    db.SetSilentCreate(true);
    db.OpenCollection(path, true);
    ASSERT_TRUE(db.CollectionOpen());
    // Elements 2..9 below the root: even ones items, odd ones topics.
    for (int e = 2; e <= 9; ++e) ASSERT_EQ(db.AddElement(0, 1, e % 2 == 0 ? etItem : etTopic, 0), e);
    // Priority order 9, 8, ..., 2 (9 the highest), the root last.
    Fill(*db.PriorityQueue(), {9, 8, 7, 6, 5, 4, 3, 2, 1});
    boxes.shown.clear();
  }
  void TearDown() override {
    db.CloseCollection();
    InstallClock(previousClock_);
  }
  std::string File(const std::string& relative) const { return home.File("study/" + relative); }
  static std::string Bytes(const Seq& entries) {
    std::string bytes;
    for (std::int32_t e : entries) bytes.append(reinterpret_cast<const char*>(&e), 4);
    return bytes;
  }

  test::TTempHome home;
  test::TRecordingBoxes boxes;
  test::TTestClock clock;
  TScriptedReals random;
  TRandomScope scope{&random};
  TDatabase db;

 private:
  TClock* previousClock_ = nullptr;
};

TEST_F(CollectionSortTest, OutstandingModeSortsSavesAndRecordsTheDay) {
  // The items are those of the outstanding-items queue, not the element types: 5 is
  // sorted as an item, 4 as a topic.
  Fill(*db.OutstandingQueue(), {2, 3, 4, 5, 6, 7});
  Fill(*db.OutstandingItems(), {2, 5, 6});
  SortOutstanding(db, true, 0.001, 0);
  const Seq expected = {6, 5, 2, 7, 4, 3};
  EXPECT_EQ(Entries(*db.OutstandingQueue()), expected);
  EXPECT_EQ(test::ReadBytes(File("info/Outstanding.sub")), Bytes(expected));
  EXPECT_EQ(test::ReadBytes(File("info/OutstandingItems.sub")), Bytes({2, 5, 6}));
  EXPECT_EQ(CollectionOptions().lastAutoSort, db.Today());
  TIniFile ini(File("collection.ini"));
  EXPECT_EQ(ini.ReadInteger("Learning", "Last Auto-sort", -1), db.Today());
  EXPECT_TRUE(boxes.shown.empty());

  // A list of one element is left alone, and the day is not recorded.
  CollectionOptions().lastAutoSort = 0;
  ini.WriteInteger("Learning", "Last Auto-sort", 0);
  Fill(*db.OutstandingQueue(), {3});
  SortOutstanding(db, true, 0.001, 0);
  EXPECT_EQ(CollectionOptions().lastAutoSort, 0);
  EXPECT_EQ(ini.ReadInteger("Learning", "Last Auto-sort", -1), 0);
  EXPECT_EQ(test::ReadBytes(File("info/Outstanding.sub")), Bytes(expected));
}

TEST_F(CollectionSortTest, AutoSortRunsOncePerDay) {
  CollectionOptions().tSorting = 0;
  CollectionOptions().zSorting = 0.001;
  Fill(*db.OutstandingQueue(), {2, 3, 4});
  Fill(*db.OutstandingItems(), {2, 4});
  CollectionOptions().autoSort = false;
  AutoSortRepetitions(db);
  EXPECT_EQ(Entries(*db.OutstandingQueue()), (Seq{2, 3, 4}));

  // The sort runs at the open: the queue it saves is on the disk when it ends, so that
  // the user's first command does not wait for it (the forcing thread made slow, as a
  // busy disk is).
  CollectionOptions().autoSort = true;
  {
    test::TSlowBackgroundForces slow;
    AutoSortRepetitions(db);
    EXPECT_EQ(BackgroundForcesPending(), 0) << "the sort ended before its queue was on the disk";
    EXPECT_GE(slow.Asked(), 1) << "the sort forced nothing in the background";
  }
  EXPECT_EQ(Entries(*db.OutstandingQueue()), (Seq{4, 2, 3}));
  // Sorted today already: the new order stays.
  Fill(*db.OutstandingQueue(), {2, 3, 4});
  AutoSortRepetitions(db);
  EXPECT_EQ(Entries(*db.OutstandingQueue()), (Seq{2, 3, 4}));
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(CollectionSortTest, ReviewModeSortsReviewSubByElementTypes) {
  std::string subsets;
  ASSERT_TRUE(GetSubsetsFolder(db, subsets));
  const std::string review = subsets + "/review.sub";
  // 40 is beyond the collection: sorted with the topics (reading priority 0, the
  // highest, as an element that does not exist does).
  test::WriteBytes(review, Bytes({2, 3, 40, 4, 5, 6, 7}));
  SortOutstanding(db, false, 0.001, 50);
  EXPECT_EQ(test::ReadBytes(review), Bytes({6, 40, 4, 7, 2, 5, 3}));
  EXPECT_EQ(CollectionOptions().lastAutoSort, 0);
  EXPECT_TRUE(boxes.shown.empty());

  // Read access: nothing is written.
  boxes.shown.clear();
  test::WriteBytes(review, Bytes({2, 4, 6}));
  SetAccessMode(amRead);
  SortOutstanding(db, false, 0.001, 0);
  SetAccessMode(amFull);
  EXPECT_EQ(test::ReadBytes(review), Bytes({2, 4, 6}));
}

}  // namespace
}  // namespace qv
