// Picture files on Qt's image classes: damaged and hostile files get a clear message and
// allocate nothing large; conversion, JPEG quality, shrinking and the program pictures.
#include "foundation/forms/image_files_qt.h"

#include <QColor>
#include <QImageReader>
#include <gtest/gtest.h>

#include <cstdlib>
#include <array>
#include <filesystem>

#include "foundation/current_path.h"
#include "foundation/message_boxes.h"
#include "platform/program_folder.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

std::uint32_t Crc32(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char b : bytes) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

std::string BigEndian(std::uint32_t v) {
  return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

std::string Chunk(const std::string& type, const std::string& data) {
  return BigEndian(static_cast<std::uint32_t>(data.size())) + type + data + BigEndian(Crc32(type + data));
}

// A PNG that says it is width x height pixels, with a few bytes of pixel data.
std::string PngClaimingSize(std::uint32_t width, std::uint32_t height) {
  return std::string("\x89PNG\r\n\x1a\n", 8) +
         Chunk("IHDR", BigEndian(width) + BigEndian(height) + std::string("\x08\x02\x00\x00\x00", 5)) +
         Chunk("IDAT", std::string("\x78\x01\x01\x01\x00\xFE\xFF\x00\x00\x01\x00\x01", 12)) + Chunk("IEND", "");
}

class PictureFiles : public ::testing::Test {
 protected:
  // A picture with something in it, so that compression has work to do.
  std::string MakePicture(const std::string& name, int w = 320, int h = 200, const char* format = nullptr) {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb((x * 7) % 256, (y * 5) % 256, (x * y) % 256));
    const std::string path = home.File(name);
    EXPECT_TRUE(image.save(QString::fromStdString(path), format, 90));
    return path;
  }

  test::TTempHome home;
  test::TRecordingBoxes boxes;
};

TEST_F(PictureFiles, DamagedAndHostileFilesGetAClearMessage) {
  const std::string jpeg = test::ReadBytes(MakePicture("good.jpg"));
  const std::string png = test::ReadBytes(MakePicture("good.png"));
  std::string badCrc = png;
  const std::size_t idat = badCrc.find("IDAT");
  ASSERT_NE(idat, std::string::npos);
  badCrc[idat + 8] ^= 0x55;  // a byte of the compressed pixels: the chunk's checksum fails

  struct {
    const char* name;
    std::string bytes;
    const char* says;
  } const cases[] = {
      {"cut.jpg", jpeg.substr(0, jpeg.size() / 2), "ends too early"},
      {"crc.png", badCrc, "damaged"},
      {"huge.png", PngClaimingSize(50000, 50000), "too large (50000 x 50000 pixels)"},
      {"words.jpg", "these are words, not a picture", "no picture"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = home.File(c.name);
    test::WriteBytes(path, c.bytes);
    QImage shown(4, 4, QImage::Format_RGB32);
    shown.fill(Qt::red);
    boxes.shown.clear();
    EXPECT_FALSE(ShowImageFile(shown, path));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text.find("Cannot load image\r\nFile: " + path), 0u) << boxes.shown[0].text;
    EXPECT_NE(boxes.shown[0].text.find(c.says), std::string::npos) << boxes.shown[0].text;
    // The picture shown before stays.
    EXPECT_EQ(shown.size(), QSize(4, 4));
    EXPECT_EQ(shown.pixel(0, 0), QColor(Qt::red).rgb());
  }
  EXPECT_EQ(QImageReader::allocationLimit(), kPictureAllocationMb);
}

// A download stopped part-way is shown as far as it goes: the rows that came are the
// picture's own, the rest grey; without the word that it was cut off it is refused.
TEST_F(PictureFiles, ACutOffDownloadIsShownAsFarAsItGoes) {
  for (const char* name : {"cut.jpg", "cut.png"}) {
    SCOPED_TRACE(name);
    const std::string whole = MakePicture(std::string("whole-") + name);
    const std::string bytes = test::ReadBytes(whole);
    const std::string path = home.File(name);
    test::WriteBytes(path, bytes.substr(0, bytes.size() / 2));
    QImage picture, original(QString::fromStdString(whole));
    QString failure;
    ASSERT_TRUE(ReadPicture(QString::fromStdString(path), picture, failure, {}, true)) << failure.toStdString();
    ASSERT_EQ(picture.size(), QSize(320, 200));
    const QRgb top = picture.pixel(150, 2), wanted = original.pixel(150, 2);
    EXPECT_LE(std::abs(qRed(top) - qRed(wanted)) + std::abs(qGreen(top) - qGreen(wanted)) +
                  std::abs(qBlue(top) - qBlue(wanted)),
              24);
    const QRgb bottom = picture.pixel(150, 198);
    EXPECT_TRUE(qRed(bottom) == qGreen(bottom) && qGreen(bottom) == qBlue(bottom)) << std::hex << bottom;
    EXPECT_FALSE(ReadPicture(QString::fromStdString(path), picture, failure));
    // Written again whole, it reads as any picture, the part that came as it was.
    ASSERT_TRUE(CompleteCutOffPicture(path));
    ASSERT_TRUE(ReadPicture(QString::fromStdString(path), picture, failure)) << failure.toStdString();
    EXPECT_EQ(picture.size(), QSize(320, 200));
    EXPECT_LE(std::abs(qGray(picture.pixel(150, 198)) - qGray(bottom)), 2);
  }
}

