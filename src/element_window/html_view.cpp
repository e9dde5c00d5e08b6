// The HTML view's text outside the engine (see html_view.h).
#include "element_window/html_view.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "foundation/code_filters.h"
#include "foundation/cp1252.h"
#include "foundation/reporting.h"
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

// The source of the document's first picture tag (from "<img " to the next ">"), and
// where the tag lies; `close` stays at `open` when there is none.
std::string FirstPicture(const std::string& html, std::size_t& open, std::size_t& close) {
  const std::string upper = UpperCase(html);
  open = close = 0;
  const std::size_t at0 = upper.find("<IMG ");
  if (at0 == std::string::npos) return {};
  const std::size_t end0 = html.find('>', at0);
  if (end0 == std::string::npos) return {};
  open = at0;
  close = end0;
  std::size_t at = upper.find("SRC=", open);
  if (at == std::string::npos || at >= close) return {};
  at += 4;
  const char quote = html[at] == '"' || html[at] == '\'' ? html[at] : '\0';
  if (quote != '\0') ++at;
  std::size_t end = at;
  while (end < close && (quote != '\0' ? html[end] != quote : html[end] != ' ')) ++end;
  return html.substr(at, end - at);
}

// The mark that names the document's first picture, as MarkedDocumentText writes it; ""
// when it has none.
std::u16string PictureMark(std::string_view document) {
  std::size_t open = 0, close = 0;
  const std::string source = FirstPicture(Cp1252ToUtf8(document), open, close);
  if (close == open) return {};
  return Utf8ToWide(HtmlToTextUtf8("[img " + source + "]"));
}

// Every opening tag of the name, with attributes or without, becomes "[name]" and every
// end tag "[/name]" (any letter case): a mark whose opening tag carries a class keeps its
// pair, which UnmarkedText takes out together.
void MarkTags(std::string& html, std::string_view name) {
  const std::string upper = UpperCase(html);
  const std::string open = "<" + UpperCase(name);
  const std::string close = "</" + UpperCase(name);
  const auto endsName = [&](std::size_t at) {
    return at < upper.size() && (upper[at] == '>' || upper[at] == ' ' || upper[at] == '\t' || upper[at] == '\r' ||
                                 upper[at] == '\n' || upper[at] == '/');
  };
  std::string marked;
  marked.reserve(html.size());
  std::size_t from = 0;
  for (std::size_t at = upper.find('<'); at != std::string::npos; at = upper.find('<', at + 1)) {
    const bool closing = upper.compare(at, close.size(), close) == 0 && endsName(at + close.size());
    const bool opening = !closing && upper.compare(at, open.size(), open) == 0 && endsName(at + open.size());
    if (!closing && !opening) continue;
    const std::size_t end = upper.find('>', at);
    if (end == std::string::npos) break;
    marked.append(html, from, at - from);
    marked += (closing ? "[/" : "[") + std::string(name) + "]";
    from = end + 1;
    at = end;
  }
  marked.append(html, from, std::string::npos);
  html = std::move(marked);
}

}  // namespace

std::u16string FollowPictureMark(const std::u16string& name, std::string_view before, std::string_view after) {
  const std::u16string was = PictureMark(before);
  const std::u16string now = PictureMark(after);
  if (was.empty() || now.empty() || was == now) return name;
  const std::size_t at = name.find(was);
  if (at == std::u16string::npos) return name;
  std::u16string followed = name;
  followed.replace(at, was.size(), now);
  return followed;
}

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

std::u16string MarkedDocumentText(std::string_view bodyHtml) {
  std::string html = Cp1252ToUtf8(bodyHtml);
  MarkTags(html, "sub");
  MarkTags(html, "sup");
  // The first picture: its tag becomes its source between marks.
  std::size_t open = 0, close = 0;
  const std::string source = FirstPicture(html, open, close);
  if (close > open) html.replace(open, close + 1 - open, "[img " + source + "]");
  // Each line the view's editing starts (a block, "<div>") and each paragraph stands on a
  // line of its own, as the plain text shows it (the plain text's own line ends).
  return Utf8ToWide(HtmlToTextUtf8(html));
}

std::u16string UnmarkedText(std::u16string_view marked) {
  std::u16string text(marked);
  for (const std::u16string_view mark : {u"[sub]", u"[/sub]", u"[sup]", u"[/sup]"})
    for (std::size_t at = text.find(mark); at != std::u16string::npos; at = text.find(mark, at)) text.erase(at, mark.size());
  for (std::size_t at = text.find(u"[img "); at != std::u16string::npos; at = text.find(u"[img ", at)) {
    const std::size_t end = text.find(u']', at);
    if (end == std::u16string::npos) break;
    text.erase(at, end + 1 - at);
  }
  std::size_t end = text.size();
  while (end > 0 && (text[end - 1] == u' ' || text[end - 1] == u'\r' || text[end - 1] == u'\n')) --end;
  text.resize(end);
  return text;
}

// ---- Waiting for a document ---------------------------------------------------------------

namespace {

int gLoadWaits = 0;
int gScriptWaits = 0;  // waits for a script's answer or for a window's painting
std::vector<std::function<void()>>& Held() {
  static std::vector<std::function<void()>> held;
  return held;
}

// Once no wait is left, the held messages are posted again in their order; what they
// post in turn waits behind them.
void PostHeldMessages() {
  if (gLoadWaits > 0 || gScriptWaits > 0) return;
  std::vector<std::function<void()>> held = std::exchange(Held(), {});
  for (const std::function<void()>& post : held) post();
}

}  // namespace

THtmlLoadWatch& HtmlLoadWatch() {
  static THtmlLoadWatch watch;
  return watch;
}

THtmlLoadWait::THtmlLoadWait() {
  if (gLoadWaits == 0 && HtmlLoadWatch().displayed) displayed_ = HtmlLoadWatch().displayed();
  ++gLoadWaits;
}

THtmlLoadWait::~THtmlLoadWait() {
  if (--gLoadWaits > 0) return;
  try {
    PostHeldMessages();
    const THtmlLoadWatch& watch = HtmlLoadWatch();
    if (!watch.displayed) return;
    const std::int32_t now = watch.displayed();
    if (now == displayed_) return;
    const auto describe = [&watch](std::int32_t n) { return watch.describe ? watch.describe(n) : IntToStr(n); };
    ReportErrorWithLink("Element changed while loading HTML\r\nLoading: " + describe(displayed_) +
                            "\r\nChanged to: " + describe(now),
                        HelpPageAddress("html"));
  } catch (...) {
    // The end of a wait never throws: a report that failed has nothing left to tell.
  }
}

THtmlScriptWait::THtmlScriptWait() { ++gScriptWaits; }

THtmlScriptWait::~THtmlScriptWait() {
  --gScriptWaits;
  try {
    PostHeldMessages();
  } catch (...) {
    // The end of a wait never throws.
  }
}

bool HtmlLoadWaiting() { return gLoadWaits > 0; }

bool HoldPostedMessage(std::function<void()> post) {
  if (gLoadWaits == 0 && gScriptWaits == 0) return false;
  Held().push_back(std::move(post));
  return true;
}

}  // namespace qv
