// Files forced in the background, with the syncs on and the forcing thread made slow (as
// a busy disk is), for the life of the object: a test can tell whether an operation
// ended before or after the files it handed over reached the disk.
#pragma once

#include <atomic>
#include <chrono>
#include <thread>

#include "foundation/store_journal.h"

namespace qv::test {

class TSlowBackgroundForces {
 public:
  TSlowBackgroundForces() {
    SetStoreSyncs(true);
    InstallBackgroundForceProbe([this] {
      ++asked_;
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
    });
  }
  ~TSlowBackgroundForces() {
    InstallBackgroundForceProbe(nullptr);
    WaitForBackgroundForces();
    SetStoreSyncs(false);
  }
  TSlowBackgroundForces(const TSlowBackgroundForces&) = delete;
  TSlowBackgroundForces& operator=(const TSlowBackgroundForces&) = delete;

  // The files the forcing thread was given so far.
  int Asked() const { return asked_.load(); }

 private:
  std::atomic<int> asked_{0};
};

}  // namespace qv::test
