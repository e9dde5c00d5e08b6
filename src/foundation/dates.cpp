/*
 * Turns day-counted date-times into texts and back, with number, geometry and unit helpers
 * besides. A date-time is a double: whole days from 30 December 1899, the fraction being the time
 * of day. Formatting goes through Split and the calendar, then AppendDateTime walks the format;
 * reading picks numbers and month names out of a text and ends in TryEncodeDate. The names in use,
 * the short date format and the number separators are process-wide and changed without a lock, so
 * they have to be set before other threads format.
 */
#include "foundation/dates.h"
#include "foundation/date_names.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <numbers>
#include <utility>
#include <vector>

#include "foundation/reporting.h"
#include "foundation/strings.h"

namespace qv {

namespace {

using namespace std::chrono;

constexpr std::int64_t kMsPerDay = 86'400'000;
constexpr sys_days kEpoch = sys_days{year{1899} / December / 30};

// A date-time split into whole days and milliseconds of the day, the time rounded to the
// millisecond (a time that rounds up to midnight belongs to the next day).
struct TSplit {
  std::int64_t days;
  std::int64_t ms;
};

// Both divisions truncate towards zero and the time is then made positive, since a negative
// date-time counts its days back but its time forward: -1.25 gives -108,000,000 ms, so day -1 (29
// December 1899) and 21,600,000 ms, which is 06:00.
TSplit Split(TDateTime value) {
  const std::int64_t total = RoundHalfEven(value * kMsPerDay);
  TSplit s{total / kMsPerDay, total % kMsPerDay};
  if (s.ms < 0) s.ms = -s.ms;
  return s;
}

year_month_day YmdOf(std::int64_t days) { return year_month_day{kEpoch + sys_days::duration{days}}; }

// The sign does not count towards the width, and a longer number is left whole: Padded(-5, 2) is
// "-05" and Padded(123, 2) is "123".
std::string Padded(long long value, int width) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  if (static_cast<int>(digits.size()) < width) digits.insert(0, width - digits.size(), '0');
  return value < 0 ? "-" + digits : digits;
}

// Whether an am/pm marker follows in the format, which makes hours count on a 12-hour clock.
bool TwelveHourClockAfter(std::string_view format, std::size_t from) {
  // Quoted text is passed over, so a letter in a literal is neither a marker nor an hour. The
  // first 'a' outside quotes decides.
  char quote = 0;
  for (std::size_t i = from; i < format.size(); ++i) {
    const char c = format[i];
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == 'a' || c == 'A') {
      const std::string rest = LowerCase(format.substr(i, 5));
      return rest.rfind("am/pm", 0) == 0 || rest.rfind("a/p", 0) == 0 || rest.rfind("ampm", 0) == 0;
    } else if (c == 'h' || c == 'H') {
      // A further hour token owns whatever marker comes after it, so the earlier one counts to 24.
      return false;
    }
  }
  return false;
}

