#include "foundation/clock.h"

#include <chrono>
#include <ctime>

namespace qv {

namespace {

class TSystemClock final : public TClock {
 public:
  TDateTime Now() override {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t secs = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&secs, &local);
    // Seconds east of UTC at this moment, so the value is local time.
    const long offset = local.tm_gmtoff;
    const double unixSeconds =
        duration_cast<microseconds>(now.time_since_epoch()).count() / 1e6 + static_cast<double>(offset);
    // 25569 days lie between 30 December 1899 and 1 January 1970.
    return 25569.0 + unixSeconds / 86400.0;
  }
  std::int64_t TickMs() override {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  }
};

TSystemClock gSystemClock;
TClock* gInstalled = nullptr;

}  // namespace

TClock& Clock() { return gInstalled ? *gInstalled : gSystemClock; }

TClock* InstallClock(TClock* clock) {
  TClock* previous = gInstalled;
  gInstalled = clock;
  return previous;
}

}  // namespace qv
