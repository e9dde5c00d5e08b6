// The commands of the image menu on a picture in an element on the screen: the size mode,
// Convert, Compress, Unzoom and Cut, Edit hit area, Send, Use as and Scale, each stored as
// the command returns and leaving a linked picture's own file as it was.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QtTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "collection/collection_days.h"
#include "element_window/forms/component_controls_qt.h"
#include "element_window/forms/image_scaler.h"
#include "element_window/forms/media_components_fixture.h"
#include "element_window/forms/media_menu.h"
#include "element_window/forms/picture_view.h"
#include "element_window/image_zoom.h"
#include "foundation/file_ops.h"
#include "foundation/forms/image_files_qt.h"
#include "foundation/image_files.h"
#include "foundation/window_placement.h"
#include "platform/program_folder.h"
#include "registries/component_data.h"
#include "registries/member_files.h"
#include "support/recording_desktop.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

// The picture's size mode is stored as the command returns, not only when the element
// is left.
TEST_F(MediaComponents, TheSizeModeIsOnDiskWhenTheCommandReturns) {
  QImage sky(20, 20, QImage::Format_RGB32);
  sky.fill(Qt::blue);
  const std::string png = home.File("sky.png");
  ASSERT_TRUE(sky.save(QString::fromStdString(png)));
  const std::int32_t n = AddMediaElement({{ctImage, ImportFile(rkImage, png)}});
  Core().GoToElement(n);
  Settle();
  const std::uint8_t mode = Core().ComponentData().GetStretch(1) == kStretch ? kStretchNone : kStretch;
  SetImageSizeMode(Core(), 1, mode);
  TComponentData own(db), templateData(db), merged(db);
  TDisposeOnExit disposeOwn(own), disposeTemplate(templateData), disposeMerged(merged);
  db.MergeComponentData(n, own, templateData, merged);
  EXPECT_EQ(merged.GetStretch(1), mode);
}

// A 400x300 picture of pseudo-random pixels (from `seed`): no picture format can make it
// much smaller.
QImage NoisePicture(std::uint32_t seed) {
  QImage noise(400, 300, QImage::Format_RGB32);
  for (int y = 0; y < noise.height(); ++y)
    for (int x = 0; x < noise.width(); ++x) {
      seed = seed * 1103515245u + 12345u;
      noise.setPixel(x, y, seed >> 8);
    }
  return noise;
}

// A picture linked where it lies is the user's own file: the element shows it, and
// converting or compressing it puts the result into the collection and leaves the file
// outside as it was.
TEST_F(MediaComponents, ConvertAndCompressLeaveALinkedPicturesOwnFileAsItWas) {
  const QImage noise = NoisePicture(11u);
  struct {
    const char* name;
    bool compress;
  } const cases[] = {{"linked.png", false}, {"linked.jpg", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string outside = home.File(c.name);
    ASSERT_TRUE(noise.save(QString::fromStdString(outside), nullptr, 95));
    const std::string bytes = ReadBytes(outside);
    boxes.inputs = {fs::path(outside).filename().string()};  // the member's name
    const std::int32_t picture = LinkExternalFile(db, *db.GetRegistry(rkImage), outside);
    ASSERT_GT(picture, 0);
    boxes.shown.clear();
    Core().GoToElement(AddMediaElement({{ctImage, picture}}));
    Settle();
    // The element shows the picture the link names.
    auto* image = dynamic_cast<TQtImageControl*>(Core().Components().Control(1));
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->HasPicture());
    EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
    if (c.compress) {
      boxes.inputs = {"40"};
      boxes.answers = {idYes};
      CompressImage(Core(), 1);
    } else {
      EXPECT_TRUE(ConvertImageComponent(Core(), 1, 2, false));
    }
    EXPECT_EQ(ReadBytes(outside), bytes);
    EXPECT_EQ(fs::exists(home.File("linked.jpg")), c.compress);
    std::string file, name;
    Core().Components().GetComponentFile(1, false, file, name);
    EXPECT_EQ(file.rfind(db.CollectionPath(), 0), 0u) << file;
    EXPECT_EQ(fs::path(file).extension(), ".jpg");
    EXPECT_EQ(db.GetRegistry(rkImage)->GetMemberFormat(picture), 2);
    if (c.compress) {
      EXPECT_LE(FileSizeOf(file), 40000u);
    } else {
      EXPECT_EQ(QImage(QString::fromStdString(file)).size(), QSize(400, 300));
    }
    // Nothing but the size question and the offer of the smaller picture.
    EXPECT_EQ(boxes.shown.size(), c.compress ? 2u : 0u) << boxes.LastText();
    boxes.shown.clear();
  }
}

