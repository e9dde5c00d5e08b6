// The workload calendar as the user meets it, opened from the main window: what it keeps
// of its size and columns, where the keyboard goes, its combos, its graph page and the
// clearing of a day's retention records.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "collection/database.h"
#include "foundation/access_mode.h"
#include "foundation/binary_records.h"
#include "foundation/clock.h"
#include "foundation/dates.h"
#include "foundation/settings.h"
#include "platform/ini_file.h"
#include "scheduling/forms/workload_graph.h"
#include "scheduling/forms/workload_window.h"
#include "scheduling/retention_records.h"
#include "shell/forms/main_form.h"
#include "support/fixed_sources.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"

namespace qv {
namespace {

// Today is 15 March 2024, collection day 35 (1 March is day 21). Repetitions are scheduled
// from day 34: 3 items and a topic today and, far ahead, 7 items on day 284, the last day
// of the schedule. History: on day 30 one item passed (counted back under day 25); under
// day 30 one item passed that was repeated later.
struct WorkloadWindowTest : ::testing::Test {
  WorkloadWindowTest() : savedSettings(Settings()), savedAccess(AccessMode()) {
    previousClock = InstallClock(&clock);
    SetAccessMode(amFull);
    Settings().level = 3;
    db().SetSilentCreate(true);
    std::string path = home.File("study.Kno");
    db().OpenCollection(path, true);
    db().Header().FirstDay = DateToDayNumber(EncodeDate(2024, 2, 10));
    db().Header().LastDayOfRepetitions = 34;
    db().ClearTodayCache();
    std::string workload;
    for (int d = 1; d <= kLastDay; ++d) {
      TWorkloadRecord r{};
      if (d == 35) r.Items = 3, r.Topics = 1;
      if (d == kLastDay) r.Items = 7;
      AppendRecord(workload, r);
    }
    test::WriteBytes(home.File("study/info/workload.dat"), workload);
    std::string ret, back;
    for (int d = 1; d <= 35; ++d) {
      TRetentionRecord r{}, b{};
      if (d == 30) r.Grade5 = 1, b.Grade4 = 1;
      if (d == 25) b.Grade5 = 1;
      AppendRecord(ret, r);
      AppendRecord(back, b);
    }
    test::WriteBytes(home.File("study/info/Ret.dat"), ret);
    test::WriteBytes(home.File("study/info/BackRet.dat"), back);
  }
  ~WorkloadWindowTest() override {
    if (TWorkload* open = TWorkload::Instance()) delete open;
    db().CloseCollection();
    InstallClock(previousClock);
    Settings() = savedSettings;
    SetAccessMode(savedAccess);
  }
  TDatabase& db() { return form.Shell().Database(); }

  // Opens the calendar as Tools > Workload does and waits until it has the keyboard.
  TWorkload* Open() {
    form.ActionNamed("MIWorkload")->trigger();
    TWorkload* calendar = TWorkload::Instance();
    if (calendar == nullptr) return nullptr;
    calendar->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(calendar));
    QApplication::processEvents();
    return calendar;
  }
  TRetentionRecord Retention(bool back, int day) {
    const auto records = test::ReadRecords<TRetentionRecord>(home.File(back ? "study/info/BackRet.dat" : "study/info/Ret.dat"));
    return day >= 1 && day <= static_cast<int>(records.size()) ? records[static_cast<std::size_t>(day) - 1]
                                                                : TRetentionRecord{};
  }

