// The font commands of the component and element menus driven on a real element: the
// fonts of texts with and without a font member, rich-text styles, new and linked font
// members, the whole-element font keys and the keys while a text is typed in.
#include "element_window/forms/component_menu_fixture.h"

#include <cmath>

#include "element_window/forms/component_controls_qt.h"
#include "foundation/rtf.h"
#include "registries/rich_members.h"

namespace qv {
namespace {

using test::ComponentMenuTest;
using test::TStored;

TEST_F(ComponentMenuTest, FontOfATextWithoutFontMemberIsTheQuestionFont) {
  const std::int32_t n = AddElementOf({ctText});
  Core().GoToElement(n);
  Core().StoreCurrentComponent(1);
  const bool wasBold = (CollectionOptions().questionFont.style & fsBold) != 0;
  ChangeFontStyle(Core(), 0);
  EXPECT_NE((CollectionOptions().questionFont.style & fsBold) != 0, wasBold);
  const int size = CollectionOptions().questionFont.Size();
  SetFontSize(Core(), 1);
  EXPECT_GT(CollectionOptions().questionFont.Size(), size);
  ComponentCommandWindows().chooseFont = [](TFont& font) {
    font.name = "Arial";
    return true;
  };
  Component(1, "MIEditFont");
  EXPECT_EQ(CollectionOptions().questionFont.name, "Arial");
}

// Shows an article of one rich text, "some rich text here", as the current component; its
// control.
TQtRichControl* ShowRichArticle(ComponentMenuTest& t, std::int32_t& n) {
  n = t.AddArticle(u"some rich text here", ctRTF);
  t.Core().GoToElement(n);
  t.Settle();
  t.Core().StoreCurrentComponent(1);
  return dynamic_cast<TQtRichControl*>(t.Core().Components().Control(1));
}

// A rich text formats its own text: bold needs the text being edited, the colour starts
// the editing and takes the whole text when nothing is selected, bold and a larger size go
// to the selection alone, and the element keeps what was formatted.
TEST_F(ComponentMenuTest, RichTextTakesStyleColourAndSizeOnItsSelection) {
  std::int32_t n = 0;
  TQtRichControl* rich = ShowRichArticle(*this, n);
  ASSERT_NE(rich, nullptr);
  QTextEdit* edit = rich->Edit();
  // The font the character at the position is drawn in.
  auto at = [edit](int position) {
    QTextCursor cursor(edit->document());
    cursor.setPosition(position + 1);
    return cursor.charFormat().font().resolve(edit->font());
  };
  auto colour = [edit](int position) {
    QTextCursor cursor(edit->document());
    cursor.setPosition(position + 1);
    return cursor.charFormat().foreground().color();
  };
  ChangeFontStyle(Core(), 0);
  EXPECT_FALSE(at(0).bold()) << "bold on a rich text not being edited";
  ComponentCommandWindows().chooseColor = [](std::int32_t& c) {
    c = 0x0000FF;  // red, in the stored blue-green-red order
    return true;
  };
  ChangeFontColor(Core());
  EXPECT_EQ(Core().Components().GetComponentState(1), emEditing);
  EXPECT_EQ(colour(0), QColor(Qt::red));
  EXPECT_EQ(colour(18), QColor(Qt::red));
  rich->SetTextSelection(5, 4);  // "rich"
  ChangeFontStyle(Core(), 0);
  SetFontSize(Core(), 1);
  EXPECT_TRUE(at(5).bold());
  EXPECT_TRUE(at(8).bold());
  EXPECT_FALSE(at(0).bold());
  EXPECT_FALSE(at(10).bold());
  EXPECT_GT(QFontInfo(at(5)).pixelSize(), QFontInfo(at(0)).pixelSize());
  Core().SaveElement();
  TStored stored(db, n);
  const std::string rtf = ReadMemberRTF(Texts(), stored.data.GetTextMember(1));
  EXPECT_NE(rtf.find("\\b"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("\\red255\\green0\\blue0"), std::string::npos) << rtf;
}

// Link font on a rich text formats the text selected when the command began, though the
// rich edit left editing and lost the selection while the font registry had the focus; the
// formatted text is stored, and no font member is.
TEST_F(ComponentMenuTest, LinkFontFormatsTheRichTextSelectedBeforeTheRegistryOpened) {
  std::int32_t n = 0;
  TQtRichControl* rich = ShowRichArticle(*this, n);
  ASSERT_NE(rich, nullptr);
  TFontRecord record;
  TFont big = CollectionOptions().questionFont;
  big.style = fsBold;
  big.SetSize(30);
  FontToRecord(big, record);
  const std::int32_t font = CollectionFontRegistry()->AddFont(record, "big bold", false);
  ASSERT_GT(font, 0);
  TTextCommandWindows saved = TextCommandWindows();
  std::function<void(std::int32_t)> accept;
  TextCommandWindows().requestLinkedMember = [&](std::uint8_t, std::int32_t, std::function<void(std::int32_t)> a) {
    accept = std::move(a);
  };
  Core().SetComponentState(1, emEditing);
  rich->SetTextSelection(5, 4);  // "rich"
  LinkFontClick(Core());
  ASSERT_TRUE(accept);
  // The registry window takes the focus: the rich text leaves editing, its selection gone.
  Core().SetComponentState(1, 2);
  rich->SetTextSelection(0, 0);
  accept(font);
  Settle();
  TextCommandWindows() = saved;
  QTextEdit* edit = rich->Edit();
  auto bold = [edit](int position) {
    QTextCursor cursor(edit->document());
    cursor.setPosition(position + 1);
    return cursor.charFormat().font().resolve(edit->font()).bold();
  };
  EXPECT_TRUE(bold(5));
  EXPECT_TRUE(bold(8));
  EXPECT_FALSE(bold(0));
  EXPECT_FALSE(bold(10));
  EXPECT_EQ(Core().ComponentData().GetFontMember(1), 0);
  TStored stored(db, n);
  const std::string rtf = ReadMemberRTF(Texts(), stored.data.GetTextMember(1));
  EXPECT_NE(rtf.find("\\b"), std::string::npos) << rtf;
}

// New font: the font chosen becomes a new member of the font registry that the component
// is linked to; a cancelled dialog or name leaves the link as it was.
TEST_F(ComponentMenuTest, NewFontLinksTheComponentToANewFontMember) {
  const std::int32_t n = AddElementOf({ctText});
  Core().GoToElement(n);
  // Without fonts in the registry, linking a font (which opens the registry, where a first
  // font is made) and going back to the default font are still offered.
  const auto enabled = [this](const char* name) {
    std::unique_ptr<QMenu> menu(form->BuildComponentMenu(1));
    menu->setAttribute(Qt::WA_DeleteOnClose, false);
    QAction* item = Item(*menu, name);
    return item && item->isEnabled();
  };
  ASSERT_EQ(CollectionFontRegistry()->GetMemberCount(), 0);
  const TTextCommandWindows saved = TextCommandWindows();
  TextCommandWindows().requestMember = [](std::uint8_t, std::function<void(std::int32_t)>) {};
  for (const char* name : {"MIDefaultFont", "MILinkFont", "MILinksFont"}) EXPECT_TRUE(enabled(name)) << name;
  TextCommandWindows() = saved;
  const TFont question = CollectionOptions().questionFont;
  ComponentCommandWindows().chooseFont = [](TFont&) { return false; };
  Component(1, "MINewFont");
  EXPECT_EQ(Core().ComponentData().GetFontMember(1), 0);
  ComponentCommandWindows().chooseFont = [](TFont& font) {
    font.name = "Arial";
    font.SetSize(20);
    return true;
  };
  boxes.inputs = {"\x1b"};  // the member's name not given
  Component(1, "MINewFont");
  EXPECT_EQ(Core().ComponentData().GetFontMember(1), 0);
  boxes.inputs = {"Large Arial"};
  Component(1, "MINewFont");
  std::int32_t member = Core().ComponentData().GetFontMember(1);
  ASSERT_GT(member, 0);
  TFontRegistry* fonts = CollectionFontRegistry();
  ASSERT_NE(fonts, nullptr);
  TRegistryFilesScope scope(fonts);
  EXPECT_EQ(fonts->GetMemberText(member), u"Large Arial");
  TFont stored;
  fonts->GetFont(member, stored);
  EXPECT_EQ(stored.name, "Arial");
  EXPECT_EQ(stored.Size(), 20);
  EXPECT_EQ(Core().Components().Control(1)->Font().name, "Arial");
  EXPECT_EQ(CollectionOptions().questionFont, question) << "the default font stays";
  EXPECT_TRUE(enabled("MIDefaultFont"));
}

// The element menu's Selection links a registry member to the components being edited,
// once they all can take it; otherwise it says why.
TEST_F(ComponentMenuTest, LinkRegistryFontAndMemberCheckTheEditedComponents) {
  const std::int32_t n = AddElementOf({ctText, ctImage, ctText});
  Core().GoToElement(n);
  std::vector<std::uint8_t> opened;
  ComponentCommandWindows().linkSelection = [&](std::uint8_t kind) { opened.push_back(kind); };
  const char* const fontsMessage = "All components must use fonts and be in edit mode";
  const char* const typeMessage = "All components must be of same type and in edit mode";
  struct TCase {
    std::vector<int> edited;
    const char* item;
    const char* message;  // nullptr: the registry window opens
    std::uint8_t kind;
  };
  const TCase cases[] = {
      {{}, "MILinkRegistryFont", fontsMessage, 0},
      {{1, 2}, "MILinkRegistryFont", fontsMessage, 0},
      {{1, 3}, "MILinkRegistryFont", nullptr, rkFont},
      {{}, "MILinkRegistryMember", typeMessage, 0},
      {{1, 2}, "MILinkRegistryMember", typeMessage, 0},
      {{1, 3}, "MILinkRegistryMember", nullptr, rkText},
      {{2}, "MILinkRegistryMember", nullptr, rkImage},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.item) + " with " + std::to_string(c.edited.size()) + " edited");
    for (int k = 1; k <= 3; ++k) Core().SetComponentState(k, emPresentation);
    for (int k : c.edited) Core().SetComponentState(k, emEditing);
    boxes.shown.clear();
    opened.clear();
    Element(c.item);
    if (c.message) {
      EXPECT_EQ(boxes.LastText(), c.message);
      EXPECT_TRUE(opened.empty());
    } else {
      EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
      EXPECT_EQ(opened, std::vector<std::uint8_t>{c.kind});
    }
  }
}

// The element window's keys for the whole element: Ctrl+] and Ctrl+[ step the font of
// every visible component (a member shared by two components steps twice), Ctrl+B
// switches bold on each of them; the components end in presentation.
TEST_F(ComponentMenuTest, WholeElementFontKeysStepEveryVisibleComponent) {
  TFontRegistry* fonts = CollectionFontRegistry();
  ASSERT_NE(fonts, nullptr);
  TFont ten = CollectionOptions().questionFont;
  ten.SetSize(10);
  ten.style = 0;
  TFontRecord record;
  FontToRecord(ten, record);
  std::int32_t shared = fonts->AddFont(record, "ten", false);
  ASSERT_GT(shared, 0);
  const std::int32_t n = AddElementOf({ctText, ctText, ctText});
  {
    TComponentData data(db);
    ASSERT_TRUE(data.LoadElement(n));
    data.SetFontMember(1, shared);
    data.SetFontMember(2, shared);
    data.SetModified();
    data.Save(n);
    data.DisposeComponents();
  }
  CollectionOptions().questionFont.style = 0;
  Core().GoToElement(n);
  Settle();
  auto sharedFont = [&] {
    TFont font;
    std::int32_t m = shared;
    TRegistryFilesScope scope(fonts);
    fonts->GetFont(m, font);
    return font;
  };
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  QTest::keyClick(form.get(), Qt::Key_BracketRight, Qt::ControlModifier);
  Settle();
  EXPECT_EQ(sharedFont().Size(), 14);  // 10, 12, 14
  QTest::keyClick(form.get(), Qt::Key_BracketLeft, Qt::ControlModifier);
  Settle();
  EXPECT_EQ(sharedFont().Size(), 10);
  QTest::keyClick(form.get(), Qt::Key_B, Qt::ControlModifier);
  Settle();
  EXPECT_EQ(sharedFont().style & fsBold, 0) << "switched twice";
  EXPECT_NE(CollectionOptions().questionFont.style & fsBold, 0);
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(Core().Components().GetComponentState(k), emPresentation) << k;
}

// A whole-element font key selects each text for its step alone: afterwards a rich text
// holds no selection, and the editing that follows goes on at the end of the text instead
// of typing over all of it.
TEST_F(ComponentMenuTest, WholeElementFontKeysLeaveNoSelectionToTypeOver) {
  const struct {
    Qt::Key key;
  } cases[] = {{Qt::Key_B}, {Qt::Key_BracketRight}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.key));
    const std::int32_t n = AddArticle(u"rich", ctRTF);
    Core().GoToElement(n);
    Settle();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QTest::keyClick(form.get(), c.key, Qt::ControlModifier);
    Settle();
    ASSERT_EQ(Core().Components().GetComponentState(1), emPresentation);
    TComponentControl* rich = Core().Components().Control(1);
    int start = -1, length = -1;
    rich->TextSelection(start, length);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(start, 4);
    Core().SetComponentState(1, emEditing);
    QWidget* widget = AsQtControl(rich)->Widget();
    widget->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rich->Focused(); }));
    QTest::keyClicks(widget, " text");
    EXPECT_EQ(rich->Text(), u"rich text");
  }
}

