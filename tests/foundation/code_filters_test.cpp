/*
 * Pins what the HTML and RTF clean-up filters write for small inputs. Each capital letter in an
 * option string switches on one step, and most cases run a single letter to show that step alone.
 * Tables turned into lists are also tested directly through FilterTables, without letters. The
 * last test runs the filters on files, where the HTML letters come from the shared
 * HtmlFilterOptions() and the result has to replace the file by a rename.
 */
#include "foundation/code_filters.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/file_ops.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// Passes the letters as an argument, so these cases do not depend on the shared options that the
// file test sets.
std::string Filter(const std::string& html, const std::string& letters, bool header = false, bool bullets = false) {
  return FilterHTMLCode(html, THtmlFilterOptions{letters, header, bullets});
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A page with something for every option letter.
const std::string kPage =
    "<HTML><BODY>\r\n"
    "<Select name=s><Option value=1>one</Option></Select><Input type=text><Button>Go</Button>\r\n"
    "<P style=\"DISPLAY: none\">hidden style</P><Strike>old</Strike><o:p></o:p>\r\n"
    "<IFrame src=\"ad.htm\"></IFrame>\r\n"
    "<script>alert(1)</script><A href=\"javascript:go()\">link</A><IMG onclick=x() src=\"a.gif\">\r\n"
    "<Object data=x></Object><Embed src=y></Embed>\r\n"
    "<!-- comment -->\r\n"
    "<Font color=red>red</Font><Em>em</Em><SPAN style=\"FONT-SIZE: 20pt\">big</SPAN>\r\n"
    "<TABLE><TR><TD>a</TD><TD>b</TD></TR></TABLE>\r\n"
    "<H2>Title</H2><P>para</P>\r\n"
    "</BODY></HTML>";

// Each row lists fragments that must remain and fragments that must be gone. Many tags are not cut
// out but renamed with zzz, a name HTML does not define, so their content stays: under F, Font
// becomes zzzFont around the same text. Script elements under S go together with their content.
TEST(CodeFilters, EachHtmlLetterRunsItsStep) {
  struct {
    const char* letters;
    std::vector<std::string> present, absent;
  } const cases[] = {
      {"B", {"<zzzSelect", "</zzzSelect", "<zzzInput", "<zzzButton", "</zzzButton"}, {"<Option", "one</"}},
      {"Y", {"<zzzStrike", "</zzzStrike", " none\">hidden"}, {"style=\"DISPLAY:", "<o:p>"}},
      {"I", {"<i zzzIFrame", "</i zzzIFrame"}, {"<IFrame"}},
      {"S",
       {"<zzzObject", "</zzzObject", "<IMG x() src", "link</A>"},
       {"<script", "alert", "javascript:", "onclick=", "<Embed"}},
      {"C", {"<HTML>"}, {"<!--", "comment"}},
      {"F", {"<zzzFont", "</zzzFont", "<zzzEm>", "<zzzSPAN style=\"FONT"}, {"<Font"}},
      {"T", {"<zzzTable", "<zzzTR>", "<zzzTD>a</zzzTD>", "<br>"}, {"<TABLE", "<TD>"}},
      {"O", {"<ul><li>a <span class=tablelabel>|</span> b <span class=tablelabel>|</span> </ul>"}, {"<TABLE", "<TD>"}},
      {"P", {"<p><b>Title</b><br>para"}, {"<H2>", "</P>", "<P>"}},
      {"", {kPage}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.letters);
    const std::string filtered = Filter(kPage, c.letters);
    for (const auto& part : c.present) EXPECT_TRUE(Contains(filtered, part)) << part << "\n" << filtered;
    for (const auto& part : c.absent) EXPECT_FALSE(Contains(filtered, part)) << part << "\n" << filtered;
  }
  // Lower-case letters are options switched off.
  EXPECT_EQ(Filter(kPage, "tofpcybsix"), kPage);
}

TEST(CodeFilters, HtmlFilterCasesOfItsOwn) {
  EXPECT_EQ(Filter("a<!-- x -->b", "C"), "ab");
  EXPECT_EQ(Filter("<P>One<P>Two<P>Three</P>", "P"), "OneTwo<BR>Three");
  // A row is handled without an enclosing TABLE tag; its closing tag turns into the line break.
  EXPECT_EQ(Filter("<TR><TD>a</TD></TR>", "T"), "<zzzTR><zzzTD>a</zzzTD><br>");
  EXPECT_EQ(Filter("", ""), "HTML code");
  // Once the script is cut nothing is left, and an empty result is replaced by the same
  // placeholder as empty input.
  EXPECT_EQ(Filter("<script>x</script>", "S"), "HTML code");
  // Frames and scripts: the visible text stays.
  const std::string page = Filter("<p>Visible<IFRAME src=x></IFRAME><SCRIPT>hide()</SCRIPT> text</p>", "SI");
  EXPECT_TRUE(Contains(page, "Visible")) << page;
  EXPECT_TRUE(Contains(page, " text")) << page;
  EXPECT_TRUE(Contains(page, "<i zzzIFrame")) << page;
  EXPECT_FALSE(Contains(page, "hide()")) << page;
  // The reference block is kept exactly, closed when its closer is missing.
  const std::string withRef = "<script>x</script><P>a<QuelvaronReference><P><script>keep</script></QuelvaronReference>";
  // The script and the paragraph tag before the block are removed, while the same kinds of tag
  // inside it survive all three steps.
  EXPECT_EQ(Filter(withRef, "SPC"), "a<QuelvaronReference><P><script>keep</script></QuelvaronReference>");
  EXPECT_EQ(Filter("<!--c-->x<QUELVARONREFERENCE><!--r-->", "C"),
            "x<QUELVARONREFERENCE><!--r--></QuelvaronReference>");
  // XML help pages: the class spans are unwrapped; one without its closer ends the loop.
  EXPECT_EQ(Filter("<SPAN class=keyword>int</SPAN> x <SPAN class=link>y", "X"), "<b>int</b> x <SPAN class=link>y");
  // Mail headers.
  const std::string mail = Filter("Hi<br>-----Original Message-----<br>From: a<br>Subject:</FONT> News<br>body", "E");
  // The separator line goes with its line break, and the highlighting opens right before the first
  // header.
  EXPECT_TRUE(Contains(mail, "Hi<br><FONT size=1 style=\"BACKGROUND-COLOR: #ffff80\">From: a<br>")) << mail;
  EXPECT_TRUE(Contains(mail, "<b>Subject:</b><FONT style=\"BACKGROUND-COLOR: #0000ff\"")) << mail;
  EXPECT_FALSE(Contains(mail, "Original Message")) << mail;
}

TEST(CodeFilters, TablesBecomeBulletedLists) {
  const std::string table =
      "<TABLE><TR><TD>Name</TD><TD></TD><TD>Age</TD></TR>"
      "<TR><TD>Ann</TD><TD>x</TD><TD>30</TD></TR>"
      "<TR><TD><a href=\"b.htm\">Bob</a></TD><TD></TD><TD>41</TD></TR></TABLE>";
  std::string html = "before" + table + "after";
  FilterTables(html, false, false);
  // The first row has three cells but only two entries, because its empty middle cell is left out
  // together with its label.
  EXPECT_EQ(html,
            "before<ul><li>Name <span class=tablelabel>|</span> Age <span class=tablelabel>|</span> "
            "<li>Ann <span class=tablelabel>|</span> x <span class=tablelabel>|</span> 30 <span "
            "class=tablelabel>|</span> "
            "<li><a href=\"b.htm\">Bob</a> <span class=tablelabel>|</span> 41 <span class=tablelabel>|</span> "
            "</ul>after");
  // With headers: the first row is not listed; an empty header cell gives "|"; an empty
  // cell moves the labels after it one column left.
  html = table;
  FilterTables(html, true, true);
  // Labels are matched by counting filled cells, not by column. The header row leaves Name as
  // first and Age as second, so x, second in its row, gets [Age] and 30 finds no third label. In
  // the last row the empty cell is skipped, which makes 41 the second and gives it [Age].
  EXPECT_EQ(html,
            "<ul><li><ul><LI>Ann <span class=tablelabel>[Name]</span> <LI>x <span class=tablelabel>[Age]</span> "
            "<LI>30 <span class=tablelabel>|</span> </ul>"
            "<li><ul><LI><a href=\"b.htm\">Bob</a> <span class=tablelabel>[Name]</span> <LI>41 <span "
            "class=tablelabel>[Age]</span> </ul></ul>");
  // A table without its closing tag is converted to the end of the text.
  html = "x<TABLE><TR><TD>1</TD><TD>2";
  FilterTables(html, false, false);
  EXPECT_EQ(html, "x<ul><li>1 <span class=tablelabel>|</span> 2 <span class=tablelabel>|</span> </ul>");
}

TEST(CodeFilters, RtfLetters) {
  struct {
    const char* letters;
    std::string rtf, filtered;
  } const cases[] = {
      {"A", "a\\tab b\\tab c", "a* b* c"},
      {"S", "x      y", "x  y"},
      {"W", "{\\colortbl;\\red255\\green255\\blue255;}", "{\\colortbl;\\red210\\green210\\blue210;}"},
      {"B", "{\\pntext\\'b7\\tab}\\pnlvlblt item", "{\\pntext\\tab} item"},
      {"R", "a <b> c", "a c"},
      {"H", "see <http://x.org/> and \\ul link\\ul0", "see and  link\\ul0"},
      {"T", "\\trowd\\trgaph108\\cellx100\\intbl a\\cell b\\cell\\row", " a  |   b  |  \\row"},
      {"a", "a\\tab b", "a\\tab b"},
      {"", "", "RTF code"},
  };
  // Results are compared whole. As with HTML, a lower-case letter leaves its step off, and an
  // empty result becomes a placeholder, here "RTF code".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rtf);
    EXPECT_EQ(FilterRTFCode(c.rtf, c.letters), c.filtered);
  }
  test::TRecordingBoxes boxes;
  EXPECT_EQ(FilterRTFCode("{\\rtf1\\protect\\b text}", ""), "{\\rtf1\\b text}");
  // The protection mark is removed even with no letters given, and the user is told once; either
  // kind of box will do.
  EXPECT_EQ(boxes.Count("MsgDialogError") + boxes.Count("MsgDialogInformation"), 1);
}

