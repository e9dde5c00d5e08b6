// The statistics window offscreen: every row caption in the grid, values refreshed by
// UpdateStatistics and by the one-second timer, rows dragged with their values, Enter on
// the rows, colours, hints, the toolbar and the local menu, closing that only hides.
#include <QAbstractItemDelegate>
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest/QtTest>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/forms/qt_text.h"
#include "statistics/forms/stats_form.h"
#include "statistics/statistics_fixture.h"

namespace qv {
namespace {

class StatisticsWindowTest : public test::StatisticsCollection {
 protected:
  void SetUp() override {
    test::StatisticsCollection::SetUp();
    stats.SetDatabase(&db);
    stats.Core().Services().bringElementWindowToFront = [this] { calls.push_back("element window"); };
  }
  QTableWidget* Grid() { return stats.findChild<QTableWidget*>("StringGrid1"); }
  int RowOf(const char* name) {
    for (int row = 0; row < Grid()->rowCount(); ++row)
      if (Grid()->item(row, 0)->text() == name) return row;
    return -1;
  }
  QString Cell(const char* name) {
    const int row = RowOf(name);
    return row < 0 ? QString("(no row)") : Grid()->item(row, 1)->text();
  }
  void ShowWindow() {
    stats.showNormal();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&stats));
  }
  // Waits for the cell to show another text than `old`; false after two seconds.
  bool WaitForChange(const char* name, const QString& old) {
    for (int i = 0; i < 200 && Cell(name) == old; ++i) QTest::qWait(10);
    return Cell(name) != old;
  }

  TStats stats;
  std::vector<std::string> calls;
};

TEST_F(StatisticsWindowTest, ShowsEveryRowCaptionAndItsControls) {
  EXPECT_EQ(stats.objectName(), "Stats");
  QTableWidget* grid = Grid();
  ASSERT_NE(grid, nullptr);
  ASSERT_EQ(grid->rowCount(), kStatisticsRowCount);
  ASSERT_EQ(grid->columnCount(), 2);
  for (int row = 0; row < kStatisticsRowCount; ++row) {
    EXPECT_EQ(grid->item(row, 0)->text(), StatisticsRowNames[static_cast<std::size_t>(row)]);
    EXPECT_FALSE(grid->item(row, 0)->flags() & Qt::ItemIsEditable) << "names cannot be typed over";
  }
  struct {
    const char* name;
    const char* hint;
  } const buttons[] = {
      {"ToolButton4", "Open local menu"},
      {"ToolButton1", "Inspect the calendar of repetitions"},
      {"Analysis", "Open the Analysis dialog box"},
      {"WarriorLayoutBtn", "Apply warrior layout"},
      {"ToolButton5", "Open a help page with information about the Statistics window (F1)"},
  };
  for (const auto& b : buttons) {
    auto* button = stats.findChild<QToolButton*>(b.name);
    ASSERT_NE(button, nullptr) << b.name;
    EXPECT_EQ(button->toolTip(), b.hint);
  }
  auto* calendar = stats.findChild<QAction*>("MICalendar");
  auto* report = stats.findChild<QAction*>("MIReport");
  ASSERT_NE(calendar, nullptr);
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(calendar->text(), "Workload");
  EXPECT_EQ(calendar->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_W));
  EXPECT_EQ(calendar->toolTip(), "Inspect the calendar of repetitions");
  EXPECT_EQ(report->text(), "&Report");
  EXPECT_EQ(report->toolTip(), "Export report file");

  stats.SetCaption("Statistics [study]");
  EXPECT_EQ(stats.windowTitle(), "Statistics [study]");
}

