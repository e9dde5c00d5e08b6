// The HTML and RTF code filters and the table filter.
#include "foundation/code_filters.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <vector>

#include "foundation/file_ops.h"
#include "foundation/folders.h"
#include "foundation/html_text.h"
#include "foundation/progress_box.h"
#include "foundation/reporting.h"
#include "foundation/rtf.h"
#include "foundation/strings.h"
#include "foundation/system_info.h"

namespace qv {

namespace {

constexpr std::size_t npos = std::string::npos;

bool Has(std::string_view letters, char letter) { return letters.find(letter) != std::string_view::npos; }

// "<Tag" becomes "<zzzTag" and "</Tag" "</zzzTag".
void Disable(std::string& html, std::string_view tag) {
  // Tags are passed without their ">", so the attributes stay behind the renamed tag; "</Font" is
  // split after two characters and gives "</zzzFont".
  const std::size_t at = tag.starts_with("</") ? 2 : 1;
  std::string disabled(tag.substr(0, at));
  disabled += "zzz";
  disabled += tag.substr(at);
  ReplaceAll(html, tag, disabled);
}

void DisableAll(std::string& html, std::initializer_list<std::string_view> tags) {
  for (std::string_view tag : tags) Disable(html, tag);
}

void DeleteAll(std::string& html, std::initializer_list<std::string_view> texts) {
  for (std::string_view text : texts) ReplaceAll(html, text, "");
}

// The span of the class is unwrapped, one at a time, with a prefix and a suffix around
// its text.
void UnwrapSpans(std::string& html, std::string_view openingTag, std::string_view prefix, std::string_view suffix) {
  // The placeholder holds the span's place while its text is edited apart, so the "</SPAN>"
  // removed below is only the one in the cut and not that of another span.
  static constexpr std::string_view kPlaceholder = "zzzSpanCut";
  while (FindTextFrom(html, openingTag) != npos) {
    std::string cut;
    // A span without its closing tag ends the unwrapping rather than being met again.
    if (!CutBetween(html, cut, openingTag, "</SPAN>", kPlaceholder, false, false)) break;
    ReplaceAll(cut, openingTag, "");
    ReplaceAll(cut, "</SPAN>", "");
    std::string replacement(prefix);
    replacement += cut;
    replacement += suffix;
    ReplaceAll(html, kPlaceholder, replacement);
  }
}

void FilterMailHeader(std::string& html) {
  static constexpr std::string_view kHeaderPlaceholder = "<email header></email header>";
  std::string header;
  bool spaced = false;
  // Two spellings of the separator are tried; when neither is found the step ends. `spaced`
  // remembers which one matched, since only the spaced form has its addresses rewritten below.
  if (!CutBetween(html, header, "-----Original Message-----", "Subject:", kHeaderPlaceholder, false, false)) {
    if (!CutBetween(html, header, "----- Original Message -----", "Subject:", kHeaderPlaceholder, false, false))
      return;
    spaced = true;
  }
  ReplaceAll(header, spaced ? "----- Original Message -----" : "-----Original Message-----", "");
  ReplaceAll(header, "<br>From:", "From:");
  if (spaced) {
    // These four replacements build on each other: " &lt;<A href="mailto:x">x</A>&gt;;" first
    // becomes " [mailto:<A href="mailto:x">x</A>];;", then loses its quotes, and the doubled
    // semicolon shrinks to one.
    ReplaceAll(header, " &lt;<A href=\"mailto", " [mailto:<A href=\"mailto");
    ReplaceAll(header, "</A>&gt;", "</A>];");
    ReplaceAll(header, "\"", "");
    ReplaceAll(header, ";;", ";");
  }
  std::string removed;
  // The placeholder consists of its own opening and closing tag, so this cut finds exactly it and
  // puts the coloured header there.
  CutBetween(html, removed, "<email header>", "</email header>",
             "<FONT size=1 style=\"BACKGROUND-COLOR: #ffff80\">" + header + "</FONT>", false, true);
  std::string subject;
  // The header was cut up to and including "Subject:" and has just been closed with "</FONT>", so
  // this text marks where the subject itself begins. Without a "<br>" after it the subject keeps
  // its plain look.
  if (CutBetween(html, subject, "Subject:</FONT>", "<br>", "<email subject></email subject>", false, false)) {
    ReplaceAll(subject, "Subject:</FONT>", "");
    ReplaceAll(subject, "<br>", "");
    // The cut took the header's closing "</FONT>" along, so the replacement opens one FONT but
    // closes two.
    ReplaceAll(html, "<email subject></email subject>",
               "<b>Subject:</b><FONT style=\"BACKGROUND-COLOR: #0000ff\" color=#ffffff size=2><STRONG>" + subject +
                   "</FONT></FONT></STRONG><hr>");
  }
}

// ---- The table filter ---------------------------------------------------------------------------

using TTableRow = std::vector<std::string>;
using TTable = std::vector<TTableRow>;

// Cuts the next cell off the row text; "" when none.
std::string CutNextCell(std::string& row) {
  // Data cells are looked for first, then header cells; a row with neither is taken whole as a
  // single cell.
  std::string cell;
  if (!CutBetween(row, cell, "<TD", "</TD>", "", false, true) && !CutBetween(row, cell, "<TH", "</TH>", "", false, true))
    CutBetween(row, cell, "<TR", "</TR>", "", false, true);
  std::erase(cell, '\r');
  std::erase(cell, '\n');
  // HtmlToText strips tags, so link tags are hidden behind markers without "<" and restored
  // afterwards: links survive in the cell while its other markup goes.
  ReplaceAll(cell, "<a", "zzz~a");
  ReplaceAll(cell, "</a", "yyy~a");
  cell = HtmlToText(cell);
  ReplaceAll(cell, "zzz~a", "<a");
  ReplaceAll(cell, "yyy~a", "</a");
  // Once no cell opener is left the remainder is dropped; the loop in ParseTableRow relies on this
  // to end, also when nothing could be cut.
  if (FindTextFrom(row, "<TD") == npos && FindTextFrom(row, "<TH") == npos) row.clear();
  return cell;
}

TTableRow ParseTableRow(std::string row) {
  TTableRow cells;
  while (!row.empty()) {
    std::string cell = CutNextCell(row);
    // Cells without text are not kept, so a cell's index counts only the kept cells of its row.
    if (!cell.empty() && cells.size() < 65535) cells.push_back(std::move(cell));
  }
  return cells;
}

TTable ParseTable(std::string table) {
  TTable rows;
  for (;;) {
    std::string row;
    // A row runs from its "<TR" to the next one, so rows without a closing "</TR>" are split too.
    // The marker stands where the cut was made.
    if (!CutBetween(table, row, "<TR", "<TR", "zzzRow", false, true)) break;
    // A cut of only "<TR" is the opener the last row gave back: no row, and the marker
    // stays so that the cutting ends.
    if (SameText(row, "<TR")) continue;
    // The cut also took the opener of the following row; turning the marker back into "<TR" lets
    // the next pass find that row.
    ReplaceAll(table, "zzzRow", "<TR");
    if (rows.size() < 65535) rows.push_back(ParseTableRow(row));
  }
  return rows;
}

std::string TableToList(const TTable& table, bool headerRow, bool columnBullets) {
  std::string out = "<ul>";
  // Both counters live outside the try block so that the handler can report the row and column
  // reached, counted from 1.
  std::size_t r = 0, c = 0;
  try {
    // With a header row the items start at row 1, and row 0 only supplies labels. Headers "Name"
    // and "Age" over "x" and "5" give one item: x labelled [Name], then 5 labelled [Age].
    for (r = headerRow ? 1 : 0; r < table.size(); ++r) {
      const TTableRow& row = table[r];
      if (row.empty()) continue;
      out += columnBullets ? "<li><ul>" : "<li>";
      for (c = 0; c < row.size(); ++c) {
        if (columnBullets) out += "<LI>";
        out += row[c];
        // The bar remains the label when there is no header row, when the row is longer than the
        // header, or when the header cell is blank.
        std::string label = "|";
        if (headerRow && !table.empty() && c < table[0].size()) {
          const std::string header = TrimChars(table[0][c], " ");
          if (!header.empty()) label = "[" + header + "]";
        }
        out += " <span class=tablelabel>" + label + "</span> ";
      }
      if (columnBullets) out += "</ul>";
    }
  } catch (const std::exception& e) {
    ReportException("Error filtering table\r\nText: " + HtmlToText(out) + "\r\nRow: " + std::to_string(r + 1) +
                        "\r\nColumn: " + std::to_string(c + 1) + "\r\n" +
                        (r < table.size() && c < table[r].size() ? table[r][c] : std::string()),
                    &e);
  }
  // After a failure the items built so far are still returned as a closed list.
  return out + "</ul>";
}

}  // namespace

THtmlFilterOptions& HtmlFilterOptions() {
  // Created on the first call and shared by all callers, so a change made through the reference
  // affects each later filtering that uses the program-wide options.
  static THtmlFilterOptions options;
  return options;
}

void FilterTables(std::string& html, bool headerRow, bool columnBullets) {
  std::vector<TTable> tables;
  // The tables are cut from a copy and parsed first, then replaced in the text in the same order,
  // so the n-th list lands where the n-th table stood.
  std::string copy = html;
  for (;;) {
    std::string table;
    if (!CutBetween(copy, table, "<TABLE", "</TABLE>", "", false, true)) break;
    tables.push_back(ParseTable(std::move(table)));
  }
  for (const TTable& table : tables) {
    std::string removed;
    if (!CutBetween(html, removed, "<TABLE", "</TABLE>", TableToList(table, headerRow, columnBullets), false, true))
      break;
  }
}

std::string FilterHTMLCode(std::string_view html) { return FilterHTMLCode(html, HtmlFilterOptions()); }

std::string FilterHTMLCode(std::string_view source, const THtmlFilterOptions& options) {
  static constexpr std::string_view kReferencePlaceholder = "zzzQVReference";
  TWaitCursor cursor;
  // This is a view into the caller's options, which must stay unchanged until the filter returns.
  const std::string_view letters = options.letters;
  std::unique_ptr<TProgressBox> box;
  if (source.size() > 50000) {
    box = std::make_unique<TProgressBox>();
    box->Start("Filtering", static_cast<std::int64_t>(letters.size()));
  }
  std::string html(source);
  // The reference block is kept aside, untouched by the steps.
  std::string reference;
  if (FindTextFrom(html, "<QUELVARONREFERENCE>") != npos) {
    // A reference block without its closer gets one at the end of the text, so everything after
    // the opener counts as reference and is left unfiltered.
    if (FindTextFrom(html, kReferenceCloser) == npos) html += kReferenceCloser;
    CutBetween(html, reference, kReferenceOpener, kReferenceCloser, kReferencePlaceholder, false, false);
  }
  if (Has(letters, 'B')) {
    DisableAll(html, {"<Select", "</Select"});
    // The options go together with their text, while the select, input, button and textarea tags
    // are only disabled and what stands between them stays.
    RemoveTaggedText(html, "<Option", "/Option>");
    DisableAll(html, {"<Input", "</Input", "<Button", "</Button", "<Textarea", "</Textarea"});
    ReplaceAll(html, "<?xml", "<zzz?xml");
  }
  if (Has(letters, 'Y')) {
    DisableAll(html, {"<Frame", "</Frame", "<Strike", "</Strike"});
    // Only the start of the attribute is deleted: style="MARGIN-LEFT: 5px" leaves LEFT: 5px"
    // behind, which no longer forms a style attribute. The entries starting with a quote come
    // after the style= ones and catch what those did not match.
    DeleteAll(html, {"style=\"DISPLAY:", "style=\"TEXT-ALIGN:", "\"DISPLAY: none", "\"DISPLAY: block",
                     "style=\"MARGIN-", "style=\"LINE-", "<o:p>", "</o:p>"});
  }
  if (Has(letters, 'I')) {
    ReplaceAll(html, "<IFrame", "<i zzzIFrame");
    ReplaceAll(html, "</IFrame", "</i zzzIFrame");
    DeleteAll(html, {"<o:p>", "</o:p>"});
  }
  if (Has(letters, 'S')) {
    RemoveTaggedText(html, "<script", "</script>");
    RemoveTaggedText(html, "src=\"javascript:", "\"");
    RemoveTaggedText(html, "href=\"javascript:", "\"");
    // Only the attribute name and equals sign go: onclick="f()" leaves the bare text "f()" in the
    // tag, bound to no event.
    DeleteAll(html, {"onmouseover=", "onmousemove=", "onmouseout=", "onclick=", "onscroll=", "onload="});
    DisableAll(html, {"<Object", "</Object"});
    RemoveTaggedText(html, "<Embed", "/Embed>");
    DisableAll(html, {"<Param", "</Param"});
  }
  if (Has(letters, 'C')) RemoveTaggedText(html, "<!--", "-->");
  if (Has(letters, 'F')) {
    DisableAll(html, {"<Font", "</Font", "<Em", "</Em", "<Strike"});
    // Just the opener of spans whose style begins with FONT is disabled; "</SPAN>" is left, as it
    // looks the same for every span.
    Disable(html, "<SPAN style=\"FONT");
  }
  if (Has(letters, 'T')) {
    ReplaceAll(html, " align=right", " zzzalign=right");
    DisableAll(html, {"<Table", "</Table", "<TBody", "</TBody", "<TD", "</TD", "<TR", "<TH", "</TH", "<DIV", "</DIV"});
    // The row closer is missing from the list above because it becomes a line break here:
    // "x</TD></TR>" ends as "x</zzzTD><br>", which keeps the rows on separate lines.
    ReplaceAll(html, "</TR", "<br");
    ReplaceAll(html, "<FieldSet", "<br><hr><zzzFieldSet");
    ReplaceAll(html, "</FieldSet", "</zzzFieldSet");
  }
  // Step T runs earlier, so with both letters set the table tags it disabled are no longer there
  // to be turned into lists.
  if (Has(letters, 'O')) {
    DeleteAll(html, {"<CENTER>", "</CENTER>"});
    ReplaceAll(html, " align=right", " zzzalign=right");
    DisableAll(html, {"<TBody", "</TBody", "<DIV", "</DIV"});
    FilterTables(html, options.tableHeaderRow, options.tableColumnBullets);
  }
  if (Has(letters, 'P')) {
    html = TrimChars(html, " ");
    // Stripping one tag can uncover the other, so the loop runs until neither is found.
    for (bool again = true; again;) {
      again = TrimAffix(html, "<BR>", true, false);
      // The call stands left of the "||" so that it runs even when a "<BR>" was stripped in this
      // pass.
      again = TrimAffix(html, "<P>", true, false) || again;
    }
    // The first paragraph tag left is dropped; the later ones become line breaks in the next line.
    ReplaceFirst(html, "<P>", "");
    ReplaceAll(html, "<P>", "<BR>");
    ReplaceAll(html, "</P>", "");
    ReplaceAll(html, "&nbsp;", " ");
    ReplaceAll(html, "</BR>", "");
    ReplaceAll(html, "<BR><BR>", "<BR>");
    ReplaceAll(html, "<BR>-----", "-----");
    ReplaceAll(html, "<NOBR>", "");
    DisableAll(html, {"<BLOCKQUOTE", "</BLOCKQUOTE", "<PRE", "</PRE"});
    for (int n = 1; n <= 6; ++n) {
      std::string removed;
      // Cutting up to ">" drops the heading's attributes as well: "<H2 class=x>Title</H2>" becomes
      // "<p><b>Title</b><br>". This comes after the paragraph replacements, so the "<p>" written
      // here is kept.
      CutBetween(html, removed, "<H" + std::to_string(n), ">", "<p><b>", true, false);
      ReplaceAll(html, "</H" + std::to_string(n) + ">", "</b><br>");
    }
  }
  if (Has(letters, 'X')) {
    ReplaceAll(html, "<HTML XMLNS:", "<HTML zzzXMLNS:");
    ReplaceAll(html, "<SPAN class=th", "<zzz");
    ReplaceAll(html, "<SPAN class=tr", "<zzz");
    // Each entry holds the opening tag, the prefix and the suffix: "<SPAN class=ide>Run</SPAN>"
    // becomes "<b>Run</b>". Empty affixes keep only the text. The class must be written without
    // quotes to match.
    static constexpr std::string_view kSpans[][3] = {
        {"<SPAN class=title>", "<p><b>", "</b><p>"},  {"<SPAN class=ide>", "<b>", "</b>"},
        {"<SPAN class=keyboard>", "<i>", "</i>"},     {"<SPAN class=menuitem>", "<b>", "</b>"},
        {"<SPAN class=keyword>", "<b>", "</b>"},      {"<SPAN class=keyinput>", "<i>", "</i>"},
        {"<SPAN class=imageInline>", "", ""},         {"<SPAN class=link>", "<i>", "</i>"},
        {"<SPAN class=listedlink>", "<li>", "</li>"}, {"<SPAN class=linklist>", "<ul>", "</ul>"},
        {"<SPAN class=subtopic1title>", "<p><b>", "</b><p>"}, {"<SPAN class=subtopic2title>", "<p><b>", "</b><p>"},
        {"<SPAN class=subtopic3title>", "<p><b>", "</b><p>"}, {"<SPAN class=subtopic4title>", "<p><b>", "</b><p>"},
        {"<SPAN class=codeInline>", "", ""},          {"<SPAN class=para>", "<p><p><p>", "<p><p><p>"},
    };
    for (const auto& [tag, prefix, suffix] : kSpans) UnwrapSpans(html, tag, prefix, suffix);
  }
  // This step writes FONT tags of its own, so it has to follow step F, which would disable them.
  if (Has(letters, 'E')) FilterMailHeader(html);
  // The reference returns only after the last step, otherwise the steps would change it.
  ReplaceAll(html, kReferencePlaceholder, reference);
  if (box) {
    box->ShowDone(1);
    box->Finish();
  }
  return html.empty() ? std::string("HTML code") : html;
}

std::string FilterRTFCode(std::string_view source, std::string_view letters) {
  std::string rtf(source);
  // The control word goes but the backslash of the next one is kept: "\protect\b" becomes "\b".
  if (ReplaceAll(rtf, "\\protect\\", "\\") > 0)
    ReportWarning(
        "Warning! This text is marked as read-only\r\nThe changes will take place only when you reenter this element");
  TWaitCursor cursor;
  std::unique_ptr<TProgressBox> box;
  if (rtf.size() > 1000) {
    box = std::make_unique<TProgressBox>();
    box->Start("Filtering", static_cast<std::int64_t>(letters.size()));
  }
  // Short texts have no box, hence the test; the step is counted whether or not its letter was
  // set.
  const auto step = [&] {
    if (box) box->AddDone(1);
  };
  // With R on, everything between angle brackets is gone before the hyperlink step looks for its
  // openers.
  if (Has(letters, 'R')) RemoveTaggedText(rtf, "<", ">");
  step();
  if (Has(letters, 'H')) {
    for (std::string_view opener : {"<HELP=", "<MS-ITS", "<http", "<ftp:", "<file://", "<CHM=", "<EXEC=", "<../"})
      RemoveTaggedText(rtf, opener, ">");
    for (std::string_view closer : {".html>", ".htm>", ".asp>", ".exe>", ".jpg>", ".jpeg>", ".gif>"})
      RemoveTaggedText(rtf, "</", closer);
    RemoveTaggedText(rtf, "<javascript", ">");
    RemoveTaggedText(rtf, "<mailto:", ">");
    ReplaceAll(rtf, "\\ul ", " ");
    ReplaceAll(rtf, "\\ul\\", "\\");
  }
  step();
  if (Has(letters, 'T')) {
    // These words carry a number, so the cut runs to the next backslash and puts one back:
    // "\cellx1440\pard" becomes "\pard".
    for (std::string_view word : {"\\trgaph", "\\brdrw", "\\cellx"}) {
      std::string removed;
      CutBetween(rtf, removed, word, "\\", "\\", true, false);
    }
    DeleteAll(rtf, {"\\trowd", "\\clbrdrt", "\\brdrs", "\\clbrdrl", "\\clbrdrb", "\\clbrdrr", "\\intbl"});
    // This must follow the removal of "\cellx", whose first letters would otherwise match and
    // leave a stray "x" with its number.
    ReplaceAll(rtf, "\\cell", "  |  ");
  }
  step();
  if (Has(letters, 'B')) DeleteAll(rtf, {"\\'b7", "\\pnlvlblt"});
  step();
  if (Has(letters, 'A')) ReplaceAll(rtf, "\\tab", "*");
  step();
  if (Has(letters, 'S')) ReplaceAll(rtf, "   ", " ");
  step();
  // White entries become light grey, so white text shows on a white background.
  if (Has(letters, 'W')) ReplaceAll(rtf, "\\red255\\green255\\blue255", "\\red210\\green210\\blue210");
  step();
  if (box) box->Finish();
  return rtf.empty() ? std::string("RTF code") : rtf;
}

bool FilterFileInPlace(const std::string& path, int mode, std::string_view rtfLetters) {
  if (mode != 1 && mode != 2) return false;
  const std::string text = ReadTextFile(path);
  if (text.empty()) return false;
  const std::string filtered = mode == 1 ? FilterRTFCode(text, rtfLetters) : FilterHTMLCode(text);
  if (filtered == text) return false;
  return WriteStringToTextFile(path, filtered);
}

std::string FindMatchingFileName(const std::string& pattern) {
  // A failing search is reported with its folder and then looks to the caller like no match.
  try {
    const std::string path = FirstFileMatching(pattern);
    return path.empty() ? std::string() : std::filesystem::path(path).filename().string();
  } catch (const std::exception& e) {
    ReportException("Error searching for a matching file: " + std::filesystem::path(pattern).parent_path().string(),
                    &e);
    return {};
  }
}

std::u16string RichTextFileToPlainText(const std::string& path) { return RtfToPlainText(ReadTextFile(path)); }

bool CreateEmptyFile(const std::string& path) {
  try {
    // A bare file name has no parent path, and then no folder is made.
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty() && !CreateDirectoryPath(folder.string())) throw std::runtime_error("Cannot create folder");
    // Opening with trunc is all that is needed: it creates the file or empties an existing one.
    // Both failures are thrown to reach the single report below.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("Cannot open the file");
    return true;
  } catch (const std::exception& e) {
    ReportException("Cannot create empty file: " + path, &e);
    return false;
  }
}

}  // namespace qv
