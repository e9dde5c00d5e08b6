// The picture behind an element: where it is drawn in each arrangement, and the
// element's own background falling back to the collection's default.
#include "element_window/element_background.h"

#include <gtest/gtest.h>

#include "element_window/element_window_fixture.h"
#include "registries/member_files.h"

namespace qv::test {
namespace {

TEST(BackgroundPlaces, EachArrangement) {
  std::uint8_t style = kBackgroundTile;
  const auto tiles = BackgroundPlaces(style, 300, 200, 1000, 500);
  EXPECT_EQ(tiles.size(), 4u * 3u);
  EXPECT_EQ(tiles.back(), (TPicturePlace{900, 400, 300, 200}));
  style = kBackgroundCenter;
  EXPECT_EQ(BackgroundPlaces(style, 300, 200, 1000, 500), (std::vector<TPicturePlace>{{350, 150, 300, 200}}));
  style = kBackgroundTopLeft;
  EXPECT_EQ(BackgroundPlaces(style, 300, 200, 1000, 500), (std::vector<TPicturePlace>{{0, 0, 300, 200}}));
  style = kBackgroundStretch;
  EXPECT_EQ(BackgroundPlaces(style, 300, 200, 1000, 500), (std::vector<TPicturePlace>{{0, 0, 1000, 500}}));
  // An empty picture cannot be tiled: it is stretched and the style follows.
  style = kBackgroundTile;
  EXPECT_EQ(BackgroundPlaces(style, 0, 200, 1000, 500), (std::vector<TPicturePlace>{{0, 0, 1000, 500}}));
  EXPECT_EQ(style, kBackgroundStretch);
}

TEST(FramePlace, AtItsOwnSizeCentredWhenSmallerFromTheTopLeftWhenLarger) {
  struct {
    int w, h, tw, th;
    TPicturePlace at;
  } const cases[] = {
      {40, 30, 100, 100, {30, 35, 40, 30}},    // smaller: centred
      {41, 31, 100, 100, {29, 34, 41, 31}},    // half the difference, rounded down
      {200, 150, 100, 100, {0, 0, 200, 150}},  // larger: top left, cut off by the target
      {40, 150, 100, 100, {30, 0, 40, 150}},   // narrower but higher
      {100, 100, 100, 100, {0, 0, 100, 100}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    EXPECT_EQ(FramePlace(c.w, c.h, c.tw, c.th), c.at);
  }
}

class ElementBackground : public ElementWindowTest {
 public:
  std::int32_t Picture(const std::string& name) {
    const std::string file = home.File(name);
    WriteBytes(file, std::string("GIF89a\x01\x00\x01\x00", 10));
    boxes.inputs.push_back(name);
    return ImportRegistryFile(db, *db.GetRegistry(rkImage), file, "", false, true, 0);
  }
};

TEST_F(ElementBackground, TheElementsOwnPictureElseTheDefault) {
  const std::int32_t own = Picture("own.gif"), shared = Picture("shared.gif");
  ASSERT_GT(own, 0);
  ASSERT_GT(shared, 0);
  CollectionOptions().background = shared;
  const std::int32_t n = AddItem(u"Q");
  window->GoToElement(n);
  EXPECT_NE(BackgroundFile(*window).find(".gif"), std::string::npos);
  const std::string defaultFile = BackgroundFile(*window);
  const std::int32_t uses = db.GetRegistry(rkImage)->GetReferenceCount(own);
  SetBackgroundImage(*window, 0, own);
  EXPECT_EQ(window->ComponentData().Parameters().BackgroundImage, own);
  EXPECT_NE(BackgroundFile(*window), defaultFile);
  EXPECT_EQ(db.GetRegistry(rkImage)->GetReferenceCount(own), uses + 1);
  DeleteBackgroundImage(*window);
  EXPECT_EQ(window->ComponentData().Parameters().BackgroundImage, 0);
  EXPECT_EQ(db.GetRegistry(rkImage)->GetReferenceCount(own), uses);
  EXPECT_EQ(BackgroundFile(*window), defaultFile);
  CollectionOptions().background = 0;
}

TEST_F(ElementBackground, APictureTakenInPlaceOfTheOneMergedIntoItKeepsItsUse) {
  const std::int32_t old = Picture("old.gif"), target = Picture("target.gif");
  const std::int32_t n = AddItem(u"Q");
  window->GoToElement(n);
  SetBackgroundImage(*window, 0, old);
  TRegistry& images = *db.GetRegistry(rkImage);
  ASSERT_EQ(images.RedirectMember(old, target), target);
  const std::int32_t uses = images.GetReferenceCount(target);
  boxes.shown.clear();
  SetBackgroundImage(*window, old, target);
  EXPECT_EQ(window->ComponentData().Parameters().BackgroundImage, target);
  EXPECT_FALSE(images.IsDeleted(target));
  EXPECT_EQ(images.GetReferenceCount(target), uses);
  EXPECT_TRUE(boxes.shown.empty()) << ::testing::PrintToString(boxes.Texts());
}

}  // namespace
}  // namespace qv::test