TEST_F(PictureFiles, FilesThatCannotBeShownAreReportedBeforeReading) {
  test::WriteBytes(home.File("empty.png"), "");
  test::WriteBytes(home.File("scan.tif"), "II*\0");
  QImage image;
  EXPECT_FALSE(ShowImageFile(image, home.File("none.png")));
  EXPECT_EQ(boxes.LastText(), "Cannot display image!\r\nFile does not exist\r\nFile: " + home.File("none.png"));
  EXPECT_FALSE(ShowImageFile(image, home.File("empty.png")));
  EXPECT_EQ(boxes.LastText(), "Cannot display image!\r\nFile is of zero size\r\nFile: " + home.File("empty.png"));
  boxes.answers = {idNo};
  EXPECT_FALSE(ShowImageFile(image, home.File("scan.tif")));
  EXPECT_EQ(boxes.LastText(), "Invalid image file: " + home.File("scan.tif") + "\r\nDo you want to preview?");
}

TEST_F(PictureFiles, ShowsAPictureCroppedAndDecodedForItsBox) {
  const std::string path = MakePicture("big.jpg", 1600, 1200);
  QImage image;
  ASSERT_TRUE(ShowImageFile(image, path, {25, 0, 75, 50}));
  EXPECT_EQ(image.size(), QSize(800, 600));
  // For a small box the file is decoded at the smallest eighth-step that still covers it.
  ASSERT_TRUE(ShowImageFile(image, path, {}, QSize(200, 150)));
  EXPECT_EQ(image.size(), QSize(200, 150));
  ASSERT_TRUE(ShowImageFile(image, path, {}, QSize(300, 200)));
  EXPECT_EQ(image.size(), QSize(400, 300));
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(PictureFiles, ConvertsByTheExtensions) {
  const std::string bmp = MakePicture("x.bmp", 320, 200, "BMP");
  ASSERT_TRUE(ConvertImageFile(bmp, home.File("x.jpg")));
  QImageReader reader(QString::fromStdString(home.File("x.jpg")));
  EXPECT_EQ(reader.format(), "jpeg");
  EXPECT_EQ(reader.size(), QSize(320, 200));
  // Quality 80: smaller than the same picture at 100.
  QImage source(QString::fromStdString(bmp));
  ASSERT_TRUE(SaveGraphicAsJPEG(source, home.File("q100.jpg"), 100));
  EXPECT_LT(fs::file_size(home.File("x.jpg")), fs::file_size(home.File("q100.jpg")));

  // A WMF on either side is refused and writes nothing; the same file is done at once.
  test::WriteBytes(home.File("x.wmf"), "metafile");
  EXPECT_FALSE(ConvertImageFile(home.File("x.wmf"), home.File("y.png")));
  EXPECT_FALSE(fs::exists(home.File("y.png")));
  EXPECT_TRUE(ConvertImageFile(home.File("x.jpg"), home.File("X.JPG")));
  EXPECT_FALSE(fs::exists(home.File("X.JPG")));
  ASSERT_TRUE(ConvertImageFile(home.File("x.jpg"), home.File("x.png")));
  EXPECT_EQ(QImageReader(QString::fromStdString(home.File("x.png"))).format(), "png");

  // A GIF takes the picture's many colours into a palette of 256 at most, near the originals.
  ASSERT_TRUE(ConvertImageFile(bmp, home.File("x.gif")));
  QImageReader gif(QString::fromStdString(home.File("x.gif")));
  EXPECT_EQ(gif.format(), "gif");
  const QImage palette = gif.read();
  ASSERT_EQ(palette.size(), QSize(320, 200));
  EXPECT_LE(palette.colorCount(), 256);
  // Compared block by block, as the palette's dithering spreads a colour over neighbours.
  const auto mean = [](const QImage& image, QPoint at) {
    double r = 0, g = 0, b = 0;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        const QColor c = image.pixelColor(at + QPoint(x, y));
        r += c.red();
        g += c.green();
        b += c.blue();
      }
    return std::array<double, 3>{r / 64, g / 64, b / 64};
  };
  for (const QPoint at : {QPoint(8, 8), QPoint(200, 40), QPoint(300, 184)}) {
    const auto was = mean(source, at), is = mean(palette, at);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(is[k], was[k], 24) << at.x() << "," << at.y() << " channel " << k;
  }
}

