// The clean-up of encyclopedia articles.
#include "exchange/article_cleanup.h"

#include "foundation/code_filters.h"
#include "foundation/html_text.h"
#include "foundation/strings.h"

namespace qv {

namespace {

// Every range from the opener to the next closer goes (any case).
void CutAll(std::string& html, std::string_view opener, std::string_view closer) {
  // `removed` receives the text that was cut and is dropped here; CleanWikipediaArticleHTML calls
  // the same function to keep its heading.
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
    // The value itself is not copied yet; it goes out with the next round's piece or with the tail
    // after the loop.
    from = value;
  }
  out.append(html, from, std::string::npos);
  html.swap(out);
}

// The article from the first tag that begins with `opener` on (any case); the whole
// page when there is none.
std::string FromFirst(std::string_view article, std::string_view opener) {
  const std::size_t first = FindTextFrom(article, opener);
  // The test for npos is needed because substr throws when it is given a start beyond the end.
  return std::string(first == std::string::npos ? article : article.substr(first));
}

}  // namespace

std::string CleanWikipediaArticleHTML(std::string_view article) {
  std::string html = FromFirst(article, "<H1");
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
  // Everything from the print footer to the end of the page goes, not just the footer's own block.
  const std::size_t footer = FindTextFrom(html, "<DIV class=printfooter>Retrieved from");
  if (footer != std::string::npos) html.erase(footer);
  std::string heading;
  constexpr std::string_view kOpener = "<H1 class=firstHeading>", kCloser = "</H1>";
  // The cut text still has its markers, 23 and 5 characters long, and they are taken off here: of
  // "<H1 class=firstHeading>Cat</H1>", 31 characters, the 3 from position 23 remain, "Cat". The
  // size test keeps the subtraction from wrapping below zero. This must come before the filtering,
  // as the heading is put back in front of the filtered rest.
  if (CutBetween(html, heading, kOpener, kCloser, "", false, false) &&
      heading.size() >= kOpener.size() + kCloser.size())
    heading = heading.substr(kOpener.size(), heading.size() - kOpener.size() - kCloser.size());
  THtmlFilterOptions options;
  options.letters = "BYISCP";
  return "<b><font size=\"5\">" + heading + "</font></b><p><p>" + FilterHTMLCode(html, options);
}

