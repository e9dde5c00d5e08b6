// The daily plan: a table of the day's activities with their requested lengths, some
// pinned to a start time, and the schedule computed from it. The plan window shows the
// table as a grid; everything that reads or changes the plan lives here, without Qt.
//
// Row 0 is the header, rows 1..n the plan rows. Every cell holds a display text and a
// stored value (the number times 1000). Computations read stored values, never texts;
// only typed input, the Length token of a plan file and the activity text are read
// from text. Times are hours after midnight of the plan's day (they may pass 24),
// lengths are minutes.
//
// Plan files are ini texts in the program's `plans` folder: [Length] Hours and one key
// Activity<row> per non-empty row of [Schedule] ("30 07:00 Breakfast", "45 - Reading").
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qv {

// The columns, by their header texts (found with FindColumn, never by position).
enum TPlanColumn : int {
  pcFixed = 0, pcRigid, pcL, pcStart, pcActivity, pcLength, pcActLen, pcActShift, pcTotal, pcOptLen,
  pcOptStart, pcOptShift, pcMarg, pcDelay, pcPercent, kPlanColumnCount
};
const std::vector<std::string>& PlanColumnHeaders();

// The mark that makes an activity skipped (10 characters, blank included).
inline constexpr const char* kSkippedMark = "#Skipped: ";
// A line break inside an activity text as stored ("©" in Windows-1252).
inline constexpr char kPlanLineBreak = '\xA9';

struct TPlanCell {
  std::string text;
  std::int32_t value = 0;  // the number x 1000
};

// How FitLengths fits requested lengths into the time available.
enum TFitMode : int { fmStretchFlexible = 0, fmScaleAll = 1, fmSplitEqually = 2 };
struct TFit {
  TFitMode mode = fmSplitEqually;
  double factor = 0;
};
// Flexible, rigid and available time in hours.
TFit FitLengths(double flexible, double rigid, double available);

class TPlan {
 public:
  TPlan();

  // ---- What the plan asks of its window -------------------------------------------------------
  // A recomputation posted to run later (after a click or a row move); by default it runs now.
  std::function<void()> postRecompute;
  // The modified flag changed (the Save button follows it).
  std::function<void(bool)> modifiedChanged;

  // ---- The grid ---------------------------------------------------------------------------------
  // Rows including the header.
  int RowCount() const { return static_cast<int>(rows_.size()); }
  int LastRow() const { return RowCount() - 1; }
  void SetRowCount(int count);
  // The cell; reading a cell beyond the grid gives an empty one, writing grows the grid.
  const TPlanCell& Cell(int column, int row) const;
  TPlanCell& MutableCell(int column, int row);
  const std::string& Text(int column, int row) const { return Cell(column, row).text; }
  void SetText(int column, int row, const std::string& text);
  // Moves every cell of a row (texts, values, marks).
  void CopyRow(int from, int to);
  void ClearRow(int row);
  void InsertRow(int at);
  void DeleteRow(int row);
  // Moves a row as the grid's row drag does: the rows between shift by one.
  void MoveRowCells(int from, int to);

  // The index of the column whose header is `name`, 0 when none.
  int FindColumn(const std::string& name) const;
  double GetCellValue(int column, int row) const { return Cell(column, row).value / 1000.0; }
  // Text with the given decimals (dot, no grouping) and the stored value.
  void SetCellValue(int column, int row, int decimals, double value);
  void ClearCell(int column, int row);
  // Time of day (HH:MM with the hours wrapped) and duration (not wrapped); with the check
  // a time past the end of the day asks whether the day should grow.
  void SetTimeCell(int column, int row, bool checkEnd, double hours) { WriteTimeCell(column, row, true, checkEnd, hours); }
  void SetDurationCell(int column, int row, bool checkEnd, double hours) { WriteTimeCell(column, row, false, checkEnd, hours); }
  void WriteTimeCell(int column, int row, bool wrap, bool checkEnd, double hours);
  // The stored time; beyond the grid the end of the day; a time more than half a minute
  // before the day's start (rows after 1) is the next day's and is written back so.
  double GetTimeCell(int column, int row);
  // A time typed as text ("7:30", "7", "7.5").
  double ParseTimeCell(int column, int row);

  bool IsFixed(int row) const { return row == 1 || Text(pcFixed, row) == "F"; }
  bool IsRigid(int row) const { return Text(pcRigid, row) == "R"; }
  bool IsSkipped(int row) const { return Text(pcActivity, row).find(kSkippedMark) != std::string::npos; }
  // Trims the activity text (written back); true when it is empty and the row not fixed.
  bool IsEmptyRow(int row);
  void SetFixed(int row, bool fixed, bool post);
  void SetRigid(int row, bool rigid, bool post);
  void SetModified(bool modified);
  bool Modified() const { return modified_; }

  // ---- Plan state --------------------------------------------------------------------------------
  double scheduleStart = 0;
  double dayLength = 16;
  std::int32_t lastActivityRow = 1;
  // The length box's text, as typed.
  std::string lengthText = "16";
  // "none" before a plan was opened, "noname" for a new plan, else the plan file's path.
  std::string currentPlanPath = "none";
  // The plan list's text (the plan's name).
  std::string planName;
  // The grid's current cell.
  int currentRow = 1;
  int currentColumn = pcActivity;
  // The row first found to hold the current time (0 after opening).
  int currentActivityRow = 0;

  // ---- The schedule --------------------------------------------------------------------------------
  void RecomputePlan(bool markModified);
  void VerifyFixedTimes();
  void UpdateSchedule(int first, int closing);
  void ComputeOptimalSchedule();
  int FirstFixedRow(int row) const;
  int NextFixedRow(int row) const;
  double TimeFromStart(int row);
  // The day length into 0.3..50.
  void ClampDayLength();
  // The day length as the length box shows it after a recomputation ("0.##").
  std::string DayLengthText(const char* format = "0.##") const;

  // ---- Plan files ----------------------------------------------------------------------------------
  // Empties the table (header and one empty row), schedule start 0; the day length stays.
  void Clear();
  // Reads a plan file into the cleared table (a missing file is an empty 16-hour plan) and
  // recomputes without marking the plan modified.
  void LoadPlan(const std::string& path);
  void ReadPlanRow(int row, const std::string& text, double& previousStart);
  // The plan-file text of a row; empty for an empty row.
  std::string FormatPlanRow(int row);
  // The whole file; with `resolve` option codes are resolved and rigid marks dropped.
  std::string FormatPlanFile(bool resolve);
  // Writes the plan file in one piece (never half-written); false with a report on failure.
  bool WritePlanFile(const std::string& path, bool resolve);

  // ---- Row commands --------------------------------------------------------------------------------
  void ToggleFixed(int row) { SetFixed(row, !IsFixed(row), true); }
  void ToggleRigid(int row) { SetRigid(row, !IsRigid(row), true); }
  void InsertActivity();
  bool DeleteActivity();
  void ToggleSkip();
  void SplitActivity();
  // The length split (at least 2 minutes) and the proposed length of its first part: the
  // minutes since the activity began when it is under way, else half.
  int SplitLength(int row) const;
  int SplitProposal(int row);
  void MergeActivities();
  void TerminatePlan();
  void ResetStartTimes();
  void AdjustLengths();
  // The activity text with "©" as CR LF, for editing, and back.
  std::string ActivityTextForEditing() const;
  void SetEditedActivityText(const std::string& text);
  std::string CurrentActivityName() const;
  // A time typed into a cell (Start or Length) is taken into the plan.
  void CommitCell(int column, int row);
  // A typed number: digits only at both ends; "Wrong value: " and the default when it does
  // not parse; below 0.1 gives 0.1.
  double ReadCellNumber(int column, int row, double defaultValue);
  // The length box's text changed.
  void LengthTextChanged(const std::string& text);
  // The grid's row drag: the moved row loses its fixed time; moved to the top it takes
  // the day's start.
  void RowMoved(int from, int to);

  // ---- Alarms ---------------------------------------------------------------------------------------
  // The time of day in hours (plus 24 when the row is after row 1 and now is before the
  // day's start).
  double NowHours(int row) const;
  // Begins the current activity now; the minutes until the alarm should ring, 0 for none,
  // -1 when the user cancelled.
  double BeginActivity();
  // The minutes until the end of the activity under way less its margin; 0 when none.
  double RemindMinutes();

  // The row holding the current time (the first row whose Start and the next row's
  // Start surround now), 0 when none.
  int RowOfTime(double nowHours) const;

 private:
  std::vector<std::vector<TPlanCell>> rows_;
  bool modified_ = false;
};

// ---- Option codes ----------------------------------------------------------------------------------

// "{#R: 30 Reading | 20 Writing}" chooses at random, "{#D: ...}" by the day of the week.
std::string ResolveOptionCode(const std::string& rowText);
std::vector<std::string> ParseOptionList(const std::string& code);
std::string ChooseRandomOption(const std::string& code);
std::string ChooseOptionByDay(const std::string& code);

// The activity options dialog's list: up to 7 alternatives, each a text and a length.
struct TActivityOption {
  std::string activity;
  std::string length;
};
struct TActivityOptions {
  std::vector<TActivityOption> rows;  // 7 rows
  bool byDay = false;
};
// An activity text into the list: an option code gives its alternatives (lengths above
// the maximum shown as the maximum); any other text is the first alternative with the
// dialog's length.
TActivityOptions LoadOptions(const std::string& text, int maxLength, const std::string& lengthText);
// The list into an activity text: one alternative is the plain text, several an option
// code; line breaks become "©"; an alternative's length that does not parse or exceeds
// the maximum is the maximum. "" when the list is empty.
std::string ComposeOptions(const TActivityOptions& options, int maxLength);

// ---- Names and paths ---------------------------------------------------------------------------------

// "mmm dd, yyyy, ddd" ("Dec 11, 2026, Fri").
std::string PlanDateName(double date);
// <program folder>/plans/<name>.txt.
std::string PlanPathOfName(const std::string& name);
// The bare names of the plan files, sorted.
std::vector<std::string> PlanNames();
// A plan name typed by the user may not leave the plans folder.
bool IsSafePlanName(const std::string& name);

}  // namespace qv
