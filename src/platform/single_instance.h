// One running program per user and program folder, as far as the tray is concerned: a
// program hidden in the system tray keeps a marker; a later start that finds the marker
// asks the hidden program to come back and ends before it makes any window. A program
// that is visible (or has left the tray) does not stop a second start.
//
// The program also holds its own lock for the whole run; nothing tests it.
#pragma once

#include <functional>

namespace qv {

class TSingleInstance {
 public:
  virtual ~TSingleInstance() = default;

  // True when a hidden program holds the marker now.
  virtual bool HiddenInstanceRuns() = 0;
  // Asks the hidden program to leave the tray; true when the request was delivered.
  // The caller does not wait for the program to come back.
  virtual bool RequestUnhide() = 0;
  // Takes the program's own lock, held until ReleaseProgramLock or the object goes.
  virtual bool TakeProgramLock() = 0;
  virtual void ReleaseProgramLock() = 0;

  // The program hides in the tray: sets the marker and waits for unhide requests, which
  // call the handler. False when the marker could not be set.
  virtual bool SetHiddenMarker() = 0;
  // The program leaves the tray: the marker goes, so that the next start starts anew.
  virtual void ClearHiddenMarker() = 0;
  virtual bool HiddenMarkerSet() const = 0;
  // What an unhide request does (the main window leaves the tray).
  void SetUnhideHandler(std::function<void()> handler) { onUnhide_ = std::move(handler); }

 protected:
  void Unhide() {
    if (onUnhide_) onUnhide_();
  }

 private:
  std::function<void()> onUnhide_;
};

// The rule at the very start, before any window: when a hidden program runs and takes
// the unhide request, false (this process ends at once). Otherwise the program lock is
// taken and the result is true; a hidden program that cannot be reached does not keep
// the program from starting.
bool CheckSingleInstance(TSingleInstance& instance);

}  // namespace qv
