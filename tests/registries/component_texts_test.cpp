// Component texts read and written through the text registry; the question, answer and
// other texts of an element picked from its components.
#include "registries/component_texts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "collection/element_data_fixture.h"
#include "collection/filespace.h"
#include "foundation/cp1252.h"
#include "foundation/file_ops.h"
#include "foundation/store_journal.h"
#include "registries/component_data.h"
#include "registries/registry.h"
#include "registries/registry_records.h"
#include "registries/rich_members.h"

namespace qv {
namespace {

class ComponentTexts : public test::ElementDataTest {
 protected:
  void SetUp() override {
    ElementDataTest::SetUp();
    if (HasFatalFailure()) return;
    element = db.AddElement(0, 1, etItem, 0);
    data = std::make_unique<TComponentData>(db);
    data->SetElementNumber(element);
  }
  void TearDown() override {
    data->DisposeComponents();
    data.reset();
    ElementDataTest::TearDown();
  }
  TRegistry& Texts() { return Registry(rkText); }
  // Adds a component of the type holding the text (none for an empty text).
  int Add(std::uint8_t type, const std::u16string& text, bool answer = false) {
    const int n = data->ComponentCount() + 1;
    EXPECT_TRUE(data->NewComponent(n, type));
    if (!text.empty()) data->SetTextMember(n, Texts().AddText(text), false);
    if (answer) data->MakeAnswerComponent(n);
    return n;
  }

