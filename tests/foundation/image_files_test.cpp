// Picture files without decoding: the crop margins and the gestures that set them, their
// stored bytes, the checks on downloaded files and the picture list text.
#include "foundation/image_files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/message_boxes.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"

namespace qv {
namespace {

TEST(ImageFiles, ZoomClickSetsMarginsAroundThePoint) {
  // A 200 x 100 picture that fills a 200 x 100 control.
  struct {
    int x, y;
    TCropMargins expected;
  } const cases[] = {
      {100, 50, {5, 5, 95, 95}},     // the centre
      {20, 50, {0, 5, 78, 95}},      // 10 % across
      {180, 50, {22, 5, 100, 95}},   // 90 % across
      {75, 50, {2.5, 5, 92.5, 95}},  // 37.5 %: between a quarter and a half
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    const TCropMargins m = ZoomMarginsAtPoint(c.x, c.y, 200, 100, 200, 100);
    EXPECT_NEAR(m.left, c.expected.left, 1e-9);
    EXPECT_NEAR(m.top, c.expected.top, 1e-9);
    EXPECT_NEAR(m.right, c.expected.right, 1e-9);
    EXPECT_NEAR(m.bottom, c.expected.bottom, 1e-9);
  }
  // A picture filling less than 90 % of the control's height keeps its vertical margins.
  EXPECT_EQ(ZoomMarginsAtPoint(100, 20, 200, 80, 200, 100), (TCropMargins{5, 0, 95, 100}));
  // No displayed picture: no zoom.
  EXPECT_EQ(ZoomMarginsAtPoint(10, 10, 0, 0, 200, 100), (TCropMargins{0, 0, 100, 100}));
}

TEST(ImageFiles, MarginsAreStoredInStepsOfTwoAndAHalfRoundedHalfToEven) {
  // Zooming in twice at the centre of a whole picture.
  TCropMargins first = ComposeMargins({0, 0, 100, 100}, {5, 5, 95, 95});
  const auto bytes = MarginsToBytes(first);
  EXPECT_EQ(bytes, (std::array<std::uint8_t, 4>{12, 12, 238, 238}));
  first = MarginsFromBytes(bytes);
  EXPECT_DOUBLE_EQ(first.left, 4.8);
  EXPECT_DOUBLE_EQ(first.right, 95.2);
  const TCropMargins second = ComposeMargins(first, {5, 5, 95, 95});
  EXPECT_NEAR(second.left, 9.32, 1e-9);
  EXPECT_NEAR(second.right, 90.68, 1e-9);
  EXPECT_EQ(MarginsToBytes(second), (std::array<std::uint8_t, 4>{23, 23, 227, 227}));
  // Out of range: left and top into 0..99, right and bottom above 100 or below 0 to 100.
  EXPECT_EQ(MarginsToBytes({-5, 120, 150, 50}), (std::array<std::uint8_t, 4>{0, 248, 250, 125}));
  EXPECT_EQ(MarginsToBytes({0, 0, -1, 100}), (std::array<std::uint8_t, 4>{0, 0, 250, 250}));
}

TEST(ImageFiles, TrimDragCutsAtTheStartOnTheSideMovedTo) {
  // A 200 x 160 displayed picture.
  EXPECT_EQ(DragToCropMargins(100, 30, 100, 80, 200, 160), (TCropMargins{0, 50, 100, 100}));
  EXPECT_EQ(DragToCropMargins(100, 66, 100, 80, 200, 160), (TCropMargins{0, 0, 100, 100}));  // 14 pixels
  EXPECT_EQ(DragToCropMargins(150, 120, 50, 40, 200, 160), (TCropMargins{0, 0, 25, 25}));    // down and right
  EXPECT_EQ(DragToCropMargins(10, 10, 50, 40, 200, 160), (TCropMargins{25, 25, 100, 100}));  // up and left
}

TEST(ImageFiles, ZoomingOutWidensAndAWholePictureIsNoCrop) {
  TCropMargins m{2, 2, 98, 98};
  WidenZoomMargins(m);
  EXPECT_EQ(m, (TCropMargins{0, 0, 0, 0}));
  EXPECT_FALSE(HasCropMargins(m));
  m = {20, 10, 60, 50};
  WidenZoomMargins(m);
  EXPECT_EQ(m, (TCropMargins{16, 6, 64, 54}));
  EXPECT_TRUE(HasCropMargins(m));
}

TEST(ImageFiles, DisplayedSizeFollowsTheSizeMode) {
  int dw = 0, dh = 0;
  DisplayedPictureSize(400, 200, 100, 100, true, false, dw, dh);  // fill
  EXPECT_EQ(std::pair(dw, dh), std::pair(100, 100));
  DisplayedPictureSize(400, 200, 100, 100, true, true, dw, dh);  // proportional
  EXPECT_EQ(std::pair(dw, dh), std::pair(100, 50));
  DisplayedPictureSize(400, 200, 100, 100, false, false, dw, dh);  // natural
  EXPECT_EQ(std::pair(dw, dh), std::pair(400, 200));
}

TEST(ImageFiles, ShrinkingTriesScalesEachASmallerStep) {
  const std::vector<double> scales = ShrinkScales(0.5);
  ASSERT_GE(scales.size(), 3u);
  EXPECT_DOUBLE_EQ(scales[0], 0.99);
  EXPECT_DOUBLE_EQ(scales[1], 0.99 * 0.88);
  EXPECT_GE(scales.back(), 0.5);
}

TEST(ImageFiles, ExtensionsAndFormats) {
  for (const char* e : {"gif", ".JPEG", "jpg", "Png", ".bmp", "WMF"}) EXPECT_TRUE(IsImageExtension(e)) << e;
  for (const char* e : {"tif", ".txt", "", "jpgx"}) EXPECT_FALSE(IsImageExtension(e)) << e;
  EXPECT_EQ(PictureFormatFromExtension(".jpeg"), 2);
  EXPECT_EQ(PictureFormatFromExtension("PNG"), 5);
  EXPECT_EQ(PictureFormatFromExtension("tif"), 0);
}

TEST(ImageFiles, DownloadedFilesAreRenamedByTheirContent) {
  test::TTempHome home;
  struct {
    const char* name;
    std::string bytes;
    const char* renamed;  // "" keeps the name
  } const cases[] = {
      {"photo.gif", std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11), "photo.jpg"},
      {"page.png", "<html><body>", "page.htm"},
      {"clip.dat", "RIFF1234WAVE", "clip.mpg"},
      {"anim.gif", "GIF89a....", ""},
      {"plain.txt", "just words", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = home.File(c.name);
    test::WriteBytes(path, c.bytes);
    const bool renamed = DetectFileFormat(path);
    EXPECT_EQ(renamed, c.renamed[0] != '\0');
    const std::string expected = c.renamed[0] ? home.File(c.renamed) : home.File(c.name);
    EXPECT_EQ(path, expected);
    EXPECT_EQ(test::ReadBytes(expected), c.bytes);
  }
  std::string missing = home.File("none.gif");
  EXPECT_FALSE(DetectFileFormat(missing));

  // A move that cannot happen (the new name is a folder the copy cannot go into either)
  // is no rename: the file keeps its name and its bytes, and the failure is told.
  test::TRecordingBoxes boxes;
  const std::string jpeg("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11);
  std::string blocked = home.File("blocked.gif");
  test::WriteBytes(blocked, jpeg);
  std::filesystem::create_directories(home.File("blocked.jpg/blocked.gif/inside"));
  EXPECT_FALSE(DetectFileFormat(blocked));
  EXPECT_EQ(blocked, home.File("blocked.gif"));
  EXPECT_EQ(test::ReadBytes(blocked), jpeg);
  EXPECT_FALSE(boxes.shown.empty());
}

TEST(ImageFiles, AddressesOfPicturesAreAcceptedOthersOnlyOnYes) {
  test::TRecordingBoxes boxes;
  std::string extension;
  EXPECT_TRUE(AcceptDownloadedFile("http://example.org/a/b/photo.JPG", extension));
  EXPECT_EQ(extension, "JPG");
  EXPECT_EQ(boxes.shown.size(), 0u);
  boxes.answers = {idNo, idYes};
  EXPECT_FALSE(AcceptDownloadedFile("http://example.org/show.php?id=5", extension));
  EXPECT_EQ(extension, "PHP");
  EXPECT_EQ(boxes.LastText(), "Accept file?\r\nExtension=\"PHP\"\r\nAddress=http://example.org/show.php?id=5");
  EXPECT_TRUE(AcceptDownloadedFile("http://example.org/show.php?id=5", extension));
  EXPECT_EQ(AddressExtension("http://x.org/img.cgi=3"), "CGI");
}

// Data addresses carry their content: base64 or percent-encoded, named by its media type.
TEST(ImageFiles, DataAddressesAreDecodedUpToTheSizeLimit) {
  const struct {
    const char* address;
    bool ok;
    const char* bytes;
    const char* type;
    const char* extension;
  } cases[] = {
      {"data:image/png;base64,R0lGODlh", true, "GIF89a", "image/png", "PNG"},
      {"DATA:Image/JPEG;Base64,  R0lG\r\nODlh", true, "GIF89a", "image/jpeg", "JPG"},
      {"data:image/gif;base64,QUI%3D", true, "AB", "image/gif", "GIF"},
      {"data:image/svg+xml;charset=utf-8,%3Csvg%2F%3E", true, "<svg/>", "image/svg+xml", "SVG"},
      {"data:,A%20B", true, "A B", "text/plain", "TXT"},
      {"data:image/x-ms-bmp;base64,QUJD", true, "ABC", "image/x-ms-bmp", "BMP"},
      {"data:image/png;base64,R0lG*Dlh", false, "", "", "PNG"},      // a letter that is no base64
      {"data:image/png;base64,R0lGODlhR", false, "", "", "PNG"},     // one letter too many
      {"data:image/png;base64,QUJDREVGR0g=", false, "", "", "PNG"},  // 8 bytes, past the limit of 7
      {"data:image/png;base64", false, "", "", ""},                   // no data at all
      {"http://x.org/data:a,b", false, "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    std::string bytes = "old", type = "old";
    EXPECT_EQ(DecodeDataAddress(c.address, 7, bytes, type), c.ok);
    EXPECT_EQ(bytes, c.bytes);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(AddressExtension(c.address), c.extension);
  }
}

TEST(ImageFiles, PictureListNamesEachPicture) {
  test::TTempHome home;
  test::WriteBytes(home.File("a.jpg"), std::string(2048, 'x'));
  test::WriteBytes(home.File("b.png"), "12");
  const std::string text = PictureListText({home.File("a.jpg"), home.File("b.png")}, {"Sun", "Moon"});
  EXPECT_EQ(text.find("* Name=\"Sun\" (File=a.jpg; Size="), 0u);
  EXPECT_NE(text.find("\r\n* Name=\"Moon\" (File=b.png; Size="), std::string::npos);
  EXPECT_NE(text.back(), '\n');
}

}  // namespace
}  // namespace qv
