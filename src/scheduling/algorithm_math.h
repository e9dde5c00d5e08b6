// Arithmetic of the repetition-spacing algorithm that stops at the first invalid step.
//
// Every routine of the algorithm catches its own failure, shows its message and returns
// its neutral value. A failure is a step that cannot give a number: a division by zero,
// the logarithm of a value that is not positive, a result that is not finite, an index
// outside the optimization record. These helpers throw TAlgorithmFailure at that step,
// so that the routine's own handler reports it; nothing leaves a public routine.
#pragma once

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "foundation/real48.h"
#include "foundation/strings.h"

namespace qv {

class TAlgorithmFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace algo {

inline double Finite(double x) {
  if (!std::isfinite(x)) throw TAlgorithmFailure("Invalid floating point operation");
  return x;
}

inline double Div(double a, double b) {
  if (b == 0) throw TAlgorithmFailure("Floating point division by zero");
  return Finite(a / b);
}

inline double Ln(double x) {
  if (!(x > 0) || !std::isfinite(x)) throw TAlgorithmFailure("Invalid floating point operation");
  return std::log(x);
}

// Whole part, dropping the fraction.
inline std::int64_t Trunc(double x) {
  Finite(x);
  if (std::fabs(x) >= 9.2e18) throw TAlgorithmFailure("Invalid floating point operation");
  return static_cast<std::int64_t>(x);
}

// Nearest whole number, a half to the even neighbour.
inline std::int64_t Round(double x) {
  Finite(x);
  if (std::fabs(x) >= 9.2e18) throw TAlgorithmFailure("Invalid floating point operation");
  return RoundHalfEven(x);
}

inline double Clamp(double x, double lo, double hi) { return x < lo ? lo : (x > hi ? hi : x); }

// An index of the optimization record (1..limit).
inline int Index(int i, int limit) {
  if (i < 1 || i > limit) throw TAlgorithmFailure("Range check error");
  return i;
}

// The 6-byte reals of the record's curves.
inline double RealValue(const Real48& r) { return Real48ToDouble(r); }
inline Real48 StoredReal(double x) {
  const auto r = Real48FromDouble(x);
  if (!r) throw TAlgorithmFailure("Invalid floating point operation");
  return *r;
}

}  // namespace algo

}  // namespace qv
