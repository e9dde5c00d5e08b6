// The clean-up of an encyclopedia article's HTML: the article body without the site's
// navigation, edit-section and contents blocks, its site-relative addresses made
// absolute, filtered with the HTML filter, under its title in bold.
#pragma once

#include <string>
#include <string_view>

namespace qv {

// The encyclopedia's site address (put in front of its site-relative addresses) and the
// prefix of its article addresses.
inline constexpr std::string_view kEncyclopediaSite = "https://en.wikipedia.org";
inline constexpr std::string_view kEncyclopediaArticlePrefix = "https://en.wikipedia.org/wiki/";
// What an article page's text carries.
inline constexpr std::string_view kEncyclopediaMark = "Wikipedia, the free encyclopedia";

// The cleaned article: "<b><font size="5">" + its heading + "</font></b><p><p>" + the
// rest filtered with the option letters "BYISCP". Markers are matched in any case.
std::string CleanWikipediaArticleHTML(std::string_view html);

// ---- Recognising saved articles ------------------------------------------------------------------

// The kinds of article the import knows: the encyclopedia's and the science news site's.
enum TImportableFormat : int { ifWiki = 0, ifNewScientist = 1 };
// The news site's address, as its article addresses hold it.
inline constexpr std::string_view kNewsSite = "newscientist.com";

// The address a saved page came from: its canonical link, else the address in the
// "saved from url" note browsers write; "" when it has neither.
std::string SavedPageAddress(std::string_view page);
// The kind of the page from its address and title; false when it is no article. A title
// that tells the browser was offline sets `offline`.
bool RecogniseArticle(const std::string& address, const std::string& title, TImportableFormat& kind, bool& offline);
// The page title without the site's name ("- Wikipedia" ..., "New Scientist" and its
// "Breaking News" words).
std::string CleanArticleTitle(const std::string& title);
// True when the page's text says the encyclopedia has no article of the title.
bool IsMissingArticle(const std::string& text, const std::string& title);
// The title an article address names (the part after the article prefix, "_" as blanks).
std::string TitleFromArticleAddress(const std::string& address);
// The news article's body: from its first "<H2", without scripts' fallbacks, pictures and
// blocks, filtered with the option letters "BYISCPT".
std::string CleanNewsArticleHTML(std::string_view html);
std::string CleanArticleHTML(std::string_view html, TImportableFormat kind);
// The news article's journal reference (without its markers); "" when it has none or it
// is 200 characters or longer.
std::string NewsJournalReference(std::string_view html);
// True when the article is about the reference text: the title holds it, it holds the
// title (plain or as an article address), or the body names it as a link's title. All in
// upper case; an empty reference text relates to nothing.
bool IsRelatedArticle(const std::string& reference, const std::string& title, std::string_view bodyHtml);

}  // namespace qv