TEST_F(PictureFiles, ShrinksUnderAByteLimitOrIntoABox) {
  const std::string source = MakePicture("photo.jpg", 1000, 500);
  // A file within the limit is copied as it is.
  std::int32_t bytes = static_cast<std::int32_t>(fs::file_size(source)) + 10, width = 0, height = 0;
  ShrinkPicture(source, home.File("copy.jpg"), bytes, width, height);
  EXPECT_EQ(test::ReadBytes(home.File("copy.jpg")), test::ReadBytes(source));
  // A box of 400 x 250 is reached by the first scale that fits.
  bytes = 0;
  width = 400;
  height = 250;
  ShrinkPicture(source, home.File("box.jpg"), bytes, width, height);
  const QSize boxed = QImageReader(QString::fromStdString(home.File("box.jpg"))).size();
  EXPECT_LE(boxed.width(), 400);
  EXPECT_GT(boxed.width(), 400 * 0.88);
  EXPECT_EQ(QSize(width, height), boxed);
  // A byte limit: the result is within it.
  bytes = 8000;
  width = height = 0;
  ShrinkPicture(source, home.File("small.jpg"), bytes, width, height);
  EXPECT_LE(fs::file_size(home.File("small.jpg")), 8000u);
  EXPECT_EQ(static_cast<std::uint64_t>(bytes), fs::file_size(home.File("small.jpg")));
  // Limits that make no sense.
  bytes = 500;
  ShrinkPicture(source, home.File("none.jpg"), bytes, width, height);
  EXPECT_EQ(boxes.LastText(), "Cannot compress below 800 bytes");
  EXPECT_FALSE(fs::exists(home.File("none.jpg")));
}

TEST_F(PictureFiles, ABitmapBecomesTheBackgroundAsAJpeg) {
  const std::string bmp = MakePicture("wall.bmp", 320, 200, "BMP");
  fs::create_directories(ProgramPicturesFolder());
  test::WriteBytes(ProgramPicturesFolder() + "/background.png", "old");
  test::WriteBytes(ProgramPicturesFolder() + "/background.gif", "older");
  const std::string installed = SetProgramPicture(bmp, kBackgroundPicture);
  EXPECT_EQ(installed, ProgramPicturesFolder() + "/background.JPG");
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(ProgramPicturesFolder())) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"background.JPG"});
  EXPECT_EQ(ProgramPictureFile(kBackgroundPicture), installed);
  // The about picture is shrunk into 400 x 250 first, in the open collection's temp folder.
  SetOpenCollectionPath(home.File("coll.Kno"));
  const std::string about = SetProgramPicture(MakePicture("me.jpg", 1000, 500), kAboutPicture);
  SetOpenCollectionPath("");
  const QSize size = QImageReader(QString::fromStdString(about)).size();
  EXPECT_LE(size.width(), 400);
  EXPECT_LE(size.height(), 250);
  EXPECT_EQ(QImageReader(QString::fromStdString(home.File("coll/temp/about.jpg"))).size(), size);
}

// The picture installed now chosen again: it is installed anew, not deleted with the
// pictures it replaces.
TEST_F(PictureFiles, TheInstalledPictureChosenAgainStays) {
  fs::create_directories(ProgramPicturesFolder());
  const std::string installed = SetProgramPicture(MakePicture("wall.png", 320, 200), kBackgroundPicture);
  ASSERT_EQ(installed, ProgramPicturesFolder() + "/background.png");
  const std::string bytes = test::ReadBytes(installed);
  EXPECT_EQ(SetProgramPicture(installed, kBackgroundPicture), installed);
  EXPECT_TRUE(test::ReadBytes(installed) == bytes) << "the installed picture changed or went";
}

}  // namespace
}  // namespace qv
