/*
 * Checks the conversion between double and a six-byte real in both directions: known values,
 * rounding, range limits and random round trips. The expected bytes show the layout: byte 0 is the
 * exponent plus 129, the top bit of byte 5 is the sign, and the other 39 bits are the fraction
 * after an implied leading 1, lowest bits in byte 1. Real48FromDouble returns an empty optional
 * for a value out of range, while StoreReal48 returns false and leaves its target alone.
 */
#include "foundation/real48.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace qv {
namespace {

// Takes the bytes in storage order, exponent first and sign byte last.
Real48 Bytes(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3, std::uint8_t b4, std::uint8_t b5) {
  Real48 r;
  const std::uint8_t b[6] = {b0, b1, b2, b3, b4, b5};
  std::memcpy(r.bytes, b, 6);
  return r;
}

bool SameBytes(const Real48& a, const Real48& b) { return std::memcmp(a.bytes, b.bytes, 6) == 0; }

std::string Hex(const Real48& r) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02X %02X %02X %02X %02X %02X", r.bytes[0], r.bytes[1], r.bytes[2], r.bytes[3],
                r.bytes[4], r.bytes[5]);
  return buf;
}

TEST(Real48, KnownBytesConvertBothWays) {
  struct Case {
    Real48 bytes;
    double value;
  };
  // Worked for 5.0: exponent byte 0x83 is 131, and 131 - 129 = 2. Byte 5 is 0x20, a quarter of
  // 0x80, so the value is 1.25 * 4 = 5.
  const Case cases[] = {
      {Bytes(0x81, 0, 0, 0, 0, 0x00), 1.0},
      {Bytes(0x83, 0, 0, 0, 0, 0x20), 5.0},
      {Bytes(0x83, 0, 0, 0, 0, 0x00), 4.0},
      {Bytes(0x81, 0, 0, 0, 0, 0x80), -1.0},
      {Bytes(0x80, 0, 0, 0, 0, 0x00), 0.5},
      {Bytes(0x82, 0, 0, 0, 0, 0x40), 3.0},
      {Bytes(0x00, 0, 0, 0, 0, 0x00), 0.0},
      {Bytes(0x01, 0, 0, 0, 0, 0x00), std::ldexp(1.0, -128)},  // smallest
      {Bytes(0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F), std::ldexp(2.0 - std::ldexp(1.0, -39), 126)},  // largest
      {Bytes(0x81, 0x01, 0, 0, 0, 0x00), 1.0 + std::ldexp(1.0, -39)},  // lowest fraction bit
  };
  for (const auto& c : cases) {
    // Exact comparison is right here: a 40-bit significand fits in the 53 bits of a double, so
    // reading never rounds.
    EXPECT_EQ(Real48ToDouble(c.bytes), c.value) << Hex(c.bytes);
    const auto back = Real48FromDouble(c.value);
    ASSERT_TRUE(back.has_value()) << c.value;
    EXPECT_TRUE(SameBytes(*back, c.bytes)) << c.value << " gave " << Hex(*back);
  }
}

TEST(Real48, ExponentZeroMeansZeroWhateverTheOtherBytes) {
  EXPECT_EQ(Real48ToDouble(Bytes(0, 0x12, 0x34, 0x56, 0x78, 0xFF)), 0.0);
  // Negative zero is stored as the plain zero.
  EXPECT_TRUE(SameBytes(*Real48FromDouble(-0.0), Bytes(0, 0, 0, 0, 0, 0)));
}

TEST(Real48, RoundsToNearestFractionWithTiesToEven) {
  const double ulp = std::ldexp(1.0, -39);  // the fraction's last bit at 1.0
  struct Case {
    double value;
    Real48 expected;
  };
  // With a step of ulp, 1 + 1.5 ulp lies halfway between fractions 1 and 2, and the even 2 wins. 2
  // - ulp/4 is nearer to 2 than to 2 - ulp, so the fraction wraps to zero and the exponent byte
  // goes from 0x81 to 0x82.
  const Case cases[] = {
      {1.0 + ulp / 2, Bytes(0x81, 0, 0, 0, 0, 0)},                      // tie, even stays
      {1.0 + ulp + ulp / 2, Bytes(0x81, 0x02, 0, 0, 0, 0)},             // tie, odd goes up
      {1.0 + ulp * 0.51, Bytes(0x81, 0x01, 0, 0, 0, 0)},                // above half
      {1.0 + ulp * 0.49, Bytes(0x81, 0, 0, 0, 0, 0)},                   // below half
      {2.0 - ulp / 4, Bytes(0x82, 0, 0, 0, 0, 0)},                      // carries into the exponent
      {-(1.0 + ulp * 0.75), Bytes(0x81, 0x01, 0, 0, 0, 0x80)},          // sign kept
  };
  for (const auto& c : cases) {
    const auto r = Real48FromDouble(c.value);
    ASSERT_TRUE(r.has_value());
    EXPECT_TRUE(SameBytes(*r, c.expected)) << c.value << " gave " << Hex(*r);
    // Starts with unrelated bytes, so that a byte the store failed to write would show.
    Real48 stored = Bytes(0x11, 0x22, 0x33, 0x44, 0x55, 0x66);
    EXPECT_TRUE(StoreReal48(stored, c.value));
    EXPECT_TRUE(SameBytes(stored, c.expected)) << c.value << " stored " << Hex(stored);
  }
}

TEST(Real48, ValuesItCannotHoldFailOrFlushToZero) {
  const double inf = std::numeric_limits<double>::infinity();
  // 2^127 would need exponent byte 256, one more than fits. The last value is a quarter step below
  // 2^127 and reaches it only by rounding, so the range must hold after rounding too.
  for (double v : {std::ldexp(1.0, 127), -std::ldexp(1.0, 127), 1e300, inf, -inf,
                   std::numeric_limits<double>::quiet_NaN(),
                   // rounds up past the largest 6-byte real
                   std::ldexp(2.0 - std::ldexp(1.0, -41), 126)})
  {
    EXPECT_FALSE(Real48FromDouble(v).has_value()) << v;
    Real48 kept = Bytes(0x81, 1, 2, 3, 4, 5);
    EXPECT_FALSE(StoreReal48(kept, v)) << v;
    EXPECT_TRUE(SameBytes(kept, Bytes(0x81, 1, 2, 3, 4, 5))) << v;
  }
  // Below the smallest 6-byte real: zero.
  for (double v : {std::ldexp(1.0, -129), -std::ldexp(1.0, -200), std::numeric_limits<double>::denorm_min()}) {
    // Too small is not a failure: the result has a value, and that value is zero. Even 2^-129,
    // exactly half the smallest real, becomes zero.
    const auto r = Real48FromDouble(v);
    ASSERT_TRUE(r.has_value()) << v;
    EXPECT_EQ(r->bytes[0], 0) << v;
  }
}

TEST(Real48, EveryStoredValueSurvivesARoundTrip) {
  // The fixed seed repeats the same patterns on each run, so a failure can be reproduced.
  std::mt19937 gen(1234);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int i = 0; i < 20000; ++i) {
    Real48 r;
    for (auto& b : r.bytes) b = static_cast<std::uint8_t>(byte(gen));
    // Every pattern with exponent byte 0 reads as zero and comes back as six zero bytes, so its
    // other bytes cannot survive.
    if (r.bytes[0] == 0) continue;
    const auto back = Real48FromDouble(Real48ToDouble(r));
    ASSERT_TRUE(back.has_value()) << Hex(r);
    ASSERT_TRUE(SameBytes(*back, r)) << Hex(r) << " gave " << Hex(*back);
  }
}

}  // namespace
}  // namespace qv
