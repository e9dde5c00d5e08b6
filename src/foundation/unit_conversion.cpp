// Imperial to metric units (see unit_conversion.h).
#include "foundation/unit_conversion.h"

#include <cmath>
#include <optional>

#include "foundation/dates.h"
#include "foundation/strings.h"

namespace qv {

namespace {

// Each conversion computes in extended precision and gives a double.
double Pounds(long double pounds, long double ounces) { return static_cast<double>(pounds * 0.453592L + ounces * 28.35L / 1000); }

// Blanks, "+", ",", "." and ";" trimmed from both ends, every "," removed, and "0" put
// before a leading ".".
std::string CleanNumber(std::string part) {
  // This has to happen before the trimming, which also removes points: ".5" would otherwise end as
  // "5".
  if (!part.empty() && part[0] == '.') part = "0" + part;
  std::string out;
  for (char c : part)
    if (c != ',') out += c;
  return TrimChars(out, " +,.;");
}

}  // namespace

// The second value counts only for units written in two parts (pounds, stone, feet, yard, mile)
// and is ignored for the rest. Feet with x = 5 and y = 10 give 1.524 + 0.254 = 1.778. An unknown
// code returns x unconverted.
double ConvertUnitValue(std::uint8_t code, double x, double y) {
  const long double a = x;
  const long double b = y;
  switch (code) {
    case ucOunce: return static_cast<double>(a * 28.35L);
    case ucPounds: return Pounds(a, b);
    case ucStone: return static_cast<double>(a * 14 * 0.453592L + b * 0.453592L);
    case ucInch: return static_cast<double>(a * 2.54L);
    case ucFeet: return static_cast<double>(a * 0.3048L + b * 2.54L / 100);
    case ucYard: return static_cast<double>(a * 0.91L + b * 0.3048L);
    case ucMile: return static_cast<double>(a * 1.609L + b * 0.3048L / 1000);
    case ucKnot: return static_cast<double>(a * 1.85L);
    case ucPint: return static_cast<double>(a * 0.47L);
    case ucQuart: return static_cast<double>(a * 0.95L);
    case ucGallon: return static_cast<double>(a * 3.79L);
    case ucBarrel: return static_cast<double>(a * 158.98L);
    case ucBushel: return static_cast<double>(a * 35.239L);
    case ucAcre: return static_cast<double>(a * 0.4L);
    case ucFahrenheit: return static_cast<double>((a - 32) / 1.8L);
    case ucSquareFeet: {
      // The factor is one of length, so the area is turned into the side of a square, converted
      // and squared again: 100 gives a side of 10, then 3.048, then 9.290304.
      const long double side = std::sqrt(a) * 0.3048L;
      return static_cast<double>(side * side);
    }
    case ucSquareMiles: {
      const long double side = std::sqrt(a) * 1.609L;
      return static_cast<double>(side * side);
    }
    case ucGrain: return static_cast<double>(a * 0.0648L);
    case ucHorsepower: return static_cast<double>(a * 0.74L);
    default: return x;
  }
}

const char* UnitSuffix(std::uint8_t code) {
  // Indexed by the unit code, so the order must follow the code values. Each text brings its own
  // leading blank, and too few entries would leave null pointers at the end.
  static constexpr const char* kSuffixes[kUnitCodeCount] = {
      " g", " kg", " kg", " cm", " m", " m", " km", " km/h", " l", " l",
      " l", " l", " l", " ha", " C", " sq m", " sq km", " g", " kW"};
  return code < kUnitCodeCount ? kSuffixes[code] : "";
}

bool ConvertUnitText(std::uint8_t code, const std::string& selected, std::string& result, std::string& error) {
  std::string rest = selected;
  std::string main = ExtractToken(rest, ':');
  main = CleanNumber(main);
  rest = CleanNumber(rest);
  const std::optional<double> x = NumberOf(main);
  // Only the first part must be a number; on this failure the result is left untouched.
  if (!x) {
    error = "Wrong unit number\r\n" + main;
    return false;
  }
  // A second part that is absent or no number counts as 0.
  const double y = NumberOf(rest).value_or(0);
  result = FormatFloat("0.###", ConvertUnitValue(code, *x, y)) + UnitSuffix(code);
  return true;
}

bool TimeTextToHours(const std::string& text, double& hours) {
  hours = 0;
  const std::string trimmed = TrimChars(text, "\r\n ");
  // A colon marks a clock-style time; a plain number is taken as seconds, so "5400" gives 1.5
  // hours.
  if (trimmed.find(':') != std::string::npos) return TextToHours(trimmed, hours);
  const std::optional<double> seconds = NumberOf(trimmed);
  // Negative seconds are refused, and hours then keeps the 0 set at the start.
  if (!seconds || *seconds < 0) return false;
  hours = *seconds / 3600;
  return true;
}

std::string SpeedText(double distance, double hours) {
  // The speed is derived here rather than passed in: 10 km in 0.5 hours gives 20 km/h.
  return "   (" + FormatFloat("0.###", distance / hours) + " km/h to cover " + FormatFloat("0.####", distance) +
         " km in " + FormatFloat("0.####", hours) + " hours)";
}

std::string WrongTimeMessage(const std::string& text) {
  return "Wrong time: \"+" + text + "\"\r\nUse the following format: h:min:sec.ms";
}

}  // namespace qv
