// Dates, times and numbers: the day numbers of collections, date and time texts,
// durations, numeric helpers (guarded powers, angles, interpolation, grids of cells,
// byte sizes) and the factors of the unit conversions.
//
// A date-time (TDateTime) counts days since 30 December 1899; the fraction is the time
// of day. A day number counts days since the base date, 1 January 1980, in 16 bits.
// No routine throws: failures are reported through the reporting routines.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/clock.h"
#include "foundation/real48.h"

namespace qv {

// ---- Date and time settings ---------------------------------------------------------------
// The program's "short date", "long date", "short time" and "long time" formats (the
// "ddddd", "dddddd", "t" and "tt" of FormatDateTime) and its English names. The short
// date is the user's own once the program has read the desktop's locale at start
// (SetShortDateFormat); until then, and in a program without a desktop, it is
// kShortDateFormat. Texts whose date form is fixed (exchange files) name their format.

inline constexpr std::string_view kShortDateFormat = "dd.mm.yyyy";
inline constexpr std::string_view kLongDateFormat = "dddd, d mmmm yyyy";
inline constexpr std::string_view kShortTimeFormat = "hh:nn";
inline constexpr std::string_view kLongTimeFormat = "hh:nn:ss";
constexpr char kDateSeparator = '.';  // written for "/" in a date-time format
constexpr char kTimeSeparator = ':';  // written for ":" in a date-time format
inline constexpr std::string_view kShortMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
inline constexpr std::string_view kLongMonthNames[12] = {"January", "February", "March",     "April",
                                                         "May",     "June",     "July",      "August",
                                                         "September", "October", "November", "December"};
// Sunday first.
inline constexpr std::string_view kShortDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
inline constexpr std::string_view kLongDayNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                      "Thursday", "Friday", "Saturday"};

// The short date format in use ("ddddd", and the date of "c").
std::string_view ShortDateFormat();
// Makes `format` (in FormatDateTime's letters) the short date format; an empty text puts
// back kShortDateFormat.
void SetShortDateFormat(std::string format);
// A date pattern in the letters of the desktop's locale (d, M, y; text between single
// quotes, '' a quote) in FormatDateTime's letters: every other character is kept as it
// stands, never read as a separator or a letter of its own.
std::string DateFormatFromLocalePattern(std::string_view pattern);

// ---- Calendar ------------------------------------------------------------------------------------

// 1 January 1980, the day numbers' day 0.
constexpr TDateTime kBaseDate = 29221.0;

bool TryEncodeDate(int year, int month, int day, TDateTime& date);
// 0 (30 December 1899) for a day that does not exist.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int msec);
void DecodeDate(TDateTime date, int& year, int& month, int& day);
void DecodeTime(TDateTime time, int& hour, int& minute, int& second, int& msec);
int DaysInMonth(int year, int month);
// Today's date at midnight.
TDateTime Today();
// A moment of the system clock as a local date-time.
TDateTime SystemTimeToDateTime(std::chrono::system_clock::time_point moment);
// The time stamp (last change) of a file as a local date-time; false when it cannot be read.
bool FileDateTime(const std::string& path, TDateTime& stamp);

// Formats a date-time. Letters (either case): d dd (day), ddd dddd (short, long day
// name), ddddd dddddd (short, long date), m mm (month, or minutes right after an hour),
// mmm mmmm (short, long month name), yy yyyy (year), h hh (hour), n nn (minutes),
// s ss (seconds), z zzz (milliseconds), t tt (short, long time), c (short date and,
// unless midnight, long time), am/pm a/p ampm (12-hour clock); "/" and ":" are the
// separators; text in single or double quotes and all other characters are copied.
std::string FormatDateTime(std::string_view format, TDateTime value);

// ---- Day numbers and date texts -----------------------------------------------------------------

