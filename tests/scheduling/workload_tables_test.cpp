// The workload calendar's tables on a collection with a known schedule and history: the
// day cells, sums and averages of the daily panels for every display type, the monthly
// panel, the text export of the learning history, and the calendar's navigation.
#include "scheduling/workload_tables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "collection/database.h"
#include "foundation/access_mode.h"
#include "foundation/binary_records.h"
#include "foundation/clock.h"
#include "foundation/dates.h"
#include "registries/cell_colours.h"
#include "scheduling/retention_records.h"
#include "support/fixed_sources.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"

namespace qv {
namespace {

// Collection day 1 is 10 February 2024 (so 29 February is day 20, 1 March day 21) and
// today is 15 March 2024, day 35. Repetitions are scheduled from day 33 (13 March); the
// workload file ends with day 40 (20 March).
class WorkloadTablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousClock_ = InstallClock(&clock_);
    SetAccessMode(amFull);
    std::string path = home.File("study.Kno");
    db.SetSilentCreate(true);
    db.OpenCollection(path, true);
    ASSERT_TRUE(db.CollectionOpen());
    db.Header().FirstDay = DateToDayNumber(EncodeDate(2024, 2, 10));
    db.Header().LastDayOfRepetitions = 33;
    db.ClearTodayCache();
    ASSERT_EQ(db.Today(), 35);
    // Items and topics of days 33..40; the days before hold nothing.
    const std::pair<int, int> scheduled[] = {{0, 0}, {2, 1}, {3, 0}, {0, 0}, {5, 2}, {1, 0}, {0, 0}, {4, 4}};
    std::string workload;
    for (int d = 1; d <= 40; ++d) {
      TWorkloadRecord r{};
      if (d >= 33) {
        r.Items = static_cast<std::uint16_t>(scheduled[d - 33].first);
        r.Topics = static_cast<std::uint16_t>(scheduled[d - 33].second);
      }
      AppendRecord(workload, r);
    }
    test::WriteBytes(home.File("study/info/workload.dat"), workload);
    // History: on day 22 (2 March) 2 first memorizations, grades 5, 4, two failures and a
    // topic review; counted back under day 22 three grade 4 and one failure; under day 23
    // only back data, one grade 5.
    std::string ret, back;
    for (int d = 1; d <= 23; ++d) {
      TRetentionRecord r{}, b{};
      if (d == 22) {
        r = TRetentionRecord{2, 1, 1, 0, 2, 1};
        b = TRetentionRecord{0, 0, 3, 0, 1, 0};
      }
      if (d == 23) b = TRetentionRecord{0, 1, 0, 0, 0, 0};
      AppendRecord(ret, r);
      AppendRecord(back, b);
    }
    test::WriteBytes(home.File("study/info/Ret.dat"), ret);
    test::WriteBytes(home.File("study/info/BackRet.dat"), back);
    grid.SetSize(8, kWorkloadRows);
  }
  void TearDown() override {
    db.CloseCollection();
    InstallClock(previousClock_);
  }

  // The day rows' value column of panel 1 (rows 1..31).
  std::vector<std::string> Values(int panel = 1) const {
    std::vector<std::string> v;
    for (int r = 1; r <= 31; ++r) v.push_back(grid.Text(4 * (panel - 1) + 2, r));
    return v;
  }

  test::TTempHome home;
  test::TRecordingBoxes boxes;
  TDatabase db;
  TWorkloadGrid grid;

 private:
  test::TTestClock clock_{EncodeDate(2024, 3, 15) + 10.0 / 24};
  TClock* previousClock_ = nullptr;
};

