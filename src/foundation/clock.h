// The clock: the current local date and time and a monotonic tick for the stopwatch.
// Dates and times are date-time values: days since 30 December 1899 with the time of day
// as the fraction, in local time. Tests install a clock that says what they want.
#pragma once

#include <cstdint>

namespace qv {

using TDateTime = double;

class TClock {
 public:
  virtual ~TClock() = default;
  // The current local date and time.
  virtual TDateTime Now() = 0;
  // Milliseconds from an arbitrary fixed origin; never goes back.
  virtual std::int64_t TickMs() = 0;
};

TClock& Clock();
// Installs `clock` (not owned; nullptr restores the system clock); returns the previous.
TClock* InstallClock(TClock* clock);

inline TDateTime Now() { return Clock().Now(); }

}  // namespace qv
