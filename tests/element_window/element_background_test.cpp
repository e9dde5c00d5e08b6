// The picture behind an element: where it is drawn in each arrangement, and the
// element's own background falling back to the collection's default.
#include "element_window/element_background.h"

#include <gtest/gtest.h>

#include <functional>

#include "element_window/element_players.h"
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

// What the element has stored of its background, read from its files.
TElementParameters StoredParameters(TDatabase& db, std::int32_t n) {
  TComponentData own(db), templateData(db), merged(db);
  TDisposeOnExit disposeOwn(own), disposeTemplate(templateData), disposeMerged(merged);
  db.MergeComponentData(n, own, templateData, merged);
  return own.Parameters();
}

// A template whose layout has one Text component and shows the picture centred.
std::int32_t TemplateWithPicture(TDatabase& db, std::int32_t picture) {
  TComponentData layout(db);
  TDisposeOnExit dispose(layout);
  layout.NewComponent(1, ctText);
  TElementParameters parameters = layout.Parameters();
  parameters.BackgroundImage = picture;
  parameters.BackgroundStyle = kBackgroundCenter;
  layout.SetParameters(parameters);
  auto& templates = static_cast<TTemplateRegistry&>(*db.GetRegistry(rkTemplate));
  return templates.AddTemplate("pictured", 0, true, layout);
}

// An element made from a template shows its own picture in its own arrangement once it
// has one, also after it was left; without one it shows the template's, and saving its
// texts never makes the template's picture its own.
TEST_F(ElementBackground, AnElementWithATemplateShowsAndKeepsItsOwnPicture) {
  const std::int32_t shared = Picture("shared.gif"), own = Picture("own.gif");
  const std::int32_t layout = TemplateWithPicture(db, shared);
  ASSERT_GT(layout, 0);
  const std::int32_t n = AddItem(u"Q"), other = AddItem(u"other");
  db.SetTemplate(n, layout);
  TRegistry& images = *db.GetRegistry(rkImage);
  const std::int32_t sharedUses = images.GetReferenceCount(shared), ownUses = images.GetReferenceCount(own);
  window->GoToElement(n);
  ASSERT_EQ(window->TemplateUsed(), layout);
  EXPECT_EQ(window->ComponentData().Parameters().BackgroundImage, shared);
  EXPECT_EQ(OwnBackground(*window), 0);

  SetBackgroundImage(*window, OwnBackground(*window), own);
  SetBackgroundStyle(*window, kBackgroundTopLeft);
  window->GoToElement(other);
  window->GoToElement(n);
  EXPECT_EQ(window->ComponentData().Parameters().BackgroundImage, own);
  EXPECT_EQ(window->ComponentData().Parameters().BackgroundStyle, kBackgroundTopLeft);
  EXPECT_EQ(images.GetReferenceCount(own), ownUses + 1);
  EXPECT_EQ(images.GetReferenceCount(shared), sharedUses);

  boxes.answers = {idNo};  // the picture stays in the registry
  DeleteBackgroundImage(*window);
  EXPECT_EQ(window->ComponentData().Parameters().BackgroundImage, shared);
  EXPECT_EQ(images.GetReferenceCount(own), ownUses);
  window->ComponentData().SetTextMember(1, Texts().AddText(u"edited"), false);
  window->SetModified(kModifiedOwn);
  window->GoToElement(other);
  EXPECT_EQ(StoredParameters(db, n).BackgroundImage, 0);
  EXPECT_EQ(images.GetReferenceCount(shared), sharedUses);
  window->GoToElement(n);
  EXPECT_EQ(window->ComponentData().Parameters().BackgroundImage, shared);
}

