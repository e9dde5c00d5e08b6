/*
 * Covers day numbers, reading and writing dates, durations, and assorted number, layout and colour
 * helpers. The fixture fixes the clock, because several readers fall back on today or fill missing
 * parts from it, and records message boxes, so a test can tell a silent result from a reported
 * one. Names, separators and the short date format are shared settings: a test that changes them
 * must put them back before it ends. Most tests walk a table of inputs with the exact result
 * expected.
 */
#include "foundation/dates.h"
#include "foundation/date_names.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>

#include "foundation/strings.h"
#include "support/fixed_sources.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"

namespace qv {
namespace {

// Today is 15 June 2010, 10:30; every box is recorded.
class DatesTest : public ::testing::Test {
 protected:
  // Keeps the clock that was installed before, so the destructor can put it back and later tests
  // do not see this fixed time.
  DatesTest() : clock_(EncodeDate(2010, 6, 15) + EncodeTime(10, 30, 0, 0)) { previous_ = InstallClock(&clock_); }
  ~DatesTest() override { InstallClock(previous_); }

  // Midnight, without the 10:30 of the clock: the readers' fallback is a plain date.
  const TDateTime today_ = EncodeDate(2010, 6, 15);
  test::TRecordingBoxes boxes_;

 private:
  test::TTestClock clock_;
  TClock* previous_ = nullptr;
};

TEST_F(DatesTest, DayNumbersCountFromFirstJanuary1980) {
  EXPECT_EQ(EncodeDate(1980, 1, 1), kBaseDate);
  EXPECT_EQ(DateToDayNumber(EncodeDate(1980, 1, 1) + 0.99), 0);
  EXPECT_EQ(DateToDayNumber(EncodeDate(1980, 1, 2)), 1);
  // 1980 was a leap year and its days are numbered 0 to 365, so 366 is the first day of 1981.
  EXPECT_EQ(DayNumberToDate(366), EncodeDate(1981, 1, 1));
  EXPECT_EQ(DateToDayNumber(DayNumberToDate(65535)), 65535);
  EXPECT_TRUE(boxes_.shown.empty());

  // The clamped 0 is also the proper number of 1 January 1980; only the box tells the two apart.
  EXPECT_EQ(DateToDayNumber(EncodeDate(1979, 12, 31)), 0);  // out of range: reported, clamped
  EXPECT_EQ(DateToDayNumber(DayNumberToDate(65535) + 1), 65535);
  EXPECT_EQ(boxes_.Count("MsgDialogError"), 2);
}

TEST_F(DatesTest, TextToDateReadsDayMonthYearAndReportsWhatIsWrong) {
  struct Case {
    std::string text;
    TDateTime expected;
    std::string message;  // the start of the one box shown; empty when none
  };
  // Two-digit years split at 87: 87 to 99 belong to the 1900s, 86 and below to the 2000s. A day or
  // month out of range is reported and replaced by 1, keeping the other parts, so 5.13.99 gives 5
  // January. 31.2.2005 passes both range checks but names no real day, so the whole date falls
  // back to today, as unreadable text does.
  const Case cases[] = {
      {"1.2.05", EncodeDate(2005, 2, 1), ""},
      {"01.02.2005", EncodeDate(2005, 2, 1), ""},
      {"24.12.99", EncodeDate(1999, 12, 24), ""},
      {"1.1.86", EncodeDate(2086, 1, 1), ""},
      {"1.1.87", EncodeDate(1987, 1, 1), ""},
      {"17.3.1985", EncodeDate(1985, 3, 17), ""},  // a four-digit year stands as written
      {"0.5.99", EncodeDate(1999, 5, 1), "Wrong day: 0.5.99"},
      {"32.5.99", EncodeDate(1999, 5, 1), "Wrong day: 32.5.99"},
      {"5.13.99", EncodeDate(1999, 1, 5), "Wrong month: 5.13.99"},
      {"31.2.2005", today_, "Cannot convert date: 31.2.2005"},
      {"x.1.2000", today_, "Cannot convert date: x.1.2000"},
      {"1.1.", today_, "Cannot convert date: 1.1."},
  };
  for (const Case& c : cases) {
    boxes_.shown.clear();
    EXPECT_EQ(TextToDate(c.text), c.expected) << c.text;
    if (c.message.empty()) {
      EXPECT_TRUE(boxes_.shown.empty()) << c.text;
      EXPECT_EQ(ConversionErrorPosition(), 0) << c.text;
    } else {
      ASSERT_EQ(boxes_.shown.size(), 1u) << c.text;
      EXPECT_EQ(boxes_.shown[0].kind, "MsgDialogError");
      // Searching backwards from position 0 can match only at the start, which makes this a prefix
      // test.
      EXPECT_EQ(boxes_.shown[0].text.rfind(c.message, 0), 0u) << boxes_.shown[0].text;
    }
  }
}

TEST_F(DatesTest, FormatDateTimeWritesThePicturesTheProgramUses) {
  // Single-digit day, month, minute and second show which pictures pad with zeros; 45 milliseconds
  // must come out as 045.
  const TDateTime monday = EncodeDate(2005, 3, 7) + EncodeTime(14, 5, 9, 45);
  struct Case {
    std::string format;
    TDateTime value;
    std::string expected;
  };
  // The hour is 14 unless am/pm follows, which makes it 2. The picture c drops the time when the
  // value is a bare date. The last value lies about 9 microseconds before midnight, so rounding to
  // the second carries it to 00:00:00.
  const Case cases[] = {
      {"dd.mm.yy", monday, "07.03.05"},
      {"dd.mm.yyyy", monday, "07.03.2005"},
      {"dd-mmm-yyyy", monday, "07-Mar-2005"},
      {"mmm d, yyyy, ddd, hh:nn", monday, "Mar 7, 2005, Mon, 14:05"},
      {"hh:mm:ss", monday, "14:05:09"},  // m right after an hour means minutes
      {"mmm dd, yyyy, hhh:nn:ss", monday, "Mar 07, 2005, 14:05:09"},
      {"mmm d, yyyy, h:mm:ss:zzz", monday, "Mar 7, 2005, 14:05:09:045"},
      {"h:nn am/pm", monday, "2:05 pm"},
      {"dddddd, tt", monday, "Monday, 7 March 2005, 14:05:09"},
      {"c", monday, "07.03.2005 14:05:09"},
      {"c", EncodeDate(2005, 3, 7), "07.03.2005"},
      {"\"Day\" d 'of' mmmm", monday, "Day 7 of March"},
      {"hh:nn:ss", 0.9999999999, "00:00:00"},  // rounds up into the next day
  };
  for (const Case& c : cases) EXPECT_EQ(FormatDateTime(c.format, c.value), c.expected) << c.format;
  EXPECT_EQ(DayOfWeekMondayFirst(monday), 1);
  EXPECT_EQ(DayOfWeekMondayFirst(EncodeDate(2005, 3, 13)), 7);
}

// The short date is the user's: the locale's pattern, its separators and quoted text kept
// as they stand, writes "ddddd" and the date of "c"; an empty format puts back the
// program's own. Formats that name their letters stay as they are.
TEST_F(DatesTest, ShortDateFollowsTheLocalesPattern) {
  const TDateTime monday = EncodeDate(2005, 3, 7) + EncodeTime(14, 5, 9, 0);
  struct Case {
    std::string pattern;
    std::string shortDate;
  };
  const Case cases[] = {
      {"M/d/yy", "3/7/05"},
      {"dd/MM/yyyy", "07/03/2005"},
      {"yyyy-MM-dd", "2005-03-07"},
      {"d. MMM yyyy", "7. Mar 2005"},
      {"dd.MM.yy 'y:' ''", "07.03.05 y: '"},
  };
  for (const Case& c : cases) {
    // The locale writes months as M and the program's pictures as m, so the pattern is converted
    // before it is set.
    SetShortDateFormat(DateFormatFromLocalePattern(c.pattern));
    EXPECT_EQ(FormatDateTime("ddddd", monday), c.shortDate) << c.pattern;
    EXPECT_EQ(FormatDateTime("c", monday), c.shortDate + " 14:05:09") << c.pattern;
    EXPECT_EQ(FormatDateTime("dd.mm.yyyy", monday), "07.03.2005") << c.pattern;
  }
  SetShortDateFormat("");
  EXPECT_EQ(FormatDateTime("ddddd", monday), "07.03.2005");
}

TEST_F(DatesTest, MonthNameDatesReadBackWhatTheDateFormatWrote) {
  const TDateTime christmas = EncodeDate(2026, 12, 25);
  EXPECT_EQ(FormatDateTime("mmm dd, yyyy", christmas), "Dec 25, 2026");
  struct Case {
    std::string text;
    bool read;
    TDateTime expected;  // the date left in place when nothing is read
  };
  const TDateTime kept = EncodeDate(2000, 1, 1);
  const Case cases[] = {
      {"Dec 25, 2026", true, christmas},
      {"  dec 25 2026 ", true, christmas},
      {"Mar 07, 2005", true, EncodeDate(2005, 3, 7)},
      {"Feb 29, 2024", true, EncodeDate(2024, 2, 29)},
      {"Feb 29, 2025", false, kept},   // no such day
      {"Dec 25, 26", false, kept},     // the shown form has four digits of year
      {"Dec 25, 2026x", false, kept},
      {"Dex 25, 2026", false, kept},
      {"Dec25, 2026", false, kept},
      {"25.12.2026", false, kept},     // the other form is TextToDate's
      {"", false, kept},
  };
  for (const Case& c : cases) {
    // Set afresh for each case, so a failed read that still wrote to the date would show.
    TDateTime date = kept;
    EXPECT_EQ(ReadMonthNameDate(c.text, date), c.read) << c.text;
    EXPECT_EQ(date, c.expected) << c.text;
  }
  EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(DatesTest, FreeFormDatesYearsAndMonths) {
  EXPECT_EQ(ExtractDate("Meeting on Mar 17 2004 at noon"), EncodeDate(2004, 3, 17));
  EXPECT_EQ(ExtractDate("feb 31 2004"), EncodeDate(2004, 2, 29));  // lowered to the month's end
  // Month and year are missing and come from the fixed clock, June 2010.
  EXPECT_EQ(ExtractDate("the 3rd"), EncodeDate(2010, 6, 3));
  EXPECT_EQ(ExtractDate("nothing here"), today_);

  EXPECT_EQ(ExtractYear("born in 1999, moved"), 1999);
  // The two digits after x are no year, so the search goes on to the next number; 0 is returned
  // when none fits.
  EXPECT_EQ(ExtractYear("x20 2017"), 2017);
  EXPECT_EQ(ExtractYear("1920"), 1920);
  EXPECT_EQ(ExtractYear("2099 or 20"), 0);
  EXPECT_EQ(ExtractMonth("in OCT"), 10);
  EXPECT_EQ(ExtractMonth("nothing"), 0);
  EXPECT_EQ(MonthShortName(12), "Dec");
  EXPECT_TRUE(boxes_.shown.empty());
}

// The locale's names and separators (German here) are written and read; the English names
// are read still, and texts of a fixed form keep them.
TEST_F(DatesTest, TheLocalesNamesAndSeparators) {
  TDateNames german;
  german.shortMonths = {"Jan.", "Feb.", "M\xC3\xA4rz", "Apr.", "Mai", "Juni", "Juli", "Aug.", "Sept.", "Okt.", "Nov.", "Dez."};
  german.longDays = {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"};
  german.shortDays = {"So.", "Mo.", "Di.", "Mi.", "Do.", "Fr.", "Sa."};
  // From here on names and separators are German for the whole process, until the two resets near
  // the end.
  SetDateNames(german);
  SetNumberSeparators(",", ".");
  const TDateTime thursday = EncodeDate(2026, 12, 17);
  EXPECT_EQ(FormatDateTime("dd.mm.yy (ddd)", thursday), "17.12.26 (Do.)");
  EXPECT_EQ(FormatDateTime("dddd, d mmmm", thursday), "Donnerstag, 17 December");  // no long month names given
  EXPECT_EQ(FormatDateTime("mmm dd, yyyy", EncodeDate(2024, 3, 5)), "M\xC3\xA4rz 05, 2024");
  EXPECT_EQ(FormatFixedDateTime("ddd mmm d", thursday), "Thu Dec 17");
  EXPECT_EQ(MonthShortName(3), "M\xC3\xA4rz");
  const std::pair<std::string, TDateTime> texts[] = {
      {"am 17. Dez. 2026", thursday},
      {"am 17. dez 2026", thursday},
      {"Meeting on Dec 17 2026", thursday},
      {"5 M\xC3\xA4rz 2024", EncodeDate(2024, 3, 5)},
  };
  for (const auto& [text, date] : texts) EXPECT_EQ(ExtractDate(text), date) << text;
  EXPECT_EQ(ExtractMonth("Mai"), 5);
  EXPECT_EQ(ExtractMonth("in OCT"), 10);
  TDateTime read = 0;
  EXPECT_TRUE(ReadMonthNameDate("M\xC3\xA4rz 05, 2024", read));
  EXPECT_EQ(read, EncodeDate(2024, 3, 5));
  EXPECT_TRUE(ReadMonthNameDate("Dec 17, 2026", read));
  EXPECT_EQ(read, thursday);
  // Units are powers of 1000, so this is 244.81 MB with a decimal comma. The next line has 1500
  // GB, since no larger unit is used, with the point grouping thousands.
  EXPECT_EQ(FormatByteSize(244'810'000), "244,81 MB");
  EXPECT_EQ(FormatByteSize(1'500'000'000'000), "1.500 GB");
  ResetDateNames();
  SetNumberSeparators("", "");
  EXPECT_EQ(FormatDateTime("ddd", thursday), "Thu");
  EXPECT_EQ(FormatByteSize(1'500'000), "1.5 MB");
  EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(DatesTest, Durations) {
  // A year counts as 365 days: 400 is 365 + 35, and 1000 is 2 x 365 + 270. Exactly 365 gets no
  // breakdown.
  EXPECT_EQ(DaysToText(400), "400 (1 y. 35 d.)");
  EXPECT_EQ(DaysToText(365), "365");
  EXPECT_EQ(DaysToText(1000), "1000 (2 y. 270 d.)");

  struct Case {
    double days;
    std::string expected;
  };
  const Case times[] = {
      {1.5, "1d 12h 0m 0s"},
      {30.0 / 86400, "30 sec."},
      {(5 * 60 + 7) / 86400.0, "5m 7sec"},
      {3 + (2 * 3600 + 5 * 60 + 7) / 86400.0, "3d 2h 5m 7s"},
      {0, "0 sec."},
  };
  for (const Case& c : times) EXPECT_EQ(FormatRepetitionTime(c.days), c.expected) << c.days;

  // Whole days are dropped, leaving 1.999 hours, or 119.94 minutes, which round to 120. With false
  // in the call below the hours run on past 24.
  EXPECT_EQ(HoursToTimeText(25.999), "02:00");
  EXPECT_EQ(HoursToTimeTextEx(false, 25.5), "25:30");
  EXPECT_EQ(HoursToTimeText(7.25), "07:15");

  struct HoursCase {
    std::string text;
    bool valid;
    double hours;
  };
  // Two parts are minutes and seconds, three are hours, minutes and seconds. So 1:30 is 90
  // seconds, 90 / 3600 = 0.025 hours, and 0:90 is the same, as seconds may exceed 59. A single
  // number is refused.
  const HoursCase hours[] = {
      {"1:30", true, 0.025},  {"2:00:00", true, 2}, {" 1:30:00.\r\n", true, 1.5}, {"0:90", true, 0.025},
      {"45", false, 0},       {"a:30", false, 0},   {"1:2:3:4", false, 0},        {"-1:00:00", false, 0},
  };
  for (const HoursCase& c : hours) {
    double value = -1;
    EXPECT_EQ(TextToHours(c.text, value), c.valid) << c.text;
    if (c.valid) {
      EXPECT_NEAR(value, c.hours, 1e-12) << c.text;
    }
  }
}

TEST_F(DatesTest, NumbersAndMaths) {
  struct Case {
    std::uint64_t bytes;
    std::string expected;
  };
  // Plain bytes are shown up to 9999. The unit is chosen before rounding, so 999999 stays in kB
  // and rounds up to 1,000.
  const Case sizes[] = {
      {9999, "9999 bytes"}, {10000, "10 kB"},         {999999, "1,000 kB"}, {1500000, "1.5 MB"},
      {123456789, "123.46 MB"}, {4000000000u, "4 GB"}, {12500000000u, "12.5 GB"},
  };
  for (const Case& c : sizes) EXPECT_EQ(FormatByteSize(c.bytes), c.expected) << c.bytes;

  EXPECT_EQ(SafePower(0, 2), 0);
  // The exponent of e is capped at 38; here it would be about 230. Far below zero the result
  // becomes 0 instead.
  EXPECT_DOUBLE_EQ(SafePower(10, 100), std::exp(38.0));
  EXPECT_EQ(SafePower(10, -100), 0);
  EXPECT_DOUBLE_EQ(SafePower(2, 10), 1024);
  EXPECT_DOUBLE_EQ(SafeExp(100), std::exp(38.0));

  int columns = 0, rows = 0;
  TileGrid(5, columns, rows);
  EXPECT_EQ(columns, 2);
  EXPECT_EQ(rows, 3);
  TileGrid(1, columns, rows);
  EXPECT_EQ(columns * rows, 1);
  int l, t, w, h;
  // Cells count from 0 and fill each column downwards. The 200 by 300 area gives cells of 100 by
  // 100, and cell 4 is column 1, row 1: 10 + 100 and 20 + 100. Width and height are one less,
  // leaving a gap between neighbours.
  TileCell(4, 2, 3, 10, 20, 200, 300, l, t, w, h);
  EXPECT_EQ(l, 110);
  EXPECT_EQ(t, 120);
  EXPECT_EQ(w, 99);
  EXPECT_EQ(h, 99);
  TileCell(0, 2, 3, 10, 20, 200, 300, l, t, w, h);
  EXPECT_EQ(l, 10);
  EXPECT_EQ(t, 20);

  // Angles are fractions of a full turn: 0.25 is 90 degrees and 0.875 is 315.
  EXPECT_NEAR(VectorAngle(0, 0, 5, 0), 0, 1e-9);
  EXPECT_NEAR(VectorAngle(0, 0, 0, 5), 0.25, 1e-6);
  EXPECT_NEAR(VectorAngle(0, 0, -5, 0), 0.5, 1e-9);
  EXPECT_NEAR(VectorAngle(0, 0, 0, -5), 0.75, 1e-6);
  EXPECT_NEAR(VectorAngle(0, 0, 3, -3), 0.875, 1e-9);

  EXPECT_EQ(InvertColor(0x123456), 0xEDCBA9);
  EXPECT_EQ(InvertColor(static_cast<TColor>(0x80000005)), 0);  // the window colour is white

  int value = 15;
  // True means the value had to be changed; the second call finds it already on the limit.
  EXPECT_TRUE(ClampInt(value, 0, 10));
  EXPECT_EQ(value, 10);
  EXPECT_FALSE(ClampInt(value, 0, 10));
  EXPECT_NEAR(FahrenheitToCelsius(212), 100, 1e-12);
  EXPECT_NEAR(StonesToKilograms(1), 6.350288, 1e-12);
}

TEST_F(DatesTest, ZeroNegativeRealReportsOnlyRealDamage) {
  Real48 value = *Real48FromDouble(-0.5);
  ZeroNegativeReal("Burden", value);
  EXPECT_EQ(Real48ToDouble(value), 0);
  EXPECT_EQ(boxes_.LastText(), "Burden=-0.5000000000");

  // So small a negative is taken as rounding residue and set to zero without a box.
  value = *Real48FromDouble(-0.00000001);
  boxes_.shown.clear();
  ZeroNegativeReal("Burden", value);
  EXPECT_EQ(Real48ToDouble(value), 0);
  EXPECT_TRUE(boxes_.shown.empty());

  value = *Real48FromDouble(2.5);
  ZeroNegativeReal("Burden", value);
  EXPECT_EQ(Real48ToDouble(value), 2.5);
}

TEST_F(DatesTest, FileDateTextShowsTheLocalTimeStamp) {
  test::TTempHome home;
  const std::string path = home.File("note.txt");
  test::WriteBytes(path, "x");
  std::tm local{};
  local.tm_year = 2004 - 1900;
  local.tm_mon = 2;
  local.tm_mday = 17;
  local.tm_hour = 9;
  local.tm_min = 8;
  // Lets mktime decide about summer time, so the stamp reads 09:08 local time whatever the
  // machine's time zone.
  local.tm_isdst = -1;
  const auto moment = std::chrono::system_clock::from_time_t(std::mktime(&local));
  std::filesystem::last_write_time(path, std::chrono::file_clock::from_sys(moment));
  EXPECT_EQ(FileDateText(path), "Mar 17, 2004, Wed, 09:08");
  EXPECT_EQ(FileDateText(home.File("missing.txt")), "");
}

}  // namespace
}  // namespace qv
