#include "exchange/article_cleanup.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// An article page: the body under its heading is kept, the site's navigation, contents
// and edit links go, its site-relative addresses become absolute.
TEST(ArticleCleanup, AnEncyclopediaArticleKeepsItsBodyUnderItsTitle) {
  const std::string page =
      "<html><body><p>before the heading</p><h1 class=firstHeading>Cat</h1>"
      "<div id=contentSub>(Redirected from Kitty)</div><DIV id=jump-to-nav>Jump to navigation</DIV>"
      "<H3 id=siteSub>From Wikipedia, the free encyclopedia</H3>"
      "<p>The <a href=\"/wiki/Felis\">cat</a> and <a href=\"http://other.org/wiki/x\">more</a>"
      "<img src=\"/math/f.png\"><SPAN class=editsection>[edit]</SPAN></p>"
      "<TABLE id=toc class=x><tr><td>Contents</td></tr></TABLE>"
      "<script>track()</script><p>Body end</p>"
      "<DIV class=printfooter>Retrieved from somewhere</DIV><p>Categories</p></body></html>";
  const std::string cleaned = CleanWikipediaArticleHTML(page);
  EXPECT_EQ(cleaned.rfind("<b><font size=\"5\">Cat</font></b><p><p>", 0), 0u) << cleaned;
  for (const char* kept : {"https://en.wikipedia.org/wiki/Felis", "http://other.org/wiki/x",
                           "https://en.wikipedia.org/math/f.png", "Body end"})
    EXPECT_NE(cleaned.find(kept), std::string::npos) << kept << " in " << cleaned;
  for (const char* gone : {"before the heading", "Redirected", "Jump to", "From Wikipedia", "[edit]", "Contents",
                           "track()", "Retrieved", "Categories", "firstHeading"})
    EXPECT_EQ(cleaned.find(gone), std::string::npos) << gone << " in " << cleaned;
  // A page without the markers is filtered whole, under an empty heading.
  EXPECT_EQ(CleanWikipediaArticleHTML("").rfind("<b><font size=\"5\"></font></b><p><p>", 0), 0u);
}

}  // namespace
}  // namespace qv
