// The branch operations of the contents window: which elements the node dialog's choices
// give, which codes ask the node dialog and the confirmation, the dispatch to the side
// that opened the menu, the values asked before an operation, an operation cancelled
// part way, and the branch commands (subset file, view, arrange).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "browsing/branch_fixture.h"
#include "browsing/branch_operations.h"
#include "foundation/access_mode.h"
#include "collection/collection_days.h"
#include "collection/subset_processing.h"
#include "foundation/message_boxes.h"

namespace qv::test {
namespace {

// Stands in for the contents and browser windows. Each request is written to `calls` as a short
// text in the order it arrives, and the tests compare these texts literally, so a changed wording
// or an extra call makes them fail. The public fields are the answers that a test sets beforehand.
class TRecordingWindows final : public TBranchWindows {
 public:
  std::int32_t SelectedElement() override { return selected; }
  // The call is recorded before `nodeOk` is looked at, so a dialog that gets cancelled still
  // counts as asked. On cancel both output flags keep the caller's values.
  bool ShowNodeDialog(const std::string& message, bool& includeTop, bool& allDescendants) override {
    calls.push_back("node: " + message);
    if (!nodeOk) return false;
    includeTop = top;
    allDescendants = all;
    return true;
  }
  void CollapseContentsNode(std::int32_t n) override { calls.push_back("collapse " + std::to_string(n)); }
  void MakeVisible(std::int32_t n) override { calls.push_back("visible " + std::to_string(n)); }
  void BrowserSubsetOperation(std::uint8_t code) override { calls.push_back("browser " + std::to_string(code)); }
  void RequestRegistryMember(std::uint8_t kind, std::uint8_t request) override {
    calls.push_back("registry " + std::to_string(kind) + "/" + std::to_string(request));
  }
  void OpenSubsetBrowser(const std::string& file) override { calls.push_back("browse " + file); }
  void BrowserPostpone(bool dilute) override { calls.push_back(std::string("browser postpone") + (dilute ? " dilute" : "")); }
  void ShowBranchPostponeDialog(std::int32_t n, bool dilute) override {
    calls.push_back("postpone " + std::to_string(n) + (dilute ? " dilute" : ""));
  }
  void AdvanceElements(std::uint8_t kind, std::int32_t interval) override {
    calls.push_back("advance " + std::to_string(kind) + " within " + std::to_string(interval));
  }
  // Counts the calls that begin with the prefix; `rfind` from position 0 can match only at the
  // start. A prefix ending in an element number also matches longer numbers: "collapse 1" would
  // count "collapse 12" too.
  int Count(const std::string& prefix) const {
    int count = 0;
    for (const std::string& call : calls) count += call.rfind(prefix, 0) == 0;
    return count;
  }

  std::int32_t selected = 0;
  bool nodeOk = true;
  // `top` and `all` are the choices handed back by an accepted node dialog. By default that is the
  // whole branch with its top node.
  bool top = true;
  bool all = true;
  std::vector<std::string> calls;
};

// Keeps the (element, picture) pairs in the order of insertion, so a test sees both which elements
// were reached and in what sequence.
class TPictureHooks final : public TSubsetProcessingHooks {
 public:
  void InsertPicture(std::int32_t n, std::int32_t picture) override { inserted.push_back({n, picture}); }
  std::vector<std::pair<std::int32_t, std::int32_t>> inserted;
};

class BranchOperationsTest : public BranchCollectionTest {
 protected:
  // The base fixture must run first, since it opens the collection that the elements are added to.
  // The source is set to the contents window here, so a test about the browser has to switch it
  // itself.
  void SetUp() override {
    BranchCollectionTest::SetUp();
    BranchOperationState() = TBranchOperationState{};
    InstallBranchWindows(&windows);
    // A branch: root > top > (a > a1, b), pending elements throughout.
    top = Add(etTopic, esPending);
    // The elements are created in tree order, so `top, a, a1, b` is at once the order of the tree,
    // of the element numbers and of the pending queue.
    a = Add(etTopic, esPending, top);
    a1 = Add(etItem, esPending, a);
    b = Add(etItem, esPending, top);
    windows.selected = top;
    SetProcessSource(psContents);
    // Drops whatever was shown during the preparation, so that `boxes.shown.at(0)` is the first
    // box of the test itself.
    boxes.shown.clear();
  }
  // The installed pointers are cleared before the base fixture closes the collection. The picture
  // hooks are a local of one test body and no longer exist at this point.
  void TearDown() override {
    InstallBranchWindows(nullptr);
    InstallSubsetProcessingHooks(nullptr);
    BranchCollectionTest::TearDown();
  }

