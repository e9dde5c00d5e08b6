// Saving an edited rich text component: its document goes into a member of its own words
// that no other text takes over, whatever the words it shares with other texts.
#include <gtest/gtest.h>

#include "collection/filespace.h"
#include "element_window/component_commands.h"
#include "element_window/element_window_fixture.h"
#include "foundation/file_ops.h"
#include "foundation/rtf.h"
#include "registries/member_files.h"
#include "registries/rich_members.h"

namespace qv::test {
namespace {

class RichSaving : public ElementWindowTest {
 public:
  // An article with an HTML component 1 and a rich text component 2, shown for editing.
  std::int32_t AddArticleWithBoth() {
    const std::int32_t n = db.AddElement(0, 1, etTopic, 0);
    TComponentData data(db);
    data.SetElementNumber(n);
    data.NewComponent(1, ctHTML);
    data.NewComponent(2, ctRTF);
    data.SetModified();
    data.Save(n);
    data.DisposeComponents();
    window->NewElement(n, emEditing, 0);
    return n;
  }
  TMemoryControl& Control(int c) { return dynamic_cast<TMemoryControl&>(*window->Components().Control(c)); }
  void EditRich(const std::string& rtf) {
    Control(2).SetRichText(rtf);
    Control(2).SetModified(true);
    window->SaveElement();
  }
  // The HTML component of element n given `page` (whose words are `words`) and saved; gives
  // the member it was saved into.
  std::int32_t SaveHtmlText(std::int32_t n, const std::u16string& page, const std::u16string& words) {
    Control(1).text = page;
    Control(1).plainText = words;
    Control(1).SetModified(true);
    window->SaveElement();
    return SavedMember(n, 1);
  }
  std::int32_t SavedMember(std::int32_t n, int c) {
    TComponentData data(db);
    EXPECT_TRUE(data.LoadElement(n));
    const std::int32_t member = data.GetTextMember(c);
    data.DisposeComponents();
    return member;
  }
  std::string HtmlFile(std::int32_t member) {
    return ReadTextFile(GetSlotFileName(db, Texts().GetFilespaceSlot(member), stPrimary));
  }
  // The words with the first one in the mark of an extract (teal italic Arial).
  static std::string MarkedDocument(const std::u16string& first, const std::u16string& rest) {
    TRtfDocument document;
    document.paragraphs.emplace_back();
    TRtfRun run;
    run.text = first;
    run.font = "Arial";
    run.italic = true;
    run.color = 0x808000;
    document.paragraphs[0].runs.push_back(run);
    TRtfRun plain;
    plain.text = rest;
    document.paragraphs[0].runs.push_back(plain);
    return WriteRtf(document);
  }
};

const std::u16string kWords = u"\u00c4hnliche Begriffe & <Klammern>";

// The rich text and the HTML text of the same words each keep their own member, format
// and document, saved again and again and read back as a restart reads them.
TEST_F(RichSaving, TheRichTextNeverTakesTheMemberOfAnHtmlTextOfTheSameWords) {
  const std::int32_t n = AddArticleWithBoth();
  const std::int32_t html = SaveHtmlText(n, u"<p>\u00c4hnliche Begriffe &amp; &lt;Klammern&gt;</p>", kWords);
  ASSERT_GT(html, 0);
  ASSERT_EQ(Texts().GetMemberFormat(html), mfHtml);
  const std::string page = HtmlFile(html);

  EditRich(PlainTextToRtf(kWords));
  const std::int32_t rich = SavedMember(n, 2);
  ASSERT_GT(rich, 0);
  EXPECT_NE(rich, html);
  EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();

  // A passage marked: the words stay, the rich text's own member takes the document.
  const std::string marked = MarkedDocument(u"\u00c4hnliche", u" Begriffe & <Klammern>");
  EditRich(marked);
  EXPECT_EQ(SavedMember(n, 2), rich);
  EXPECT_EQ(SavedMember(n, 1), html);
  EXPECT_EQ(Texts().GetMemberFormat(html), mfHtml);
  EXPECT_EQ(HtmlFile(html), page);
  EXPECT_EQ(Texts().GetMemberFormat(rich), mfRtf);
  EXPECT_EQ(ReadMemberRTF(Texts(), rich), marked);
  std::int32_t m = rich;
  EXPECT_EQ(Texts().GetMemberText(m), kWords);
  EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();

  window->RequestReload(true);
  window->ActivateElement(false);
  EXPECT_EQ(Control(2).RichText(), marked);
  EXPECT_EQ(Control(1).htmlFile, GetSlotFileName(db, Texts().GetFilespaceSlot(html), stSearch));
}

// A rich text component showing an HTML member: its edit goes into that member only when
// the user agrees to the member's becoming RTF. No leaves the member HTML with its file
// (and the component on it); Yes makes that very member RTF with the edit. No second
// member of the words is made either way.
TEST_F(RichSaving, SavingARichEditIntoAnHtmlMemberAsksBeforeTheMemberBecomesRtf) {
  const std::int32_t n = AddArticleWithBoth();
  const std::int32_t html = SaveHtmlText(n, u"<p>Bern answer</p>", u"Bern answer");
  ASSERT_GT(html, 0);
  ASSERT_EQ(Texts().GetMemberFormat(html), mfHtml);
  const std::string page = HtmlFile(html);
  {
    TComponentData data(db);
    ASSERT_TRUE(data.LoadElement(n));
    data.SetTextMember(2, html, false);
    std::int32_t used = html;
    Texts().AddMemberUser(used, n);
    data.SetModified();
    data.Save(n);
    data.DisposeComponents();
  }
  window->RequestReload(true);
  window->ActivateElement(false);
  ASSERT_EQ(Control(2).Text(), u"Bern answer");
  const std::string bold = MarkedDocument(u"Bern", u" answer");
  const std::string question = "Do you want to change formatting from HTML to RTF?\r\nText=Bern answer";

  boxes.answers = {idNo};
  EditRich(bold);
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{question});
  EXPECT_EQ(SavedMember(n, 2), html);
  EXPECT_EQ(Texts().GetMemberFormat(html), mfHtml);
  EXPECT_EQ(HtmlFile(html), page);
  EXPECT_EQ(Texts().MembersNamed(u"Bern answer"), std::vector<std::int32_t>{html});

