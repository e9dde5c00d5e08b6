// The Import Mail dialog as a user drives it: a path typed into the folder field and
// Enter open that mailbox (no Import All), and a mail without a readable sender is asked
// about once, not again on every reload of the lists.
#include "exchange/forms/mail_import_dialog.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "../exchange_collection.h"
#include "collection/commits.h"
#include "exchange/category_hook.h"
#include "exchange/mail_import.h"
#include "foundation/strings.h"
#include "foundation/message_boxes.h"
#include "support/scripted_chooser.h"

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

// The user's mailbox, outside the collection: two mails.
std::string UsersMailbox(test::TExchangeCollection& c) {
  const std::string box = c.home.File("user/Mail/inbox");
  std::filesystem::create_directories(std::filesystem::path(box).parent_path());
  test::WriteBytes(box,
                   "From a@example.org Mon Mar  3 10:00:00 2025\n"
                   "From: Ann <a@example.org>\nSubject: Brot\n\nDas Brot\n\n"
                   "From b@example.org Wed Mar  5 10:00:00 2025\n"
                   "From: Bob <b@example.org>\nSubject: Gurke\n\nDie Gurke\n");
  return box;
}

void ClickButton(QDialog& dialog, const char* name) {
  auto* button = dialog.findChild<QPushButton*>(name);
  ASSERT_NE(button, nullptr) << name;
  QTest::mouseClick(button, Qt::LeftButton);
}

// Import All takes the mails of the user's mailbox and leaves it as it was: moving them
// out is a question of its own, No by default, that names the mailbox and where the mail
// is kept. Delete asks the same way.
TEST(ImportMailDialog, ImportAllLeavesTheUsersMailboxAsItWasUnlessAskedToMoveTheMail) {
  test::TExchangeCollection c;
  const std::string box = UsersMailbox(c);
  const std::string bytes = test::ReadBytes(box);
  TImportMailDlg dialog(c.db);
  dialog.show();
  auto* senders = dialog.findChild<QListWidget*>("Senders");
  auto* field = dialog.findChild<QLineEdit*>("ImportFolder");
  ASSERT_TRUE(senders && field);
  field->setFocus();
  field->selectAll();
  QTest::keyClicks(field, QString::fromStdString(box));
  QTest::keyClick(field, Qt::Key_Return);
  ASSERT_EQ(senders->count(), 2);

  // Import All, Yes, and Enter at the question whether to move the mail: both mails are
  // imported (a group topic and two mails), the mailbox keeps every byte.
  const std::int32_t before = c.db.GetElementCount();
  const std::string archive = c.db.CollectionPath() + "/mail/Deleted Items";
  c.boxes.answers = {idYes, test::TRecordingBoxes::kEnter};
  ClickButton(dialog, "ImportAll");
  EXPECT_EQ(c.db.GetElementCount(), before + 3);
  // The last mail's topic is the one the element window goes to.
  EXPECT_EQ(dialog.LastImported(), before + 3);
  EXPECT_EQ(test::ReadBytes(box), bytes) << "the import changed the user's mailbox";
  ASSERT_FALSE(c.boxes.shown.empty());
  EXPECT_NE(c.boxes.LastText().find("Mailbox: " + box + "\r\n"), std::string::npos) << c.boxes.LastText();
  EXPECT_NE(c.boxes.LastText().find("kept in: " + archive), std::string::npos) << c.boxes.LastText();
  EXPECT_EQ(senders->count(), 2);

  // Delete, and Enter: the mail stays in the mailbox.
  c.boxes.answers = {test::TRecordingBoxes::kEnter};
  ClickButton(dialog, "Delete");
  EXPECT_EQ(test::ReadBytes(box), bytes);
  EXPECT_EQ(senders->count(), 2);

  // Asked for in plain words: the mails move to the archive the question named.
  c.boxes.answers = {idYes, idYes};
  ClickButton(dialog, "ImportAll");
  std::string error;
  TMailFolder inbox(box), kept(archive);
  ASSERT_TRUE(inbox.Load(error) && kept.Load(error)) << error;
  EXPECT_EQ(inbox.Count(), 0);
  EXPECT_EQ(kept.Count(), 2);
}

