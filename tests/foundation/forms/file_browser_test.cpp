// The program's file browser as a user drives it: the lists, the text preview and its
// limit, OK on a typed name, and the guard of the open collection's folders.
#include "foundation/forms/file_browser.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMediaPlayer>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "foundation/dates.h"
#include "foundation/forms/sound_output.h"
#include "foundation/message_boxes.h"
#include "platform/program_folder.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"
#include "support/tone_wav.h"

namespace qv {
namespace {

void Write(const std::string& path, std::size_t size) { std::ofstream(path) << std::string(size, 'a'); }

// A folder of the home with files of the sizes given.
void Folder(const test::TTempHome& home, const std::string& folder,
            std::initializer_list<std::pair<const char*, std::size_t>> files) {
  std::filesystem::create_directories(home.File(folder));
  for (const auto& [name, size] : files) Write(home.File(folder + "/" + name), size);
}

// Keys typed one by one, letters beyond ASCII too (QTest's own typing knows only ASCII).
void TypeKeys(QWidget* widget, const QString& text) {
  for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

void ClickOk(QDialog& browser) { QTest::mouseClick(browser.findChild<QPushButton*>("OK"), Qt::LeftButton); }

QStringList Rows(QListWidget* list) {
  QStringList rows;
  for (int k = 0; k < list->count(); ++k) rows << list->item(k)->text();
  return rows;
}

TEST(FileBrowser, ListsPreviewsAndChoosesATypedName) {
  test::TTempHome home;
  test::TRecordingBoxes boxes;
  std::filesystem::create_directories(home.File("docs/inner"));
  Write(home.File("docs/small.txt"), 10);
  Write(home.File("docs/big.txt"), 80000);
  Write(home.File("docs/song.mp3"), 10);
  TFileRequest request{home.File("docs"), "*.txt", fkText, true, false, ""};
  TFileBrowser browser(nullptr, request);
  auto* files = browser.findChild<QListWidget*>("FileBox");
  auto* folders = browser.findChild<QListWidget*>("DirBox");
  auto* preview = browser.findChild<QTextEdit*>("RichEdit1");
  auto* name = browser.findChild<QLineEdit*>("FileNameEdit");
  ASSERT_TRUE(files && folders && preview && name);
  EXPECT_EQ(Rows(files), (QStringList{"big.txt", "small.txt"}));  // the filter's masks only
  EXPECT_EQ(Rows(folders), (QStringList{"..", "inner"}));
  // The first file is highlighted and previewed: above the limit, the warning.
  EXPECT_TRUE(preview->toPlainText().startsWith("Warning! File too large to preview!")) << preview->toPlainText().toStdString();
  // F5 (the pop-up menu's Preview) loads it whole.
  auto* full = browser.findChild<QAction*>("MIPreview");
  ASSERT_TRUE(full);
  EXPECT_EQ(full->shortcut(), QKeySequence(Qt::Key_F5));
  full->trigger();
  EXPECT_EQ(preview->toPlainText().size(), 80000);
  files->setCurrentRow(1);
  EXPECT_EQ(preview->toPlainText(), QString(10, 'a'));
  // OK on a typed name without its extension: the existing file with the caller's.
  name->setText("small");
  ClickOk(browser);
  EXPECT_EQ(browser.result(), QDialog::Accepted);
  EXPECT_EQ(browser.ResultName(), home.File("docs/small.txt"));
}

// A previewed sound plays whether the machine has a sound device or not: its player is
// given an audio output only on a device that is present (an output with no device under
// it brings the program down when it plays). Either way the play ends when the sound's
// time is up (a silent one on a clock of the sound's length) and Play plays it again.
TEST(FileBrowser, ASoundPreviewPlaysWithOrWithoutASoundDevice) {
  test::TTempHome home;
  test::TRecordingBoxes boxes;
  std::filesystem::create_directories(home.File("sounds"));
  std::ofstream(home.File("sounds/tone.wav"), std::ios::binary) << test::ToneWav();
  TFileRequest request{home.File("sounds"), "*.wav", fkSound, true, false, ""};
  TFileBrowser browser(nullptr, request);
  QMediaPlayer* player = browser.Player();
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->audioOutput() != nullptr, !PresentSoundDevice().isNull());
  auto* play = browser.findChild<QPushButton*>("PlayBtn");
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "previewed" : "played again");
    ASSERT_TRUE(QTest::qWaitFor([player] { return player->playbackState() == QMediaPlayer::PlayingState; }, 5000));
    QElapsedTimer run;
    run.start();
    EXPECT_FALSE(play->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([player] { return player->playbackState() == QMediaPlayer::StoppedState; }, 10000));
    EXPECT_GE(run.elapsed(), 700);  // the one-second tone, not cut short
    EXPECT_TRUE(QTest::qWaitFor([play] { return play->isEnabled(); }, 1000));
    QTest::mouseClick(play, Qt::LeftButton);
  }
  EXPECT_TRUE(boxes.shown.empty()) << ::testing::PrintToString(boxes.Texts());
}

