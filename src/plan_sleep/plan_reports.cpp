/*
 * Turns a plan's rows into HTML reports and comma-separated statistics, and moves finished plan
 * files into an archive. Reports are built as a list of lines, written whole by WriteReport and
 * then opened. Statistics start in CollectTotals, which adds up minutes per activity;
 * MergeDayTotals puts them into the month read back from its file, and the year is rebuilt from
 * the twelve month files. The month file is both output and input, so FormatStatisticsFile and
 * ReadMonthlyStatistics must agree on its layout and day titles. Within a TPlanStatistics, the
 * sums must be computed before sorting, and the sorting done before the month summary is taken.
 */
#include "plan_sleep/plan_reports.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "collection/collection_days.h"
#include "foundation/clock.h"
#include "foundation/date_names.h"
#include "foundation/dates.h"
#include "foundation/file_ops.h"
#include "foundation/folders.h"
#include "foundation/html_text.h"
#include "foundation/message_boxes.h"
#include "foundation/pickers.h"
#include "foundation/reporting.h"
#include "foundation/string_lists.h"
#include "foundation/strings.h"
#include "plan_sleep/plan.h"

namespace qv {

namespace {

std::string Fixed(int decimals, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  return buffer;
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The file is opened only after it was replaced successfully; on failure the error is reported
// here, so callers need only pass on the false.
bool WriteReport(const std::string& path, const std::vector<std::string>& lines) {
  std::string failure;
  if (!ReplaceWholeFile(path, Lines(lines), failure, false)) {
    ReportError("Cannot write to: " + path + "\r\n" + failure);
    return false;
  }
  ShellOpenFile(path);
  return true;
}

std::string Escaped(std::string text) {
  HtmlEscape(text);
  return text;
}

// Leaves the body, a paragraph and a bulleted list open. The caller adds its list items and then
// closes the list, body and html itself.
std::vector<std::string> ReportHead(const std::string& title, const std::string& heading) {
  return {"<html>", "<head>", "<meta name=\"GENERATOR\" content=\"Quelvaron\">", "<title>" + title + "</title>",
          "</head>", "<body>", "<p><b><font size=\"4\">" + heading + "</font> </b></p>", "<p>", "<ul type=\"circle\">"};
}

std::string PlansFolder() {
  std::string folder;
  GetPlansFolder(folder);
  return folder;
}

// A folder made level by level; when it cannot be made the user may give another path.
std::string MakeFolderOrAsk(std::string folder, const std::string& caption) {
  for (;;) {
    // A folder counts as made only when it can also be found afterwards; otherwise the user is
    // asked, starting from the path that failed, and the loop tries the new answer.
    if (CreateDirectoryPath(folder) && DirectoryFound(folder)) return folder;
    std::string answer = folder;
    // Cancelling and entering only blanks both mean giving up. The empty string returned then
    // tells the caller to stop.
    if (!MessageBoxes().InputQuery(caption, "Path:", answer, TTextForm::Utf8) || Trim(answer).empty()) return {};
    folder = Trim(answer);
  }
}

}  // namespace

// ---- Reports ---------------------------------------------------------------------------------------

std::string PlanReportPath(const TPlan& plan, const std::string& prefix) {
  const std::string folder = JoinPath(PlansFolder(), "reports");
  if (!CreateDirectoryPath(folder)) return {};
  std::string name = plan.planName.empty() ? std::string("noname") : plan.planName;
  // The plan name becomes part of a file name, so one that IsSafePlanName refuses is replaced by
  // "noname", just like an empty one.
  if (!IsSafePlanName(name)) name = "noname";
  return JoinPath(folder, prefix + name + ".htm");
}

bool ExportPlanHtml(TPlan& plan, const std::string& path) {
  if (FileFound(path) && !ConfirmOverwrite(path)) return false;
  std::vector<std::string> lines =
      ReportHead("Quelvaron Schedule: " + plan.planName, plan.planName + " (" + plan.DayLengthText("0.#") + " h)");
  // Holds the first row of a run of rows of at most 0.3 minutes. A longer row clears it, so such a
  // row is printed only when no longer row follows. With lengths 30, 0, 0, 45, 0, 0 the list shows
  // the 30, the 45 and the first 0 after it.
  std::string heldBack;
  for (int row = 1; row <= plan.LastRow(); ++row) {
    if (plan.IsEmptyRow(row)) continue;
    const double a = plan.GetCellValue(pcActLen, row);
    // Escaping comes before the line breaks are turned into tags; the other way round the added
    // <br> would be escaped as text too.
    std::string activity = Escaped(plan.Text(pcActivity, row));
    std::string withBreaks;
    for (const char c : activity) {
      if (c == kPlanLineBreak) withBreaks += "<br>";
      else withBreaks += c;
    }
    activity = TrimChars(withBreaks, " \r\n");
    std::string line = "<li>" + plan.Text(pcStart, row) + (plan.IsFixed(row) ? " - " : " . ");
    if (a <= 0.3) {
      if (heldBack.empty()) heldBack = line + activity + "</li>";
      continue;
    }
    line += activity;
    const std::string& actLen = plan.Text(pcActLen, row);
    const std::string& percent = plan.Text(pcPercent, row);
    // These tests use the cell's text, not the number read above. A "0" gets no length note, and a
    // percentage containing "999" marks the row as unplanned, so no optimal length is quoted.
    if (actLen == "0") line += "</li>";
    else if (percent.find("999") != std::string::npos)
      line += "<i><font size=\"1\"> (" + actLen + " min; unplanned)</font></i></li>";
    else
      line += "<i><font size=\"1\"> (" + actLen + " min; " + percent + "% of " + plan.Text(pcOptLen, row) +
              " min)</font></i></li>";
    heldBack.clear();
    lines.push_back(line);
  }
  // The plan ended in short rows, so the first of them closes the list and its start time shows
  // when the last longer activity ended.
  if (!heldBack.empty()) lines.push_back(heldBack);
  lines.insert(lines.end(), {"</ul>", "</body>", "</html>"});
  return WriteReport(path, lines);
}

// Collects a record for each row, sums while collecting, then sorts by delay and prints. The sums
// are therefore independent of the sorting and of which rows the list leaves out.
bool WriteDelaysReport(TPlan& plan, const std::string& path) {
  struct TDelayRecord {
    std::string activity;
    double delay = 0;
    std::string length, optLen, actLen;
  };
  std::vector<TDelayRecord> records;
  double delayed = 0, extras = 0, lost = 0;
  for (int row = 1; row <= plan.LastRow(); ++row) {
    TDelayRecord r;
    r.activity = Escaped(plan.Text(pcActivity, row));
    r.length = plan.Text(pcLength, row);
    r.optLen = plan.Text(pcOptLen, row);
    r.actLen = plan.Text(pcActLen, row);
    const bool skipped = r.activity.find(kSkippedMark) != std::string::npos;
    // A skipped row gets -0.01, which sorts it below a delay of 0 and still rounds to 0. Otherwise
    // the delay is actual minus planned length, an unreadable number counting as 0: planned 30 and
    // actual 45 give 15.
    r.delay = skipped ? -0.01 : NumberOf(r.actLen).value_or(0) - NumberOf(r.length).value_or(0);
    if (!skipped && r.actLen != "0") {
      // Each row falls into one sum: planned "0" and actual 20 adds 20 to extras, 30 to 45 adds 15
      // to delayed, 60 to 40 adds 20 to lost. Delays are rounded row by row, so the sums are made
      // of the same whole minutes that the list prints.
      if (r.length == "0") extras += std::round(r.delay);
      else if (r.delay > 0) delayed += std::round(r.delay);
      else lost += std::round(-r.delay);
    }
    records.push_back(r);
  }
  // Largest delay first; the stable sort keeps rows with equal delays in plan order.
  std::stable_sort(records.begin(), records.end(), [](const TDelayRecord& a, const TDelayRecord& b) { return a.delay > b.delay; });
  std::vector<std::string> lines = ReportHead("Quelvaron Schedule Offenders: " + plan.planName,
                                              "Delays: " + plan.planName + " (" + plan.DayLengthText("0.#") + " h)");
  for (const TDelayRecord& r : records) {
    // Activities that took no time are not listed.
    if (r.actLen == "0" || r.actLen.empty()) continue;
    // An activity that got exactly what it asked for.
    if (std::lround(r.delay) == 0 && r.length != "0" && r.optLen != "0") {
      lines.push_back("<li><b>PERFECT</b>: " + r.activity);
      continue;
    }
    lines.push_back("<li><b>" + std::to_string(std::lround(r.delay)) + (r.optLen == "0" ? " min. EXTRA</b>: " : " min.</b>: ") +
                    r.activity + " <i>(" + r.length + "->" + r.actLen + " min.)</i></li>");
  }
  lines.push_back("</ul>");
  // The sums are in minutes, while HoursToTimeText takes hours, hence the division by 60.
  lines.push_back("<b>Delayed: </b>" + HoursToTimeText(delayed / 60) + " hours <br>");
  lines.push_back("<b>Extras: </b>" + HoursToTimeText(extras / 60) + " hours <br>");
  lines.push_back("<b>Lost: </b>" + HoursToTimeText(lost / 60) + " hours <br>");
  lines.insert(lines.end(), {"<hr>", "<i>(exported: " + FormatDateTime("dddddd, tt", Now()) + ")</i>", "</body>", "</html>"});
  return WriteReport(path, lines);
}

// ---- Archive ---------------------------------------------------------------------------------------

std::string ArchiveFolderOf(const std::string& planName) {
  // The name is cut by position: in "Dec 11, 2026, Fri" characters 0 to 2 are the month and 8 to
  // 11 the year, giving archive/2026/Dec. The size checks keep substr from throwing on a shorter
  // name.
  const std::string month = planName.substr(0, std::min<std::size_t>(3, planName.size()));
  std::string year = planName.size() > 8 ? planName.substr(8, 4) : std::string();
  if (!WholeNumberOf(year)) year = "Backup";
  // The month text becomes a folder name, so it must pass the same check as a plan name; otherwise
  // "Backup" stands in for it.
  std::string safeMonth = IsSafePlanName(month) ? month : std::string("Backup");
  return JoinPath(JoinPath(JoinPath(PlansFolder(), "archive"), year), safeMonth);
}

namespace {

// True when the file lies directly in the plans folder (links resolved): only such a plan
// file leaves with the archive; one opened from elsewhere is the user's own and stays.
bool InPlansFolder(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec1, ec2;
  // The trailing separator is removed because parent_path, compared below, gives the folder
  // without one.
  const fs::path folder = fs::weakly_canonical(RemoveTrailingBackslash(PlansFolder()), ec1);
  const fs::path file = fs::weakly_canonical(path, ec2);
  // Any failure to resolve either path gives false, so in doubt the plan file is kept. A file in a
  // subfolder does not count, as only its direct parent is compared.
  return !ec1 && !ec2 && !folder.empty() && file.parent_path() == folder;
}

}  // namespace

std::string ArchivePlanFile(const std::string& planName, const std::string& planPath) {
  const std::string folder = MakeFolderOrAsk(ArchiveFolderOf(planName), "Schedule archive");
  if (folder.empty()) return {};
  const std::string target = JoinPath(folder, planName + ".txt");
  // The copy comes before the removal: if it fails, the function returns with the plan file still
  // in its place.
  if (!CopyOneFile(planPath, target)) return {};
  MessageBoxes().MsgDialogInformation("Schedule saved in file:\r\n" + target);
  if (InPlansFolder(planPath)) RemoveFile(planPath);
  // The search runs after the removal, so when today's own plan was just archived from the plans
  // folder it is no longer found, and yesterday's or "noname" is given.
  std::string next = PlanDateName(Now());
  if (!FileFound(PlanPathOfName(next))) {
    next = PlanDateName(Now() - 1);
    if (!FileFound(PlanPathOfName(next))) next = "noname";
  }
  return next;
}

// ---- Activity totals ----------------------------------------------------------------------------------

void AddTotal(TTotals& totals, const std::string& name, const std::string& text, std::int32_t minutes) {
  const std::string item = "<li> " + std::to_string(minutes) + " " + text;
  for (TActivityRec& entry : totals) {
    // A name already present keeps its first spelling; its minutes are added and the item is
    // appended to its list.
    if (SameText(entry.ActivityName, name)) {
      entry.Minutes += minutes;
      entry.Items += item;
      return;
    }
  }
  // At most 255 different names are kept. Later new names are dropped, while those already present
  // go on growing.
  if (totals.size() >= 255) return;
  totals.push_back({name, minutes, item});
}

// Looks for each "++" and takes the name up to the next space or colon, then the next run of word
// characters as the amount. "x ++Tea 15, ++Walk: 20" adds 15 to Tea and 20 to Walk.
void AddMarkedTotals(TTotals& totals, std::string text) {
  auto inRun = [](unsigned char c) {
    return c == '+' || c == '-' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == '_' ||
           (c >= 'a' && c <= 'z') || c >= 127;
  };
  for (std::size_t mark; (mark = text.find("++")) != std::string::npos;) {
    // Only the text up to and including the mark is removed, so the search for the next mark
    // starts right behind this one and also finds a mark that follows without an amount between.
    text.erase(0, mark + 2);
    // When neither character occurs, both finds give npos, and the name is the whole remaining
    // text.
    const std::size_t nameEnd = std::min(text.find(' '), text.find(':'));
    const std::string name = text.substr(0, nameEnd);
    std::size_t p = nameEnd == std::string::npos ? text.size() : nameEnd;
    while (p < text.size() && !inRun(static_cast<unsigned char>(text[p]))) ++p;
    std::size_t q = p;
    while (q < text.size() && inRun(static_cast<unsigned char>(text[q]))) ++q;
    // The run includes letters, so "15min" is taken as one piece and not as 15. In "++Tea ++Walk
    // 5" the run after Tea is "++Walk", so Tea adds nothing and Walk gets 5.
    const std::optional<std::int32_t> amount = WholeNumberOf(text.substr(p, q - p));
    // A negative amount is accepted and lowers the total of its name.
    if (amount && *amount != 0 && !name.empty()) AddTotal(totals, name, name, *amount);
  }
}

TTotals CollectTotals(TPlan& plan) {
  TTotals totals;
  const TCharSet delimiters(" ,:;");
  for (int row = 1; row <= std::min(plan.LastRow(), 255); ++row) {
    // The text is escaped here, before it is split, so the names and items in the totals are
    // already HTML and WriteTotalsHtml inserts them as they are.
    const std::string text = Escaped(plan.Text(pcActivity, row));
    std::string rest = text;
    const std::string name = ExtractUntilChars(rest, delimiters);
    std::string w = ExtractUntilChars(rest, delimiters);
    std::optional<double> minutes = NumberOf(w);
    // A single capital letter may stand between name and number: in "Walk B 20 park" the B is
    // passed over and 20 becomes the minutes.
    if (!minutes && w.size() == 1 && w[0] >= 'A' && w[0] <= 'Z') {
      w = ExtractUntilChars(rest, TCharSet(" "));
      minutes = NumberOf(w);
    }
    if (!minutes) {
      minutes = plan.GetCellValue(pcActLen, row);
      // The word was not a number, so it goes back in front of the rest. Without this a mark there
      // would be lost, as in "Walk ++Tea 15", where it was already cut off.
      rest = w + " " + rest;
    }
    if (*minutes > 0 && !name.empty()) AddTotal(totals, name, text, static_cast<std::int32_t>(std::lround(*minutes)));
    AddMarkedTotals(totals, rest);
  }
  return totals;
}

void SortTotals(TTotals& totals) {
  std::stable_sort(totals.begin(), totals.end(), [](const TActivityRec& a, const TActivityRec& b) { return a.Minutes > b.Minutes; });
}

bool WriteTotalsHtml(const TPlan& plan, const TTotals& totals, const std::string& path) {
  std::vector<std::string> lines = ReportHead("Quelvaron Schedule Totals: " + plan.planName,
                                              "TOTALS: " + plan.planName + " (" + plan.DayLengthText("0.#") + " h)");
  lines.push_back("<ol><font size=\"2\">");
  for (const TActivityRec& entry : totals) {
    // A total can come to 0 when negative marked amounts cancel the others; such an entry is left
    // out.
    if (entry.Minutes == 0) continue;
    lines.push_back("<li> " + entry.ActivityName + " " + std::to_string(entry.Minutes) + " min. (" +
                    HoursToTimeText(entry.Minutes / 60.0) + ") <font size=\"1\"><ul> " + entry.Items + "</ul></font>");
  }
  lines.insert(lines.end(), {"</font></ol>", "</ul>", "</body>", "</html>"});
  return WriteReport(path, lines);
}

// ---- Statistics files ---------------------------------------------------------------------------------

bool ParsePlanDate(const std::string& planName, TPlanDate& date) {
  auto part = [&planName](std::size_t from, std::size_t count) {
    return from < planName.size() ? planName.substr(from, count) : std::string();
  };
  // Fixed positions again: "Dec 11, 2026, Fri" gives "2026", "Dec" and "11". The texts are stored
  // before the checks, so they are filled in even when false is returned.
  date.yearText = part(8, 4);
  date.monthText = part(0, 3);
  date.dayText = part(4, 2);
  const std::optional<std::int32_t> year = WholeNumberOf(date.yearText);
  if (!year || *year < 1980 || *year > 2100) {
    ReportError("Cannot determine the year: \"" + date.yearText + "\"");
    return false;
  }
  date.year = *year;
  date.month = ExtractMonth(date.monthText);
  if (date.month < 1 || date.month > 12) {
    ReportError("Cannot determine the month: \"" + date.monthText + "\"");
    return false;
  }
  const std::optional<std::int32_t> day = WholeNumberOf(date.dayText);
  if (!day) {
    ReportError("Cannot determine the day of the month: \"" + date.dayText + "\"");
    return false;
  }
  date.day = *day;
  return true;
}

std::string DayTitle(const TPlanDate& date) {
  // The titles must look exactly like the "dd.mmm.yy" dates that ReadMonthlyStatistics compares
  // with, or the day's line would be ignored when the file is next read. From "2026" only "26" is
  // used.
  return date.dayText + "." + date.monthText + "." + date.yearText.substr(std::min<std::size_t>(2, date.yearText.size()), 2);
}

std::string StatisticsFolder(const std::string& yearText) {
  return MakeFolderOrAsk(JoinPath(JoinPath(PlansFolder(), "stats"), yearText), "Schedule statistics");
}

void ReadMonthlyStatistics(const std::string& path, int year, int month, TPlanStatistics& statistics) {
  statistics.Clear();
  if (!FileFound(path)) return;
  const std::vector<std::string> lines = SplitLines(ReadTextFile(path));
  if (lines.empty()) return;
  for (const std::string& field : SplitAt(lines[0], ',')) {
    if (field == "Date") continue;
    // Each line is written with a comma at its end, so the empty field behind it marks the end of
    // the names.
    if (field.empty()) break;
    statistics.Names.push_back(field);
  }
  const int days = month >= 1 && month <= 12 ? DaysInMonth(year, month) : 0;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::vector<std::string> fields = SplitAt(lines[i], ',');
    // Passes over the average line and lines without a title, which are derived or carry no day.
    if (fields[0].empty() || fields[0] == "Average") continue;
    int d = 0;
    // The day number is found by formatting each day of the month and comparing the text, so a
    // title from another month or in another form gives 0.
    for (int day = 1; day <= days; ++day)
      if (FormatFixedDateTime("dd.mmm.yy", EncodeDate(year, month, day)) == fields[0]) d = day;
    if (d == 0) continue;  // not a day of this month
    // Day d always goes to column d - 1, whatever the order of lines in the file. Days without a
    // line leave columns with an empty title: with only days 3 and 5 present there are five
    // columns, of which 1, 2 and 4 are empty.
    if (statistics.Titles.size() < static_cast<std::size_t>(d)) {
      statistics.Titles.resize(static_cast<std::size_t>(d));
      statistics.Values.resize(static_cast<std::size_t>(d));
    }
    statistics.Titles[static_cast<std::size_t>(d - 1)] = fields[0];
    std::vector<std::int32_t>& column = statistics.Values[static_cast<std::size_t>(d - 1)];
    column.clear();
    for (std::size_t f = 1; f < fields.size() && !fields[f].empty() && column.size() < statistics.Names.size(); ++f)
      column.push_back(WholeNumberOf(fields[f]).value_or(0));
  }
}

void MergeDayTotals(TPlanStatistics& statistics, const TTotals& totals, const std::string& dayTitle) {
  std::size_t column = 0;
  while (column < statistics.Titles.size() && statistics.Titles[column] != dayTitle) ++column;
  if (column == statistics.Titles.size()) {
    statistics.Titles.push_back(dayTitle);
    statistics.Values.emplace_back();
  }
  std::vector<std::int32_t>& values = statistics.Values[column];
  // The day's old values are cleared first, so running the totals twice for one day replaces its
  // figures and does not double them.
  values.assign(statistics.Names.size(), 0);
  for (const TActivityRec& entry : totals) {
    if (entry.Minutes == 0) continue;
    std::size_t i = 0;
    while (i < statistics.Names.size() && !SameText(statistics.Names[i], entry.ActivityName)) ++i;
    if (i == statistics.Names.size()) statistics.Names.push_back(entry.ActivityName);
    // Only this day's column grows with a new name. The other columns stay shorter until
    // ComputeStatisticsSums pads them with zeros.
    if (values.size() <= i) values.resize(i + 1, 0);
    values[i] = entry.Minutes;
  }
}

void ComputeStatisticsSums(TPlanStatistics& statistics) {
  const std::size_t n = statistics.Names.size();
  statistics.Sums.assign(n, 0);
  for (std::vector<std::int32_t>& column : statistics.Values) {
    // Besides making the sum possible, the padding gives each column one value per name, which
    // SortStatistics relies on to move them all alike.
    if (column.size() < n) column.resize(n, 0);
    for (std::size_t i = 0; i < n; ++i) statistics.Sums[i] += column[i];
  }
}

void SortStatistics(TPlanStatistics& statistics) {
  const std::size_t n = statistics.Names.size();
  // order[i] is the old index of the activity that moves to place i: sums 10, 40, 25 give 1, 2, 0.
  // The same order is applied to names, sums and each day's values, so they stay matched; the day
  // titles are not touched.
  std::vector<std::size_t> order(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return statistics.Sums[a] > statistics.Sums[b]; });
  auto permute = [&order](auto& values) {
    // Values are read from a copy, since writing in place would overwrite some that are still
    // needed.
    auto copy = values;
    for (std::size_t i = 0; i < order.size() && order[i] < copy.size() && i < values.size(); ++i) values[i] = copy[order[i]];
  };
  permute(statistics.Names);
  permute(statistics.Sums);
  for (std::vector<std::int32_t>& column : statistics.Values) permute(column);
}

