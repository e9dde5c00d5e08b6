// The user level (0 Beginner, 1 Basic, 2 Middle, 3 Professional): which menus, toolbars
// and windows exist. The level is program-wide (Settings().level); it is read from the
// settings file at start-up and from the collection's options at each open, and written
// back to both. The level switch runs its window steps through TLevelWindows, which the
// main window implements; every step left at its default does nothing.
#pragma once

#include <cstdint>

namespace qv {

class TDatabase;

enum TUserLevel : std::uint8_t { ulBeginner = 0, ulBasic = 1, ulMiddle = 2, ulProfessional = 3 };

std::uint8_t Level();
// Sets the program-wide level alone (no window steps); values above 3 become 3.
void StoreLevel(std::uint8_t level);

// Next level: Professional is followed by Beginner. Previous level: Beginner by Professional.
std::uint8_t NextLevel(std::uint8_t level);
std::uint8_t PrevLevel(std::uint8_t level);

// What the level switch and the access-mode refresh ask of the windows.
class TLevelWindows {
 public:
  virtual ~TLevelWindows() = default;
  // SetLevel.
  virtual void CloseBrowsers() {}
  // Closes the second contents window when it exists.
  virtual void CloseContentsMirror() {}
  // Sets the element window's deactivation lock; true when this call set it.
  virtual bool LockElementWindow() { return false; }
  virtual void UnlockElementWindow() {}
  virtual void SaveLayout(const char* name) {}
  // The element window takes back its own caption and menu.
  virtual void RestoreElementWindowMenu() {}
  virtual void LockWindowUpdates() {}
  virtual void UnlockWindowUpdates() {}
  virtual void HideUndockedToolbars() {}
  virtual void HideBackgroundWindow() {}
  // Hides the toolbar dock and gives the main menu to the element window.
  virtual void HideToolbarDock() {}
  // Minimizes the statistics, element data and ancestors windows.
  virtual void MinimizeSideWindows() {}
  // Applies the interface language again.
  virtual void ReloadInterfaceLanguage() {}
  virtual void FitMainFormHeight() {}
  virtual void RefreshContents() {}
  virtual void BringElementWindowToFront() {}
  // RefreshAccessMode.
  virtual void CloseChildWindows() {}
  // Shows the status bar window when its switch is on and the level is above Beginner.
  virtual void ShowStatusBar(bool levelAllows) {}
  // The element, contents and translation windows apply the access mode.
  virtual void ApplyAccessModeToWindows() {}
  // The main menu applies the level and access rules (the menu part of the refresh).
  virtual void MenusByLevel() {}
  virtual void ApplyAccessModeToToolbars() {}
};

// The level switch: nothing when the level is already `level`; otherwise the windows
// follow the new level, entering Professional from below grants full access, and the
// access mode is refreshed. A failure reports "Cannot set level" (the level may already
// be changed).
void SetLevel(std::uint8_t level, TLevelWindows& windows, TDatabase* db);

// The access mode applied to the program: read access when the open collection's header
// file is read-only, the child windows closed, the status bar, the windows, the menus
// and the toolbars. A failure reports "Error setting access mode for main window".
void RefreshAccessMode(TLevelWindows& windows, TDatabase* db);

}  // namespace qv