  static constexpr int kLastDay = 284;
  test::TTempHome home;
  test::TRecordingBoxes boxes;
  test::TTestClock clock{EncodeDate(2024, 3, 15) + 10.0 / 24};
  TClock* previousClock = nullptr;
  TProgramSettings savedSettings;
  TAccessMode savedAccess;
  TQVMain form;
};

// The value cell of the daily table whose attached day is `day`.
QTableWidgetItem* DayCell(QTableWidget* table, int day) {
  for (int c = 2; c < table->columnCount(); c += 4)
    for (int r = 1; r <= 31; ++r)
      if (QTableWidgetItem* item = table->item(r, c); item && item->data(Qt::UserRole).toInt() == day) return item;
  return nullptr;
}

// A press, a move and a release of the left button at points of the calendar, delivered
// to whatever child lies under each point, as the mouse would.
void Drag(QWidget* window, QPoint from, QPoint to) {
  QWidget* target = window->childAt(from);
  ASSERT_NE(target, nullptr);
  auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
    const QPoint local = target->mapFrom(window, at);
    QMouseEvent event(type, QPointF(local), QPointF(target->mapToGlobal(local)), button, held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
  };
  send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
  for (int step = 1; step <= 3; ++step)
    send(QEvent::MouseMove, from + (to - from) * step / 3, Qt::NoButton, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

TEST_F(WorkloadWindowTest, TheBoundsLeftAtClosingAreWhatTheProgramWritesAtExit) {
  TWorkload* calendar = Open();
  ASSERT_NE(calendar, nullptr);
  calendar->setGeometry(60, 50, 700, 500);
  QApplication::processEvents();
  calendar->close();
  QApplication::processEvents();
  // What the program writes at exit, read back at the next start.
  const std::string file = home.File("quelvaron.ini");
  {
    TIniFile ini(file);
    ASSERT_TRUE(WriteSettings(ini, Settings()));
  }
  TIniFile ini(file);
  EXPECT_EQ(ini.ReadInteger("Workload", "Width", 0), 700);
  EXPECT_EQ(ini.ReadInteger("Workload", "Height", 0), 500);
  EXPECT_EQ(ini.ReadInteger("Workload", "Left", 0), 60);
  EXPECT_EQ(ini.ReadInteger("Workload", "Top", 0), 50);
  Settings() = TProgramSettings{};
  Settings().level = 3;
  ReadWorkloadSettings(ini, Settings(), TScreenMetrics{1280, 1024, 22, -12});
  calendar = Open();
  ASSERT_NE(calendar, nullptr);
  EXPECT_EQ(calendar->geometry(), QRect(60, 50, 700, 500));
}

TEST_F(WorkloadWindowTest, AColumnLineDraggedInTheTopRowSizesTheColumnAndIsKept) {
  TWorkload* calendar = Open();
  ASSERT_NE(calendar, nullptr);
  QTableWidget* daily = calendar->DailyTable();
  const int dateWidth = daily->columnWidth(1);
  // The line between the first panel's date and value columns, in the top row.
  const QPoint line = daily->mapTo(calendar, QPoint(daily->viewport()->x() + daily->columnViewportPosition(2), 4));
  Drag(calendar, line, line + QPoint(30, 0));
  EXPECT_EQ(daily->columnWidth(1), dateWidth + 30);
  calendar->close();
  QApplication::processEvents();
  EXPECT_EQ(Settings().workloadColumns[1], dateWidth + 30);
  calendar = Open();
  ASSERT_NE(calendar, nullptr);
  EXPECT_EQ(calendar->DailyTable()->columnWidth(1), dateWidth + 30);
  EXPECT_EQ(calendar->DailyTable()->columnWidth(5), dateWidth + 30);
}

TEST_F(WorkloadWindowTest, TheOpenedCalendarTakesTheKeysInItsTable) {
  TWorkload* calendar = Open();
  ASSERT_NE(calendar, nullptr);
  QTableWidget* daily = calendar->DailyTable();
  ASSERT_NE(QApplication::focusWidget(), nullptr);
  EXPECT_EQ(QApplication::focusWidget(), daily) << QApplication::focusWidget()->objectName().toStdString();
  // Page Down, typed wherever the keyboard is, moves the panels on.
  const QString first = daily->item(0, 1)->text();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
  EXPECT_NE(daily->item(0, 1)->text(), first);
}

TEST_F(WorkloadWindowTest, TheCombosOfferTheirListsAndTakeNoNewItems) {
  TWorkload* calendar = Open();
  ASSERT_NE(calendar, nullptr);
  QTableWidget* daily = calendar->DailyTable();
  auto* format = calendar->findChild<QComboBox*>("FormatCombo");
  auto* type = calendar->findChild<QComboBox*>("TypeCombo");
  ASSERT_NE(format, nullptr);
  ASSERT_NE(type, nullptr);
  // A text typed into the format combo that names no format leaves the dates as they were
  // and the list as it was.
  const QString date = DayCell(daily, 35) ? daily->item(DayCell(daily, 35)->row(), 1)->text() : QString();
  format->setFocus();
  format->lineEdit()->selectAll();
  QTest::keyClicks(format->lineEdit(), "Bogus");
  QTest::keyClick(format->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(format->count(), 5);
  EXPECT_EQ(daily->item(DayCell(daily, 35)->row(), 1)->text(), date);
  // A format chosen from the list is taken.
  format->setCurrentIndex(0);
  QTest::keyClick(format, Qt::Key_Down, Qt::AltModifier);
  ASSERT_TRUE(QTest::qWaitFor([&] { return format->view()->isVisible(); }));
  QTest::keyClick(format->view(), Qt::Key_Down);
  QTest::keyClick(format->view(), Qt::Key_Return);
  EXPECT_EQ(format->currentText(), QString("Full"));
  EXPECT_EQ(daily->item(DayCell(daily, 35)->row(), 1)->text(), QString("Mar 15, 2024, Fri"));
  // The type combo's list opens from the keyboard; its arrows move in the list; Esc closes
  // the list only.
  type->setFocus();
  QTest::keyClick(type, Qt::Key_Down, Qt::AltModifier);
  ASSERT_TRUE(QTest::qWaitFor([&] { return type->view()->isVisible(); }));
  QTest::keyClick(type->view(), Qt::Key_Down);
  QTest::keyClick(type->view(), Qt::Key_Escape);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !type->view()->isVisible(); }));
  EXPECT_EQ(TWorkload::Instance(), calendar);
  EXPECT_TRUE(calendar->isVisible());
  EXPECT_EQ(type->count(), 6);
  EXPECT_EQ(calendar->DisplayType(), wtWorkload);
}

TEST_F(WorkloadWindowTest, SelectingADayInTheCutOffPanelKeepsTheFirstPanelInPlace) {
  TWorkload* calendar = Open();
  ASSERT_NE(calendar, nullptr);
  calendar->resize(700, calendar->height());
  QApplication::processEvents();
  QTableWidget* daily = calendar->DailyTable();
  ASSERT_EQ(daily->columnCount(), 12);  // three panels, the third cut off
  ASSERT_GT(daily->columnViewportPosition(10) + daily->columnWidth(10), daily->viewport()->width());
  // A click on the visible part of the third panel selects its day.
  const QPoint cell(daily->columnViewportPosition(9) + 5, daily->rowViewportPosition(10) + 3);
  QTest::mouseClick(daily->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
  EXPECT_EQ(daily->currentColumn(), 10);
  EXPECT_EQ(daily->currentRow(), 10);
  QTest::keyClick(daily, Qt::Key_Down);
  EXPECT_EQ(daily->currentRow(), 11);
  EXPECT_EQ(daily->horizontalScrollBar()->value(), 0);
  EXPECT_EQ(daily->columnViewportPosition(0), 0);
}

TEST_F(WorkloadWindowTest, TheGraphPageTakesTheKeysOnItsScrollBarAndReachesTheLastDay) {
  TWorkload* calendar = Open();
  ASSERT_NE(calendar, nullptr);
  ASSERT_NE(QApplication::focusWidget(), nullptr);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_G, Qt::AltModifier);
  TWorkloadForm* graph = calendar->GraphPage();
  ASSERT_NE(graph, nullptr);
  EXPECT_EQ(QApplication::focusWidget(), graph->ScrollBar());
  // End on the scroll bar shows the end of the schedule: its last day is the graph's last
  // point, with its 7 repetitions.
  QTest::keyClick(graph->ScrollBar(), Qt::Key_End);
  const TGraph& g = graph->Graph();
  ASSERT_EQ(g.PointCount, 182);
  EXPECT_DOUBLE_EQ(g.XValues[g.PointCount], kLastDay);
  EXPECT_DOUBLE_EQ(g.YValues[g.PointCount], 7);
  EXPECT_DOUBLE_EQ(g.XMax, kLastDay);
}

TEST_F(WorkloadWindowTest, TheArrowsOnTheGraphsScrollBarMoveItByADay) {
  TWorkload* calendar = Open();
  ASSERT_NE(calendar, nullptr);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_G, Qt::AltModifier);
  TWorkloadForm* graph = calendar->GraphPage();
  ASSERT_NE(graph, nullptr);
  ASSERT_EQ(QApplication::focusWidget(), graph->ScrollBar());
  const TGraph& g = graph->Graph();
  ASSERT_DOUBLE_EQ(g.XMin, 34);
  struct Case {
    Qt::Key key;
    int presses;
    double firstDay;
  };
  for (const Case& c : {Case{Qt::Key_Right, 3, 37}, Case{Qt::Key_Left, 1, 36}, Case{Qt::Key_Right, 10, 46}}) {
    for (int i = 0; i < c.presses; ++i) QTest::keyClick(QApplication::focusWidget(), c.key);
    EXPECT_DOUBLE_EQ(g.XMin, c.firstDay) << c.presses << " x " << QKeySequence(c.key).toString().toStdString();
  }
}

