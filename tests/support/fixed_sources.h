// A clock and a random source under the test's control: the clock shows the date-time the
// test gives it (day one of the fixtures' collections unless told otherwise) and its tick
// counter stands still; the random source draws zero every time, so no interval is dispersed.
#pragma once

#include <cstdint>

#include "foundation/clock.h"
#include "foundation/dates.h"
#include "foundation/random_source.h"

namespace qv::test {

// 15 March 2024, 10:00: the day the fixtures' collections are made on.
inline const TDateTime kDayOne = EncodeDate(2024, 3, 15) + 10.0 / 24;

class TTestClock final : public TClock {
 public:
  explicit TTestClock(TDateTime start = kDayOne) : now(start) {}
  TDateTime Now() override { return now; }
  std::int64_t TickMs() override { return 0; }
  TDateTime now;
};

class TZeroRandom final : public TRandomSource {
 public:
  int Random(int) override { return 0; }
  double RandomReal() override { return 0; }
};

}  // namespace qv::test