// Import All archives the mails first, with the report still open, and only then opens the
// report: when mails were moved out (or errors or a warning were written), not when the
// mails stayed where they were.
TEST(ImportMailDialog, ImportAllArchivesBeforeTheReportOpensAndOpensItOnlyWhenThereIsSomethingToTell) {
  struct TCase {
    int archiveAnswer;
    bool reportOpened;
  };
  for (const TCase& t : {TCase{idYes, true}, TCase{idNo, false}}) {
    SCOPED_TRACE(t.archiveAnswer);
    test::TExchangeCollection c;
    const std::string box = UsersMailbox(c);
    TImportMailDlg dialog(c.db);
    dialog.show();
    dialog.OpenFolder(false, box);
    std::vector<std::size_t> openedAtQuestion;
    c.boxes.onQuestion = [&] { openedAtQuestion.push_back(c.desktop.opened.size()); };
    c.boxes.answers = {idYes, t.archiveAnswer};
    ClickButton(dialog, "ImportAll");
    c.boxes.onQuestion = nullptr;
    ASSERT_EQ(openedAtQuestion.size(), 2u);
    EXPECT_EQ(openedAtQuestion[1], 0u) << "the report opened before the archive question";
    EXPECT_NE(c.boxes.LastText().find("Do you want to move the imported mail out of your mailbox?"), std::string::npos)
        << c.boxes.LastText();
    const bool opened = std::any_of(c.desktop.opened.begin(), c.desktop.opened.end(), [](const std::string& f) {
      return f.size() >= 15 && f.compare(f.size() - 15, 15, "/MailImport.txt") == 0;
    });
    EXPECT_EQ(opened, t.reportOpened);
  }
}

// The lists' pop-up menu holds "Close" (Esc) and "Switch" (Tab); Tab and "Switch" move the
// keyboard from one list to the other, and the list the user is in is white, the one left
// silver.
TEST(ImportMailDialog, TabAndTheMenusSwitchMoveBetweenTheListsWhichShowWhereTheUserIs) {
  test::TExchangeCollection c;
  const std::string box = UsersMailbox(c);
  TImportMailDlg dialog(c.db);
  dialog.show();
  dialog.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  dialog.OpenFolder(false, box);
  auto* senders = dialog.findChild<QListWidget*>("Senders");
  auto* subjects = dialog.findChild<QListWidget*>("Subjects");
  auto* menu = dialog.findChild<QMenu*>("ListMenu");
  ASSERT_TRUE(senders && subjects && menu);
  QStringList items;
  for (QAction* a : menu->actions()) items << a->text() + " " + a->shortcut().toString();
  EXPECT_EQ(items, (QStringList{"Close Esc", "Switch Tab"}));
  const QColor white(Qt::white), silver(192, 192, 192);
  auto colour = [](QListWidget* l) { return l->palette().color(QPalette::Base); };
  ASSERT_TRUE(senders->hasFocus());
  EXPECT_EQ(colour(senders), white);
  QTest::keyClick(senders, Qt::Key_Tab);
  EXPECT_TRUE(subjects->hasFocus());
  EXPECT_EQ(colour(subjects), white);
  EXPECT_EQ(colour(senders), silver);
  QTest::keyClick(subjects, Qt::Key_Tab);
  EXPECT_TRUE(senders->hasFocus());
  EXPECT_EQ(colour(subjects), silver);
  menu->actions().at(1)->trigger();
  EXPECT_TRUE(subjects->hasFocus());
  menu->actions().at(0)->trigger();
  EXPECT_FALSE(dialog.isVisible());
}

// A double-click on a list line opens the mail in a window of its own, beside the dialog
// and not modal: its header and its text.
TEST(ImportMailDialog, DoubleClickOpensTheMailInAWindowOfItsOwn) {
  test::TExchangeCollection c;
  const std::string box = UsersMailbox(c);
  TImportMailDlg dialog(c.db);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  dialog.OpenFolder(false, box);
  auto* subjects = dialog.findChild<QListWidget*>("Subjects");
  ASSERT_TRUE(subjects && subjects->count() == 2);
  const QRect line = subjects->visualItemRect(subjects->item(1));
  QTest::mouseClick(subjects->viewport(), Qt::LeftButton, {}, line.center());
  QTest::mouseDClick(subjects->viewport(), Qt::LeftButton, {}, line.center());
  auto* shown = dialog.findChild<QDialog*>("MailDisplay");
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(shown->isVisible());
  EXPECT_FALSE(shown->isModal());
  EXPECT_EQ(shown->windowTitle(), "Gurke");
  QStringList labels;
  for (auto* l : shown->findChildren<QLabel*>()) labels << l->text();
  EXPECT_TRUE(labels.contains("From: Bob <b@example.org>")) << labels.join("|").toStdString();
  EXPECT_TRUE(shown->findChild<QPlainTextEdit*>("MailText")->toPlainText().contains("Die Gurke"));
  shown->close();
}

