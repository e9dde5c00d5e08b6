#include "foundation/rtf.h"

#include <gtest/gtest.h>

#include "foundation/code_filters.h"
#include "foundation/file_ops.h"
#include "support/temp_home.h"

namespace qv {
namespace {

// Written by hand in the manner of a desktop word processor: code page, font table with
// alternative names, colour table, style sheet, ignorable groups, \pard\plain runs,
// Unicode with one stand-in byte.
const char* const kWordProcessorRtf =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\froman\\fprq2\\fcharset0 Times New Roman;}"
    "{\\f1\\fswiss\\fprq2\\fcharset0{\\*\\falt Helvetica} Arial;}}\r\n"
    "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\r\n"
    "{\\stylesheet{ Normal;}{\\s1 heading 1;}}\r\n"
    "{\\*\\generator Handwritten 1.0;}{\\info{\\author Someone}{\\title Hidden}}\\viewkind4\\uc1\r\n"
    "\\pard\\plain\\qc\\f1\\fs32\\b Title\\b0\\par\r\n"
    "\\pard\\plain\\f0\\fs24 Plain {\\i italic} and {\\cf1 red} and \\ul under\\ulnone .\\par\r\n"
    "\\pard caf\\'e9 \\u8364\\'80 {\\*\\bkmkstart x}{\\*\\bkmkend x}end\\par\r\n"
    "}\r\n";

// In the manner of a simple editor: no code page, \uc0, a field with its result, a
// picture, tabs and lines.
const char* const kEditorRtf =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil Calibri;}}\r\n"
    "\\uc0\\f0\\fs22 A\\tab B\\line C \\u946 x\\par\r\n"
    "{\\field{\\*\\fldinst{HYPERLINK \"http://example.org\"}}{\\fldrslt{\\ul\\cf0 the link}}}\\par\r\n"
    "{\\pict\\pngblip\\picw10\\pich10 89504e470d0a1a0a}\\par\r\n"
    "\\bin3 {}xy\\par}";

TEST(Rtf, ReadsWhatWordProcessorsWrite) {
  const TRtfDocument doc = ReadRtf(kWordProcessorRtf);
  ASSERT_EQ(doc.paragraphs.size(), 3u);
  EXPECT_EQ(doc.PlainText(), u"Title\nPlain italic and red and under.\ncaf\u00e9 \u20ac end");
  const TRtfParagraph& title = doc.paragraphs[0];
  EXPECT_EQ(title.alignment, TRtfAlignment::Center);
  ASSERT_EQ(title.runs.size(), 1u);
  EXPECT_EQ(title.runs[0].font, "Arial");
  EXPECT_EQ(title.runs[0].halfPoints, 32);
  EXPECT_TRUE(title.runs[0].bold);
  const auto& runs = doc.paragraphs[1].runs;
  EXPECT_EQ(doc.paragraphs[1].alignment, TRtfAlignment::Left);
  ASSERT_GE(runs.size(), 6u);
  EXPECT_EQ(runs[0].text, u"Plain ");
  EXPECT_EQ(runs[0].font, "");  // the default font
  EXPECT_TRUE(runs[1].italic);
  EXPECT_EQ(runs[3].text, u"red");
  EXPECT_EQ(runs[3].color, 0x0000FF);
  EXPECT_EQ(runs[5].text, u"under");
  EXPECT_TRUE(runs[5].underline);

  EXPECT_EQ(RtfToPlainText(kEditorRtf), u"A\tB\nC \u03b2x\nthe link\n\ny");
}

// A range of the plain text is replaced in place: the formats around it stay, the new text
// takes its own, and a range across a paragraph end joins the two paragraphs.
TEST(Rtf, ReplacingARangeKeepsTheFormatsAroundIt) {
  TRtfDocument document;
  TRtfRun bold;
  bold.text = u"Paris";
  bold.bold = true;
  TRtfRun plain;
  plain.text = u" is big";
  TRtfParagraph first;
  first.runs = {bold, plain};
  TRtfParagraph second;
  second.runs = {plain};
  second.alignment = TRtfAlignment::Center;
  document.paragraphs = {first, second};
  ASSERT_EQ(document.PlainText(), u"Paris is big\n is big");
  TRtfRun marker;
  marker.text = u"[...]";
  marker.font = "Arial";
  marker.color = 0x0000FF;
  struct Case {
    std::size_t start, length;
    const char16_t* text;
    const char16_t* plain;
    std::size_t runs;  // of the first paragraph
    std::size_t paragraphs;
  } cases[] = {
      {0, 5, u"[...]", u"[...] is big\n is big", 2, 2},
      {2, 1, u"[...]", u"Pa[...]is is big\n is big", 4, 2},
      {9, 7, u"[...]", u"Paris is [...] big", 4, 1},
      {5, 100, u"", u"Paris", 1, 1},
      {0, 13, u"", u" is big", 1, 1},
  };
  for (const Case& c : cases) {
    TRtfDocument changed = document;
    marker.text = c.text;
    ReplaceRtfRange(changed, c.start, c.length, marker);
    EXPECT_EQ(changed.PlainText(), c.plain) << c.start;
    ASSERT_EQ(changed.paragraphs.size(), c.paragraphs) << c.start;
    EXPECT_EQ(changed.paragraphs[0].runs.size(), c.runs) << c.start;
    if (c.start == 9) {
      // The joined paragraph keeps the first one's alignment; the marker its own format.
      EXPECT_EQ(changed.paragraphs[0].alignment, TRtfAlignment::Left);
      EXPECT_EQ(changed.paragraphs[0].runs[2].text, u"[...]");
      EXPECT_EQ(changed.paragraphs[0].runs[2].color, 0x0000FF);
      EXPECT_TRUE(changed.paragraphs[0].runs[0].bold);
    }
  }
}