// "&Unzoom" stores the whole picture at once: the element on the disk has no crop any
// more, without leaving the element.
TEST_F(MediaComponents, UnzoomFromTheImageMenuStoresTheWholePicture) {
  const std::int32_t picture = ImportFile(rkImage, PicturePng());
  const std::int32_t n = AddMediaElement({{ctImage, picture}});
  Core().GoToElement(n);
  Settle();
  Core().ImageZoom().SetImageMargins(1, {10, 10, 90, 90});
  Core().SaveElement();
  const auto storedMargins = [&] {
    TComponentData data(db);
    data.LoadElement(n);
    std::array<std::uint8_t, 4> stored{};
    data.GetImageScaling(1, stored);
    data.DisposeComponents();
    return stored;
  };
  ASSERT_NE(storedMargins(), (std::array<std::uint8_t, 4>{}));
  std::unique_ptr<QMenu> menu(form->BuildComponentMenu(1));
  auto* unzoom = menu->findChild<QAction*>("MIUnzoom");
  ASSERT_NE(unzoom, nullptr);
  unzoom->trigger();
  Settle();
  EXPECT_EQ(storedMargins(), (std::array<std::uint8_t, 4>{}));
  EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
}

// "&Cut" puts the part shown into the member's slot as a JPEG picture and stores the
// element unzoomed in the same command: read back from the disk, the picture is the cut
// part, shown whole, and the work file is gone.
TEST_F(MediaComponents, CutPutsTheShownPartIntoTheMembersSlotAsAJpeg) {
  QImage halves(160, 120, QImage::Format_RGB32);
  halves.fill(QColor(230, 10, 10));
  for (int y = 0; y < 120; ++y)
    for (int x = 80; x < 160; ++x) halves.setPixelColor(x, y, QColor(10, 10, 230));
  const std::string png = home.File("halves.png");
  ASSERT_TRUE(halves.save(QString::fromStdString(png)));
  const std::int32_t picture = ImportFile(rkImage, png);
  const std::int32_t n = AddMediaElement({{ctImage, picture}});
  Core().GoToElement(n);
  Settle();
  Core().ImageZoom().SetImageMargins(1, {50, 0, 100, 100});
  Core().SaveElement();
  boxes.answers = {idYes};  // "Do you want to replace the picture?"
  std::unique_ptr<QMenu> menu(form->BuildComponentMenu(1));
  auto* cut = menu->findChild<QAction*>("MICut");
  ASSERT_NE(cut, nullptr);
  cut->trigger();
  Settle();
  ASSERT_EQ(boxes.shown.size(), 1u) << boxes.LastText();
  EXPECT_EQ(boxes.shown[0].text.rfind("Do you want to replace the picture?", 0), 0u);
  TRegistry& images = *db.GetRegistry(rkImage);
  std::string file;
  std::int32_t member = picture;
  ASSERT_EQ(GetMemberFile(db, images, member, fmSearch, file, false), mfsFound);
  EXPECT_EQ(fs::path(file).filename().string(), std::to_string(images.GetFilespaceSlot(picture)) + ".jpg");
  EXPECT_EQ(images.GetMemberFormat(picture), 2);
  const QImage stored(QString::fromStdString(file));
  ASSERT_EQ(stored.size(), QSize(80, 120));
  EXPECT_GT(stored.pixelColor(40, 60).blue(), 200);
  TComponentData onDisk(db);
  TDisposeOnExit dispose(onDisk);
  onDisk.LoadElement(n);
  std::array<std::uint8_t, 4> margins{1, 1, 1, 1};
  onDisk.GetImageScaling(1, margins);
  EXPECT_EQ(margins, (std::array<std::uint8_t, 4>{}));
  std::string temp;
  ASSERT_TRUE(GetTempFolder(db, temp));
  // Nothing of the cut is left there (the priority queue keeps its keys file there).
  std::string left;
  for (const auto& entry : fs::directory_iterator(temp))
    if (entry.path().filename() != "priority.ord") left += entry.path().filename().string() + " ";
  EXPECT_EQ(left, "");
}

