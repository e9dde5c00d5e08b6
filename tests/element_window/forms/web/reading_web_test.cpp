// Extracts and clozes from a real HTML component: the child's stored HTML, the marks in
// the parent's document and the read-point.
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QImage>
#include <QTimer>
#include <QtTest/QtTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>

#include "collection/collection_options.h"
#include "collection/tasklist.h"
#include "element_window/forms/web/html_view_fixture.h"
#include "element_window/reading.h"
#include "element_window/element_command_windows.h"
#include "element_window/references.h"
#include "foundation/dates.h"
#include "foundation/cp1252.h"
#include "foundation/file_ops.h"
#include "foundation/folders.h"
#include "support/element_task.h"
#include "foundation/html_text.h"
#include "foundation/message_boxes.h"
#include "foundation/store_journal.h"
#include "foundation/strings.h"
#include "platform/ini_file.h"
#include "registries/component_texts.h"
#include "registries/rich_members.h"
#include "support/temp_home.h"
#include "scheduling/forms/learning_dialogs.h"
#include "scheduling/topic_intervals.h"

namespace qv::test {
namespace {

class ReadingWeb : public HtmlViewFixture {
 public:
  void Select(int start, int length) {
    Core().StoreCurrentComponent(1);
    View(1)->SetHtmlSelection(start, length);
  }
  std::string StoredHtml(std::int32_t n, int c) {
    if (n == Core().DisplayedElement()) Core().SaveElement();
    TComponentData data(db);
    TDisposeOnExit dispose(data);
    if (!data.LoadElement(n)) return {};
    return GetComponentHTML(data, c);
  }
  // A new topic whose one HTML component holds the page imported from a file of the name,
  // shown and edited.
  std::int32_t EditArticleOfPage(const std::string& name, const std::string& html) {
    const std::int32_t article = AddTopic();
    {
      TComponentData data(db);
      TDisposeOnExit dispose(data);
      data.SetElementNumber(article);
      data.NewComponent(1, ctHTML);
      const std::string page = home.File(name);
      test::WriteBytes(page, html);
      data.SetTextMember(1, ImportHTMLFile(db, Texts(), page, true), false);
      SetComponentRect(data, 1, 10, 10, 400, 200);
      data.SetModified();
      data.Save(article);
    }
    Core().GoToElement(article);
    Settle();
    Core().SetComponentState(1, emEditing);
    EXPECT_TRUE(View(1) && View(1)->WaitForDocument());
    return article;
  }
};

// A new extract, a whole document that is no answer, is shown with the border of its
// settings (none) at once, as it is when the collection is opened again.
TEST_F(ReadingWeb, ANewExtractShowsTheBorderOfItsSettings) {
  NewItemWithQuestion("alpha beta gamma");
  Select(6, 4);
  const std::int32_t extract = ExtractSelection(Core(), 0, true, false);
  ASSERT_GT(extract, 0);
  Core().GoToElement(extract);
  ASSERT_EQ(Core().DisplayedElement(), extract);
  ASSERT_TRUE(View(1) && View(1)->WaitForDocument());
  ASSERT_TRUE(Core().ComponentData().IsFullHTML(1));
  ASSERT_FALSE(Core().ComponentData().IsAnswerComponent(1));
  EXPECT_EQ(View(1)->Settings().borderState, 0);
}

TEST_F(ReadingWeb, ExtractAndClozeFromAnHtmlArticle) {
  const std::int32_t article = NewItemWithQuestion("alpha beta gamma");
  Select(6, 4);
  const std::int32_t extract = ExtractSelection(Core(), 0, true, false);
  ASSERT_GT(extract, 0);
  EXPECT_EQ(Core().DisplayedElement(), article);
  const std::string child = StoredHtml(extract, 1);
  EXPECT_NE(child.find("beta"), std::string::npos) << child;
  EXPECT_EQ(child.find("alpha"), std::string::npos) << child;
  EXPECT_EQ(db.GetTitleText(extract), u"beta");
  // The passage is painted as extracted; the read-point is its last character.
  const std::string parent = StoredHtml(article, 1);
  EXPECT_NE(parent.find("rgb(123, 225, 225)"), std::string::npos) << parent;
  const TElementParameters& p = Core().ComponentData().Parameters();
  EXPECT_EQ(p.ReadPointComponent, 1);
  EXPECT_EQ(p.ReadPointStart, 9);

  // The cloze gives the article's text back to the shown document without loading it
  // again (a new load would leave the view without its right click and keys), and ends on
  // the passage's last character.
  Select(0, 5);
  int loads = 0;
  QObject::connect(View(1)->View(), &QWebEngineView::loadStarted, [&loads] { ++loads; });
  const std::int32_t cloze = ClozeSelection(Core(), true, false);
  ASSERT_GT(cloze, 0);
  EXPECT_EQ(loads, 0);
  int start = 0, length = 0;
  ASSERT_TRUE(View(1)->HtmlSelection(start, length));
  EXPECT_EQ(std::pair(start, length), std::pair(4, 1));
  EXPECT_EQ(db.GetElementType(cloze), etItem);
  const std::string question = StoredHtml(cloze, 1);
  EXPECT_NE(question.find("[...]"), std::string::npos) << question;
  EXPECT_EQ(question.find("alpha"), std::string::npos) << question;
  TComponentData data(db);
  TDisposeOnExit dispose(data);
  ASSERT_TRUE(data.LoadElement(cloze));
  int answer = 0;
  for (int i = 2; i <= data.ComponentCount(); ++i)
    if (data.IsAnswerComponent(i)) answer = i;
  ASSERT_NE(answer, 0);
  EXPECT_NE(GetComponentHTML(data, answer).find("alpha"), std::string::npos);
  // The article keeps its keyword, painted as clozed.
  const std::string after = StoredHtml(article, 1);
  EXPECT_NE(after.find("alpha"), std::string::npos) << after;
  EXPECT_NE(after.find("rgb(223, 189, 189)"), std::string::npos) << after;
}

// An article imported from a UTF-8 page, its letters in the view as letters: the extract
// of a paragraph and the cloze of the heading's last word are titled with every letter, in
// the collection and in the children's window captions: Czech and Greek, Ukrainian,
// Vietnamese, emoji.
TEST_F(ReadingWeb, ExtractAndClozeOfAUtf8PageKeepEveryLetterOfTheirTitles) {
  struct Case {
    std::u16string heading, last, paragraph;  // the heading, its last word, a paragraph
  } cases[] = {
      {u"\u0158eck\u00e1 abeceda \u2013 \u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03cc ",
       u"\u03b1\u03bb\u03c6\u03ac\u03b2\u03b7\u03c4\u03bf", u"The letter \u03a9 \u03c9 (omega) ends it."},
      {u"\u041a\u0438\u0457\u0432 \u2014 \u0441\u0442\u043e\u043b\u0438\u0446\u044f ",
       u"\u0423\u043a\u0440\u0430\u0457\u043d\u0438", u"\u0490\u0430\u043d\u043e\u043a \u0454 \u0442\u0443\u0442."},
      {u"Ti\u1ebfng Vi\u1ec7t c\u00f3 ", u"d\u1ea5u", u"\u0110\u00e0 N\u1eb5ng is a city."},
      {u"Smile \U0001F600 and ", u"party\U0001F389", u"The \U0001F30D earth."},
  };
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.heading + c.last));
    const std::int32_t article = EditArticleOfPage(
        "page" + std::to_string(++k) + ".htm",
        "<html><head><meta charset=\"utf-8\"><title>Page</title></head><body><h1>" + WideToUtf8(c.heading + c.last) +
            "</h1><p>" + WideToUtf8(c.paragraph) + "</p></body></html>");
    ASSERT_TRUE(View(1) && View(1)->WaitForDocument());
    Select(0, 0);
    ASSERT_TRUE(View(1)->FindNextHtmlText(c.paragraph));
    const std::int32_t extract = ExtractSelection(Core(), 0, true, false);
    ASSERT_GT(extract, 0);
    EXPECT_EQ(db.GetTitleText(extract), c.paragraph);
    ASSERT_EQ(Core().DisplayedElement(), article);
    Select(0, 0);
    ASSERT_TRUE(View(1)->FindNextHtmlText(c.last));
    const std::int32_t cloze = ClozeSelection(Core(), true, false);
    ASSERT_GT(cloze, 0);
    EXPECT_EQ(db.GetTitleText(cloze), c.heading + u"[...]");
    for (const std::int32_t child : {extract, cloze}) {
      Core().GoToElement(child);
      Settle();
      EXPECT_EQ(Core().Caption(), db.GetTitleText(child));
    }
  }
}

