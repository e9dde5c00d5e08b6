// The contents tree: children read only when a node is expanded, titles read for the rows
// shown, the path to an element restored on demand, refreshes of titles and icons, and
// the texts and rules of the contents window.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/store_journal.h"
#include "browsing/contents_tree.h"
#include "browsing/forms/contents_fixture.h"
#include "foundation/access_mode.h"
#include "foundation/cp1252.h"
#include "foundation/dates.h"
#include "foundation/message_boxes.h"
#include "collection/titles.h"

namespace qv {
namespace {

using test::ContentsCollectionTest;

// Records what the tree tells its view, in order.
class TRecordingListener final : public TContentsTreeListener {
 public:
  // Each entry is one call as text, such as "insert 1 0..2": the parent's element number, then the
  // first and last row, both inclusive. Tests compare whole strings, so a change of wording here
  // breaks them.
  std::vector<std::string> events;
  void BeginReset() override { events.push_back("reset"); }
  void BeginInsertChildren(TContentsTreeNode& p, int first, int last) override {
    events.push_back("insert " + std::to_string(p.data.element) + " " + std::to_string(first) + ".." +
                     std::to_string(last));
  }
  void BeginRemoveChildren(TContentsTreeNode& p, int first, int last) override {
    events.push_back("remove " + std::to_string(p.data.element) + " " + std::to_string(first) + ".." +
                     std::to_string(last));
  }
  void CollapseNode(TContentsTreeNode& node) override { events.push_back("collapse " + std::to_string(node.data.element)); }
};

// Looks only at nodes already loaded and restores nothing, so a node that was not expanded gives
// an empty list. The order is row order, which the comparisons rely on.
std::vector<std::int32_t> ChildElements(const TContentsTreeNode* node) {
  std::vector<std::int32_t> out;
  for (const TContentsTreeNode& child : node->children) out.push_back(child.data.element);
  return out;
}

class ContentsTreeTest : public ContentsCollectionTest {
 public:
  // The tree member is constructed with db before this runs, so it knows nothing of the elements
  // added here until a test calls ReloadTree.
  void SetUp() override {
    ContentsCollectionTest::SetUp();
    // The sample gives the root the children Alpha and Beta. Alpha holds Alpha one and Alpha two,
    // and deep lies under Alpha one.
    AddSampleTree();
    // Added last, so it is the root's third child and the last element in tree order. It starts
    // childless, and some tests hang long child lists on it.
    gamma = Add(1, "Gamma");
    tree.SetListener(&listener);
  }
  std::int32_t gamma = 0;
  TContentsTree tree{db};
  TRecordingListener listener;
};

TEST_F(ContentsTreeTest, ReloadReadsOnlyTheRootsChildren) {
  ASSERT_TRUE(tree.ReloadTree());
  TContentsTreeNode* root = tree.Root();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->data.element, 1);
  EXPECT_EQ(root->data.restored, 1);
  EXPECT_EQ(ChildElements(root), (std::vector<std::int32_t>{alpha, beta, gamma}));
  // Alpha has children: expandable, not read; the childless ones need nothing more.
  EXPECT_TRUE(root->children[0].hasChildren);
  EXPECT_EQ(root->children[0].data.restored, 0);
  EXPECT_TRUE(root->children[0].children.empty());
  EXPECT_FALSE(root->children[1].hasChildren);
  // With no children to read, a childless node counts as restored from the start, while Alpha
  // stays at 0 until it is expanded.
  EXPECT_EQ(root->children[1].data.restored, 1);
  // The root and its three children. The elements under Alpha exist in the collection but have no
  // nodes yet.
  EXPECT_EQ(tree.LoadedCount(), 4u);
  EXPECT_EQ(tree.FindNode(alphaOne), nullptr);
  // Only the last event is checked, so whatever the reload reports before the insertion is left
  // open.
  EXPECT_EQ(listener.events.back(), "insert 1 0..2");
}

TEST_F(ContentsTreeTest, ExpandingRestoresOnceAndTitlesAreReadWhenShown) {
  ASSERT_TRUE(tree.ReloadTree());
  TContentsTreeNode* node = tree.FindNode(alpha);
  ASSERT_NE(node, nullptr);
  EXPECT_FALSE(node->textRead);
  ASSERT_TRUE(tree.RestoreNode(node));
  EXPECT_FALSE(tree.RestoreNode(node));  // already restored
  EXPECT_EQ(ChildElements(node), (std::vector<std::int32_t>{alphaOne, alphaTwo}));
  EXPECT_EQ(node->children[0].parent, node);
  // The row is the zero-based position in the parent's children, so the second child has row 1.
  EXPECT_EQ(node->children[1].row, 1);

  tree.EnsureText(&node->children[1]);
  EXPECT_EQ(WideToCp1252(node->children[1].data.title), "Alpha two");
  EXPECT_EQ(node->children[1].data.image, 4);  // a pending item
  EXPECT_EQ(WideToCp1252(node->children[0].data.title), "Alpha one");  // same block
  EXPECT_TRUE(boxes.shown.empty());
}

// Blocks are counted from row 0, not from the row asked for. Asking for row kTextBlock + 3 reads
// the block that starts at kTextBlock and leaves the whole first block unread. The ten extra
// children make the second block a partial one, so its end is tested too.
TEST_F(ContentsTreeTest, TitlesAreReadABlockAtATime) {
  std::vector<std::int32_t> many;
  for (int i = 0; i < TContentsTree::kTextBlock + 10; ++i) many.push_back(Add(gamma, "G" + std::to_string(i)));
  ASSERT_TRUE(tree.ReloadTree());
  TContentsTreeNode* node = tree.FindNode(gamma);
  ASSERT_TRUE(tree.RestoreNode(node));
  ASSERT_EQ(node->children.size(), many.size());
  tree.EnsureText(&node->children[TContentsTree::kTextBlock + 3]);
  EXPECT_FALSE(node->children[0].textRead);
  EXPECT_FALSE(node->children[TContentsTree::kTextBlock - 1].textRead);
  EXPECT_TRUE(node->children[TContentsTree::kTextBlock].textRead);
  EXPECT_EQ(WideToCp1252(node->children.back().data.title), "G" + std::to_string(many.size() - 1));
}

TEST_F(ContentsTreeTest, UnrestoreDropsTheBranchAndLeavesItExpandable) {
  ASSERT_TRUE(tree.ReloadTree());
  ASSERT_NE(tree.RevealElement(deep), nullptr);
  ASSERT_NE(tree.FindNode(deep), nullptr);
  // Drops the events of the reload and the reveal, so that the comparison below sees only what
  // UnrestoreNode reports.
  listener.events.clear();

  // Takes an element number, unlike RestoreNode, which takes a node. Child nodes are held inside
  // their parent's list, so pointers to anything below Alpha must not be used after this call.
  tree.UnrestoreNode(alpha);
  TContentsTreeNode* node = tree.FindNode(alpha);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->data.restored, 0);
  EXPECT_TRUE(node->hasChildren);
  EXPECT_TRUE(node->children.empty());
  EXPECT_EQ(tree.FindNode(alphaOne), nullptr);
  EXPECT_EQ(tree.FindNode(deep), nullptr);
  // The rows are removed first and the collapse follows. One removal of the direct children, rows
  // 0 to 1, covers the branch: deep, loaded under Alpha one, gets no event of its own.
  EXPECT_EQ(listener.events, (std::vector<std::string>{"remove " + std::to_string(alpha) + " 0..1",
                                                       "collapse " + std::to_string(alpha)}));
  // Unloaded elements are left alone.
  tree.UnrestoreNode(deep);
  // Returns true again because the node went back to unrestored, so the children are read anew
  // from the collection.
  EXPECT_TRUE(tree.RestoreNode(node));
  EXPECT_EQ(ChildElements(node), (std::vector<std::int32_t>{alphaOne, alphaTwo}));
}

