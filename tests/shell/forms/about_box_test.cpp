// The about box with a picture of the user's choice, and the question of the day.
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QTimer>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QtTest/QtTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "browsing/forms/contents_window.h"
#include "collection/collection_options.h"
#include "collection/database.h"
#include "element_window/forms/element_window_form.h"
#include "foundation/access_mode.h"
#include "foundation/file_ops.h"
#include "foundation/image_files.h"
#include "foundation/message_boxes.h"
#include "foundation/settings.h"
#include "platform/ini_file.h"
#include "shell/forms/program_services.h"
#include "shell/question_of_the_day.h"
#include "statistics/forms/stats_form.h"
#include "shell/forms/help_windows.h"
#include "support/recording_boxes.h"
#include "support/scripted_chooser.h"
#include "support/temp_home.h"

namespace qv {
namespace {

// Choose picture with a picture nearly as large as the screen: the box, its bottom row
// with it, stays on the screen, centred, and shows the picture scaled down whole.
TEST(AboutBox, ALargePictureKeepsTheBoxAndItsBottomRowOnTheScreen) {
  test::TTempHome home;
  test::TRecordingBoxes boxes;
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  QImage large(area.width() * 7 / 10, area.height() * 19 / 20, QImage::Format_RGB32);
  large.fill(Qt::darkCyan);
  const std::string file = home.File("large.png");
  ASSERT_TRUE(large.save(QString::fromStdString(file)));
  QWidget owner;
  TAboutBox box(&owner);
  box.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
  test::TScriptedChooser chooser;
  chooser.files = {file};
  box.findChild<QPushButton*>("ChangePictureButton")->click();
  ASSERT_EQ(chooser.requests.size(), 1u);
  auto* picture = box.findChild<QLabel*>("AboutPic");
  auto* bottom = box.findChild<QWidget*>("BottomPanel");
  ASSERT_TRUE(picture && bottom);
  const QSize shown = picture->pixmap().size();
  EXPECT_LT(shown.height(), large.height());
  EXPECT_NEAR(double(shown.width()) / shown.height(), double(large.width()) / large.height(), 0.02);
  EXPECT_TRUE(area.contains(box.frameGeometry())) << box.frameGeometry().y() << "+" << box.frameGeometry().height();
  const QRect row(bottom->mapToGlobal(QPoint(0, 0)), bottom->size());
  EXPECT_TRUE(area.contains(row));
  EXPECT_TRUE(box.rect().contains(QRect(bottom->mapTo(&box, QPoint(0, 0)), bottom->size())));
  EXPECT_LE(std::abs(box.frameGeometry().center().x() - area.center().x()), 2);
}

// A program picture is one of the collection's pictures: the choice starts in the folder
// the last picture came from and remembers the folder of this one; choosing nothing asks
// whether to clear the picture, and Cancel (as Esc) keeps it.
TEST(AboutBox, AProgramPictureIsChosenWhereTheCollectionsPicturesAre) {
  test::TTempHome home;
  test::TRecordingBoxes boxes;
  SetAccessMode(amFull);
  CollectionOptions() = TCollectionOptions{};
  TDatabase db;
  db.SetSilentCreate(true);
  std::string collection = home.File("study.Kno");
  db.OpenCollection(collection, false);
  ASSERT_TRUE(db.CollectionOpen());
  std::filesystem::create_directories(home.File("pictures/new"));
  CollectionOptions().pathImage = home.File("pictures");
  QImage picture(40, 30, QImage::Format_RGB32);
  picture.fill(Qt::darkCyan);
  const std::string file = home.File("pictures/new/sky.png");
  ASSERT_TRUE(picture.save(QString::fromStdString(file)));
  test::TScriptedChooser chooser;
  chooser.files = {file, ""};
  std::string path;
  ASSERT_TRUE(ChooseProgramPicture(kBackgroundPicture, path, &db));
  ASSERT_EQ(chooser.requests.size(), 1u);
  EXPECT_EQ(chooser.requests[0].startFolder, home.File("pictures"));
  EXPECT_EQ(chooser.requests[0].kind, fkGraphic);
  EXPECT_TRUE(chooser.requests[0].mustExist);
  EXPECT_EQ(CollectionOptions().pathImage, home.File("pictures/new"));
  EXPECT_TRUE(std::filesystem::exists(path)) << path;
  boxes.answers = {idCancel};
  std::string kept = path;
  EXPECT_FALSE(ChooseProgramPicture(kBackgroundPicture, kept, &db));
  EXPECT_EQ(boxes.Texts("MsgDialogYesNoCancel"), std::vector<std::string>{"Clear the picture?"});
  EXPECT_EQ(kept, path);
  EXPECT_TRUE(std::filesystem::exists(path));
  db.CloseCollection();
}

// The question of the day: Esc is its "Cl&ose", which moves the question shown to the end
// of the tips file; a tips file without a question is reported once and opens no empty
// dialog after the report.
TEST(QuestionOfTheDay, EscActsAsCloseAndAFileWithoutQuestionsOpensNoDialog) {
  test::TTempHome home;
  test::TRecordingBoxes boxes;
  const bool savedTips = Settings().showTips;
  std::filesystem::create_directories(std::filesystem::path(TipsFileName()).parent_path());
  auto writeTips = [](const char* text) { std::ofstream(TipsFileName(), std::ios::binary) << text; };
  TProgramMainForm main;
  writeTips("Q: One\r\nA: 1\r\nQ: Two\r\nA: 2\r\n");
  {
    TQODDlg dialog(main, &main);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
  }
  TTipsList left = TTipsList::ReadFile(TipsFileName());
  EXPECT_EQ(left.Take(true).question, "Two");
  EXPECT_EQ(left.Take(true).question, "One") << "the question shown went to the end";

  writeTips("Nothing to ask\r\n");
  Settings().showTips = true;
  bool opened = false;
  QTimer::singleShot(0, [&opened] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      opened = true;
      modal->close();
    }
  });
  ShowQuestionOfTheDay(main);
  QCoreApplication::processEvents();
  EXPECT_FALSE(opened);
  EXPECT_EQ(boxes.Texts("MsgDialogInformation"), std::vector<std::string>{"No more questions"});
  EXPECT_FALSE(Settings().showTips);
  EXPECT_FALSE(std::filesystem::exists(TipsFileName()));

  // The switch for the next start is on disk as soon as it is unticked or ticked.
  OpenSettingsFile();
  writeTips("Q: One\r\nA: 1\r\nQ: Two\r\nA: 2\r\n");
  Settings().showTips = true;
  {
    TQODDlg dialog(main, &main);
    auto* box = dialog.findChild<QCheckBox*>("ShowTipsBox");
    ASSERT_NE(box, nullptr);
    for (const bool on : {false, true, false}) {
      box->setChecked(on);
      EXPECT_EQ(TIniFile(SettingsFilePath()).ReadInteger("System", "Show tips", -1), on ? 1 : 0);
    }
  }
  Settings().showTips = savedTips;
}

}  // namespace
}  // namespace qv