TEST(FileBrowser, AMaskOrAFolderKeepsTheBrowserOpen) {
  test::TTempHome home;
  test::TRecordingBoxes boxes;
  std::filesystem::create_directories(home.File("a/b"));
  Write(home.File("a/b/x.mp3"), 5);
  TFileRequest request{home.File("a"), "", fkBinary, true, false, ""};
  TFileBrowser browser(nullptr, request);
  auto* name = browser.findChild<QLineEdit*>("FileNameEdit");
  auto* files = browser.findChild<QListWidget*>("FileBox");
  name->setText("b");
  ClickOk(browser);
  EXPECT_NE(browser.result(), QDialog::Accepted);
  EXPECT_EQ(browser.CurrentFolder(), home.File("a/b"));
  EXPECT_EQ(Rows(files), QStringList{"x.mp3"});
  name->setText("*.txt");
  ClickOk(browser);
  EXPECT_EQ(files->count(), 0);
  name->setText("..");
  ClickOk(browser);
  EXPECT_EQ(browser.CurrentFolder(), home.File("a"));
}

// Enter on a folder clicked in the folder list opens it and the browser stays open:
// nothing is chosen unseen, neither the file highlighted before nor the folder's first.
TEST(FileBrowser, EnterInTheFolderListOpensTheFolderAndTheBrowserStaysOpen) {
  test::TTempHome home;
  test::TRecordingBoxes boxes;
  Folder(home, "top", {{"first.txt", 5}, {"first.Kno", 5}});
  Folder(home, "top/inner", {{"a.txt", 5}, {"study.Kno", 5}});
  for (const TFileKind kind : {fkText, fkCollection}) {
    SCOPED_TRACE(FileKindTitle(kind));
    TFileBrowser browser(nullptr, TFileRequest{home.File("top"), "", kind, true, false, ""});
    browser.show();
    browser.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&browser));
    auto* folders = browser.findChild<QListWidget*>("DirBox");
    ASSERT_EQ(Rows(folders), (QStringList{"..", "inner"}));
    QTest::mouseClick(folders->viewport(), Qt::LeftButton, {}, folders->visualItemRect(folders->item(1)).center());
    ASSERT_TRUE(folders->hasFocus());
    QTest::keyClick(folders, Qt::Key_Return);
    EXPECT_TRUE(browser.isVisible());
    EXPECT_NE(browser.result(), QDialog::Accepted);
    EXPECT_EQ(browser.ResultName(), "");
    EXPECT_EQ(browser.CurrentFolder(), home.File("top/inner"));
  }
}

// A mask the kind's filter leaves out ("*.flt" among the text files) waits in the name box;
// the filter box holds the kind's own filter alone, and Enter on the mask lists its files.
TEST(FileBrowser, AMaskTheKindsFilterLeavesOutWaitsInTheNameBox) {
  test::TTempHome home;
  test::TRecordingBoxes boxes;
  std::filesystem::create_directories(home.File("filters"));
  Write(home.File("filters/tidy.flt"), 5);
  Write(home.File("filters/notes.txt"), 5);
  TFileRequest request{home.File("filters"), "*.flt", fkText, true, false, ""};
  TFileBrowser browser(nullptr, request);
  browser.show();
  EXPECT_EQ(browser.windowTitle(), "Text files");
  auto* filters = browser.findChild<QComboBox*>("FilterBox");
  auto* files = browser.findChild<QListWidget*>("FileBox");
  auto* name = browser.findChild<QLineEdit*>("FileNameEdit");
  ASSERT_TRUE(filters && files && name);
  QStringList shown;
  for (int i = 0; i < filters->count(); ++i) shown << filters->itemText(i);
  EXPECT_EQ(shown, QStringList{"Text files (*.txt; *.htm; *.html; *.xml; *.rtf)"});
  EXPECT_EQ(Rows(files), QStringList{"notes.txt"});
  EXPECT_EQ(name->text(), "*.flt");
  name->setFocus();
  QTest::keyClick(name, Qt::Key_Return);
  EXPECT_EQ(Rows(files), QStringList{"tidy.flt"});
  EXPECT_NE(browser.result(), QDialog::Accepted);
}

TEST(FileBrowser, TheOpenCollectionsFoldersAreNotDeleted) {
  test::TTempHome home;
  test::TRecordingBoxes boxes;
  std::filesystem::create_directories(home.File("systems/study/info"));
  FileBrowserCollections().openCollectionFolder = [&] { return home.File("systems/study"); };
  TFileRequest request{home.File("systems"), "", fkCollection, true, false, ""};
  TFileBrowser browser(nullptr, request);
  auto* folders = browser.findChild<QListWidget*>("DirBox");
  ASSERT_EQ(Rows(folders), (QStringList{"..", "study"}));
  folders->setCurrentRow(1);
  browser.DeleteHighlightedFolder();
  FileBrowserCollections().openCollectionFolder = nullptr;
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text.rfind("Cannot delete directories of the current collection", 0), 0u);
  EXPECT_TRUE(std::filesystem::is_directory(home.File("systems/study/info")));
}

