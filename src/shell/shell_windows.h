// What the program's start-up, shut-down and the opening and closing of collections ask
// of the windows: the main window installs an implementation once its windows exist.
// Every default does the least (nothing, or the neutral answer), so that the sequences
// run on the collection and the settings file alone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

class TShellWindows {
 public:
  virtual ~TShellWindows() = default;

  // ---- Start-up ----------------------------------------------------------------------------
  // Registers the program as the handler of collection files (by default the desktop
  // entry and the MIME type of the user) and drops the start at this logon that the end
  // of the last session arranged.
  virtual void RegisterFileAssociation();
  // Opens the window layouts file (at creation) and closes it (at the end).
  virtual void OpenLayouts() {}
  virtual void CloseLayouts() {}
  // Posts the question of the day to the main window.
  virtual void PostShowTip() {}
  // Starts the main window's one-second timer.
  virtual void StartTimer() {}
  // Hides the main window and gives its main menu to the element window.
  virtual void HideToolbarDock() {}

  // ---- Opening a collection -----------------------------------------------------------------
  // The contents window shows the collection.
  virtual void RefreshContents() {}
  // The element range of the default browser parameters.
  virtual void SetBrowserRange(std::int32_t first, std::int32_t last) {}
  // Menus and windows follow the access mode.
  virtual void RefreshAccessMode() {}
  // Posts "collection opened" to the main window, whose handler runs
  // TProgramShell::AfterCollectionOpened.
  virtual void PostCollectionOpened() {}
  // Posts the date warning to the main window, whose handler runs TProgramShell::DateWarning.
  virtual void PostDateWarning() {}
  // The interface is translated (level Beginner or Basic with a language other than
  // None and English).
  virtual bool UsesTranslatedInterface() { return false; }

  // ---- After a collection opened -----------------------------------------------------------
  virtual void SourceViewOff() {}
  // The category and tasklist boxes show the current category and tasklist.
  virtual void FillCategoryAndTasklistBoxes() {}
  virtual void RefreshStatistics() {}
  // The newest element taken off the element history; 0 when the history is empty.
  virtual std::int32_t TakeNewestHistoryElement() { return 0; }
  virtual void ApplyDefaultLayout() {}
  // The element window's Synch button down or up.
  virtual void SetSynchButton(bool down) {}
  // The element window shows the element.
  virtual void GoToElement(std::int32_t n) {}
  // The combo boxes lose their text selection; the element data window shows the element.
  virtual void ShowElementData(std::int32_t n) {}
  // Runs the repair of the collection; false when it was not run (the user cancelled).
  virtual bool RunRepair() { return false; }
  // While a repair runs, the element, contents, statistics and element data windows are
  // minimized; after it, the contents and element windows come back, the element window
  // in front.
  virtual void MinimizeForRepair() {}
  virtual void RestoreAfterRepair() {}
  // Autoplay of the displayed element, and the element window to front.
  virtual void StartAutoplay(std::int32_t n) {}
  // The automatic postponing and sorting of outstanding repetitions.
  virtual void AutoPostponeAndSort() {}
  // The alarm set before the collection opened.
  virtual void RestoreAlarm() {}

  // ---- Closing a collection ----------------------------------------------------------------
  // The element the element window shows (0 none).
  virtual std::int32_t DisplayedElement() { return 0; }
  virtual void AddToHistory(std::int32_t n) {}
  // Saves the window layout under the name.
  virtual void SaveLayout(const std::string& name) {}
  // Closes the search dialogs, the workload window, the browsers and the registry windows.
  virtual void CloseChildWindows() {}
  virtual void HideTranslationWindow() {}
  // Stores the displayed element and lets the element window release it.
  virtual void StoreAndReleaseElement() {}
  // Empties the component clipboard and the ancestors window.
  virtual void EmptyComponentClipboard() {}
  virtual void EmptyAncestors() {}
  // Empties the contents window's tree: nothing it shows is read from the closed
  // collection, nor from the next one while that opens.
  virtual void EmptyContents() {}

  // ---- Shut-down ---------------------------------------------------------------------------
  virtual bool OptionsDialogOpen() { return false; }
  virtual void CloseOptionsDialog() {}
  virtual bool PlanWindowOpen() { return false; }
  // Asks the plan window to close; false when it stays open.
  virtual bool ClosePlanWindow() { return true; }
  virtual void CommitPendingRepetition() {}
  virtual void StopAlarmTimer() {}
  // Sets the element window's deactivation lock: nothing is saved from it any more.
  virtual void LockDeactivation() {}
  // Switches the application's hints off.
  virtual void HintsOff() {}
  // Frees the element window (with its displayed element set to 0 first when it must
  // write nothing).
  virtual void FreeElementWindow(bool discardElement) {}
  // Frees the main window.
  virtual void FreeMainWindow() {}
  // Ends the process at once with exit code 0. The default exits; a test records it.
  virtual void Halt();
};

}  // namespace qv
