// The plan window, the alarm window and the timeline window driven as a user does.
#include <QAction>
#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QHeaderView>
#include <QMenu>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "collection/collection_days.h"
#include "foundation/clock.h"
#include "foundation/dates.h"
#include "foundation/file_ops.h"
#include "foundation/folders.h"
#include "foundation/forms/file_browser.h"
#include "foundation/forms/qt_text.h"
#include "foundation/settings.h"
#include "plan_sleep/activity_timeline.h"
#include "plan_sleep/alarm.h"
#include "plan_sleep/circadian.h"
#include "plan_sleep/forms/alarm_dlg.h"
#include "plan_sleep/forms/plan_dlg.h"
#include "plan_sleep/forms/sleep_form.h"
#include "plan_sleep/timeline_standalone.h"
#include "plan_sleep/plan.h"
#include "platform/ini_file.h"
#include "support/fixed_sources.h"
#include "support/recording_boxes.h"
#include "support/scripted_chooser.h"
#include "support/temp_home.h"

namespace qv {
namespace {

class PlanSleepFormsTest : public ::testing::Test {
 public:
  void SetUp() override {
    previousClock_ = InstallClock(&clock);
    InitProgramFolders();
  }
  void TearDown() override {
    Settings().alarmTime = 0;
    ResetTimeline();
    InstallClock(previousClock_);
  }
  test::TTempHome home;
  test::TRecordingBoxes boxes;
  test::TTestClock clock{EncodeDate(2026, 12, 11) + EncodeTime(9, 0, 0, 0)};

 private:
  TClock* previousClock_ = nullptr;
};

TEST_F(PlanSleepFormsTest, ThePlanWindowShowsEditsAndSavesAPlan) {
  const std::string path = PlanPathOfName("Workday");
  test::WriteBytes(path, "[Length]\r\nHours=10\r\n[Schedule]\r\nActivity1=60 08:00 Mail\r\nActivity2=120 - Write\r\n");
  SettingsFile().WriteString("Schedule", "Last used", path);
  auto* window = new TPlanDlg(nullptr);
  window->show();
  QTableWidget* grid = window->findChild<QTableWidget*>("StringGrid1");
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(window->windowTitle(), "Schedule plan");
  ASSERT_EQ(grid->rowCount(), 2) << FromQString(window->findChild<QComboBox*>("ComboBox1")->currentText());
  EXPECT_EQ(grid->item(1, pcStart)->text(), "11:20");
  EXPECT_EQ(grid->item(1, pcActLen)->text(), "400");
  EXPECT_EQ(window->findChild<QComboBox*>("ComboBox1")->currentText(), "Workday");
  QToolButton* save = window->findChild<QToolButton*>("SaveBtn");
  EXPECT_FALSE(save->isEnabled());

  // Typing a length recomputes the plan and enables Save.
  grid->item(1, pcLength)->setText("240");
  EXPECT_EQ(grid->item(1, pcStart)->text(), "10:00");
  EXPECT_EQ(grid->item(1, pcActLen)->text(), "480");
  EXPECT_EQ(grid->item(1, pcOptLen)->text(), "480");
  EXPECT_TRUE(save->isEnabled());

  // A click on the F cell fixes the row's start.
  const QRect fixedCell = grid->visualItemRect(grid->item(1, pcFixed));
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, fixedCell.center());
  QApplication::processEvents();
  EXPECT_EQ(grid->item(1, pcFixed)->text(), "F");

