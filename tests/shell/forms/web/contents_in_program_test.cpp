// The contents window inside the whole program: it follows the element window with one
// selected row, shows the elements that imports and other windows add at once, keeps its
// open branches over a change of level and its place over the options dialog, and its
// picks for other windows end as the user ends them.
#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QTreeView>
#include <QWebEngineView>
#include <QPlainTextEdit>
#include <QAction>
#include <QtTest/QtTest>
#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <string>
#include <vector>

#include "browsing/contents_tree.h"
#include "browsing/forms/contents_model.h"
#include "browsing/forms/contents_window.h"
#include "collection/collection_options.h"
#include "collection/database.h"
#include "element_window/element_window.h"
#include "element_window/forms/component_controls_qt.h"
#include "element_window/forms/element_window_form.h"
#include "element_window/reading.h"
#include "element_window/text_commands.h"
#include "exchange/qa_text.h"
#include "foundation/access_mode.h"
#include "foundation/settings.h"
#include "collection/collection_options.h"
#include "element_window/element_command_windows.h"
#include "statistics/forms/element_parameters_dlg.h"
#include "shell/forms/options_dialog.h"
#include "shell/main_menu.h"
#include "support/forms/whole_program.h"
#include "support/recording_boxes.h"
#include "support/recording_desktop.h"
#include "support/temp_home.h"

