// Saving, applying and managing the window layouts of "layout.ini".
#include "shell/window_layouts.h"
#include "shell/browser_layout.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "collection/database.h"
#include "foundation/access_mode.h"
#include "foundation/file_ops.h"
#include "foundation/reporting.h"
#include "foundation/string_lists.h"
#include "foundation/strings.h"
#include "platform/program_folder.h"
#include "shell/user_levels.h"

namespace qv {

namespace {

// The same section name serves two files: the layouts file keeps "Number" and the "Layout1",
// "Layout2"... names under it, the collection's own ini file keeps "Default" under it.
constexpr const char* kLayouts = "Layouts";

// From Middle up a layout covers the windows, toolbars and bars; below that SaveLayout and
// RestoreLayout handle a single window placement.
bool FullLayouts() { return Level() >= ulMiddle; }

// Layouts with these names belong to one window, so applying them leaves the background window and
// the dock as they are and does not bring the element window to the front. The comparison is
// case-sensitive, unlike LayoutNumber.
bool IsReservedName(const std::string& name) { return name == "Contents" || name == "Browser"; }

// Rounds to the nearest whole number instead of cutting off: 633.6 gives 634.
int Round(double v) { return static_cast<int>(std::lround(v)); }

}  // namespace

// The five numbers are left, top, width, height and a state; for toolbars the last one is 1 when
// docked and 0 when floating.
std::string LayoutListText(const std::array<int, 5>& values) { return IntArrayToText(values); }

// Callers fill the array with their fallback values before the call, because the text is read into
// the array they pass.
void ParseLayoutList(const std::string& text, std::array<int, 5>& values) { TextToIntArray(text, values); }

// Forces a stored place onto the present screen and returns true when something had to change,
// which ApplyFullLayout uses to decide whether to write the place back. On a 1920 x 1080 screen at
// 0, 0 a left of 2500 becomes 1870.
bool ClampLayoutPlace(const std::string& key, TLayoutPlace& place, const TWindowRect& screen) {
  const TLayoutPlace before = place;
  TWindowRect& r = place.rect;
  const bool dock = key == "Dock";
  const int minWidth = 230;
  const int minHeight = dock ? 100 : 150;
  // The upper bound is never below the lower one, here and in the std::max calls that follow,
  // because std::clamp is undefined when its bounds cross, as they would on a very small screen.
  const int maxHeight = dock ? 170 : std::max(minHeight, screen.height);
  r.width = std::clamp(r.width, minWidth, std::max(minWidth, screen.width));
  r.height = std::clamp(r.height, minHeight, maxHeight);
  // The left edge stays on the screen with at least 50 to its right, so part of the window can
  // still be reached; the width is not reduced to make the whole window fit.
  r.left = std::clamp(r.left, screen.left, std::max(screen.left, screen.left + screen.width - 50));
  r.top = std::clamp(r.top, screen.top, std::max(screen.top, screen.top + screen.height - 50));
  // An unknown state falls back to 0, the normal state, and counts as a correction.
  if (place.state < 0 || place.state > 2) place.state = 0;
  return !(place == before);
}

// The same rule as for windows, but with a minimum of 32 in both directions, since toolbars may be
// narrow strips. The result is true when the rectangle changed.
bool ClampToolbarRect(TWindowRect& r, const TWindowRect& screen) {
  const TWindowRect before = r;
  r.width = std::clamp(r.width, 32, std::max(32, screen.width));
  r.height = std::clamp(r.height, 32, std::max(32, screen.height));
  r.left = std::clamp(r.left, screen.left, std::max(screen.left, screen.left + screen.width - 50));
  r.top = std::clamp(r.top, screen.top, std::max(screen.top, screen.top + screen.height - 50));
  return !(r == before);
}

namespace {

// What Classic and Warrior share: the dock's height h, the free height H and the width
// S of the statistics column.
struct TColumns {
  // W is the screen width and P the height of the bottom strip, which holds the parameters and, in
  // Warrior, the ancestors too.
  int h, W, H, S, P;
};

// A 1920 x 1080 screen with a dock of 120 and a status bar of 20 gives h = 120, H = 940, S = 350
// (634 cut to its limit) and P = 329.
TColumns Columns(const TWindowRect& screen, int dockHeight, int statusBarHeight) {
  TColumns c{};
  c.h = std::clamp(dockHeight, 0, std::max(160, screen.height / 4));
  c.W = screen.width;
  // The free height is what the dock and the status bar leave, but not less than the screen height
  // minus 200.
  c.H = std::max(screen.height - statusBarHeight - c.h, screen.height - 200);
  c.S = std::clamp(Round(0.33 * c.W), 190, 350);
  c.P = std::clamp(Round(0.35 * c.H), 150, 350);
  return c;
}

}  // namespace

// Statistics fill the left column at full height; the element window stands to the right above the
// parameters. With the numbers given at Columns for a screen at 0, 0, the element window is 1570 x
// 611 at 350, 120 and the parameters start at 731, exactly where it ends.
TArrangement ClassicArrangement(const TWindowRect& screen, int dockHeight, int statusBarHeight) {
  const TColumns c = Columns(screen, dockHeight, statusBarHeight);
  const int x = screen.left;
  const int y = screen.top;
  TArrangement a;
  a.statistics = {x, y + c.h, c.S, c.H};
  a.parameters = {x + c.S, y + c.h + c.H - c.P, c.W - c.S, c.P};
  a.element = {x + c.S, y + c.h, c.W - c.S, c.H - c.P};
  return a;
}

TArrangement WarriorArrangement(const TWindowRect& screen, int dockHeight, int statusBarHeight) {
  const TColumns c = Columns(screen, dockHeight, statusBarHeight);
  const int x = screen.left;
  const int y = screen.top;
  // The ancestors take 26 percent of the width beside the statistics, at least 100: 408 of 1570 in
  // the same example, which leaves 1162 for the parameters.
  const int A = std::max(100, Round(0.26 * (c.W - c.S)));
  TArrangement a;
  a.statistics = {x, y + c.h, c.S, c.H};
  a.ancestors = {x + c.S, y + c.h + c.H - c.P, A, c.P};
  a.parameters = {x + c.S + A, y + c.h + c.H - c.P, c.W - c.S - A, c.P};
  a.element = {x + c.S, y + c.h, c.W - c.S, c.H - c.P};
  return a;
}

// ---- The layouts file ------------------------------------------------------------------------------

std::string LayoutsFilePath() { return ProgramBinFolder() + "/layout.ini"; }

namespace {

// The collection's [Layouts] "Default": the number of its default layout, 0 for none.
int DefaultLayoutNumber(TDatabase* db) {
  if (!db || !db->CollectionIni()) return 0;
  return db->CollectionIni()->ReadInteger(kLayouts, "Default", 0);
}

}  // namespace

// An empty result stands both for a collection without a default and for a default number that has
// no name in the layouts file.
std::string DefaultLayoutNameOf(TDatabase* db, const std::string& layoutsFile) {
  const int n = DefaultLayoutNumber(db);
  if (n <= 0) return std::string();
  return TIniFile(layoutsFile).ReadString(kLayouts, "Layout" + std::to_string(n), "");
}

// One string for the whole program, returned by reference so that a default can be named without a
// TWindowLayouts object at hand; AdoptPendingDefaultLayout takes it out later.
std::string& PendingDefaultLayout() {
  static std::string name;
  return name;
}

TWindowLayouts::TWindowLayouts(TLayoutWindows& windows, std::string path)
    : windows_(windows), path_(path.empty() ? LayoutsFilePath() : std::move(path)) {}

TWindowLayouts::~TWindowLayouts() = default;

// Returns the stored count, with negative values raised to 0. A count of 20 or more is reported on
// each call and replaced by kMaxLayouts, at which SaveLayout stores nothing.
int TWindowLayouts::LayoutCount() {
  TIniFile ini(path_);
  int n = ini.ReadInteger(kLayouts, "Number", 0);
  if (n >= 20) {
    ReportError("Too many layouts: " + std::to_string(n));
    n = kMaxLayouts;
  }
  return std::max(n, 0);
}

// Looks through all kMaxLayouts slots rather than the stored count and ignores case; the first
// match wins. Numbers start at 1, so 0 means not found, which is also the answer for an empty
// name.
int TWindowLayouts::LayoutNumber(const std::string& name) {
  TIniFile ini(path_);
  const std::string upper = UpperCase(name);
  for (int i = 1; i <= kMaxLayouts; ++i)
    if (UpperCase(ini.ReadString(kLayouts, "Layout" + std::to_string(i), "")) == upper && !upper.empty()) return i;
  return 0;
}

int TWindowLayouts::DefaultNumber() { return DefaultLayoutNumber(db_); }

// The default belongs to the collection and not to the layouts file. Without a collection ini
// file, or with read access, the call does nothing and reports nothing.
void TWindowLayouts::SetDefaultNumber(int n) {
  if (db_ && db_->CollectionIni() && AccessMode() != amRead) db_->CollectionIni()->WriteInteger(kLayouts, "Default", n);
}

// The index returned through defaultIndex counts from 0 in the returned list, not in layout
// numbers: with names in slots 1 and 3, slot 2 empty and default 3, it is 1. It is -1 when the
// default is not listed, and the pointer may be null.
std::vector<std::string> TWindowLayouts::ListLayouts(int* defaultIndex) {
  const int count = LayoutCount();
  const int def = DefaultNumber();
  TIniFile ini(path_);
  std::vector<std::string> names;
  if (defaultIndex) *defaultIndex = -1;
  for (int i = 1; i <= count; ++i) {
    const std::string name = ini.ReadString(kLayouts, "Layout" + std::to_string(i), "");
    if (name.empty()) continue;
    if (i == def && defaultIndex) *defaultIndex = static_cast<int>(names.size());
    names.push_back(name);
  }
  return names;
}

std::string TWindowLayouts::GetDefaultLayoutName() { return DefaultLayoutNameOf(db_, path_); }

// Stores one window's place, or leaves the key alone when the window does not exist or access is
// read-only.
void TWindowLayouts::WriteWindowKey(TIniFile& ini, const std::string& section, const std::string& key) {
  if (!windows_.WindowExists(key) || AccessMode() == amRead) return;
  const TWindowRect screen = windows_.Screen();
  // The starting rectangle is centred across the screen: 150, 80, 700, 640 on a 1000 x 800 screen
  // at 0, 0. The previously stored list is then read over it.
  std::array<int, 5> v{screen.left + Round(screen.width * 0.15), screen.top + Round(screen.height * 0.1),
                       Round(screen.width * 0.7), Round(screen.height * 0.8), 0};
  ParseLayoutList(ini.ReadString(section, key, ""), v);
  const TLayoutPlace place = windows_.WindowPlace(key);
  v[4] = place.state;
  // Only a window in its normal state supplies a new rectangle. In another state just the state is
  // updated, so the rectangle to go back to is kept.
  if (place.state == 0) {
    TWindowRect r = place.rect;
    // The reverse of the -1 adjustment in ApplyFullLayout; the two must stay paired, or the
    // element window would change size with each save and restore.
    if (key == "Element") windows_.AdjustElementRect(+1, r);
    v = {r.left, r.top, r.width, r.height, 0};
  }
  ini.WriteString(section, key, LayoutListText(v));
}

// Errors are caught here for each toolbar, so one that cannot be saved does not stop SaveLayout
// from storing the rest.
void TWindowLayouts::WriteToolbarKey(TIniFile& ini, const std::string& section, const std::string& key) {
  if (!windows_.ToolbarExists(key) || AccessMode() == amRead) return;
  try {
    const TToolbarPlace place = windows_.ToolbarPlace(key);
    std::array<int, 5> v{place.rect.left, place.rect.top, place.rect.width, place.rect.height, 1};
    // A docked toolbar has no floating rectangle of its own to offer, so the stored one is read
    // back and kept. The flag is set again afterwards because the stored list may say floating.
    if (place.docked) {
      ParseLayoutList(ini.ReadString(section, key, ""), v);
      v[4] = 1;
    } else {
      v[4] = 0;
    }
    ini.WriteString(section, key, LayoutListText(v));
  } catch (const std::exception& e) {
    ReportException("Error saving toolbar data", &e);
  }
}

void TWindowLayouts::SaveLayout(const std::string& name, bool makeDefault) {
  if (AccessMode() == amRead) return;
  try {
    const int count = LayoutCount();
    if (count >= kMaxLayouts) return;
    // The first layout ever stored becomes the default even if the caller passed false, as
    // ArrangeClassicLayout does.
    if (count == 0) makeDefault = true;
    int number = LayoutNumber(name);
    TIniFile ini(path_);
    ini.BeginUpdate();
    if (FullLayouts()) {
      for (const char* key : kLayoutWindowKeys) WriteWindowKey(ini, name, key);
      ini.WriteString(name, "Active toolbar", windows_.ActiveToolbar());
      for (const char* key : kLayoutToolbarKeys) WriteToolbarKey(ini, name, key);
      const TWindowRect leech = windows_.LeechManagerPlace();
      // Only the position of this dialog is kept; the zeros fill up the common list of five.
      ini.WriteString(name, "LeechManager", LayoutListText({leech.left, leech.top, 0, 0, 0}));
      ini.WriteBool(name, "Background", windows_.BackgroundVisible());
      ini.WriteBool(name, "Toolbar", windows_.DockVisible());
      ini.WriteBool(name, "Statusbar", windows_.StatusBarWanted());
    } else {
      windows_.SaveSinglePlacement(IsReservedName(name) ? name : "Element");
    }
    // A new name takes the slot after the last one: with three layouts stored it becomes "Layout4"
    // and "Number" becomes 4. A known name keeps its slot.
    if (number == 0) {
      number = count + 1;
      ini.WriteInteger(kLayouts, "Number", number);
    }
    // Written for known names too: the search ignores case, so this entry takes over the spelling
    // of the latest save.
    ini.WriteString(kLayouts, "Layout" + std::to_string(number), name);
    // Throwing here skips the default below, so the collection is not pointed at a layout that
    // failed to reach the file.
    if (!ini.EndUpdate()) throw std::runtime_error(ini.LastError());
    if (makeDefault) SetDefaultNumber(number);
  } catch (const std::exception& e) {
    ReportException("Cannot save the layout", &e);
  }
}

// Docks or floats one toolbar as the layout says. A layout that has no entry for it docks it.
void TWindowLayouts::ApplyToolbarKey(TIniFile& ini, const std::string& name, const std::string& key,
                                     const TWindowRect& screen, bool storeCorrection) {
  if (!windows_.ToolbarExists(key)) return;
  const std::string text = ini.ReadString(name, key, "");
  std::array<int, 5> v{0, 0, 0, 0, 1};
  ParseLayoutList(text, v);
  if (text.empty() || v[4] == 1) {
    windows_.DockToolbar(key);
    return;
  }
  TWindowRect r{v[0], v[1], v[2], v[3]};
  const bool corrected = ClampToolbarRect(r, screen);
  try {
    windows_.FloatToolbar(key, r);
  } catch (const std::exception& e) {
    ReportException("Error showing toolbar " + key, &e);
  }
  // The corrected rectangle is stored only when a whole layout is applied; RestoreToolbar passes
  // false and leaves the file unchanged.
  if (storeCorrection && corrected && AccessMode() != amRead)
    ini.WriteString(name, key, LayoutListText({r.left, r.top, r.width, r.height, 0}));
}

void TWindowLayouts::RestoreToolbar(const std::string& name, const std::string& key) {
  try {
    TIniFile ini(path_);
    ApplyToolbarKey(ini, name, key, windows_.Screen(), false);
  } catch (const std::exception& e) {
    ReportException("Error restoring toolbars", &e);
  }
}

// Each stage, and each window within the window stage, has its own handler, so a failure is
// reported with its place and the remaining parts are still applied.
void TWindowLayouts::ApplyFullLayout(TIniFile& ini, const std::string& name) {
  try {
    const TWindowRect screen = windows_.Screen();
    if (!IsReservedName(name)) windows_.SetBackgroundVisible(ini.ReadBool(name, "Background", true));
    windows_.SetStatusBar(ini.ReadBool(name, "Statusbar", true));
    // The dock first: whether it shows decides whether the element window carries the
    // main menu, whose bar the element window's stored rectangle leaves out.
    if (!IsReservedName(name)) windows_.SetDockVisible(ini.ReadBool(name, "Toolbar", true));
    try {
      for (const char* keyText : kLayoutWindowKeys) {
        const std::string key = keyText;
        if (!windows_.WindowExists(key)) continue;
        try {
          const std::string text = ini.ReadString(name, key, "");
          if (text.empty()) {
            windows_.DefaultPlace(key);
            continue;
          }
          // The window's present place supplies the starting values for the stored list.
          const TLayoutPlace current = windows_.WindowPlace(key);
          std::array<int, 5> v{current.rect.left, current.rect.top, current.rect.width, current.rect.height,
                               current.state};
          ParseLayoutList(text, v);
          TLayoutPlace place{{v[0], v[1], v[2], v[3]}, v[4]};
          // The adjustment comes before the clamping, so the limits apply to the rectangle the
          // window really gets.
          if (key == "Element") windows_.AdjustElementRect(-1, place.rect);
          bool corrected = ClampLayoutPlace(key, place, screen);
          // The element window is not restored into state 1. The change comes after the check
          // above, so on its own it does not cause the layout to be rewritten.
          if (key == "Element" && place.state == 1) place.state = 0;
          windows_.PlaceWindow(key, place);
          if (corrected && AccessMode() != amRead) {
            // Written back in the layout's own form.
            TWindowRect stored = place.rect;
            if (key == "Element") windows_.AdjustElementRect(+1, stored);
            ini.WriteString(name, key, LayoutListText({stored.left, stored.top, stored.width, stored.height, place.state}));
          }
        } catch (const std::exception& e) {
          ReportException("Cannot restore " + key + " window in " + name + " layout", &e);
        }
      }
    } catch (const std::exception& e) {
      ReportException("Error restoring windows for layout " + name, &e);
    }
    try {
      for (const char* keyText : kLayoutToolbarKeys) ApplyToolbarKey(ini, name, keyText, screen, true);
      windows_.SetActiveToolbar(ini.ReadString(name, "Active toolbar", "Tools"));
    } catch (const std::exception& e) {
      ReportException("Error restoring toolbars", &e);
    }
    try {
      // Should the position still be -1, -1 after reading, a screen at 0, 0 moves it to 0, 0; as
      // that differs, the new position is stored when access allows writing.
      std::array<int, 5> v{-1, -1, 0, 0, 0};
      ParseLayoutList(ini.ReadString(name, "LeechManager", ""), v);
      TWindowRect r{v[0], v[1], 0, 0};
      const TWindowRect before = r;
      r.left = std::clamp(r.left, screen.left, std::max(screen.left, screen.left + screen.width - 50));
      r.top = std::clamp(r.top, screen.top, std::max(screen.top, screen.top + screen.height - 50));
      windows_.SetLeechManagerPlace(r);
      if (!(r == before) && AccessMode() != amRead) ini.WriteString(name, "LeechManager", LayoutListText({r.left, r.top, 0, 0, 0}));
    } catch (const std::exception& e) {
      ReportException("Error restoring leeches dialog", &e);
    }
  } catch (const std::exception& e) {
    ReportException("Error applying layout: " + name, &e);
  }
}

// The name goes onto the history before anything is applied, so PeekLayoutName already gives it.
// The result is true only when a full layout was applied, which means it is false below Middle.
bool TWindowLayouts::RestoreLayout(const std::string& requested) {
  const std::string name = requested.empty() ? std::string("Last used") : requested;
  PushLayoutName(name);
  bool found = false;
  try {
    TIniFile ini(path_);
    ini.BeginUpdate();
    if (FullLayouts() && !ini.ValueExists(name, "Element")) return false;
    const bool locked = windows_.LockElementWindow();
    if (FullLayouts()) {
      ApplyFullLayout(ini, name);
      found = true;
    } else {
      // Below Middle the dock is always hidden, whatever the layout stores, and one window gets
      // its placement back: the reserved one named, otherwise the element window.
      windows_.SetDockVisible(false);
      windows_.SetStatusBar(ini.ReadBool(name, "Statusbar", true));
      windows_.RestoreSinglePlacement(IsReservedName(name) ? name : "Element");
    }
    if (!IsReservedName(name)) windows_.BringElementWindowToFront();
    // The lock is released only if this call set it, so one that was already in force stays.
    if (locked) windows_.UnlockElementWindow();
    ini.EndUpdate();
  } catch (const std::exception& e) {
    ReportException("Error restoring windows layout", &e);
  }
  return found;
}

void TWindowLayouts::ApplyDefaultLayout() {
  try {
    const std::string name = GetDefaultLayoutName();
    if (!name.empty()) {
      RestoreLayout(name);
    } else if (!RestoreLayout("Last used")) {
      // The first start: the default places, with the contents window shown beside the
      // element window so that the tree of the new collection is in sight.
      ResetWindows();
      // ResetWindows has just given the contents window its default place; state 0 shows it there
      // without moving it.
      if (windows_.WindowExists("Contents")) {
        windows_.PlaceWindow("Contents", {windows_.WindowPlace("Contents").rect, 0});
        // The element window keeps the keyboard: what the user types goes to the item.
        windows_.BringElementWindowToFront();
      }
      SaveLayout("Last used", true);
    }
  } catch (const std::exception& e) {
    ReportException("Error applying default layout", &e);
  }
}

// A name that has no slot gives number 0, which leaves the collection without a default.
void TWindowLayouts::SetDefaultLayout(const std::string& name) {
  RestoreLayout(name);
  SetDefaultNumber(LayoutNumber(name));
}

void TWindowLayouts::AdoptPendingDefaultLayout() {
  std::string name;
  // Swapping empties the shared string before the layout is applied, so a pending name is used
  // once.
  name.swap(PendingDefaultLayout());
  if (!name.empty()) SetDefaultLayout(name);
}

// Removes the layout's section and slot, closes the gap in the numbering and moves the default
// along. Sections are found by name, so the other layouts need no rewriting when their numbers
// change.
void TWindowLayouts::DeleteLayout(const std::string& name) {
  const int number = LayoutNumber(name);
  if (number == 0) {
    ReportError("Cannot find layout: " + name);
    return;
  }
  TIniFile ini(path_);
  ini.BeginUpdate();
  // Both values are needed as they were before the deletion, since the new default is worked out
  // from the old numbers.
  const int count = LayoutCount();
  const int def = DefaultNumber();
  // The old number of the layout that is the default afterwards: for a deleted default,
  // the one that carried the new count (the last one when that is the deleted one).
  int target = def;
  if (def == number) target = count - 1 == number ? count : count - 1;
  ini.EraseSection(name);
  ini.DeleteKey(kLayouts, "Layout" + std::to_string(number));
  std::vector<std::string> names;
  // The deleted slot is already empty here, so the list holds the remaining names in their old
  // order. They are written back from 1 without gaps and the slots behind them are cleared.
  for (int i = 1; i <= kMaxLayouts; ++i) {
    const std::string n = ini.ReadString(kLayouts, "Layout" + std::to_string(i), "");
    if (!n.empty()) names.push_back(n);
  }
  for (std::size_t i = 0; i < names.size(); ++i) ini.WriteString(kLayouts, "Layout" + std::to_string(i + 1), names[i]);
  for (int i = static_cast<int>(names.size()) + 1; i <= kMaxLayouts; ++i) ini.DeleteKey(kLayouts, "Layout" + std::to_string(i));
  ini.WriteInteger(kLayouts, "Number", static_cast<int>(names.size()));
  if (!ini.EndUpdate()) ReportError(ini.LastError());
  // Numbers above the deleted one drop by one. With four layouts, deleting default 2 gives target
  // 3, which becomes 2; deleting default 4 leaves 3. Deleting the only layout ends at 0, no
  // default, and a collection that had none is left alone.
  if (def != 0) SetDefaultNumber(std::min(target > number ? target - 1 : target, static_cast<int>(names.size())));
}

void TWindowLayouts::DeleteAllLayouts() {
  // Both questions must be answered with 6; another answer to either leaves everything in place.
  if (AskYesNoCancelDefaultNo("Do you want to delete all layouts?") != 6) return;
  if (AskYesNoCancelDefaultNo("Sure?") != 6) return;
  // The count is set to 0 before the file is removed, so that LayoutCount finds none even if the
  // file should stay behind.
  TIniFile(path_).WriteInteger(kLayouts, "Number", 0);
  RemoveFile(path_);
}

void TWindowLayouts::ResetWindows() {
  for (const char* key : {"Dock", "Element", "Contents", "Parameters", "Statistics", "Pathlist"})
    if (windows_.WindowExists(key)) windows_.DefaultPlace(key);
  windows_.SetBackgroundVisible(false);
  windows_.SetDockVisible(false);
  windows_.SetStatusBar(false);
  for (const char* key : kLayoutToolbarKeys)
    if (windows_.ToolbarExists(key)) windows_.DockToolbar(key);
  windows_.BringElementWindowToFront();
}

void TWindowLayouts::ArrangeClassicLayout() {
  for (const char* key : kLayoutToolbarKeys)
    if (windows_.ToolbarExists(key)) windows_.DockToolbar(key);
  // The dock is shown before its height is asked for, because the arrangement starts the windows
  // right under it.
  windows_.SetDockVisible(true);
  const TWindowRect screen = windows_.Screen();
  const TArrangement a = ClassicArrangement(screen, windows_.DockHeight(), windows_.StatusBarHeight());
  if (windows_.WindowExists("Contents")) windows_.PlaceWindow("Contents", {windows_.WindowPlace("Contents").rect, 1});
  if (windows_.WindowExists("Statistics")) windows_.PlaceWindow("Statistics", {windows_.OwnArea("Statistics", a.statistics), 0});
  if (windows_.WindowExists("Parameters")) windows_.PlaceWindow("Parameters", {windows_.OwnArea("Parameters", a.parameters), 0});
  if (windows_.WindowExists("Element")) windows_.PlaceWindow("Element", {windows_.OwnArea("Element", a.element), 0});
  // Classic is stored as a layout at once, without becoming the default unless it is the first
  // one; ArrangeWarriorLayout only enters its name in the history.
  SaveLayout("Classic", false);
  PushLayoutName("Classic");
}

// From Middle up the browser takes the left half, and the element window stands above the
// parameters on the right. Below Middle only the browser is placed.
void TWindowLayouts::ArrangeStandardBrowserLayout() {
  const TWindowRect s = windows_.Screen();
  const int W = s.width;
  const int H = s.height;
  if (!FullLayouts()) {
    if (windows_.WindowExists("Browser"))
      windows_.PlaceWindow("Browser", {{s.left + (W - 3) / 10, s.top + (H - 3) / 10, (W - 3) / 3, (H - 3) / 3}, 0});
    PushLayoutName("Browser");
    return;
  }
  // Floating toolbars are pulled back from the right quarter and the lowest 30 percent of the
  // screen; the two zeros set no limit to the left and at the top.
  KeepToolbarsInside(0, s.left + Round(0.75 * W), 0, s.top + Round(0.7 * H));
  const int half = (W - 3) / 2;
  if (windows_.WindowExists("Browser"))
    windows_.PlaceWindow("Browser", {{s.left, s.top, half, H - 3 - windows_.StatusBarHeight()}, 0});
  // The element window keeps its height and the parameters take the rest. Without an element
  // window the height is 0, and the parameters fill the whole right side.
  const int elementHeight = windows_.WindowExists("Element") ? windows_.WindowPlace("Element").rect.height : 0;
  if (windows_.WindowExists("Parameters")) {
    windows_.PlaceWindow("Parameters", {{s.left + half, s.top + elementHeight, W - half, H - elementHeight}, 0});
    windows_.RaiseWindow("Parameters");
  }
  if (windows_.WindowExists("Element")) {
    windows_.PlaceWindow("Element", {{s.left + half, s.top, W - half, elementHeight}, 0});
    windows_.BringElementWindowToFront();
  }
  PushLayoutName("Browser");
}

// Stretches the windows at the right from the browser's edge to the screen's edge, keeping their
// top and height. A browser that ends at 500 on a 1003 wide screen gives them 503; one that
// reaches the right edge leaves them no room, and nothing moves.
void TWindowLayouts::FollowBrowserEdge() {
  if (!windows_.WindowExists("Browser")) return;
  const TWindowRect s = windows_.Screen();
  const TWindowRect b = windows_.WindowPlace("Browser").rect;
  const int edge = b.left + b.width;
  const int right = s.left + s.width;
  if (edge >= right) return;
  for (const char* key : {"Element", "Parameters"}) {
    if (!windows_.WindowExists(key)) continue;
    // Only a window shown in its normal state follows: following never shows a hidden one.
    const TLayoutPlace place = windows_.WindowPlace(key);
    if (place.state != 0) continue;
    const TWindowRect r = place.rect;
    windows_.PlaceWindow(key, {{edge, r.top, right - edge, r.height}, 0});
  }
}

// The browser layout is saved while its name is still on top of the history, then dropped so that
// the name below can be restored. From Classic, Browser the history ends as Classic, because
// RestoreLayout enters the name again. An empty history leads to "Last used".
void CloseBrowserLayout(TWindowLayouts& layouts, bool restorePrevious) {
  if (layouts.PeekLayoutName() == "Browser") layouts.SaveLayout("Browser", false);
  if (!restorePrevious) return;
  if (layouts.PeekLayoutName() == "Browser") layouts.PopLayoutName();
  layouts.RestoreLayout(layouts.PopLayoutName());
}

// A limit of 0 means no limit on that side. Docked toolbars are skipped, and one that already fits
// is not touched.
void TWindowLayouts::KeepToolbarsInside(int left, int right, int top, int bottom) {
  for (const char* key : kLayoutToolbarKeys) {
    if (!windows_.ToolbarExists(key)) continue;
    const TToolbarPlace place = windows_.ToolbarPlace(key);
    if (place.docked) continue;
    TWindowRect r = place.rect;
    if (right != 0 && r.left + r.width > right) r.left = right - r.width;
    // Checked after the right side, so for a toolbar wider than the space the left limit wins and
    // its beginning stays in view; the top wins over the bottom in the same way.
    if (left != 0 && r.left < left) r.left = left;
    if (bottom != 0 && r.top + r.height > bottom) r.top = bottom - r.height;
    if (top != 0 && r.top < top) r.top = top;
    if (r != place.rect) windows_.FloatToolbar(key, r);
  }
}

void TWindowLayouts::ArrangeWarriorLayout() {
  for (const char* key : kLayoutToolbarKeys)
    if (windows_.ToolbarExists(key)) windows_.DockToolbar(key);
  windows_.SetBackgroundVisible(true);
  windows_.SetStatusBar(true);
  windows_.SetDockVisible(true);
  // The toolbars of composing and reading float one under the other beside the dock,
  // each row under the one before as high as that one really is. A row with no room
  // beside the dock's boxes gets a row of its own under the dock, from the screen's left
  // edge; a row wider than the screen (it would stand as a column over the windows)
  // stays on its page of the dock. The windows then start under the lowest toolbar: no
  // toolbar covers another's buttons, the dock's boxes or the element's text.
  const TWindowRect screen = windows_.Screen();
  const int left = windows_.WarriorToolbarLeft();
  const int row = windows_.WarriorToolbarRow();
  int beside = screen.top;
  int bottom = screen.top + windows_.DockHeight();
  for (const char* name : {"Format", "Compose", "Read"}) {
    if (!windows_.ToolbarExists(name)) {
      // A missing toolbar still uses up its row, so the ones after it keep their usual places.
      beside += row;
      continue;
    }
    TWindowRect place = windows_.ToolbarPlace(name).rect;
    place.left = left;
    place.top = beside;
    windows_.FloatToolbar(name, place);
    // The place is read again after floating because the toolbar may have taken another size or
    // position than asked for; the tests below go by the real one.
    TWindowRect placed = windows_.ToolbarPlace(name).rect;
    if (placed.height > placed.width) {
      windows_.DockToolbar(name);
      continue;
    }
    if (placed.left < left) {
      place.left = screen.left;
      place.top = bottom;
      windows_.FloatToolbar(name, place);
      placed = windows_.ToolbarPlace(name).rect;
      bottom = std::max(bottom, placed.top + placed.height);
      continue;
    }
    // With a row of 30, a dock of 100 and a screen starting at 0, toolbars 28, 45 and 28 high
    // stand at 0, 30 and 75. The last one ends at 103, its row at 105, and the windows start at
    // 105.
    beside = std::max(beside + row, placed.top + placed.height);
    bottom = std::max(bottom, beside);
  }
  windows_.SetActiveToolbar("Tools");
  // The arrangement expects a height and not a position, so the screen's top is taken off; the
  // toolbars under the dock count as part of it.
  const TArrangement a = WarriorArrangement(screen, bottom - screen.top, windows_.StatusBarHeight());
  if (windows_.WindowExists("Contents")) windows_.PlaceWindow("Contents", {windows_.WindowPlace("Contents").rect, 1});
  if (windows_.WindowExists("Statistics")) windows_.PlaceWindow("Statistics", {windows_.OwnArea("Statistics", a.statistics), 0});
  if (windows_.WindowExists("Pathlist")) windows_.PlaceWindow("Pathlist", {windows_.OwnArea("Pathlist", a.ancestors), 0});
  if (windows_.WindowExists("Parameters")) windows_.PlaceWindow("Parameters", {windows_.OwnArea("Parameters", a.parameters), 0});
  if (windows_.WindowExists("Element")) windows_.PlaceWindow("Element", {windows_.OwnArea("Element", a.element), 0});
  PushLayoutName("Warrior");
}

// A name occurs once in the history, at its latest use: entering A after A, B gives B, A. Going
// back therefore does not pass through the same layout twice.
void TWindowLayouts::PushLayoutName(const std::string& name) {
  history_.erase(std::remove(history_.begin(), history_.end(), name), history_.end());
  history_.push_back(name);
}

std::string TWindowLayouts::PeekLayoutName() const { return history_.empty() ? std::string() : history_.back(); }

// Returns false and changes nothing when there is no default, when it is "Last used" or already
// the current layout, or when its name has no slot.
bool TWindowLayouts::EscapeToDefaultLayout() {
  const std::string name = GetDefaultLayoutName();
  if (name.empty() || name == "Last used" || name == PeekLayoutName() || LayoutNumber(name) == 0) return false;
  // Cleared first, so that the default is the one name entered by the restore and no earlier
  // layout is left to go back to.
  history_.clear();
  ApplyDefaultLayout();
  return true;
}

// An empty history gives an empty name, which RestoreLayout takes as "Last used".
std::string TWindowLayouts::PopLayoutName() {
  std::string name = PeekLayoutName();
  if (!history_.empty()) history_.pop_back();
  return name;
}

}  // namespace qv
