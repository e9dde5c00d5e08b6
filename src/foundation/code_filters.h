// The HTML and RTF code filters: texts taken from outside (web pages, mail, word
// processors) are cleaned by plain text replacement on their code, step by step as
// option letters ask. A tag whose text must stay but whose effect must not is disabled
// by "zzz" put after its "<" ("<Table" becomes "<zzzTable"), which the HTML engine
// ignores as an unknown tag. The table filter turns tables into bulleted lists.
#pragma once

#include <string>
#include <string_view>

namespace qv {

// The program-wide options of the HTML filter: the option letters (upper case switches a
// step on: B buttons, Y styles, I frames, S scripts, C comments, F fonts, T remove tables,
// O bulletize tables, P spacing, X XML help pages, E mail headers) and the two options
// of the table filter.
struct THtmlFilterOptions {
  std::string letters;
  bool tableHeaderRow = false;
  bool tableColumnBullets = false;
};
THtmlFilterOptions& HtmlFilterOptions();

// The letters the element window's filter dialog offers, upper case checked.
inline constexpr std::string_view kHtmlFilterDialogLetters = "tofPCYBSIx";
// The default RTF filter letters: T tables, W white font, B bullets, A tabs, S multiple
// spaces, H hyperlinks, R all angle brackets, D display size gain (read by the element
// window only).
inline constexpr std::string_view kDefaultRtfFilterLetters = "TWBASHrd";

// The HTML filter with the program-wide options; an empty result is "HTML code".
std::string FilterHTMLCode(std::string_view html);
std::string FilterHTMLCode(std::string_view html, const THtmlFilterOptions& options);
// The RTF filter with the letters; an empty result is "RTF code".
std::string FilterRTFCode(std::string_view rtf, std::string_view letters);
// Every table becomes a bulleted list (cells in order, each followed by its label).
void FilterTables(std::string& html, bool headerRow, bool columnBullets);

// Runs the RTF filter (mode 1, with `rtfLetters`) or the HTML filter (mode 2, with the
// program-wide options) over the file and writes the file back when the filter changed
// it: the new file replaces the old one whole, never half written. Any other mode, an
// empty or unreadable file change nothing. True when the file was rewritten.
bool FilterFileInPlace(const std::string& path, int mode, std::string_view rtfLetters = kDefaultRtfFilterLetters);

// The name (without folder) of the first file matching the pattern; "" when none.
std::string FindMatchingFileName(const std::string& pattern);
// The plain text of an RTF file (our RTF reader); "" when the file cannot be read.
std::u16string RichTextFileToPlainText(const std::string& path);
// Makes the folder and an empty file (an existing one is truncated); false on failure
// (reported).
bool CreateEmptyFile(const std::string& path);

}  // namespace qv
