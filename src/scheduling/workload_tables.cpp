/*
 * Fills the workload calendar's grid with daily or monthly panels, exports the daily figures as
 * text and moves the calendar through months and years. A panel takes four grid columns: number,
 * date, value and a colour cell. The fill functions ask the database for planned work, or the
 * retention records for past repetitions, write a cell for each day or month and gather running
 * totals for the summary rows below. The grid must be sized before a panel is filled, because
 * writes outside it are dropped. The navigation methods only change the calendar's month, year or
 * selected cell; they do not refill the grid.
 */
#include "scheduling/workload_tables.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "collection/collection_days.h"
#include "collection/database.h"
#include "collection/distributions.h"
#include "foundation/dates.h"
#include "foundation/file_ops.h"
#include "foundation/progress_box.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "registries/cell_colours.h"
#include "scheduling/graph.h"
#include "scheduling/retention_records.h"

namespace qv {

// The position of a name is the type value that WorkloadTypeOfName returns, so the order here must
// follow the wt constants.
const std::array<std::string_view, 6> kWorkloadTypeNames = {"Workload",  "Items only",  "Topics only",
                                                            "Retention", "Repetitions", "New items"};

const std::array<TWorkloadDateFormat, 5> kWorkloadDateFormats = {{{"Default", "c, ddd"},
                                                                  {"Full", "mmm dd, yyyy, ddd"},
                                                                  {"Classic", "c"},
                                                                  {"Weekday", " dd - ddd"},
                                                                  {"Simple", " dd mmm"}}};

// The match is exact, including case; an unknown name gives no type rather than a default.
std::optional<std::uint8_t> WorkloadTypeOfName(std::string_view name) {
  for (std::size_t i = 0; i < kWorkloadTypeNames.size(); ++i)
    if (kWorkloadTypeNames[i] == name) return static_cast<std::uint8_t>(i);
  return std::nullopt;
}

std::uint32_t WorkloadTypeColour(std::uint8_t type) {
  switch (type) {
    case wtItemsOnly:
    case wtNewItems: return 0x00FFFF;
    case wtTopicsOnly: return 0x00FF00;
    case wtRetention: return 0x9191FF;
    case wtRepetitions: return 0x970098;
    default: return 0xFFFFFF;
  }
}

// ---- The grid --------------------------------------------------------------------------------

void TWorkloadGrid::SetSize(int columns, int rows) {
  std::vector<TWorkloadCell> cells(static_cast<std::size_t>(std::max(columns, 0)) * std::max(rows, 0));
  for (int c = 0; c < std::min(columns, columns_); ++c)
    for (int r = 0; r < std::min(rows, rows_); ++r)
      cells[static_cast<std::size_t>(c) * rows + r] = std::move(cells_[static_cast<std::size_t>(c) * rows_ + r]);
  cells_ = std::move(cells);
  columns_ = std::max(columns, 0);
  rows_ = std::max(rows, 0);
}

// A position outside the grid yields a blank scratch cell, so callers need no range checks and
// such writes vanish. All outside positions share that one cell and each such call blanks it
// again. References to real cells hold until the next SetSize.
TWorkloadCell& TWorkloadGrid::Cell(int column, int row) {
  if (column < 0 || row < 0 || column >= columns_ || row >= rows_) {
    scratch_ = TWorkloadCell{};
    return scratch_;
  }
  return cells_[static_cast<std::size_t>(column) * rows_ + row];
}

const TWorkloadCell& TWorkloadGrid::Cell(int column, int row) const {
  return const_cast<TWorkloadGrid*>(this)->Cell(column, row);
}

// ---- Panels ------------------------------------------------------------------------------------

namespace {

std::string OneDecimal(double v) { return FormatFloat("0.#", v); }
std::string Whole(double v) { return FormatFloat("0", v); }
std::string Percent(double v) { return FormatFloat("0%", v); }
std::string Printf(const char* format, double a) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, a);
  return buffer;
}

