// Window layouts: the places of the program's six windows (the toolbar dock, the element,
// contents, statistics, element data and ancestors windows), of its six toolbars and a
// few switches, saved under a name in "layout.ini" of the program's bin folder and shared
// by all collections; each collection names its default layout in its options
// ([Layouts] "Default"). The layout "Last used" is saved whenever a collection closes.
//
// The decisions live here; the windows are reached through TLayoutWindows, which the
// main window implements (and tests fake).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/window_placement.h"
#include "platform/ini_file.h"

namespace qv {

class TDatabase;

// The window keys in the order a layout is applied, and the toolbar keys.
inline constexpr std::array<const char*, 6> kLayoutWindowKeys{"Dock",       "Pathlist", "Parameters",
                                                              "Statistics", "Contents", "Element"};
inline constexpr std::array<const char*, 6> kLayoutToolbarKeys{"Actions", "Compose", "Format",
                                                               "Read",    "Time",    "Tools"};
inline constexpr int kMaxLayouts = 19;

// A window's place in a layout: its bounds and state (0 normal, 1 minimized or hidden,
// 2 maximized).
struct TLayoutPlace {
  TWindowRect rect;
  int state = 0;
  bool operator==(const TLayoutPlace&) const = default;
};

// A toolbar's place: its floating bounds, and whether it sits in the dock (or is hidden).
struct TToolbarPlace {
  TWindowRect rect;
  bool docked = true;
  bool operator==(const TToolbarPlace&) const = default;
};

// What the layouts ask of the windows.
class TLayoutWindows {
 public:
  virtual ~TLayoutWindows() = default;
  // The screen the windows are placed on.
  virtual TWindowRect Screen() = 0;
  // The window of a key exists; its current place (state 1 for a hidden window).
  virtual bool WindowExists(const std::string& key) = 0;
  virtual TLayoutPlace WindowPlace(const std::string& key) = 0;
  // Gives the window its bounds and state: state 1 hides it (the dock stays shown).
  virtual void PlaceWindow(const std::string& key, const TLayoutPlace& place) = 0;
  // The window's default place (a missing key).
  virtual void DefaultPlace(const std::string& key) = 0;
  // Brings the window of the key to the front.
  virtual void RaiseWindow(const std::string& key) {}
  // Toolbars.
  virtual bool ToolbarExists(const std::string& name) = 0;
  virtual TToolbarPlace ToolbarPlace(const std::string& name) = 0;
  virtual void DockToolbar(const std::string& name) = 0;
  virtual void FloatToolbar(const std::string& name, const TWindowRect& rect) = 0;
  virtual std::string ActiveToolbar() = 0;
  virtual void SetActiveToolbar(const std::string& name) = 0;
  // Where the warrior layout floats its Format, Compose and Read toolbars: the left edge
  // (6 pixels right of the dock's tasklist box) and the height of one row.
  virtual int WarriorToolbarLeft() { return 0; }
  virtual int WarriorToolbarRow() { return 24; }
  // The switches.
  virtual bool BackgroundVisible() = 0;
  virtual void SetBackgroundVisible(bool on) = 0;
  virtual bool DockVisible() = 0;
  virtual void SetDockVisible(bool on) = 0;
  virtual bool StatusBarWanted() = 0;
  virtual void SetStatusBar(bool on) = 0;
  // The leech manager's position.
  virtual TWindowRect LeechManagerPlace() { return {}; }
  virtual void SetLeechManagerPlace(const TWindowRect&) {}
  // The one window placement of Beginner and Basic ("Contents", "Browser", "Element").
  virtual void SaveSinglePlacement(const std::string& name) {}
  virtual void RestoreSinglePlacement(const std::string& name) {}
  // The deactivation lock of the element window while windows move.
  virtual bool LockElementWindow() { return false; }
  virtual void UnlockElementWindow() {}
  virtual void BringElementWindowToFront() {}
  // The height the dock needs for its toolbars.
  virtual int DockHeight() { return 0; }
  virtual int StatusBarHeight() { return 0; }
  virtual int CaptionHeight() { return 22; }
  // The built-in arrangements give each window's whole rectangle, frame included; a window
  // is placed by its own area inside it, which this gives (the desktop's frame taken off).
  virtual TWindowRect OwnArea(const std::string& key, const TWindowRect& frame) { return frame; }
  // A layout keeps the element window's rectangle without its bars (the element window's
  // own conversion): direction +1 from the window to the layout, -1 back.
  virtual void AdjustElementRect(int direction, TWindowRect& rect) {}
};

// "[a,b,c,d,e]" and back; values the text lacks keep what `values` held.
std::string LayoutListText(const std::array<int, 5>& values);
void ParseLayoutList(const std::string& text, std::array<int, 5>& values);

// Clamps a window's place to the screen: width 230..screen width, height 150..screen
// height (100..170 for the dock), left and top within the screen less 50 pixels. True
// when something changed.
bool ClampLayoutPlace(const std::string& key, TLayoutPlace& place, const TWindowRect& screen);
// Clamps a toolbar: width and height 32..screen size, left and top as for windows.
bool ClampToolbarRect(TWindowRect& rect, const TWindowRect& screen);

// The built-in arrangements: the rectangles of the statistics, element data, element
// and (Warrior) ancestors windows from the screen, the dock's height and the status
// bar's height.
struct TArrangement {
  TWindowRect statistics;
  TWindowRect parameters;
  TWindowRect element;
  TWindowRect ancestors;
};
TArrangement ClassicArrangement(const TWindowRect& screen, int dockHeight, int statusBarHeight);
TArrangement WarriorArrangement(const TWindowRect& screen, int dockHeight, int statusBarHeight);

// The layouts file: "layout.ini" in the program's bin folder.
std::string LayoutsFilePath();
// The name of the layout that the collection's options name as its default, from the
// layouts file; "" when they name none (or no collection is given).
std::string DefaultLayoutNameOf(TDatabase* db, const std::string& layoutsFile);
// The pending default layout: a program-wide name that the next collection opened for the
// first time (one without its options file yet) makes its default layout. A transfer of
// elements sets it to the source's default layout before it creates the destination, so
// that the new collection opens as the source looked; it is cleared once taken.
std::string& PendingDefaultLayout();

class TWindowLayouts {
 public:
  // `path` is the layouts file ("" for LayoutsFilePath()).
  explicit TWindowLayouts(TLayoutWindows& windows, std::string path = std::string());
  ~TWindowLayouts();

