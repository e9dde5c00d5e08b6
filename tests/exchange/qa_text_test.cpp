// The question-and-answer text: the reader's line rules, the lines it cannot use, items
// added to a collection with their layouts and multiple-choice marks, and a round trip of
// a small set through the export and the import.
#include "exchange/qa_text.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>

#include <algorithm>

#include "collection/collection_options.h"
#include "collection/database.h"
#include "collection/titles.h"
#include "exchange/filter_files.h"
#include "foundation/access_mode.h"
#include "foundation/progress_box.h"
#include "foundation/report_file.h"
#include "foundation/queue.h"
#include "foundation/random_source.h"
#include "foundation/html_text.h"
#include "foundation/strings.h"
#include "registries/category_registry.h"
#include "registries/component_data.h"
#include "registries/registry.h"
#include "registries/rich_members.h"
#include "registries/template_registry.h"
#include "registries/templates.h"
#include "support/collection_services.h"
#include "support/fixed_sources.h"
#include "support/qa_templates.h"
#include "support/recording_boxes.h"
#include "support/registry_rebuild.h"
#include "support/temp_home.h"

namespace qv {
namespace {

// The question and the answers of one read item, as written in a case.
struct TReadCase {
  const char* text;
  std::vector<std::vector<std::string>> items;  // question, then the non-empty answers
};

TEST(QATextReader, LinesMakeItemsAndOtherLinesGiveNothing) {
  const std::vector<TReadCase> cases = {
      {"Q: Capital?\r\nA: Paris\r\n", {{"Capital?", "Paris"}}},
      // Two questions before an answer form one question of two lines.
      {"Q: one\r\nQ: two\r\nA: x", {{"one\r\ntwo", "x"}}},
      // Without a blank after the colon every text keeps all of its letters.
      {"Q:Why\r\nA:Because", {{"Why", "Because"}}},
      {"Q: q\r\nA:right\r\nA1:wrong", {{"q", "right", "wrong"}}},
      // A multi-line question written with code 2.
      {"Q: first\x02second\r\nA: y", {{"first\r\nsecond", "y"}}},
      // Choices: the answer line and choices 1 and 2 make three answers.
      {"Q: q\r\nA: right\r\nA1: wrong\r\nA2: other", {{"q", "right", "wrong", "other"}}},
      {"Q: q\r\nA3: only", {{"q", "only"}}},
      // "Apple" and "A7:" make an item pending but add nothing.
      {"Q: q\r\nApple\r\nA7: seven", {{"q"}}},
      // T: and E: lines are the export's own; a Q line without its colon is no question.
      {"T: title\r\nE: 5\r\nQ no colon\r\nQ: q\r\nA: a\r\n\r\n\r\n", {{"q", "a"}}},
      // A question at the end without an answer adds nothing.
      {"Q: q\r\nA: a\r\nQ: lonely\r\n", {{"q", "a"}}},
      {"", {}},
      // Line feeds alone end lines as CR LF and CR alone do.
      {"Q: lf\nA: only\n\nQ: two\nA: x\nstray\n", {{"lf", "only"}, {"two", "x"}}},
      {"Q: cr\rA: only\r\rstray", {{"cr", "only"}}},
      {"Q: mixed\r\nA: one\nA1: two\rstray", {{"mixed", "one", "two"}}},
  };
  for (const TReadCase& c : cases) {
    std::vector<TQAItemTexts> items = ReadQAText(c.text, false);
    ASSERT_EQ(items.size(), c.items.size()) << c.text;
    for (std::size_t i = 0; i < items.size(); ++i) {
      items[i].Normalize();
      std::vector<std::string> got{items[i].question};
      for (int k = 0; k < items[i].count; ++k) got.push_back(items[i].answers[static_cast<std::size_t>(k)]);
      EXPECT_EQ(got, c.items[i]) << c.text;
    }
  }
}

TEST(QATextReader, EncodingsAndUtf8Decoding) {
  // UTF-8 with its byte-order mark: decoded, then written as character references.
  std::vector<TQAItemTexts> items = ReadQAText("\xEF\xBB\xBFQ: caf\xC3\xA9\r\nA: \xE2\x82\xAC", true);
  ASSERT_EQ(items.size(), 1u);
  items[0].Normalize();
  EXPECT_EQ(items[0].question, "caf&#233;");
  EXPECT_EQ(items[0].answers[0], "&#8364;");
  // Without decoding the 8-bit text stays as it is.
  items = ReadQAText("Q: caf\xE9\r\nA: x", false);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].question, "caf\xE9\r\n");
  // UTF-16 little-endian.
  const std::string utf16("\xFF\xFEQ\0:\0 \0\xE9\0\r\0A\0:\0 \0z\0", 20);
  items = ReadQAText(utf16, true);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].question, "&#233;\r\n");
  // UTF-16 with line feeds alone.
  items = ReadQAText(std::string("\xFF\xFEQ\0:\0 \0q\0\n\0A\0:\0 \0z\0\n\0", 22), true);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].answers[0], "z\r\n");
  EXPECT_EQ(QATextLine("Q: ", "  two\r\nlines \r\n"), "Q: two\x02lines\r\n");
}

class QATextCollectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAccessMode(amFull);
    CollectionOptions() = TCollectionOptions{};
    CategoryCache() = TCategoryCache{};
    InstallRandomSource(&random_);
    services_.Install();
    std::string path = home_.File("study.Kno");
    db_.SetSilentCreate(true);
    db_.OpenCollection(path, false);
    ASSERT_TRUE(db_.CollectionOpen());
  }
  void TearDown() override {
    db_.CloseCollection();
    services_.Restore();
    InstallRandomSource(nullptr);
  }
  // The texts of the element's components and their multiple-choice marks.
  std::vector<std::pair<std::string, int>> Components(std::int32_t n) {
    TComponentData data(db_);
    TDisposeOnExit dispose(data);
    EXPECT_TRUE(data.LoadElement(n));
    std::vector<std::pair<std::string, int>> out;
    TRegistry* texts = db_.GetRegistry(rkText);
    for (int k = 1; k <= data.ComponentCount(); ++k) {
      std::int32_t member = data.GetTextMember(k);
      std::string text = member > 0 ? WideToUtf8(texts->GetMemberText(member)) : std::string();
      out.emplace_back(text, data.GetMCTMark(k));
    }
    return out;
  }
  std::vector<std::int32_t> NewItems(std::int32_t after) {
    std::vector<std::int32_t> items;
    for (std::int32_t n = after + 1; n <= db_.GetElementCount(); ++n)
      if (!db_.IsDeleted(n) && db_.GetElementType(n) == etItem) items.push_back(n);
    return items;
  }

  test::TTempHome home_;
  test::TRecordingBoxes boxes_;
  TDatabase db_;
  test::TZeroRandom random_;
  test::TCollectionServicesInstall services_{db_};
};

TEST_F(QATextCollectionTest, ImportAddsItemsWithTheirLayoutsAndTheExportWritesThemBack) {
  const std::string file = home_.File("set.txt");
  test::WriteBytes(file,
                   "Q: Capital of France\r\nA: Paris\r\n\r\n"
                   "Q: Largest planet\r\nA: Jupiter\r\nA1: Mars\r\nA2: Venus\r\n"
                   "Oops, a stray line\r\n");
  const std::int32_t before = db_.GetElementCount();
  TQAImportChoices choices;
  choices.decodeUtf8 = false;
  EXPECT_EQ(ImportQAText(db_, file, choices), 2);
  // The stray line is passed over: no box tells of it.
  EXPECT_TRUE(boxes_.shown.empty()) << boxes_.LastText();

  const std::vector<std::int32_t> items = NewItems(before);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(db_.GetTitleText(items[0]), u"Capital of France");
  // A question-and-answer item: the standard layout's question and answer.
  const auto qa = Components(items[0]);
  ASSERT_EQ(qa.size(), 2u);
  EXPECT_EQ(qa[0].first, "Capital of France");
  EXPECT_EQ(qa[1].first, "Paris");
  // A multiple-choice item: the question and three choices; the random place 0 keeps
  // the correct answer first.
  const auto mc = Components(items[1]);
  ASSERT_EQ(mc.size(), 4u);
  EXPECT_EQ(mc[0], (std::pair<std::string, int>{"Largest planet", 0}));
  EXPECT_EQ(mc[1], (std::pair<std::string, int>{"Jupiter", kMctCorrect}));
  EXPECT_EQ(mc[2], (std::pair<std::string, int>{"Mars", kMctWrong}));
  EXPECT_EQ(mc[3], (std::pair<std::string, int>{"Venus", kMctWrong}));
  ASSERT_NE(db_.PendingQueue(), nullptr);
  EXPECT_TRUE(db_.PendingQueue()->Contains(items[0]));

  // The export writes both questions with their correct answers, the multiple-choice
  // item's "Q: " and "A: " lines only (UTF-8 behind its byte-order mark); read back,
  // they give the same questions and answers.
  TQueue list;
  for (std::int32_t n : items) list.AddElement(n, false);
  const std::string out = home_.File("out.txt");
  ASSERT_TRUE(ExportQA(db_, list, 0, false, false, true, out));
  EXPECT_EQ(test::ReadBytes(out), "\xEF\xBB\xBF" "E: " + std::to_string(items[0]) +
                                      "\r\nQ: Capital of France\r\nA: Paris\r\n\r\n"
                                      "E: " + std::to_string(items[1]) +
                                      "\r\nQ: Largest planet\r\nA: Jupiter\r\n\r\n");
  std::vector<TQAItemTexts> again = ReadQAText(test::ReadBytes(out), false);
  ASSERT_EQ(again.size(), 2u);
  again[1].Normalize();
  EXPECT_EQ(again[1].question, "Largest planet");
  EXPECT_EQ(again[1].answers[0], "Jupiter");
  EXPECT_EQ(again[1].count, 1);
  // Through a filter: every line and title is filtered, each change reported and counted.
  TReplaceFilter filter;
  ReadFilterText(filter, "[REPLACE]\r\nParis 'the City of Light'\r\nFrance Gaul\r\n");
  ASSERT_TRUE(OpenReportFile("ApplyFilterReport", false));
  std::int32_t replaced = 0;
  ASSERT_TRUE(ExportQA(db_, list, 0, false, true, false, out, &filter, &replaced));
  CloseReportFile(false);
  EXPECT_EQ(test::ReadBytes(out).substr(0, 69),
            "\xEF\xBB\xBF" "\r\nT: Capital of Gaul\r\nQ: Capital of Gaul\r\nA: the City of Light\r\n\r\n")
      << test::ReadBytes(out);
  EXPECT_EQ(replaced, 3);  // the title, the question and the answer
  // All texts in one line, separated by a line of underscores written with code 2.
  ASSERT_TRUE(ExportQA(db_, list, 1, false, false, false, out));
  EXPECT_NE(test::ReadBytes(out).find("Largest planet\x02" + std::string(30, '_') + "\x02Jupiter"), std::string::npos)
      << test::ReadBytes(out);
}