  TRecordingWindows windows;
  std::int32_t top = 0, a = 0, a1 = 0, b = 0;
};

TEST_F(BranchOperationsTest, TheNodeDialogChoicesGiveTheElements) {
  struct TCase {
    bool all, includeTop;
    Elements expected;
  };
  // The place of the top node depends on the choice: with all descendants it comes first, as in
  // the tree, but with children only it is appended after them, giving `a, b, top`.
  const std::vector<TCase> cases = {
      {true, true, {top, a, a1, b}},
      {true, false, {a, a1, b}},
      {false, true, {a, b, top}},
      {false, false, {a, b}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.all) + std::to_string(c.includeTop));
    TQueue list;
    CollectBranchElements(db, top, c.all, c.includeTop, list);
    EXPECT_EQ(Entries(&list), c.expected);
  }
}

// Children only means one level: `a` and `b` are dismissed, while `a1`, a child of `a`, stays
// pending. That makes the two conversions of the closing message.
TEST_F(BranchOperationsTest, ChildrenOnlyWithoutTheTopNodeDismissesJustTheChildren) {
  windows.top = false;
  windows.all = false;
  boxes.answers = {idYes};
  RunBranchOperation(db, eoDismiss);
  EXPECT_EQ(windows.calls.at(0), "node: This operation will dismiss selected elements");
  EXPECT_EQ(boxes.shown.at(0).text, "Do you want to dismiss all children of \"" + Title(top) + "\"");
  EXPECT_EQ(Status(top), esPending);
  EXPECT_EQ(Status(a), esDismissed);
  EXPECT_EQ(Status(b), esDismissed);
  EXPECT_EQ(Status(a1), esPending);
  EXPECT_EQ(boxes.LastText(), "2 conversion(s) done");
  // Code 0 means that no operation is running; it has to be back once the operation has ended.
  EXPECT_EQ(BranchOperationState().runningCode, 0);
  EXPECT_EQ(windows.Count("collapse " + std::to_string(top)), 1);
  EXPECT_EQ(windows.Count("visible " + std::to_string(top)), 1);
}

// Each code is run with its questions refused, and the boxes and calls left behind tell which
// questions it asked. The table is the rule to update when a code gains or loses a question.
TEST_F(BranchOperationsTest, WhichCodesAskTheNodeDialogAndTheConfirmation) {
  struct TCase {
    std::uint8_t code;
    bool node, confirm;
  };
  // Answered No / cancelled, so that nothing runs and only the questions are seen.
  const std::vector<TCase> cases = {
      {eoDismiss, true, true},        {eoUndismiss, true, true},        {eoSetTitle, true, true},
      {eoMemorize, false, true},      {eoResetHistory, false, true},    {eoSetAFactor, false, true},
      {eoMove, false, true},          {eoReschedule, false, true},      {eoSetOrdinal, false, false},
      {eoSpreadPriority, false, false}, {eoModifyOrdinals, false, false}, {eoStatistics, false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.code));
    windows.calls.clear();
    boxes.shown.clear();
    windows.nodeOk = true;
    boxes.answers = {idNo, idNo};
    ProcessBranch(db, c.code);
    EXPECT_EQ(windows.Count("node: "), c.node ? 1 : 0);
    // The confirmation; the statistics ask instead whether to skip the text sizes.
    std::size_t confirmations = 0;
    // Only texts starting with "Do you want to " are confirmations. The statistics question is a
    // yes/no box as well but is worded differently, so it shows up only in the box count below.
    for (const auto& box : boxes.shown)
      if (box.text.rfind("Do you want to ", 0) == 0) ++confirmations;
    EXPECT_EQ(confirmations, c.confirm ? 1u : 0u);
    EXPECT_EQ(boxes.Count("MsgDialogYesNo"), (c.confirm || c.code == eoStatistics) ? 1 : 0);
    if (c.confirm) {
      // The tree is collapsed only after the confirmation, so a refused operation leaves the
      // contents window as it was.
      EXPECT_EQ(windows.Count("collapse"), 0);  // No ends the operation
    }
  }
  // A cancelled node dialog asks nothing further.
  windows.nodeOk = false;
  boxes.shown.clear();
  ProcessBranch(db, eoDismiss);
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_EQ(Status(top), esPending);
}