TEST_F(WorkloadTablesTest, DailySumsAndAveragesOfTheSchedule) {
  // March: days before 13 March are past ("-", not counted); 13 March is the last day of
  // repetitions with nothing left; 21 March onwards lies beyond the workload file.
  struct Case {
    std::uint8_t type;
    const char* day14;
    const char* day16;
    const char* day20;
    const char* sum;
    const char* average;  // over 13..31 March, 19 days
  } cases[] = {
      {wtWorkload, "2+1", "0+0", "4+4", "22", "1.2"},
      {wtItemsOnly, "2", "0", "4", "15", "0.8"},
      {wtTopicsOnly, "1", "0", "4", "7", "0.4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.type));
    FillDailyPanel(db, grid, 2, 3, 2024, c.type, "c, ddd");
    EXPECT_EQ(grid.Text(4, 0), "No");
    EXPECT_EQ(grid.Text(5, 0), "Mar 2024");
    EXPECT_EQ(grid.Text(6, 0), "Reps");
    EXPECT_EQ(grid.Text(6, 1), "-");   // 1 March: past
    EXPECT_EQ(grid.Text(6, 12), "-");  // 12 March: past
    EXPECT_EQ(grid.Text(6, 13), "-");  // 13 March: the last day of repetitions, empty
    EXPECT_EQ(grid.Text(6, 14), c.day14);
    EXPECT_EQ(grid.Text(6, 16), c.day16);
    EXPECT_EQ(grid.Text(6, 20), c.day20);
    EXPECT_EQ(grid.Text(6, 21), "-");  // beyond the end of the workload file
    EXPECT_EQ(grid.Text(6, 31), "-");
    EXPECT_EQ(grid.Text(5, kSumRow), "SUM");
    EXPECT_EQ(grid.Text(6, kSumRow), c.sum);
    EXPECT_EQ(grid.Text(5, kAverageRow), "AVERAGE");
    EXPECT_EQ(grid.Text(6, kAverageRow), c.average);
  }
  // Day numbers, dates and the day attached to the cells.
  EXPECT_EQ(grid.Text(4, 15), "35.");
  EXPECT_EQ(grid.Text(5, 15), "15.03.2024, Fri");
  EXPECT_EQ(grid.Cell(6, 15).value, 35);
}

TEST_F(WorkloadTablesTest, DaysBeforeTheCollectionAndBlankRows) {
  FillDailyPanel(db, grid, 1, 2, 2024, wtWorkload, "c");
  // 1..9 February lie before day 1: no number; 10 February is day 1.
  EXPECT_EQ(grid.Text(0, 9), "");
  EXPECT_EQ(grid.Cell(0, 9).value, 0);
  EXPECT_EQ(grid.Text(0, 10), "1.");
  EXPECT_EQ(grid.Text(1, 10), "10.02.2024");
  // 2024 is a leap year: 29 February is a day, 30 and 31 are blank and carry no day.
  EXPECT_EQ(grid.Text(0, 29), "20.");
  for (int r : {30, 31}) {
    EXPECT_EQ(grid.Text(0, r), " ");
    EXPECT_EQ(grid.Text(2, r), " ");
    EXPECT_EQ(grid.Cell(2, r).value, 0);
  }
  // The whole month is past: nothing counted, so the average has no days.
  EXPECT_EQ(grid.Text(2, kSumRow), "0");
  EXPECT_EQ(grid.Text(2, kAverageRow), "0");
  // A month wholly beyond the file: every day "-", all of them counted.
  FillDailyPanel(db, grid, 1, 4, 2024, wtWorkload, "c");
  for (const std::string& v : Values()) if (!v.empty() && v != " ") { EXPECT_EQ(v, "-"); }
  EXPECT_EQ(grid.Text(2, kAverageRow), "0");
}

TEST_F(WorkloadTablesTest, DailyHistoryTypes) {
  struct Case {
    std::uint8_t type;
    const char* day2;  // both files
    const char* day3;  // back data only
    const char* day4;  // nothing
    const char* sum;
    const char* average;  // over 1..15 March
  } cases[] = {
      {wtRetention, "50->75", "-->100", "-", "N/A", "50+80"},
      {wtRepetitions, "4+3", "1+0", "-", "4+3", "0+0"},
      {wtNewItems, "2", "0", "0", "2", "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.type));
    FillDailyPanel(db, grid, 1, 3, 2024, c.type, "c");
    EXPECT_EQ(grid.Text(2, 2), c.day2);
    EXPECT_EQ(grid.Text(2, 3), c.day3);
    EXPECT_EQ(grid.Text(2, 4), c.day4);
    EXPECT_EQ(grid.Text(2, kSumRow), c.sum);
    EXPECT_EQ(grid.Text(2, kAverageRow), c.average);
  }
  // Type 3 colours the row by the day's 7 repetitions, type 4 by the retention (50 + 75) / 2.
  FillDailyPanel(db, grid, 1, 3, 2024, wtRetention, "c");
  EXPECT_EQ(grid.Cell(3, 2).colour, RepetitionCountColor("7%"));
  FillDailyPanel(db, grid, 1, 3, 2024, wtRepetitions, "c");
  EXPECT_EQ(grid.Cell(3, 2).colour, RetentionPercentColor("63%"));
}

TEST_F(WorkloadTablesTest, MonthlyPanelOfTheYear) {
  FillMonthlyPanel(db, grid, 1, 2024, wtWorkload, 2);
  EXPECT_EQ(grid.Text(1, 0), "2024");
  EXPECT_EQ(grid.Text(0, 1), "");     // January lies before the first month
  EXPECT_EQ(grid.Text(0, 2), "1.");   // February is month 1
  EXPECT_EQ(grid.Text(1, 3), "2024 Mar");
  EXPECT_EQ(grid.Cell(2, 3).value, 2);
  EXPECT_EQ(grid.Text(2, 3), "0.7");  // 22 repetitions over 31 days
  EXPECT_EQ(grid.Text(2, 4), "0");
  EXPECT_EQ(grid.Text(1, 13), "Annual");
  EXPECT_EQ(grid.Text(2, 13), "22");
  EXPECT_EQ(grid.Text(2, 14), "22");   // one month with repetitions
  EXPECT_EQ(grid.Text(2, 15), "0.1");  // 22 over 366 days
  // The second panel of a band of two stands in columns 4..6.
  FillMonthlyPanel(db, grid, 2, 2025, wtWorkload, 2);
  EXPECT_EQ(grid.Text(5, 0), "2025");
  EXPECT_EQ(grid.Text(6, 13), "0");
  EXPECT_EQ(grid.Text(6, 14), "0");
  // History: March's two days before today with data, the months wholly in the future "-".
  FillMonthlyPanel(db, grid, 1, 2024, wtRepetitions, 2);
  EXPECT_EQ(grid.Text(2, 3), "   0+0   ");
  EXPECT_EQ(grid.Text(2, 5), "-");
  EXPECT_EQ(grid.Text(2, 13), "8");  // all repetitions of the year
  FillMonthlyPanel(db, grid, 1, 2024, wtRetention, 2);
  EXPECT_EQ(grid.Text(2, 3), "40->80");
  EXPECT_EQ(grid.Text(2, 13), "N/A");
}

// A window tall enough for two bands of two year panels: the third year opens the second
// band, whose months follow a blank row, without a year written above them.
TEST_F(WorkloadTablesTest, SecondBandHasNoHeaderAboveItsMonths) {
  grid.Cell(5, 16).text = "left over";
  FillMonthlyPanel(db, grid, 4, 2027, wtWorkload, 2);
  for (int c = 4; c <= 6; ++c) EXPECT_EQ(grid.Text(c, 16), "") << c;
  EXPECT_EQ(grid.Text(5, 17), "2027 Jan");
  EXPECT_EQ(grid.Text(5, 29), "Annual");
}

TEST_F(WorkloadTablesTest, ExportWritesOneLinePerDayUpToToday) {
  const std::string path = home.File("Workload Data.txt");
  ASSERT_TRUE(ExportWorkloadData(db, path, nullptr));
  const std::string text = test::ReadBytes(path);
  std::vector<std::string> lines;
  for (std::size_t at = 0, next; (next = text.find("\r\n", at)) != std::string::npos; at = next + 2)
    lines.push_back(text.substr(at, next - at));
  ASSERT_EQ(lines.size(), 36u);
  EXPECT_EQ(lines[0], "Day, Date, Retention, BackRetention, Items, Topics, BackItems, BackTopics, NewItems");
  EXPECT_EQ(lines[1], "1, 10.02.2024, -1.00, -1.00, 0, 0, 0, 0, 0, ");
  EXPECT_EQ(lines[22], "22, 02.03.2024, 50.00, 75.00, 4, 3, 4, 0, 2, ");
  EXPECT_EQ(lines[23], "23, 03.03.2024, -1.00, 100.00, 0, 0, 1, 0, 0, ");
  EXPECT_EQ(lines[35].substr(0, 14), "35, 15.03.2024");
}

TEST(WorkloadCalendar, Navigation) {
  TWorkloadCalendar cal;
  cal.DailyPanels = 3;
  cal.Year = 2050;
  cal.Month = 5;
  cal.Ahead(true);
  EXPECT_EQ(cal.Month, 5);  // nothing at 2050
  cal.Year = 2024;
  cal.Month = 11;
  cal.Ahead4(true);  // two panels on
  EXPECT_EQ(cal.Year, 2025);
  EXPECT_EQ(cal.Month, 1);
  cal.Back(true);
  EXPECT_EQ(cal.Year, 2024);
  EXPECT_EQ(cal.Month, 12);
  cal.MonthlyPanels = 3;
  cal.MonthlyBands = 2;
  cal.FirstYear = 1990;
  cal.Back4(false);  // a step of 5 stops at 1987
  EXPECT_EQ(cal.FirstYear, 1987);
  cal.FirstYear = 2048;
  cal.Ahead4(false);
  EXPECT_EQ(cal.FirstYear, 2050);

  // Moving the daily selection: (column, row) in, cell and month out.
  struct Case {
    int column, row;
    int toColumn, toRow, monthChange;
  } cases[] = {
      {10, 5, 10, 5, 0},   // a value column of the last panel
      {14, 5, 10, 5, 1},   // right of the last panel: the panels move a month on
      {-2, 5, 2, 5, -1},   // left of the first panel
      {1, 5, 5, -1, -1},   // column 1 of the first panel
      {7, 0, 10, 1, 0},    // a separator column, row 0
      {4, 40, 6, 31, 0},   // past the last day row
  };
  for (const auto& c : cases) {
    cal.Year = 2024;
    cal.Month = 6;
    int column = c.column, row = c.row;
    cal.SelectDayCell(column, row, kWorkloadRows);
    const int expectedRow = c.toRow < 0 ? c.row : c.toRow;
    EXPECT_EQ(column, c.toColumn) << c.column;
    EXPECT_EQ(row, expectedRow) << c.column;
    EXPECT_EQ(cal.Month, 6 + c.monthChange) << c.column;
  }
  int column = 0, row = 0;
  EXPECT_TRUE(TWorkloadCalendar::FocusCell(140, 100, 3, column, row));
  EXPECT_EQ(column, 6);
  EXPECT_EQ(row, 10);
  EXPECT_FALSE(TWorkloadCalendar::FocusCell(99, 100, 3, column, row));
  EXPECT_FALSE(TWorkloadCalendar::FocusCell(193, 100, 3, column, row));
}

TEST(CellColours, RampsFromWhite) {
  EXPECT_EQ(ColourScale(1, 100, 70, 70), 0xFFFFFFu);
  EXPECT_EQ(ColourScale(1, 100, 70, 100), 0x0000FFu);
  EXPECT_EQ(ColourScale(3, 2, 0.5, 1), 0xFF6C6Cu);  // red 255, green 108, blue 108
  EXPECT_EQ(ColourScale(0, 80, 30, 80), 0xFF0000u);
  EXPECT_EQ(ColourScale(9, 1, 0, 0.5), 0u);
  EXPECT_EQ(RepetitionCountColor("x%"), std::nullopt);
  EXPECT_EQ(RetentionPercentColor("85%"), ColourScale(1, 100, 70, 85));
}

}  // namespace
}  // namespace qv