  std::int32_t element = 0;
  std::unique_ptr<TComponentData> data;
};

TEST_F(ComponentTexts, ARedirectedMemberIsReadAndTheComponentTakesTheTarget) {
  const std::int32_t old = Texts().AddText(u"old");
  const std::int32_t target = Texts().AddText(u"target");
  const int n = Add(ctText, u"");
  // The stored member number, as an older record left it.
  std::memcpy(data->GetComponentRecord(n) + 17, &old, sizeof old);
  Texts().SetRedirection(old, target, 1);
  EXPECT_EQ(GetComponentText(*data, n), u"target");
  EXPECT_EQ(data->GetTextMember(n), target);
  EXPECT_EQ(GetComponentText(*data, 0), u"");
  EXPECT_EQ(GetComponentText(*data, 5), u"");
}

TEST_F(ComponentTexts, TakingTheTargetOfAMergedMemberKeepsItsUses) {
  // The element is the only user of its text, which is merged into a member nobody used;
  // reading the text makes the component hold that member, which must keep its one use.
  const std::uint8_t types[] = {ctText, ctSpell, ctSound, ctRTF, ctHTML};
  for (const std::uint8_t type : types) {
    SCOPED_TRACE(data->DescribeComponent(Add(type, u"")));
    const int n = data->ComponentCount();
    const std::u16string letter(1, static_cast<char16_t>(u'a' + n));
    ASSERT_TRUE(data->SetTextMember(n, Texts().AddText(u"old " + letter), false));
    const std::int32_t old = data->GetTextMember(n);
    const std::int32_t target = Texts().AddText(u"target " + letter);
    ASSERT_EQ(Texts().RedirectMember(old, target), target);
    ASSERT_EQ(Texts().GetReferenceCount(target), 1);
    EXPECT_EQ(GetComponentText(*data, n), u"target " + letter);
    EXPECT_EQ(data->GetTextMember(n), target);
    EXPECT_FALSE(Texts().IsDeleted(target));
    EXPECT_EQ(Texts().GetReferenceCount(target), 1);
  }
  EXPECT_TRUE(boxes.shown.empty()) << ::testing::PrintToString(boxes.Texts());
}

TEST_F(ComponentTexts, TheSpellPadIsTheAnswerAndQuestionsAndAnswersBecomeLines) {
  // The Spell component answers even when its mask shows it at question time.
  Add(ctText, u"Capital of France?");
  const int pad = Add(ctSpell, u"Paris");
  data->SetDisplayAt(pad, 0xFF);
  std::string question, answer;
  ExtractQuestionAndAnswer(*data, false, question, answer);
  EXPECT_EQ(question, "Capital of France?");
  EXPECT_EQ(answer, "Paris");
  EXPECT_EQ(ComponentsToTexts(*data, false, false, true),
            (std::vector<std::string>{"E: " + std::to_string(element), "Q: Capital of France?", "A: Paris"}));

  // Written back where they were read from.
  SetQuestionAndAnswer(*data, "Capital of Italy?", "Rome");
  EXPECT_EQ(GetComponentText(*data, 1), u"Capital of Italy?");
  EXPECT_EQ(GetComponentText(*data, pad), u"Rome");
}

TEST_F(ComponentTexts, WithoutAnAnswerThereAreNoLinesNorAnElementLine) {
  Add(ctText, u"Question only");
  EXPECT_TRUE(ComponentsToTexts(*data, false, false, true).empty());
  // All texts do not need an answer.
  EXPECT_EQ(ComponentsToTexts(*data, true, false, false), (std::vector<std::string>{"Question only"}));
}

TEST_F(ComponentTexts, PlainQuestionLinesBecomeBreaksWhenHtmlIsAsked) {
  Add(ctHTML, u"line one\r\nline two");
  Add(ctText, u"answer", true);
  std::string question, answer;
  ExtractQuestionAndAnswer(*data, true, question, answer);
  EXPECT_EQ(question, "line one<br>line two");
  EXPECT_EQ(answer, "answer");
}

TEST_F(ComponentTexts, ElementTextsAreSeparatedByLinesOfUnderscores) {
  Add(ctText, u"one");
  Add(ctEllipse, u"");
  Add(ctRTF, u"two");
  Add(ctHTML, u"three");
  const std::string line(30, '_');
  EXPECT_EQ(ExtractElementTexts(*data), "one\r\n" + line + "\r\ntwo\r\n" + line + "\r\nthree\r\n");
  EXPECT_EQ(ComponentTextSize(*data), 11);
}

TEST_F(ComponentTexts, HtmlTextsAreStoredAsHtmlMembersWithTheirFile) {
  const int n = Add(ctHTML, u"");
  SetComponentText(*data, n, u"<b>bold</b> text");
  std::int32_t member = data->GetTextMember(n);
  ASSERT_GT(member, 0);
  EXPECT_EQ(Texts().GetMemberFormat(member), mfHtml);
  EXPECT_EQ(GetComponentHTML(*data, n), "<b>bold</b> text");
  EXPECT_EQ(GetComponentPlainText(*data, n), "bold text");
  // A plain text is a plain member.
  SetComponentText(*data, n, u"plain");
  member = data->GetTextMember(n);
  EXPECT_NE(Texts().GetMemberFormat(member), mfHtml);
  EXPECT_EQ(GetComponentText(*data, n), u"plain");
}

// HTML texts of the same letters share a member only when they are the same document.
TEST_F(ComponentTexts, AnHtmlTextSharesAMemberOfItsLettersOnlyWhenItIsTheSameDocument) {
  const int a = Add(ctHTML, u"");
  const int b = Add(ctHTML, u"");
  const int c = Add(ctHTML, u"");
  SetComponentText(*data, a, u"<b>bold</b> text");
  SetComponentText(*data, b, u"<i>bold</i> text");
  SetComponentText(*data, c, u"<b>bold</b> text");
  const std::int32_t first = data->GetTextMember(a);
  ASSERT_GT(first, 0);
  EXPECT_NE(data->GetTextMember(b), first);
  EXPECT_EQ(data->GetTextMember(c), first);
  EXPECT_EQ(GetComponentHTML(*data, a), "<b>bold</b> text");
  EXPECT_EQ(GetComponentHTML(*data, b), "<i>bold</i> text");
  std::int32_t m = data->GetTextMember(b);
  EXPECT_EQ(Texts().GetMemberText(m), u"bold text");
  // The member is named by the text as the view shows it: an "&" with the text after it,
  // and letters outside the code page, whole.
  const int d = Add(ctHTML, u"");
  SetComponentText(*data, d, u"<P>Tom &amp; Jerry</P><P>&#321;&#243;d\u017A x</P>");
  m = data->GetTextMember(d);
  EXPECT_EQ(Texts().GetMemberText(m), u"Tom & Jerry\r\n\u0141\u00F3d\u017A x");
}

TEST_F(ComponentTexts, TextsHandedOutPassTheCollectionsTextFilterOnlyWhileItIsOn) {
  // A plain and an HTML text, each with the word the filter replaces.
  const int plain = Add(ctText, u"the colour\r\nof it");
  const int html = Add(ctHTML, u"", true);
  SetComponentText(*data, html, u"<b>colour</b> here");
  int calls = 0;
  const auto read = [&] {
    std::string question, answer;
    ExtractQuestionAndAnswer(*data, true, question, answer);
    return std::vector<std::string>{GetComponentHTML(*data, plain), GetComponentPlainText(*data, plain),
                                    GetComponentHTML(*data, html), GetComponentPlainText(*data, html), question,
                                    answer, ExtractElementTexts(*data)};
  };
  const std::vector<std::string> stored = read();
  EXPECT_EQ(stored[0], "the colour\r\nof it");
  EXPECT_EQ(stored[2], "<b>colour</b> here");
  {
    TComponentTextFilter on([&](std::string& text) {
      ++calls;
      for (std::size_t at = text.find("colour"); at != std::string::npos; at = text.find("colour", at))
        text.replace(at, 6, "color");
    });
    const std::vector<std::string> filtered = read();
    ASSERT_EQ(filtered.size(), stored.size());
    for (std::size_t i = 0; i < stored.size(); ++i) {
      std::string expected = stored[i];
      for (std::size_t at = expected.find("colour"); at != std::string::npos; at = expected.find("colour", at))
        expected.replace(at, 6, "color");
      EXPECT_EQ(filtered[i], expected) << i;
      EXPECT_EQ(filtered[i].find("colour"), std::string::npos) << i;
    }
  }
  // Off again: the stored texts, the members unchanged.
  const int callsWhileOn = calls;
  EXPECT_EQ(read(), stored);
  EXPECT_EQ(calls, callsWhileOn);
  EXPECT_GE(callsWhileOn, 6);
  EXPECT_EQ(GetComponentText(*data, plain), u"the colour\r\nof it");
}

TEST_F(ComponentTexts, AnHtmlDocumentInUtf8KeepsItsLetters) {
  // A document written in UTF-8, as an imported page is, answering a plain question.
  const int q = Add(ctText, u"Greeting?");
  const int a = Add(ctHTML, u"", true);
  SetComponentText(*data, a, u"<p>x</p>");
  const std::int32_t member = data->GetTextMember(a);
  ASSERT_GT(member, 0);
  std::string path;
  ASSERT_EQ(MemberFile(db, Texts(), member, stPrimary, path), 0);
  // Written as the import writes it, in a store operation.
  auto write = [&](const std::string& bytes) {
    TStoreOperation operation;
    return WriteStringToTextFile(path, bytes);
  };
  ASSERT_TRUE(write( "<html><head><meta charset=\"utf-8\"></head><body><p>Gr\xc3\xbc\xc3\x9f""e \xd0\x9f\xd1\x80\xd0\xb8</p></body></html>"));
  // Letters of the code page come as its bytes, others as character references.
  EXPECT_EQ(GetComponentPlainText(*data, a), "Gr\xfc\xdf" "e ???");
  const std::string html = GetComponentHTML(*data, a);
  EXPECT_NE(html.find("<p>Gr&#252;&#223;e &#1055;&#1088;&#1080;</p>"), std::string::npos) << html;
  std::u16string question, answer;
  ExtractQuestionAndAnswer(*data, question, answer);
  EXPECT_EQ(question, u"Greeting?");
  EXPECT_NE(answer.find(u"Gr&#252;&#223;e &#1055;&#1088;&#1080;"), std::u16string::npos);
  // A document in the code page is taken as it stands.
  ASSERT_TRUE(write("<p>Gr\xfc\xdf" "e</p>"));
  EXPECT_EQ(GetComponentHTML(*data, a), "<p>Gr\xfc\xdf" "e</p>");
  EXPECT_EQ(GetComponentPlainText(*data, a), "Gr\xfc\xdf" "e");
  ASSERT_GT(q, 0);
}

TEST_F(ComponentTexts, TheTitleComponentIsFoundOnlyWithoutTheLeadOfADefaultTitle) {
  Add(ctText, u"first");
  Add(ctText, u"word");
  db.SetTitleText(element, u"Child: word");
  EXPECT_EQ(FindTitleComponent(*data), 2);
  // A title of the user's own keeps its colon.
  db.SetTitleText(element, u"Note: first");
  EXPECT_EQ(FindTitleComponent(*data), 0);
  db.SetTitleText(element, u"first");
  EXPECT_EQ(FindTitleComponent(*data), 1);
}

}  // namespace
}  // namespace qv