// A picture chosen by typing its path: the browser shows the folder it is in (a name
// beyond ASCII as it is), and a path typed while the file list has the keys goes into
// the name box, where Enter takes it.
TEST(FileBrowser, ShowsItsFolderAndTakesAPathTypedAnywhere) {
  test::TTempHome home;
  test::TRecordingBoxes boxes;
  std::filesystem::create_directories(home.File("Bilder \u00fcbung"));
  std::filesystem::create_directories(home.File("other"));
  Write(home.File("Bilder \u00fcbung/first.png"), 10);
  Write(home.File("other/\u0141\u00f3d\u017a.png"), 10);
  TFileRequest request{home.File("Bilder \u00fcbung"), "", fkGraphic, true, false, ""};
  TFileBrowser browser(nullptr, request);
  browser.show();  // Enter reaches only a shown default button
  auto* folder = browser.findChild<QLabel*>("FolderLabel");
  auto* files = browser.findChild<QListWidget*>("FileBox");
  auto* name = browser.findChild<QLineEdit*>("FileNameEdit");
  ASSERT_TRUE(folder && files && name);
  EXPECT_EQ(folder->text(), QString::fromUtf8(home.File("Bilder \u00fcbung").c_str()));
  EXPECT_EQ(Rows(files), QStringList{"first.png"});
  const QString typed = QString::fromUtf8(home.File("other/\u0141\u00f3d\u017a.png").c_str());
  TypeKeys(files, typed);
  EXPECT_EQ(name->text(), typed);
  QTest::keyClick(name, Qt::Key_Return);
  EXPECT_EQ(browser.result(), QDialog::Accepted);
  EXPECT_EQ(browser.ResultName(), home.File("other/\u0141\u00f3d\u017a.png"));
}

// Choosing a collection: a pattern that leaves no file clears the collection's summary
// from the pane, and going up a folder puts the starting pattern back in the name box.
TEST(FileBrowser, APatternThatEmptiesTheListClearsThePreviewAndAFolderChangeRestoresTheMask) {
  test::TTempHome home;
  test::TRecordingBoxes boxes;
  std::filesystem::create_directories(home.File("systems"));
  Write(home.File("systems/study.Kno"), 10);
  FileBrowserCollections().preview = [](const std::string&, QTextEdit* box) {
    box->setPlainText("Collection summary");
    return true;
  };
  TFileRequest request{home.File("systems"), "*.kno", fkCollection, true, false, ""};
  TFileBrowser browser(nullptr, request);
  auto* files = browser.findChild<QListWidget*>("FileBox");
  auto* preview = browser.findChild<QTextEdit*>("RichEdit1");
  auto* name = browser.findChild<QLineEdit*>("FileNameEdit");
  ASSERT_TRUE(files && preview && name);
  EXPECT_FALSE(preview->isHidden());
  EXPECT_EQ(preview->toPlainText(), "Collection summary");
  EXPECT_EQ(name->text(), "*.kno");
  name->setText("*.css");
  ClickOk(browser);
  FileBrowserCollections().preview = nullptr;
  EXPECT_EQ(files->count(), 0);
  EXPECT_TRUE(preview->isHidden());
  EXPECT_EQ(browser.CurrentFile(), "");
  EXPECT_EQ(name->text(), "*.css");
  name->setText("..");
  ClickOk(browser);
  EXPECT_EQ(browser.CurrentFolder(), home.Path().string());
  EXPECT_EQ(name->text(), "*.kno");
  EXPECT_NE(browser.result(), QDialog::Accepted);
}

// Started without a name, the browser names the current file; what was typed for one
// folder goes when another folder is entered, even one without files.
TEST(FileBrowser, AFolderChangeTakesAwayWhatWasTypedWhenTheBrowserStartedWithoutAName) {
  test::TTempHome home;
  test::TRecordingBoxes boxes;
  Folder(home, "texts", {{"a.txt", 10}});
  std::filesystem::create_directories(home.File("texts/empty"));
  TFileRequest request{home.File("texts"), "", fkText, true, false, ""};
  TFileBrowser browser(nullptr, request);
  auto* name = browser.findChild<QLineEdit*>("FileNameEdit");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->text(), "a.txt");
  name->setText("empty");
  ClickOk(browser);
  EXPECT_EQ(browser.CurrentFolder(), home.File("texts/empty"));
  EXPECT_EQ(name->text(), "");
  EXPECT_NE(browser.result(), QDialog::Accepted);
}

