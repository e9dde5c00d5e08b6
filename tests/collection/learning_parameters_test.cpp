// Element learning parameters: the setters with the header's statistics kept in step and
// the change counter, the texts the user types, priority changes through the forgetting
// index or the A-Factor, and the derived measures (delay, difficulty, tree ordinal, the
// sort keys of every criterion), with hand-computed values.
#include "foundation/store_journal.h"
#include "collection/learning_parameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/access_mode.h"
#include "collection/collection_options.h"
#include "collection/database.h"
#include "foundation/clock.h"
#include "foundation/dates.h"
#include "foundation/queue.h"
#include "foundation/real48.h"
#include "registries/registry.h"
#include "registries/registry_kinds.h"
#include "scheduling/optimization_record.h"
#include "scheduling/priority_queue.h"
#include "support/fixed_sources.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"

namespace qv {
namespace {

// Runs a real collection in a temporary home and compares what the database stores and derives for
// single elements with expected numbers. The fixture opens a new collection for each test under a
// test clock, while recording boxes keep the messages and this services class counts what the
// database reports back. Tests fill a record through the setters or write it directly inside a
// TStoreOperation, then read it again and check it together with the header, the priority queue or
// the message texts. Direct writes leave the header's statistics alone, so a test that needs them
// must count the element itself, as AddMemorized does.
class TParameterServices final : public TDatabaseServices {
 public:
  // This text becomes part of the messages the tests compare, such as the one for a refused
  // A-Factor.
  std::string DescribeElement(TDatabase&, std::int32_t n) override { return "Element #" + std::to_string(n); }
  // The database counts through this pointer, so a test can set `changes` to zero after its
  // preparations and see only the calls that follow.
  std::int32_t* ChangeCounter() override { return &changes; }
  void RefreshStatistics(TDatabase&) override { ++refreshed; }
  void ShowElementData(TDatabase&, std::int32_t n) override { shown.push_back(n); }
  // The answer depends on both the record and the flag, so the filter test notices if either is
  // not passed on.
  bool ElementQualifies(TDatabase&, std::int32_t n, const TItemInfo& record, bool semiLeech) override {
    asked.push_back(n);
    return record.Type == etItem && !semiLeech;
  }
  std::int32_t changes = 0;
  int refreshed = 0;
  std::vector<std::int32_t> shown;
  std::vector<std::int32_t> asked;
};

class LearningParametersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The installed clock is a member of the fixture, so the previous one is kept and put back in
    // TearDown before this one is destroyed.
    previousClock_ = InstallClock(&clock);
    SetAccessMode(amFull);
    // The options are reached through a global accessor and outlive a test; starting from fresh
    // ones keeps a setting from leaking into the next test.
    CollectionOptions() = TCollectionOptions{};
    db.InstallServices(&services);
    std::string path = home.File("study.Kno");
    db.SetSilentCreate(true);
    db.OpenCollection(path, true);
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on with a
    // collection that did not open.
    ASSERT_TRUE(db.CollectionOpen());
    // Messages from the opening are dropped, since several tests end by expecting that no box was
    // shown.
    boxes.shown.clear();
  }
  void TearDown() override {
    // Closed while the test clock is still installed, so that closing runs under the same clock as
    // the test.
    db.CloseCollection();
    InstallClock(previousClock_);
  }

  // A new child of the parent; pending.
  std::int32_t Add(TElementType type, std::int32_t parent = 1) {
    const std::int32_t n = db.AddElement(0, parent, type, 0);
    // Element 1 is the root and the default parent, so a successful addition gets a higher number.
    EXPECT_GT(n, 1);
    return n;
  }
  TItemInfo Record(std::int32_t n) {
    // The caller gets a copy: changes to it reach the element only through WriteElementData.
    TItemInfo r{};
    db.ReadElementData(n, r);
    return r;
  }
  // Makes the element memorized with the values and counts it in the header's statistics.
  std::int32_t AddMemorized(TElementType type, std::uint16_t aFactor, std::uint16_t uFactor, std::uint8_t repetitions,
                            std::uint16_t interval, std::uint8_t lapses = 0, std::uint8_t firstGrade = 4) {
    const std::int32_t n = Add(type);
    TItemInfo r = Record(n);
    r.Status = esMemorized;
    r.AFactor = aFactor;
    r.UFactor = uFactor;
    r.Repetitions = repetitions;
    r.Interval = interval;
    r.Lapses = lapses;
    r.FirstGrade = firstGrade;
    r.LastRepetition = 1;
    // The operation stays open to the end of the function and so covers both the record and the
    // statistics that must agree with it.
    TStoreOperation operation;
    EXPECT_TRUE(db.WriteElementData(n, r));
    // Writing the record does not count it. Without this step a later setter would take the
    // element out of a category it was never counted in.
    db.UpdateDistributions(r, +1);
    return n;
  }
  // A priority queue of 1001 places (0.1 percent each) with the elements at the places.
  void PlaceInPriorityQueue(const std::vector<std::pair<std::int32_t, int>>& places) {
    TQueue& queue = *db.PriorityQueue();
    queue.Clear(true);
    // Filler numbers far above those of the test's elements take every place first, so the queue
    // has its full length whatever is placed. Place p then means (p - 1) / 10 percent: place 401
    // is 40 percent.
    for (int k = 1; k <= 1001; ++k) queue.SetElement(k, 100000 + k);
    for (const auto& [n, place] : places) queue.SetElement(place, n);
  }