TEST_F(QATextCollectionTest, ItemsFromAChosenTemplateTakeItsLayoutAndBecomeItsUsers) {
  // A template made from an item of the default layout.
  const std::int32_t member = test::AddQATemplate(db_, "Q&A look");
  ASSERT_GT(member, 0);

  const std::string file = home_.File("set.txt");
  test::WriteBytes(file, "Q: Capital of Italy\r\nA: Rome\r\n");
  struct {
    std::int32_t chosen;
    std::int32_t expected;  // the new item's template
  } const cases[] = {{member, member}, {0, 0}};  // never picked: the default layout, no template
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chosen);
    const std::int32_t before = db_.GetElementCount();
    TQAImportChoices choices;
    choices.qaChoice = 1;
    choices.qaTemplate = c.chosen;
    ASSERT_EQ(ImportQAText(db_, file, choices), 1);
    const std::vector<std::int32_t> items = NewItems(before);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(db_.GetTemplate(items[0]), c.expected);
    const auto texts = Components(items[0]);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].first, "Capital of Italy");
    EXPECT_EQ(texts[1].first, "Rome");
  }
}

// What the export writes, the import reads back whole: questions and answers in several
// scripts, as HTML documents and as plain texts, exported with and without HTML, come
// back as new items with the same texts and titles. A file without any question and
// answer says so.
// "Use the current element as template": a displayed item of a valid layout is kept as
// the template "Q&A import", which the new items take; a topic without components is no
// layout, which is said, and the items get the default layout and no template.
TEST_F(QATextCollectionTest, TheCurrentElementAsTemplateIsKeptUnderItsImportName) {
  const std::string file = home_.File("set.txt");
  test::WriteBytes(file, "Q: Capital of Italy\r\nA: Rome\r\n");
  TQAImportChoices first;
  ASSERT_EQ(ImportQAText(db_, file, first), 1);
  const std::int32_t shown = db_.GetElementCount();
  const std::int32_t topic = db_.AddElement(0, 1, etTopic, 0);
  for (const bool valid : {true, false}) {
    SCOPED_TRACE(valid);
    boxes_.shown.clear();
    TQAImportChoices choices;
    choices.qaChoice = 2;
    ResolveLayoutChoices(db_, valid ? shown : topic, choices);
    const std::int32_t before = db_.GetElementCount();
    ASSERT_EQ(ImportQAText(db_, file, choices), 1);
    const std::vector<std::int32_t> items = NewItems(before);
    ASSERT_EQ(items.size(), 1u);
    auto* templates = dynamic_cast<TTemplateRegistry*>(db_.GetRegistry(rkTemplate));
    std::vector<std::string> names;
    std::vector<std::int32_t> members;
    {
      TRegistryFilesScope scope(templates);
      templates->ListTemplates(names, members);
    }
    const auto at = std::find(names.begin(), names.end(), "Q&A import");
    ASSERT_NE(at, names.end());
    EXPECT_EQ(db_.GetTemplate(items[0]), valid ? members[static_cast<std::size_t>(at - names.begin())] : 0);
    EXPECT_EQ(Components(items[0]).size(), 2u);
    bool told = false;
    for (const std::string& text : boxes_.Texts())
      told |= text.find("Current template is not a valid Q&A template!") != std::string::npos;
    EXPECT_EQ(told, !valid);
  }
}

