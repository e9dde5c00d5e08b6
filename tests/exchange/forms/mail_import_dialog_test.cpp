// The Import Mail dialog as a user drives it: a path typed into the folder field and
// Enter open that mailbox (no Import All), and a mail without a readable sender is asked
// about once, not again on every reload of the lists.
#include "exchange/forms/mail_import_dialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "../exchange_collection.h"
#include "foundation/message_boxes.h"

namespace qv {
namespace {

TEST(ImportMailDialog, ATypedFolderOpensWithEnterAndAnUnreadableMailIsAskedAboutOnce) {
  test::TExchangeCollection c;
  const std::string box = c.home.File("mail/Inbox");
  std::filesystem::create_directories(std::filesystem::path(box).parent_path());
  std::ofstream(box, std::ios::binary) << "From a@example.org Mon Mar  3 10:00:00 2025\n"
                                          // Анна, Карта: letters beyond Windows-1252
                                          "From: =?UTF-8?B?0JDQvdC90LA=?= <a@example.org>\n"
                                          "Subject: =?UTF-8?B?0JrQsNGA0YLQsA==?=\n"
                                          "Content-Type: text/plain; charset=utf-8\n\n"
                                          "first \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\n\n"  // Привет
                                          "From nobody Tue Mar  4 10:00:00 2025\n"
                                          "Subject: no sender\n\norphan\n\n"
                                          "From b@example.org Wed Mar  5 10:00:00 2025\n"
                                          "From: Bob <b@example.org>\nSubject: two\n\nsecond\n";
  TImportMailDlg dialog(c.db);
  dialog.show();
  auto* field = dialog.findChild<QLineEdit*>("ImportFolder");
  auto* senders = dialog.findChild<QListWidget*>("Senders");
  ASSERT_TRUE(field && senders);
  c.boxes.answers = {idYes};
  field->setFocus();
  field->selectAll();
  QTest::keyClicks(field, QString::fromStdString(box));
  QTest::keyClick(field, Qt::Key_Return);
  // The mailbox is listed (the unreadable mail asked about once) and nothing imported.
  EXPECT_EQ(senders->count(), 2);
  EXPECT_EQ(c.boxes.Count("MsgDialogYesNo"), 1);
  EXPECT_EQ(field->text(), QString::fromStdString(box));
  // The mail's sender and subject show with their letters, in the lists and above the text.
  EXPECT_EQ(senders->item(0)->text(), QString::fromUtf8("Анна"));
  EXPECT_EQ(dialog.findChild<QListWidget*>("Subjects")->item(0)->text(), QString::fromUtf8("Карта"));
  EXPECT_EQ(dialog.findChild<QLabel*>("From")->text(), QString::fromUtf8("From: Анна"));
  EXPECT_EQ(dialog.findChild<QLabel*>("Subject")->text(), QString::fromUtf8("Subject: Карта"));
  EXPECT_EQ(dialog.findChild<QLabel*>("Sent")->text(), "Sent: ");  // the mail gives no date
  EXPECT_TRUE(dialog.findChild<QPlainTextEdit*>("Preview")->toPlainText().contains(QString::fromUtf8("first Привет")))
      << dialog.findChild<QPlainTextEdit*>("Preview")->toPlainText().toStdString();
  EXPECT_TRUE(dialog.isVisible());
  // Loading again asks nothing more.
  dialog.LoadMailList();
  EXPECT_EQ(senders->count(), 2);
  EXPECT_EQ(c.boxes.Count("MsgDialogYesNo"), 1);
  // A path that leads nowhere is said, and the folder in use stays.
  field->selectAll();
  QTest::keyClicks(field, QString::fromStdString(c.home.File("nowhere")));
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_NE(c.boxes.LastText().find("Mail folder not found"), std::string::npos) << c.boxes.LastText();
  EXPECT_EQ(senders->count(), 2);
}

}  // namespace
}  // namespace qv
