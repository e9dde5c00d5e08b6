// References read from labelled texts and mail headers, written as reference blocks,
// mail footers and citations; the label cleaning; and the element's mail handed to the
// desktop with its comment recorded.
#include "foundation/html_text.h"
#include "element_window/references.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "collection/collection_days.h"
#include "element_window/faq_mail.h"

#include <gtest/gtest.h>

#include "element_window/element_window_fixture.h"
#include "foundation/cp1252.h"
#include "foundation/desktop.h"
#include "foundation/file_ops.h"
#include "foundation/rtf.h"
#include "registries/rich_members.h"

namespace qv::test {
namespace {

TEST(References, MailTextsNeedSenderRecipientOrSubjectAndDate) {
  struct Case {
    const char* text;
    bool mail;
  } cases[] = {
      {"From: a\r\nTo: b\r\nDate: today", true},
      {"from: a\r\nsubject: s\r\nsent: monday", true},
      {"From: a\r\nTo: b", false},
      {"To: b\r\nDate: today", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsMailText(c.text), c.mail) << c.text;
}

TEST(References, TagValuesRunToTheEndOfTheirLine) {
  const std::string text = "<p>#Title: <b>Rivers</b> of Europe<br>#Author: Ann Lee</p>";
  EXPECT_EQ(GetTagValue(text, "#Title:"), "Rivers of Europe");
  EXPECT_EQ(GetTagValue(text, "#Author:"), "Ann Lee");
  EXPECT_EQ(GetTagValue(text, "#Date:"), "");
  EXPECT_EQ(GetTagValue("#Image: <img width=3 src=\"pic.png\">", "#Image:"), "pic.png");
  std::string words;
  for (int i = 0; i < 100; ++i) words += "word ";
  const std::string source = GetTagValue("#Source: " + words, "#Source:");
  EXPECT_LE(source.size(), 300u);
  EXPECT_GT(source.size(), 250u);
}

// The HTML view stores a line typed with Enter as a block of its own: a value ends where
// any block starts or ends, as at a line break.
TEST(References, TagValuesEndWhereALineOfTheViewEnds) {
  const std::pair<const char*, const char*> cases[] = {
      {"<div>#Author: John Smith</div><div>#Date: Jan 5, 2020</div>", "John Smith"},
      {"#Author: John Smith<DIV class=x>#Date: Jan 5, 2020</DIV>", "John Smith"},
      {"<ul><li>#Author: John Smith</li><li>#Date: Jan 5, 2020</li></ul>", "John Smith"},
      {"<p class=a>#Author: <b>John</b> Smith</p><h2>Rivers</h2>", "John Smith"},
      {"#Author: John Smith<br/>#Date: Jan 5, 2020", "John Smith"},
      {"<div>#Author:</div><div>John Smith</div><div>#Date: Jan 5, 2020</div>", "John Smith"},
  };
  for (const auto& [text, author] : cases) EXPECT_EQ(GetTagValue(text, "#Author:"), author) << text;
  EXPECT_EQ(GetTagValue(cases[0].first, "#Date:"), "Jan 5, 2020");
}

TEST(References, LabelledTextGivesTheFieldsAndTheBlockWritesThemBack) {
  TReference r;
  ParseReferences(r, "",
                  "<p>#Title: Rivers<br>#Author: Ann Lee<br>#Date: May 5, 1999<br>#Source: Nature<br>"
                  "#Link: http://rivers.example<br>#E-mail: ann@rivers.example</p>",
                  "default");
  EXPECT_EQ(r.Title, "Rivers");
  EXPECT_EQ(r.Author, "Ann Lee");
  EXPECT_EQ(r.Date, "May 5, 1999");
  EXPECT_EQ(r.Source, "Nature");
  EXPECT_EQ(r.Link, "http://rivers.example");
  EXPECT_EQ(r.AuthorEmail, "ann@rivers.example");
  const std::string html = FormatReferences(r, 0, nullptr);
  EXPECT_EQ(html,
            "#Title: Rivers\r\n#Author: Ann Lee [mailto:ann@rivers.example]\r\n#Date: May 5, 1999\r\n"
            "#Source: Nature\r\n#Link: <a href=\"http://rivers.example\">http://rivers.example</a>\r\n"
            "#E-mail: <a href=\"mailto:ann@rivers.example\">ann@rivers.example</a>\r\n");
  const std::string plain = FormatReferences(r, 1, nullptr);
  EXPECT_EQ(plain.rfind("\r\n" + std::string(50, '=') + "\r\n#Subject: Rivers\r\n", 0), 0u) << plain;
  EXPECT_NE(plain.find("#Link: http://rivers.example\r\n"), std::string::npos);
  EXPECT_NE(plain.find("#Software: "), std::string::npos);
  EXPECT_EQ(FormatCitation(r, false), "Ann Lee (1999) Rivers. Nature.");
  EXPECT_EQ(FormatCitation(r, true), "Ann Lee (1999) <a href=\"http://rivers.example\">Rivers</a>. <i>Nature</i>.");
  EXPECT_EQ(ReferenceBlock("x"), "<p><QuelvaronReference><FONT class=reference>x</FONT></QuelvaronReference>");
  // The HTML form shows a value's marks as text; the plain form keeps them as they are.
  r.Source = "Nature & <Journal>";
  EXPECT_NE(FormatReferences(r, 0, nullptr).find("#Source: Nature &amp; &lt;Journal&gt;\r\n"), std::string::npos);
  EXPECT_NE(HtmlToTextUtf8(FormatReferences(r, 0, nullptr)).find("#Source: Nature & <Journal>"), std::string::npos);
  EXPECT_NE(FormatReferences(r, 1, nullptr).find("#Source: Nature & <Journal>\r\n"), std::string::npos);
  // The address of a sent line in an HTML text is read as the text shows it.
  ParseReferences(r, "", "<p>#Title: Rivers ---[mailto:&#243;&#322;w@rivers.example](May 5)</p>", "", 0, 0, true);
  EXPECT_EQ(r.FromEmail, "\xC3\xB3\xC5\x82w@rivers.example");
  // A UTF-8 title is measured in letters: 200 of them (400 bytes) stay whole.
  std::string title;
  for (int i = 0; i < 200; ++i) title += "\xC3\xA9";
  ParseReferences(r, "", "<p>#Title: " + title + "</p>", "", 0, 0, true);
  EXPECT_EQ(r.Title, title);
}

TEST(References, MailHeadersGiveSubjectSenderAndDate) {
  TReference r;
  ParseReferences(r,
                  "From: Ann Lee [mailto:ann@rivers.example]\r\nSent: Monday, May 3\r\nTo: Bob\r\n"
                  "Subject: Flood levels\r\n\r\nThe river rose.",
                  "", "default");
  EXPECT_EQ(r.Title, "Flood levels");
  EXPECT_EQ(r.Date, "Monday, May 3");
  EXPECT_EQ(r.FromEmail, "ann@rivers.example");
  EXPECT_EQ(r.To, "Bob");
  EXPECT_EQ(r.From, "Ann Lee");
  TReference none;
  ParseReferences(none, "just a text", "", "");
  EXPECT_TRUE(none.Title.empty() && none.Author.empty() && none.From.empty());
}

TEST(References, LabelValuesAreCleaned) {
  struct Case {
    const char* label;
    const char* selection;
    const char* value;
  } cases[] = {
      {"Author", "By John Smith,", "John Smith"},
      {"Author", "AUTHORS: Ann,, Bob", "Ann, Bob"},
      {"Date", "Date: May 5<br>1999", "May 5, 1999"},
      {"Title", "Subject: Floods", "Floods"},
      {"Title", "#Title: Old  title", "Old title"},
      {"Source", "\"Nature\"", "Nature"},
      // Letters of any script, written as character references or as UTF-8, come as UTF-8.
      {"Author", "By &#321;ukasz &#379;&#243;&#322;&#263;,", "\xC5\x81ukasz \xC5\xBB\xC3\xB3\xC5\x82\xC4\x87"},
      {"Title", "Subject: \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
  };
  for (const Case& c : cases) EXPECT_EQ(CleanLabelValue(c.label, c.selection), c.value) << c.selection;
}

// Records the mails the desktop is asked to send.
class TMailDesktop final : public TDesktop {
 public:
  int SendMail(const std::string& address, const std::string& subject, const std::string& body,
               const std::vector<std::string>& attachments) override {
    mails.push_back({address, subject, body, attachments});
    return kShellSuccess;
  }
  int OpenDocument(const std::string& path) override {
    opened.push_back(path);
    return kShellSuccess;
  }
  struct Mail {
    std::string address, subject, body;
    std::vector<std::string> attachments;
  };
  std::vector<std::string> opened;
  std::vector<Mail> mails;
};

class ElementMail : public ElementWindowTest {
 public:
  void SetUp() override {
    ElementWindowTest::SetUp();
    previous_ = InstallDesktop(&desktop);
  }
  void TearDown() override {
    InstallDesktop(previous_);
    ElementWindowTest::TearDown();
  }
  TMailDesktop desktop;

  // Shows the element with the passage of its first (Text) component selected.
  void SelectPassage(std::int32_t n, const std::u16string& passage) {
    window->GoToElement(n);
    window->StoreCurrentComponent(1);
    window->SetComponentState(1, emEditing);
    TComponentEditor* editor = window->Components().Editor(1);
    ASSERT_TRUE(editor && editor->Memo());
    const std::size_t at = window->GetComponentText(1).find(passage);
    ASSERT_NE(at, std::u16string::npos);
    editor->Memo()->SetTextSelection(static_cast<int>(at), static_cast<int>(passage.size()));
  }
  std::u16string EditedText() {
    window->SaveEditors();
    return window->GetComponentText(1);
  }

 private:
  TDesktop* previous_ = nullptr;
};

TEST_F(ElementMail, QuestionAndAnswerGoToTheMailProgramAndTheCommentRecordsIt) {
  const std::int32_t n = AddItem(u"#Author: Ann [mailto:-ann@rivers.example] What rises?", u"the river");
  window->GoToElement(n);
  boxes.inputs = {"-ann@rivers.example"};
  SendElementMail(*window, 5);
  ASSERT_EQ(desktop.mails.size(), 1u);
  const TMailDesktop::Mail& mail = desktop.mails[0];
  // The address is asked first (proposing the author's), and one that would read as an
  // option of the mail program is left out.
  ASSERT_EQ(boxes.Count("InputQuery"), 1);
  EXPECT_EQ(boxes.shown.back().link, "Sending mail");
  EXPECT_EQ(mail.address, "");
  EXPECT_NE(mail.subject.find(" [Quelvaron #" + std::to_string(n) + "]"), std::string::npos) << mail.subject;
  EXPECT_NE(mail.body.find("the river"), std::string::npos) << mail.body;
  EXPECT_NE(mail.body.find("Sender ID: "), std::string::npos) << mail.body;
  // The texts go without the clipboard's closing line.
  EXPECT_EQ(mail.body.find("ElNo="), std::string::npos) << mail.body;
  const std::string comment = WideToCp1252(db.GetCommentText(n));
  EXPECT_EQ(comment.rfind("Mail sent on ", 0), 0u) << comment;
  EXPECT_NE(comment.find("    Subject: " + mail.subject), std::string::npos) << comment;
}

// A mailed selection is quoted in the body and, once sent, marked in the text with the
// line that names the addressee; a window that moved on marks nothing.
TEST_F(ElementMail, AMailedSelectionIsMarkedWithTheSentLine) {
  const std::int32_t n = AddItem(u"#Author: Ann [mailto:ann@rivers.example] Why do rivers rise?", u"");
  SelectPassage(n, u"Why do rivers rise?");
  boxes.inputs = {"ann@rivers.example", "bob@rivers.example"};
  SendElementMail(*window, 2);
  ASSERT_EQ(desktop.mails.size(), 1u);
  EXPECT_EQ(desktop.mails[0].address, "ann@rivers.example");
  EXPECT_EQ(desktop.mails[0].body.rfind(">>>Why do rivers rise?", 0), 0u) << desktop.mails[0].body;
  EXPECT_NE(EditedText().find(u"Why do rivers rise?---[mailto:bob@rivers.example]("), std::u16string::npos)
      << WideToCp1252(EditedText());

  const std::int32_t other = AddItem(u"other");
  boxes.shown.clear();
  HandleMarkMail(*window, 1, other);
  EXPECT_EQ(boxes.LastText(), "The element changed before mail marking");
  EXPECT_EQ(boxes.Count("InputQuery"), 0);
}

// The mail of a selection keeps every letter of the selection, of the title it takes as
// its subject and of the comment that records it; a selection that ends with its line's
// end is quoted without empty quoted lines after it.
TEST_F(ElementMail, AMailedSelectionKeepsEveryLetter) {
  const std::int32_t n = AddItem(u"#Title: \u0141\u00f3d\u017a & <Big> \u041f\u0440\u0438\u0432\u0435\u0442\r\n"
                                 u"\u017b\u00f3\u0142\u0107 rises.\r\nLast line",
                                 u"");
  SelectPassage(n, u"\u017b\u00f3\u0142\u0107 rises.\r\n");
  boxes.inputs = {"ann@rivers.example", "ann@rivers.example"};
  SendElementMail(*window, 2);
  ASSERT_EQ(desktop.mails.size(), 1u);
  const TMailDesktop::Mail& mail = desktop.mails[0];
  const std::string title = "\xC5\x81\xC3\xB3" "d\xC5\xBA & <Big> \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";
  const std::string passage = "\xC5\xBB\xC3\xB3\xC5\x82\xC4\x87 rises.";
  EXPECT_EQ(mail.subject, title + " [Quelvaron #" + std::to_string(n) + "]");
  EXPECT_EQ(mail.body.rfind(">>>" + passage + "\r\n\r\n\r\nSender ID: ", 0), 0u) << mail.body;
  EXPECT_NE(mail.body.find("#Subject: " + title + "\r\n"), std::string::npos) << mail.body;
  const std::u16string comment = db.GetCommentText(n);
  for (const std::string& part : {"    Subject: " + mail.subject + "\r\n", "    Text: >>>" + passage + " Sender ID: "})
    EXPECT_NE(comment.find(Utf8ToWide(part)), std::u16string::npos) << part << " in " << WideToUtf8(comment);
}

// E-mail FAQ: the dialog answers the selected question; the answer and the question are
// then written after the passage, followed by the sent line, and the comment records the
// mail under the element's subject, with the address the answer went to. A dialog
// closed without sending leaves the comment and the text as they were.
TEST_F(ElementMail, AnAnsweredQuestionIsWrittenAfterThePassage) {
  const std::int32_t n = AddItem(u"#Author: Ann [mailto:ann@rivers.example] Why do rivers rise?", u"");
  SelectPassage(n, u"Why do rivers rise?");
  std::string asked;
  bool send = false;
  MailWindows().openFaqDialog = [&](TElWind&, const std::string& question, TReference& r, TSentMail& sent) {
    asked = question;
    if (!send) return false;
    r.Question = question;
    r.Answer = "Rain.";
    sent = TSentMail{"asker@uni.pl", "FAQ #" + std::to_string(n) + ": Rivers"};
    return true;
  };
  SendElementMail(*window, 3);
  EXPECT_EQ(asked, "Why do rivers rise?");
  EXPECT_EQ(db.GetCommentText(n), u"");
  EXPECT_EQ(EditedText().find(u"---[mailto:"), std::u16string::npos) << WideToCp1252(EditedText());

  send = true;
  boxes.inputs = {"asker@uni.pl"};
  SelectPassage(n, u"Why do rivers rise?");
  SendElementMail(*window, 3);
  MailWindows().openFaqDialog = nullptr;
  // The dialog sends the mail itself; no address is asked before it.
  EXPECT_TRUE(desktop.mails.empty());
  const std::u16string text = EditedText();
  const std::size_t answer = text.find(u"Rain.");
  const std::size_t line = text.find(u"---[mailto:asker@uni.pl](");
  ASSERT_NE(answer, std::u16string::npos) << WideToCp1252(text);
  ASSERT_NE(line, std::u16string::npos) << WideToCp1252(text);
  EXPECT_LT(answer, line);
  const std::string comment = WideToCp1252(db.GetCommentText(n));
  EXPECT_EQ(comment.rfind("Mail sent on ", 0), 0u) << comment;
  const std::size_t to = comment.find("\r\n    To: asker@uni.pl\r\n    Subject: ");
  const std::size_t subject = comment.find(" [Quelvaron #" + std::to_string(n) + "]\r\n    Text: Why do rivers rise?");
  EXPECT_NE(to, std::string::npos) << comment;
  EXPECT_NE(subject, std::string::npos) << comment;
  EXPECT_LT(to, subject) << comment;
  EXPECT_EQ(comment.find("FAQ #"), std::string::npos) << comment;
}

// A rich text goes as an attached copy of its own: the component's work copy, which a
// reload would take back over the text as an outside edit, is not left behind.
TEST_F(ElementMail, ARichTextIsAttachedWithoutLeavingTheComponentsWorkCopy) {
  const std::int32_t n = AddArticle(u"draft", ctRTF);
  TComponentData data(db);
  data.LoadElement(n);
  const std::int32_t member = data.GetTextMember(1);
  data.DisposeComponents();
  ASSERT_TRUE(IntegrateRTFText(db, Texts(), member, PlainTextToRtf(u"draft"), false));
  window->GoToElement(n);
  boxes.inputs = {"ann@rivers.example"};
  SendElementMail(*window, 1);
  ASSERT_EQ(desktop.mails.size(), 1u);
  ASSERT_EQ(desktop.mails[0].attachments.size(), 1u);
  const std::string workCopy = window->Components().TempTextFile(1, ".rtf");
  EXPECT_NE(desktop.mails[0].attachments[0], workCopy);
  EXPECT_TRUE(FileFound(desktop.mails[0].attachments[0]));
  EXPECT_FALSE(FileFound(workCopy));
}

TEST_F(ElementMail, AnElementGoesAsAnHtmlPage) {
  const std::int32_t n = AddItem(u"#Title: Rivers\r\nWhat rises?", u"the river");
  window->GoToElement(n);
  boxes.answers = {idYes};
  SendElementAsHtml(*window);
  ASSERT_EQ(desktop.mails.size(), 1u);
  const TMailDesktop::Mail& mail = desktop.mails[0];
  EXPECT_EQ(mail.subject, "Rivers [Quelvaron HTML Element #" + std::to_string(n) + "]");
  EXPECT_EQ(mail.body.rfind("The attachment contains an HTML Quelvaron element\r\n\r\n", 0), 0u);
  ASSERT_EQ(mail.attachments.size(), 1u);
  EXPECT_EQ(desktop.opened, mail.attachments);  // Yes previews it first
  std::ifstream page(mail.attachments[0]);
  const std::string html((std::istreambuf_iterator<char>(page)), std::istreambuf_iterator<char>());
  EXPECT_NE(html.find("What rises?"), std::string::npos) << html;

  boxes.answers = {idCancel};
  SendElementAsHtml(*window);
  EXPECT_EQ(desktop.mails.size(), 1u);
}

TEST_F(ElementMail, AFaqAnswerGoesToTheAskerAndIntoTheFaqFile) {
  TFaqAnswer a;
  a.address = "jan@uni.edu.pl";
  a.subject = "Rivers";
  a.question = "Why <rise>?";
  a.answer = "Rain & snow";
  a.responder = "Bob";
  a.date = "May 1";
  a.element = 7;
  TReference r;
  ASSERT_TRUE(SendFaqAnswer(db, a, r));
  ASSERT_EQ(desktop.mails.size(), 1u);
  EXPECT_EQ(desktop.mails[0].address, "jan@uni.edu.pl");
  EXPECT_EQ(desktop.mails[0].subject, "FAQ #7: Rivers");
  EXPECT_EQ(desktop.mails[0].body.rfind("---------- jan, .pl (Poland), asked:\r\n\r\nWhy <rise>?\r\n\r\n"
                                        "---------- Bob responded:\r\n\r\nRain & snow\r\n",
                                        0),
            0u)
      << desktop.mails[0].body;
  // A missing FAQ file is announced and made; the entry is one escaped line.
  EXPECT_NE(boxes.LastText().find("Creating a new FAQ file:"), std::string::npos);
  std::string reports;
  ASSERT_TRUE(GetReportsFolder(db, reports));
  std::ifstream file(reports + "/faq.htm");
  std::string line;
  ASSERT_TRUE(std::getline(file, line));
  for (const char* part : {"<hr><p><b>Rivers</b>", "(jan, .pl (Poland), May 1)", "Why &lt;rise&gt;?", "Rain &amp; snow"})
    EXPECT_NE(line.find(part), std::string::npos) << part << " in " << line;
  // Letters beyond ASCII go whole into the mail and into the file as character
  // references, so that the file reads the same in any character set; the asker's name is
  // text too.
  a.author = "\xC5\xBB\xC3\xB3\xC5\x82\xC4\x87 <Ann>";
  a.subject = "\xC5\x81\xC3\xB3" "d\xC5\xBA";
  ASSERT_TRUE(SendFaqAnswer(db, a, r));
  ASSERT_EQ(desktop.mails.size(), 2u);
  EXPECT_EQ(desktop.mails[1].subject, "FAQ #7: \xC5\x81\xC3\xB3" "d\xC5\xBA");
  std::ifstream again(reports + "/faq.htm");
  ASSERT_TRUE(std::getline(again, line) && std::getline(again, line));
  EXPECT_TRUE(std::all_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 128; }))
      << line;
  for (const char* part : {"<b>&#321;&#243;d&#378;</b>", "(&#379;&#243;&#322;&#263; &lt;Ann&gt;, .pl (Poland), May 1)"})
    EXPECT_NE(line.find(part), std::string::npos) << part << " in " << line;
}

TEST(FaqMail, AddressesTellTheirCountryOrKind) {
  const std::pair<const char*, const char*> cases[] = {
      {"ann@mit.edu", ".edu (USA Educational)"}, {"jo@x.CO.UK", ".uk (United Kingdom)"},
      {"tv@station.tv", ".tv (TV)"},             {"z@y.example", ""},
      {"nodot", ""},
  };
  for (const auto& [address, country] : cases) EXPECT_EQ(DomainCountry(address), country) << address;
  TFaqAnswer a;
  a.address = "x@y.example";
  a.question = "Q";
  a.answer = "A";
  a.responder = "R";
  EXPECT_EQ(FaqMailBody(a, "").rfind("---------- x asked:\r\n", 0), 0u);
}

// A second value for a label: both in either order, the new or the old one; Cancel
// keeps the new one.
// A title marked in the text stays the title: the next title adjustment (every extract
// makes one) no longer derives it from the text it followed before.
TEST_F(ElementMail, AMarkedTitleNoLongerFollowsTheText) {
  const std::int32_t n = AddArticle(u"<p>Paris is a big city.</p>", ctHTML);
  db.SetTitleText(n, u"New: article");
  window->GoToElement(n);
  window->StoreCurrentComponent(1);
  window->AdjustTitle();
  ASSERT_EQ(window->TitleComponent(), 1);
  window->SetComponentState(1, emEditing);
  auto* control = dynamic_cast<TMemoryControl*>(window->Components().Control(1));
  ASSERT_NE(control, nullptr);
  control->selectedHtml = u"Paris";
  MarkReferenceLabel(*window, "Title");
  EXPECT_EQ(db.GetTitleText(n), u"Paris");
  EXPECT_EQ(window->TitleComponent(), 0);
  window->AdjustTitle();
  EXPECT_EQ(db.GetTitleText(n), u"Paris");
}

TEST_F(ElementMail, ASecondReferenceValueIsChosenAgainstTheFirst) {
  const std::pair<char, const char*> cases[] = {
      {'J', "Old title : New title"}, {'N', "New title"}, {'O', "Old title"}, {'R', "New title : Old title"}, {0, "New title"}};
  for (const auto& [key, result] : cases) {
    boxes.choices = {key};
    EXPECT_EQ(ChooseReferenceValue("Old title", "New title"), result) << key;
  }
  ASSERT_EQ(boxes.lastChoices.size(), 5u);
  EXPECT_EQ(boxes.lastChoices[0].caption, "&1 \"Old title : New title\"");
  EXPECT_EQ(boxes.lastChoices[2].caption, "&3 \"Old title\"");
}

// A title or a value holding "&" shows it in the choice between texts: the "&" that marks
// a choice's letter is the choice's own.
TEST_F(ElementMail, AnAmpersandInATitleOrAReferenceValueShowsInTheChoice) {
  const std::int32_t n = AddItem(u"Salt & pepper", u"Bread & butter");
  db.SetTitleText(n, u"Tom & Jerry");
  window->GoToElement(n);
  window->StoreCurrentComponent(2);
  window->ChooseTitle();
  ASSERT_EQ(boxes.lastChoices.size(), 3u);
  EXPECT_EQ(boxes.lastChoices[0].caption, "&Edit current title: Tom && Jerry");
  EXPECT_EQ(boxes.lastChoices[1].caption, "Use &first text: Salt && pepper");
  EXPECT_EQ(boxes.lastChoices[2].caption, "Use &current text: Bread && butter");
  ChooseReferenceValue("R&D", "Q&A");
  ASSERT_EQ(boxes.lastChoices.size(), 5u);
  EXPECT_EQ(boxes.lastChoices[0].caption, "&1 \"R&&D : Q&&A\"");
  EXPECT_EQ(boxes.lastChoices[1].caption, "&2 \"Q&&A\"");
}

// The source-link button names the article and the reference in its hint; resetting the
// link (Ctrl+Shift+click) or finding the article deleted clears it for good.
TEST_F(ElementMail, TheSourceLinkButtonShowsTheArticleAndItsLinkCanBeCleared) {
  const char* kHint = "To reset this link Ctrl+Shift+click the reference button";
  for (const bool deleteArticle : {false, true}) {
    const std::int32_t article = AddItem(u"Rivers", u"");
    const std::int32_t extract = AddItem(u"#Title: Rising rivers\r\nThe river rises.", u"");
    window->GoToElement(extract);
    TElementParameters parameters = window->ComponentData().Parameters();
    parameters.Hyperlink = article;
    window->ComponentData().SetParameters(parameters);
    window->SetModified(kModifiedParameters);
    window->GoToElement(1);
    window->GoToElement(extract);
    const std::string& hint = view.hints[static_cast<int>(TElWindButton::Hyperlink)];
    EXPECT_EQ(hint.rfind("Go to the source: " + db.DescribeElement(article) + "\r\n\r\nCURRENT REFERENCE DATA:\r\n", 0),
              0u) << hint;
    EXPECT_NE(hint.find("#Title: Rising rivers"), std::string::npos) << hint;
    EXPECT_TRUE(view.Enabled(TElWindButton::Hyperlink));

    boxes.shown.clear();
    if (deleteArticle) {
      ASSERT_TRUE(db.DeleteElement(article));
      GoToSourceArticle(*window, false);
      EXPECT_EQ(boxes.LastText().rfind("The element #" + std::to_string(article) + " has already been deleted\r\n\r\n", 0),
                0u) << boxes.LastText();
    } else {
      GoToSourceArticle(*window, true);
      EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
    }
    EXPECT_EQ(window->DisplayedElement(), extract);
    EXPECT_FALSE(view.Enabled(TElWindButton::Hyperlink));
    EXPECT_EQ(hint.rfind("Go to the source: [none]", 0), 0u) << hint;
    EXPECT_EQ(hint.substr(hint.size() - std::string(kHint).size()), kHint);
    TComponentData stored(db);
    ASSERT_TRUE(stored.LoadElement(extract));
    EXPECT_EQ(stored.Parameters().Hyperlink, 0) << deleteArticle;
    stored.DisposeComponents();
  }
}

// The element line of a reference holds the element's title as it stands, labels and all:
// the title is plain text, a "<" in it a letter like any other, written as HTML text, so
// that Show Reference gives back the very title.
TEST_F(ElementMail, TheElementLineOfAReferenceHoldsTheWholeTitle) {
  const std::int32_t n = AddItem(u"#Source: Atlas\r\nParis lies on the Seine.", u"");
  db.SetTitleText(n, u"Paris #Author: Smith <b>&</b> caf\u00e9 #Date: 1999");
  window->GoToElement(n);
  const std::string number = std::to_string(n);
  TReference r;
  ParseReferences(r, "#Source: Atlas", "", "", n, 0);
  EXPECT_NE(FormatReferences(r, 0, &db)
                .find("#Element: <a href=\"QuelvaronElementNo=(" + number + ")\">" + number +
                      "</a>: Paris #Author: Smith &lt;b&gt;&amp;&lt;/b&gt; caf&#233; #Date: 1999\r\n"),
            std::string::npos)
      << FormatReferences(r, 0, &db);
  boxes.shown.clear();
  ShowReferenceClick(*window);
  EXPECT_NE(boxes.LastText().find("#Element: " + number + ": Paris #Author: Smith <b>&</b> caf\xC3\xA9 #Date: 1999"),
            std::string::npos)
      << boxes.LastText();
}

}  // namespace
}  // namespace qv::test