// An HTML extract's A-Factor and a task extract's time go by the length of the child's
// plain text, the article's reference that follows the passage included.
TEST_F(ReadingWeb, AnExtractsAFactorAndTimeCountItsReference) {
  EditArticleOfPage("rivers.htm", "<html><body><p>alpha beta gamma</p><p>#Title: Rivers of the world</p></body></html>");
  Core().CommandWindows().editElementParameters = [](std::int32_t, bool) { return true; };
  for (const std::uint8_t kind : {std::uint8_t{0}, std::uint8_t{2}}) {
    SCOPED_TRACE(kind);
    const double parentAFactor = db.GetAFactor(Core().DisplayedElement());
    Select(6, 4);
    const std::int32_t child = ExtractSelection(Core(), kind, false, false);
    ASSERT_GT(child, 0);
    TComponentData data(db);
    TDisposeOnExit dispose(data);
    ASSERT_TRUE(data.LoadElement(child));
    std::int32_t member = data.GetTextMember(1);
    const std::u16string plain = Texts().GetMemberText(member);
    ASSERT_NE(plain.find(u"Rivers of the world"), std::u16string::npos) << WideToUtf8(plain);
    const auto length = static_cast<std::int32_t>(plain.size());
    EXPECT_NEAR(db.GetAFactor(child), NewExtractAFactor(length, parentAFactor), 1e-3);
    if (kind == 2) {
      const std::optional<TTaskRecord> record = TaskRecordOf(db, child);
      ASSERT_TRUE(record.has_value());
      EXPECT_NEAR(record->Time, length / 1000.0, 1e-9);
    }
  }
}

