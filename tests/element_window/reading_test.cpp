// Incremental reading on the element window's core with memory controls: extracts and
// clozes from a text article, read-points, the read-access refusal, splitting and
// decomposing HTML articles, Done, and locating the extracts of an article.
#include "element_window/reading.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "collection/tasklist.h"
#include "element_window/element_command_windows.h"
#include "element_window/element_window_fixture.h"
#include "element_window/references.h"
#include "element_window/text_commands.h"
#include "foundation/cp1252.h"
#include "foundation/html_text.h"
#include "foundation/rtf.h"
#include "foundation/strings.h"
#include "registries/category_registry.h"
#include "registries/component_texts.h"
#include "registries/registry.h"
#include "registries/rich_members.h"
#include "registries/templates.h"
#include "support/element_task.h"
#include "support/temp_home.h"
#include "registries/registry_kinds.h"

namespace qv::test {
namespace {

class Reading : public ElementWindowTest {
 public:
  // Shows the element and selects in its first component (a Text memo in editing).
  void ShowAndSelect(std::int32_t n, int start, int length) {
    window->GoToElement(n);
    ASSERT_EQ(window->DisplayedElement(), n);
    window->StoreCurrentComponent(1);
    window->SetComponentState(1, emEditing);
    TComponentEditor* editor = window->Components().Editor(1);
    ASSERT_TRUE(editor && editor->Memo());
    editor->Memo()->SetTextSelection(start, length);
  }
  // The text member of component `c` of element n.
  std::int32_t MemberOf(std::int32_t n, int c) {
    TComponentData data(db);
    TDisposeOnExit dispose(data);
    data.LoadElement(n);
    return data.GetTextMember(c);
  }
  // "Paris is big today" with "Paris" in bold, as one paragraph.
  static TRtfDocument BoldParisDocument() {
    TRtfDocument document;
    document.paragraphs.emplace_back();
    TRtfRun run;
    run.text = u"Paris";
    run.bold = true;
    document.paragraphs[0].runs.push_back(run);
    run.text = u" is big today";
    run.bold = false;
    document.paragraphs[0].runs.push_back(run);
    return document;
  }
  // The stored text of component `c` of element n.
  std::u16string StoredText(std::int32_t n, int c) {
    TComponentData data(db);
    TDisposeOnExit dispose(data);
    if (!data.LoadElement(n)) return {};
    return GetComponentText(data, c);
  }
  std::string StoredHtml(std::int32_t n, int c) {
    TComponentData data(db);
    TDisposeOnExit dispose(data);
    if (!data.LoadElement(n)) return {};
    return GetComponentHTML(data, c);
  }
  std::vector<std::int32_t> Children(std::int32_t n) {
    std::vector<std::int32_t> out;
    for (std::int32_t c = db.GetFirstChild(n); c > 0 && db.GetParent(c) == n; c = db.GetNextSibling(c))
      out.push_back(c);
    return out;
  }
  // Splits the article shown in the window; its children.
  std::vector<std::int32_t> Split(std::int32_t article) {
    window->GoToElement(article);
    window->StoreCurrentComponent(1);
    // The view holds the stored document, as a real view shows it.
    if (auto* view = dynamic_cast<TMemoryControl*>(window->Components().Control(1)))
      view->text = Cp1252ToWide(StoredHtml(article, 1));
    SplitArticle(*window);
    return Children(article);
  }
  TElementParameters Parameters(std::int32_t n) {
    TComponentData data(db);
    TDisposeOnExit dispose(data);
    data.LoadElement(n);
    return data.Parameters();
  }
};

TEST_F(Reading, ExtractsMakeChildTopicsHoldingThePassageAndMoveTheReadPoint) {
  const std::int32_t article = AddArticle(u"Water boils at 100 degrees. Ice melts at 0 degrees.");
  ShowAndSelect(article, 0, 27);
  const std::int32_t first = ExtractSelection(*window, 0, true, false);
  ASSERT_GT(first, 0);
  ShowAndSelect(article, 28, 100);  // past the end: only the text up to the end
  const std::int32_t second = ExtractSelection(*window, 0, false, false);
  ASSERT_GT(second, 0);

  EXPECT_EQ(Children(article), (std::vector<std::int32_t>{first, second}));
  EXPECT_EQ(StoredText(first, 1), u"Water boils at 100 degrees.");
  EXPECT_EQ(StoredText(second, 1), u"Ice melts at 0 degrees.");
  EXPECT_EQ(db.GetTitleText(first), u"Water boils at 100 degrees.");
  EXPECT_EQ(db.GetElementType(first), etTopic);
  // Remember memorizes; Queue leaves the extract pending at the end of the queue.
  EXPECT_EQ(Record(first).Status, esMemorized);
  EXPECT_EQ(Record(second).Status, esPending);
  EXPECT_TRUE(db.PendingQueue()->Contains(second));
  // Both point at the article; a plain text keeps no read-point (a rich one does, below).
  EXPECT_EQ(Parameters(first).Hyperlink, article);
  EXPECT_EQ(Parameters(second).Hyperlink, article);
  EXPECT_EQ(Parameters(article).ReadPointComponent, 0);
  // The article keeps its text.
  EXPECT_EQ(StoredText(article, 1), u"Water boils at 100 degrees. Ice melts at 0 degrees.");
}

// An extract of a plain text carries its article's reference on lines of its own after the
// passage, every letter of the values and of the article's title whole.
TEST_F(Reading, APlainExtractCarriesTheReferenceWithEveryLetter) {
  const std::int32_t article =
      AddArticle(u"Water boils.\r\n#Author: \u0141ukasz \u017b\u00f3\u0142\u0107\r\n#Title: \u041f\u0440\u0438\u0432\u0435\u0442");
  db.SetTitleText(article, u"\u0141\u00f3d\u017a rivers");
  ShowAndSelect(article, 0, 12);
  const std::int32_t extract = ExtractSelection(*window, 0, true, false);
  ASSERT_GT(extract, 0);
  const std::u16string text = StoredText(extract, 1);
  for (const char16_t* line :
       {u"Water boils.\r\n", u"#Title: \u041f\u0440\u0438\u0432\u0435\u0442\r\n",
        u"#Author: \u0141ukasz \u017b\u00f3\u0142\u0107\r\n", u": \u0141\u00f3d\u017a rivers"})
    EXPECT_NE(text.find(line), std::u16string::npos) << WideToUtf8(line) << " in " << WideToUtf8(text);
}

// A plain text's "<" and "&" are letters: the extract holds the passage as it stands.
TEST_F(Reading, AnExtractOfAPlainTextKeepsItsAngleBrackets) {
  const std::int32_t article = AddArticle(u"placeholder");
  {
    TComponentData data(db);
    TDisposeOnExit dispose(data);
    ASSERT_TRUE(data.LoadElement(article));
    SetComponentPlainText(data, 1, u"Caf\u00e9 <Big> \u0141\u00f3d\u017a & co\r\nBody line two.");
    data.Save(article);
  }
  ShowAndSelect(article, 0, 22);
  const std::int32_t extract = ExtractSelection(*window, 0, true, false);
  ASSERT_GT(extract, 0);
  EXPECT_EQ(StoredText(extract, 1).rfind(u"Caf\u00e9 <Big> \u0141\u00f3d\u017a & co", 0), 0u) << WideToUtf8(StoredText(extract, 1));
  // A cloze likewise: the question keeps "<Big>" beside "[...]", the title every letter.
  ShowAndSelect(article, 18, 2);
  const std::int32_t cloze = ClozeSelection(*window, true, false);
  ASSERT_GT(cloze, 0);
  EXPECT_EQ(StoredText(cloze, 1).rfind(u"Caf\u00e9 <Big> \u0141\u00f3d\u017a & [...]", 0), 0u) << WideToUtf8(StoredText(cloze, 1));
  EXPECT_EQ(db.GetTitleText(cloze).rfind(u"Caf\u00e9 <Big> \u0141\u00f3d\u017a & [...]", 0), 0u) << WideToUtf8(db.GetTitleText(cloze));
}

TEST_F(Reading, AnExtractOfAnExtractPointsAtTheFirstArticle) {
  const std::int32_t article = AddArticle(u"one two three");
  ShowAndSelect(article, 4, 9);
  const std::int32_t extract = ExtractSelection(*window, 0, true, false);
  ASSERT_GT(extract, 0);
  ShowAndSelect(extract, 0, 3);
  const std::int32_t inner = ExtractSelection(*window, 0, true, false);
  ASSERT_GT(inner, 0);
  EXPECT_EQ(StoredText(inner, 1), u"two");
  EXPECT_EQ(db.GetParent(inner), extract);
  EXPECT_EQ(Parameters(inner).Hyperlink, article);
}

TEST_F(Reading, TaskExtractGoesToTheTasklistDismissed) {
  const std::int32_t article = AddArticle(u"Write the report on rivers.");
  ShowAndSelect(article, 0, 16);
  const std::int32_t task = ExtractSelection(*window, 2, false, false);
  ASSERT_GT(task, 0);
  EXPECT_EQ(db.GetElementType(task), etTask);
  EXPECT_EQ(Record(task).Status, esDismissed);
  std::int32_t t = 0, list = 0;
  db.GetTaskData(task, t, list);
  EXPECT_GT(t, 0);
  // A task extract of a plain text is described "-".
  TTasklist* tasks = db.OpenTasklist(list);
  ASSERT_NE(tasks, nullptr);
  EXPECT_EQ(WideToUtf8(tasks->GetTaskDescription(t)), "-");
  db.CloseTasklist(tasks);
  EXPECT_FALSE(db.PendingQueue()->Contains(task));
}

TEST_F(Reading, NothingSelectedOrReadAccessChangesNothing) {
  const std::int32_t article = AddArticle(u"Some text to read.");
  const std::int32_t before = db.GetElementCount();
  ShowAndSelect(article, 5, 0);
  EXPECT_EQ(ExtractSelection(*window, 0, true, false), 0);
  EXPECT_EQ(ClozeSelection(*window, true, false), 0);
  EXPECT_TRUE(boxes.shown.empty());

  // A selection the editor counts past the stored text makes nothing either, and the
  // window repaints again.
  ShowAndSelect(article, 0, 0);
  auto* memo = dynamic_cast<TMemoryControl*>(window->Components().Editor(1)->Memo());
  ASSERT_NE(memo, nullptr);
  memo->selStart = 40;
  memo->selLength = 3;
  EXPECT_EQ(ExtractSelection(*window, 0, true, false), 0);
  EXPECT_FALSE(window->WindowUpdatesLocked());

  ShowAndSelect(article, 0, 4);
  SetAccessMode(amRead);
  EXPECT_EQ(ExtractSelection(*window, 0, true, false), 0);
  EXPECT_EQ(ClozeSelection(*window, true, false), 0);
  SetAccessMode(amFull);
  const std::vector<std::string> errors = boxes.Texts("MsgDialogError");
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0].rfind("Extract error", 0), 0u) << errors[0];
  EXPECT_EQ(errors[1].rfind("Error at cloze deletion", 0), 0u) << errors[1];
  EXPECT_EQ(db.GetElementCount(), before);
  EXPECT_TRUE(Children(article).empty());
  EXPECT_EQ(Parameters(article).ReadPointComponent, 0);
}

