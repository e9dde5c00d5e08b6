// The 6-byte real of the stored records: byte 0 is the exponent biased by 129 (0 means
// the value 0); bytes 1 to 5 hold the 39-bit fraction, least significant byte first,
// with the sign in the top bit of byte 5. The value is
// (1 + fraction / 2^39) x 2^(exponent - 129).
#pragma once

#include <cstdint>
#include <optional>

namespace qv {

#pragma pack(push, 1)
struct Real48 {
  std::uint8_t bytes[6] = {0, 0, 0, 0, 0, 0};
};
#pragma pack(pop)
static_assert(sizeof(Real48) == 6, "Real48 is stored as 6 bytes");

// The value as a double (always exact).
double Real48ToDouble(const Real48& r);

// The nearest 6-byte real (ties to the even fraction). Magnitudes below the smallest
// 6-byte real (2^-128) become 0. No value for NaN, infinities and magnitudes that round
// to 2^127 or more: the 6-byte real cannot hold them.
std::optional<Real48> Real48FromDouble(double value);
// The same, stored into `target`; false (and `target` left as it was) where there is no
// value.
bool StoreReal48(Real48& target, double value);

}  // namespace qv
