#include "foundation/html_text.h"

#include <gtest/gtest.h>

#include "foundation/cp1252.h"
#include "foundation/strings.h"
#include "support/recording_boxes.h"

namespace qv {
namespace {

TEST(HtmlText, RemoveTaggedTextCutsEveryRangeAndMendsTheSeam) {
  struct {
    std::string text, opener, closer, expected;
    bool cut;
  } const cases[] = {
      {"a <b>bold</b> text", "<", ">", "a bold text", true},
      {"x  <i>y</i>  z", "<", ">", "x y z", true},
      {"no tags", "<", ">", "no tags", false},
      {"open <b unclosed", "<", ">", "open <b unclosed", false},
      {"<<nested>> text", "<", ">", "> text", true},
      {"A<!-- one -->B<!-- two -->C", "<!--", "-->", "ABC", true},
      {"upper <SCRIPT>x</Script> lower", "<script", "</script>", "upper lower", true},
      {"<>", "<", ">", "", true},
      // The first double blank of the text lies before the seam: the seam keeps its blanks.
      {"a  b <i> c", "<", ">", "a  b  c", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string text = c.text;
    EXPECT_EQ(RemoveTaggedText(text, c.opener, c.closer), c.cut);
    EXPECT_EQ(text, c.expected);
  }
}

TEST(HtmlText, CutBetweenReturnsWhatItCutAndCutsToTheEndOnlyWhenAsked) {
  std::string text = "abc<!-- open";
  std::string removed;
  EXPECT_FALSE(CutBetween(text, removed, "<!--", "-->", "", false, false));
  EXPECT_EQ(text, "abc<!-- open");
  EXPECT_TRUE(CutBetween(text, removed, "<!--", "-->", "", false, true));
  EXPECT_EQ(text, "abc");
  EXPECT_EQ(removed, "<!-- open");

  text = "1[a]2[b]3";
  EXPECT_TRUE(CutBetween(text, removed, "[", "]", "#", false, false));
  EXPECT_EQ(text, "1#2[b]3");
  EXPECT_EQ(removed, "[a]");
  text = "1[a]2[b]3";
  EXPECT_TRUE(CutBetween(text, removed, "[", "]", "#", true, false));
  EXPECT_EQ(text, "1#2#3");
  EXPECT_EQ(removed, "[a][b]");
  // An insert that holds the opener is never cut again.
  text = "x<a>y";
  EXPECT_TRUE(CutBetween(text, removed, "<", ">", "<<>>", true, false));
  EXPECT_EQ(text, "x<<>>y");
}

TEST(HtmlText, NestedRemovalTakesTheWholeOuterSpan) {
  const std::string opener = "<FONT class=extract", nested = "<FONT", closer = "</FONT>";
  EXPECT_EQ(RemoveBetweenNested("a<FONT class=extract>b<FONT color=red>c</FONT>d</FONT>e", opener, nested, closer),
            "ae");
  EXPECT_EQ(RemoveAllBetween("1<FONT class=extract>x</FONT>2<FONT class=extract>y<font>z</font></FONT>3", opener,
                             nested, closer),
            "123");
  // An unclosed outer span leaves the text as it was, and the loop ends.
  const std::string unclosed = "a<FONT class=extract>b<FONT>c</FONT>d";
  EXPECT_EQ(RemoveAllBetween(unclosed, opener, nested, closer), unclosed);
  std::string empty;
  EXPECT_FALSE(RemoveReferenceTags(empty));
  std::string withReference = "text<QuelvaronReference>#Title: x</QuelvaronReference>";
  EXPECT_TRUE(RemoveReferenceTags(withReference));
  EXPECT_EQ(withReference, "text");
}

TEST(HtmlText, HtmlToTextFollowsItsSteps) {
  struct {
    std::string html, text;
  } const cases[] = {
      // A reference the steps do not know goes; a literal "&" keeps the text after it.
      {"Tom &amp; Jerry; x", "Tom & Jerry; x"},
      {"Tom &amp; Jerry</p><p>Caf&eacute; x", "Tom & Jerry\r\nCaf\xE9 x"},
      {"a &bogus; b", "a b"},
      {"fish & chips; 5 &", "fish & chips; 5 &"},
      {"&#65;&#66;", "AB"},
      {"<p>One<br>Two", "One\r\nTwo"},
      {"<P>x</P><P>y", "x\r\ny"},
      {"a&lt;b&gt;c &quot;q&quot;&nbsp;z", "a<b>c \"q\" z"},
      {"<script>var x = 1;</script>seen", "var x = 1;seen"},
      {"<!-- note -->after", "after"},
      {"caf&#233;", "caf\xE9"},
      {"&#x41;bc", "Abc"},
      // Named and hexadecimal references give their letters.
      {"Caf&eacute; A&mdash;B &copy; &#xE9;t&#XE9; &Omega;&omega;", "Caf\xE9 A\x97" "B \xA9 \xE9t\xE9 ??"},
      {"&unknown;word", "word"},
      {"a < b", "a < b"},
      {"<br><br><br><br>x<br><br><br><br>", "x"},
      {"&#", "&#"},
      {"", ""},
      // Lines typed with Enter in the HTML view are blocks of their own; an empty one holds
      // a line break alone.
      {"From: Ann<div>Subject: Rivers</div><div>Body</div>", "From: Ann\r\nSubject: Rivers\r\nBody"},
      {"<DIV>a</DIV><div><br></div><div>c</div>", "a\r\n\r\nc"},
      {"<div>a<br></div><div>b</div>", "a\r\nb"},
      {"<ul>\r\n <li>one</li>\r\n <li class=x>two</li>\r\n</ul>after", "one\r\ntwo\r\nafter"},
      {"<h1>Head</h1>text<table><tr><td>a</td><td>b</td></tr><tr><td>c</td></tr></table>", "Head\r\ntext\r\nab\r\nc"},
      {"one<br/>two<BR class=x>three<p align=left>four<hr>five", "one\r\ntwo\r\nthree\r\nfour\r\nfive"},
      {"<b>bold</b> <i>it</i><divx>y</divx>", "bold ity"},
      // A line break of the source within a text is a blank: with the blanks around it one
      // blank, none at the start or the end of a line; paragraphs and blocks written on
      // lines of their own end their lines once; a <pre> block keeps its lines.
      {"<P>This is a long\r\nsentence wrapped.</P>\r\n<P>Second <B>para</B>graph &amp; more.</P>"
       "<UL><LI>item one</LI><LI>item two</LI></UL>",
       "This is a long sentence wrapped.\r\nSecond paragraph & more.\r\nitem one\r\nitem two"},
      {"<p>one  \n  two\rthree<b>\nfour</b>", "one two three four"},
      {"<p>\r\n  lead\r\n<br>\r\nnext\r\n</p>", "lead\r\nnext"},
      {"<p><i>a</i>\r\n<i>b</i>", "a b"},
      {"<pre>x = 1\ny = 2</pre>after\nall", "x = 1\ny = 2\r\nafter all"},
      // A text that ends no line with a tag keeps its lines.
      {"From: Bob <i>Smith</i>\r\nSubject: Tom &amp; Jerry", "From: Bob Smith\r\nSubject: Tom & Jerry"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.html);
    EXPECT_EQ(HtmlToText(c.html), c.text);
  }
  EXPECT_EQ(HtmlToTextUtf8("caf&#233; &#8364;"), "caf\xC3\xA9 \xE2\x82\xAC");
  EXPECT_EQ(HtmlToTextUtf8("&euro;&#x20AC; &Omega;&hellip;"), "\xE2\x82\xAC\xE2\x82\xAC \xCE\xA9\xE2\x80\xA6");
  // Central European letters by name: the first and last of their set, and Polish.
  EXPECT_EQ(HtmlToTextUtf8("&Amacr;&zcaron; &Lstrok;&oacute;d&zacute; &ENG;&kgreen;"),
            "\xC4\x80\xC5\xBE \xC5\x81\xC3\xB3" "d\xC5\xBA \xC5\x8A\xC4\xB8");
  // A UTF-8 page stays UTF-8.
  EXPECT_EQ(HtmlToTextUtf8("<b>\xC3\xA9t\xC3\xA9</b>"), "\xC3\xA9t\xC3\xA9");
}

// Letters named by references become the letters; markup stays HTML.
TEST(HtmlText, LetterReferencesBecomeLetters) {
  const struct {
    const char* html;
    const char* utf8;
  } cases[] = {
      {"&#345;eka &#x3C0; &#128512;", "\xC5\x99" "eka \xCF\x80 \xF0\x9F\x98\x80"},
      {"&#60;b&#62; &#38;amp; &lt;i&gt; &amp;#345;", "&#60;b&#62; &#38;amp; &lt;i&gt; &amp;#345;"},
      {"&#9;&#150;&#65534;&#55296;&#1114112;&#;&#xZZ;&#12 end &#", "&#9;&#150;&#65534;&#55296;&#1114112;&#;&#xZZ;&#12 end &#"},
      {"&#&#233;", "&#\xC3\xA9"},
      {"caf\xE9 &#233;", "caf\xC3\xA9 \xC3\xA9"},  // not UTF-8: read in the code page
      {"\xC5\x99 plain", "\xC5\x99 plain"},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeLetterReferencesUtf8(c.html), c.utf8) << c.html;
}

// The wide plain text keeps every letter of a UTF-8 text, of a code page text and of
// references; a page's title is read the same way, on one line.
TEST(HtmlText, WidePlainTextAndPageTitlesKeepEveryLetter) {
  struct Case {
    std::string html;
    std::u16string text;
  } cases[] = {
      {"<p>\xC5\x98" "eck\xC3\xA1 \xCE\xA9</p>", u"\u0158eck\u00e1 \u03a9"},        // UTF-8
      {"<p>Caf\xE9 &#937; &#x1F600;</p>", u"Caf\u00e9 \u03a9 \U0001F600"},               // code page, references
      {"<p>Ti&#7871;ng &amp; &#1028;</p>", u"Ti\u1ebfng & \u0404"},
      {"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html);
    EXPECT_EQ(HtmlToWideText(c.html), c.text);
    const std::u16string wide = Utf8ToWide(c.html);
    EXPECT_EQ(HtmlToWideText(std::u16string_view(wide)), c.text);
  }
  struct TitleCase {
    std::string page;
    std::u16string title;
  } titles[] = {
      {"<html><head><title>Plain ASCII</title></head><body>x</body></html>", u"Plain ASCII"},
      {"<HEAD><TITLE>\r\n  Two\r\n  lines  </TITLE>", u"Two lines"},
      {"<title lang=\"el\">\xCE\x95\xCE\xBB &amp; &#1050;</title>", u"\u0395\u03bb & \u041a"},
      {"<titles>no</titles><title>yes</title>", u"yes"},
      {"<title>unclosed", u""},
      {"<html><body>none</body></html>", u""},
  };
  for (const TitleCase& c : titles) {
    SCOPED_TRACE(c.page);
    EXPECT_EQ(HtmlPageTitle(c.page), c.title);
  }
}

// A page that is not UTF-8 is read in the character set it declares, by <meta charset>
// or by http-equiv, in its plain text, its title and its letters as references; a page
// that declares none, Latin-1 or one unknown here is read in the code page.
TEST(HtmlText, APageIsReadInTheCharacterSetItDeclares) {
  struct Case {
    std::string head;
    std::string letters;  // in the page's own bytes
    std::u16string text;
  } cases[] = {
      {"<meta charset=\"windows-1250\">", "\xC8" "esk\xE1 \xE8\xED\x9A" "ka", u"\u010cesk\u00e1 \u010d\u00ed\u0161ka"},
      {"<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=ISO-8859-2\">", "\xE8" "aj \xB9um\xEC",
       u"\u010daj \u0161um\u011b"},
      {"<meta http-equiv=Content-Type content='text/html;charset = windows-1251'>", "\xCA\xE8\xBF\xE2",
       u"\u041a\u0438\u0457\u0432"},
      {"<meta charset=koi8-r>", "\xED\xC9\xD2", u"\u041c\u0438\u0440"},
      {"<meta charset=\"windows-1252\">", "cr\xE8me", u"cr\u00e8me"},
      {"<meta charset=\"iso-8859-1\">", "cr\xE8me \x80", u"cr\u00e8me \u20ac"},
      {"<meta charset=\"utf-8\">", "cr\xE8me", u"cr\u00e8me"},      // not UTF-8 after all: the code page
      {"<meta charset=\"no-such-set\">", "cr\xE8me", u"cr\u00e8me"},
      {"", "cr\xE8me", u"cr\u00e8me"},
      {"<meta charset=\"windows-1250\">", "\xC5\x98" "ek", u"\u0158ek"},  // valid UTF-8 whatever it says
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.head + c.letters);
    const std::string page =
        "<html><head>" + c.head + "<title>" + c.letters + "</title></head><body><p>" + c.letters + "</p></body></html>";
    // The title's line, then the paragraph's.
    EXPECT_EQ(HtmlToWideText(page), c.text + u"\r\n" + c.text);
    EXPECT_EQ(HtmlPageTitle(page), c.text);
    EXPECT_NE(HtmlPageToWide(page).find(u"<p>" + c.text + u"</p>"), std::u16string::npos);
    EXPECT_NE(DecodeLetterReferencesUtf8(page).find("<p>" + WideToUtf8(c.text) + "</p>"), std::string::npos);
  }
}

TEST(HtmlText, CharacterReferences) {
  EXPECT_EQ(DecodeCharEntities("&#65;&#66;&#67;", false), "ABC");
  EXPECT_EQ(DecodeCharEntities("x&#128512;y", true), "x\xF0\x9F\x98\x80y");
  EXPECT_EQ(DecodeCharEntities("&#abc;&#;", false), "??");
  EXPECT_EQ(DecodeCharEntities("R&#D no end", false), "R&#D no end");
  EXPECT_EQ(WideToHtmlEntities(u"caf\u00e9"), "caf&#233;");
  EXPECT_EQ(WideToHtmlEntities(u"\U0001F600"), "&#128512;");
  std::string text = "a<b>&c";
  HtmlEscape(text);
  EXPECT_EQ(text, "a&lt;b&gt;&amp;c");
  std::u16string wide = u"<&>";
  HtmlEscapeWide(wide);
  EXPECT_EQ(wide, u"&lt;&amp;&gt;");
  EXPECT_TRUE(HasHtmlMarkup("a &nbsp; b"));
  EXPECT_FALSE(HasHtmlMarkup("plain & simple"));
}

TEST(HtmlText, PeelingSimplifiesStoredHtml) {
  struct {
    std::string html, peeled;
    bool changed;
  } const cases[] = {
      {"<P><BR>Text<BR></P>", "Text", true},
      {"Nothing to peel", "Nothing to peel", false},
      {"<HTML><HEAD></HEAD><BODY>inside</BODY></HTML>", "inside", true},
      {"<BODY contentEditable=true style=\"DIRECTION: rtl\">x", "<BODY style=\"DIRECTION: rtl\">x", true},
      {"<BODY contentEditable=false style=\"COLOR: red\">x", "<BODY>x", true},
      {"<LINK href=\"a.css\" rel=stylesheet>text", "text", true},
      {"<FONT color=#008080>ex</FONT>", "<FONT class=extract>ex</FONT>", true},
      {"<FONT size=2 style=\"BACKGROUND-COLOR: #dfbdbd\">c</FONT>", "<FONT size=2 class=clozed>c</FONT>", true},
      {"<SPAN style=\"BACKGROUND-COLOR: #86c2ff\">h</SPAN>", "<SPAN class=headers>h</SPAN>", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.html);
    std::string html = c.html;
    EXPECT_EQ(PeelHtml(html), c.changed);
    EXPECT_EQ(html, c.peeled);
  }
}

TEST(HtmlText, EdgesLeadingTagsAndImages) {
  EXPECT_EQ(TrimHtmlEdges("\r\n <p><b>Text</b> more<br> </p>\r\n"), "Text</b> more");
  EXPECT_EQ(TrimHtmlEdges("<b"), "<b");
  std::string html = "<b><i>x";
  EXPECT_EQ(TakeLeadingTags(html), "<b><i>");
  EXPECT_EQ(html, "x");
  html = "<b";
  EXPECT_EQ(TakeLeadingTags(html), "");
  EXPECT_EQ(html, "<b");
  std::string a = "<b>Hello", b = "<i>help";
  EXPECT_EQ(CommonLeadingText(a, b), "Hel");
  EXPECT_EQ(a, "lo");
  EXPECT_EQ(b, "p");
  EXPECT_EQ(ExtractImgTag("x<IMG\r\nalt=pic src=\"a.jpg\" width=3>y"), "<img src=\"a.jpg\">");
  EXPECT_EQ(ExtractImgTag("<img alt=1 width=2>"), "<img width=2>");
}

TEST(HtmlText, ReplaceWithinTagsTouchesOnlyTheTags) {
  std::string html = "x=1 <FONT x=1>x=1</FONT> <FONT x=1 y";
  EXPECT_EQ(ReplaceWithinTags(html, "<FONT ", ">", "x=1", "z"), 1);
  EXPECT_EQ(html, "x=1 <FONT z>x=1</FONT> <FONT x=1 y");
  // The work starts only where the text holds the find text as written; once started, a
  // tag's text is replaced in any letter case.
  std::string other = "<FONT X=1>a</FONT>";
  EXPECT_EQ(ReplaceWithinTags(other, "<FONT ", ">", "x=1", "z"), 0);
  EXPECT_EQ(other, "<FONT X=1>a</FONT>");
  std::string both = "x=1 <FONT X=1>a</FONT>";
  EXPECT_EQ(ReplaceWithinTags(both, "<FONT ", ">", "x=1", "z"), 1);
  EXPECT_EQ(both, "x=1 <FONT z>a</FONT>");
}

TEST(HtmlText, ColoursAsHtmlHex) {
  EXPECT_EQ(ColorToHtmlHex(0x0000FF), "FF0000");
  EXPECT_EQ(ColorToHtmlHex(0x0080FF), "FF8000");
  EXPECT_EQ(HtmlHexToColor("0000FF"), 0xFF0000);
  EXPECT_EQ(HtmlHexToColor("ff8000"), 0x0080FF);
  EXPECT_THROW(HtmlHexToColor("GG0000"), std::invalid_argument);
  EXPECT_THROW(HtmlHexToColor("FF"), std::invalid_argument);
  EXPECT_THROW(ColorToHtmlHex(static_cast<TColor>(0x80000005)), std::out_of_range);
}

}  // namespace
}  // namespace qv
