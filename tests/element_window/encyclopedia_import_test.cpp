// Saved encyclopedia and news pages imported as topics: the article about the displayed
// element becomes its child, others go where new articles go, a missing article offers a
// search, and pages that are no articles are passed over.
#include "element_window/encyclopedia_import.h"

#include <gtest/gtest.h>

#include <fstream>

#include "element_window/element_window_fixture.h"
#include "exchange/category_hook.h"
#include "foundation/html_text.h"
#include "foundation/strings.h"
#include "registries/component_texts.h"
#include "scheduling/priority_queue.h"

namespace qv::test {
namespace {

// Each test writes pages into the home folder, queues the replies for the boxes the import will
// show, runs ImportArticleFiles, and then checks the ids returned, the stored elements and the
// texts of the boxes.
class EncyclopediaImport : public ElementWindowTest {
 public:
  // Title, address and body go into the markup as given, without escaping, so a double quote in
  // the address would end the href early. The stream is a temporary that closes at the end of its
  // statement, so the page is completely written before its path is returned.
  std::string Page(const std::string& name, const std::string& address, const std::string& title,
                   const std::string& body) {
    const std::string file = home.File(name);
    std::ofstream(file, std::ios::binary) << "<html><head><title>" << title << "</title><link rel=\"canonical\" href=\""
                                          << address << "\"></head><body>" << body << "</body></html>";
    return file;
  }
  // Gives an empty string when the element cannot be loaded, so a check that some text is absent
  // proves something only beside one that finds text in the same HTML.
  std::string StoredHtml(std::int32_t n) {
    TComponentData data(db);
    TDisposeOnExit dispose(data);
    if (!data.LoadElement(n)) return {};
    return GetComponentHTML(data, 1);
  }
};

TEST_F(EncyclopediaImport, ArticlesBecomeTopicsWithTheirReference) {
  // Priorities are places in the priority queue: enough elements make them fine-grained.
  for (int i = 0; i < 200; ++i) Memorize(AddTopic());
  const std::int32_t present = AddItem(u"Baltic amber");
  Memorize(present);
  // Read before the import, because new elements entering the queue can shift the places of those
  // already there.
  const double presentPriority = GetPriority(present);
  // One page for each outcome: an article matching the present element, an article on another
  // subject, a page that is no article, and an encyclopedia page whose article is missing.
  const std::vector<std::string> files = {
      Page("amber.htm", "https://en.wikipedia.org/wiki/Baltic_amber", "Baltic amber - Wikipedia",
           "<h1 class=firstHeading>Baltic amber</h1><DIV class=editsection>[edit]</DIV><p>Fossil resin.</p>"),
      Page("comets.htm", "https://www.newscientist.com/article/1", "New Scientist Breaking News - Comets collide",
           "<H2>Comets collide</H2><p>Ice and dust.</p><P>Journal reference: Nature 1</P>"),
      Page("recipe.htm", "https://example.org/pie", "Apple pie", "<p>Bake it.</p>"),
      Page("zorbl.htm", "https://en.wikipedia.org/wiki/Zorbl", "Zorbl - Wikipedia",
           "<p>Wikipedia does not have an article with this exact name. Start the Zorbl article.</p>"),
  };
  TArticleContext context;
  context.present = present;
  context.referenceText = "Baltic amber";
  context.caption = "Baltic amber";
  context.appendParent = CurrentCategoryHook(db);
  // Replies are used in order: 'I' for the amber page and 'L' for the comets page. The recipe and
  // Zorbl pages lead to no element.
  boxes.choices = {'I', 'L'};
  boxes.answers = {idYes, idNo};  // child of the present element: Yes; search for the missing one: No
  const std::vector<std::int32_t> made = ImportArticleFiles(db, files, context);
  // Must stop the test on failure, since made[0] and made[1] are read below.
  ASSERT_EQ(made.size(), 2u);

  const std::int32_t amber = made[0];
  EXPECT_EQ(db.GetParent(amber), present);
  EXPECT_EQ(db.GetTitleText(amber), u"Baltic amber");
  // A child's priority follows from its parent's: a present priority of 20 would give 0.55 * 20 +
  // 1 = 12. The tolerance is needed because a priority is only a place in the queue.
  EXPECT_NEAR(GetPriority(amber), 0.55 * presentPriority + 1, 1.0);
  const std::string html = StoredHtml(amber);
  for (const char* part : {"<b><font size=\"5\">Baltic amber</font></b>", "Fossil resin.", "#Source: Wikipedia",
                           "https://en.wikipedia.org/wiki/Baltic_amber", "#ffb0ff"})
    EXPECT_NE(html.find(part), std::string::npos) << part << " in " << html;
  EXPECT_EQ(html.find("[edit]"), std::string::npos) << html;

  const std::int32_t comets = made[1];
  EXPECT_EQ(db.GetParent(comets), context.appendParent);
  // No parent priority enters here; 56 is what the formula above yields for 100.
  EXPECT_NEAR(GetPriority(comets), 56, 1.0);
  // The journal reference from the end of the article body is carried into the source line, after
  // the site's name.
  EXPECT_NE(StoredHtml(comets).find("#Source: New Scientist: Nature 1"), std::string::npos) << StoredHtml(comets);
  TItemInfo record = Record(comets);
  EXPECT_EQ(record.Status, esMemorized);
  // The first review falls due tomorrow: a last repetition today with an interval of 1 meets this.
  EXPECT_EQ(record.LastRepetition + record.Interval, db.Today() + 1);

  // The missing article offered a search, which was declined.
  bool offered = false;
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  // Any box shown may be the one that matches.
  for (const std::string& text : boxes.Texts())
    offered = offered || text.rfind("The article does not exist yet\r\nTitle: \"Zorbl\"", 0) == 0;
  EXPECT_TRUE(offered);
}

// Articles in any script keep every letter of their titles: in the choice offered, the
// element's title and the reference block (as character references).
TEST_F(EncyclopediaImport, TitlesKeepEveryLetter) {
  // The first title is split into two literals because a hex escape takes in every hex digit that
  // follows: the "ec" of "eck" would otherwise join \x98. The emoji lies beyond the 16-bit range
  // and needs two UTF-16 units, so it shows whether pairs stay together.
  struct Case {
    std::string name, title;  // the page's title (UTF-8) before " - Wikipedia"
  } cases[] = {
      {"cz.htm", "\xC5\x98" "eck\xC3\xA1 abeceda"},
      {"el.htm", "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC"},
      {"uk.htm", "\xD0\x9A\xD0\xB8\xD1\x97\xD0\xB2"},
      {"vi.htm", "Ti\xE1\xBA\xBFng Vi\xE1\xBB\x87t"},
      {"emoji.htm", "\xF0\x9F\x98\x80 Smile"},
  };
  TArticleContext context;
  context.appendParent = CurrentCategoryHook(db);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    const std::string file = Page(c.name, "https://en.wikipedia.org/wiki/X", c.title + " - Wikipedia",
                                  "<p>" + c.title + " text.</p>");
    // One file per round uses one reply, so the queue is set afresh each time.
    boxes.choices = {'L'};
    const std::vector<std::int32_t> made = ImportArticleFiles(db, {file}, context);
    ASSERT_EQ(made.size(), 1u) << boxes.LastText();
    // The boxes of earlier rounds are still recorded, so only the last choice text belongs to this
    // title.
    EXPECT_EQ(boxes.Texts("Choices").back(), c.title);
    EXPECT_EQ(WideToUtf8(db.GetTitleText(made[0])), c.title);
    EXPECT_NE(StoredHtml(made[0]).find("#Title: " + WideToHtmlEntities(Utf8ToWide(c.title))), std::string::npos)
        << StoredHtml(made[0]);
  }
}

// 'N' makes nothing of page A but lets the import go on to page B, as the two choice boxes show;
// 'C' then ends it with no element made.
TEST_F(EncyclopediaImport, CancelEndsAndPagesWithoutArticlesAreReported) {
  const std::vector<std::string> files = {
      Page("a.htm", "https://en.wikipedia.org/wiki/A", "A - Wikipedia", "<p>a</p>"),
      Page("b.htm", "https://en.wikipedia.org/wiki/B", "B - Wikipedia", "<p>b</p>"),
  };
  TArticleContext context;
  context.appendParent = CurrentCategoryHook(db);
  boxes.choices = {'N', 'C'};
  EXPECT_TRUE(ImportArticleFiles(db, files, context).empty());
  EXPECT_EQ(boxes.Count("Choices"), 2);

  // Without this, the last text could be left over from the import above.
  boxes.shown.clear();
  // A page from another site and a file that was never written both count as no article, and the
  // import reports this once at the end instead of failing.
  EXPECT_TRUE(ImportArticleFiles(db, {Page("c.htm", "https://example.org/", "Cooking", "<p>c</p>"),
                                      home.File("missing.htm")},
                                 context)
                  .empty());
  EXPECT_EQ(boxes.LastText().rfind("No Wikipedia articles found!", 0), 0u) << boxes.LastText();
}

}  // namespace
}  // namespace qv::test
