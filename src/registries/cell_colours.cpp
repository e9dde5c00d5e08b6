/*
 * Turns a measure into a 0xRRGGBB cell colour. The text functions strip the trailing character,
 * parse the rest and pass it with their own ramp and range to ColourScale, which PercentColor
 * calls directly. ColourScale keeps no state and clamps what lies outside the range.
 */
#include "registries/cell_colours.h"

#include <cmath>
#include <string>

#include "foundation/strings.h"

namespace qv {

namespace {

std::uint32_t Rgb(std::int64_t r, std::int64_t g, std::int64_t b) {
  return static_cast<std::uint32_t>((r << 16) | (g << 8) | b);
}

std::optional<std::uint32_t> TextColour(std::string_view text, int ramp, double low, double high) {
  if (text.empty()) return std::nullopt;
  double value = 0;
  if (!TextToFloat(std::string(text.substr(0, text.size() - 1)), value)) return std::nullopt;
  // ColourScale takes high before low, the reverse of this function's own order.
  return ColourScale(ramp, high, low, value);
}

}  // namespace

std::uint32_t ColourScale(int ramp, double high, double low, double value) {
  double d = (value - low) / (high - low);
  if (!(d >= 0)) d = 0;  // below 0, or not a number
  if (d > 1) d = 1;
  const std::int64_t f = RoundHalfEven(255 * d);
  const std::int64_t g = RoundHalfEven(255 * d * d);
  const std::int64_t h = RoundHalfEven(255 * std::sqrt(d));
  const std::int64_t F = 255 - f, G = 255 - g, H = 255 - h;
  switch (ramp) {
    case 0: return Rgb(255, H, G);
    case 1: return Rgb(F, G, 255);
    case 2: return Rgb(G, F, 255);
    case 3: return Rgb(255, H, H);
    case 4: return Rgb(F, 255, G);
    default: return 0;
  }
}

std::uint32_t PercentColor(double x) { return ColourScale(3, 2, 0.5, ((100 - x) / 100) * ((100 - x) / 100)); }

std::optional<std::uint32_t> PercentTextColor(std::string_view text) { return TextColour(text, 0, 30, 80); }
std::optional<std::uint32_t> RetentionPercentColor(std::string_view text) { return TextColour(text, 1, 70, 100); }
std::optional<std::uint32_t> RepetitionCountColor(std::string_view text) { return TextColour(text, 2, 10, 200); }

}  // namespace qv