TEST_F(ContentsTreeTest, RebuildChildrenShowsANewChild) {
  ASSERT_TRUE(tree.ReloadTree());
  TContentsTreeNode* betaNode = tree.FindNode(beta);
  EXPECT_FALSE(betaNode->hasChildren);
  // Both additions go to the collection only. The loaded tree shows them once the root's children
  // are rebuilt.
  const std::int32_t late = Add(1, "Late");
  const std::int32_t under = Add(beta, "Under beta");
  tree.RebuildChildren(1);
  EXPECT_EQ(ChildElements(tree.Root()), (std::vector<std::int32_t>{alpha, beta, gamma, late}));
  // Looked up again because the rebuild may have replaced the root's child nodes, which would
  // leave the earlier pointer dangling.
  betaNode = tree.FindNode(beta);
  ASSERT_NE(betaNode, nullptr);
  EXPECT_TRUE(betaNode->hasChildren);
  // A childless node starts as restored. Now that Beta has a child that was not read, it must be
  // back at 0, or RestoreNode would refuse to load it.
  EXPECT_EQ(betaNode->data.restored, 0);
  ASSERT_TRUE(tree.RestoreNode(betaNode));
  EXPECT_EQ(ChildElements(betaNode), (std::vector<std::int32_t>{under}));
}