namespace qv {
namespace {

struct ContentsInProgramTest : ::testing::Test {
  ContentsInProgramTest() : savedLevel(Settings().level), savedAccess(AccessMode()) {}
  ~ContentsInProgramTest() override {
    Settings().level = savedLevel;
    SetAccessMode(savedAccess);
  }
  static void Settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }
  static bool Started(test::TWholeProgram& program) {
    Settings().level = 3;
    SetAccessMode(amFull);
    program.element->activateWindow();
    if (!QTest::qWaitForWindowActive(program.element)) return false;
    Settle();
    return program.element->Core().DisplayedElement() != 0;
  }
  // The contents window on the screen and active.
  static bool ContentsActive(test::TWholeProgram& program) {
    program.contents->RestoreToFront(true);
    return QTest::qWaitForWindowActive(program.contents.get());
  }
  // The elements whose rows the tree shows selected.
  static std::vector<std::int32_t> SelectedRows(TContents& contents) {
    std::vector<std::int32_t> rows;
    for (const QModelIndex& index : contents.TreeView()->selectionModel()->selectedIndexes())
      rows.push_back(TContentsTree::NodeElement(TContentsModel::NodeOf(index)));
    return rows;
  }
  static std::vector<std::int32_t> Shown(TContents& contents, std::int32_t n) {
    std::vector<std::int32_t> children;
    if (const TContentsTreeNode* node = contents.Tree().FindNode(n))
      for (const TContentsTreeNode& child : node->children) children.push_back(child.data.element);
    return children;
  }
  // A topic under the parent with its title.
  static std::int32_t AddTopic(TDatabase& db, std::int32_t parent, const std::u16string& title) {
    const std::int32_t n = db.AddElement(0, parent, etTopic, 0);
    db.SetTitleText(n, title);
    return n;
  }
  // A branch two levels deep under the root, opened in the contents window down to its
  // deepest topic, which is selected; returns the branch, the inner and the deep topic.
  static std::array<std::int32_t, 3> OpenedBranch(test::TWholeProgram& program, TDatabase& db) {
    const std::int32_t branch = AddTopic(db, 1, u"Branch");
    const std::int32_t inner = AddTopic(db, branch, u"Inner");
    const std::int32_t deep = AddTopic(db, inner, u"Deep");
    EXPECT_TRUE(ContentsActive(program));
    program.contents->MakeVisible(deep, true);
    Settle();
    return {branch, inner, deep};
  }
  // The rows of the elements are open in the tree.
  static void ExpectOpen(TContents& contents, std::initializer_list<std::int32_t> open) {
    for (std::int32_t n : open) {
      const QModelIndex index = contents.Model().IndexOf(contents.Tree().FindNode(n));
      ASSERT_TRUE(index.isValid()) << n;
      EXPECT_TRUE(contents.TreeView()->isExpanded(index)) << n;
    }
  }
  std::uint8_t savedLevel;
  TAccessMode savedAccess;
  test::TTempHome home;
  test::TRecordingBoxes boxes;
  test::TRecordingDesktop desktop;
};

// The tree follows the element window with Synch pressed: after ten moves from element
// to element one row is selected, the shown element's, and Delete would take only it.
TEST_F(ContentsInProgramTest, TheTreeFollowingTheElementWindowSelectsOneRow) {
  test::TWholeProgram program;
  TDatabase& db = program.main.Shell().Database();
  ASSERT_TRUE(Started(program));
  std::vector<std::int32_t> topics;
  const std::int32_t branch = AddTopic(db, 1, u"Ten topics");
  for (int i = 0; i < 10; ++i) topics.push_back(AddTopic(db, branch, u"Topic " + std::u16string(1, u'0' + i)));
  ASSERT_TRUE(ContentsActive(program));
  program.contents->SynchClick(true);
  TElWind& w = program.element->Core();
  w.BringWindowToFront();
  for (std::int32_t n : topics) {
    w.GoToElement(n);
    Settle();
  }
  EXPECT_EQ(w.DisplayedElement(), topics.back());
  EXPECT_EQ(SelectedRows(*program.contents), std::vector<std::int32_t>{topics.back()});
  EXPECT_EQ(program.contents->GetSelectedElement(), topics.back());
}

// Elements added outside the contents window (here a question-and-answer import under
// the current category's hook) appear under their open parent at once, the tree's
// selection staying where it was.
TEST_F(ContentsInProgramTest, ImportedItemsAppearInTheTreeAtOnce) {
  test::TWholeProgram program;
  TDatabase& db = program.main.Shell().Database();
  ASSERT_TRUE(Started(program));
  const std::int32_t hook = AddTopic(db, 1, u"Imports");
  const std::int32_t first = AddTopic(db, hook, u"Before the import");
  CollectionOptions().currentCategory = 0;
  ASSERT_TRUE(ContentsActive(program));
  program.contents->MakeVisible(first, true);
  Settle();
  ASSERT_EQ(Shown(*program.contents, hook), std::vector<std::int32_t>{first});
  // The import's items, under the branch shown.
  const std::int32_t before = db.GetElementCount();
  std::vector<std::int32_t> added;
  for (const char* q : {"one", "two"}) {
    TQAItemTexts texts;
    texts.question = q;
    texts.answers[0] = "answer";
    texts.Normalize();
    added.push_back(AddQAItem(db, hook, texts, TQAImportChoices{}));
  }
  ASSERT_EQ(db.GetElementCount(), before + 2);
  Settle();
  EXPECT_EQ(Shown(*program.contents, hook), (std::vector<std::int32_t>{first, added[0], added[1]}));
  EXPECT_EQ(program.contents->GetSelectedElement(), first);
  EXPECT_EQ(SelectedRows(*program.contents), std::vector<std::int32_t>{first});
}

// A new level rebuilds the window's controls but leaves the tree as it was: its open
// branches and its selection.
TEST_F(ContentsInProgramTest, ANewLevelKeepsTheTreeOpenWhereItWas) {
  test::TWholeProgram program;
  TDatabase& db = program.main.Shell().Database();
  ASSERT_TRUE(Started(program));
  const auto [branch, inner, deep] = OpenedBranch(program, db);
  program.main.ActionOf(TMenuCommand::LevelMiddle)->trigger();
  Settle();
  ExpectOpen(*program.contents, {branch, inner});
  EXPECT_EQ(program.contents->GetSelectedElement(), deep);
  EXPECT_EQ(SelectedRows(*program.contents), std::vector<std::int32_t>{deep});
}

// While no collection is open, and while the next one opens, the tree shows nothing of the
// closed collection: a title read then would be read from no collection, or from another
// one (a fatal read beyond its end). The same collection opened again comes back with its
// branches open where they were.
TEST_F(ContentsInProgramTest, AClosedCollectionLeavesNoRowsAndItsReturnKeepsTheBranchesOpen) {
  test::TWholeProgram program;
  TDatabase& db = program.main.Shell().Database();
  ASSERT_TRUE(Started(program));
  const auto [branch, inner, deep] = OpenedBranch(program, db);
  std::string path = db.KnoPath();

  program.main.Shell().CloseCurrentCollection();
  EXPECT_EQ(program.contents->Tree().Root(), nullptr);
  EXPECT_EQ(program.contents->Model().rowCount(QModelIndex()), 0);
  Settle();
  EXPECT_EQ(boxes.Count("MsgDialogError"), 0) << boxes.LastText();

  program.main.Shell().SwitchCollection(path, false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return db.CollectionOpen() && program.contents->Tree().Root() != nullptr; }));
  Settle();
  ExpectOpen(*program.contents, {branch, inner});
  EXPECT_EQ(boxes.Count("MsgDialogError"), 0) << boxes.LastText();
}