  // The collection whose options name the default layout (nullptr: none).
  void SetDatabase(TDatabase* db) { db_ = db; }
  const std::string& Path() const { return path_; }

  // The names, in their numbering; `defaultIndex` the position of the default (-1 none).
  std::vector<std::string> ListLayouts(int* defaultIndex = nullptr);
  // The number of a layout (1..19; 0 when absent), names compared in upper case.
  int LayoutNumber(const std::string& name);
  int LayoutCount();

  // Saves the windows' places under the name; nothing in read access or with 19 layouts.
  void SaveLayout(const std::string& name, bool makeDefault);
  // Applies a saved layout; false when it was not found (always at Beginner and Basic).
  bool RestoreLayout(const std::string& name);
  void ApplyDefaultLayout();
  // One toolbar's place from a saved layout: floating where the layout keeps it, docked
  // when the layout keeps it docked or has no entry for it (or there is no such layout).
  void RestoreToolbar(const std::string& name, const std::string& key);
  void SetDefaultLayout(const std::string& name);
  std::string GetDefaultLayoutName();
  // A collection opened for the first time: the pending default layout, when one is set,
  // becomes its default (SetDefaultLayout) and the pending name is cleared.
  void AdoptPendingDefaultLayout();
  void DeleteLayout(const std::string& name);
  void DeleteAllLayouts();
  // The default places of every window; the dock, the background and the status bar off.
  void ResetWindows();
  void ArrangeClassicLayout();
  void ArrangeWarriorLayout();
  // The open browser's standard layout (the window key "Browser"). At Beginner and Basic,
  // with the screen W wide and H high, the browser alone at ((W - 3) / 10, (H - 3) / 10),
  // (W - 3) / 3 wide and (H - 3) / 3 high. From Middle on the floating toolbars are kept
  // within 75 % of the screen's width and 70 % of its height; the browser takes the left
  // half, (W - 3) / 2 wide and H - 3 high less the status bar; the element window the right
  // half at the top, keeping its height; the element data window the rest under it. Both
  // come to the front, the element window last. "Browser" goes on the layout history.
  void ArrangeStandardBrowserLayout();
  // After the user resized the open browser: when its right edge lies left of the
  // screen's, the element window and the element data window start at that edge and
  // reach the screen's right edge, keeping their tops and heights.
  void FollowBrowserEdge();
  // Each floating toolbar moved to lie within the limits (screen coordinates; 0: none).
  void KeepToolbarsInside(int left, int right, int top, int bottom);

  // The layout history, newest last.
  void PushLayoutName(const std::string& name);
  std::string PeekLayoutName() const;
  std::string PopLayoutName();
  // Esc's last resort: the collection's default layout, when one is chosen, is not "Last
  // used" and is not the newest in the history, is applied on an emptied history. False
  // when there is none to apply.
  bool EscapeToDefaultLayout();

 private:
  int DefaultNumber();
  void SetDefaultNumber(int n);
  void WriteWindowKey(TIniFile& ini, const std::string& section, const std::string& key);
  void WriteToolbarKey(TIniFile& ini, const std::string& section, const std::string& key);
  void ApplyFullLayout(TIniFile& ini, const std::string& name);
  void ApplyToolbarKey(TIniFile& ini, const std::string& name, const std::string& key, const TWindowRect& screen,
                       bool storeCorrection);

  TLayoutWindows& windows_;
  std::string path_;
  TDatabase* db_ = nullptr;
  std::vector<std::string> history_;
};

}  // namespace qv
