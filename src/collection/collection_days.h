// Collection days and the collection's folders. The day conversions of the open
// collection are members of TDatabase (database.h); these are the routines that take the
// collection as an argument, and the folders that are made on first use.
//
// A collection day counts from the collection's first day (a day number in the header),
// which is day 1. Today's collection day begins at the day-start hour, the program
// setting "Midnight shift".
#pragma once

#include <cstdint>
#include <string>

#include "collection/database.h"

namespace qv {

// Collection day of the calendar date, at least 1 (and at most 65535).
std::uint16_t EncodeDayAtLeastOne(const TDatabase& db, int year, int month, int day);

// The collection folder + "/reports", "/subsets", "/temp": made when missing (no
// question). True when the folder exists or was made; false without a collection.
bool GetReportsFolder(const TDatabase& db, std::string& path);
bool GetSubsetsFolder(const TDatabase& db, std::string& path);
bool GetTempFolder(const TDatabase& db, std::string& path);
// The program folder + "/plans" (plans belong to the program, not to a collection).
bool GetPlansFolder(std::string& path);

// The collection day as a date and time text (format "c"); "-" for a day past 65535 or
// before day number 0, reported as "Wrong repetition day " (a day before the first day is
// shown: element records keep them).
std::string RepetitionDayToText(const TDatabase& db, std::int32_t day);

// Size of the header file plus every file under the collection folder.
std::uint64_t GetCollectionSize(const TDatabase& db);

// A long break in the use of a collection: more than ten days of time passed (not of
// calendar days) from its last use to now. The date warning at the open and the daily
// auto-postpone both go by it. A last use of 0 (no date known) is no break.
bool LongBreakSinceLastUse(TDateTime now, TDateTime lastUse);
// The days from the last use to now, to the nearest whole day, as the warnings give them.
std::int64_t DaysSinceLastUse(TDateTime now, TDateTime lastUse);

}  // namespace qv
