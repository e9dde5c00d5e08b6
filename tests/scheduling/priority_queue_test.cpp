// Priorities as places in the priority queue: reading and setting percents, the repair of
// an element missing from the queue, scaling for an interval change, the priority of a
// new element made from a parent, the display levels, and building the queue from the
// element records of an older collection.
#include "scheduling/priority_queue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "foundation/access_mode.h"
#include "collection/database.h"
#include "foundation/random_source.h"
#include "support/queue_entries.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"

namespace qv {
namespace {
using test::Entries;

// Element numbers 101, 102, ... in queue order, so element 100 + k stands at position k.
constexpr std::int32_t kBase = 100;

class PriorityTest : public ::testing::Test {
 protected:
  void TearDown() override { DetachPriorityQueue(); }

  // An in-memory priority queue of n elements, attached.
  void MakeQueue(int n) {
    queue.Clear(true);
    for (int k = 1; k <= n; ++k) queue.SetElement(k, kBase + k);
    AttachPriorityQueue({&queue, nullptr, &changes});
  }

  test::TRecordingBoxes boxes;
  TQueue queue;
  std::int32_t changes = 0;
};

TEST_F(PriorityTest, GetPriorityIsThePlaceAsAPercentOfTheQueue) {
  struct Case {
    int n, position;
    double percent;
  };
  const Case cases[] = {
      {1, 1, 0},      // a queue of one element: everything reads 0
      {2, 1, 0},   {2, 2, 100}, {5, 3, 50}, {5, 5, 100}, {101, 51, 50}, {101, 2, 1}, {4, 2, 100.0 / 3},
  };
  for (const Case& c : cases) {
    MakeQueue(c.n);
    EXPECT_DOUBLE_EQ(GetPriority(kBase + c.position), c.percent) << c.n << " elements, position " << c.position;
  }
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_EQ(changes, 0);
}

TEST_F(PriorityTest, SetPriorityMovesTheElementToThePlaceOfThePercent) {
  struct Case {
    int n;             // queue length
    int from;          // element's position before; 0: an element not in the queue
    double percent;
    int to;            // position after
    double readBack;   // GetPriority afterwards
  };
  const Case cases[] = {
      {101, 1, 50, 51, 50},        // after removal 100 elements: 50 / 100 x 100 + 1
      {101, 51, 100, 101, 100},    // 100 appends at the end
      {101, 51, -5, 1, 0},         // clamped to 0: first
      {101, 51, 250, 101, 100},    // clamped to 100: last
      {101, 1, 99.99, 101, 100},   // rounds to the end
      {11, 11, 25, 3, 20},         // 2.5 rounds to the even 2
      {11, 11, 35, 5, 40},         // 3.5 rounds to the even 4
      {1, 1, 50, 1, 0},            // a queue of one element
      {10, 0, 50, 6, 50},          // a new element: inserted among 10
      {0, 0, 70, 1, 0},            // into an empty queue
  };
  for (const Case& c : cases) {
    MakeQueue(c.n);
    changes = 0;
    const std::int32_t element = c.from ? kBase + c.from : 999;
    std::vector<std::int32_t> expected = Entries(queue);
    if (c.from) expected.erase(expected.begin() + (c.from - 1));
    expected.insert(expected.begin() + (c.to - 1), element);

    SetPriority(element, c.percent);
    EXPECT_EQ(Entries(queue), expected) << c.n << " elements, from " << c.from << " to " << c.percent;
    EXPECT_DOUBLE_EQ(GetPriority(element), c.readBack);
    EXPECT_EQ(changes, 1);
  }
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(PriorityTest, ElementMissingFromTheQueueIsReportedAndPutFirst) {
  MakeQueue(10);
  EXPECT_EQ(GetPriority(999), 0);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].kind, "MsgDialogError");
  EXPECT_EQ(boxes.shown[0].text,
            "Element missing from the priority queue\r\nElement #999\r\n\r\nSetting the maximum priority!");
  EXPECT_EQ(queue.Count(), 11);
  EXPECT_EQ(queue.GetElement(1), 999);
  EXPECT_EQ(queue.GetElement(2), kBase + 1);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(GetPriority(999), 0);  // found now, no second report
  EXPECT_EQ(boxes.shown.size(), 1u);
}

TEST_F(PriorityTest, ShortQueuesAndNonElementsAreLeftAlone) {
  MakeQueue(1);
  EXPECT_EQ(GetPriority(999), 0);  // fewer than 2 elements: 0 without a look
  MakeQueue(10);
  EXPECT_EQ(GetPriority(0), 0);
  EXPECT_EQ(GetPriority(-3), 0);
  SetPriority(0, 50);
  EXPECT_EQ(queue.Count(), 10);
  EXPECT_EQ(changes, 0);
  EXPECT_TRUE(boxes.shown.empty());

  DetachPriorityQueue();
  EXPECT_EQ(CollectionPriorityQueue(), nullptr);
  EXPECT_EQ(PriorityQueue(), nullptr);
  EXPECT_EQ(GetPriority(kBase + 5), 0);
  SetPriority(kBase + 5, 0);
  EXPECT_EQ(queue.GetElement(5), kBase + 5);
}

TEST_F(PriorityTest, ScalePriorityFollowsTheChangeOfInterval) {
  struct Case {
    int from;  // position among 101: the priority in percent is from - 1
    std::int32_t oldInterval, newInterval;
    bool gentle, dry;
    double result;
    int to;  // position afterwards
  };
  const Case cases[] = {
      {51, 10, 20, false, false, 62.5, 63},     // change 20 percent: 50 / 0.8; 62.5 rounds to 62
      {51, 20, 10, false, false, 40, 41},       // 50 x 0.8
      {51, 10, 20, true, false, 50 / 0.96, 53}, // gentle: 4 percent
      {51, 20, 10, true, false, 48, 49},
      {51, 10, 20, false, true, 62.5, 51},      // dry: nothing moves
      {51, 10, 10, false, false, 50, 51},       // same interval: unchanged
      {51, 0, 1, false, false, 50, 51},         // an old interval of 0 counts as 1
      {51, 1000, 1, false, false, 50 * 0.6004, 31},  // nearly the most: 39.96 percent
      {91, 10, 100, false, false, 100, 101},    // 90 / 0.64 passes 100: the lowest priority
      {1, 20, 10, false, false, 0, 1},
  };
  for (const Case& c : cases) {
    MakeQueue(101);
    changes = 0;
    const std::int32_t element = kBase + c.from;
    EXPECT_NEAR(ScalePriority(element, c.oldInterval, c.newInterval, c.gentle, c.dry), c.result, 1e-9)
        << "from " << c.from << ", " << c.oldInterval << " -> " << c.newInterval;
    EXPECT_EQ(queue.GetPosition(element), c.to);
    EXPECT_EQ(changes, (c.dry || c.oldInterval == c.newInterval || (c.oldInterval == 0 && c.newInterval == 1)) ? 0 : 1);
  }
  EXPECT_TRUE(boxes.shown.empty());
}

// Draws the scripted reals in order.
class TScriptedRandom final : public TRandomSource {
 public:
  int Random(int range) override { return 0; }
  double RandomReal() override {
    const double r = reals.front();
    reals.pop_front();
    return r;
  }
  std::deque<double> reals;
};

TEST_F(PriorityTest, StepPriorityPlacesANewElementNearItsParent) {
  TScriptedRandom random;
  TRandomSource* previous = InstallRandomSource(&random);
  struct Case {
    std::int32_t length;
    double parent, u1, u2, result;
  };
  // Parent 40: lo = 20.9 x (0.9 + 0.1 u1), mid = 31.3, hi = 48 x (1 + 0.1 u2).
  const Case cases[] = {
      {280, 40, 0.3, 0.7, 31.3},                    // exactly mid, whatever the draws
      {1080, 40, 0, 0, 31.3 + 16.7 * 0.5},          // k = 800: half-way to hi
      {1080, 40, 0, 0.5, 31.3 + (50.4 - 31.3) / 2}, // hi spread upwards
      {260, 40, 0, 0, 31.3 - (31.3 - 18.81) / 2},   // k = -20: half-way to lo
      {0, 40, 0.5, 0, 31.3 - (31.3 - 19.855) * 280 / 300},
      {100000, 100, 0, 0, 100},                     // clamped to 100
      {0, -50, 0, 0, 0},                            // clamped to 0
  };
  for (const Case& c : cases) {
    random.reals = {c.u1, c.u2};
    EXPECT_NEAR(StepPriority(c.length, c.parent), c.result, 1e-9) << c.length << " characters, parent " << c.parent;
  }
  InstallRandomSource(previous);
}

TEST_F(PriorityTest, LevelsSpreadTheHighPriorities) {
  struct Case {
    double percent;
    int level;
  };
  const Case cases[] = {{0, 1},   {0.00005, 1}, {100, 20}, {50, 17}, {6.25, 10},
                        {1, 6},   {150, 20},    {-7, 1},   {NAN, 1}};
  for (const Case& c : cases) EXPECT_EQ(PriorityToLevel(c.percent), c.level) << c.percent;
  EXPECT_DOUBLE_EQ(LevelToPriority(20), 100);
  EXPECT_DOUBLE_EQ(LevelToPriority(10), 6.25);
  EXPECT_DOUBLE_EQ(LevelToPriority(0), 0);
  for (int level = 1; level <= 20; ++level) EXPECT_EQ(PriorityToLevel(LevelToPriority(level)), level);
}

// A collection in a temporary folder with element records of the test's choosing.
class PriorityCollectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAccessMode(amFull);
    db.SetCollectionPath(home.File("study"));
    test::WriteBytes(home.File("study.Kno"), "");
    ASSERT_TRUE(db.OpenKnoHandle(home.File("study.Kno")));
    db.InitDataRecord();
    db.CreateElementFile();  // element 1: the root, a dismissed topic with A-Factor 1.3
  }
  void TearDown() override {
    DetachPriorityQueue();
    SetAccessMode(amFull);
  }

  std::int32_t Add(TElementType type, TElementStatus status, std::uint8_t forgettingIndex, std::uint16_t interval,
                   std::uint16_t aFactor, std::uint8_t repetitions) {
    TItemInfo r{};
    db.NewElementRecord(r, type);
    r.Status = status;
    r.ForgettingIndex = forgettingIndex;
    r.Interval = interval;
    r.AFactor = aFactor;
    r.Repetitions = repetitions;
    const std::int32_t n = db.GetElementCount() + 1;
    EXPECT_TRUE(db.WriteElementData(n, r));
    return n;
  }

  static std::string Bytes(const std::vector<std::int32_t>& elements) {
    std::string bytes;
    for (std::int32_t e : elements)
      for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((static_cast<std::uint32_t>(e) >> (8 * i)) & 0xFF));
    return bytes;
  }

  test::TTempHome home;
  test::TRecordingBoxes boxes;
  TDatabase db;
};

