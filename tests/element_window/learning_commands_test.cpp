// The learning commands on the displayed element, on a real collection: Remember, Forget,
// Reschedule, Execute repetition, Later today, Add to drill, Dismiss, the leech decisions
// and the branch question.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <set>
#include <string>

#include "foundation/store_journal.h"
#include "foundation/random_source.h"
#include "scheduling/optimization_record.h"
#include "foundation/access_mode.h"
#include "element_window/elcommands_fixture.h"
#include "foundation/cp1252.h"
#include "collection/collection_options.h"
#include "collection/commits.h"
#include "platform/ini_file.h"
#include "scheduling/item_repetition.h"

namespace qv {
namespace {

using test::ElementCommandsTest;

class LearningCommandsTest : public ElementCommandsTest {
 public:
  // A memorized item that the leech filter selects (five lapses, a short interval).
  std::int32_t AddLeech() {
    const std::int32_t n = AddItem(u"leech?");
    Memorize(n);
    TItemInfo r = Record(n);
    r.Lapses = 5;
    TStoreOperation operation;
    db.WriteElementData(n, r);
    return n;
  }
  std::string Title(std::int32_t n) { return WideToCp1252(db.GetTitleText(n)); }
};

TEST_F(LearningCommandsTest, RememberOnMemorizedItemStartsAfreshWithTheChosenInterval) {
  const std::int32_t n = AddItem(u"q");
  Memorize(n);
  GoToDay(3);
  window->GoToElement(n);
  intervalAnswer = 7;
  window->MIRememberClick();
  ASSERT_EQ(ranges.size(), 1u);
  EXPECT_EQ(ranges[0], std::make_pair(1, 730));
  const TItemInfo r = Record(n);
  EXPECT_EQ(r.Status, esMemorized);
  EXPECT_EQ(r.Interval, 7);
  EXPECT_EQ(r.LastRepetition, 3);
  EXPECT_EQ(db.Schedule()->GetElement(n), 10);
}

// Remember forgets a memorized item before memorizing it: the interval it proposes is
// that of a fresh item, not the one the item's old learning data would give.
TEST_F(LearningCommandsTest, RememberProposesTheIntervalOfAFreshItem) {
  const std::int32_t fresh = AddItem(u"fresh");
  db.PendingQueue()->AddElement(fresh, false);
  const std::int32_t n = AddItem(u"q");
  Memorize(n);
  GoToDay(8);
  TItemOptimizationData old;
  db.ComputeRepetitionResults(n, 4, false, old);
  window->GoToElement(fresh);
  window->MIRememberClick();  // cancelled
  window->GoToElement(n);
  window->MIRememberClick();  // cancelled
  ASSERT_EQ(proposals.size(), 2u);
  EXPECT_NE(proposals[1], old.NewInterval);
  EXPECT_EQ(proposals[1], proposals[0]);
  EXPECT_EQ(Record(n).Status, esMemorized);
}

TEST_F(LearningCommandsTest, CancelledRememberLeavesMemorizedItemUntouched) {
  const std::int32_t n = AddItem(u"q");
  Memorize(n);
  GoToDay(3);
  window->GoToElement(n);
  const TItemInfo before = Record(n);
  window->MIRememberClick();  // the interval dialog is cancelled
  const TItemInfo after = Record(n);
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
  EXPECT_EQ(PositionIn(db.PendingQueue(), n), 0);
}

TEST_F(LearningCommandsTest, RememberButtonMemorizesPendingElementWithoutAsking) {
  const std::int32_t n = AddTopic();
  db.PendingQueue()->AddElement(n, false);
  window->GoToElement(n);
  window->CommitClick();
  EXPECT_TRUE(proposals.empty());
  EXPECT_EQ(Record(n).Status, esMemorized);
  EXPECT_EQ(PositionIn(db.PendingQueue(), n), 0);
}

TEST_F(LearningCommandsTest, ForgetAsksForMemorizedElementsOnly) {
  struct Case {
    bool memorized;
    int answer;
    TElementStatus expected;
    int questions;
  };
  for (const Case& c : {Case{true, idYes, esPending, 1}, Case{true, idNo, esMemorized, 1},
                        Case{false, idYes, esPending, 0}}) {
    const std::int32_t n = AddItem(u"q");
    if (c.memorized)
      Memorize(n);
    else
      ASSERT_TRUE(db.DismissElement(n));
    window->GoToElement(n);
    boxes.shown.clear();
    boxes.answers = {c.answer};
    window->ResetButtonClick();
    EXPECT_EQ(Record(n).Status, c.expected) << c.memorized << c.answer;
    EXPECT_EQ(boxes.Count("MsgDialogYesNoCancel"), c.questions);
    if (c.questions == 1) { EXPECT_EQ(boxes.shown[0].text, "Forget this element?\r\n\r\n" + db.DescribeElement(n)); }
    // A forgotten element waits at the end of the pending queue.
    TQueue* pending = db.PendingQueue();
    EXPECT_EQ(PositionIn(pending, n), c.expected == esPending ? pending->Count() : 0);
  }
}

TEST_F(LearningCommandsTest, ForgetFromTheMenuPlacesElementAtTheChosenPendingPosition) {
  const std::int32_t a = AddTopic();
  const std::int32_t b = AddTopic();
  db.PendingQueue()->AddElement(a, false);
  db.PendingQueue()->AddElement(b, false);
  const std::int32_t n = AddItem(u"q");
  Memorize(n);
  window->GoToElement(n);
  boxes.answers = {idYes};
  positionAnswer = 1;
  window->MIResetClick();
  EXPECT_EQ(Record(n).Status, esPending);
  EXPECT_EQ(db.PendingQueue()->GetPosition(n), 1);
}

// Each learning command is one store operation: a power loss in its middle leaves the
// element as it was before it or as it is after it (Remember on a memorized element
// forgets and memorizes it, Forget of a dismissed element writes its status and queues).
TEST_F(LearningCommandsTest, EachLearningCommandWritesInOneStoreOperation) {
  struct Case {
    const char* name;
    std::function<std::int32_t()> prepare;  // the element the command acts on
    std::function<void()> command;
  };
  auto memorizedItem = [this] {
    const std::int32_t n = AddItem(u"q");
    Memorize(n);
    return n;
  };
  auto dismissedItem = [this] {
    const std::int32_t n = AddItem(u"q");
    EXPECT_TRUE(db.DismissElement(n));
    return n;
  };
  auto pendingItem = [this] {
    const std::int32_t n = AddItem(u"q");
    db.PendingQueue()->AddElement(n, false);
    return n;
  };
  const Case cases[] = {
      {"Remember button, memorized", memorizedItem, [this] { window->CommitClick(); }},
      {"Remember menu, memorized", memorizedItem, [this] { window->MIRememberClick(); }},
      {"Forget menu, dismissed", dismissedItem, [this] { window->MIResetClick(); }},
      {"Forget button, dismissed", dismissedItem, [this] { window->ResetButtonClick(); }},
      {"Dismiss, pending", pendingItem, [this] { window->MIDismissClick(); }},
      {"Reschedule, memorized", memorizedItem, [this] { window->MIJumpIntervalClick(); }},
      {"Execute repetition, topic", [this] {
         const std::int32_t n = AddTopic();
         Memorize(n);
         return n;
       }, [this] { window->MIForceRepetitionClick(); }},
      {"Postponed leech", [this] { return AddLeech(); }, [this] { window->HandleLeechPostpone(false); }},
      {"Forgotten leech", [this] { return AddLeech(); }, [this] { window->HandleLeechForget(false); }},
  };
  for (const Case& c : cases) {
    const std::int32_t n = c.prepare();
    window->GoToElement(n);
    GoToDay(db.Today() + 1);
    intervalAnswer = 5;
    positionAnswer = 1;
    boxes.answers = {idYes, idYes};
    std::set<std::uint64_t> operations;
    InstallStoreWriteProbe([&](std::int64_t) {
      if (const std::uint64_t serial = StoreOperationSerial()) operations.insert(serial);
    });
    c.command();
    InstallStoreWriteProbe(nullptr);
    EXPECT_EQ(operations.size(), 1u) << c.name;
  }
}

TEST_F(LearningCommandsTest, RescheduleProposesTheDueDayAndAdjustsTopicAFactor) {
  const std::int32_t n = AddTopic();
  Memorize(n);  // due on day 2
  window->GoToElement(n);
  const std::uint16_t aFactor = Record(n).AFactor;
  intervalAnswer = 30;
  window->MIJumpIntervalClick();
  ASSERT_EQ(proposals.size(), 1u);
  EXPECT_EQ(proposals[0], 1);
  EXPECT_EQ(ranges[0], std::make_pair(1, 10000));
  EXPECT_EQ(NextRepetitionDay(n), 31);
  EXPECT_EQ(db.Schedule()->GetElement(n), 31);
  EXPECT_GT(Record(n).AFactor, aFactor);  // a longer interval raises it
}

// An element not yet memorized is offered the first interval, spread around it (by 0.7 of
// it either way), so that elements rescheduled together do not all fall on one day.
TEST_F(LearningCommandsTest, RescheduleOfAPendingElementProposesTheFirstIntervalSpread) {
  const std::int32_t n = AddTopic();
  ASSERT_EQ(Record(n).Status, esPending);
  window->GoToElement(n);
  // A first interval of 10 days, in the record and in the working copy made from it.
  db.OptimizationRecord().OFMatrix[0][0] = 10000;
  if (TOptimizationRecord* working = WorkingOptimizationRecord()) working->OFMatrix[0][0] = 10000;
  const double first = 10;
  intervalAnswer.reset();
  // Spread draws from the program's generator, here a fixed but varied sequence.
  struct TSequence final : TRandomSource {
    int Random(int range) override { return range > 0 ? static_cast<int>(next() % static_cast<unsigned>(range)) : 0; }
    double RandomReal() override { return static_cast<double>(next() % 1000) / 1000; }
    std::minstd_rand next{7};
  } sequence;
  TRandomSource* const previous = InstallRandomSource(&sequence);
  for (int i = 0; i < 40; ++i) window->MIJumpIntervalClick();
  InstallRandomSource(previous);
  ASSERT_EQ(proposals.size(), 40u);
  const auto [low, high] = std::minmax_element(proposals.begin(), proposals.end());
  EXPECT_GE(*low, std::max(1.0, std::floor(first * 0.3)));
  EXPECT_LE(*high, std::ceil(first * 1.7));
  EXPECT_NE(*low, *high) << "every proposal was " << *low;
}

TEST_F(LearningCommandsTest, ExecuteRepetitionOfElementRepeatedTodayActsAsReschedule) {
  const std::int32_t n = AddTopic();
  Memorize(n);
  window->GoToElement(n);
  intervalAnswer = 5;
  window->MIForceRepetitionClick();
  EXPECT_EQ(ranges.back(), std::make_pair(1, 10000));
  EXPECT_EQ(NextRepetitionDay(n), 6);

  // Another day: a repetition today with the chosen interval.
  GoToDay(3);
  const std::size_t history = HistoryRecords();
  window->MIForceRepetitionClick();
  EXPECT_EQ(ranges.back(), std::make_pair(1, 730));
  const TItemInfo r = Record(n);
  EXPECT_EQ(r.LastRepetition, 3);
  EXPECT_EQ(r.Interval, 5);
  EXPECT_EQ(HistoryRecords(), history + 1);
}

TEST_F(LearningCommandsTest, LaterTodayInformsForElementReviewedToday) {
  const std::int32_t n = AddItem(u"q");
  Memorize(n);
  window->GoToElement(n);
  window->MILaterTodayClick();
  EXPECT_EQ(boxes.LastText(), "Element has been reviewed already\r\nUse Ctrl+Shift+D instead (Add to Drill)");
  EXPECT_EQ(NextRepetitionDay(n), 2);
}

TEST_F(LearningCommandsTest, LaterTodayMakesElementDueTodayAndShiftsIt) {
  const std::int32_t due = AddItem(u"due");
  Memorize(due);  // due on day 2
  const std::int32_t n = AddItem(u"later");
  ASSERT_TRUE(db.CommitElement(n, 10, false));
  db.CutDrills();
  GoToDay(3);
  ASSERT_EQ(PositionIn(db.OutstandingQueue(), n), 0);
  window->GoToElement(n);
  boxes.inputs = {"1"};
  window->MILaterTodayClick();
  EXPECT_EQ(NextRepetitionDay(n), 3);
  EXPECT_EQ(db.OutstandingQueue()->GetPosition(n), 1);
  EXPECT_EQ(db.OutstandingQueue()->GetPosition(due), 2);
}

// Later today on an outstanding element shifts it and then starts learning, whether a
// repetition was shown or the element was only browsed; a cancelled shift ends there.
TEST_F(LearningCommandsTest, LaterTodayOnAnOutstandingElementShiftsItAndStartsLearning) {
  const std::int32_t a = AddItem(u"a");
  const std::int32_t b = AddItem(u"b");
  Memorize(a);
  Memorize(b);
  GoToDay(2);
  ASSERT_EQ(db.OutstandingQueue()->GetPosition(a), 1);
  window->GoToElement(a);
  boxes.inputs = {"\x1b"};
  window->MILaterTodayClick();
  EXPECT_EQ(window->LearningMode(), 0);
  EXPECT_EQ(db.OutstandingQueue()->GetPosition(a), 1);
  boxes.inputs = {"2"};
  window->MILaterTodayClick();
  EXPECT_EQ(db.OutstandingQueue()->GetPosition(a), 2);
  EXPECT_EQ(window->LearningMode(), 1);
  EXPECT_EQ(window->DisplayedElement(), b);
  EXPECT_EQ(window->ElementMode(), emQuestion);
}

// A topic under review ("Next Repetition" shown) is reviewed by a learning command before
// the command acts: the review is committed, not dropped. Later today puts it off instead.
TEST_F(LearningCommandsTest, LearningCommandsCommitATopicUnderReview) {
  struct Case {
    const char* name;
    std::function<void()> command;
    bool reviewed;
  };
  const Case cases[] = {
      {"Reschedule", [this] { window->MIJumpIntervalClick(); }, true},
      {"Increase priority", [this] { window->MIIncreasePriorityClick(); }, true},
      {"Modify priority", [this] { window->MIModifyPriorityClick(); }, true},
      {"Add to drill", [this] { window->MIDrillClick(); }, true},
      {"Element parameters", [this] { window->MIEditParamtersClick(); }, true},
      {"Later today", [this] { window->MILaterTodayClick(); }, false},
  };
  int day = 1;
  for (const Case& c : cases) {
    const std::int32_t topic = AddTopic();
    Memorize(topic);  // due on the next day
    window->GoToElement(1);
    GoToDay(++day);
    window->StopLearning(true);
    window->LearnClick();
    ASSERT_EQ(window->DisplayedElement(), topic) << c.name;
    ASSERT_EQ(view.page, TLearningBarPage::NextRepetition) << c.name;
    const TItemInfo before = Record(topic);
    intervalAnswer = 5;
    boxes.inputs = {"1"};
    c.command();
    const TItemInfo after = Record(topic);
    EXPECT_EQ(after.Repetitions, before.Repetitions + (c.reviewed ? 1 : 0)) << c.name;
    EXPECT_EQ(after.LastRepetition == day, c.reviewed) << c.name;
    // Leave nothing due for the next row.
    window->StopLearning(true);
    window->GoToElement(1);
    ASSERT_TRUE(db.DismissElement(topic));
  }
}

TEST_F(LearningCommandsTest, ShiftOutsideTheOutstandingQueueIsReported) {
  const std::int32_t n = AddTopic();
  window->ShiftOutstandingPosition(n);
  EXPECT_EQ(boxes.LastText(), "Element not in the outstanding queue\r\nCannot shift its outstanding position");
}

TEST_F(LearningCommandsTest, DismissAsksAndTakesElementOutOfThePendingQueue) {
  for (int answer : {idNo, idYes}) {
    const std::int32_t n = AddItem(u"q");
    db.PendingQueue()->AddElement(n, false);
    window->GoToElement(n);
    boxes.shown.clear();
    boxes.answers = {answer};
    window->MIDismissClick();
    const bool yes = answer == idYes;
    EXPECT_EQ(Record(n).Status, yes ? esDismissed : esPending);
    EXPECT_EQ(PositionIn(db.PendingQueue(), n) == 0, yes);
    ASSERT_FALSE(boxes.shown.empty());
    EXPECT_EQ(boxes.shown[0].text, "Ignore this element in learning?\r\n\r\n" + db.DescribeElement(n));
    EXPECT_EQ(boxes.LastText() == "Warning! Dismissing childless element", yes);
  }
}

TEST_F(LearningCommandsTest, AddToDrillAppendsDisplayedElementAndFlashes) {
  window->MIDrillClick();
  EXPECT_EQ(boxes.LastText(), "ElementNo=0 at MIDrillClick");
  const std::int32_t a = AddItem(u"a");
  const std::int32_t b = AddItem(u"b");
  Memorize(a);
  Memorize(b);
  db.DrillQueue()->AddElement(b, false);
  db.DrillQueue()->AddElement(a, false);
  window->GoToElement(b);
  window->MIDrillClick();
  EXPECT_EQ(db.DrillQueue()->GetPosition(a), 1);
  EXPECT_EQ(db.DrillQueue()->GetPosition(b), 2);
  EXPECT_EQ(view.flashes, 6);
}

TEST_F(LearningCommandsTest, LeechCheckPostsByTheLeechMode) {
  const std::int32_t leech = AddLeech();
  const std::int32_t plain = AddItem(u"plain");
  Memorize(plain);
  struct Case {
    std::int32_t element;
    std::uint8_t mode;
    bool posted;
    TElWindMessage message;
  };
  for (const Case& c : {Case{leech, 1, true, UM_LEECHALERT}, Case{plain, 1, true, UM_LEECHALERT},
                        Case{leech, 2, true, UM_LEECHFORGET}, Case{plain, 2, false, UM_LEECHFORGET},
                        Case{leech, 3, true, UM_LEECHPOSTPONE}, Case{plain, 3, false, UM_LEECHPOSTPONE}}) {
    window->GoToElement(c.element);
    view.posts.clear();
    CollectionOptions().leechMode = c.mode;
    window->CheckLeech();
    EXPECT_EQ(view.Posted(c.message, c.element), c.posted) << c.element << " mode " << int(c.mode);
  }
}

TEST_F(LearningCommandsTest, LeechRepetitionShowsQuestionAgainWithoutSecondAlert) {
  const std::int32_t n = AddLeech();
  window->GoToElement(n);
  SetLearningStage(lsOutstanding);
  int checks = 0;
  window->Services().checkLeech = [&](std::int32_t) { ++checks; };
  boxes.choices = {'R'};
  window->HandleLeechForget(true);
  EXPECT_EQ(window->ElementMode(), emQuestionAgain);
  EXPECT_EQ(checks, 0);
  // The check is back for the next question.
  window->SetElementMode(emQuestionAgain);
  EXPECT_EQ(checks, 1);
}

TEST_F(LearningCommandsTest, AutoForgetOfLeechPutsItIntoThePendingQueue) {
  const std::int32_t n = AddLeech();
  window->GoToElement(n);
  positionAnswer = 1;
  window->HandleLeechForget(false);
  EXPECT_EQ(Record(n).Status, esPending);
  EXPECT_EQ(db.PendingQueue()->GetPosition(n), 1);
}

TEST_F(LearningCommandsTest, AutoPostponeOfLeechSchedulesItAfterThePostponement) {
  const std::int32_t n = AddLeech();
  GoToDay(4);
  window->GoToElement(n);
  window->CommandWindows().leechPostponeInterval = [] { return 40; };
  window->HandleLeechPostpone(false);
  const TItemInfo r = Record(n);
  EXPECT_EQ(r.Status, esMemorized);
  EXPECT_EQ(r.Lapses, 0);  // forgotten first
  EXPECT_EQ(NextRepetitionDay(n), 44);
}

// Postpone in the Leech Alert, as its message reaches the element window, puts the leech
// off and goes on with the repetitions still due: the learning session does not end.
TEST_F(LearningCommandsTest, PostponeFromTheLeechAlertGoesOnToTheNextDueElement) {
  const std::int32_t a = AddLeech();
  const std::int32_t b = AddLeech();
  GoToDay(db.Today() + 1);
  window->LearnClick();
  const std::int32_t first = window->DisplayedElement();
  ASSERT_TRUE(first == a || first == b);
  ASSERT_EQ(window->ElementMode(), emQuestion);
  window->HandleMessage(UM_LEECHPOSTPONE, 0, 0);
  EXPECT_GE(NextRepetitionDay(first), db.Today() + 10);  // put off
  EXPECT_EQ(window->LearningMode(), lmOutstandingMaterial);
  EXPECT_EQ(window->DisplayedElement(), first == a ? b : a);
  EXPECT_EQ(window->ElementMode(), emQuestion);
  EXPECT_EQ(view.page, TLearningBarPage::ShowAnswer);
}

TEST_F(LearningCommandsTest, BranchQuestionStartsAtTheParentOfChildlessElementAndClimbs) {
  const std::int32_t parent = AddTopic();
  const std::int32_t child = db.AddElement(0, parent, etTopic, 0);
  window->GoToElement(child);
  boxes.answers = {idNo, idCancel};
  window->MILearnBranchClick();
  ASSERT_EQ(boxes.shown.size(), 2u);
  EXPECT_EQ(boxes.shown[0].text, "Do you want to learn this branch:\r\nBranch=" + Title(parent) + "?");
  EXPECT_EQ(boxes.shown[1].text, "Do you want to learn this branch:\r\nBranch=" + Title(1) + "?");

  std::int32_t postponed = 0;
  window->CommandWindows().postponeBranch = [&](std::int32_t root) { postponed = root; };
  boxes.answers = {idYes};
  window->MIPostponeClick();
  EXPECT_EQ(postponed, parent);
}

TEST_F(LearningCommandsTest, ReadAccessLeavesElementAsItIs) {
  const std::int32_t n = AddTopic();
  const std::int32_t other = AddTopic();
  db.PendingQueue()->AddElement(n, false);
  db.PendingQueue()->AddElement(other, false);
  window->GoToElement(n);
  const int priority = db.PriorityQueue()->GetPosition(n);
  int priorityDialogs = 0;
  window->CommandWindows().editPriority = [&](std::int32_t) { return ++priorityDialogs > 0; };
  SetAccessMode(amRead);
  intervalAnswer = 3;
  window->MIRememberClick();
  window->CommitClick();
  window->MIDismissClick();
  // The priority commands write the priority queue: nothing in read access.
  window->MIIncreasePriorityClick();
  window->MIDecreasePriorityClick();
  window->MIModifyPriorityClick();
  EXPECT_EQ(Record(n).Status, esPending);
  EXPECT_EQ(db.PriorityQueue()->GetPosition(n), priority);
  EXPECT_EQ(priorityDialogs, 0);
  EXPECT_TRUE(boxes.shown.empty());
}

// A leech decision that cancels the automatic mode writes the leech mode to collection.ini
// at once.
TEST_F(LearningCommandsTest, CancelledAutomaticLeechModeIsStoredAtOnce) {
  struct Case {
    std::uint8_t mode;
    void (TElWind::*handle)(bool);
  };
  for (const Case& c : {Case{2, &TElWind::HandleLeechForget}, Case{3, &TElWind::HandleLeechPostpone}}) {
    const std::int32_t n = AddLeech();
    window->GoToElement(n);
    StoreLeechOptions(db, c.mode, false);
    boxes.choices = {'C'};
    boxes.answers = {idYes};
    (window.get()->*c.handle)(true);
    EXPECT_EQ(CollectionOptions().leechMode, 1);
    ASSERT_NE(db.CollectionIni(), nullptr);
    EXPECT_EQ(TIniFile(db.CollectionIni()->FileName()).ReadInteger("Learning", "Leech mode", 0), 1) << int(c.mode);
  }
}

}  // namespace
}  // namespace qv