// The running totals of one panel.
struct TWorkloadSums {
  std::int32_t Total = 0;
  std::int32_t Items = 0;
  std::int32_t AllRepetitions = 0;
  std::int32_t BackItems = 0;
  std::int32_t BackAllRepetitions = 0;
  std::int32_t NewItems = 0;
  // Passing item repetitions, rebuilt as share times count, so that dividing by the summed items
  // weights each day by its repetitions. Days of 90 items at 0.9 and 10 items at 0.5 give 86 /
  // 100, not the plain mean of 0.7.
  double Passes = 0;
  double BackPasses = 0;
};

// Fills one day's row and adds the day to the panel's totals. firstRow and lastRow bound the days
// that DailyAverage divides by, with 0 meaning none yet. Which days qualify depends on the type:
// planned work counts from the last day of repetitions onward, recorded repetitions from day 1
// through today.
void SetDayCell(TDatabase& db, TWorkloadGrid& grid, int q, int r, int month, int year, std::uint8_t type,
                std::string_view dateFormat, TWorkloadSums& sums, int& firstRow, int& lastRow) {
  const std::int32_t d = db.EncodeDay(year, month, r);
  // The number, date and value cells all carry the day number, even when it lies before day 1 and
  // the number's text stays empty.
  for (int k = 0; k < 3; ++k) grid.Cell(q + k, r).value = d;
  grid.Cell(q + 3, r).colour.reset();
  grid.Cell(q, r).text = d >= 1 ? IntToStr(d) + "." : std::string();
  try {
    grid.Cell(q + 1, r).text = FormatDateTime(dateFormat, EncodeDate(year, month, r));
  } catch (const std::exception& e) {
    ReportException("Cannot set date cell string", &e);
  }
  std::string& value = grid.Cell(q + 2, r).text;
  try {
    const std::int32_t lastDayOfRepetitions = db.Header().LastDayOfRepetitions;
    if (type <= wtTopicsOnly) {
      // Planned work exists only from the last day of repetitions onward. Earlier days show a dash
      // and return before the row bounds are touched, so they do not dilute the average.
      if (d < lastDayOfRepetitions) {
        value = "-";
        return;
      }
      std::int32_t items = 0, topics = 0;
      const std::int32_t w = db.GetWorkload(d, items, topics);
      // The bounds are set before the test for a dash, so a day without work still counts as a day
      // in the average.
      if (firstRow == 0) firstRow = r;
      lastRow = r;
      if ((w == 0 && d == lastDayOfRepetitions) || w < 0) {
        value = "-";
        return;
      }
      switch (type) {
        case wtWorkload:
          sums.Total += w;
          value = IntToStr(items) + "+" + IntToStr(topics);
          break;
        case wtItemsOnly:
          sums.Total += items;
          value = IntToStr(items);
          break;
        default:
          sums.Total += topics;
          value = IntToStr(topics);
          break;
      }
      return;
    }
    // The zeros matter: GetRetentionOfDay leaves its outputs untouched when a file is missing, and
    // the sums below would otherwise take in undefined values.
    double ret = 0, ret2 = 0;
    std::int32_t items = 0, all = 0, items2 = 0, all2 = 0;
    GetRetentionOfDay(db, false, d, ret, items, all);
    GetRetentionOfDay(db, true, d, ret2, items2, all2);
    const std::int32_t fresh = GetNewItemsOfDay(db, d);
    if (d >= 1 && firstRow == 0) firstRow = r;
    if (d <= db.Today()) lastRow = r;
    // A day without item repetitions comes back with a share of -0.01 or -1, but its count of 0
    // cancels that here.
    sums.Passes += items * ret;
    sums.BackPasses += items2 * ret2;
    sums.Items += items;
    sums.AllRepetitions += all;
    sums.BackItems += items2;
    sums.BackAllRepetitions += all2;
    sums.NewItems += fresh;
    if (type == wtRetention) {
      value = items == 0 ? "-" : OneDecimal(ret * 100);
      if (items2 != 0) value += "->" + OneDecimal(ret2 * 100);
      // The colour cell shows what the text does not: the retention view is coloured by the number
      // of repetitions, while the repetitions view is coloured by the mean of both retentions,
      // where 0.9 and 0.8 give 85.
      grid.Cell(q + 3, r).colour = RepetitionCountColor(Percent(all));
    } else if (type == wtRepetitions) {
      if (all == 0 && all2 == 0) value = "-";
      else value = IntToStr(std::max(items, items2)) + "+" + IntToStr(std::max(all - items, all2 - items2));
      grid.Cell(q + 3, r).colour = RetentionPercentColor(Percent((ret + ret2) * 50));
    } else {
      value = IntToStr(fresh);
    }
  } catch (const std::exception& e) {
    ReportException("Cannot set repetitions grid cell", &e);
  }
}

