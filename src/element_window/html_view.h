// What the HTML view does to a document's text outside the engine: the search highlight
// spans it marks occurrences with and takes out again, and the text as it is saved.
#pragma once

#include <string>
#include <string_view>

namespace qv {

// One marked occurrence: the opening tag, the occurrence's HTML, the end marker.
inline constexpr std::string_view kHighlightOpening =
    "<span class=SearchHighlight style=\"color: black; background-color: yellow\">";
inline constexpr std::string_view kHighlightEnd = "</span><!--EndHighlight-->";
inline constexpr std::string_view kHighlightClass = "SearchHighlight";

// The text without its search highlights: each span from a highlight's opening tag (in
// any attribute quoting) to its end marker gives back the occurrence's HTML; opening
// tags left over are removed.
std::string StripHighlights(std::string_view html);

// The document's text as it is written to its file: highlights stripped, scripts and
// frames filtered out when something was pasted into it, then simplified. (A text left
// without any markup is stored as plain text by the caller.)
std::string HtmlTextToSave(std::string_view html, bool contentPasted);

}  // namespace qv
