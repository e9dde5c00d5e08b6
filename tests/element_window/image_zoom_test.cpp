// Zooming and trimming an image component with the mouse: the margins stored after each
// click and drag, zooming out back to the whole picture, and Esc's trim options.
#include "element_window/image_zoom.h"

#include <gtest/gtest.h>

#include "element_window/component_controls.h"
#include "element_window/element_window_fixture.h"
#include "foundation/strings.h"
#include "registries/member_files.h"
#include "collection/filespace.h"
#include "registries/rich_members.h"

namespace qv::test {
namespace {

class ImageZoom : public ElementWindowTest {
 public:
  // An element with one image component that shows a 200 x 100 picture filling its
  // 200 x 100 control.
  void ShowImage() {
    const std::string file = home.File("wide.gif");
    WriteBytes(file, std::string("GIF89a\xC8\x00\x64\x00", 10));
    boxes.inputs.push_back("wide");
    picture = ImportRegistryFile(db, *db.GetRegistry(rkImage), file, "", false, true, 0);
    ASSERT_GT(picture, 0);
    ShowImageElement(AddImageElement());
  }
  // A new element whose one image component shows the picture.
  std::int32_t AddImageElement() {
    const std::int32_t n = db.AddElement(0, 1, etTopic, 0);
    TComponentData data(db);
    data.SetElementNumber(n);
    data.NewComponent(1, ctImage);
    data.SetImageMember(1, picture);
    data.SetStretch(1, kStretch);
    data.SetModified();
    data.Save(n);
    data.DisposeComponents();
    return n;
  }
  void ShowImageElement(std::int32_t n) {
    window->GoToElement(n);
    auto* control = static_cast<TMemoryControl*>(window->Components().Control(1));
    ASSERT_NE(control, nullptr);
    control->bounds = {0, 0, 200, 100};
    control->pictureWidth = 200;
    control->pictureHeight = 100;
    window->StoreCurrentComponent(1);
  }
  std::array<std::uint8_t, 4> Stored() {
    std::array<std::uint8_t, 4> bytes{};
    window->ComponentData().GetImageScaling(1, bytes);
    return bytes;
  }
  const TMemoryControl& Control() { return *static_cast<TMemoryControl*>(window->Components().Control(1)); }

