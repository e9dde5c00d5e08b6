// The single-instance rule on Qt: lock files in the program's bin folder and a local
// socket per user and program folder.
//   - "<bin>/quelvaron.lock": the program's own lock, held for the whole run;
//   - "<bin>/hidden.lock": the marker of a program hidden in the tray;
//   - the running program listens on a local socket (in $XDG_RUNTIME_DIR, else the
//     temporary folder, readable by the user only) for the command lines of later
//     starts: one line, "start" followed by each argument percent-encoded after a space;
//     it answers "ok" once it has taken the line.
// A lock left by a program that died is stale and taken over.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/single_instance.h"

class QLocalServer;
class QLockFile;

namespace qv {

class TQtSingleInstance final : public TSingleInstance {
 public:
  // `programFolder` "" means ProgramFolder().
  explicit TQtSingleInstance(const std::string& programFolder = "");
  ~TQtSingleInstance() override;

  bool TakeProgramLock() override;
  std::string LockFailure() const override;
  void ReleaseProgramLock() override;
  bool Listen() override;
  bool HandOver(const std::vector<std::string>& arguments, int timeoutMs) override;
  bool SetHiddenMarker() override;
  void ClearHiddenMarker() override;
  bool HiddenMarkerSet() const override;
  bool HiddenInstanceRuns() override;

  std::vector<std::string> LockFiles() const override {
    return {binFolder_ + "/quelvaron.lock", binFolder_ + "/hidden.lock"};
  }
  // The local socket's full name.
  const std::string& ServerName() const { return serverName_; }

 private:
  void StopListening();

  std::string binFolder_;
  std::string serverName_;
  std::unique_ptr<QLockFile> programLock_;
  std::unique_ptr<QLockFile> hiddenLock_;
  std::unique_ptr<QLocalServer> server_;
};

}  // namespace qv