// The poll follows the element's processing: the folder is element 1 and children 0 to 2 are
// elements 2 to 4, so the cancel at poll 4 comes after child 2. Three children and the folder are
// memorized, which gives 4 conversions.
TEST_F(BranchOperationsTest, CancelPartWayLeavesEveryElementNotReachedUnchanged) {
  // A branch of ten pending items under a folder; the progress box is cancelled after the
  // fourth element (the folder is the first).
  const std::int32_t folder = Add(etTopic, esDismissed);
  Elements children;
  for (int i = 0; i < 10; ++i) children.push_back(Add(etItem, esPending, folder));
  std::vector<TItemInfo> before;
  for (std::int32_t n : children) before.push_back(Record(n));
  // The queue holds the four elements of the fixture and the ten children, 14 in all. The folder
  // was added dismissed and is not among them.
  const Elements pendingBefore = Entries(db.PendingQueue());
  windows.selected = folder;
  // Must be set before the operation starts, because the value is read when the progress window is
  // created.
  cancelAtPoll = 4;
  boxes.answers = {idYes};
  RunBranchOperation(db, eoMemorize);
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    const TItemInfo now = Record(children[i]);
    if (i < 3) {
      EXPECT_EQ(now.Status, esMemorized);
      EXPECT_FALSE(db.PendingQueue()->Contains(children[i]));
    } else {
      // Compares the whole record, not just its status, so that a partly applied change to an
      // unreached element is noticed as well.
      EXPECT_EQ(std::memcmp(&now, &before[i], sizeof(TItemInfo)), 0);
      EXPECT_TRUE(db.PendingQueue()->Contains(children[i]));
    }
  }
  EXPECT_EQ(Status(folder), esMemorized);
  Elements expectedPending;
  for (std::int32_t n : pendingBefore)
    if (n != children[0] && n != children[1] && n != children[2]) expectedPending.push_back(n);
  // The 11 remaining entries must also keep their order, not merely be present.
  EXPECT_EQ(Entries(db.PendingQueue()), expectedPending);
  EXPECT_EQ(boxes.LastText(), "4 conversion(s) done");
}

TEST_F(BranchOperationsTest, CommandsGoToTheSideThatOpenedTheMenu) {
  // Undoes the source chosen in SetUp, so the first command has no side to go to and ends in an
  // error box.
  BranchOperationState() = TBranchOperationState{};
  RunBranchOperation(db, eoDismiss);
  EXPECT_EQ(boxes.LastText(), "Subset not specified for subset operation");
  EXPECT_EQ(boxes.shown.back().kind, "MsgDialogError");

  SetProcessSource(psBrowser);
  RunBranchOperation(db, eoForget);
  // The browser gets the bare operation code and no question is asked on this side; the single
  // yes/no box counted at the end belongs to the contents run.
  EXPECT_EQ(windows.calls, std::vector<std::string>{"browser 3"});
  // A contents toolbar button takes the commands back to the contents window.
  SetProcessSource(psContents);
  boxes.answers = {idNo};
  RunBranchOperation(db, eoMemorize);
  EXPECT_EQ(windows.Count("browser"), 1);
  EXPECT_EQ(boxes.Count("MsgDialogYesNo"), 1);
}

// The access mode is checked before anything else: neither the node dialog nor a message appears.
TEST_F(BranchOperationsTest, NothingRunsWithoutFullAccess) {
  SetAccessMode(amLearn);
  RunBranchOperation(db, eoDismiss);
  EXPECT_TRUE(windows.calls.empty());
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_EQ(Status(top), esPending);
}

TEST_F(BranchOperationsTest, MenuCommandsAskTheirValueFirst) {
  // The ordinal: typed, then the operation runs on the whole branch without a question.
  boxes.inputs = {"250"};
  RunMenuOperation(db, eoSetOrdinal);
  for (std::int32_t n : {top, a, a1, b}) EXPECT_EQ(Ordinal(n), 250);
  // Cancelled: nothing runs.
  boxes.inputs = {"\x1b"};
  // The escape character plays a cancelled input box. The ordinal entered earlier stays in the
  // operation state and in the elements.
  RunMenuOperation(db, eoSetOrdinal);
  EXPECT_EQ(Ordinal(a), 250);
  EXPECT_EQ(SubsetOperationState().ordinal, 250);

  // The forgetting index, and the command that restores the default.
  boxes.inputs = {"7"};
  boxes.answers = {idYes, idYes};
  RunMenuOperation(db, eoSetForgettingIndex);
  EXPECT_EQ(Record(a1).ForgettingIndex, 7);
  // Restoring the default is stored as 0 in the element's record.
  RunDefaultForgettingIndex(db);
  EXPECT_EQ(Record(a1).ForgettingIndex, 0);
}

// The title is asked before the confirmation, and each element gets its running number in front:
// `a` becomes "[1] Rivers" and `b` "[2] Rivers".
TEST_F(BranchOperationsTest, NewTitlesStartFromTheSelectedTitle) {
  const std::string topTitle = Title(top);
  boxes.inputs = {"Rivers"};
  boxes.answers = {idYes};
  windows.all = false;
  windows.top = false;
  RunMenuOperation(db, eoSetTitle);
  EXPECT_EQ(boxes.shown.at(0).kind, "InputQuery");
  EXPECT_EQ(Title(a), "[1] Rivers");
  EXPECT_EQ(Title(b), "[2] Rivers");
  EXPECT_EQ(Title(top), topTitle);
}

