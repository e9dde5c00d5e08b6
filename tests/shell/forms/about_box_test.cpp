// The about box with a picture of the user's choice.
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QtTest/QtTest>
#include <gtest/gtest.h>

#include <filesystem>

#include "collection/collection_options.h"
#include "collection/database.h"
#include "foundation/access_mode.h"
#include "foundation/image_files.h"
#include "foundation/message_boxes.h"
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

}  // namespace
}  // namespace qv