TEST_F(WorkloadWindowTest, ClicksAndKeysSelectOnlyTheMonthlyValueColumn) {
  TWorkload* calendar = Open();
  ASSERT_NE(calendar, nullptr);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_M, Qt::AltModifier);
  QTableWidget* monthly = calendar->MonthlyTable();
  ASSERT_TRUE(monthly->isVisible());
  ASSERT_GE(monthly->columnCount(), 4);
  auto at = [&](int row, int column) { return monthly->visualRect(monthly->model()->index(row, column)).center(); };
  QTest::mouseClick(monthly->viewport(), Qt::LeftButton, Qt::NoModifier, at(2, 2));
  ASSERT_EQ(monthly->currentRow(), 2);
  ASSERT_EQ(monthly->currentColumn(), 2);
  // A click on a month's number, its name or the separator, and a key that would leave
  // the value column, keep the selection where it was.
  struct Case {
    const char* what;
    std::function<void()> act;
  };
  const Case cases[] = {
      {"click on the number", [&] { QTest::mouseClick(monthly->viewport(), Qt::LeftButton, Qt::NoModifier, at(3, 0)); }},
      {"click on the name", [&] { QTest::mouseClick(monthly->viewport(), Qt::LeftButton, Qt::NoModifier, at(3, 1)); }},
      {"click on the separator",
       [&] { QTest::mouseClick(monthly->viewport(), Qt::LeftButton, Qt::NoModifier, at(3, 3) + QPoint(1, 0)); }},
      {"drag onto the name", [&] { Drag(calendar, monthly->viewport()->mapTo(calendar, at(2, 2)),
                                        monthly->viewport()->mapTo(calendar, at(4, 1))); }},
      {"Home", [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home); }},
      {"End", [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_End); }},
      {"Tab", [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); }},
  };
  for (const Case& c : cases) {
    monthly->setFocus();
    c.act();
    EXPECT_EQ(monthly->currentColumn(), 2) << c.what;
    const auto selected = monthly->selectedItems();
    EXPECT_TRUE(selected.size() == 1 && selected[0]->column() == 2) << c.what;
  }
}