TEST_F(QATextCollectionTest, ExportedItemsComeBackWithEveryTextBeyondAscii) {
  TRegistry* texts = db_.GetRegistry(rkText);
  // An HTML document as the element window stores it: a member whose file holds it.
  const auto html = [&](const std::string& name, const std::string& document) {
    const std::string file = home_.File(name);
    test::WriteBytes(file, document);
    return ImportHTMLFile(db_, *texts, file, true);
  };
  const auto plain = [&](const std::u16string& text) { return texts->AddText(text); };
  struct TPair {
    std::int32_t question, answer;
    std::string plainQuestion, plainAnswer;
  };
  const std::vector<TPair> pairs = {
      {html("q1.htm", "<html><body><p>\u0141\u00f3d\u017a is a city</p><p>in Poland</p></body></html>"),
       html("a1.htm", "<html><body><b>\u00dcber</b> &#220;bung \u6771\u4eac</body></html>"),
       "\u0141\u00f3d\u017a is a city\r\nin Poland", "\u00dcber \u00dcbung \u6771\u4eac"},
      {plain(u"Stra\u00dfe?"), plain(u"\u0395\u03bb\u03bb\u03ac\u03b4\u03b1 \u2014 \u041c\u043e\u0441\u043a\u0432\u0430"),
       "Stra\u00dfe?", "\u0395\u03bb\u03bb\u03ac\u03b4\u03b1 \u2014 \u041c\u043e\u0441\u043a\u0432\u0430"},
  };
  TQueue list;
  for (const TPair& p : pairs) {
    const std::int32_t n = db_.AddElement(0, 1, etItem, 0);
    TComponentData data(db_);
    TDisposeOnExit dispose(data);
    SetStandardLayout(data, 13);
    data.SetTextMember(1, p.question, false);
    data.SetTextMember(2, p.answer, false);
    data.SetElementNumber(n);
    data.SetModified();
    data.Save(n);
    db_.SetTitleText(n, Utf8ToWide(p.plainQuestion.substr(0, p.plainQuestion.find('\r'))));
    list.AddElement(n, false);
  }
  // The plain question and answer of an element, whatever form its texts are in.
  const auto plainTexts = [&](std::int32_t n) {
    TComponentData own(db_), templ(db_), merged(db_);
    TDisposeOnExit a(own), b(templ), c(merged);
    db_.MergeComponentData(n, own, templ, merged);
    std::string q, ans;
    QuestionAndAnswerOf(db_, merged, true, true, q, ans);
    return std::pair{HtmlToTextUtf8(q), HtmlToTextUtf8(ans)};
  };
  for (const bool allowHtml : {true, false}) {
    SCOPED_TRACE(allowHtml);
    const std::string file = home_.File("export_qa.txt");
    std::int32_t exported = 0;
    ASSERT_TRUE(ExportQA(db_, list, 0, allowHtml, false, false, file, nullptr, nullptr, &exported));
    EXPECT_EQ(exported, 2);
    const std::int32_t before = db_.GetElementCount();
    boxes_.shown.clear();
    EXPECT_EQ(ImportQAText(db_, file, TQAImportChoices{}), 2) << test::ReadBytes(file);
    EXPECT_TRUE(boxes_.shown.empty()) << boxes_.LastText();
    const std::vector<std::int32_t> items = NewItems(before);
    ASSERT_EQ(items.size(), 2u);
    for (std::size_t i = 0; i < items.size(); ++i) {
      EXPECT_EQ(plainTexts(items[i]), (std::pair{pairs[i].plainQuestion, pairs[i].plainAnswer}));
      EXPECT_EQ(plainTexts(items[i]), plainTexts(list.GetElement(static_cast<int>(i) + 1)));
      // The title is the question's first line, letters and all.
      const std::string firstLine = pairs[i].plainQuestion.substr(0, pairs[i].plainQuestion.find('\r'));
      EXPECT_EQ(WideToUtf8(db_.GetTitleText(items[i])).substr(0, firstLine.size()), firstLine);
    }
  }
  // Nothing to import: said so, nothing added.
  const std::string empty = home_.File("words.txt");
  test::WriteBytes(empty, "T: just a title\r\n\r\n");
  const std::int32_t before = db_.GetElementCount();
  boxes_.shown.clear();
  EXPECT_EQ(ImportQAText(db_, empty, TQAImportChoices{}), 0);
  EXPECT_EQ(db_.GetElementCount(), before);
  EXPECT_NE(boxes_.LastText().find("No questions with answers found"), std::string::npos) << boxes_.LastText();
}

