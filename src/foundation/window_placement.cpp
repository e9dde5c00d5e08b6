/*
 * Maps a window's name to a settings file and moves its bounds and state between that file and the
 * caller. Saving and reading both go through WindowPlacementFile, so a name resolves to the same
 * file either way. Reading starts from the caller's current placement, lays saved or default
 * values over it, then fits the result to the screen. No window is touched here: the caller
 * applies the returned rectangle.
 */
#include "foundation/window_placement.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "foundation/access_mode.h"
#include "foundation/current_path.h"
#include "foundation/string_lists.h"
#include "foundation/system_info.h"
#include "platform/ini_file.h"
#include "platform/program_folder.h"

namespace qv {

namespace {

constexpr const char* kSection = "Window";
constexpr int kMinWidth = 230;
constexpr int kMinHeight = 150;
// A window always keeps this much of itself on the screen's right and bottom.
constexpr int kVisibleMargin = 50;

bool IsOneOf(const std::string& name, std::initializer_list<const char*> names) {
  return std::any_of(names.begin(), names.end(), [&](const char* n) { return name == n; });
}

// The upper bound wins if the two cross, whereas std::clamp requires low <= high.
int Clamp(int value, int low, int high) { return std::min(std::max(value, low), high); }

}  // namespace

bool IsProgramIniWindow(const std::string& name) {
  return IsOneOf(name, {"PlanParams", "OrderEditor", "URL-List", "FBrowser", "RepSort"});
}

// Not the same list as above: "SearchUnicode" and "Priority" keep their design bounds but store
// their placement with the collection.
bool KeepsDesignPlacement(const std::string& name) {
  return IsOneOf(name, {"PlanParams", "SearchUnicode", "OrderEditor", "URL-List", "FBrowser", "Priority", "RepSort"});
}

std::string WindowPlacementFile(const std::string& name) {
  if (IsProgramIniWindow(name)) return ProgramBinFolder() + "/quelvaron.ini";
  const std::string folder = OpenCollectionFolder();
  return folder.empty() ? std::string() : folder + "/collection.ini";
}

TWindowRect DefaultWindowRect(const TWindowRect& screen) {
  TWindowRect r;
  // A 1920 x 1080 screen gives 800 x 540 at 560, 270: the width hits its cap, the height does not.
  r.width = std::min(static_cast<int>(std::nearbyint(screen.width / 2.0)), 800);
  r.height = std::min(static_cast<int>(std::nearbyint(screen.height / 2.0)), 600);
  r.left = screen.left + (screen.width - r.width) / 2;
  r.top = screen.top + (screen.height - r.height) / 2;
  return r;
}

TWindowRect DefaultWindowRect() { return DefaultWindowRect({0, 0, ScreenWidth(), ScreenHeight()}); }

void FirstWindowRects(const TWindowRect& area, int title, int frame, TWindowRect& contents, TWindowRect& element) {
  // With an area 1920 wide and a frame of 4, side is capped at 350: the contents get 342 inside,
  // the element window starts at 354 and gets 1562.
  const int side = std::clamp(static_cast<int>(std::nearbyint(area.width / 3.0)), 190, 350);
  const int inside = std::max(0, area.height - title - 2 * frame);
  contents = {area.left + frame, area.top + title + frame, std::max(0, side - 2 * frame), inside};
  element = {area.left + side + frame, area.top + title + frame, std::max(0, area.width - side - 2 * frame), inside};
}

bool SaveWindowPlacement(const std::string& name, const TWindowRect& bounds, TWindowState state) {
  if (AccessMode() == amRead) return false;
  const std::string path = WindowPlacementFile(name);
  if (path.empty()) return false;
  TIniFile ini(path);
  bool written = true;
  // A minimized or maximized window leaves the stored bounds alone, so the last normal ones remain
  // to return to.
  if (state == wsNormal) {
    const std::array<int, 4> values{bounds.left, bounds.top, bounds.width, bounds.height};
    written = ini.WriteString(kSection, name, IntArrayToText(values));
  }
  // The write stands before && so that the state is still written when the bounds failed.
  return ini.WriteInteger(kSection, name + " state", state) && written;
}

bool HasSavedWindowPlacement(const std::string& name) {
  const std::string path = WindowPlacementFile(name);
  // A window with only a state stored counts as having no placement.
  return !path.empty() && !TIniFile(path).ReadString(kSection, name, "").empty();
}

TRestoredPlacement ReadWindowPlacement(const std::string& name, const TWindowRect& current,
                                       TWindowState currentState, bool restoreWidth, bool restoreHeight,
                                       const TWindowRect& screen) {
  TRestoredPlacement result;
  result.bounds = current;
  result.state = currentState;

  std::string text;
  const std::string path = WindowPlacementFile(name);
  if (!path.empty()) {
    TIniFile ini(path);
    const int state = ini.ReadInteger(kSection, name + " state", currentState);
    // A number outside the three states is ignored and the current state stays.
    if (state >= wsNormal && state <= wsMaximized) result.state = static_cast<TWindowState>(state);
    text = ini.ReadString(kSection, name, "");
  }

  TWindowRect saved;
  bool centred = false;
  if (text.empty()) {
    if (KeepsDesignPlacement(name)) {
      // A window left maximized before it ever had its bounds saved (only the state is
      // written then) opens maximized again, its design bounds being the normal ones to
      // return to. Otherwise it is left exactly as designed.
      if (result.state == wsMaximized && currentState != wsMaximized) return result;
      // A stored normal or minimized state without bounds is dropped here as well.
      result.keepAsIs = true;
      result.state = currentState;
      return result;
    }
    if (name == "Contents" || name == "Browser")
      saved = {screen.left + 50, screen.top + 50, (screen.width - 50) / 2, (screen.height - 50) / 2};
    else {
      saved = DefaultWindowRect(screen);
      centred = true;
    }
  } else {
    // Values the text lacks keep their defaults.
    saved = DefaultWindowRect(screen);
    std::array<int, 4> values{saved.left, saved.top, saved.width, saved.height};
    TextToIntArray(text, values);
    saved = {values[0], values[1], values[2], values[3]};
  }

  // Judged on the saved values, because clamping would hide that they lay outside. A window that
  // merely touches an edge counts as outside, and an empty size counts as one pixel.
  result.offScreen = saved.left >= screen.left + screen.width || saved.top >= screen.top + screen.height ||
                     saved.left + std::max(saved.width, 1) <= screen.left ||
                     saved.top + std::max(saved.height, 1) <= screen.top;
  TWindowRect& r = result.bounds;
  r.width = Clamp(saved.width, kMinWidth, std::max(kMinWidth, screen.width));
  // On a screen narrower than kMinWidth the clamp yields 230, and this brings it down to the
  // screen's width.
  r.width = std::min(r.width, screen.width);
  r.height = Clamp(saved.height, kMinHeight, std::max(kMinHeight, screen.height));
  r.height = std::min(r.height, screen.height);
  // On a screen 1920 wide starting at 0, a saved left of 1900 becomes 1870 and a negative one
  // becomes 0.
  r.left = Clamp(saved.left, screen.left, std::max(screen.left, screen.left + screen.width - kVisibleMargin));
  r.top = Clamp(saved.top, screen.top, std::max(screen.top, screen.top + screen.height - kVisibleMargin));
  // A kept size bypasses the limits above.
  if (!restoreWidth) r.width = current.width;
  if (!restoreHeight) r.height = current.height;
  // A window shown for the first time stands in the screen's centre: one that keeps its
  // own width or height is centred by that, not by the default rectangle's.
  if (centred) {
    // A window keeping a width of 400 on a 1920 screen moves from 560 to 760; one wider than the
    // screen starts at its left edge.
    if (!restoreWidth) r.left = screen.left + std::max(0, (screen.width - r.width) / 2);
    if (!restoreHeight) r.top = screen.top + std::max(0, (screen.height - r.height) / 2);
  }
  return result;
}

}  // namespace qv
