// The workload calendar's tables and their navigation: one number per day (the daily
// table, one 4-column panel per month) or per month (the monthly table, one panel per
// year), showing the repetitions scheduled in `workload.dat` (display types 0 Workload,
// 1 Items only, 2 Topics only) or the learning history of the retention records (3
// Retention, 4 Repetitions, 5 New items); the sums and averages of each panel; the text
// export of the whole learning history. The window (scheduling/forms/workload_window.h)
// shows a TWorkloadGrid and calls these.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

class TDatabase;
class TProgressBox;

enum TWorkloadType : std::uint8_t {
  wtWorkload = 0,
  wtItemsOnly = 1,
  wtTopicsOnly = 2,
  wtRetention = 3,
  wtRepetitions = 4,
  wtNewItems = 5,
};
// "Workload", "Items only", "Topics only", "Retention", "Repetitions", "New items".
extern const std::array<std::string_view, 6> kWorkloadTypeNames;
// The type of a name; no value for any other text.
std::optional<std::uint8_t> WorkloadTypeOfName(std::string_view name);
// The background colour (0xRRGGBB) the type combo takes for the type.
std::uint32_t WorkloadTypeColour(std::uint8_t type);

// The date formats the daily table offers: name and pattern.
struct TWorkloadDateFormat {
  std::string_view name;
  std::string_view pattern;
};
extern const std::array<TWorkloadDateFormat, 5> kWorkloadDateFormats;
inline constexpr std::string_view kDefaultWorkloadDateFormat = "c, ddd";

// The rows of a table (row 0 is the header).
constexpr int kWorkloadRows = 35;
constexpr int kSumRow = 33;
constexpr int kAverageRow = 34;

// One cell: its text, the collection day or month number attached to it (0 none), and on
// a separator cell the colour of its row (types 3 and 4; none: white).
struct TWorkloadCell {
  std::string text;
  std::int32_t value = 0;
  std::optional<std::uint32_t> colour;
};

// A table of cells, column-major positions (column, row).
class TWorkloadGrid {
 public:
  void SetSize(int columns, int rows);
  int Columns() const { return columns_; }
  int Rows() const { return rows_; }
  // The cell; a position outside the table gives a scratch cell.
  TWorkloadCell& Cell(int column, int row);
  const TWorkloadCell& Cell(int column, int row) const;
  const std::string& Text(int column, int row) const { return Cell(column, row).text; }

 private:
  int columns_ = 0;
  int rows_ = 0;
  std::vector<TWorkloadCell> cells_;
  TWorkloadCell scratch_;
};

// Fills daily panel `panel` (1..64) with the month; the grid must hold its columns.
void FillDailyPanel(TDatabase& db, TWorkloadGrid& grid, int panel, int month, int year, std::uint8_t type,
                    std::string_view dateFormat);
// Fills the monthly panel `panel` (1, 2, ...) with the year; `panelsPerBand` year panels
// stand side by side in a band of 16 rows.
void FillMonthlyPanel(TDatabase& db, TWorkloadGrid& grid, int panel, int year, std::uint8_t type, int panelsPerBand);

// Writes the learning history from collection day 1 to today to `path`, one line per
// day; every 300th day the box (when given) shows the count and a cancel ends the file
// there. False (reported) when the file could not be written.
bool ExportWorkloadData(TDatabase& db, const std::string& path, TProgressBox* box);

// ---- Navigation -----------------------------------------------------------------------------

constexpr int kFirstCalendarYear = 1987;
constexpr int kLastCalendarYear = 2050;

// Where the calendar stands: the month of the first daily panel, the year of the first
// monthly panel, the panels that fit and what the tables last showed.
struct TWorkloadCalendar {
  int DailyPanels = 1;
  int MonthlyPanels = 1;
  int MonthlyBands = 1;
  int Year = 2000, Month = 1, Day = 1;
  int FirstYear = 2000;
  int ShownMonth = 0, ShownYear = 0, ShownFirstYear = 0;

  // Brings Month into 1..12, moving Year (held in the calendar's years).
  void NormalizeMonth();
  // The buttons; `daily` tells which page is active.
  void Ahead(bool daily);
  void Ahead4(bool daily);
  void Back(bool daily);
  void Back4(bool daily);
  // The monthly table's step of Ahead4 and Back4.
  int MonthlyStep() const;
  // The daily selection moved to (column, row): the cell that is selected, Month moved
  // when the selection left the panels (then the table needs refilling).
  void SelectDayCell(int& column, int& row, int rowCount);
  // The daily cell of a collection day, when it lies in the shown panels; `firstOfPanel`
  // is the collection day of the first day of the first panel.
  static bool FocusCell(std::int32_t day, std::int32_t firstOfPanel, int dailyPanels, int& column, int& row);
  // The table must be filled again.
  bool DailyStale() const { return ShownMonth != Month || ShownYear != Year; }
  bool MonthlyStale() const { return ShownFirstYear != FirstYear; }
};

// The widths the user left in the panels (`shown` holds each panel's three widths in
// order): the first panel whose widths differ from `remembered` gives its differing
// widths, held between 40 and 250.
std::array<int, 3> TakeBackColumnWidths(const std::array<int, 3>& remembered, const std::vector<std::array<int, 3>>& shown);

}  // namespace qv
