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

}  // namespace qv