// A converted picture leaves the element window waiting to be shown from its files when
// the program is next activated: a change made meanwhile by another program then shows.
TEST_F(MediaComponents, AConvertedPictureIsShownAgainFromItsFileWhenTheProgramComesBack) {
  const std::int32_t picture = ImportFile(rkImage, PicturePng());
  const std::int32_t n = AddMediaElement({{ctImage, picture}});
  Core().GoToElement(n);
  Settle();
  EXPECT_FALSE(Core().PendingReload());
  ASSERT_TRUE(ConvertImageComponent(Core(), 1, 2, false));
  EXPECT_TRUE(Core().PendingReload());
  std::string file, name;
  Core().Components().GetComponentFile(1, false, file, name);
  ASSERT_EQ(fs::path(file).extension(), ".jpg");
  QImage red(160, 120, QImage::Format_RGB32);
  red.fill(QColor(230, 10, 10));
  ASSERT_TRUE(red.save(QString::fromStdString(file), "JPG", 95));
  Core().ServePendingReload();
  Settle();
  EXPECT_FALSE(Core().PendingReload());
  EXPECT_EQ(Core().ModifiedFlags(), 0);
  auto* view = dynamic_cast<TPictureView*>(form->ComponentWidget(1));
  ASSERT_NE(view, nullptr);
  const QColor shown = view->Picture().pixelColor(5, 5);
  EXPECT_GT(shown.red(), 200);
  EXPECT_LT(shown.blue(), 60);
  EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
}

// "&Edit hit-area" is offered on a picture drawn from a bitmap of its own: a BMP file, or
// a cropped one; a GIF, JPEG or PNG shown whole is drawn as its codec gives it.
TEST_F(MediaComponents, EditHitAreaOnlyOnAPictureDrawnFromABitmap) {
  QImage bitmap(80, 60, QImage::Format_RGB32);
  bitmap.fill(QColor(200, 200, 20));
  const std::string bmp = home.File("plain.bmp");
  ASSERT_TRUE(bitmap.save(QString::fromStdString(bmp), "BMP"));
  const std::int32_t png = ImportFile(rkImage, PicturePng());
  const std::int32_t bmpMember = ImportFile(rkImage, bmp);
  ASSERT_GT(bmpMember, 0);
  const struct {
    std::int32_t member;
    bool cropped, offered;
  } rows[] = {{png, false, false}, {bmpMember, false, true}, {png, true, true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.member) + (row.cropped ? " cropped" : ""));
    Core().GoToElement(AddMediaElement({{ctImage, row.member}}));
    Settle();
    if (row.cropped) {
      Core().ImageZoom().SetImageMargins(1, {10, 10, 90, 90});
      Core().Components().ReloadComponent(1);
      Settle();
    }
    std::unique_ptr<QMenu> menu(form->BuildComponentMenu(1));
    auto* edit = menu->findChild<QAction*>("MIEditHitArea");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->isEnabled(), row.offered);
  }
}