TEST_F(StatisticsWindowTest, ToolbarAndMenuOpenTheirWindows) {
  std::vector<std::string> opened;
  TStatsCommands& c = stats.Commands();
  c.openWorkload = [&] { opened.push_back("workload"); };
  c.openAnalysis = [&] { opened.push_back("analysis"); };
  c.arrangeWarriorLayout = [&] { opened.push_back("warrior"); };
  c.openHelpTopic = [&](const std::string& topic) { opened.push_back("help " + topic); };
  c.exportReport = [&] { opened.push_back("report"); };
  // The window offers what is installed when it is shown.
  ShowWindow();
  for (const char* name : {"ToolButton1", "Analysis", "WarriorLayoutBtn", "ToolButton5"})
    stats.findChild<QToolButton*>(name)->click();
  stats.findChild<QAction*>("MICalendar")->trigger();
  stats.findChild<QAction*>("MIReport")->trigger();
  EXPECT_EQ(opened,
            (std::vector<std::string>{"workload", "analysis", "warrior", "help statistics", "workload", "report"}));
}

TEST_F(StatisticsWindowTest, ButtonsAndItemsWithoutACommandAreNotOffered) {
  stats.Commands().openAnalysis = [] {};
  ShowWindow();
  EXPECT_TRUE(stats.findChild<QToolButton*>("Analysis")->isVisible());
  for (const char* name : {"ToolButton4", "ToolButton1", "WarriorLayoutBtn", "ToolButton5"})
    EXPECT_FALSE(stats.findChild<QToolButton*>(name)->isVisible()) << name;
  EXPECT_FALSE(stats.findChild<QAction*>("MICalendar")->isVisible());
  EXPECT_FALSE(stats.findChild<QAction*>("MIReport")->isVisible());
  // The buttons read captions, not their names.
  EXPECT_EQ(stats.findChild<QToolButton*>("Analysis")->text(), "Analysis");
}

TEST_F(StatisticsWindowTest, ValuesRefreshOnUpdateStatistics) {
  stats.UpdateStatistics();
  EXPECT_EQ(Cell("Total"), "1 el.");
  EXPECT_EQ(Cell("Pending"), "0 el.");
  const std::int32_t a = AddItem();
  EXPECT_EQ(Cell("Pending"), "0 el.") << "shown only when refreshed";
  stats.UpdateStatistics();
  EXPECT_EQ(Cell("Total"), "2 el.");
  EXPECT_EQ(Cell("Pending"), "1 el.");
  // The grade previewed is shown before it is committed.
  PreviewGrade(a, 5);
  stats.UpdateStatistics();
  EXPECT_EQ(Cell("Pending"), "0 el.");
  EXPECT_EQ(Cell("Memorized"), "1 el. (100.0%)");
  CommitPreview(a);
  stats.UpdateStatistics();
  EXPECT_EQ(Cell("Memorized"), "1 el. (100.0%)");
  EXPECT_EQ(Cell("Memorized items"), "1 it. (100%)");
}

TEST_F(StatisticsWindowTest, TimeRowsRefreshOnTheTimerWhileShown) {
  ASSERT_TRUE(stats.TimeTimer().isActive());
  EXPECT_EQ(stats.TimeTimer().interval(), 1000);
  stats.TimeTimer().setInterval(10);
  CollectionOptions().useStart = clock.now;
  stats.UpdateStatistics();
  const QString total = Cell("Total");
  ASSERT_EQ(Cell("Time"), "0 sec. (0 sec.)");

  // Hidden, the tick leaves the rows alone.
  stats.hide();
  clock.now += 5.0 / 1440;
  QTest::qWait(60);
  EXPECT_EQ(Cell("Time"), "0 sec. (0 sec.)");

  ShowWindow();
  ASSERT_TRUE(WaitForChange("Time", "0 sec. (0 sec.)"));
  EXPECT_EQ(Cell("Time"), "0 sec. (5m 0sec)");
  clock.now += 1.0 / 1440;
  ASSERT_TRUE(WaitForChange("Time", "0 sec. (5m 0sec)"));
  EXPECT_EQ(Cell("Time"), "0 sec. (6m 0sec)");
  EXPECT_EQ(Cell("Date"), "15.03.2024 (Fri)");
  // The tick touches only the time rows.
  AddItem();
  QTest::qWait(40);
  EXPECT_EQ(Cell("Total"), total);
}

