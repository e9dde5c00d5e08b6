// The element text format as a whole: the writers of element blocks (a branch in tree
// order, a list of elements with their ancestors, the learning-process backup with its
// header) and the collection text import that reads such a file back: as new elements
// (a text export, a transfer from another collection) or as the learning data and
// repetition histories of the existing elements of the same numbers (a learning-process
// backup).
//
// An element block:
//   Begin Element #n
//   Source=<collection folder>    Parent=<number>    ParentTitle=<title>
//   Begin ElementInfo #n ... End ElementInfo #n       (the element record, n not 0)
//   <the component part of element_text.h>            (components option)
//   Begin RepHist #n ... End RepHist #n               (repetition-history option)
//   End Element #n
#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "collection/database.h"
#include "collection/records.h"
#include "foundation/string_lists.h"

namespace qv {

class TDatabase;
class TProgressBox;
class TQueue;

// The option record of the writers: {mode, components, learning data, repetition
// history}. Modes: 1 plain export, 2 transfer, 3 learning backup of all material, 4
// learning backup of memorized material only.
struct TTextExportOptions {
  std::uint8_t mode = 2;
  std::uint8_t components = 1;
  std::uint8_t learningData = 1;
  std::uint8_t repetitionHistory = 1;
};

// Keeps the element, tree and history files and the text registry open for a run over
// many elements, which would otherwise open and close them for every element read.
class TCollectionFilesScope {
 public:
  explicit TCollectionFilesScope(TDatabase& db);
  ~TCollectionFilesScope();
  TCollectionFilesScope(const TCollectionFilesScope&) = delete;
  TCollectionFilesScope& operator=(const TCollectionFilesScope&) = delete;