// The main menu's Cloze (Alt+Z) and Reference (Alt+Q) keys act only on the current
// component, and only while it is being edited: never on another component that is, nor on
// one shown for presentation. Reference wants an HTML component.
TEST_F(Reading, TheClozeAndReferenceKeysActOnlyOnTheCurrentComponentBeingEdited) {
  // Component 1 edited with "Paris" selected; component 2 (the answer) current for
  // presentation.
  const std::int32_t item = AddItem(u"The capital of France is Paris.", u"Paris");
  ShowAndSelect(item, 25, 5);
  window->SetComponentState(2, emPresentation);
  window->StoreCurrentComponent(2);
  EXPECT_EQ(ClozeFromKey(*window), 0);
  SelectReferenceFromKey(*window);
  EXPECT_TRUE(Children(item).empty());
  window->StoreCurrentComponent(1);
  SelectReferenceFromKey(*window);  // a text component has no reference labels
  EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
  const std::int32_t cloze = ClozeFromKey(*window);
  ASSERT_GT(cloze, 0);
  EXPECT_EQ(Children(item), std::vector<std::int32_t>{cloze});

  // An HTML article: the label is chosen only while it is edited.
  const std::int32_t article = AddArticle(u"<p>Rivers by Ann Lee</p>", ctHTML);
  window->GoToElement(article);
  window->StoreCurrentComponent(1);
  struct Case {
    std::uint8_t state;
    std::size_t asked;
  };
  for (const Case& c : {Case{emPresentation, 0}, Case{emEditing, 1}}) {
    boxes.shown.clear();
    window->SetComponentState(1, c.state);
    SelectReferenceFromKey(*window);
    EXPECT_EQ(boxes.Count("Choices"), static_cast<int>(c.asked)) << int(c.state);
  }
  EXPECT_EQ(boxes.LastText(), "Select the reference label");
}