TEST_F(ContentsTreeTest, RevealElementRestoresOnlyThePath) {
  ASSERT_TRUE(tree.ReloadTree());
  TContentsTreeNode* node = tree.RevealElement(deep);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->data.element, deep);
  EXPECT_EQ(node->parent->data.element, alphaOne);
  EXPECT_EQ(node->parent->parent->data.element, alpha);
  // Alpha's and Alpha one's children were read, nothing else.
  EXPECT_EQ(tree.LoadedCount(), 4u + 2u + 1u);
  // The root and an element already loaded are returned as the nodes that the tree holds, not as
  // copies.
  EXPECT_EQ(tree.RevealElement(1), tree.Root());
  EXPECT_EQ(tree.RevealElement(alphaTwo), tree.FindNode(alphaTwo));
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(ContentsTreeTest, RevealingADeletedElementWarnsAndLoadsNothing) {
  ASSERT_TRUE(tree.ReloadTree());
  SetStatus(deep, esDeleted);
  const std::size_t loaded = tree.LoadedCount();
  EXPECT_EQ(tree.RevealElement(deep), nullptr);
  EXPECT_EQ(boxes.LastText(), "Cannot display deleted element #" + std::to_string(deep));
  // The refusal comes without a partly restored path: Alpha and Alpha one stay unread, just as
  // they were before the call.
  EXPECT_EQ(tree.LoadedCount(), loaded);
  EXPECT_EQ(tree.RevealElement(db.GetElementCount() + 5), nullptr);  // beyond the collection: deleted
}

TEST_F(ContentsTreeTest, APathThroughADamagedTreeEndsAtTheRoot) {
  // Deep names Beta as its parent, but Beta lists no children.
  TContentsNode node{};
  ASSERT_TRUE(db.ReadNode(deep, node));
  // Only the child's side of the link changes. The way up from deep then leads through Beta to the
  // root, but the way down fails at Beta, whose own record still has no child.
  node.Parent = beta;
  {
    // The write runs inside a store operation, and the braces end that operation before the tree
    // is reloaded.
    TStoreOperation operation;
    ASSERT_TRUE(db.WriteNode(deep, node));
  }
  ASSERT_TRUE(tree.ReloadTree());
  // A broken path falls back to the root node rather than null, so here a non-null result does not
  // prove that the element was found.
  EXPECT_EQ(tree.RevealElement(deep), tree.Root());
  const std::vector<std::string> texts = boxes.Texts();
  ASSERT_FALSE(texts.empty());
  // Only the first message is compared, so further messages about the same damage would not fail
  // the test.
  EXPECT_EQ(texts.front(), "Cannot find child element\r\nChild: Topic #" + std::to_string(deep) + "\r\nParent: Beta");
}

