// The contents window's editing commands, offscreen: each command is run as the user runs
// it (button, menu item, key, drag and drop) and the tree file on disk, the element
// records and both windows' trees are read back.
#include <QAction>
#include <QApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <vector>

#include <QClipboard>
#include <QGuiApplication>

#include "browsing/branch_operations.h"
#include "browsing/contents_tree.h"
#include "browsing/element_search.h"
#include "exchange/element_clipboard.h"
#include "registries/category_registry.h"
#include "browsing/forms/contents_fixture.h"
#include "browsing/forms/contents_model.h"
#include "browsing/forms/contents_window.h"
#include "collection/collection_options.h"
#include "collection/records.h"
#include "foundation/access_mode.h"
#include "foundation/cp1252.h"
#include "foundation/message_boxes.h"
#include "foundation/queue.h"
#include "foundation/settings.h"
#include "foundation/strings.h"
#include "support/temp_home.h"

namespace qv {
namespace {

class ContentsEditingTest : public test::ContentsCollectionTest {
 public:
  void SetUp() override {
    ContentsCollectionTest::SetUp();
    AddSampleTree();
    TContentsWindowServices services;
    services.goToElement = [this](std::int32_t n) { displayed = n; };
    services.displayedElement = [this] { return displayed; };
    window = std::make_unique<TContents>(db, services);
    window->UpdateCaption();
    window->resize(1800, 600);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->ApplyLevel(amFull, 3);
    Settings().contentsDragDrop = 0;
    Settings().contentsType = 0;
  }
  void TearDown() override {
    window.reset();
    Settings().contentsDragDrop = 0;
    ContentsCollectionTest::TearDown();
  }

  // The tree file as it is on disk: record n-1 is element n's node.
  TContentsNode Node(std::int32_t n) {
    const auto nodes = test::ReadRecords<TContentsNode>(db.GetInfoFolder() + "/contents.dat");
    EXPECT_LT(static_cast<std::size_t>(n - 1), nodes.size());
    return static_cast<std::size_t>(n - 1) < nodes.size() ? nodes[static_cast<std::size_t>(n - 1)] : TContentsNode{};
  }
  // The children on disk, by the sibling links.
  std::vector<std::int32_t> DiskChildren(std::int32_t n) {
    std::vector<std::int32_t> children;
    for (std::int32_t c = Node(n).FirstChild; c != 0 && children.size() < 100; c = Node(c).NextSibling)
      children.push_back(c);
    return children;
  }
  // The child elements the window's tree shows under the element's node.
  static std::vector<std::int32_t> Shown(TContents& w, std::int32_t n) {
    std::vector<std::int32_t> children;
    if (const TContentsTreeNode* node = w.Tree().FindNode(n))
      for (const TContentsTreeNode& child : node->children) children.push_back(child.data.element);
    return children;
  }
  // The category "Geo" whose root and hook are Alpha.
  std::int32_t AddCategoryAtAlpha() {
    auto& categories = static_cast<TCategoryRegistry&>(*db.GetRegistry(rkCategory));
    TCategoryRecord record{};
    InitCategoryRecord(record);
    record.Root = record.Hook = alpha;
    record.ItemTemplate = record.TopicTemplate = record.TaskTemplate = 0;
    const std::int32_t geo = categories.AddCategory(record, "Geo", false);
    record.Category = geo;
    categories.WriteCategory(geo, record);
    return geo;
  }
  QAction* Action(const char* name) { return window->PopupMenu()->findChild<QAction*>(name); }
  QToolButton* Button(const char* name) { return window->findChild<QToolButton*>(name); }
  // The point of the element's node; a node the window does not show is made visible
  // first.
  QPoint CenterOf(TContents& w, std::int32_t n) {
    const QModelIndex shown = w.Model().IndexOf(w.Tree().FindNode(n));
    if (!shown.isValid() || w.TreeView()->visualRect(shown).isEmpty()) w.MakeVisible(n, false);
    const QModelIndex index = w.Model().IndexOf(w.Tree().FindNode(n));
    return w.TreeView()->visualRect(index).center();
  }
  // Drags the element from the window's tree onto the target in the other window's tree:
  // the drag start, a drag over the target, the drop.
  bool DragAndDrop(TContents& from, std::int32_t element, TContents& to, std::int32_t target) {
    from.MakeVisible(element, true);
    TContents::DraggedElement() = from.GetSelectedElement();
    QMimeData* mime = from.Model().mimeData({from.Model().IndexOf(from.Tree().FindNode(element))});
    const QPoint at = CenterOf(to, target);
    from.MakeVisible(element, true);
    QWidget* viewport = to.TreeView()->viewport();
    QDragEnterEvent enter(at, Qt::LinkAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &enter);
    QDragMoveEvent over(at, Qt::LinkAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &over);
    const bool accepted = over.isAccepted();
    QDropEvent drop(QPointF(at), Qt::LinkAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &drop);
    QApplication::processEvents();
    delete mime;
    return accepted;
  }