// After a branch operation the processed branch is the one selected row, although the
// element window's element was shown in the tree on the way.
TEST_F(ContentsInProgramTest, ABranchOperationLeavesTheBranchAloneSelected) {
  test::TWholeProgram program;
  TDatabase& db = program.main.Shell().Database();
  ASSERT_TRUE(Started(program));
  const std::int32_t branch = AddTopic(db, 1, u"Branch");
  const std::int32_t inner = AddTopic(db, branch, u"Inner");
  ASSERT_TRUE(ContentsActive(program));
  program.contents->SynchClick(false);
  program.element->Core().GoToElement(inner);
  Settle();
  ASSERT_TRUE(ContentsActive(program));
  program.contents->MakeVisible(branch, true);
  Settle();
  boxes.answers = {idYes};
  QTest::keyClick(program.contents->TreeView(), Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
  Settle();
  ASSERT_FALSE(boxes.Texts().empty());
  EXPECT_EQ(boxes.Texts().front(), "Skip text size statistics?\r\nThis can speed up this operation 20 times");
  EXPECT_EQ(SelectedRows(*program.contents), std::vector<std::int32_t>{branch});
  EXPECT_EQ(program.contents->GetSelectedElement(), branch);
}

// The window's controls follow the level: the edit tools from Middle on, the bottom bar
// above Beginner.
TEST_F(ContentsInProgramTest, TheControlsFollowTheLevel) {
  test::TWholeProgram program;
  ASSERT_TRUE(Started(program));
  ASSERT_TRUE(ContentsActive(program));
  struct Case {
    TMenuCommand level;
    bool editTools;
    bool bottomBar;
  };
  for (const Case& c : {Case{TMenuCommand::LevelBeginner, false, false}, Case{TMenuCommand::LevelBasic, false, true},
                        Case{TMenuCommand::LevelMiddle, true, true}}) {
    program.main.ActionOf(c.level)->trigger();
    Settle();
    program.contents->RestoreToFront(true);
    Settle();
    EXPECT_EQ(program.contents->findChild<QWidget*>("ToolBar")->isVisible(), c.editTools) << int(c.level);
    EXPECT_EQ(program.contents->findChild<QWidget*>("BottomBar")->isVisible(), c.bottomBar) << int(c.level);
  }
}

// Tools > Options sends the contents window out of the way while it is open; closed (by
// Esc or OK), the contents window is back where it was.
TEST_F(ContentsInProgramTest, TheContentsWindowComesBackWhenTheOptionsClose) {
  test::TWholeProgram program;
  ASSERT_TRUE(Started(program));
  ASSERT_TRUE(ContentsActive(program));
  const QRect place = program.contents->geometry();
  for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
    bool closed = false;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* options = dynamic_cast<TOptions*>(w); options && options->isVisible()) {
          EXPECT_FALSE(program.contents->isVisible() && !program.contents->isMinimized());
          QTest::keyClick(options, key);
          closed = true;
        }
    });
    closer.start(50);
    program.main.ActionOf(TMenuCommand::Options)->trigger();
    closer.stop();
    ASSERT_TRUE(closed);
    Settle();
    EXPECT_TRUE(program.contents->isVisible()) << key;
    EXPECT_FALSE(program.contents->isMinimized()) << key;
    EXPECT_EQ(program.contents->geometry(), place) << key;
  }
}

