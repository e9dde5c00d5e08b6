// The contents window offscreen: children are read only for the nodes the user expands,
// the element window follows the selection, finding an element expands its ancestors,
// keys, title editing, and the second window.
#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <QSignalSpy>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QMenu>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "browsing/branch_operations.h"
#include "browsing/contents_tree.h"
#include "browsing/forms/contents_fixture.h"
#include "browsing/forms/contents_model.h"
#include "browsing/forms/contents_window.h"
#include "collection/subset_processing.h"
#include "foundation/access_mode.h"
#include "foundation/cp1252.h"
#include "foundation/message_boxes.h"
#include "foundation/queue.h"
#include "foundation/settings.h"
#include "support/forms/overflow_probe.h"
#include "support/spread_hooks.h"

namespace qv {
namespace {

// A button the bar means to show (it may still lie beyond the bar's width).
bool toolbarActionVisible(QToolBar* bar, QToolButton* button) {
  for (QAction* action : bar->actions())
    if (bar->widgetForAction(action) == button) return action->isVisible();
  return false;
}

class ContentsWindowTest : public test::ContentsCollectionTest {
 public:
  void SetUp() override {
    ContentsCollectionTest::SetUp();
    AddSampleTree();
    TContentsWindowServices services;
    services.goToElement = [this](std::int32_t n) { shown.push_back(n); };
    services.setElementTitle = [this](std::int32_t n, const std::u16string& title) {
      retitled.emplace_back(n, WideToCp1252(title));
    };
    services.displayedElement = [this] { return displayed; };
    services.openOptions = [this] { ++optionsOpened; };
    services.nextWindow = [this] { ++nextWindows; };
    window = std::make_unique<TContents>(db, services);
    window->UpdateCaption();
  }
  void TearDown() override {
    window.reset();
    ContentsCollectionTest::TearDown();
  }
  void ShowActive() {
    window->resize(1800, 600);  // wide enough for the whole tool bar
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  }
  QModelIndex IndexOf(std::int32_t n) { return window->Model().IndexOf(window->Tree().FindNode(n)); }
  QTreeView* View() { return window->TreeView(); }
  QToolButton* Button(const char* name) { return window->findChild<QToolButton*>(name); }

