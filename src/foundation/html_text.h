// HTML text helpers for HTML held as 8-bit text (stored element texts, pages taken from
// browsers, imported mail): cutting ranges between markers, HTML to plain text, numeric
// character references, escaping, simplifying ("peeling") stored HTML, the highlight
// style classes, and HTML colour texts.
//
// Markers are matched by plain text search, not by parsing: a marker is any text, and a
// tag is whatever lies between "<" and the next ">". Case-insensitive means ASCII
// upper-casing of both sides. Every routine works in one or a few passes over its text,
// never reads past it and always ends.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/dates.h"

namespace qv {

// The markers of the reference block that the element window writes into HTML texts.
inline constexpr std::string_view kReferenceOpener = "<QuelvaronReference>";
inline constexpr std::string_view kReferenceCloser = "</QuelvaronReference>";

// 0-based position of `find` in `text` at or after `from`, ASCII case-insensitive unless
// `matchCase`; npos when absent or `find` is empty.
std::size_t FindTextFrom(std::string_view text, std::string_view find, std::size_t from = 0, bool matchCase = false);

// ---- Cutting between markers ------------------------------------------------------------

// Cuts the range from the opener to the next closer (both included, case-insensitive)
// out of the text, putting `insert` where it began; every cut range is appended to
// `removed`. With `repeat` every such range goes, each search going on after the last
// cut; with `toEnd` an opener without a closer is cut to the end of the text. A double
// blank left at a seam (when it is the text's first double blank) is reduced to one.
// Texts above 500,000 characters show a cancellable progress box. True when anything
// was cut.
bool CutBetween(std::string& text, std::string& removed, std::string_view opener, std::string_view closer,
                std::string_view insert, bool repeat, bool toEnd);
// Every range from an opener to the next closer goes.
bool RemoveTaggedText(std::string& text, std::string_view opener, std::string_view closer);
// The reference block goes.
bool RemoveReferenceTags(std::string& text);
// The first range from the opener to its matching closer, counting nested openers, goes;
// without a matching closer the text is returned unchanged.
std::string RemoveBetweenNested(std::string_view text, std::string_view opener, std::string_view nestedOpener,
                                std::string_view closer);
// RemoveBetweenNested while the text holds the opener and a pass removes something.
std::string RemoveAllBetween(std::string_view text, std::string_view opener, std::string_view nestedOpener,
                             std::string_view closer);
// Inside every range from a tag opener to the next tag closer (exact case), `find` is
// replaced by `replacement` (case-insensitive); the number of replacements.
int ReplaceWithinTags(std::string& text, std::string_view tagOpener, std::string_view tagCloser,
                      std::string_view find, std::string_view replacement);

// ---- HTML and plain text ------------------------------------------------------------------

// The character set a page declares in its head, by <meta charset="..."> or by
// <meta http-equiv="Content-Type" content="text/html; charset=...">, as written; empty
// when it declares none.
std::string HtmlDeclaredCharset(std::string_view html);
// A page's bytes read in the character set they are in: as UTF-8 when the whole page is
// valid UTF-8; else in the set the page declares (a windows-1250 page keeps its "č");
// else as Windows-1252.
std::u16string HtmlPageToWide(std::string_view html);
// True, with the page read into `wide`, when the page is not valid UTF-8 and declares a
// character set known here other than Windows-1252 (or Latin-1, read as it): the page
// that the program's readers would otherwise take as Windows-1252.
bool ReadInDeclaredCharset(std::string_view html, std::u16string& wide);

// Line break tags and the starts of paragraphs become line breaks, and so does the start
// or end of any other block (IsHtmlLineBlock) that does not stand at a line's start; a
// line break of the source within a text is a blank (within <pre> a line break); tags go, entities are decoded (numeric ones UTF-8 encoded when `utf8`), unknown "&...;"
// ranges go, line breaks trimmed. A page in a character set it declares is read in it
// (HtmlPageToWide).
std::string HtmlToPlainText(std::string_view html, bool utf8);
std::string HtmlToText(std::string_view html);
// True for the name (any case) of a block other than a paragraph whose start and end end
// a line in the HTML view: a division (a line typed with Enter), a list item, a table
// row, a heading, a rule and the like.
bool IsHtmlLineBlock(std::string_view name);
std::string HtmlToTextUtf8(std::string_view html);
// The plain text of HtmlToText with every letter kept, for a title or any other text
// that leaves the HTML: the HTML is read as UTF-8 when the whole of it is valid UTF-8,
// else in the character set it declares, else as Windows-1252, and its character references name letters of any script. The
// wide form reads a document held as wide text (as an HTML view gives it).
std::u16string HtmlToWideText(std::string_view html);
std::u16string HtmlToWideText(std::u16string_view html);
// The text of a page's <title> element (any letter case), read as HtmlToWideText reads,
// trimmed, its line breaks and runs of blanks as one blank; empty when the page has no
// title.
std::u16string HtmlPageTitle(std::string_view html);
// Every "&#number;" becomes the character of that decimal code; a number that cannot be
// read gives "?". The text is Windows-1252 (UTF-8 when `utf8` and the whole text is
// valid UTF-8); the result is Windows-1252, or UTF-8 when `utf8`.
std::string DecodeCharEntities(std::string_view text, bool utf8);
// Every "&#number;" or "&#xhex;" of a letter (a character from 160 up that XML can carry)
// becomes that character; references to markup and control characters and to no
// character stay as they are, so that the text is still the same HTML. The text is read
// as HtmlPageToWide reads it; the result is UTF-8.
std::string DecodeLetterReferencesUtf8(std::string_view html);
// "&" by "&amp;", then "<" by "&lt;", then ">" by "&gt;".
void HtmlEscape(std::string& text);
void HtmlEscapeWide(std::u16string& text);
// True when the text holds any of "&#", "<", ">", "&lt;", "&gt;", "&amp;", "&nbsp;"
// (exact case): a text without them is plain text, not an HTML document.
bool HasHtmlMarkup(std::string_view text);
// Characters below 128 are copied; every other one becomes "&#" + its decimal code + ";"
// (a pair of UTF-16 halves gives the code of the character they make).
std::string WideToHtmlEntities(std::u16string_view text);
// The plain text with "&", "<", ">" and double quotes escaped and line breaks as "<br>".
std::u16string EscapeHtmlText(std::u16string_view text);

// ---- Simplifying stored HTML ----------------------------------------------------------------

// The whole simplification before a text is stored; true when it changed the text.
bool PeelHtml(std::string& html);
// What a whole document's body holds, without the document around it (html, head and
// the body tags, case-insensitive); a text without a body tag comes back as it is.
std::string HtmlBodyContent(std::string_view html);
// An editable BODY tag becomes a plain one keeping only its direction.
bool NormalizeBodyTag(std::string& html);
// The fixed highlight styles become the stylesheet's class names.
bool ConvertFontsToClasses(std::string& html);
// Blanks, line breaks and whole tags taken off both ends.
std::string TrimHtmlEdges(std::string_view html);
// The tags at the start of the text, moved out of it.
std::string TakeLeadingTags(std::string& html);
// The common beginning of two texts, tags ignored; both texts lose what was compared.
std::string CommonLeadingText(std::string& a, std::string& b);
// "<img " + the SRC attribute of the first image tag + ">".
std::string ExtractImgTag(std::string_view html);

// ---- Colours -----------------------------------------------------------------------------------

// Six upper-case hexadecimal digits, red, green, blue. A system colour code cannot be
// written: std::out_of_range.
std::string ColorToHtmlHex(TColor color);
// Red from digits 1-2, green from 3-4, blue from 5-6; invalid digits: std::invalid_argument.
TColor HtmlHexToColor(std::string_view hex);

}  // namespace qv
