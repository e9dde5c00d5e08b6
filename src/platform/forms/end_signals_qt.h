// The end of the user's session on Linux: the desktop ends programs with SIGTERM at log
// out and shut-down, a terminal with SIGHUP or SIGINT. The handlers do nothing but write
// the signal's number into a pipe; the event loop reads it and calls the program's end,
// the same one as File > Exit. A second signal while that end runs ends the process at
// once (the stores' journals cover an end at any moment), removing the program's lock
// files first as the end would have.
#pragma once

#include <QObject>
#include <functional>
#include <string>
#include <vector>

class QSocketNotifier;

namespace qv {

class TQtEndSignals final : public QObject {
 public:
  // Installs the handlers of SIGTERM, SIGINT and SIGHUP; `onEnd` runs from the event
  // loop, once, with the first signal's number. One object at a time.
  explicit TQtEndSignals(std::function<void(int)> onEnd, QObject* parent = nullptr);
  // Puts the default actions back.
  ~TQtEndSignals() override;
  TQtEndSignals(const TQtEndSignals&) = delete;
  TQtEndSignals& operator=(const TQtEndSignals&) = delete;
  // The files a second signal removes before it ends the process (the program's lock
  // files, which a normal end removes); at most four, each shorter than 4096 bytes.
  void RemoveAtForcedEnd(const std::vector<std::string>& paths);

 private:
  void Read();

  std::function<void(int)> onEnd_;
  QSocketNotifier* notifier_ = nullptr;
  bool ended_ = false;
};

}  // namespace qv