  boxes.shown.clear();
  boxes.answers = {idYes};
  window->RequestReload(true);
  window->ActivateElement(false);
  EditRich(bold);
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{question});
  EXPECT_EQ(SavedMember(n, 2), html);
  EXPECT_EQ(Texts().GetMemberFormat(html), mfRtf);
  EXPECT_EQ(ReadMemberRTF(Texts(), html), bold);
  EXPECT_EQ(Texts().MembersNamed(u"Bern answer"), std::vector<std::int32_t>{html});
}

// An HTML text merged into a rich text (renamed to its name, the rich text's object kept)
// leaves both components on the rich text's member. Saved with its objects as a template
// that is then deleted and imposed, the element shows that member again, its HTML
// component by the member's own number: the rich text keeps its document and format, and
// the HTML component shows it as a page.
TEST_F(RichSaving, ImposingATemplateLeavesARichTextMergedWithAnHtmlTextItsDocument) {
  const std::int32_t n = AddArticleWithBoth();
  const std::int32_t html = SaveHtmlText(n, u"<p>SwitzerlandZ</p>", u"SwitzerlandZ");
  const std::string tiny = "{\\rtf1 Tiny Basel}";
  EditRich(tiny);
  const std::int32_t rich = SavedMember(n, 2);
  ASSERT_GT(html, 0);
  ASSERT_GT(rich, 0);
  ASSERT_EQ(Texts().GetMemberFormat(rich), mfRtf);

  // Rename "SwitzerlandZ" to "Tiny Basel": merge, keeping the previous object.
  boxes.inputs = {"Tiny Basel"};
  boxes.choices = {'M', 'O'};
  ASSERT_TRUE(Texts().AskRenameMember(html, true));
  window->RequestReload(true);
  window->ActivateElement(false);

  boxes.inputs = {"Bern tpl"};
  const std::int32_t layout = SaveAsTemplateClick(*window, true);
  ASSERT_GT(layout, 0);
  boxes.choices = {'I'};
  boxes.answers = {idYes, idYes};
  db.GetRegistry(rkTemplate)->DeleteMember(layout, true);
  ASSERT_TRUE(db.GetRegistry(rkTemplate)->IsDeleted(layout)) << ::testing::PrintToString(boxes.Texts());
  // The HTML component goes by the merged member's final number, as a new registration of
  // the element's uses leaves it.
  {
    TComponentData data(db);
    ASSERT_TRUE(data.LoadElement(n));
    data.SetTextMember(1, rich, false);
    data.SetModified();
    data.Save(n);
    data.DisposeComponents();
  }
  window->RequestReload(true);
  window->ActivateElement(false);
  window->SaveElement();

  EXPECT_EQ(Texts().GetMemberFormat(rich), mfRtf);
  EXPECT_EQ(ReadMemberRTF(Texts(), rich), tiny);
  EXPECT_EQ(Control(2).RichText(), tiny);
  EXPECT_NE(Control(1).text.find(u"Tiny Basel"), std::u16string::npos);
}

// Members of the same words elsewhere: a plain text, a rich text of another document
// (both kept), and a rich text of this very document (shared).
TEST_F(RichSaving, AMemberOfTheWordsIsSharedOnlyWhenItHoldsTheVeryDocument) {
  const std::string marked = MarkedDocument(u"\u00c4hnliche", u" Begriffe & <Klammern>");
  struct Case {
    const char* name;
    std::uint8_t format;
    std::string document;
    bool shared;
  } cases[] = {{"plain", mfUtf8Text, "", false},
               {"other rich document", mfRtf, PlainTextToRtf(kWords), false},
               {"same rich document", mfRtf, marked, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::int32_t other = Texts().AddNewText(kWords);
    ASSERT_GT(other, 0);
    Texts().SetMemberFormat(other, mfUtf8Text);
    if (c.format == mfRtf) {
      ASSERT_TRUE(IntegrateRTFText(db, Texts(), other, c.document, false));
    }
    const std::int32_t elsewhere = AddItem(u"x");
    {
      TComponentData data(db);
      ASSERT_TRUE(data.LoadElement(elsewhere));
      data.SetTextMember(1, other, false);
      data.SetModified();
      data.Save(elsewhere);
      data.DisposeComponents();
    }
    const std::int32_t n = AddArticleWithBoth();
    EditRich(marked);
    const std::int32_t rich = SavedMember(n, 2);
    ASSERT_GT(rich, 0);
    EXPECT_EQ(rich == other, c.shared);
    EXPECT_EQ(ReadMemberRTF(Texts(), rich), marked);
    EXPECT_EQ(Texts().GetMemberFormat(other), c.format);
    if (c.format == mfRtf) {
      EXPECT_EQ(ReadMemberRTF(Texts(), other), c.document);
    }
  }
}

}  // namespace
}  // namespace qv::test