TEST_F(WorkloadWindowTest, TextsWiderThanTheirCellsAreCutAtTheEdge) {
  TWorkload* calendar = Open();
  ASSERT_NE(calendar, nullptr);
  QTableWidget* daily = calendar->DailyTable();
  // A date in a column sized narrower than its text, and a day's retention in its value
  // column at the width the column keeps ("100->100" needs more than 50 pixels).
  struct Case {
    const char* type;
    int column;
    int width;  // 0: as laid out
    const char* text;  // "" for any
  };
  for (const Case& c : {Case{"Workload", 1, 40, ""}, Case{"Retention", 2, 0, "100->100"}}) {
    SCOPED_TRACE(c.type);
    calendar->SetDisplayType(c.type);
    QApplication::processEvents();
    QTableWidgetItem* day = DayCell(daily, 30);
    ASSERT_NE(day, nullptr);
    QTableWidgetItem* cell = daily->item(day->row(), c.column);
    if (*c.text) { ASSERT_EQ(cell->text(), QString(c.text)); }
    daily->setCurrentItem(daily->item(day->row() + 1, 2));
    if (c.width > 0) daily->setColumnWidth(c.column, c.width);
    QApplication::processEvents();
    const QRect narrow = daily->visualItemRect(cell).adjusted(0, 0, -2, 0);
    ASSERT_GT(QFontMetrics(daily->font()).horizontalAdvance(cell->text()), narrow.width());
    // What shows is the start of the text as it stands in a wide column: not a shortened
    // text, nor one broken into lines.
    const QImage cut = daily->viewport()->grab(narrow).toImage();
    const int width = daily->columnWidth(c.column);
    daily->setColumnWidth(c.column, 200);
    QApplication::processEvents();
    EXPECT_EQ(cut, daily->viewport()->grab(narrow).toImage());
    daily->setColumnWidth(c.column, width);
  }
}

