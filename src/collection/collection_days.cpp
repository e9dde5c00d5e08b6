#include "collection/collection_days.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>

#include "foundation/damage_reports.h"
#include "foundation/dates.h"
#include "foundation/file_ops.h"
#include "foundation/folders.h"
#include "foundation/reporting.h"
#include "platform/program_folder.h"
#include "foundation/settings.h"
#include "collection/commits.h"
#include "foundation/strings.h"

namespace qv {

namespace {

// Whole days of a date-time since 30 December 1899 (the date part, cut toward zero).
std::int64_t WholeDays(TDateTime date) { return static_cast<std::int64_t>(std::trunc(date)); }

// True for date-times whose whole days fit comfortably in 64 bits.
bool UsableDate(TDateTime date) { return std::isfinite(date) && std::fabs(date) < 1e15; }

// Days since 30 December 1899 of a calendar date. A month outside 1..12 and a day outside
// the month are counted on from the first of the month (31 February is 3 March).
std::int64_t CalendarDays(int year, int month, int day) {
  using namespace std::chrono;
  const int m0 = month - 1;
  const int yearShift = m0 >= 0 ? m0 / 12 : -((11 - m0) / 12);
  const int m = m0 - yearShift * 12 + 1;
  const sys_days first = std::chrono::year{year + yearShift} / std::chrono::month{static_cast<unsigned>(m)} / 1;
  constexpr sys_days kZero = std::chrono::year{1899} / December / 30;
  return (first - kZero).count() + (static_cast<std::int64_t>(day) - 1);
}

// The "c" form of a date for messages, or the plain number when no calendar holds it.
std::string DateText(TDateTime date) {
  if (std::isfinite(date) && date > -693593.0 && date < 2958466.0) return FormatDateTime("c", date);
  return std::to_string(date);
}

bool MakeCollectionFolder(const TDatabase& db, const char* name, std::string& path) {
  path = db.CollectionFile(name);
  if (path.empty()) return false;
  return MakeDirectory(path, false, false);
}

}  // namespace

// ---- Days ---------------------------------------------------------------------------------------

std::int32_t TDatabase::WordDate(TDateTime date) {
  std::int64_t day = std::numeric_limits<std::int64_t>::max();
  if (UsableDate(date)) day = WholeDays(date) - WholeDays(kBaseDate) - data_.FirstDay + 1;
  if (day < std::numeric_limits<std::int32_t>::min() || day > std::numeric_limits<std::int32_t>::max()) {
    ReportError("Wrong date conversion at WordDate: " + DateText(date));
    return 1;
  }
  return static_cast<std::int32_t>(day);
}

std::int16_t TDatabase::Today() {
  if (todayCache_ == 0) {
    std::int32_t day = WordDate(qv::Now() - MidnightShift() / 24.0);
    // The day before the first day still counts as the first day; earlier days are kept
    // negative so that an open can refuse a collection from the future.
    if (day == 0) day = 1;
    todayCache_ = day;
  }
  if (todayCache_ < std::numeric_limits<std::int16_t>::min() ||
      todayCache_ > std::numeric_limits<std::int16_t>::max()) {
    ReportException("Error determining today's date", std::string("Range check error"));
    return 1;
  }
  return static_cast<std::int16_t>(todayCache_);
}

void TDatabase::RestartDay() {
  ClearTodayCache();
  CommitServices().StopLearning(true);
  CollectTodaysOutstanding(true);
  UpdateUseStatistics();
  RefreshStatisticsWindow();
}

void TDatabase::SetFirstDay() {
  const std::int64_t day = WholeDays(qv::Today()) - WholeDays(kBaseDate);
  if (day < 0 || day > 65535) {
    ReportError("Error setting the first day");
    return;
  }
  data_.FirstDay = static_cast<std::uint16_t>(day);
  data_.LastDayOfRepetitions = 1;
  todayCache_ = 0;
}

std::int32_t TDatabase::EncodeDay(int year, int month, int day) const {
  const std::int64_t result = CalendarDays(year, month, day) - WholeDays(kBaseDate) - data_.FirstDay + 1;
  if (result < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  if (result > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(result);
}

std::uint16_t EncodeDayAtLeastOne(const TDatabase& db, int year, int month, int day) {
  const std::int32_t result = db.EncodeDay(year, month, day);
  if (result < 1) return 1;
  return result > 65535 ? 65535 : static_cast<std::uint16_t>(result);
}

std::optional<std::uint16_t> TDatabase::DateToDay(TDateTime date) const {
  if (!UsableDate(date)) return std::nullopt;
  const std::int64_t day = WholeDays(date) - WholeDays(DayToDate(1)) + 1;
  if (day < 0 || day > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(day);
}

std::int32_t TDatabase::TextToDay(const std::string& text) { return WordDate(ExtractDate(text)); }

TDateTime TDatabase::DayToDate(std::int32_t day) const {
  return kBaseDate + static_cast<double>(data_.FirstDay) + static_cast<double>(day) - 1.0;
}

void TDatabase::DecodeDay(std::int32_t day, int& year, int& month, int& dayOfMonth) const {
  DecodeDate(DayToDate(day), year, month, dayOfMonth);
}

std::uint16_t TDatabase::GetMonthNumber(int year, int month) {
  int firstYear = 0, firstMonth = 0, firstDay = 0;
  DecodeDay(1, firstYear, firstMonth, firstDay);
  std::int64_t number = 0;
  if (year < firstYear) {
    number = 0;
  } else if (year == firstYear) {
    number = month >= firstMonth ? month - firstMonth + 1 : 0;
  } else {
    number = (13 - firstMonth) + 12 * (static_cast<std::int64_t>(year) - firstYear - 1) + month;
  }
  if (number < 0 || number > 65535) {
    ReportError("Cannot determine the month number");
    return 0;
  }
  return static_cast<std::uint16_t>(number);
}

void TDatabase::MonthToDate(std::uint16_t monthNumber, int& month, int& year) {
  int firstDay = 0;
  DecodeDay(1, year, month, firstDay);
  month = monthNumber + month - 1;
  if (month > 12) {
    year += (month - 1) / 12;
    month = (month - 1) % 12 + 1;
  }
}

// ---- Folders -------------------------------------------------------------------------------------

bool GetReportsFolder(const TDatabase& db, std::string& path) { return MakeCollectionFolder(db, "reports", path); }
bool GetSubsetsFolder(const TDatabase& db, std::string& path) { return MakeCollectionFolder(db, "subsets", path); }
bool GetTempFolder(const TDatabase& db, std::string& path) { return MakeCollectionFolder(db, "temp", path); }

bool GetPlansFolder(std::string& path) {
  path = ProgramFolder() + "/plans";
  return MakeDirectory(path, false, false);
}

std::uint64_t TDatabase::GetDisposableFilesSize() const {
  std::uint64_t total = 0;
  if (collectionPath_.empty()) return 0;
  for (const char* name : {"temp", "html", "reports", "subsets"}) {
    const std::string folder = CollectionFile(name);
    if (DirectoryFound(folder)) total += DirectoryTreeSize(folder);
  }
  return total;
}

std::string RepetitionDayToText(const TDatabase& db, std::int32_t day) {
  // A day before the first day is a date too (a repetition transferred from an older
  // collection), down to the first day number.
  if (day < std::min(0, 1 - static_cast<std::int32_t>(db.Header().FirstDay)) || day > 65535) {
    // In a collection found damaged it is that damage again, said already.
    if (FirstDamageReport()) ReportError("Wrong repetition day " + std::to_string(day));
    return "-";
  }
  return FormatDateTime("c", db.DayToDate(day));
}

std::uint64_t GetCollectionSize(const TDatabase& db) {
  if (db.CollectionPath().empty()) return 0;
  std::uint64_t total = FileSizeOf(db.KnoPath());
  if (DirectoryFound(db.CollectionPath())) total += DirectoryTreeSize(db.CollectionPath());
  return total;
}

// ---- The last use ------------------------------------------------------------------------------

bool LongBreakSinceLastUse(TDateTime now, TDateTime lastUse) {
  // The time passed counts, not the dates: from 03:08 to 16:08 ten dates later is a long
  // break (10 days and 13 hours).
  constexpr double kLongBreakDays = 10;
  return lastUse > 0 && now >= lastUse && now - lastUse > kLongBreakDays;
}

std::int64_t DaysSinceLastUse(TDateTime now, TDateTime lastUse) { return RoundHalfEven(now - lastUse); }

}  // namespace qv
