// Element filters: optional ranges over the data of an element record (priority,
// repetitions, lapses, interval, last and next repetition, ordinal, A-Factor, U-Factor,
// forgetting index, postpones) with a set of element types and a set of statuses.
//
// Two filters serve the whole program: CurrentFilter, for the browser of filtered
// elements and the child browser "Filter", and LeechFilter, which defines leeches (the
// leech browsers, the collection's leech test after a failed grade and the leech
// manager). The filter dialog edits either and keeps named filters in the collection's
// `filter.ini`, one section per name, the keys named like the record's fields.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "collection/records.h"

namespace qv {

class TDatabase;

#pragma pack(push, 1)
struct TFilterRecord {
  double PriorityMax;  // percent, 0 the highest priority
  double PriorityMin;
  std::int32_t RepMax;
  std::int32_t RepMin;
  std::int32_t LapMax;
  std::int32_t LapMin;
  std::int32_t LastRepMin;  // collection days
  std::int32_t LastRepMax;
  std::uint16_t NextRepMin;  // collection days
  std::uint16_t NextRepMax;
  std::uint16_t IntMax;  // days
  std::uint16_t IntMin;
  double OrdMin;
  double OrdMax;
  double AFMax;
  double AFMin;
  double UFMax;
  double UFMin;
  std::uint8_t FIMax;  // percent
  std::uint8_t FIMin;
  std::uint8_t PostMax;
  std::uint8_t PostMin;
  std::uint8_t Types;     // bit 0 Topic, bit 1 Item, bit 2 Task
  std::uint8_t Statuses;  // bit 0 Pending, bit 1 Memorized, bit 2 Dismissed
  bool UsePriority;
  bool UseRep;
  bool UseLap;
  bool UseInt;
  bool UseLastRep;
  bool UseNextRep;
  bool UseAF;
  bool UseUF;
  bool UseFI;
  bool UsePost;
  bool UseOrd;
};
#pragma pack(pop)
static_assert(sizeof(TFilterRecord) == 113, "the filter record is 113 packed bytes");

// The set bits of the element types and statuses.
constexpr std::uint8_t kTypeTopic = 1;
constexpr std::uint8_t kTypeItem = 2;
constexpr std::uint8_t kTypeTask = 4;
constexpr std::uint8_t kStatusPending = 1;
constexpr std::uint8_t kStatusMemorized = 2;
constexpr std::uint8_t kStatusDismissed = 4;

// The two filters of the program. They start with the defaults below and change only
// when the filter dialog accepts a filter.
TFilterRecord& CurrentFilter();
TFilterRecord& LeechFilter();
// The defaults: CurrentFilter selects memorized topics and items with intervals of 100
// to 1000 days; LeechFilter memorized items with at least 5 lapses and an interval of
// at most 60 days.
TFilterRecord DefaultCurrentFilter();
TFilterRecord DefaultLeechFilter();
// Puts both program-wide filters back to their defaults.
void SetDefaultFilters();

// Whether element n, with its record, passes the filter. Every switched-on range must
// hold (bounds inclusive; the A-Factor with a tolerance of 0.0001 either way) and the
// element's type and status must be in the filter's sets, so neutral and deleted elements
// never pass. With `countLapse` the element is judged as it would stand after one more
// lapse: one lapse more and an interval of 1. The priority comes from the collection's
// priority queue, a forgetting index of 0 means the collection's default. A failure
// (such as a lapse count that cannot grow) is reported as "Cannot qualify filtered item"
// and the element does not qualify.
bool ElementQualifies(TDatabase& db, std::int32_t n, TItemInfo record, TFilterRecord filter, bool countLapse);

// ---- The filter dialog's entries ---------------------------------------------------------------

// One criterion of the filter dialog: its check box and its minimum and maximum texts.
struct TFilterCriterionEntry {
  bool Checked = false;
  std::string Min;
  std::string Max;
};

// What the filter dialog shows and the user typed.
struct TFilterEntries {
  TFilterCriterionEntry Priority, Rep, Lap, Int, LastRep, NextRep, AF, FI, Ord, UF, Post;
  bool Item = false, Topic = false, Task = false;
  bool Memorized = false, Pending = false, Dismissed = false;
};

// Reads the dialog's entries into the filter. Each use flag follows its check box; the
// values of a criterion are read only when it is checked, so unchecked ones keep theirs.
// Texts that are no valid number take the criterion's default (the wider end of the
// range); A-Factor and U-Factor accept "," for the decimal point; the forgetting index
// and the postpones keep the low 8 bits. Dates are read from free text (today when none
// is found) as collection days. A priority above 100 becomes 100, below 0 becomes 0;
// nothing else is clamped. A failure is reported as "Cannot compute filter data" (the
// fields read before it keep their new values) and gives false.
bool ReadFilterEntries(TDatabase& db, const TFilterEntries& entries, TFilterRecord& filter);
// The entries that show the filter: checked criteria with their values (priority as
// "0.######", counts and intervals as whole numbers, dates as "mmm dd, yyyy", the
// ordinal without decimals, A-Factor and U-Factor with two), unchecked ones empty.
TFilterEntries ShowFilterEntries(TDatabase& db, const TFilterRecord& filter);

// ---- Named filters in filter.ini -----------------------------------------------------------

// The section names the filter dialog uses for the two program-wide filters.
inline constexpr const char* kLastUsedFilter = "Last used";
inline constexpr const char* kLeechFilterName = "Leech";

// The path of the open collection's `filter.ini`.
std::string FilterFilePath(const TDatabase& db);
// The names of the saved filters (the file's sections, in file order).
std::vector<std::string> FilterNames(const std::string& iniPath);
// Writes the filter as the section `name`, every key. False after reporting
// "Cannot save filter data as \"<name>\"".
bool SaveFilter(const std::string& iniPath, const std::string& name, const TFilterRecord& filter);
// Reads the section `name` over the filter: keys that are missing (or not numbers) leave
// their fields as they are. A value outside its field's range ends the reading with the
// report "Cannot read filter from \"<name>\""; the fields read before it keep their new
// values. False when that happened.
bool ReadFilter(const std::string& iniPath, const std::string& name, TFilterRecord& filter);
// Erases the section `name`.
bool DeleteFilter(const std::string& iniPath, const std::string& name);

// What accepting the filter dialog does (mode 0 the current filter, 1 the leech filter):
// outside read access, the filter is saved under "Leech" in leech mode, else under the
// chosen name ("Last used" when none) and, for another name, also under "Last used";
// then it becomes LeechFilter or CurrentFilter. In read access nothing changes.
void AcceptFilter(const std::string& iniPath, std::uint8_t mode, const std::string& chosenName,
                  const TFilterRecord& filter);
// What opening the filter dialog starts from: a copy of the program-wide filter of the
// mode with the section "Last used" (mode 0) or "Leech" (mode 1) read over it.
TFilterRecord FilterForDialog(const std::string& iniPath, std::uint8_t mode);

}  // namespace qv
