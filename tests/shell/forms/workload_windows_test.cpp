// The workload calendar and the learning simulation opened from the main menu on a
// collection with a known schedule: what their tables, graph and labels show.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "collection/database.h"
#include "foundation/access_mode.h"
#include "foundation/binary_records.h"
#include "foundation/clock.h"
#include "foundation/dates.h"
#include "foundation/desktop.h"
#include "foundation/settings.h"
#include "scheduling/forms/sim_dialog.h"
#include "scheduling/forms/workload_graph.h"
#include "scheduling/forms/workload_window.h"
#include "shell/forms/main_form.h"
#include "shell/forms/browser_windows.h"
#include "browsing/forms/browser_window.h"
#include "support/fixed_sources.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"

namespace qv {
namespace {

class TDocumentsOpened final : public TDesktop {
 public:
  TDocumentsOpened() { previous_ = InstallDesktop(this); }
  ~TDocumentsOpened() override { InstallDesktop(previous_); }
  int OpenDocument(const std::string& path) override {
    documents.push_back(path);
    return kShellSuccess;
  }
  std::vector<std::string> documents;

 private:
  TDesktop* previous_ = nullptr;
};

// Today is 15 March 2024, collection day 35; repetitions are scheduled on days 34 to 40:
// 3 items and a topic today, 5 items on 17 March.
struct WorkloadWindowsTest : ::testing::Test {
  WorkloadWindowsTest() : savedLevel(Settings().level), savedAccess(AccessMode()) {
    previousClock = InstallClock(&clock);
    SetAccessMode(amFull);
    Settings().level = 3;
    std::string path = home.File("study.Kno");
    db().SetSilentCreate(true);
    db().OpenCollection(path, true);
    db().Header().FirstDay = DateToDayNumber(EncodeDate(2024, 2, 10));
    db().Header().LastDayOfRepetitions = 34;
    db().ClearTodayCache();
    std::string workload;
    for (int d = 1; d <= 40; ++d) {
      TWorkloadRecord r{};
      if (d == 35) r.Items = 3, r.Topics = 1;
      if (d == 37) r.Items = 5;
      AppendRecord(workload, r);
    }
    test::WriteBytes(home.File("study/info/workload.dat"), workload);
  }
  ~WorkloadWindowsTest() override {
    if (TWorkload* open = TWorkload::Instance()) delete open;
    db().CloseCollection();
    InstallClock(previousClock);
    Settings().level = savedLevel;
    SetAccessMode(savedAccess);
  }
  TDatabase& db() { return form.Shell().Database(); }

  test::TTempHome home;
  test::TRecordingBoxes boxes;
  test::TTestClock clock{EncodeDate(2024, 3, 15) + 10.0 / 24};
  TClock* previousClock = nullptr;
  std::uint8_t savedLevel;
  TAccessMode savedAccess;
  TQVMain form;
};

// The cell of the daily table whose attached day is `day`.
QTableWidgetItem* DayCell(QTableWidget* table, int day) {
  for (int c = 2; c < table->columnCount(); c += 4)
    for (int r = 1; r <= 31; ++r)
      if (QTableWidgetItem* item = table->item(r, c); item && item->data(Qt::UserRole).toInt() == day) return item;
  return nullptr;
}

TEST_F(WorkloadWindowsTest, CalendarOpensFromTheToolsMenuAndItsKey) {
  QAction* item = form.ActionNamed("MIWorkload");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->text(), QString("&Workload\tCtrl+W"));
  item->trigger();
  TWorkload* calendar = TWorkload::Instance();
  ASSERT_NE(calendar, nullptr);
  EXPECT_EQ(calendar->windowTitle(), QString("Workload"));
  EXPECT_TRUE(QTest::qWaitForWindowExposed(calendar));
  QApplication::processEvents();
  // The daily table shows today's schedule and the month's sum.
  QTableWidget* daily = calendar->DailyTable();
  EXPECT_EQ(daily->objectName(), QString("StringGrid1"));
  ASSERT_NE(DayCell(daily, 35), nullptr);
  EXPECT_EQ(DayCell(daily, 35)->text(), QString("3+1"));
  EXPECT_EQ(DayCell(daily, 37)->text(), QString("5+0"));
  EXPECT_EQ(DayCell(daily, 41)->text(), QString("-"));  // beyond the workload file
  EXPECT_EQ(daily->item(kSumRow, 2)->text(), QString("9"));
  EXPECT_EQ(daily->currentItem(), DayCell(daily, 35));  // today has the focus
  // Panels are parted by a narrow column of 4 pixels.
  EXPECT_EQ(daily->columnWidth(3), 4);

  // Items only, then the monthly page by its key in the local menu.
  calendar->SetDisplayType("Items only");
  EXPECT_EQ(DayCell(daily, 35)->text(), QString("3"));
  calendar->activateWindow();
  QTest::keyClick(calendar, Qt::Key_M, Qt::AltModifier);
  EXPECT_EQ(calendar->ActivePage(), 1);
  QTableWidget* monthly = calendar->MonthlyTable();
  EXPECT_EQ(monthly->item(13, 1)->text(), QString("Annual"));
  EXPECT_EQ(monthly->item(13, 2)->text(), QString("8"));