void MergeMonthIntoYear(TPlanStatistics& year, const TPlanStatistics& month) {
  // Maps each activity of the month to its row in the year, because the two lists may hold the
  // same names in different order.
  std::vector<std::size_t> rowOf(month.Names.size());
  for (std::size_t i = 0; i < month.Names.size(); ++i) {
    std::size_t j = 0;
    while (j < year.Names.size() && !SameText(year.Names[j], month.Names[i])) ++j;
    if (j == year.Names.size()) year.Names.push_back(month.Names[i]);
    rowOf[i] = j;
  }
  // Names new to the year lengthen its list, so the earlier day columns get zeros for them before
  // this month's days are added.
  for (std::vector<std::int32_t>& column : year.Values) column.resize(year.Names.size(), 0);
  for (std::size_t c = 0; c < month.Titles.size(); ++c) {
    year.Titles.push_back(month.Titles[c]);
    std::vector<std::int32_t> column(year.Names.size(), 0);
    const std::vector<std::int32_t>& values = month.Values[c];
    for (std::size_t i = 0; i < month.Names.size(); ++i) column[rowOf[i]] = i < values.size() ? values[i] : 0;
    year.Values.push_back(std::move(column));
  }
}

TPlanStatistics SummarizeMonths(const TPlanStatistics& year) {
  TPlanStatistics summary;
  summary.Names = year.Names;
  for (std::size_t c = 0; c < year.Titles.size(); ++c) {
    const std::string& title = year.Titles[c];
    // In "11.Dec.26" the month is the three characters from position 3, so "Dec" gives 12 and
    // index 11. A column whose month is not recognised is skipped and not counted as a day.
    const std::string monthText = title.size() > 3 ? title.substr(3, 3) : std::string();
    const int m = ExtractMonth(monthText);
    if (m == 0) continue;
    const std::size_t index = static_cast<std::size_t>(m - 1);
    if (summary.Titles.size() < static_cast<std::size_t>(m)) {
      summary.Titles.resize(static_cast<std::size_t>(m));
      summary.Values.resize(static_cast<std::size_t>(m));
      summary.DayCounts.resize(static_cast<std::size_t>(m), 0);
    }
    // An empty title means this is the month's first day seen. Months that are passed over by the
    // resize keep an empty title, no values and a day count of 0.
    if (summary.Titles[index].empty()) {
      summary.Titles[index] = monthText;
      summary.Values[index].assign(summary.Names.size(), 0);
    }
    std::vector<std::int32_t>& total = summary.Values[index];
    const std::vector<std::int32_t>& values = year.Values[c];
    for (std::size_t i = 0; i < total.size() && i < values.size(); ++i) total[i] += values[i];
    // The counter is a byte, so it stops at 255 and does not wrap to 0.
    if (summary.DayCounts[index] < 255) ++summary.DayCounts[index];
  }
  return summary;
}

