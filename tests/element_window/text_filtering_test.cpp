// The Filter command on RTF and HTML components, its option dialogs, and the style of
// HTML components.
#include <gtest/gtest.h>

#include <set>

#include "collection/collection_days.h"
#include "collection/collection_options.h"
#include "collection/filespace.h"
#include "element_window/component_commands.h"
#include "element_window/element_window_fixture.h"
#include "element_window/text_commands.h"
#include "foundation/access_mode.h"
#include "foundation/code_filters.h"
#include "foundation/file_ops.h"
#include "foundation/rtf.h"
#include "foundation/settings.h"
#include "foundation/store_journal.h"
#include "foundation/stylesheets.h"
#include "registries/font_registry.h"
#include "registries/rich_members.h"
#include "registries/template_registry.h"

namespace qv::test {
namespace {

class TextFiltering : public ElementWindowTest {
 public:
  // An item with one component of the type holding the member, shown.
  std::int32_t AddItem(std::uint8_t type, std::int32_t member, std::uint8_t secondType = 0) {
    const std::int32_t n = db.AddElement(0, 1, etItem, 0);
    TComponentData data(db);
    data.SetElementNumber(n);
    if (secondType != 0) data.NewComponent(1, secondType);
    data.NewComponent(secondType != 0 ? 2 : 1, type);
    data.SetTextMember(secondType != 0 ? 2 : 1, member, false);
    data.SetModified();
    data.Save(n);
    data.DisposeComponents();
    window->NewElement(n, emPresentation, 0);
    return n;
  }
  std::string HtmlOf(std::int32_t member) { return GetTextMemberHTML(db, member); }
};

TEST_F(TextFiltering, AnRtfComponentIsFilteredWithTheChosenLetters) {
  const std::string rtf = "{\\rtf1\\ansi one\\tab two\\tab three\\par}" + std::string(100, '\n');
  const std::int32_t member = Texts().AddText(u"one\ttwo\tthree");
  ASSERT_TRUE(IntegrateRTFText(db, Texts(), member, rtf, false));
  AddItem(ctRTF, member);
  Settings().rtfFilter = "TWBASHrd";
  // Cancelled: nothing changes.
  window->FilterSource();
  ASSERT_EQ(boxes.checklistLines.size(), 1u);
  EXPECT_EQ(boxes.checklistLines[0].front(), "Tables");
  EXPECT_EQ(boxes.checklistChecks[0], (std::vector<bool>{true, true, true, true, true, true, false, false}));
  EXPECT_EQ(ReadMemberRTF(Texts(), member), rtf);
  // Only Tabs chosen: the letters are kept and the member's document is filtered.
  boxes.checklists = {{false, false, false, true, false, false, false, false}};
  window->FilterSource();
  EXPECT_EQ(Settings().rtfFilter, "twbAshrd");
  EXPECT_EQ(RtfToPlainText(ReadMemberRTF(Texts(), member)), u"one* two* three");
  EXPECT_EQ(ReadTextFile(window->Components().TempTextFile(1, ".rtf")), "");
  std::string temp;
  GetTempFolder(db, temp);
  EXPECT_EQ(ReadTextFile(temp + "/unfiltered.rtf"), rtf);
  Settings().rtfFilter = "TWBASHrd";
}

TEST_F(TextFiltering, AnHtmlComponentIsFilteredInItsFile) {
  const std::int32_t member = Texts().AddText(u"a b");
  ASSERT_TRUE(WriteHTMLToMember(db, Texts(), "<p>a<!-- note --> b<script>x()</script></p><TABLE><TR><TD>c</TD></TR></TABLE>", member));
  // The current component is an image: the first HTML component is filtered.
  AddItem(ctHTML, member, ctImage);
  boxes.checklists = {{false, false, false, false, true, false, false, false, false, false}};
  window->FilterSource();
  ASSERT_EQ(boxes.checklistLines.size(), 1u);
  EXPECT_EQ(boxes.checklistLines[0].size(), 10u);
  EXPECT_EQ(boxes.checklistChecks[0],
            (std::vector<bool>{false, false, false, true, true, true, true, true, true, false}));
  EXPECT_EQ(HtmlFilterOptions().letters, "tofpCybsix");
  EXPECT_EQ(HtmlOf(member), "<p>a b<script>x()</script></p><TABLE><TR><TD>c</TD></TR></TABLE>");
  // Bulletize Tables asks for the table options; cancelling them changes nothing.
  boxes.checklists = {{false, true, false, false, false, false, false, false, false, false}};
  window->FilterSource();
  EXPECT_NE(HtmlOf(member).find("<TABLE>"), std::string::npos);
  boxes.checklists = {{false, true, false, false, false, false, false, false, false, false}, {false, false}};
  window->FilterSource();
  EXPECT_EQ(boxes.checklistLines.back(),
            (std::vector<std::string>{"Use the first row for column headers", "Add column bullets"}));
  EXPECT_EQ(HtmlOf(member), "<p>a b<script>x()</script></p><ul><li>c <span class=tablelabel>|</span> </ul>");
}

// The read-point of the filtered text is taken where the user stands before the text
// changes (the selection; an HTML view of memory controls has none, so its caret is at
// 0), and the edited text gets its selection back afterwards.
TEST_F(TextFiltering, TheReadPointIsStoredFirstAndTheSelectionComesBack) {
  struct Case {
    std::uint8_t type;
    std::uint8_t readPointComponent;
    int readStart, readLength;
  } cases[] = {{ctRTF, 1, 4, 3}, {ctRTF, 0, 0, 1}, {ctHTML, 1, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type) * 10 + c.readPointComponent);
    const std::int32_t member = Texts().AddText(u"one\ttwo\tthree");
    if (c.type == ctRTF)
      ASSERT_TRUE(IntegrateRTFText(db, Texts(), member, "{\\rtf1\\ansi one\\tab two\\tab three\\par}", false));
    else
      ASSERT_TRUE(WriteHTMLToMember(db, Texts(), "<p>one two three</p><!-- note -->", member));
    AddItem(c.type, member);
    window->StoreCurrentComponent(1);
    window->SetComponentState(1, emEditing);
    TElementParameters p = window->ComponentData().Parameters();
    p.ReadPointComponent = c.readPointComponent;
    p.ReadPointStart = 9;
    p.ReadPointLength = 2;
    window->ComponentData().SetParameters(p);
    auto* control = dynamic_cast<TMemoryControl*>(window->Components().Control(1));
    ASSERT_NE(control, nullptr);
    control->SetTextSelection(4, 3);
    boxes.checklists = {c.type == ctRTF ? std::vector<bool>{false, false, false, true, false, false, false, false}
                                        : std::vector<bool>{false, false, false, false, true, false, false, false, false, false}};
    window->FilterSource();
    ASSERT_TRUE(boxes.checklists.empty());
    const TElementParameters& after = window->ComponentData().Parameters();
    EXPECT_EQ(after.ReadPointComponent, c.readPointComponent);
    if (c.readPointComponent != 0) {
      EXPECT_EQ(after.ReadPointStart, c.readStart);
      EXPECT_EQ(after.ReadPointLength, c.readLength);
    }
    EXPECT_EQ(window->Components().GetComponentState(1), emEditing);
    if (c.type == ctRTF) {
      control = dynamic_cast<TMemoryControl*>(window->Components().Control(1));
      ASSERT_NE(control, nullptr);
      int start = 0, length = 0;
      control->TextSelection(start, length);
      EXPECT_EQ(start, 4);
      EXPECT_EQ(length, 3);
    }
  }
}

// An encyclopedia article is offered its own clean-up; No goes on to the filter options.
TEST_F(TextFiltering, AnEncyclopediaArticleIsCleanedOnYes) {
  const std::int32_t member = Texts().AddText(u"Cat From Wikipedia, the free encyclopedia The cat");
  ASSERT_TRUE(WriteHTMLToMember(db, Texts(), "<h1 class=firstHeading>Cat</h1><p>The cat</p>", member));
  AddItem(ctHTML, member);
  window->StoreCurrentComponent(1);
  auto* view = dynamic_cast<TMemoryControl*>(window->Components().Control(1));
  ASSERT_NE(view, nullptr);
  view->text = u"<h1 class=firstHeading>Cat</h1><H3 id=siteSub>From Wikipedia, the free encyclopedia</H3><p>The cat</p>";
  boxes.answers = {idNo};
  window->FilterSource();
  EXPECT_EQ(boxes.checklistLines.size(), 1u);  // the filter options, cancelled
  boxes.answers = {idYes};
  window->FilterSource();
  EXPECT_EQ(boxes.checklistLines.size(), 1u);
  const std::u16string shown = view->text;
  EXPECT_EQ(shown.rfind(u"<b><font size=\"5\">Cat</font></b><p><p>", 0), 0u);
  EXPECT_EQ(shown.find(u"From Wikipedia"), std::u16string::npos);
}

// Link style: the member the style registry window gives becomes the component's style.
TEST_F(TextFiltering, LinkStyleTakesTheMemberTheRegistryGives) {
  const std::int32_t n = AddItem(ctHTML, Texts().AddText(u"styled"));
  window->StoreCurrentComponent(1);
  boxes.inputs = {"Light"};
  window->NewStyle();
  const std::int32_t light = window->GetComponentStyle(1);
  boxes.answers = {idNo};  // the unused style member stays
  window->DefaultStyle();
  ASSERT_EQ(window->GetComponentStyle(1), 0);
  const TTextCommandWindows saved = TextCommandWindows();
  std::vector<std::uint8_t> kinds;
  TextCommandWindows().requestMember = [&](std::uint8_t kind, std::function<void(std::int32_t)> accepted) {
    kinds.push_back(kind);
    accepted(light);
  };
  // Linking changes the element: without full access the registry is not asked.
  SetAccessMode(amLearn);
  window->LinkStyle();
  SetAccessMode(amFull);
  EXPECT_TRUE(kinds.empty());
  window->LinkStyle();
  TextCommandWindows() = saved;
  EXPECT_EQ(kinds, std::vector<std::uint8_t>{rkStyle});
  EXPECT_EQ(window->DisplayedElement(), n);
  EXPECT_EQ(window->GetComponentStyle(1), light);
}

// An element with a template: the style the window sets, the default one too, is what the
// element shows again and what the style registry counts as used; Default style stores the
// registry's use and the element in one store operation, so that they never disagree on disk.
TEST_F(TextFiltering, DefaultStyleOfAnElementWithATemplateIsKept) {
  TComponentData layout(db);
  TDisposeOnExit dispose(layout);
  layout.NewComponent(1, ctHTML);
  auto& templates = static_cast<TTemplateRegistry&>(*db.GetRegistry(rkTemplate));
  const std::int32_t layoutMember = templates.AddTemplate("html layout", 0, true, layout);
  ASSERT_GT(layoutMember, 0);
  const std::int32_t n = AddItem(ctHTML, Texts().AddText(u"styled"));
  const std::int32_t other = AddTopic();
  db.SetTemplate(n, layoutMember);
  TRegistry& styles = *db.GetRegistry(rkStyle);
  const std::int32_t green = styles.AddText(u"Green");
  const TTextCommandWindows saved = TextCommandWindows();
  TextCommandWindows().requestMember = [&](std::uint8_t, std::function<void(std::int32_t)> accepted) { accepted(green); };
  window->GoToElement(other);
  window->GoToElement(n);
  ASSERT_EQ(window->TemplateUsed(), layoutMember);
  window->StoreCurrentComponent(1);
  window->LinkStyle();
  TextCommandWindows() = saved;
  const auto shownAgain = [&] {
    window->GoToElement(other);
    window->GoToElement(n);
    return window->GetComponentStyle(1);
  };
  ASSERT_EQ(shownAgain(), green);
  EXPECT_GT(styles.GetReferenceCount(green), 0);
  window->StoreCurrentComponent(1);
  boxes.answers = {idNo};  // the unused style member stays
  std::set<std::uint64_t> operations;
  InstallStoreWriteProbe([&](std::int64_t) {
    if (const std::uint64_t serial = StoreOperationSerial()) operations.insert(serial);
  });
  window->DefaultStyle();
  InstallStoreWriteProbe(nullptr);
  EXPECT_EQ(operations.size(), 1u);
  EXPECT_EQ(window->GetComponentStyle(1), 0);
  EXPECT_EQ(window->ModifiedFlags(), 0) << "stored as the command returns";
  EXPECT_EQ(shownAgain(), 0);
  EXPECT_EQ(styles.GetReferenceCount(green), 0);
}

// Registry member, Link font and Link style ask the registry window for a member starting
// on the one the component has (an HTML text's own font and style too). The member
// accepted after another element was shown tells the user, shows the linking element
// again and links it there; accepting the member the component has changes nothing.
TEST_F(TextFiltering, ComponentLinksStartOnTheComponentsMemberAndGoBackToTheirElement) {
  const std::int32_t ownFont = AddFontMember("own");
  const std::int32_t otherFont = AddFontMember("other");
  TRegistry& styles = *db.GetRegistry(rkStyle);
  const std::int32_t ownStyle = styles.AddText(u"Own style");
  const std::int32_t otherStyle = styles.AddText(u"Other style");
  const std::int32_t ownText = Texts().AddText(u"own text");
  const std::int32_t otherText = Texts().AddText(u"other text");
  // A Text and an HTML component.
  const std::int32_t linking = db.AddElement(0, 1, etItem, 0);
  {
    TComponentData data(db);
    data.SetElementNumber(linking);
    data.NewComponent(1, ctText);
    data.SetTextMember(1, ownText, false);
    data.NewComponent(2, ctHTML);
    data.SetTextMember(2, Texts().AddText(u"<p>page</p>"), false);
    data.SetFontMember(2, ownFont);
    data.SetStyleMember(2, ownStyle);
    data.SetModified();
    data.Save(linking);
    data.DisposeComponents();
  }
  const std::int32_t elsewhere = AddTopic();
  const struct {
    const char* command;
    int component;
    std::uint8_t kind;
    std::int32_t own, other;
    std::function<void(TElWind&)> run;
  } rows[] = {
      {"Registry member", 1, rkText, ownText, otherText, [](TElWind& w) { LinkMemberClick(w); }},
      {"Link font", 2, rkFont, ownFont, otherFont, [](TElWind& w) { LinkFontClick(w); }},
      {"Link style", 2, rkStyle, ownStyle, otherStyle, [](TElWind& w) { w.LinkStyle(); }},
  };
  const TTextCommandWindows saved = TextCommandWindows();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.command);
    std::vector<std::pair<std::uint8_t, std::int32_t>> requests;
    std::function<void(std::int32_t)> accept;
    TextCommandWindows().requestLinkedMember = [&](std::uint8_t kind, std::int32_t initial,
                                                   std::function<void(std::int32_t)> accepted) {
      requests.emplace_back(kind, initial);
      accept = std::move(accepted);
    };
    const auto member = [&] {
      TComponentData& data = window->ComponentData();
      return row.kind == rkStyle ? data.GetStyleMember(row.component)
             : row.kind == rkFont ? data.GetFontMember(row.component)
                                  : data.GetTextMember(row.component);
    };
    window->GoToElement(linking);
    window->StoreCurrentComponent(static_cast<std::uint8_t>(row.component));
    row.run(*window);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], (std::pair<std::uint8_t, std::int32_t>{row.kind, row.own}));
    ASSERT_TRUE(accept);
    window->GoToElement(elsewhere);
    const std::size_t shownBefore = boxes.Texts().size();
    accept(row.own);
    EXPECT_EQ(window->DisplayedElement(), elsewhere) << "the member the component has changes nothing";
    EXPECT_EQ(boxes.Texts().size(), shownBefore);
    accept(row.other);
    // (A style left unused is then offered for removal.)
    ASSERT_GT(boxes.Texts().size(), shownBefore);
    EXPECT_EQ(boxes.Texts()[shownBefore].rfind("The linking element has changed:\r\nExpected: ", 0), 0u)
        << boxes.Texts()[shownBefore];
    ASSERT_EQ(window->DisplayedElement(), linking);
    EXPECT_EQ(member(), row.other);
  }
  TextCommandWindows() = saved;
}

