// Subset processing: which elements each operation changes and how, the counts reported,
// the questions asked once for the whole list, and a run ended part way (by the progress
// box or by Cancel to "Execute done?"), which leaves the elements it did not reach as
// they were.
#include <gtest/gtest.h>

#include <filesystem>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "foundation/store_journal.h"
#include "browsing/branch_fixture.h"
#include "collection/subset_processing.h"
#include "foundation/message_boxes.h"
#include "scheduling/priority_queue.h"
#include "support/shown_progress.h"

namespace qv::test {
namespace {

// Runs ProcessSubset on short lists in a fixture-made collection, then reads back what became of
// the elements and what the run showed in message boxes and progress captions. Operation
// parameters travel through the shared SubsetOperationState(), or for priorities through an
// installed hooks object, and both must be in place before the call. The hooks live on the stack
// of the test, so each test that installs them puts nullptr back before it ends. List() fills a
// unique_ptr held by the test, which keeps the queue alive for the run and lets some tests process
// it twice.
class SubsetProcessingTest : public BranchCollectionTest {};

// Answers the run's questions from fields set beforehand and records what it was handed, so one
// class serves the priority, Mercy and "Execute done?" tests.
class TPriorityDialog final : public TSubsetProcessingHooks {
 public:
  // The call is counted before the refusal, so a cancelled dialog still shows up in asked. On
  // refusal the four references keep the caller's values.
  bool AskModifyPriorities(std::uint8_t& operation, double& change, double& minimum, double& maximum) override {
    ++asked;
    if (!ok) return false;
    operation = chosen;
    change = newChange;
    minimum = newMinimum;
    maximum = newMaximum;
    return true;
  }
  // Copies the entries at the time of the call, so the check does not depend on the queue
  // afterwards. The 7 is an arbitrary count that the reschedule test expects to find in
  // changeCounter.
  std::int32_t ShowMercyForm(TQueue& list) override {
    mercyList = Entries(&list);
    return 7;
  }
  // Keeps the order of the visits, which shows how far a run got before it was cancelled.
  void GoToElement(std::int32_t n) override { shown.push_back(n); }
  bool ok = true;
  int asked = 0;
  // The operation handed back may differ from the one requested; the priority test relies on that
  // by asking for an increase and answering with a spread.
  std::uint8_t chosen = eoSpreadPriority;
  double newChange = 100, newMinimum = 0, newMaximum = 100;
  Elements mercyList;
  Elements shown;
};

TEST_F(SubsetProcessingTest, AnEmptyListIsReportedAndChangesNothing) {
  TQueue empty;
  // This element is in the collection but not in the list. It would be dismissed if an empty list
  // were taken to mean the whole collection.
  const std::int32_t p = Add(etItem, esPending);
  ProcessSubset(db, empty, eoDismiss);
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"There are no elements to process"});
  EXPECT_EQ(Status(p), esPending);
  EXPECT_TRUE(captions.empty());  // no progress box either
}

// One list of every status and type, run through each operation; the check sees what
// became of each element.
struct TSet {
  // Element numbers, in the order the list is built except that dismissed comes before task there
  // as well; the deleted one is listed too, to show that a run passes over it.
  std::int32_t pendingItem, pendingTopic, memorized, dismissed, task, deleted;
};

// One row of the table: prepare runs once the elements exist and before the operation, check runs
// after it. A null report leaves the closing message uncompared.
struct TOperationCase {
  const char* name;
  std::uint8_t operation;
  std::function<void(SubsetProcessingTest&, const TSet&)> prepare;
  std::function<void(SubsetProcessingTest&, const TSet&)> check;
  const char* report;
};