  std::int32_t picture = 0;
};

TEST_F(ImageZoom, ClicksZoomInAroundThePointAndCtrlClicksZoomOut) {
  ShowImage();
  TImageZoom& zoom = window->ImageZoom();
  zoom.Start(true);
  EXPECT_EQ(zoom.ZoomComponent(), 1);
  EXPECT_EQ(Control().cursor, TComponentCursor::HandPoint);
  EXPECT_EQ(Stored(), (std::array<std::uint8_t, 4>{0, 0, 250, 250}));
  EXPECT_TRUE(window->TakeComponentClick(1, mbLeft, 100, 50, 0));
  EXPECT_EQ(Stored(), (std::array<std::uint8_t, 4>{12, 12, 238, 238}));
  // The control shows the part the margins keep.
  EXPECT_NEAR(Control().pictureMargins.left, 4.8, 1e-9);
  EXPECT_TRUE(window->TakeComponentClick(1, mbLeft, 100, 50, 0));
  EXPECT_EQ(Stored(), (std::array<std::uint8_t, 4>{23, 23, 227, 227}));
  // Ctrl+click widens by 4 percent a side; the whole picture is no crop, and zoom goes on.
  zoom.SetImageMargins(1, {2, 2, 98, 98});
  EXPECT_TRUE(window->TakeComponentClick(1, mbLeft, 10, 10, 4));
  EXPECT_EQ(Stored(), (std::array<std::uint8_t, 4>{0, 0, 250, 250}));
  EXPECT_EQ(zoom.ZoomComponent(), 1);
  // A click on another component is not taken.
  EXPECT_FALSE(zoom.TakeClick(2, 10, 10, 0));
}

// A zoom or trim under way ends when an element is entered, the same one too: a click on
// the picture shown then is a click, and crops nothing.
TEST_F(ImageZoom, EnteringAnElementEndsTheZoomAndTheTrim) {
  for (const bool same : {false, true})
    for (const bool zooming : {true, false}) {
      ShowImage();
      TImageZoom& zoom = window->ImageZoom();
      zoom.Start(zooming);
      ASSERT_EQ(zooming ? zoom.ZoomComponent() : zoom.TrimComponent(), 1);
      if (same)
        window->GoToElement(window->DisplayedElement());
      else
        ShowImage();
      EXPECT_EQ(zoom.ZoomComponent(), 0) << same << zooming;
      EXPECT_EQ(zoom.TrimComponent(), 0) << same << zooming;
      const std::array<std::uint8_t, 4> before = Stored();
      EXPECT_FALSE(window->TakeComponentClick(1, mbLeft, 100, 80, 0)) << same << zooming;
      window->FormMouseMove(1, 100, 30, skLeftButton);
      EXPECT_EQ(Stored(), before) << same << zooming;
    }
}

TEST_F(ImageZoom, ADragOfFifteenPixelsTrimsTheSideMovedTo) {
  ShowImage();
  TImageZoom& zoom = window->ImageZoom();
  zoom.Start(false);
  EXPECT_EQ(Control().cursor, TComponentCursor::Cross);
  EXPECT_TRUE(window->TakeComponentClick(1, mbLeft, 100, 80, 0));
  window->FormMouseMove(1, 100, 70, skLeftButton);  // 10 pixels: nothing yet
  EXPECT_EQ(Stored(), (std::array<std::uint8_t, 4>{0, 0, 250, 250}));
  window->FormMouseMove(1, 100, 30, skLeftButton);  // dragged up from 80 % of the height
  EXPECT_EQ(Stored(), (std::array<std::uint8_t, 4>{0, 200, 250, 250}));
  // The next drag needs a new press.
  window->FormMouseMove(1, 10, 30, skLeftButton);
  EXPECT_EQ(Stored(), (std::array<std::uint8_t, 4>{0, 200, 250, 250}));
}

TEST_F(ImageZoom, EscOffersTheTrimOptions) {
  ShowImage();
  TImageZoom& zoom = window->ImageZoom();
  int cuts = 0;
  zoom.permanentCut = [&](int) { ++cuts; };
  struct {
    char choice;
    bool zoomGoesOn;
    bool cropStays;
    int cuts;
  } const cases[] = {{'C', true, true, 0}, {'L', false, true, 0}, {'U', false, false, 0}, {'T', false, true, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.choice);
    cuts = 0;
    zoom.Start(true);
    window->TakeComponentClick(1, mbLeft, 100, 50, 0);
    boxes.choices = {c.choice};
    EXPECT_TRUE(zoom.End());
    EXPECT_EQ(zoom.ZoomComponent() != 0, c.zoomGoesOn);
    EXPECT_EQ(Stored()[0] != 0, c.cropStays);
    EXPECT_EQ(cuts, c.cuts);
    zoom.Unzoom(1);
  }
  EXPECT_FALSE(zoom.End());  // no zoom or trim on: Esc goes elsewhere
}

TEST_F(ImageZoom, ShowingAnotherElementEndsZoomAndDropsAWholePictureCrop) {
  ShowImage();
  const std::int32_t first = window->DisplayedElement();
  TImageZoom& zoom = window->ImageZoom();
  zoom.Start(true);  // the whole picture is stored as the crop
  ASSERT_EQ(Stored(), (std::array<std::uint8_t, 4>{0, 0, 250, 250}));
  // A click on the next element's picture is no zoom click: its margins stay.
  ShowImageElement(AddImageElement());
  EXPECT_EQ(zoom.ZoomComponent(), 0);
  EXPECT_FALSE(window->TakeComponentClick(1, mbLeft, 100, 50, 0));
  EXPECT_EQ(Stored(), (std::array<std::uint8_t, 4>{}));
  // Back on the first element, its whole-picture crop is no crop, and no border marks it.
  ShowImageElement(first);
  EXPECT_EQ(Stored(), (std::array<std::uint8_t, 4>{}));
  EXPECT_EQ(window->Components().FrameMarker(1), 0);
  // A real crop stays as it is.
  zoom.Start(true);
  window->TakeComponentClick(1, mbLeft, 100, 50, 0);
  ShowImageElement(AddImageElement());
  window->GoToElement(first);
  EXPECT_EQ(Stored(), (std::array<std::uint8_t, 4>{12, 12, 238, 238}));
  EXPECT_EQ(window->Components().FrameMarker(1), 3);
}

// A picture merged into another shows the other one: the component takes the member it
// was redirected to, and the element is marked modified so that the change is stored.
TEST_F(ImageZoom, APictureMergedIntoAnotherShowsTheOther) {
  ShowImage();
  const std::string file = home.File("tall.gif");
  WriteBytes(file, std::string("GIF89a\x64\x00\xC8\x00", 10));
  boxes.inputs.push_back("tall");
  TRegistry& images = *db.GetRegistry(rkImage);
  const std::int32_t tall = ImportRegistryFile(db, images, file, "", false, true, 0);
  ASSERT_GT(tall, 0);
  ASSERT_EQ(images.RedirectMember(picture, tall), tall);
  const std::int32_t uses = images.GetReferenceCount(tall);
  window->SetModified(0);
  window->Components().ReloadComponent(1);
  EXPECT_EQ(window->ComponentData().GetImageMember(1), tall);
  EXPECT_EQ(images.GetReferenceCount(tall), uses) << "the merge counted the element's use already";
  std::string tallFile;
  ASSERT_EQ(MemberFile(db, images, tall, stPrimary, tallFile), 0);
  EXPECT_EQ(Control().pictureFile, tallFile);
  EXPECT_NE(window->ModifiedFlags() & kModifiedOwn, 0);
  // Its link taken away (the member kept), the component shows no picture any more.
  window->StoreCurrentComponent(1);
  boxes.answers = {idYes, idNo};
  window->Components().MIDeleteLinkClick();
  EXPECT_EQ(window->ComponentData().GetImageMember(1), 0);
  EXPECT_EQ(Control().pictureFile, "");
}

// The picture carries its name, size, date and file as its hint, which shows only once
// the mouse has crossed more than a fifth of the picture; a picture loaded again starts
// the count afresh, and zooming takes the hint away.
TEST_F(ImageZoom, ThePictureHintShowsAfterTheMouseCrossedAFifthOfThePicture) {
  ShowImage();
  const std::string file = window->Components().GetComponentFileName(1);
  ASSERT_FALSE(file.empty());
  const std::u16string& hint = Control().hint;
  EXPECT_EQ(hint.rfind(u"\"wide\"\r\nSize=", 0), 0u) << WideToUtf8(hint);
  EXPECT_NE(hint.find(u"\r\nDate="), std::u16string::npos);
  EXPECT_TRUE(hint.ends_with(u"\r\n" + Utf8ToWide(file)));
  // The picture fills its 200 x 100 control: a fifth is 40 pixels across, 20 down.
  const struct {
    std::vector<std::pair<int, int>> moves;
    bool shown;
  } cases[] = {{{{100, 50}, {140, 50}}, false},
               {{{100, 50}, {141, 50}}, true},
               {{{100, 50}, {60, 50}, {80, 60}}, false},
               {{{100, 50}, {100, 71}}, true},
               {{{100, 50}, {100, 70}, {100, 40}}, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.moves.size() << " moves, shown " << c.shown);
    window->Components().ReloadComponent(1);
    EXPECT_FALSE(Control().hintShown);
    for (const auto& [x, y] : c.moves) window->FormMouseMove(1, x, y, 0);
    EXPECT_EQ(Control().hintShown, c.shown);
  }
  window->ImageZoom().Start(true);
  EXPECT_TRUE(Control().hint.empty());
}

// A picture linked where it lies, whose file then went away, shown again: the picture
// empties and its hint with it, and nothing is reported.
TEST_F(ImageZoom, ALinkedPictureWhoseFileIsGoneShowsEmptyWithoutHintOrReport) {
  const std::string file = home.File("green.gif");
  WriteBytes(file, std::string("GIF89a\xC8\x00\x64\x00", 10));
  boxes.inputs.push_back("green");
  picture = LinkExternalFile(db, *db.GetRegistry(rkImage), file);
  ASSERT_GT(picture, 0) << boxes.LastText();
  ShowImageElement(AddImageElement());
  ASSERT_EQ(Control().pictureFile, file);
  ASSERT_TRUE(std::filesystem::remove(file));
  boxes.shown.clear();
  window->Components().ReloadComponent(1);
  EXPECT_EQ(Control().pictureFile, "");
  EXPECT_TRUE(Control().hint.empty()) << WideToUtf8(Control().hint);
  EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
}

}  // namespace
}  // namespace qv::test