std::string DailyAverage(std::uint8_t type, const TWorkloadSums& s, int firstRow, int lastRow) {
  if (firstRow == 0) return "0";
  // Both bounds are included. For recorded repetitions, a month wholly after today has firstRow 1
  // but lastRow still 0, which makes n = 0 and the answer "N/A"; a month wholly before day 1 never
  // sets firstRow and gives "0".
  const int n = lastRow - firstRow + 1;
  if (n < 1) return "N/A";
  switch (type) {
    case wtRetention: {
      const std::string t1 = s.Items > 0 ? OneDecimal(s.Passes / s.Items * 100) : "-";
      const std::string t2 = s.BackItems > 0 ? OneDecimal(s.BackPasses / s.BackItems * 100) : "-";
      if (t1 == "-") return t2;
      if (t2 == "-") return "-";
      return t1 + "+" + t2;
    }
    case wtRepetitions:
      return Whole(static_cast<double>(std::max(s.Items, s.BackItems)) / n) + "+" +
             Whole(static_cast<double>(std::max(s.AllRepetitions - s.Items, s.BackAllRepetitions - s.BackItems)) / n);
    case wtNewItems: return Whole(static_cast<double>(s.NewItems) / n);
    default: return OneDecimal(static_cast<double>(s.Total) / n);
  }
}

}  // namespace

void FillDailyPanel(TDatabase& db, TWorkloadGrid& grid, int panel, int month, int year, std::uint8_t type,
                    std::string_view dateFormat) {
  // Panels are numbered from 1, so panel 3 starts at column 8.
  const int q = 4 * (panel - 1);
  grid.Cell(q, 0).text = "No";
  grid.Cell(q + 1, 0).text = FormatDateTime("mmm yyyy", EncodeDate(year, month, 1));
  grid.Cell(q + 2, 0).text = "Reps";
  TWorkloadSums sums;
  int firstRow = 0, lastRow = 0;
  const int length = DaysInMonth(year, month);
  for (int r = 1; r <= 31; ++r) {
    if (r <= length) {
      SetDayCell(db, grid, q, r, month, year, type, dateFormat, sums, firstRow, lastRow);
      continue;
    }
    // Rows past the month's end are overwritten, since the grid may still hold the days of a
    // longer month shown there before.
    for (int k = 0; k < 3; ++k) grid.Cell(q + k, r) = TWorkloadCell{" ", 0, std::nullopt};
    grid.Cell(q + 3, r).colour.reset();
  }
  for (int k = 0; k < 4; ++k) grid.Cell(q + k, 32) = TWorkloadCell{};
  grid.Cell(q, kSumRow).text.clear();
  grid.Cell(q + 1, kSumRow).text = "SUM";
  grid.Cell(q, kAverageRow).text.clear();
  grid.Cell(q + 1, kAverageRow).text = "AVERAGE";
  std::string sum;
  switch (type) {
    // Daily retention percentages cannot be added up meaningfully, so this view has only an
    // average.
    case wtRetention: sum = "N/A"; break;
    case wtRepetitions: sum = IntToStr(sums.Items) + "+" + IntToStr(sums.AllRepetitions - sums.Items); break;
    case wtNewItems: sum = IntToStr(sums.NewItems); break;
    default: sum = IntToStr(sums.Total); break;
  }
  grid.Cell(q + 2, kSumRow).text = sum;
  grid.Cell(q + 2, kAverageRow).text = DailyAverage(type, sums, firstRow, lastRow);
}