  std::int32_t displayed = 0;
  std::unique_ptr<TContents> window;
};

TEST_F(ContentsEditingTest, AddShowsTheNewChildWithoutAnErrorAndInsertPutsItBeforeTheSelection) {
  // The parent's node is open (its children were read) before the child is added.
  window->MakeVisible(alphaTwo, true);
  QTest::mouseClick(Button("Add"), Qt::LeftButton);
  const std::int32_t added = db.GetElementCount();
  EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
  EXPECT_EQ(DiskChildren(alphaTwo), (std::vector<std::int32_t>{added}));
  EXPECT_EQ(Node(alphaTwo).Descendants, 1);
  EXPECT_EQ(Node(alpha).Descendants, 4);
  EXPECT_EQ(window->GetSelectedElement(), added);
  EXPECT_EQ(displayed, added);
  EXPECT_TRUE(db.PendingQueue()->Contains(added));

  // Adding under a parent that is open: the node is there with no error either.
  window->MakeVisible(alphaOne, true);
  window->TreeView()->expand(window->Model().IndexOf(window->Tree().FindNode(alphaOne)));
  QTest::mouseClick(Button("Add"), Qt::LeftButton);
  EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
  EXPECT_EQ(Shown(*window, alphaOne), (std::vector<std::int32_t>{deep, db.GetElementCount()}));

  window->MakeVisible(alphaTwo, true);
  QTest::mouseClick(Button("Insert"), Qt::LeftButton);
  const std::int32_t inserted = db.GetElementCount();
  EXPECT_EQ(DiskChildren(alpha), (std::vector<std::int32_t>{alphaOne, inserted, alphaTwo}));
  EXPECT_EQ(Shown(*window, alpha), DiskChildren(alpha));
  EXPECT_EQ(window->GetSelectedElement(), inserted);

  // At the root, Insert adds a child of the root.
  window->MakeVisible(1, true);
  QTest::mouseClick(Button("Insert"), Qt::LeftButton);
  EXPECT_EQ(db.GetParent(db.GetElementCount()), 1);
}

TEST_F(ContentsEditingTest, MenuItemsAddItemsTopicsAndFolders) {
  struct Case {
    const char* action;
    TElementType type;
    bool dismissed;
  } cases[] = {{"MIAddItem", etItem, false}, {"MIAddTopic", etTopic, false}, {"MIFolder", etTopic, true}};
  for (const Case& c : cases) {
    window->MakeVisible(beta, true);
    ASSERT_NE(Action(c.action), nullptr) << c.action;
    Action(c.action)->trigger();
    const std::int32_t n = db.GetElementCount();
    EXPECT_EQ(db.GetElementType(n), c.type) << c.action;
    EXPECT_EQ(db.IsDismissed(n), c.dismissed) << c.action;
    EXPECT_FALSE(Node(n).Deleted) << c.action;
  }
  // The folder went before Beta, titled by its position and its parent.
  const std::int32_t folder = db.GetElementCount();
  EXPECT_EQ(Node(folder).NextSibling, beta);
  EXPECT_EQ(WideToCp1252(db.GetTitleText(folder)), "[2] " + WideToCp1252(db.GetTitleText(1)) + " (folder)");
}

TEST_F(ContentsEditingTest, DeleteRemovesTheBranchFromDiskAndFromBothTrees) {
  window->SplitWithContentsClick();
  TContents* second = window->SecondWindow();
  ASSERT_NE(second, nullptr);
  second->MakeVisible(alphaTwo, true);
  window->MakeVisible(alphaOne, true);

  // Two questions for an element with a child; the element window shows the element.
  boxes.answers = {idYes, idYes};
  QTest::keyClick(window->TreeView(), Qt::Key_Delete);
  EXPECT_TRUE(Node(alphaOne).Deleted);
  EXPECT_TRUE(Node(deep).Deleted);
  EXPECT_TRUE(db.IsDeleted(alphaOne));
  EXPECT_EQ(DiskChildren(alpha), (std::vector<std::int32_t>{alphaTwo}));
  EXPECT_EQ(Node(alpha).Descendants, 1);
  EXPECT_EQ(Shown(*window, alpha), (std::vector<std::int32_t>{alphaTwo}));
  EXPECT_EQ(Shown(*second, alpha), (std::vector<std::int32_t>{alphaTwo}));
  EXPECT_EQ(window->GetSelectedElement(), alphaTwo) << "the next sibling takes the place";

  // No to the question leaves everything; the root is refused.
  boxes.answers = {idNo};
  window->MakeVisible(beta, true);
  Action("MIDelete")->trigger();
  EXPECT_FALSE(Node(beta).Deleted);
  window->MakeVisible(1, true);
  Action("MIDelete")->trigger();
  EXPECT_EQ(boxes.LastText().rfind("Cannot delete the tree root", 0), 0u);
}

TEST_F(ContentsEditingTest, DeleteIsRefusedWhenTheElementWindowShowsAnotherElement) {
  displayed = alpha;
  EXPECT_FALSE(window->ConfirmDelete(beta, true));
  EXPECT_EQ(boxes.LastText().rfind("Element changed!", 0), 0u);
}

TEST_F(ContentsEditingTest, DragAndDropMovesOnDiskAndRefusesADescendantTarget) {
  window->SplitWithContentsClick();
  TContents* second = window->SecondWindow();
  ASSERT_NE(second, nullptr);

  // Beta dragged in the second window onto Alpha one in the first: its last child.
  EXPECT_TRUE(DragAndDrop(*second, beta, *window, alphaOne));
  EXPECT_EQ(Node(beta).Parent, alphaOne);
  EXPECT_EQ(DiskChildren(alphaOne), (std::vector<std::int32_t>{deep, beta}));
  EXPECT_EQ(DiskChildren(1), (std::vector<std::int32_t>{alpha}));
  EXPECT_EQ(Node(alpha).Descendants, 4);
  EXPECT_EQ(Shown(*window, 1), (std::vector<std::int32_t>{alpha}));
  EXPECT_EQ(Shown(*second, 1), (std::vector<std::int32_t>{alpha}));

  // Alpha onto its own descendant Deep, or onto itself: refused, nothing moves.
  for (std::int32_t target : {deep, alpha}) {
    EXPECT_FALSE(DragAndDrop(*window, alpha, *window, target)) << target;
    EXPECT_EQ(Node(alpha).Parent, 1) << target;
  }

  // "Replace target": Beta goes before Alpha two; the root refuses it.
  Settings().contentsDragDrop = 1;
  EXPECT_TRUE(DragAndDrop(*window, beta, *window, alphaTwo));
  EXPECT_EQ(DiskChildren(alpha), (std::vector<std::int32_t>{alphaOne, beta, alphaTwo}));
  EXPECT_FALSE(DragAndDrop(*window, beta, *window, 1));
  EXPECT_EQ(Node(beta).Parent, alpha);
}

// After a drop, the window the drag came from shows the element that took the moved
// element's place: its next sibling, else its previous sibling, else its parent.
TEST_F(ContentsEditingTest, AfterADropTheSourceWindowShowsTheElementThatTookThePlace) {
  window->SplitWithContentsClick();
  TContents* second = window->SecondWindow();
  ASSERT_NE(second, nullptr);
  struct TCase {
    std::int32_t moved, target, successor;
  };
  const std::vector<TCase> cases = {
      {deep, beta, alphaOne},       // an only child: its parent
      {alphaOne, beta, alphaTwo},   // its next sibling
      {alphaOne, alpha, deep},      // the last of Beta's children: its previous sibling
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.moved);
    ASSERT_TRUE(DragAndDrop(*second, c.moved, *window, c.target));
    ASSERT_EQ(Node(c.moved).Parent, c.target);
    EXPECT_EQ(second->GetSelectedElement(), c.successor);
  }
}

// A drop from the second window moves the element there; the first window, the one
// dropped on, then shows the move by what it showed of the target: the moved element
// under an open target (also before the target, when the target's parent is open), the
// target itself when it was closed.
TEST_F(ContentsEditingTest, AfterADropTheWindowDroppedOnShowsTheMove) {
  window->SplitWithContentsClick();
  TContents* second = window->SecondWindow();
  ASSERT_NE(second, nullptr);
  struct TCase {
    const char* what;
    std::int32_t moved, target;
    std::uint8_t mode;
    bool targetOpen;
    std::int32_t selected;  // in the first window afterwards
  };
  const std::vector<TCase> cases = {
      {"open target", deep, alpha, 0, true, deep},
      {"closed target", deep, alpha, 0, false, alpha},
      {"replace target under an open parent", beta, alphaTwo, 1, true, beta},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh tree on disk: Deep under Alpha one, Beta at the root.
    if (db.GetParent(deep) != alphaOne) {
      ASSERT_TRUE(window->MoveElement(deep, alphaOne, 0, 0));
    }
    if (db.GetParent(beta) != 1) {
      ASSERT_TRUE(window->MoveElement(beta, 1, 0, 0));
    }
    Settings().contentsDragDrop = c.mode;
    // The first window shows the target open or closed, with the root's node selected.
    window->MakeVisible(alphaOne, true);
    const QModelIndex alphaIndex = window->Model().IndexOf(window->Tree().FindNode(alpha));
    if (c.targetOpen) window->TreeView()->expand(alphaIndex);
    else if (c.target == alpha) window->TreeView()->collapse(alphaIndex);
    window->MakeVisible(1, true);
    ASSERT_EQ(window->GetSelectedElement(), 1);

    ASSERT_TRUE(DragAndDrop(*second, c.moved, *window, c.target));
    ASSERT_EQ(c.mode == 0 ? Node(c.moved).Parent : Node(c.moved).NextSibling, c.target);
    EXPECT_EQ(window->GetSelectedElement(), c.selected);
    Settings().contentsDragDrop = 0;
  }
}

TEST_F(ContentsEditingTest, MoveLinkModeMovesUnderTheAcceptedElementAndRefusesDescendants) {
  // To a branch: Beta becomes the last child of Alpha two.
  window->MakeVisible(beta, true);
  Action("MIMoveToBranch")->trigger();
  EXPECT_TRUE(window->LinkModeActive());
  window->MakeVisible(alphaTwo, true);
  QTest::mouseClick(Button("Accept"), Qt::LeftButton);
  EXPECT_FALSE(window->LinkModeActive());
  EXPECT_EQ(Node(beta).Parent, alphaTwo);
  EXPECT_EQ(Node(alphaTwo).Children, 1);

  // Move element (Ctrl+Shift+V) onto its own descendant: the collection refuses.
  window->MakeVisible(alpha, true);
  QTest::keyClick(window->TreeView(), Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_TRUE(window->LinkModeActive());
  window->MakeVisible(deep, true);
  QTest::keyClick(window->TreeView(), Qt::Key_Return);
  EXPECT_EQ(Node(alpha).Parent, 1);
  EXPECT_EQ(boxes.LastText().rfind("Cannot move an element to its own descendant", 0), 0u);

  // Accept outside link mode only reports.
  window->AcceptClick();
  EXPECT_EQ(boxes.LastText(), "LinkStatus=lsInactive at TContents.LinkClick");
}

TEST_F(ContentsEditingTest, ToACategoryMovesUnderItsHookAndTransferBranchHandsOnTheSelection) {
  const std::int32_t geo = AddCategoryAtAlpha();
  std::int32_t answer = geo, transferred = 0;
  TContentsWindowServices services;
  services.requestCategory = [&](std::function<void(std::int32_t)> accept) { accept(answer); };
  services.transferBranch = [&](std::int32_t n) { transferred = n; };
  window = std::make_unique<TContents>(db, services);
  window->UpdateCaption();
  window->ApplyLevel(amFull, 3);

  window->MakeVisible(beta, true);
  Action("MIMoveToCategory")->trigger();
  EXPECT_EQ(Node(beta).Parent, alpha) << ::testing::PrintToString(boxes.Texts());
  EXPECT_EQ(DiskChildren(alpha), (std::vector<std::int32_t>{alphaOne, alphaTwo, beta}));
  EXPECT_EQ(db.GetCategory(beta), geo);
  window->MakeVisible(beta, true);
  EXPECT_EQ(Shown(*window, alpha), (std::vector<std::int32_t>{alphaOne, alphaTwo, beta}));
  EXPECT_EQ(Shown(*window, 1), std::vector<std::int32_t>{alpha});
  // A category that is gone moves nothing.
  answer = geo + 5;
  window->MakeVisible(deep, true);
  Action("MIMoveToCategory")->trigger();
  EXPECT_EQ(boxes.LastText(), "Cannot move element to category");
  EXPECT_EQ(Node(deep).Parent, alphaOne);

  window->MakeVisible(alphaOne, true);
  Action("MITransferBranch")->trigger();
  EXPECT_EQ(transferred, alphaOne);
}

// Deleting the only child of a parent that is not memorized, or moving the only child
// that the element window shows to a category, leaves the element window on the parent
// and tells it that the last child has gone; a memorized parent, a child with a sibling
// or a child the element window does not show tells nothing.
TEST_F(ContentsEditingTest, TheElementWindowIsToldWhenTheLastChildOfItsParentHasGone) {
  const std::int32_t geo = AddCategoryAtAlpha();
  struct Case {
    const char* what;
    bool toCategory, memorizedParent, sibling, shown;
    bool told;
  } cases[] = {
      {"delete, parent not memorized", false, false, false, true, true},
      {"delete, parent memorized", false, true, false, true, false},
      {"delete, a sibling left", false, false, true, true, false},
      {"to a category, shown", true, false, false, true, true},
      {"to a category, memorized parent", true, true, false, true, true},
      {"to a category, a sibling left", true, false, true, true, false},
      {"to a category, not shown", true, false, false, false, false},
  };
  for (const Case& c : cases) {
    const std::int32_t parent = Add(beta, "Parent");
    const std::int32_t child = Add(parent, "Child");
    if (c.sibling) Add(parent, "Sibling");
    if (c.memorizedParent) SetStatus(parent, esMemorized);
    std::vector<std::int32_t> told;
    TContentsWindowServices services;
    services.goToElement = [this](std::int32_t n) { displayed = n; };
    services.displayedElement = [this] { return displayed; };
    services.requestCategory = [geo](std::function<void(std::int32_t)> accept) { accept(geo); };
    services.lastChildMoved = [&told](std::int32_t n) { told.push_back(n); };
    window = std::make_unique<TContents>(db, services);
    window->UpdateCaption();
    window->ApplyLevel(amFull, 3);
    window->MakeVisible(child, true);
    displayed = c.shown ? child : alpha;
    if (c.toCategory) {
      Action("MIMoveToCategory")->trigger();
      ASSERT_EQ(Node(child).Parent, alpha) << c.what;
    } else {
      boxes.answers = {idYes};
      Action("MIDelete")->trigger();
      ASSERT_TRUE(db.IsDeleted(child)) << c.what << ::testing::PrintToString(boxes.Texts());
    }
    EXPECT_EQ(told, c.told ? std::vector<std::int32_t>{parent} : std::vector<std::int32_t>{}) << c.what;
    if (c.told) {
      EXPECT_EQ(displayed, parent) << c.what;
    }
  }
}

TEST_F(ContentsEditingTest, MovesOpenedFromABrowserMoveTheBrowsersListAndEndWhenTheWindowIsLeft) {
  const std::int32_t geo = AddCategoryAtAlpha();
  std::vector<std::pair<std::int32_t, std::int32_t>> moves;
  TContentsWindowServices services;
  services.requestCategory = [&](std::function<void(std::int32_t)> accept) { accept(geo); };
  services.moveBrowserList = [&](std::int32_t target, std::int32_t category) { moves.emplace_back(target, category); };
  window = std::make_unique<TContents>(db, services);
  window->UpdateCaption();
  window->ApplyLevel(amFull, 3);
  QMenu* process = window->findChild<QMenu*>("ProcessMenu");
  ASSERT_NE(process, nullptr);
  ASSERT_NE(process->findChild<QAction*>("MIProcessMoveToBranch"), nullptr);

  // A browser opened the menu: "To a branch" picks the target for the browser's list.
  SetProcessSource(psBrowser);
  process->findChild<QAction*>("MIProcessMoveToBranch")->trigger();
  EXPECT_TRUE(window->LinkModeActive());
  window->MakeVisible(alphaTwo, true);
  window->AcceptClick();
  EXPECT_EQ(moves, (std::vector<std::pair<std::int32_t, std::int32_t>>{{alphaTwo, 0}}));
  EXPECT_EQ(Node(beta).Parent, 1) << "the tree's selection stays where it was";
  // "To a category": the category's hook and the category.
  process->findChild<QAction*>("MIProcessMoveToCategory")->trigger();
  EXPECT_EQ(moves.back(), (std::pair<std::int32_t, std::int32_t>{alpha, geo}));

  // Leaving the window ends the pick for the browser; the tree's own move waits, Accept off.
  QWidget elsewhere;
  auto leave = [&] {
    elsewhere.show();
    elsewhere.activateWindow();
    // The offscreen platform may keep the window active: the event below stands in then.
    static_cast<void>(QTest::qWaitFor([&] { return !window->isActiveWindow(); }, 2000));
    QEvent deactivated(QEvent::ActivationChange);
    QCoreApplication::sendEvent(window.get(), &deactivated);
  };
  SetProcessSource(psBrowser);
  Action("MIMoveToBranch")->trigger();
  ASSERT_TRUE(window->LinkModeActive());
  leave();
  EXPECT_FALSE(window->LinkModeActive());
  SetProcessSource(psContents);
  window->MakeVisible(beta, true);
  Action("MIMoveToBranch")->trigger();
  ASSERT_TRUE(window->LinkModeActive());
  leave();
  EXPECT_TRUE(window->LinkModeActive());
  EXPECT_FALSE(Button("Accept")->isEnabled());
  window->MakeVisible(alphaTwo, true);
  window->AcceptClick();
  EXPECT_EQ(Node(beta).Parent, alphaTwo);
  EXPECT_EQ(moves.size(), 2u);
}

TEST_F(ContentsEditingTest, TheBranchMenuExportsTheSelectedBranchAsTextAndItsLearning) {
  std::vector<std::pair<std::string, std::int32_t>> exported;
  TContentsWindowServices services;
  services.exportBranchAsText = [&](std::int32_t n) { exported.emplace_back("text", n); };
  services.exportBranchLearning = [&](std::int32_t n) { exported.emplace_back("learning", n); };
  window = std::make_unique<TContents>(db, services);
  window->UpdateCaption();
  window->ApplyLevel(amFull, 3);
  window->MakeVisible(alphaOne, true);
  ASSERT_NE(Action("MIExportAsText"), nullptr);
  ASSERT_NE(Action("MIExportLearning"), nullptr);
  EXPECT_EQ(Action("MIExportAsText")->text(), "Export as te&xt");
  EXPECT_EQ(Action("MIExportLearning")->text(), "&Export learning");
  Action("MIExportAsText")->trigger();
  Action("MIExportLearning")->trigger();
  EXPECT_EQ(exported, (std::vector<std::pair<std::string, std::int32_t>>{{"text", alphaOne}, {"learning", alphaOne}}));
}

TEST_F(ContentsEditingTest, EscapeEndsLinkModeFirstAndThenClosesTheWindowOnItsEditPage) {
  window->show();
  window->MakeVisible(alphaOne, true);
  window->SetLinkModeActive(true);
  QTest::keyClick(window->TreeView(), Qt::Key_Escape);
  EXPECT_FALSE(window->LinkModeActive());
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(window->isMinimized());
  // Outside link mode the Edit page shows and the window closes (the first window hides
  // into a minimized one).
  auto* pages = window->findChild<QTabWidget*>("ToolBar");
  ASSERT_NE(pages, nullptr);
  pages->setCurrentIndex(1);
  QTest::keyClick(window->TreeView(), Qt::Key_Escape);
  EXPECT_EQ(pages->currentWidget()->objectName(), "EditTab");
  EXPECT_TRUE(window->isMinimized() || !window->isVisible());
}

TEST_F(ContentsEditingTest, MovingKeepsOpenNodesOpenAndReadsNothingElse) {
  window->MakeVisible(deep, true);  // Alpha and Alpha one open
  const std::size_t loaded = window->Tree().LoadedCount();
  ASSERT_TRUE(window->MoveElement(beta, alphaTwo, 0, 0));
  EXPECT_TRUE(window->TreeView()->isExpanded(window->Model().IndexOf(window->Tree().FindNode(alphaOne))));
  // Beta now hangs under Alpha two, which is not open: its node went and nothing was read.
  EXPECT_EQ(window->Tree().LoadedCount(), loaded - 1);
  EXPECT_EQ(window->Tree().FindNode(beta), nullptr);
  EXPECT_EQ(Node(beta).Parent, alphaTwo);
}

TEST_F(ContentsEditingTest, SaveAsTextWritesTheOutline) {
  const std::string file = home.File("outline.txt");
  ASSERT_TRUE(window->SaveOutline(file, true));
  const std::string text = test::ReadBytes(file);
  EXPECT_NE(text.find("\r\n  Alpha (3)\r\n    Alpha one (1)\r\n      Deep (0)\r\n    Alpha two (0)\r\n  Beta (0)"),
            std::string::npos)
      << text;
  // Titles beyond the code page keep their letters, in UTF-8 that the file declares.
  db.SetTitleText(beta, u"Kurs Łódź 日本語の単語");
  ASSERT_TRUE(window->SaveOutline(file, true));
  const std::string whole = test::ReadBytes(file);
  EXPECT_EQ(whole.rfind("\xEF\xBB\xBF", 0), 0u) << whole;
  EXPECT_NE(whole.find("\r\n  " + WideToUtf8(u"Kurs Łódź 日本語の単語") + " (0)"), std::string::npos) << whole;
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

class ContentsFindTest : public ContentsEditingTest {};

TEST_F(ContentsFindTest, FindNextWalksTheExpandedTitlesInTheDialogsDirection) {
  window->MakeVisible(deep, true);
  window->MakeVisible(beta, true);
  window->MakeVisible(1, true);
  TSearchState& state = SearchState();
  struct Case {
    const char16_t* text;
    bool down;
    std::int32_t from;
    std::int32_t expected;  // 0: not found, the selection stays
  };
  const Case cases[] = {
      {u"TWO", true, 1, alphaTwo},     // case is ignored
      {u"alpha", true, alphaOne, alphaTwo},
      {u"alpha", false, alphaTwo, alphaOne},
      {u"alpha", false, alpha, 0},     // nothing above
      {u"eta", true, 1, beta},
      {u"Nowhere", true, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToCp1252(c.text));
    TakeSimpleFindValues(c.text, false, false);
    state.searchDown = c.down;
    window->MakeVisible(c.from, true);
    boxes.shown.clear();
    Action("Findnext2")->trigger();
    EXPECT_EQ(window->GetSelectedElement(), c.expected ? c.expected : c.from);
    EXPECT_EQ(boxes.shown.empty(), c.expected != 0);
  }
}

TEST_F(ContentsFindTest, SearchBranchRemembersTheBranchAndOpensTheBranchSearch) {
  std::vector<std::uint8_t> opened;
  TContentsWindowServices services;
  services.openSearchDialog = [&opened](std::uint8_t kind) { opened.push_back(kind); };
  window = std::make_unique<TContents>(db, services);
  window->UpdateCaption();
  window->show();
  window->MakeVisible(alphaOne, true);
  Action("MISearchBranch")->trigger();
  EXPECT_EQ(SearchState().branch, alphaOne);
  Action("MIFind")->trigger();
  window->ApplyLevel(amFull, 3);
  QTest::mouseClick(Button("FindButton"), Qt::LeftButton);
  EXPECT_EQ(opened, (std::vector<std::uint8_t>{skBranch, skContents, skBranch}));
}

TEST_F(ContentsFindTest, CopyAndPasteMakeAChildFromTheElementText) {
  window->MakeVisible(deep, true);
  Action("MICopy")->trigger();
  EXPECT_EQ(displayed, deep);
  const std::string copied = QGuiApplication::clipboard()->text().toStdString();
  EXPECT_TRUE(BeginsWithElement(copied));
  window->MakeVisible(beta, true);
  emit window->PopupMenu()->aboutToShow();
  ASSERT_TRUE(Action("MIPaste")->isEnabled());
  const std::int32_t before = db.GetElementCount();
  Action("MIPaste")->trigger();
  const std::int32_t pasted = db.GetElementCount();
  ASSERT_EQ(pasted, before + 1);
  EXPECT_EQ(db.GetParent(pasted), beta);
  EXPECT_EQ(db.GetElementType(pasted), etItem);
  EXPECT_EQ(db.GetTitleText(pasted), u"Deep");
  EXPECT_EQ(window->GetSelectedElement(), pasted);
  EXPECT_EQ(displayed, pasted);
  EXPECT_EQ(Shown(*window, beta), (std::vector<std::int32_t>{pasted}));

  // Any other text leaves Paste disabled, and a paste of it makes nothing.
  QGuiApplication::clipboard()->setText("Deep thoughts");
  emit window->PopupMenu()->aboutToShow();
  EXPECT_FALSE(Action("MIPaste")->isEnabled());
  EXPECT_EQ(window->PasteClick(), 0);
  EXPECT_EQ(db.GetElementCount(), pasted);
}

TEST_F(ContentsFindTest, TheHookButtonAndConvertToCategoryChangeTheCategoryRecord) {
  window->MakeVisible(alphaOne, true);
  boxes.answers = {idYes};
  QTest::mouseClick(Button("HookButton"), Qt::LeftButton);
  EXPECT_EQ(CategoryCache().currentCategory.Hook, alphaOne);

  window->MakeVisible(beta, true);
  boxes.inputs = {"Beta words"};
  Action("MIConvertToCategory")->trigger();
  EXPECT_EQ(db.GetCategoryName(CollectionOptions().currentCategory), "Beta words");
  EXPECT_EQ(CategoryCache().currentCategory.Root, beta);
  EXPECT_TRUE(db.IsDismissed(beta));
  EXPECT_EQ(window->GetSelectedElement(), beta);
}

}  // namespace
}  // namespace qv