TEST_F(Reading, ClozeMakesAnItemWithTheKeywordHiddenAndAnAnswerComponent) {
  const std::int32_t article = AddArticle(u"The capital of France is Paris.");
  ShowAndSelect(article, 25, 5);
  const std::int32_t cloze = ClozeSelection(*window, true, false);
  ASSERT_GT(cloze, 0);
  EXPECT_EQ(db.GetParent(cloze), article);
  EXPECT_EQ(db.GetElementType(cloze), etItem);
  EXPECT_EQ(Record(cloze).Status, esMemorized);
  EXPECT_EQ(StoredText(cloze, 1), u"The capital of France is [...].");
  TComponentData data(db);
  TDisposeOnExit dispose(data);
  ASSERT_TRUE(data.LoadElement(cloze));
  ASSERT_EQ(data.ComponentCount(), 2);
  EXPECT_TRUE(data.IsAnswerComponent(2));
  EXPECT_EQ(GetComponentText(data, 2), u"Paris");
  // Below the question at 80 % of the window's height (400), half its width (600).
  const TComponentRect answer = GetComponentRect(data, 2);
  EXPECT_EQ(answer.Top, 320);
  EXPECT_EQ(answer.Width, 300);
  EXPECT_EQ(StoredText(article, 1), u"The capital of France is Paris.");
  // The article keeps the clozed passage selected.
  int start = 0, length = 0;
  GetTextSelection(*window, 1, start, length);
  EXPECT_EQ(start, 25);
  EXPECT_EQ(length, 5);
}

// A cloze on an article without an answer gives the item an answer at 80 % of the
// window's height (400) and shrinks the question to end 10 pixels above it, also when the
// article is laid out by a template (the item then keeps its layout to itself).
TEST_F(Reading, AClozeMakesRoomForItsNewAnswer) {
  auto& templates = static_cast<TTemplateRegistry&>(*db.GetRegistry(rkTemplate));
  for (const bool laidOut : {false, true}) {
    SCOPED_TRACE(laidOut);
    const std::int32_t article = AddArticle(u"The capital of Spain is Madrid.");
    {
      TComponentData data(db);
      TDisposeOnExit dispose(data);
      data.LoadElement(article);
      SetComponentRect(data, 1, 10, 20, 580, 370);
      data.Save(article);
      if (laidOut) db.SetTemplate(article, templates.AddTemplate("article", 0, true, data));
    }
    ShowAndSelect(article, 24, 6);
    const std::int32_t cloze = ClozeSelection(*window, true, false);
    ASSERT_GT(cloze, 0);
    TComponentData own(db), templateData(db), merged(db);
    TDisposeOnExit d1(own), d2(templateData), d3(merged);
    db.MergeComponentData(cloze, own, templateData, merged);
    ASSERT_EQ(merged.ComponentCount(), 2);
    EXPECT_EQ(GetComponentText(merged, 2), u"Madrid");
    EXPECT_EQ(GetComponentRect(merged, 2).Top, 320);
    EXPECT_EQ(GetComponentRect(merged, 1), (TComponentRect{10, 20, 580, 290}));
  }
}

// In a rich text the extracted and the clozed passage are marked in the article itself
// (their characters take the processed-text font); the cloze's question keeps the
// article's formatting with "[...]" marked in place of the passage, and its answer is the
// passage.
// The time of a task extract is the reading of the passage it holds, not of the whole
// article it came from; the new task's parameters are shown on their task page.
TEST_F(Reading, TaskExtractTakesTheTimeOfItsOwnTextAndShowsItsParameters) {
  const std::u16string article = u"Write the report on rivers." + std::u16string(4000, u'x');
  const std::int32_t n = AddArticle(article);
  std::vector<std::pair<std::int32_t, bool>> shown;
  window->CommandWindows().editElementParameters = [&](std::int32_t element, bool taskPage) {
    shown.emplace_back(element, taskPage);
    return true;
  };
  ShowAndSelect(n, 0, 27);
  const std::int32_t task = ExtractSelection(*window, 2, false, false);
  ASSERT_GT(task, 0);
  EXPECT_EQ(shown, (std::vector<std::pair<std::int32_t, bool>>{{task, true}}));
  const std::optional<TTaskRecord> record = TaskRecordOf(db, task);
  ASSERT_TRUE(record.has_value());
  EXPECT_NEAR(record->Time, 27 / 1000.0, 1e-9);
}