// The search's highlights only show where the searched text stands: the texts an extract
// and a cloze store from the view never carry them.
TEST_F(ReadingWeb, TheSearchsHighlightsStayOutOfExtractsAndClozes) {
  const auto highlighted = [](const std::string& html) {
    return html.find("SearchHighlight") != std::string::npos || html.find("EndHighlight") != std::string::npos;
  };
  NewItemWithQuestion("alpha gamma beta gamma");
  ASSERT_TRUE(View(1)->HighlightHtmlText(u"gamma", false));
  ASSERT_TRUE(highlighted(View(1)->HtmlText(false)));
  Select(6, 10);
  const std::int32_t extract = ExtractSelection(Core(), 0, true, false);
  ASSERT_GT(extract, 0);
  const std::string child = StoredHtml(extract, 1);
  EXPECT_NE(child.find("gamma beta"), std::string::npos) << child;
  EXPECT_FALSE(highlighted(child)) << child;

  // The cloze's answer holds one highlighted occurrence, its question the other.
  ASSERT_TRUE(View(1)->HighlightHtmlText(u"gamma", false));
  ASSERT_TRUE(highlighted(View(1)->HtmlText(false)));
  Select(0, 11);
  const std::int32_t cloze = ClozeSelection(Core(), true, false);
  ASSERT_GT(cloze, 0);
  const std::string question = StoredHtml(cloze, 1);
  EXPECT_NE(question.find("gamma"), std::string::npos) << question;
  EXPECT_FALSE(highlighted(question)) << question;
  TComponentData data(db);
  TDisposeOnExit dispose(data);
  ASSERT_TRUE(data.LoadElement(cloze));
  int answers = 0;
  for (int i = 2; i <= data.ComponentCount(); ++i) {
    if (!data.IsAnswerComponent(i)) continue;
    ++answers;
    const std::string answer = GetComponentHTML(data, i);
    EXPECT_NE(answer.find("gamma"), std::string::npos) << answer;
    EXPECT_FALSE(highlighted(answer)) << answer;
  }
  EXPECT_EQ(answers, 1);
}

// The cloze's question keeps the text around the passage as it stands, also next to a
// passage marked before.
TEST_F(ReadingWeb, AClozeQuestionKeepsTheTextAroundThePassage) {
  const std::int32_t article = NewItemWithQuestion("Alpha bravo charlie delta");
  Select(6, 5);
  IgnoreTextClick(Core());
  for (const auto& [from, size, question] :
       {std::tuple(0, 5, "[...] bravo charlie delta"), std::tuple(12, 7, "Alpha bravo [...] delta")}) {
    Select(from, size);
    const std::int32_t cloze = ClozeSelection(Core(), true, false);
    ASSERT_GT(cloze, 0) << question;
    EXPECT_EQ(HtmlToText(StoredHtml(cloze, 1)), question);
    EXPECT_EQ(db.GetTitleText(cloze), Cp1252ToWide(question));
    EXPECT_EQ(Core().DisplayedElement(), article);
  }
}

// A split article shown in presentation is painted as extracted as a whole (it is edited
// for that) and shown again; its portions become its children.
TEST_F(ReadingWeb, SplitPaintsTheWholeArticleAsExtracted) {
  const std::int32_t article = NewItemWithQuestion("one ###SplitMark### two");
  Core().SaveElement();
  Core().SetComponentState(1, emPresentation);
  Core().StoreCurrentComponent(1);
  SplitArticle(Core());
  EXPECT_EQ(db.GetChildrenCount(article), 2);
  const std::string parent = StoredHtml(article, 1);
  EXPECT_NE(parent.find("rgb(123, 225, 225)"), std::string::npos) << parent;
  EXPECT_EQ(Core().Components().GetComponentState(1), emPresentation);
}

// The read-point keeps the document's scroll position and goes back to it.
TEST_F(ReadingWeb, ReadPointKeepsTheScrollPosition) {
  NewItemWithQuestion("start");
  ASSERT_TRUE(View(1)->RunScript("for (var i = 0; i < 300; ++i) document.body.insertAdjacentHTML('beforeend',"
                                 " '<p>line ' + i + '</p>'); true;")
                  .toBool());
  View(1)->SetHtmlScrollTop(2000);
  const int scrolled = View(1)->HtmlScrollTop();
  ASSERT_GT(scrolled, 0);
  Core().StoreCurrentComponent(1);
  SetReadPoint(Core());
  EXPECT_EQ(Core().ComponentData().Parameters().ReadPointScrollTop, scrolled);
  View(1)->SetHtmlScrollTop(0);
  ASSERT_EQ(View(1)->HtmlScrollTop(), 0);
  GoToReadPoint(Core());
  EXPECT_EQ(View(1)->HtmlScrollTop(), scrolled);
}

// Marking a selected passage as a reference label takes the words selected: Author and
// then Title (Alt+T with a selection) each stand once in the text, and the title is the
// element's. The caret ends after the value marked.
TEST_F(ReadingWeb, ReferenceLabelsMarkTheSelectedWords) {
  const std::int32_t article = NewItemWithQuestion("alpha beta gamma");
  const auto caret = [this] {
    int start = -1, length = -1;
    EXPECT_TRUE(View(1)->HtmlSelection(start, length));
    return std::pair{start, length};
  };
  Select(6, 4);
  MarkReferenceLabel(Core(), "Author");
  EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
  EXPECT_EQ(caret(), std::pair(20, 0));  // "alpha " "#Author: " " beta"
  std::string html = StoredHtml(article, 1);
  // Stored with the label's highlight styles as the stylesheet's class.
  EXPECT_NE(html.find("<SPAN class=headers>#Author: </span>"), std::string::npos) << html;
  EXPECT_LT(html.find("#Author: "), html.find("<SPAN class=headers> beta</span>")) << html;
  Select(0, 5);
  TitleClick(Core());
  EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
  EXPECT_EQ(caret(), std::pair(14, 0));  // "#Title: " " alpha"
  EXPECT_EQ(db.GetTitleText(article), u"alpha");
  html = StoredHtml(article, 1);
  EXPECT_NE(html.find("#Title: "), std::string::npos) << html;
  EXPECT_NE(html.find("#Author: "), std::string::npos) << html;
}