// A change for every element that uses the template (AutoPlay) rewrites the template, which
// keeps its own picture: one element's picture never becomes the one of every element made
// with the template, and the pictures' uses stay as they were.
TEST_F(ElementBackground, ATemplateChangeLeavesTheTemplateItsOwnPicture) {
  const std::int32_t shared = Picture("shared.gif"), own = Picture("own.gif");
  const std::int32_t layout = TemplateWithPicture(db, shared);
  ASSERT_GT(layout, 0);
  const std::int32_t n = AddItem(u"Q"), fresh = db.AddElement(0, 1, etItem, 0);
  db.SetTemplate(n, layout);
  db.SetTemplate(fresh, layout);
  window->GoToElement(n);
  SetBackgroundImage(*window, OwnBackground(*window), own);
  SetBackgroundStyle(*window, kBackgroundTopLeft);
  TRegistry& images = *db.GetRegistry(rkImage);
  const std::int32_t sharedUses = images.GetReferenceCount(shared), ownUses = images.GetReferenceCount(own);
  window->Players().SetAutoPlay(false);
  window->GoToElement(fresh);
  EXPECT_FALSE(window->ComponentData().GetAutoPlay());
  EXPECT_EQ(window->ComponentData().Parameters().BackgroundImage, shared);
  EXPECT_EQ(window->ComponentData().Parameters().BackgroundStyle, kBackgroundCenter);
  EXPECT_EQ(images.GetReferenceCount(shared), sharedUses);
  EXPECT_EQ(images.GetReferenceCount(own), ownUses);
  window->GoToElement(n);
  EXPECT_EQ(window->ComponentData().Parameters().BackgroundImage, own);
  EXPECT_EQ(window->ComponentData().Parameters().BackgroundStyle, kBackgroundTopLeft);
}

// Each background command stores the element's parameters with the registry's use before
// it returns: a program killed before the element is left loses neither.
TEST_F(ElementBackground, EachCommandIsOnDiskWhenItReturns) {
  const std::int32_t first = Picture("first.gif"), second = Picture("second.gif");
  const std::int32_t n = AddItem(u"Q");
  window->GoToElement(n);
  TRegistry& images = *db.GetRegistry(rkImage);
  boxes.answers.assign(4, idNo);
  struct {
    const char* command;
    std::function<void()> run;
    std::int32_t image;
    std::uint8_t style;
  } const steps[] = {
      {"link", [&] { SetBackgroundImage(*window, OwnBackground(*window), first); }, first, kBackgroundTile},
      {"arrange", [&] { SetBackgroundStyle(*window, kBackgroundStretch); }, first, kBackgroundStretch},
      {"link another", [&] { SetBackgroundImage(*window, OwnBackground(*window), second); }, second, kBackgroundStretch},
      {"delete", [&] { DeleteBackgroundImage(*window); }, 0, kBackgroundStretch},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.command);
    step.run();
    const TElementParameters stored = StoredParameters(db, n);
    EXPECT_EQ(stored.BackgroundImage, step.image);
    EXPECT_EQ(stored.BackgroundStyle, step.style);
    EXPECT_EQ(images.GetReferenceCount(first), step.image == first ? 1 : 0);
    EXPECT_EQ(images.GetReferenceCount(second), step.image == second ? 1 : 0);
  }
}

// A picture that is the collection's default background stays in the registry, without a
// question, when the last element that used it lets it go; any other picture is offered
// for removal.
TEST_F(ElementBackground, TheDefaultPictureIsNotOfferedForRemoval) {
  const std::int32_t shared = Picture("shared.gif"), other = Picture("other.gif");
  CollectionOptions().background = shared;
  const std::int32_t n = AddItem(u"Q");
  window->GoToElement(n);
  TRegistry& images = *db.GetRegistry(rkImage);
  struct {
    std::int32_t picture;
    bool asked;
  } const cases[] = {{shared, false}, {other, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.picture);
    SetBackgroundImage(*window, OwnBackground(*window), c.picture);
    boxes.shown.clear();
    boxes.answers = {idNo};
    DeleteBackgroundImage(*window);
    EXPECT_EQ(images.GetReferenceCount(c.picture), 0);
    EXPECT_EQ(boxes.Count("MsgDialogYesNo"), c.asked ? 1 : 0) << ::testing::PrintToString(boxes.Texts());
    EXPECT_FALSE(images.IsDeleted(c.picture));
  }
  CollectionOptions().background = 0;
}

}  // namespace
}  // namespace qv::test