// New style offers 25 characters of the component's text; of the title when the text is
// empty, unless the title is still a default one; else of the element's first text.
TEST_F(TextFiltering, NewStyleOffersTheTextTheTitleOrTheFirstText) {
  const struct {
    const char16_t* html;   // the HTML component's text ("" none)
    const char16_t* other;  // the text of a second, Text, component
    const char16_t* title;
    const char* offered;    // before ": element.component"
  } cases[] = {
      {u"Styled page", u"other", u"Own title", "Styled page"},
      {u"", u"other", u"Own title", "Own title"},
      {u"", u"The second component's text", u"New: topic", "The second component's te"},
      {u"", u"", u"Child: extract", "Stylesheet"},
      {u"", u"", u"Own title", "Own title"},
  };
  for (const auto& c : cases) {
    const std::int32_t n = db.AddElement(0, 1, etItem, 0);
    TComponentData data(db);
    data.SetElementNumber(n);
    data.NewComponent(1, ctHTML);
    if (*c.html) data.SetTextMember(1, Texts().AddText(c.html), false);
    data.NewComponent(2, ctText);
    if (*c.other) data.SetTextMember(2, Texts().AddText(c.other), false);
    data.SetModified();
    data.Save(n);
    data.DisposeComponents();
    db.SetTitleText(n, c.title);
    window->NewElement(n, emPresentation, 0);
    window->StoreCurrentComponent(1);
    boxes.proposals.clear();
    window->NewStyle();  // cancelled: no input scripted
    ASSERT_EQ(boxes.proposals.size(), 1u);
    EXPECT_EQ(boxes.proposals[0], std::string(c.offered) + ": " + std::to_string(n) + ".1") << WideToUtf8(c.title);
    EXPECT_EQ(window->GetComponentStyle(1), 0);
  }
}

