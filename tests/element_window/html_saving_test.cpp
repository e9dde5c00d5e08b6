// Saving an edited HTML component: the document becomes the file of the text member its
// plain text names; a document without markup becomes a plain text; an emptied one
// leaves the component without a text.
#include <gtest/gtest.h>

#include "collection/filespace.h"
#include "element_window/element_window_fixture.h"
#include "foundation/html_text.h"
#include "foundation/file_ops.h"

namespace qv::test {
namespace {

class HtmlSaving : public ElementWindowTest {
 public:
  // An item with one HTML component, shown in the editing mode.
  std::int32_t AddHtmlItem() {
    const std::int32_t n = db.AddElement(0, 1, etItem, 0);
    TComponentData data(db);
    data.SetElementNumber(n);
    data.NewComponent(1, ctHTML);
    data.SetModified();
    data.Save(n);
    data.DisposeComponents();
    window->NewElement(n, emEditing, 0);
    return n;
  }
  TMemoryControl& Control() { return dynamic_cast<TMemoryControl&>(*window->Components().Control(1)); }
  void Edit(const std::u16string& body, const std::u16string& plain) {
    Control().text = body;
    Control().plainText = plain;
    Control().SetModified(true);
    window->SaveElement();
  }
  std::int32_t SavedMember(std::int32_t n) {
    TComponentData data(db);
    EXPECT_TRUE(data.LoadElement(n));
    const std::int32_t member = data.GetTextMember(1);
    data.DisposeComponents();
    return member;
  }
  std::string MemberFileText(std::int32_t member) {
    return ReadTextFile(GetSlotFileName(db, Texts().GetFilespaceSlot(member), stPrimary));
  }
};

TEST_F(HtmlSaving, AnEditedDocumentIsWrittenToItsMembersFileAndReplacedOnTheNextSave) {
  const std::int32_t n = AddHtmlItem();
  ASSERT_TRUE(Control().HtmlEditing());
  Edit(u"<p>caf\u00e9 <b>au lait</b></p>", u"caf\u00e9 au lait");
  const std::int32_t member = SavedMember(n);
  ASSERT_GT(member, 0);
  EXPECT_EQ(Texts().GetMemberFormat(member), mfHtml);
  std::int32_t m = member;
  EXPECT_EQ(Texts().GetMemberText(m), u"caf\u00e9 au lait");
  const std::int32_t slot = Texts().GetFilespaceSlot(member);
  ASSERT_GT(slot, 0);
  EXPECT_EQ(MemberFileText(member), "<html><head></head><body><p>caf&#233; <b>au lait</b></p></body></html>");
  EXPECT_FALSE(Control().IsModified());

  // The same text with another look: the same member, its file replaced in its slot.
  Edit(u"<p><i>caf\u00e9 au lait</i></p>", u"caf\u00e9 au lait");
  EXPECT_EQ(SavedMember(n), member);
  EXPECT_EQ(Texts().GetFilespaceSlot(member), slot);
  EXPECT_NE(MemberFileText(member).find("<i>caf&#233; au lait</i>"), std::string::npos);

  // Shown again: the view loads the member's file.
  window->RequestReload(true);
  window->ActivateElement(false);
  EXPECT_EQ(Control().htmlFile, GetSlotFileName(db, slot, stSearch));
}

TEST_F(HtmlSaving, ADocumentThatCannotBeReadKeepsItsTextAndStaysToBeSaved) {
  const std::int32_t n = AddHtmlItem();
  Edit(u"<p>first</p>", u"first");
  const std::int32_t member = SavedMember(n);
  ASSERT_GT(member, 0);
  boxes.shown.clear();
  Control().htmlReadFails = true;
  Edit(u"", u"");
  EXPECT_EQ(SavedMember(n), member);
  EXPECT_TRUE(Control().IsModified());
  EXPECT_NE(boxes.LastText().find("Cannot save HTML file"), std::string::npos) << boxes.LastText();
}

TEST_F(HtmlSaving, PlainAndEmptiedDocuments) {
  struct {
    const char* name;
    bool fullHtml;
    std::u16string body;
    std::u16string plain;
    bool member;
    std::uint8_t format;
  } const cases[] = {
      {"words only, body saved", false, u"just words", u"just words", true, mfUtf8Text},
      {"markup in the body", false, u"a<br>b", u"a\nb", true, mfHtml},
      {"emptied", true, u"", u"", false, 0},
      {"a lone line break", false, u"<BR>", u"", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::int32_t n = AddHtmlItem();
    window->ComponentData().SetFullHTML(1, c.fullHtml);
    Edit(u"<p>first</p>", u"first");
    ASSERT_GT(SavedMember(n), 0);
    Edit(c.body, c.plain);
    const std::int32_t member = SavedMember(n);
    EXPECT_EQ(member > 0, c.member);
    if (member > 0) { EXPECT_EQ(Texts().GetMemberFormat(member), c.format); }
    if (c.format == mfUtf8Text) { EXPECT_EQ(Texts().GetFilespaceSlot(member), 0); }
  }
}

TEST(HtmlText, MarkupEntitiesAndEscapes) {
  EXPECT_FALSE(HasHtmlMarkup("plain words; & more"));
  for (const char* marked : {"a<b", "a>b", "&#65;", "x&nbsp;y", "&amp;"}) EXPECT_TRUE(HasHtmlMarkup(marked)) << marked;
  EXPECT_EQ(WideToHtmlEntities(u"caf\u00e9 \u20ac \U0001F600"), "caf&#233; &#8364; &#128512;");
  EXPECT_EQ(EscapeHtmlText(u"a<b & \"c\"\r\nd"), u"a&lt;b &amp; &quot;c&quot;<br>d");
}

}  // namespace
}  // namespace qv::test