TEST(CodeFilters, FilteringAFileReplacesItWholeOrLeavesIt) {
  test::TTempHome home;
  test::TRecordingBoxes boxes;
  const std::string path = home.File("page.htm");
  const std::string original = "<p>a<!-- x -->b</p>";
  ASSERT_TRUE(WriteStringToTextFile(path, original));
  // A second name of the same file keeps the old content: the filtered file is a new
  // file renamed over the old one, never the old one rewritten in place.
  const std::string link = home.File("old.htm");
  fs::create_hard_link(path, link);
  HtmlFilterOptions().letters = "C";
  // The last argument picks the filter: 2 is used here for HTML and 1 for RTF, while 3 leaves the
  // file alone although the letters are set.
  EXPECT_FALSE(FilterFileInPlace(path, 3));
  EXPECT_EQ(ReadTextFile(path), original);
  EXPECT_TRUE(FilterFileInPlace(path, 2));
  EXPECT_EQ(ReadTextFile(path), "<p>ab</p>");
  EXPECT_EQ(ReadTextFile(link), original);
  // Nothing to change: the file is not written.
  const auto written = fs::last_write_time(path);
  // The comment is already gone, so filtering gives the same text; the unchanged time stamp proves
  // no write took place.
  EXPECT_FALSE(FilterFileInPlace(path, 2));
  EXPECT_EQ(fs::last_write_time(path), written);
  // RTF with the given letters; an empty file stays empty.
  const std::string rtf = home.File("a.rtf");
  ASSERT_TRUE(WriteStringToTextFile(rtf, "x\\tab y"));
  EXPECT_TRUE(FilterFileInPlace(rtf, 1, "A"));
  EXPECT_EQ(ReadTextFile(rtf), "x* y");
  ASSERT_TRUE(CreateEmptyFile(home.File("sub/empty.htm")));
  // False means nothing was replaced, so the placeholder given for empty text does not end up in
  // an empty file.
  EXPECT_FALSE(FilterFileInPlace(home.File("sub/empty.htm"), 2));
  EXPECT_EQ(FindMatchingFileName(home.File("*.rtf")), "a.rtf");
  EXPECT_EQ(FindMatchingFileName(home.File("*.none")), "");
  // The options outlive the test; without the reset later code in the same process would still
  // filter with C.
  HtmlFilterOptions() = THtmlFilterOptions{};
}

}  // namespace
}  // namespace qv