TEST(Rtf, PlainTextCases) {
  struct {
    const char* rtf;
    std::u16string text;
  } const cases[] = {
      {"{\\rtf1 plain}", u"plain"},
      {"{\\rtf1 one\\par two\\line three\\tab four}", u"one\ntwo\nthree\tfour"},
      {"{\\rtf1\\uc2 x\\u8364ab y}", u"x\u20ac y"},
      {"{\\rtf1 \\u-4064?}", u"\uf020"},
      {"{\\rtf1 {\\*\\generator Writer;}kept \\{braces\\} and \\\\}", u"kept {braces} and \\"},
      {"{\\rtf1 \\emdash\\endash\\bullet\\lquote\\rquote\\ldblquote\\rdblquote\\~}", u"\u2014\u2013\u2022\u2018\u2019\u201c\u201d\u00a0"},
      {"{\\rtf1 cut \\'", u"cut "},
      {"{\\rtf1 cut \\'4", u"cut "},
      {"}}}{\\rtf1 unbalanced", u"unbalanced"},
      {"{\\rtf1 \\bin999999 skipped", u""},
      {"{\\rtf1 \\fs99999999999999999 big}", u"big"},
      {"", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rtf);
    EXPECT_EQ(RtfToPlainText(c.rtf), c.text);
  }
  // Very deep nesting is read without growing without bound.
  const std::string deep = std::string(100000, '{') + "deep" + std::string(100000, '}') + "after";
  EXPECT_EQ(RtfToPlainText(deep), u"deepafter");
}

TEST(Rtf, FormattedTextSurvivesTheRoundTrip) {
  TRtfDocument doc;
  TRtfParagraph& first = doc.paragraphs.emplace_back();
  first.alignment = TRtfAlignment::Right;
  TRtfRun run;
  run.text = u"Bold {x} \\ ";
  run.bold = true;
  first.runs.push_back(run);
  run = TRtfRun{};
  run.text = u"italic Times";
  run.italic = true;
  run.font = "Times New Roman";
  run.halfPoints = 36;
  first.runs.push_back(run);
  TRtfParagraph& second = doc.paragraphs.emplace_back();
  run = TRtfRun{};
  run.text = u"red on yellow, \u00e9t\u00e9 \u20ac \u03b1\u03b2 \U0001F600\tline\nbreak";
  run.color = 0x0000FF;
  run.background = 0x00FFFF;
  run.underline = true;
  run.strike = true;
  second.runs.push_back(run);
  run = TRtfRun{};
  run.text = u"Arial named";
  run.font = "Arial";
  second.runs.push_back(run);
  TRtfParagraph& third = doc.paragraphs.emplace_back();
  third.alignment = TRtfAlignment::Justify;
  run = TRtfRun{};
  run.text = u"plain";
  third.runs.push_back(run);

  const std::string rtf = WriteRtf(doc);
  EXPECT_EQ(ReadRtf(rtf), doc) << rtf;
  // The writer writes plain 7-bit RTF.
  for (char c : rtf) EXPECT_LT(static_cast<unsigned char>(c), 128u);
  // And what it writes of a word processor's document reads back the same.
  const TRtfDocument read = ReadRtf(kWordProcessorRtf);
  EXPECT_EQ(ReadRtf(WriteRtf(read)), read);
  for (const std::u16string text : {u"", u"a\nb", u"{braces} \\ back", u"tab\there", u"\u00e9t\u00e9 \u20ac"})
    EXPECT_EQ(RtfToPlainText(PlainTextToRtf(text)), text);
}