std::string FormatStatisticsFile(TPlanStatistics& statistics, bool yearFile) {
  ComputeStatisticsSums(statistics);
  SortStatistics(statistics);
  // Taken after the sort, so the summary's names are in the same order as the columns of the file.
  const TPlanStatistics summary = yearFile ? SummarizeMonths(statistics) : TPlanStatistics{};
  const TPlanStatistics* months = yearFile ? &summary : nullptr;
  const std::size_t n = statistics.Names.size();
  // Activities whose sum is below 1 are left out. As the sort put the larger sums first, those
  // shown are the first ones, and the monthly sections, which go through all names, still line up
  // under the header.
  std::vector<std::size_t> shown;
  for (std::size_t i = 0; i < n; ++i)
    if (statistics.Sums[i] >= 1) shown.push_back(i);
  std::vector<std::string> lines;
  std::string line = "Date,";
  for (const std::size_t i : shown) line += statistics.Names[i] + ",";
  lines.push_back(line);
  const std::size_t columns = statistics.Titles.size();
  if (columns >= 1) {
    line = "Average,";
    // The divisor is the number of day columns, including those with an empty title.
    for (const std::size_t i : shown) line += Fixed(2, static_cast<double>(statistics.Sums[i]) / columns) + ",";
    lines.push_back(line);
    lines.emplace_back();
  }
  if (months) {
    lines.push_back("=====,MONTHLY AVERAGES");
    for (std::size_t m = 0; m < months->Titles.size(); ++m) {
      line = months->Titles[m] + ",";
      for (std::size_t i = 0; i < months->Names.size(); ++i) {
        // A month without days has a count of 0, which gives an average of 0 and prints "-"
        // without dividing.
        const double count = m < months->DayCounts.size() ? months->DayCounts[m] : 0;
        const double minutes = i < months->Values[m].size() ? months->Values[m][i] : 0;
        const double a = count > 0 ? minutes / count : 0;
        // The unit and precision follow the size: 9.5 minutes print as "9.50 m", 45 as "45.0 m",
        // 90 as "90 m" and 150 as "2.5 h".
        if (a < 0.001) line += "-,";
        else if (a < 10) line += Fixed(2, a) + " m,";
        else if (a < 60) line += Fixed(1, a) + " m,";
        else if (a < 120) line += Fixed(0, a) + " m,";
        else line += Fixed(1, a / 60) + " h,";
      }
      lines.push_back(line);
    }
    lines.emplace_back();
    lines.push_back("=====,MONTHLY TOTALS");
    for (std::size_t m = 0; m < months->Titles.size(); ++m) {
      line = months->Titles[m] + ",";
      for (std::size_t i = 0; i < months->Names.size(); ++i) {
        const std::int32_t raw = i < months->Values[m].size() ? months->Values[m][i] : 0;
        // Totals are limited to 0 through 65535, so a negative one prints "-". Unlike the
        // averages, hours start at 60 minutes here: 90 gives "1.50 h".
        const std::uint16_t t = static_cast<std::uint16_t>(std::clamp<std::int32_t>(raw, 0, 65535));
        if (t == 0) line += "-,";
        else if (t < 60) line += std::to_string(t) + " m,";
        else if (t < 120) line += Fixed(2, t / 60.0) + " h,";
        else line += Fixed(1, t / 60.0) + " h,";
      }
      lines.push_back(line);
    }
    lines.emplace_back();
  }
  for (std::size_t c = 0; c < columns; ++c) {
    line = statistics.Titles[c] + ",";
    for (const std::size_t i : shown) line += std::to_string(i < statistics.Values[c].size() ? statistics.Values[c][i] : 0) + ",";
    lines.push_back(line);
  }
  return Lines(lines);
}