TEST_F(SubsetProcessingTest, EachOperationChangesOnlyTheElementsItIsFor) {
  const std::vector<TOperationCase> cases = {
      {"dismiss", eoDismiss, [](SubsetProcessingTest&, const TSet&) {},
       [](SubsetProcessingTest& t, const TSet& s) {
         // Four conversions come from five live elements: the one dismissed beforehand is not
         // counted again.
         EXPECT_EQ(t.Status(s.pendingItem), esDismissed);
         EXPECT_EQ(t.Status(s.memorized), esDismissed);
         EXPECT_EQ(t.Status(s.task), esDismissed);
         EXPECT_FALSE(t.db.PendingQueue()->Contains(s.pendingItem));
       },
       "4 conversion(s) done"},
      {"memorize", eoMemorize, [](SubsetProcessingTest&, const TSet&) {},
       [](SubsetProcessingTest& t, const TSet& s) {
         EXPECT_EQ(t.Status(s.pendingItem), esMemorized);
         EXPECT_EQ(t.Status(s.dismissed), esMemorized);
         EXPECT_EQ(t.Record(s.memorized).Repetitions, 1);  // committed once, before the run
       },
       nullptr},
      {"forget", eoForget, [](SubsetProcessingTest&, const TSet&) {},
       [](SubsetProcessingTest& t, const TSet& s) {
         // The pending queue starts as item, topic, task. The memorized element ends up ahead of
         // the task, so the task was queued anew although already pending, which fits a count of 4
         // with only one status changed.
         EXPECT_EQ(t.Status(s.memorized), esPending);
         EXPECT_EQ(t.Status(s.dismissed), esDismissed);
         // Forgotten pending material comes last, in list order.
         EXPECT_EQ(Entries(t.db.PendingQueue()), (Elements{s.pendingItem, s.pendingTopic, s.memorized, s.task}));
       },
       "4 conversion(s) done"},
      {"turn item", eoMakeItem, [](SubsetProcessingTest&, const TSet&) {},
       [](SubsetProcessingTest& t, const TSet& s) {
         // Only the two topics turn into items, whatever their status, which gives the count of 2.
         // A task must keep its type.
         EXPECT_EQ(t.Record(s.pendingTopic).Type, etItem);
         EXPECT_EQ(t.Record(s.dismissed).Type, etItem);
         EXPECT_EQ(t.Record(s.task).Type, etTask);
       },
       "2 conversion(s) done"},
      {"stop ignoring", eoUndismiss, [](SubsetProcessingTest&, const TSet&) {},
       [](SubsetProcessingTest& t, const TSet& s) {
         EXPECT_EQ(t.Status(s.dismissed), esPending);
         EXPECT_EQ(Entries(t.db.PendingQueue()).back(), s.dismissed);
       },
       "1 conversion(s) done"},
      {"reset repetition history", eoResetHistory,
       [](SubsetProcessingTest& t, const TSet& s) { ASSERT_NE(t.Record(s.memorized).HistoryHead, 0); },
       [](SubsetProcessingTest& t, const TSet& s) {
         // The prepare step asserts that a history exists, so a zero head here proves it was
         // removed. Losing the history must not cost the element its memorized status.
         EXPECT_EQ(t.Record(s.memorized).HistoryHead, 0);
         EXPECT_EQ(t.Status(s.memorized), esMemorized);
       },
       nullptr},
      {"position ordinals", eoPositionOrdinal, [](SubsetProcessingTest&, const TSet&) {},
       [](SubsetProcessingTest& t, const TSet& s) {
         // The expected ordinal is the element's own number, not its place in the list.
         for (std::int32_t n : {s.pendingItem, s.memorized, s.task}) EXPECT_EQ(t.Ordinal(n), n);
       },
       nullptr},
      {"pending ordinals", eoPendingOrdinal,
       [](SubsetProcessingTest& t, const TSet& s) {
         // The same odd value goes into each live element, so an ordinal the run left alone can be
         // told from one it wrote.
         for (std::int32_t n : {s.pendingItem, s.pendingTopic, s.memorized, s.dismissed, s.task}) t.db.SetOrdinal(n, 500);
       },
       [](SubsetProcessingTest& t, const TSet& s) {
         // Ordinals come from places in the pending queue, not in the list: the task is fifth in
         // the list but third in the queue, so it gets 3.
         EXPECT_EQ(t.Ordinal(s.pendingItem), 1);
         EXPECT_EQ(t.Ordinal(s.pendingTopic), 2);
         EXPECT_EQ(t.Ordinal(s.task), 3);
         // Not in the pending queue: as they were.
         EXPECT_EQ(t.Ordinal(s.memorized), 500);
         EXPECT_EQ(t.Ordinal(s.dismissed), 500);
       },
       "3 conversion(s) done"},
      {"topic A-Factors", eoSetAFactor, [](SubsetProcessingTest&, const TSet&) { SubsetOperationState().aFactor = 2.5; },
       [](SubsetProcessingTest& t, const TSet& s) {
         // The record holds the A-Factor in thousandths, so 2.5 is stored as 2500. Topics take it
         // even when dismissed; items and tasks do not.
         EXPECT_EQ(t.Record(s.pendingTopic).AFactor, 2500);
         EXPECT_EQ(t.Record(s.dismissed).AFactor, 2500);
         EXPECT_NE(t.Record(s.pendingItem).AFactor, 2500);
         EXPECT_NE(t.Record(s.task).AFactor, 2500);
       },
       "2 conversion(s) done"},
      {"final drill", eoAddToDrill, [](SubsetProcessingTest&, const TSet&) {},
       [](SubsetProcessingTest& t, const TSet& s) {
         // The memorized element leads because it was put in the drill before the run; the others
         // follow in list order. It still counts, which makes 5 conversions for 4 additions.
         EXPECT_EQ(Entries(t.db.DrillQueue()),
                   (Elements{s.memorized, s.pendingItem, s.pendingTopic, s.dismissed, s.task}));
       },
       "5 conversion(s) done"},
      {"forgetting index", eoSetForgettingIndex, [](SubsetProcessingTest&, const TSet&) { SubsetOperationState().forgettingIndex = 17; },
       [](SubsetProcessingTest& t, const TSet& s) {
         for (std::int32_t n : {s.pendingItem, s.memorized, s.dismissed, s.task})
           EXPECT_EQ(t.Record(n).ForgettingIndex, 17);
       },
       "5 conversion(s) done"},
  };
  for (const TOperationCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case on a collection of its own: the element marked deleted above by writing its
    // record is still counted by the header, which a reopen would find damaged.
    TearDown();
    // Folder and .Kno file both go while the fixture is torn down, so SetUp finds nothing left of
    // the previous case.
    std::filesystem::remove_all(home.File("study"));
    std::filesystem::remove(home.File("study.Kno"));
    SetUp();
    TSet s{};
    s.pendingItem = Add(etItem, esPending);
    s.pendingTopic = Add(etTopic, esPending);
    s.memorized = AddMemorized(etItem);
    s.dismissed = Add(etTopic, esDismissed);
    s.task = Add(etTask, esPending);
    s.deleted = Add(etItem, esDeleted);
    // Emptied first, so that the order expected by the final drill case depends only on the one
    // element added next.
    db.DrillQueue()->Clear(false);
    db.DrillQueue()->AddElement(s.memorized, false);  // already there: not added twice
    c.prepare(*this, s);
    // Taken after prepare, so that a difference found later can only come from the run.
    const TItemInfo deletedBefore = Record(s.deleted);
    // The state is shared between the cases, so the counter must not carry over a number from the
    // one before.
    SubsetOperationState().changeCounter = 0;
    // Captions and boxes are cleared so that the first caption and the last text read below belong
    // to this case.
    captions.clear();
    std::unique_ptr<TQueue> list;
    boxes.shown.clear();
    ProcessSubset(db, *List({s.pendingItem, s.pendingTopic, s.memorized, s.dismissed, s.task, s.deleted}, list),
                  c.operation);
    c.check(*this, s);
    const TItemInfo deletedAfter = Record(s.deleted);
    // The whole record is compared byte by byte, so a change to any field of the deleted element
    // fails, not just one to its status.
    EXPECT_EQ(std::memcmp(&deletedBefore, &deletedAfter, sizeof(TItemInfo)), 0);
    // The list has six entries; the deleted one is not counted as visited.
    EXPECT_EQ(SubsetOperationState().visited, 5);
    if (c.report) { EXPECT_EQ(boxes.LastText(), c.report); }
    EXPECT_EQ(captions.at(0), OperationVerb(c.operation) + " elements in the selected node");
  }
}

