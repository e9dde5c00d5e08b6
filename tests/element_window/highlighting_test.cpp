// The Read toolbar's highlighter on the element window's core with memory controls: the
// Highlight span around an HTML selection (its font tags disarmed), the highlight font
// of a Text component with the read-point at the selection, and the RTF selection's font.
#include "element_window/highlighting.h"

#include <gtest/gtest.h>

#include "element_window/element_window_fixture.h"
#include "foundation/cp1252.h"
#include "platform/ini_file.h"

namespace qv::test {
namespace {

TEST(HighlightFragment, FontTagsOfTheSelectionNoLongerAct) {
  const struct {
    const char16_t* html;
    const char16_t* highlighted;
  } cases[] = {
      {u"word", u"<span class=Highlight>word</span>"},
      {u"", u"<span class=Highlight></span>"},
      {u"<FONT color=red>a</FONT> b", u"<span class=Highlight><fontzzz color=red>a</fontzzz> b</span>"},
      {u"<Font size=2><font>x</font></fOnT>", u"<span class=Highlight><fontzzz size=2><fontzzz>x</fontzzz></fontzzz></span>"},
      {u"<b>bold</b> <fo", u"<span class=Highlight><b>bold</b> <fo</span>"},
      {u"caf\u00e9 <font>\u00e9</font>", u"<span class=Highlight>caf\u00e9 <fontzzz>\u00e9</fontzzz></span>"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(HighlightHtmlFragment(c.html), c.highlighted) << WideToCp1252(c.html);
}

class Highlighting : public ElementWindowTest {
 public:
  // The article shown, its text the current component.
  std::int32_t ShowArticle(const std::u16string& text, std::uint8_t type) {
    const std::int32_t n = AddArticle(text, type);
    window->GoToElement(n);
    window->StoreCurrentComponent(1);
    return n;
  }
  TMemoryControl& Control() { return dynamic_cast<TMemoryControl&>(*window->Components().Control(1)); }
  std::string StoredHtml(std::int32_t n) {
    TComponentData data(db);
    TDisposeOnExit dispose(data);
    if (!data.LoadElement(n)) return {};
    return GetComponentHTML(data, 1);
  }
};

TEST_F(Highlighting, AnHtmlSelectionIsHighlightedAndStoredOnlyWhileTheComponentIsEdited) {
  const std::int32_t n = ShowArticle(u"<p>one <FONT color=red>two</FONT> three</p>", ctHTML);
  ASSERT_NE(window->Components().GetComponentState(1), emEditing);
  // A text only shown is left alone.
  HighlightText(*window);
  EXPECT_NE(window->Components().GetComponentState(1), emEditing);
  EXPECT_TRUE(Control().htmlCommands.empty());
  window->SetComponentState(1, emEditing);
  Control().text = u"<p>one <FONT color=red>two</FONT> three</p>";
  Control().plainText = u"one two three";
  Control().selectedHtml = u"<FONT color=red>two</FONT>";
  HighlightText(*window);
  EXPECT_EQ(Control().text, u"<p>one <span class=Highlight><fontzzz color=red>two</fontzzz></span> three</p>");
  EXPECT_TRUE(Control().focused);
  // Stored as the command returns.
  EXPECT_NE(StoredHtml(n).find("<span class=Highlight><fontzzz color=red>two</fontzzz></span>"), std::string::npos);
  // The read-point stays where it was: an HTML highlight does not move it.
  EXPECT_EQ(window->ComponentData().Parameters().ReadPointComponent, 0);
}

TEST_F(Highlighting, AnHtmlTextWithNothingSelectedIsLeftAsItIs) {
  const std::u16string html = u"<p>one <b>two</b> three</p>";
  const std::int32_t n = ShowArticle(html, ctHTML);
  window->SetComponentState(1, emEditing);
  Control().text = html;
  Control().selectedHtml.clear();
  // Used again and again on the caret alone: no empty span goes into the text.
  HighlightText(*window);
  HighlightText(*window);
  EXPECT_EQ(Control().text, html);
  EXPECT_TRUE(Control().htmlCommands.empty());
  EXPECT_TRUE(Control().focused);
  window->SaveElement();
  EXPECT_EQ(StoredHtml(n).find("Highlight"), std::string::npos) << StoredHtml(n);
  // A selection made afterwards is highlighted as usual.
  Control().selectedHtml = u"two";
  HighlightText(*window);
  EXPECT_EQ(Control().text, u"<p>one <b><span class=Highlight>two</span></b> three</p>");
}

// A plain text keeps no read-point (a rich one does, below).
TEST_F(Highlighting, ATextTakesTheHighlightFontAndNoReadPoint) {
  CollectionOptions().highlighterFont.name = "Highlight Sans";
  CollectionOptions().highlighterFont.SetColor(255);
  ShowArticle(u"abcdef", ctText);
  window->SetComponentState(1, emEditing);
  TComponentEditor* editor = window->Components().Editor(1);
  ASSERT_TRUE(editor && editor->Memo());
  editor->Memo()->SetTextSelection(2, 3);
  CollectionOptions().maxOutstanding = 7;
  HighlightText(*window);
  // Without a font member the collection's question font is the component's font.
  EXPECT_EQ(CollectionOptions().questionFont.name, "Highlight Sans");
  EXPECT_EQ(CollectionOptions().questionFont.Color(), 255);
  // ... and it is on disk as the command returns.
  TIniFile ini(db.CollectionFile("collection.ini"));
  EXPECT_EQ(ini.ReadString("Defaults", "Question Font Name", ""), "Highlight Sans");
  EXPECT_EQ(ini.ReadInteger("Defaults", "Question Font Color", 0), 255);
  // The fonts alone: the day's counters are not settled by it.
  EXPECT_EQ(CollectionOptions().maxOutstanding, 7);
  EXPECT_EQ(window->ComponentData().Parameters().ReadPointComponent, 0);
}

TEST_F(Highlighting, AnRtfSelectionTakesTheFontOnlyWhileEdited) {
  CollectionOptions().highlighterFont.name = "Highlight Serif";
  const std::int32_t n = ShowArticle(u"plain words", ctRTF);
  HighlightText(*window);
  EXPECT_NE(Control().selectionFont.name, "Highlight Serif") << "a text shown, not edited, is left alone";
  window->SetComponentState(1, emEditing);
  Control().SetTextSelection(6, 5);
  HighlightText(*window);
  // The selected characters take the font (not merely what is typed next).
  ASSERT_EQ(Control().richFontApplied, 1);
  EXPECT_EQ(Control().richFont.name, "Highlight Serif");
  EXPECT_EQ(Control().richFontStart, 6);
  EXPECT_EQ(Control().richFontLength, 5);
  int start = 0, length = 0;
  Control().TextSelection(start, length);
  EXPECT_EQ(start, 6);
  EXPECT_EQ(length, 5);
  EXPECT_EQ(window->ComponentData().Parameters().ReadPointComponent, 1);
  // The read-point is stored as the command returns.
  TComponentData stored(db);
  TDisposeOnExit dispose(stored);
  ASSERT_TRUE(stored.LoadElement(n));
  EXPECT_EQ(stored.Parameters().ReadPointComponent, 1);
  EXPECT_EQ(window->ModifiedFlags(), 0);
}

TEST_F(Highlighting, NoCurrentTextComponentChangesNothing) {
  const std::int32_t n = ShowArticle(u"", ctRect);
  const TFont before = CollectionOptions().questionFont;
  HighlightText(*window);
  EXPECT_EQ(CollectionOptions().questionFont.name, before.name);
  EXPECT_EQ(window->ComponentData().Parameters().ReadPointComponent, 0);
  EXPECT_EQ(window->DisplayedElement(), n);
}

}  // namespace
}  // namespace qv::test