// The status bar names the file with every letter; going into a folder without files
// leaves no file of the folder before named there.
TEST(FileBrowser, AFolderWithoutFilesNamesNoFileInTheStatusBar) {
  test::TTempHome home;
  test::TRecordingBoxes boxes;
  std::filesystem::create_directories(home.File("docs/empty"));
  Write(home.File("docs/\xC3\x9Cn\xC3\xAF" "code.txt"), 5);
  TFileBrowser browser(nullptr, TFileRequest{home.File("docs"), "*.txt", fkText, true, false, ""});
  auto* status = browser.findChild<QLabel*>("StatusBar");
  auto* name = browser.findChild<QLineEdit*>("FileNameEdit");
  ASSERT_TRUE(status && name);
  EXPECT_TRUE(status->text().startsWith(QString::fromUtf8(" \xC3\x9Cn\xC3\xAF" "code.txt, ")))
      << status->text().toStdString();
  name->setText("empty");
  ClickOk(browser);
  EXPECT_EQ(browser.CurrentFolder(), home.File("docs/empty"));
  EXPECT_EQ(status->text(), "");
}

// Several files at once (a registry's Add): a full path typed into the name box chooses
// that file in its own folder, not what was highlighted in the folder shown; a file
// highlighted with the mouse gets its name in the name box even when its preview fails
// (the failure's message box takes the mouse button's release).
TEST(FileBrowser, SeveralFilesTakeATypedPathInItsFolderAndNameAFileWhosePreviewFails) {
  test::TTempHome home;
  test::TRecordingBoxes boxes;
  std::filesystem::create_directories(home.File("collection"));
  std::filesystem::create_directories(home.File("pictures"));
  Write(home.File("collection/collection.ini"), 10);
  Write(home.File("collection/damaged.png"), 10);
  Write(home.File("pictures/another.txt"), 10);
  Write(home.File("pictures/wanted.txt"), 10);
  TFileRequest request{home.File("collection"), "", fkBinary, true, true, ""};
  TFileBrowser browser(nullptr, request);
  browser.show();
  auto* files = browser.findChild<QListWidget*>("FileBox");
  auto* name = browser.findChild<QLineEdit*>("FileNameEdit");
  ASSERT_TRUE(files && name);
  ASSERT_EQ(Rows(files), (QStringList{"collection.ini", "damaged.png"}));
  QTest::mousePress(files->viewport(), Qt::LeftButton, {}, files->visualItemRect(files->item(1)).center());
  EXPECT_EQ(files->currentRow(), 1);
  EXPECT_EQ(boxes.shown.size(), 1u);  // "Could not load file"
  EXPECT_EQ(name->text(), "damaged.png");
  name->setText(QString::fromStdString(home.File("pictures/wanted.txt")));
  ClickOk(browser);
  EXPECT_EQ(browser.result(), QDialog::Accepted);
  EXPECT_EQ(browser.ResultList(), std::vector<std::string>{home.File("pictures/wanted.txt")});
  EXPECT_EQ(browser.ResultName(), home.File("pictures/wanted.txt"));
}

// Where the user left the browser is where it opens next time, over the caller's place.
TEST(FileBrowser, KeepsItsPlacementFromOneChoiceToTheNext) {
  test::TTempHome home;
  test::TRecordingBoxes boxes;
  std::filesystem::create_directories(ProgramBinFolder());
  const QRect left(30, 20, 600, 500);
  {
    TFileBrowser browser(nullptr, TFileRequest{home.File(""), "", fkText, true, false, ""});
    browser.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&browser));
    browser.setGeometry(left);
    browser.reject();
  }
  TFileBrowser browser(nullptr, TFileRequest{home.File(""), "", fkText, true, false, ""});
  browser.move(150, 60);  // the caller's alignment
  browser.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&browser));
  EXPECT_EQ(browser.geometry(), left);
}

// A rich text file shows its text formatted, not its codes.
TEST(FileBrowser, PreviewsARichTextFileFormatted) {
  test::TTempHome home;
  test::TRecordingBoxes boxes;
  std::filesystem::create_directories(home.File("docs"));
  std::ofstream(home.File("docs/doc.rtf")) << R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}\f0 Plain \b bold\b0  end\par})";
  TFileBrowser browser(nullptr, TFileRequest{home.File("docs"), "*.rtf", fkText, true, false, ""});
  auto* preview = browser.findChild<QTextEdit*>("RichEdit1");
  ASSERT_TRUE(preview);
  EXPECT_EQ(preview->toPlainText(), "Plain bold end");
  QTextCursor at(preview->document());
  at.setPosition(8);  // within "bold"
  EXPECT_EQ(at.charFormat().fontWeight(), QFont::Bold);
}