TEST_F(MediaComponents, CompressMakesThePictureAJpegUnderTheSizeGiven) {
  // Noise does not compress: the PNG is far above the limit.
  const QImage noise = NoisePicture(7u);
  const std::string png = home.File("noise.png");
  ASSERT_TRUE(noise.save(QString::fromStdString(png)));
  const std::int32_t picture = ImportFile(rkImage, png);
  const std::int32_t n = AddMediaElement({{ctImage, picture}});
  Core().GoToElement(n);
  Settle();
  // Cancel of the first offer asks for another size; Yes replaces the picture.
  boxes.inputs = {"60", "30"};
  boxes.answers = {idCancel, idYes};
  CompressImage(Core(), 1);
  std::string file, name;
  Core().Components().GetComponentFile(1, false, file, name);
  EXPECT_EQ(fs::path(file).extension(), ".jpg");
  EXPECT_LE(FileSizeOf(file), 30000u);
  EXPECT_EQ(db.GetRegistry(rkImage)->GetMemberFormat(picture), 2);
  EXPECT_EQ(boxes.Count("InputQuery"), 2);
  std::string folder;
  ASSERT_TRUE(GetTempFolder(db, folder));
  EXPECT_FALSE(fs::exists(fs::path(folder) / ("Quelvaron-" + std::to_string(n) + ".jpg")));
  // A picture under a kilobyte has no size to choose: the size question refuses it.
  const std::string small = PicturePng();
  ASSERT_LT(fs::file_size(small), 1000u);
  Core().GoToElement(AddMediaElement({{ctImage, ImportFile(rkImage, small)}}));
  Settle();
  boxes.shown.clear();
  CompressImage(Core(), 1);
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"min>max in GetValue"});
}

// The size question offers the picture's size, never one above the largest it takes.
TEST_F(MediaComponents, CompressOffersASizeWithinItsRange) {
  struct {
    int width, height;
  } const cases[] = {{400, 300}, {800, 500}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    QImage noise(c.width, c.height, QImage::Format_RGB32);
    std::uint32_t seed = 11;
    for (int y = 0; y < noise.height(); ++y)
      for (int x = 0; x < noise.width(); ++x) {
        seed = seed * 1103515245u + 12345u;
        noise.setPixel(x, y, seed >> 8);
      }
    const std::string png = home.File("noise" + std::to_string(c.width) + ".png");
    ASSERT_TRUE(noise.save(QString::fromStdString(png)));
    const int kb = static_cast<int>(fs::file_size(png) / 1000);
    Core().GoToElement(AddMediaElement({{ctImage, ImportFile(rkImage, png)}}));
    Settle();
    boxes.shown.clear();
    boxes.proposals.clear();
    CompressImage(Core(), 1);  // no answer: the question is cancelled
    const int top = std::min(kb, 1000);
    EXPECT_EQ(boxes.Texts("InputQuery"),
              std::vector<std::string>{"Maximum size acceptable (kB):\r\n(from 1 to " + std::to_string(top) + ")"});
    EXPECT_EQ(boxes.proposals, std::vector<std::string>{std::to_string(top)});
  }
}