TEST_F(PriorityCollectionTest, GenerationOrdersByRetentionIntervalAndStatus) {
  db.Header().DefaultForgettingIndex = 20;
  // Keys: 100000 - 100000 p + postpones + 15 x repetitions, + interval for items,
  // - 2 x interval otherwise (0 counts as 10000); - 200000 unless memorized; - 3200
  // unless an item. p = ((FI - 3) / 17)^2 for items, sqrt((AF - 1.01) / 0.99) otherwise.
  const std::int32_t item10 = Add(etItem, esMemorized, 10, 100, 2500, 5);   // 83220
  const std::int32_t item5 = Add(etItem, esMemorized, 5, 10, 2500, 2);      // 98656
  const std::int32_t topic = Add(etTopic, esMemorized, 10, 30, 1500, 3);    // 26432
  const std::int32_t pendingDefault = Add(etItem, esPending, 0, 0, 2500, 0);  // FI 20: -190000
  const std::int32_t deleted = Add(etItem, esDeleted, 10, 10, 2500, 0);
  const std::int32_t damagedTopic = Add(etTopic, esMemorized, 10, 10, 0, 0);  // A-Factor 0 as 1.01: 96780
  const std::int32_t pending15 = Add(etItem, esPending, 15, 0, 2500, 0);      // -139827
  (void)deleted;

  GeneratePriorityQueue(db);
  // The root (a dismissed topic): -177323.
  EXPECT_EQ(test::ReadBytes(home.File("study/info/priority.sub")),
            Bytes({item5, damagedTopic, item10, topic, pending15, 1, pendingDefault}));
  // The keys, moved with their elements, are left in the temp folder; the deleted element
  // keeps its place at the end there.
  EXPECT_EQ(test::ReadBytes(home.File("study/temp/priority.ord")),
            Bytes({98656, 96780, 83220, 26432, -139827, -177323, -190000, -1000000}));
  EXPECT_TRUE(boxes.shown.empty());

  // The generated file is the queue the priorities are read from.
  TQueue priority(PriorityQueueFile(db), true);
  AttachPriorityQueue({&priority, &db, nullptr});
  EXPECT_EQ(PriorityQueue(), &priority);
  EXPECT_DOUBLE_EQ(GetPriority(item5), 0);
  EXPECT_DOUBLE_EQ(GetPriority(pendingDefault), 100);
  EXPECT_DOUBLE_EQ(GetPriority(item10), 100.0 * 2 / 6);

  // Setting a priority rewrites the file through the queue's auto-save.
  SetPriority(pendingDefault, 0);
  EXPECT_EQ(test::ReadBytes(home.File("study/info/priority.sub")),
            Bytes({pendingDefault, item5, damagedTopic, item10, topic, pending15, 1}));
}

