// The text forms of the repetition history: the one-line text of a record, the history
// lines of the element text format, and the text backup of a whole collection's history,
// which can be read back and merged into a collection.
//
// Record line, fields separated by one blank, always in this order:
//   Rep=3 Date=14.02.07 Int=12 Grade=4 Laps=0 ElNo=57 AFactor=2.5 UFactor=1.833 FI=10
// (the date as dd.mm.yy, a grade that is not known as "?", factors in thousandths written
// as numbers with up to three decimals and a point; Prior and Hour are not written).
#pragma once

#include <cstdint>
#include <string>

#include "collection/repetition_history.h"
#include "foundation/string_lists.h"

namespace qv {

std::string HistoryRecordToText(TDatabase& db, const TRepetitionRecord& record);
// Parses a record line (the keys are not checked: each token loses a fixed number of
// leading characters). A date before the collection's first day is a day before day 1
// (a repetition made before the collection began); an unreadable one is reported as
// "Wrong date of the repetition: " and gives day 0. A failure is reported; the record then
// keeps what was parsed before it, with Day, Hour and Prior 0, and the result is false.
bool TextToHistoryRecord(TDatabase& db, const std::string& text, TRepetitionRecord& record);
// The collection day of an imported date text ("dd.mm.yy" or "dd.mm.yyyy"): 0 for "0";
// an unreadable date gives the error line "Wrong date of " + `dateOf` + ": " in the
// current progress box and 0. With `earlierDays` a date before the collection's first day
// is a day of 0 or below (down to -32768), not an error.
std::int32_t ImportDateToDay(TDatabase& db, const std::string& text, std::int32_t element, bool earlierDays = false,
                             const char* dateOf = "the last repetition");

// Appends the record lines of the element's history, earliest first (as stored, with the
// current-state record of a memorized element). Opens the history file itself.
void ElementHistoryToStrings(TDatabase& db, std::int32_t element, TStringList& list);
// Takes history lines from the head of the list up to and including the first line that
// holds "End RepHist #", "End Element #" or "Begin Element #" (or to the list's end),
// appending every record line to the history as it comes.
void ElementHistoryFromStrings(TDatabase& db, TStringList& list, TElementHistory& history);

// The first three lines of a backup ("Repetition history backup", "Collection=",
// "Date="), each ended by CR LF.
std::string RepetitionBackupHeader(TDatabase& db);
// The banner line before the records that no chain reaches (without line end).
std::string StrayRepetitionsBanner();

// Writes the text backup of the whole history to the file; the number of records
// written. Nothing of the collection changes.
std::int64_t WriteRepetitionHistoryBackup(TDatabase& db, const std::string& file);

// The main menu's export into the chosen file: its folder becomes the collection's
// transfer folder, the backup is written, "Records exported: " reported and the file
// opened with the desktop.
void ExportRepetitionHistory(TDatabase& db, const std::string& file);

// What an import did.
struct THistoryImportCounts {
  std::int64_t read = 0;      // records read from the collection's history
  std::int64_t imported = 0;  // records taken from the file
  std::int64_t written = 0;   // records written back
};
// Merges a backup file into the collection, element by element; false when the user
// ended it at the header questions or the file could not be read. The messages go to the
// progress box and the report file "Rep History Import".
bool ImportRepetitionHistory(TDatabase& db, const std::string& file, THistoryImportCounts& counts);

}  // namespace qv
