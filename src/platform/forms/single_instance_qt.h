// The single-instance rule on Qt: a lock file in the program's bin folder and a local
// socket per user and program folder.
//   - "<bin>/hidden.lock": the marker of a program hidden in the tray;
//   - while it holds the marker, the hidden program listens on a local socket (in
//     $XDG_RUNTIME_DIR, else the temporary folder, readable by the user only) for the
//     wake-up call of a later start: the line "unhide"; it answers "ok" once it has taken
//     the call.
// A marker left by a program that died is stale and taken over.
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

  bool WakeHidden(int timeoutMs) override;
  bool SetHiddenMarker() override;
  void ClearHiddenMarker() override;
  bool HiddenMarkerSet() const override;
  bool HiddenInstanceRuns() override;

  std::vector<std::string> LockFiles() const override { return {binFolder_ + "/hidden.lock"}; }
  // The local socket's full name.
  const std::string& ServerName() const { return serverName_; }

 private:
  bool Listen();
  void StopListening();

  std::string binFolder_;
  std::string serverName_;
  std::unique_ptr<QLockFile> hiddenLock_;
  std::unique_ptr<QLocalServer> server_;
};

}  // namespace qv