bool WriteStatisticsFile(const std::string& path, TPlanStatistics& statistics, bool yearFile) {
  if (FileFound(path)) {
    const std::string backup = JoinPath(ParentDirectory(path), "backup");
    // The backup keeps the file's own name, cut from the path behind the folder and its separator.
    // If it cannot be made, the old file is left as it is.
    if (!CreateDirectoryPath(backup) || !CopyOneFile(path, JoinPath(backup, path.substr(ParentDirectory(path).size() + 1))))
      return false;
  }
  std::string failure;
  // Formatting also sums and sorts the caller's statistics, so they come back changed.
  if (!ReplaceWholeFile(path, FormatStatisticsFile(statistics, yearFile), failure, false)) {
    ReportException("Cannot write to: " + path, failure);
    return false;
  }
  return true;
}

bool UpdateMonthlyStatistics(const std::string& planName, const TTotals& totals) {
  TPlanDate date;
  if (!ParsePlanDate(planName, date)) return false;
  const std::string folder = StatisticsFolder(date.yearText);
  if (folder.empty()) return false;
  // The month is spelled as in the plan's name, while UpdateAnnualStatistics builds its file names
  // from kShortMonthNames; the year finds this file only if the two agree.
  const std::string path = JoinPath(folder, date.yearText + " " + date.monthText + ".csv");
  TPlanStatistics month;
  ReadMonthlyStatistics(path, date.year, date.month, month);
  MergeDayTotals(month, totals, DayTitle(date));
  if (!WriteStatisticsFile(path, month, false)) {
    MessageBoxes().MsgDialogInformation("Monthly statistics have not been updated");
    return false;
  }
  return true;
}