TEST_F(ContentsTreeTest, ALongChildListIsWholeAndEveryBranchExpandable) {
  // More than 500 children, one of the last ones with a child of its own.
  std::int32_t last = 0;
  for (int i = 0; i < 505; ++i) last = Add(gamma, "C" + std::to_string(i));
  const std::int32_t grandchild = Add(last, "Grandchild");
  ASSERT_TRUE(tree.ReloadTree());
  TContentsTreeNode* node = tree.FindNode(gamma);
  ASSERT_TRUE(tree.RestoreNode(node));
  ASSERT_EQ(node->children.size(), 505u);
  // The expandable mark has to be right for rows past 500 as well: row 504 has the grandchild,
  // while row 3 has nothing below it.
  EXPECT_TRUE(node->children.back().hasChildren);
  EXPECT_FALSE(node->children[3].hasChildren);
  EXPECT_TRUE(boxes.shown.empty());
  // Comparing addresses shows that the parent pointer refers to the node stored in the list, even
  // in the last row.
  EXPECT_EQ(tree.RevealElement(grandchild)->parent, &node->children.back());
}

TEST_F(ContentsTreeTest, ARootTitledWithADashTakesTheCollectionName) {
  db.SetTitleText(1, u"-");
  ASSERT_TRUE(tree.ReloadTree());
  EXPECT_EQ(WideToCp1252(tree.Root()->data.title), "study");
  // The new name is written to the collection as well as shown, so a reload can change the stored
  // title of the root.
  EXPECT_EQ(WideToCp1252(db.GetTitleText(1)), "study");
}

TEST_F(ContentsTreeTest, RefreshesSetTitlesAndIcons) {
  ASSERT_TRUE(tree.ReloadTree());
  TContentsTreeNode* node = tree.FindNode(beta);
  // Loads title and image first, so that the checks below see a change from known values: image 4
  // turns into 1.
  tree.EnsureText(node);
  EXPECT_EQ(node->data.image, 4);  // a pending item

  SetStatus(beta, esMemorized);
  tree.RefreshElementNode(beta);
  EXPECT_EQ(node->data.image, 1);  // a memorized item

  // A text that is not empty is shown as given. An empty one, as in the second call below, makes
  // the tree read the stored title instead.
  tree.RefreshTitle(beta, u"Shown title");
  EXPECT_EQ(WideToCp1252(node->data.title), "Shown title");
  db.SetTitleText(beta, u"Stored title");
  tree.RefreshTitle(beta, u"");
  EXPECT_EQ(WideToCp1252(node->data.title), "Stored title");
  tree.RefreshTitle(deep, u"not loaded");  // nothing to do
  EXPECT_EQ(tree.FindNode(deep), nullptr);
}

// The tree's images are the collection's image table: every dismissed element shares one,
// and a neutral or deleted element shows the memorized topic's.
TEST_F(ContentsTreeTest, ElementImagesFollowTheImageTable) {
  ASSERT_TRUE(tree.ReloadTree());
  TContentsTreeNode* node = tree.FindNode(beta);
  // Memorized and pending images lie three apart: an item has 1 and 4, a topic 2 and 5. The
  // exceptions override this: a dismissed element gets 7 whatever its type, a pending neutral one
  // gets 2 and not a pending image, and a deleted item gets 2 and not 1.
  const struct {
    TElementType type;
    TElementStatus status;
    int image;
  } cases[] = {{etItem, esDismissed, 7}, {etTopic, esDismissed, 7},  {etNeutral, esPending, 2},
               {etItem, esDeleted, 2},   {etTask, esMemorized, 3},   {etTopic, esPending, 5}};
  for (const auto& c : cases) {
    {
      TStoreOperation operation;
      TItemInfo r{};
      // The record is read first so that only type and status change and its other fields are
      // written back as they were.
      ASSERT_TRUE(db.ReadElementData(beta, r));
      r.Type = c.type;
      r.Status = c.status;
      ASSERT_TRUE(db.WriteElementData(beta, r));
    }
    // The node gets its new image from this call, made after the store operation has ended.
    tree.RefreshElementNode(beta);
    EXPECT_EQ(node->data.image, c.image) << int(c.type) << "/" << int(c.status);
    EXPECT_LT(node->data.image, kElementImageCount);
  }
}