 private:
  TElementFileScope elements_;
  TContentsFileScope contents_;
  THistoryScope history_;
  TRegistry* texts_;
  bool textsOpened_ = false;
  // Every element's template is looked up: the template registry stays open too.
  TRegistry* templates_;
  bool templatesOpened_ = false;
};

// "Topic", "Item", "Task" or "Neutral"; and back (any case; anything else is reported as
// "Wrong element type: " and read as Item).
std::string ElementTypeName(TElementType type);
TElementType ElementTypeFromName(const std::string& name);
// The reader of ElementStatusName: anything else is reported "Wrong element status: "
// and read as Dismissed.
TElementStatus ElementStatusFromName(const std::string& name);

// The lines of element n's block (n 0: an element outside a collection, such as the one
// the element window shows while it holds `data`). Its components are those it shows:
// its own merged with its template's.
void ElementToList(TDatabase& db, std::int32_t n, const TTextExportOptions& options, TStringList& list);
// The block of one element, indented, and the empty line after it.
void WriteElementBlock(TDatabase& db, std::int32_t n, const TTextExportOptions& options, std::ostream& out);

// The learning-process backup's header lines (before the element blocks), for the
// backup file `file`.
void LearningBackupHeader(TDatabase& db, const std::string& file, TStringList& list);

// Writes the branch of the root (the root included) in tree order; deleted elements are
// skipped, and in mode 4 those that are not memorized (their descendants still are
// visited). Modes 3 and 4 begin with the learning-process backup header. False
// ("Cannot export the branch as text to " + file) when the file cannot be written or the
// box was cancelled; what was written stays.
bool ExportBranchAsText(TDatabase& db, std::int32_t root, const std::string& file, const TTextExportOptions& options,
                        TProgressBox* box = nullptr);
// Writes the elements of the list, each preceded by those of its ancestors not written
// yet, every element once (deleted elements of the list are not written; a deleted
// ancestor of a written element is). "Error exporting elements as text" on failure.
bool ExportQueueAsText(TDatabase& db, const TQueue& list, const std::string& file, const TTextExportOptions& options,
                       TProgressBox* box = nullptr);
// The same for the elements of a subset file ("Error exporting subset as text").
bool ExportSubsetAsText(TDatabase& db, const std::string& subsetFile, const std::string& file,
                        const TTextExportOptions& options, TProgressBox* box = nullptr);

// ---- Reading ----------------------------------------------------------------------------------

// The non-empty lines of the next element, up to the line holding "End Element #"; an
// opening line whose number is missing or 0 clears the list and ends the reading. False
// when the stream ended before any line.
bool ReadElementLines(std::istream& in, std::vector<std::string>& lines);

// One element as read from its lines.
struct TTransferredElement {
  std::int32_t source = 0;  // its number in the source collection
  std::string sourcePath;   // Source=
  std::int32_t parent = 0;  // its parent's number there
  std::string parentTitle;
  std::u16string title;
  TItemInfo record{};
  std::string lastRepetitionText;  // "dd.mm.yy", or "0" for none
  bool hasRecord = false;
  std::vector<std::string> lines;            // the block's lines
  std::size_t componentsAt = std::string::npos;  // the first line of the component part
  std::size_t historyAt = std::string::npos;     // the "Begin RepHist #" line
};

// Parses the lines read by ReadElementLines. A damaged frame or element record is
// reported in `fault` ("Wrong token found in the parsed text file" with the expected and
// the found key) and gives the fields read so far; false when the lines hold no element.
bool ParseElementLines(std::vector<std::string> lines, TTransferredElement& element, std::string& fault);
// ReadElementLines and ParseElementLines; false at the end of the stream.
bool ReadElementBlock(std::istream& in, TTransferredElement& element, std::string& fault);

// Writes the imported `record` (its last repetition `lastDay` as a collection day) in
// place of element n's record: the element keeps its title, components, comment and
// template, and takes the import's type, status and learning data. It leaves the pending
// queue or the schedule it was in and goes where the imported status leads: a pending
// one to the pending queue, a memorized one into the schedule at its last repetition plus
// its interval (a repetition due before the first day comes on day 1, the interval and
// the U-Factor stretched to reach it), a dismissed one nowhere; a deleted record changes
// nothing. The header's item count follows the type. False after "Cannot integrate ".
bool IntegrateElementData(TDatabase& db, std::int32_t n, TItemInfo record, std::int32_t lastDay);

// The last repetition of an element read from a text as a collection day (0: none).
std::int32_t ImportedLastDay(TDatabase& db, const TTransferredElement& e, TItemInfo& r, std::int32_t element);
// The repetition history of an element read from a text, written as element n's.
void SaveImportedHistory(TDatabase& db, const TTransferredElement& e, std::int32_t n);

struct TTransferCounts {
  std::int32_t imported = 0;
  std::int32_t errors = 0;
  bool cancelled = false;  // the progress box was cancelled
  bool failed = false;     // an element could not be added, or the run broke off
};

// Import modes: 1 a text export chosen by the user, 2 a transfer file, 3 a learning-
// process backup.
enum TTextImportMode : std::uint8_t { timText = 1, timTransfer = 2, timLearning = 3 };

// The collection text import. Text and transfer: every element of the file becomes a
// new element, under the new number of its source parent when that came in the file,
// else under `defaultParent`; the file is read twice, the elements with their learning
// data and histories first, then their components (so that hyperlinks between them
// find their new numbers). Learning: the header is checked first (a refusal imports
// nothing), then the learning data and history of each element of the file is written
// into this collection's element of the same number. Damaged elements are reported as
// "Line n: ..." error lines and skipped; what was imported stays. The work is committed
// in steps of whole elements. False when the file cannot be read or the header refused.
bool ImportCollectionText(TDatabase& db, const std::string& file, TTextImportMode mode, std::int32_t defaultParent,
                          TTransferCounts& counts, TProgressBox* box = nullptr);
// Whether the files named by an imported text are left where they lie, at the storage
// they came from (linked), instead of being copied into the collection. Chosen by
// AskIntegrateFiles; kept for the run of the program, cleared at first.
bool& LeaveFilesAtSecondaryStorage();
// "Do you want to integrate all files with the target file system?": Yes copies the
// files (the flag cleared), No leaves them (set); false on Cancel.
bool AskIntegrateFiles();
// The transfer's import (mode 2), all or nothing: every element of the file comes in, or
// none does. When the import is cancelled, meets an element it cannot read or add (or a
// part of one, such as a file it cannot integrate, reported to the box), or breaks off,
// the collection's undo journal gives the run up; `closeAndReopen` (by default the
// collection object's own close and open) then closes the collection, whose writes
// still belong to the run, and opens it again, which undoes them all; the count of
// imported elements is then 0 (the caller says "The transfer was not completed", after
// the import's report is closed). True when the whole file came in.
bool ImportTransferText(TDatabase& db, const std::string& file, std::int32_t defaultParent, TTransferCounts& counts,
                        TProgressBox* box = nullptr, const std::function<void()>& closeAndReopen = {});

}  // namespace qv
