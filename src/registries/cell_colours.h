// The colours of table cells that show a measure: a ramp from white to a strong colour
// over a range of values, and the cell colours read from a text such as "85%".
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace qv {

// The colour (0xRRGGBB) of `value` on ramp 0..4 between `low` (white) and `high` (the
// ramp's colour); any other ramp is black.
std::uint32_t ColourScale(int ramp, double high, double low, double value);

// The colour of a cell whose text is a number followed by one character (a percent sign);
// no value (the system's window colour) when the text does not read as a number.
std::optional<std::uint32_t> PercentTextColor(std::string_view text);
// The colour of a percentage (a priority): reddish near 0, white from about 29.3 on.
std::uint32_t PercentColor(double x);
std::optional<std::uint32_t> RetentionPercentColor(std::string_view text);
std::optional<std::uint32_t> RepetitionCountColor(std::string_view text);

}  // namespace qv