TEST_F(ContentsTreeTest, DataPageAndInfoTexts) {
  // The 3 is the day of the repetition. DayToDate(3) on the next line turns the same day into the
  // date expected after LastRep.
  SetStatus(alphaTwo, esMemorized, 3);
  const std::string date = FormatDateTime("mmm d, yyyy", db.DayToDate(3));
  const int fi = db.Header().DefaultForgettingIndex;
  // Child counts direct children and Desc the whole branch: Alpha one and Alpha two make 2, and
  // deep makes 3. A pending element has no LastRep part, unlike the memorized one below.
  EXPECT_EQ(NodeDataText(db, alpha), " Child=2 Desc=3 Pending topic (FI=" + std::to_string(fi) + ")");
  EXPECT_EQ(NodeDataText(db, alphaTwo),
            " Child=0 Desc=0 Memorized item (FI=" + std::to_string(fi) + " LastRep=" + date + ")");
  // Absent relatives are printed as 0, as for the previous sibling of this first child. With a
  // single child, the first and last child are the same element.
  EXPECT_EQ(NodeInfoText(db, alphaOne), "Element no " + std::to_string(alphaOne) + "\r\nDescendants 1\r\nChildren 1\r\n" +
                                            "Parent " + std::to_string(alpha) + "\r\nFirst child " +
                                            std::to_string(deep) + "\r\nLast child " + std::to_string(deep) +
                                            "\r\nPrevious sibling 0\r\nNext sibling " + std::to_string(alphaTwo) + "\r\n");
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(ContentsTreeTest, NavigationTargets) {
  struct Case {
    std::int32_t from;
    std::int32_t parent;
    std::int32_t firstChild;
  };
  // Tree order here is 1, Alpha, Alpha one, deep, Alpha two, Beta, Gamma. So a childless element
  // may lead out of its parent's branch, as Alpha two does to Beta, and the last element wraps
  // round to 1.
  const Case cases[] = {
      {1, 0, alpha},               // the root has no parent
      {alpha, 1, alphaOne},        // first child
      {alphaTwo, alpha, beta},     // childless: the next element in tree order
      {gamma, 1, 1},               // the last element: back to the root
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParentTarget(db, c.from), c.parent) << c.from;
    EXPECT_EQ(FirstChildTarget(db, c.from), c.firstChild) << c.from;
  }
}

TEST(ContentsWindowRules, SelectionChange) {
  struct Case {
    const char* name;
    TSelectionState state;
    bool data, go, params;
  };
  // The defaults stand for an open collection, an active window and a selected node, since the row
  // with no buttons down still shows the node data. Only the two synchronising buttons need
  // setting.
  TSelectionState synch;
  synch.synchDown = true;
  synch.synchParDown = true;
  // Takes the state by value, so each row alters its own copy and synch stays the same for the
  // others.
  auto with = [](TSelectionState s, auto change) {
    change(s);
    return s;
  };
  // The element data window is refreshed on its own only when synchDown is off and synchParDown
  // on. Link mode stops the move to the element but does not bring that refresh in its place. The
  // last five rows each block all three actions.
  const Case cases[] = {
      {"synchronised", synch, true, true, false},
      {"link mode keeps the element window", with(synch, [](auto& s) { s.linkModeActive = true; }), true, false, false},
      {"only the element data window", with(synch, [](auto& s) { s.synchDown = false; }), true, false, true},
      {"no buttons down", TSelectionState{}, true, false, false},
      {"wizard", with(synch, [](auto& s) { s.wizardRunning = true; }), false, false, false},
      {"no collection", with(synch, [](auto& s) { s.collectionOpen = false; }), false, false, false},
      {"restoring to front", with(synch, [](auto& s) { s.restoringToFront = true; }), false, false, false},
      {"inactive window", with(synch, [](auto& s) { s.activeWindow = false; }), false, false, false},
      {"nothing selected", with(synch, [](auto& s) { s.nodeSelected = false; }), false, false, false},
  };
  for (const Case& c : cases) {
    const TSelectionActions a = SelectionChangeActions(c.state);
    EXPECT_EQ(a.showNodeData, c.data) << c.name;
    EXPECT_EQ(a.goToElement, c.go) << c.name;
    EXPECT_EQ(a.showElementData, c.params) << c.name;
  }
}

