// Window layouts over windows that only keep their rectangles: saving, applying back
// (to the pixel on the same screen, clamped on a smaller one), the default layout of a
// collection, the numbering after a deletion and the built-in arrangements.
#include <filesystem>
#include <map>

#include <gtest/gtest.h>

#include <utility>

#include "collection/collection_options.h"
#include "collection/database.h"
#include "foundation/access_mode.h"
#include "foundation/settings.h"
#include "platform/ini_file.h"
#include "platform/program_folder.h"
#include "shell/browser_layout.h"
#include "shell/user_levels.h"
#include "shell/window_layouts.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"

namespace qv {
namespace {

class TFakeLayoutWindows final : public TLayoutWindows {
 public:
  TWindowRect Screen() override { return screen; }
  bool WindowExists(const std::string& key) override { return windows.count(key) != 0; }
  TLayoutPlace WindowPlace(const std::string& key) override { return windows[key]; }
  void PlaceWindow(const std::string& key, const TLayoutPlace& place) override { windows[key] = place; }
  void DefaultPlace(const std::string& key) override { windows[key] = {{1, 2, 300, 200}, key == "Contents" ? 1 : 0}; }
  bool ToolbarExists(const std::string& name) override { return toolbars.count(name) != 0; }
  TToolbarPlace ToolbarPlace(const std::string& name) override { return toolbars[name]; }
  void DockToolbar(const std::string& name) override { toolbars[name].docked = true; }
  // A floating toolbar lies on the screen: a row too wide for its place moves left, a row
  // wider than the screen stands as a column.
  void FloatToolbar(const std::string& name, const TWindowRect& rect) override {
    TWindowRect placed = rect;
    if (placed.width > screen.width) std::swap(placed.width, placed.height);
    placed.left = std::max(screen.left, std::min(rect.left, screen.left + screen.width - placed.width));
    toolbars[name] = {placed, false};
  }
  int WarriorToolbarLeft() override { return toolbarLeft; }
  int DockHeight() override { return dockHeight; }
  std::string ActiveToolbar() override { return active; }
  void SetActiveToolbar(const std::string& name) override { active = name; }
  bool BackgroundVisible() override { return background; }
  void SetBackgroundVisible(bool on) override { background = on; }
  bool DockVisible() override { return dock; }
  void SetDockVisible(bool on) override { dock = on; }
  bool StatusBarWanted() override { return statusBar; }
  void SetStatusBar(bool on) override { statusBar = on; }
  void SaveSinglePlacement(const std::string& name) override { singleSaved.push_back(name); }
  void RaiseWindow(const std::string& key) override { fronted.push_back(key); }
  void BringElementWindowToFront() override { fronted.push_back("Element"); }
  int StatusBarHeight() override { return statusBarHeight; }
  // The element window's bars above its scroll box.
  void AdjustElementRect(int direction, TWindowRect& r) override {
    r.top += direction * elementBars;
    r.height -= direction * elementBars;
  }

  TWindowRect screen{0, 0, 1920, 1080};
  std::map<std::string, TLayoutPlace> windows;
  std::map<std::string, TToolbarPlace> toolbars;
  std::string active = "Tools";
  bool background = false, dock = false, statusBar = false;
  int toolbarLeft = 0, dockHeight = 0;
  std::vector<std::string> singleSaved;
  std::vector<std::string> fronted;
  int statusBarHeight = 0;
  int elementBars = 0;
};

struct WindowLayoutsTest : ::testing::Test {
  WindowLayoutsTest() : savedLevel(Settings().level) {
    SetAccessMode(amFull);
    CollectionOptions() = TCollectionOptions{};
    StoreLevel(ulProfessional);
    std::filesystem::create_directories(ProgramBinFolder());
    db.SetSilentCreate(true);
    std::string path = home.File("study.Kno");
    db.OpenCollection(path, true);
    layouts.SetDatabase(&db);
    w.windows = {{"Dock", {{0, 0, 1920, 120}, 0}},      {"Element", {{400, 120, 1000, 700}, 0}},
                 {"Contents", {{10, 10, 300, 500}, 1}}, {"Statistics", {{0, 120, 390, 900}, 0}},
                 {"Parameters", {{400, 830, 1000, 200}, 2}}};
    w.toolbars = {{"Tools", {{0, 0, 400, 40}, true}}, {"Time", {{600, 300, 250, 36}, false}}};
  }
  ~WindowLayoutsTest() override {
    db.CloseCollection();
    StoreLevel(savedLevel);
  }
  void Scramble() {
    for (auto& [key, place] : w.windows) place = {{5, 5, 240, 160}, 0};
    for (auto& [name, bar] : w.toolbars) bar = {{9, 9, 40, 40}, true};
    w.background = w.dock = w.statusBar = false;
    w.active = "Compose";
  }

