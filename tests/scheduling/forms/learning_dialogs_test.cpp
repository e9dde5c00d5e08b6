// The scheduling dialogs on the screen: the leech manager's buttons, the pending-queue
// dialog's fields and bad input, and the priority dialog's Cancel and OK.
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QtTest/QtTest>
#include <gtest/gtest.h>

#include "browsing/branch_fixture.h"
#include "collection/element_filter.h"
#include "collection/collection_options.h"
#include "scheduling/forms/learning_dialogs.h"
#include "scheduling/leech_window_fake.h"
#include "support/queue_entries.h"

namespace qv {
namespace {

using test::BranchCollectionTest;

class SchedulingDialogsTest : public BranchCollectionTest {
 public:
  void SetUp() override {
    BranchCollectionTest::SetUp();
    LeechFilter() = DefaultLeechFilter();
    LeechManagerState() = TLeechManagerState{};
    CollectionOptions().leechMode = 1;
    leech = AddMemorized(etItem);
    TItemInfo r = Record(leech);
    r.Lapses = 6;
    StoreRecord(leech, r);
  }
  TLeechWindow Window() {
    // A grade is held when the last action was one.
    return test::RecordingLeechWindow(calls, [this] { return !calls.empty() && calls.back().rfind("grade", 0) == 0; });
  }
  std::int32_t leech = 0;
  std::vector<std::string> calls;
};

TEST_F(SchedulingDialogsTest, EveryLeechButtonClosesTheDialogAndActs) {
  struct Case {
    const char* button;
    std::vector<std::string> calls;
  };
  for (const Case& c : {Case{"Postpone", {"postpone"}}, Case{"Forget", {"forget"}}, Case{"Dismiss", {"dismiss"}},
                        Case{"Delete", {"delete"}}, Case{"EditBtn", {"edit"}}, Case{"ParamsBtn", {"parameters"}},
                        Case{"Reschedule", {"reschedule", "learn"}}, Case{"Continue", {}}}) {
    calls.clear();
    TLeechAlert alert(db, leech);
    TLeechManagerDlg dialog(alert, Window());
    dialog.show();
    EXPECT_FALSE(dialog.Button("Pass")->isEnabled());
    dialog.Button(c.button)->click();
    EXPECT_FALSE(dialog.isVisible()) << c.button;
    EXPECT_EQ(calls, c.calls) << c.button;
  }
  EXPECT_EQ(CollectionOptions().leechMode, 1);
}

TEST_F(SchedulingDialogsTest, ShowAnswerEnablesTheGradesAndContinueCommitsAGrade) {
  TLeechAlert alert(db, leech);
  TLeechManagerDlg dialog(alert, Window());
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), "Leech Alert!");
  dialog.Button("ShowAnswer")->click();
  EXPECT_TRUE(dialog.Button("Pass")->isEnabled());
  EXPECT_FALSE(dialog.Button("ShowAnswer")->isEnabled());
  dialog.Button("Good")->click();
  EXPECT_TRUE(dialog.isVisible());
  dialog.Button("Continue")->click();
  EXPECT_EQ(calls, (std::vector<std::string>{"answer", "grade4", "learn"}));

  // Esc answers as Continue: the grade given in the dialog is committed and learning goes on.
  calls.clear();
  TLeechAlert again(db, leech);
  TLeechManagerDlg escaped(again, Window());
  escaped.show();
  escaped.Button("ShowAnswer")->click();
  escaped.Button("Fail")->click();
  QTest::keyClick(&escaped, Qt::Key_Escape);
  EXPECT_FALSE(escaped.isVisible());
  EXPECT_EQ(calls, (std::vector<std::string>{"answer", "grade2", "learn"}));
}

TEST_F(SchedulingDialogsTest, SaveLayoutRemembersTheDialogsPlaceAndLeavesItOpen) {
  TLeechAlert alert(db, leech);
  TLeechWindow window = Window();
  int saved = 0;
  TDialogPosition placeWhenSaved;
  window.saveLayout = [&] {
    ++saved;
    placeWhenSaved = LeechManagerState().position;
  };
  TLeechManagerDlg dialog(alert, window);
  dialog.show();
  dialog.move(123, 77);
  dialog.Button("SaveLayout")->click();
  EXPECT_EQ(saved, 1);
  // The layout saved by the hook reads the place the dialog has now.
  EXPECT_EQ(placeWhenSaved.left, dialog.x());
  EXPECT_EQ(placeWhenSaved.top, dialog.y());
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_TRUE(calls.empty());
  // Without a layout to save (no main window), the button is not offered.
  TLeechManagerDlg bare(alert, Window());
  EXPECT_EQ(bare.Button("SaveLayout"), nullptr);
}

