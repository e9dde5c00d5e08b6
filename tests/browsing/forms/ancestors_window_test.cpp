// The ancestors window: the path from the root to the element with the first-child line,
// the element kept while the window is hidden, clicks that do not rebuild the list, the
// boxes of its check list and the contents tree's font.
#include <QAction>
#include <QApplication>
#include <QFontDialog>
#include <QFontInfo>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <vector>

#include "browsing/ancestors.h"
#include "browsing/forms/ancestors_window.h"
#include "browsing/forms/contents_fixture.h"
#include "browsing/forms/contents_window.h"
#include "foundation/access_mode.h"
#include "foundation/cp1252.h"
#include "foundation/settings.h"

namespace qv {
namespace {

class AncestorsTest : public test::ContentsCollectionTest {
 public:
  void SetUp() override {
    ContentsCollectionTest::SetUp();
    AddSampleTree();
    root = WideToCp1252(db.GetTitleText(1));
  }
  std::vector<std::string> Lines(std::int32_t n, int& selected) {
    std::vector<std::string> texts;
    for (const TAncestorLine& line : AncestorLines(db, n, selected)) texts.push_back(WideToCp1252(line.text));
    return texts;
  }
  std::string root;
};

TEST_F(AncestorsTest, LinesRunFromTheRootToTheFirstChild) {
  int selected = -1;
  EXPECT_EQ(Lines(alphaOne, selected),
            (std::vector<std::string>{root, "....Alpha", "........Alpha one", "........... [first child] ...Deep"}));
  EXPECT_EQ(selected, 2);
  EXPECT_EQ(Lines(beta, selected), (std::vector<std::string>{root, "....Beta", "....... [childless]"}));
  EXPECT_EQ(Lines(1, selected), (std::vector<std::string>{root, "... [first child] ...Alpha"}));
  EXPECT_EQ(selected, 0);
  EXPECT_TRUE(Lines(0, selected).empty());
}

TEST_F(AncestorsTest, TheWindowFillsWhenShownAndClicksDoNotRebuild) {
  std::vector<std::int32_t> shown;
  TAncestorsServices services;
  TAncestors* window = nullptr;
  services.goToElement = [&](std::int32_t n) {
    shown.push_back(n);
    // The element window refreshes the ancestors only while they follow it.
    if (TAncestors::FollowFlag()) window->ShowAncestors(n, false);
  };
  TAncestors ancestors(db, services);
  window = &ancestors;
  ancestors.ShowAncestors(deep, false);
  EXPECT_EQ(ancestors.List()->count(), 0) << "hidden: only stored";
  ancestors.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&ancestors));
  ASSERT_EQ(ancestors.List()->count(), 5);
  EXPECT_EQ(ancestors.SelectedElement(), deep);

  QListWidgetItem* alphaLine = ancestors.List()->item(1);
  const QRect rect = ancestors.List()->visualItemRect(alphaLine);
  QTest::mouseClick(ancestors.List()->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
  EXPECT_EQ(shown, (std::vector<std::int32_t>{alpha}));
  EXPECT_EQ(ancestors.List()->count(), 5) << "the list stays as it was";
  EXPECT_EQ(ancestors.ShownElement(), deep);
  EXPECT_TRUE(TAncestors::FollowFlag());
}

// Moving the element that the element window shows (Move element, Ctrl+Shift+V, then
// Accept on the new parent) lists its new path at once; moving another element leaves
// the list alone.
TEST_F(AncestorsTest, MovingTheShownElementListsItsNewPath) {
  SetAccessMode(amFull);
  Settings().contentsDragDrop = 0;  // moved as the target's last child
  std::int32_t displayed = alphaTwo;
  TAncestors ancestors(db, TAncestorsServices{});
  TContentsWindowServices services;
  services.displayedElement = [&] { return displayed; };
  services.refreshAncestors = [&] { ancestors.RefreshAncestors(); };
  TContents contents(db, services);
  contents.UpdateCaption();
  contents.show();
  contents.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&contents));
  contents.ApplyLevel(amFull, 3);
  ancestors.show();
  ancestors.ShowAncestors(alphaTwo, false);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&ancestors));
  const auto lines = [&] {
    std::vector<std::string> texts;
    for (int row = 0; row < ancestors.List()->count(); ++row)
      texts.push_back(ancestors.List()->item(row)->text().toStdString());
    return texts;
  };
  ASSERT_EQ(lines(), (std::vector<std::string>{root, "....Alpha", "........Alpha two", "........... [childless]"}));
  const auto move = [&](std::int32_t element, std::int32_t target) {
    contents.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&contents));
    contents.MakeVisible(element, true);
    QTest::keyClick(contents.TreeView(), Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(contents.LinkModeActive());
    contents.MakeVisible(target, true);
    QTest::mouseClick(contents.findChild<QToolButton*>("Accept"), Qt::LeftButton);
    ASSERT_EQ(db.GetParent(element), target);
  };
  move(alphaTwo, beta);
  EXPECT_EQ(lines(), (std::vector<std::string>{root, "....Beta", "........Alpha two", "........... [childless]"}));
  // Deep is not shown: the list stays, though the tree changed.
  move(deep, alphaTwo);
  EXPECT_EQ(lines(), (std::vector<std::string>{root, "....Beta", "........Alpha two", "........... [childless]"}));
}

// Every line is a line of a check list: the user ticks the selected one with Space.
TEST_F(AncestorsTest, EachLineCarriesACheckBoxTheUserTicks) {
  TAncestors ancestors(db, TAncestorsServices{});
  ancestors.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&ancestors));
  ancestors.ShowAncestors(alphaOne, true);
  ASSERT_EQ(ancestors.List()->count(), 4);
  for (int row = 0; row < ancestors.List()->count(); ++row) {
    const QListWidgetItem* line = ancestors.List()->item(row);
    EXPECT_TRUE(line->flags() & Qt::ItemIsUserCheckable) << row;
    EXPECT_EQ(line->data(Qt::CheckStateRole), QVariant(Qt::Unchecked)) << row;
  }
  QTest::keyClick(ancestors.List(), Qt::Key_Space);
  EXPECT_EQ(ancestors.List()->item(2)->checkState(), Qt::Checked);
}

// The contents window's font command sets the list's font while the window is open, as
// the program links the two windows.
TEST_F(AncestorsTest, TheContentsFontCommandSetsTheOpenListsFont) {
  SetAccessMode(amFull);
  TContents contents(db, TContentsWindowServices{});
  contents.UpdateCaption();
  TAncestorsServices services;
  services.contentsFont = [&contents] { return contents.TreeView()->font(); };
  TAncestors ancestors(db, services);
  FollowTreeFont(contents, ancestors);
  ancestors.show();
  ancestors.ShowAncestors(alpha, false);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&ancestors));
  const int before = QFontInfo(contents.TreeView()->font()).pixelSize();
  QTimer answer;
  bool asked = false;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    if (auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget())) {
      asked = true;
      QFont chosen = dialog->currentFont();
      chosen.setPointSize(30);
      dialog->setCurrentFont(chosen);
      dialog->accept();
    }
  });
  answer.start(10);
  QAction* font = contents.PopupMenu()->findChild<QAction*>("MIFont");
  ASSERT_NE(font, nullptr);
  font->trigger();
  ASSERT_TRUE(asked);
  const QFontInfo tree(contents.TreeView()->font());
  ASSERT_GT(tree.pixelSize(), before);
  const QFontInfo list(ancestors.List()->font());
  EXPECT_EQ(list.pixelSize(), tree.pixelSize());
  EXPECT_EQ(list.family(), tree.family());
}

}  // namespace
}  // namespace qv