void FillMonthlyPanel(TDatabase& db, TWorkloadGrid& grid, int panel, int year, std::uint8_t type, int panelsPerBand) {
  // Keeps the division and remainder below away from zero.
  if (panelsPerBand < 1) panelsPerBand = 1;
  const int s = ((panel - 1) % panelsPerBand) * 4;
  const int band = (panel - 1) / panelsPerBand;
  // A band is 16 rows: one heading or blank row, twelve months and three summary rows. With 4
  // panels per band, panel 5 gets s = 0, band 1 and b = 17, so its months fill rows 17 to 28 and
  // its summaries rows 29 to 31.
  const int b = 16 * band + 1;
  if (band == 0) {
    grid.Cell(s, 0).text = "No";
    grid.Cell(s + 1, 0).text = FormatDateTime("yyyy", EncodeDate(year, 1, 1));
    grid.Cell(s + 2, 0).text = "Reps";
  } else {
    // The months of a later band follow the first band's summary rows under one blank row:
    // the year is read from the months' own dates.
    for (int c = 0; c < 3; ++c) grid.Cell(s + c, b - 1) = TWorkloadCell{};
  }
  TWorkloadSums sums;
  std::int32_t days = 0;
  int months = 0;
  for (int m = 1; m <= 12; ++m) {
    const int r = b + m - 1;
    const std::int32_t k = db.GetMonthNumber(year, m);
    for (int c = 0; c < 3; ++c) grid.Cell(s + c, r).value = k;
    grid.Cell(s, r).text = k >= 1 ? IntToStr(k) + "." : std::string();
    try {
      grid.Cell(s + 1, r).text = FormatDateTime("yyyy mmm", EncodeDate(year, m, 1));
    } catch (const std::exception& e) {
      ReportException("Cannot set month date cell string", &e);
    }
    std::string& value = grid.Cell(s + 2, r).text;
    try {
      // Planned work ends in the continue below, inside the try; only the recorded types go on to
      // the retention query. A failure in either path is reported and the loop moves on to the
      // next month.
      if (type <= wtTopicsOnly) {
        std::int32_t items = 0, topics = 0;
        std::uint8_t monthDays = 0;
        const std::int32_t total = db.GetMonthlyWorkload(year, m, items, topics, monthDays);
        const double v = type == wtWorkload ? total : type == wtItemsOnly ? items : topics;
        sums.Total += static_cast<std::int32_t>(RoundHalfEven(v));
        const double perDay = monthDays > 0 ? v / monthDays : 0;
        value = OneDecimal(perDay);
        // Counts only months with work, so the "Monthly" figure is an average over active months,
        // while "Daily" divides by all the days the database reported.
        if (perDay > 0) ++months;
        days += monthDays;
        continue;
      }
      TWorkloadMonth record{};
      std::uint8_t monthDays = 0;
      db.GetMonthlyRetention(year, m, record, monthDays);
      if (type == wtRetention) {
        if (record.Items == 0) {
          value = "-";
        } else {
          // A negative pass count marks a share that cannot be given and shows as "?".
          value = record.Passes < 0 ? "?" : OneDecimal(record.Passes / record.Items * 100);
          value += record.BackPasses < 0 ? "->?" : "->" + OneDecimal(record.BackPasses / record.Items * 100);
        }
      } else if (type == wtRepetitions) {
        if (monthDays == 0) {
          value = "-";
        } else {
          char buffer[64];
          std::snprintf(buffer, sizeof buffer, "%4.0f+%-4.0f", static_cast<double>(record.Items) / monthDays,
                        static_cast<double>(record.AllRepetitions - record.Items) / monthDays);
          value = buffer;
        }
      } else {
        value = monthDays == 0 ? "-" : Printf("%4.0f", static_cast<double>(record.NewItems) / monthDays);
      }
      if (record.AllRepetitions > 0) ++months;
      days += monthDays;
      sums.Items += record.Items;
      sums.AllRepetitions += record.AllRepetitions;
      sums.NewItems += record.NewItems;
      sums.Passes += record.Passes;
      sums.BackPasses += record.BackPasses;
    } catch (const std::exception& e) {
      ReportException("Cannot set monthly repetitions grid cell", &e);
    }
  }
  std::int32_t annual = 0;
  switch (type) {
    // Items and topics together, unlike the daily figure, which lists them apart.
    case wtRepetitions: annual = sums.AllRepetitions; break;
    case wtNewItems: annual = sums.NewItems; break;
    default: annual = sums.Total; break;
  }
  grid.Cell(s + 1, b + 12).text = "Annual";
  grid.Cell(s + 1, b + 13).text = "Monthly";
  grid.Cell(s + 1, b + 14).text = "Daily";
  for (int row = b + 12; row <= b + 14; ++row) grid.Cell(s, row).text.clear();
  if (type == wtRetention) {
    grid.Cell(s + 2, b + 12).text = "N/A";
    grid.Cell(s + 2, b + 13).text = "N/A";
    grid.Cell(s + 2, b + 14).text =
        days > 0 && sums.Items != 0
            ? OneDecimal(sums.Passes / sums.Items * 100) + "->" + OneDecimal(sums.BackPasses / sums.Items * 100)
            : "N/A";
    return;
  }
  grid.Cell(s + 2, b + 12).text = IntToStr(annual);
  grid.Cell(s + 2, b + 13).text = months > 0 ? OneDecimal(static_cast<double>(annual) / months) : "0";
  std::string daily = "0";
  if (days > 0) {
    // The three figures are rounded separately, so they need not add up: 14 items and 14 topics
    // over 10 days read "1+1=3".
    if (type == wtRepetitions)
      daily = Whole(static_cast<double>(sums.Items) / days) + "+" +
              Whole(static_cast<double>(sums.AllRepetitions - sums.Items) / days) + "=" +
              Whole(static_cast<double>(sums.AllRepetitions) / days);
    else if (type == wtNewItems)
      daily = OneDecimal(static_cast<double>(sums.NewItems) / days);
    else
      daily = OneDecimal(static_cast<double>(sums.Total) / days);
  }
  grid.Cell(s + 2, b + 14).text = daily;
}