// Insert Citation puts the citation of the marked title and author at the caret as a
// paragraph of its own, every letter of the title with it.
TEST_F(ReadingWeb, ACitationIsInsertedAsAParagraphOfItsOwn) {
  const std::int32_t article = EditArticleOfPage(
      "article.htm",
      "<html><body><p>John Smith</p><p>Journal of &#321;&#243;d&#378; &amp; Cities</p><p>The article begins here.</p>"
      "</body></html>");
  ASSERT_TRUE(View(1) && View(1)->WaitForDocument());
  for (const auto& [words, label] :
       {std::pair{u"Journal of \u0141\u00f3d\u017a & Cities", "Title"}, std::pair{u"John Smith", "Author"}}) {
    Select(0, 0);
    ASSERT_TRUE(View(1)->FindNextHtmlText(words));
    MarkReferenceLabel(Core(), label);
  }
  Select(100000, 0);  // the caret at the end of the text: the date of now goes there
  MarkReferenceLabel(Core(), "Date");
  ASSERT_TRUE(boxes.shown.empty()) << boxes.LastText();
  InsertCitationClick(Core());
  EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
  // The paragraphs of the stored text, as plain texts.
  const auto paragraphs = [&] {
    const std::string html = StoredHtml(article, 1);
    std::vector<std::string> texts;
    for (std::size_t at = html.find("<p"); at != std::string::npos; at = html.find("<p", at + 1)) {
      const std::size_t end = html.find("</p>", at);
      texts.push_back(HtmlToTextUtf8(html.substr(at, end == std::string::npos ? std::string::npos : end - at)));
    }
    return texts;
  };
  const std::string title = "Journal of \xC5\x81\xC3\xB3" "d\xC5\xBA & Cities";
  const std::string citation = "John Smith (" + FormatDateTime("yyyy", Now()) + ") " + title;
  const std::string date = "#Date: " + FormatDateTime("mmm dd, yyyy - hh:mm", Now());
  EXPECT_EQ(paragraphs(), (std::vector<std::string>{"#Author: John Smith", "#Title: " + title,
                                                    "The article begins here." + date, citation}));
  // Over a selection inside a paragraph, the paragraph is split there.
  Select(0, 0);
  ASSERT_TRUE(View(1)->FindNextHtmlText(u"begins "));
  InsertCitationClick(Core());
  EXPECT_EQ(paragraphs(), (std::vector<std::string>{"#Author: John Smith", "#Title: " + title,
                                                    "The article ", citation, "here." + date, citation}));
}

// The label goes over the words selected, not over the same words standing earlier in the
// text; a plain text keeps its line break, shown and stored.
TEST_F(ReadingWeb, ReferenceLabelMarksTheSelectedOccurrenceOfAPlainText) {
  const std::int32_t n = AddTopic();
  {
    TComponentData data(db);
    data.SetElementNumber(n);
    data.NewComponent(1, ctHTML);
    data.SetTextMember(1, Texts().AddText(u"Smith wrote it.\r\nBy Smith, 2001"), false);
    SetComponentRect(data, 1, 10, 10, 400, 200);
    data.SetModified();
    data.Save(n);
    data.DisposeComponents();
  }
  Core().GoToElement(n);
  Settle();
  Core().SetComponentState(1, emEditing);
  ASSERT_TRUE(View(1) && View(1)->WaitForDocument());
  EXPECT_EQ(Plain(1), u"Smith wrote it.\nBy Smith, 2001");
  Select(18, 5);  // the second "Smith": "Smith wrote it." then "By "
  MarkReferenceLabel(Core(), "Author");
  EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
  const std::string html = StoredHtml(n, 1);
  EXPECT_NE(html.find("Smith wrote it."), std::string::npos) << html;
  EXPECT_NE(html.find("Smith wrote it.<br>By"), std::string::npos) << html;
  EXPECT_LT(html.find("<br>"), html.find("<SPAN class=headers>#Author: </span>")) << html;
  EXPECT_NE(html.find("<SPAN class=headers> Smith</span></font>, 2001"), std::string::npos) << html;
  const std::u16string shown = Plain(1);
  EXPECT_EQ(shown.find(u"Smith wrote it.\nBy"), 0u) << QString::fromStdU16String(shown).toStdString();
}

