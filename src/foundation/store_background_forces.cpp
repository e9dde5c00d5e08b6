// The files the store journal hands over to be forced on a thread of their own (see
// ForceInBackground).
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

#include "foundation/store_journal.h"

namespace qv {

// Whether the syncs are made (store_journal.cpp).
bool StoreSyncsOn();

// ---- Files forced in the background ---------------------------------------------------------

namespace {

// One thread forces the files handed to it, in their order, and closes them.
struct TBackgroundForces {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<int> waiting;
  bool busy = false;
  bool stopping = false;
  std::function<void()> probe;
  std::thread worker;

  ~TBackgroundForces() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      stopping = true;
    }
    changed.notify_all();
    if (worker.joinable()) worker.join();
  }

  void Run() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      changed.wait(lock, [this] { return stopping || !waiting.empty(); });
      if (waiting.empty()) return;
      const int fd = waiting.front();
      waiting.pop_front();
      busy = true;
      const std::function<void()> before = probe;
      lock.unlock();
      if (before) before();
      while (::fdatasync(fd) != 0 && errno == EINTR) {
      }
      ::close(fd);
      lock.lock();
      busy = false;
      changed.notify_all();
    }
  }
};

TBackgroundForces& BackgroundForces() {
  static TBackgroundForces forces;
  return forces;
}

}  // namespace

void ForceInBackground(int fd) {
  if (fd < 0) return;
  if (!StoreSyncsOn()) {
    ::close(fd);
    return;
  }
  TBackgroundForces& forces = BackgroundForces();
  std::lock_guard<std::mutex> lock(forces.mutex);
  if (!forces.worker.joinable()) {
    try {
      forces.worker = std::thread([&forces] { forces.Run(); });
    } catch (const std::exception&) {
      ::close(fd);  // no thread: the file is left to the system, as before
      return;
    }
  }
  forces.waiting.push_back(fd);
  forces.changed.notify_all();
}

void WaitForBackgroundForces() {
  TBackgroundForces& forces = BackgroundForces();
  std::unique_lock<std::mutex> lock(forces.mutex);
  forces.changed.wait(lock, [&forces] { return forces.waiting.empty() && !forces.busy; });
}

std::int64_t BackgroundForcesPending() {
  TBackgroundForces& forces = BackgroundForces();
  std::lock_guard<std::mutex> lock(forces.mutex);
  return static_cast<std::int64_t>(forces.waiting.size()) + (forces.busy ? 1 : 0);
}

void InstallBackgroundForceProbe(std::function<void()> probe) {
  TBackgroundForces& forces = BackgroundForces();
  std::lock_guard<std::mutex> lock(forces.mutex);
  forces.probe = std::move(probe);
}

}  // namespace qv