namespace {

// The value of the attribute in the tag that begins at `at` ("" when the tag has none).
std::string AttributeValue(std::string_view page, std::size_t at, std::string_view attribute) {
  const std::size_t end = page.find('>', at);
  // The copy ends before the tag's ">", or at the end of the page when the tag is not closed, so
  // an attribute of a later tag can't be found by mistake.
  const std::string tag(page.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
  const std::size_t name = FindTextFrom(tag, std::string(attribute) + "=");
  if (name == std::string::npos) return {};
  std::size_t value = name + attribute.size() + 1;
  // A blank stands for "no quote": an unquoted value then ends at the next blank or at the end of
  // the tag, a quoted one at the same quote that opened it.
  char quote = ' ';
  if (value < tag.size() && (tag[value] == '"' || tag[value] == '\'')) quote = tag[value++];
  std::size_t stop = value;
  while (stop < tag.size() && tag[stop] != quote && !(quote == ' ' && tag[stop] == '>')) ++stop;
  return Trim(tag.substr(value, stop - value));
}

}  // namespace

std::string SavedPageAddress(std::string_view page) {
  for (std::size_t at = FindTextFrom(page, "<link"); at != std::string::npos; at = FindTextFrom(page, "<link", at + 5))
    if (SameText(AttributeValue(page, at, "rel"), "canonical")) {
      std::string address = AttributeValue(page, at, "href");
      // A canonical link with an empty or absent href does not end the search; later links and
      // then the browser's note are still tried.
      if (!address.empty()) return address;
    }
  // <!-- saved from url=(0042)https://... -->
  const std::size_t saved = FindTextFrom(page, "saved from url=");
  if (saved == std::string::npos) return {};
  // 15 is the length of "saved from url=". The bracketed number that may follow, such as "(0042)",
  // is skipped without being read; a bracket that never closes gives "".
  std::size_t from = saved + 15;
  if (from < page.size() && page[from] == '(') {
    const std::size_t close = page.find(')', from);
    if (close == std::string_view::npos) return {};
    from = close + 1;
  }
  std::size_t end = from;
  while (end < page.size() && page[end] != ' ' && page[end] != '-' && page[end] != '\r' && page[end] != '\n') ++end;
  return std::string(page.substr(from, end - from));
}

// `kind` is written only when the result is true, and `offline` is only ever set to true, so the
// caller must clear it before the call. The comparisons are case-sensitive.
bool RecogniseArticle(const std::string& address, const std::string& title, TImportableFormat& kind, bool& offline) {
  if (title.find("Web page unavailable while offline") != std::string::npos) {
    offline = true;
    return false;
  }
  // The address and the title must both agree; addresses with an "&action=" parameter and the
  // "Special:" pages are not taken as articles.
  if (address.find(kEncyclopediaArticlePrefix) != std::string::npos && address.find("&action=") == std::string::npos &&
      address.find("/wiki/Special:") == std::string::npos && title.find("Wikipedia") != std::string::npos) {
    kind = ifWiki;
    return true;
  }
  if (title.find("New Scientist") != std::string::npos && address.find(kNewsSite) != std::string::npos) {
    kind = ifNewScientist;
    return true;
  }
  return false;
}

std::string CleanArticleTitle(const std::string& title) {
  std::string t = title;
  if (const std::size_t at = t.find("- Wikipedia"); at != std::string::npos) {
    // Erasing starts one character early to take the blank before the hyphen too: in "Cat -
    // Wikipedia" the mark is at 4, the cut begins at 3 and "Cat" remains.
    t.erase(at > 0 ? at - 1 : 0);
  } else if (const std::size_t news = t.find("New Scientist"); news != std::string::npos) {
    // 14 is the 13 characters of "New Scientist" and the one after it.
    t.erase(news, std::min<std::size_t>(14, t.size() - news));
    // The longest wording goes first; were "Breaking News - " replaced before it, the leading "- "
    // would be left in the title.
    for (const char* words : {"- Breaking News - ", "Breaking News - ", "Breaking News "}) ReplaceAll(t, words, "");
  }
  return Trim(t);
}

bool IsMissingArticle(const std::string& text, const std::string& title) {
  // One of these phrases is enough. The title goes into them as it is given, and case counts.
  for (const std::string& sign : {"We don't have an article called \"" + title, "Start the " + title + " article",
                                  "Start the " + title + " page", "Search for " + title + " in existing articles",
                                  "Look for " + title + " in Wiktionary"})
    if (text.find(sign) != std::string::npos) return true;
  return false;
}

std::string TitleFromArticleAddress(const std::string& address) {
  const std::size_t at = address.find(kEncyclopediaArticlePrefix);
  // An address without the prefix gives an empty title. Only underscores are changed afterwards,
  // so "Solar_System" becomes "Solar System" while percent escapes stay.
  std::string title = at == std::string::npos ? std::string() : address.substr(at + kEncyclopediaArticlePrefix.size());
  ReplaceAll(title, "_", " ");
  return title;
}

std::string CleanNewsArticleHTML(std::string_view article) {
  std::string html = FromFirst(article, "<H2");
  CutAll(html, "<NOSCRIPT", "</NOSCRIPT>");
  CutAll(html, "<IMG", ">");
  CutAll(html, "<DIV", "</DIV>");
  THtmlFilterOptions options;
  options.letters = "BYISCPT";
  return FilterHTMLCode(html, options);
}

std::string CleanArticleHTML(std::string_view html, TImportableFormat kind) {
  // Any kind other than ifNewScientist gets the encyclopedia's clean-up.
  return kind == ifNewScientist ? CleanNewsArticleHTML(html) : CleanWikipediaArticleHTML(html);
}

std::string NewsJournalReference(std::string_view html) {
  constexpr std::string_view kOpener = "Journal reference: ", kCloser = "</P>";
  const std::size_t at = FindTextFrom(html, kOpener);
  if (at == std::string::npos) return {};
  // The search starts behind the opener, so a paragraph end before the reference is not taken for
  // its closer.
  const std::size_t end = FindTextFrom(html, kCloser, at + kOpener.size());
  if (end == std::string::npos) return {};
  // The limit counts both markers, 19 and 4 characters, so the longest reference returned has 176.
  if (end + kCloser.size() - at >= 200) return {};
  return std::string(html.substr(at + kOpener.size(), end - at - kOpener.size()));
}

bool IsRelatedArticle(const std::string& reference, const std::string& title, std::string_view bodyHtml) {
  const std::string ref = UpperCase(Trim(reference));
  // An empty text is found in every string, so without this test a blank reference would relate to
  // every article; the test of `t` below guards against an empty title in the same way.
  if (ref.empty()) return false;
  const std::string t = UpperCase(title);
  // Article addresses write blanks as underscores: the title "Solar System" must also match a
  // reference that ends in "wiki/Solar_System".
  std::string underscored = t;
  ReplaceAll(underscored, " ", "_");
  if (t.find(ref) != std::string::npos) return true;
  if (!t.empty() && (ref.find("WIKI/" + t) != std::string::npos || ref.find("WIKI/" + underscored) != std::string::npos ||
                     ref.find(t) != std::string::npos))
    return true;
  // No closing quote is asked for, so a link title that merely begins with the reference counts as
  // well.
  return UpperCase(bodyHtml).find("TITLE=\"" + ref) != std::string::npos;
}

}  // namespace qv
