// One running program per user and program folder. The program holds its own lock for
// the whole run and takes the command lines of later starts; a later start that finds
// the lock held hands its command line to the running program (which opens that
// collection, or comes to the front, out of the tray too) and ends before it makes any
// window. When the running program does not answer within a few seconds, the later start
// says so and ends.
//
// The tray keeps a marker of its own while the program hides there.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace qv {

class TSingleInstance {
 public:
  virtual ~TSingleInstance() = default;

  // Takes the program's own lock, held until ReleaseProgramLock or the object goes. A
  // lock left by a program that died is taken over.
  virtual bool TakeProgramLock() = 0;
  // Why the last TakeProgramLock failed when no other program holds the lock (the lock
  // file cannot be written: a full disk, a read-only folder); empty when one holds it.
  virtual std::string LockFailure() const { return {}; }
  virtual void ReleaseProgramLock() = 0;
  // The holder of the lock waits for the command lines of later starts, which call the
  // handler; false when it cannot.
  virtual bool Listen() = 0;
  // Gives the command line to the program that holds the lock; true once that program
  // has taken it, false when it did not answer within `timeoutMs`.
  virtual bool HandOver(const std::vector<std::string>& arguments, int timeoutMs) = 0;

  // The program hides in the tray: sets the marker. False when it could not be set.
  virtual bool SetHiddenMarker() = 0;
  // The program leaves the tray: the marker goes.
  virtual void ClearHiddenMarker() = 0;
  virtual bool HiddenMarkerSet() const = 0;
  // True when a hidden program holds the marker now.
  virtual bool HiddenInstanceRuns() = 0;
  // The lock files the program holds while it runs (removed by a forced end too).
  virtual std::vector<std::string> LockFiles() const { return {}; }

  // What a command line handed over does (called on the running program's thread, from
  // whatever event loop runs at the time).
  void SetCommandLineHandler(std::function<void(const std::vector<std::string>&)> handler) {
    onCommandLine_ = std::move(handler);
  }

 protected:
  void TakeCommandLine(const std::vector<std::string>& arguments) {
    if (onCommandLine_) onCommandLine_(arguments);
  }

 private:
  std::function<void(const std::vector<std::string>&)> onCommandLine_;
};

// How long a later start waits for the running program's answer.
constexpr int kHandOverTimeoutMs = 5000;

enum class TStartDecision {
  Run,         // this program holds the lock and listens: it starts
  HandedOver,  // the running program took the command line: this one ends at once
  NoAnswer,    // the running program did not answer: this one says so and ends
  CannotLock   // the lock cannot be written (LockFailure says why): this one says so and ends
};

// The rule at the very start, before any window, with the command line to hand over.
TStartDecision CheckSingleInstance(TSingleInstance& instance, const std::vector<std::string>& arguments,
                                   int timeoutMs = kHandOverTimeoutMs);

}  // namespace qv