// Typing in a text, the font keys act on that text alone, the focus staying there: Ctrl+B
// switches the bold of the text typed in (a text without font member: the question font,
// once), Ctrl+] makes it larger, and the next keys go on where the typing was, rather than
// over the text the command selected (nor does it after a font dialog left with Cancel).
// The other text, the current component before, keeps its font.
TEST_F(ComponentMenuTest, FontKeysWhileTypingActOnTheTextTypedIn) {
  struct {
    std::uint8_t typedType;
  } const cases[] = {{ctText}, {ctRTF}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.typedType));
    CollectionOptions().questionFont.style = 0;
    CollectionOptions().questionFont.SetSize(10);
    const std::int32_t n = AddElementOf({ctText, c.typedType});
    Core().GoToElement(n);
    Settle();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    Core().StoreCurrentComponent(1);
    Core().SetComponentState(2, emEditing);
    TComponentControl* typed =
        c.typedType == ctText ? Core().Components().Editor(2)->Memo() : Core().Components().Control(2);
    ASSERT_NE(typed, nullptr);
    QWidget* widget = AsQtControl(typed)->Widget();
    widget->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return typed->Focused(); }));
    typed->SetText(u"");
    QTest::keyClicks(widget, "typed");
    QTest::keyClick(widget, Qt::Key_B, Qt::ControlModifier);
    Settle();
    QTest::keyClicks(widget, " on");
    QTest::keyClick(widget, Qt::Key_BracketRight, Qt::ControlModifier);
    Settle();
    QTest::keyClicks(widget, " and on");
    // A font dialog left without a font leaves the typing where it was too.
    ComponentCommandWindows().chooseFont = [](TFont&) { return false; };
    EditFontClick(Core());
    widget->setFocus();
    QTest::keyClicks(widget, ".");
    Settle();
    EXPECT_TRUE(typed->Focused());
    EXPECT_EQ(Core().CurrentComponent(), 2);
    EXPECT_EQ(Core().Components().GetComponentState(2), emEditing);
    EXPECT_EQ(typed->Text(), u"typed on and on.");
    if (c.typedType == ctText) {
      EXPECT_NE(CollectionOptions().questionFont.style & fsBold, 0) << "switched once";
      EXPECT_EQ(CollectionOptions().questionFont.Size(), 12);
    } else {
      EXPECT_EQ(CollectionOptions().questionFont.style & fsBold, 0);
      EXPECT_EQ(CollectionOptions().questionFont.Size(), 10);
      QTextEdit* edit = dynamic_cast<TQtRichControl*>(typed)->Edit();
      QTextCursor cursor(edit->document());
      cursor.setPosition(1);
      EXPECT_TRUE(cursor.charFormat().font().bold());
      EXPECT_GT(cursor.charFormat().font().pointSize(), 10);
    }
  }
}

}  // namespace