// The date columns: a day's number in column 0 is outlined in the button-shadow colour, the
// date in column 1 in the button-face colour, and each text stands at 2 pixels from its
// cell's left and top edges (where the same text written there on the cell's own
// background puts its letters).
TEST_F(WorkloadWindowTest, TheDateCellsAreOutlinedAndWrittenAtTheirTopLeft) {
  TWorkload* calendar = Open();
  ASSERT_NE(calendar, nullptr);
  QTableWidget* daily = calendar->DailyTable();
  QTableWidgetItem* day = DayCell(daily, 30);
  ASSERT_NE(day, nullptr);
  daily->setCurrentItem(DayCell(daily, 31));
  QApplication::processEvents();
  const QImage shown = daily->viewport()->grab().toImage();
  const int dayRow = day->row();
  for (const int column : {day->column() - 2, day->column() - 1}) {
    SCOPED_TRACE(column);
    QTableWidgetItem* cell = daily->item(dayRow, column);
    ASSERT_FALSE(cell->text().trimmed().isEmpty());
    const QRect rect = daily->visualItemRect(cell);
    const QColor outline = daily->palette().color(column % 4 == 0 ? QPalette::Dark : QPalette::Button);
    for (const QPoint corner : {rect.topLeft(), rect.bottomRight(), QPoint(rect.center().x(), rect.top())})
      EXPECT_EQ(shown.pixel(corner), outline.rgb()) << corner.x() << "," << corner.y();
    // The text as it should stand: written at (2, 2) on a cell of the same background.
    const QColor background = cell->background().color();
    QImage expected(rect.size(), QImage::Format_RGB32);
    expected.fill(background);
    {
      QPainter painter(&expected);
      painter.setFont(daily->font());
      painter.setPen(Qt::black);
      painter.drawText(QRect(QPoint(2, 2), rect.size()), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                       cell->text());
    }
    // Compare the letters alone: the inside of the cell, away from its outline.
    const QRect inside(3, 2, rect.width() - 6, rect.height() - 3);
    EXPECT_EQ(shown.copy(inside.translated(rect.topLeft())).convertToFormat(QImage::Format_RGB32),
              expected.copy(inside));
  }
}

