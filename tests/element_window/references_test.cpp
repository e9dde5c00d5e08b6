// References read from labelled texts and mail headers, written as reference blocks,
// mail footers and citations; the label cleaning; and the element's mail handed to the
// desktop with its comment recorded.
#include "element_window/references.h"

#include <gtest/gtest.h>

#include "element_window/element_window_fixture.h"
#include "foundation/cp1252.h"
#include "foundation/desktop.h"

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
  };
  for (const Case& c : cases) EXPECT_EQ(CleanLabelValue(c.label, c.selection), c.value) << c.selection;
}

// Records the mails the desktop is asked to send.
class TMailDesktop final : public TDesktop {
 public:
  int SendMail(const std::string& address, const std::string& subject, const std::string& body,
               const std::vector<std::string>&) override {
    mails.push_back({address, subject, body});
    return kShellSuccess;
  }
  struct Mail {
    std::string address, subject, body;
  };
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

 private:
  TDesktop* previous_ = nullptr;
};

TEST_F(ElementMail, QuestionAndAnswerGoToTheMailProgramAndTheCommentRecordsIt) {
  const std::int32_t n = AddItem(u"#Author: Ann [mailto:-ann@rivers.example] What rises?", u"the river");
  window->GoToElement(n);
  SendElementMail(*window, 5);
  ASSERT_EQ(desktop.mails.size(), 1u);
  const TMailDesktop::Mail& mail = desktop.mails[0];
  // An address that would read as an option of the mail program is left out.
  EXPECT_EQ(mail.address, "");
  EXPECT_NE(mail.subject.find(" [Quelvaron #" + std::to_string(n) + "]"), std::string::npos) << mail.subject;
  EXPECT_NE(mail.body.find("the river"), std::string::npos) << mail.body;
  EXPECT_NE(mail.body.find("Sender ID: "), std::string::npos) << mail.body;
  const std::string comment = WideToCp1252(db.GetCommentText(n));
  EXPECT_EQ(comment.rfind("Mail sent on ", 0), 0u) << comment;
  EXPECT_NE(comment.find("    Subject: " + mail.subject), std::string::npos) << comment;
}

}  // namespace
}  // namespace qv::test
