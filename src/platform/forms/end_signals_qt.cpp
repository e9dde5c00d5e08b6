#include "platform/forms/end_signals_qt.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <cstring>

namespace qv {

namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};

int gPipe[2] = {-1, -1};
volatile sig_atomic_t gSignalsSeen = 0;
// The files removed at a forced end: set before the handlers can read them.
constexpr int kMaxRemoved = 4;
char gRemoved[kMaxRemoved][4096];
volatile sig_atomic_t gRemovedCount = 0;

// Only what is safe inside a handler: a counter, write(2), and for a second signal
// unlink(2) of the lock files and the default action (which ends the process).
void OnSignal(int signal) {
  const sig_atomic_t seen = gSignalsSeen;
  gSignalsSeen = seen + 1;
  if (seen > 0) {
    for (int i = 0; i < gRemovedCount; ++i) ::unlink(gRemoved[i]);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
    ::_exit(128 + signal);
  }
  const int saved = errno;
  const char number = static_cast<char>(signal);
  [[maybe_unused]] const ssize_t written = ::write(gPipe[1], &number, 1);
  errno = saved;
}

}  // namespace

TQtEndSignals::TQtEndSignals(std::function<void(int)> onEnd, QObject* parent)
    : QObject(parent), onEnd_(std::move(onEnd)) {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, gPipe) != 0) return;
  gSignalsSeen = 0;
  notifier_ = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] { Read(); });
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : kEndSignals) ::sigaction(signal, &action, nullptr);
}

TQtEndSignals::~TQtEndSignals() {
  for (int signal : kEndSignals) ::signal(signal, SIG_DFL);
  delete notifier_;
  for (int& fd : gPipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

void TQtEndSignals::RemoveAtForcedEnd(const std::vector<std::string>& paths) {
  gRemovedCount = 0;
  int count = 0;
  for (const std::string& path : paths) {
    if (count == kMaxRemoved || path.empty() || path.size() >= sizeof gRemoved[0]) continue;
    std::memcpy(gRemoved[count], path.c_str(), path.size() + 1);
    ++count;
  }
  gRemovedCount = count;
}

void TQtEndSignals::Read() {
  char number = 0;
  int first = 0;
  while (::read(gPipe[0], &number, 1) == 1)
    if (first == 0) first = number;
  if (first == 0 || ended_) return;
  ended_ = true;
  if (onEnd_) onEnd_(first);
}

}  // namespace qv
