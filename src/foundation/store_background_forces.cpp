// The files the store journal hands over to be forced on a thread of their own (see
// ForceInBackground).
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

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
      lock.unlock();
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

}  // namespace qv