bool UpdateAnnualStatistics(const std::string& planName) {
  TPlanDate date;
  if (!ParsePlanDate(planName, date)) return false;
  const std::string folder = StatisticsFolder(date.yearText);
  if (folder.empty()) return false;
  TPlanStatistics year;
  // The year is built from the month files alone and not from its own earlier file, so repeated
  // updates cannot add a month twice. A missing month file adds nothing.
  for (int m = 1; m <= 12; ++m) {
    TPlanStatistics month;
    ReadMonthlyStatistics(JoinPath(folder, date.yearText + " " + std::string(kShortMonthNames[m - 1]) + ".csv"), date.year,
                          m, month);
    MergeMonthIntoYear(year, month);
  }
  const std::string path = JoinPath(folder, date.yearText + " Year Totals.csv");
  if (!WriteStatisticsFile(path, year, true)) return false;
  ShellOpenFile(path);
  return true;
}

void TotalsCommand(TPlan& plan) {
  const std::string answer = SelectFromChecklist(
      "Choose statistics options:", "dMa",
      {"Display daily totals", "Monthly statistics update", "Annual statistics update"});
  if (answer.empty()) return;
  // An option counts as chosen only when its letter is in upper case in the answer.
  const bool daily = answer.find('D') != std::string::npos;
  const bool monthly = answer.find('M') != std::string::npos;
  const bool annual = answer.find('A') != std::string::npos;
  if (!daily && !monthly && !annual) return;
  TTotals totals = CollectTotals(plan);
  SortTotals(totals);
  if (daily) {
    const std::string path = PlanReportPath(plan, "Totals ");
    if (!path.empty()) WriteTotalsHtml(plan, totals, path);
  }
  // The month is updated even when only the annual option is chosen, because the year is read from
  // the month files and would otherwise lack this plan's day. If that fails, the annual step is
  // not run.
  if (monthly || annual) {
    if (!UpdateMonthlyStatistics(plan.planName, totals)) return;
  }
  if (annual) UpdateAnnualStatistics(plan.planName);
}

}  // namespace qv
