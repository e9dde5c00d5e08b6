/*
 * Decides whether a collection element passes a filter of optional ranges plus type and status bit
 * sets, and carries such filters between memory, the dialog's texts and ini sections. Two live
 * filters are kept in function-local statics and handed out by reference, so a change to one is
 * seen by every later reader. For a dialog, FilterForDialog lays a saved section over a copy of
 * the live filter, ShowFilterEntries and ReadFilterEntries convert it to texts and back, and
 * AcceptFilter saves the result and makes it live. The conversions work in place and can stop
 * halfway, so a false result may leave a partly changed record.
 */
#include "collection/element_filter.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "foundation/access_mode.h"
#include "collection/database.h"
#include "foundation/dates.h"
#include "foundation/real48.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "platform/ini_file.h"
#include "scheduling/priority_queue.h"

namespace qv {

namespace {

// Tolerance of the A-Factor bounds, so that 1.2 typed in the dialog admits a stored 1200
// whatever the rounding of the floating-point values.
constexpr double kAFactorTolerance = 0.0001;

// Both ends count, and a reversed range (min above max) or a NaN anywhere gives false. All three
// arguments must deduce to one type, which is why callers mixing field widths name std::int32_t
// explicitly.
template <class T>
bool InRange(T min, T value, T max) {
  return min <= value && value <= max;
}

// A whole number stored under the key; false when the key is missing or holds no number.
bool ReadWholeKey(TIniFile& ini, const std::string& section, const std::string& key, long long& value) {
  const std::string text = Trim(ini.ReadString(section, key, ""));
  // Must come before the look at the first character below, which an empty text does not have.
  if (text.empty()) return false;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  // std::from_chars accepts a minus sign but no plus sign, so a leading plus is stepped over here.
  if (*first == '+') ++first;
  long long parsed = 0;
  const auto [end, error] = std::from_chars(first, last, parsed);
  // The whole text has to be consumed: "12abc" and "1.5" stop early and are refused, as is a
  // number too large for long long. The caller's value is then left untouched.
  if (error != std::errc() || end != last) return false;
  value = parsed;
  return true;
}

// Reads a whole number into a field that holds `min`..`max`; a number outside ends the
// reading of the section.
template <class T>
void ReadBoundedKey(TIniFile& ini, const std::string& section, const std::string& key, T& field, long long min,
                    long long max) {
  long long value = 0;
  if (!ReadWholeKey(ini, section, key, value)) return;
  // The exception is caught in ReadFilter, so the keys after this one are not read. Without the
  // check, 256 stored for a byte field would wrap to 0 in the cast below.
  if (value < min || value > max) throw std::range_error(key + "=" + IntToStr(value) + " is out of range");
  // The cast loses nothing as long as the caller's bounds fit the type of the field.
  field = static_cast<T>(value);
}

// The bounds are the full range of the field, so negative collection days survive a save and a
// read.
void ReadInt32Key(TIniFile& ini, const std::string& section, const std::string& key, std::int32_t& field) {
  ReadBoundedKey(ini, section, key, field, INT32_MIN, INT32_MAX);
}

// Reverses the scaling done in SaveFilter: a stored 1200 becomes 1.2. A missing or unreadable key
// keeps the field.
void ReadThousandthsKey(TIniFile& ini, const std::string& section, const std::string& key, double& field) {
  long long value = 0;
  if (ReadWholeKey(ini, section, key, value)) field = static_cast<double>(value) / 1000;
}

void ReadWholeFloatKey(TIniFile& ini, const std::string& section, const std::string& key, double& field) {
  long long value = 0;
  if (ReadWholeKey(ini, section, key, value)) field = static_cast<double>(value);
}

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

// Turns a double into a 64-bit whole number for the ini file. Converting NaN or a value beyond the
// 64-bit range would be undefined behaviour, so NaN becomes 0 and large magnitudes are held at
// 9.0e18, just inside the limit of about 9.22e18.
long long Whole(double value) {
  // NaN is the one value that differs from itself.
  if (!(value == value)) return 0;
  if (value > 9.0e18) return 9000000000000000000LL;
  if (value < -9.0e18) return -9000000000000000000LL;
  return RoundHalfEven(value);
}

}  // namespace

// ---- The two program-wide filters -------------------------------------------------------------

TFilterRecord DefaultCurrentFilter() {
  // The empty braces zero the whole record, so every use flag starts as false and only those set
  // below are switched on.
  TFilterRecord f{};
  f.PriorityMin = 0;
  f.PriorityMax = 100;
  f.RepMin = 0;
  f.RepMax = 100;
  f.LapMin = 0;
  f.LapMax = 100;
  f.LastRepMin = 1;
  f.LastRepMax = 10000;
  f.NextRepMin = 1;
  f.NextRepMax = 10000;
  f.IntMin = 100;
  f.IntMax = 1000;
  f.OrdMin = 0;
  f.OrdMax = 1000000;
  f.AFMin = 1.2;
  f.AFMax = 10.0;
  f.UFMin = 1.0;
  f.UFMax = 60.0;
  f.FIMin = 3;
  f.FIMax = 20;
  f.PostMin = 0;
  f.PostMax = 250;
  f.Types = kTypeTopic | kTypeItem;
  f.Statuses = kStatusMemorized;
  // Only the interval range is active. The other ranges are ready-made values that take effect
  // once their flags are switched on.
  f.UseInt = true;
  return f;
}

// Builds on the current filter's defaults, so the memorized status and the active interval test
// are inherited. The priority and A-Factor limits set here are not tested until their flags are
// switched on.
TFilterRecord DefaultLeechFilter() {
  TFilterRecord f = DefaultCurrentFilter();
  f.PriorityMax = 50;
  f.LapMin = 5;
  f.IntMin = 0;
  f.IntMax = 60;
  f.AFMax = 5.0;
  f.Types = kTypeItem;
  f.UseLap = true;
  return f;
}

// The static is built at the first call, so the filter exists whenever it is asked for, whatever
// the start-up order of other globals. The reference is to the live object, not to a copy.
TFilterRecord& CurrentFilter() {
  static TFilterRecord filter = DefaultCurrentFilter();
  return filter;
}

TFilterRecord& LeechFilter() {
  static TFilterRecord filter = DefaultLeechFilter();
  return filter;
}

// Resets memory only. Sections already saved in the ini file stay, and FilterForDialog will read
// them over these defaults.
void SetDefaultFilters() {
  CurrentFilter() = DefaultCurrentFilter();
  LeechFilter() = DefaultLeechFilter();
}

// ---- The test of an element ------------------------------------------------------------------------

bool ElementQualifies(TDatabase& db, std::int32_t n, TItemInfo record, TFilterRecord filter, bool countLapse) {
  try {
    if (countLapse) {
      // As the element would stand after one more lapse.
      if (record.Lapses == 255) throw std::range_error("The lapse count cannot grow beyond 255");
      // Works on this function's own copy of the record, since it is passed by value; the stored
      // element does not change.
      ++record.Lapses;
      // Also moves the next repetition computed below to the day after the last one. With the
      // default leech filter, a memorized item with 4 lapses and an interval of 200 is judged with
      // 5 lapses and interval 1, so it passes both active ranges.
      record.Interval = 1;
    }
    bool qualifies = true;  // every test runs, none stops the others
    // Looked up by element number rather than taken from the record, and fetched even when the
    // priority range is switched off.
    const double priority = GetPriority(n);
    if (filter.UsePriority && !InRange(filter.PriorityMin, priority, filter.PriorityMax)) qualifies = false;
    if (filter.UseRep && !InRange<std::int32_t>(filter.RepMin, record.Repetitions, filter.RepMax)) qualifies = false;
    if (filter.UseLap && !InRange<std::int32_t>(filter.LapMin, record.Lapses, filter.LapMax)) qualifies = false;
    const std::int32_t lastRepetition = record.LastRepetition;  // signed 16 bits
    if (filter.UseLastRep && !InRange(filter.LastRepMin, lastRepetition, filter.LastRepMax)) qualifies = false;
    // The sum is kept in 32 bits so that it cannot wrap: day 32000 plus an interval of 40000 gives
    // 72000, which lies above any 16-bit maximum and fails. A negative sum fails in the same way
    // at the lower end.
    const std::int32_t nextRepetition = lastRepetition + record.Interval;
    if (filter.UseNextRep && !InRange<std::int32_t>(filter.NextRepMin, nextRepetition, filter.NextRepMax)) {
      qualifies = false;
    }
    if (filter.UseInt && !InRange(filter.IntMin, record.Interval, filter.IntMax)) qualifies = false;
    if (filter.UseOrd && !InRange(filter.OrdMin, Real48ToDouble(record.Ordinal), filter.OrdMax)) qualifies = false;
    // Records hold both factors as whole thousandths, so 1200 stands for 1.2. Only the A-Factor
    // range is widened by the tolerance; the U-Factor bounds are compared exactly.
    const double aFactor = record.AFactor / 1000.0;
    if (filter.UseAF && !InRange(filter.AFMin - kAFactorTolerance, aFactor, filter.AFMax + kAFactorTolerance)) {
      qualifies = false;
    }
    const double uFactor = record.UFactor / 1000.0;
    if (filter.UseUF && !InRange(filter.UFMin, uFactor, filter.UFMax)) qualifies = false;
    const std::uint8_t forgettingIndex =
        record.ForgettingIndex != 0 ? record.ForgettingIndex : db.Header().DefaultForgettingIndex;
    if (filter.UseFI && !InRange(filter.FIMin, forgettingIndex, filter.FIMax)) qualifies = false;
    if (filter.UsePost && !InRange(filter.PostMin, record.Postpones, filter.PostMax)) qualifies = false;
    // Type and status serve as bit numbers in the filter's byte sets: with Types equal to 2, a
    // type value of 1 passes because (2 >> 1) & 1 is 1, and a value of 2 does not. Values above 7
    // have no bit in a byte and are refused before the shift is evaluated.
    const unsigned type = record.Type;
    const unsigned status = record.Status;
    // Neutral elements and deleted ones never pass, whatever bits the sets carry.
    if (type == etNeutral || type > 7 || ((filter.Types >> type) & 1) == 0) qualifies = false;
    if (status == esDeleted || status > 7 || ((filter.Statuses >> status) & 1) == 0) qualifies = false;
    return qualifies;
  } catch (const std::exception& e) {
    ReportException("Cannot qualify filtered item", &e);
  } catch (...) {
    ReportException("Cannot qualify filtered item");
  }
  // An element that could not be judged is not taken as passing: a leech test or a
  // filtered browser must not act on an element it knows nothing about.
  return false;
}

// ---- The filter dialog's entries -----------------------------------------------------------------

namespace {

// An empty or unreadable text gives the fallback, not the value the filter held before. With
// commaAllowed, "1,2" is read as 1.2.
double DecimalEntry(const std::string& text, double fallback, bool commaAllowed) {
  std::string t = Trim(text);
  if (commaAllowed) std::replace(t.begin(), t.end(), ',', '.');
  double value = 0;
  if (t.empty() || ReadReal(t, value) != 0) return fallback;
  return value;
}

// The whole-number counterpart of DecimalEntry, with the same rule for empty and unreadable texts.
std::int32_t WholeEntry(const std::string& text, std::int32_t fallback) {
  const std::string t = Trim(text);
  std::int32_t value = 0;
  if (t.empty() || ReadInteger(t, value) != 0) return fallback;
  return value;
}

std::string DateText(TDatabase& db, std::int32_t day) { return FormatDateTime("mmm dd, yyyy", db.DayToDate(day)); }

}  // namespace

bool ReadFilterEntries(TDatabase& db, const TFilterEntries& e, TFilterRecord& f) {
  try {
    f.UsePriority = e.Priority.Checked;
    if (f.UsePriority) {
      f.PriorityMin = DecimalEntry(e.Priority.Min, 0, false);
      f.PriorityMax = DecimalEntry(e.Priority.Max, 100, false);
    }
    f.UseRep = e.Rep.Checked;
    if (f.UseRep) {
      f.RepMin = WholeEntry(e.Rep.Min, 0);
      f.RepMax = WholeEntry(e.Rep.Max, 100);
    }
    f.UseLap = e.Lap.Checked;
    if (f.UseLap) {
      f.LapMin = WholeEntry(e.Lap.Min, 0);
      f.LapMax = WholeEntry(e.Lap.Max, 100);
    }
    f.UseInt = e.Int.Checked;
    if (f.UseInt) {
      f.IntMin = static_cast<std::uint16_t>(WholeEntry(e.Int.Min, 0));
      f.IntMax = static_cast<std::uint16_t>(WholeEntry(e.Int.Max, 10000));
    }
    // Collection days of the dates: the last repetition is compared signed, so a date
    // before the first day stays below it; the next repetition field holds 0..65535.
    f.UseLastRep = e.LastRep.Checked;
    if (f.UseLastRep) {
      // A day outside the signed 16-bit range moves to the nearest end, so a maximum of day 40000
      // becomes 32767, which still admits every last repetition a record can hold.
      f.LastRepMin = std::clamp<std::int32_t>(db.TextToDay(e.LastRep.Min), INT16_MIN, INT16_MAX);
      f.LastRepMax = std::clamp<std::int32_t>(db.TextToDay(e.LastRep.Max), INT16_MIN, INT16_MAX);
    }
    f.UseNextRep = e.NextRep.Checked;
    if (f.UseNextRep) {
      // The clamp has to come before the cast: a date three days before day 0 becomes 0, where a
      // bare cast of -3 would wrap to 65533.
      f.NextRepMin = static_cast<std::uint16_t>(std::clamp<std::int32_t>(db.TextToDay(e.NextRep.Min), 0, 65535));
      f.NextRepMax = static_cast<std::uint16_t>(std::clamp<std::int32_t>(db.TextToDay(e.NextRep.Max), 0, 65535));
    }
    f.UseOrd = e.Ord.Checked;
    if (f.UseOrd) {
      f.OrdMin = DecimalEntry(e.Ord.Min, 0, false);
      f.OrdMax = DecimalEntry(e.Ord.Max, 1000000, false);
    }
    f.UseAF = e.AF.Checked;
    if (f.UseAF) {
      f.AFMin = DecimalEntry(e.AF.Min, 1.2, true);
      f.AFMax = DecimalEntry(e.AF.Max, 10.0, true);
    }
    f.UseUF = e.UF.Checked;
    if (f.UseUF) {
      f.UFMin = DecimalEntry(e.UF.Min, 1.0, true);
      f.UFMax = DecimalEntry(e.UF.Max, 60.0, true);
    }
    f.UseFI = e.FI.Checked;
    if (f.UseFI) {
      f.FIMin = static_cast<std::uint8_t>(WholeEntry(e.FI.Min, 3));
      f.FIMax = static_cast<std::uint8_t>(WholeEntry(e.FI.Max, 20));
    }
    f.UsePost = e.Post.Checked;
    if (f.UsePost) {
      f.PostMin = static_cast<std::uint8_t>(WholeEntry(e.Post.Min, 0));
      f.PostMax = static_cast<std::uint8_t>(WholeEntry(e.Post.Max, 250));
    }
    // Stands outside the checked block, so it also corrects values kept from earlier while the
    // priority criterion is unchecked.
    if (f.PriorityMax > 100) f.PriorityMax = 100;
    if (f.PriorityMin < 0) f.PriorityMin = 0;
    // Both sets are rebuilt from the check boxes alone, so earlier bits are dropped. With no type
    // or no status ticked the set is 0, and ElementQualifies then refuses every element.
    f.Types = static_cast<std::uint8_t>((e.Topic ? kTypeTopic : 0) | (e.Item ? kTypeItem : 0) | (e.Task ? kTypeTask : 0));
    f.Statuses = static_cast<std::uint8_t>((e.Pending ? kStatusPending : 0) | (e.Memorized ? kStatusMemorized : 0) |
                                           (e.Dismissed ? kStatusDismissed : 0));
    return true;
  } catch (const std::exception& e) {
    ReportException("Cannot compute filter data", &e);
  } catch (...) {
    ReportException("Cannot compute filter data");
  }
  return false;
}

TFilterEntries ShowFilterEntries(TDatabase& db, const TFilterRecord& f) {
  TFilterEntries e;
  // Texts are moved in only for a checked criterion; an unchecked one keeps the empty strings of a
  // fresh entry.
  const auto fill = [](TFilterCriterionEntry& entry, bool checked, std::string min, std::string max) {
    entry.Checked = checked;
    if (checked) {
      entry.Min = std::move(min);
      entry.Max = std::move(max);
    }
  };
  fill(e.Priority, f.UsePriority, FormatFloat("0.######", f.PriorityMin), FormatFloat("0.######", f.PriorityMax));
  fill(e.Rep, f.UseRep, IntToStr(f.RepMin), IntToStr(f.RepMax));
  fill(e.Lap, f.UseLap, IntToStr(f.LapMin), IntToStr(f.LapMax));
  fill(e.Int, f.UseInt, IntToStr(f.IntMin), IntToStr(f.IntMax));
  // Arguments are evaluated before fill looks at the flag, so the date conversion is guarded here
  // to skip days of a criterion that is switched off.
  fill(e.LastRep, f.UseLastRep, f.UseLastRep ? DateText(db, f.LastRepMin) : "",
       f.UseLastRep ? DateText(db, f.LastRepMax) : "");
  fill(e.NextRep, f.UseNextRep, f.UseNextRep ? DateText(db, f.NextRepMin) : "",
       f.UseNextRep ? DateText(db, f.NextRepMax) : "");
  // Shown texts can be coarser than the stored values: an A-Factor bound of 1.234 appears as 1.23,
  // and reading the entries back then stores 1.23. The same holds for ordinals with a fraction.
  fill(e.Ord, f.UseOrd, FormatFloat("0", f.OrdMin), FormatFloat("0", f.OrdMax));
  fill(e.AF, f.UseAF, FormatFloat("0.00", f.AFMin), FormatFloat("0.00", f.AFMax));
  fill(e.UF, f.UseUF, FormatFloat("0.00", f.UFMin), FormatFloat("0.00", f.UFMax));
  fill(e.FI, f.UseFI, IntToStr(f.FIMin), IntToStr(f.FIMax));
  fill(e.Post, f.UsePost, IntToStr(f.PostMin), IntToStr(f.PostMax));
  e.Topic = (f.Types & kTypeTopic) != 0;
  e.Item = (f.Types & kTypeItem) != 0;
  e.Task = (f.Types & kTypeTask) != 0;
  e.Pending = (f.Statuses & kStatusPending) != 0;
  e.Memorized = (f.Statuses & kStatusMemorized) != 0;
  e.Dismissed = (f.Statuses & kStatusDismissed) != 0;
  return e;
}

// ---- filter.ini ------------------------------------------------------------------------------------------

std::string FilterFilePath(const TDatabase& db) { return db.CollectionFile("filter.ini"); }

// Lists every section, so "Last used" and "Leech" appear among the names once they have been
// saved.
std::vector<std::string> FilterNames(const std::string& iniPath) { return TIniFile(iniPath).ReadSections(); }

// The key names must stay identical to those in ReadFilter. A key renamed on one side counts as
// missing on the other and leaves its field unchanged without any report.
bool SaveFilter(const std::string& iniPath, const std::string& name, const TFilterRecord& f) {
  try {
    TIniFile ini(iniPath);
    const std::string& s = name;
    // Groups the writes up to EndUpdate, whose result decides whether the save succeeded.
    ini.BeginUpdate();
    ini.WriteFloat(s, "PriorityMax", f.PriorityMax);
    ini.WriteFloat(s, "PriorityMin", f.PriorityMin);
    ini.WriteInteger(s, "RepMax", f.RepMax);
    ini.WriteInteger(s, "RepMin", f.RepMin);
    ini.WriteInteger(s, "LapMax", f.LapMax);
    ini.WriteInteger(s, "LapMin", f.LapMin);
    ini.WriteInteger(s, "LastRepMax", f.LastRepMax);
    ini.WriteInteger(s, "LastRepMin", f.LastRepMin);
    ini.WriteInteger(s, "NextRepMax", f.NextRepMax);
    ini.WriteInteger(s, "NextRepMin", f.NextRepMin);
    ini.WriteInteger(s, "IntMax", f.IntMax);
    ini.WriteInteger(s, "IntMin", f.IntMin);
    // Ordinals are stored as whole numbers, so a fraction in a bound is lost on saving. Whole can
    // return 64-bit values, which are written as text.
    ini.WriteString(s, "OrdMin", IntToStr(Whole(f.OrdMin)));
    ini.WriteString(s, "OrdMax", IntToStr(Whole(f.OrdMax)));
    // Factors are stored in thousandths, as ReadThousandthsKey expects: 1.2 is written as 1200,
    // and anything finer than three decimals is rounded away.
    ini.WriteString(s, "AFMax", IntToStr(Whole(f.AFMax * 1000)));
    ini.WriteString(s, "AFMin", IntToStr(Whole(f.AFMin * 1000)));
    ini.WriteString(s, "UFMax", IntToStr(Whole(f.UFMax * 1000)));
    ini.WriteString(s, "UFMin", IntToStr(Whole(f.UFMin * 1000)));
    ini.WriteInteger(s, "FIMax", f.FIMax);
    ini.WriteInteger(s, "FIMin", f.FIMin);
    ini.WriteInteger(s, "PostMax", f.PostMax);
    ini.WriteInteger(s, "PostMin", f.PostMin);
    ini.WriteInteger(s, "Types", f.Types);
    ini.WriteInteger(s, "Statuses", f.Statuses);
    ini.WriteBool(s, "UsePriority", f.UsePriority);
    ini.WriteBool(s, "UseRep", f.UseRep);
    ini.WriteBool(s, "UseLap", f.UseLap);
    ini.WriteBool(s, "UseInt", f.UseInt);
    ini.WriteBool(s, "UseLastRep", f.UseLastRep);
    ini.WriteBool(s, "UseNextRep", f.UseNextRep);
    ini.WriteBool(s, "UseAF", f.UseAF);
    ini.WriteBool(s, "UseUF", f.UseUF);
    ini.WriteBool(s, "UseFI", f.UseFI);
    ini.WriteBool(s, "UsePost", f.UsePost);
    ini.WriteBool(s, "UseOrd", f.UseOrd);
    // A failed write is turned into an exception so that it takes the same reporting path as other
    // errors and the caller gets false.
    if (!ini.EndUpdate()) throw std::runtime_error(ini.LastError());
    return true;
  } catch (const std::exception& e) {
    ReportException("Cannot save filter data as " + Quoted(name), &e);
  } catch (...) {
    ReportException("Cannot save filter data as " + Quoted(name));
  }
  return false;
}

// Overwrites the given record in place, so the caller must pass one that already holds usable
// values; these remain wherever the section has no key.
bool ReadFilter(const std::string& iniPath, const std::string& name, TFilterRecord& f) {
  try {
    TIniFile ini(iniPath);
    const std::string& s = name;
    f.PriorityMax = ini.ReadFloat(s, "PriorityMax", f.PriorityMax);
    f.PriorityMin = ini.ReadFloat(s, "PriorityMin", f.PriorityMin);
    ReadInt32Key(ini, s, "RepMax", f.RepMax);
    ReadInt32Key(ini, s, "RepMin", f.RepMin);
    ReadInt32Key(ini, s, "LapMax", f.LapMax);
    ReadInt32Key(ini, s, "LapMin", f.LapMin);
    ReadInt32Key(ini, s, "LastRepMax", f.LastRepMax);
    ReadInt32Key(ini, s, "LastRepMin", f.LastRepMin);
    // The limits repeat the widths of the fields: 16 bits for next repetition and interval, 8 bits
    // for the byte fields further down. They must change together with the record's types.
    ReadBoundedKey(ini, s, "NextRepMax", f.NextRepMax, 0, 65535);
    ReadBoundedKey(ini, s, "NextRepMin", f.NextRepMin, 0, 65535);
    ReadBoundedKey(ini, s, "IntMax", f.IntMax, 0, 65535);
    ReadBoundedKey(ini, s, "IntMin", f.IntMin, 0, 65535);
    ReadWholeFloatKey(ini, s, "OrdMax", f.OrdMax);
    ReadWholeFloatKey(ini, s, "OrdMin", f.OrdMin);
    ReadThousandthsKey(ini, s, "AFMax", f.AFMax);
    ReadThousandthsKey(ini, s, "AFMin", f.AFMin);
    ReadThousandthsKey(ini, s, "UFMax", f.UFMax);
    ReadThousandthsKey(ini, s, "UFMin", f.UFMin);
    ReadBoundedKey(ini, s, "FIMax", f.FIMax, 0, 255);
    ReadBoundedKey(ini, s, "FIMin", f.FIMin, 0, 255);
    ReadBoundedKey(ini, s, "PostMax", f.PostMax, 0, 255);
    ReadBoundedKey(ini, s, "PostMin", f.PostMin, 0, 255);
    // Any byte is accepted, including bits with no named type or status. The explicit checks for
    // neutral and deleted elements in ElementQualifies hold regardless.
    ReadBoundedKey(ini, s, "Types", f.Types, 0, 255);
    ReadBoundedKey(ini, s, "Statuses", f.Statuses, 0, 255);
    // The flags are read after all numbers, so an out-of-range number leaves them as they were
    // even though some ranges have already been replaced.
    f.UsePriority = ini.ReadBool(s, "UsePriority", f.UsePriority);
    f.UseRep = ini.ReadBool(s, "UseRep", f.UseRep);
    f.UseLap = ini.ReadBool(s, "UseLap", f.UseLap);
    f.UseInt = ini.ReadBool(s, "UseInt", f.UseInt);
    f.UseLastRep = ini.ReadBool(s, "UseLastRep", f.UseLastRep);
    f.UseNextRep = ini.ReadBool(s, "UseNextRep", f.UseNextRep);
    f.UseAF = ini.ReadBool(s, "UseAF", f.UseAF);
    f.UseUF = ini.ReadBool(s, "UseUF", f.UseUF);
    f.UseFI = ini.ReadBool(s, "UseFI", f.UseFI);
    f.UseOrd = ini.ReadBool(s, "UseOrd", f.UseOrd);
    f.UsePost = ini.ReadBool(s, "UsePost", f.UsePost);
    return true;
  } catch (const std::exception& e) {
    ReportException("Cannot read filter from " + Quoted(name), &e);
  } catch (...) {
    ReportException("Cannot read filter from " + Quoted(name));
  }
  return false;
}

// Changes the file only; a live filter that was loaded from this section stays in force.
bool DeleteFilter(const std::string& iniPath, const std::string& name) { return TIniFile(iniPath).EraseSection(name); }

void AcceptFilter(const std::string& iniPath, std::uint8_t mode, const std::string& chosenName,
                  const TFilterRecord& filter) {
  // Returns before both the saving and the assignment, so the live filter stays as it was too.
  if (AccessMode() == amRead) return;
  // Leech mode ignores the chosen name.
  const std::string name = mode == 1 ? kLeechFilterName : (chosenName.empty() ? kLastUsedFilter : chosenName);
  // The result is not tested: SaveFilter reports its own failure, and the filter still becomes the
  // live one below.
  SaveFilter(iniPath, name, filter);
  // A name such as "Old items" thus leaves two equal sections, while "Last used" itself is not
  // written twice.
  if (!SameText(name, kLastUsedFilter)) SaveFilter(iniPath, kLastUsedFilter, filter);
  (mode == 1 ? LeechFilter() : CurrentFilter()) = filter;
}

// Works on a copy, so a dialog that is cancelled leaves the live filter alone.
TFilterRecord FilterForDialog(const std::string& iniPath, std::uint8_t mode) {
  TFilterRecord filter = mode == 1 ? LeechFilter() : CurrentFilter();
  // The result is not needed: without a saved section the copy keeps the live values, and after a
  // bad value it keeps what was read up to that point.
  ReadFilter(iniPath, mode == 1 ? kLeechFilterName : kLastUsedFilter, filter);
  return filter;
}

}  // namespace qv