// An extract of a rich text keeps the passage's formatting, and the article's reference
// follows it on a line of its own in the mark of processed text.
TEST_F(Reading, RichTextExtractKeepsItsFormattingAndMarksTheReference) {
  const std::int32_t article = AddArticle(u"Paris is big today\n#Title: Cities", ctRTF);
  TRegistry& texts = *db.GetRegistry(rkText);
  TRtfDocument document = BoldParisDocument();
  document.paragraphs.emplace_back();
  TRtfRun titleRun;
  titleRun.text = u"#Title: Cities";
  document.paragraphs[1].runs.push_back(titleRun);
  ASSERT_TRUE(IntegrateRTFText(db, texts, MemberOf(article, 1), WriteRtf(document), false));
  window->GoToElement(article);
  window->StoreCurrentComponent(1);
  window->SetComponentState(1, emEditing);
  auto* edit = dynamic_cast<TMemoryControl*>(window->Components().Control(1));
  ASSERT_NE(edit, nullptr);
  edit->SetTextSelection(0, 12);
  const std::int32_t child = ExtractSelection(*window, 0, true, false);
  ASSERT_GT(child, 0);
  ASSERT_EQ(texts.GetMemberFormat(MemberOf(child, 1)), mfRtf) << "the extract lost its formatting";
  const TRtfDocument extract = ReadRtf(ReadMemberRTF(texts, MemberOf(child, 1)));
  ASSERT_FALSE(extract.paragraphs.empty());
  const auto& runs = extract.paragraphs[0].runs;
  ASSERT_GE(runs.size(), 3u);
  EXPECT_EQ(runs[0].text, u"Paris");
  EXPECT_TRUE(runs[0].bold);
  EXPECT_EQ(runs[1].text, u" is big");
  const TRtfRun& reference = runs.back();
  EXPECT_EQ(reference.text.substr(0, 1), u"\n");
  EXPECT_NE(reference.text.find(u"#Title: Cities"), std::u16string::npos);
  EXPECT_EQ(reference.font, "Arial");
  EXPECT_TRUE(reference.strike);
  EXPECT_EQ(reference.halfPoints, 10);
  EXPECT_EQ(reference.color, 0x000080);
  EXPECT_EQ(StoredText(child, 1).substr(0, 12), u"Paris is big");
}

TEST_F(Reading, RichTextPassagesAreMarkedAndTheClozeKeepsTheFormatting) {
  const std::int32_t article = AddArticle(u"Paris is big today", ctRTF);
  TRegistry& texts = *db.GetRegistry(rkText);
  const TRtfDocument document = BoldParisDocument();
  ASSERT_TRUE(IntegrateRTFText(db, texts, MemberOf(article, 1), WriteRtf(document), false));
  struct Case {
    int start, length;
    bool cloze;
    std::int32_t colour;
    int size;
  } cases[] = {{9, 3, false, 0x808000, 10}, {13, 5, true, 0x800080, 14}};
  std::int32_t cloze = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    window->GoToElement(article);
    window->StoreCurrentComponent(1);
    window->SetComponentState(1, emEditing);
    auto* edit = dynamic_cast<TMemoryControl*>(window->Components().Control(1));
    ASSERT_NE(edit, nullptr);
    edit->SetTextSelection(c.start, c.length);
    const std::int32_t child = c.cloze ? ClozeSelection(*window, true, false) : ExtractSelection(*window, 0, true, false);
    ASSERT_GT(child, 0);
    if (c.cloze) cloze = child;
    ASSERT_EQ(window->DisplayedElement(), article);
    edit = dynamic_cast<TMemoryControl*>(window->Components().Control(1));
    ASSERT_NE(edit, nullptr);
    ASSERT_GE(edit->richFontApplied, 1) << "the passage is not marked";
    EXPECT_EQ(edit->richFontStart, c.start);
    EXPECT_EQ(edit->richFontLength, c.length);
    EXPECT_EQ(edit->richFont.name, "Arial");
    EXPECT_EQ(edit->richFont.Color(), c.colour);
    EXPECT_EQ(edit->richFont.Size(), c.size);
  }
  const TRtfDocument question = ReadRtf(ReadMemberRTF(texts, MemberOf(cloze, 1)));
  EXPECT_EQ(question.PlainText(), u"Paris is big [...]");
  ASSERT_EQ(question.paragraphs.size(), 1u);
  const auto& runs = question.paragraphs[0].runs;
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_TRUE(runs[0].bold) << "the article's formatting stays";
  EXPECT_EQ(runs[2].text, u"[...]");
  EXPECT_EQ(runs[2].font, "Arial");
  EXPECT_TRUE(runs[2].bold);
  EXPECT_EQ(runs[2].color, 0x0000FF);
  EXPECT_EQ(StoredText(cloze, 2), u"today");
  EXPECT_EQ(ReadRtf(ReadMemberRTF(texts, MemberOf(cloze, 2))).PlainText(), u"today");
  // The article keeps its own document; its read-point is the extract's last character.
  EXPECT_EQ(ReadRtf(ReadMemberRTF(texts, MemberOf(article, 1))), document);
  const TElementParameters p = Parameters(article);
  EXPECT_EQ(p.ReadPointComponent, 1);
  EXPECT_EQ(p.ReadPointStart, 11);
  EXPECT_EQ(p.ReadPointLength, 1);
}

