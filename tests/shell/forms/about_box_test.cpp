// The about box with a picture of the user's choice.
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QtTest/QtTest>
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace qv