TEST_F(SubsetProcessingTest, SpreadOrdinalsFollowTheListOverTheRangeAsked) {
  Elements elements;
  for (int i = 0; i < 4; ++i) elements.push_back(Add(etTopic, esPending));
  std::unique_ptr<TQueue> list;
  boxes.inputs = {"0-4"};
  ProcessSubset(db, *List({elements[2], elements[0], elements[3], elements[1]}, list), eoSpreadOrdinals);
  // The range offered runs from 1 to the number of elements in the list.
  EXPECT_EQ(boxes.proposals, std::vector<std::string>{"1-4"});
  // Four elements over 0-4 give a step of (4 - 0) / 4 = 1, so the ordinals are 0, 1, 2, 3 and the
  // upper end is not reached. The list order decides, not the element numbers.
  EXPECT_EQ(Ordinal(elements[2]), 0);
  EXPECT_EQ(Ordinal(elements[0]), 1);
  EXPECT_EQ(Ordinal(elements[3]), 2);
  EXPECT_EQ(Ordinal(elements[1]), 3);

  // A cancelled range runs nothing.
  boxes.inputs = {"\x1b"};
  // Without clearing, the report of the first run would be counted below and hide whether the
  // cancelled run reported anything.
  boxes.shown.clear();
  ProcessSubset(db, *list, eoSpreadOrdinals);
  EXPECT_EQ(Ordinal(elements[1]), 3);
  EXPECT_EQ(boxes.Count("MsgDialogInformation"), 0);
}