  QTest::mouseClick(save, Qt::LeftButton);
  EXPECT_NE(test::ReadBytes(path).find("Activity2=240 10:00 Write"), std::string::npos) << test::ReadBytes(path);
  EXPECT_FALSE(save->isEnabled());
  window->close();
  QApplication::processEvents();
  EXPECT_EQ(TPlanDlg::Instance(), nullptr);
  EXPECT_EQ(SettingsFile().ReadString("Schedule", "Last used", ""), path);
}

// A length typed into its cell is committed by Enter, which moves on to the next row's
// activity. A double click on any cell opens the description editor (never the cell's own
// editor), and the line breaks typed there show as lines in the grid and reach the file as
// "\xA9".
TEST_F(PlanSleepFormsTest, ADoubleClickOnAnyCellOpensTheDescriptionEditorAndEnterCommitsACell) {
  const std::string path = PlanPathOfName("Workday");
  test::WriteBytes(path, "[Length]\r\nHours=10\r\n[Schedule]\r\nActivity1=60 08:00 Mail\r\nActivity2=120 - Write\r\n");
  SettingsFile().WriteString("Schedule", "Last used", path);
  auto* window = new TPlanDlg(nullptr);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  QTableWidget* grid = window->findChild<QTableWidget*>("StringGrid1");
  ASSERT_EQ(grid->rowCount(), 2);
  // A double click as the mouse makes it: a click, then the second press.
  const auto doubleClick = [grid](int row, int column) {
    const QPoint at = grid->visualItemRect(grid->item(row, column)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
    QApplication::processEvents();
  };

  grid->setFocus();
  grid->setCurrentCell(1, pcLength);
  QTRY_VERIFY(grid->hasFocus());
  QTest::keyClick(grid, Qt::Key_F2);
  QLineEdit* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_TRUE(editor && grid->isAncestorOf(editor));
  editor->selectAll();
  QTest::keyClicks(editor, "45");
  QTest::keyClick(editor, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(grid->item(1, pcLength)->text(), "45");
  EXPECT_EQ(window->Plan().GetCellValue(pcLength, 2), 45);
  EXPECT_EQ(window->Plan().Text(pcActivity, 2), "Write");
  // Enter on the last row's length opens a new row's activity.
  EXPECT_EQ(grid->rowCount(), 3);
  EXPECT_EQ(grid->currentRow(), 2);
  EXPECT_EQ(grid->currentColumn(), static_cast<int>(pcActivity));

  // The editor opened from a start, a length or a computed cell is cancelled; from the
  // activity it gives the activity two lines.
  for (const int column : {pcStart, pcLength, pcOptLen, pcActivity}) {
    SCOPED_TRACE(column);
    boxes.textEditors.clear();
    if (column == pcActivity) boxes.texts.push_back("Write\r\nChapter 2");
    doubleClick(1, column);
    QApplication::processEvents();
    EXPECT_EQ(boxes.textEditors, std::vector<std::string>{"Editing Plan Activity"});
    const QLineEdit* open = grid->viewport()->findChild<QLineEdit*>();
    EXPECT_TRUE(open == nullptr || !open->isVisible()) << "the cell's editor opened under the description editor";
  }
  EXPECT_EQ(window->Plan().Text(pcActivity, 2), "Write\xA9" "Chapter 2");
  EXPECT_EQ(grid->item(1, pcActivity)->text(), "Write\nChapter 2");
  // Ctrl+E while an activity is being typed (in the new row): the typing is the activity
  // the editor opens on, and what the editor gives is what stays.
  grid->setCurrentCell(2, pcActivity);
  QTest::keyClick(grid, Qt::Key_F2);
  QLineEdit* typing = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_TRUE(typing && grid->isAncestorOf(typing));
  typing->selectAll();
  QTest::keyClicks(typing, "Read");
  boxes.textEditors.clear();
  boxes.texts.push_back("Read\r\nChapter 3");
  QTest::keyClick(typing, Qt::Key_E, Qt::ControlModifier);
  QApplication::processEvents();
  EXPECT_EQ(boxes.textEditors, std::vector<std::string>{"Editing Plan Activity"});
  EXPECT_EQ(grid->indexWidget(grid->currentIndex()), nullptr) << "the cell's editor stayed open";
  grid->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(window->Plan().Text(pcActivity, 3), "Read\xA9" "Chapter 3");
  EXPECT_GT(grid->rowHeight(1), grid->rowHeight(0));
  ASSERT_TRUE(window->SavePlan("", false));
  EXPECT_NE(test::ReadBytes(path).find("Activity2=45 - Write\xA9" "Chapter 2"), std::string::npos) << test::ReadBytes(path);
  window->close();
  QApplication::processEvents();
}

// The first plan is "Default schedule": closing with changes asks about it by its file, and
// Yes saves it there without asking for a name.
TEST_F(PlanSleepFormsTest, TheDefaultScheduleIsAskedAboutAndSavedUnderItsName) {
  auto* window = new TPlanDlg(nullptr);
  bool askedForName = false;
  window->chooseSaveFile = [&askedForName](const std::string&, const std::string&) {
    askedForName = true;
    return std::string();
  };
  window->show();
  EXPECT_EQ(window->findChild<QComboBox*>("ComboBox1")->currentText(), "Default schedule");
  window->Plan().SetText(pcActivity, 1, "Breakfast");
  window->Plan().SetModified(true);
  const std::string path = PlanPathOfName("Default schedule");
  boxes.answers.push_back(idCancel);
  EXPECT_FALSE(window->close());
  EXPECT_EQ(boxes.LastText(), "Save changes to " + path + "?");
  boxes.answers.push_back(idYes);
  EXPECT_TRUE(window->close());
  QApplication::processEvents();
  EXPECT_FALSE(askedForName);
  EXPECT_NE(test::ReadBytes(path).find("Breakfast"), std::string::npos);
}

// Ins on the first row: the new first row starts the day at its start, and the activities
// after it keep their times and lengths.
TEST_F(PlanSleepFormsTest, InsertOnTheFirstRowKeepsTheDaysStart) {
  const std::string path = PlanPathOfName("Workday");
  test::WriteBytes(path, "[Length]\r\nHours=10\r\n[Schedule]\r\nActivity1=60 08:00 Mail\r\nActivity2=120 - Write\r\n");
  SettingsFile().WriteString("Schedule", "Last used", path);
  auto* window = new TPlanDlg(nullptr);
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->show();
  QTableWidget* grid = window->findChild<QTableWidget*>("StringGrid1");
  ASSERT_NE(grid, nullptr);
  ASSERT_EQ(grid->rowCount(), 2);
  grid->setCurrentCell(0, pcActivity);
  QApplication::processEvents();
  window->findChild<QAction*>("MIInsert")->trigger();
  QApplication::processEvents();
  ASSERT_EQ(grid->rowCount(), 3);
  const auto column = [&](int c) {
    std::vector<std::string> texts;
    for (int r = 0; r < grid->rowCount(); ++r) texts.push_back(grid->item(r, c) ? FromQString(grid->item(r, c)->text()) : "");
    return texts;
  };
  EXPECT_EQ(column(pcActivity), (std::vector<std::string>{"", "Mail", "Write"}));
  EXPECT_EQ(column(pcStart), (std::vector<std::string>{"08:00", "08:00", "11:20"}));
  EXPECT_EQ(column(pcActLen), (std::vector<std::string>{"0", "200", "400"}));
  EXPECT_EQ(window->Plan().scheduleStart, 8.0);
  window->Plan().SetModified(false);
  window->close();
  QApplication::processEvents();
}

// Del on the first row: the activity that moves up starts the day at its start, with the
// whole day before the end.
TEST_F(PlanSleepFormsTest, DeleteOnTheFirstRowKeepsTheDaysStart) {
  const std::string path = PlanPathOfName("Workday");
  test::WriteBytes(path, "[Length]\r\nHours=10\r\n[Schedule]\r\nActivity1=60 08:00 Mail\r\nActivity2=120 - Write\r\n");
  SettingsFile().WriteString("Schedule", "Last used", path);
  auto* window = new TPlanDlg(nullptr);
  window->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  QTableWidget* grid = window->findChild<QTableWidget*>("StringGrid1");
  ASSERT_EQ(grid->item(1, pcStart)->text(), "11:20");
  grid->setFocus();
  grid->setCurrentCell(0, pcActivity);
  boxes.answers.push_back(idYes);
  QTest::keyClick(grid, Qt::Key_Delete);
  QApplication::processEvents();
  EXPECT_EQ(boxes.LastText(), "Delete current activity\r\n\"Mail\"");
  EXPECT_EQ(window->Plan().Text(pcActivity, 1), "Write");
  EXPECT_EQ(grid->item(0, pcFixed)->text(), "F");
  EXPECT_EQ(grid->item(0, pcStart)->text(), "08:00");
  EXPECT_EQ(grid->item(0, pcActLen)->text(), "600");
  EXPECT_EQ(window->Plan().scheduleStart, 8.0);
  window->Plan().SetModified(false);
  window->close();
  QApplication::processEvents();
}

// The plan window over the two-row plan "Workday", shown and active.
TPlanDlg* OpenWorkday() {
  const std::string path = PlanPathOfName("Workday");
  test::WriteBytes(path, "[Length]\r\nHours=10\r\n[Schedule]\r\nActivity1=60 08:00 Mail\r\nActivity2=120 - Write\r\n");
  SettingsFile().WriteString("Schedule", "Last used", path);
  auto* window = new TPlanDlg(nullptr);
  window->show();
  window->activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(window));
  return window;
}

// Closes the window without the question about unsaved changes.
void CloseUnasked(TPlanDlg* window) {
  window->Plan().SetModified(false);
  window->close();
  QApplication::processEvents();
}

// Keys typed as the keyboard types them: each to the widget that has the focus then.
void TypeKeys(const QString& text) {
  for (const QChar c : text) QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
}

std::vector<std::string> ActivitiesOf(TPlan& plan) {
  std::vector<std::string> texts;
  for (int r = 1; r <= plan.lastActivityRow; ++r) texts.push_back(plan.Text(pcActivity, r));
  return texts;
}

// Ins opens a new row and typing goes straight into its activity, on the first row as
// on any other and on the empty row after the last one (Enter on the last length opens
// it); the repaint that comes every 20 seconds leaves the typing alone.
TEST_F(PlanSleepFormsTest, TextTypedRightAfterInsertIsTheNewActivity) {
  const struct {
    int gridRow;
    std::vector<std::string> after;
  } cases[] = {
      {0, {"Lunch", "Mail", "Write"}},
      {1, {"Mail", "Lunch", "Write"}},
      {2, {"Mail", "Write", "Lunch"}},
  };
  for (const auto& c : cases) {
    TPlanDlg* window = OpenWorkday();
    QTableWidget* grid = window->findChild<QTableWidget*>("StringGrid1");
    grid->setFocus();
    if (c.gridRow == grid->rowCount()) {
      grid->setCurrentCell(c.gridRow - 1, pcLength);
      TypeKeys("90");
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
      ASSERT_EQ(grid->currentRow(), c.gridRow);
    }
    grid->setCurrentCell(c.gridRow, pcActivity);
    QTest::keyClick(grid, Qt::Key_Insert);
    TypeKeys("Lun");
    window->Refresh();
    TypeKeys("ch");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(ActivitiesOf(window->Plan()), c.after) << c.gridRow;
    EXPECT_EQ(grid->item(c.gridRow, pcActivity)->text(), "Lunch") << c.gridRow;
    CloseUnasked(window);
  }
}

// An activity typed into its cell stays within the cell, however long it grows.
TEST_F(PlanSleepFormsTest, AnActivityBeingTypedStaysInItsCell) {
  TPlanDlg* window = OpenWorkday();
  QTableWidget* grid = window->findChild<QTableWidget*>("StringGrid1");
  grid->setFocus();
  grid->setCurrentCell(1, pcActivity);
  TypeKeys("Write the long report on the figures of the quarter for the board");
  QLineEdit* editor = grid->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(editor->isVisible());
  QApplication::processEvents();
  const QRect cell = grid->visualItemRect(grid->item(1, pcActivity));
  EXPECT_TRUE(cell.contains(editor->geometry())) << editor->geometry().width() << " in " << cell.width();
  CloseUnasked(window);
}

// The row Split makes carries the marks of a row typed in, not marks of its own.
TEST_F(PlanSleepFormsTest, ARowMadeBySplitShowsItsMarksAsATypedRowDoes) {
  TPlanDlg* window = OpenWorkday();
  QTableWidget* grid = window->findChild<QTableWidget*>("StringGrid1");
  grid->setFocus();
  // Enter on the last length opens a new row, where the activity is typed.
  grid->setCurrentCell(1, pcLength);
  TypeKeys("120");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  TypeKeys("Walk");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QApplication::processEvents();
  ASSERT_EQ(ActivitiesOf(window->Plan()), (std::vector<std::string>{"Mail", "Write", "Walk"}));
  grid->setCurrentCell(1, pcActivity);
  boxes.inputs.push_back("60");
  QTest::keyClick(grid, Qt::Key_T, Qt::ControlModifier);
  QApplication::processEvents();
  ASSERT_EQ(ActivitiesOf(window->Plan()), (std::vector<std::string>{"Mail", "Write (#1)", "Write (#2)", "Walk"}));
  const auto marks = [grid](int row) { return grid->item(row, pcFixed)->text() + "|" + grid->item(row, pcRigid)->text(); };
  EXPECT_EQ(marks(2), marks(3));
  CloseUnasked(window);
}

// Esc in the dropped-down plan list closes the list only; Esc in the window then closes it.
TEST_F(PlanSleepFormsTest, EscInTheDroppedDownPlanListClosesOnlyTheList) {
  TPlanDlg* window = OpenWorkday();
  QPointer<TPlanDlg> alive = window;
  auto* box = window->findChild<QComboBox*>("ComboBox1");
  box->setFocus();
  box->showPopup();
  QTRY_VERIFY(box->view()->isVisible());
  QTest::keyClick(box->view(), Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_FALSE(box->view()->isVisible());
  ASSERT_TRUE(alive);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(box->currentText(), "Workday");
  EXPECT_EQ(window->Plan().Text(pcActivity, 1), "Mail");
  QTableWidget* grid = window->findChild<QTableWidget*>("StringGrid1");
  window->activateWindow();
  grid->setFocus();
  QTRY_VERIFY(grid->hasFocus());
  QTest::keyClick(grid, Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_TRUE(!alive || !window->isVisible()) << boxes.LastText();
}

// Esc in a cell being edited drops what was typed there and leaves the window open, with
// no question even when the plan has changes; the next Esc closes the window (after the
// question about changes, when there are some).
TEST_F(PlanSleepFormsTest, EscInACellBeingEditedCancelsTheEditOnly) {
  // Each character typed into a Start, Activity or Length cell marks the plan modified at
  // once (Save comes alive), whether the edit is then committed or cancelled.
  const struct {
    int column;
    const char* typed;
    bool modifiedBefore;
  } cases[] = {{pcLength, "45", false}, {pcActivity, "Nap", true}, {pcStart, "06:30", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.column);
    TPlanDlg* window = OpenWorkday();
    QPointer<TPlanDlg> alive = window;
    window->Plan().SetModified(c.modifiedBefore);
    QTableWidget* grid = window->findChild<QTableWidget*>("StringGrid1");
    QAbstractButton* save = window->findChild<QAbstractButton*>("SaveBtn");
    ASSERT_NE(save, nullptr);
    const QString before = grid->item(1, c.column)->text();
    const std::string stored = window->Plan().Text(c.column, 2);
    grid->setFocus();
    grid->setCurrentCell(1, c.column);
    QTRY_VERIFY(grid->hasFocus());
    QTest::keyClick(grid, Qt::Key_F2);
    QPointer<QLineEdit> editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_TRUE(editor && grid->isAncestorOf(editor));
    EXPECT_EQ(save->isEnabled(), c.modifiedBefore);
    editor->selectAll();
    QTest::keyClicks(editor, c.typed);
    EXPECT_TRUE(window->Plan().Modified());
    EXPECT_TRUE(save->isEnabled());
    const std::size_t asked = boxes.shown.size();
    QTest::keyClick(editor, Qt::Key_Escape);
    QApplication::processEvents();
    ASSERT_TRUE(alive);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(boxes.shown.size(), asked) << boxes.LastText();
    EXPECT_FALSE(grid->isPersistentEditorOpen(grid->currentIndex()));
    EXPECT_TRUE(!editor || !editor->hasFocus());
    EXPECT_EQ(grid->item(1, c.column)->text(), before);
    EXPECT_EQ(window->Plan().Text(c.column, 2), stored);
    EXPECT_TRUE(window->Plan().Modified());
    boxes.answers.push_back(idNo);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_TRUE(!alive || !window->isVisible()) << boxes.LastText();
    EXPECT_EQ(boxes.LastText().rfind("Save changes to ", 0), 0u) << boxes.LastText();
    if (alive) delete window;
  }
}

// The F, R and L columns keep their width and their places; the data columns move among
// themselves only.
TEST_F(PlanSleepFormsTest, TheMarkColumnsStayNarrowAndInPlace) {
  TPlanDlg* window = OpenWorkday();
  QHeaderView* header = window->findChild<QTableWidget*>("StringGrid1")->horizontalHeader();
  for (int c : {pcFixed, pcRigid, pcL}) {
    EXPECT_EQ(header->sectionResizeMode(c), QHeaderView::Fixed) << c;
    EXPECT_EQ(header->sectionSize(c), 15) << c;
  }
  EXPECT_EQ(header->sectionResizeMode(pcOptLen), QHeaderView::Interactive);
  const auto order = [header] {
    std::vector<int> logical;
    for (int v = 0; v < header->count(); ++v) logical.push_back(header->logicalIndex(v));
    return logical;
  };
  const std::vector<int> before = order();
  header->moveSection(pcRigid, pcActLen);  // a mark column dragged among the data
  EXPECT_EQ(order(), before);
  header->moveSection(pcOptLen, pcFixed);  // a data column dragged before the marks
  EXPECT_EQ(order(), before);
  header->moveSection(pcOptLen, pcStart);  // among the data columns
  EXPECT_EQ(header->logicalIndex(pcStart), static_cast<int>(pcOptLen));
  EXPECT_EQ(header->logicalIndex(pcFixed), static_cast<int>(pcFixed));
  CloseUnasked(window);
}

// Scrolled sideways in a narrow window, the table keeps F, R and L in view at its left
// edge, and a click there marks the row as a click on the grid does.
TEST_F(PlanSleepFormsTest, TheMarkColumnsStayInViewWhenTheTableScrollsSideways) {
  TPlanDlg* window = OpenWorkday();
  window->resize(320, 400);
  auto* grid = window->findChild<QTableWidget*>("StringGrid1");
  auto* frozen = grid->findChild<QTableView*>("FrozenColumns");
  ASSERT_NE(frozen, nullptr);
  QTRY_VERIFY(grid->horizontalScrollBar()->maximum() > 0);
  grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
  QTRY_VERIFY(frozen->isVisible());
  // At the table's left edge (it has no row numbers), over the cells and their header.
  EXPECT_EQ(frozen->x(), grid->viewport()->x());
  EXPECT_EQ(frozen->y() + frozen->height(), grid->viewport()->geometry().bottom() + 1);
  EXPECT_EQ(frozen->width(), 3 * 15);
  for (int c = 0; c < grid->columnCount(); ++c) EXPECT_EQ(frozen->isColumnHidden(c), c > pcL) << c;
  for (int c : {pcFixed, pcRigid, pcL}) EXPECT_EQ(frozen->columnWidth(c), 15) << c;
  // The marks show the grid's own cells, and a click on R marks the second row rigid.
  EXPECT_EQ(frozen->model(), grid->model());
  const QModelIndex rigid = frozen->model()->index(1, pcRigid);
  QTest::mouseClick(frozen->viewport(), Qt::LeftButton, {}, frozen->visualRect(rigid).center());
  QTRY_COMPARE(grid->item(1, pcRigid)->text(), QString("R"));
  CloseUnasked(window);
}

// Typing into a computed column shows asterisks; the next recomputation writes the cell
// again.
TEST_F(PlanSleepFormsTest, TypingInAComputedColumnShowsAsterisks) {
  TPlanDlg* window = OpenWorkday();
  QTableWidget* grid = window->findChild<QTableWidget*>("StringGrid1");
  grid->setFocus();
  const QString computed = grid->item(1, pcOptLen)->text();
  ASSERT_FALSE(computed.isEmpty());
  grid->setCurrentCell(1, pcOptLen);
  TypeKeys("12");
  QLineEdit* editor = grid->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->text(), "**");
  QTest::keyClick(editor, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(grid->item(1, pcOptLen)->text(), "**");
  window->Plan().RecomputePlan(true);
  window->Refresh();
  EXPECT_EQ(grid->item(1, pcOptLen)->text(), computed);
  CloseUnasked(window);
}

// New asks both of its questions even over an empty plan, and only two Yes answers clear
// the plan and make it "noname".
TEST_F(PlanSleepFormsTest, NewAsksBothQuestionsEveryTime) {
  const std::vector<std::string> both{"Do you want to delete all fields?", "Sure?"};
  const struct {
    std::deque<int> answers;
    std::vector<std::string> asked;
    std::string name;
  } cases[] = {
      {{idNo}, {"Do you want to delete all fields?"}, "Default schedule"},
      {{idYes, idCancel}, both, "Default schedule"},
      {{idYes, idYes}, both, "noname"},
  };
  for (const auto& c : cases) {
    SettingsFile().WriteString("Schedule", "Last used", "Default schedule");
    auto* window = new TPlanDlg(nullptr);
    window->show();
    ASSERT_EQ(window->Plan().lastActivityRow, 1);
    boxes.shown.clear();
    boxes.answers = c.answers;
    window->findChild<QAction*>("MINew")->trigger();
    EXPECT_EQ(boxes.Texts(), c.asked);
    EXPECT_EQ(window->Plan().planName, c.name);
    CloseUnasked(window);
  }
}

// Enter in the day-length box applies the length and hands the keyboard to the grid.
TEST_F(PlanSleepFormsTest, EnterInTheDayLengthMovesToTheGrid) {
  TPlanDlg* window = OpenWorkday();
  auto* length = window->findChild<QLineEdit*>("LenEdit");
  length->setFocus();
  QTRY_VERIFY(length->hasFocus());
  length->selectAll();
  QTest::keyClicks(length, "12");
  QTest::keyClick(length, Qt::Key_Return);
  EXPECT_TRUE(window->findChild<QTableWidget*>("StringGrid1")->hasFocus());
  EXPECT_EQ(window->Plan().dayLength, 12);
  CloseUnasked(window);
}

// Save as asks by its own caption for a plan or a report, proposing today's plan name.
TEST_F(PlanSleepFormsTest, SaveAsAsksForAScheduleWithItsOwnFilters) {
  test::TScriptedChooser chooser;
  TPlanDlg* window = OpenWorkday();
  window->findChild<QAction*>("MISaveAs")->trigger();
  ASSERT_EQ(chooser.requests.size(), 1u);
  const TFileRequest& asked = chooser.requests[0];
  EXPECT_EQ(asked.name, PlanDateName(clock.now));
  EXPECT_FALSE(asked.mustExist);
  TFileBrowser browser(nullptr, asked);
  EXPECT_EQ(browser.windowTitle(), "Save schedule");
  auto* filters = browser.findChild<QComboBox*>("FilterBox");
  ASSERT_NE(filters, nullptr);
  QStringList shown;
  for (int i = 0; i < filters->count(); ++i) shown << filters->itemText(i);
  EXPECT_EQ(shown, (QStringList{"Quelvaron Schedule (*.txt)", "Schedule Reports (*.htm)"}));
  CloseUnasked(window);
}

// A plan saved under a new name takes its place in the list by its name.
TEST_F(PlanSleepFormsTest, SaveAsPutsTheNewPlanInItsPlaceInTheList) {
  TPlanDlg* window = OpenWorkday();
  window->chooseSaveFile = [](const std::string&, const std::string&) { return PlanPathOfName("Alpha"); };
  ASSERT_TRUE(window->SavePlanAs());
  const auto* list = window->findChild<QComboBox*>("ComboBox1");
  QStringList names;
  for (int i = 0; i < list->count(); ++i) names << list->itemText(i);
  EXPECT_EQ(names, (QStringList{"Alpha", "Workday"}));
  EXPECT_EQ(list->currentText(), "Alpha");
  CloseUnasked(window);
}

// Closed after New, the window remembers the new plan's path ("noname"), not the default
// schedule.
TEST_F(PlanSleepFormsTest, ClosedAfterNewTheWindowRemembersTheNewPlan) {
  TPlanDlg* window = OpenWorkday();
  boxes.answers = {idYes, idYes};
  window->findChild<QAction*>("MINew")->trigger();
  ASSERT_EQ(window->Plan().currentPlanPath, "noname");
  boxes.answers = {idNo};
  EXPECT_TRUE(window->close());
  QApplication::processEvents();
  EXPECT_EQ(boxes.LastText(), "Save changes to noname?");
  EXPECT_EQ(SettingsFile().ReadString("Schedule", "Last used", ""), "noname");
}

// Open starts in the plans folder, then in the folder of the plan it opened last.
TEST_F(PlanSleepFormsTest, OpenStartsWhereThePlanLastOpenedWas) {
  TPlanDlg* window = OpenWorkday();
  std::filesystem::create_directories(home.File("elsewhere"));
  const std::string other = home.File("elsewhere/Other.txt");
  test::WriteBytes(other, "[Length]\r\nHours=12\r\n[Schedule]\r\nActivity1=30 09:00 Walk\r\n");
  std::vector<std::string> folders;
  window->chooseOpenFile = [&folders, &other](const std::string& folder) {
    folders.push_back(folder);
    return other;
  };
  window->findChild<QAction*>("MIOpen")->trigger();
  EXPECT_EQ(window->Plan().planName, "Other");
  window->findChild<QAction*>("MIOpen")->trigger();
  std::string plans;
  GetPlansFolder(plans);
  const auto bare = [](std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
  };
  ASSERT_EQ(folders.size(), 2u);
  EXPECT_EQ(bare(folders[0]), bare(plans));
  EXPECT_EQ(bare(folders[1]), bare(home.File("elsewhere")));
  CloseUnasked(window);
}

// The popup menu shows the keys of its items, Esc of Close among them.
TEST_F(PlanSleepFormsTest, ThePlanMenuShowsItsKeys) {
  TPlanDlg* window = OpenWorkday();
  QAction* close = window->findChild<QAction*>("Close1");
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close->shortcut(), QKeySequence(Qt::Key_Escape));
  EXPECT_TRUE(close->isShortcutVisibleInContextMenu());
  // The items of the Enter key name it "Enter", and the main Enter key (Return) runs them.
  const struct {
    const char* item;
    const char* shown;
  } enterItems[] = {{"MIEditParameters", "Ctrl+Shift+Enter"}, {"MIFixStartTime", "Ctrl+Enter"}, {"MITerminate", "Ctrl+Alt+Enter"}};
  for (const auto& c : enterItems) {
    const QAction* action = window->findChild<QAction*>(c.item);
    ASSERT_NE(action, nullptr) << c.item;
    EXPECT_EQ(action->shortcut().toString(QKeySequence::NativeText), c.shown) << c.item;
  }
  QTableWidget* grid = window->findChild<QTableWidget*>("StringGrid1");
  grid->setFocus();
  grid->setCurrentCell(1, pcActivity);
  QTRY_VERIFY(grid->hasFocus());
  ASSERT_FALSE(window->Plan().IsFixed(2));
  QTest::keyClick(grid, Qt::Key_Return, Qt::ControlModifier);
  EXPECT_TRUE(window->Plan().IsFixed(2));
  CloseUnasked(window);
}

// The header row is drawn in the grey of the fixed cells, and the table's fixed columns are
// F, R and L only (no row numbers); a row is moved by dragging it by them.
TEST_F(PlanSleepFormsTest, TheHeaderIsGreyAndRowsMoveByTheirMarkCells) {
  TPlanDlg* window = OpenWorkday();
  QTableWidget* grid = window->findChild<QTableWidget*>("StringGrid1");
  EXPECT_FALSE(grid->verticalHeader()->isVisible());
  QHeaderView* header = grid->horizontalHeader();
  const QImage shown = header->grab().toImage();
  for (const int column : {pcStart, pcOptLen}) {
    const QPoint inside(header->sectionViewportPosition(column) + 3, header->height() / 2);
    EXPECT_EQ(shown.pixelColor(inside * shown.devicePixelRatio()), QColor(0xE1, 0xE1, 0xE1)) << column;
  }
  auto* frozen = grid->findChild<QTableView*>("FrozenColumns");
  ASSERT_NE(frozen, nullptr);
  const QPoint from = frozen->visualRect(frozen->model()->index(1, pcL)).center();
  const QPoint to = frozen->visualRect(frozen->model()->index(0, pcL)).center();
  QTest::mousePress(frozen->viewport(), Qt::LeftButton, {}, from);
  QTest::mouseMove(frozen->viewport(), to);
  QTest::mouseRelease(frozen->viewport(), Qt::LeftButton, {}, to);
  QApplication::processEvents();
  // The row moved to the top starts the day; the former first row is free.
  EXPECT_EQ(ActivitiesOf(window->Plan()), (std::vector<std::string>{"Write", "Mail"}));
  EXPECT_EQ(grid->item(0, pcActivity)->text(), "Write");
  EXPECT_EQ(window->Plan().GetCellValue(pcStart, 1), 8.0);
  EXPECT_FALSE(window->Plan().IsFixed(2));
  CloseUnasked(window);
}

// A question or an error raised by a committed cell takes the keyboard with its box; once
// the box is gone the keyboard is back in the table, not in the plan list.
TEST_F(PlanSleepFormsTest, AfterABoxRaisedByACellTheKeyboardIsBackInTheTable) {
  const struct {
    int column;
    const char* typed;
    const char* box;
  } cases[] = {{pcLength, "1x2", "Wrong value: 1x2"}, {pcStart, "07:00", "Increase total time to "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    TPlanDlg* window = OpenWorkday();
    QTableWidget* grid = window->findChild<QTableWidget*>("StringGrid1");
    grid->setFocus();
    grid->setCurrentCell(1, c.column);
    QTRY_VERIFY(grid->hasFocus());
    QTest::keyClick(grid, Qt::Key_F2);
    QLineEdit* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_TRUE(editor && grid->isAncestorOf(editor));
    editor->selectAll();
    QTest::keyClicks(editor, c.typed);
    // The box is a window of its own, active while it waits.
    QWidget box;
    box.resize(200, 80);
    const auto showBox = [&box] {
      box.show();
      box.activateWindow();
      EXPECT_TRUE(QTest::qWaitForWindowActive(&box));
    };
    boxes.onQuestion = showBox;
    boxes.onError = showBox;
    boxes.answers.push_back(idNo);
    QTest::keyClick(editor, Qt::Key_Return);
    boxes.onQuestion = nullptr;
    boxes.onError = nullptr;
    EXPECT_EQ(boxes.LastText().rfind(c.box, 0), 0u) << boxes.LastText();
    QApplication::processEvents();
    box.hide();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTRY_VERIFY(QApplication::focusWidget() != nullptr);
    const QWidget* focus = QApplication::focusWidget();
    EXPECT_TRUE(focus == grid || grid->isAncestorOf(focus)) << FromQString(focus->objectName());
    EXPECT_EQ(window->findChild<QComboBox*>("ComboBox1")->currentText(), "Workday");
    CloseUnasked(window);
  }
}

// The activity options list heads its label column "No" with the numbers 1 to 7, or "Day"
// with the days of the week when the choice goes by the day; the alternatives typed are
// what OK writes into the activity.
TEST_F(PlanSleepFormsTest, TheActivityOptionsLabelTheirRowsByNumberOrByDay) {
  TPlanDlg plan(nullptr);
  TPlanParamDlg dialog(plan, 60, "Mail");
  dialog.show();
  auto* list = dialog.findChild<QTableWidget*>("StringGrid1");
  ASSERT_NE(list, nullptr);
  const auto labels = [&] {
    std::vector<std::string> texts{FromQString(list->horizontalHeaderItem(0)->text())};
    for (int r = 0; r < list->rowCount(); ++r) texts.push_back(FromQString(list->item(r, 0)->text()));
    return texts;
  };
  EXPECT_EQ(labels(), (std::vector<std::string>{"No", "1", "2", "3", "4", "5", "6", "7"}));
  EXPECT_EQ(FromQString(list->horizontalHeaderItem(1)->text()), "Activity");
  EXPECT_EQ(FromQString(list->horizontalHeaderItem(2)->text()), "Len");
  dialog.findChild<QRadioButton*>("ByDay")->click();
  EXPECT_EQ(labels(), (std::vector<std::string>{"Day", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"}));
  EXPECT_FALSE(list->item(0, 0)->flags() & Qt::ItemIsEditable);
  // Every label whole and every row in sight.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  for (int r = 0; r < list->rowCount(); ++r) {
    const QRect cell = list->visualItemRect(list->item(r, 0));
    EXPECT_GE(cell.width(), list->fontMetrics().horizontalAdvance(list->item(r, 0)->text())) << r;
    EXPECT_LE(cell.bottom(), list->viewport()->height()) << r;
  }
}

// Del in the list of alternatives asks about the current one; Yes moves those below it up
// a row and empties the last, No and Cancel (Esc) leave the list as it was. The dialog
// comes back where it was left.
TEST_F(PlanSleepFormsTest, DelInTheActivityOptionsAsksAndMovesTheAlternativesUp) {
  TPlanDlg plan(nullptr);
  const auto open = [&](const std::string& text) {
    auto dialog = std::make_unique<TPlanParamDlg>(plan, 60, text);
    dialog->show();
    dialog->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    return dialog;
  };
  auto dialog = open("{#R: 45 Gym | 30 Swim | 60 Bike}");
  auto* list = dialog->findChild<QTableWidget*>("StringGrid1");
  ASSERT_NE(list, nullptr);
  const auto rows = [&] {
    std::vector<std::string> texts;
    for (int r = 0; r < 7; ++r) texts.push_back(FromQString(list->item(r, 1)->text()) + "/" + FromQString(list->item(r, 2)->text()));
    return texts;
  };
  const std::vector<std::string> before{"Gym/45", "Swim/30", "Bike/60", "/", "/", "/", "/"};
  ASSERT_EQ(rows(), before);
  list->setCurrentCell(0, 1);
  for (int answer : {idNo, idCancel}) {
    boxes.answers.push_back(answer);
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(boxes.LastText(), "Delete activity?\r\nGym");
    EXPECT_EQ(rows(), before);
  }
  boxes.answers.push_back(idYes);
  QTest::keyClick(list, Qt::Key_Delete);
  EXPECT_EQ(rows(), (std::vector<std::string>{"Swim/30", "Bike/60", "/", "/", "/", "/", "/"}));
  dialog->OkClick();
  EXPECT_EQ(dialog->Text(), "{#R: 30 Swim | 60 Bike}");
  // The save button is a picture with its hint.
  auto* save = dialog->findChild<QToolButton*>("Save");
  ASSERT_NE(save, nullptr);
  EXPECT_FALSE(save->icon().isNull());
  EXPECT_TRUE(save->text().isEmpty() || save->toolButtonStyle() == Qt::ToolButtonIconOnly);

  dialog->move(dialog->pos() + QPoint(37, 23));
  const QRect left = dialog->geometry();
  dialog->accept();
  dialog.reset();
  EXPECT_NE(SettingsFile().ReadString("Window", "PlanParams", ""), "");
  dialog = open("Mail");
  EXPECT_EQ(dialog->geometry(), left);
}

// The list of alternatives: the label and length columns 60 pixels wide, the activity the
// rest; every column and row sized by dragging, and a row moved by its header at the left
// takes its alternative along while the labels stay in place.
TEST_F(PlanSleepFormsTest, TheActivityOptionsListSizesItsColumnsAndMovesItsRows) {
  TPlanDlg plan(nullptr);
  TPlanParamDlg dialog(plan, 60, "{#D: 45 Gym | 30 Swim | 60 Bike}");
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  auto* list = dialog.findChild<QTableWidget*>("StringGrid1");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->columnWidth(0), 60);
  EXPECT_EQ(list->columnWidth(2), 60);
  EXPECT_EQ(list->columnWidth(0) + list->columnWidth(1) + list->columnWidth(2), list->viewport()->width());
  QHeaderView* rowHeader = list->verticalHeader();
  EXPECT_TRUE(rowHeader->isVisible());
  EXPECT_GT(rowHeader->width(), 0);
  EXPECT_TRUE(rowHeader->sectionsMovable());
  for (int c = 0; c < 3; ++c) EXPECT_EQ(list->horizontalHeader()->sectionResizeMode(c), QHeaderView::Interactive) << c;
  EXPECT_EQ(rowHeader->sectionResizeMode(0), QHeaderView::Interactive);
  const auto rows = [&] {
    std::vector<std::string> texts;
    for (int r = 0; r < 4; ++r)
      texts.push_back(FromQString(list->item(r, 0)->text() + "/" + list->item(r, 1)->text() + "/" + list->item(r, 2)->text()));
    return texts;
  };
  // Bike's row dragged to the top, then Gym's (now second) to the third place.
  rowHeader->moveSection(2, 0);
  EXPECT_EQ(rows(), (std::vector<std::string>{"Mon/Bike/60", "Tue/Gym/45", "Wed/Swim/30", "Thu//"}));
  rowHeader->moveSection(1, 2);
  EXPECT_EQ(rows(), (std::vector<std::string>{"Mon/Bike/60", "Tue/Swim/30", "Wed/Gym/45", "Thu//"}));
  for (int r = 0; r < 7; ++r) EXPECT_EQ(rowHeader->logicalIndex(r), r);
  dialog.OkClick();
  EXPECT_EQ(dialog.Text(), "{#D: 60 Bike | 30 Swim | 45 Gym}");
}

// Any key pressed in the list, the arrows too, makes Cancel ask whether to keep the
// changes; Cancel with no key pressed closes without asking.
TEST_F(PlanSleepFormsTest, AKeyPressedInTheActivityOptionsMakesCancelAsk) {
  const struct {
    Qt::Key key;
    std::vector<std::string> asked;
  } cases[] = {
      {Qt::Key_unknown, {}},
      {Qt::Key_Down, {"Save changes?"}},
      {Qt::Key_Up, {"Save changes?"}},
      {Qt::Key_Right, {"Save changes?"}},
      {Qt::Key_Left, {"Save changes?"}},
  };
  TPlanDlg plan(nullptr);
  for (const auto& c : cases) {
    TPlanParamDlg dialog(plan, 60, "{#R: 45 Gym | 30 Swim}");
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    auto* list = dialog.findChild<QTableWidget*>("StringGrid1");
    list->setFocus();
    list->setCurrentCell(1, 1);
    if (c.key != Qt::Key_unknown) QTest::keyClick(list, c.key);
    boxes.shown.clear();
    boxes.answers.push_back(idNo);
    QTest::mouseClick(dialog.findChild<QPushButton*>("Cancel"), Qt::LeftButton);
    EXPECT_EQ(boxes.Texts(), c.asked) << c.key;
    EXPECT_FALSE(dialog.isVisible()) << c.key;
    EXPECT_EQ(dialog.Text(), "") << c.key;
    boxes.answers.clear();
  }
}

// Archive copies the open plan into the archive and takes it out of the plans folder only
// when it lies there: a plan opened from another folder stays where the user keeps it,
// and so does a plan of its name in the plans folder.
TEST_F(PlanSleepFormsTest, ArchivingAPlanOpenedFromElsewhereLeavesItsFile) {
  TPlanDlg* window = OpenWorkday();
  std::filesystem::create_directories(home.File("x"));
  const std::string outside = home.File("x/Edge.txt");
  test::WriteBytes(outside, "[Length]\r\nHours=12\r\n[Schedule]\r\nActivity1=30 09:00 Walk\r\n");
  const std::string namesake = PlanPathOfName("Edge");
  test::WriteBytes(namesake, "[Length]\r\nHours=8\r\n");
  window->chooseOpenFile = [&outside](const std::string&) { return outside; };
  QTableWidget* grid = window->findChild<QTableWidget*>("StringGrid1");
  grid->setFocus();
  QTest::keyClick(grid, Qt::Key_O, Qt::ControlModifier);
  ASSERT_EQ(window->Plan().planName, "Edge");
  boxes.answers.push_back(idYes);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
  QApplication::processEvents();
  std::string plans;
  GetPlansFolder(plans);
  const std::string archived = plans + "/archive/Backup/Edg/Edge.txt";
  EXPECT_EQ(boxes.Texts("MsgDialogInformation"), (std::vector<std::string>{"Schedule saved in file:\r\n" + archived}));
  EXPECT_NE(test::ReadBytes(archived).find("Walk"), std::string::npos);
  EXPECT_NE(test::ReadBytes(outside).find("Walk"), std::string::npos) << "the user's own file was deleted";
  EXPECT_EQ(test::ReadBytes(namesake), "[Length]\r\nHours=8\r\n");
  EXPECT_EQ(window->Plan().planName, "noname");
  CloseUnasked(window);
}

TEST_F(PlanSleepFormsTest, ThePlanBoxOpensAPlanByItsFirstLettersAndPutsBackTheLastOnTab) {
  test::WriteBytes(PlanPathOfName("Workday"), "[Schedule]\r\nActivity1=60 08:00 Mail\r\n");
  test::WriteBytes(PlanPathOfName("Weekend"), "[Schedule]\r\nActivity1=90 10:00 Walk\r\nActivity2=30 - Read\r\n");
  SettingsFile().WriteString("Schedule", "Last used", "Workday");
  auto* window = new TPlanDlg(nullptr);
  window->show();
  auto* box = window->findChild<QComboBox*>("ComboBox1");
  QTableWidget* grid = window->findChild<QTableWidget*>("StringGrid1");
  auto activity = [grid] {
    const QTableWidgetItem* cell = grid->item(0, pcActivity);  // the first activity
    return cell ? cell->text() : QString("(none)");
  };
  ASSERT_EQ(box->currentText(), "Workday");
  ASSERT_EQ(activity(), "Mail");
  // Typing the first letters and Enter completes the name and opens that plan.
  box->lineEdit()->clear();
  QTest::keyClicks(box->lineEdit(), "wee");
  EXPECT_EQ(activity(), "Mail") << "an unfinished name opens nothing";
  QTest::keyClick(box->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(box->currentText(), "Weekend");
  EXPECT_EQ(activity(), "Walk");
  // A name that is no plan, left with Tab, gives way to the plan applied last.
  box->lineEdit()->clear();
  QTest::keyClicks(box->lineEdit(), "Holiday");
  QTest::keyClick(box->lineEdit(), Qt::Key_Tab);
  EXPECT_EQ(box->currentText(), "Weekend");
  EXPECT_EQ(activity(), "Walk");
  window->close();
  QApplication::processEvents();
}

TEST_F(PlanSleepFormsTest, ClosingWithChangesAsksAndCancelKeepsTheWindow) {
  auto* window = new TPlanDlg(nullptr);
  window->show();
  window->Plan().SetModified(true);
  boxes.answers.push_back(idCancel);
  EXPECT_FALSE(window->close());
  EXPECT_EQ(boxes.LastText().rfind("Save changes to ", 0), 0u) << boxes.LastText();
  boxes.answers.push_back(idNo);
  EXPECT_TRUE(window->close());
  QApplication::processEvents();
}

TEST_F(PlanSleepFormsTest, AnAlarmAMinuteAheadShowsTheAlarmWindowOnce) {
  // The sound is played through the FFmpeg backend, which needs no system plugins (the
  // GStreamer backend fails on a machine without them).
  if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "ffmpeg");
  const std::string sound = home.File("ring.wav");
  test::WriteBytes(sound, "RIFF");
  Settings().alarmFile = sound;
  int resets = 0;
  TAlarmDevices devices([&resets] { ++resets; }, [] {}, {});
  ProgramAlarm().ArmAlarm(1);
  EXPECT_TRUE(devices.PlanTimer()->isActive());
  EXPECT_EQ(devices.PlanTimer()->interval(), 60000);
  clock.now += 61.0 / 86400;
  ProgramAlarm().Tick();
  ProgramAlarm().Tick();
  ASSERT_NE(devices.Dialog(), nullptr);
  EXPECT_EQ(QApplication::topLevelWidgets().count(devices.Dialog()), 1);
  EXPECT_EQ(devices.Dialog()->windowTitle(), "Alarm");
  // A dialog frame with only a close box.
  const Qt::WindowFlags frame = devices.Dialog()->windowFlags();
  EXPECT_TRUE(frame & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(frame & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)) << frame;
  EXPECT_EQ(devices.Dialog()->minimumSize(), devices.Dialog()->maximumSize());
  EXPECT_FALSE(devices.PlanTimer()->isActive());
  // Esc and the close box stop the alarm as Stop does; the window stays until the main
  // window frees it.
  QTest::keyClick(devices.Dialog(), Qt::Key_Escape);
  EXPECT_EQ(resets, 1) << "Esc posts the reset to the main window";
  EXPECT_TRUE(devices.Dialog()->isVisible());
  devices.Dialog()->close();
  EXPECT_EQ(resets, 2) << "the close box posts the reset to the main window";
  EXPECT_TRUE(devices.Dialog()->isVisible());
  QPushButton* stop = devices.Dialog()->findChild<QPushButton*>("Stop");
  ASSERT_TRUE(stop->isEnabled());
  QTest::mouseClick(stop, Qt::LeftButton);
  EXPECT_EQ(resets, 3) << "Stop posts the reset to the main window";
  ProgramAlarm().HandleResetRequest();
  EXPECT_EQ(devices.Dialog(), nullptr);
  EXPECT_EQ(ProgramAlarm().AlarmTime(), 0);
  Settings().alarmFile.clear();
}

TEST_F(PlanSleepFormsTest, InTheTrayTheAlarmRingsBehindABalloonAndItsWindowShowsOnTheWayBack) {
  if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "ffmpeg");
  const std::string sound = home.File("ring.wav");
  test::WriteBytes(sound, "RIFF");
  Settings().alarmFile = sound;
  TAlarmDevices devices([] {}, [] {}, {});
  bool inTray = true;
  QStringList balloons;
  devices.inTray = [&inTray] { return inTray; };
  devices.balloon = [&balloons](const QString& title, const QString& text) { balloons << title + ": " + text; };
  ProgramAlarm().RaiseAlarm();
  ASSERT_NE(devices.Dialog(), nullptr);
  EXPECT_FALSE(devices.Dialog()->isVisible()) << "the alarm window showed while the program sat in the tray";
  EXPECT_EQ(balloons, QStringList{"Alarm sounded in Quelvaron: Click Quelvaron tray icon to reactivate Quelvaron"});
  // Leaving the tray shows it; going back hides it again.
  inTray = false;
  devices.TrayChanged(false);
  EXPECT_TRUE(devices.Dialog()->isVisible());
  devices.TrayChanged(true);
  EXPECT_FALSE(devices.Dialog()->isVisible());
  ProgramAlarm().HandleResetRequest();
  EXPECT_EQ(devices.Dialog(), nullptr);
  Settings().alarmFile.clear();
}

// A fresh program folder on a machine without sounds of its own: the alarm rings the sound
// the program ships, and the Time bar shows no countdown until an alarm is set.
TEST_F(PlanSleepFormsTest, OnAFreshInstallTheAlarmRingsTheProgramsOwnSound) {
  if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "ffmpeg");
  const std::vector<std::string> desktopSounds = AlarmFallbackSounds();
  AlarmFallbackSounds() = {};
  Settings().alarmFile.clear();
  Settings().alarmTime = 0;
  ASSERT_TRUE(InstallAlarmSound());
  const std::string shipped = JoinPath(ProgramMediaFolder(), "RingIn.wav");
  const std::string bytes = test::ReadBytes(shipped);
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  EXPECT_EQ(bytes.substr(8, 4), "WAVE");
  std::vector<std::pair<std::string, bool>> display;
  TAlarmDevices devices([] {}, [] {}, [&display](const std::string& text, bool armed) { display.emplace_back(text, armed); });
  ProgramAlarm().Tick();
  ASSERT_FALSE(display.empty());
  EXPECT_EQ(display.back(), std::make_pair(std::string("00:00"), false));
  ProgramAlarm().RaiseAlarm();
  AlarmFallbackSounds() = desktopSounds;
  for (const std::string& text : boxes.Texts()) EXPECT_EQ(text.find("Cannot find alarm MP3 file"), std::string::npos);
  EXPECT_NE(devices.Dialog(), nullptr);
  EXPECT_EQ(Settings().alarmFile, shipped);
  ProgramAlarm().HandleResetRequest();
  Settings().alarmFile.clear();
}

// A playable sound: two seconds of 8-bit mono PCM at 8000 Hz.
std::string PlayableWav() {
  const std::uint32_t samples = 16000;
  std::string wav = "RIFF";
  auto put32 = [&wav](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) wav += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  auto put16 = [&wav](std::uint16_t v) {
    wav += static_cast<char>(v & 0xFF);
    wav += static_cast<char>(v >> 8);
  };
  put32(36 + samples);
  wav += "WAVEfmt ";
  put32(16);
  put16(1);     // PCM
  put16(1);     // mono
  put32(8000);  // sample rate
  put32(8000);  // bytes per second
  put16(1);     // block align
  put16(8);     // bits per sample
  wav += "data";
  put32(samples);
  for (std::uint32_t i = 0; i < samples; ++i) wav += static_cast<char>(i % 40 < 20 ? 0x60 : 0xA0);
  return wav;
}

TEST_F(PlanSleepFormsTest, AnAlarmRingsAPlayableSoundAndShowsItsWindowWhateverTheSoundDevices) {
  // With a sound device the sound plays on; without one (where an audio output brings the
  // program down) the alarm says so instead of playing, and its window shows all the same.
  if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "ffmpeg");
  const std::string sound = home.File("ring.wav");
  test::WriteBytes(sound, PlayableWav());
  Settings().alarmFile = sound;
  TAlarmDevices devices([] {}, [] {}, {});
  ProgramAlarm().RaiseAlarm();
  ASSERT_NE(devices.Dialog(), nullptr);
  EXPECT_TRUE(devices.Dialog()->isVisible());
  const std::vector<std::string> said = boxes.Texts();
  const bool saidNoDevice = std::any_of(said.begin(), said.end(), [](const std::string& text) {
    return text.find("No sound device") != std::string::npos;
  });
  EXPECT_EQ(saidNoDevice, QMediaDevices::audioOutputs().isEmpty());
  // The player runs through the sound (or has nothing to run): the program lives on.
  QTRY_VERIFY_WITH_TIMEOUT(!devices.SoundPlaying() || devices.SoundPosition() > 1000, 20000);
  ProgramAlarm().HandleResetRequest();
  EXPECT_EQ(devices.Dialog(), nullptr);
  EXPECT_FALSE(devices.SoundPlaying());
  Settings().alarmFile.clear();
}

TEST_F(PlanSleepFormsTest, TheSleepLogAsksBeforeItDropsChangesAndCancelKeepsItsWindow) {
  // The desktop's registrations go into the test's folder.
  const char* before = std::getenv("XDG_DATA_HOME");
  const std::string previous = before ? before : "";
  setenv("XDG_DATA_HOME", home.File("xdg").c_str(), 1);
  StartSleepLog(home.File("noctilog"));
  Timeline().FirstDay = TimelineDay(clock.now);
  Timeline().Timeline.resize(Timeline().FirstDay);
  Timeline().SleepDataPath = home.File("sleep/mine.tim");
  {
    TSleepForm form;
    form.show();
    QApplication::processEvents();
    form.SetTopDay(Timeline().FirstDay);
    const int y = 15 + form.RowHeight() / 2;
    form.PressAt(form.XOfHour(1), y);
    form.PressAt(form.XOfHour(7), y);
    ASSERT_TRUE(Timeline().TimelineModified);
    boxes.answers.push_back(idCancel);
    EXPECT_FALSE(form.close());
    EXPECT_EQ(boxes.LastText(), "Save sleep data\r\nFile=" + home.File("sleep/mine.tim"));
    EXPECT_FALSE(std::filesystem::exists(home.File("sleep/mine.tim")));
    boxes.answers.push_back(idYes);
    EXPECT_TRUE(form.close());
    EXPECT_TRUE(std::filesystem::exists(home.File("sleep/mine.tim")));
  }
  // Its window's settings went to the program's ini file.
  const std::string ini = test::ReadBytes(home.File("noctilog.ini"));
  EXPECT_NE(ini.find("Sleep data=" + home.File("sleep/mine.tim")), std::string::npos) << ini;
  EXPECT_NE(ini.find("Top day="), std::string::npos) << ini;
  EndSleepLog();
  if (before) setenv("XDG_DATA_HOME", previous.c_str(), 1);
  else unsetenv("XDG_DATA_HOME");
}

TEST_F(PlanSleepFormsTest, TheTimelineWindowAddsABlockWithTwoClicks) {
  Timeline().FirstDay = TimelineDay(clock.now);
  Timeline().Timeline.resize(Timeline().FirstDay);
  Timeline().SleepDataPath = home.File("time.tim");
  TSleepForm form;
  form.show();
  QApplication::processEvents();
  form.SetTopDay(Timeline().FirstDay);
  QWidget* log = form.findChild<QWidget*>("PaintBox1");
  ASSERT_NE(log, nullptr);
  const int y = 15 + form.RowHeight() / 2;
  form.PressAt(form.XOfHour(10), y);
  form.PressAt(form.XOfHour(12), y);
  const TSleepDay& day = Timeline().Timeline[static_cast<std::size_t>(Timeline().FirstDay - 1)];
  ASSERT_EQ(day.size(), 1u);
  EXPECT_NEAR((day[0].End - day[0].Start) * 24, 2, 0.05);
  EXPECT_TRUE(Timeline().TimelineModified);
  // A click on the block selects it; Delete asks and removes it.
  form.PressAt(form.XOfHour(11), y);
  EXPECT_EQ(form.Selected().index, 1);
  boxes.answers.push_back(idYes);
  form.findChild<QAction*>("MIDeleteBlock")->trigger();
  EXPECT_TRUE(day.empty());
  EXPECT_EQ(boxes.LastText().rfind("Delete selected block?", 0), 0u);
  // Closing saves the changed timeline without a question.
  form.close();
  EXPECT_TRUE(std::filesystem::exists(home.File("time.tim")));
}

// The timeline's popup menu shows the keys of its items; Ctrl+G goes to a day once; Esc
// closes the window.
TEST_F(PlanSleepFormsTest, TheTimelinePopupShowsItsKeysAndEscCloses) {
  Timeline().FirstDay = TimelineDay(clock.now);
  Timeline().Timeline.resize(Timeline().FirstDay);
  TSleepForm form;
  form.show();
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  const std::pair<const char*, QKeySequence> keys[] = {{"MIGoToDay", QKeySequence("Ctrl+G")},
                                                       {"MIDeleteBlock", QKeySequence(Qt::Key_Delete)},
                                                       {"MINext", QKeySequence(Qt::Key_Tab)},
                                                       {"MIPrevious", QKeySequence("Shift+Tab")},
                                                       {"Close1", QKeySequence(Qt::Key_Escape)}};
  for (const auto& [name, key] : keys) {
    QAction* item = form.findChild<QAction*>(name);
    ASSERT_NE(item, nullptr) << name;
    EXPECT_EQ(item->shortcut(), key) << name;
    EXPECT_TRUE(item->isShortcutVisibleInContextMenu()) << name;
  }
  // The key the menus show for Go to opens the date picker, once.
  QTest::keyClick(form.windowHandle(), Qt::Key_G, Qt::ControlModifier);
  EXPECT_EQ(boxes.Count("PickInterval"), 1);
  // Esc in the open pop-up menu closes only the menu.
  auto* popup = form.findChild<QMenu*>("PopupMenu1");
  ASSERT_NE(popup, nullptr);
  popup->popup(form.mapToGlobal(QPoint(40, 40)));
  ASSERT_TRUE(QTest::qWaitFor([popup] { return popup->isVisible(); }));
  QTest::keyClick(popup, Qt::Key_Escape);
  EXPECT_FALSE(popup->isVisible());
  ASSERT_TRUE(form.isVisible());
  QTest::keyClick(&form, Qt::Key_Escape);
  EXPECT_FALSE(form.isVisible());
}

// Save As in the timeline window proposes the name of the file open now.
TEST_F(PlanSleepFormsTest, TimelineSaveAsStartsWithTheOpenFilesName) {
  test::TScriptedChooser chooser;
  Timeline().FirstDay = TimelineDay(clock.now);
  Timeline().Timeline.resize(Timeline().FirstDay);
  Timeline().SleepDataPath = home.File("stats/time.tim");
  chooser.files.push_back(home.File("sleep/copy.tim"));
  TSleepForm form;
  form.show();
  form.findChild<QAction*>("SaveAs1")->trigger();
  ASSERT_EQ(chooser.requests.size(), 1u);
  EXPECT_EQ(chooser.requests[0].name, "time.tim");
  EXPECT_EQ(Timeline().SleepDataPath, home.File("sleep/copy.tim"));
  EXPECT_TRUE(std::filesystem::exists(home.File("sleep/copy.tim")));
}

// Open asks for a time block file in the sleep folder under the name of the file open now.
// A read-only file the user leaves protected changes nothing: the window keeps the timeline
// it showed, under its caption, and that timeline keeps the file it belongs to.
TEST_F(PlanSleepFormsTest, TimelineOpenAsksForATimeBlockFileAndARefusedOneChangesNothing) {
  const int today = TimelineDay(clock.now);
  Timeline().FirstDay = today;
  Timeline().Timeline.resize(static_cast<std::size_t>(today));
  Timeline().Timeline.back().push_back(TTimeBlock{static_cast<float>(today + 0.4), static_cast<float>(today + 0.5), 0, 0, {0, 0}});
  Timeline().SleepDataPath = home.File("stats/time.tim");
  std::filesystem::create_directories(home.File("sleep"));
  const std::string mine = home.File("sleep/mysleep.tim");
  const TTimeBlock night{static_cast<float>(today - 2.9), static_cast<float>(today - 2.6), 0xFF, 0xFF, {0, 0}};
  test::WriteBytes(mine, std::string(reinterpret_cast<const char*>(&night), sizeof night));
  test::WriteBytes(home.File("sleep/mysleep.~ti"), "");
  std::filesystem::permissions(mine, std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                         std::filesystem::perms::others_write,
                               std::filesystem::perm_options::remove);
  test::TScriptedChooser chooser;
  TSleepForm form;
  form.show();
  QApplication::processEvents();
  const QString caption = form.windowTitle();

  // The open dialog asks for time block files only, under the name of the file open now.
  Timeline().SleepDataPath = mine;
  chooser.files.push_back("");
  form.findChild<QAction*>("Open1")->trigger();
  ASSERT_EQ(chooser.requests.size(), 1u);
  const TFileRequest asked = chooser.requests[0];
  EXPECT_EQ(asked.startFolder, home.File("sleep"));
  EXPECT_EQ(asked.name, "mysleep.tim");
  EXPECT_TRUE(asked.mustExist);
  {
    TFileBrowser browser(nullptr, asked);
    auto* filters = browser.findChild<QComboBox*>("FilterBox");
    ASSERT_NE(filters, nullptr);
    ASSERT_EQ(filters->count(), 1);
    EXPECT_EQ(filters->itemText(0).toStdString(), "Time block file (*.tim)");
    EXPECT_EQ(browser.findChild<QLineEdit*>("FileNameEdit")->text().toStdString(), "mysleep.tim");
    auto* files = browser.findChild<QListWidget*>("FileBox");
    ASSERT_NE(files, nullptr);
    QStringList listed;
    for (int i = 0; i < files->count(); ++i) listed << files->item(i)->text();
    EXPECT_EQ(listed.join("|").toStdString(), "mysleep.tim");
  }

  // No to freeing the protected file: the collection's timeline stays, with its file.
  Timeline().SleepDataPath = home.File("stats/time.tim");
  chooser.files.push_back(mine);
  boxes.answers.push_back(idNo);
  form.findChild<QAction*>("Open1")->trigger();
  EXPECT_EQ(boxes.LastText(), "Remove read-only protection?\r\n" + mine);
  EXPECT_EQ(Timeline().SleepDataPath, home.File("stats/time.tim"));
  ASSERT_EQ(Timeline().Timeline.size(), static_cast<std::size_t>(today));
  EXPECT_EQ(Timeline().Timeline.back().size(), 1u);
  EXPECT_EQ(form.windowTitle().toStdString(), caption.toStdString());

  // Yes frees it and the window shows the file under its name.
  chooser.files.push_back(mine);
  boxes.answers.push_back(idYes);
  form.findChild<QAction*>("Open1")->trigger();
  EXPECT_EQ(Timeline().SleepDataPath, mine);
  ASSERT_EQ(Timeline().Timeline.size(), static_cast<std::size_t>(today - 3));
  EXPECT_EQ(Timeline().Timeline.back().size(), 1u);
  EXPECT_EQ(form.windowTitle().toStdString(), "Sleep schedule [" + mine + "]");
}

// Moving the mouse over a block with Trace on selects it and shows its data beside the
// chart, in place of the days' texts, as Info shows them.
TEST_F(PlanSleepFormsTest, TraceShowsTheDataOfTheBlockUnderTheMouse) {
  // No approximation, whose optimum hours only Info adds to the block's data.
  CircadianData().clear();
  const int today = TimelineDay(clock.now);
  Timeline().FirstDay = today;
  Timeline().Timeline.resize(static_cast<std::size_t>(today));
  Timeline().Timeline.back().push_back(TTimeBlock{static_cast<float>(today + 10.0 / 24), static_cast<float>(today + 12.0 / 24), 0xFF, 0xFF, {0, 0}});
  TSleepForm form;
  form.show();
  QApplication::processEvents();
  form.SetTopDay(today);
  QWidget* log = form.findChild<QWidget*>("PaintBox1");
  ASSERT_NE(log, nullptr);
  const int right = form.ChartWidth() + 25;
  const auto beside = [&] { return log->grab().toImage().copy(right, 0, log->width() - right, log->height()); };
  const QImage dayTexts = beside();
  form.findChild<QAction*>("TraceButton")->trigger();
  QTest::mouseMove(log, QPoint(form.XOfHour(11), 15 + form.RowHeight() / 2));
  ASSERT_TRUE(QTest::qWaitFor([&] { return form.Selected() == TBlockRef{today, 1}; }));
  const QImage traced = beside();
  EXPECT_FALSE(traced == dayTexts);
  form.findChild<QAction*>("TraceButton")->trigger();
  form.findChild<QAction*>("InfoButton")->trigger();
  EXPECT_TRUE(beside() == traced);
}

// Esc closes the timeline window after its menus were opened and closed from the keyboard,
// with or without a click on a block, as it closes a window just opened: one Esc, also
// while the last menu's title is still highlighted in the menu bar.
TEST_F(PlanSleepFormsTest, EscClosesTheTimelineWindowAfterItsMenusWereUsed) {
  const int today = TimelineDay(clock.now);
  Timeline().FirstDay = today;
  Timeline().Timeline.resize(static_cast<std::size_t>(today));
  Timeline().Timeline.back().push_back(TTimeBlock{static_cast<float>(today + 10.0 / 24), static_cast<float>(today + 12.0 / 24), 0xFF, 0xFF, {0, 0}});
  const struct {
    const char* name;
    bool menus;
    bool click;
  } cases[] = {{"fresh", false, false}, {"menus, then a click on a block", true, true}, {"menus only", true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TSleepForm form;
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.SetTopDay(today);
    if (c.menus) {
      for (Qt::Key key : {Qt::Key_F, Qt::Key_E}) {
        QTest::keyClick(form.windowHandle(), key, Qt::AltModifier);
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }));
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }));
      }
    }
    if (c.click) {
      QWidget* log = form.findChild<QWidget*>("PaintBox1");
      QTest::mouseClick(log, Qt::LeftButton, Qt::NoModifier, QPoint(form.XOfHour(11), 15 + form.RowHeight() / 2));
      EXPECT_EQ(form.Selected(), (TBlockRef{today, 1}));
    }
    QTest::keyClick(form.windowHandle(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&form] { return !form.isVisible(); }));
  }
}

}  // namespace
}  // namespace qv