// A stretched picture fills the pane as the window shows it and as the pane grows; without
// Stretch it keeps its own size.
TEST(FileBrowser, AStretchedPictureFollowsThePanesSize) {
  test::TTempHome home;
  test::TRecordingBoxes boxes;
  std::filesystem::create_directories(home.File("pics"));
  QImage small(40, 20, QImage::Format_RGB32);
  small.fill(Qt::red);
  ASSERT_TRUE(small.save(QString::fromStdString(home.File("pics/a.png"))));
  TFileBrowser browser(nullptr, TFileRequest{home.File("pics"), "", fkGraphic, true, false, ""});
  auto* image = browser.findChild<QLabel*>("Image1");
  ASSERT_TRUE(image);
  const QWidget* pane = image->parentWidget();
  // Within 95% of the pane, the width or the height meeting it, the proportions kept.
  const auto fitsThePane = [&] {
    const QSize shown = image->pixmap().size();
    const QSize room = pane->size() * 0.95;
    EXPECT_NEAR(shown.width(), 2 * shown.height(), 2);
    EXPECT_TRUE(shown.width() <= room.width() && shown.height() <= room.height());
    EXPECT_TRUE(shown.width() >= room.width() - 2 || shown.height() >= room.height() - 2)
        << shown.width() << "x" << shown.height() << " in " << room.width() << "x" << room.height();
  };
  browser.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&browser));
  QApplication::processEvents();
  ASSERT_GT(pane->width(), 100);
  fitsThePane();
  browser.resize(browser.width() + 200, browser.height() + 100);
  QApplication::processEvents();
  fitsThePane();
  browser.findChild<QCheckBox*>("StretchChk")->setChecked(false);
  EXPECT_EQ(image->pixmap().size(), QSize(40, 20));
}

// Files are selected several at a time in every mode, and deleted together.
TEST(FileBrowser, SeveralFilesAreSelectedAndDeletedInASingleChoice) {
  test::TTempHome home;
  test::TRecordingBoxes boxes;
  Folder(home, "docs", {{"a.txt", 5}, {"b.txt", 5}, {"c.txt", 5}});
  TFileBrowser browser(nullptr, TFileRequest{home.File("docs"), "*.txt", fkText, true, false, ""});
  browser.show();
  auto* files = browser.findChild<QListWidget*>("FileBox");
  ASSERT_TRUE(files);
  const auto click = [files](int row, Qt::KeyboardModifiers keys) {
    QTest::mouseClick(files->viewport(), Qt::LeftButton, keys, files->visualItemRect(files->item(row)).center());
  };
  click(0, Qt::NoModifier);
  click(2, Qt::ControlModifier);
  EXPECT_EQ(files->selectedItems().size(), 2);
  boxes.answers = {idYes};
  files->setFocus();
  QTest::keyClick(files, Qt::Key_Delete);
  ASSERT_FALSE(boxes.shown.empty());
  EXPECT_EQ(boxes.shown.front().text, "Delete 2 selected files?");
  EXPECT_EQ(Rows(files), QStringList{"b.txt"});
}

// Delete on one file asks about it by its path; Enter (No is the default) keeps the file
// and its row, Yes deletes it and the row below takes its place.
TEST(FileBrowser, DeletingOneFileAsksByItsPathAndKeepsThePositionInTheList) {
  test::TTempHome home;
  test::TRecordingBoxes boxes;
  Folder(home, "docs", {{"a.txt", 5}, {"b.txt", 5}, {"c.txt", 5}});
  TFileBrowser browser(nullptr, TFileRequest{home.File("docs"), "*.txt", fkText, true, false, ""});
  browser.show();
  auto* files = browser.findChild<QListWidget*>("FileBox");
  ASSERT_TRUE(files);
  files->setFocus();
  files->setCurrentRow(1);
  boxes.answers = {idNo, test::TRecordingBoxes::kEnter};
  QTest::keyClick(files, Qt::Key_Delete);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, "Delete file:\r\n" + home.File("docs/b.txt"));
  EXPECT_EQ(boxes.shown[0].kind, "MsgDialogYesNo");  // a plain Yes/No question, Yes its default
  EXPECT_EQ(Rows(files), (QStringList{"a.txt", "b.txt", "c.txt"}));
  QTest::keyClick(files, Qt::Key_Delete);
  EXPECT_EQ(Rows(files), (QStringList{"a.txt", "c.txt"}));
  EXPECT_FALSE(std::filesystem::exists(home.File("docs/b.txt")));
  EXPECT_EQ(files->currentRow(), 1);
  EXPECT_EQ(browser.CurrentFile(), home.File("docs/c.txt"));
}