// Appends the value to `out` as the format says, one run of equal letters at a time. The letters
// for a whole date or time ("ddddd", "t", "c") call this method again with another format; at a
// `depth` of 2 they write nothing, because the short date format can be set freely and could
// otherwise call itself without end.
void AppendDateTime(std::string& out, std::string_view format, TDateTime value, int depth, const TDateNames& names) {
  const TSplit s = Split(value);
  const year_month_day ymd = YmdOf(s.days);
  const int y = static_cast<int>(ymd.year());
  const int mo = static_cast<int>(static_cast<unsigned>(ymd.month()));
  const int d = static_cast<int>(static_cast<unsigned>(ymd.day()));
  const int dayOfWeek = static_cast<int>(std::chrono::weekday{sys_days{ymd}}.c_encoding());  // 0 = Sunday
  const int hour = static_cast<int>(s.ms / 3'600'000);
  const int minute = static_cast<int>(s.ms / 60'000 % 60);
  const int second = static_cast<int>(s.ms / 1000 % 60);
  const int msec = static_cast<int>(s.ms % 1000);

  // The last letter token, punctuation and quoted text left out, which tells minutes from months.
  // In "hh:mm" the M follows an H and becomes N; in "hh:mm:ss mm" the last M follows an S and
  // stays the month.
  char lastToken = ' ';
  std::size_t i = 0;
  while (i < format.size()) {
    const char c = format[i];
    if (c == '"' || c == '\'') {
      const std::size_t close = format.find(c, i + 1);
      const std::size_t end = close == std::string_view::npos ? format.size() : close;
      out.append(format.substr(i + 1, end - i - 1));
      i = end + 1;
      continue;
    }
    char token = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::size_t count = 1;
    while (i + count < format.size() && std::toupper(static_cast<unsigned char>(format[i + count])) == token &&
           std::isalpha(static_cast<unsigned char>(c))) {
      ++count;
    }
    if (std::isalpha(static_cast<unsigned char>(c))) {
      if (token == 'M' && lastToken == 'H') token = 'N';
      lastToken = token;
    }
    switch (token) {
      case 'D':
        if (count <= 2) {
          out += Padded(d, static_cast<int>(count));
        } else if (count == 3) {
          out += names.shortDays[static_cast<std::size_t>(dayOfWeek)];
        } else if (count == 4) {
          out += names.longDays[static_cast<std::size_t>(dayOfWeek)];
        } else if (depth < 2) {
          AppendDateTime(out, count == 5 ? ShortDateFormat() : kLongDateFormat, value, depth + 1, names);
        }
        break;
      case 'M':
        if (count <= 2) {
          out += Padded(mo, static_cast<int>(count));
        } else if (count == 3) {
          out += names.shortMonths[static_cast<std::size_t>(mo - 1)];
        } else {
          out += names.longMonths[static_cast<std::size_t>(mo - 1)];
        }
        break;
      case 'Y':
        out += count <= 2 ? Padded(y % 100, 2) : Padded(y, 4);
        break;
      case 'H': {
        int h = hour;
        // On the 12-hour clock 0 becomes 12, 12 stays and 13 becomes 1; am or pm itself is written
        // when the loop reaches the marker.
        if (TwelveHourClockAfter(format, i + count)) h = h == 0 ? 12 : (h > 12 ? h - 12 : h);
        out += Padded(h, static_cast<int>(std::min<std::size_t>(count, 2)));
        break;
      }
      case 'N':
        out += Padded(minute, static_cast<int>(std::min<std::size_t>(count, 2)));
        break;
      case 'S':
        out += Padded(second, static_cast<int>(std::min<std::size_t>(count, 2)));
        break;
      case 'Z':
        out += Padded(msec, static_cast<int>(std::min<std::size_t>(count, 3)));
        break;
      case 'T':
        if (depth < 2) AppendDateTime(out, count == 1 ? kShortTimeFormat : kLongTimeFormat, value, depth + 1, names);
        break;
      case 'C':
        if (depth < 2) {
          AppendDateTime(out, ShortDateFormat(), value, depth + 1, names);
          if (hour != 0 || minute != 0 || second != 0) {
            out += ' ';
            AppendDateTime(out, kLongTimeFormat, value, depth + 1, names);
          }
        }
        count = 1;
        break;
      case 'A': {
        const std::string rest = LowerCase(format.substr(i, 5));
        const bool pm = hour >= 12;
        if (rest.rfind("am/pm", 0) == 0) {
          const bool upper = format[i] == 'A';
          out += pm ? (upper ? "PM" : "pm") : (upper ? "AM" : "am");
          count = 5;
        } else if (rest.rfind("a/p", 0) == 0) {
          const bool upper = format[i] == 'A';
          out += pm ? (upper ? "P" : "p") : (upper ? "A" : "a");
          count = 3;
        } else if (rest.rfind("ampm", 0) == 0) {
          out += pm ? "PM" : "AM";
          count = 4;
        } else {
          out += c;
          count = 1;
        }
        break;
      }
      case '/':
        out += kDateSeparator;
        count = 1;
        break;
      case ':':
        out += kTimeSeparator;
        count = 1;
        break;
      default:
        out.append(format.substr(i, count));
        break;
    }
    i += count;
  }
}

// The number at the start of `text` read by ReadInteger; false when it does not read.
bool ReadWhole(std::string_view text, int& value) {
  std::int32_t v = 0;
  const std::int32_t error = ReadInteger(text, v);
  SetConversionErrorPosition(error);
  value = v;
  return error == 0;
}

}  // namespace

// ---- Date and time settings ------------------------------------------------------------------------

namespace {

TDateNames EnglishDateNames() {
  TDateNames names;
  for (std::size_t i = 0; i < 12; ++i) {
    names.shortMonths[i] = kShortMonthNames[i];
    names.longMonths[i] = kLongMonthNames[i];
  }
  for (std::size_t i = 0; i < 7; ++i) {
    names.shortDays[i] = kShortDayNames[i];
    names.longDays[i] = kLongDayNames[i];
  }
  return names;
}

// Kept apart from the names in use, which SetDateNames overwrites: single empty names,
// ResetDateNames and FormatFixedDateTime draw on it.
const TDateNames& EnglishNames() {
  static const TDateNames names = EnglishDateNames();
  return names;
}

TDateNames& NamesInUse() {
  static TDateNames names = EnglishDateNames();
  return names;
}

std::string& ShortDateFormatInUse() {
  static std::string format(kShortDateFormat);
  return format;
}
}  // namespace

