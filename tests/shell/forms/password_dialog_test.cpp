// The password dialog: a wrong entry keeps it open with what was typed and a warning; the
// right one closes it with OK; Cancel and Esc close it with the Cancel result whatever the
// field held.
#include "shell/forms/password_dialog.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <string>

#include "support/recording_boxes.h"

namespace qv {
namespace {

TEST(PasswordDialogTest, OnlyTheRightEntryClosesTheDialogWithOk) {
  struct Case {
    const char* expected;
    const char* entry;
    bool accepted;
  };
  const Case cases[] = {
      {"secret", "secret", true},
      {"secret", "secre", false},
      {"secret", "Secret", false},
      {"secret", "secrets", false},
      {"abcdefghij", "abcdefghij", true},
      {"abcdefghij", "abcdefghijKLM", true},  // the header keeps the first 10 characters
      {"abcdefghij", "abcdefghi", false},
      {"caf\xE9", "caf\xC3\xA9", true},  // typed letters reach the header's code page
  };
  for (const Case& c : cases) {
    test::TRecordingBoxes boxes;
    TPasswordDlg dialog("Enter collection password:", c.expected);
    dialog.show();
    dialog.PasswordEdit()->insert(QString::fromUtf8(c.entry));
    dialog.OKBtn()->click();
    EXPECT_EQ(dialog.isVisible(), !c.accepted) << c.entry;
    if (c.accepted) {
      EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.entry;
      EXPECT_TRUE(boxes.shown.empty()) << c.entry;
    } else {
      ASSERT_EQ(boxes.Count("MsgDialogInformation"), 1) << c.entry;
      EXPECT_EQ(boxes.LastText(), "Wrong password. Try again or cancel");
      // What was typed stays, selected, to be typed over.
      EXPECT_EQ(dialog.PasswordEdit()->text(), QString::fromUtf8(c.entry));
      EXPECT_TRUE(dialog.PasswordEdit()->hasSelectedText()) << c.entry;
    }
  }
}

TEST(PasswordDialogTest, CancelEscAndCloseLeaveWithTheCancelResultAndNoWarning) {
  enum Way { CancelButton, EscKey, TitleBarClose };
  for (const Way way : {CancelButton, EscKey, TitleBarClose}) {
    test::TRecordingBoxes boxes;
    TPasswordDlg dialog("", "secret");
    dialog.show();
    QTest::keyClicks(dialog.PasswordEdit(), "wrong");
    if (way == CancelButton) dialog.CancelBtn()->click();
    if (way == EscKey) QTest::keyClick(dialog.PasswordEdit(), Qt::Key_Escape);
    if (way == TitleBarClose) dialog.close();
    EXPECT_FALSE(dialog.isVisible()) << way;
    EXPECT_EQ(dialog.result(), QDialog::Rejected) << way;
    EXPECT_TRUE(boxes.shown.empty()) << way;
    // The field took the password: the entry typed was never checked.
    EXPECT_EQ(dialog.PasswordEdit()->text(), QString("secret")) << way;
  }
}

TEST(PasswordDialogTest, ShowsItsMessageHidesTheEntryAndAnswersOneOrTwo) {
  test::TRecordingBoxes boxes;
  {
    TPasswordDlg dialog("", "pw");
    EXPECT_EQ(dialog.windowTitle(), QString("Password"));
    EXPECT_EQ(dialog.PasswordCommand()->text(), QString("Enter password:"));
    EXPECT_TRUE(dialog.OKBtn()->isDefault());
    dialog.show();
    QTest::keyClicks(dialog.PasswordEdit(), "abc");
    EXPECT_EQ(dialog.PasswordEdit()->displayText(), QString("***"));
    // A dialog border: its size is its own, not the user's to drag.
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
  }
  // Enter after a wrong entry and then the right one: the modal dialog answers 1.
  QTimer::singleShot(0, [] {
    auto* dialog = dynamic_cast<TPasswordDlg*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    QTest::keyClicks(dialog->PasswordEdit(), "px");
    QTest::keyClick(dialog->PasswordEdit(), Qt::Key_Return);
    QTest::keyClicks(dialog->PasswordEdit(), "pw");
    QTest::keyClick(dialog->PasswordEdit(), Qt::Key_Return);
  });
  EXPECT_EQ(ShowPasswordDlg("Enter collection password:", "pw", nullptr), 1);
  EXPECT_EQ(boxes.Count("MsgDialogInformation"), 1);
  QTimer::singleShot(0, [] {
    auto* dialog = dynamic_cast<TPasswordDlg*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    QTest::keyClick(dialog->PasswordEdit(), Qt::Key_Escape);
  });
  EXPECT_EQ(ShowPasswordDlg("Enter collection password:", "pw", nullptr), 2);
}

}  // namespace
}  // namespace qv