TEST(ContentsWindowRules, CaptionAndComboTexts) {
  // An empty title falls back to "Contents", the flag adds "II", and a title that is given loses
  // its "&" accelerator mark.
  EXPECT_EQ(ContentsCaption("", false, "/c/study"), "Contents: /c/study");
  EXPECT_EQ(ContentsCaption("", true, "/c/study"), "Contents II: /c/study");
  EXPECT_EQ(ContentsCaption("&Inhalt", false, "/c/x"), "Inhalt: /c/x");

  // The second argument is the mode returned for an unknown text. In the first two checks it is
  // the opposite of the expected result, so a text that was not recognised would fail.
  EXPECT_EQ(DragDropModeFromText(DragDropModeItems()[0], 1), 0);
  EXPECT_EQ(DragDropModeFromText(DragDropModeItems()[1], 0), 1);
  EXPECT_EQ(DragDropModeFromText("something else", 1), 1);
  EXPECT_EQ(NewElementTypeFromText(NewElementTypeItems()[0]), 0);
  EXPECT_EQ(NewElementTypeFromText(NewElementTypeItems()[1]), 1);
  EXPECT_EQ(NewElementTypeFromText(""), 1);
  EXPECT_EQ(EnterAction(true), TEnterAction::Toggle);
  EXPECT_EQ(EnterAction(false), TEnterAction::View);
}

TEST(ContentsWindowRules, ControlsByAccessAndLevel) {
  struct Case {
    std::uint8_t access;
    int level;
    bool translated;
    TContentsControls expected;
  };
  // The arguments fill TContentsControls by position, so a new order of its fields would silently
  // shift the values of each row below.
  auto controls = [](bool tools, bool buttons, bool bottom, bool popup, bool learn, bool state, bool split) {
    return TContentsControls{tools, buttons, bottom, popup, learn, state, split};
  };
  // With full access, level 0 loses the bottom bar and the state images, and the translated row
  // loses the automatic popup. A high level does not make up for restricted access: at level 3
  // amLearn keeps the bottom bar, learning and state images, and amRead the state images alone.
  const Case cases[] = {
      {amFull, 2, false, controls(true, true, true, true, true, true, true)},
      {amFull, 1, true, controls(false, true, true, false, true, true, true)},
      {amFull, 0, false, controls(false, true, false, true, true, false, true)},
      {amLearn, 3, false, controls(false, false, true, false, true, true, false)},
      {amRead, 3, false, controls(false, false, false, false, false, true, false)},
  };
  for (const Case& c : cases) {
    const TContentsControls got = ControlsFor(c.access, c.level, c.translated);
    const auto& e = c.expected;
    EXPECT_TRUE(got.editTools == e.editTools && got.editButtons == e.editButtons && got.bottomBar == e.bottomBar &&
                got.autoPopup == e.autoPopup && got.learn == e.learn && got.stateImages == e.stateImages &&
                got.splitButtons == e.splitButtons)
        << int(c.access) << "/" << c.level;
  }
}

TEST(ContentsWindowRules, LayoutRestoredWhenTheWindowCloses) {
  struct Case {
    std::vector<std::string> history;  // top last
    std::string restored;
    std::size_t left;
  };
  const Case cases[] = {
      {{"Classic", "Double Contents", "Contents"}, "Classic", 0},
      {{"Warrior", "Classic"}, "Classic", 1},  // the first pop already leaves the contents layouts
      {{"Contents"}, "", 0},                   // nothing else: the last used layout
      {{}, "", 0},
  };
  // Each case is copied because pop shortens its history, while the table is const.
  for (Case c : cases) {
    // Hands out the newest layout first, and an empty string once the history is used up. In the
    // first case "Contents" and "Double Contents" are discarded and "Classic" is the answer; in
    // the third, the empty string itself is.
    auto pop = [&c] {
      if (c.history.empty()) return std::string();
      std::string top = c.history.back();
      c.history.pop_back();
      return top;
    };
    EXPECT_EQ(LayoutAfterContents(pop), c.restored);
    EXPECT_EQ(c.history.size(), c.left);
  }
}