// Shows a new element of one empty rich text and puts it into editing; its control.
TQtRichControl* EditNewRichText(ComponentMenuTest& t, std::int32_t& n) {
  n = t.AddElementOf({ctRTF});
  t.Core().GoToElement(n);
  t.Settle();
  t.Core().StoreCurrentComponent(1);
  auto* rich = dynamic_cast<TQtRichControl*>(t.Core().Components().Control(1));
  if (rich == nullptr) return nullptr;
  t.Core().SetComponentState(1, emEditing);
  t.Settle();
  return rich;
}

// Text typed into an empty rich text takes the question font (the answer font in an
// answer component), and is stored in that size.
TEST_F(ComponentMenuTest, TextTypedIntoAnEmptyRichTextTakesTheQuestionFontAndKeepsItsSize) {
  std::int32_t n = 0;
  TQtRichControl* rich = EditNewRichText(*this, n);
  ASSERT_NE(rich, nullptr);
  rich->Edit()->insertPlainText(QStringLiteral("typed"));
  rich->SetModified(true);
  Core().SaveEditors();
  const TFont& question = CollectionOptions().questionFont;
  ASSERT_NE(question.height, 0);
  const std::int32_t member = Core().ComponentData().GetTextMember(1);
  ASSERT_GT(member, 0);
  const TRtfDocument stored = ReadRtf(ReadMemberRTF(*db.GetRegistry(rkText), member));
  ASSERT_EQ(stored.paragraphs.size(), 1u);
  ASSERT_FALSE(stored.paragraphs[0].runs.empty());
  EXPECT_EQ(stored.paragraphs[0].runs[0].halfPoints, static_cast<int>(std::abs(question.height) * 1.5 + 0.5));
  EXPECT_EQ(stored.paragraphs[0].runs[0].font, question.name);
  // Everything deleted and typed again: the new text takes the font too.
  Core().SetComponentState(1, emEditing);
  Settle();
  rich->Edit()->selectAll();
  rich->Edit()->textCursor().removeSelectedText();
  rich->Edit()->insertPlainText(QStringLiteral("fresh words"));
  rich->SetModified(true);
  Core().SaveEditors();
  const TRtfDocument again = ReadRtf(ReadMemberRTF(*db.GetRegistry(rkText), Core().ComponentData().GetTextMember(1)));
  ASSERT_EQ(again.paragraphs.size(), 1u);
  ASSERT_FALSE(again.paragraphs[0].runs.empty());
  EXPECT_EQ(again.PlainText(), u"fresh words");
  EXPECT_EQ(again.paragraphs[0].runs[0].halfPoints, stored.paragraphs[0].runs[0].halfPoints);
  EXPECT_EQ(again.paragraphs[0].runs[0].font, question.name);
}

// Filter on a rich text typed since the element was shown stores the component's link to
// its new text with the filtered text: it is there when the element is read back.
TEST_F(ComponentMenuTest, FilterStoresTheTypedRichTextItMadeAMemberFor) {
  std::int32_t n = 0;
  TQtRichControl* rich = EditNewRichText(*this, n);
  ASSERT_NE(rich, nullptr);
  rich->Edit()->insertPlainText(QStringLiteral("Fourth   try   text"));
  rich->SetModified(true);
  boxes.checklists = {{true, true, true, true, true, true, true, true}};
  Core().FilterSource();
  TComponentData stored(db);
  TDisposeOnExit dispose(stored);
  ASSERT_TRUE(stored.LoadElement(n));
  const std::int32_t member = stored.GetTextMember(1);
  ASSERT_GT(member, 0);
  EXPECT_EQ(member, Core().ComponentData().GetTextMember(1));
  EXPECT_EQ(ReadRtf(ReadMemberRTF(*db.GetRegistry(rkText), member)).PlainText(), u"Fourth try text");
}

}  // namespace qv