TEST_F(SubsetProcessingTest, NumberedTitlesCountInProcessingOrder) {
  const std::int32_t a = Add(etTopic, esPending);
  const std::int32_t b = Add(etTopic, esPending);
  const std::int32_t c = Add(etTopic, esPending);
  SubsetOperationState().title = "Geography";
  std::unique_ptr<TQueue> list;
  // The list order c, a, b differs from the order of creation, so numbering by element number
  // would fail the checks.
  ProcessSubset(db, *List({c, a, b}, list), eoSetTitle);
  EXPECT_EQ(Title(c), "[1] Geography");
  EXPECT_EQ(Title(a), "[2] Geography");
  EXPECT_EQ(Title(b), "[3] Geography");
  EXPECT_EQ(boxes.LastText(), "3 conversion(s) done");
}

TEST_F(SubsetProcessingTest, NumberingShowsEachThirdTitleWithAllItsLetters) {
  const std::int32_t a = Add(etTopic, esPending);
  const std::int32_t b = Add(etTopic, esPending);
  const std::int32_t c = Add(etTopic, esPending);
  db.SetTitleText(c, u"Łódź 東京");  // letters the Windows code page lacks
  SubsetOperationState().title = "Cities";
  std::unique_ptr<TQueue> list;
  // Has to exist before the run, since it collects the progress texts while they are being shown.
  test::TShownProgressTexts shown;
  // c stands third on purpose: that is the place where numbering shows a title. The text expected
  // is the old title, so it must be shown before the new one is written.
  ProcessSubset(db, *List({a, b, c}, list), eoSetTitle);
  // The third element's title as it was when it came up.
  EXPECT_TRUE(shown.Showed(" Łódź 東京")) << ::testing::PrintToString(shown.texts);
  EXPECT_EQ(Title(c), "[3] Cities");
}

