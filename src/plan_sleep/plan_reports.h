// What the plan window writes about a plan: the HTML export of the plan, the list of the
// activities that delayed it, the totals of time per activity, the monthly and yearly
// statistics files built from those totals, and the archive of finished plans.
//
// Reports go to <plans>/reports/ and are opened in the desktop's browser. Statistics
// files are comma-separated texts in <plans>/stats/<year>/ ("2026 Dec.csv", "2026 Year
// Totals.csv"); before one is rewritten its old content is copied to backup/ beside it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qv {

class TPlan;

// ---- Reports ---------------------------------------------------------------------------------------

// <plans>/reports/<prefix><plan name>.htm, the folder made when missing; "" without one.
std::string PlanReportPath(const TPlan& plan, const std::string& prefix);
// The plan as an HTML list; asks before it overwrites; opened with the desktop.
bool ExportPlanHtml(TPlan& plan, const std::string& path);
// The activities sorted by their delay, with the sums delayed, extras and lost.
bool WriteDelaysReport(TPlan& plan, const std::string& path);

// ---- Archive ---------------------------------------------------------------------------------------

// <plans>/archive/<year>/<month>/ for a plan date name; "Backup" for a year that is not
// a number.
std::string ArchiveFolderOf(const std::string& planName);
// The Archive command after its question was answered Yes and the plan was saved: the
// plan file is copied into the archive and, when it lies in the plans folder, deleted
// there (a plan opened from another folder is left where it is); the name of
// the next plan to open (today's, else yesterday's, else "noname") is given; "" when the
// plan stayed where it was.
std::string ArchivePlanFile(const std::string& planName, const std::string& planPath);

// ---- Activity totals ----------------------------------------------------------------------------------

struct TActivityRec {
  std::string ActivityName;
  std::int32_t Minutes = 0;
  std::string Items;  // HTML list items of the rows counted under the name
};
using TTotals = std::vector<TActivityRec>;

// An activity's name is the first word of its text; the minutes its ActLen, or a number
// written as the second word (after an optional single capital letter); "++Name 15"
// inside the text adds named amounts.
TTotals CollectTotals(TPlan& plan);
void AddTotal(TTotals& totals, const std::string& name, const std::string& text, std::int32_t minutes);
void AddMarkedTotals(TTotals& totals, std::string text);
void SortTotals(TTotals& totals);
bool WriteTotalsHtml(const TPlan& plan, const TTotals& totals, const std::string& path);

// ---- Statistics files ---------------------------------------------------------------------------------

struct TPlanStatistics {
  std::vector<std::string> Names;                 // activities (rows)
  std::vector<std::string> Titles;                // columns
  std::vector<std::vector<std::int32_t>> Values;  // per column, per activity (may be shorter)
  std::vector<std::int32_t> Sums;                 // per activity
  std::vector<std::uint8_t> DayCounts;            // per month of a month summary
  void Clear() { *this = TPlanStatistics{}; }
};

// The date of a plan date name ("Dec 11, 2026, Fri"); false with a report otherwise.
struct TPlanDate {
  std::string yearText, monthText, dayText;
  int year = 0, month = 0, day = 0;
};
bool ParsePlanDate(const std::string& planName, TPlanDate& date);
// "11.Dec.26".
std::string DayTitle(const TPlanDate& date);
// <plans>/stats/<year>/ made when missing; "" when it cannot be made and the user gives up.
std::string StatisticsFolder(const std::string& yearText);

// Reads a month file: the header's activities, each day line into the column of its day.
// A missing or unreadable file gives empty statistics.
void ReadMonthlyStatistics(const std::string& path, int year, int month, TPlanStatistics& statistics);
// Puts the day's totals into the column titled with the day (a new last column when none).
void MergeDayTotals(TPlanStatistics& statistics, const TTotals& totals, const std::string& dayTitle);
void ComputeStatisticsSums(TPlanStatistics& statistics);
void SortStatistics(TPlanStatistics& statistics);
// The month's activities and day columns added to the year's.
void MergeMonthIntoYear(TPlanStatistics& year, const TPlanStatistics& month);
// One column per month of the year's day columns, with the number of days added.
TPlanStatistics SummarizeMonths(const TPlanStatistics& year);
// The file's text (the statistics summed and sorted first); a year file has the monthly
// averages and totals sections too.
std::string FormatStatisticsFile(TPlanStatistics& statistics, bool yearFile);
// Backs up and writes the file; false (nothing written) when the backup or write failed.
bool WriteStatisticsFile(const std::string& path, TPlanStatistics& statistics, bool yearFile);

// The Totals command's updates: the day into its month file; the year file rebuilt from
// the month files (and opened with the desktop).
bool UpdateMonthlyStatistics(const std::string& planName, const TTotals& totals);
bool UpdateAnnualStatistics(const std::string& planName);

// The whole Totals command: the options are asked, the totals collected, the chosen
// report and files written.
void TotalsCommand(TPlan& plan);

}  // namespace qv