// The view points into the stored string, so it must not be held across a call of
// SetShortDateFormat.
std::string_view ShortDateFormat() { return ShortDateFormatInUse(); }

const TDateNames& DateNames() { return NamesInUse(); }

void SetDateNames(const TDateNames& names) {
  TDateNames& use = NamesInUse();
  const TDateNames& english = EnglishNames();
  const auto take = [](auto& to, const auto& from, const auto& fallback) {
    for (std::size_t i = 0; i < to.size(); ++i) to[i] = from[i].empty() ? fallback[i] : from[i];
  };
  take(use.shortMonths, names.shortMonths, english.shortMonths);
  take(use.longMonths, names.longMonths, english.longMonths);
  take(use.shortDays, names.shortDays, english.shortDays);
  take(use.longDays, names.longDays, english.longDays);
}

void ResetDateNames() { NamesInUse() = EnglishNames(); }

void SetShortDateFormat(std::string format) {
  ShortDateFormatInUse() = format.empty() ? std::string(kShortDateFormat) : std::move(format);
}

// Turns a locale's date pattern (d, M, y, literals in single quotes) into a format for
// FormatDateTime. Literals are collected and written in double quotes before the next field, or
// else FormatDateTime would read their letters as tokens and replace '/' with its own separator.
// So d 'de' MMMM becomes d" de "mmmm.
std::string DateFormatFromLocalePattern(std::string_view pattern) {
  std::string out;
  std::string literal;  // text kept as it stands, written between double quotes
  const auto flush = [&] {
    if (literal.empty()) return;
    out += '"' + literal + '"';
    literal.clear();
  };
  std::size_t i = 0;
  while (i < pattern.size()) {
    const char c = pattern[i];
    if (c == '\'') {
      if (i + 1 < pattern.size() && pattern[i + 1] == '\'') {
        literal += '\'';
        i += 2;
        continue;
      }
      const std::size_t close = pattern.find('\'', i + 1);
      const std::size_t end = close == std::string_view::npos ? pattern.size() : close;
      literal.append(pattern.substr(i + 1, end - i - 1));
      i = end + 1;
      continue;
    }
    std::size_t count = 1;
    while (i + count < pattern.size() && pattern[i + count] == c) ++count;
    if (c == 'd' || c == 'M' || c == 'y') {
      flush();
      // Only two y's give the two-digit year. Days and months stop at four letters, as five d's
      // would mean the short date format, which the result itself may become.
      if (c == 'y') out += count == 2 ? "yy" : "yyyy";
      else out += std::string(std::min<std::size_t>(count, 4), c == 'M' ? 'm' : 'd');
    } else if (c == '"') {
      // Double quotes go between single ones, which FormatDateTime copies alike.
      flush();
      out += "'" + std::string(count, '"') + "'";
    } else {
      literal.append(pattern.substr(i, count));
    }
    i += count;
  }
  flush();
  return out;
}

// ---- Calendar --------------------------------------------------------------------------------------

bool TryEncodeDate(int y, int m, int d, TDateTime& date) {
  // Year and month are checked before the calendar types are built; ok() then refuses 29 February
  // 2023, for instance. On failure `date` keeps its old value.
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
  const year_month_day ymd{year{y}, month{static_cast<unsigned>(m)}, day{static_cast<unsigned>(d)}};
  if (!ymd.ok()) return false;
  date = static_cast<TDateTime>((sys_days{ymd} - kEpoch).count());
  return true;
}

// A date that does not exist gives 0, which is also 30 December 1899; a caller that must tell them
// apart uses TryEncodeDate.
TDateTime EncodeDate(int y, int m, int d) {
  TDateTime date = 0;
  return TryEncodeDate(y, m, d, date) ? date : 0;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec) {
  return (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + msec) / kMsPerDay;
}

void DecodeDate(TDateTime date, int& y, int& m, int& d) {
  const year_month_day ymd = YmdOf(Split(date).days);
  y = static_cast<int>(ymd.year());
  m = static_cast<int>(static_cast<unsigned>(ymd.month()));
  d = static_cast<int>(static_cast<unsigned>(ymd.day()));
}