// New style offers the words typed into the component and not yet stored; the typed text,
// the new style member and the component's style are stored when the command returns.
TEST_F(TextFiltering, NewStyleOffersTheTypedTextAndStoresItWithTheStyle) {
  const std::int32_t n = AddItem(ctHTML, Texts().AddText(u"stored words"));
  window->StoreCurrentComponent(1);
  window->SetComponentState(1, emEditing);
  auto* view = dynamic_cast<TMemoryControl*>(window->Components().Control(1));
  ASSERT_NE(view, nullptr);
  view->text = u"<p>style test words</p>";
  view->plainText = u"style test words";
  view->SetModified(true);
  window->Services().editStylesheet = [](const std::string&, const std::string&) {};
  boxes.inputs = {"Typed"};
  window->NewStyle();
  ASSERT_EQ(boxes.proposals.size(), 1u);
  EXPECT_EQ(boxes.proposals[0], "style test words: " + std::to_string(n) + ".1");
  TComponentData data(db);
  TDisposeOnExit dispose(data);
  ASSERT_TRUE(data.LoadElement(n));
  std::int32_t style = data.GetStyleMember(1);
  ASSERT_GT(style, 0);
  EXPECT_EQ(db.GetRegistry(rkStyle)->GetMemberText(style), u"Typed");
  std::int32_t text = data.GetTextMember(1);
  EXPECT_EQ(Texts().GetMemberText(text), u"style test words");
}

