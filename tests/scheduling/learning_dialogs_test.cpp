// The rules of the scheduling dialogs: pending-queue placement, the priority dialog, the
// leech manager, and the Mercy ordinals.
#include <gtest/gtest.h>

#include <cmath>

#include "browsing/branch_fixture.h"
#include "collection/element_filter.h"
#include "collection/collection_options.h"
#include "scheduling/item_repetition.h"
#include "scheduling/leech_manager.h"
#include "scheduling/mercy.h"
#include "scheduling/pending_placement.h"
#include "scheduling/priority_dialog.h"
#include "scheduling/priority_queue.h"
#include "scheduling/leech_window_fake.h"
#include "platform/ini_file.h"
#include "support/recording_boxes.h"

namespace qv {
namespace {

using test::BranchCollectionTest;

// Position counts from 1 and placement is a percent of the way through the queue. In a queue of
// 101, position 51 is (51 - 1) / 100 = 50 percent, and the conversion back gives 51 again.
TEST(PendingPlacementTest, PositionAndPlacementFollowEachOther) {
  const TPendingPlacement one(1, 1);
  EXPECT_EQ(one.SizeText(), "Pending queue size: 1");
  // With a single place the distance between first and last is 0, so the percent cannot come from
  // that division; the expected text is 100.
  EXPECT_EQ(one.PlacementText(), "100");
  const TPendingPlacement queue(101, 51);
  EXPECT_EQ(queue.PositionForTypedPlacement("50"), "51");
  EXPECT_EQ(queue.PlacementForTypedPosition("51"), "50");
  // A position must be a whole number from 1 to the queue size, so 0 and 102 fail just outside the
  // ends, and empty text fails too.
  for (const char* bad : {"0", "102", "x", "", "1.5"}) EXPECT_FALSE(queue.PlacementForTypedPosition(bad)) << bad;
  for (const char* bad : {"-1", "100.5", "abc"}) EXPECT_FALSE(queue.PositionForTypedPlacement(bad)) << bad;
}

TEST(PendingPlacementTest, OkRefusesBadDataAndWarnsOfDiscrepancies) {
  test::TRecordingBoxes boxes;
  TPendingPlacement placement(101, 10);
  // Either bad field is enough to refuse: first the position is out of range, then the placement
  // is not a number. Each refusal shows the same box and leaves position 10 as it was.
  EXPECT_FALSE(placement.Accept("0", "50"));
  EXPECT_FALSE(placement.Accept("51", "abc"));
  EXPECT_EQ(boxes.Texts("MsgDialogInformation"), (std::vector<std::string>{"Error in provided data", "Error in provided data"}));
  EXPECT_EQ(placement.Position(), 10);
  // Both fields are valid here but disagree, as 50 percent means position 51. The typed position
  // wins, and the box only warns, naming both positions.
  EXPECT_TRUE(placement.Accept("20", "50"));
  EXPECT_EQ(placement.Position(), 20);
  EXPECT_EQ(boxes.LastText(), "Field discrepancy 20 and 51");
}

TEST(PendingPlacementTest, TheHeadOrAnAbsentElementIsOfferedTheEnd) {
  TQueue pending;
  for (std::int32_t n : {7, 8, 9}) pending.AddElement(n, false);
  // This runs inside AskPendingPosition and accepts the offer unchanged. Elements already queued
  // see the size 3; an absent one sees 4, because its own place is counted.
  InstallPendingPositionDialog([](TPendingPlacement& p) {
    EXPECT_EQ(p.QueueSize(), p.Position() == 3 || p.Position() == 2 ? 3 : 4);
    return p.Accept(p.PositionText(), p.PlacementText());
  });
  struct Case {
    std::int32_t element, offered;
  };
  // Element 7 is the head, so it is offered the end, 3, instead of its own place. Element 8 keeps
  // its place 2, and 5, not in the queue, is offered the new last place 4.
  for (const Case& c : {Case{7, 3}, Case{8, 2}, Case{5, 4}}) {
    std::int32_t position = 0;
    EXPECT_TRUE(AskPendingPosition(&pending, c.element, position));
    EXPECT_EQ(position, c.offered) << c.element;
  }
  // Cancel: false, with the offered position.
  InstallPendingPositionDialog([](TPendingPlacement&) { return false; });
  std::int32_t position = 0;
  EXPECT_FALSE(AskPendingPosition(&pending, 8, position));
  EXPECT_EQ(position, 2);
  // The installed dialog is shared beyond this test, so it is removed here; otherwise a later
  // caller would get the one that cancels.
  InstallPendingPositionDialog(nullptr);
}

// Adds four memorized items to the base collection. The tests ask the queue which element stands
// at a position instead of relying on the order in this list.
class PriorityDialogTest : public BranchCollectionTest {
 public:
  void SetUp() override {
    BranchCollectionTest::SetUp();
    for (int i = 0; i < 4; ++i) elements.push_back(AddMemorized(etItem));
  }
  std::vector<std::int32_t> elements;
};

TEST_F(PriorityDialogTest, NeighboursPercentAndTrackBar) {
  TQueue* queue = db.PriorityQueue();
  const std::int32_t first = queue->GetElement(1);
  TPriorityDialogModel model(db, first);
  EXPECT_EQ(model.PositionText(), "1");
  EXPECT_EQ(model.PercentText(), "0");
  EXPECT_EQ(model.BeforeText(), "-");
  EXPECT_EQ(model.AfterText(), "After: Element #" + std::to_string(queue->GetElement(2)));
  // The track bar is quadratic: 50 shows 25 percent; 25 percent typed puts it at 50.
  model.TrackBarMoved(50);
  EXPECT_EQ(model.PercentText(), "25");
  model.PercentTyped("25");
  EXPECT_EQ(model.TrackBar(), 50);
  // Text that is not a number leaves the track bar where the last valid percent put it.
  model.PercentTyped("abc");
  EXPECT_EQ(model.TrackBar(), 50);
  // The step starts from the text passed in, not from the percent the model held. +1 goes toward
  // the head, so 0 percent stays 0; -1 goes toward the tail, from 90 to 100.
  model.StepDialogPriority(+1, "0");
  EXPECT_EQ(model.PercentText(), "0");
  model.StepDialogPriority(-1, "90");
  EXPECT_EQ(model.PercentText(), "100");
  const TPriorityDialogModel memorized(db, elements[0]);
  EXPECT_EQ(memorized.IntervalText(), "1");
  EXPECT_TRUE(memorized.IntervalEnabled());
  EXPECT_TRUE(memorized.AFactorReadOnly());
}

TEST_F(PriorityDialogTest, OkMovesTheElementAndStoresOnlyWhatChanged) {
  TQueue* queue = db.PriorityQueue();
  const std::int32_t n = queue->GetElement(2);
  const std::uint8_t fi = Record(n).ForgettingIndex;
  TPriorityDialogModel model(db, n);
  TPriorityEdits edits;
  edits.position = std::to_string(queue->Count());
  edits.forgettingIndex = "15";  // not marked modified: not stored
  std::int32_t rescheduled = 0;
  TPriorityDialogWindow window;
  // Starting on another element makes the first Accept refuse. The display callback then updates
  // this variable, so the second Accept finds the right element and goes through.
  std::int32_t displayed = n + 1;
  window.displayed = [&] { return displayed; };
  window.display = [&](std::int32_t e) { displayed = e; };
  window.reschedule = [&](std::int32_t, std::int32_t days) { rescheduled = days; };
  // The element window shows another element: it is brought back and nothing is stored.
  EXPECT_FALSE(model.Accept(edits, window));
  EXPECT_EQ(displayed, n);
  EXPECT_EQ(queue->GetPosition(n), 2);
  // An interval of 0 days is not passed on: the reschedule callback receives 1.
  edits.interval = "0";
  edits.intervalModified = true;
  EXPECT_TRUE(model.Accept(edits, window));
  EXPECT_EQ(queue->GetPosition(n), queue->Count());
  EXPECT_EQ(rescheduled, 1);
  EXPECT_EQ(Record(n).ForgettingIndex, fi);
  // A position that is not a number takes the track bar's percent.
  TPriorityDialogModel again(db, n);
  // Track bar 0 is 0 percent, so the fallback moves the element from the last position to the
  // first.
  again.TrackBarMoved(0);
  edits.position = "x";
  edits.intervalModified = false;
  EXPECT_TRUE(again.Accept(edits, window));
  EXPECT_EQ(queue->GetPosition(n), 1);
}

TEST_F(PriorityDialogTest, PendingElementHasNoInterval) {
  const std::int32_t n = Add(etTopic, esPending);
  TPriorityDialogModel model(db, n);
  EXPECT_EQ(model.IntervalText(), "-");
  EXPECT_FALSE(model.IntervalEnabled());
  EXPECT_FALSE(model.AFactorReadOnly());
}

// The leech filter and the dialog state are shared between tests, and some tests change them, so
// SetUp puts both back to their defaults before each one.
class LeechManagerTest : public BranchCollectionTest {
 public:
  void SetUp() override {
    BranchCollectionTest::SetUp();
    LeechFilter() = DefaultLeechFilter();
    leech = AddMemorized(etItem);
    TItemInfo r = Record(leech);
    r.Lapses = 45;
    StoreRecord(leech, r);
    LeechManagerState() = TLeechManagerState{};
  }
  // The window logs each request in calls. Its commit callback returns committed, which lets a
  // test choose whether a grade was there to commit.
  TLeechWindow Window() {
    return test::RecordingLeechWindow(calls, [this] {
      calls.push_back("commit");
      return committed;
    });
  }
  std::int32_t leech = 0;
  bool committed = false;
  std::vector<std::string> calls;
};

TEST_F(LeechManagerTest, BarsAndColoursShowHowBadTheLeechIs) {
  TLeechAlert alert(db, leech);
  EXPECT_TRUE(alert.FullLeech());
  EXPECT_EQ(alert.LapsesText(), "Lapses: 45");
  EXPECT_DOUBLE_EQ(alert.LapsesFraction(), 1.0);
  EXPECT_DOUBLE_EQ(alert.IntervalFraction(), 0.0);  // an interval of 1 day
  EXPECT_EQ(alert.Colors().a, 0xFFFF00u);
  // A semi-leech of 4 lapses with the filter's minimum at 5: an empty lapses bar.
  TItemInfo r = Record(leech);
  r.Lapses = 4;
  r.Interval = 30;
  StoreRecord(leech, r);
  TLeechAlert semi(db, leech);
  EXPECT_FALSE(semi.FullLeech());
  EXPECT_DOUBLE_EQ(semi.LapsesFraction(), 0.0);
  // The interval bar is logarithmic: 1 day gives ln 1 = 0, and 30 days give 3.401 / 8.006, about
  // 0.425.
  EXPECT_NEAR(semi.IntervalFraction(), std::log(30.0) / std::log(3000.0), 1e-12);
  EXPECT_EQ(semi.Colors().a, 0xFF0000u);
  // A filter minimum of 40 counts as 29.
  LeechFilter().LapMin = 40;
  r.Lapses = 30;
  StoreRecord(leech, r);
  // Against a minimum of 40, 30 lapses would leave the bar empty; with the minimum counted as 29
  // they fill it.
  EXPECT_DOUBLE_EQ(TLeechAlert(db, leech).LapsesFraction(), 1.0);
}

TEST_F(LeechManagerTest, EachChoiceReachesTheElementWindow) {
  struct Case {
    void (TLeechAlert::*action)(const TLeechWindow&);
    std::vector<std::string> calls;
  };
  // Continue stops after "commit" here because committed is still false, while Reschedule goes on
  // to learning without a commit.
  for (const Case& c : {Case{&TLeechAlert::ShowAnswer, {"answer"}}, Case{&TLeechAlert::Postpone, {"postpone"}},
                        Case{&TLeechAlert::Forget, {"forget"}}, Case{&TLeechAlert::Dismiss, {"dismiss"}},
                        Case{&TLeechAlert::Delete, {"delete"}}, Case{&TLeechAlert::Edit, {"edit"}},
                        Case{&TLeechAlert::Reschedule, {"reschedule", "learn"}},
                        Case{&TLeechAlert::Parameters, {"parameters"}}, Case{&TLeechAlert::Continue, {"commit"}}}) {
    calls.clear();
    TLeechAlert alert(db, leech);
    (alert.*c.action)(Window());
    EXPECT_EQ(calls, c.calls);
  }
  // Continue after a grade commits it and goes on learning.
  calls.clear();
  committed = true;
  TLeechAlert alert(db, leech);
  alert.Grade(Window(), 4);
  alert.Continue(Window());
  EXPECT_EQ(calls, (std::vector<std::string>{"grade4", "commit", "learn"}));
}

TEST_F(LeechManagerTest, BoxesExcludeEachOtherAndSetTheModeOnClose) {
  // The options are set before the alert is built because its boxes take their initial state from
  // them.
  CollectionOptions().leechMode = 1;
  CollectionOptions().huntSemiLeeches = true;
  TLeechAlert alert(db, leech);
  EXPECT_TRUE(alert.SemiLeeches());
  alert.SetAutoForget(true);
  EXPECT_FALSE(alert.SemiLeeches());
  alert.SetAutoPostpone(true);
  EXPECT_FALSE(alert.AutoForget());
  // Clearing this box does not bring back the ones it excluded, so all three are off when the
  // dialog closes.
  alert.SetAutoPostpone(false);
  alert.Close({10, 20});
  EXPECT_EQ(CollectionOptions().leechMode, 1);  // neither box checked: unchanged
  EXPECT_FALSE(CollectionOptions().huntSemiLeeches);
  EXPECT_EQ(LeechManagerState().position.left, 10);
  TLeechAlert forget(db, leech);
  forget.SetAutoForget(true);
  forget.Close({});
  EXPECT_EQ(CollectionOptions().leechMode, 2);
  // The choice is in collection.ini as the dialog closes.
  ASSERT_NE(db.CollectionIni(), nullptr);
  // A second TIniFile reads the file itself, not the collection's open object. The defaults 0 and
  // true differ from the expected values, so a missing key would fail the test.
  TIniFile onDisk(db.CollectionIni()->FileName());
  EXPECT_EQ(onDisk.ReadInteger("Learning", "Leech mode", 0), 2);
  EXPECT_FALSE(onDisk.ReadBool("Learning", "Hunt SemiLeeches", true));
  // The postpone interval: 8..300 through the interval picker; cancelled, it stays.
  EXPECT_FALSE(forget.ChooseInterval());
  EXPECT_EQ(LeechManagerState().postponeInterval, 50);
}

TEST(MercyOrdinalsTest, ImportanceAloneAndRecency) {
  test::TRecordingBoxes boxes;
  TItemOptimizationData data;
  data.Today = 100;
  data.LastRepetition = 100;
  data.UsedInterval = 10;
  data.Repetitions = 30;
  data.Lapses = 0;
  TMercyWeights importance;
  importance.importance = 10;
  TMercyCriteria criteria;
  // With importance as the sole weight, the key falls linearly with the last argument: 0 gives
  // 1,000,000, 50 gives 500,000 and 100 gives 0.
  EXPECT_EQ(ComputeMercyOrdinals(data, 10, importance, criteria, 0), 1000000);
  EXPECT_EQ(ComputeMercyOrdinals(data, 10, importance, criteria, 100), 0);
  // The call changes the caller's data: 30 repetitions are lowered to 20.
  EXPECT_EQ(data.Repetitions, 20);
  // The criteria are filled in even where their weight is 0. Recency here is 0.65 x 0.995025 +
  // 0.35, about 0.996766.
  EXPECT_NEAR(criteria.recency, 0.65 * (1 - 1.0 / 201) + 0.35, 1e-12);
  // A last repetition two days ahead warns and still gives a key.
  data.LastRepetition = 102;
  EXPECT_EQ(ComputeMercyOrdinals(data, 10, importance, criteria, 50), 500000);
  ASSERT_FALSE(boxes.shown.empty());
  EXPECT_NE(boxes.LastText().find("Interval passed found to be negative!"), std::string::npos);
  // Every weight 0: the fatal error and the key 1,000,000.
  EXPECT_EQ(ComputeMercyOrdinals(data, 10, TMercyWeights{}, criteria, 50), 1000000);
  EXPECT_NE(boxes.LastText().find("Cannot compute mercy ordinal"), std::string::npos);
}

}  // namespace
}  // namespace qv
