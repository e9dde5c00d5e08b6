#include "foundation/real48.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace qv {

namespace {
constexpr int kBias = 129;
constexpr int kFractionBits = 39;
constexpr std::uint64_t kHidden = std::uint64_t{1} << kFractionBits;
}  // namespace

double Real48ToDouble(const Real48& r) {
  const std::uint8_t* b = r.bytes;
  if (b[0] == 0) return 0.0;
  std::uint64_t packed = 0;
  for (int i = 5; i >= 0; --i) packed = (packed << 8) | b[i];
  const std::uint64_t fraction = (packed >> 8) & (kHidden - 1);
  // 1.fraction x 2^(b[0] - bias): the 39 fraction bits head a double's 52 and every
  // exponent of a 6-byte real is a normal double's, so the bits are put together exactly.
  const std::uint64_t exponent = static_cast<std::uint64_t>(b[0] - kBias + 1023);
  const std::uint64_t sign = (b[5] & 0x80) ? std::uint64_t{1} << 63 : 0;
  return std::bit_cast<double>(sign | exponent << 52 | fraction << (52 - kFractionBits));
}

namespace {

// The nearest 6-byte real's bytes, byte 0 lowest, in the low 48 bits; false for a value
// it cannot hold.
bool Pack(double value, std::uint64_t& packed) {
  packed = 0;
  if (std::isnan(value) || std::isinf(value)) return false;
  if (value == 0.0) return true;
  const bool negative = std::signbit(value);
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  // Below the smallest normal double is far below the smallest 6-byte real.
  if (biased == 0) return true;
  // |value| = m * 2^exp with m in [0.5, 1); the 53-bit significand as an integer in
  // [2^52, 2^53), of which the top 40 bits are kept.
  const int exp = biased - 1022;
  const std::uint64_t significand = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  constexpr int kDropped = 53 - (kFractionBits + 1);
  std::uint64_t q = significand >> kDropped;
  const std::uint64_t rest = significand & ((std::uint64_t{1} << kDropped) - 1);
  const std::uint64_t half = std::uint64_t{1} << (kDropped - 1);
  if (rest > half || (rest == half && (q & 1))) ++q;
  int exponent = exp - 1 + kBias;
  if (q == (kHidden << 1)) {  // rounding carried into the next power of two
    q = kHidden;
    ++exponent;
  }
  if (exponent > 255) return false;
  if (exponent < 1) return true;  // below the smallest 6-byte real
  packed = static_cast<std::uint64_t>(exponent) | (q - kHidden) << 8 | (negative ? std::uint64_t{1} << 47 : 0);
  return true;
}

// The bytes go out together (one store of four and one of two): bytes stored one by one
// and then read whole stall the processor, on every value of a pass over millions.
void Unpack(std::uint64_t packed, Real48& target) {
  if constexpr (std::endian::native == std::endian::little)
    std::memcpy(target.bytes, &packed, sizeof target.bytes);
  else
    for (int i = 0; i < 6; ++i) target.bytes[i] = static_cast<std::uint8_t>(packed >> (8 * i));
}

}  // namespace

std::optional<Real48> Real48FromDouble(double value) {
  std::uint64_t packed = 0;
  if (!Pack(value, packed)) return std::nullopt;
  Real48 r;
  Unpack(packed, r);
  return r;
}

bool StoreReal48(Real48& target, double value) {
  std::uint64_t packed = 0;
  if (!Pack(value, packed)) return false;
  Unpack(packed, target);
  return true;
}

}  // namespace qv