TEST_F(StatisticsWindowTest, DraggedRowsKeepTheirValues) {
  AddItem();
  stats.UpdateStatistics();
  QHeaderView* header = Grid()->verticalHeader();
  const int pending = RowOf("Pending");
  header->moveSection(pending, 0);
  header->moveSection(RowOf("Alarm"), 33);
  // The table is written anew in the new order: plain rows, names in their new places.
  EXPECT_EQ(Grid()->item(0, 0)->text(), "Pending");
  EXPECT_EQ(Grid()->item(33, 0)->text(), "Alarm");
  for (int row = 0; row < Grid()->rowCount(); ++row) EXPECT_EQ(header->visualIndex(row), row);
  EXPECT_EQ(Grid()->item(0, 1)->text(), "1 el.");
  AddItem();
  stats.UpdateStatistics();
  EXPECT_EQ(Grid()->item(0, 1)->text(), "2 el.");
  EXPECT_EQ(Cell("Total"), "3 el.");
  EXPECT_EQ(Cell("Alarm"), "-");
}

TEST_F(StatisticsWindowTest, EnterOnRows) {
  ShowWindow();
  stats.UpdateStatistics();
  QTableWidget* grid = Grid();
  // A row that cannot be edited.
  grid->setCurrentCell(RowOf("Total"), 1);
  grid->currentItem()->setText("12");
  QTest::keyClick(grid, Qt::Key_Return);
  EXPECT_EQ(boxes.LastText(), "Total entry cannot be modified");
  EXPECT_EQ(Cell("Total"), "1 el.");
  EXPECT_EQ(calls, std::vector<std::string>{"element window"});

  // Typed into the cell's editor and confirmed with Enter.
  grid->setCurrentCell(RowOf("Average FI"), 1);
  grid->editItem(grid->currentItem());
  auto* editor = grid->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  editor->selectAll();
  QTest::keyClicks(editor, "7");
  QTest::keyClick(editor, Qt::Key_Return);
  for (int i = 0; i < 100 && db.Header().DefaultForgettingIndex != 7; ++i) QTest::qWait(10);
  EXPECT_EQ(db.Header().DefaultForgettingIndex, 7);
  EXPECT_TRUE(Cell("Average FI").endsWith("(7%)")) << FromQString(Cell("Average FI"));

  // The Alarm row: the alarm is armed and the second row becomes current.
  std::vector<double> armed;
  stats.Core().Services().armAlarm = [&](double minutes) { armed.push_back(minutes); };
  grid->setCurrentCell(RowOf("Alarm"), 1);
  grid->currentItem()->setText("15");
  QTest::keyClick(grid, Qt::Key_Return);
  EXPECT_EQ(armed, std::vector<double>{15});
  EXPECT_EQ(grid->currentRow(), 1);

  // Minutes typed into the Alarm row's editor and confirmed with Enter: the alarm is armed
  // once with them, and the Enter is not taken again by the row that becomes current.
  armed.clear();
  const std::size_t messages = boxes.shown.size();
  grid->setCurrentCell(RowOf("Alarm"), 1);
  grid->editItem(grid->currentItem());
  QLineEdit* alarmEditor = nullptr;
  for (QLineEdit* e : grid->findChildren<QLineEdit*>())
    if (e->isVisible()) alarmEditor = e;
  ASSERT_NE(alarmEditor, nullptr);
  alarmEditor->selectAll();
  QTest::keyClicks(alarmEditor, "20");
  QTest::keyClick(alarmEditor, Qt::Key_Return);
  for (int i = 0; i < 100 && armed.empty(); ++i) QTest::qWait(10);
  QTest::qWait(50);
  EXPECT_EQ(armed, std::vector<double>{20});
  EXPECT_EQ(boxes.shown.size(), messages) << boxes.LastText();
  EXPECT_EQ(grid->currentRow(), 1);

  // Alt with a key only brings the element window to front.
  calls.clear();
  QKeyEvent altX(QEvent::KeyPress, Qt::Key_X, Qt::AltModifier, "x");
  QApplication::sendEvent(grid, &altX);
  EXPECT_EQ(calls, std::vector<std::string>{"element window"});
  EXPECT_EQ(grid->currentRow(), 1) << "nothing else happens";
}

