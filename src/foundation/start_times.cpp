#include "foundation/start_times.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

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

// Milliseconds from the making of the process until now (loading the libraries and
// starting them); -1 when the system does not tell. The process's start is known to the
// system's clock tick (10 ms on most systems).
double SinceProcessBegan() {
  // The start time is field 22.
  const std::vector<std::string> fields = ProcessStatusFields("self");
  if (fields.size() < 20) return -1;
  timespec now{};
  if (clock_gettime(CLOCK_BOOTTIME, &now) != 0) return -1;
  const double began = std::stod(fields[22 - 3]) / static_cast<double>(sysconf(_SC_CLK_TCK));
  return (static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9 - began) * 1000;
}

}  // namespace

std::vector<std::string> ProcessStatusFields(const std::string& process) {
  std::ifstream in("/proc/" + process + "/stat");
  std::string line;
  if (!std::getline(in, line)) return {};
  // The name stands in parentheses and may hold blanks and parentheses of its own.
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos || close + 2 > line.size()) return {};
  std::istringstream words(line.substr(close + 2));
  std::vector<std::string> fields;
  for (std::string field; words >> field;) fields.push_back(field);
  return fields;
}

void BeginStartTimes() {
  TStartClock& clock = StartClock();
  if (clock.begun) return;
  clock.begun = true;
  clock.origin = Clock::now();
  const char* wanted = std::getenv("QUELVARON_START_TIMES");
  clock.wanted = wanted && *wanted;
  if (clock.wanted) {
    // The clock's own reading too, to find the steps in a profile taken with it
    // (perf record -k CLOCK_MONOTONIC).
    const double at = std::chrono::duration<double>(clock.origin.time_since_epoch()).count();
    std::fprintf(stderr, "start-up 0.0 ms: program begun, %.0f ms after its process (monotonic clock %.6f s)\n",
                 SinceProcessBegan(), at);
    std::fflush(stderr);
  }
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
