// Imperial units to metric ones, for the element window's Text > Units commands: a
// number selected in a text (with an optional second number after ":", as 5:4 for five
// feet four inches) becomes its metric value with the unit's suffix; a selected time
// becomes the speed needed to cover a distance in it.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

// The unit codes, fixed per menu item.
enum TUnitCode : std::uint8_t {
  ucOunce = 0,
  ucPounds = 1,
  ucStone = 2,
  ucInch = 3,
  ucFeet = 4,
  ucYard = 5,
  ucMile = 6,
  ucKnot = 7,
  ucPint = 8,
  ucQuart = 9,
  ucGallon = 10,
  ucBarrel = 11,
  ucBushel = 12,
  ucAcre = 13,
  ucFahrenheit = 14,
  ucSquareFeet = 15,
  ucSquareMiles = 16,
  ucGrain = 17,
  ucHorsepower = 18,
};
inline constexpr int kUnitCodeCount = 19;

// The metric value of x (and y, the second number, for the units that take one).
double ConvertUnitValue(std::uint8_t code, double x, double y);
// " g", " kg", ... for the code.
const char* UnitSuffix(std::uint8_t code);
// The selected text converted ("1.626 m"); false with the message ("Wrong unit number"
// and the main part) when the main number does not read.
bool ConvertUnitText(std::uint8_t code, const std::string& selected, std::string& result, std::string& error);

// A time as hours: "h:min:sec", "min:sec" or seconds alone (fractions with "."); false
// when it does not read or is negative.
bool TimeTextToHours(const std::string& text, double& hours);
// "   (2 km/h to cover 3 km in 1.5 hours)".
std::string SpeedText(double distance, double hours);
// The message for a time that does not read.
std::string WrongTimeMessage(const std::string& text);

}  // namespace qv