void DecodeTime(TDateTime time, int& hour, int& minute, int& second, int& msec) {
  const std::int64_t ms = Split(time).ms;
  hour = static_cast<int>(ms / 3'600'000);
  minute = static_cast<int>(ms / 60'000 % 60);
  second = static_cast<int>(ms / 1000 % 60);
  msec = static_cast<int>(ms % 1000);
}

int DaysInMonth(int y, int m) {
  if (m < 1 || m > 12) return 0;
  return static_cast<int>(static_cast<unsigned>(
      year_month_day_last{year{y}, month_day_last{month{static_cast<unsigned>(m)}}}.day()));
}

TDateTime Today() { return std::trunc(Now()); }

TDateTime SystemTimeToDateTime(system_clock::time_point moment) {
  const std::time_t secs = system_clock::to_time_t(moment);
  std::tm local{};
  // Gives the UTC offset in force at that moment, so a summer moment is shown in summer time even
  // when read in winter. Only the offset is used from here; the fraction of a second comes from
  // the time point itself.
  localtime_r(&secs, &local);
  const double unixSeconds = duration_cast<microseconds>(moment.time_since_epoch()).count() / 1e6;
  // 25569 days lie between 30 December 1899 and 1 January 1970.
  return 25569.0 + (unixSeconds + static_cast<double>(local.tm_gmtoff)) / 86400.0;
}

bool FileDateTime(const std::string& path, TDateTime& stamp) {
  std::error_code ec;
  const auto written = std::filesystem::last_write_time(path, ec);
  if (ec) return false;
  stamp = SystemTimeToDateTime(file_clock::to_sys(written));
  return true;
}

namespace {

// A date and time in the format, with the month and day names given.
std::string FormatWithNames(std::string_view format, TDateTime value, const TDateNames& names) {
  std::string out;
  try {
    AppendDateTime(out, format, value, 0, names);
  } catch (const std::exception& e) {
    ReportException("Cannot format date", &e);
  }
  return out;
}

}  // namespace

std::string FormatDateTime(std::string_view format, TDateTime value) {
  return FormatWithNames(format, value, DateNames());
}

// ---- Day numbers and date texts ------------------------------------------------------------------

std::uint16_t DateToDayNumber(TDateTime date) {
  // Both sides lose their time of day first. Outside 0 to 65535 the result would not fit, so the
  // nearer end is returned after the report.
  const double days = std::trunc(date) - std::trunc(kBaseDate);
  if (days < 0 || days > 65535) {
    ReportError("Date out of the range of day numbers: " + FormatDateTime(ShortDateFormat(), date));
    return days < 0 ? 0 : 65535;
  }
  return static_cast<std::uint16_t>(days);
}

TDateTime DayNumberToDate(std::uint16_t day) { return kBaseDate + day; }

// Reads day.month.year. A part that is no number ends in today's date; a day or month that is 0 or
// too large is reported and read as 1, and reading goes on. "0.5.99" thus gives 1 May 1999,
// whereas "31.2.24" means 31 February 2024, which the calendar refuses, and gives today.
TDateTime TextToDate(const std::string& text) {
  try {
    std::string rest = text;
    int d = 0, m = 0, y = 0;
    const std::string dayText = ExtractToken(rest, '.');
    if (!ReadWhole(dayText, d)) {
      ReportException("Cannot convert date: " + text, "\"" + dayText + "\" is not a day number");
      return Today();
    }
    if (d == 0 || d > 31) {
      ReportError("Wrong day: " + text);
      d = 1;
    }
    const std::string monthText = ExtractToken(rest, '.');
    if (!ReadWhole(monthText, m)) {
      ReportException("Cannot convert date: " + text, "\"" + monthText + "\" is not a month number");
      return Today();
    }
    if (m == 0 || m > 12) {
      ReportError("Wrong month: " + text);
      m = 1;
    }
    if (!ReadWhole(rest, y)) {
      ReportException("Cannot convert date: " + text, "\"" + rest + "\" is not a year");
      return Today();
    }
    // Two digits: 87..99 are the 1900s, the rest the 2000s. A four-digit year above 1900
    // stands as written.
    if (y <= 1900) y += y < 87 ? 2000 : 1900;
    TDateTime date = 0;
    if (!TryEncodeDate(y, m, d, date)) {
      // The three numbers were read well and left the position at 0; 1 marks the failure for a
      // caller that looks there.
      SetConversionErrorPosition(1);
      ReportException("Cannot convert date: " + text, "No such day in the calendar");
      return Today();
    }
    return date;
  } catch (const std::exception& e) {
    ReportException("Cannot convert date: " + text, &e);
    return Today();
  }
}

// Finds a year from 1900 to 2098 anywhere in the text, or 0. Each pass tries the first "20" and
// the first "19", the former winning: "1995-2003" gives 2003. In "32099 2005" 2099 is refused, the
// text is cut to "99 2005" and the next pass finds 2005.
std::uint16_t ExtractYear(const std::string& source) {
  std::string text = source;
  for (;;) {
    const std::size_t p = text.find("20");
    const std::size_t q = text.find("19");
    if (p == std::string::npos && q == std::string::npos) return 0;
    std::int32_t year = 0;
    if (p != std::string::npos && ReadInteger(std::string_view(text).substr(p, 4), year) == 0 && year >= 2000 &&
        year <= 2098) {
      return static_cast<std::uint16_t>(year);
    }
    if (q != std::string::npos && ReadInteger(std::string_view(text).substr(q, 4), year) == 0 && year >= 1900 &&
        year <= 1999) {
      return static_cast<std::uint16_t>(year);
    }
    // On past the earlier candidate, keeping its last two characters: they may start a year.
    text.erase(0, std::min(p, q) + 2);
  }
}

namespace {

// The locale's short name of the month as it stands in a text (without the point that
// ends an abbreviation), "" when it is the English one.
std::string LocaleMonthName(int month) {
  std::string name = DateNames().shortMonths[static_cast<std::size_t>(month - 1)];
  if (name.size() > 1 && name.back() == '.') name.pop_back();
  return SameText(name, kShortMonthNames[month - 1]) ? std::string() : name;
}

// The name of the month found in the text, the locale's before the English one; "" when
// neither stands in it.
std::string MonthNameIn(const std::string& text, int month) {
  const std::string local = LocaleMonthName(month);
  if (!local.empty() && PosText(local, text) > 0) return local;
  const std::string english(kShortMonthNames[month - 1]);
  return PosText(english, text) > 0 ? english : std::string();
}

}  // namespace

int ExtractMonth(const std::string& text) {
  try {
    // Months are tried in calendar order, not in the order of the text, and a name counts inside a
    // longer word too: with the English names "Mar to Jan" gives 1.
    for (int m = 1; m <= 12; ++m) {
      if (!MonthNameIn(text, m).empty()) return m;
    }
  } catch (...) {
    ReportError("Cannot extract month \"" + text + "\"");
  }
  return 0;
}

bool ReadMonthNameDate(const std::string& text, TDateTime& date) {
  const std::string t = Trim(text);
  if (t.size() < 3) return false;
  // The month's name: the locale's (as FormatDateTime writes it, or without its point) or
  // the English one.
  int month = 0;
  std::size_t i = 0;
  for (int m = 1; m <= 12 && month == 0; ++m) {
    const std::string& written = DateNames().shortMonths[static_cast<std::size_t>(m - 1)];
    // The written form comes first: if "janv." were matched without its point, the point would be
    // left over and the blank expected next would not be found.
    for (const std::string& name : {written, LocaleMonthName(m), std::string(kShortMonthNames[m - 1])}) {
      if (name.empty() || name.size() > t.size() || !SameText(t.substr(0, name.size()), name)) continue;
      month = m;
      i = name.size();
      break;
    }
  }
  if (month == 0) return false;
  const auto skipBlanks = [&] {
    const std::size_t from = i;
    while (i < t.size() && t[i] == ' ') ++i;
    return i > from;
  };
  const auto readDigits = [&](std::size_t most, int& value) {
    const std::size_t from = i;
    value = 0;
    while (i < t.size() && i - from < most && t[i] >= '0' && t[i] <= '9') value = value * 10 + (t[i++] - '0');
    return i > from;
  };
  int day = 0;
  int year = 0;
  if (!skipBlanks() || !readDigits(2, day)) return false;
  if (i < t.size() && t[i] == ',') ++i;
  if (!skipBlanks() || !readDigits(4, year) || i != t.size() || year < 1000) return false;
  TDateTime read = 0;
  if (!TryEncodeDate(year, month, day, read)) return false;
  date = read;
  return true;
}

// Starts from today's date and replaces the parts found in a free text. Each part is taken out
// before the next is sought, so that the year's digits are not read as a day: with the English
// names "Report 12 Mar 2004" loses 2004, then Mar, and 12 remains.
TDateTime ExtractDate(const std::string& source) {
  try {
    int y = 0, m = 0, d = 0;
    DecodeDate(Today(), y, m, d);
    std::string text = source;
    const int foundYear = ExtractYear(text);
    if (foundYear >= 1991 && foundYear <= 2098) {
      y = foundYear;
      ReplaceFirst(text, std::to_string(foundYear), "");
    }
    const int foundMonth = ExtractMonth(text);
    if (foundMonth > 0) {
      m = foundMonth;
      const std::string name = MonthNameIn(text, m);
      // Taken out as it stands in the text (in any case), so that its letters count no more.
      const std::size_t at = PosText(name, text);
      if (at > 0) text.erase(at - 1, name.size());
    }
    // Downwards, so that 25 is found as 25 and not as 2 or 5; when no number matches, today's day
    // stays.
    for (int day = 31; day >= 1; --day) {
      if (text.find(std::to_string(day)) != std::string::npos) {
        d = day;
        break;
      }
    }
    // The day may be today's or too large for the month: 31 with February 2023 becomes 28, where
    // EncodeDate would give 0.
    d = std::min(d, DaysInMonth(y, m));
    return EncodeDate(y, m, d);
  } catch (...) {
    ReportError("Error extracting date");
    return Today();
  }
}

std::string MonthShortName(int month) {
  return month >= 1 && month <= 12 ? DateNames().shortMonths[static_cast<std::size_t>(month - 1)] : std::string();
}

// Only the names are fixed: "ddddd" and "c" still take the short date format in use.
std::string FormatFixedDateTime(std::string_view format, TDateTime value) {
  return FormatWithNames(format, value, EnglishNames());
}

// ISO numbering, Monday 1 to Sunday 7, unlike the 0 for Sunday in AppendDateTime.
int DayOfWeekMondayFirst(TDateTime date) {
  return static_cast<int>(weekday{sys_days{YmdOf(Split(date).days)}}.iso_encoding());
}

std::string FileDateText(const std::string& path) {
  TDateTime stamp = 0;
  return FileDateTime(path, stamp) ? FormatDateTime("mmm d, yyyy, ddd, hh:nn", stamp) : std::string();
}

// ---- Durations ----------------------------------------------------------------------------------------

std::string DaysToText(std::uint16_t days) {
  std::string text = std::to_string(days);
  if (days > 365) {
    const auto years = static_cast<int>(days / 365.25);
    const auto rest = days - RoundHalfEven(years * 365.25);
    text += " (" + std::to_string(years) + " y. " + std::to_string(rest) + " d.)";
  }
  return text;
}

// Shows whole days, then the fraction in units that suit its size: hours down to seconds from one
// hour on, seconds alone under a minute, minutes and seconds in between. 2.5 gives "2d 12h 0m 0s".
// The units are quoted in the formats because FormatDateTime would take their letters as tokens.
std::string FormatRepetitionTime(double days) {
  // A time read from a damaged file may be anything: what is not a number is not shown
  // as one, and a day count beyond what an integer holds is shown in its own notation.
  if (!std::isfinite(days)) return "N/A";
  std::string text = "0";
  try {
    const double whole = std::trunc(days);
    const double f = days - whole;
    if (f >= 1.0 / 24) {
      text = FormatDateTime("h\"h\" n\"m\" s\"s\"", f);
    } else if (f < 1.0 / 1440) {
      text = FormatDateTime("s \"sec.\"", f);
    } else {
      text = FormatDateTime("n\"m\" s\"sec\"", f);
    }
    // The limit lies just under 2^63 (about 9.22e18), from which on the cast to an integer would
    // be undefined.
    if (whole >= 9.0e18) {
      char count[32];
      std::snprintf(count, sizeof count, "%.6g", whole);
      text = std::string(count) + "d " + text;
    } else if (whole > 0) {
      text = std::to_string(static_cast<long long>(whole)) + "d " + text;
    }
  } catch (const std::exception& e) {
    ReportException("Error formatting repetition time", &e);
  }
  return text;
}

std::string HoursToTimeTextEx(bool wrap, double x) {
  long long hours = static_cast<long long>(std::trunc(x));
  long long minutes = RoundHalfEven((x - std::trunc(x)) * 60);
  // In 7.999 hours the 59.94 minutes round to 60; the carry makes that 08:00 instead of 07:60. It
  // comes before the wrap, so 23.999 ends as 00:00.
  if (minutes == 60) {
    ++hours;
    minutes = 0;
  }
  if (wrap) {
    while (hours > 23) hours -= 24;
  }
  return Padded(hours, 2) + ":" + Padded(minutes, 2);
}

std::string HoursToTimeText(double hours) { return HoursToTimeTextEx(true, hours); }

// Reads h:m:s or, with two parts, m:s: "1:30:00" gives 1.5 but "7:30" gives 0.125. A text from
// HoursToTimeText, which holds hours and minutes, is therefore not read back as the same time.
// `hours` is 0 on failure.
bool TextToHours(const std::string& source, double& hours) {
  hours = 0;
  const std::string text = TrimChars(source, "\r\n ,.:");
  const std::vector<std::string> parts = SplitAt(text, ':');
  if (parts.size() < 2 || parts.size() > 3) return false;
  double h = 0, m = 0, s = 0;
  if (parts.size() == 3 && !parts[0].empty() && !TextToFloat(parts[0], h)) return false;
  if (!TextToFloat(parts[parts.size() - 2], m) || !TextToFloat(parts.back(), s)) return false;
  const double result = h + m / 60 + s / 3600;
  if (result < 0) return false;
  hours = result;
  return true;
}

// ---- Numbers ---------------------------------------------------------------------------------------------

namespace {

std::pair<std::string, std::string>& NumberSeparators() {
  static std::pair<std::string, std::string> separators{".", ","};
  return separators;
}

// The number with the locale's separators in place of "." and ",".
std::string LocaleNumber(const std::string& number) {
  const auto& [decimal, thousands] = NumberSeparators();
  std::string out;
  // One pass over the characters, since with "," for decimals and "." for thousands two
  // replacements in turn would mix them up: "1,234.5" becomes "1.234,5".
  for (const char c : number) {
    if (c == '.') out += decimal;
    else if (c == ',') out += thousands;
    else out += c;
  }
  return out;
}

}  // namespace

void SetNumberSeparators(const std::string& decimal, const std::string& thousands) {
  NumberSeparators() = {decimal.empty() ? "." : decimal, thousands.empty() ? "," : thousands};
}

std::string FormatByteSize(std::uint64_t bytes) {
  if (bytes < 10000) return std::to_string(bytes) + " bytes";
  if (bytes <= 999'999) return LocaleNumber(FormatFloat("###,###,##0.##", bytes / 1e3)) + " kB";
  if (bytes <= 999'999'999) return LocaleNumber(FormatFloat("###,###,##0.##", bytes / 1e6)) + " MB";
  return LocaleNumber(FormatFloat("###,###,##0.##", bytes / 1e9)) + " GB";
}

void ZeroNegativeReal(const std::string& name, Real48& value) {
  const double v = Real48ToDouble(value);
  if (v >= 0) return;
  if (v <= -0.0000001) {
    // A Real48 reaches about 1.7e38, so sign, 39 digits, point and 10 decimals make at most 51
    // characters. to_chars writes no ending zero, hence the string built from two pointers.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 10);
    ReportError(name + "=" + std::string(buf, res.ptr));
  }
  value = Real48{};
}

// Returns whether the value was changed. With `min` above `max` the latter wins, being applied
// last.
bool ClampInt(int& value, int min, int max) {
  const int old = value;
  if (value < min) value = min;
  if (value > max) value = max;
  return value != old;
}

double MinFloat(double a, double b) { return b < a ? b : a; }
void SwapInts(int& a, int& b) { std::swap(a, b); }
void SwapFloats(double& a, double& b) { std::swap(a, b); }

TColor InvertColor(TColor color) {
  // The program's palette for the system colours, by index (0x00BBGGRR).
  static constexpr TColor kSystemColors[] = {
      0xC8C8C8, 0x000000, 0xD1B499, 0xDBCDBF, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
      0x000000, 0x000000, 0xB4B4B4, 0xFCF7F4, 0xABABAB, 0xD77800, 0xFFFFFF, 0xF0F0F0,
      0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
      0xE1FFFF, 0x000000, 0xCC6600, 0xEAD1B9, 0xF2E4D7, 0xFF9933, 0xF0F0F0,
  };
  TColor rgb = color;
  // The top bit marks a system colour, whose index is the low byte; an index beyond the table
  // counts as black and so inverts to white.
  if (static_cast<std::uint32_t>(color) & 0x80000000u) {
    const std::uint32_t index = static_cast<std::uint32_t>(color) & 0xFFu;
    rgb = index < std::size(kSystemColors) ? kSystemColors[index] : 0;
  }
  return (rgb & 0xFFFFFF) ^ 0xFFFFFF;
}

// ---- Maths --------------------------------------------------------------------------------------------------

double SafePower(double base, double exponent) {
  if (base <= 0) return 0;
  const double e = exponent * std::log(base);
  if (e < -38) return 0;
  // Capped at e^38, about 3.2e16. SafeExp has the same cap, but at the lower end it gives e^-38
  // where this method gives 0.
  if (e > 38) return std::exp(38.0);
  return std::exp(e);
}

double SafeExp(double x) { return std::exp(std::clamp(x, -38.0, 38.0)); }

double Log2(double x) { return std::log(x) / std::log(2.0); }

double ArcSin(double x) {
  double r = std::sqrt(1 - x * x);
  // Written as a negation to catch NaN as well, which the root gives for |x| above 1, as when a
  // ratio is rounded just over it. The tiny divisor then yields nearly a quarter turn.
  if (!(r >= 0.0000001)) r = 0.0000001;
  return std::atan(x / r);
}

// The direction from the first point to the second as a share of a full turn, counted from the x
// axis towards growing y: (1, 0) gives 0, (0, 1) about 0.25, (-1, 0) 0.5 and (0, -1) about 0.75.
// The arcsine covers only half a turn, so the signs of dx and dy choose the rest. The points must
// differ, as equal ones make 0/0 and the result NaN.
double VectorAngle(int x1, int y1, int x2, int y2) {
  const double dx = static_cast<double>(x2) - x1;
  const double dy = static_cast<double>(y2) - y1;
  const double d = std::sqrt(dx * dx + dy * dy);
  const double r = ArcSin(dy / d) / (2 * std::numbers::pi);
  if (dx < 0) return 0.5 - r;
  if (dy < 0) return r + 1;
  return r;
}

double ShareOf(double x, double y) { return x / (x + y); }

// `x0` and `x1` must differ; an `x` outside them is extrapolated along the same line.
double Interpolate(double x, double x0, double x1, double y0, double y1) {
  return y0 + (x - x0) / (x1 - x0) * (y1 - y0);
}

// Grows the grid a row or a column at a time until `n` cells fit, rows first, so there are as many
// rows as columns or one more. For 5 it goes through 1x1, 1x2 and 2x2 to 2 columns by 3 rows; 0
// leaves 1x1.
void TileGrid(std::uint16_t n, int& columns, int& rows) {
  columns = 1;
  rows = 1;
  while (columns * rows < n) {
    if (rows > columns) {
      ++columns;
    } else {
      ++rows;
    }
  }
}

// Cells are numbered from 1, row by row. With 2 columns and 3 rows on 100 by 90, index 4 is row 2,
// column 2: offset 50 and 30, size 49 by 29, one unit being left as a gap. What the integer
// divisions leave over stays unused at the right and bottom.
void TileCell(int index, int columns, int rows, int left, int top, int width, int height, int& cellLeft,
              int& cellTop, int& cellWidth, int& cellHeight) {
  if (index < 1) index = 1;
  columns = std::max(columns, 1);
  rows = std::max(rows, 1);
  const int w = width / columns;
  const int h = height / rows;
  const int row = (index - 1) / columns + 1;
  const int column = (index - 1) % columns + 1;
  cellLeft = left + (column - 1) * w;
  cellTop = top + (row - 1) * h;
  cellWidth = w - 1;
  cellHeight = h - 1;
}

// ---- Unit conversions ---------------------------------------------------------------------------------------

double OuncesToGrams(double x) { return x * 28.35; }
double GrainsToGrams(double x) { return x * 0.0648; }
double PoundsToKilograms(double x) { return x * 0.453592; }
double StonesToKilograms(double x) { return x * 14 * 0.453592; }
double InchesToCentimetres(double x) { return x * 2.54; }
double FeetToMetres(double x) { return x * 0.3048; }
// The factors here are rounded to different precision, so results through related units need not
// agree: 1 yard gives 0.91, but 3 feet give 0.9144.
double YardsToMetres(double x) { return x * 0.91; }
double MilesToKilometres(double x) { return x * 1.609; }
double KnotsToKilometresPerHour(double x) { return x * 1.85; }
double PintsToLitres(double x) { return x * 0.47; }
double QuartsToLitres(double x) { return x * 0.95; }
double GallonsToLitres(double x) { return x * 3.79; }
double BarrelsToLitres(double x) { return x * 158.98; }
double BushelsToLitres(double x) { return x * 35.239; }
double AcresToHectares(double x) { return x * 0.4; }
double HorsepowerToKilowatts(double x) { return x * 0.74; }
double FahrenheitToCelsius(double x) { return (x - 32) / 1.8; }

}  // namespace qv