TEST_F(StatisticsWindowTest, AlarmRowIsLeftAloneWhileTypedInto) {
  ShowWindow();
  QApplication::setActiveWindow(&stats);
  Settings().alarmTime = clock.now + 1.0 / 24;
  Grid()->setCurrentCell(RowOf("Alarm"), 1);
  Grid()->currentItem()->setText("12");
  ASSERT_TRUE(stats.isActiveWindow());
  stats.UpdateTimeStatistics(false);
  EXPECT_EQ(Cell("Alarm"), "12");
  stats.UpdateStatistics();
  EXPECT_EQ(Cell("Alarm"), "12");
  Grid()->setCurrentCell(RowOf("Total"), 1);
  stats.clearFocus();
  QApplication::setActiveWindow(nullptr);
  stats.UpdateTimeStatistics(false);
  EXPECT_EQ(Cell("Alarm"), "01:00:00 (11:00:00)");
  // The Alarm row current in a window that is not active: nobody types there, so the
  // tick refreshes it.
  Grid()->setCurrentCell(RowOf("Alarm"), 1);
  Grid()->currentItem()->setText("12");
  ASSERT_FALSE(stats.isActiveWindow());
  stats.UpdateTimeStatistics(false);
  EXPECT_EQ(Cell("Alarm"), "01:00:00 (11:00:00)");
  Settings().alarmTime = 0;
}

TEST_F(StatisticsWindowTest, ValueCellsAreColouredByRowName) {
  stats.UpdateStatistics();
  const QTableWidgetItem* outstanding = Grid()->item(RowOf("Outstanding"), 1);
  EXPECT_EQ(outstanding->background().color(), QColor(0, 0, 128));
  EXPECT_EQ(outstanding->foreground().color(), QColor(Qt::white));
  EXPECT_TRUE(outstanding->font().bold());
  EXPECT_EQ(Grid()->item(RowOf("Pending"), 1)->background().color(), QColor(0, 255, 255));
  EXPECT_EQ(Grid()->item(RowOf("Total"), 1)->background().style(), Qt::NoBrush);
  EXPECT_EQ(Grid()->item(RowOf("Alarm"), 1)->background().style(), Qt::NoBrush) << "no alarm";
  // The colour goes with the row when it is dragged.
  Grid()->verticalHeader()->moveSection(RowOf("Outstanding"), 0);
  EXPECT_EQ(Grid()->item(0, 1)->background().color(), QColor(0, 0, 128));
  EXPECT_EQ(Grid()->item(RowOf("Date"), 1)->background().style(), Qt::NoBrush);
}

TEST_F(StatisticsWindowTest, HintOfTheRowUnderTheMouse) {
  stats.UpdateStatistics();
  emit Grid()->cellEntered(RowOf("Total"), 1);
  EXPECT_EQ(Grid()->toolTip(), "Number of elements in the collection: 1 el.");
  emit Grid()->cellEntered(RowOf("Alarm"), 0);
  EXPECT_EQ(Grid()->toolTip(), "Time of the next alarm: -");
}

TEST_F(StatisticsWindowTest, ShowingSelectsTheFourthRowAndClosingOnlyHides) {
  QPointer<TStats> window(&stats);
  ShowWindow();
  EXPECT_EQ(Grid()->currentRow(), 3);
  // The keys go to the grid's current row from the start (Enter edits it), never to a
  // button of the toolbar.
  stats.activateWindow();
  QApplication::processEvents();
  EXPECT_EQ(stats.focusWidget(), Grid());
  for (QToolButton* button : stats.findChildren<QToolButton*>())
    EXPECT_EQ(button->focusPolicy(), Qt::NoFocus) << button->objectName().toStdString();
  stats.close();
  QApplication::processEvents();
  ASSERT_FALSE(window.isNull());
  EXPECT_FALSE(stats.isVisible());

  stats.SetDefaultBounds(5);
  EXPECT_EQ(stats.pos(), QPoint(10, 10));
  EXPECT_EQ(stats.width(), 250);
}

}  // namespace
}  // namespace qv