// ---- Export ------------------------------------------------------------------------------------

bool ExportWorkloadData(TDatabase& db, const std::string& path, TProgressBox* box) {
  const std::int32_t today = db.Today();
  std::string text = "Day, Date, Retention, BackRetention, Items, Topics, BackItems, BackTopics, NewItems\r\n";
  if (box) box->Start("Exporting workload data", today);
  for (std::int32_t d = 1; d <= today; ++d) {
    if (box && d % 300 == 0) {
      box->ShowDone(d);
      if (box->Break()) break;
    }
    double ret = 0, ret2 = 0;
    std::int32_t items = 0, all = 0, items2 = 0, all2 = 0;
    GetRetentionOfDay(db, false, d, ret, items, all);
    GetRetentionOfDay(db, true, d, ret2, items2, all2);
    const std::string fields[] = {IntToStr(d),
                                  RepetitionDayToText(db, d),
                                  FixedPoint(ret * 100, 2),
                                  FixedPoint(ret2 * 100, 2),
                                  IntToStr(items),
                                  IntToStr(all - items),
                                  IntToStr(items2),
                                  IntToStr(all2 - items2),
                                  IntToStr(GetNewItemsOfDay(db, d))};
    for (const std::string& field : fields) text += field + ", ";
    text += "\r\n";
  }
  if (box) box->Finish();
  std::string failure;
  if (!ReplaceWholeFile(path, text, failure)) {
    ReportException("Cannot write " + path, failure);
    return false;
  }
  return true;
}

// ---- Navigation ----------------------------------------------------------------------------------

void TWorkloadCalendar::NormalizeMonth() {
  while (Month > 12) {
    if (Year < kLastCalendarYear) ++Year;
    Month -= 12;
  }
  while (Month <= 0) {
    if (Year > kFirstCalendarYear) --Year;
    Month += 12;
  }
}

// One year less than the panels show, so a jump keeps one year in view: 4 panels in 2 bands move
// by 7. The step is at least 2, which keeps it larger than a single Ahead or Back.
int TWorkloadCalendar::MonthlyStep() const { return std::max(MonthlyPanels * MonthlyBands - 1, 2); }

