// What reaches the running program from outside: the end of the user's session (a
// signal) and the command line of a later start. Neither is acted on where it arrives,
// which may be inside a question or a long operation: each waits for the program's own
// event loop with no window of the program holding it (no modal dialog, no progress box,
// no handler running below), then runs there as the matching menu command would.
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

namespace qv {

class TProgramMainForm;

class TOutsideRequests final : public QObject {
 public:
  // `atTopOfLoop` tells whether the program's own message loop runs with no event being
  // handled below the caller.
  TOutsideRequests(TProgramMainForm& main, std::function<bool()> atTopOfLoop);

  // The end of the session: the program closes as File > Exit closes it, asking nothing.
  // A question on the screen is answered Cancel and so is every later one; a long
  // operation is asked to cancel; an open options dialog or plan window is closed.
  // When the user's desktop session ends (`logOff`), the program is arranged to start
  // again at the next logon.
  void EndSession(bool logOff);
  bool Ending() const { return ending_; }
  // The command line of a later start: the program comes to the front (out of the tray
  // too) and opens the collection named, as File > Open does.
  void TakeCommandLine(const std::vector<std::string>& arguments);

 private:
  void Step();
  void BringToFront();

  TProgramMainForm& main_;
  std::function<bool()> atTopOfLoop_;
  QTimer timer_;
  bool ending_ = false;
  std::vector<std::vector<std::string>> commandLines_;
};

}  // namespace qv
