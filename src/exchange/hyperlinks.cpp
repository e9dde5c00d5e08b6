// The web links of the displayed element (see hyperlinks.h).
#include "exchange/hyperlinks.h"

#include <cctype>

#include "collection/database.h"
#include "foundation/html_text.h"
#include "foundation/reporting.h"
#include "registries/component_data.h"
#include "registries/component_texts.h"

namespace qv {

namespace {

// Finds link addresses by scanning the HTML text directly, without building a document tree.
// ListHyperlinks loads an element, passes the HTML of each chosen component to LinksOfHtml, and
// filters what comes back. LinksOfHtml cuts out each "a" tag and has HtmlTagAttribute read its
// "href".
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

bool HtmlTagAttribute(std::string_view tag, std::string_view name, std::string& value) {
  std::size_t from = 0, to = 0;
  return HtmlTagAttribute(tag, name, value, from, to);
}

// `from` and `to` are meaningful only when the result is true, since a rejected match has already
// moved `from`. For the tag text ` href="x.org"` the value is x.org, `from` is 1 and `to` is 13,
// just past the closing quote.
bool HtmlTagAttribute(std::string_view tag, std::string_view name, std::string& value, std::size_t& from,
                      std::size_t& to) {
  value.clear();
  std::size_t h = 0;
  while ((h = FindTextFrom(tag, name, h)) != std::string_view::npos) {
    // The blank before the name keeps "data-href" from passing as "href", so callers must pass the
    // tag with its leading blank.
    const bool starts = h > 0 && IsBlank(tag[h - 1]);
    from = h;
    std::size_t p = h + name.size();
    // Moving on before the checks lets a rejected match continue the search without finding itself
    // again.
    h = p;
    if (!starts) continue;
    while (p < tag.size() && IsBlank(tag[p])) ++p;
    if (p >= tag.size() || tag[p] != '=') continue;
    ++p;
    while (p < tag.size() && IsBlank(tag[p])) ++p;
    if (p < tag.size() && (tag[p] == '"' || tag[p] == '\'')) {
      const std::size_t end = tag.find(tag[p], p + 1);
      // Without a closing quote the value runs to the end of the tag.
      value = std::string(tag.substr(p + 1, (end == std::string_view::npos ? tag.size() : end) - p - 1));
      to = end == std::string_view::npos ? tag.size() : end + 1;
      return true;
    }
    std::size_t end = p;
    while (end < tag.size() && !IsBlank(tag[end]) && tag[end] != '>') ++end;
    value = std::string(tag.substr(p, end - p));
    to = end;
    return true;
  }
  return false;
}

std::vector<std::string> LinksOfHtml(std::string_view html) {
  std::vector<std::string> links;
  std::size_t at = 0;
  while ((at = FindTextFrom(html, "<a", at)) != std::string_view::npos) {
    const std::size_t name = at + 2;
    at = name;
    // A blank must follow "<a", which rules out tags such as "<abbr".
    if (name >= html.size() || !IsBlank(html[name])) continue;
    const std::size_t close = html.find('>', name);
    const std::string_view tag = html.substr(name, close == std::string_view::npos ? html.size() - name : close - name);
    std::string value;
    if (HtmlTagAttribute(tag, "href", value)) {
      // Erasing the four characters after the "&" turns "a&amp;b" into "a&b".
      for (std::size_t amp; (amp = value.find("&amp;")) != std::string::npos;) value.erase(amp + 1, 4);
      links.push_back(value);
    }
    if (close == std::string_view::npos) break;
    at = close;
  }
  return links;
}

std::vector<std::string> ListHyperlinks(TDatabase& db, std::int32_t element, int component) {
  std::vector<std::string> result;
  try {
    TComponentData data(db);
    TDisposeOnExit dispose(data);
    if (element <= 0 || !data.LoadElement(element)) return result;
    // A component number beyond the element's count gives an empty list.
    const int first = component == 0 ? 1 : component;
    const int last = component == 0 ? data.ComponentCount() : component;
    for (int k = first; k <= last && k <= data.ComponentCount(); ++k) {
      if (data.GetComponentType(k) != ctHTML) continue;
      for (std::string& link : LinksOfHtml(GetComponentHTML(data, k)))
        if (!link.empty() && link.find("QuelvaronElementNo=") == std::string::npos) result.push_back(std::move(link));
    }
  } catch (const std::exception& e) {
    // Links gathered before the failure are still returned.
    ReportException("Cannot collect the list of HTML links", &e);
  }
  return result;
}

}  // namespace qv