  std::uint8_t savedLevel;
  test::TTempHome home;
  test::TRecordingBoxes boxes;
  TDatabase db;
  TFakeLayoutWindows w;
  TWindowLayouts layouts{w};
};

TEST_F(WindowLayoutsTest, ASavedLayoutComesBackToThePixel) {
  w.background = w.dock = w.statusBar = true;
  w.active = "Time";
  const auto windows = w.windows;
  const auto toolbars = w.toolbars;
  layouts.SaveLayout("Mine", false);
  Scramble();
  ASSERT_TRUE(layouts.RestoreLayout("Mine"));
  // Windows in the normal state and floating toolbars come back to the pixel; a hidden or
  // maximized window keeps only its state (its bounds are stored while it is normal).
  for (const auto& [key, place] : windows) {
    EXPECT_EQ(w.windows[key].state, place.state) << key;
    if (place.state == 0) { EXPECT_EQ(w.windows[key].rect, place.rect) << key; }
  }
  for (const auto& [name, bar] : toolbars) {
    EXPECT_EQ(w.toolbars[name].docked, bar.docked) << name;
    if (!bar.docked) { EXPECT_EQ(w.toolbars[name].rect, bar.rect) << name; }
  }
  EXPECT_TRUE(w.background && w.dock && w.statusBar);
  EXPECT_EQ(w.active, "Time");
  EXPECT_EQ(layouts.PeekLayoutName(), "Mine");
}

TEST_F(WindowLayoutsTest, TheElementWindowKeepsItsContentsInPlaceWhateverBarsItShows) {
  w.elementBars = 50;
  layouts.SaveLayout("Bars", false);
  // The layout holds the scroll box's rectangle.
  EXPECT_EQ(TIniFile(layouts.Path()).ReadString("Bars", "Element", ""), "[400,170,1000,650,0]");
  ASSERT_TRUE(layouts.RestoreLayout("Bars"));
  EXPECT_EQ(w.windows["Element"].rect, (TWindowRect{400, 120, 1000, 700}));
  // Without its bars the window takes the scroll box's place.
  w.elementBars = 0;
  ASSERT_TRUE(layouts.RestoreLayout("Bars"));
  EXPECT_EQ(w.windows["Element"].rect, (TWindowRect{400, 170, 1000, 650}));
  // Other windows are kept as they are.
  EXPECT_EQ(w.windows["Statistics"].rect, (TWindowRect{0, 120, 390, 900}));
}

TEST_F(WindowLayoutsTest, OnASmallerScreenWindowsAreClampedAndTheCorrectionWrittenBack) {
  w.windows["Element"] = {{1700, 900, 1200, 100}, 0};
  w.toolbars["Time"] = {{1900, 1000, 20, 36}, false};
  layouts.SaveLayout("Big", false);
  w.screen = {0, 0, 1024, 768};
  ASSERT_TRUE(layouts.RestoreLayout("Big"));
  // Width within 230..1024, height at least 150, left and top within the screen less 50.
  EXPECT_EQ(w.windows["Element"].rect, (TWindowRect{974, 718, 1024, 150}));
  EXPECT_EQ(w.toolbars["Time"].rect, (TWindowRect{974, 718, 32, 36}));
  EXPECT_EQ(TIniFile(layouts.Path()).ReadString("Big", "Element", ""), "[974,718,1024,150,0]");
  // The dock keeps its own limits: 100..170 high.
  w.windows["Dock"] = {{0, 0, 1024, 400}, 0};
  layouts.SaveLayout("Big", false);
  layouts.RestoreLayout("Big");
  EXPECT_EQ(w.windows["Dock"].rect.height, 170);
}

TEST_F(WindowLayoutsTest, FirstStartResetsTheWindowsAndMakesLastUsedTheDefault) {
  layouts.ApplyDefaultLayout();
  EXPECT_EQ(w.windows["Element"], (TLayoutPlace{{1, 2, 300, 200}, 0}));
  // The contents window shows at its first place beside the element window, and the
  // layout remembers it shown.
  EXPECT_EQ(w.windows["Contents"], (TLayoutPlace{{1, 2, 300, 200}, 0}));
  w.windows["Contents"].state = 1;
  layouts.ApplyDefaultLayout();
  EXPECT_EQ(w.windows["Contents"].state, 0);
  EXPECT_FALSE(w.dock);
  EXPECT_TRUE(w.toolbars["Time"].docked);
  EXPECT_EQ(layouts.ListLayouts(), std::vector<std::string>{"Last used"});
  EXPECT_EQ(layouts.GetDefaultLayoutName(), "Last used");
  EXPECT_EQ(db.CollectionIni()->ReadInteger("Layouts", "Default", 0), 1);
}

// A collection opened for the first time makes the pending layout its default once: the
// windows go where it puts them and the name is cleared; with none pending nothing moves.
TEST_F(WindowLayoutsTest, APendingLayoutBecomesTheDefaultOfTheNextNewCollectionOnce) {
  layouts.SaveLayout("Reading", false);  // the first layout saved: the default
  w.windows["Element"] = {{500, 150, 900, 600}, 0};
  layouts.SaveLayout("Writing", false);
  ASSERT_EQ(layouts.GetDefaultLayoutName(), "Reading");
  Scramble();
  PendingDefaultLayout() = "WRITING";  // layout names compare in upper case
  layouts.AdoptPendingDefaultLayout();
  EXPECT_EQ(layouts.GetDefaultLayoutName(), "Writing");
  EXPECT_EQ(db.CollectionIni()->ReadInteger("Layouts", "Default", 0), 2);
  EXPECT_EQ(w.windows["Element"].rect, (TWindowRect{500, 150, 900, 600}));
  EXPECT_EQ(PendingDefaultLayout(), "");
  Scramble();
  layouts.AdoptPendingDefaultLayout();
  EXPECT_EQ(w.windows["Element"].rect, (TWindowRect{5, 5, 240, 160}));
  EXPECT_EQ(layouts.GetDefaultLayoutName(), "Writing");
}

TEST_F(WindowLayoutsTest, NineteenLayoutsAreTheMost) {
  for (int i = 1; i <= kMaxLayouts; ++i) layouts.SaveLayout("L" + std::to_string(i), false);
  EXPECT_EQ(layouts.LayoutCount(), kMaxLayouts);
  layouts.SaveLayout("Last used", false);
  EXPECT_EQ(layouts.LayoutNumber("Last used"), 0);
  EXPECT_EQ(layouts.LayoutCount(), kMaxLayouts);
}

TEST_F(WindowLayoutsTest, DeletingRenumbersAndMovesTheDefault) {
  struct TCase {
    int deleted;
    int defaultBefore;
    std::string defaultAfter;
  };
  const TCase cases[] = {{3, 3, "L4"}, {4, 4, "L5"}, {2, 4, "L4"}, {5, 1, "L1"}};
  for (const TCase& c : cases) {
    std::filesystem::remove(layouts.Path());
    for (int i = 1; i <= 5; ++i) layouts.SaveLayout("L" + std::to_string(i), i == c.defaultBefore);
    layouts.DeleteLayout("L" + std::to_string(c.deleted));
    const std::vector<std::string> names = layouts.ListLayouts();
    EXPECT_EQ(names.size(), 4u);
    EXPECT_EQ(layouts.GetDefaultLayoutName(), c.defaultAfter) << "deleted " << c.deleted;
    EXPECT_FALSE(TIniFile(layouts.Path()).SectionExists("L" + std::to_string(c.deleted)));
  }
}

TEST_F(WindowLayoutsTest, BeginnerKeepsOnlyTheElementWindowsPlacement) {
  StoreLevel(ulBasic);
  layouts.SaveLayout("Mine", false);
  layouts.SaveLayout("Contents", false);
  EXPECT_EQ(w.singleSaved, (std::vector<std::string>{"Element", "Contents"}));
  EXPECT_FALSE(TIniFile(layouts.Path()).ValueExists("Mine", "Element"));
  EXPECT_FALSE(layouts.RestoreLayout("Mine"));
}

TEST_F(WindowLayoutsTest, ClassicLayoutSharesTheScreen) {
  const TArrangement a = ClassicArrangement({0, 0, 1024, 768}, 100, 27);
  // S = 0.33 * 1024 = 338; H = 768 - 27 - 100 = 641; P = 0.35 * 641 = 224.
  EXPECT_EQ(a.statistics, (TWindowRect{0, 100, 338, 641}));
  EXPECT_EQ(a.element, (TWindowRect{338, 100, 686, 417}));
  EXPECT_EQ(a.parameters, (TWindowRect{338, 517, 686, 224}));
  const TArrangement wide = WarriorArrangement({0, 0, 1920, 1080}, 0, 0);
  EXPECT_EQ(wide.statistics.width, 350);
  EXPECT_EQ(wide.ancestors.left + wide.ancestors.width, wide.parameters.left);
  EXPECT_EQ(wide.parameters.left + wide.parameters.width, 1920);
  // The warrior floats Format and Compose one row under the other, Read's row kept.
  w.toolbars["Format"] = {{0, 0, 200, 30}, true};
  w.toolbars["Compose"] = {{0, 0, 180, 30}, true};
  w.toolbars["Tools"] = {{0, 0, 300, 30}, true};
  layouts.ArrangeWarriorLayout();
  EXPECT_EQ(w.toolbars["Format"].rect, (TWindowRect{0, 0, 200, 30}));
  EXPECT_FALSE(w.toolbars["Format"].docked);
  EXPECT_EQ(w.toolbars["Compose"].rect, (TWindowRect{0, 30, 180, 30})) << "under Format, not over its buttons";
  EXPECT_TRUE(w.toolbars["Tools"].docked);
  EXPECT_FALSE(w.ToolbarExists("Read"));
  layouts.ArrangeClassicLayout();
  EXPECT_EQ(layouts.PeekLayoutName(), "Classic");
  EXPECT_NE(layouts.LayoutNumber("Classic"), 0);
  EXPECT_EQ(w.windows["Contents"].state, 1);
}

// The arrangements' rectangles hold the windows' frames: each window is placed by its own
// area inside, so that no frame (a title bar above, a border below) covers a neighbour.
TEST_F(WindowLayoutsTest, ArrangedWindowsKeepTheirFramesApart) {
  struct TFramed final : TLayoutWindows {
    explicit TFramed(TFakeLayoutWindows& fake) : w(fake) {}
    TWindowRect Screen() override { return w.Screen(); }
    bool WindowExists(const std::string& key) override { return w.WindowExists(key); }
    TLayoutPlace WindowPlace(const std::string& key) override { return w.WindowPlace(key); }
    void PlaceWindow(const std::string& key, const TLayoutPlace& place) override { w.PlaceWindow(key, place); }
    void DefaultPlace(const std::string& key) override { w.DefaultPlace(key); }
    bool ToolbarExists(const std::string& name) override { return w.ToolbarExists(name); }
    TToolbarPlace ToolbarPlace(const std::string& name) override { return w.ToolbarPlace(name); }
    void DockToolbar(const std::string& name) override { w.DockToolbar(name); }
    void FloatToolbar(const std::string& name, const TWindowRect& rect) override { w.FloatToolbar(name, rect); }
    std::string ActiveToolbar() override { return w.ActiveToolbar(); }
    void SetActiveToolbar(const std::string& name) override { w.SetActiveToolbar(name); }
    bool BackgroundVisible() override { return w.BackgroundVisible(); }
    void SetBackgroundVisible(bool on) override { w.SetBackgroundVisible(on); }
    bool DockVisible() override { return w.DockVisible(); }
    void SetDockVisible(bool on) override { w.SetDockVisible(on); }
    bool StatusBarWanted() override { return w.StatusBarWanted(); }
    void SetStatusBar(bool on) override { w.SetStatusBar(on); }
    // A title bar of 20 pixels and borders of 2.
    TWindowRect OwnArea(const std::string&, const TWindowRect& f) override {
      return {f.left + 2, f.top + 20, f.width - 4, f.height - 22};
    }
    TFakeLayoutWindows& w;
  } framed(w);
  w.windows["Pathlist"] = {{0, 0, 100, 100}, 0};
  TWindowLayouts arranged(framed);
  arranged.SetDatabase(&db);
  auto frameOf = [&](const char* key) {
    const TWindowRect r = w.windows[key].rect;
    return TWindowRect{r.left - 2, r.top - 20, r.width + 4, r.height + 22};
  };
  for (int warrior = 0; warrior < 2; ++warrior) {
    SCOPED_TRACE(warrior ? "Warrior" : "Classic");
    if (warrior) arranged.ArrangeWarriorLayout();
    else arranged.ArrangeClassicLayout();
    const TWindowRect element = frameOf("Element");
    for (const char* below : {"Parameters", "Pathlist"}) {
      if (!warrior && std::string(below) == "Pathlist") continue;
      EXPECT_GE(frameOf(below).top, element.top + element.height) << below << " covers the element window";
    }
    const TWindowRect statistics = frameOf("Statistics");
    EXPECT_LE(statistics.left + statistics.width, element.left) << "the statistics window covers the element window";
  }
}

// At 1280 x 1024: the rows float one under the other beside the dock's boxes, a row with no
// room there goes under the dock, a row wider than the screen stays docked, and the
// windows start under the lowest toolbar, so that nothing covers the element's text.
TEST_F(WindowLayoutsTest, WarriorToolbarsCoverNeitherEachOtherNorTheWindows) {
  w.screen = {0, 0, 1280, 1024};
  w.dockHeight = 90;
  w.toolbarLeft = 700;
  struct Case {
    int format, compose, read;  // the widths of the rows
    TWindowRect formatAt, composeAt, readAt;
    int windowsTop;
  } const cases[] = {
      {300, 250, 200, {700, 0, 300, 34}, {700, 34, 250, 34}, {700, 68, 200, 34}, 102},
      {900, 300, 250, {0, 90, 900, 34}, {700, 0, 300, 34}, {700, 34, 250, 34}, 124},
      {1500, 1177, 300, {}, {0, 90, 1177, 34}, {700, 0, 300, 34}, 124},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    w.toolbars["Format"] = {{0, 0, c.format, 34}, true};
    w.toolbars["Compose"] = {{0, 0, c.compose, 34}, true};
    w.toolbars["Read"] = {{0, 0, c.read, 34}, true};
    layouts.ArrangeWarriorLayout();
    if (c.formatAt.width == 0) {
      EXPECT_TRUE(w.toolbars["Format"].docked) << "wider than the screen: it stays on its page";
    } else {
      EXPECT_FALSE(w.toolbars["Format"].docked);
      EXPECT_EQ(w.toolbars["Format"].rect, c.formatAt);
    }
    EXPECT_EQ(w.toolbars["Compose"].rect, c.composeAt);
    EXPECT_EQ(w.toolbars["Read"].rect, c.readAt);
    for (const char* key : {"Element", "Statistics"}) EXPECT_EQ(w.windows[key].rect.top, c.windowsTop) << key;
  }
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// The browser's standard layout on a 1280 x 1024 screen: the browser alone at Beginner and
// Basic; from Middle on the browser on the left half, the element window above the element
// data window on the right, and the floating toolbars pulled in from the right and bottom.
TEST_F(WindowLayoutsTest, StandardBrowserLayoutByLevel) {
  w.screen = {0, 0, 1280, 1024};
  w.statusBarHeight = 24;
  StoreLevel(ulBasic);
  w.windows["Browser"] = {{700, 700, 400, 300}, 2};
  const auto element = w.windows["Element"];
  layouts.ArrangeStandardBrowserLayout();
  EXPECT_EQ(w.windows["Browser"], (TLayoutPlace{{127, 102, 425, 340}, 0}));
  EXPECT_EQ(w.windows["Element"], element) << "only the browser moves";
  EXPECT_EQ(layouts.PeekLayoutName(), "Browser");

  StoreLevel(ulProfessional);
  w.toolbars["Format"] = {{1100, 900, 200, 40}, false};  // reaches beyond both limits
  w.toolbars["Read"] = {{100, 100, 150, 40}, false};     // inside them
  w.toolbars["Tools"] = {{1200, 1000, 400, 40}, true};   // docked: stays
  layouts.ArrangeStandardBrowserLayout();
  EXPECT_EQ(w.windows["Browser"], (TLayoutPlace{{0, 0, 638, 997}, 0}));
  EXPECT_EQ(w.windows["Element"], (TLayoutPlace{{638, 0, 642, 700}, 0}));
  EXPECT_EQ(w.windows["Parameters"], (TLayoutPlace{{638, 700, 642, 324}, 0}));
  EXPECT_EQ(w.fronted, (std::vector<std::string>{"Parameters", "Element"}));
  EXPECT_EQ(w.toolbars["Format"].rect, (TWindowRect{760, 677, 200, 40}));
  EXPECT_EQ(w.toolbars["Read"].rect, (TWindowRect{100, 100, 150, 40}));
  EXPECT_TRUE(w.toolbars["Tools"].docked);
  EXPECT_EQ(layouts.PopLayoutName(), "Browser");
}

// A browser narrowed by the user leaves the rest of the screen to the element window and
// the element data window; one reaching the screen's right edge moves nothing.
TEST_F(WindowLayoutsTest, TheWindowsBesideTheBrowserFollowItsRightEdge) {
  w.screen = {0, 0, 1280, 1024};
  w.windows["Element"] = {{637, 20, 642, 700}, 0};
  w.windows["Parameters"] = {{637, 720, 642, 300}, 0};
  w.windows["Browser"] = {{1, 20, 500, 700}, 0};
  layouts.FollowBrowserEdge();
  EXPECT_EQ(w.windows["Element"], (TLayoutPlace{{501, 20, 779, 700}, 0}));
  EXPECT_EQ(w.windows["Parameters"], (TLayoutPlace{{501, 720, 779, 300}, 0}));

  w.windows["Browser"] = {{300, 20, 980, 700}, 0};
  layouts.FollowBrowserEdge();
  EXPECT_EQ(w.windows["Element"], (TLayoutPlace{{501, 20, 779, 700}, 0}));

  // A hidden element data window stays hidden where it was.
  w.windows["Parameters"] = {{637, 720, 642, 300}, 1};
  w.windows["Browser"] = {{1, 20, 400, 700}, 0};
  layouts.FollowBrowserEdge();
  EXPECT_EQ(w.windows["Parameters"], (TLayoutPlace{{637, 720, 642, 300}, 1}));
  EXPECT_EQ(w.windows["Element"], (TLayoutPlace{{401, 20, 879, 700}, 0}));
}

// A browser leaves the windows as it found them and finds them, next time, as it left
// them: "Last used" is saved as it opens, "Browser" as it closes.
TEST_F(WindowLayoutsTest, ClosingTheBrowserKeepsItsLayoutAndGivesBackTheOneBefore) {
  w.windows["Browser"] = {{700, 100, 500, 600}, 0};
  w.windows["Parameters"].state = 0;
  const auto before = w.windows;
  layouts.SaveLayout("Last used", false);
  EXPECT_FALSE(layouts.RestoreLayout("Browser")) << "no browser layout yet";
  EXPECT_EQ(layouts.PeekLayoutName(), "Browser");
  layouts.ArrangeStandardBrowserLayout();
  const auto arranged = w.windows;
  ASSERT_NE(arranged.at("Element"), before.at("Element"));

  CloseBrowserLayout(layouts, true);
  EXPECT_EQ(w.windows.at("Element"), before.at("Element"));
  EXPECT_EQ(w.windows.at("Parameters"), before.at("Parameters"));
  EXPECT_EQ(layouts.PeekLayoutName(), "Last used");
  EXPECT_GT(layouts.LayoutNumber("Browser"), 0);

  // The next browser brings its arrangement back; closing it only to open another kind
  // keeps "Browser" on the history.
  ASSERT_TRUE(layouts.RestoreLayout("Browser"));
  EXPECT_EQ(w.windows.at("Element"), arranged.at("Element"));
  EXPECT_EQ(w.windows.at("Parameters"), arranged.at("Parameters"));
  CloseBrowserLayout(layouts, false);
  EXPECT_EQ(layouts.PeekLayoutName(), "Browser");
  EXPECT_EQ(w.windows.at("Element"), arranged.at("Element"));
}

}  // namespace
}  // namespace qv