// Items made as the element window makes them (HTML components whose members hold their
// documents), exported with the export's defaults (HTML allowed) and imported again:
// the HTML goes into HTML components as HTML, every member is named by its plain text
// with the letters themselves, and the registries' use counts are what the components
// make them.
TEST_F(QATextCollectionTest, HtmlExportedWithDefaultsComesBackAsHtmlInEveryScript) {
  TRegistry* texts = db_.GetRegistry(rkText);
  struct TCase {
    const char* question;  // the body of the question's document
    const char* answer;
    const char* plainQuestion;
    const char* plainAnswer;
  } const cases[] = {
      {"&#321;&#243;d&#378; to miasto", "<b>d\u017awi\u0119k</b> i zdj\u0119cie", "\u0141\u00f3d\u017a to miasto",
       "d\u017awi\u0119k i zdj\u0119cie"},
      {"Die Stra\u00dfe", "&#220;bung &amp; <i>Fu\u00df</i>", "Die Stra\u00dfe", "\u00dcbung & Fu\u00df"},
      {"\u03a3\u03bf\u03c6\u03af\u03b1", "&#963;&#959;&#966;&#943;&#945;", "\u03a3\u03bf\u03c6\u03af\u03b1",
       "\u03c3\u03bf\u03c6\u03af\u03b1"},
      {"\u041a\u0442\u043e \u044d\u0442\u043e?", "\u041c\u043e\u0441\u043a\u0432\u0430", "\u041a\u0442\u043e \u044d\u0442\u043e?",
       "\u041c\u043e\u0441\u043a\u0432\u0430"},
      {"\u3042\u308a\u304c\u3068\u3046", "&#26481;&#20140;", "\u3042\u308a\u304c\u3068\u3046", "\u6771\u4eac"},
  };
  const auto store = [&](const std::string& body, const std::string& plain) {
    const std::int32_t member = texts->AddText(Utf8ToWide(plain));
    EXPECT_TRUE(WriteHTMLToMember(db_, *texts, "<html><head></head><body>" + body + "</body></html>", member));
    return member;
  };
  TQueue list;
  for (const TCase& c : cases) {
    const std::int32_t n = db_.AddElement(0, 1, etItem, 0);
    TComponentData data(db_);
    TDisposeOnExit dispose(data);
    SetStandardLayout(data, 13);
    data.SetElementNumber(n);
    data.SetTextMember(1, store(c.question, c.plainQuestion), false);
    data.SetTextMember(2, store(c.answer, c.plainAnswer), false);
    data.SetModified();
    data.Save(n);
    db_.SetTitleText(n, Utf8ToWide(c.plainQuestion));
    list.AddElement(n, false);
  }
  EXPECT_EQ(test::RegistryRebuildFindings(db_), "");
  texts = db_.GetRegistry(rkText);

  const std::string file = home_.File("export_qa.txt");
  ASSERT_TRUE(ExportQA(db_, list, 0, true, false, false, file));
  const std::int32_t before = db_.GetElementCount();
  ASSERT_EQ(ImportQAText(db_, file, TQAImportChoices{}), 5) << test::ReadBytes(file);
  const std::vector<std::int32_t> items = NewItems(before);
  ASSERT_EQ(items.size(), 5u);
  for (std::size_t i = 0; i < items.size(); ++i) {
    const TCase& c = cases[i];
    SCOPED_TRACE(c.plainQuestion);
    EXPECT_EQ(WideToUtf8(db_.GetTitleText(items[i])), c.plainQuestion);
    TComponentData data(db_);
    TDisposeOnExit dispose(data);
    ASSERT_TRUE(data.LoadElement(items[i]));
    ASSERT_EQ(data.ComponentCount(), 2);
    for (int k = 1; k <= 2; ++k) {
      const std::string plain = k == 1 ? c.plainQuestion : c.plainAnswer;
      std::int32_t member = data.GetTextMember(k);
      EXPECT_EQ(data.GetComponentType(k), ctHTML);
      EXPECT_EQ(texts->GetMemberFormat(member), mfHtml) << k;
      // The member's name is the text as it reads, and its document shows the same.
      EXPECT_EQ(WideToUtf8(texts->GetMemberText(member)), plain) << k;
      const std::string html = GetTextMemberHTML(db_, member);
      EXPECT_EQ(HtmlToTextUtf8(html), plain) << html;
      EXPECT_EQ(html.find("&lt;"), std::string::npos) << html;
    }
  }
  // Read back into the same members: the counts are the users' and nothing else.
  EXPECT_EQ(test::RegistryRebuildFindings(db_), "");
}