  std::int32_t displayed = 0;
  int optionsOpened = 0;
  int nextWindows = 0;
  std::vector<std::int32_t> shown;
  std::vector<std::pair<std::int32_t, std::string>> retitled;
  std::unique_ptr<TContents> window;
};

TEST_F(ContentsWindowTest, EveryCommandOfTheEditBarIsReachableAtTheDefaultWidth) {
  window->resize(342, 600);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  auto* bar = window->findChild<QToolBar*>("EditBar");
  ASSERT_NE(bar, nullptr);
  QStringList missing;
  QToolButton* plain = nullptr;
  for (QToolButton* button : bar->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (button->objectName().startsWith("qt_") || button->isVisible() || !toolbarActionVisible(bar, button)) continue;
    missing << button->text();
    if (!button->menu() && button->isEnabled()) plain = button;
  }
  ASSERT_TRUE(missing.contains("Process") && missing.contains("Postpone")) << missing.join(",").toStdString();
  ASSERT_NE(plain, nullptr);
  QSignalSpy clicks(plain, &QToolButton::clicked);
  const QStringList offered = test::OpenToolBarOverflow(bar, plain->text());
  for (const QString& text : missing)
    EXPECT_TRUE(offered.contains(text)) << text.toStdString() << " not in " << offered.join(",").toStdString();
  EXPECT_EQ(clicks.count(), 1) << "the entry of " << plain->text().toStdString() << " does not click its button";
}

// The branch operation menu is reached from the context menu too, as Branch > Process;
// opened there after a browser had opened it, its commands go to this window's branch.
TEST_F(ContentsWindowTest, TheContextMenuReachesTheBranchOperationMenu) {
  auto* popup = window->findChild<QMenu*>("PopupMenu1");
  ASSERT_NE(popup, nullptr);
  auto named = [](QMenu* menu, const char* name) -> QAction* {
    for (QAction* a : menu->actions())
      if (a->objectName() == name) return a;
    return nullptr;
  };
  QAction* branch = named(popup, "MIBranch");
  ASSERT_TRUE(branch && branch->menu());
  QAction* process = named(branch->menu(), "MIProcessBranch");
  ASSERT_NE(process, nullptr);
  EXPECT_EQ(process->text(), QString("&Process"));
  ASSERT_NE(process->menu(), nullptr);
  EXPECT_EQ(process->menu(), window->findChild<QMenu*>("ProcessMenu"));
  SetProcessSource(psBrowser);
  emit process->menu()->aboutToShow();
  EXPECT_EQ(BranchOperationState().source, psContents);
}

// The context menu shows neither an auto-scroll switch nor a save as text: auto-scroll
// lies, unchecked, in the Customize menu, which is never shown; saving as text is only
// the disabled MISave button.
TEST_F(ContentsWindowTest, TheContextMenuKeepsAutoScrollInItsHiddenCustomizeMenu) {
  auto* popup = window->findChild<QMenu*>("PopupMenu1");
  ASSERT_NE(popup, nullptr);
  for (QAction* a : popup->actions()) {
    if (!a->isVisible()) continue;
    const QString caption = a->text().remove('&');
    EXPECT_FALSE(caption.contains("Auto-scroll") || caption.contains("Save as text")) << caption.toStdString();
  }
  auto* customize = window->findChild<QMenu*>("MICustomize");
  ASSERT_NE(customize, nullptr);
  EXPECT_FALSE(customize->menuAction()->isVisible());
  EXPECT_TRUE(popup->actions().contains(customize->menuAction()));
  std::vector<std::string> items;
  for (QAction* a : customize->actions()) {
    items.push_back(a->objectName().toStdString());
    EXPECT_TRUE(a->isCheckable());
    EXPECT_FALSE(a->isChecked());
  }
  EXPECT_EQ(items, (std::vector<std::string>{"MIAutoScroll", "MISorted"}));
  EXPECT_FALSE(Button("MISave")->isEnabled());
}

// Process > Priority > Spread reached through the "»" menu at the default width acts on the
// branch of this window, also when no menu has chosen a side yet or a browser's had.
TEST_F(ContentsWindowTest, TheProcessMenuReachedThroughTheOverflowActsOnTheBranch) {
  test::TSpreadHooks hooks;
  // The program's side of the windows: the branch is this window's selection.
  struct TSides final : TBranchWindows {
    std::int32_t SelectedElement() override { return contents->GetSelectedElement(); }
    bool ShowNodeDialog(const std::string&, bool&, bool&) override { return true; }
    void BrowserSubsetOperation(std::uint8_t) override { ++reached; }
    TContents* contents = nullptr;
    int reached = 0;
  } browsers;
  browsers.contents = window.get();
  window->resize(342, 600);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  View()->expand(IndexOf(1));
  View()->setCurrentIndex(IndexOf(alpha));
  ASSERT_FALSE(Button("ProcessElementsButtons")->isVisible());
  BranchOperationState().source = psBrowser;
  BranchOperationState().targetSet = false;

  auto* bar = window->findChild<QToolBar*>("EditBar");
  auto* extension = bar->findChild<QToolButton*>("qt_toolbar_ext_button", Qt::FindDirectChildrenOnly);
  ASSERT_NE(extension, nullptr);
  // The user opens "»", then Process in it, then Priority there, and picks Spread.
  QAction* spread = nullptr;
  QTimer probe;
  probe.setInterval(10);
  QObject::connect(&probe, &QTimer::timeout, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    auto entry = [menu](const QString& text) -> QAction* {
      for (QAction* a : menu->actions())
        if (QString(a->text()).remove('&') == text) return a;
      return nullptr;
    };
    QAction* next = entry("Process");
    if (!next) next = entry("Priority");
    if (next && next->menu() && !next->menu()->isVisible()) {
      next->menu()->popup(menu->mapToGlobal(QPoint(menu->width(), 0)));
      return;
    }
    if (QAction* s = entry("Spread"); s && QString(menu->title()).remove('&') == "Priority") {
      spread = s;
      probe.stop();
      while (QWidget* open = QApplication::activePopupWidget()) open->close();
    }
  });
  probe.start();
  QTest::mouseClick(extension, Qt::LeftButton);
  for (int i = 0; i < 200 && probe.isActive(); ++i) QTest::qWait(10);
  probe.stop();
  ASSERT_NE(spread, nullptr);
  TSubsetProcessingHooks* previousHooks = InstallSubsetProcessingHooks(&hooks);
  TBranchWindows* previousWindows = InstallBranchWindows(&browsers);
  spread->trigger();
  InstallSubsetProcessingHooks(previousHooks);
  InstallBranchWindows(previousWindows);
  for (const std::string& text : boxes.Texts()) EXPECT_EQ(text.find("Subset not specified"), std::string::npos) << text;
  EXPECT_EQ(hooks.asked, 1);
  EXPECT_EQ(browsers.reached, 0);
  EXPECT_EQ(BranchOperationState().source, psContents);
  // The operation ran over the branch and reported its end.
  EXPECT_NE(boxes.LastText().find(" conversion(s) done"), std::string::npos) << boxes.LastText();
}

TEST_F(ContentsWindowTest, CollapsedNodesAreNotReadAndExpandingReadsThem) {
  ShowActive();
  View()->expand(IndexOf(1));
  QApplication::processEvents();
  TContentsTreeNode* alphaNode = window->Tree().FindNode(alpha);
  ASSERT_NE(alphaNode, nullptr);
  EXPECT_EQ(alphaNode->data.restored, 0);
  EXPECT_EQ(window->Tree().FindNode(alphaOne), nullptr);
  EXPECT_TRUE(window->Model().hasChildren(IndexOf(alpha)));
  EXPECT_EQ(window->Model().rowCount(IndexOf(alpha)), 0);

  View()->expand(IndexOf(alpha));
  QApplication::processEvents();
  EXPECT_EQ(alphaNode->data.restored, 1);
  ASSERT_EQ(window->Model().rowCount(IndexOf(alpha)), 2);
  EXPECT_EQ(window->Model().index(0, 0, IndexOf(alpha)).data().toString(), "Alpha one");
  // Alpha one stays collapsed: Deep is not read.
  EXPECT_EQ(window->Tree().FindNode(deep), nullptr);
  EXPECT_EQ(window->windowTitle().toStdString(), "Contents: " + db.CollectionPath());
}

TEST_F(ContentsWindowTest, SelectingAnElementMovesTheElementWindowWhenSynchronised) {
  ShowActive();
  View()->expand(IndexOf(1));
  View()->setCurrentIndex(IndexOf(beta));
  EXPECT_TRUE(shown.empty());  // Synch is up
  EXPECT_NE(window->findChild<QWidget*>("DataPanel")->property("text").toString().indexOf("Child=0"), -1);

  QTest::mouseClick(Button("Synch"), Qt::LeftButton);
  ASSERT_TRUE(Button("Synch")->isChecked());
  EXPECT_TRUE(Button("SynchPar")->isChecked());
  EXPECT_EQ(shown, (std::vector<std::int32_t>{beta}));  // pressing it goes to the selection
  View()->setCurrentIndex(IndexOf(alpha));
  EXPECT_EQ(shown, (std::vector<std::int32_t>{beta, alpha}));

  // In link mode the selection does not move the element window.
  window->SetLinkModeActive(true);
  View()->setCurrentIndex(IndexOf(beta));
  EXPECT_EQ(shown.size(), 2u);
}

TEST_F(ContentsWindowTest, MakeVisibleExpandsTheAncestorsAndSelects) {
  const QModelIndex index = window->MakeVisible(deep, true);
  ASSERT_TRUE(index.isValid());
  EXPECT_TRUE(View()->isExpanded(IndexOf(1)));
  EXPECT_TRUE(View()->isExpanded(IndexOf(alpha)));
  EXPECT_TRUE(View()->isExpanded(IndexOf(alphaOne)));
  EXPECT_EQ(View()->currentIndex(), index);
  EXPECT_EQ(window->GetSelectedElement(), deep);
  EXPECT_EQ(window->Tree().FindNode(alphaTwo)->data.restored, 1);  // a childless sibling
  EXPECT_TRUE(shown.empty());                                    // the window is not active

  // A deleted element changes nothing.
  SetStatus(beta, esDeleted);
  EXPECT_FALSE(window->MakeVisible(beta, true).isValid());
  EXPECT_EQ(window->GetSelectedElement(), deep);
  EXPECT_EQ(boxes.LastText(), "Cannot display deleted element #" + std::to_string(beta));
}

TEST_F(ContentsWindowTest, WithoutAFocusedNodeTheRootIsSelected) {
  EXPECT_FALSE(View()->currentIndex().isValid());
  EXPECT_EQ(window->GetSelectedElement(), 1);
  EXPECT_EQ(View()->currentIndex(), IndexOf(1));
}

TEST_F(ContentsWindowTest, KeysOfTheTree) {
  ShowActive();
  window->MakeVisible(alpha, true);
  View()->setFocus();
  // Enter toggles a node with children and views a childless one.
  ASSERT_FALSE(View()->isExpanded(IndexOf(alpha)));
  QTest::keyClick(View(), Qt::Key_Return);
  EXPECT_TRUE(View()->isExpanded(IndexOf(alpha)));
  QTest::keyClick(View(), Qt::Key_Return);
  EXPECT_FALSE(View()->isExpanded(IndexOf(alpha)));
  EXPECT_TRUE(shown.empty());
  window->MakeVisible(alphaTwo, true);
  QTest::keyClick(View(), Qt::Key_Return);
  EXPECT_EQ(shown, (std::vector<std::int32_t>{alphaTwo}));
  // Ctrl+Up selects the parent; Ctrl+Down the first child, else the next element.
  QTest::keyClick(View(), Qt::Key_Up, Qt::ControlModifier);
  EXPECT_EQ(window->GetSelectedElement(), alpha);
  QTest::keyClick(View(), Qt::Key_Down, Qt::ControlModifier);
  EXPECT_EQ(window->GetSelectedElement(), alphaOne);
  QTest::keyClick(View(), Qt::Key_Down, Qt::ControlModifier);
  EXPECT_EQ(window->GetSelectedElement(), deep);
  QTest::keyClick(View(), Qt::Key_Down, Qt::ControlModifier);
  EXPECT_EQ(window->GetSelectedElement(), alphaTwo);
  // Ctrl+Alt+L learns the selected branch: a childless element offers its parent's
  // branch, and No starts nothing.
  boxes.shown.clear();
  boxes.answers = {idNo};
  QTest::keyClick(View(), Qt::Key_L, Qt::ControlModifier | Qt::AltModifier);
  ASSERT_FALSE(boxes.Texts().empty());
  EXPECT_EQ(boxes.LastText().rfind("Do you want to learn branch elements?\r\nBranch: ", 0), 0u) << boxes.LastText();
  // The button shows the element that the element window displays.
  displayed = beta;
  QTest::mouseClick(Button("SelectTheElement"), Qt::LeftButton);
  EXPECT_EQ(window->GetSelectedElement(), beta);
  // A and Q, small or capital, never jump to a title that starts with them.
  for (const Qt::KeyboardModifiers mods : {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
    QTest::keyClick(View(), Qt::Key_A, mods);
    EXPECT_EQ(window->GetSelectedElement(), beta) << "A swallowed";
  }
  QTest::keyClick(View(), Qt::Key_Q, Qt::ShiftModifier);
  EXPECT_EQ(window->GetSelectedElement(), beta) << "Q swallowed";
}

TEST_F(ContentsWindowTest, CollapseAndInfo) {
  window->MakeVisible(deep, true);
  window->CollapseContentsNode(alpha);
  EXPECT_EQ(window->Tree().FindNode(deep), nullptr);
  EXPECT_FALSE(View()->isExpanded(IndexOf(alpha)));
  EXPECT_TRUE(window->Model().hasChildren(IndexOf(alpha)));
  EXPECT_EQ(window->GetSelectedElement(), alpha);  // the selection moves up to the collapsed node

  window->MakeVisible(alphaOne, true);
  QTest::mouseClick(Button("InfoButton"), Qt::LeftButton);
  EXPECT_EQ(boxes.LastText().rfind("Element no " + std::to_string(alphaOne) + "\r\nDescendants 1\r\n", 0), 0u);
  QTest::mouseClick(Button("Collapse"), Qt::LeftButton);
  EXPECT_EQ(window->GetSelectedElement(), alpha);
  EXPECT_FALSE(View()->isExpanded(IndexOf(alpha)));
}

TEST_F(ContentsWindowTest, TitlesAreEditedOnlyWithFullAccessAndGoThroughTheMainWindow) {
  const QModelIndex index = window->MakeVisible(beta, true);
  SetAccessMode(amLearn);
  EXPECT_FALSE(window->Model().flags(index) & Qt::ItemIsEditable);
  EXPECT_FALSE(window->Model().setData(index, "Refused"));
  SetAccessMode(amFull);
  ASSERT_TRUE(window->Model().flags(index) & Qt::ItemIsEditable);
  EXPECT_TRUE(window->Model().setData(index, "Renamed"));
  EXPECT_EQ(retitled, (std::vector<std::pair<std::int32_t, std::string>>{{beta, "Renamed"}}));
  EXPECT_EQ(index.data().toString(), "Renamed");
}

TEST_F(ContentsWindowTest, TheSecondWindowSharesRefreshesAndClosesWithTheFirst) {
  ShowActive();
  QTest::mouseClick(Button("SplitWithContents"), Qt::LeftButton);
  TContents* second = window->SecondWindow();
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(second->windowTitle().startsWith("Contents II: "));
  EXPECT_FALSE(second->findChild<QToolButton*>("SplitWithContents")->isEnabled());
  EXPECT_FALSE(second->findChild<QToolButton*>("SplitWithElement")->isEnabled());
  EXPECT_FALSE(second->findChild<QComboBox*>("ModeCombo")->isVisible());
  // A second split opens nothing more.
  second->SplitWithContentsClick();
  EXPECT_EQ(second->SecondWindow(), nullptr);

  window->MakeVisible(deep, true);
  second->MakeVisible(deep, true);
  window->RefreshTitleInContents(beta, u"Both");
  EXPECT_EQ(WideToCp1252(second->Tree().FindNode(beta)->data.title), "Both");
  window->CollapseContentsNode(alpha);
  EXPECT_EQ(second->Tree().FindNode(deep), nullptr);

  QPointer<TContents> watch(second);
  window->showMinimized();
  QApplication::processEvents();
  EXPECT_EQ(window->SecondWindow(), nullptr);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(watch.isNull());
}

// Every loaded row knows its parent, and the count of rows matches the loaded nodes. No
// node is fetched by the check.
int CheckRows(const TContentsModel& model, const QModelIndex& parent) {
  int rows = 0;
  for (int r = 0; r < model.rowCount(parent); ++r) {
    const QModelIndex child = model.index(r, 0, parent);
    EXPECT_TRUE(child.isValid());
    EXPECT_EQ(model.parent(child), parent);
    EXPECT_EQ(child.row(), r);
    EXPECT_EQ(model.IndexOf(TContentsModel::NodeOf(child)), child);
    rows += 1 + CheckRows(model, child);
  }
  return rows;
}

TEST_F(ContentsWindowTest, TheModelStaysConsistentWhileNodesChange) {
  window->MakeVisible(deep, true);
  EXPECT_EQ(CheckRows(window->Model(), QModelIndex()), static_cast<int>(window->Tree().LoadedCount()));
  window->CollapseContentsNode(alphaOne);
  EXPECT_EQ(CheckRows(window->Model(), QModelIndex()), static_cast<int>(window->Tree().LoadedCount()));
  window->MakeVisible(deep, true);
  Add(alpha, "Alpha three");
  window->RebuildChildren(alpha);
  EXPECT_EQ(window->Model().rowCount(IndexOf(alpha)), 3);
  EXPECT_TRUE(View()->isExpanded(IndexOf(alpha)));
  EXPECT_EQ(CheckRows(window->Model(), QModelIndex()), static_cast<int>(window->Tree().LoadedCount()));
  window->CollapseContentsNode(1);
  EXPECT_EQ(window->Model().rowCount(IndexOf(1)), 0);
  EXPECT_TRUE(window->Model().canFetchMore(IndexOf(1)));
  EXPECT_EQ(window->GetSelectedElement(), 1);
}

TEST_F(ContentsWindowTest, ControlsFollowAccessAndLevel) {
  ShowActive();
  window->ApplyLevel(amRead, 3);
  QApplication::processEvents();
  EXPECT_FALSE(window->findChild<QWidget*>("BottomBar")->isVisible());
  EXPECT_FALSE(Button("Add")->isVisible());
  EXPECT_FALSE(window->findChild<QWidget*>("ToolBar")->isVisible());
  window->ApplyLevel(amFull, 2);
  QApplication::processEvents();
  EXPECT_TRUE(window->findChild<QWidget*>("BottomBar")->isVisible());
  EXPECT_TRUE(Button("Add")->isVisible());
  EXPECT_TRUE(window->findChild<QComboBox*>("ModeCombo")->isVisible());
  EXPECT_FALSE(Button("MISave")->isEnabled());
  EXPECT_FALSE(Button("Accept")->isEnabled());
  window->SetLinkModeActive(true);
  EXPECT_TRUE(Button("Accept")->isEnabled());
}

// A right click opens the context menu only with full access; the menu button opens it
// whatever the access.
TEST_F(ContentsWindowTest, ARightClickOpensTheContextMenuOnlyWithFullAccess) {
  ShowActive();
  for (const std::uint8_t access : {amRead, amLearn, amFull}) {
    SCOPED_TRACE(int(access));
    window->ApplyLevel(access, 3);
    emit View()->customContextMenuRequested(QPoint(5, 5));
    EXPECT_EQ(window->PopupMenu()->isVisible(), access == amFull);
    window->PopupMenu()->hide();
    Button("ToolButton2")->click();
    EXPECT_TRUE(window->PopupMenu()->isVisible());
    window->PopupMenu()->hide();
  }
}

// The keys of the invisible items work from the tree, with no menu open: the options
// dialog, the next window and the learning statistics of the selected branch.
TEST_F(ContentsWindowTest, TheKeysOfTheInvisibleItemsWorkFromTheTree) {
  ShowActive();
  window->ApplyLevel(amFull, 3);
  View()->setFocus();
  QTest::keyClick(View(), Qt::Key_P, Qt::ControlModifier);
  EXPECT_EQ(optionsOpened, 1);
  QTest::keyClick(View(), Qt::Key_F6, Qt::ControlModifier);
  EXPECT_EQ(nextWindows, 1);
  // Count Burden acts on this window's branch even when a browser opened the menu last.
  struct TSides final : TBranchWindows {
    std::int32_t SelectedElement() override { return contents->GetSelectedElement(); }
    void BrowserSubsetOperation(std::uint8_t) override { ++reached; }
    TContents* contents = nullptr;
    int reached = 0;
  } sides;
  sides.contents = window.get();
  TBranchWindows* previousWindows = InstallBranchWindows(&sides);
  BranchOperationState().source = psBrowser;
  boxes.answers = {idYes};
  QTest::keyClick(View(), Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
  InstallBranchWindows(previousWindows);
  EXPECT_EQ(sides.reached, 0);
  EXPECT_EQ(BranchOperationState().source, psContents);
  const std::vector<std::string> texts = boxes.Texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Skip text size statistics?\r\nThis can speed up this operation 20 times"),
            texts.end());
}

TEST_F(ContentsWindowTest, ButtonsOfAbsentCommandsAreNeverShown) {
  ShowActive();
  window->ApplyLevel(amFull, 3);
  QApplication::processEvents();
  struct Case {
    const char* name;
    bool shown;
  } cases[] = {
      {"Learn", true},       {"Add", true},          {"Delete", true},      {"CommitButton", true},
      {"ResetButton", true}, {"DismissButton", true}, {"Insert", true},      {"HookButton", true},
      {"PostponeBtn", true}, {"ProcessElementsButtons", true}, {"FindButton", true}, {"ToolButton2", true},
      {"MISave", false},
  };
  for (const Case& c : cases) {
    ASSERT_NE(Button(c.name), nullptr) << c.name;
    EXPECT_EQ(Button(c.name)->isVisible(), c.shown) << c.name;
  }
}

TEST_F(ContentsWindowTest, AddMakesAPendingChildOfTheSelectionAndShowsIt) {
  ShowActive();
  window->ApplyLevel(amFull, 3);
  window->MakeVisible(alphaTwo, true);
  Settings().contentsType = 1;  // items
  const std::int32_t count = db.GetElementCount();
  QTest::mouseClick(Button("Add"), Qt::LeftButton);
  ASSERT_EQ(db.GetElementCount(), count + 1);
  const std::int32_t n = db.GetElementCount();
  EXPECT_EQ(db.GetParent(n), alphaTwo);
  EXPECT_EQ(db.GetElementType(n), etItem);
  ASSERT_NE(db.PendingQueue(), nullptr);
  EXPECT_TRUE(db.PendingQueue()->Contains(n));
  EXPECT_EQ(shown.back(), n);
  EXPECT_EQ(window->GetSelectedElement(), n);
  Settings().contentsType = 0;
}

// The branch operations ask the selected element and the node dialog of the windows.
class TNodeAnswers final : public TBranchWindows {
 public:
  explicit TNodeAnswers(TContents& window) : window_(window) {}
  std::int32_t SelectedElement() override { return window_.GetSelectedElement(); }
  bool ShowNodeDialog(const std::string& message, bool& includeTop, bool& allDescendants) override {
    messages.push_back(message);
    includeTop = top;
    allDescendants = all;
    return ok;
  }
  std::vector<std::string> messages;
  bool ok = true;
  bool top = true;
  bool all = true;

 private:
  TContents& window_;
};

TEST_F(ContentsWindowTest, RememberForgetAndDismissActOnTheSelectedBranch) {
  ShowActive();
  window->ApplyLevel(amFull, 3);
  TNodeAnswers answers(*window);
  TBranchWindows* previous = InstallBranchWindows(&answers);
  for (std::int32_t n : {alpha, alphaOne, deep, alphaTwo, beta}) db.PendingQueue()->AddElement(n, false);
  window->MakeVisible(alpha, true);

  // Remember: no node dialog, the question, then the whole branch is memorized.
  boxes.answers = {idYes};
  QTest::mouseClick(Button("CommitButton"), Qt::LeftButton);
  EXPECT_TRUE(answers.messages.empty());
  for (std::int32_t n : {alpha, alphaOne, deep, alphaTwo}) EXPECT_EQ(db.GetElementStatus(n), esMemorized) << n;
  EXPECT_EQ(db.GetElementStatus(beta), esPending);

  // Forget, children only and without the top node: Alpha one and Alpha two go back.
  answers.top = false;
  answers.all = false;
  boxes.answers = {idYes};
  QTest::mouseClick(Button("ResetButton"), Qt::LeftButton);
  ASSERT_EQ(answers.messages.size(), 1u);
  EXPECT_EQ(answers.messages[0], "This operation will forget selected elements");
  EXPECT_EQ(db.GetElementStatus(alpha), esMemorized);
  EXPECT_EQ(db.GetElementStatus(alphaOne), esPending);
  EXPECT_EQ(db.GetElementStatus(alphaTwo), esPending);
  EXPECT_EQ(db.GetElementStatus(deep), esMemorized);

  // Dismiss cancelled in the node dialog changes nothing.
  answers.ok = false;
  QTest::mouseClick(Button("DismissButton"), Qt::LeftButton);
  EXPECT_EQ(db.GetElementStatus(alpha), esMemorized);
  InstallBranchWindows(previous);
}

// The branch menu reaches every operation of the collection on the selected branch; each
// asks its value first.
TEST_F(ContentsWindowTest, TheBranchMenuRunsItsOperationsOnTheSelectedBranch) {
  ShowActive();
  window->ApplyLevel(amFull, 3);
  TNodeAnswers answers(*window);
  TBranchWindows* previous = InstallBranchWindows(&answers);
  window->MakeVisible(alpha, true);
  // Opening the menu makes this window the side its commands act on.
  QMenu* menu = window->findChild<QMenu*>("ProcessMenu");
  ASSERT_NE(menu, nullptr);
  emit menu->aboutToShow();
  auto run = [this](const char* name) {
    QAction* item = window->findChild<QAction*>(name);
    ASSERT_NE(item, nullptr) << name;
    item->trigger();
  };

  // Make items: the node dialog, the question, then every topic of the branch.
  ASSERT_EQ(db.GetElementType(alpha), etTopic);
  boxes.answers = {idYes};
  run("MIMakeItems");
  EXPECT_EQ(answers.messages.size(), 1u);
  for (std::int32_t n : {alpha, alphaOne, deep, alphaTwo}) EXPECT_EQ(db.GetElementType(n), etItem) << n;

  // Set ordinals: the value is asked, nothing else.
  boxes.inputs = {"42"};
  run("MISetOrdinal");
  for (std::int32_t n : {alpha, alphaOne, deep, alphaTwo}) EXPECT_EQ(db.GetOrdinal(n), 42) << n;
  EXPECT_NE(db.GetOrdinal(beta), 42);

  // Set title numbers the elements in tree order; a cancelled title changes nothing.
  boxes.inputs = {"Part"};
  boxes.answers = {idYes};
  run("MISetTitle");
  EXPECT_EQ(db.GetTitleText(alpha), u"[1] Part");
  EXPECT_EQ(db.GetTitleText(alphaTwo), u"[4] Part");
  boxes.inputs = {"\x1b"};
  run("MISetTitle");
  EXPECT_EQ(db.GetTitleText(alpha), u"[1] Part");
  InstallBranchWindows(previous);
}

}  // namespace
}  // namespace qv
