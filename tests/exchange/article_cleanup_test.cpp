/*
 * Feeds short literal pages, addresses and titles to the article cleanup functions and checks what
 * comes back. The tests use no fixture: each calls free functions directly on its own inputs, so
 * none depends on another having run. Cleaned pages are probed fragment by fragment with find,
 * which leaves the markup in between free to change, while addresses, titles and journal
 * references are compared exactly.
 */
#include "exchange/article_cleanup.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// An article page: the body under its heading is kept, the site's navigation, contents
// and edit links go, its site-relative addresses become absolute.
TEST(ArticleCleanup, AnEncyclopediaArticleKeepsItsBodyUnderItsTitle) {
  // Tags come in both cases and attributes both quoted and bare, so the markers must be found in
  // either form.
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
  // rfind with position 0 can match only at the very start, so this is a prefix test: the heading
  // is rebuilt in a font tag and its class is lost.
  EXPECT_EQ(cleaned.rfind("<b><font size=\"5\">Cat</font></b><p><p>", 0), 0u) << cleaned;
  // "/wiki/Felis" gains the site's host while the other.org link stays as it was. "Body end"
  // follows the contents table and the script, so each removal has to stop at its own closing tag.
  for (const char* kept : {"https://en.wikipedia.org/wiki/Felis", "http://other.org/wiki/x",
                           "https://en.wikipedia.org/math/f.png", "Body end"})
    EXPECT_NE(cleaned.find(kept), std::string::npos) << kept << " in " << cleaned;
  // "Categories" stands after the footer's closing tag, so the cut runs from the footer to the end
  // of the page.
  for (const char* gone : {"before the heading", "Redirected", "Jump to", "From Wikipedia", "[edit]", "Contents",
                           "track()", "Retrieved", "Categories", "firstHeading"})
    EXPECT_EQ(cleaned.find(gone), std::string::npos) << gone << " in " << cleaned;
  // A page without the markers is filtered whole, under an empty heading.
  EXPECT_EQ(CleanWikipediaArticleHTML("").rfind("<b><font size=\"5\"></font></b><p><p>", 0), 0u);
}

// Saved pages name their address in a canonical link or in the browser's "saved from"
// note; the address and the title tell the article's kind.
TEST(ArticleCleanup, SavedPagesAreRecognisedByAddressAndTitle) {
  EXPECT_EQ(SavedPageAddress("<head><LINK REL=\"canonical\" HREF=\"https://en.wikipedia.org/wiki/Cat\"></head>"),
            "https://en.wikipedia.org/wiki/Cat");
  EXPECT_EQ(SavedPageAddress("<!-- saved from url=(0035)https://en.wikipedia.org/wiki/Dog -->"),
            "https://en.wikipedia.org/wiki/Dog");
  // An href alone is not enough: a stylesheet link gives no address, and the result is empty.
  EXPECT_EQ(SavedPageAddress("<link rel=stylesheet href=a.css><p>no address"), "");
  // Address and title must agree: the Cat address fails with the bare title "Cat", and a New
  // Scientist title fails at example.org.
  struct Case {
    const char* address;
    const char* title;
    bool article;
    TImportableFormat kind;
    bool offline;
  } cases[] = {
      {"https://en.wikipedia.org/wiki/Cat", "Cat - Wikipedia", true, ifWiki, false},
      {"https://en.wikipedia.org/wiki/Special:Search", "Search - Wikipedia", false, ifWiki, false},
      {"https://en.wikipedia.org/wiki/Cat&action=edit", "Editing Cat - Wikipedia", false, ifWiki, false},
      {"https://en.wikipedia.org/wiki/Cat", "Cat", false, ifWiki, false},
      {"https://www.newscientist.com/article/1", "Comets - New Scientist", true, ifNewScientist, false},
      {"https://example.org/", "Comets - New Scientist", false, ifWiki, false},
      {"", "Web page unavailable while offline", false, ifWiki, true},
  };
  for (const Case& c : cases) {
    // Both are output arguments, set afresh for each row so that no result carries over from the
    // row before.
    TImportableFormat kind = ifWiki;
    bool offline = false;
    EXPECT_EQ(RecogniseArticle(c.address, c.title, kind, offline), c.article) << c.address << " " << c.title;
    // For a rejected page the kind in the table is only a filler and is not compared.
    if (c.article) { EXPECT_EQ(kind, c.kind) << c.title; }
    EXPECT_EQ(offline, c.offline) << c.title;
  }
}

TEST(ArticleCleanup, TitlesLoseTheSitesName) {
  const std::pair<const char*, const char*> cases[] = {
      {"Baltic Sea - Wikipedia, the free encyclopedia", "Baltic Sea"},
      {"New Scientist Breaking News - Comets collide", "Comets collide"},
      {"Plain title", "Plain title"},
  };
  for (const auto& [title, cleaned] : cases) EXPECT_EQ(CleanArticleTitle(title), cleaned) << title;
  // The title is the last part of the path, with underscores turned into spaces.
  EXPECT_EQ(TitleFromArticleAddress("https://en.wikipedia.org/wiki/Baltic_Sea"), "Baltic Sea");
  EXPECT_TRUE(IsMissingArticle("Wikipedia does not have an article... Start the Zorbl article", "Zorbl"));
  EXPECT_FALSE(IsMissingArticle("Zorbl is a word", "Zorbl"));
}

// An article is about the element when either names the other; an empty reference text
// relates to nothing.
TEST(ArticleCleanup, RelatedArticlesNameTheElement) {
  // Case is ignored, so "sea" matches "Baltic Sea". In the body a link's title attribute counts,
  // but the same word in plain text does not.
  struct Case {
    const char* reference;
    const char* title;
    const char* body;
    bool related;
  } cases[] = {
      {"sea", "Baltic Sea", "", true},
      {"see http://en.wikipedia.org/wiki/Baltic_Sea", "Baltic Sea", "", true},
      {"the baltic sea is shallow", "Baltic Sea", "", true},
      {"amber", "Baltic Sea", "<a title=\"Amber road\">x</a>", true},
      {"amber", "Baltic Sea", "<p>amber</p>", false},
      {"", "Baltic Sea", "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsRelatedArticle(c.reference, c.title, c.body), c.related) << c.reference;
}

TEST(ArticleCleanup, NewsArticlesKeepTheirTextAndShortJournalReference) {
  const std::string page = "<p>menu</p><H2>Comets</H2><NOSCRIPT>no script</NOSCRIPT><IMG src=a.gif><p>Ice</p>"
                           "<DIV>advert</DIV><P>Journal reference: Nature, vol 1</P>";
  const std::string cleaned = CleanNewsArticleHTML(page);
  for (const char* gone : {"menu", "no script", "a.gif", "advert"})
    EXPECT_EQ(cleaned.find(gone), std::string::npos) << gone << " in " << cleaned;
  EXPECT_NE(cleaned.find("Ice"), std::string::npos) << cleaned;
  EXPECT_EQ(NewsJournalReference(page), "Nature, vol 1");
  // An overlong reference is dropped whole, not shortened: 13 characters pass above, 200 give an
  // empty string.
  EXPECT_EQ(NewsJournalReference("Journal reference: " + std::string(200, 'x') + "</P>"), "");
}

}  // namespace
}  // namespace qv
