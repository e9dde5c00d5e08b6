// The HTML view's text outside the engine (see html_view.h).
#include "element_window/html_view.h"

#include "foundation/code_filters.h"
#include "foundation/html_text.h"
#include "foundation/strings.h"

namespace qv {

namespace {

// The start of the highlight's opening tag that ends before `before`; npos when none.
std::size_t HighlightTagBefore(const std::string& html, const std::string& upper, std::size_t before) {
  std::size_t at = before;
  while (at != std::string::npos && at > 0) {
    at = upper.rfind("<SPAN", at - 1);
    if (at == std::string::npos) return at;
    const std::size_t close = html.find('>', at);
    if (close != std::string::npos && close < before &&
        upper.substr(at, close - at).find(UpperCase(kHighlightClass)) != std::string::npos)
      return at;
  }
  return std::string::npos;
}

}  // namespace

std::string StripHighlights(std::string_view text) {
  std::string html(text);
  for (;;) {
    const std::size_t end = html.find(kHighlightEnd);
    if (end == std::string::npos) break;
    const std::string upper = UpperCase(html);
    const std::size_t open = HighlightTagBefore(html, upper, end);
    if (open == std::string::npos) {
      // A stray end marker: only the marker goes.
      html.erase(end, kHighlightEnd.size());
      continue;
    }
    const std::size_t content = html.find('>', open) + 1;
    html = html.substr(0, open) + html.substr(content, end - content) + html.substr(end + kHighlightEnd.size());
  }
  // Opening tags left without their end.
  for (;;) {
    const std::string upper = UpperCase(html);
    const std::size_t open = HighlightTagBefore(html, upper, html.size());
    if (open == std::string::npos) break;
    html.erase(open, html.find('>', open) + 1 - open);
  }
  return html;
}

std::string HtmlTextToSave(std::string_view text, bool contentPasted) {
  std::string html(text);
  if (UpperCase(html).find(UpperCase(kHighlightClass)) != std::string::npos) html = StripHighlights(html);
  if (contentPasted) html = FilterHTMLCode(html, THtmlFilterOptions{"SI"});
  PeelHtml(html);
  return html;
}

}  // namespace qv
