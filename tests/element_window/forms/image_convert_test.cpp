// Image > Convert: the picture of an image component re-encoded in another format after
// the question, the member's format recorded; a picture that cannot be converted is said so.
#include <QImageReader>
#include <QMenu>
#include <gtest/gtest.h>

#include <filesystem>

#include "element_window/forms/media_components_fixture.h"
#include "element_window/forms/media_menu.h"
#include "foundation/file_ops.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

// Gives the path of component 1's file as the component has it now; the name that comes with it is
// dropped. A conversion changes the extension, so call this again after each command instead of
// reusing an earlier path.
std::string MemberFile(TElWind& w) {
  std::string file, name;
  w.Components().GetComponentFile(1, false, file, name);
  return file;
}

TEST_F(MediaComponents, ConvertReencodesThePictureAfterTheQuestion) {
  const struct {
    const char* action;
    std::uint8_t format;
    const char* extension;
    const char* reader;
    const char* name;
  } cases[] = {
      {"MIConvertGIF", 1, ".gif", "gif", "GIF"},
      {"MIConvertPNG", 5, ".png", "png", "PNG"},
      {"MIConvertBMP", 0, ".bmp", "bmp", "BMP"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    // A picture of many colours (a GIF holds 256 at most).
    QImage shades(120, 90, QImage::Format_RGB32);
    // Neither doubling nor the sum passes 255 at this size (at most 238, 178 and 208), so the
    // shades run without a wrap: pixel (100, 70) gets red 200, green 140 and blue 170.
    for (int y = 0; y < 90; ++y)
      for (int x = 0; x < 120; ++x) shades.setPixel(x, y, qRgb(x * 2, y * 2, (x + y) % 256));
    // Painted after the shades because it overwrites their corner; (15, 15), sampled below, lies
    // well inside it.
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 30; ++x) shades.setPixel(x, y, qRgb(250, 10, 10));
    // The format is part of the name because the cases share one home folder and the member takes
    // its name from the file.
    const std::string jpg = home.File(std::string("shades-") + c.reader + ".jpg");
    ASSERT_TRUE(shades.save(QString::fromStdString(jpg), "JPG", 95));
    const std::int32_t picture = ImportFile(rkImage, jpg);
    ASSERT_GT(picture, 0);
    Core().GoToElement(AddMediaElement({{ctImage, picture}}));
    Settle();
    const std::string before = MemberFile(Core());
    ASSERT_EQ(fs::path(before).extension(), ".jpg");
    // No keeps the picture as it was; Yes replaces it.
    for (const int answer : {idNo, idYes}) {
      // No has to come first: Yes removes the JPEG that the No pass expects to find unchanged.
      boxes.answers = {answer};
      std::unique_ptr<QMenu> menu(form->BuildComponentMenu(1));
      auto* action = menu->findChild<QAction*>(c.action);
      ASSERT_NE(action, nullptr);
      action->trigger();
      Settle();
      ASSERT_EQ(boxes.shown.size(), 1u) << boxes.LastText();
      // A match at position 0 makes this a prefix check, leaving any further text of the question
      // open.
      EXPECT_EQ(boxes.shown[0].text.rfind(std::string("Replace picture with a ") + c.name + " image?\r\n", 0), 0u)
          << boxes.shown[0].text;
      // Emptied on each pass, since the count of one above would otherwise include the previous
      // question.
      boxes.shown.clear();
      const std::string file = MemberFile(Core());
      if (answer == idNo) {
        EXPECT_EQ(file, before);
        EXPECT_FALSE(fs::exists(RemoveExtension(before) + c.extension));
        continue;
      }
      EXPECT_EQ(fs::path(file).extension(), c.extension);
      EXPECT_FALSE(fs::exists(before));
      EXPECT_EQ(db.GetRegistry(rkImage)->GetMemberFormat(picture), c.format);
      QImageReader reader(QString::fromStdString(file));
      EXPECT_EQ(reader.format(), c.reader);
      const QImage stored = reader.read();
      ASSERT_EQ(stored.size(), QSize(120, 90));
      // One point from the flat square and one from the shades. The margins of 40 leave room for
      // JPEG loss and for a GIF's reduced palette.
      const QColor red = stored.pixelColor(15, 15), shade = stored.pixelColor(100, 70);
      EXPECT_GT(red.red(), 200);
      EXPECT_LT(red.green(), 60);
      EXPECT_NEAR(shade.red(), 200, 40);
      EXPECT_NEAR(shade.green(), 140, 40);
    }
  }
}

// A picture no writer takes (a metafile) is not converted and the user is told; the file
// and the member stay as they were.
TEST_F(MediaComponents, APictureThatCannotBeConvertedIsReported) {
  const std::string wmf = home.File("drawing.wmf");
  WriteBytes(wmf, std::string("\xD7\xCD\xC6\x9A", 4) + std::string(40, '\0'));
  const std::int32_t picture = ImportFile(rkImage, wmf);
  ASSERT_GT(picture, 0);
  const std::uint8_t format = db.GetRegistry(rkImage)->GetMemberFormat(picture);
  Core().GoToElement(AddMediaElement({{ctImage, picture}}));
  Settle();
  const std::string file = MemberFile(Core());
  ASSERT_EQ(fs::path(file).extension(), ".wmf");
  // Drops whatever was shown while the element was opened, so the message checked below comes from
  // the conversion.
  boxes.shown.clear();
  // The second 1 is the format number, GIF as in the table of the test above.
  EXPECT_FALSE(ConvertImageComponent(Core(), 1, 1, true));
  ASSERT_FALSE(boxes.shown.empty());
  EXPECT_EQ(boxes.LastText().rfind("Error converting image file to GIF\r\n" + file, 0), 0u) << boxes.LastText();
  EXPECT_EQ(MemberFile(Core()), file);
  EXPECT_TRUE(fs::exists(file));
  EXPECT_FALSE(fs::exists(RemoveExtension(file) + ".gif"));
  EXPECT_EQ(db.GetRegistry(rkImage)->GetMemberFormat(picture), format);
}

}  // namespace
}  // namespace qv::test