// Image > Send: the limit asked runs from 1 kB to the picture's size, the body names the
// picture, its size and the file's date, and the mail goes to the address typed; a
// picture under 1 kB has no size to choose and is refused.
TEST_F(MediaComponents, SendMailsThePictureWithItsDatesAndRefusesOneUnderAKilobyte) {
  test::TRecordingDesktop desktop;
  QImage noise(160, 120, QImage::Format_RGB32);
  for (int y = 0; y < noise.height(); ++y)
    for (int x = 0; x < noise.width(); ++x) noise.setPixel(x, y, qRgb((x * 37 + y * 91) % 256, (x * y) % 256, (x ^ y) % 256));
  const std::string big = home.File("noise.png");
  noise.save(QString::fromStdString(big));
  ASSERT_GT(fs::file_size(big), 2000u);
  const std::string small = PicturePng();
  ASSERT_LT(fs::file_size(small), 1000u);
  struct Case {
    std::string file;
    bool sent;
  } const cases[] = {{big, true}, {small, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::int32_t n = AddMediaElement({{ctImage, ImportFile(rkImage, c.file)}});
    Core().GoToElement(n);
    Settle();
    desktop.mails.clear();
    boxes.shown.clear();
    boxes.proposals.clear();
    // 1 kB would be taken for the small picture if it were offered.
    boxes.inputs = {c.sent ? std::to_string(fs::file_size(c.file) / 1000) : "1", "ann@x.org"};
    std::unique_ptr<QMenu> menu(form->BuildComponentMenu(1));
    QAction* send = menu->findChild<QAction*>("MISendImage");
    ASSERT_NE(send, nullptr);
    send->trigger();
    ASSERT_EQ(desktop.mails.size(), c.sent ? 1u : 0u) << boxes.LastText();
    if (!c.sent) continue;
    ASSERT_FALSE(boxes.Texts("InputQuery").empty());
    EXPECT_NE(boxes.Texts("InputQuery")[0].find("(from 1 to " + std::to_string(fs::file_size(c.file) / 1000) + ")"),
              std::string::npos)
        << boxes.Texts("InputQuery")[0];
    const std::string& body = desktop.mails[0].body;
    EXPECT_EQ(desktop.mails[0].address, "ann@x.org");
    EXPECT_NE(body.find("#Picture: noise"), std::string::npos) << body;
    EXPECT_NE(body.find("\r\n#Date: "), std::string::npos) << body;
    EXPECT_NE(body.find("\r\n#File date: "), std::string::npos) << body;
    EXPECT_EQ(body.find("#File date: ") > body.find("#Date: "), true);
  }
}

// Image > Use as > Windows Desktop: the picture as shown is written as a bitmap and handed
// to the desktop's background setting; a desktop that cannot take it is reported with the
// file's place.
TEST_F(MediaComponents, UseAsWindowsDesktopHandsTheShownPictureToTheDesktop) {
  const std::string bin = home.File("bin-desktop");
  fs::create_directories(bin);
  const std::string heard = home.File("gsettings.txt");
  const char* path = std::getenv("PATH");
  const std::string savedPath = path ? path : "";
  setenv("PATH", bin.c_str(), 1);
  const std::int32_t n = AddMediaElement({{ctImage, ImportFile(rkImage, PicturePng())}});
  Core().GoToElement(n);
  Settle();
  auto use = [&] {
    std::unique_ptr<QMenu> menu(form->BuildComponentMenu(1));
    QAction* item = menu->findChild<QAction*>("MIWindowsDesktop");
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
  };
  // No way to the desktop: said, with the picture's place.
  use();
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_NE(boxes.LastText().find("WindowsDesktopPicture.bmp"), std::string::npos) << boxes.LastText();
  boxes.shown.clear();
  WriteBytes(bin + "/gsettings", "#!/bin/sh\nprintf '%s\\n' \"$4\" >> '" + heard + "'\n");
  fs::permissions(bin + "/gsettings", fs::perms::owner_all);
  use();
  setenv("PATH", savedPath.c_str(), 1);
  EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
  std::string folder;
  ASSERT_TRUE(GetTempFolder(db, folder));
  const std::string bitmap = (fs::path(folder) / "WindowsDesktopPicture.bmp").string();
  EXPECT_NE(ReadBytes(heard).find("WindowsDesktopPicture.bmp"), std::string::npos) << ReadBytes(heard);
  QImage written(QString::fromStdString(bitmap));
  EXPECT_EQ(written.size(), QSize(160, 120));
}

// The image submenu lists its commands in their order, Transparent after Display.
TEST_F(MediaComponents, TheImageMenuListsItsCommandsInOrder) {
  const std::int32_t n = AddMediaElement({{ctImage, ImportFile(rkImage, PicturePng())}});
  Core().GoToElement(n);
  Settle();
  std::unique_ptr<QMenu> menu(form->BuildComponentMenu(1));
  auto* image = menu->findChild<QMenu*>(QStringLiteral("MIImage"));
  ASSERT_NE(image, nullptr);
  QStringList order;
  for (QAction* a : image->actions())
    if (!a->isSeparator()) order << (a->menu() ? a->menu()->objectName() : a->objectName());
  EXPECT_EQ(order.join(' ').toStdString(),
            "MITrim MIZoom MIUnzoom MICut MICompress MIScale MIProcess MIImageDisplay MIImageTransparent MIUseAs "
            "MISendImage MIConvert MIEditHitArea");
}

// Use as > About Box picture and Quelvaron background install the picture among the
// program's pictures and show it where it now stands.
TEST_F(MediaComponents, UseAsInstallsThePictureAndShowsIt) {
  const std::int32_t n = AddMediaElement({{ctImage, ImportFile(rkImage, PicturePng())}});
  Core().GoToElement(n);
  Settle();
  std::vector<std::pair<int, std::string>> shown;
  Core().Services().showProgramPicture = [&](int number, const std::string& installed) {
    shown.emplace_back(number, installed);
  };
  for (const char* item : {"MIAboutPicture", "MIBackgroundPicture"}) {
    std::unique_ptr<QMenu> menu(form->BuildComponentMenu(1));
    QAction* use = menu->findChild<QAction*>(item);
    ASSERT_NE(use, nullptr) << item;
    use->trigger();
  }
  Core().Services().showProgramPicture = nullptr;
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].first, kAboutPicture);
  EXPECT_EQ(shown[1].first, kBackgroundPicture);
  for (const auto& [number, installed] : shown) {
    EXPECT_EQ(installed, ProgramPictureFile(number));
    EXPECT_FALSE(QImage(QString::fromStdString(installed)).isNull()) << installed;
  }
}