// Items typed in the element window keep whole documents in their HTML members: the
// export with HTML allowed writes what their bodies hold, never the document around it.
TEST_F(QATextCollectionTest, TypedItemsAreExportedAsTheirTextsNotAsDocuments) {
  TRegistry* texts = db_.GetRegistry(rkText);
  struct TCase {
    const char* document;  // as the editor stores it
    const char* line;      // the text after "Q: " and "A: "
  } const cases[] = {
      {"<html><head></head><body>Paris</body></html>", "Paris"},
      {"<HTML><HEAD><meta charset=\"utf-8\"><STYLE>p{}</STYLE></HEAD>\r\n<BODY style=\"DIRECTION: ltr\">"
       "<P><b>\xC5\x81\xC3\xB3" "d\xC5\xBA</b></P></BODY></HTML>",
       "<P><b>\xC5\x81\xC3\xB3" "d\xC5\xBA</b></P>"},
      {"<html><head><title>x</title></head><body>\r\n<p>one</p>\r\n<p>two</p>\r\n</body></html>",
       "<p>one</p>\x02<p>two</p>"},
      {"no document at all", "no document at all"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.document);
    const auto store = [&](const std::string& plain) {
      const std::int32_t member = texts->AddText(Utf8ToWide(plain));
      EXPECT_TRUE(WriteHTMLToMember(db_, *texts, c.document, member));
      return member;
    };
    const std::int32_t n = db_.AddElement(0, 1, etItem, 0);
    TComponentData data(db_);
    TDisposeOnExit dispose(data);
    SetStandardLayout(data, 13);
    data.SetElementNumber(n);
    data.SetTextMember(1, store(std::string("question ") + c.line), false);
    data.SetTextMember(2, store(std::string("answer ") + c.line), false);
    data.SetModified();
    data.Save(n);
    TQueue list;
    list.AddElement(n, false);
    const std::string file = home_.File("typed.txt");
    ASSERT_TRUE(ExportQA(db_, list, 0, true, false, false, file));
    EXPECT_EQ(test::ReadBytes(file), std::string("\xEF\xBB\xBFQ: ") + c.line + "\r\nA: " + c.line + "\r\n\r\n");
  }
}

// An imported question whose letters name another item's HTML text, in another document,
// gets a member of its own: the other item's document stays as it was.
TEST_F(QATextCollectionTest, AnImportedHtmlTextLeavesAnotherDocumentOfItsLettersAlone) {
  TQAItemTexts first;
  first.question = "<b>Capital</b> of France?";
  first.answers = {"Paris", "", "", "", "", "", ""};
  TQAItemTexts second = first;
  second.question = "<i>Capital</i> of France?";
  std::int32_t members[2] = {0, 0};
  std::string documents[2];
  const TQAItemTexts* items[2] = {&first, &second};
  for (int i = 0; i < 2; ++i) {
    const std::int32_t item = AddQAItem(db_, 1, *items[i], TQAImportChoices{});
    ASSERT_GT(item, 0);
    TComponentData data(db_);
    TDisposeOnExit dispose(data);
    ASSERT_TRUE(data.LoadElement(item));
    members[i] = data.GetTextMember(1);
    documents[i] = GetTextMemberHTML(db_, members[i]);
  }
  EXPECT_NE(members[0], members[1]);
  EXPECT_NE(documents[0].find("<b>Capital</b>"), std::string::npos) << documents[0];
  EXPECT_EQ(GetTextMemberHTML(db_, members[0]), documents[0]);
  EXPECT_NE(documents[1].find("<i>Capital</i>"), std::string::npos) << documents[1];
}

// A multiple-choice item goes out as its question and its correct choice, wherever that
// choice stands, and nothing of its wrong choices; with HTML allowed or not.
TEST_F(QATextCollectionTest, AMultipleChoiceItemGoesOutAsItsQuestionAndCorrectChoice) {
  TQAItemTexts texts;
  texts.question = "Largest planet?";
  texts.answers = {"Jupiter", "Mars", "Venus", "Saturn", "", "", ""};
  const std::int32_t item = AddQAItem(db_, 1, texts, TQAImportChoices{});
  ASSERT_GT(item, 0);
  // The correct mark moved to the third choice, as a drawn place would put it.
  TComponentData data(db_);
  {
    TDisposeOnExit dispose(data);
    ASSERT_TRUE(data.LoadElement(item));
    ASSERT_EQ(data.ComponentCount(), 5);
    data.SetMCTMark(2, kMctWrong);
    data.SetMCTMark(4, kMctCorrect);
    data.SetModified();
    data.Save(item);
  }
  for (const bool allowHtml : {false, true}) {
    SCOPED_TRACE(allowHtml);
    TQueue list;
    list.AddElement(item, false);
    const std::string file = home_.File("mc.txt");
    ASSERT_TRUE(ExportQA(db_, list, 0, allowHtml, false, false, file));
    EXPECT_EQ(test::ReadBytes(file), "\xEF\xBB\xBFQ: Largest planet?\r\nA: Venus\r\n\r\n");
    // Read back, it is a question and its answer.
    const std::int32_t before = db_.GetElementCount();
    ASSERT_EQ(ImportQAText(db_, file, TQAImportChoices{}), 1);
    const std::vector<std::int32_t> items = NewItems(before);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(Components(items[0]), (std::vector<std::pair<std::string, int>>{{"Largest planet?", 0}, {"Venus", 0}}));
  }
}