TEST_F(TextFiltering, TextsOfOtherFormatsAreNotFiltered) {
  const std::int32_t member = Texts().AddText(u"plain");
  AddItem(ctRTF, member);
  window->FilterSource();
  EXPECT_TRUE(boxes.checklistLines.empty());
  // An HTML text in an RTF component.
  const std::int32_t page = Texts().AddText(u"page");
  ASSERT_TRUE(WriteHTMLToMember(db, Texts(), "<p>page</p>", page));
  AddItem(ctRTF, page);
  window->FilterSource();
  EXPECT_EQ(boxes.LastText(), "Cannot filter HTML texts in non-HTML components");
  EXPECT_EQ(HtmlOf(page), "<p>page</p>");
}

TEST_F(TextFiltering, TheStyleOfAnHtmlComponent) {
  const std::int32_t member = Texts().AddText(u"styled");
  const std::int32_t n = AddItem(ctHTML, member);
  window->StoreCurrentComponent(1);
  std::string edited;
  window->Services().editStylesheet = [&](const std::string& name, const std::string& file) {
    edited = name + "|" + file;
  };
  // No style yet: Edit style offers the default stylesheet.
  boxes.choices = {'D'};
  window->EditStyle();
  EXPECT_EQ(edited, "Default stylesheet|" + DefaultStylesheetFile());
  // New style: a style member with its own stylesheet file, edited at once.
  boxes.inputs = {"Dark"};
  window->NewStyle();
  const std::int32_t style = window->GetComponentStyle(1);
  ASSERT_GT(style, 0);
  EXPECT_EQ(edited.substr(0, 5), "Dark|");
  const std::string file = edited.substr(5);
  EXPECT_NE(file, DefaultStylesheetFile());
  EXPECT_EQ(ReadTextFile(file), DefaultStylesheetText());
  window->SaveElement();
  TComponentData data(db);
  ASSERT_TRUE(data.LoadElement(n));
  EXPECT_EQ(data.GetStyleMember(1), style);
  data.DisposeComponents();
  window->DefaultStyle();
  EXPECT_EQ(window->GetComponentStyle(1), 0);
}

}  // namespace
}  // namespace qv::test
