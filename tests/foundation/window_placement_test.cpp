#include "foundation/window_placement.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/access_mode.h"
#include "foundation/current_path.h"
#include "foundation/system_info.h"
#include "platform/ini_file.h"
#include "platform/program_folder.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

const TWindowRect kScreen{0, 0, 1024, 768};

class WindowPlacementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(home.Path() / "coll");
    fs::create_directories(ProgramBinFolder());
    SetOpenCollectionPath(home.File("coll.Kno"));
    SetAccessMode(amFull);
  }
  void TearDown() override {
    SetOpenCollectionPath("");
    SetAccessMode(amFull);
  }
  std::string CollectionIni() const { return home.File("coll/collection.ini"); }
  // The placement read for a window that is now at `current`, normal, on kScreen.
  TRestoredPlacement Read(const std::string& name, TWindowRect current = {1, 2, 300, 200},
                          TWindowState state = wsNormal) {
    return ReadWindowPlacement(name, current, state, true, true, kScreen);
  }

  test::TTempHome home;
  test::TRecordingBoxes boxes;
};

TEST_F(WindowPlacementTest, DefaultRectIsHalfTheScreenCentred) {
  EXPECT_EQ(DefaultWindowRect({0, 0, 1024, 768}), (TWindowRect{256, 192, 512, 384}));
  EXPECT_EQ(DefaultWindowRect({0, 0, 1920, 1200}), (TWindowRect{560, 300, 800, 600}));
  EXPECT_EQ(DefaultWindowRect({0, 30, 1025, 700}), (TWindowRect{256, 205, 512, 350}));  // half of 1025 rounds to even
  SystemMetrics().screenWidth = 1920;
  SystemMetrics().screenHeight = 1200;
  EXPECT_EQ(DefaultWindowRect(), (TWindowRect{560, 300, 800, 600}));
  SystemMetrics() = TSystemMetrics{};
}

TEST_F(WindowPlacementTest, FirstWindowsShareTheFreeAreaWithoutOverlapping) {
  struct Case {
    TWindowRect area;
    TWindowRect contents, element;
  } const cases[] = {
      // 1024 x 768 with a 30-pixel panel at the bottom; title bar 20, frame 4.
      {{0, 0, 1024, 738}, {4, 24, 333, 710}, {345, 24, 675, 710}},
      // 1920 x 1080 with a panel at the top: the contents window stops at 350.
      {{0, 32, 1920, 1048}, {4, 56, 342, 1020}, {354, 56, 1562, 1020}},
      // A narrow screen: at least 190 for the contents.
      {{0, 0, 480, 640}, {4, 24, 182, 612}, {194, 24, 282, 612}},
  };
  for (const Case& c : cases) {
    TWindowRect contents, element;
    FirstWindowRects(c.area, 20, 4, contents, element);
    EXPECT_EQ(contents, c.contents);
    EXPECT_EQ(element, c.element);
    // Frames included, both stay inside the area and side by side.
    EXPECT_LE(contents.left + contents.width + 4, element.left - 4);
    EXPECT_LE(element.left + element.width + 4, c.area.left + c.area.width);
    EXPECT_LE(element.top + element.height + 4, c.area.top + c.area.height);
  }
}