// A file that is not a text (a picture; UTF-16 holding NUL characters; bytes that are
// mostly control characters) is refused with a message that says so, before anything is
// added; a text with a tab and a form feed is a text.
TEST_F(QATextCollectionTest, AFileThatIsNotTextIsRefusedBeforeAnythingIsAdded) {
  const auto bytes = [](const auto& literal) { return std::string(literal, sizeof literal - 1); };
  const struct {
    std::string bytes;
    bool text;
  } cases[] = {
      {bytes("\xFF\xD8\xFF\xE0\0\x10JFIF\0\x01\x01\0\0\x01\0\x01\0\0\r\nQ: x\r\nA: y\r\n"), false},
      {bytes("\xFF\xFEQ\0:\0 \0x\0\0\0\r\0A\0:\0 \0y\0"), false},
      {bytes("Q: \x01\x03\x04\x05\x06\r\nA: \x0E\x0F\x10\x11"), false},
      {bytes("Q: one\ttwo\x0C\r\nA: three\r\n"), true},
  };
  const std::string file = home_.File("picked.txt");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    test::WriteBytes(file, c.bytes);
    boxes_.shown.clear();
    const std::int32_t before = db_.GetElementCount();
    EXPECT_EQ(ImportQAText(db_, file, TQAImportChoices{}), c.text ? 1 : 0);
    EXPECT_EQ(db_.GetElementCount(), before + (c.text ? 1 : 0));
    if (c.text) {
      EXPECT_TRUE(boxes_.shown.empty()) << boxes_.LastText();
    } else {
      ASSERT_EQ(boxes_.shown.size(), 1u);
      EXPECT_EQ(boxes_.LastText(), "Cannot import Q&A texts: this is not a text file\r\nFile: " + file);
    }
  }
}

// HTML texts that hold their letters as character references (as the import with
// "Decode UTF-8" stores them) are exported with HTML allowed as the letters themselves in
// the UTF-8 file; references that stand for markup stay references.
TEST_F(QATextCollectionTest, HtmlTextsGoOutWithTheirLettersAsLetters) {
  TQAItemTexts texts;
  texts.question = "&#321;&#243;d&#378; &lt;city&gt;?";
  texts.answers[0] = "<b>&#1052;&#1086;&#1089;&#1082;&#1074;&#1072;</b> &amp; &#26481;&#20140;";
  const std::int32_t item = AddQAItem(db_, 1, texts, TQAImportChoices{});
  ASSERT_GT(item, 0);
  TQueue list;
  list.AddElement(item, false);
  const std::string file = home_.File("letters.txt");
  ASSERT_TRUE(ExportQA(db_, list, 0, true, false, false, file));
  EXPECT_EQ(test::ReadBytes(file), "\xEF\xBB\xBFQ: \u0141\u00f3d\u017a &lt;city&gt;?\r\n"
                                   "A: <b>\u041c\u043e\u0441\u043a\u0432\u0430</b> &amp; \u6771\u4eac\r\n\r\n");
  // All texts of the element, with HTML allowed.
  ASSERT_TRUE(ExportQA(db_, list, 1, true, false, false, file));
  const std::string all = test::ReadBytes(file);
  EXPECT_NE(all.find("\u0141\u00f3d\u017a &lt;city&gt;?"), std::string::npos) << all;
  EXPECT_EQ(all.find("&#"), std::string::npos) << all;
}