// Bytes given in \' form are read in the code page of their font's character set, else
// in the document's \ansicpg; double-byte characters may come as two \' bytes or as a
// \' byte and a letter.
TEST(Rtf, CodePagesOfTheDocumentAndItsFonts) {
  struct {
    const char* rtf;
    std::u16string text;
  } const cases[] = {
      // The document's code page alone.
      {"{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2}", u"\u041f\u0440\u0438\u0432\u0435\u0442"},
      {"{\\rtf1\\ansi\\ansicpg1253 \\'e1\\'e2}", u"\u03b1\u03b2"},
      // A font's character set wins over the document's code page; the default font too.
      {"{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset238 Arial CE;}}"
       "caf\\'e9 {\\f1 \\'b9\\'e6}}",
       u"caf\u00e9 \u0105\u0107"},
      {"{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fcharset204 Times;}}\\'c4\\'e0}", u"\u0414\u0430"},
      {"{\\rtf1\\ansi{\\fonttbl{\\f3\\cpg1255 David;}}\\f3 \\'f9\\'ec\\'e5\\'ed}", u"\u05e9\u05dc\u05d5\u05dd"},
      // Double-byte: Shift-JIS as two \' bytes, and with a letter as second byte.
      {"{\\rtf1\\ansi\\ansicpg932{\\fonttbl{\\f0\\fcharset128 MS Mincho;}}\\f0 \\'93\\'fa\\'96\\'7b}", u"\u65e5\u672c"},
      {"{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset128 Gothic;}}\\f0 \\'83e\\'83X\\'83g}", u"\u30c6\u30b9\u30c8"},
      {"{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset134 SimSun;}}\\f0 \\'d6\\'d0\\'ce\\'c4}", u"\u4e2d\u6587"},
      // A \u character with its stand-in bytes of a double-byte code page.
      {"{\\rtf1\\ansi\\ansicpg936\\uc2 \\u20013\\'d6\\'d0x}", u"\u4e2dx"},
      // A lead byte cut off by the end of a group reads as one replacement character.
      {"{\\rtf1\\ansi\\ansicpg932 {\\'93}a}", u"\ufffda"},
      // Code pages this system does not know read as Windows-1252.
      {"{\\rtf1\\ansi\\ansicpg99999 \\'e9}", u"\u00e9"},
      {"{\\rtf1\\mac \\'8e}", u"\u00e9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rtf);
    EXPECT_EQ(RtfToPlainText(c.rtf), c.text);
  }
}

// Bulleted and numbered paragraphs, as older word processors (\pn) and newer ones (\ls
// with a \listtext) write them, are list paragraphs; the bullet's own text is not text.
TEST(Rtf, ListParagraphs) {
  const char* const rtf =
      "{\\rtf1\\ansi{\\*\\listtable{\\list\\listid1{\\listlevel\\levelnfc23{\\leveltext \\'01\\'b7;}}}}"
      "{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}"
      "\\pard First\\par"
      "{\\pntext\\f1\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf1{\\pntxtb\\'b7}}\\fi-360\\li720 old bullet\\par"
      "{\\pntext 1.\\tab}{\\*\\pn\\pnlvlbody\\pndec}numbered\\par"
      "\\pard{\\listtext\\pard\\plain \\'b7\\tab}\\ls1\\qc new bullet\\par"
      "\\pard Last}";
  const TRtfDocument doc = ReadRtf(rtf);
  ASSERT_EQ(doc.paragraphs.size(), 5u);
  EXPECT_EQ(doc.PlainText(), u"First\nold bullet\nnumbered\nnew bullet\nLast");
  const bool bullets[] = {false, true, true, true, false};
  for (std::size_t k = 0; k < 5; ++k) EXPECT_EQ(doc.paragraphs[k].bullet, bullets[k]) << k;
  EXPECT_EQ(doc.paragraphs[3].alignment, TRtfAlignment::Center);
  EXPECT_EQ(ReadRtf(WriteRtf(doc)), doc);
  EXPECT_EQ(RtfToHtml(WriteRtf(doc)),
            "<P>First</P>\r\n<UL>\r\n<LI>old bullet</LI>\r\n<LI>numbered</LI>\r\n<LI align=center>new bullet</LI>\r\n"
            "</UL>\r\n<P>Last</P>\r\n");
}

TEST(Rtf, HtmlOfADocument) {
  EXPECT_EQ(RtfToHtml("{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}\\qc{\\b\\cf1 A<B}\\par\\pard x & \\u233?}"),
            "<P align=center><SPAN style=\"color: #FF0000\"><B>A&lt;B</B></SPAN></P>\r\n<P>x &amp; &#233;</P>\r\n");
}

TEST(Rtf, FilePlainText) {
  test::TTempHome home;
  const std::string path = home.File("a.rtf");
  ASSERT_TRUE(WriteStringToTextFile(path, kWordProcessorRtf));
  EXPECT_EQ(RichTextFileToPlainText(path), u"Title\nPlain italic and red and under.\ncaf\u00e9 \u20ac end");
  EXPECT_EQ(RichTextFileToPlainText(home.File("missing.rtf")), u"");
}

}  // namespace
}  // namespace qv