// Read-points are kept in rich and HTML texts; a plain text gets none.
TEST_F(Reading, ReadPointIsTheCharacterBeforeTheCaret) {
  ShowAndSelect(AddArticle(u"abcdef"), 3, 0);
  SetReadPoint(*window);
  EXPECT_EQ(window->ComponentData().Parameters().ReadPointComponent, 0);

  const std::int32_t article = AddArticle(u"abcdef", ctRTF);
  window->GoToElement(article);
  window->StoreCurrentComponent(1);
  window->SetComponentState(1, emEditing);
  auto* edit = dynamic_cast<TMemoryControl*>(window->Components().Control(1));
  ASSERT_NE(edit, nullptr);
  struct Case {
    int start, length, readStart, readLength;
  } cases[] = {{0, 0, 0, 1}, {3, 0, 2, 1}, {1, 3, 1, 3}};
  for (const Case& c : cases) {
    edit->SetTextSelection(c.start, c.length);
    SetReadPoint(*window);
    const TElementParameters& p = window->ComponentData().Parameters();
    EXPECT_EQ(p.ReadPointComponent, 1) << c.start;
    EXPECT_EQ(p.ReadPointStart, c.readStart) << c.start;
    EXPECT_EQ(p.ReadPointLength, c.readLength) << c.start;
  }
  ClearReadPointClick(*window);
  EXPECT_EQ(window->ComponentData().Parameters().ReadPointComponent, 0);
  // The caret is left after the first character and the text is shown.
  int start = -1, length = -1;
  edit->TextSelection(start, length);
  EXPECT_EQ(start, 1);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(window->Components().GetComponentState(1), emPresentation);
}

// Schedule cloze asks the first interval of the new item, proposing what a good grade
// would give and allowing up to two years; a cancel leaves the cloze pending.
TEST_F(Reading, ScheduleClozeAsksTheItemsFirstInterval) {
  const std::int32_t article = AddArticle(u"The capital of Peru is Lima.");
  std::int32_t proposed = 0, lowest = 0, highest = 0;
  window->CommandWindows().getInterval = [&](std::int32_t& days, std::int32_t min, std::int32_t max) {
    proposed = days;
    lowest = min;
    highest = max;
    days = 9;
    return true;
  };
  ShowAndSelect(article, 23, 4);
  const std::int32_t cloze = ClozeSelection(*window, true, true);
  ASSERT_GT(cloze, 0);
  EXPECT_GE(proposed, 1);
  EXPECT_EQ(lowest, 1);
  EXPECT_EQ(highest, 730);
  EXPECT_EQ(Record(cloze).Status, esMemorized);
  EXPECT_EQ(Record(cloze).Interval, 9);

  window->CommandWindows().getInterval = [](std::int32_t&, std::int32_t, std::int32_t) { return false; };
  ShowAndSelect(article, 15, 4);
  const std::int32_t cancelled = ClozeSelection(*window, true, true);
  ASSERT_GT(cancelled, 0);
  EXPECT_EQ(Record(cancelled).Status, esPending);
}

// A new cloze takes its category's item template when the category applies templates
// (asking first while the category is undecided).
TEST_F(Reading, NewClozesTakeTheirCategorysTemplate) {
  auto* categories = dynamic_cast<TCategoryRegistry*>(db.GetRegistry(rkCategory));
  ASSERT_NE(categories, nullptr);
  TCategoryRecord record{};
  InitCategoryRecord(record);
  record.AutoApply = 1;
  const std::int32_t category = categories->AddCategory(record, "Geography", false);
  ASSERT_GT(category, 0);
  const std::int32_t article = AddArticle(u"The capital of Chile is Santiago.");
  {
    TComponentData data(db);
    TDisposeOnExit dispose(data);
    ASSERT_TRUE(data.LoadElement(article));
    TElementParameters p = data.Parameters();
    p.Category = category;
    data.SetParameters(p);
    data.SetModified();
    data.Save(article);
  }
  boxes.answers = {idYes};
  ShowAndSelect(article, 24, 8);
  const std::int32_t cloze = ClozeSelection(*window, true, false);
  ASSERT_GT(cloze, 0);
  EXPECT_EQ(boxes.Count("MsgDialogYesNoCancel"), 1);
  EXPECT_EQ(db.GetTemplate(cloze), GetCategoryTemplate(record, etItem));

  // A category that does not apply templates asks nothing.
  record.AutoApply = 0;
  categories->WriteCategory(category, record);
  boxes.shown.clear();
  ShowAndSelect(article, 0, 3);
  ASSERT_GT(ClozeSelection(*window, true, false), 0);
  EXPECT_EQ(boxes.Count("MsgDialogYesNoCancel"), 0);
}

// ---- Whole articles ---------------------------------------------------------------------------

std::string Paragraphs(int count, bool marks) {
  std::string html;
  for (int i = 0; i < count; ++i) {
    if (marks && i > 0) html += "###SplitMark###";
    html += "<p>Paragraph " + std::to_string(i) + "</p>";
  }
  return html;
}