// A label marked over a whole line selected as a triple click selects it (up to the start
// of the next line) or as the view restores a selection (from the end of the line above)
// keeps the lines around it apart: each value stays on its own line, shown, stored and
// read back; letters of any script stay whole in the value, the title and the choice.
TEST_F(ReadingWeb, ALabelOverAWholeLineKeepsTheLinesApart) {
  const std::int32_t article =
      EditArticleOfPage("lines.htm", "<html><body>Some article text here.<div>By &#321;ukasz &#379;&#243;&#322;&#263;,</div>"
                                     "<div>&#1055;&#1088;&#1080;&#1074;&#1077;&#1090;</div><div>Nature Journal</div></body></html>");
  ASSERT_TRUE(View(1) && View(1)->WaitForDocument());
  Core().StoreCurrentComponent(1);
  // The selection over the line that holds `words`: from its start to the start of the
  // next line, or from the end of the text before it to its end, as the script names.
  const auto selectLine = [this](const char* words, bool fromLineAbove) {
    const QString script = QStringLiteral(
        "(function (words, above) { var w = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);"
        " var prev = null, n = null; while (w.nextNode()) { if (w.currentNode.data.indexOf(words) >= 0) {"
        "  n = w.currentNode; break; } if (w.currentNode.data.trim()) prev = w.currentNode; } if (!n) return false;"
        " var s = window.getSelection(); var line = n.parentNode.closest('div');"
        " if (above) s.setBaseAndExtent(prev, prev.data.length, n, n.data.length);"
        " else if (line.nextElementSibling) s.setBaseAndExtent(n, 0, line.nextElementSibling, 0);"
        " else s.setBaseAndExtent(n, 0, document.body, document.body.childNodes.length); return true; })('%1', %2)")
                               .arg(QString::fromUtf8(words), fromLineAbove ? "true" : "false");
    ASSERT_TRUE(View(1)->RunScript(script).toBool()) << words;
  };
  const auto lines = [&] { return HtmlToTextUtf8(StoredHtml(article, 1)); };
  selectLine("By ", false);
  MarkReferenceLabel(Core(), "Author");
  selectLine("\u041f\u0440\u0438", true);
  MarkReferenceLabel(Core(), "Title");
  EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
  EXPECT_EQ(lines(),
            "Some article text here.\r\n#Author: \xC5\x81ukasz \xC5\xBB\xC3\xB3\xC5\x82\xC4\x87\r\n"
            "#Title: \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\r\nNature Journal");
  EXPECT_EQ(db.GetTitleText(article), u"\u041f\u0440\u0438\u0432\u0435\u0442");
  // Show Reference reads the values back, each up to its line end, every letter whole.
  ShowReferenceClick(Core());
  EXPECT_NE(boxes.LastText().find("#Title: \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\r\n#Author: "
                                  "\xC5\x81ukasz \xC5\xBB\xC3\xB3\xC5\x82\xC4\x87\r\n"),
            std::string::npos)
      << boxes.LastText();
  // So does the source-link button's hint.
  EXPECT_NE(SourceLinkHint(Core()).find("#Title: \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\r\n"),
            std::string::npos)
      << SourceLinkHint(Core());
  // A second title over the last line: the choice shows both values whole.
  selectLine("Nature", false);
  boxes.choices = {'R'};
  MarkReferenceLabel(Core(), "Title");
  ASSERT_EQ(boxes.lastChoices.size(), 5u);
  EXPECT_EQ(boxes.lastChoices[3].caption,
            "&4 \"Nature Journal : \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\"");
  EXPECT_EQ(db.GetTitleText(article), u"Nature Journal : \u041f\u0440\u0438\u0432\u0435\u0442");
  EXPECT_NE(lines().find("\r\n#Title: Nature Journal : \xD0\x9F"), std::string::npos) << lines();
}