// Days since the base date. A date before it, or more than 65,535 days after it, is out of
// the day numbers' range: reported, and the nearest day number (0 or 65,535) is returned.
std::uint16_t DateToDayNumber(TDateTime date);
TDateTime DayNumberToDate(std::uint16_t day);
// Reads "day.month.year" (year with 2 or 4 digits); reports a wrong day or month and takes
// it as 1; reports an unreadable date and gives today.
TDateTime TextToDate(const std::string& text);
// Reads a date in the form the interval dialog shows it, "mmm dd, yyyy" ("Dec 25, 2026";
// the month's short name in any letter case, the comma optional); false, changing
// nothing, for any other text or a day the calendar lacks.
bool ReadMonthNameDate(const std::string& text, TDateTime& date);
// A date typed in free form ("Mar 17 2004"); what is missing is taken from today.
TDateTime ExtractDate(const std::string& text);
// The first year 2000..2098 or 1900..1999 written in the text; 0 when none.
std::uint16_t ExtractYear(const std::string& text);
// The first month (in calendar order) whose short name occurs in the text; 0 when none.
int ExtractMonth(const std::string& text);
std::string MonthShortName(int month);
// 1 Monday .. 7 Sunday.
int DayOfWeekMondayFirst(TDateTime date);
// The file's time stamp as "mmm d, yyyy, ddd, hh:nn"; empty when it cannot be read.
std::string FileDateText(const std::string& path);

// ---- Durations -------------------------------------------------------------------------------------

// "400 (1 y. 35 d.)": above 365 days the years and days are added.
std::string DaysToText(std::uint16_t days);
// A duration in days as "3d 2h 5m 7s", "5m 7sec" or "7 sec.".
std::string FormatRepetitionTime(double days);
// Hours as "hh:nn"; with `wrap` the hours are reduced below 24.
std::string HoursToTimeTextEx(bool wrap, double hours);
std::string HoursToTimeText(double hours);
// Reads "h:m:s" or "m:s"; true when it read and is not negative.
bool TextToHours(const std::string& text, double& hours);

// ---- Numbers -----------------------------------------------------------------------------------------

// "9999 bytes", "10 kB", "1.5 MB", "2.1 GB".
std::string FormatByteSize(std::uint64_t bytes);
// A negative stored value becomes 0; -0.0000001 or lower is reported first as a damaged value.
void ZeroNegativeReal(const std::string& name, Real48& value);
// Raised to `min`, then lowered to `max`; true when it changed.
bool ClampInt(int& value, int min, int max);
double MinFloat(double a, double b);
void SwapInts(int& a, int& b);
void SwapFloats(double& a, double& b);

// A colour as stored: 0x00BBGGRR, or a system colour 0x800000NN (NN the system colour's index).
using TColor = std::int32_t;
// The colour (system colours resolved to the program's default palette) with red, green
// and blue each replaced by 255 minus itself.
TColor InvertColor(TColor color);

// ---- Maths ----------------------------------------------------------------------------------------------

// 0 for a base of 0 or below; otherwise exp(exponent * ln(base)) with the exponent of e
// clamped to -38..38 (below -38 gives 0).
double SafePower(double base, double exponent);
double SafeExp(double x);
double Log2(double x);
double ArcSin(double x);
// The direction from (x1, y1) to (x2, y2) as a fraction of a full turn, 0 <= a < 1,
// counter-clockwise with y upwards. The points must differ.
double VectorAngle(int x1, int y1, int x2, int y2);
double ShareOf(double x, double y);
double Interpolate(double x, double x0, double x1, double y0, double y1);
// The smallest grid of columns x rows holding n cells (1x1, 1x2, 2x2, 2x3, 3x3, ...).
void TileGrid(std::uint16_t n, int& columns, int& rows);
// The rectangle of cell `index` (1-based, row by row) of a grid over a rectangle, one
// pixel smaller each way to leave a gap.
void TileCell(int index, int columns, int rows, int left, int top, int width, int height, int& cellLeft,
              int& cellTop, int& cellWidth, int& cellHeight);

// ---- Unit conversions (the caller appends the unit in the comment to the result) ---------------------

double OuncesToGrams(double x);             // " g"
double GrainsToGrams(double x);             // " g"
double PoundsToKilograms(double x);         // " kg"
double StonesToKilograms(double x);         // " kg"
double InchesToCentimetres(double x);       // " cm"
double FeetToMetres(double x);              // " m"
double YardsToMetres(double x);             // " m"
double MilesToKilometres(double x);         // " km"
double KnotsToKilometresPerHour(double x);  // " km/h"
double PintsToLitres(double x);             // " l"
double QuartsToLitres(double x);            // " l"
double GallonsToLitres(double x);           // " l"
double BarrelsToLitres(double x);           // " l"
double BushelsToLitres(double x);           // " l"
double AcresToHectares(double x);           // " ha"
double HorsepowerToKilowatts(double x);     // " kW"
double FahrenheitToCelsius(double x);       // " C"

}  // namespace qv