TEST(ContentsWindowRules, WindowPlacement) {
  TWindowRect first, second;
  // Rectangles hold left, top, width and height. The second window starts where the first ends, at
  // 511, and the pair ends at 1022, which leaves 3 pixels of the 1025 free, as in the height.
  PlaceSideBySide(1025, 768, first, second);
  EXPECT_EQ(first, (TWindowRect{0, 0, 511, 765}));
  EXPECT_EQ(second, (TWindowRect{511, 0, 511, 765}));

  TWindowRect contents, element{5, 5, 300, 500}, data;
  // The element window keeps only its height of 500; its position and width are replaced. The data
  // window takes what is left below it, 768 - 500 = 268.
  PlaceBesideElementWindow(1024, 768, contents, element, data);
  EXPECT_EQ(contents, (TWindowRect{0, 0, 512, 768}));
  EXPECT_EQ(element, (TWindowRect{512, 0, 512, 500}));
  EXPECT_EQ(data, (TWindowRect{512, 500, 512, 268}));

  // The window starts at the right edge of the given one, 10 + 400 = 410, and reaches the screen
  // edge: 1000 - 410 = 590. Top and height are taken over.
  EXPECT_EQ(SecondWindowAfterResize(1000, TWindowRect{10, 20, 400, 600}), (TWindowRect{410, 20, 590, 600}));

  // The contents window ends at 400. A gap of 40 is close enough: both windows move to 400 and
  // widen to 1000 - 400 = 600, keeping their tops and heights. The gap of 60 further down is too
  // wide, so nothing moves.
  TWindowRect near{440, 30, 300, 400}, nearData{440, 430, 300, 100};
  EXPECT_TRUE(FollowContentsEdge(1000, TWindowRect{0, 0, 400, 700}, near, nearData));
  EXPECT_EQ(near, (TWindowRect{400, 30, 600, 400}));
  EXPECT_EQ(nearData, (TWindowRect{400, 430, 600, 100}));
  TWindowRect far{460, 30, 300, 400}, farData{460, 430, 300, 100};
  EXPECT_FALSE(FollowContentsEdge(1000, TWindowRect{0, 0, 400, 700}, far, farData));
  EXPECT_EQ(far.left, 460);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// A collection whose element and tree files lie in a folder that leads out of it: the open
// says so in its one question; opened for reading after a No, its tree shows no element it
// cannot read as deleted, and the node's parameters and information say nothing more.
TEST_F(ContentsTreeTest, ACollectionWhoseInfoFolderLeadsOutSaysItOnceAndShowsNothingItCannotRead) {
  db.CloseCollection();
  const std::filesystem::path info = home.File("study/info");
  const std::filesystem::path outside = home.File("outinfo");
  // The real folder moves out of the collection and a link takes its old path, so the files can
  // still be reached, but only by leaving the collection folder.
  std::filesystem::rename(info, outside);
  std::filesystem::create_directory_symlink(outside, info);
  // Cleared so that the counts below cover only the opening and what follows it.
  boxes.shown.clear();
  boxes.answers = {idNo};
  std::string path = home.File("study.Kno");
  db.OpenCollection(path, false);
  ASSERT_TRUE(db.CollectionOpen());
  ASSERT_EQ(boxes.shown.size(), 1u) << ::testing::PrintToString(boxes.Texts());
  EXPECT_NE(boxes.shown[0].text.find("leads outside the collection folder"), std::string::npos) << boxes.shown[0].text;
  tree.ReloadTree();
  // The reload's result is not asserted and the root may be null, so the title is checked only
  // when there is a node.
  if (TContentsTreeNode* root = tree.Root()) {
    tree.RefreshTitle(1, u"");
    EXPECT_NE(root->data.title, kDeletedTitle);
  }
  EXPECT_EQ(NodeDataText(db, 1), "");
  EXPECT_EQ(NodeInfoText(db, 1), "");
  EXPECT_NE(db.GetTitleText(1), kDeletedTitle);
  // Still the one question from the opening: the reload, the refresh and the text calls above
  // added no message.
  EXPECT_EQ(boxes.shown.size(), 1u) << ::testing::PrintToString(boxes.Texts());
}

}  // namespace
}  // namespace qv
