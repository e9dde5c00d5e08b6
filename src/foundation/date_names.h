// The names of months and weekdays and the number separators of the desktop's locale, which
// the program's date texts (FormatDateTime) and byte sizes (FormatByteSize) use once the
// program has read them at start; and the date texts of a fixed form, with the English names.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "foundation/dates.h"

namespace qv {

// The month and weekday names that FormatDateTime writes ("mmm", "mmmm", "ddd", "dddd"),
// MonthShortName gives and ExtractMonth and ExtractDate read (the English ones too): the
// desktop's locale's once the program has read them at start (SetDateNames), in UTF-8;
// until then, and in a program without a desktop, the English ones (kShortMonthNames...).
struct TDateNames {
  std::array<std::string, 12> shortMonths, longMonths;
  std::array<std::string, 7> shortDays, longDays;  // Sunday first
};
const TDateNames& DateNames();
// Makes the names those in use; an empty name keeps the English one.
void SetDateNames(const TDateNames& names);
// The English names back.
void ResetDateNames();
// FormatDateTime with the English names, for texts of a fixed form (files read by other
// programs or by this one again, names of files).
std::string FormatFixedDateTime(std::string_view format, TDateTime value);

// The decimal and thousands separators of FormatByteSize (UTF-8): the desktop locale's once
// the program has read them at start; "." and "," until then. Empty texts put those back.
void SetNumberSeparators(const std::string& decimal, const std::string& thousands);

}  // namespace qv
