// Component geometry: stored coordinates to pixels and back (scaled by the scroll box,
// rounded half to even, clamped), the modified flag of stores, and the layout operations
// (down-scaling, room for a new component, offsets, bounding areas and tiles), with
// values worked out by hand.
#include "registries/component_geometry.h"

#include <gtest/gtest.h>

#include <string>

#include "collection/database.h"
#include "foundation/binary_records.h"
#include "registries/component_data.h"
#include "support/recording_boxes.h"

namespace qv {
namespace {

struct TFixedMetrics : TScrollBoxMetrics {
  int width = 0;
  int height = 0;
  int ClientWidth() override { return width; }
  int ClientHeight() override { return height; }
};

struct TStored {
  int left, top, width, height;
};

class ComponentGeometry : public ::testing::Test {
 protected:
  void SetUp() override { previous_ = InstallScrollBoxMetrics(&metrics); }
  void TearDown() override { InstallScrollBoxMetrics(previous_); }

  void Box(int width, int height) {
    metrics.width = width;
    metrics.height = height;
  }
  void SetScaled(bool scaled) {
    TElementParameters p = data.Parameters();
    p.Scaled = scaled ? 1 : 0;
    data.SetParameters(p);
  }
  // Adds a Text component with the stored coordinates written straight into its record.
  int Add(const TStored& s, std::uint8_t type = ctText) {
    const int n = data.ComponentCount() + 1;
    EXPECT_TRUE(data.NewComponent(n, type));
    WriteStored(n, s);
    return n;
  }
  void WriteStored(int n, const TStored& s) {
    std::uint8_t* r = data.GetComponentRecord(n);
    StoreLE<std::int16_t>(r + 0, static_cast<std::int16_t>(s.left));
    StoreLE<std::int16_t>(r + 2, static_cast<std::int16_t>(s.top));
    StoreLE<std::int16_t>(r + 4, static_cast<std::int16_t>(s.width));
    StoreLE<std::int16_t>(r + 6, static_cast<std::int16_t>(s.height));
  }
  TStored Stored(int n) const {
    const std::uint8_t* r = data.GetComponentRecord(n);
    return {LoadLE<std::int16_t>(r + 0), LoadLE<std::int16_t>(r + 2), LoadLE<std::int16_t>(r + 4),
            LoadLE<std::int16_t>(r + 6)};
  }

  test::TRecordingBoxes boxes;
  TFixedMetrics metrics;
  TDatabase db;
  TComponentData data{db};

