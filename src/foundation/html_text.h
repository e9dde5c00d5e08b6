// Small HTML text helpers: recognising markup, writing characters
// beyond ASCII as numeric character references, and showing a plain text as HTML.
#pragma once

#include <string>
#include <string_view>

namespace qv {

// True when the text holds any of "&#", "<", ">", "&lt;", "&gt;", "&amp;", "&nbsp;"
// (exact case): a text without them is plain text, not an HTML document.
bool HasHtmlMarkup(std::string_view text);
// Characters below 128 are copied; every other one becomes "&#" + its decimal code + ";"
// (a pair of UTF-16 halves gives the code of the character they make).
std::string WideToHtmlEntities(std::u16string_view text);
// The plain text with "&", "<", ">" and double quotes escaped and line breaks as "<br>".
std::u16string EscapeHtmlText(std::u16string_view text);

}  // namespace qv