TEST_F(WorkloadWindowTest, TheChosenDateFormatComesBackWholeAtTheNextStart) {
  TWorkload* calendar = Open();
  ASSERT_NE(calendar, nullptr);
  auto* format = calendar->findChild<QComboBox*>("FormatCombo");
  ASSERT_NE(format, nullptr);
  format->setFocus();
  QTest::keyClick(format, Qt::Key_Down, Qt::AltModifier);
  ASSERT_TRUE(QTest::qWaitFor([&] { return format->view()->isVisible(); }));
  for (int i = 0; i < 3; ++i) QTest::keyClick(format->view(), Qt::Key_Down);
  QTest::keyClick(format->view(), Qt::Key_Return);
  ASSERT_EQ(format->currentText(), QString("Weekday"));
  calendar->close();
  QApplication::processEvents();
  const std::string file = home.File("quelvaron.ini");
  {
    TIniFile ini(file);
    ASSERT_TRUE(WriteSettings(ini, Settings()));
  }
  // What the program wrote reads back whole; a settings file of an older run holds the
  // pattern without its leading blank.
  struct Case {
    const char* written;  // "" for what the program wrote
    const char* read;
  };
  for (const auto& [written, read] : {Case{"", " dd - ddd"}, Case{"dd - ddd", "dd - ddd"}}) {
    if (*written) {
      TIniFile ini(file);
      ASSERT_TRUE(ini.WriteString("Workload", "Date format", written));
    }
    Settings() = TProgramSettings{};
    Settings().level = 3;
    TIniFile ini(file);
    ReadWorkloadSettings(ini, Settings(), TScreenMetrics{1280, 1024, 22, -12});
    EXPECT_EQ(Settings().workloadDateFormat, read) << written;
    calendar = Open();
    ASSERT_NE(calendar, nullptr);
    format = calendar->findChild<QComboBox*>("FormatCombo");
    EXPECT_EQ(format->currentText(), QString("Weekday")) << written;
    QTableWidget* daily = calendar->DailyTable();
    ASSERT_NE(DayCell(daily, 35), nullptr);
    EXPECT_EQ(daily->item(DayCell(daily, 35)->row(), 1)->text(), QString(" 15 - Fri")) << written;
    calendar->close();
    QApplication::processEvents();
  }
}

TEST_F(WorkloadWindowTest, TheRetentionTextsLeaveEveryPanelItsDailyWidths) {
  TWorkload* calendar = Open();
  ASSERT_NE(calendar, nullptr);
  calendar->SetDisplayType("Retention");
  QApplication::processEvents();
  QTableWidget* daily = calendar->DailyTable();
  QTableWidgetItem* average = daily->item(kAverageRow, 2);
  ASSERT_NE(average, nullptr);
  EXPECT_EQ(average->text(), QString("100+100"));
  ASSERT_GE(daily->columnCount(), 8);
  for (int c = 0; c < 8; ++c) EXPECT_EQ(daily->columnWidth(c), (std::array<int, 4>{60, 140, 50, 4}[c % 4])) << c;
  calendar->close();
  QApplication::processEvents();
  EXPECT_EQ(Settings().workloadColumns, (std::array<int, 3>{60, 140, 50}));
}

TEST_F(WorkloadWindowTest, TheLocalMenuDeletesTheRetentionRecordsOfTheSelectedDay) {
  TWorkload* calendar = Open();
  ASSERT_NE(calendar, nullptr);
  calendar->SetDisplayType("Retention");
  QTableWidget* daily = calendar->DailyTable();
  ASSERT_NE(DayCell(daily, 30), nullptr);
  EXPECT_EQ(DayCell(daily, 30)->text(), QString("100->100"));
  daily->setCurrentItem(DayCell(daily, 30));
  QAction* command = calendar->findChild<QAction*>("MIDeleteRetention");
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->text(), QString("D&elete retention data"));
  // No (and Esc, which answers as No) writes nothing.
  boxes.answers = {idNo};
  command->trigger();
  EXPECT_EQ(boxes.LastText(), "Delete the retention data of Mar 10, 2024?");
  EXPECT_EQ(Retention(false, 30).Grade5, 1);
  // Yes clears the day's record in both files, and the table shows the day as empty.
  boxes.answers = {idYes};
  command->trigger();
  EXPECT_EQ(Retention(false, 30).Grade5, 0);
  EXPECT_EQ(Retention(true, 30).Grade4, 0);
  EXPECT_EQ(Retention(true, 25).Grade5, 1);  // other days are left
  EXPECT_EQ(DayCell(daily, 30)->text(), QString("-"));
}

}  // namespace
}  // namespace qv