 private:
  TScrollBoxMetrics* previous_ = nullptr;
};

#define EXPECT_STORED(n, l, t, w, h)     \
  do {                                   \
    const TStored s_ = Stored(n);        \
    EXPECT_EQ(s_.left, l) << "left";     \
    EXPECT_EQ(s_.top, t) << "top";       \
    EXPECT_EQ(s_.width, w) << "width";   \
    EXPECT_EQ(s_.height, h) << "height"; \
  } while (0)

TEST_F(ComponentGeometry, StoredValuesBecomePixelsOfTheScrollBox) {
  struct TCase {
    bool scaled;
    int boxWidth, boxHeight;
    TStored stored;
    TComponentRect pixels;
  } const cases[] = {
      // 5000 x 801 / 10000 = 400.5 goes to the even 400; 5000 x 803 / 10000 = 401.5 to 402.
      {true, 801, 601, {5000, 5000, 5000, 5000}, {400, 300, 400, 300}},
      {true, 803, 603, {5000, 5000, 5000, 5000}, {402, 302, 402, 302}},
      // Halves below zero go to the even neighbour too; 2501 x 800 / 10000 = 200.08.
      {true, 801, 800, {-5000, 2501, 10000, 30000}, {-400, 200, 801, 2400}},
      // Unscaled elements store pixels, whatever the box.
      {false, 801, 601, {-12, 7, 30000, 450}, {-12, 7, 30000, 450}},
      {false, 0, 0, {5, 6, 7, 8}, {5, 6, 7, 8}},
      // Without a scroll box size a scaled rectangle reads as nothing.
      {true, 0, 0, {5000, 5000, 5000, 5000}, {0, 0, 0, 0}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.stored.left) + " in " + std::to_string(c.boxWidth));
    TDatabase collection;
    TComponentData d{collection};
    TElementParameters p = d.Parameters();
    p.Scaled = c.scaled;
    d.SetParameters(p);
    ASSERT_TRUE(d.NewComponent(1, ctImage));
    std::uint8_t* r = d.GetComponentRecord(1);
    StoreLE<std::int16_t>(r + 0, static_cast<std::int16_t>(c.stored.left));
    StoreLE<std::int16_t>(r + 2, static_cast<std::int16_t>(c.stored.top));
    StoreLE<std::int16_t>(r + 4, static_cast<std::int16_t>(c.stored.width));
    StoreLE<std::int16_t>(r + 6, static_cast<std::int16_t>(c.stored.height));
    Box(c.boxWidth, c.boxHeight);
    EXPECT_EQ(GetComponentRect(d, 1), c.pixels);
    EXPECT_EQ(GetLeft(d, 1), c.pixels.Left);
    EXPECT_EQ(GetTop(d, 1), c.pixels.Top);
    EXPECT_EQ(GetWidth(d, 1), c.pixels.Width);
    EXPECT_EQ(GetHeight(d, 1), c.pixels.Height);
  }
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(ComponentGeometry, PixelsAreStoredConvertedAndClamped) {
  struct TCase {
    bool scaled;
    int boxWidth, boxHeight;
    TComponentRect pixels;
    TStored stored;
  } const cases[] = {
      // In a box 800 wide one pixel is 12.5 units: 1 px gives 12 (even), 3 px give 38.
      {true, 800, 600, {1, 3, 3, 1}, {12, 50, 38, 17}},
      {true, 800, 600, {400, 300, 800, 600}, {5000, 5000, 10000, 10000}},
      // A width of 5000 pixels in a box 100 wide is 500000 units, clamped to 30000.
      {true, 100, 100, {-5000, 0, 5000, 1}, {-30000, 0, 30000, 100}},
      // Unscaled values are pixels, clamped as well.
      {false, 800, 600, {-40000, 123, 40000, -7}, {-30000, 123, 30000, -7}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.pixels.Left) + " in " + std::to_string(c.boxWidth));
    data.DisposeComponents();
    SetScaled(c.scaled);
    Box(c.boxWidth, c.boxHeight);
    Add({0, 0, 0, 0});
    EXPECT_TRUE(SetComponentRect(data, 1, c.pixels));
    EXPECT_STORED(1, c.stored.left, c.stored.top, c.stored.width, c.stored.height);
  }
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(ComponentGeometry, OnlyAChangedStoreSetsTheModifiedFlag) {
  // A fresh data is not modified, and NewComponent leaves the flag alone.
  TComponentData fresh{db};
  ASSERT_TRUE(fresh.NewComponent(1, ctText));
  ASSERT_FALSE(fresh.IsModified());
  ASSERT_EQ(fresh.Parameters().Scaled, 1);
  Box(1000, 1000);
  EXPECT_FALSE(SetComponentRect(fresh, 1, 0, 0, 0, 0));
  EXPECT_FALSE(fresh.IsModified());
  EXPECT_TRUE(SetComponentRect(fresh, 1, 10, 0, 0, 0));
  EXPECT_TRUE(fresh.IsModified());
  EXPECT_FALSE(SetComponentRect(fresh, 1, 10, 0, 0, 0));
}

TEST_F(ComponentGeometry, AScrollBoxWithoutSizeCannotTakeScaledCoordinates) {
  SetScaled(true);
  Box(0, 600);
  Add({100, 200, 300, 400});
  EXPECT_FALSE(SetComponentRect(data, 1, 1, 2, 3, 4));
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_NE(boxes.shown[0].text.find("Error storing component coordinates"), std::string::npos);
  // Nothing was stored, not even the values whose reference has a size.
  EXPECT_STORED(1, 100, 200, 300, 400);
  // A number without a component is a failure too.
  EXPECT_FALSE(SetComponentRect(data, 5, 1, 2, 3, 4));
  EXPECT_FALSE(SetComponentRect(data, 101, 1, 2, 3, 4));
  EXPECT_EQ(boxes.shown.size(), 3u);
}

TEST_F(ComponentGeometry, PercentPlacesIgnoreScaledAndAreClamped) {
  SetScaled(false);
  Add({1, 1, 1, 1});
  PlaceComponentPercent(data, 1, 2, 4, 96, 44);
  EXPECT_STORED(1, 200, 400, 9600, 4400);
  PlaceComponentPercent(data, 1, -500, 0, 400, 300);
  EXPECT_STORED(1, -30000, 0, 30000, 30000);
}

TEST_F(ComponentGeometry, DownScalingHalvesLeftAndWidthAndKeepsTopAndHeight) {
  SetScaled(false);
  Add({101, 7, 51, 9});
  Add({-3, 70, 0, 90}, ctRect);
  HalveWidths(data);
  // 50.5 and 25.5 go to the even 50 and 26; -1.5 to -2.
  EXPECT_STORED(1, 50, 7, 26, 9);
  EXPECT_STORED(2, -2, 70, 0, 90);

  // Scaled: Top and Height keep their stored values (3333 would come back from the
  // pixels of a 700-pixel box as 3329).
  data.DisposeComponents();
  SetScaled(true);
  Box(1000, 700);
  Add({2000, 3333, 4000, 3333});
  DownScale(data, 0.25);
  EXPECT_STORED(1, 1500, 3333, 3000, 3333);
}

TEST_F(ComponentGeometry, MakingRoomPutsTheLastComponentInTheFreedStrip) {
  SetScaled(false);
  Add({100, 20, 400, 300});
  Add({0, 0, 50, 50});
  MakeRoomForLast(data, 800, 600, 0.25);
  EXPECT_STORED(1, 75, 20, 300, 300);
  // Left round(0.75 x 800) + 10, Top 10, Width round(0.25 x 800) - 20, Height 600 - 20.
  EXPECT_STORED(2, 610, 10, 180, 580);
  EXPECT_TRUE(boxes.shown.empty());
  // Without components there is no last one to place.
  data.DisposeComponents();
  MakeRoomForLast(data, 800, 600, 0.25);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_NE(boxes.shown[0].text.find("Error tiling components"), std::string::npos);
}

TEST_F(ComponentGeometry, OffsettingMovesByThirtyAndTwentyPixels) {
  SetScaled(true);
  Box(800, 600);
  Add({1000, 1000, 3333, 3333});
  OffsetComponent(data, 1);
  // 80 + 30 = 110 px = 1375 units; 60 + 20 = 80 px = 1333.3 units; the size stays stored.
  EXPECT_STORED(1, 1375, 1333, 3333, 3333);
}

TEST_F(ComponentGeometry, TheBoundingAreaStartsAtTenThousand) {
  SetScaled(false);
  Add({10, 10, 100, 50});
  Add({200, 100, 110, 110});
  Add({12000, 15000, 100, 50});
  TComponentChoice chosen{};
  chosen[1] = chosen[2] = true;
  EXPECT_EQ(ComputeArea(data, chosen), (TComponentRect{10, 10, 300, 200}));
  chosen = {};
  chosen[3] = true;
  // A component beyond 10000 pixels: the minimum starts from 10000, not from its own.
  EXPECT_EQ(ComputeArea(data, chosen), (TComponentRect{10000, 10000, 2100, 5050}));
  // Nothing chosen, or components without extent: no area.
  EXPECT_EQ(ComputeArea(data, TComponentChoice{}), TComponentRect{});
  Add({5, 5, 0, 40}, ctEllipse);
  EXPECT_EQ(ComputeTypedArea(data, ctEllipse), TComponentRect{});
  EXPECT_EQ(ComputeTypedArea(data, ctText), (TComponentRect{10, 10, 12090, 15040}));
}

TEST_F(ComponentGeometry, TilingFillsTheGridRowByRow) {
  SetScaled(false);
  Add({10, 10, 100, 50});
  Add({999, 999, 5, 5}, ctImage);  // not chosen
  Add({200, 100, 110, 110});
  Add({50, 50, 20, 20});
  TComponentChoice chosen{};
  chosen[1] = chosen[3] = chosen[4] = true;
  // Three components over 300 x 200 at (10, 10): a 2 x 2 grid of 150 x 100 cells.
  TileComponents(data, chosen);
  EXPECT_STORED(1, 10, 10, 149, 99);
  EXPECT_STORED(3, 160, 10, 149, 99);
  EXPECT_STORED(4, 10, 110, 149, 99);
  EXPECT_STORED(2, 999, 999, 5, 5);
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(ComponentGeometry, TypedTilingWorksInScaledUnits) {
  SetScaled(true);
  Box(1000, 500);
  // Five images in a 1000 x 500 box: a pixel is 10 units across and 20 down.
  Add({0, 0, 1000, 1000}, ctImage);
  Add({5000, 5000, 1000, 1000}, ctImage);
  Add({100, 100, 100, 100}, ctText);
  Add({2000, 2000, 1000, 1000}, ctImage);
  Add({4000, 0, 2000, 2000}, ctImage);
  Add({0, 4000, 2000, 2000}, ctImage);
  // Their area is (0, 0) to (600, 300) pixels: 2 columns x 3 rows of 300 x 100 pixels.
  EXPECT_EQ(ComputeTypedArea(data, ctImage), (TComponentRect{0, 0, 600, 300}));
  TileTypedComponents(data, ctImage);
  EXPECT_STORED(1, 0, 0, 2990, 1980);
  EXPECT_STORED(2, 3000, 0, 2990, 1980);
  EXPECT_STORED(4, 0, 2000, 2990, 1980);
  EXPECT_STORED(5, 3000, 2000, 2990, 1980);
  EXPECT_STORED(6, 0, 4000, 2990, 1980);
  EXPECT_STORED(3, 100, 100, 100, 100);
}

TEST_F(ComponentGeometry, TilingWithoutAnAreaMovesNothing) {
  SetScaled(false);
  // Two components on one vertical line: their area is 0 pixels wide.
  Add({5, 5, 0, 40});
  Add({5, 90, 0, 10});
  TileTypedComponents(data, ctText);
  EXPECT_STORED(1, 5, 5, 0, 40);
  EXPECT_STORED(2, 5, 90, 0, 10);
  EXPECT_TRUE(boxes.shown.empty());
}

}  // namespace
}  // namespace qv