// F6 renames the list's file in its folder, but never onto another file, and only while the
// list has the keyboard.
TEST(FileBrowser, RenamingKeepsOtherFilesAndActsOnlyFromTheFileList) {
  test::TTempHome home;
  test::TRecordingBoxes boxes;
  Folder(home, "docs", {{"a.txt", 5}, {"b.txt", 7}});
  TFileBrowser browser(nullptr, TFileRequest{home.File("docs"), "*.txt", fkText, false, false, ""});
  browser.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&browser));
  auto* files = browser.findChild<QListWidget*>("FileBox");
  auto* name = browser.findChild<QLineEdit*>("FileNameEdit");
  ASSERT_TRUE(files && name);
  name->setFocus();
  boxes.inputs = {"c.txt"};
  QTest::keyClick(name, Qt::Key_F6);
  EXPECT_TRUE(boxes.proposals.empty());
  files->setFocus();
  files->setCurrentRow(0);
  boxes.inputs = {"b.txt"};
  QTest::keyClick(files, Qt::Key_F6);
  ASSERT_EQ(boxes.proposals, std::vector<std::string>{"a.txt"});
  EXPECT_EQ(boxes.LastText(), "Cannot rename to: " + home.File("docs/b.txt"));
  EXPECT_EQ(std::filesystem::file_size(home.File("docs/b.txt")), 7u);
  EXPECT_TRUE(std::filesystem::exists(home.File("docs/a.txt")));
  boxes.inputs = {"c.txt"};
  QTest::keyClick(files, Qt::Key_F6);
  EXPECT_EQ(Rows(files), (QStringList{"b.txt", "c.txt"}));
  EXPECT_EQ(std::filesystem::file_size(home.File("docs/c.txt")), 5u);
}

// In a choice of several files the status bar names the file while one is selected and
// counts the selection's files and bytes while more are.
TEST(FileBrowser, TheStatusBarCountsASelectionOfSeveralFiles) {
  test::TTempHome home;
  test::TRecordingBoxes boxes;
  Folder(home, "docs", {{"a.txt", 100}, {"b.txt", 200}});
  TFileBrowser browser(nullptr, TFileRequest{home.File("docs"), "*.txt", fkText, true, true, ""});
  browser.show();
  // The list takes the keyboard from the clicks, as in an active window.
  browser.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&browser));
  auto* files = browser.findChild<QListWidget*>("FileBox");
  auto* status = browser.findChild<QLabel*>("StatusBar");
  ASSERT_TRUE(files && status);
  EXPECT_TRUE(status->text().startsWith(" a.txt, ")) << status->text().toStdString();
  const auto click = [files](int row, Qt::KeyboardModifiers keys) {
    QTest::mouseClick(files->viewport(), Qt::LeftButton, keys, files->visualItemRect(files->item(row)).center());
  };
  click(0, Qt::NoModifier);
  EXPECT_TRUE(status->text().startsWith(" a.txt, ")) << status->text().toStdString();
  click(1, Qt::ControlModifier);
  EXPECT_EQ(files->selectedItems().size(), 2);
  EXPECT_EQ(status->text().toStdString(), " Selected: 2 files, " + FormatByteSize(300));
  EXPECT_EQ(browser.windowTitle(), "Import 2 selected files");
}

// The parts shown and the lists' widths follow the window's size.
TEST(FileBrowser, SmallSizesDropTheStatusBarAndTheOptionsAndTheFileListKeepsItsShare) {
  test::TTempHome home;
  test::TRecordingBoxes boxes;
  std::filesystem::create_directories(home.File("docs"));
  Write(home.File("docs/a.txt"), 5);
  TFileBrowser browser(nullptr, TFileRequest{home.File("docs"), "*.txt", fkText, true, false, ""});
  browser.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&browser));
  struct Case {
    int width, height;
    bool status, options, bottom;
    int files;  // the file list's width
  };
  for (const Case& c : {Case{782, 560, true, true, true, 274}, Case{600, 330, false, false, true, 240},
                        Case{700, 380, false, true, true, 245}, Case{600, 210, false, false, false, 240}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    browser.resize(c.width, c.height);
    QApplication::processEvents();
    EXPECT_EQ(browser.findChild<QWidget*>("StatusBar")->isVisible(), c.status);
    EXPECT_EQ(browser.findChild<QWidget*>("OptionPanel")->isVisible(), c.options);
    EXPECT_EQ(browser.findChild<QWidget*>("BottomPanel")->isVisible(), c.bottom);
    EXPECT_NEAR(browser.findChild<QWidget*>("FileBox")->width(), c.files, 2);
  }
}

// A browser of a folder that holds one sound, shown at 782 x 560.
struct TSoundBrowser {
  TSoundBrowser() {
    std::filesystem::create_directories(home.File("sounds"));
    std::ofstream(home.File("sounds/tone.wav"), std::ios::binary) << test::ToneWav();
    browser = std::make_unique<TFileBrowser>(nullptr,
                                             TFileRequest{home.File("sounds"), "*.wav", fkSound, true, false, ""});
    browser->resize(782, 560);
    browser->show();
  }
  test::TTempHome home;
  test::TRecordingBoxes boxes;
  std::unique_ptr<TFileBrowser> browser;
};