  // Members are destroyed in reverse order, so db goes first, while the services it points to and
  // the home with its files still exist. Keep db below them.
  test::TTempHome home;
  test::TRecordingBoxes boxes;
  test::TTestClock clock;
  TParameterServices services;
  TDatabase db;

 private:
  TClock* previousClock_ = nullptr;
};

TEST_F(LearningParametersTest, AFactorMovesTheMemorizedElementBetweenCategories) {
  // Factors are stored in thousandths: 2500 is an A-Factor of 2.5.
  const std::int32_t n = AddMemorized(etItem, 2500, 2000, 3, 20);
  // A reference to the live header, so the later checks see each change without fetching it again.
  const DataRecord& h = db.Header();
  // Categories count from 1 and the distribution array from 0, hence the - 1.
  const int before = ItemAFactorCategory(2.5) - 1;
  const int after = ItemAFactorCategory(3.2) - 1;
  // If both values fell into one category, the checks of the move would prove nothing.
  ASSERT_NE(before, after);
  ASSERT_EQ(h.ItemAFactorDistribution[before], 1);
  services.changes = 0;

  db.SetAFactor(n, 3.2);
  // The unary plus makes a plain int of the narrow field, which EXPECT_EQ can take by reference
  // and print as a number.
  EXPECT_EQ(+Record(n).AFactor, 3200);
  EXPECT_EQ(h.ItemAFactorDistribution[before], 0);
  EXPECT_EQ(h.ItemAFactorDistribution[after], 1);
  // The element leaves one category and enters another, so the total must come out unchanged.
  EXPECT_EQ(h.Memorized, 1);
  EXPECT_EQ(services.changes, 1);
  EXPECT_DOUBLE_EQ(db.GetAFactor(n), 3.2);

  // The same value again: no change counted, the statistics as they were.
  db.SetAFactor(n, 3.2);
  EXPECT_EQ(services.changes, 1);
  EXPECT_EQ(h.ItemAFactorDistribution[after], 1);
  EXPECT_EQ(h.Memorized, 1);

  // (A-Factor - 1.01) x factor + 1.01.
  db.ScaleAFactor(n, 0.5);
  // (3.2 - 1.01) x 0.5 + 1.01 = 2.105.
  EXPECT_EQ(+Record(n).AFactor, 2105);
  // A value the record cannot hold is refused and changes nothing.
  db.SetAFactor(n, 70);
  // 70 would be 70000 in thousandths, more than the 65535 a 16-bit field can hold.
  EXPECT_EQ(+Record(n).AFactor, 2105);
  EXPECT_EQ(boxes.LastText(), "Error setting A-Factor at Element #" + std::to_string(n));
  EXPECT_EQ(h.Memorized, 1);

  // A record that cannot be written: the statistics keep describing the record on disk.
  boxes.shown.clear();
  const int scaled = ItemAFactorCategory(2.105) - 1;
  ASSERT_EQ(h.ItemAFactorDistribution[scaled], 1);
  // Read-only for just the one call. A setter that moved the element in the statistics despite the
  // failed write would leave one in `after` and none in `scaled`, while the record still says
  // 2.105.
  db.SetRecordFilesReadOnly(true);
  db.SetAFactor(n, 3.2);
  db.SetRecordFilesReadOnly(false);
  EXPECT_EQ(+Record(n).AFactor, 2105);
  EXPECT_EQ(h.ItemAFactorDistribution[scaled], 1);
  EXPECT_EQ(h.ItemAFactorDistribution[after], 0);
  EXPECT_EQ(h.Memorized, 1);
  EXPECT_EQ(boxes.LastText(), "Error setting A-Factor at Element #" + std::to_string(n));
}

