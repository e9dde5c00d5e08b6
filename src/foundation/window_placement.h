// Window placement: every window that remembers where it was keeps its bounds and state
// under a window name of its own, in section "Window" of the open collection's
// "collection.ini", or of the program settings file "quelvaron.ini" for the program's
// own windows. Key <name> holds "[left,top,width,height]" (written only while the window
// is in the normal state) and key "<name> state" holds 0 normal, 1 minimized,
// 2 maximized. In the read access mode placements are read but never written.
//
// This is the window-free part: the records by name, the defaults and the clamping to
// the screen. The windows apply them through forms/window_placement_qt.h.
#pragma once

#include <string>

namespace qv {

enum TWindowState : int { wsNormal = 0, wsMinimized = 1, wsMaximized = 2 };

// A window's bounds, or a screen's area, in screen pixels.
struct TWindowRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool operator==(const TWindowRect&) const = default;
};

// Whether the window's placement lives in the program settings file.
bool IsProgramIniWindow(const std::string& name);
// Whether a window without a saved placement keeps its design-time bounds.
bool KeepsDesignPlacement(const std::string& name);
// The file that holds the window's placement; "" for a collection's window while no
// collection is open.
std::string WindowPlacementFile(const std::string& name);

// Whether bounds are saved under the window name.
bool HasSavedWindowPlacement(const std::string& name);

// The bounds of a window that has none saved: half the screen (at most 800 x 600),
// centred on it.
TWindowRect DefaultWindowRect(const TWindowRect& screen);
// The same on the screen of the start-up metrics.
TWindowRect DefaultWindowRect();

// The first arrangement of the two windows the user works in, over the free area of the
// screen (the screen less its panels): the contents window along the left edge, a third
// of the width within 190 to 350 pixels, the element window over the rest, both as high
// as the area, so that neither hides the other's buttons. The bounds are the windows'
// insides: `title` is the height of a title bar and `frame` the width of a window frame,
// which take their room in the area too.
void FirstWindowRects(const TWindowRect& area, int title, int frame, TWindowRect& contents, TWindowRect& element);

// Writes the placement: the bounds when the state is normal, the state always. Nothing
// is written in the read access mode or without a file; false then, or when the file
// refused the write.
bool SaveWindowPlacement(const std::string& name, const TWindowRect& bounds, TWindowState state);

// What a window should take when it restores its placement.
struct TRestoredPlacement {
  // True when nothing is saved and the window keeps its design-time bounds and state:
  // the window is left exactly as it is. Such a window saved maximized (a state without
  // bounds) takes the maximized state over its design bounds instead.
  bool keepAsIs = false;
  TWindowRect bounds;
  TWindowState state = wsNormal;
  // The saved bounds lay wholly outside the screen area (a screen since taken away): the
  // clamped bounds leave the window at the area's edge, and the window is better centred.
  bool offScreen = false;
};

// Reads the saved placement and clamps it to the screen: width to [230, screen width],
// height to [150, screen height], left and top to the screen less 50 pixels. Without
// `restoreWidth` (or `restoreHeight`) the current width (height) is kept. A window
// without saved bounds gets the default bounds ("Contents" and "Browser" their own);
// the state defaults to the current one.
TRestoredPlacement ReadWindowPlacement(const std::string& name, const TWindowRect& current,
                                       TWindowState currentState, bool restoreWidth, bool restoreHeight,
                                       const TWindowRect& screen);

}  // namespace qv
