// "E-mail Response": the dialog shows the asker and the question, OK sends the answer
// and keeps it in the reference, and closing with an unsent answer asks first.
#include "element_window/forms/faq_dialog.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest/QtTest>
#include <gtest/gtest.h>

#include "element_window/element_window_fixture.h"
#include "support/recording_desktop.h"

namespace qv::test {
namespace {

class FaqDialog : public ElementWindowTest {
 public:
  TRecordingDesktop desktop;
};

TEST_F(FaqDialog, OkSendsTheAnswerAndClosingAsksBeforeDroppingIt) {
  TReference r;
  r.From = "Ann";
  r.FromEmail = "ann@mit.edu";
  r.Title = "Rivers";
  TFAQDlg dialog(db, 5, "Why do rivers rise?", r);
  dialog.show();
  ASSERT_NE(dialog.findChild<QLineEdit*>("NameL"), nullptr);
  EXPECT_EQ(dialog.findChild<QLineEdit*>("NameL")->text(), QStringLiteral("Ann"));
  EXPECT_EQ(dialog.findChild<QLineEdit*>("SubjectL")->text(), QStringLiteral("Rivers"));
  EXPECT_EQ(dialog.findChild<QComboBox*>("AddrCombo")->currentText(), QStringLiteral("ann@mit.edu"));
  EXPECT_EQ(dialog.findChild<QPlainTextEdit*>("QuestionMemo")->toPlainText(), QStringLiteral("Why do rivers rise?"));
  dialog.findChild<QPlainTextEdit*>("AnswerMemo")->setPlainText(QStringLiteral("Rain."));

  boxes.answers = {idNo};
  dialog.reject();
  EXPECT_EQ(boxes.LastText(), "Abandon message?");
  EXPECT_TRUE(dialog.isVisible());

  dialog.findChild<QLineEdit*>("SenderNameL")->setText(QStringLiteral("Bob"));
  dialog.OKBtnClick();
  EXPECT_TRUE(dialog.Sent());
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(r.Question, "Why do rivers rise?");
  EXPECT_EQ(r.Answer, "Rain.");
  ASSERT_EQ(desktop.mails.size(), 1u);
  EXPECT_EQ(desktop.mails[0].address, "ann@mit.edu");
  EXPECT_EQ(desktop.mails[0].subject, "FAQ #5: Rivers");
  // What the dialog tells of the mail is what went out.
  EXPECT_EQ(dialog.Mail().address, desktop.mails[0].address);
  EXPECT_EQ(dialog.Mail().subject, desktop.mails[0].subject);
  EXPECT_EQ(desktop.mails[0].body.rfind("---------- Ann, .edu (USA Educational), asked:", 0), 0u);
  EXPECT_NE(desktop.mails[0].body.find("---------- Bob responded:"), std::string::npos);
  EXPECT_EQ(MailState().responder, "Bob");
  MailState() = TMailState{};
}

}  // namespace
}  // namespace qv::test
