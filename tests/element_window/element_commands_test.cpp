// Element creation and the commands on whole elements, on a real collection: Add new,
// appending a task, the reading template, a text topic from the clipboard, duplication,
// deletion, swapping question and answer, and the title taken from the texts.
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>

#include "collection/repetition_history.h"
#include "element_window/elcommands_fixture.h"
#include "element_window/element_from_text.h"
#include "exchange/element_clipboard.h"
#include "foundation/store_journal.h"
#include "foundation/cp1252.h"
#include "foundation/pickers.h"
#include "foundation/strings.h"
#include "registries/component_geometry.h"
#include "registries/component_texts.h"
#include "registries/template_registry.h"

namespace qv {
namespace {

using test::ElementCommandsTest;

class ElementCommandsTestCase : public ElementCommandsTest {
 public:
  std::u16string StoredText(std::int32_t n, int component) {
    TComponentData data(db);
    data.LoadElement(n);
    std::int32_t member = data.GetTextMember(component);
    std::u16string text = member ? Texts().GetMemberText(member) : u"";
    data.DisposeComponents();
    return text;
  }
  // Component 1's text member and its document (an HTML member's file, else its text).
  std::int32_t MemberOf(std::int32_t n) {
    TComponentData data(db);
    data.LoadElement(n);
    const std::int32_t member = data.GetTextMember(1);
    data.DisposeComponents();
    return member;
  }
  std::string StoredHtml(std::int32_t n) {
    TComponentData data(db);
    data.LoadElement(n);
    std::string html = GetComponentHTML(data, 1);
    data.DisposeComponents();
    return html;
  }
};

TEST_F(ElementCommandsTestCase, AddNewMakesMemorizedItemUnderTheCategoryHookAtPriority13) {
  for (int i = 0; i < 30; ++i) AddTopic();
  const std::int32_t hook = CategoryCache().currentCategory.Hook;
  window->AddNewClick();
  const std::int32_t n = window->DisplayedElement();
  ASSERT_GT(n, 31);
  EXPECT_EQ(db.GetParent(n), hook > 0 ? hook : 1);
  const TItemInfo r = Record(n);
  EXPECT_EQ(r.Type, etItem);
  EXPECT_EQ(r.Status, esMemorized);
  EXPECT_EQ(PositionIn(db.PendingQueue(), n), 0);
  EXPECT_NEAR(GetPriority(n), 13, 100.0 / 30);
  EXPECT_EQ(window->ElementMode(), emEditing);
}

TEST_F(ElementCommandsTestCase, AppendedTaskIsDismissedAndNothingIsAppendedWithoutFullAccess) {
  const std::int32_t task = window->AppendElement(etTask, 0, false, false);
  ASSERT_GT(task, 0);
  EXPECT_EQ(Record(task).Status, esDismissed);
  EXPECT_EQ(PositionIn(db.PendingQueue(), task), 0);

  const std::int32_t count = db.GetElementCount();
  SetAccessMode(amLearn);
  EXPECT_EQ(window->AppendElement(etItem, 0, false, false), 0);
  EXPECT_EQ(db.GetElementCount(), count);
}

TEST_F(ElementCommandsTestCase, ReadingTemplateIsOneScaledHtmlComponent) {
  const std::int32_t n = AddTopic();
  window->GoToElement(n);
  window->CreateReadingTemplate();
  TComponentData& data = window->ComponentData();
  ASSERT_EQ(data.ComponentCount(), 1);
  EXPECT_EQ(data.GetComponentType(1), ctHTML);
  EXPECT_EQ(data.Parameters().Scaled, 1);
  // The paint box is 600 x 400.
  EXPECT_EQ(GetComponentRect(data, 1), (TComponentRect{10, 10, 570, 370}));
  window->SaveElement();
  EXPECT_TRUE(db.HasComponents(n));
}

// A component that cannot take the focus is named in the failure; the article stays.
TEST_F(ElementCommandsTestCase, EmptyArticleWhoseComponentCannotBeFocusedSaysWhich) {
  view.focus = [](int) -> bool { throw std::runtime_error("no window"); };
  const std::int32_t n = window->AppendEmptyArticle(0, etTopic);
  view.focus = nullptr;
  ASSERT_GT(n, 0);
  EXPECT_EQ(boxes.LastText().rfind("Error setting focus on HTML component #1", 0), 0u) << boxes.LastText();
  EXPECT_EQ(window->ComponentData().GetComponentType(1), ctHTML);
}

TEST_F(ElementCommandsTestCase, TextTopicFromEmptyClipboardSaysSo) {
  // Nothing to paste: the new article says so in its text, and that text is stored.
  const std::int32_t count = db.GetElementCount();
  const std::int32_t n = window->AddTextTopic(etTopic, 0);
  ASSERT_GT(n, 0);
  EXPECT_EQ(db.GetElementCount(), count + 1);
  EXPECT_EQ(StoredText(n, 1), u"No text was found in the clipboard");
  EXPECT_EQ(WideToCp1252(db.GetTitleText(n)), "No text was found in the clipboard");
  EXPECT_EQ(boxes.Count("MsgDialogInformation"), 0);

  window->CommandWindows().clipboardText = [] { return std::u16string(u"Clipboard article"); };
  const std::int32_t m = window->AddTextTopic(etTopic, 0);
  EXPECT_EQ(StoredText(m, 1), u"Clipboard article");
  // The window shows the pasted text, not the empty reading template.
  auto* view = dynamic_cast<TMemoryControl*>(window->Components().Control(1));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->text, u"Clipboard article");
}

// A passage copied from a web page that comes as HTML alone makes the article from the
// HTML, named by its words; the page's scripts stay out.
TEST_F(ElementCommandsTestCase, TextTopicFromAClipboardOfHtmlAloneTakesTheHtml) {
  window->CommandWindows().clipboardHtml = [] {
    return std::u16string(u"<meta charset=\"utf-8\"><b>Web</b> words<script>alert(1)</script>");
  };
  const std::int32_t n = window->AddTextTopic(etTopic, 0);
  ASSERT_GT(n, 0);
  const std::string html = StoredHtml(n);
  EXPECT_NE(html.find("<b>Web</b> words"), std::string::npos) << html;
  EXPECT_EQ(UpperCase(html).find("SCRIPT"), std::string::npos) << html;
  EXPECT_EQ(WideToCp1252(db.GetTitleText(n)), "Web words");
  // A clipboard that is empty, or whose HTML holds no words, gives the article that says so.
  for (const std::u16string& empty : {std::u16string(), std::u16string(u"<p> </p>")}) {
    window->CommandWindows().clipboardHtml = [empty] { return empty; };
    const std::int32_t m = window->AddTextTopic(etTopic, 0);
    ASSERT_GT(m, 0);
    EXPECT_EQ(WideToCp1252(db.GetTitleText(m)), "No text was found in the clipboard");
  }
}

// A pasted text whose words name a formatted text of another element gets its own plain
// member: the articles do not share (and show) the other element's document.
TEST_F(ElementCommandsTestCase, PastedArticleKeepsItsTextBesideAFormattedTextOfTheSameWords) {
  const std::int32_t formatted = AddArticle(u"<p><b>PASTED line</b></p>", ctHTML);
  const std::string document = StoredHtml(formatted);
  window->CommandWindows().clipboardText = [] { return std::u16string(u"PASTED line"); };
  std::vector<std::int32_t> members;
  for (int k = 0; k < 2; ++k) {
    const std::int32_t m = window->AddTextTopic(etTopic, 0);
    ASSERT_GT(m, 0);
    EXPECT_EQ(StoredHtml(m), "PASTED line");
    members.push_back(MemberOf(m));
  }
  EXPECT_NE(members[0], MemberOf(formatted));
  EXPECT_EQ(members[0], members[1]) << "the plain text is shared as before";
  EXPECT_EQ(StoredHtml(formatted), document);
}

TEST_F(ElementCommandsTestCase, DuplicateIsChildOfSourceWithItsPriorityAndPrefixedTitle) {
  for (int i = 0; i < 10; ++i) AddTopic();
  const std::int32_t source = AddItem(u"Capital", u"Paris");
  db.SetTitleText(source, u"Capital");
  Memorize(source);
  SetPriority(source, 40);
  window->GoToElement(source);
  window->MIDuplicateClick();
  const std::int32_t copy = window->DisplayedElement();
  ASSERT_NE(copy, source);
  EXPECT_EQ(db.GetParent(copy), source);
  EXPECT_EQ(WideToCp1252(db.GetTitleText(copy)), "Duplicate: Capital");
  // Two elements cannot share a place in the priority queue: they end up side by side.
  EXPECT_NEAR(GetPriority(copy), GetPriority(source), 100.0 / (db.PriorityQueue()->Count() - 1) + 1e-9);
  EXPECT_EQ(StoredText(copy, 2), u"Paris");
  EXPECT_EQ(NextRepetitionDay(copy), 2);  // a memorized source: tomorrow
  EXPECT_EQ(window->TitleComponent(), 1);
  // The copy's texts are shown in their editors, in editing state.
  for (int i : {1, 2}) {
    EXPECT_EQ(window->ComponentData().GetDisplayState(i), emEditing) << i;
    EXPECT_TRUE(window->ComponentData().IsEditorShown(i)) << i;
  }

  // A title that already carries the prefix keeps it once.
  window->MIDuplicateClick();
  EXPECT_EQ(WideToCp1252(db.GetTitleText(window->DisplayedElement())), "Duplicate: Capital");
}

// Transfer's arrival: the copy is a new element under the current category's hook, filled
// from the element text and shown for learning, written as one store operation.
TEST_F(ElementCommandsTestCase, ElementFromTextGoesUnderTheCategoryHookInOneStoreOperation) {
  const std::int32_t folder = AddTopic();
  const std::int32_t source = db.AddElement(0, folder, etTopic, 0);
  db.SetTitleText(source, u"Volcanoes");
  {
    TComponentData data(db);
    TDisposeOnExit dispose(data);
    data.SetElementNumber(source);
    data.NewComponent(1, ctText);
    data.SetTextMember(1, Texts().AddText(u"Etna erupts"), true);
    data.Save(source);
  }
  Memorize(source);
  const std::string text = ElementClipboardText(db, source);
  // The category's hook is a folder of its own, apart from the root and the source.
  const std::int32_t hook = AddTopic();
  CategoryCache().currentCategory.Hook = hook;
  std::set<std::uint64_t> operations;
  InstallStoreWriteProbe([&](std::int64_t) {
    if (const std::uint64_t serial = StoreOperationSerial()) operations.insert(serial);
  });
  const std::int32_t n = AppendElementFromText(*window, text);
  InstallStoreWriteProbe(nullptr);
  ASSERT_GT(n, source);
  EXPECT_EQ(operations.size(), 1u);
  EXPECT_EQ(window->DisplayedElement(), n);
  EXPECT_EQ(db.GetParent(n), hook);
  EXPECT_EQ(window->ElementMode(), emPresentation);
  EXPECT_EQ(WideToCp1252(db.GetTitleText(n)), "Volcanoes");
  EXPECT_EQ(window->Caption(), u"Volcanoes");
  EXPECT_EQ(StoredText(n, 1), u"Etna erupts");
  EXPECT_EQ(Record(n).Status, esMemorized);
  // The new item's own first commit is not left behind: the text's learning data decides
  // whether it is drilled, and its history is the source's.
  EXPECT_EQ(db.DrillQueue()->GetPosition(n), 0);
  const auto history = [&](std::int32_t e) {
    const bool opened = OpenRepetitionHistory(db);
    TElementHistory h;
    ReadElementHistory(db, e, h);
    CloseRepetitionHistory(db, opened);
    return h.size();
  };
  EXPECT_EQ(history(n), history(source));
}

TEST_F(ElementCommandsTestCase, DeleteRefusesTheRootAndAsksForOtherElements) {
  window->GoToElement(1);
  window->MIDeleteClick();
  EXPECT_EQ(boxes.LastText(), "Cannot delete the root element");
  EXPECT_FALSE(db.IsDeleted(1));

  const std::int32_t a = AddTopic();
  const std::int32_t b = AddTopic();
  window->GoToElement(a);
  boxes.answers = {idNo};
  window->MIDeleteClick();
  EXPECT_EQ(boxes.LastText(), "Delete element?\r\n" + db.DescribeElement(a));
  EXPECT_FALSE(db.IsDeleted(a));

  boxes.answers = {idYes};
  window->MIDeleteClick();
  EXPECT_TRUE(db.IsDeleted(a));
  EXPECT_EQ(window->DisplayedElement(), b);  // the next sibling
}

TEST_F(ElementCommandsTestCase, SwapExchangesQuestionAndAnswerTexts) {
  const std::int32_t lone = AddItem(u"question only", u"");
  window->GoToElement(lone);
  window->MISwapClick();
  EXPECT_EQ(boxes.LastText(), "No answer components");

  const std::int32_t n = AddItem(u"question", u"answer");
  window->GoToElement(n);
  window->MISwapClick();
  EXPECT_EQ(StoredText(n, 1), u"answer");
  EXPECT_EQ(StoredText(n, 2), u"question");
}

TEST_F(ElementCommandsTestCase, DefaultTitleFollowsTheFirstText) {
  const std::int32_t n = AddItem(u"What is the capital of France?");
  window->GoToElement(n);
  ASSERT_TRUE(db.IsDefaultTitle(n, db.GetTitleText(n)));
  window->AdjustTitle();
  EXPECT_EQ(WideToCp1252(db.GetTitleText(n)), "What is the capital of France?");
  EXPECT_EQ(window->TitleComponent(), 1);
}

// "Use first text" takes the first text as the title and makes the current component the
// one the title follows from then on; the choice stands in the middle of the screen.
TEST_F(ElementCommandsTestCase, TitleFromTheFirstTextFollowsTheCurrentComponent) {
  const std::int32_t n = AddItem(u"alpha question", u"beta answer");
  db.SetTitleText(n, u"old title");
  window->GoToElement(n);
  window->StoreCurrentComponent(2);
  SetChoicePosition({140, 90});
  std::vector<TDialogPosition> positions;
  boxes.onChoices = [&] { positions.push_back(ChoicePosition()); };
  boxes.choices = {'F'};
  window->ChooseTitle();
  boxes.onChoices = nullptr;
  ASSERT_EQ(positions.size(), 1u);
  EXPECT_EQ(positions[0].left, 0);
  EXPECT_EQ(positions[0].top, 0);
  EXPECT_EQ(ChoicePosition().left, 140) << "the remembered place is put back";
  EXPECT_EQ(db.GetTitleText(n), u"alpha question");
  EXPECT_EQ(window->TitleComponent(), 2);
  SetComponentText(window->ComponentData(), 2, u"gamma answer");
  window->AdjustTitle();
  EXPECT_EQ(db.GetTitleText(n), u"gamma answer");
}

// The title may share its text member with the component it follows. Deleting that
// component of an element that keeps its template (a change for this element only) takes
// it out of the element's own stored data too, so the member stays with the title alone:
// the title keeps its text and follows no component, and deleting the other component and
// adding a text afterwards neither warns of a deleted member nor empties the title.
TEST_F(ElementCommandsTestCase, TitleKeepsTheTextOfTheComponentItFollowedWhenThatIsDeleted) {
  const std::int32_t n = AddItem(u"alpha question", u"beta answer");
  {
    TComponentData layout(db);
    TDisposeOnExit dispose(layout);
    layout.NewComponent(1, ctText);
    layout.NewComponent(2, ctText);
    layout.MakeAnswerComponent(2);
    auto& templates = static_cast<TTemplateRegistry&>(*db.GetRegistry(rkTemplate));
    db.SetTemplate(n, templates.AddTemplate("Two texts", 0, false, layout));
  }
  window->GoToElement(n);
  window->StoreCurrentComponent(2);
  boxes.choices = {'C'};
  window->ChooseTitle();
  const std::int32_t title = Record(n).Title;
  ASSERT_EQ(db.GetTitleText(n), u"beta answer");
  ASSERT_EQ(title, window->ComponentData().GetTextMember(2)) << "the title shares the component's member";

  auto deleteComponent = [&](std::uint8_t k) {
    window->StoreCurrentComponent(k);
    boxes.answers = {idYes};
    boxes.choices = {'L'};  // this element only
    window->Components().MIDeleteComponentClick();
  };
  deleteComponent(2);
  EXPECT_EQ(window->TitleComponent(), 0) << "no component holds the title's text now";
  // Shown again, the element stays as the window showed it: the template does not bring
  // the deleted component back.
  const std::int32_t other = AddItem(u"other", u"");
  window->GoToElement(other);
  window->GoToElement(n);
  EXPECT_EQ(window->Components().GetComponentNo(), 1);
  EXPECT_EQ(GetComponentText(window->ComponentData(), 1), u"alpha question");
  EXPECT_EQ(Texts().GetReferenceCount(title), 1) << "the title's own use";
  {
    TComponentData own(db);
    TDisposeOnExit dispose(own);
    own.LoadElement(n);
    for (int k = 1; k <= own.ComponentCount(); ++k) EXPECT_NE(own.GetTextMember(k), title) << k;
  }
  deleteComponent(1);
  boxes.choices = {'L'};
  ASSERT_TRUE(window->Components().AddComponent(ctText, 2, 0.4));
  SetComponentText(window->ComponentData(), 1, u"gamma");
  window->AdjustTitle();
  window->SaveElement();
  EXPECT_EQ(Record(n).Title, title);
  EXPECT_FALSE(Texts().IsDeleted(title));
  EXPECT_EQ(db.GetTitleText(n), u"beta answer");
  for (const std::string& text : boxes.Texts()) EXPECT_EQ(text.find("deleted registry member"), std::string::npos) << text;
}

// "Delete components" leaves the title following no component, even when a component
// that is left holds the title's text: editing that text later keeps the title.
TEST_F(ElementCommandsTestCase, DeletingChosenComponentsLeavesTheTitleFollowingNone) {
  const std::int32_t n = AddItem(u"alpha question", u"beta answer");
  window->GoToElement(n);
  window->StoreCurrentComponent(2);
  boxes.choices = {'C'};
  window->ChooseTitle();
  ASSERT_EQ(window->TitleComponent(), 2);
  boxes.checklists = {{true, false}};
  boxes.answers = {idYes};
  window->Components().MIDeleteAllClick();
  ASSERT_EQ(window->Components().GetComponentNo(), 1);
  EXPECT_EQ(window->TitleComponent(), 0);
  SetComponentText(window->ComponentData(), 1, u"beta answer revised");
  window->AdjustTitle();
  EXPECT_EQ(db.GetTitleText(n), u"beta answer");
}

// The reading still ahead: the text that holds the read-point from the read-point on;
// without a read-point (or with one past the components) the first text whole.
TEST_F(ElementCommandsTestCase, ReadingTimeCountsTheTextsFromTheReadPoint) {
  // 1500 characters of question and 500 of answer.
  const std::int32_t n = AddItem(std::u16string(1500, u'q'), std::u16string(500, u'a'));
  window->GoToElement(n);
  EXPECT_DOUBLE_EQ(window->ReadingTimeEstimate(), 1.5);
  struct Case {
    std::uint8_t component;
    std::int32_t start;
    double minutes;
  };
  const Case cases[] = {{1, 1000, 0.5}, {1, 0, 1.5}, {2, 0, 0.5}, {2, 400, 0.1}, {2, 9000, 0.0}, {9, 0, 1.5}};
  for (const Case& c : cases) {
    TElementParameters parameters = window->ComponentData().Parameters();
    parameters.ReadPointComponent = c.component;
    parameters.ReadPointStart = c.start;
    window->ComponentData().SetParameters(parameters);
    EXPECT_DOUBLE_EQ(window->ReadingTimeEstimate(), c.minutes) << int(c.component) << " " << c.start;
  }
}

TEST_F(ElementCommandsTestCase, FirstTextFollowsTheTaskDescriptionOnlyWhileItReadsTheOldOne) {
  const std::int32_t n = AddItem(u"Call home", u"soon");
  window->GoToElement(n);
  window->FollowTaskDescription(n, u"Call home", u"Call mum");
  EXPECT_EQ(StoredText(n, 1), u"Call mum");
  window->FollowTaskDescription(n, u"Call home", u"Call dad");  // the text moved on
  EXPECT_EQ(StoredText(n, 1), u"Call mum");
  window->FollowTaskDescription(n + 1, u"Call mum", u"Call dad");  // not the element shown
  EXPECT_EQ(StoredText(n, 1), u"Call mum");
}

// A task's description is its title: stored by the parameters dialog, it shows in the
// caption of the window that displays the element at once, whether or not the element's
// first text follows it; another element's description leaves the caption as it is.
TEST_F(ElementCommandsTestCase, TheCaptionFollowsTheTaskDescriptionAtOnce) {
  const std::int32_t n = AddItem(u"Call home", u"soon");
  const std::int32_t other = AddItem(u"Buy milk", u"today");
  window->GoToElement(n);
  struct Case {
    std::int32_t element;
    const char16_t* before;  // what the description was
    const char16_t* after;
    const char16_t* caption;
  };
  const Case cases[] = {{n, u"Call home", u"Call mum", u"Call mum"},
                        {n, u"Something else", u"Call dad", u"Call dad"},
                        {other, u"Buy milk", u"Buy bread", u"Call dad"}};
  for (const Case& c : cases) {
    db.SetTitleText(c.element, c.after);  // as the tasklist stores the description
    window->FollowTaskDescription(c.element, c.before, c.after);
    EXPECT_EQ(window->Caption(), c.caption) << c.element;
  }
}

TEST_F(ElementCommandsTestCase, CopyWithoutSourceIsAWrongRequest) {
  const std::int32_t n = AddTopic();
  window->CopyElement(0, n, false);
  EXPECT_EQ(boxes.LastText(), "Wrong copy request\r\nSource=0\r\nDest=" + std::to_string(n));
}

}  // namespace
}  // namespace qv