TEST_F(WindowPlacementTest, PlacementsAreWrittenAndReadBackByName) {
  EXPECT_TRUE(SaveWindowPlacement("Element", {100, 80, 640, 480}, wsNormal));
  EXPECT_TRUE(SaveWindowPlacement("Contents", {10, 20, 400, 500}, wsMinimized));
  TIniFile ini(CollectionIni());
  EXPECT_EQ(ini.ReadString("Window", "Element", ""), "[100,80,640,480]");
  EXPECT_EQ(ini.ReadString("Window", "Element state", ""), "0");
  EXPECT_EQ(ini.ReadString("Window", "Contents", ""), "");  // not normal: no bounds
  EXPECT_EQ(ini.ReadString("Window", "Contents state", ""), "1");

  const auto element = Read("Element");
  EXPECT_FALSE(element.keepAsIs);
  EXPECT_EQ(element.bounds, (TWindowRect{100, 80, 640, 480}));
  EXPECT_EQ(element.state, wsNormal);
  const auto contents = Read("Contents");
  EXPECT_EQ(contents.state, wsMinimized);
  EXPECT_EQ(contents.bounds, (TWindowRect{50, 50, 487, 359}));  // its own default

  // Maximized: only the state is written; the last normal bounds stay.
  EXPECT_TRUE(SaveWindowPlacement("Element", {0, 0, 1024, 768}, wsMaximized));
  const auto maximized = Read("Element");
  EXPECT_EQ(maximized.state, wsMaximized);
  EXPECT_EQ(maximized.bounds, (TWindowRect{100, 80, 640, 480}));
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(WindowPlacementTest, SavedBoundsAreClampedToTheScreen) {
  TIniFile ini(CollectionIni());
  const struct {
    const char* text;
    TWindowRect screen;
    TWindowRect bounds;
    bool offScreen = false;  // the saved bounds lie wholly outside the screen
  } cases[] = {
      {"[-20,5,100,90]", kScreen, {0, 5, 230, 150}},
      {"[5000,5000,5000,5000]", kScreen, {974, 718, 1024, 768}, true},
      {"[10,10,300,200]", {100, 40, 800, 600}, {100, 40, 300, 200}},  // an area that does not start at 0,0
      {"[100,80]", kScreen, {100, 80, 512, 384}},                    // missing values take the default
      {"[-700,100,600,400]", kScreen, {0, 100, 600, 400}, true},       // left of the screen
      {"[1000,760,600,400]", kScreen, {974, 718, 600, 400}},           // its corner on the screen
  };
  for (const auto& c : cases) {
    ini.WriteString("Window", "Element", c.text);
    const TRestoredPlacement placement = ReadWindowPlacement("Element", {1, 2, 300, 200}, wsNormal, true, true, c.screen);
    EXPECT_EQ(placement.bounds, c.bounds) << c.text;
    EXPECT_EQ(placement.offScreen, c.offScreen) << c.text;
  }
  // Without the flags the current width and height stay.
  ini.WriteString("Window", "Element", "[10,20,700,500]");
  EXPECT_EQ(ReadWindowPlacement("Element", {1, 2, 300, 200}, wsNormal, false, true, kScreen).bounds,
            (TWindowRect{10, 20, 300, 500}));
  EXPECT_EQ(ReadWindowPlacement("Element", {1, 2, 300, 200}, wsNormal, true, false, kScreen).bounds,
            (TWindowRect{10, 20, 700, 200}));
}

TEST_F(WindowPlacementTest, MissingPlacementsTakeDefaultsOrKeepTheDesign) {
  const auto fresh = Read("Element", {1, 2, 300, 200}, wsMaximized);
  EXPECT_FALSE(fresh.keepAsIs);
  EXPECT_EQ(fresh.bounds, (TWindowRect{256, 192, 512, 384}));
  EXPECT_EQ(fresh.state, wsMaximized);  // the current state when none is saved
  // A window that keeps its own height (or width) is centred by it (screen 1024 x 768).
  EXPECT_EQ(ReadWindowPlacement("Find", {1, 2, 300, 200}, wsNormal, true, false, kScreen).bounds,
            (TWindowRect{256, 284, 512, 200}));
  EXPECT_EQ(ReadWindowPlacement("Find", {1, 2, 300, 200}, wsNormal, false, true, kScreen).bounds,
            (TWindowRect{362, 192, 300, 384}));
  EXPECT_EQ(Read("Browser").bounds, (TWindowRect{50, 50, 487, 359}));

  EXPECT_TRUE(KeepsDesignPlacement("Priority"));
  EXPECT_TRUE(Read("Priority").keepAsIs);
  EXPECT_FALSE(KeepsDesignPlacement("Element"));

  // A bad state number leaves the current state.
  TIniFile(CollectionIni()).WriteString("Window", "Element state", "7");
  EXPECT_EQ(Read("Element", {1, 2, 300, 200}, wsMinimized).state, wsMinimized);
}

TEST_F(WindowPlacementTest, ProgramWindowsUseTheSettingsFile) {
  const std::string settings = ProgramBinFolder() + "/quelvaron.ini";
  for (const char* name : {"PlanParams", "OrderEditor", "URL-List", "FBrowser", "RepSort"}) {
    EXPECT_TRUE(IsProgramIniWindow(name)) << name;
    EXPECT_EQ(WindowPlacementFile(name), settings);
  }
  EXPECT_FALSE(IsProgramIniWindow("Element"));
  EXPECT_EQ(WindowPlacementFile("Element"), CollectionIni());

  EXPECT_TRUE(Read("OrderEditor").keepAsIs);  // none saved: the design bounds
  EXPECT_TRUE(SaveWindowPlacement("OrderEditor", {30, 40, 500, 400}, wsNormal));
  EXPECT_EQ(TIniFile(settings).ReadString("Window", "OrderEditor", ""), "[30,40,500,400]");
  EXPECT_FALSE(TIniFile(CollectionIni()).SectionExists("Window"));
  EXPECT_EQ(Read("OrderEditor").bounds, (TWindowRect{30, 40, 500, 400}));

  // With no collection open a collection's window has nowhere to go.
  SetOpenCollectionPath("");
  EXPECT_EQ(WindowPlacementFile("Element"), "");
  EXPECT_FALSE(SaveWindowPlacement("Element", {1, 1, 300, 300}, wsNormal));
  EXPECT_EQ(Read("Element").bounds, (TWindowRect{256, 192, 512, 384}));
  EXPECT_TRUE(SaveWindowPlacement("OrderEditor", {31, 40, 500, 400}, wsNormal));
}

// A window closed maximized writes its state but no bounds. The next time it opens
// maximized again, with bounds to return to: a window that keeps its design placement
// returns to those, any other to its default (or last saved) bounds.
TEST_F(WindowPlacementTest, AWindowLeftMaximizedOpensMaximizedAgain) {
  const TWindowRect design{1, 2, 300, 200};
  for (const char* name : {"OrderEditor", "PlanParams", "URL-List", "FBrowser", "RepSort", "SearchUnicode",
                           "Priority", "Element", "Find"}) {
    ASSERT_TRUE(SaveWindowPlacement(name, {0, 0, 1024, 768}, wsMaximized)) << name;
    ASSERT_FALSE(HasSavedWindowPlacement(name)) << name;
    const auto first = Read(name, design, wsNormal);
    EXPECT_FALSE(first.keepAsIs) << name;
    EXPECT_EQ(first.state, wsMaximized) << name;
    EXPECT_EQ(first.bounds, KeepsDesignPlacement(name) ? design : DefaultWindowRect(kScreen)) << name;
    // Maximized again and closed so: still maximized, still the same normal bounds.
    ASSERT_TRUE(SaveWindowPlacement(name, {0, 0, 1024, 768}, wsMaximized));
    EXPECT_EQ(Read(name, design, wsNormal).state, wsMaximized) << name;
    EXPECT_EQ(Read(name, design, wsNormal).bounds, first.bounds) << name;
    // Closed at a normal size: that size and the normal state from then on.
    ASSERT_TRUE(SaveWindowPlacement(name, {40, 30, 600, 400}, wsNormal));
    const auto normal = Read(name, design, wsNormal);
    EXPECT_FALSE(normal.keepAsIs) << name;
    EXPECT_EQ(normal.state, wsNormal) << name;
    EXPECT_EQ(normal.bounds, (TWindowRect{40, 30, 600, 400})) << name;
    // Maximized once more: the normal bounds saved before stay the ones to return to.
    ASSERT_TRUE(SaveWindowPlacement(name, {0, 0, 1024, 768}, wsMaximized));
    const auto again = Read(name, design, wsNormal);
    EXPECT_EQ(again.state, wsMaximized) << name;
    EXPECT_EQ(again.bounds, (TWindowRect{40, 30, 600, 400})) << name;
  }
  // A design-placed window with only a normal (or minimized) state saved, or one that is
  // maximized already, is still left as it is.
  TIniFile ini(ProgramBinFolder() + "/quelvaron.ini");
  ini.DeleteKey("Window", "OrderEditor");
  for (const TWindowState saved : {wsNormal, wsMinimized}) {
    ini.WriteInteger("Window", "OrderEditor state", saved);
    EXPECT_TRUE(Read("OrderEditor", design, wsNormal).keepAsIs) << saved;
  }
  ini.WriteInteger("Window", "OrderEditor state", wsMaximized);
  const auto already = Read("OrderEditor", {0, 0, 1024, 768}, wsMaximized);
  EXPECT_TRUE(already.keepAsIs);
  EXPECT_EQ(already.state, wsMaximized);
}

TEST_F(WindowPlacementTest, ReadAccessWritesNothing) {
  SetAccessMode(amRead);
  EXPECT_FALSE(SaveWindowPlacement("Element", {100, 80, 640, 480}, wsNormal));
  EXPECT_FALSE(SaveWindowPlacement("OrderEditor", {100, 80, 640, 480}, wsNormal));
  EXPECT_FALSE(fs::exists(CollectionIni()));
  EXPECT_FALSE(fs::exists(ProgramBinFolder() + "/quelvaron.ini"));
}

}  // namespace
}  // namespace qv
