// The single-instance rule: a program hidden in the tray is brought back by a later
// start, which then ends before it makes any window; beside a program that is visible a
// later start runs as any start does (two programs never share a collection: each
// collection is locked while it is open).
//
// The program that hides in the tray holds a marker (a lock) and, while it holds it,
// listens for the wake-up call of a later start; leaving the tray removes both.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace qv {

class TSingleInstance {
 public:
  virtual ~TSingleInstance() = default;

  // Sends the hidden program its wake-up call; true once it has taken it, false when it
  // did not answer within `timeoutMs`.
  virtual bool WakeHidden(int timeoutMs) = 0;

  // The program hides in the tray: sets the marker and listens for wake-up calls. False
  // when the marker could not be set.
  virtual bool SetHiddenMarker() = 0;
  // The program leaves the tray: the marker goes, and so does the listening.
  virtual void ClearHiddenMarker() = 0;
  virtual bool HiddenMarkerSet() const = 0;
  // True when a hidden program holds the marker now.
  virtual bool HiddenInstanceRuns() = 0;
  // The lock files the program holds while it runs (removed by a forced end too).
  virtual std::vector<std::string> LockFiles() const { return {}; }

  // What a wake-up call does (called on the hidden program's thread, from whatever event
  // loop runs at the time).
  void SetWakeHandler(std::function<void()> handler) { onWake_ = std::move(handler); }

 protected:
  void TakeWakeCall() {
    if (onWake_) onWake_();
  }

 private:
  std::function<void()> onWake_;
};

// How long a later start waits for the hidden program's answer.
constexpr int kWakeTimeoutMs = 5000;

enum class TStartDecision {
  Run,        // no program hides in the tray: this one starts
  HandedOver  // a hidden program was called back: this one ends at once
};

// The rule at the very start, before any window.
TStartDecision CheckSingleInstance(TSingleInstance& instance, int timeoutMs = kWakeTimeoutMs);

}  // namespace qv