void TWorkloadCalendar::Ahead(bool daily) {
  if (daily) {
    // Daily movement stops as soon as the last year is reached, whatever the month. This also
    // keeps NormalizeMonth from wrapping back to the start of that year.
    if (Year >= kLastCalendarYear) return;
    ++Month;
    NormalizeMonth();
  } else if (FirstYear < kLastCalendarYear) {
    ++FirstYear;
  }
}

void TWorkloadCalendar::Ahead4(bool daily) {
  if (daily) {
    if (Year >= kLastCalendarYear) return;
    // Moves by one month less than is shown, so the last panel becomes the first.
    Month += DailyPanels > 1 ? DailyPanels - 1 : 1;
    NormalizeMonth();
  } else {
    FirstYear = std::min(FirstYear + MonthlyStep(), kLastCalendarYear);
  }
}

void TWorkloadCalendar::Back(bool daily) {
  if (daily) {
    // The mirror of Ahead: January of the second calendar year still steps back to December of the
    // first, and from there daily movement stops.
    if (Year < kFirstCalendarYear + 1) return;
    --Month;
    NormalizeMonth();
  } else if (FirstYear > kFirstCalendarYear) {
    --FirstYear;
  }
}

void TWorkloadCalendar::Back4(bool daily) {
  if (daily) {
    if (Year < kFirstCalendarYear + 1) return;
    Month -= DailyPanels > 1 ? DailyPanels - 1 : 1;
    NormalizeMonth();
  } else {
    FirstYear -= MonthlyStep();
    if (FirstYear <= kFirstCalendarYear - 1) FirstYear = kFirstCalendarYear;
  }
}

// Brings a clicked or stepped-to position onto a day, scrolling by one month when it falls outside
// the panels. With three panels the value columns are 2, 6 and 10. Column 14 would belong to a
// fourth panel, so the month advances and the column becomes 10; column -2 moves the month back
// and becomes 2.
void TWorkloadCalendar::SelectDayCell(int& column, int& row, int rowCount) {
  if (row <= 0) row = 1;
  // Keeps the selection off the blank and summary rows: with 35 rows the last one selectable is
  // 31.
  row = std::min(row, rowCount - 4);
  const int lastValueColumn = DailyPanels * 4 - 2;
  if (column > 1 && column <= lastValueColumn) {
    // A column between two value columns goes to the one on its right: 3, 4 and 5 all give 6.
    if (column % 4 != 2) column = (column + 1) / 4 * 4 + 2;
  }
  if (column > lastValueColumn) {
    column -= 4;
    ++Month;
    NormalizeMonth();
  } else if (column <= 1) {
    // Left of the first panel (the left arrow from its value column passes -2).
    column = column < 0 ? 2 : column + 4;
    --Month;
    NormalizeMonth();
  }
  column = std::clamp(column, 2, std::max(lastValueColumn, 2));
}

bool TWorkloadCalendar::FocusCell(std::int32_t day, std::int32_t firstOfPanel, int dailyPanels, int& column,
                                  int& row) {
  // On false, column and row keep their old values, so the caller's selection is undisturbed.
  if (day < firstOfPanel || day > firstOfPanel + dailyPanels * 31 - 1) return false;
  // Counts in runs of 31 days per panel: 40 days after firstOfPanel gives p = 1, column 6 and row
  // 10.
  const int p = (day - firstOfPanel) / 31;
  column = p * 4 + 2;
  row = (day - firstOfPanel) - p * 31 + 1;
  return true;
}

// Adopts the widths of the first shown panel that differs from the remembered ones and ignores
// later panels. Only the columns that changed are limited to 40 to 250: remembered 30, 100, 60 and
// shown 30, 300, 60 give 30, 250, 60, where the unchanged 30 stays.
std::array<int, 3> TakeBackColumnWidths(const std::array<int, 3>& remembered,
                                        const std::vector<std::array<int, 3>>& shown) {
  std::array<int, 3> widths = remembered;
  for (const auto& panel : shown) {
    if (panel == remembered) continue;
    for (std::size_t i = 0; i < 3; ++i)
      if (panel[i] != remembered[i]) widths[i] = std::clamp(panel[i], 40, 250);
    break;
  }
  return widths;
}

}  // namespace qv