TEST_F(LearningParametersTest, ForgettingIndexAndOrdinal) {
  const std::int32_t n = Add(etItem);
  services.changes = 0;
  db.SetForgettingIndex(n, 7);
  EXPECT_EQ(+Record(n).ForgettingIndex, 7);
  db.SetForgettingIndex(n, 7);
  // One change for two calls: setting the value already stored is not counted.
  EXPECT_EQ(services.changes, 1);

  db.SetOrdinal(n, 12.5);
  // 12.5 has an exact binary form, so it comes back from the stored Real48 without a rounding
  // error.
  EXPECT_DOUBLE_EQ(db.GetOrdinal(n), 12.5);
  db.SetOrdinal(n, 12.5);
  // The counter runs on from above: one change for the index and one for the ordinal.
  EXPECT_EQ(services.changes, 2);
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(LearningParametersTest, TypedValues) {
  const std::int32_t n = Add(etItem);
  struct Case {
    const char* text;
    int stored;
    const char* message;  // "" when none
  };
  // Accepted values run from 3 to 20, with 0 for the default; numbers outside go to the nearer
  // limit with a message. The last row follows a stored 4, so its 0 shows that the text really
  // replaced the value.
  const Case forgettingIndex[] = {
      {"0", 0, ""},  // the collection's default
      {"2", 3, "Wrong forgetting index: 2\r\nChanged to: 3"},
      {"25", 20, "Wrong forgetting index: 25\r\nChanged to: 20"},
      {"7", 7, ""},
      {"3.5", 4, ""},  // rounded to the even neighbour
      {"x", 0, ""},    // not a number: the default
  };
  for (const Case& c : forgettingIndex) {
    // Without this, a row that expects no message would find the one left by the row before.
    boxes.shown.clear();
    SetForgettingIndexText(db, n, c.text);
    EXPECT_EQ(+Record(n).ForgettingIndex, c.stored) << c.text;
    EXPECT_EQ(boxes.LastText(), c.message) << c.text;
  }
  // A message does not always mean another value: 5 and 6.5 are reported yet stored as typed,
  // while 7 becomes 2. In turn 0 and 1 become 1.01 silently, but 0.5 and a text that is no number
  // are reported.
  const Case aFactor[] = {
      {"7", 2000, "Wrong A-Factor: 7\r\nChanged to: 2"},
      {"5", 5000, "Wrong A-Factor: 5\r\nChanged to: 5"},
      {"6.5", 6500, "Wrong A-Factor: 6.5\r\nChanged to: 6.5"},
      {"1", 1010, ""},
      {"0", 1010, ""},
      {"2.345", 2345, ""},
      {"0.5", 1010, "Wrong A-Factor: 0.5\r\nChanged to: 1.01"},
      {"abc", 1010, "Wrong A-Factor: abc\r\nChanged to: 1.01"},
  };
  for (const Case& c : aFactor) {
    boxes.shown.clear();
    SetAFactorText(db, n, c.text);
    EXPECT_EQ(+Record(n).AFactor, c.stored) << c.text;
    EXPECT_EQ(boxes.LastText(), c.message) << c.text;
  }
  // The order of the rows matters, because they share one element: 1000000 is accepted first, and
  // the three wrong texts after it leave the ordinal there.
  const struct {
    const char* text;
    double ordinal;
    bool wrong;
  } ordinals[] = {{"12.5", 12.5, false}, {"1000000", 1000000, false}, {"1000001", 1000000, true},
                  {"-1", 1000000, true},  {"many", 1000000, true},     {"0", 0, false}};
  for (const auto& c : ordinals) {
    boxes.shown.clear();
    SetOrdinalText(db, n, c.text);
    EXPECT_DOUBLE_EQ(db.GetOrdinal(n), c.ordinal) << c.text;
    EXPECT_EQ(boxes.LastText(), c.wrong ? std::string("Wrong Ordinal ") + c.text : "") << c.text;
  }
}

TEST_F(LearningParametersTest, ChangePriorityThroughForgettingIndexOrAFactor) {
  struct Case {
    TElementType type;
    std::uint8_t forgettingIndex;  // stored; the collection's default is 10
    std::uint16_t aFactor;
    // +1 raises the priority, which makes its percentage smaller. For an item 0 works like -1, but
    // it leaves a topic's A-Factor as it is.
    int direction;
    std::uint8_t newForgettingIndex;
    std::uint16_t newAFactor;
    double priority;  // from 40 percent
  };
  // Items change by one step of the forgetting index, topics and tasks by their A-Factor, and the
  // priority is scaled by new value / old value. A stored index of 0 counts as 10 in that ratio.
  // Steps of the A-Factor differ in size: 2000 goes to 2020, but 1010 only to 1011.
  const Case cases[] = {
      {etItem, 0, 2500, +1, 9, 2500, 36},          // 10 -> 9: 40 x 9 / 10
      {etItem, 9, 2500, -1, 0, 2500, 44.4},        // 9 -> 10, the default: 40 x 10 / 9
      {etItem, 3, 2500, +1, 3, 2500, 40},          // the lowest stays
      {etItem, 20, 2500, -1, 20, 2500, 40},        // the highest stays
      {etItem, 12, 2500, 0, 13, 2500, 43.3},       // 0 lowers
      {etTopic, 0, 2000, +1, 0, 1980, 39.6},
      {etTopic, 0, 1010, +1, 0, 1010, 40},         // the lowest A-Factor stays
      {etTopic, 0, 1015, +1, 0, 1010, 39.8},       // not below the lowest: 40 x 1010 / 1015
      {etTask, 0, 2000, -1, 0, 2020, 40.4},
      {etTopic, 0, 1010, -1, 0, 1011, 40},          // 40.04: the same place
      {etTopic, 0, 3500, -1, 0, 3500, 40},
      {etTopic, 10, 2000, 0, 0, 2000, 40},         // the default is stored as 0
      {etNeutral, 0, 2000, +1, 0, 2000, 40},
  };
  for (const Case& c : cases) {
    const std::int32_t n = Add(c.type);
    TItemInfo r = Record(n);
    r.ForgettingIndex = c.forgettingIndex;
    r.AFactor = c.aFactor;
    {
      // The inner block ends this operation before ChangePriority runs.
      TStoreOperation operation;
      ASSERT_TRUE(db.WriteElementData(n, r));
    }
    // The queue is rebuilt for every case, so elements from earlier cases hold no place in it.
    PlaceInPriorityQueue({{n, 401}});
    ASSERT_DOUBLE_EQ(GetPriority(n), 40);
    services.shown.clear();
    db.ChangePriority(n, c.direction);
    const TItemInfo after = Record(n);
    EXPECT_EQ(+after.ForgettingIndex, c.newForgettingIndex) << n;
    EXPECT_EQ(+after.AFactor, c.newAFactor) << n;
    // Places lie 0.1 percent apart, so half a place of tolerance absorbs the rounding: 40 x 13 /
    // 12 = 43.33 is found at 43.3.
    EXPECT_NEAR(GetPriority(n), c.priority, 0.05) << n;
    // The element is shown exactly once in each case, even where neither value changed.
    EXPECT_EQ(services.shown, std::vector<std::int32_t>{n});
  }
  // One refresh for each call, again including the calls that changed nothing.
  EXPECT_EQ(services.refreshed, static_cast<int>(std::size(cases)));
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(LearningParametersTest, DelayAndDifficulty) {
  // The O-Factor of the third repetition: 2.0 in every A-Factor category.
  for (auto& row : db.OptimizationRecord().OFMatrix) row[2] = 2000;
  struct Case {
    TItemInfo record;
    double factor;
    // An item takes a third of its interval times (factor - 1), whatever its repetitions; a topic
    // takes half of it. The result is rounded to whole days and is negative when the factor is
    // below 1.
    std::int32_t days;
    double recall;
    // A weighted mean of five components: grade, repetitions, lapses, interval and A-Factor weigh
    // 1, 6, 8, 8 and 5, which add up to the divisor 28. An element that is not memorized gets a
    // fixed 0.9.
    double difficulty;
  };
  auto record = [](TElementType type, TElementStatus status, std::uint16_t aFactor, std::uint16_t uFactor,
                   std::uint8_t repetitions, std::uint16_t interval, std::uint8_t lapses, std::uint8_t firstGrade) {
    TItemInfo r{};
    r.Type = type;
    r.Status = status;
    r.AFactor = aFactor;
    r.UFactor = uFactor;
    r.Repetitions = repetitions;
    r.Interval = interval;
    r.Lapses = lapses;
    r.FirstGrade = firstGrade;
    return r;
  };
  const Case cases[] = {
      // U-Factor / O-Factor = 3.0 / 2.0; 20 / 3 x 0.5 = 3.33 days; recall 0.9^1.5.
      // Difficulty: (2/5 + 6 x 17/32 + 8 x 1/3 + 8 x 2980/5780 + 5 x 7.5/14.5) / 28.
      {record(etItem, esMemorized, 2500, 3000, 3, 20, 1, 4), 1.5, 3, std::pow(0.9, 1.5),
       (0.4 + 6 * 17.0 / 32 + 8.0 / 3 + 8 * 2980.0 / 5780 + 5 * 7.5 / 14.5) / 28},
      // A topic: U-Factor / A-Factor / 20; 3500 / 2 x (0.05 - 1) = -1662.5 days, to the
      // even -1662. No grade counts as 3; 25 repetitions as 20; an interval of 3000 or
      // more as 3000.
      {record(etTopic, esMemorized, 2000, 2000, 25, 3500, 0, 6), 0.05, -1662, 1.0,
       (0.5 + 0 + 0 + 0 + 5 * 8.0 / 15) / 28},
      // Not memorized.
      {record(etItem, esPending, 2500, 3000, 3, 20, 1, 4), 1.0, 0, 0, 0.9},
      {record(etTopic, esDismissed, 2500, 3000, 3, 20, 1, 4), 1.0, 0, 0, 0.9},
  };
  for (const Case& c : cases) {
    // 99 is expected nowhere, so the rows that expect 0 prove that both outputs were written.
    std::int32_t days = 99;
    double recall = 99;
    EXPECT_NEAR(db.ComputeDelay(c.record, days, recall), c.factor, 1e-12);
    EXPECT_EQ(days, c.days);
    EXPECT_NEAR(recall, c.recall, 1e-12);
    EXPECT_NEAR(db.EstimateDifficulty(c.record), c.difficulty, 1e-12);
  }
  double grade = 0, repetitions = 0, lapses = 0, interval = 0, aFactor = 0;
  // Checked one by one, because errors in two components could cancel out in the sum. The values
  // follow from the record: 20 - 3 repetitions = 17, 3000 - 20 days = 2980, and 10 - 2.5 = 7.5 for
  // the A-Factor.
  db.EstimateDifficultyComponents(cases[0].record, grade, repetitions, lapses, interval, aFactor);
  EXPECT_DOUBLE_EQ(grade, 0.4);
  EXPECT_DOUBLE_EQ(repetitions, 17.0 / 32);
  EXPECT_DOUBLE_EQ(lapses, 1.0 / 3);
  EXPECT_DOUBLE_EQ(interval, 2980.0 / 5780);
  EXPECT_DOUBLE_EQ(aFactor, 7.5 / 14.5);
  EXPECT_TRUE(boxes.shown.empty());

  // An item without repetitions has no O-Factor: reported, no delay.
  TItemInfo broken = cases[0].record;
  // The matrix columns start with the first repetition, so zero repetitions have no cell to read.
  broken.Repetitions = 0;
  double recall = 0;
  // A factor of 1.0 stands for no delay, the same value an element that is not memorized gets.
  EXPECT_DOUBLE_EQ(db.GetItemDelay(broken, recall), 1.0);
  EXPECT_EQ(boxes.LastText(), "Error computing item delay\r\nRepetitions: 0\r\nAFactor: 2.5");
  // A first grade that leaves no difficulty: reported, 1.0.
  broken = cases[0].record;
  // Only the grade differs from the valid first case, so the message can come from nothing else.
  broken.FirstGrade = 9;
  EXPECT_DOUBLE_EQ(db.EstimateDifficulty(broken), 1.0);
  EXPECT_EQ(boxes.LastText(), "Cannot estimate element difficulty");
}

// After memorizing or a lapse the interval came from the first-interval column, whose rows
// are lapse counts, not A-Factor categories: an item graded today is measured against the
// cell that scheduled it.
TEST_F(LearningParametersTest, DelayOfAFirstIntervalReadsTheRowOfItsLapses) {
  // Every first-interval cell gets 1.765 before three rows are overwritten. A lookup by A-Factor
  // category would read 1.765 and give 3 / 1.765 = 1.70 instead of the expected factors.
  for (auto& row : db.OptimizationRecord().OFMatrix) row[0] = 1765;
  db.OptimizationRecord().OFMatrix[0][0] = 2500;   // no lapses
  db.OptimizationRecord().OFMatrix[2][0] = 1200;   // 2 lapses
  db.OptimizationRecord().OFMatrix[19][0] = 1000;  // 19 lapses and more
  struct Case {
    std::uint8_t lapses;
    std::uint16_t interval;
    double factor;
    std::int32_t days;
  } cases[] = {
      {0, 3, 3.0 / 2.5, 0},   // 1 day x 0.2
      {2, 6, 3.0 / 1.2, 3},   // 2 days x 1.5
      {30, 3, 3.0, 2},        // 1 day x 2
  };
  for (const Case& c : cases) {
    TItemInfo r{};
    r.Type = etItem;
    r.Status = esMemorized;
    r.Repetitions = 1;
    // Lapses pick the row directly, up to the last one: 30 lapses read row 19, whose 1.0 gives 3.0
    // / 1.0 = 3.
    r.Lapses = c.lapses;
    r.AFactor = 3180;  // category 7: its first-interval cell holds 1.765
    r.UFactor = 3000;  // after the first repetition: the first interval, 3 days
    r.Interval = c.interval;
    std::int32_t days = 99;
    double recall = 0;
    EXPECT_NEAR(db.ComputeDelay(r, days, recall), c.factor, 1e-12) << int(c.lapses);
    EXPECT_EQ(days, c.days) << int(c.lapses);
    EXPECT_NEAR(recall, std::pow(0.9, c.factor), 1e-12) << int(c.lapses);
  }
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(LearningParametersTest, TreeOrdinalsFollowTreeOrder) {
  // Each new element goes behind its siblings, so a, b and c are also the first, second and third
  // child of the root.
  const std::int32_t a = Add(etTopic);
  const std::int32_t b = Add(etTopic);
  const std::int32_t c = Add(etTopic);
  const std::int32_t b1 = Add(etItem, b);
  const std::int32_t b2 = Add(etItem, b);
  struct Case {
    std::int32_t n;
    // The ordinal is (1 - x) x 1000000000, so earlier elements get larger numbers. Child k of n
    // lies k / (n + 1) into its parent's span, which keeps b1 and b2 between b (500000000) and c
    // (250000000).
    std::int32_t ordinal;
  };
  const Case cases[] = {
      {1, 1000000000},
      {a, 750000000},  // first of three: x = 1/4
      {b, 500000000},
      {c, 250000000},
      {b1, 416666667},  // x = 2/4 + 1/4 x 1/3
      {b2, 333333333},  // x = 2/4 + 1/4 x 2/3
  };
  for (const Case& k : cases) EXPECT_EQ(db.GetTreeOrdinal(k.n), k.ordinal) << k.n;
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(LearningParametersTest, SortKeysOfEveryCriterion) {
  TRegistry& text = *db.GetRegistry(rkText);
  // Cherry is registered before Apple, so a key built from registration order instead of name
  // order would fail.
  const std::int32_t cherry = text.AddText(u"Cherry");
  const std::int32_t apple = text.AddText(u"Apple");
  for (auto& row : db.OptimizationRecord().OFMatrix) row[2] = 2000;

  const std::int32_t item = AddMemorized(etItem, 2500, 3000, 3, 20, 1, 4);  // element 2
  const std::int32_t topic = Add(etTopic);                                  // element 3, pending
  const std::int32_t child = Add(etItem, topic);                            // element 4, pending
  TItemInfo r = Record(item);
  // Written directly into the record: the 5e6 given to the topic below is more than SetOrdinalText
  // accepts, and only this way can the cap in the sort key be tested.
  r.Ordinal = *Real48FromDouble(12.34);
  r.Title = cherry;
  r.Postpones = 2;
  r.ForgettingIndex = 0;
  // A day before the collection's first one: the next repetition is then -3 + 20 = 17.
  r.LastRepetition = -3;
  {
    TStoreOperation operation;
    ASSERT_TRUE(db.WriteElementData(item, r));
  }
  r = Record(topic);
  r.Ordinal = *Real48FromDouble(5e6);
  r.Title = apple;
  r.Interval = 7;
  r.LastRepetition = 4;
  r.ForgettingIndex = 15;
  r.AFactor = 3000;
  r.UFactor = 1500;
  r.Postpones = 1;
  {
    TStoreOperation operation;
    ASSERT_TRUE(db.WriteElementData(topic, r));
  }
  r = Record(child);
  // Dismissed, so difficulty and delay fall back to 0.9 and 1.0, giving keys 90 and 100.
  r.Status = esDismissed;
  r.Title = 0;
  r.Ordinal = *Real48FromDouble(4);
  r.LastRepetition = 0;
  r.AFactor = 2500;
  r.UFactor = 0;
  r.ForgettingIndex = 0;
  r.Postpones = 0;
  {
    TStoreOperation operation;
    ASSERT_TRUE(db.WriteElementData(child, r));
  }
  PlaceInPriorityQueue({{item, 5}, {topic, 1}, {child, 900}});

  TQueue elements;
  // 0 and 99 are no elements here. They still need a key, always 0, so that the keys stay in step
  // with the list of elements.
  for (std::int32_t n : {item, topic, child, 0, 99}) elements.AddElement(n, true);
  const std::int32_t titles = text.SubsetSize(0);
  ASSERT_GE(titles, 2);
  // Selects the subset that the GetSubsetIndex calls below refer to, so it has to come first.
  text.SetSubset(0);
  const std::int32_t applePlace = text.GetSubsetIndex(apple);
  // The expected title keys rely on the two names being neighbours.
  ASSERT_EQ(text.GetSubsetIndex(cherry), applePlace + 1);  // name order

  struct Case {
    std::uint8_t criterion;
    std::vector<std::int32_t> keys;  // item, topic, child, 0, 99
  };
  // Where a low place comes first, the key is turned round so that the first element has the
  // largest one. Priority is 200000 - place: place 5 gives 199995. Title is the number of titles -
  // place, and an element without a title gets the full number. Factors such as delay are
  // multiplied by 100: 1.5 gives 150.
  const Case cases[] = {
      {scNone, {0, 0, 0, 0, 0}},
      {scOrdinal, {1234, 100000000, 400, 0, 0}},  // 12.34 x 100; 5e6 counts as 1e6
      {scInterval, {20, 7, 0, 0, 0}},
      {scRepetitions, {3, 0, 0, 0, 0}},
      {scLapses, {1, 0, 0, 0, 0}},
      {scLastRepetition, {-3, 4, 0, 0, 0}},
      {scNextRepetition, {17, 11, 0, 0, 0}},
      {scTitle, {titles - applePlace - 1, titles - applePlace, titles, 0, 0}},
      {scDifficulty, {46, 90, 90, 0, 0}},  // 0.4630 x 100
      {scPriority, {199995, 199999, 199100, 0, 0}},
      {scForgettingIndex, {10, 15, 10, 0, 0}},
      {scPostpones, {2, 1, 0, 0, 0}},
      {scDelay, {150, 100, 100, 0, 0}},
      {scImage, {1, 5, 7, 0, 0}},
      {scTreeOrder, {666666667, 333333333, 166666667, 0, 0}},
      {scAFactor, {2500, 3000, 2500, 0, 0}},
      {scUFactor, {3000, 1500, 0, 0, 0}},
      {17, {0, 0, 0, 0, 0}},
  };
  TQueue keys;
  for (const Case& c : cases) {
    // The same `keys` queue serves every criterion; the count of 5 below holds only if each call
    // replaces the earlier keys instead of adding to them.
    db.ComputeSortKeys(elements, keys, c.criterion);
    // Fatal on purpose, since the loop below reads places 1 to 5.
    ASSERT_EQ(keys.Count(), 5) << +c.criterion;
    std::vector<std::int32_t> got;
    for (int i = 1; i <= 5; ++i) got.push_back(keys.GetElement(i));
    EXPECT_EQ(got, c.keys) << +c.criterion;
  }
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(LearningParametersTest, ElementFilterJudgesTheRecord) {
  const std::int32_t item = Add(etItem);
  const std::int32_t topic = Add(etTopic);
  EXPECT_TRUE(db.PassesElementFilter(item, false));
  EXPECT_FALSE(db.PassesElementFilter(item, true));
  EXPECT_FALSE(db.PassesElementFilter(topic, false));
  // The services are asked once per call, in call order, and for the topic too: the decision is
  // theirs and not taken beforehand.
  EXPECT_EQ(services.asked, (std::vector<std::int32_t>{item, item, topic}));
}

}  // namespace
}  // namespace qv