TEST(SplitMarks, PortionsOfArticles) {
  struct Case {
    const char* name;
    std::string html;
    std::vector<std::string> portions;
  } cases[] = {
      {"no marks", "<p>whole text</p>", {"<p>whole text</p>"}},
      {"headings", "<h1>A</h1><p>a</p>###SplitMark###<h1>B</h1><p>b</p>",
       {"<h1>A</h1><p>a</p>", "<h1>B</h1><p>b</p>"}},
      {"marks at the ends and twice in a row", "###splitmark###<p>a</p>###SplitMark######SPLITMARK###<p>b</p>###SplitMark###",
       {"<p>a</p>", "<p>b</p>"}},
      {"one paragraph", "<p>only</p>", {"<p>only</p>"}},
      {"empty", "", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitAtMarks(c.html), c.portions) << c.name;
  // A 10,000-paragraph page marked between every paragraph.
  const std::vector<std::string> many = SplitAtMarks(Paragraphs(10000, true));
  ASSERT_EQ(many.size(), 10000u);
  EXPECT_EQ(many.front(), "<p>Paragraph 0</p>");
  EXPECT_EQ(many.back(), "<p>Paragraph 9999</p>");
}

TEST(Enumerations, AlternativesBetweenTheFirstBraces) {
  struct Case {
    const char* html;
    std::vector<std::string> texts;
  } cases[] = {
      {"{water/beer/juice} helps", {"water helps", "beer helps", "juice helps"}},
      {"Drink {tea/<b>milk</b>} now {a/b}", {"Drink tea now {a/b}", "Drink <b>milk</b> now {a/b}"}},
      {"{single} alternative", {}},
      {"a {<br/>} tag only", {}},
      {"no braces", {}},
      {"open { without close / here", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseEnumeration(c.html), c.texts) << c.html;
}

TEST(ProcessedText, ExtractFontsAreRemovedWithTheirNestedFonts) {
  EXPECT_EQ(WithoutProcessedText("a<FONT class=extract>b<font color=red>c</font>d</FONT>e<font class=extract>f</font>g"),
            "aeg");
  EXPECT_EQ(WithoutProcessedText("plain"), "plain");
  // The view's own paint, with a nested span, another style and a span of another colour.
  EXPECT_EQ(WithoutProcessedText("<p><span style=\"background-color: rgb(123, 225, 225);\">Alpha <span "
                                 "style=\"color: red;\">one</span></span> kept <SPAN style=\"font-size: 20px; "
                                 "BACKGROUND-COLOR: rgb(123, 225, 225);\">Beta</SPAN><span style=\"background-color: "
                                 "rgb(223, 189, 189);\">cloze</span></p>"),
            "<p> kept <span style=\"background-color: rgb(223, 189, 189);\">cloze</span></p>");
  EXPECT_EQ(WithoutProcessedText("a<span style=\"background-color: rgb(123, 225, 225);\">unclosed"),
            "a<span style=\"background-color: rgb(123, 225, 225);\">unclosed");
}

TEST_F(Reading, SplitArticleMakesOneMemorizedTopicPerPortion) {
  const std::int32_t article =
      AddArticle(u"<h1>First</h1><p>one</p>###SplitMark###<h1>Second</h1><p>two</p>###SplitMark###", ctHTML);
  const std::vector<std::int32_t> children = Split(article);
  ASSERT_EQ(children.size(), 2u);
  EXPECT_NE(StoredHtml(children[0], 1).find("<h1>First</h1><p>one</p>"), std::string::npos);
  EXPECT_EQ(StoredHtml(children[0], 1).find("Second"), std::string::npos);
  EXPECT_NE(StoredHtml(children[1], 1).find("<h1>Second</h1><p>two</p>"), std::string::npos);
  for (std::int32_t c : children) {
    EXPECT_EQ(db.GetElementType(c), etTopic);
    EXPECT_EQ(Record(c).Status, esMemorized);
  }
  EXPECT_EQ(db.GetTitleText(children[0]), u"First");
  // The parent keeps its text, marks included.
  EXPECT_NE(StoredHtml(article, 1).find("###SplitMark###"), std::string::npos);
}

// A whole stored document is split within its body: a mark at the start of the body
// makes no empty portion, and no portion carries the document's own tags.
TEST_F(Reading, SplitOfAWholeDocumentCutsTheBodyOnly) {
  const std::vector<std::int32_t> children = Split(AddArticle(
      u"<html><head><title>t</title></head><BODY dir=ltr>###SplitMark###<p>one</p>###SplitMark###<p>two</p></body></html>",
      ctHTML));
  ASSERT_EQ(children.size(), 2u);
  for (std::int32_t c : children) {
    const std::string text = StoredHtml(c, 1);
    EXPECT_EQ(FindTextFrom(text, "body"), std::string::npos) << text;
    EXPECT_EQ(FindTextFrom(text, "<head"), std::string::npos) << text;
  }
  EXPECT_NE(StoredHtml(children[0], 1).find("<p>one</p>"), std::string::npos);
  EXPECT_NE(StoredHtml(children[1], 1).find("<p>two</p>"), std::string::npos);
}

TEST_F(Reading, SplitCarriesTheArticlesReference) {
  const std::vector<std::int32_t> children =
      Split(AddArticle(u"<p>#Title: Rivers</p><p>#Author: Ann Lee</p><p>a</p>###SplitMark###<p>b</p>", ctHTML));
  ASSERT_EQ(children.size(), 2u);
  const std::string second = StoredHtml(children[1], 1);
  EXPECT_NE(second.find("<QuelvaronReference>"), std::string::npos) << second;
  EXPECT_NE(second.find("#Title: Rivers"), std::string::npos) << second;
  EXPECT_NE(second.find("#Author: Ann Lee"), std::string::npos) << second;
}

TEST_F(Reading, DecomposeMakesOneChildPerAlternative) {
  const std::int32_t cloze = AddArticle(u"<p>{water/beer/juice} helps avoid kidney stones</p>", ctHTML);
  db.SetTitleText(cloze, u"Drinks");
  window->GoToElement(cloze);
  Decompose(*window);
  const std::vector<std::int32_t> children = Children(cloze);
  ASSERT_EQ(children.size(), 3u);
  EXPECT_NE(StoredHtml(children[1], 1).find("<p>beer helps avoid kidney stones</p>"), std::string::npos);
  EXPECT_EQ(db.GetTitleText(cloze).rfind(u"Decomposed: ", 0), 0u);

  EXPECT_TRUE(view.beeps.empty());

  const std::int32_t plain = AddArticle(u"<p>no enumeration</p>", ctHTML);
  window->GoToElement(plain);
  Decompose(*window);
  EXPECT_TRUE(Children(plain).empty());
  EXPECT_EQ(boxes.LastText().rfind("This text does not include any well-formed enumeration!", 0), 0u);

  // A document whose root declares XML namespaces is decomposed without its root, with a
  // beep.
  const std::int32_t office =
      AddArticle(u"<html xmlns:o=\"urn:office\"><body><p>{tea/milk} is warm</p></body></html>", ctHTML);
  window->GoToElement(office);
  Decompose(*window);
  const std::vector<std::int32_t> drinks = Children(office);
  ASSERT_EQ(drinks.size(), 2u);
  const std::string milk = StoredHtml(drinks[1], 1);
  EXPECT_NE(milk.find("<p>milk is warm</p>"), std::string::npos) << milk;
  EXPECT_EQ(milk.find("xmlns"), std::string::npos) << milk;
  EXPECT_EQ(view.beeps, std::vector<bool>{false});
}

// The paths that title new children from an article's whole document keep every letter
// of an article imported from a UTF-8 page: a split portion and a decomposed alternative
// (whose documents keep their letters too), in Czech, Greek, Ukrainian, Vietnamese and
// with emoji. (Extracts and clozes, which take their passages from the HTML view, are
// tested with a real view.)
TEST_F(Reading, ChildrenOfAnImportedUtf8PageAreTitledWithEveryLetter) {
  struct Case {
    std::u16string first, rest, other;  // the first word, the rest of its line, another line
  } cases[] = {
      {u"\u0158eck\u00e1", u" abeceda \u2013 \u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03cc "
                             u"\u03b1\u03bb\u03c6\u03ac\u03b2\u03b7\u03c4\u03bf",
       u"The letter \u03a9 \u03c9 (omega)"},
      {u"\u041a\u0438\u0457\u0432", u" \u2014 \u0441\u0442\u043e\u043b\u0438\u0446\u044f "
                                    u"\u0423\u043a\u0440\u0430\u0457\u043d\u0438",
       u"\u0490\u0430\u043d\u043e\u043a \u0454"},
      {u"Ti\u1ebfng", u" Vi\u1ec7t c\u00f3 d\u1ea5u", u"\u0110\u00e0 N\u1eb5ng"},
      {u"\U0001F600", u" smile and \U0001F389 party", u"\U0001F30D earth"},
  };
  int k = 0;
  // A new article whose HTML component holds the page imported from a UTF-8 file, shown.
  const auto importPage = [&](const std::u16string& body) {
    const std::string file = home.File("page" + std::to_string(++k) + ".htm");
    WriteBytes(file, "<html><head><meta charset=\"utf-8\"><title>Page</title></head><body>" + WideToUtf8(body) +
                         "</body></html>");
    const std::int32_t article = AddTopic();
    {
      TComponentData data(db);
      TDisposeOnExit dispose(data);
      data.SetElementNumber(article);
      data.NewComponent(1, ctHTML);
      data.SetTextMember(1, ImportHTMLFile(db, Texts(), file, true), false);
      data.SetModified();
      data.Save(article);
    }
    db.SetTitleText(article, u"Article");
    window->GoToElement(article);
    return article;
  };
  for (const Case& c : cases) {
    const std::u16string line = c.first + c.rest;
    SCOPED_TRACE(WideToUtf8(line));
    {
      // Split at the marks: one portion a line, titled and written with its letters.
      const std::int32_t article =
          importPage(u"<p>" + line + u"</p>###SplitMark###<p>" + c.other + u"</p>");
      const std::vector<std::int32_t> children = Split(article);
      ASSERT_EQ(children.size(), 2u);
      EXPECT_EQ(db.GetTitleText(children[0]), line);
      EXPECT_EQ(db.GetTitleText(children[1]), c.other);
      EXPECT_EQ(HtmlToWideText(StoredHtml(children[1], 1)), c.other);
    }
    {
      // Decompose: one child an alternative.
      const std::int32_t article = importPage(u"<p>{" + c.first + u"/" + c.other + u"}" + c.rest + u"</p>");
      Decompose(*window);
      const std::vector<std::int32_t> children = Children(article);
      ASSERT_EQ(children.size(), 2u);
      EXPECT_EQ(db.GetTitleText(children[0]), line);
      EXPECT_EQ(db.GetTitleText(children[1]), c.other + c.rest);
      EXPECT_EQ(HtmlToWideText(HtmlBodyContent(StoredHtml(children[1], 1))), c.other + c.rest);
    }
  }
}

TEST_F(Reading, DoneDeletesAChildlessArticleAndEmptiesOneWithExtracts) {
  const std::int32_t lone = AddArticle(u"read");
  window->GoToElement(lone);
  boxes.answers.push_back(idYes);
  ExecuteDone(*window, "dr");
  EXPECT_TRUE(db.IsDeleted(lone));

  const std::int32_t article = AddArticle(u"alpha beta");
  ShowAndSelect(article, 0, 5);
  const std::int32_t extract = ExtractSelection(*window, 0, true, false);
  ASSERT_GT(extract, 0);
  window->GoToElement(article);
  boxes.answers.push_back(idYes);  // "Ignore this element in learning?"
  ExecuteDone(*window, "dR");
  EXPECT_FALSE(db.IsDeleted(article));
  EXPECT_EQ(Record(article).Status, esDismissed);
  TComponentData data(db);
  TDisposeOnExit dispose(data);
  data.LoadElement(article);
  EXPECT_EQ(data.ComponentCount(), 0);
  EXPECT_EQ(Record(article).HistoryHead, 0);
  EXPECT_FALSE(db.IsDeleted(extract));
}

TEST_F(Reading, DoneWithProcessedTextsKeepsTheRest) {
  const std::int32_t article = AddArticle(u"<p>keep<FONT class=extract>gone</FONT> this</p>", ctHTML);
  window->GoToElement(article);
  ExecuteDone(*window, "Dr");
  EXPECT_FALSE(db.IsDeleted(article));
  const std::string html = StoredHtml(article, 1);
  EXPECT_NE(html.find("keep this"), std::string::npos) << html;
  EXPECT_EQ(html.find("gone"), std::string::npos) << html;
}

TEST_F(Reading, LocateExtractsListsTheArticleFirstThenItsExtracts) {
  const std::int32_t article = AddArticle(u"one two three");
  ShowAndSelect(article, 0, 3);
  const std::int32_t a = ExtractSelection(*window, 0, true, false);
  ShowAndSelect(article, 4, 3);
  const std::int32_t b = ExtractSelection(*window, 0, true, false);
  AddArticle(u"unrelated");
  window->GoToElement(a);
  const std::string file = LocateExtracts(*window);
  ASSERT_FALSE(file.empty());
  TQueue queue;
  queue.LoadFromFile(file);
  ASSERT_EQ(queue.Count(), 3);
  EXPECT_EQ(queue.GetElement(1), article);
  EXPECT_EQ(queue.GetElement(2), a);
  EXPECT_EQ(queue.GetElement(3), b);
}

// Dismember makes one child per component left unchecked; checked components go into
// every child. With every component checked no child is made, but the element is still
// renamed and dismissed.
TEST_F(Reading, DismemberMakesOneChildPerUncheckedComponent) {
  struct Case {
    std::vector<bool> checked;
    std::vector<std::vector<std::u16string>> children;  // the texts of each child's components
  };
  const Case cases[] = {
      {{false, false, false}, {{u"one"}, {u"two"}, {u"three"}}},
      {{true, false, false}, {{u"one", u"two"}, {u"one", u"three"}}},
      {{false, false, true}, {{u"one", u"three"}, {u"two", u"three"}}},
      {{true, true, true}, {}},
  };
  for (const Case& c : cases) {
    const std::int32_t n = db.AddElement(0, 1, etItem, 0);
    {
      TComponentData data(db);
      TDisposeOnExit dispose(data);
      data.SetElementNumber(n);
      int k = 0;
      for (const char16_t* text : {u"one", u"two", u"three"}) {
        data.NewComponent(++k, ctText);
        data.SetTextMember(k, Texts().AddText(text), false);
      }
      data.SetModified();
      data.Save(n);
    }
    db.SetTitleText(n, u"Numbers");
    window->GoToElement(n);
    boxes.checklists = {c.checked};
    boxes.answers = {idYes};  // "Ignore this element in learning?"
    Dismember(*window);
    const std::vector<std::int32_t> children = Children(n);
    ASSERT_EQ(children.size(), c.children.size()) << c.checked.size();
    for (std::size_t i = 0; i < children.size(); ++i) {
      TComponentData data(db);
      TDisposeOnExit dispose(data);
      ASSERT_TRUE(data.LoadElement(children[i]));
      std::vector<std::u16string> texts;
      for (int k = 1; k <= data.ComponentCount(); ++k) texts.push_back(GetComponentText(data, k));
      EXPECT_EQ(texts, c.children[i]) << i;
      EXPECT_EQ(Record(children[i]).Status, esMemorized);
    }
    EXPECT_EQ(db.GetTitleText(n), u"Dismembered: Numbers");
    EXPECT_EQ(Record(n).Status, esDismissed);
  }
  // Every component has its line, beyond the 26th too: the last one checked goes to
  // every child.
  const std::int32_t many = db.AddElement(0, 1, etItem, 0);
  {
    TComponentData data(db);
    TDisposeOnExit dispose(data);
    data.SetElementNumber(many);
    for (int k = 1; k <= 28; ++k) {
      data.NewComponent(k, ctText);
      data.SetTextMember(k, Texts().AddText(u"part " + Utf8ToWide(std::to_string(k))), false);
    }
    data.SetModified();
    data.Save(many);
  }
  window->GoToElement(many);
  std::vector<bool> lastChecked(28, false);
  lastChecked.back() = true;
  boxes.checklists = {lastChecked};
  boxes.answers = {idYes};
  Dismember(*window);
  ASSERT_EQ(boxes.checklistLines.back().size(), 28u);
  const std::vector<std::int32_t> parts = Children(many);
  ASSERT_EQ(parts.size(), 27u);
  TComponentData last(db);
  TDisposeOnExit disposeLast(last);
  ASSERT_TRUE(last.LoadElement(parts.back()));
  ASSERT_EQ(last.ComponentCount(), 2);
  EXPECT_EQ(GetComponentText(last, 1), u"part 27");
  EXPECT_EQ(GetComponentText(last, 2), u"part 28");
  // The children of an element laid out by a template leave it: each keeps its component
  // where the parent shows it.
  const std::int32_t laidOut = db.AddElement(0, 1, etItem, 0);
  const TComponentRect rects[] = {{10, 20, 300, 100}, {10, 200, 300, 100}};
  {
    TComponentData data(db);
    TDisposeOnExit dispose(data);
    data.SetElementNumber(laidOut);
    int k = 0;
    for (const char16_t* text : {u"question", u"answer"}) {
      data.NewComponent(++k, ctText);
      data.SetTextMember(k, Texts().AddText(text), false);
      SetComponentRect(data, k, rects[k - 1]);
    }
    data.SetModified();
    data.Save(laidOut);
    auto& templates = static_cast<TTemplateRegistry&>(*db.GetRegistry(rkTemplate));
    db.SetTemplate(laidOut, templates.AddTemplate("two texts", 0, true, data));
  }
  window->GoToElement(laidOut);
  boxes.checklists = {{false, false}};
  boxes.answers = {idYes};
  Dismember(*window);
  const std::vector<std::int32_t> halves = Children(laidOut);
  ASSERT_EQ(halves.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(db.GetTemplate(halves[i]), 0) << i;
    TComponentData own(db), templateData(db), merged(db);
    TDisposeOnExit d1(own), d2(templateData), d3(merged);
    db.MergeComponentData(halves[i], own, templateData, merged);
    ASSERT_EQ(merged.ComponentCount(), 1) << i;
    EXPECT_EQ(GetComponentText(merged, 1), i == 0 ? u"question" : u"answer");
    EXPECT_EQ(GetComponentRect(merged, 1), rects[i]) << i;
  }
  // One component is too few; nothing is asked.
  const std::int32_t single = AddArticle(u"alone");
  window->GoToElement(single);
  boxes.shown.clear();
  Dismember(*window);
  EXPECT_EQ(boxes.LastText(), "You need at least two components to generate elements");
  EXPECT_EQ(boxes.Count("Checklist"), 0);
  EXPECT_TRUE(Children(single).empty());
}

}  // namespace
}  // namespace qv::test
