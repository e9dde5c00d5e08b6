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
#include "foundation/store_journal_syncs.h"

namespace qv {

// Whether the syncs are made (store_journal.cpp).
bool StoreSyncsOn();

// ---- Files forced in the background ---------------------------------------------------------

namespace {

// One thread forces the files handed to it, in their order, and closes them.
struct TBackgroundForces {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::pair<int, std::string>> waiting;
  bool busy = false;
  // The first file whose sync failed since it was last taken, and why.
  std::string failedPath;
  int failure = 0;
  bool stopping = false;
  std::function<void()> probe;
  int failingForces = 0;  // the test's switch (FailBackgroundForces)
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
      const auto [fd, path] = waiting.front();
      waiting.pop_front();
      busy = true;
      const std::function<void()> before = probe;
      const int failing = failingForces;
      lock.unlock();
      if (before) before();
      int error = failing;
      if (error == 0)
        while (::fdatasync(fd) != 0) {
          if (errno == EINTR) continue;
          error = errno;
          break;
        }
      ::close(fd);
      lock.lock();
      if (error != 0 && failure == 0) {
        failure = error;
        failedPath = path;
      }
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

void ForceInBackground(int fd, const std::string& path) {
  if (fd < 0) return;
  TBackgroundForces& forces = BackgroundForces();
  std::lock_guard<std::mutex> lock(forces.mutex);
  if (!StoreSyncsOn()) {
    // Nothing is forced; the test's switch fails it all the same.
    if (forces.failingForces != 0 && forces.failure == 0) {
      forces.failure = forces.failingForces;
      forces.failedPath = path;
    }
    ::close(fd);
    return;
  }
  if (!forces.worker.joinable()) {
    try {
      forces.worker = std::thread([&forces] { forces.Run(); });
    } catch (const std::exception&) {
      ::close(fd);  // no thread: the file is left to the system, as before
      return;
    }
  }
  forces.waiting.emplace_back(fd, path);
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

int TakeBackgroundForceFailure(std::string& path) {
  TBackgroundForces& forces = BackgroundForces();
  std::lock_guard<std::mutex> lock(forces.mutex);
  const int error = forces.failure;
  path = forces.failedPath;
  forces.failure = 0;
  forces.failedPath.clear();
  return error;
}

void FailBackgroundForces(int error) {
  TBackgroundForces& forces = BackgroundForces();
  std::lock_guard<std::mutex> lock(forces.mutex);
  forces.failingForces = error;
}

void InstallBackgroundForceProbe(std::function<void()> probe) {
  TBackgroundForces& forces = BackgroundForces();
  std::lock_guard<std::mutex> lock(forces.mutex);
  forces.probe = std::move(probe);
}

}  // namespace qv