// A sound that plays keeps the lists at their shares of the width (the player's controls
// give way in the pane), and the option row and the folder line come back with the first
// resize that makes room for them.
TEST(FileBrowser, TheListsKeepTheirWidthsWhileASoundPlaysAndHiddenRowsComeBackAtOnce) {
  TSoundBrowser sound;
  TFileBrowser& browser = *sound.browser;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&browser));
  auto* panel = browser.findChild<QWidget*>("MediaPanel");
  ASSERT_TRUE(QTest::qWaitFor([panel] { return panel->isVisible(); }, 5000));
  QApplication::processEvents();
  EXPECT_NEAR(browser.findChild<QWidget*>("DirBox")->width(), 242, 2);
  EXPECT_NEAR(browser.findChild<QWidget*>("FileBox")->width(), 274, 2);
  browser.resize(600, 290);
  QApplication::processEvents();
  browser.resize(600, 500);
  QApplication::processEvents();
  auto* splitter = browser.findChild<QSplitter*>();
  for (const char* name : {"OptionPanel", "FolderLabel"}) {
    SCOPED_TRACE(name);
    auto* row = browser.findChild<QWidget*>(name);
    EXPECT_TRUE(row->isVisible());
    EXPECT_GT(row->height(), 5);
    EXPECT_LE(row->geometry().bottom(), splitter->geometry().top());
  }
}

// The status bar by the kind of file: a collection leaves it as it was (its preview tells
// about it), a picture adds its size, also one the picture checks refuse (0x0 then, after
// the offer to open it in the desktop's program).
TEST(FileBrowser, TheStatusBarFollowsTheKindOfFile) {
  test::TTempHome home;
  test::TRecordingBoxes boxes;
  Folder(home, "docs", {{"a.kno", 5}, {"b.tif", 20}, {"c.txt", 5}});
  QImage picture(600, 300, QImage::Format_RGB32);
  picture.fill(Qt::blue);
  ASSERT_TRUE(picture.save(QString::fromStdString(home.File("docs/d.png"))));
  TFileBrowser browser(nullptr, TFileRequest{home.File("docs"), "*.*", fkBinary, true, false, ""});
  auto* files = browser.findChild<QListWidget*>("FileBox");
  auto* status = browser.findChild<QLabel*>("StatusBar");
  ASSERT_TRUE(files && status);
  ASSERT_EQ(browser.CurrentFile(), home.File("docs/a.kno"));
  EXPECT_EQ(status->text(), "");
  files->setCurrentRow(2);
  const QString text = status->text();
  EXPECT_TRUE(text.startsWith(" c.txt, ")) << text.toStdString();
  files->setCurrentRow(0);
  EXPECT_EQ(status->text(), text);
  files->setCurrentRow(1);
  EXPECT_EQ(boxes.LastText(), "Invalid image file: " + home.File("docs/b.tif") + "\r\nDo you want to preview?");
  EXPECT_TRUE(status->text().startsWith(" b.tif, ") && status->text().endsWith(", 0x0")) << status->text().toStdString();
  // While the offer for the refused picture waits, the status already names that file,
  // not the size of the picture highlighted before it.
  files->setCurrentRow(3);
  EXPECT_TRUE(status->text().startsWith(" d.png, ") && status->text().endsWith(", 600x300")) << status->text().toStdString();
  QString asked;
  boxes.onQuestion = [&] { asked = status->text(); };
  files->setCurrentRow(1);
  EXPECT_TRUE(asked.startsWith(" b.tif, ") && asked.endsWith(", 0x0")) << asked.toStdString();
}

// The player's controls sit at the preview pane's foot at their own height; without the
// preview its pane goes and the two lists share the width, 0.4 and 0.6.
TEST(FileBrowser, ThePlayerSitsAtThePanesFootAndTheListsTakeTheWidthWithoutThePreview) {
  TSoundBrowser sound;
  TFileBrowser& browser = *sound.browser;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&browser));
  auto* panel = browser.findChild<QWidget*>("MediaPanel");
  auto* pane = browser.findChild<QWidget*>("ScrollBox1");
  ASSERT_TRUE(panel && pane);
  ASSERT_TRUE(QTest::qWaitFor([panel] { return panel->isVisible(); }, 5000));
  QApplication::processEvents();
  EXPECT_EQ(panel->height(), panel->sizeHint().height());
  EXPECT_EQ(panel->geometry().bottom(), pane->height() - 1);
  browser.findChild<QCheckBox*>("PreviewBox")->setChecked(false);
  QApplication::processEvents();
  const int folders = browser.findChild<QWidget*>("DirBox")->width();
  const int files = browser.findChild<QWidget*>("FileBox")->width();
  EXPECT_FALSE(pane->isVisible());
  EXPECT_NEAR(folders, 0.4 * (folders + files), 2);
  auto* splitter = browser.findChild<QSplitter*>();
  EXPECT_GE(folders + files + splitter->handleWidth(), splitter->width() - 1);
}

