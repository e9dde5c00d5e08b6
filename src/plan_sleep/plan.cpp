/*
 * Keeps a day plan as a grid of text and number cells and works out when the activities start and
 * how long they last. An edit, a row command or a loaded file changes cells, and a recomputation
 * then settles the fixed start times, fits the activity lengths between them and compares the
 * result with an ideal day that ignores those times. The columns feed one another, so the steps of
 * a recomputation must keep their order. scheduleStart, dayLength and lastActivityRow are shared
 * by these steps. The rest turns plans into text and back, times the alarms and picks one of
 * several alternative activities written in a row.
 */
#include "plan_sleep/plan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "collection/collection_days.h"
#include "foundation/clock.h"
#include "foundation/date_names.h"
#include "foundation/dates.h"
#include "foundation/file_ops.h"
#include "foundation/message_boxes.h"
#include "foundation/pickers.h"
#include "foundation/random_source.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "platform/ini_file.h"
#include "platform/program_folder.h"

namespace qv {

namespace {

// Tolerance for comparing times, so that rounding in a stored or typed time doesn't push it over a
// boundary or into the next day.
constexpr double kHalfMinute = 1.0 / 120;  // in hours
constexpr int kMaxPlanFileRows = 50;
constexpr double kMaxTypedHours = 240;

// A cell keeps its number in thousandths, so 7.25 becomes 7250. NaN becomes 0 and values outside
// the 32-bit range stop at its ends, because converting them directly would be undefined.
std::int32_t StoredValue(double value) {
  const double scaled = std::round(value * 1000);
  if (!(scaled == scaled)) return 0;
  if (scaled > 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (scaled < -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(scaled);
}

std::string NumberText(int decimals, double value) {
  // Halves round away from zero, to the last digit written.
  const double scale = std::pow(10.0, decimals);
  // Rounding happens before printing because printf works from the binary value and usually sends
  // exact halves to the even digit: 2.5 with no decimals would print as 2, but is wanted as 3.
  const double rounded = std::round(value * scale) / scale;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, std::isfinite(rounded) ? rounded : 0.0);
  std::string text = buffer;
  // A value that rounds to zero is written without its sign.
  if (text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  return text;
}

// The whole part of Now() counts days, so its fraction times 24 gives the hour: .75 is 18.0.
double TimeOfDayHours() {
  const double now = Now();
  return (now - std::floor(now)) * 24;
}

// The text up to the next blank after leading blanks; `rest` gets what follows it.
std::string NextToken(const std::string& text, std::string& rest) {
  std::size_t start = text.find_first_not_of(' ');
  if (start == std::string::npos) {
    rest.clear();
    return {};
  }
  std::size_t end = text.find(' ', start);
  if (end == std::string::npos) {
    rest.clear();
    return text.substr(start);
  }
  // Just one blank is dropped, so further blanks stay at the front of rest. As rest is written
  // before text is read for the last time, the caller must pass two different strings.
  rest = text.substr(end + 1);
  return text.substr(start, end - start);
}

}  // namespace

// The order must match the pc column constants, since these texts fill row 0 by index. CommitCell
// recognises its columns by the words "Length" and "Start", so renaming either one here turns off
// its handling there.
const std::vector<std::string>& PlanColumnHeaders() {
  static const std::vector<std::string> headers = {"F",      "R",     "L",      "Start",    "Activity",
                                                   "Length", "ActLen", "ActShift", "Total", "OptLen",
                                                   "OptStart", "OptShift", "Marg", "Delay", "%"};
  return headers;
}

// Chooses how lengths fill the available hours. Rigid 2 and flexible 4 in 8 hours give (8 - 2) / 4
// = 1.5 for the flexible rows alone. Rigid 4 and flexible 1 in 3 hours can't keep the rigid rows
// whole, so all are scaled by 3 / 5 = 0.6. With rigid rows alone these are scaled to fit, and with
// no lengths at all the time is shared out equally.
TFit FitLengths(double flexible, double rigid, double available) {
  if (available < rigid) return {fmScaleAll, available / (rigid + flexible)};
  if (flexible > 0) return {fmStretchFlexible, (available - rigid) / flexible};
  if (rigid > 0) return {fmScaleAll, available / rigid};
  return {fmSplitEqually, 0};
}

TPlan::TPlan() {
  rows_.assign(2, std::vector<TPlanCell>(kPlanColumnCount));
  for (int c = 0; c < kPlanColumnCount; ++c) rows_[0][static_cast<std::size_t>(c)].text = PlanColumnHeaders()[static_cast<std::size_t>(c)];
  // SetFixed marks the plan as modified, so the flag is reset afterwards: a new plan has nothing
  // to save.
  SetFixed(1, true, false);
  modified_ = false;
}

// ---- The grid ----------------------------------------------------------------------------------------

void TPlan::SetRowCount(int count) {
  // The grid has at least the header row and one activity row, and currentRow is kept off the
  // header.
  count = std::max(count, 2);
  rows_.resize(static_cast<std::size_t>(count), std::vector<TPlanCell>(kPlanColumnCount));
  currentRow = std::clamp(currentRow, 1, LastRow());
}

// A position outside the grid reads as an empty cell, so callers may look one row past the end
// without a check.
const TPlanCell& TPlan::Cell(int column, int row) const {
  static const TPlanCell empty;
  if (row < 0 || row >= RowCount() || column < 0 || column >= kPlanColumnCount) return empty;
  return rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

// Writing below the last row grows the grid, which can move the rows in memory: a cell reference
// taken earlier must not be used after such a call. A negative row or a bad column gets a scratch
// cell whose content is lost.
TPlanCell& TPlan::MutableCell(int column, int row) {
  static TPlanCell scratch;
  if (row < 0 || column < 0 || column >= kPlanColumnCount) return scratch = TPlanCell{};
  if (row >= RowCount()) SetRowCount(row + 1);
  return rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

// Changes the text alone; the number stored in the cell stays as it was.
void TPlan::SetText(int column, int row, const std::string& text) { MutableCell(column, row).text = text; }

void TPlan::CopyRow(int from, int to) {
  if (to >= RowCount()) SetRowCount(to + 1);
  if (from >= RowCount()) {
    ClearRow(to);
    return;
  }
  rows_[static_cast<std::size_t>(to)] = rows_[static_cast<std::size_t>(from)];
}

// Row 0 is left out because it holds the headers.
void TPlan::ClearRow(int row) {
  if (row >= 1 && row < RowCount()) rows_[static_cast<std::size_t>(row)].assign(kPlanColumnCount, TPlanCell{});
}

void TPlan::InsertRow(int at) {
  // The upper limit is RowCount(), not the last row, so a row can be appended; the lower limit
  // keeps the headers on top.
  at = std::clamp(at, 1, RowCount());
  rows_.insert(rows_.begin() + at, std::vector<TPlanCell>(kPlanColumnCount));
}

void TPlan::DeleteRow(int row) {
  if (row < 1 || row >= RowCount()) return;
  rows_.erase(rows_.begin() + row);
  if (RowCount() < 2) SetRowCount(2);
}

// The target is the row's index after the move: moving 2 to 5 leaves it at 5, and the former rows
// 3 to 5 go up by one.
void TPlan::MoveRowCells(int from, int to) {
  if (from < 1 || to < 1 || from >= RowCount() || to >= RowCount() || from == to) return;
  auto moved = rows_[static_cast<std::size_t>(from)];
  rows_.erase(rows_.begin() + from);
  rows_.insert(rows_.begin() + to, std::move(moved));
}

int TPlan::FindColumn(const std::string& name) const {
  for (int c = 0; c < kPlanColumnCount; ++c)
    if (Text(c, 0) == name) return c;
  return 0;
}

// The text is rounded for display while the number keeps three decimals: 7.25 with no decimals
// shows "7" but stores 7250. Schedule sums therefore don't collect the rounding of the display.
void TPlan::SetCellValue(int column, int row, int decimals, double value) {
  TPlanCell& cell = MutableCell(column, row);
  cell.text = NumberText(decimals, value);
  cell.value = StoredValue(value);
}

void TPlan::ClearCell(int column, int row) { MutableCell(column, row) = TPlanCell{}; }

void TPlan::WriteTimeCell(int column, int row, bool wrap, bool checkEnd, double x) {
  // With a start of 8 and a day of 16 hours, a time of 25 asks to lengthen the day to 17; without
  // a yes the time is cut back to 24. Row 1 isn't checked because it is the start itself.
  if (row > 1 && checkEnd && x > scheduleStart + dayLength + 0.001) {
    SetModified(true);
    const double excess = x - (scheduleStart + dayLength);
    if (AskYesNo("Increase total time to " + FormatFloat("0.###", dayLength + excess) + "?") == idYes) {
      dayLength += excess;
      lengthText = DayLengthText();
    } else {
      x = scheduleStart + dayLength;
    }
  }
  TPlanCell& cell = MutableCell(column, row);
  // The number keeps the hours as passed, even beyond 24; wrap affects just the text.
  cell.value = StoredValue(x);
  cell.text = HoursToTimeTextEx(wrap, x);
}

// Reading can also write: a time before the schedule's start belongs to the next day and is stored
// that way, so with a start of 22 a cell holding 6 becomes 30. A row past the grid stands for the
// end of the day, which lets callers ask for row + 1 freely.
double TPlan::GetTimeCell(int column, int row) {
  if (row > LastRow()) return scheduleStart + dayLength;
  double t = GetCellValue(column, row);
  if (row > 1 && t < scheduleStart - kHalfMinute) {
    t += 24;
    SetTimeCell(column, row, false, t);
  }
  return t;
}

// Turns a cell's typed text into hours, "7:30" into 7.5. Without a readable hour the result is
// scheduleStart. On later rows a time before the start moves to the next day: with a start of 22,
// "6:30" gives 30.5. scheduleStart must therefore be set before later rows are parsed.
double TPlan::ParseTimeCell(int column, int row) {
  if (row == 0) return scheduleStart;
  const std::string text = Trim(Text(column, row));
  const std::size_t colon = text.find(':');
  const std::string hoursText = colon == std::string::npos ? text : text.substr(0, colon);
  const std::string minutesText = colon == std::string::npos ? std::string() : Trim(text.substr(colon + 1));
  const std::optional<double> hours = NumberOf(hoursText);
  if (!hours) return scheduleStart;
  double minutes = 0;
  if (!minutesText.empty()) {
    if (const std::optional<double> m = NumberOf(minutesText)) {
      minutes = *m;
    } else {
      // Minutes followed by other characters still count by their leading digits, so "30x" gives
      // 30. Taking nine digits at most keeps the conversion within an int.
      std::size_t digits = 0;
      while (digits < minutesText.size() && minutesText[digits] >= '0' && minutesText[digits] <= '9') ++digits;
      minutes = digits ? static_cast<double>(TextToInt(minutesText.substr(0, std::min<std::size_t>(digits, 9)))) : 0;
    }
  }
  double t = *hours + minutes / 60;
  // A time more than ten days on is a damaged or mistyped one; it would only make the
  // day endless.
  if (t > kMaxTypedHours) t = kMaxTypedHours;
  if (t < 0) {
    t = 0;
    SetText(column, row, "00:00");
  }
  if (row > 1 && t < scheduleStart - kHalfMinute) t += 24;
  return t;
}

// A fixed row is never empty, even without a text. The check also trims blanks from the stored
// activity, so it changes the grid and can't be const.
bool TPlan::IsEmptyRow(int row) {
  if (row < 1 || row >= RowCount()) return !IsFixed(row);
  std::string& text = MutableCell(pcActivity, row).text;
  text = TrimChars(text, " ");
  return text.empty() && !IsFixed(row);
}

void TPlan::SetFixed(int row, bool fixed, bool post) {
  SetModified(true);
  if (post) {
    if (postRecompute) postRecompute();
    else RecomputePlan(false);
  }
  // Row 1 stays fixed whatever is asked, because the first segment of the schedule starts from it.
  SetText(pcFixed, row, row == 1 || fixed ? "F" : "-");
}

void TPlan::SetRigid(int row, bool rigid, bool post) {
  SetModified(true);
  // The flag is stored before the recomputation, which reads it to sort lengths into rigid and
  // flexible.
  SetText(pcRigid, row, rigid ? "R" : "-");
  if (post) {
    if (postRecompute) postRecompute();
    else RecomputePlan(false);
  }
}

// The callback runs on a real change of the flag, not on repeated calls with the same value.
void TPlan::SetModified(bool modified) {
  const bool changed = modified != modified_;
  modified_ = modified;
  if (changed && modifiedChanged) modifiedChanged(modified);
}

// ---- The schedule ----------------------------------------------------------------------------------

void TPlan::RecomputePlan(bool markModified) {
  if (markModified) SetModified(true);
  // Goes first because it finds lastActivityRow and the fixed starts that the segments below rest
  // on.
  VerifyFixedTimes();
  int i = 1;
  // Each pass fills one segment between neighbouring fixed rows. With activities in rows 1 to 5
  // and rows 1 and 4 fixed, the segments are 1 to 4 and 4 to 6, where 6 is the row after the last
  // activity. From 6 both searches return 6, which ends the loop; the guard bounds it in any case.
  for (int guard = 0; guard <= RowCount() + 1; ++guard) {
    const int a = FirstFixedRow(i);
    const int b = NextFixedRow(a);
    if (a == b) break;
    UpdateSchedule(a, b);
    i = b;
  }
  // A current row below the last activity moves up to it, and one empty row is kept for typing.
  // Otherwise the grid ends at the last activity.
  if (currentRow > lastActivityRow) {
    currentRow = lastActivityRow;
    SetRowCount(lastActivityRow + 2);
  } else {
    SetRowCount(lastActivityRow + 1);
  }
  // Runs after the segments, since delays, shifts and percentages compare with the actual starts
  // and lengths just written.
  ComputeOptimalSchedule();
  lengthText = DayLengthText();
}

void TPlan::VerifyFixedTimes() {
  try {
    lastActivityRow = 1;
    double first = 0;
    for (int r = 1; r <= LastRow(); ++r) {
      if (IsFixed(r)) {
        double t = GetTimeCell(pcStart, r);
        if (r == 1) first = t;
        // A fixed start beyond the end lengthens the day: with a start of 8 and 16 hours, a row
        // fixed at 26 makes it 18 hours.
        if (t - scheduleStart > dayLength) dayLength = t - scheduleStart;
        while (t < first) {
          t += 24;
          SetTimeCell(pcStart, r, false, t);
        }
      } else {
        // Free rows lose their old start here; UpdateSchedule gives them a new one.
        ClearCell(pcStart, r);
      }
      if (!IsEmptyRow(r)) lastActivityRow = r;
    }
    // The row after the last activity carries the end of the day, so that the last segment finds
    // its end there like any other.
    if (!IsFixed(lastActivityRow + 1)) SetTimeCell(pcStart, lastActivityRow + 1, false, scheduleStart + dayLength);
  } catch (const std::exception& e) {
    ReportError(std::string("Error verifying fixed times\r\n") + e.what());
  }
}

int TPlan::FirstFixedRow(int row) const {
  for (int r = row; r <= LastRow(); ++r)
    if (IsFixed(r)) return r;
  // Without a fixed row the search returns its own starting row.
  return row;
}

int TPlan::NextFixedRow(int row) const {
  for (int r = row + 1; r <= LastRow(); ++r)
    if (IsFixed(r)) return r;
  // The last segment ends just after the last activity. Further down the row itself comes back,
  // and this equality tells RecomputePlan to stop.
  return std::max(row, lastActivityRow + 1);
}

// Fills rows a to b - 1 between the starts of a and b. From 8:00 to 14:00 with a rigid 60 and
// flexible 60 and 120 minutes, the factor is (6 - 1) / 3, so the lengths become 60, 100 and 200
// and the starts 8:00, 9:00 and 10:40.
void TPlan::UpdateSchedule(int a, int b) {
  if (a == b) {
    ReportError("Last=First in UpdateSchedule");
    return;
  }
  const double t0 = GetTimeCell(pcStart, a);
  double t1 = GetTimeCell(pcStart, b);
  if (b == lastActivityRow && !IsFixed(b)) t1 = scheduleStart + dayLength;
  double rigid = 0;
  double flexible = 0;
  for (int r = a; r < b; ++r) {
    if (IsSkipped(r)) continue;
    (IsRigid(r) ? rigid : flexible) += GetCellValue(pcLength, r) / 60;
  }
  double available = t1 - t0;
  // An end before the beginning is taken as the next day: from 14 to 9 is -5, hence 19 hours.
  if (available < 0) available += 24;
  const TFit fit = FitLengths(flexible, rigid, available);
  for (int r = a; r < b; ++r) {
    double v = 0;
    if (!IsSkipped(r)) {
      v = GetCellValue(pcLength, r);
      switch (fit.mode) {
        case fmStretchFlexible: if (!IsRigid(r)) v *= fit.factor; break;
        case fmScaleAll: v *= fit.factor; break;
        case fmSplitEqually: v = available * 60 / (b - a); break;
      }
    }
    SetCellValue(pcActLen, r, 0, v);
  }
  double t = t0;
  for (int r = a; r < b; ++r) {
    SetTimeCell(pcStart, r, false, t);
    // Adds up the lengths as stored in the cells, so the starts agree with the lengths shown
    // beside them to the stored precision.
    t += GetCellValue(pcActLen, r) / 60;
  }
  if (b == lastActivityRow) {
    if (scheduleStart + dayLength < t) dayLength = t - scheduleStart;
    SetTimeCell(pcStart, lastActivityRow + 1, true, scheduleStart + dayLength);
  }
}

// Fits all activities into the whole day as a single segment, ignoring fixed starts inside it, and
// measures the actual schedule against that. The first loop must finish before the fit, which
// needs the sums over the whole plan.
void TPlan::ComputeOptimalSchedule() {
  const int last = lastActivityRow;
  double rigid = 0;
  double flexible = 0;
  for (int r = 1; r <= last; ++r) {
    if (!IsSkipped(r)) (IsRigid(r) ? rigid : flexible) += GetCellValue(pcLength, r) / 60;
    SetDurationCell(pcTotal, r, false, rigid + flexible);
  }
  const TFit fit = FitLengths(flexible, rigid, dayLength);
  for (int r = 1; r <= last; ++r) {
    if (IsSkipped(r)) {
      SetCellValue(pcOptLen, r, 0, 0);
      continue;
    }
    double v = GetCellValue(pcLength, r);
    switch (fit.mode) {
      case fmStretchFlexible: if (!IsRigid(r)) v *= fit.factor; break;
      case fmScaleAll: v *= fit.factor; break;
      case fmSplitEqually: v = dayLength * 60 / last; break;
    }
    SetCellValue(pcOptLen, r, 0, v);
    // The margin is a tenth of the optimum length, held between 2 and 10 minutes: 15 gives 2, 60
    // gives 6 and 200 gives 10. BeginActivity and RemindMinutes subtract it so that alarms come
    // before the end.
    SetCellValue(pcMarg, r, 0, std::clamp(v * 0.1, 2.0, 10.0));
  }
  double opt = scheduleStart;
  double act = scheduleStart;
  for (int r = 1; r <= last; ++r) {
    SetTimeCell(pcOptStart, r, false, opt);
    SetDurationCell(pcOptShift, r, false, opt - scheduleStart);
    SetDurationCell(pcActShift, r, false, act - scheduleStart);
    opt += GetCellValue(pcOptLen, r) / 60;
    act += GetCellValue(pcActLen, r) / 60;
    double d = (GetTimeCell(pcStart, r) - GetTimeCell(pcOptStart, r)) * 60;
    // Differences under a minute count as none; those under ten minutes are shown with one
    // decimal.
    if (std::fabs(d) < 1) d = 0;
    SetCellValue(pcDelay, r, d != 0 && std::fabs(d) < 10 ? 1 : 0, d);
  }
  for (int r = 1; r <= last; ++r) {
    const double o = GetCellValue(pcOptLen, r);
    const double a = GetCellValue(pcActLen, r);
    // The optimum length is the divisor, so one close to zero is handled apart: 0% if the actual
    // length is close to zero too, otherwise the cap of 999. In the usual case 60 actual minutes
    // against 40 give 150%.
    const double p = o <= 0.1 ? (a <= 0.1 ? 0 : 999) : a / o * 100;
    if (p >= 999) {
      SetCellValue(pcPercent, r, 0, 999);
      SetText(pcPercent, r, ">999");
    } else {
      SetCellValue(pcPercent, r, 0, p);
    }
  }
}

// Adds the gaps between neighbouring starts and takes a negative gap as passing midnight: starts
// of 8, 14 and 9 give 6 + 19 = 25 hours.
double TPlan::TimeFromStart(int row) {
  if (row < 2) return 0;
  double sum = 0;
  for (int r = 2; r <= row; ++r) {
    double d = GetTimeCell(pcStart, r) - GetTimeCell(pcStart, r - 1);
    if (d < 0) d += 24;
    sum += d;
  }
  return sum;
}

void TPlan::ClampDayLength() { dayLength = std::clamp(dayLength, 0.3, 50.0); }

std::string TPlan::DayLengthText(const char* format) const { return FormatFloat(format, dayLength); }

// ---- Plan files ------------------------------------------------------------------------------------

void TPlan::Clear() {
  // The header row is kept and dayLength is left alone; the single new row is fixed as the plan's
  // first.
  scheduleStart = 0;
  rows_.resize(1);
  rows_.emplace_back(kPlanColumnCount);
  SetText(pcFixed, 1, "F");
  currentRow = 1;
}

void TPlan::LoadPlan(const std::string& path) {
  TIniFile file(path);
  lengthText = file.ReadString("Length", "Hours", "16");
  dayLength = NumberOf(lengthText).value_or(16);
  ClampDayLength();
  double previousStart = 0;
  int row = 0;
  for (int k = 1; k <= kMaxPlanFileRows; ++k) {
    const std::string value = file.ReadString("Schedule", "Activity" + std::to_string(k), "");
    // Gaps in the numbering are skipped and the rows are packed: Activity1 and Activity4 land in
    // rows 1 and 2.
    if (value.empty()) continue;
    ReadPlanRow(++row, value, previousStart);
  }
  SetRowCount(std::max(row, 1) + 2);
  RecomputePlan(false);
  // Must come last, because reading the rows sets the modified flag through SetFixed and SetRigid.
  SetModified(false);
}

// A row reads as length, start or "-", activity and an optional flag list after a blank and \x01.
// "30 7:15 Breakfast" gives 30 minutes fixed at 7:15, and "30 - Breakfast" a free row. A length
// that isn't a number becomes 10 minutes. Rows must be read in order, as each fixed start is
// compared with the one before.
void TPlan::ReadPlanRow(int row, const std::string& source, double& previousStart) {
  std::string text = source;
  const std::size_t flags = text.rfind(" \x01");
  if (flags != std::string::npos && flags > 0 && flags + 2 < text.size()) {
    const std::string list = text.substr(flags + 2);
    text.erase(flags);
    SetRigid(row, list.substr(0, list.find(',')) == "R", false);
  } else {
    SetRigid(row, false, false);
  }
  if (row >= RowCount()) SetRowCount(row + 1);
  std::string rest;
  const std::string lengthToken = NextToken(text, rest);
  if (const std::optional<double> length = NumberOf(lengthToken)) {
    TPlanCell& cell = MutableCell(pcLength, row);
    cell.text = lengthToken;
    cell.value = StoredValue(*length);
  } else {
    SetCellValue(pcLength, row, 0, 10);
  }
  std::string activity;
  const std::string startToken = NextToken(rest, activity);
  if (startToken == "-") {
    SetFixed(row, false, false);
  } else {
    SetFixed(row, true, false);
    SetText(pcStart, row, startToken);
    double t = ParseTimeCell(pcStart, row);
    if (row == 1) {
      // Set here because ParseTimeCell needs it to place the times of the rows that follow.
      scheduleStart = t;
      previousStart = t;
    } else {
      while (t < previousStart) t += 24;
      // The fixed starts never run backwards: 8:00, 14:00 and 9:00 become 8, 14 and 33, and the
      // day then grows to at least 25 hours.
      previousStart = t;
      if (t - scheduleStart > dayLength) dayLength = t - scheduleStart;
    }
    SetTimeCell(pcStart, row, false, t);
  }
  SetText(pcActivity, row, activity);
}

// Writes what ReadPlanRow reads, with the length rounded to whole minutes. Line breaks become
// kPlanLineBreak because a row has to fit on one line of the file. An empty row gives an empty
// string, which FormatPlanFile leaves out.
std::string TPlan::FormatPlanRow(int row) {
  if (IsEmptyRow(row)) return {};
  std::string activity = TrimChars(Text(pcActivity, row), " \r\n");
  activity = ReplaceLineBreaks(activity, std::string(1, kPlanLineBreak));
  std::string text = IntToStr(std::llround(GetCellValue(pcLength, row)));
  text += " " + (IsFixed(row) ? Text(pcStart, row) : std::string("-"));
  text += " " + activity;
  if (IsRigid(row)) text += " \x01R,";
  return text;
}

std::string TPlan::FormatPlanFile(bool resolve) {
  std::string file = "[Length]\r\nHours=" + lengthText + "\r\n[Schedule]\r\n";
  for (int r = 1; r <= LastRow(); ++r) {
    std::string text = FormatPlanRow(r);
    // The resolved form has one alternative chosen for a row with an option code and drops the
    // rigid flag. The \x01 marker is written back if something else remains in the list.
    if (resolve) {
      text = ResolveOptionCode(text);
      const std::size_t flags = text.rfind(" \x01");
      if (flags != std::string::npos) {
        std::string list = text.substr(flags + 2);
        text.erase(flags);
        for (std::size_t p; (p = list.find("R,")) != std::string::npos;) list.erase(p, 2);
        if (!list.empty()) text += " \x01" + list;
      }
    }
    if (!text.empty()) file += "Activity" + std::to_string(r) + "=" + text + "\r\n";
  }
  return file;
}

// Returns false after reporting the failure. The modified flag isn't touched here, so clearing it
// after a save is up to the caller.
bool TPlan::WritePlanFile(const std::string& path, bool resolve) {
  std::string failure;
  if (!ReplaceWholeFile(path, FormatPlanFile(resolve), failure)) {
    ReportError("Cannot write to: " + path + "\r\n" + failure);
    return false;
  }
  return true;
}

// ---- Typed input ----------------------------------------------------------------------------------

double TPlan::ReadCellNumber(int column, int row, double defaultValue) {
  const std::string& source = Text(column, row);
  // Takes the text from the first digit to the last, so "about 45 min" gives 45. With no digit the
  // result is 0, not the default; the default is for text such as "1h30", which is reported as
  // wrong.
  const std::size_t first = source.find_first_of("0123456789");
  if (first == std::string::npos) return 0;
  const std::size_t last = source.find_last_of("0123456789");
  const std::string text = source.substr(first, last - first + 1);
  const std::optional<double> value = NumberOf(text);
  if (!value) {
    ReportError("Wrong value: " + text);
    return defaultValue;
  }
  return *value < 0.1 ? 0.1 : *value;
}

void TPlan::CommitCell(int column, int row) {
  if (column <= 0 || row <= 0) return;
  const std::string& header = Text(column, 0);
  if (header == "Length") {
    SetCellValue(column, row, 0, ReadCellNumber(column, row, 60));
    RecomputePlan(true);
  } else if (header == "Start") {
    double t = ParseTimeCell(column, row);
    if (row == 1) {
      scheduleStart = t;
    } else {
      const double previous = GetCellValue(column, row - 1);
      // A start earlier than the previous row's either stays, squeezing the free rows before it
      // into a shorter segment, or moves on by whole days: 9:00 after 14:00 becomes 33. After a
      // fixed row the question is skipped and the time moves on.
      if (t < previous) {
        bool compact = false;
        if (!IsFixed(row - 1) && AskYesNoCancel("Compact preceding activities?") != idNo) compact = true;
        if (!compact)
          while (t < previous) t += 24;
      }
    }
    SetTimeCell(column, row, true, t);
    SetFixed(row, true, false);
    RecomputePlan(true);
  }
}

void TPlan::LengthTextChanged(const std::string& text) {
  // Keeps the text as typed while dayLength is clamped: "60" stays in the field with a day of 50
  // hours until a recomputation rewrites it.
  lengthText = text;
  if (const std::optional<double> value = NumberOf(text); value && *value != dayLength) {
    dayLength = *value;
    SetModified(true);
  }
  ClampDayLength();
}

void TPlan::RowMoved(int from, int to) {
  MoveRowCells(from, to);
  // A row moved to the top takes over the day's start, and the former first row, now row 2, is set
  // free instead. Elsewhere the moved row itself is freed, since its old time belonged to its old
  // place.
  if (to == 1) {
    SetTimeCell(pcStart, 1, false, scheduleStart);
    SetFixed(1, true, false);
    to = 2;
  }
  SetFixed(to, false, true);
}

// ---- Row commands -------------------------------------------------------------------------------------

std::string TPlan::CurrentActivityName() const {
  const std::string& text = Text(pcActivity, currentRow);
  return text.empty() ? "Unnamed activity" : text;
}

void TPlan::InsertActivity() {
  InsertRow(currentRow);
  ClearRow(currentRow);
  SetText(pcLength, currentRow, "0");
  if (currentRow == 1 && RowCount() > 2) {
    // The first row keeps the day's start: the new row takes it, the row pushed down
    // follows the rows before it.
    MutableCell(pcStart, 1) = Cell(pcStart, 2);
    SetText(pcFixed, 1, "F");
    SetText(pcFixed, 2, "-");
  }
  currentColumn = pcActivity;
  const int inserted = currentRow;
  RecomputePlan(true);
  // A row inserted on the empty row after the last activity: the recomputation moved the
  // current row up to the last activity, where the new activity's text would replace it.
  // The typing goes to the empty row, which the grid keeps for it.
  if (inserted > lastActivityRow) currentRow = std::min(lastActivityRow + 1, RowCount() - 1);
}

bool TPlan::DeleteActivity() {
  if (AskYesNoCancel("Delete current activity\r\n\"" + CurrentActivityName() + "\"") != idYes) return false;
  if (currentRow == 1 && RowCount() > 2) {
    // The first row keeps the day's start.
    const TPlanCell start = Cell(pcStart, 1);
    // The start was copied, not held by reference, because deleting the row shifts the cells below
    // it into its place.
    DeleteRow(1);
    MutableCell(pcStart, 1) = start;
    SetText(pcFixed, 1, "F");
  } else {
    DeleteRow(currentRow);
  }
  // After the last row is deleted, this makes currentRow a valid index again; the recomputation
  // then moves it up to the last activity.
  SetRowCount(RowCount() + 1);
  RecomputePlan(true);
  return true;
}

void TPlan::ToggleSkip() {
  std::string text = Text(pcActivity, currentRow);
  if (text.empty()) return;
  const std::size_t mark = text.find(kSkippedMark);
  // The 10 is a literal, not derived from kSkippedMark, so a change to the mark needs a change
  // here too.
  if (mark != std::string::npos) text.erase(mark, 10);
  else text = kSkippedMark + text;
  SetText(pcActivity, currentRow, text);
  // A skipped row takes up no time, so it gives up its fixed start and no longer splits the
  // schedule into segments. Row 1 stays fixed.
  SetFixed(currentRow, false, false);
  SetModified(true);
  RecomputePlan(true);
}

// At least 2, so that both halves of a split can have a minute or more.
int TPlan::SplitLength(int row) const { return std::max<int>(2, static_cast<int>(std::lround(GetCellValue(pcLength, row)))); }

int TPlan::SplitProposal(int row) {
  const int length = SplitLength(row);
  double s = GetTimeCell(pcStart, row);
  if (s > 24) s -= 24;
  const double now = TimeOfDayHours();
  // If the activity is running now, the split is proposed at the present moment: started at 14:00
  // with 60 minutes, at 14:20 it offers 20. Otherwise it offers half, rounded down, so 45 gives
  // 22.
  if (s <= now && now <= s + length / 60.0) return std::clamp(static_cast<int>(std::lround((now - s) * 60)), 1, length - 1);
  return length / 2;
}

void TPlan::SplitActivity() {
  const int row = currentRow;
  const int length = SplitLength(row);
  int first = SplitProposal(row);
  if (!GetIntValue("Length of the first sub-slot [min]:", first, 1, length - 1)) return;
  first = std::clamp(first, 1, length - 1);
  // The new row is empty: free, flexible and without a start, as a typed row is.
  InsertRow(row + 1);
  SetCellValue(pcLength, row, 0, first);
  SetCellValue(pcLength, row + 1, 0, length - first);
  std::string base = Text(pcActivity, row);
  int n = 0;
  // An existing part number is carried on: "Read (#2)" becomes "Read (#2)" and "Read (#3)", while
  // plain "Read" becomes "Read (#1)" and "Read (#2)". Parentheses without a whole number stay as
  // part of the name.
  if (const std::size_t mark = base.find(" (#"); mark != std::string::npos) {
    const std::size_t close = base.find(')', mark + 3);
    const std::string number = base.substr(mark + 3, close == std::string::npos ? std::string::npos : close - mark - 3);
    if (const std::optional<std::int32_t> parsed = WholeNumberOf(number)) {
      n = *parsed;
      base.erase(mark);
    }
  }
  if (n == 0) n = 1;
  SetText(pcActivity, row, base + " (#" + std::to_string(n) + ")");
  SetText(pcActivity, row + 1, base + " (#" + std::to_string(n + 1) + ")");
  currentColumn = pcActivity;
  RecomputePlan(true);
}

void TPlan::MergeActivities() {
  const int row = currentRow;
  if (row >= LastRow()) {
    ReportWarning("No activity follows to merge with");
    return;
  }
  const std::string a1 = Text(pcActivity, row);
  const std::string a2 = Text(pcActivity, row + 1);
  const long l1 = std::lround(GetCellValue(pcLength, row));
  const long l2 = std::lround(GetCellValue(pcLength, row + 1));
  if (AskYesNoCancel("Do you want to merge activities:\r\n" + a1 + " (" + std::to_string(l1) + " min.)\r\n" + a2 + " (" +
                     std::to_string(l2) + " min.)") != idYes)
    return;
  // The texts and lengths were copied above because this removes the second row. The merged row
  // keeps the first row's start and flags.
  DeleteRow(row + 1);
  SetCellValue(pcLength, row, 0, static_cast<double>(l1 + l2));
  SetText(pcActivity, row, a1 + " | " + a2);
  currentColumn = pcActivity;
  RecomputePlan(true);
}

double TPlan::NowHours(int row) const {
  double now = TimeOfDayHours();
  // A clock time before the day's start falls after midnight: 1:30 with a start of 8 gives 25.5.
  // Row 1 is exempt because it sets the start itself.
  if (row != 1 && now + kHalfMinute < scheduleStart) now += 24;
  return now;
}

void TPlan::TerminatePlan() {
  const int answer = AskYesNoCancel("Use current time to terminate?");
  if (answer == idCancel) return;
  const int row = currentRow;
  if (answer == idYes) SetTimeCell(pcStart, row, true, NowHours(row));
  const double t = GetTimeCell(pcStart, row);
  if (t == 0) return;
  SetFixed(row, true, false);
  // The day now ends where this row starts, so the row's start must be settled before the sum is
  // taken.
  dayLength = TimeFromStart(row);
  lengthText = DayLengthText();
  for (int r = row + 1; r <= LastRow(); ++r) {
    // Fixing the rows below at the same moment leaves no time between them, so their actual
    // lengths come out as 0.
    SetTimeCell(pcStart, r, false, t);
    SetFixed(r, true, false);
  }
  RecomputePlan(true);
}

void TPlan::ResetStartTimes() {
  if (AskYesNo("Reset starting times?") != idYes) return;
  for (int r = 1; r <= LastRow(); ++r) {
    SetText(pcStart, r, Text(pcOptStart, r));
    SetFixed(r, false, false);
  }
  // Takes the optimum lengths over before the recomputation, which would overwrite them with new
  // ones derived from the old lengths.
  AdjustLengths();
  RecomputePlan(true);
}

void TPlan::AdjustLengths() {
  for (int r = 1; r <= LastRow(); ++r) MutableCell(pcLength, r) = Cell(pcOptLen, r);
  SetModified(true);
}

std::string TPlan::ActivityTextForEditing() const {
  std::string text;
  for (const char c : Text(pcActivity, currentRow)) {
    if (c == kPlanLineBreak) text += "\r\n";
    else text += c;
  }
  return text;
}

// Reverses ActivityTextForEditing: the editor's line breaks go back to the one-character form kept
// in the grid and in the file.
void TPlan::SetEditedActivityText(const std::string& text) {
  SetText(pcActivity, currentRow, ReplaceLineBreaks(text, std::string(1, kPlanLineBreak)));
  SetModified(true);
}

// ---- Alarms -------------------------------------------------------------------------------------------

double TPlan::BeginActivity() {
  const int row = currentRow;
  double now = NowHours(row);
  if (row != 1) {
    const double p = GetTimeCell(pcStart, row - 1);
    if (now < p && IsFixed(row - 1)) {
      if (AskYesNoCancel("Start time before the start of the previous activity\r\nAre you sure?") != idYes) return -1;
      while (now < p) now += 24;
    }
  }
  SetTimeCell(pcStart, row, true, now);
  SetFixed(row, true, false);
  RecomputePlan(true);
  // Read after the recomputation, which may have moved the next start. For the last row this is
  // the end of the day.
  const double end = GetTimeCell(pcStart, row + 1);
  const double margin = GetCellValue(pcMarg, row);
  double m = static_cast<double>(std::lround((end - now) * 60)) - margin;
  if (m < 1 && row != LastRow()) m = 1;
  return m >= 1 ? m : 0;
}

// Finds the first start after now and subtracts the margin of the row before it: at 10:15, with
// the next start at 11:00 and a margin of 6, 39 minutes. Inside the margin the result is negative.
// NaN means that nothing lies ahead, so callers must test for it and not compare.
double TPlan::RemindMinutes() {
  double now = TimeOfDayHours();
  while (now < scheduleStart) now += 24;
  // Goes one row past the grid on purpose, where GetTimeCell returns the end of the day.
  for (int r = 1; r <= RowCount(); ++r) {
    const double start = GetTimeCell(pcStart, r);
    if (start > now) return (start - now) * 60 - GetCellValue(pcMarg, r - 1);
  }
  return std::numeric_limits<double>::quiet_NaN();
}

int TPlan::RowOfTime(double now) const {
  if (now < scheduleStart) now += 24;
  for (int r = 1; r < RowCount(); ++r) {
    const double s = GetCellValue(pcStart, r);
    const double s2 = r + 1 < RowCount() ? GetCellValue(pcStart, r + 1) : scheduleStart + dayLength;
    // Both limits are shifted by half a minute, so rows join without gap or overlap: at 10:59:40
    // the row starting at 11:00 already counts. Rows without duration never match, and 0 means no
    // row.
    if (now + kHalfMinute > s && s2 - kHalfMinute > now) return r;
  }
  return 0;
}

// ---- Option codes ----------------------------------------------------------------------------------

std::vector<std::string> ParseOptionList(const std::string& code) {
  std::vector<std::string> alternatives;
  if (code.size() <= 4) return alternatives;
  for (const std::string& piece : SplitAt(code.substr(4), '|')) {
    std::string alternative = TrimChars(piece, " |}");
    if (!alternative.empty()) alternatives.push_back(alternative);
    if (alternatives.size() == 7) break;
  }
  return alternatives;
}

std::string ChooseRandomOption(const std::string& code) {
  const std::vector<std::string> alternatives = ParseOptionList(code);
  if (alternatives.empty()) return code;
  const int k = RandomSource().Random(static_cast<int>(alternatives.size()));
  return alternatives[static_cast<std::size_t>(std::clamp<int>(k, 0, static_cast<int>(alternatives.size()) - 1))];
}

std::string ChooseOptionByDay(const std::string& code) {
  const std::vector<std::string> alternatives = ParseOptionList(code);
  if (alternatives.empty()) return code;
  // Fewer alternatives than days repeat in turn: with three, day 5 takes the second and day 7 the
  // first.
  int d = DayOfWeekMondayFirst(Now());
  const int count = static_cast<int>(alternatives.size());
  while (d > count) d -= count;
  return alternatives[static_cast<std::size_t>(d - 1)];
}

// Replaces the code in a plan row by one alternative, whose length replaces the row's while the
// start stays: "30 9:00 {#D: 30 Walk | 45 Swim}" becomes "45 9:00 Swim" if the second is chosen.
std::string ResolveOptionCode(const std::string& rowText) {
  if (rowText.find("{#") == std::string::npos) return rowText;
  std::string afterLength;
  const std::string length = NextToken(rowText, afterLength);
  std::string rest;
  const std::string start = NextToken(afterLength, rest);
  rest = TrimChars(rest, " ");
  if (rest.size() < 3 || rest[0] != '{') return rowText;
  std::string chosen;
  if (rest[2] == 'D') chosen = ChooseOptionByDay(rest);
  else if (rest[2] == 'R') chosen = ChooseRandomOption(rest);
  else return length + " " + start + " " + rest;
  std::string remaining;
  const std::string chosenLength = NextToken(chosen, remaining);
  return chosenLength + " " + start + " " + remaining;
}

// Fills the seven rows of the options editor. Plain text becomes the first row with the given
// length. "{#R: 30 Walk | 90 Swim}" with a maximum of 60 gives 30 Walk and 60 Swim, as longer
// lengths are cut to the maximum.
TActivityOptions LoadOptions(const std::string& source, int maxLength, const std::string& lengthText) {
  TActivityOptions options;
  options.rows.resize(7);
  if (source.empty()) return options;
  if (source[0] != '{') {
    options.rows[0] = {source, lengthText};
    return options;
  }
  options.byDay = source.size() > 2 && source[2] == 'D';
  // Skips the four-character head and the blank that ComposeOptions writes after it.
  std::string text = source.size() > 5 ? source.substr(5) : std::string();
  for (std::size_t i = 0; i < options.rows.size() && !TrimChars(text, " |}").empty(); ++i) {
    std::string rest;
    std::string length = TrimChars(NextToken(text, rest), " |");
    if (const std::optional<double> value = NumberOf(length); value && *value > maxLength) length = std::to_string(maxLength);
    const std::size_t start = rest.find_first_not_of(" |}");
    const std::size_t end = start == std::string::npos ? std::string::npos : rest.find_first_of("|}", start);
    options.rows[i].length = length;
    options.rows[i].activity =
        start == std::string::npos ? std::string() : TrimChars(rest.substr(start, end == std::string::npos ? std::string::npos : end - start), " |");
    text = end == std::string::npos ? std::string() : rest.substr(end + 1);
  }
  return options;
}

std::string ComposeOptions(const TActivityOptions& options, int maxLength) {
  int count = 0;
  for (const TActivityOption& row : options.rows)
    if (!row.activity.empty()) ++count;
  if (count == 0) return {};
  std::string text;
  // A single activity is written as plain text without a code, and its length is left out; two or
  // more give a code such as "{#R: 30 Walk | 60 Swim}". A length that isn't a number or lies
  // outside 0 to maxLength becomes maxLength.
  if (count >= 2) text = options.byDay ? "{#D:" : "{#R:";
  for (const TActivityOption& row : options.rows) {
    if (row.activity.empty()) continue;
    if (count >= 2) {
      int length = maxLength;
      if (const std::optional<double> value = NumberOf(row.length); value && *value >= 0 && *value <= maxLength)
        length = static_cast<int>(static_cast<std::uint16_t>(*value));
      text += " " + std::to_string(length) + " ";
    }
    text += ReplaceLineBreaks(TrimChars(row.activity, " \r\n"), std::string(1, kPlanLineBreak)) + " |";
  }
  text = TrimChars(text, " |");
  if (count >= 2) text += "}";
  return text;
}

// ---- Names ----------------------------------------------------------------------------------------------

// A plan's name is read back by its places (ParsePlanDate) and names its statistics files:
// its form is fixed, in English.
std::string PlanDateName(double date) { return FormatFixedDateTime("mmm dd, yyyy, ddd", date); }

std::string PlanPathOfName(const std::string& name) {
  std::string folder;
  GetPlansFolder(folder);
  return JoinPath(folder, name + ".txt");
}

std::vector<std::string> PlanNames() {
  std::string folder;
  std::vector<std::string> names;
  if (!GetPlansFolder(folder)) return names;
  std::vector<std::string> files;
  CountFiles(JoinPath(folder, "*.txt"), &files);
  for (const std::string& file : files) names.push_back(FileNameWithoutExtension(file));
  // Compares in upper case so that names differing in case sort together, not all capitals first.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return UpperCase(a) < UpperCase(b); });
  return names;
}

// Accepts names that can stand as a single file name. Two dots in a row are refused anywhere, so
// "a..b" fails too, as do separators and control characters.
bool IsSafePlanName(const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.find("..") != std::string::npos) return false;
  for (const unsigned char c : name)
    if (c < 32 || c == '/' || c == '\\') return false;
  return true;
}

}  // namespace qv
