// Window placement for Qt windows: a window restores its saved bounds and state by its
// window name when it is shown and saves them when it is hidden (see
// foundation/window_placement.h for where they are kept), clamped to the screen area
// the desktop leaves for windows. Also a few small window routines: aligning one window
// to another, the window order and the stay-on-top switch, and showing a menu item.
#pragma once

#include <functional>
#include <string>

#include "foundation/window_placement.h"

class QAction;
class QMargins;
class QDialog;
class QWidget;

namespace qv {

// The window's state as stored: minimized, maximized (full screen counts as maximized)
// or normal.
TWindowState WindowStateOf(const QWidget* form);
// The screen area available to the window (its screen, else the primary one).
TWindowRect AvailableScreenRect(const QWidget* form);

// Restores the saved placement; without `restoreWidth` (`restoreHeight`) the window
// keeps its width (height). A place saved wholly off the screen's area is centred on it.
// A window that is not minimized is shown, a dialog is left to be shown by whoever runs it
// (as a modal one must be). A window that keeps
// its design placement and has none saved is left as it is.
void RestoreWindowPlacement(QWidget* form, const std::string& name, bool restoreWidth, bool restoreHeight);
void RestoreWindow(QWidget* form, const std::string& name);
// Runs the dialog modally at its saved placement, saved again when it closes; its result.
// The placement is taken before the dialog shows, so that it shows once, by its own loop,
// and never minimized. (Restoring shows a window at once: a dialog shown and hidden again
// just before it runs modally is mapped, unmapped and mapped again within a moment, which
// the desktop may not follow, leaving the program waiting for a dialog it never shows.)
int ExecWithPlacement(QDialog& dialog, const std::string& name, bool restoreWidth = true, bool restoreHeight = true);
// Saves the window's bounds (while it is in the normal state) and its state.
void SaveWindowPlacement(QWidget* form, const std::string& name);
// The whole window's bounds, frame included; before the desktop has framed the window, with
// a frame as thick as another window's of the program.
TWindowRect FrameBoundsOf(const QWidget* form);
// Puts the whole window, frame included, at `bounds`; a window not framed yet takes that
// place again once the desktop has framed it.
void SetFrameBoundsOf(QWidget* form, const TWindowRect& bounds);

// What the desktop's frame adds on each side of the window, as the desktop says it now
// (the widget's own figure can lag behind while the window is being framed); nothing
// before the desktop has framed it.
QMargins WindowFrameMargins(const QWidget* window);

// Centres the window, frame included, on `area` (screen coordinates), moved further by
// `offset`. The frame is the desktop's: until the desktop has framed the window it is taken
// to be as thick as that of another window of the program it has framed, and once the
// window is framed (with the screen keeper on, KeepWindowsOnScreen) it is centred again by
// its own frame.
void CentreFrameOn(QWidget* window, const QRect& area, const QPoint& offset = QPoint());

// Moves the window (shrinking it where it is larger) so that the whole of it, frame
// included, lies within the screen area the desktop leaves for windows. A minimized,
// maximized or full-screen window is left as it is.
void KeepOnScreen(QWidget* form);
// While on, every window of the program that shows (menus and tooltips aside) is kept on
// the screen that way: as it shows, and again once the desktop has placed and framed it.
// Where the user moves a window later is left to the user.
void KeepWindowsOnScreen(bool on);

// Moves the window so that its bottom and right edges meet those of the reference.
void AlignFormBottomRight(QWidget* form, const QWidget* reference);

// A window opened over another one's contents: below its menu and bars (a quarter of its
// height, at most 120 pixels down), 40 pixels in from its left edge, no wider than the
// reference less those 40 pixels (at least 400); never at the screen's corner over the
// other windows. Nothing when the reference does not show.
void PlaceOverWindow(QWidget* form, const QWidget* reference);

// Runs `show` (which shows the window) without the window taking the activation. Qt hands
// the widget's attribute to its platform window only when that window is made; the
// window's own property is what the platform reads at each showing, so both are set.
void ShowWithoutActivating(QWidget* w, const std::function<void()>& show);

// Special places in the window order.
enum class TWindowOrder { TopMost, NotTopMost };
// Puts the window right behind `follow` in the window order. Qt orders sibling widgets
// only: for two top-level windows the order is left to the desktop.
void SetWindowZOrder(QWidget* form, QWidget* follow);
// Makes the window stay on top of the others, or no longer, without activating it.
void SetWindowZOrder(QWidget* form, TWindowOrder place);

// Whether the stay-on-top switch acts. The program keeps it off: its windows are never
// made top-most.
bool TopMostSwitching();
void SetTopMostSwitching(bool on);
// Turns staying on top on or off for the window when the switch acts; otherwise leaves
// the window order as it is.
void SetStayOnTop(QWidget* form, bool on);

// Enables and shows the menu item, or disables and hides it.
void ShowMenuItem(QAction* item, bool visible);

// Shows the window raised and active: a window that takes typing gets the keyboard, which
// the desktop would otherwise leave with the window below.
void ShowActivated(QWidget& window);
// Runs the dialog modally, raised and active once it shows; its result.
int ExecActivated(QDialog& dialog);
// The window to own a dialog about to show: the active window while it is shown, else
// `fallback`. A window just closed can still be the active one until the desktop says
// otherwise; one that goes on closing (and is deleted) would take its dialogs with it.
QWidget* DialogOwner(QWidget* fallback = nullptr);
// Whether a modal dialog that the window owns is running: the window is not to close
// under it (a key can reach the window's shortcuts before the desktop has handed the
// keyboard to the dialog), as its closing would take the running dialog with it.
bool RunsModalDialog(const QWidget* window);

// Esc that no control of the tool window takes (an editor in a grid cell keeps its own)
// closes the window.
void CloseOnEscape(QWidget* window);

}  // namespace qv