TEST_F(SubsetProcessingTest, BlendedOrdinalsMixListAndSubsetPositions) {
  const std::int32_t a = Add(etTopic, esPending);
  const std::int32_t b = Add(etTopic, esPending);
  const std::int32_t c = Add(etTopic, esPending);
  TSubsetOperationState& s = SubsetOperationState();
  s.blendWeight = 0.5;
  // The state owns this queue and the run frees it, so a further blend would need a new one.
  s.blendSubset = std::make_unique<TQueue>();
  // The subset order is c, a, so c has place 1 and a has place 2, the reverse of their order in
  // the list.
  s.blendSubset->AddElement(c, true);
  s.blendSubset->AddElement(a, true);
  std::unique_ptr<TQueue> list;
  ProcessSubset(db, *List({a, b, c}, list), eoBlendOrdinals);
  EXPECT_EQ(Ordinal(a), 1.5);  // 0.5 x 1 + 0.5 x 2
  // b is second in the list and takes place 3 in a subset of two: 0.5 x 2 + 0.5 x 3 = 2.5.
  EXPECT_EQ(Ordinal(b), 2.5);  // absent: the subset's size + 1
  // Third in the list and first in the subset: 0.5 x 3 + 0.5 x 1 = 2.
  EXPECT_EQ(Ordinal(c), 2.0);
  EXPECT_EQ(s.blendSubset, nullptr);  // freed after the run
}

TEST_F(SubsetProcessingTest, AMoveSkipsTheTargetAndItsAncestors) {
  const std::int32_t folder = Add(etTopic, esDismissed);
  const std::int32_t target = Add(etTopic, esDismissed, folder);
  const std::int32_t x = Add(etTopic, esPending);
  const std::int32_t y = Add(etItem, esPending);
  SubsetOperationState().target = target;
  std::unique_ptr<TQueue> list;
  // The list holds the root, the folder and the target itself. Putting any of these under the
  // target would make a loop in the tree, so only x and y may move.
  ProcessSubset(db, *List({1, folder, x, target, y}, list), eoMove);
  EXPECT_EQ(db.GetParent(x), target);
  EXPECT_EQ(db.GetParent(y), target);
  EXPECT_EQ(db.GetParent(folder), 1);
  EXPECT_EQ(db.GetParent(target), folder);
  EXPECT_EQ(boxes.LastText(), "2 element(s) moved");
}

TEST_F(SubsetProcessingTest, ProgressCancelLeavesTheElementsNotReachedAsTheyWere) {
  Elements elements;
  for (int i = 0; i < 8; ++i) elements.push_back(Add(etItem, esPending));
  // The third poll follows the third element, so indices 0 to 2 are already dismissed when the run
  // stops.
  cancelAtPoll = 3;  // the box is polled after each element
  std::unique_ptr<TQueue> list;
  ProcessSubset(db, *List(elements, list), eoDismiss);
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Status(elements[i]), i < 3 ? esDismissed : esPending);
  }
  // The five elements not reached keep their order in the queue as well as their status.
  EXPECT_EQ(Entries(db.PendingQueue()), Elements(elements.begin() + 3, elements.end()));
  EXPECT_EQ(boxes.LastText(), "3 conversion(s) done");
  // A run that is cut short must still clear the batch flag, or it would stay set for whatever
  // comes next.
  EXPECT_FALSE(SubsetBatchFlag());
}

TEST_F(SubsetProcessingTest, CancelToExecuteDoneStopsTheRunAfterThatElement) {
  TPriorityDialog hooks;
  InstallSubsetProcessingHooks(&hooks);
  const std::int32_t a = Add(etTopic, esPending);
  const std::int32_t b = Add(etTopic, esPending);
  const std::int32_t c = Add(etTopic, esPending);
  const std::int32_t d = Add(etTopic, esPending);
  // Answers are used up in order: Yes deletes a, No keeps b, Cancel keeps c and ends the run
  // before d.
  boxes.answers = {idYes, idNo, idCancel};
  std::unique_ptr<TQueue> list;
  ProcessSubset(db, *List({a, b, c, d}, list), eoExecuteDone);
  InstallSubsetProcessingHooks(nullptr);
  EXPECT_TRUE(db.IsDeleted(a));  // Yes: a childless element goes with its node
  EXPECT_FALSE(db.IsDeleted(b));
  EXPECT_FALSE(db.IsDeleted(c));
  EXPECT_FALSE(db.IsDeleted(d));
  EXPECT_EQ(boxes.Count("MsgDialogYesNoCancel"), 3);  // d was never asked about
  // c appears here although its question was cancelled, because an element is brought up before
  // the question about it is asked.
  EXPECT_EQ(hooks.shown, (Elements{a, b, c}));
  EXPECT_EQ(boxes.shown.at(0).text, "Execute done?\r\nElement #" + std::to_string(a));
}