// A line that stands bare in the text (not in a block of its own), selected whole as a
// triple click selects it (up to the start of the next line), keeps its line end under a
// label: the line before or after it stays a line of its own, shown and stored.
TEST_F(ReadingWeb, ALabelOverABareLineKeepsItsLineEnd) {
  struct {
    const char* body;
    const char* line;   // the words of the line marked
    const char* label;
    const char* lines;  // the text's lines afterwards
  } const cases[] = {
      {"Some article text here.<div>By Anna Smith,</div><div>Last line</div>", "Some article", "Title",
       "#Title: Some article text here.\r\nBy Anna Smith,\r\nLast line"},
      {"<div>Some article text here.</div>Nature &amp; Journal<div>Last line</div>", "Nature", "Source",
       "Some article text here.\r\n#Source: Nature & Journal\r\nLast line"},
      {"<div>Some article text here.</div>Anna Smith", "Anna", "Author",
       "Some article text here.\r\n#Author: Anna Smith"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    const std::int32_t article = EditArticleOfPage("bare.htm", std::string("<html><body>") + c.body + "</body></html>");
    ASSERT_TRUE(View(1) && View(1)->WaitForDocument());
    Core().StoreCurrentComponent(1);
    // From the start of the line's text to the start of the next line (or the text's end).
    const QString script = QStringLiteral(
        "(function (words) { var w = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT), n = null;"
        " while (w.nextNode()) if (w.currentNode.data.indexOf(words) >= 0) { n = w.currentNode; break; }"
        " if (!n) return false; var next = n.nextElementSibling || n.parentNode.nextElementSibling;"
        " var s = window.getSelection(); if (next) s.setBaseAndExtent(n, 0, next, 0);"
        " else s.setBaseAndExtent(n, 0, document.body, document.body.childNodes.length); return true; })('%1')")
                               .arg(QString::fromUtf8(c.line));
    ASSERT_TRUE(View(1)->RunScript(script).toBool());
    MarkReferenceLabel(Core(), c.label);
    EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
    EXPECT_EQ(HtmlToTextUtf8(StoredHtml(article, 1)), c.lines);
    EXPECT_EQ(QString::fromStdU16String(Plain(1)).replace(QLatin1Char('\n'), QStringLiteral("\r\n")).toStdString(),
              c.lines);
  }
}

// A Date label at a caret, with nothing selected, marks the time of now; neither the text
// nor the title the element takes from it keeps the marker the label went in under.
TEST_F(ReadingWeb, ADateLabelAtACaretMarksNowAndLeavesNoMarkerBehind) {
  const std::int32_t article = NewItemWithQuestion("alpha beta gamma");
  Select(0, 0);
  MarkReferenceLabel(Core(), "Date");
  EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
  const std::string html = StoredHtml(article, 1);
  EXPECT_NE(html.find("#Date: "), std::string::npos) << html;
  EXPECT_NE(html.find("> " + FormatDateTime("mmm dd, yyyy - hh:mm", Now()) + "<"), std::string::npos) << html;
  EXPECT_EQ(html.find("kkk"), std::string::npos) << html;
  EXPECT_NE(html.find("alpha beta gamma"), std::string::npos) << html;
  const std::u16string title = db.GetTitleText(article);
  EXPECT_EQ(title.find(u"kkk"), std::u16string::npos) << QString::fromStdU16String(title).toStdString();
  // The view shows what is stored.
  const std::string shown = QString::fromStdU16String(Plain(1)).toStdString();
  EXPECT_EQ(shown.find("kkk"), std::string::npos) << shown;
  EXPECT_NE(shown.find("#Date: " + FormatDateTime("mmm dd, yyyy - hh:mm", Now())), std::string::npos) << shown;
}

// An answered question marked after the mailed words of an HTML text: the answer between
// its rules, an empty line, the question under its rule, and the sent line on a line of
// its own, as in a plain text; the rest of the text follows the sent line.
TEST_F(ReadingWeb, AMarkedMailKeepsItsLinesInAnHtmlText) {
  const std::int32_t article = NewItemWithQuestion("alpha beta gamma");
  Select(6, 4);
  TReference r;
  r.Question = "Why?";
  r.Answer = "Rain.";
  boxes.inputs = {"asker@uni.pl"};
  MarkMail(Core(), r);
  ASSERT_EQ(boxes.Count("InputQuery"), 1);
  const std::string rule(50, '_');
  const std::string text = HtmlToText(StoredHtml(article, 1));
  EXPECT_NE(text.find("alpha beta" + rule + "\r\nRain.\r\n" + rule + "\r\n\r\n" + rule +
                      "\r\nWhy?\r\n---[mailto:asker@uni.pl]("),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(") gamma"), std::string::npos) << text;
}

// A second Source label in a text stored as a file with a picture beside it: the choice
// between the values comes before anything is stored; then the new label, the first
// label's removal and the text are stored once, in the text's own member, which keeps its
// file and picture. (The element's title is its own, so the member is the text's alone.)
TEST_F(ReadingWeb, ASecondLabelInATextWithAPictureIsStoredOnce) {
  const std::int32_t article = NewItemWithQuestion("Nature and Wiki");
  Core().SetTitleComponent(0);
  Core().SetElementTitle(u"Rivers");
  QImage picture(20, 10, QImage::Format_RGB32);
  picture.fill(Qt::blue);
  QApplication::clipboard()->setImage(picture);
  boxes.answers = {idYes};
  Core().Services().pasteFromClipboard();
  Settle();
  std::string file, name;
  Core().Components().GetComponentFile(1, false, file, name);
  const std::string pictures = RemoveExtension(file) + "_files";
  ASSERT_TRUE(DirectoryFound(pictures)) << file;
  ASSERT_NE(StoredHtml(article, 1).find("_files/"), std::string::npos);
  Select(0, 6);
  MarkReferenceLabel(Core(), "Source");
  const std::int32_t member = Core().ComponentData().GetTextMember(1);

  boxes.shown.clear();
  View(1)->SetHtmlSelection(0, 0);
  ASSERT_TRUE(View(1)->FindNextHtmlText(u"Wiki"));
  std::set<std::uint64_t> operations;
  InstallStoreWriteProbe([&](std::int64_t) {
    if (const std::uint64_t serial = StoreOperationSerial()) operations.insert(serial);
  });
  std::size_t storedAtChoice = 99;
  boxes.onChoices = [&] { storedAtChoice = operations.size(); };
  boxes.choices = {0};  // Esc: the new value
  MarkReferenceLabel(Core(), "Source");
  InstallStoreWriteProbe(nullptr);
  boxes.onChoices = nullptr;
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Which reference should be used?"});
  EXPECT_EQ(storedAtChoice, 0u);
  EXPECT_EQ(operations.size(), 1u);
  const std::string html = StoredHtml(article, 1);
  EXPECT_EQ(Core().ComponentData().GetTextMember(1), member);
  // No text of the collection ever held the marker the label went in under.
  for (std::int32_t m = 1; m <= Texts().GetMemberCount(); ++m) {
    std::int32_t k = m;
    if (!Texts().IsDeleted(m)) {
      EXPECT_EQ(Texts().GetMemberText(k).find(u"kkk"), std::u16string::npos) << m;
    }
  }
  EXPECT_EQ(html.find("kkk"), std::string::npos) << html;
  EXPECT_EQ(html.find("#Source: "), html.rfind("#Source: ")) << html;
  EXPECT_LT(html.find("Nature"), html.find("#Source: ")) << html;
  EXPECT_NE(html.find("<SPAN class=headers> Wiki</span>"), std::string::npos) << html;
  EXPECT_TRUE(DirectoryFound(pictures));
  EXPECT_NE(html.find("_files/"), std::string::npos) << html;
}

// A label the view refuses to paste is reported, and the label marked before stays.
TEST_F(ReadingWeb, ALabelTheViewRefusesLeavesTheFirstLabel) {
  const std::int32_t article = NewItemWithQuestion("alpha beta gamma");
  Select(0, 5);
  MarkReferenceLabel(Core(), "Source");
  View(1)->SetHtmlSelection(0, 0);
  ASSERT_TRUE(View(1)->FindNextHtmlText(u"gamma"));
  ASSERT_TRUE(View(1)->RunScript("document.execCommand = function () { return false; }; true;").toBool());
  boxes.choices = {'N'};
  MarkReferenceLabel(Core(), "Source");
  EXPECT_EQ(boxes.LastText().rfind("Error pasting HTML", 0), 0u) << boxes.LastText();
  const std::string html = StoredHtml(article, 1);
  EXPECT_NE(html.find("#Source: </span>"), std::string::npos) << html;
  EXPECT_NE(html.find("<SPAN class=headers> alpha</span>"), std::string::npos) << html;
}

// A Schedule extract whose priority dialog is cancelled leaves no child nor a count of it
// in the day's total, and the passage
// shows the ignored colour, also when the window, activated again as the dialog closes,
// has posted its jump to the read-point meanwhile.
TEST_F(ReadingWeb, ACancelledScheduleExtractPaintsThePassageAsIgnored) {
  const std::int32_t article = NewItemWithQuestion("alpha beta gamma");
  Select(0, 1);
  SetReadPoint(Core());
  Select(6, 4);
  std::int32_t asked = 0;
  Core().CommandWindows().editPriority = [&](std::int32_t element) {
    asked = element;
    form->Post(UM_GOTOREADPOINT, article);
    return false;
  };
  const int dayTotal = CollectionOptions().maxOutstanding;
  EXPECT_EQ(ExtractSelection(Core(), 0, true, true), 0);
  ASSERT_GT(asked, 0);
  EXPECT_TRUE(db.IsDeleted(asked));
  // No element remains: the day's total of outstanding elements is as it was, on disk too.
  EXPECT_EQ(CollectionOptions().maxOutstanding, dayTotal);
  EXPECT_EQ(TIniFile(db.CollectionFile("collection.ini")).ReadInteger("Stats", "Max outstanding", dayTotal), dayTotal);
  const std::string html = StoredHtml(article, 1);
  EXPECT_NE(html.find("<span style=\"background-color: rgb(255, 219, 239);\">beta</span>"), std::string::npos) << html;
  EXPECT_EQ(html.find("rgb(123, 225, 225)"), std::string::npos) << html;
  EXPECT_EQ(html.find("alpha"), html.find("lpha") - 1) << html;
}

// A passage that starts a line or a paragraph is selected and painted from its first
// letter when a cancelled Schedule extract selects it again: the line break or the space
// between the paragraphs before it stays outside the ignored colour.
TEST_F(ReadingWeb, ACancelledScheduleExtractAtALinesStartPaintsOnlyThePassage) {
  Core().CommandWindows().editPriority = [](std::int32_t) { return false; };
  const struct {
    const char* page;
    int start;
    const char* passage;
  } cases[] = {
      {"<html><body>First line<br>Third paragraph<br>last line</body></html>", 10, "Third paragraph"},
      {"<html><body><p>One</p>\n<p>Two words</p></body></html>", 4, "Two words"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    const std::int32_t article = EditArticleOfPage("lines.htm", c.page);
    const int length = static_cast<int>(std::string(c.passage).size());
    Select(c.start, length);
    EXPECT_EQ(View(1)->HtmlSelectedText(), Utf8ToWide(c.passage));
    EXPECT_EQ(ExtractSelection(Core(), 0, true, true), 0);
    form->ProcessPendingMessages();
    int start = 0, selected = 0;
    ASSERT_TRUE(View(1)->HtmlSelection(start, selected));
    EXPECT_EQ(std::pair(start, selected), std::pair(c.start, length));
    EXPECT_EQ(Core().ComponentData().Parameters().ReadPointStart, c.start + length - 1);
    const std::string html = StoredHtml(article, 1);
    EXPECT_NE(html.find("<span style=\"background-color: rgb(255, 219, 239);\">" + std::string(c.passage) + "</span>"),
              std::string::npos)
        << html;
  }
}

// After a cancelled Schedule extract the passage stays selected; the read-point is its
// last character, as after an extract that was made. So every time: the priority dialog,
// shown again where it was left, holds the window while it is open, and the window, given
// the activation back, does not jump to the read-point.
TEST_F(ReadingWeb, ACancelledScheduleExtractLeavesThePassageSelected) {
  const std::int32_t article = NewItemWithQuestion("alpha beta gamma delta");
  int modal = 0;
  Core().CommandWindows().editPriority = [this, &modal](std::int32_t element) {
    TPriorityDlg dialog(db, element, TPriorityDialogWindow{}, form.get());
    QTimer::singleShot(0, &dialog, [&dialog, &modal] {
      if (QApplication::activeModalWidget() == &dialog) ++modal;
      dialog.reject();
    });
    return dialog.exec() == QDialog::Accepted;
  };
  for (const auto& [from, size] : {std::pair(6, 4), std::pair(11, 5), std::pair(17, 5)}) {
    Select(from, size);
    EXPECT_EQ(ExtractSelection(Core(), 0, true, true), 0);
    form->ProcessPendingMessages();
    int start = 0, length = 0;
    ASSERT_TRUE(View(1)->HtmlSelection(start, length));
    EXPECT_EQ(std::pair(start, length), std::pair(from, size));
    const TElementParameters p = Core().ComponentData().Parameters();
    EXPECT_EQ(p.ReadPointStart, from + size - 1);
    EXPECT_EQ(p.ReadPointLength, 1);
    EXPECT_EQ(Core().DisplayedElement(), article);
  }
  EXPECT_EQ(modal, 3);
}

// The priority dialog of a Schedule extract takes its first OK: it edits the new child
// while the window stays on the article. When another element was shown meanwhile, OK
// shows the child and the dialog stays; the article comes back when it closes.
TEST_F(ReadingWeb, AScheduleExtractsPriorityDialogTakesItsFirstOK) {
  const std::int32_t article = NewItemWithQuestion("alpha beta gamma delta");
  for (const bool showOther : {false, true}) {
    SCOPED_TRACE(showOther);
    int oks = 0;
    Core().CommandWindows().editPriority = [&](std::int32_t element) {
      TPriorityDialogWindow window;
      window.displayed = [this] { return Core().ScheduledElement(); };
      window.display = [this](std::int32_t n) { Core().GoToElement(n); };
      TPriorityDlg dialog(db, element, window, form.get());
      QTimer::singleShot(0, &dialog, [&] {
        if (showOther) Core().GoToElement(1);
        auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("OK"));
        if (ok) {
          ++oks;
          ok->click();
        }
        // With another element shown, OK shows the child again and the dialog stays.
        if (ok && dialog.isVisible() && Core().DisplayedElement() == element) {
          ++oks;
          ok->click();
        }
        if (dialog.isVisible()) dialog.reject();
      });
      return dialog.exec() == QDialog::Accepted;
    };
    Select(showOther ? 11 : 6, 5);
    const std::int32_t child = ExtractSelection(Core(), 0, true, true);
    form->ProcessPendingMessages();
    EXPECT_EQ(oks, showOther ? 2 : 1);
    ASSERT_GT(child, 0);
    EXPECT_FALSE(db.IsDeleted(child));
    EXPECT_EQ(Core().DisplayedElement(), article);
    EXPECT_EQ(Core().ScheduledElement(), article);
    EXPECT_NE(StoredHtml(article, 1).find("rgb(123, 225, 225)"), std::string::npos);
  }
  EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
}

// A jump to the read-point posted while a label is being marked (the window is activated
// again when the label choice closes) waits until the marking has ended: the label goes
// over the words selected, not over the read-point.
TEST_F(ReadingWeb, AReadPointJumpPostedMeanwhileWaitsForTheLabelMarking) {
  const std::int32_t article = NewItemWithQuestion("alpha beta gamma");
  Select(0, 1);
  SetReadPoint(Core());
  ASSERT_EQ(Core().ComponentData().Parameters().ReadPointStart, 0);
  Select(11, 5);
  form->Post(UM_GOTOREADPOINT, article);
  MarkReferenceLabel(Core(), "Source");
  EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
  const std::string html = StoredHtml(article, 1);
  ASSERT_NE(html.find("alpha beta"), std::string::npos) << html;
  EXPECT_GT(html.find("#Source: "), html.find("alpha beta")) << html;
  EXPECT_NE(html.find("<SPAN class=headers> gamma</span>"), std::string::npos) << html;
}

// While a dialog of a command is open (a label choice, a question) a posted jump to the
// read-point is not made: the selection the command works on stays.
TEST_F(ReadingWeb, NoReadPointJumpWhileADialogIsOpen) {
  const std::int32_t article = NewItemWithQuestion("alpha beta gamma");
  Select(0, 1);
  SetReadPoint(Core());
  Select(11, 5);
  QDialog dialog(form.get());
  dialog.setModal(true);
  dialog.show();
  ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
  form->Post(UM_GOTOREADPOINT, article);
  form->ProcessPendingMessages();
  int start = -1, length = -1;
  ASSERT_TRUE(View(1)->HtmlSelection(start, length));
  EXPECT_EQ(std::pair(start, length), std::pair(11, 5));
  dialog.close();
  // Once no dialog is open the jump is made.
  form->Post(UM_GOTOREADPOINT, article);
  form->ProcessPendingMessages();
  ASSERT_TRUE(View(1)->HtmlSelection(start, length));
  EXPECT_EQ(std::pair(start, length), std::pair(0, 1));
}

}  // namespace
}  // namespace qv::test
