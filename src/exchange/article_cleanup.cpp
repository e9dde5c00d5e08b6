// The clean-up of encyclopedia articles.
#include "exchange/article_cleanup.h"

#include "foundation/code_filters.h"
#include "foundation/html_text.h"

namespace qv {

namespace {

// Every range from the opener to the next closer goes (any case).
void CutAll(std::string& html, std::string_view opener, std::string_view closer) {
  std::string removed;
  CutBetween(html, removed, opener, closer, "", true, false);
}

// The site address goes in front of every value of the attribute that begins with one
// of the prefixes (the value quoted or not).
void MakeAbsolute(std::string& html, std::string_view attribute, std::initializer_list<std::string_view> prefixes) {
  std::string out;
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = FindTextFrom(html, std::string(attribute) + "=", from);
    if (at == std::string::npos) break;
    std::size_t value = at + attribute.size() + 1;
    if (value < html.size() && (html[value] == '"' || html[value] == '\'')) ++value;
    out.append(html, from, value - from);
    for (std::string_view prefix : prefixes)
      if (html.compare(value, prefix.size(), prefix) == 0) {
        out.append(kEncyclopediaSite);
        break;
      }
    from = value;
  }
  out.append(html, from, std::string::npos);
  html.swap(out);
}

}  // namespace

std::string CleanWikipediaArticleHTML(std::string_view article) {
  std::string html(article);
  const std::size_t first = FindTextFrom(html, "<H1");
  if (first != std::string::npos) html.erase(0, first);
  CutAll(html, "<DIV id=contentSub>(Redirected from ", "</DIV>");
  CutAll(html, "<DIV id=jump-to-nav>", "</DIV>");
  MakeAbsolute(html, "href", {"/wiki/", "/w/index.php?title"});
  MakeAbsolute(html, "src", {"/math/", "/skins-"});
  CutAll(html, "<H3 id=siteSub>", "</H3>");
  CutAll(html, "<DIV class=editsection", "</DIV>");
  CutAll(html, "<SPAN class=editsection", "</SPAN>");
  CutAll(html, "<TABLE class=toc ", "</TABLE>");
  CutAll(html, "<TABLE id=toc ", "</TABLE>");
  CutAll(html, "<DIV id=toctitle>", "</TABLE>");
  const std::size_t footer = FindTextFrom(html, "<DIV class=printfooter>Retrieved from");
  if (footer != std::string::npos) html.erase(footer);
  std::string heading;
  constexpr std::string_view kOpener = "<H1 class=firstHeading>", kCloser = "</H1>";
  if (CutBetween(html, heading, kOpener, kCloser, "", false, false) &&
      heading.size() >= kOpener.size() + kCloser.size())
    heading = heading.substr(kOpener.size(), heading.size() - kOpener.size() - kCloser.size());
  THtmlFilterOptions options;
  options.letters = "BYISCP";
  return "<b><font size=\"5\">" + heading + "</font></b><p><p>" + FilterHTMLCode(html, options);
}

}  // namespace qv
