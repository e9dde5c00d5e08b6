// The two plain-text reports of the statistics: the collection statistics text (every
// row of the statistics window as last displayed, with a few registry counts) and the
// details report that error and report mails carry (version, time, the statistics, the
// workload of the coming days, the displayed element and the computer). Lines are
// separated by CR LF; neither text ends with a line break.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/dates.h"

namespace qv {

class TDatabase;
class TStatisticsTable;

// A label padded with blanks to 17 characters (no blank from 17 characters on).
std::string ReportLabel(const std::string& label);

// The collection statistics text; `db` holds the open collection, `table` the
// statistics window's rows in their current order.
std::string CollectionStatisticsText(TDatabase& db, const TStatisticsTable& table);

// What the details report reads of the windows.
struct TDetailsSources {
  TDatabase* db = nullptr;                  // the open collection, nullptr when none
  const TStatisticsTable* table = nullptr;  // the statistics window's rows
  bool elementWindow = false;               // the element window exists
  std::int32_t displayed = 0;               // its element (0 none)
  std::string caption;                      // its caption
  std::string elementTexts;                 // the displayed element's texts as plain lines
  TDateTime now = 0;
};
// Appends the details report to `text`.
void BuildDetailsReport(std::string& text, const TDetailsSources& sources);

// The default name of a statistics report: collection name, "_", "mmm_dd_yyyy".
std::string StatisticsReportName(const std::string& collectionName, TDateTime now);
// Writes the text to the file as one line (the file ends with a line break). False, with
// its message, only when the file cannot be created; a failure while writing is reported
// and leaves what was written.
bool WriteStatisticsReport(const std::string& file, const std::string& text);

// Exports the collection statistics text: `choose` gives the file in a folder for a
// proposed name ("" when cancelled); the folder becomes the remembered report folder of
// the program settings; an existing file is overwritten only after confirmation; the
// written file is opened with the desktop. The chosen path, "" when nothing was written.
std::string ExportStatisticsReport(TDatabase& db, const TStatisticsTable& table, TDateTime now,
                                   const std::function<std::string(const std::string& folder, const std::string& name)>& choose);

}  // namespace qv
