// Filter files (*.flt in the program's "filters" folder): text clean-ups made of strings
// to replace, strings to cut out and delimited passages to remove or to move into the
// element's comment. One filter at a time is loaded into the program-wide filter state;
// it is applied to the whole collection (Edit text > Apply filter) and to single texts.
//
//   [REPLACE]                 [CUT]              [DELIMITERS]         [OPTIONS]
//   colour color              'see also' COMMENT <!-- --> COMMENT     REVERSE
//   #9 #32                    junk               [ ]
//
// Words are separated by blanks; a word in single quotes may hold blanks; "#" and a
// number from 0 to 255 stands for the character with that code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

class TDatabase;
class TProgressBox;
class TRegistry;

struct TFilterDelimiter {
  std::string opening;
  std::string closing;
  bool comment = false;
};
struct TFilterReplacement {
  std::string source;
  std::string target;
  bool comment = false;
};

// The program-wide filter state.
struct TReplaceFilter {
  static constexpr std::size_t kMaxEntries = 130;
  std::vector<std::string> includes;  // stored, without effect
  std::vector<std::string> excludes;  // stored, without effect
  std::vector<TFilterDelimiter> delimiters;
  std::vector<std::string> options;
  std::vector<TFilterReplacement> replacements;  // [REPLACE] and [CUT] share the table
  bool reverse = false;
  // The section the next line belongs to; it carries over to the next filter loaded.
  int section = 0;
  std::string name;  // the file loaded
};
TReplaceFilter& LoadedFilter();

// Reads the filter text into the state: the tables and REVERSE are cleared first, the
// current section carries over. Too many entries are reported ("Too many filter
// strings") and dropped; a futile replacement (its source the target of an earlier one)
// is reported.
void ReadFilterText(TReplaceFilter& filter, const std::string& text);
// Loads the file into the program-wide state; "Cannot load filter" and false when it
// cannot be read.
bool LoadFilterFile(const std::string& file);

// Applies the state's delimiter pairs, then its replacements; true when the text
// changed. Passages of comment pairs and cut comments are appended to `comments`
// (joined by " | "). With `cutToEnd`, an opening delimiter without its closing one
// removes the rest of the text.
bool ApplyFilterToString(const TReplaceFilter& filter, std::string& text, bool cutToEnd, std::string& comments);
// The longest text the filter may make of a text of `size` bytes. Replacements that feed
// one another ("a" to "bb", then "b" to "cc", ...) would double the text at every entry:
// a filter that goes beyond it fails as an error and leaves the text as it was.
std::size_t FilteredTextLimit(std::size_t size);

// Applies the filter to one text of an export; a change is shown on the progress box,
// written to the report file ("Replacing: " old, "   with: " new) and counted. True when
// the text changed; a failure reports "Error filtering string: " and the text.
bool FilterAndReportString(const TReplaceFilter& filter, std::string& text, bool cutToEnd, std::int32_t& count,
                           TProgressBox* box = nullptr);

// Filters the title and the text components of every element that is not deleted;
// changed member texts are stored, collected comments added to the elements' comments.
// The number of members changed; the changes are written to the report file as
// "Replacing: " old, "   with: " new.
std::int32_t ApplyFilterToCollection(TDatabase& db, const TReplaceFilter& filter, TProgressBox* box = nullptr);
// Filters one member's decoded text and, when it changed, replaces the member's text
// whole (its RTF document or HTML file too), shows the old text on the progress box and
// writes "Replacing: " old, "   with: " new to the report file; the counter counts it.
// Comments the filter collected go to the element's comment wrapped in the place label
// (e.g. <T2>...</T2>), which is then cleared. True when the text changed; a failure
// reports "Error filtering registry member at #" and the member.
bool FilterMember(TDatabase& db, TRegistry& registry, std::int32_t member, std::int32_t element,
                  const TReplaceFilter& filter, std::string& label, std::int32_t& count, TProgressBox* box = nullptr);
// A registry window's "Apply filter": every member of the registry's current subset
// filtered, each once; the count is shown as information. The number of members changed.
std::int32_t ApplyFilterToRegistry(TDatabase& db, TRegistry& registry, const TReplaceFilter& filter,
                                   TProgressBox* box = nullptr);
// "Nothing changed", or "1 registry member has been modified", "n registry members have
// been modified".
std::string ModifiedMembersText(std::int32_t count);

}  // namespace qv