TEST_F(SchedulingDialogsTest, AutoForgetCheckedSwitchesTheCollectionToMode2) {
  TLeechAlert alert(db, leech);
  TLeechManagerDlg dialog(alert, Window());
  dialog.show();
  EXPECT_TRUE(dialog.SemiLeechesBox()->isChecked());
  dialog.AutoForgetBox()->click();
  EXPECT_FALSE(dialog.SemiLeechesBox()->isChecked());
  dialog.AutoPostponeBox()->click();
  EXPECT_FALSE(dialog.AutoForgetBox()->isChecked());
  dialog.AutoForgetBox()->click();
  dialog.Button("Continue")->click();
  EXPECT_EQ(CollectionOptions().leechMode, 2);
  EXPECT_FALSE(CollectionOptions().huntSemiLeeches);
}

// A dialog border (the user does not drag its size; the window manager offers no
// maximizing), and the interval picker's button flat with its glyph.
TEST_F(SchedulingDialogsTest, LeechAlertHasADialogBorderAndAFlatIntervalButton) {
  TLeechAlert alert(db, leech);
  TLeechManagerDlg dialog(alert, Window());
  dialog.show();
  EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
  auto* choose = dialog.findChild<QToolButton*>("ChooseInterval");
  ASSERT_NE(choose, nullptr);
  EXPECT_TRUE(choose->text().isEmpty());
  EXPECT_FALSE(choose->icon().isNull());
  EXPECT_TRUE(choose->autoRaise());
  EXPECT_EQ(choose->property("glyphImage").toInt(), 7);
}