// Insert asks for an interval and makes a topic of the selected mail, which the element
// window then shows; cancelled, it makes nothing. The mail stays in the mailbox, so that
// Import All then first says the lists no longer match the mailbox and loads them again,
// importing nothing the user did not see listed.
TEST(ImportMailDialog, InsertMakesATopicOfTheSelectedMailForTheElementWindowToShow) {
  test::TExchangeCollection c;
  const std::string box = UsersMailbox(c);
  TImportMailDlg dialog(c.db);
  dialog.show();
  dialog.OpenFolder(false, box);
  auto* senders = dialog.findChild<QListWidget*>("Senders");
  ASSERT_TRUE(senders != nullptr);
  ASSERT_EQ(senders->count(), 2);
  const std::int32_t before = c.db.GetElementCount();
  c.boxes.pickInterval = [](TIntervalPicker&) { return false; };
  ClickButton(dialog, "Import");
  EXPECT_EQ(c.db.GetElementCount(), before);
  EXPECT_EQ(dialog.LastImported(), 0);
  c.boxes.pickInterval = [](TIntervalPicker&) { return true; };
  ClickButton(dialog, "Import");
  ASSERT_EQ(c.db.GetElementCount(), before + 1);
  EXPECT_EQ(dialog.LastImported(), before + 1);
  EXPECT_EQ(c.db.GetElementType(before + 1), etTopic);
  EXPECT_EQ(senders->count(), 1);

  c.boxes.answers = {idYes, idNo};
  ClickButton(dialog, "ImportAll");
  EXPECT_EQ(c.boxes.LastText(), "Inbox mail count is different from the loaded mail count");
  EXPECT_EQ(c.db.GetElementCount(), before + 1);
  EXPECT_EQ(senders->count(), 2);
}

// Records which elements' children the contents window is asked to read again.
class TContentsRecorder final : public TDatabaseServices {
 public:
  std::string DescribeElement(TDatabase&, std::int32_t n) override { return "#" + std::to_string(n); }
  void RebuildContentsChildren(TDatabase&, std::int32_t n) override { rebuilt.push_back(n); }
  std::vector<std::int32_t> rebuilt;
};

// Each topic an import makes shows at once, while the dialog is still open: its node is in
// the contents window (its parent's children read again) and it is handed to the element
// window whole, titled; the dialog stays open for the next mail.
TEST(ImportMailDialog, EachTopicShowsAtOnceWithItsNodeInTheContents) {
  TContentsRecorder contents;
  test::TExchangeCollection c;
  c.db.InstallServices(&contents);
  const std::string box = UsersMailbox(c);
  TImportMailDlg dialog(c.db);
  struct TShown {
    std::int32_t element;
    std::string title;
    std::vector<std::int32_t> rebuilt;
  };
  std::vector<TShown> shown;
  dialog.showImported = [&](std::int32_t n) {
    shown.push_back({n, WideToUtf8(c.db.GetTitleText(n)), contents.rebuilt});
    EXPECT_TRUE(dialog.isVisible());
  };
  dialog.show();
  dialog.OpenFolder(false, box);
  const std::int32_t before = c.db.GetElementCount();
  const std::int32_t hook = CurrentCategoryHook(c.db);
  c.boxes.pickInterval = [](TIntervalPicker&) { return true; };
  ClickButton(dialog, "Import");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].element, before + 1);
  EXPECT_EQ(shown[0].title, "Ann (Brot)");
  EXPECT_EQ(shown[0].rebuilt, std::vector<std::int32_t>{hook});

  // Import All: the group's node under the root first, then each mail's under the group
  // (the first click loads the lists again: the inserted mail is still in the mailbox).
  ClickButton(dialog, "ImportAll");
  ASSERT_EQ(shown.size(), 1u);
  contents.rebuilt.clear();
  c.boxes.answers = {idYes, idNo};
  ClickButton(dialog, "ImportAll");
  const std::int32_t group = before + 2;
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[1].element, group + 1);
  EXPECT_EQ(shown[1].title, "Ann (Brot)");
  EXPECT_EQ(shown[1].rebuilt, (std::vector<std::int32_t>{1, group}));
  EXPECT_EQ(shown[2].element, group + 2);
  EXPECT_EQ(shown[2].title, "Bob (Gurke)");
  EXPECT_EQ(dialog.LastImported(), group + 2);
  dialog.close();
  c.db.InstallServices(nullptr);
}

