// Units selected in a text become metric values; times become speeds.
#include "foundation/unit_conversion.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

// Runs tables of selected texts through the unit conversion and the time reader. A text holds one
// main number and, after a colon, an optional part in a smaller unit; a failed conversion returns
// false, fills the error and leaves the result alone. TimeTextToHours gives the hours that
// SpeedText then takes along with a distance.
TEST(UnitConversion, SelectedNumbersBecomeMetricValues) {
  struct Case {
    std::uint8_t code;
    const char* selected;
    const char* result;
  } cases[] = {
      {ucFeet, "5:4", "1.626 m"},          // 5 x 0.3048 + 4 x 2.54 / 100 = 1.6256
      {ucFahrenheit, "212", "100 C"},
      {ucFahrenheit, "0", "-17.778 C"},
      {ucMile, "1,000", "1609 km"},        // the comma separates thousands
      {ucInch, ".5", "1.27 cm"},
      {ucInch, "5.", "12.7 cm"},           // a trailing point reads as 5
      {ucSquareFeet, "100", "9.29 sq m"},
      {ucPounds, "2:8", "1.134 kg"},       // pounds:ounces
      {ucStone, "1:7", "9.525 kg"},        // stones:pounds
      {ucOunce, " +10; ", "283.5 g"},      // blanks, plus and semicolons trimmed
      {ucYard, "1:1", "1.215 m"},
      {ucHorsepower, "100", "74 kW"},
      {ucSquareMiles, "1", "2.589 sq km"},
      {ucKnot, "10:abc", "18.5 km/h"},     // an unreadable second number is 0
  };
  for (const Case& c : cases) {
    std::string result, error;
    ASSERT_TRUE(ConvertUnitText(c.code, c.selected, result, error)) << c.selected << ": " << error;
    EXPECT_EQ(result, c.result) << "code " << int(c.code) << " on " << c.selected;
  }
}

// The whole text must read as a number: "12 feet" fails although it begins with one.
TEST(UnitConversion, AMainNumberThatDoesNotReadIsReported) {
  for (const char* bad : {"abc", "", "12 feet", "--"}) {
    std::string result = "untouched", error;
    EXPECT_FALSE(ConvertUnitText(ucInch, bad, result, error)) << bad;
    EXPECT_EQ(result, "untouched");
    // Searching backwards from position 0 can match only at the start, so this tests a prefix.
    EXPECT_EQ(error.rfind("Wrong unit number\r\n", 0), 0u) << error;
  }
  std::string result, error;
  ConvertUnitText(ucAcre, "abc", result, error);
  EXPECT_EQ(error, "Wrong unit number\r\nabc");
}

TEST(UnitConversion, TimesReadAsHoursAndGiveTheSpeed) {
  struct Case {
    const char* text;
    bool reads;
    double hours;
  } cases[] = {
      {"1:30:00", true, 1.5},
      {"1:30", true, 1.5 / 60},  // minutes and seconds
      {"90", true, 90.0 / 3600},  // seconds alone
      {"0:45:30.5", true, 0.75 + 30.5 / 3600},
      {"abc", false, 0},
      {"-5", false, 0},
  };
  for (const Case& c : cases) {
    // No time reads as -1, so a value left unset cannot pass for a result.
    double hours = -1;
    EXPECT_EQ(TimeTextToHours(c.text, hours), c.reads) << c.text;
    if (c.reads) {
      // Fractions such as 1.5 / 60 have no exact binary form, hence the tolerance.
      EXPECT_NEAR(hours, c.hours, 1e-12) << c.text;
    }
  }
  // 3 km / 1.5 h = 2 km/h.
  EXPECT_EQ(SpeedText(3, 1.5), "   (2 km/h to cover 3 km in 1.5 hours)");
  EXPECT_EQ(WrongTimeMessage("x"), "Wrong time: \"+x\"\r\nUse the following format: h:min:sec.ms");
}

}  // namespace
}  // namespace qv::test