TEST_F(SchedulingDialogsTest, PendingDialogRefusesBadDataAndKeepsItsPosition) {
  TPendingPlacement placement(101, 51);
  TSetPendingDlg dialog(placement);
  dialog.show();
  EXPECT_EQ(dialog.SizeLabel()->text(), "Pending queue size: 101");
  EXPECT_EQ(dialog.PlacementEdit()->text(), "50");
  dialog.PositionEdit()->clear();
  QTest::keyClicks(dialog.PositionEdit(), "76");
  EXPECT_EQ(dialog.PlacementEdit()->text(), "75");
  dialog.PositionEdit()->clear();
  QTest::keyClicks(dialog.PositionEdit(), "abc");
  EXPECT_EQ(dialog.PlacementEdit()->text(), "75");
  dialog.findChild<QPushButton*>("OK")->click();
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(boxes.LastText(), "Error in provided data");
  EXPECT_EQ(dialog.PositionEdit()->text(), "51");
  EXPECT_EQ(placement.Position(), 51);
  dialog.findChild<QPushButton*>("Cancel")->click();
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(SchedulingDialogsTest, PriorityDialogCancelKeepsTheQueueAndOkMovesTheElement) {
  const std::vector<std::int32_t> before = test::Entries(*db.PriorityQueue());
  TPriorityDialogWindow window;
  window.displayed = [this] { return leech; };
  {
    TPriorityDlg dialog(db, leech, window);
    dialog.show();
    dialog.PercentEdit()->clear();
    QTest::keyClicks(dialog.PercentEdit(), "0");
    EXPECT_EQ(dialog.PositionEdit()->text(), "1");
    dialog.findChild<QPushButton*>("Cancel")->click();
  }
  EXPECT_EQ(test::Entries(*db.PriorityQueue()), before);
  TPriorityDlg dialog(db, leech, window);
  dialog.show();
  dialog.PercentEdit()->clear();
  QTest::keyClicks(dialog.PercentEdit(), "0");
  dialog.findChild<QPushButton*>("OK")->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(db.PriorityQueue()->GetPosition(leech), 1);
}

// A percent typed half way between two positions shows the even one, the track bar too
// (12.5 goes to 12), and OK stores the position shown: in a queue of 17, 15.625 percent is
// 2.5 places from the top, position 3.
TEST_F(SchedulingDialogsTest, PriorityPercentHalfWayBetweenTwoPositionsTakesTheEvenOne) {
  while (db.PriorityQueue()->Count() < 17) AddMemorized(etItem);
  ASSERT_EQ(db.PriorityQueue()->Count(), 17);
  TPriorityDialogWindow window;
  window.displayed = [this] { return leech; };
  const struct {
    const char* percent;
    const char* position;
    int trackBar;
  } cases[] = {{"3.125", "1", 18}, {"9.375", "3", 31}, {"15.625", "3", 40}, {"46.875", "9", 68}, {"1.5625", "1", 12}};
  TPriorityDlg dialog(db, leech, window);
  dialog.show();
  for (const auto& c : cases) {
    dialog.PercentEdit()->clear();
    QTest::keyClicks(dialog.PercentEdit(), c.percent);
    EXPECT_EQ(dialog.PositionEdit()->text(), c.position) << c.percent;
    EXPECT_EQ(dialog.TrackBar()->value(), c.trackBar) << c.percent;
  }
  dialog.PercentEdit()->clear();
  QTest::keyClicks(dialog.PercentEdit(), "15.625");
  dialog.findChild<QPushButton*>("OK")->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(db.PriorityQueue()->GetPosition(leech), 3);
}

// The track bar sets the priority under the arrow keys; Page Down and End, which a user
// hits by chance, move the bar but leave the percent and the position as they were.
TEST_F(SchedulingDialogsTest, PriorityTrackBarSetsThePriorityOnlyUnderTheArrowKeys) {
  TPriorityDialogWindow window;
  window.displayed = [this] { return leech; };
  TPriorityDlg dialog(db, leech, window);
  dialog.show();
  dialog.TrackBar()->setFocus();
  const QString percent = dialog.PercentEdit()->text();
  const QString position = dialog.PositionEdit()->text();
  for (Qt::Key key : {Qt::Key_PageDown, Qt::Key_End, Qt::Key_Home}) {
    QTest::keyClick(dialog.TrackBar(), key);
    EXPECT_EQ(dialog.PercentEdit()->text(), percent) << key;
    EXPECT_EQ(dialog.PositionEdit()->text(), position) << key;
  }
  dialog.TrackBar()->setValue(50);  // as the program sets it: no percent of its own
  EXPECT_EQ(dialog.PercentEdit()->text(), percent);
  QTest::keyClick(dialog.TrackBar(), Qt::Key_Right);
  EXPECT_EQ(dialog.TrackBar()->value(), 51);
  EXPECT_EQ(dialog.PercentEdit()->text(), "26.01");
}

// Left and Right in a field other than the two priority edits go to the track bar and
// change nothing in the field; a right-click shows the dialog's menu of priority steps.
TEST_F(SchedulingDialogsTest, PriorityDialogArrowsGoToTheTrackBarAndRightClickShowsItsMenu) {
  TPriorityDialogWindow window;
  window.displayed = [this] { return leech; };
  TPriorityDlg dialog(db, leech, window);
  dialog.show();
  QLineEdit* ordinal = dialog.OrdinalEdit();
  ordinal->setFocus();
  ordinal->setCursorPosition(ordinal->text().size());
  const QString before = ordinal->text();
  for (Qt::Key key : {Qt::Key_Left, Qt::Key_Right}) {
    ordinal->setFocus();
    QTest::keyClick(ordinal, key);
    EXPECT_EQ(dialog.focusWidget(), dialog.TrackBar()) << key;
    EXPECT_EQ(ordinal->cursorPosition(), before.size()) << key;
  }
  EXPECT_EQ(ordinal->text(), before);
  // In the percent edit the arrows stay the edit's own.
  dialog.PercentEdit()->setFocus();
  QTest::keyClick(dialog.PercentEdit(), Qt::Key_Left);
  EXPECT_EQ(dialog.focusWidget(), dialog.PercentEdit());

  QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), dialog.mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(&dialog, &click);
  QMenu* menu = dialog.PopupMenu();
  ASSERT_TRUE(menu->isVisible());
  QStringList shown;
  for (QAction* a : menu->actions())
    if (a->isVisible() && !a->isSeparator()) shown << a->text();
  EXPECT_EQ(shown, (QStringList{"Increase priority", "Decrease priority"}));
  menu->close();
}

}  // namespace
}  // namespace qv
