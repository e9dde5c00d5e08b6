#include "foundation/start_times.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace qv {

namespace {

using Clock = std::chrono::steady_clock;

struct TStartClock {
  bool wanted = false;
  bool begun = false;
  Clock::time_point origin;
};

TStartClock& StartClock() {
  static TStartClock clock;
  return clock;
}

}  // namespace

void BeginStartTimes() {
  TStartClock& clock = StartClock();
  if (clock.begun) return;
  clock.begun = true;
  clock.origin = Clock::now();
  const char* wanted = std::getenv("QUELVARON_START_TIMES");
  clock.wanted = wanted && *wanted;
}

bool StartTimesWanted() { return StartClock().wanted; }

void MarkStartTime(const char* step) {
  const TStartClock& clock = StartClock();
  if (!clock.wanted) return;
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - clock.origin).count();
  std::fprintf(stderr, "start-up %.1f ms: %s\n", ms, step);
  std::fflush(stderr);
}

}  // namespace qv
