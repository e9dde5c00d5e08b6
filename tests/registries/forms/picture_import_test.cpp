// A BMP picture imported into the image registry with the program's own picture
// converter: the filespace holds a real JPEG of the picture, and nothing is left beside
// the bitmap.
#include <QImage>
#include <gtest/gtest.h>

#include <filesystem>

#include "collection/element_data_fixture.h"
#include "foundation/file_ops.h"
#include "foundation/forms/system_metrics_qt.h"
#include "registries/member_files.h"
#include "registries/registry_host.h"

namespace qv {
namespace {

class PictureImport : public test::ElementDataTest {};

TEST_F(PictureImport, ABitmapIsStoredAsAJpegOfThePicture) {
  TQtSystemServices services;
  struct TRestore {
    TSystemServices* previous;
    ~TRestore() { InstallSystemServices(previous); }
  } restore{InstallSystemServices(&services)};
  const std::string folder = home.File("pictures");
  std::filesystem::create_directories(folder);
  const std::string bitmap = folder + "/sky.bmp";
  QImage picture(64, 48, QImage::Format_RGB32);
  picture.fill(QColor(30, 120, 220));
  ASSERT_TRUE(picture.save(QString::fromStdString(bitmap), "BMP"));
  boxes.answers = {idYes};
  TQuietRegistries quiet;  // no name question: the file's path names the member
  TRegistry& images = Registry(rkImage);
  const std::int32_t member = ImportRegistryFile(db, images, bitmap, "", true, true, 0);
  ASSERT_GT(member, 0) << boxes.LastText();
  EXPECT_EQ(images.GetMemberFormat(member), 2);
  std::string path;
  std::int32_t m = member;
  ASSERT_EQ(GetMemberFile(db, images, m, fmSearch, path, false), mfsFound);
  EXPECT_EQ(ExtractExtension(path), "jpg");
  QImage stored(QString::fromStdString(path), "JPG");
  ASSERT_FALSE(stored.isNull());
  EXPECT_EQ(stored.size(), picture.size());
  const QColor centre = stored.pixelColor(32, 24);
  EXPECT_NEAR(centre.blue(), 220, 8);
  EXPECT_NEAR(centre.red(), 30, 8);
  // The JPEG made for the import is gone; the bitmap stays.
  EXPECT_TRUE(FileFound(bitmap));
  EXPECT_FALSE(FileFound(folder + "/sky.jpg"));
  EXPECT_NE(boxes.Texts().front().find("Do you want to compress this file:"), std::string::npos);
}

}  // namespace
}  // namespace qv