// Records the elements the element data window is asked to show.
class TElementDataRecorder final : public TDatabaseServices {
 public:
  std::string DescribeElement(TDatabase&, std::int32_t n) override { return "#" + std::to_string(n); }
  void ShowElementData(TDatabase&, std::int32_t n) override { shown.push_back(n); }
  std::vector<std::int32_t> shown;
};

// The element window as far as the import sees it: the element it shows.
class TShownElement final : public TCommitServices {
 public:
  std::int32_t DisplayedElement() override { return displayed; }
  std::int32_t displayed = 1;
};

// Once Import All is through (its mails moved out or not), the element data window shows
// the element the element window now shows, as it stands after the whole import.
TEST(ImportMailDialog, ImportAllEndsWithTheElementDataWindowOnTheElementShown) {
  TElementDataRecorder data;
  TShownElement window;
  test::TExchangeCollection c;
  c.db.InstallServices(&data);
  TCommitServices* previous = InstallCommitServices(&window);
  const std::string box = UsersMailbox(c);
  TImportMailDlg dialog(c.db);
  dialog.showImported = [&](std::int32_t n) { window.displayed = n; };
  dialog.show();
  dialog.OpenFolder(false, box);
  for (const int archive : {idNo, idYes}) {
    SCOPED_TRACE(archive);
    data.shown.clear();
    c.boxes.answers = {idYes, archive};
    ClickButton(dialog, "ImportAll");
    ASSERT_GT(dialog.LastImported(), 0);
    EXPECT_EQ(window.displayed, dialog.LastImported());
    ASSERT_FALSE(data.shown.empty());
    EXPECT_EQ(data.shown.back(), dialog.LastImported());
  }
  // Asked and refused: nothing was imported, nothing to show anew.
  data.shown.clear();
  c.boxes.answers = {idNo};
  ClickButton(dialog, "ImportAll");
  EXPECT_TRUE(data.shown.empty());
  dialog.close();
  InstallCommitServices(previous);
  c.db.InstallServices(nullptr);
}

// "Pick Folder" offers a mailbox file (an mbox) as well as a mail folder.
TEST(ImportMailDialog, PickFolderOffersAMailboxFileAndAMailFolder) {
  test::TExchangeCollection c;
  test::TScriptedChooser chooser;
  const std::string box = UsersMailbox(c);
  TImportMailDlg dialog(c.db);
  dialog.show();
  auto* senders = dialog.findChild<QListWidget*>("Senders");
  auto* field = dialog.findChild<QLineEdit*>("ImportFolder");
  ASSERT_TRUE(senders && field);
  c.boxes.choices = {'F'};
  chooser.files = {box};
  ClickButton(dialog, "PickInbox");
  EXPECT_EQ(c.boxes.lastChoices.size(), 2u);
  EXPECT_EQ(field->text(), QString::fromStdString(box));
  EXPECT_EQ(senders->count(), 2);
  // A mail folder is picked as a folder.
  const std::string maildir = c.home.File("user/Maildir");
  std::filesystem::create_directories(maildir + "/new");
  test::WriteBytes(maildir + "/new/1.eml", "From: x@example.org\nSubject: one\n\nbody\n");
  c.boxes.choices = {'D'};
  chooser.folders = {maildir};
  ClickButton(dialog, "PickInbox");
  EXPECT_EQ(field->text(), QString::fromStdString(maildir));
  EXPECT_EQ(senders->count(), 1);
}

}  // namespace
}  // namespace qv