TEST_F(PriorityCollectionTest, ExistingQueueFileIsNotRebuilt) {
  Add(etItem, esMemorized, 10, 100, 2500, 5);
  const std::string path = home.File("study/info/priority.sub");
  test::WriteBytes(path, Bytes({2}));
  GeneratePriorityQueue(db);
  EXPECT_EQ(test::ReadBytes(path), Bytes({2}));
}

TEST_F(PriorityCollectionTest, ElementsThatDoNotExistAreNotPutIntoTheQueue) {
  const std::int32_t a = Add(etItem, esMemorized, 10, 100, 2500, 5);
  const std::int32_t b = Add(etItem, esMemorized, 10, 100, 2500, 5);
  const std::int32_t gone = Add(etItem, esDeleted, 10, 100, 2500, 5);
  const std::int32_t missing = Add(etTopic, esPending, 10, 0, 1300, 0);
  TQueue priority;
  for (std::int32_t e : {1, a, b}) priority.AddElement(e, false);
  std::int32_t changes = 0;
  AttachPriorityQueue({&priority, &db, &changes});

  EXPECT_EQ(GetPriority(gone), 0);
  EXPECT_EQ(GetPriority(999), 0);  // beyond the collection
  EXPECT_EQ(priority.Count(), 3);
  EXPECT_TRUE(boxes.shown.empty());

  // An existing element that is missing is repaired as ever.
  EXPECT_EQ(GetPriority(missing), 0);
  EXPECT_EQ(priority.GetElement(1), missing);
  EXPECT_EQ(boxes.Count("MsgDialogError"), 1);
  EXPECT_EQ(changes, 1);
}

}  // namespace
}  // namespace qv
