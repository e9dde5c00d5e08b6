/*
 * Puts together two CR LF separated texts, one with the statistics of the collection and a longer
 * diagnostic one that contains it, and exports the first to a file. Both texts grow by appending,
 * so when a step throws, the parts appended before it are kept. The export asks a callback for the
 * path, puts its folder into the settings, makes sure the folder exists, asks before overwriting,
 * and only then writes the file and opens it. An empty path from the export means that it stopped
 * on the way.
 */
#include "statistics/reports.h"

#include <cstring>
#include <cerrno>
#include <filesystem>
#include <fstream>

#include "collection/commits.h"
#include "collection/collection_days.h"
#include "collection/database.h"
#include "foundation/date_names.h"
#include "foundation/file_ops.h"
#include "foundation/folders.h"
#include "foundation/real48.h"
#include "foundation/reporting.h"
#include "foundation/settings.h"
#include "foundation/strings.h"
#include "foundation/system_info.h"
#include "foundation/version.h"
#include "registries/registry.h"
#include "registries/registry_records.h"
#include "statistics/statistics_rows.h"

namespace qv {

namespace {

constexpr const char* kBreak = "\r\n";
const std::string kRule(20, '-');

// A registry that the database does not hand out counts as 0 entries, so the report can still be
// built.
std::int32_t MainIndexSize(TDatabase& db, std::uint8_t kind) {
  TRegistry* registry = db.GetRegistry(kind);
  return registry ? registry->SubsetSize(0) : 0;
}

// Text made only of blanks and line ends becomes empty. Otherwise the part from the first to the
// last other character is kept: " \r\nab \r\n" has them at 3 and 4, and 4 - 3 + 1 = 2 characters
// give "ab".
std::string TrimLineEnds(const std::string& text) {
  const char* blanks = " \r\n";
  const auto first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace

// The size is tested first because 17 - size() is unsigned and would wrap around for a longer
// label. "Date" gets 13 blanks.
std::string ReportLabel(const std::string& label) {
  return label.size() >= 17 ? label : label + std::string(17 - label.size(), ' ');
}

std::string CollectionStatisticsText(TDatabase& db, const TStatisticsTable& table) {
  std::string text = "COLLECTION STATISTICS";
  try {
    text += kBreak + ReportLabel("Collection") + db.CollectionPath();
    for (int row = 0; row < table.RowCount(); ++row) text += kBreak + ReportLabel(table.Name(row)) + table.Value(row);
    text += kBreak + ReportLabel("Text Registry") + IntToStr(MainIndexSize(db, rkText)) + " entries";
    text += kBreak + ReportLabel("Lexicon") + IntToStr(MainIndexSize(db, rkLexicon)) + " words";
    text += kBreak + ReportLabel("FI Cases") + IntToStr(db.Header().MeasuredForgettingIndexCount);
  } catch (const std::exception&) {
    // Each line is put together before it is appended, so a failure leaves whole lines only. The
    // exception ends here, which lets the details report go on with its workload part.
    ReportError("Cannot collect statistics data");
  }
  return text;
}

void BuildDetailsReport(std::string& text, const TDetailsSources& s) {
  try {
    // One operand must be a std::string, since two character pointers cannot be added.
    text += std::string(kBreak) + kBreak + kRule + "DETAILS" + kRule;
    text += kBreak + GetVersionText();
    text += std::string(kBreak) + "Time: " + FormatDateTime("mmm dd, yyyy, hh:nn", s.now);
    TDatabase* db = s.db;
    if (db && db->CollectionOpen()) {
      // A default table has the standard row names with empty values, so without a statistics
      // window the labels still appear.
      static const TStatisticsTable kNoRows;
      text += kBreak + kRule + CollectionStatisticsText(*db, s.table ? *s.table : kNoRows);
      std::string workload;
      db->GetWorkloadText(-3, 8, workload);
      text += kBreak + kRule + "WORKLOAD DATA" + kBreak + workload;
      if (s.elementWindow) {
        text += kBreak + kRule + "ELEMENT DATA";
        text += std::string(kBreak) + "Element: " + IntToStr(s.displayed) + ": " + s.caption;
        if (s.displayed != 0) {
          TItemInfo r{};
          // A record that cannot be read costs only its own lines; the sections after it still
          // follow.
          if (!db->ReadElementData(s.displayed, r)) {
            text += std::string(kBreak) + "ItemInfo could not be processed!";
          } else {
            auto line = [&](const char* label, const std::string& value) { text += kBreak + std::string(label) + value; };
            line("Type: ", ElementTypeName(r.Type));
            line("ComponentPtr: ", IntToStr(r.ComponentPosition));
            line("MaxCompSize: ", IntToStr(r.ComponentLength));
            line("Reps: ", IntToStr(r.Repetitions));
            line("Laps: ", IntToStr(r.Lapses));
            line("Interval: ", IntToStr(r.Interval));
            // The factor is stored in thousandths: 1250 / 1000.0 gives 1.25. The divisor must be a
            // floating-point number, or the decimals would be lost.
            line("AFactor: ", FormatFloat("0.###", r.AFactor / 1000.0));
            line("UFactor: ", FormatFloat("0.###", r.UFactor / 1000.0));
            line("Postpones: ", IntToStr(r.Postpones));
            line("FI: ", IntToStr(r.ForgettingIndex));
            line("ComPtr: ", IntToStr(r.Comment));
            line("TempPtr: ", IntToStr(r.Template));
            line("RepHist: ", IntToStr(r.HistoryHead));
            line("LastRep: ", IntToStr(r.LastRepetition));
            line("Today: ", RepetitionDayToText(*db, db->Today()));
            line("LastDate: ", RepetitionDayToText(*db, r.LastRepetition));
          }
        }
      }
    }
    // Shortening comes before trimming, so blanks and line ends left at the cut are removed too.
    text += kBreak + kRule + "ELEMENT CONTENT" + kBreak +
            TrimLineEnds(ShortenAnsiString(s.elementWindow ? s.elementTexts : std::string(), 2000));
    text += kBreak + kRule + "SYSTEM DATA" + kBreak + SystemReport();
  } catch (const std::exception& e) {
    text += kBreak + kRule + "ERROR" + kBreak + "The rest of data could not be retrieved due to system errors!" + kBreak +
            "Error: " + e.what();
  }
}

std::string StatisticsReportName(const std::string& collectionName, TDateTime now) {
  return collectionName + "_" + FormatFixedDateTime("mmm_dd_yyyy", now);
}

bool WriteStatisticsReport(const std::string& file, const std::string& text) {
  // Binary mode keeps the CR LF pairs as they are; text mode on Windows would turn each LF into
  // another CR LF.
  std::ofstream out(std::filesystem::path(file), std::ios::binary | std::ios::trunc);
  if (!out) {
    ReportError("Cannot create file \"" + file + "\".\r\n" + std::strerror(errno));
    return false;
  }
  out << text << kBreak;
  // The stream buffers its output, so without the flush a failed write could stay unnoticed by the
  // test below.
  out.flush();
  if (!out) ReportError("Cannot write statistics to a file");
  return true;
}

std::string ExportStatisticsReport(TDatabase& db, const TStatisticsTable& table, TDateTime now,
                                   const std::function<std::string(const std::string&, const std::string&)>& choose) {
  if (!db.CollectionOpen() || !choose) return "";
  // Until a report has been written, reports go into the collection's own folder.
  std::string folder = Settings().reportPath.empty() ? db.CollectionPath() : Settings().reportPath;
  std::string file = choose(folder, StatisticsReportName(db.CollectionName(), now));
  if (file.empty()) return "";
  // The extension is completed before the folder and overwrite checks, so the question to the user
  // is about the file that will really be written.
  if (std::filesystem::path(file).extension().empty()) file += ".txt";
  folder = ParentDirectory(file);
  Settings().reportPath = folder;
  if (!DirectoryFound(folder) && !CreateDirectoryPath(folder)) return "";
  if (!ConfirmOverwrite(file)) return "";
  // A file that cannot be created stops the export; one written only in part is still shown.
  if (!WriteStatisticsReport(file, CollectionStatisticsText(db, table))) return "";
  ShellOpenFile(file);
  return file;
}

}  // namespace qv