// A pick or move ended by Esc is never answered by a later Accept; a new pick replaces
// the one pending; leaving the window ends a browser's or the category editor's pick.
TEST_F(ContentsInProgramTest, APickEndedByEscOrReplacedIsNeverAnswered) {
  test::TWholeProgram program;
  TDatabase& db = program.main.Shell().Database();
  ASSERT_TRUE(Started(program));
  const std::int32_t moved = AddTopic(db, 1, u"Moved");
  const std::int32_t target = AddTopic(db, 1, u"Target");
  TContents& contents = *program.contents;
  ASSERT_TRUE(ContentsActive(program));
  const auto& pick = TextCommandWindows().pickElement;
  ASSERT_TRUE(pick);
  auto accept = [&](std::int32_t n) {
    contents.MakeVisible(n, true);
    QTest::keyClick(contents.TreeView(), Qt::Key_Return);
    Settle();
  };
  auto esc = [&] {
    QTest::keyClick(contents.TreeView(), Qt::Key_Escape);
    Settle();
  };
  // "To a branch" ended by Esc, then a hyperlink pick accepted: nothing is moved.
  contents.MakeVisible(moved, true);
  contents.PopupMenu()->findChild<QAction*>("MIMoveToBranch")->trigger();
  ASSERT_TRUE(contents.LinkModeActive());
  esc();
  EXPECT_FALSE(contents.LinkModeActive());
  std::vector<std::pair<char, std::int32_t>> answers;
  pick(12, 0, [&](std::int32_t n) { answers.emplace_back('a', n); });
  accept(target);
  EXPECT_EQ(answers, (std::vector<std::pair<char, std::int32_t>>{{'a', target}}));
  EXPECT_EQ(db.GetParent(moved), 1) << "the move ended by Esc stays undone";
  // A pick ended by Esc, then another: one Accept answers the second alone.
  answers.clear();
  pick(6, 0, [&](std::int32_t n) { answers.emplace_back('b', n); });
  esc();
  pick(6, 0, [&](std::int32_t n) { answers.emplace_back('c', n); });
  accept(moved);
  EXPECT_EQ(answers, (std::vector<std::pair<char, std::int32_t>>{{'c', moved}}));
  // A pick replaced without Esc is not answered either.
  answers.clear();
  pick(6, 0, [&](std::int32_t n) { answers.emplace_back('d', n); });
  pick(6, 0, [&](std::int32_t n) { answers.emplace_back('e', n); });
  accept(target);
  EXPECT_EQ(answers, (std::vector<std::pair<char, std::int32_t>>{{'e', target}}));
  // Leaving the window ends a browser's branch pick (11) and the category editor's (23,
  // 24), and keeps the element window's.
  for (const int kind : {11, 23, 24, 12}) {
    answers.clear();
    pick(kind, 0, [&](std::int32_t n) { answers.emplace_back('k', n); });
    ASSERT_TRUE(contents.LinkModeActive()) << kind;
    program.element->Core().BringWindowToFront();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !contents.isActiveWindow(); }, 5000));
    Settle();
    EXPECT_EQ(contents.LinkModeActive(), kind == 12) << kind;
    ASSERT_TRUE(ContentsActive(program));
    contents.MakeVisible(target, true);
    if (contents.LinkModeActive()) contents.AcceptClick();
    EXPECT_EQ(answers.size(), kind == 12 ? 1u : 0u) << kind;
    if (contents.LinkModeActive()) contents.SetLinkModeActive(false);
  }
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// A task's description typed into its parameters is the task's title: its node in the tree
// shows the new description at once.
TEST_F(ContentsInProgramTest, ATaskDescriptionChangedInItsParametersRetitlesItsNode) {
  test::TWholeProgram program;
  TDatabase& db = program.main.Shell().Database();
  ASSERT_TRUE(Started(program));
  const std::int32_t task = program.element->Core().AppendElement(etTask, 1, false, true);
  ASSERT_GT(task, 0);
  std::int32_t number = 0, tasklist = 0;
  db.GetTaskData(task, number, tasklist);
  if (number == 0) db.AddElementToTasklist(task, CollectionOptions().currentTasklist);
  db.GetTaskData(task, number, tasklist);
  ASSERT_GT(number, 0);
  ASSERT_TRUE(ContentsActive(program));
  program.contents->MakeVisible(task, true);
  Settle();
  ASSERT_NE(program.contents->Tree().FindNode(task), nullptr);
  bool answered = false;
  QTimer::singleShot(0, [&] {
    auto* dialog = dynamic_cast<TElementPars*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    auto* description = dialog->findChild<QPlainTextEdit*>("Description");
    ASSERT_NE(description, nullptr);
    description->selectAll();
    QTest::keyClicks(description, "Cook dinner");
    dialog->findChild<QAction*>("OKBtn")->trigger();
    answered = true;
  });
  program.element->Core().CommandWindows().editElementParameters(task, true);
  Settle();
  ASSERT_TRUE(answered);
  EXPECT_EQ(db.GetTitleText(task), u"Cook dinner");
  EXPECT_EQ(program.contents->Tree().FindNode(task)->data.title, u"Cook dinner");
}