TEST_F(SubsetProcessingTest, PrioritiesFollowTheDialogOrStayWhenItIsCancelled) {
  TPriorityDialog dialog;
  InstallSubsetProcessingHooks(&dialog);
  Elements elements;
  for (int i = 0; i < 5; ++i) elements.push_back(Add(etTopic, esPending));
  for (std::int32_t n : elements) SetPriority(n, 100);
  const std::int32_t first = elements[0], second = elements[1], third = elements[2];
  std::unique_ptr<TQueue> list;

  dialog.ok = false;
  const double before = GetPriority(first);
  // The dialog refuses, so neither the priority may change nor a progress box open.
  ProcessSubset(db, *List({first, second, third}, list), eoSpreadPriority);
  EXPECT_EQ(GetPriority(first), before);
  EXPECT_TRUE(captions.empty());

  dialog.ok = true;
  ProcessSubset(db, *list, eoIncreasePriority);  // the dialog's choice wins: spread 0..100
  // One question for each run, the refused one included, and not one for each of the three
  // elements.
  EXPECT_EQ(dialog.asked, 2);
  EXPECT_LT(GetPriority(first), GetPriority(second));
  EXPECT_LT(GetPriority(second), GetPriority(third));
  EXPECT_EQ(GetPriority(first), 0);
  InstallSubsetProcessingHooks(nullptr);
}