TEST_F(MediaComponents, ScaleReplacesThePictureWithTheScaledAndCutResult) {
  const std::int32_t picture = ImportFile(rkImage, PicturePng());  // 160 x 120
  const std::int32_t n = AddMediaElement({{ctImage, picture}});
  Core().GoToElement(n);
  Settle();
  // The component's crop is given back and stored when the command returns.
  Core().ImageZoom().SetImageMargins(1, {10, 0, 90, 100});
  std::array<std::uint8_t, 4> crop{};
  Core().ComponentData().GetImageScaling(1, crop);
  ASSERT_NE(crop, (std::array<std::uint8_t, 4>{}));
  bool shown = false;
  std::filesystem::create_directories(ProgramBinFolder());  // where the program's own settings go
  EXPECT_FALSE(HasSavedWindowPlacement("Scaler"));
  QTimer::singleShot(200, [&] {
    auto* dialog = dynamic_cast<TImgScaler*>(QApplication::activeModalWidget());
    if (!dialog) return;
    shown = true;
    EXPECT_EQ(dialog->windowTitle(), "Image Scaling");
    dialog->Bar("ScaleBar")->setValue(50);
    // A left margin that would cross the right one goes back to 0.
    dialog->Bar("RightBar")->setValue(50);
    dialog->Bar("LeftBar")->setValue(49);
    EXPECT_EQ(dialog->Bar("LeftBar")->value(), 0);
    dialog->Bar("LeftBar")->setValue(25);
    EXPECT_TRUE(dialog->findChild<QLabel*>("Size")->text().startsWith("Size: "));
    // The component shows the preview; Original switches back and forth.
    QTest::mouseClick(dialog->findChild<QPushButton*>("Original"), Qt::LeftButton);
    EXPECT_EQ(dialog->findChild<QPushButton*>("Original")->text(), "Scaled");
    QTest::mouseClick(dialog->findChild<QPushButton*>("OK"), Qt::LeftButton);
  });
  std::unique_ptr<QMenu> menu(form->BuildComponentMenu(1));
  QAction* scale = menu->findChild<QAction*>("MIScale");
  ASSERT_NE(scale, nullptr);
  scale->trigger();
  EXPECT_TRUE(shown);
  std::string file, name;
  Core().Components().GetComponentFile(1, false, file, name);
  QImage result;
  ASSERT_TRUE(result.load(QString::fromStdString(file))) << file;
  // Half of 160 x 120 is 80 x 60; from 25 % to 50 % of the width stays.
  EXPECT_EQ(result.size(), QSize(20, 60));
  EXPECT_EQ(fs::path(file).extension(), ".jpg");
  TComponentData stored(db);
  TDisposeOnExit dispose(stored);
  ASSERT_TRUE(stored.LoadElement(n));
  std::array<std::uint8_t, 4> storedCrop{};
  stored.GetImageScaling(1, storedCrop);
  EXPECT_EQ(storedCrop, crop);
  EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
  // The dialog keeps its place for the next time.
  EXPECT_TRUE(HasSavedWindowPlacement("Scaler"));
}

}  // namespace
}  // namespace qv::test