// A Schedule extract whose priority dialog is left with Esc makes no extract: the open
// article's node, which showed the new child while the dialog asked, shows only the
// extracts that are stored.
TEST_F(ContentsInProgramTest, ACancelledScheduleExtractLeavesNoNodeInTheTree) {
  test::TWholeProgram program;
  TDatabase& db = program.main.Shell().Database();
  ASSERT_TRUE(Started(program));
  TElWind& w = program.element->Core();
  w.AddNewClick();
  Settle();
  const std::int32_t article = w.DisplayedElement();
  ASSERT_EQ(w.ComponentData().GetComponentType(1), ctHTML);
  auto* view = dynamic_cast<TQtHtmlControl*>(AsQtControl(w.Components().Control(1)));
  ASSERT_TRUE(view && view->WaitForDocument());
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->View()->isAncestorOf(QApplication::focusWidget()); }, 20000));
  QTest::keyClicks(QApplication::focusWidget(), "alpha beta gamma");
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->HtmlPlainText().find(u"gamma") != std::u16string::npos; }, 20000));
  const auto extract = [&](int start, int length, bool ask) {
    w.StoreCurrentComponent(1);
    view->SetHtmlSelection(start, length);
    return ExtractSelection(w, 0, true, ask);
  };
  // A first extract, shown under its article in the tree.
  const std::int32_t first = extract(0, 5, false);
  ASSERT_GT(first, 0);
  ASSERT_TRUE(ContentsActive(program));
  program.contents->MakeVisible(first, true);
  Settle();
  ASSERT_EQ(Shown(*program.contents, article), std::vector<std::int32_t>{first});
  // The second one's priority dialog is left with Esc.
  std::int32_t asked = 0;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (dialog == nullptr) return;
    answer.stop();
    asked = db.GetLastChild(article);
    QTest::keyClick(dialog, Qt::Key_Escape);
  });
  answer.start(20);
  EXPECT_EQ(extract(6, 4, true), 0);
  answer.stop();
  Settle();
  ASSERT_NE(asked, first);
  ASSERT_GT(asked, 1);
  EXPECT_TRUE(db.IsDeleted(asked));
  EXPECT_EQ(db.GetChildrenCount(article), 1);
  EXPECT_EQ(Shown(*program.contents, article), std::vector<std::int32_t>{first});
}

// Mercy opened from the main menu (Tools, Mercy) while the contents window shows an open
// branch, and left with Esc, or with Enter (Update) and then Esc: the tree keeps its open
// branches and its selection, while Mercy shows and after.
TEST_F(ContentsInProgramTest, MercyLeavesTheTreeOpenWhereItWas) {
  test::TWholeProgram program;
  TDatabase& db = program.main.Shell().Database();
  ASSERT_TRUE(Started(program));
  const auto [branch, inner, deep] = OpenedBranch(program, db);
  ExpectOpen(*program.contents, {branch, inner});
  for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
    SCOPED_TRACE(key == Qt::Key_Escape ? "Esc" : "Enter");
    ASSERT_TRUE(ContentsActive(program));
    bool shown = false, openWhileShown = false;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
      QWidget* dialog = QApplication::activeModalWidget();
      if (dialog == nullptr || dialog->objectName() != "MercyForm") return;
      answer.stop();
      shown = true;
      const auto open = [&](std::int32_t n) {
        TContents& contents = *program.contents;
        return contents.TreeView()->isExpanded(contents.Model().IndexOf(contents.Tree().FindNode(n)));
      };
      openWhileShown = open(branch) && open(inner);
      // Enter takes the plan that Mercy shows (Update is the default button at first).
      QTest::keyClick(dialog, key);
      if (key == Qt::Key_Return && QApplication::activeModalWidget() == dialog) QTest::keyClick(dialog, Qt::Key_Escape);
    });
    answer.start(20);
    program.main.ActionOf(TMenuCommand::ToolsMercy)->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown && QApplication::activeModalWidget() == nullptr; }));
    answer.stop();
    Settle();
    EXPECT_TRUE(openWhileShown);
    ExpectOpen(*program.contents, {branch, inner});
    EXPECT_EQ(program.contents->GetSelectedElement(), deep);
  }
}

}  // namespace
}  // namespace qv
