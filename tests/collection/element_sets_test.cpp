// Element sets on a small collection: what each kind holds, ranges and empty results,
// the random choices and the spreading of a set over a period.
#include <gtest/gtest.h>

#include <deque>

#include "browsing/branch_fixture.h"
#include "collection/element_sets.h"
#include "foundation/random_source.h"
#include "scheduling/scheduling_fixture.h"

namespace qv {
namespace {

using test::BranchCollectionTest;
using test::Elements;


// Builds one small collection whose element numbers the tests use as literals, and compares sets
// with it as plain number lists. Fill makes a set of one kind, fills it from browser parameters
// and hands it to Of, which copies it out in set order; tests that need a hand-made set add
// elements to it directly and skip FillOut. The numbers hold only while SetUp adds the elements in
// this order, so an element added in between shifts every expectation after it.
class ElementSetsTest : public BranchCollectionTest {
 public:
  // 1 root topic, 2 pending topic, 3 memorized item, 4 dismissed item, 5 deleted item,
  // 6 memorized item, 7 pending task.
  void SetUp() override {
    BranchCollectionTest::SetUp();
    // Each ASSERT pins the number an element receives; if one fails, googletest skips the test
    // body, so no test runs on shifted numbers.
    ASSERT_EQ(Add(etTopic, esPending), 2);
    ASSERT_EQ(AddMemorized(etItem), 3);
    ASSERT_EQ(Add(etItem, esDismissed), 4);
    ASSERT_EQ(Add(etItem, esPending), 5);
    ASSERT_EQ(AddMemorized(etItem), 6);
    ASSERT_EQ(Add(etTask, esPending), 7);
    // Deleting after the last Add keeps the numbers above independent of whether a freed number is
    // handed out again. It leaves a gap at 5 that the sets have to skip.
    db.DeleteElementRecord(5);
    ASSERT_TRUE(db.IsDeleted(5));
  }
  static Elements Of(const TItems& set) {
    Elements elements;
    // Positions in a set run from 1 to Count(), not from 0.
    for (int i = 1; i <= set.Count(); ++i) elements.push_back(set.GetElement(i));
    return elements;
  }
  Elements Fill(std::uint8_t kind, const TBrowserParameters& parameters = DefaultBrowserParameters()) {
    TItems set(db, kind);
    set.FillOut(parameters);
    return Of(set);
  }
};

TEST_F(ElementSetsTest, EachKindHoldsItsElementsInOrder) {
  struct Case {
    std::uint8_t kind;
    Elements expected;
  };
  // The expected lists are read from the queues themselves, so these three kinds must match their
  // queue in order as well as in content.
  const Elements pending = test::Entries(*db.PendingQueue());
  const Elements priority = test::Entries(*db.PriorityQueue());
  const Elements drill = test::Entries(*db.DrillQueue());
  // Kinds 7 and 20 must give an empty set. The root topic counts as dismissed, hence {1, 4}.
  for (const Case& c : {Case{bkElements, {1, 2, 3, 4, 6, 7}}, Case{bkPending, pending}, Case{bkDrill, drill},
                        Case{bkPriority, priority}, Case{bkTopics, {1, 2}}, Case{bkItems, {3, 4, 6}},
                        Case{bkTasks, {7}}, Case{bkDismissed, {1, 4}}, Case{bkMemorized, {3, 6}}, Case{7, {}},
                        Case{20, {}}}) {
    EXPECT_EQ(Fill(c.kind), c.expected) << "kind " << int{c.kind};
  }
  // Pins the queues' real content; otherwise two empty lists would also have compared equal above.
  EXPECT_EQ(pending, (Elements{2, 7}));
  EXPECT_EQ(drill, (Elements{3, 6}));
}

TEST_F(ElementSetsTest, RangesSkipDeletedElementsAndStopAtTheLastElement) {
  struct Case {
    std::int32_t first, last;
    Elements expected;
  };
  // 3..100 is cut at the last element, 7, and loses the deleted 5; 5..5 holds only the deleted
  // element; 50..60 lies wholly past the end; 0..2 begins at element 1.
  for (const Case& c : {Case{3, 100, {3, 4, 6, 7}}, Case{5, 5, {}}, Case{50, 60, {}}, Case{0, 2, {1, 2}}}) {
    TBrowserParameters parameters;
    parameters.firstElement = c.first;
    parameters.lastElement = c.last;
    EXPECT_EQ(Fill(bkRange, parameters), c.expected) << c.first << ".." << c.last;
  }
}

TEST_F(ElementSetsTest, SubsetFileAndOutstandingDays) {
  TQueue subset;
  // Element 6 goes in twice: a subset must come back from its file with its order and its
  // duplicates.
  for (std::int32_t n : {6, 3, 6}) subset.AddElement(n, true);
  TBrowserParameters parameters;
  parameters.subsetFile = home.File("set.sub");
  subset.SaveToFile(parameters.subsetFile);
  EXPECT_EQ(Fill(bkSubset, parameters), (Elements{6, 3, 6}));
  // A set never written (the recent sets of a fresh collection) or emptied is an empty
  // set, not a missing file.
  boxes.shown.clear();
  parameters.subsetFile = home.File("never_written.sub");
  EXPECT_EQ(Fill(bkSubset, parameters), Elements{});
  EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
  parameters.subsetFile.clear();
  EXPECT_EQ(Fill(bkSubset, parameters), Elements{});
  // Items 3 and 6 were memorized today with an interval of 1: due tomorrow.
  parameters.dayFrom = static_cast<std::uint16_t>(db.Today() + 1);
  // Both bounds are inclusive, so equal days make a window of one day, not an empty one.
  parameters.dayTo = parameters.dayFrom;
  parameters.outstandingKind = 1;
  EXPECT_EQ(Fill(bkOutstanding, parameters), (Elements{3, 6}));
  parameters.outstandingKind = 2;
  EXPECT_EQ(Fill(bkOutstanding, parameters), Elements{});
  parameters.outstandingKind = 3;
  EXPECT_EQ(Fill(bkOutstanding, parameters), Elements{});
}

TEST_F(ElementSetsTest, PositionsAndRandomChoices) {
  test::TScriptedRandom random_;
  TRandomSource* previous = InstallRandomSource(&random_);
  TItems set(db, 8);
  for (std::int32_t n : {3, 5, 6, 3}) set.Elements().AddElement(n, true);
  // Of the two entries for 3 the first position is returned; 0 means the element is absent.
  EXPECT_EQ(set.IndexOfElement(3), 1);
  EXPECT_EQ(set.IndexOfElement(7), 0);
  // u = 0.3 draws position 2 (deleted element 5), then 0.5 draws position 3.
  random_.reals = {0.3, 0.5};
  EXPECT_EQ(set.RandomPosition(0), 3);
  TItems alone(db, 8);
  alone.Elements().AddElement(6, true);
  // The element passed in is the one to avoid; when the set holds nothing else, the result is 0.
  EXPECT_EQ(alone.RandomElement(6, false), 0);
  TItems none(db, 8);
  EXPECT_EQ(none.RandomPosition(0), 0);
  random_.reals = {0.0};
  // A draw of 0.0 picks position 1, element 3, and true takes that entry out of the set. Only the
  // drawn position goes: the second 3 stays at the end.
  EXPECT_EQ(set.RandomElement(6, true), 3);
  EXPECT_EQ(Of(set), (Elements{5, 6, 3}));
  // random_ is a local, so the earlier source must be back before it goes out of scope. The checks
  // above are all EXPECTs, which don't return early, so this line is reached even when one fails.
  InstallRandomSource(previous);
}

TEST_F(ElementSetsTest, RescheduleSpreadsTheSetOverTheTargetDays) {
  std::vector<std::int32_t> items;
  for (int i = 0; i < 10; ++i) items.push_back(AddMemorized(etItem));
  TItems set(db, 8);
  for (std::int32_t n : items) set.Elements().AddElement(n, true);
  const int first = db.Today() + 10;
  boxes.answers = {idYes};
  set.Reschedule(0, 0, static_cast<std::uint16_t>(first), static_cast<std::uint16_t>(first + 2));
  ASSERT_EQ(boxes.Count("MsgDialogYesNoCancel"), 1);
  EXPECT_EQ(boxes.LastText().find("Do you want to reschedule elements?\r\nTo period: "), 0u) << boxes.LastText();
  std::vector<int> perDay(3);
  for (std::int32_t n : items) {
    // The due day is last repetition plus interval; less the first target day it gives an index 0
    // to 2, which the ASSERTs check before it is used on perDay.
    const int day = Record(n).LastRepetition + Record(n).Interval - first;
    ASSERT_GE(day, 0);
    ASSERT_LT(day, 3);
    ++perDay[static_cast<std::size_t>(day)];
  }
  // Ten items over three days make 10 / 3 rounded up, 4 a day, and the last day takes the
  // remaining 2.
  EXPECT_EQ(perDay, (std::vector<int>{4, 4, 2}));
  // Any answer but Yes leaves the schedule alone; so does a period of zero days.
  boxes.answers = {idNo};
  // The target starts five days later, so a move made despite the No would show in the first
  // item's offset, which must still be 0.
  set.Reschedule(0, 0, static_cast<std::uint16_t>(first + 5), static_cast<std::uint16_t>(first + 6));
  EXPECT_EQ(Record(items[0]).LastRepetition + Record(items[0]).Interval - first, 0);
  // From day 5 to day 4 is 4 - 5 + 1 = 0 days, which brings up a message.
  set.Reschedule(5, 4, static_cast<std::uint16_t>(first), static_cast<std::uint16_t>(first));
  EXPECT_EQ(boxes.LastText(), "Cannot reschedule from the period of zero days");
}

TEST_F(ElementSetsTest, TheRandomTestSetIsFreedWithBranchLearning) {
  TRandomTest& test = db.RandomTestSet();
  test.set = std::make_unique<TItems>(db, bkItems);
  test.set->FillOut(DefaultBrowserParameters());
  // The set holds items 3, 4 and 6, so the count is 3 before the call and the 0 checked below
  // proves a reset.
  test.count = test.set->Count();
  test.caption = "Items";
  db.FreeBranchLearning();
  EXPECT_EQ(db.RandomTestSet().set, nullptr);
  EXPECT_EQ(db.RandomTestSet().count, 0);
  EXPECT_TRUE(db.RandomTestSet().caption.empty());
}

}  // namespace
}  // namespace qv