// The import and the export show what they do in a progress box, whose cancel ends
// them: what was done before the cancel stays (the export polls every 50th element).
TEST_F(QATextCollectionTest, ImportAndExportShowTheirProgressAndStopWhereCancelled) {
  struct TShown {
    std::string caption;
    std::vector<std::string> messages;
    int cancelAt = 0;
  } shown;
  struct TView final : TProgressView {
    explicit TView(TShown& shown) : shown_(shown) {}
    void SetCaption(const std::string& text) override { shown_.caption = text; }
    void SetMessage(const std::string& text) override { shown_.messages.push_back(text); }
    bool PollCancel() override { return ++polls_ == shown_.cancelAt; }
    TShown& shown_;
    int polls_ = 0;
  };
  auto previous = InstallProgressViewFactory([&shown] { return std::make_unique<TView>(shown); });
  const std::string file = home_.File("three.txt");
  // 44 bytes, the fifth line ending at byte 38.
  test::WriteBytes(file, "Q: one\r\nA: 1\r\nQ: two\r\nA: 2\r\nQ: three\r\nA: 3\r\n");
  const struct {
    int cancelAt;  // the poll (one a line) that cancels (0: none)
    int added;     // the item under way when cancelled is added
    std::int64_t done;
    std::vector<std::string> lines;  // shown after the caption
  } imports[] = {{0, 3, 38, {" Q: one", " A: 1", " Q: two", " A: 2", " Q: three"}},
                 {1, 0, 8, {" Q: one"}},
                 {5, 2, 38, {" Q: one", " A: 1", " Q: two", " A: 2", " Q: three"}}};
  for (const auto& c : imports) {
    SCOPED_TRACE(c.cancelAt);
    shown.cancelAt = c.cancelAt;
    shown.messages.clear();
    const std::int32_t before = db_.GetElementCount();
    TProgressBox box;
    EXPECT_EQ(ImportQAText(db_, file, TQAImportChoices{}, &box), c.added);
    EXPECT_EQ(NewItems(before).size(), static_cast<std::size_t>(c.added));
    EXPECT_EQ(shown.caption, "Importing " + file);
    // The progress goes by the bytes of the file, with the line read.
    EXPECT_EQ(box.Total(), 44);
    EXPECT_EQ(box.Done(), c.done);
    ASSERT_FALSE(shown.messages.empty());
    EXPECT_EQ(std::vector<std::string>(shown.messages.begin() + 1, shown.messages.end()), c.lines);
  }
  TQueue list;
  TQAItemTexts texts;
  texts.question = "q";
  texts.answers[0] = "a";
  for (int i = 0; i < 120; ++i) list.AddElement(AddQAItem(db_, 1, texts, TQAImportChoices{}), false);
  const std::string out = home_.File("out.txt");
  const struct {
    int cancelAt;
    std::int32_t exported;
  } exports[] = {{0, 120}, {1, 49}, {2, 99}};
  for (const auto& c : exports) {
    SCOPED_TRACE(c.cancelAt);
    shown.cancelAt = c.cancelAt;
    std::int32_t exported = 0;
    TProgressBox box;
    ASSERT_TRUE(ExportQA(db_, list, 0, false, false, false, out, nullptr, nullptr, &exported, &box));
    EXPECT_EQ(exported, c.exported);
    const std::string text = test::ReadBytes(out);
    EXPECT_EQ(std::count(text.begin(), text.end(), 'q'), c.exported);
    EXPECT_EQ(shown.caption, "Exporting to " + out);
  }
  InstallProgressViewFactory(previous);
}

// A long import writes each registry's index once, not at every item (which made an import
// of thousands of items slow down with every item added), and the index holds them all.
TEST_F(QATextCollectionTest, ALongImportWritesTheTextIndexOnceAndKeepsEveryItem) {
  constexpr int kItems = 300;
  std::string lines;
  for (int i = 1; i <= kItems; ++i) lines += "Q: question " + std::to_string(i) + "\r\nA: answer " + std::to_string(i) + "\r\n";
  const std::string file = home_.File("long.txt");
  test::WriteBytes(file, lines);
  TRegistry* texts = db_.GetRegistry(rkText);
  const std::string index = texts->SubsetFileName(0);
  const std::int32_t membersBefore = texts->SubsetSize(0);
  // The index is replaced whole when written: count the replacements.
  const int watch = inotify_init1(IN_NONBLOCK);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, std::filesystem::path(index).parent_path().c_str(), IN_MOVED_TO | IN_CLOSE_WRITE), 0);
  EXPECT_EQ(ImportQAText(db_, file, TQAImportChoices{}), kItems);
  int written = 0;
  alignas(inotify_event) char buffer[1 << 16];
  for (ssize_t got; (got = read(watch, buffer, sizeof buffer)) > 0;)
    for (char* at = buffer; at < buffer + got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      if (event->len > 0 && (event->mask & IN_MOVED_TO) && std::filesystem::path(index).filename() == event->name)
        ++written;
      at += sizeof(inotify_event) + event->len;
    }
  close(watch);
  EXPECT_EQ(written, 1);
  // Read back from the disk: the index holds every question and answer.
  const std::int32_t members = texts->SubsetSize(0);
  EXPECT_GE(members, membersBefore + 2 * kItems);
  db_.CloseCollection();
  std::string path = home_.File("study.Kno");
  db_.OpenCollection(path, false);
  ASSERT_TRUE(db_.CollectionOpen());
  EXPECT_EQ(db_.GetRegistry(rkText)->SubsetSize(0), members);
}

}  // namespace
}  // namespace qv