// A preview that fails while the button is held shows its box, which takes the release:
// back in the browser, the press's highlighted hint gives way to the plain status bar.
TEST(FileBrowser, AFailedPreviewDuringAPressLeavesThePlainStatusBar) {
  test::TTempHome home;
  test::TRecordingBoxes boxes;
  Folder(home, "docs", {{"a.txt", 5}, {"b.jpg", 5}});
  TFileBrowser browser(nullptr, TFileRequest{home.File("docs"), "*.*", fkBinary, true, false, ""});
  browser.show();
  browser.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&browser));
  auto* files = browser.findChild<QListWidget*>("FileBox");
  auto* status = browser.findChild<QLabel*>("StatusBar");
  QTest::mousePress(files->viewport(), Qt::LeftButton, {}, files->visualItemRect(files->item(1)).center());
  ASSERT_FALSE(boxes.shown.empty());
  QWidget box;
  box.show();
  box.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
  QTest::mouseRelease(&box, Qt::LeftButton);
  box.hide();
  browser.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&browser));
  EXPECT_EQ(status->palette().color(QPalette::Window), browser.palette().color(QPalette::Button));
  EXPECT_TRUE(status->text().startsWith(" b.jpg, ")) << status->text().toStdString();
}

// A press shows what the control does in the status bar; the release brings the file back.
TEST(FileBrowser, PressesShowTheirHintsInTheStatusBar) {
  test::TTempHome home;
  test::TRecordingBoxes boxes;
  std::filesystem::create_directories(home.File("docs"));
  Write(home.File("docs/a.txt"), 5);
  TFileBrowser browser(nullptr, TFileRequest{home.File("docs"), "*.txt", fkText, true, false, ""});
  browser.show();
  auto* files = browser.findChild<QListWidget*>("FileBox");
  auto* status = browser.findChild<QLabel*>("StatusBar");
  const QPoint row = files->visualItemRect(files->item(0)).center();
  QTest::mousePress(files->viewport(), Qt::LeftButton, {}, row);
  EXPECT_EQ(status->text(), " Right mouse button opens a popup menu...");
  QTest::mouseRelease(files->viewport(), Qt::LeftButton, {}, row);
  EXPECT_TRUE(status->text().startsWith(" a.txt, ")) << status->text().toStdString();
  QTest::mousePress(browser.findChild<QPushButton*>("OK"), Qt::LeftButton);
  EXPECT_EQ(status->text(), " Accept file(s) and exit.");
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// Esc closes the browser as Cancel does, whichever of its controls has the keyboard, and
// chooses nothing.
TEST(FileBrowser, EscClosesTheBrowserFromEveryControl) {
  test::TTempHome home;
  test::TRecordingBoxes boxes;
  std::filesystem::create_directories(home.File("pictures"));
  Write(home.File("pictures/a.txt"), 10);
  for (const char* control : std::initializer_list<const char*>{"FileBox", "DirBox", "FileNameEdit", "RichEdit1", nullptr}) {
    SCOPED_TRACE(control ? control : "the browser");
    TFileRequest request{home.File("pictures"), "*.*", fkText, true, false, ""};
    TFileBrowser browser(nullptr, request);
    browser.show();
    QWidget* target = control ? browser.findChild<QWidget*>(control) : &browser;
    ASSERT_NE(target, nullptr);
    target->setFocus();
    QTest::keyClick(target, Qt::Key_Escape);
    EXPECT_FALSE(browser.isVisible());
    EXPECT_EQ(browser.result(), QDialog::Rejected);
  }
}

TEST(FileBrowser, OpensWithItsRightAndBottomEdgesOnTheElementWindows) {
  test::TTempHome home;
  test::TRecordingBoxes boxes;
  QWidget elementWindow;
  elementWindow.setGeometry(10, 5, 785, 595);  // within the screen of the window tests
  elementWindow.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&elementWindow));
  TFileBrowserChooser chooser(nullptr);
  chooser.alignTo = [&elementWindow]() -> QWidget* { return &elementWindow; };
  QRect shownAt;
  // The browser runs modally: it is read and closed from within its own loop.
  QTimer probe;
  probe.setInterval(10);
  QObject::connect(&probe, &QTimer::timeout, [&] {
    TFileBrowser* browser = TFileBrowser::Instance();
    if (!browser || !browser->isVisible()) return;
    probe.stop();
    shownAt = browser->frameGeometry();
    browser->reject();
  });
  probe.start();
  EXPECT_EQ(chooser.ChooseFile(TFileRequest{home.File(""), "", fkText, true, false, ""}, nullptr), "");
  const QRect reference = elementWindow.frameGeometry();
  EXPECT_EQ(shownAt.right(), reference.right());
  EXPECT_EQ(shownAt.bottom(), reference.bottom());
}

}  // namespace
}  // namespace qv