// The priorities of a list change together: each element ends where its own priority and
// the dialog's numbers put it, however many others of the list move past it during the run
// (so an Increase never lowers one), and each element moved counts as a conversion.
TEST_F(SubsetProcessingTest, PriorityChangesPutEachElementAtItsOwnPlace) {
  TPriorityDialog dialog;
  InstallSubsetProcessingHooks(&dialog);
  Elements topics;
  // With the root in front the queue has 43 places, numbered 0 to 42, so one place is worth 100 /
  // 42, about 2.4 percent.
  for (int i = 0; i < 42; ++i) topics.push_back(Add(etTopic, esPending));
  // The queue: the root (a dismissed topic), then the topics in their order.
  const double position = 100.0 / 42;
  Elements tree{1};
  tree.insert(tree.end(), topics.begin(), topics.end());
  // These hold places 1 to 10. Doubling sends them to places 2, 4, up to 20, which are whole
  // places, so half a place is tolerance enough.
  const Elements top(topics.begin(), topics.begin() + 10);
  const Elements bottom(topics.end() - 10, topics.end());
  using TExpected = std::function<void(double before, double after, std::size_t index)>;
  const TExpected unchanged = [](double before, double after, std::size_t) { EXPECT_DOUBLE_EQ(after, before); };
  struct TCase {
    const char* name;
    std::uint8_t operation;
    // The change is a percentage of the element's present priority: 200 doubles the number, 90
    // takes it to nine tenths. A smaller number is a higher priority, so an increase lowers it.
    double change, minimum, maximum;
    Elements list;
    TExpected expected;
    const char* report;
  } cases[] = {
      {"increase of the whole tree", eoIncreasePriority, 90, 0, 100, tree, unchanged, "0 conversion(s) done"},
      {"decrease of the highest", eoDecreasePriority, 200, 0, 100, top,
       [&](double before, double after, std::size_t) { EXPECT_NEAR(after, 2 * before, position / 2); },
       "10 conversion(s) done"},
      {"increase of the lowest", eoIncreasePriority, 90, 0, 100, bottom,
       [&](double before, double after, std::size_t) {
         // The last topic goes from 100 to about 90. The targets fall between places, hence a
         // tolerance of one and a half.
         EXPECT_LT(after, before);
         EXPECT_NEAR(after, before * 0.9, 1.5 * position);
       },
       "10 conversion(s) done"},
      {"spread of the highest", eoSpreadPriority, 100, 50, 100, top,
       [&](double, double after, std::size_t index) { EXPECT_NEAR(after, 50 + index * 50.0 / 9, position / 2); },
       "10 conversion(s) done"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Sending each topic to the end in turn restores the original order, so that each case starts
    // from the same queue.
    for (std::int32_t n : topics) SetPriority(n, 100);
    std::vector<double> before;
    // Read before the run, because the expected places are worked out from the priorities the
    // elements had then.
    for (std::int32_t n : c.list) before.push_back(GetPriority(n));
    dialog.chosen = c.operation;
    dialog.newChange = c.change;
    dialog.newMinimum = c.minimum;
    dialog.newMaximum = c.maximum;
    std::unique_ptr<TQueue> list;
    ProcessSubset(db, *List(c.list, list), c.operation);
    for (std::size_t i = 0; i < c.list.size(); ++i) {
      SCOPED_TRACE(i);
      // The index serves the spread case, which aims at 50 + i x 50 / 9: 50 for the first element
      // and 100 for the tenth.
      c.expected(before[i], GetPriority(c.list[i]), i);
    }
    EXPECT_EQ(boxes.LastText(), c.report);
    // The queue on disk is the one the priorities were read from.
    EXPECT_EQ(Entries(TQueue(PriorityQueueFile(db), false, true)), Entries(CollectionPriorityQueue()));
  }
  InstallSubsetProcessingHooks(nullptr);
}

// A branch of dismissed folders and topics: the folders keep their places but count in the
// sequence, so the topics take the places the whole subset's step gives them.
TEST_F(SubsetProcessingTest, SpreadCountsDismissedElementsInTheSequence) {
  TPriorityDialog dialog;
  dialog.newMinimum = 20;
  dialog.newMaximum = 60;
  InstallSubsetProcessingHooks(&dialog);
  // A long queue, so that a percent lands within half a percent of where it was aimed.
  for (int i = 0; i < 200; ++i) Add(etTopic, esPending);
  Elements branch, topics, folders;
  for (int i = 0; i < 3; ++i) {
    folders.push_back(Add(etTopic, esDismissed));
    topics.push_back(Add(etTopic, esPending));
    branch.push_back(folders.back());
    branch.push_back(topics.back());
  }
  // Puts the branch at the end of the queue in list order, folders included, well behind the
  // places the topics are going to.
  for (std::int32_t n : branch) SetPriority(n, 100);
  std::vector<double> before;
  for (std::int32_t n : folders) before.push_back(GetPriority(n));
  std::unique_ptr<TQueue> list;
  ProcessSubset(db, *List(branch, list), eoSpreadPriority);
  InstallSubsetProcessingHooks(nullptr);
  // The first place is 0 and the last is 100, so the divisor is one less than the count.
  const double position = 100.0 / (CollectionPriorityQueue()->Count() - 1);
  // Six elements from 20 to 60 give a step of 40 / 5 = 8. The folders use up 20, 36 and 52, which
  // leaves 28, 44 and 60 for the topics.
  EXPECT_NEAR(GetPriority(topics[0]), 28, 2 * position);
  EXPECT_NEAR(GetPriority(topics[1]), 44, 2 * position);
  EXPECT_NEAR(GetPriority(topics[2]), 60, 2 * position);
  // Topics that move ahead push the folders back: the first folder has all three topics behind it
  // and slips by three places, which four places of tolerance cover.
  for (std::size_t i = 0; i < folders.size(); ++i) EXPECT_NEAR(GetPriority(folders[i]), before[i], 4 * position);
}

TEST_F(SubsetProcessingTest, RescheduleHandsTheListToMercy) {
  TPriorityDialog hooks;
  InstallSubsetProcessingHooks(&hooks);
  const std::int32_t a = AddMemorized(etItem);
  const std::int32_t b = AddMemorized(etTopic);
  std::unique_ptr<TQueue> list;
  // b is listed before a, so the check also shows that the form gets the list in its own order.
  ProcessSubset(db, *List({b, a}, list), eoReschedule);
  InstallSubsetProcessingHooks(nullptr);
  EXPECT_EQ(hooks.mercyList, (Elements{b, a}));
  EXPECT_EQ(SubsetOperationState().changeCounter, 7);
  EXPECT_TRUE(captions.empty());
}

TEST_F(SubsetProcessingTest, StatisticsReportTheSubset) {
  std::vector<std::int32_t> topics;
  // Postpones of 1, 2 and 3 give the average of 2 and the total of 6 expected in the report.
  for (int postpones = 1; postpones <= 3; ++postpones) {
    const std::int32_t n = Add(etTopic, esDismissed);
    TItemInfo record = Record(n);
    record.Postpones = static_cast<std::uint8_t>(postpones);
    {
      TStoreOperation operation;
      db.WriteElementData(n, record);
    }
    topics.push_back(n);
  }
  // Listed with the topics, yet the report must still say 3 elements.
  const std::int32_t deleted = Add(etItem, esDeleted);
  topics.push_back(deleted);
  boxes.answers = {idYes};  // skip text sizes
  std::unique_ptr<TQueue> list;
  ProcessSubset(db, *List(topics, list), eoStatistics);
  EXPECT_EQ(boxes.shown.at(0).text, "Skip text size statistics?\r\nThis can speed up this operation 20 times");
  const std::string report = boxes.LastText();
  // The line breaks on both sides make the whole line match, so "Topics: 3" cannot be found inside
  // "Topics: 30" or at the end of a longer label.
  for (const char* line : {"\r\nElements: 3\r\n", "\r\nTopics: 3\r\n", "\r\nDismissed: 3\r\n",
                           "\r\nAverage topic postpones: 2\r\n", "\r\nTotal postpones: 0 + 6\r\n",
                           "\r\nItem Repetitions: -\r\n", "\r\nMeasured forgetting index: -\r\n"})
    EXPECT_NE(report.find(line), std::string::npos) << line << "\n" << report;
  // With no items in the subset the line is left out, not printed with a dash.
  EXPECT_EQ(report.find("Average item postpones"), std::string::npos);
  // Without text sizes the report ends with the retention.
  EXPECT_EQ(report.substr(report.rfind("\r\n") + 2), "RETENTION: -");
}

// The question about text sizes is a Yes/No question: Yes skips them, No collects them
// (Esc answers as No does).
TEST_F(SubsetProcessingTest, StatisticsAskYesOrNoAboutTextSizes) {
  const std::int32_t topic = Add(etTopic, esMemorized);
  struct TCase {
    int answer;
    bool textSizes;
  };
  for (const TCase& c : {TCase{idYes, false}, TCase{idNo, true}}) {
    SCOPED_TRACE(c.answer);
    boxes.shown.clear();
    boxes.answers = {c.answer};
    std::unique_ptr<TQueue> list;
    ProcessSubset(db, *List({topic}, list), eoStatistics);
    // The question and the report must be two separate boxes; with only one, the last text would
    // be the question itself.
    ASSERT_GE(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown.at(0).kind, "MsgDialogYesNo");
    const std::string report = boxes.LastText();
    // Compares the text after the last line break. It is the retention line when sizes are
    // skipped, and something else when they are collected and add to the report.
    EXPECT_EQ(report.substr(report.rfind("\r\n") + 2) == "RETENTION: -", !c.textSizes) << report;
  }
}

}  // namespace
}  // namespace qv::test