  // The graph page: a schedule of 7 days shows 10 points and no scroll bar.
  calendar->ShowPage(2);
  TWorkloadForm* graph = calendar->GraphPage();
  ASSERT_NE(graph, nullptr);
  EXPECT_EQ(graph->Graph().PointCount, 10);
  EXPECT_FALSE(graph->ScrollBar()->isEnabled());
  EXPECT_DOUBLE_EQ(graph->Graph().XValues[1], 34);
  EXPECT_DOUBLE_EQ(graph->Graph().YValues[2], 4);
  EXPECT_DOUBLE_EQ(graph->Graph().YValues[4], 5);
  EXPECT_DOUBLE_EQ(graph->Graph().YValues[10], 0);  // beyond the file

  // The export of the learning history, opened on the desktop.
  TDocumentsOpened desktop;
  const std::string exported = home.File("Workload Data.txt");
  calendar->chooseExportFile = [&](const std::string&, const std::string& name) {
    EXPECT_EQ(name, "Workload Data.txt");
    return exported;
  };
  calendar->ExportWorkloadClick();
  EXPECT_EQ(desktop.documents, std::vector<std::string>{exported});
  EXPECT_EQ(test::ReadBytes(exported).substr(0, 10), "Day, Date,");

  // Closing stores the display type in the collection; Ctrl+W opens the calendar again.
  calendar->close();
  QApplication::processEvents();
  EXPECT_EQ(TWorkload::Instance(), nullptr);
  EXPECT_EQ(db().CollectionIni()->ReadString("Workload", "Mode", ""), "Items only");
  form.show();
  QTest::keyClick(&form, Qt::Key_W, Qt::ControlModifier);
  ASSERT_NE(TWorkload::Instance(), nullptr);
  QApplication::processEvents();
  EXPECT_EQ(TWorkload::Instance()->DisplayType(), wtItemsOnly);
}

TEST_F(WorkloadWindowsTest, SimulationOpensFromTheStatisticsMenu) {
  QAction* item = form.ActionNamed("MISimulation");
  ASSERT_NE(item, nullptr);
  int days = -1;
  QString hundred;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<TSimDlg*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QString("Simulation of the learning process"));
    // Its designed height, in the middle of the screen (the main window is hidden).
    EXPECT_EQ(dialog->height(), 652);
    const QPoint middle = QGuiApplication::primaryScreen()->availableGeometry().center();
    EXPECT_LE((dialog->geometry().center() - middle).manhattanLength(), 4);
    auto* edit = dialog->findChild<QLineEdit*>("RepsPerDayEdit");
    auto* start = dialog->findChild<QPushButton*>("Start");
    edit->setText("600");
    start->click();
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Wrong value of planned repetitions per day [5..500]"});
    EXPECT_FALSE(dialog->Running());
    edit->setText("50");
    start->click();
    EXPECT_TRUE(dialog->Running());
    // The simulation runs on the event loop: wait for a week of it, however busy the machine.
    for (int waited = 0; waited < 120000 && dialog->Simulation().SimDay <= 6; waited += 10) QTest::qWait(10);
    dialog->findChild<QPushButton*>("Stop")->click();
    days = dialog->Simulation().SimDay;
    dialog->ShowStatistics();
    EXPECT_EQ(dialog->findChild<QLabel*>("DayLabel")->text(), QString::number(days));
    hundred = dialog->findChild<QLabel*>("HundredPercent")->text();
    dialog->findChild<QPushButton*>("Close")->click();
  });
  item->trigger();
  EXPECT_GT(days, 6);
  EXPECT_TRUE(hundred.startsWith("100% is equivalent to ")) << hundred.toStdString();
  EXPECT_TRUE(hundred.endsWith(" new items")) << hundred.toStdString();
}

TEST_F(WorkloadWindowsTest, EnterOnADayBrowsesItsScheduledElements) {
  InstallBrowserWindows(form);
  form.ActionNamed("MIWorkload")->trigger();
  TWorkload* calendar = TWorkload::Instance();
  ASSERT_NE(calendar, nullptr);
  QTableWidget* daily = calendar->DailyTable();
  ASSERT_NE(DayCell(daily, 35), nullptr);
  daily->setCurrentItem(DayCell(daily, 35));
  daily->setFocus();
  QTest::keyClick(daily, Qt::Key_Return);
  ASSERT_NE(CurrentBrowser(), nullptr);
  EXPECT_TRUE(CurrentBrowser()->windowTitle().startsWith("Elements scheduled on ")) << CurrentBrowser()->windowTitle().toStdString();
  // A later day without a schedule has nothing to show yet.
  daily->setCurrentItem(DayCell(daily, 41));
  calendar->ViewDay();
  EXPECT_TRUE(QString::fromStdString(boxes.LastText()).startsWith("No elements found on Mar 21, 2024"))
      << boxes.LastText();
  // The eye button does what a double click does on the page in front: on the monthly page
  // it opens the selected month in the daily table.
  auto* eye = calendar->findChild<QToolButton*>("EyeButton");
  ASSERT_NE(eye, nullptr);
  calendar->ShowPage(1);
  eye->click();
  EXPECT_EQ(calendar->ActivePage(), 0);
  QStringList items;
  for (QAction* a : calendar->findChild<QMenu*>("PopupMenu1")->actions()) items << a->text();
  EXPECT_TRUE(items.contains("&View\tEnter")) << items.join('|').toStdString();
  RemoveBrowserWindows();
}

}  // namespace
}  // namespace qv
