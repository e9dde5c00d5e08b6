// Elements carried from one collection to another as text: the writer of a branch in the
// element text format (the element block with its place in the tree, its learning data,
// its title and the texts of its text components) and the reader that adds such a file's
// elements to the open collection, each under the new number of its source parent.
//
// What travels: the tree, the type, status and learning data of every element, its
// title and the texts of its Text, Spell, RTF and HTML components (as the element shows
// them, merged with its template) with their places and display masks. Other components
// are written with their type only and are not recreated; repetition histories do not
// travel.
#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "collection/records.h"

namespace qv {

class TDatabase;
class TProgressBox;

// The option record of the writers: {mode, components, learning data, repetition history}.
struct TTextExportOptions {
  std::uint8_t mode = 2;
  std::uint8_t components = 1;
  std::uint8_t learningData = 1;
  std::uint8_t repetitionHistory = 1;
};

// "Topic", "Item", "Task" or "Neutral"; and back (any case; anything else is reported as
// "Wrong element type: " and read as Item).
std::string ElementTypeName(TElementType type);
TElementType ElementTypeFromName(const std::string& name);
// The reader of ElementStatusName: anything else is reported "Wrong element status: "
// and read as Dismissed.
TElementStatus ElementStatusFromName(const std::string& name);

// Writes the elements of the branch (the element and its descendants in tree order) into
// the file. False (reported as "Cannot export elements to " + file) when the file cannot be
// written or the box was cancelled; the file is then removed.
bool ExportBranchAsText(TDatabase& db, std::int32_t root, const std::string& file, const TTextExportOptions& options,
                        TProgressBox* box = nullptr);
// The same for the elements of a subset file, in its order.
bool ExportSubsetAsText(TDatabase& db, const std::string& subsetFile, const std::string& file,
                        const TTextExportOptions& options, TProgressBox* box = nullptr);
// The block of one element, appended to `out` (lines ended by CR LF, indented).
void WriteElementBlock(TDatabase& db, std::int32_t n, const TTextExportOptions& options, std::ostream& out);

// One element as read from a file.
struct TTransferredComponent {
  std::uint8_t type = 0;
  std::int16_t cors[4] = {10, 10, 300, 200};
  std::uint8_t displayAt = 0;
  bool hasDisplayAt = false;
  std::u16string text;
};
struct TTransferredElement {
  std::int32_t source = 0;  // its number in the source collection
  std::int32_t parent = 0;  // its parent's number there
  std::string parentTitle;
  std::u16string title;
  TItemInfo record{};
  std::string lastRepetitionText;  // "dd.mm.yy", or "0" for none
  bool hasRecord = false;
  std::vector<TTransferredComponent> components;
};

// Reads the next element block from the stream; false at the end. A damaged block is
// reported (its first fault, with "Wrong token found in the parsed text file") and gives
// the fields read so far.
bool ReadElementBlock(std::istream& in, TTransferredElement& element, std::string& fault);

struct TTransferCounts {
  std::int32_t imported = 0;
  std::int32_t errors = 0;
};
// Adds the file's elements to the open collection: an element whose source parent came
// in the file goes under that parent's new number, any other under `defaultParent`. Each
// element is made by the collection's own operations (a new element, its title, its
// learning data and schedule, its components); the work is committed in steps, so that
// an interruption leaves whole elements. False when the file cannot be read.
bool ImportTransferText(TDatabase& db, const std::string& file, std::int32_t defaultParent, TTransferCounts& counts,
                        TProgressBox* box = nullptr);

}  // namespace qv