// Choosing a picture takes two steps: the menu command only sends a request to the registry, and
// the operation runs when the matching reply arrives. A reply of another kind must leave the
// request waiting, and the right one resets it to 0.
TEST_F(BranchOperationsTest, APictureRunsWhenTheRegistryAnswers) {
  TPictureHooks hooks;
  InstallSubsetProcessingHooks(&hooks);
  RunMenuOperation(db, eoInsertPicture);
  EXPECT_EQ(windows.calls, std::vector<std::string>{"registry 4/4"});
  EXPECT_TRUE(hooks.inserted.empty());
  RegistryChoiceReply(db, 9);  // a template reply is not the one awaited
  EXPECT_TRUE(hooks.inserted.empty());
  boxes.answers = {idYes};
  InsertPictureReply(db, 12);
  const std::vector<std::pair<std::int32_t, std::int32_t>> expected = {{top, 12}, {a, 12}, {a1, 12}, {b, 12}};
  EXPECT_EQ(hooks.inserted, expected);
  EXPECT_EQ(BranchOperationState().pendingRegistryRequest, 0);
}

// Viewing with the flag set saves just the children, `a` and `b`, and then opens the file in the
// browser. Saving with the flag off writes the whole branch, top node first.
TEST_F(BranchOperationsTest, TheBranchBecomesASubsetFile) {
  ViewBranch(db, true);
  std::string folder;
  ASSERT_TRUE(GetSubsetsFolder(db, folder));
  const std::string file = folder + "/last_branch.sub";
  TQueue saved(file);
  EXPECT_EQ(Entries(&saved), (Elements{a, b}));
  EXPECT_EQ(windows.calls.back(), "browse " + file);

  const std::string other = home.File("mine.sub");
  ASSERT_TRUE(SaveBranchAsSubset(db, top, other, false));
  TQueue whole(other);
  EXPECT_EQ(Entries(&whole), (Elements{top, a, a1, b}));
}

TEST_F(BranchOperationsTest, PostponeAndAdvanceGoToTheBranchOrTheBrowser) {
  PostponeBranch(db, true);
  // No input is queued yet, so this prompt counts as cancelled and leaves no "advance 2" among the
  // calls.
  AdvanceBranch(db, 2);  // the interval range is cancelled: nothing is advanced
  boxes.inputs = {"45"};
  AdvanceBranch(db, 1);
  SetProcessSource(psBrowser);
  PostponeBranch(db, false);
  EXPECT_EQ(windows.calls, (std::vector<std::string>{"postpone " + std::to_string(top) + " dilute",
                                                     "advance 1 within 45", "browser postpone"}));
  // The first box is the interval prompt, which shows that postponing a branch asked nothing
  // through a message box.
  EXPECT_EQ(boxes.shown.at(0).text.rfind("Input the interval range", 0), 0u);
  std::string folder;
  ASSERT_TRUE(GetSubsetsFolder(db, folder));
  TQueue advance(folder + "/advance.sub");
  EXPECT_EQ(Entries(&advance), (Elements{top, a, a1, b}));
}

TEST_F(BranchOperationsTest, ArrangingAsksTheFolderSizeOnlyForLargeBranches) {
  ArrangeInFolders(db, top, false);
  EXPECT_EQ(boxes.LastText(), "Nothing to arrange\r\nElement #" + std::to_string(top));
  EXPECT_EQ(windows.Count("arrange"), 0);

  // With `a` and `b` this makes five children, which fit exactly into one folder of the size
  // entered.
  for (int i = 0; i < 3; ++i) Add(etTopic, esPending, top);
  boxes.inputs = {"5"};
  ArrangeInFolders(db, top, true);
  EXPECT_EQ(boxes.shown.back().kind, "InputQuery");
  // Regrouping keeps a's child with it: five moves fill the one folder left.
  ASSERT_EQ(db.GetChildrenCount(top), 1);
  const std::int32_t folder = db.GetFirstChild(top);
  EXPECT_TRUE(db.IsDismissed(folder));
  EXPECT_EQ(db.GetChildrenCount(folder), 5);
  EXPECT_EQ(db.GetParent(a1), a);
  // The tree shows the next element in tree order: the first folder, not the closed branch.
  EXPECT_EQ(windows.calls, std::vector<std::string>{"visible " + std::to_string(folder)});
}

}  // namespace
}  // namespace qv::test
