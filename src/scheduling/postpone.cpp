/*
 * Lengthens the intervals of outstanding elements and keeps the settings that steer this in
 * postpone.ini, by branch and by name. ExecutePostpone and AutoPostpone collect a queue and pass
 * it to RunPostpone, which makes one pass over it and, when postponing by priority, a second if
 * too many elements remain. For each element taken, ComputePostpone works out the increase after
 * AdjustPostponeData has applied the settings of the branches around it. The passes share two
 * pieces of state: the list of branch settings, refilled for each run, and the statistics, which
 * are reset at its start and also decide when a run by priority stops.
 */
#include "scheduling/postpone.h"

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_map>
#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "collection/collection_days.h"
#include "collection/collection_options.h"
#include "collection/commits.h"
#include "collection/database.h"
#include "collection/distributions.h"
#include "collection/outstanding_batch.h"
#include "foundation/access_mode.h"
#include "foundation/clock.h"
#include "foundation/cp1252.h"
#include "foundation/file_ops.h"
#include "foundation/parallel_parts.h"
#include "foundation/progress_box.h"
#include "foundation/queue.h"
#include "foundation/real48.h"
#include "foundation/reporting.h"
#include "foundation/store_journal.h"
#include "foundation/strings.h"
#include "platform/ini_file.h"
#include "scheduling/item_repetition.h"
#include "scheduling/outstanding_sort.h"
#include "scheduling/priority_queue.h"

namespace qv {

namespace {

const char* const kDefList = "Def";

// Titles go into postpone.ini as UTF-8, every letter kept (the settings names stay in
// the code page, which is all they may hold).
std::string BranchTitle(TDatabase& db, std::int32_t branch) {
  const std::string title = WideToUtf8(db.GetTitleText(branch));
  return branch == 1 ? "Global scope: " + title : title;
}

// Branch 12 with the name "Default" gives "#12: Default", while the section listing that branch's
// names is "12 Settings". The leading "#" keeps the two kinds of section apart.
std::string SettingsSection(std::int32_t branch, const std::string& name) {
  return "#" + std::to_string(branch) + ": " + name;
}

std::string NamesSection(std::int32_t branch) { return std::to_string(branch) + " Settings"; }

TStringList SortedList() {
  TStringList list;
  list.SetSorted(true);
  return list;
}

// Reads one integer key into a field; a value the field cannot hold ends the reading.
class TSettingsReader {
 public:
  TSettingsReader(TIniFile& ini, std::string section) : ini_(ini), section_(std::move(section)) {}
  template <typename T>
  void Integer(const char* key, T& field, std::int64_t max) {
    // The field's present value is passed as the default, so a missing key leaves it as it was.
    // The range check comes before the cast because a narrowing cast would silently change a value
    // too large for the field.
    const int value = ini_.ReadInteger(section_, key, static_cast<int>(field));
    if (value < 0 || value > max) throw std::out_of_range(key);
    field = static_cast<T>(value);
  }
  void Bool(const char* key, bool& field) { field = ini_.ReadBool(section_, key, field); }
  void Float(const char* key, double& field) { field = ini_.ReadFloat(section_, key, field); }

 private:
  TIniFile& ini_;
  std::string section_;
};

}  // namespace

// Returns a reference to one shared object, not a copy. AutoPostpone loads the settings of branch
// 1 into it, and from then on RestorePostponeDefaults starts from those values.
TPostponeData& PostponeDefaults() {
  static TPostponeData defaults;
  return defaults;
}

// Resets the parameters but carries over the five fields that say what the run covers and how it
// goes about it. The defaults are copied to a local first, so the call also works when `data` is
// the defaults object itself.
void RestorePostponeDefaults(TPostponeData& data) {
  TPostponeData d = PostponeDefaults();
  d.BranchElement = data.BranchElement;
  d.ScopeKind = data.ScopeKind;
  d.ByPriority = data.ByPriority;
  d.ScopeFile = data.ScopeFile;
  d.Dilute = data.Dilute;
  data = d;
}

std::string PostponeIniPath(const TDatabase& db) { return db.CollectionFile("postpone.ini"); }

// Starts from the defaults, so a key absent from the file falls back to them. "Priority" and
// "Dilute" fall back to the values already in `d`, because RestorePostponeDefaults keeps those
// two.
void LoadPostponeData(TDatabase& db, TPostponeData& d, std::int32_t branch, const std::string& name) {
  RestorePostponeDefaults(d);
  d.BranchElement = branch;
  TIniFile ini(PostponeIniPath(db));
  TSettingsReader read(ini, SettingsSection(branch, name));
  try {
    read.Bool("Priority", d.ByPriority);
    read.Integer("Priority limit", d.PriorityLimit, 65535);
    read.Integer("Item delay", d.ItemDelay, 65535);
    read.Integer("Topic delay", d.TopicDelay, 65535);
    read.Integer("Item max interval", d.ItemMaxInterval, 65535);
    read.Integer("Topic max interval", d.TopicMaxInterval, 65535);
    read.Integer("Item min interval", d.ItemMinInterval, 65535);
    read.Integer("Topic min interval", d.TopicMinInterval, 65535);
    read.Bool("Skip items", d.SkipItems);
    read.Bool("Skip topics", d.SkipTopics);
    read.Integer("Item skip interval", d.ItemSkipInterval, 0x7fffffff);
    read.Integer("Topic skip interval", d.TopicSkipInterval, 0x7fffffff);
    read.Integer("Item skip FI", d.ItemSkipFI, 255);
    // The file holds this factor in thousandths, so 1010 becomes 1.01. A missing key gives 1.01
    // whatever the defaults say.
    std::int32_t af = 1010;
    read.Integer("Topic skip AF", af, 0x7fffffff);
    d.TopicSkipAF = af / 1000.0;
    read.Integer("Item skip postpone", d.ItemSkipPostpone, 255);
    read.Integer("Topic skip postpone", d.TopicSkipPostpone, 255);
    read.Float("Item priority", d.ItemPriority);
    read.Float("Topic priority", d.TopicPriority);
    read.Bool("Dilute", d.Dilute);
    read.Bool("Item modify by FI", d.ItemModifyByFI);
    read.Bool("Topic modify by AF", d.TopicModifyByAF);
    // Read outside the range check: just the low byte is kept, so 259 becomes 3 and no error is
    // raised. AdjustPostponeData ignores values above 3.
    d.SubBranchUse = static_cast<std::uint8_t>(ini.ReadInteger(SettingsSection(branch, name), "Sub-branch use",
                                                               d.SubBranchUse) &
                                               0xff);
  } catch (const std::out_of_range&) {
    // Keys read before the bad one keep their loaded values and those after it stay at the
    // defaults. The exception stops here, so the caller goes on with this mixture.
    ReportError("Error loading postpone settings from postpone.ini");
  }
}

void SavePostponeData(TDatabase& db, const TPostponeData& d, const std::string& name) {
  const std::int32_t n = d.BranchElement;
  const std::string title = BranchTitle(db, n);
  TIniFile ini(PostponeIniPath(db));
  // The changes between here and EndUpdate form one update of the file, whose success is tested
  // once at the end.
  ini.BeginUpdate();
  TStringList branches = SortedList();
  ReadIniList(ini, "Branches", kDefList, branches);
  // The old entry goes first, since its title may have changed; otherwise the branch could stand
  // in the list twice.
  RemoveBranchFromList(branches, n);
  char number[16];
  // Zero padding makes the sorted text follow the numbers: "0000012" comes before "0000100",
  // whereas "12" would come after "100".
  std::snprintf(number, sizeof number, "%07d", static_cast<int>(n));
  branches.Add(std::string(number) + " (" + WideToUtf8(db.GetTitleText(n)) + ")");
  WriteIniList(ini, "Branches", kDefList, true, branches);

  TStringList names = SortedList();
  ReadIniList(ini, NamesSection(n), kDefList, names);
  names.Add(name);
  WriteIniList(ini, NamesSection(n), kDefList, true, names);
  ini.WriteString(NamesSection(n), "Branch", title);

  const std::string s = SettingsSection(n, name);
  ini.WriteString(s, "Branch", title);
  ini.WriteBool(s, "Priority", d.ByPriority);
  ini.WriteInteger(s, "Priority limit", d.PriorityLimit);
  ini.WriteInteger(s, "Item delay", d.ItemDelay);
  ini.WriteInteger(s, "Topic delay", d.TopicDelay);
  ini.WriteInteger(s, "Item max interval", d.ItemMaxInterval);
  ini.WriteInteger(s, "Topic max interval", d.TopicMaxInterval);
  ini.WriteInteger(s, "Item min interval", d.ItemMinInterval);
  ini.WriteInteger(s, "Topic min interval", d.TopicMinInterval);
  ini.WriteBool(s, "Skip items", d.SkipItems);
  ini.WriteBool(s, "Skip topics", d.SkipTopics);
  ini.WriteInteger(s, "Item skip interval", d.ItemSkipInterval);
  ini.WriteInteger(s, "Topic skip interval", d.TopicSkipInterval);
  ini.WriteInteger(s, "Item skip FI", d.ItemSkipFI);
  // Rounded rather than cut off, because a product such as 1.01 x 1000 can fall a hair below the
  // whole number in floating point, and truncation would then lose a thousandth on each save and
  // load.
  ini.WriteInteger(s, "Topic skip AF", static_cast<int>(RoundHalfEven(d.TopicSkipAF * 1000)));
  ini.WriteInteger(s, "Item skip postpone", d.ItemSkipPostpone);
  ini.WriteInteger(s, "Topic skip postpone", d.TopicSkipPostpone);
  ini.WriteFloat(s, "Item priority", d.ItemPriority);
  ini.WriteFloat(s, "Topic priority", d.TopicPriority);
  ini.WriteBool(s, "Dilute", d.Dilute);
  ini.WriteBool(s, "Item modify by FI", d.ItemModifyByFI);
  ini.WriteBool(s, "Topic modify by AF", d.TopicModifyByAF);
  ini.WriteInteger(s, "Sub-branch use", d.SubBranchUse);
  if (!ini.EndUpdate()) ReportError("Cannot write " + ini.FileName() + "\r\n" + ini.LastError());
}

// Removes one named group of settings. When the branch's last name goes, its names section and its
// entry in "Branches" go too, so LoadBranchPostponeData no longer comes across the branch.
void DeletePostponeSettings(TDatabase& db, std::int32_t branch, const std::string& name) {
  TIniFile ini(PostponeIniPath(db));
  ini.BeginUpdate();
  ini.EraseSection(SettingsSection(branch, name));
  TStringList names = SortedList();
  ReadIniList(ini, NamesSection(branch), kDefList, names);
  if (const int i = names.IndexOf(name); i >= 0) names.Delete(i);
  if (names.Count() == 0) {
    ini.EraseSection(NamesSection(branch));
    TStringList branches = SortedList();
    ReadIniList(ini, "Branches", kDefList, branches);
    RemoveBranchFromList(branches, branch);
    WriteIniList(ini, "Branches", kDefList, true, branches);
  } else {
    WriteIniList(ini, NamesSection(branch), kDefList, true, names);
  }
  if (!ini.EndUpdate()) ReportError("Cannot write " + ini.FileName() + "\r\n" + ini.LastError());
}

void LoadPostponeBranchList(TDatabase& db, TStringList& list) {
  list.SetSorted(true);
  TIniFile ini(PostponeIniPath(db));
  ReadIniList(ini, "Branches", kDefList, list);
}

std::vector<std::string> PostponeSettingsNames(TDatabase& db, std::int32_t branch) {
  TIniFile ini(PostponeIniPath(db));
  TStringList names;
  ReadIniList(ini, NamesSection(branch), kDefList, names);
  return names.Lines();
}

// Deletes each entry that names the branch, duplicates included. Going backwards keeps the indexes
// of the entries still to be looked at unchanged by a deletion.
void RemoveBranchFromList(TStringList& list, std::int32_t branch) {
  for (int i = list.Count() - 1; i >= 0; --i) {
    std::string rest = list[i];
    // An entry such as "0000012 (Title)" is matched by its first word, read as the number 12, so
    // the padding does not matter. The second test covers an entry that is nothing but a number.
    const std::string first = ExtractToken(rest, ' ');
    const auto number = WholeNumberOf(first);
    const auto whole = WholeNumberOf(list[i]);
    if ((number && *number == branch) || (whole && *whole == branch)) list.Delete(i);
  }
}

// ---- Branch settings during a run ------------------------------------------------------------

std::vector<TPostponeData>& BranchPostponeList() {
  // Filled by LoadBranchPostponeData at the start of a run and then read by AdjustPostponeData for
  // each element, which spares reading postpone.ini again every time.
  static std::vector<TPostponeData> list;
  return list;
}

// Keeps the order of the sorted "Branches" list. This matters later: where several settings apply
// to an element in mode 0, AdjustPostponeData lets the later entry overwrite the earlier.
void LoadBranchPostponeData(TDatabase& db, std::int32_t branch) {
  std::vector<TPostponeData>& list = BranchPostponeList();
  list.clear();
  TStringList branches;
  LoadPostponeBranchList(db, branches);
  for (const std::string& entry : branches.Lines()) {
    std::string rest = entry;
    const auto number = WholeNumberOf(ExtractToken(rest, ' '));
    if (!number) {
      // A damaged entry is reported and passed over, and the remaining branches are still loaded.
      ReportError("Error in postpone.ini\r\nDefinition: " + entry);
      continue;
    }
    const std::int32_t b = *number;
    // Settings are kept for the run's own branch and for those below or above it. Branches
    // elsewhere in the tree are dropped here.
    if (b != branch && !db.IsDescendant(b, branch) && !db.IsDescendant(branch, b)) continue;
    TPostponeData d;
    // Just the settings saved under the name "Default" take part in a run; other names of the same
    // branch are not consulted.
    LoadPostponeData(db, d, b, "Default");
    list.push_back(d);
  }
}

// Without `all`, the scope, the simulation flag and the sub-branch mode of `t` stay, so
// AdjustPostponeData can take over another branch's limits without changing what kind of run this
// is. BranchElement and PriorityPass are not copied in either case.
void CopyPostponeParameters(const TPostponeData& s, TPostponeData& t, bool all) {
  t.PriorityLimit = s.PriorityLimit;
  t.ItemDelay = s.ItemDelay;
  t.TopicDelay = s.TopicDelay;
  t.ItemMaxInterval = s.ItemMaxInterval;
  t.TopicMaxInterval = s.TopicMaxInterval;
  t.ItemMinInterval = s.ItemMinInterval;
  t.TopicMinInterval = s.TopicMinInterval;
  t.SkipItems = s.SkipItems;
  t.SkipTopics = s.SkipTopics;
  t.ItemSkipInterval = s.ItemSkipInterval;
  t.TopicSkipInterval = s.TopicSkipInterval;
  t.ItemSkipFI = s.ItemSkipFI;
  t.TopicSkipAF = s.TopicSkipAF;
  t.ItemSkipPostpone = s.ItemSkipPostpone;
  t.TopicSkipPostpone = s.TopicSkipPostpone;
  t.ItemPriority = s.ItemPriority;
  t.TopicPriority = s.TopicPriority;
  t.ItemModifyByFI = s.ItemModifyByFI;
  t.TopicModifyByAF = s.TopicModifyByAF;
  if (!all) return;
  t.ScopeKind = s.ScopeKind;
  t.ByPriority = s.ByPriority;
  t.ScopeFile = s.ScopeFile;
  t.Dilute = s.Dilute;
  t.SimulateOnly = s.SimulateOnly;
  t.SubBranchUse = s.SubBranchUse;
}

// Narrows or widens `t` by the settings of `s`. The conservative merge favours postponing less and
// the other favours postponing more; calling it for several branches in turn accumulates the
// strictest or the loosest value of each merged field.
void MergePostponeData(TPostponeData& t, const TPostponeData& s, bool conservative) {
  if (t.BranchElement == s.BranchElement) return;
  // For fields where a smaller value means less postponing: delays of 20 and 10 give 10 when
  // conservative and 20 otherwise.
  auto less = [conservative](auto& field, auto value) {
    field = conservative ? std::min(field, value) : std::max(field, value);
  };
  // The reverse direction, for the two thresholds that skip elements lying below them: a higher
  // threshold skips more, so the conservative choice is the maximum.
  auto more = [conservative](auto& field, auto value) {
    field = conservative ? std::max(field, value) : std::min(field, value);
  };
  less(t.ItemDelay, s.ItemDelay);
  less(t.TopicDelay, s.TopicDelay);
  less(t.ItemMaxInterval, s.ItemMaxInterval);
  less(t.TopicMaxInterval, s.TopicMaxInterval);
  less(t.ItemMinInterval, s.ItemMinInterval);
  less(t.TopicMinInterval, s.TopicMinInterval);
  less(t.ItemSkipInterval, s.ItemSkipInterval);
  less(t.TopicSkipInterval, s.TopicSkipInterval);
  less(t.ItemSkipPostpone, s.ItemSkipPostpone);
  less(t.TopicSkipPostpone, s.TopicSkipPostpone);
  less(t.ItemPriority, s.ItemPriority);
  less(t.TopicPriority, s.TopicPriority);
  more(t.ItemSkipFI, s.ItemSkipFI);
  more(t.TopicSkipAF, s.TopicSkipAF);
  // The conservative merge skips a type if either side does; the other skips it if both do.
  if (conservative) {
    if (s.SkipItems) t.SkipItems = true;
    if (s.SkipTopics) t.SkipTopics = true;
  } else {
    if (!s.SkipItems) t.SkipItems = false;
    if (!s.SkipTopics) t.SkipTopics = false;
  }
}

// Changes `w` in place, so the caller must hand in a copy made for this one element. Otherwise one
// element's branch settings would carry over to the next.
void AdjustPostponeData(TDatabase& db, std::int32_t element, TPostponeData& w) {
  // Mode 1 uses the run's own settings everywhere, and RunPostpone does not load the branch list
  // for it.
  if (w.SubBranchUse == 1) return;
  try {
    for (const TPostponeData& s : BranchPostponeList()) {
      if (element != s.BranchElement && !db.IsDescendant(element, s.BranchElement)) continue;
      switch (w.SubBranchUse) {
        // Mode 0 replaces the parameters by those of a branch lying below the run's branch.
        // Branches above it are passed over here, though modes 2 and 3 merge them as well.
        case 0:
          if (s.BranchElement != w.BranchElement && db.IsDescendant(s.BranchElement, w.BranchElement))
            CopyPostponeParameters(s, w, false);
          break;
        case 2: MergePostponeData(w, s, true); break;
        case 3: MergePostponeData(w, s, false); break;
        default: break;
      }
    }
  } catch (...) {
    ReportError("Error adjusting postpone data");
  }
}

// ---- Runs ------------------------------------------------------------------------------------

TPostponeStatistics& PostponeStatistics() {
  static TPostponeStatistics statistics;
  return statistics;
}

void ResetPostponeStatistics(TDatabase& db) {
  TPostponeStatistics& s = PostponeStatistics();
  s = TPostponeStatistics{};
  // The burdens are noted before any element changes, so that the report can give the difference
  // made by the run.
  s.itemBurdenAtStart = Real48ToDouble(db.Header().ItemBurden);
  s.topicBurdenAtStart = Real48ToDouble(db.Header().TopicBurden);
}

std::string PostponeStatisticsReport(TDatabase& db, bool simulated) {
  const TPostponeStatistics& s = PostponeStatistics();
  std::string text = (simulated ? "Elements to postpone: " : "Elements postponed: ") + std::to_string(s.postponed) + "\r\n";
  if (s.postponed > 0) {
    // The enclosing test for a positive count also guards these divisions. Three elements delayed
    // by 10 days in total give 3.3 days.
    text += "Average delay interval: " + FormatFloat("0.#", static_cast<double>(s.totalIncrease) / s.postponed) +
            " days\r\n";
    // Each element adds its factor minus 1, so factors of 1.2 and 1.4 average to a delay of 30
    // percent.
    text += "Average delay: " + FormatFloat("#0.#", s.delaySum / s.postponed * 100) + "%\r\n";
    if (!simulated) {
      text += "Item burden change: " +
              FormatFloat("0.####", Real48ToDouble(db.Header().ItemBurden) - s.itemBurdenAtStart) + " it./day\r\n";
      text += "Topic burden change: " +
              FormatFloat("0.####", Real48ToDouble(db.Header().TopicBurden) - s.topicBurdenAtStart) + " el./day\r\n";
    }
  }
  if (s.itemsSkipped > 0) text += "Items skipped: " + std::to_string(s.itemsSkipped) + "\r\n";
  if (s.topicsSkipped > 0) text += "Topics skipped: " + std::to_string(s.topicsSkipped) + "\r\n";
  if (s.maxIntervalQualified != 0) text += "Max interval qualified: " + std::to_string(s.maxIntervalQualified) + "\r\n";
  if (s.maxIntervalFound != 0) text += "Max interval found: " + std::to_string(s.maxIntervalFound) + "\r\n";
  return text;
}

void ReportPostponeStatistics(TDatabase& db, bool simulated) {
  ReportWarning(PostponeStatisticsReport(db, simulated));
  // Counts from a simulation are cleared once shown, while those of a real run stay until the next
  // reset.
  if (simulated) ResetPostponeStatistics(db);
}

namespace {

std::int32_t Days16(double value) {
  const std::int64_t v = RoundHalfEven(value);
  if (v < 0 || v > 65535) throw std::range_error("Interval out of range");
  return static_cast<std::int32_t>(v);
}

}  // namespace

// Scales between the minimum and maximum interval by `p` in percent. With limits of 10 and 110 and
// `p` at 25 the increase is 10 + 25 = 35 days. Any type other than an item uses the topic limits.
std::int32_t PriorityIntervalIncrease(std::uint8_t type, const TPostponeData& d, double p) {
  const bool item = type == etItem;
  const double low = item ? d.ItemMinInterval : d.TopicMinInterval;
  const double high = item ? d.ItemMaxInterval : d.TopicMaxInterval;
  return static_cast<std::int32_t>(low + RoundHalfEven((high - low) * p / 100));
}

// Works out the new interval without writing it. False means the settings skip the element,
// whereas unusable data throws. `w` may come back altered by the branch settings, and the
// statistics of skipped elements and of the longest interval are updated here.
bool ComputePostpone(TDatabase& db, std::int32_t n, TPostponeData& w, double& factor, std::int32_t& increase,
                     std::int32_t& current) {
  TItemInfo r{};
  if (!db.ReadElementData(n, r)) throw std::runtime_error("Cannot read the element record");
  const double p = GetPriority(n);
  const std::int32_t d = db.Today() - r.LastRepetition;
  if (d < 0) throw std::runtime_error("Last repetition after today");
  TPostponeStatistics& s = PostponeStatistics();
  // The priority pass leaves out the skip rules, the branch settings and the dispersion, since its
  // task is to bring the remaining count down to the limit. For an element last repeated 20 days
  // ago, an increase of 10 gives a factor of 30 / 20 = 1.5.
  if (w.PriorityPass) {
    // With no days elapsed the factor below would divide by zero.
    if (d == 0) throw std::domain_error("Element repeated today");
    increase = Days16(PriorityIntervalIncrease(r.Type, w, p));
    current = d;
    factor = static_cast<double>(d + increase) / d;
    return true;
  }
  // An overdue element counts its real waiting time: 30 days elapsed on an interval of 12 gives
  // 30, and 5 days elapsed gives 12. The floor of 1 keeps the division at the end valid.
  std::int32_t c = std::max<std::int32_t>({d, r.Interval, 1});
  current = c;
  // A forgetting index of 0 in the record stands for the collection's default.
  const std::uint8_t fi = r.ForgettingIndex != 0 ? r.ForgettingIndex : db.Header().DefaultForgettingIndex;
  // Must come before the limits below are read, as it may replace them with those of a branch.
  AdjustPostponeData(db, n, w);
  s.maxIntervalFound = static_cast<std::uint16_t>(std::max<std::int32_t>(s.maxIntervalFound, std::min(c, 65535)));
  const bool item = r.Type == etItem;
  factor = 1;
  if (item) {
    // An element of a type switched off altogether leaves without being counted; the skip counters
    // cover those held back by the limits that follow.
    if (w.SkipItems) return false;
    if (c >= w.ItemSkipInterval || fi < w.ItemSkipFI || r.Postpones >= w.ItemSkipPostpone) {
      ++s.itemsSkipped;
      return false;
    }
    factor = 1 + w.ItemDelay / 100.0;
  } else if (r.Type == etTopic || r.Type == etTask) {
    if (w.SkipTopics) return false;
    // The record keeps the A-factor in thousandths, so 1200 is compared as 1.2.
    if (c >= w.TopicSkipInterval || r.AFactor / 1000.0 <= w.TopicSkipAF || r.Postpones >= w.TopicSkipPostpone) {
      ++s.topicsSkipped;
      return false;
    }
    factor = 1 + w.TopicDelay / 100.0;
  }
  // A neutral element is delayed as a topic would be.
  if (!item && r.Type != etTopic && r.Type != etTask) factor = 1 + w.TopicDelay / 100.0;
  // A current interval of 100 days with a delay of 20 percent gives 120 - 100 = 20 days.
  std::int32_t inc = Days16(c * factor) - c;
  // The priority scales the increase by twice its square root: 20 days stay 20 at `p` = 25, become
  // 40 at 100 and fall to 0 at 0, where the floor makes them 1.
  inc = std::max<std::int32_t>(1, Days16(std::sqrt(p / 100) * 2 * std::max(inc, 0)));
  const std::int32_t maxI = item ? w.ItemMaxInterval : w.TopicMaxInterval;
  const std::int32_t minI = item ? w.ItemMinInterval : w.TopicMinInterval;
  inc = std::min(inc, maxI);
  // Applied after the maximum, so the minimum wins if the two limits cross.
  inc = std::max(inc, minI);
  if (inc > 200) ReportWarning("Interval increase > 200 days\r\n" + db.DescribeElement(n));
  // Dispersion follows the limits, which therefore do not bound its result. A simulation leaves it
  // out and works with the plain increase.
  if (!w.SimulateOnly) inc = std::max<std::int32_t>(1, Days16(DisperseInterval(inc, inc / 2.0)));
  increase = inc;
  const std::int32_t newInterval = Days16(static_cast<double>(c) + inc);
  // Computed again from whole days, so that the factor matches the rounded interval: 100 days plus
  // 20 gives 1.2.
  factor = static_cast<double>(newInterval) / c;
  return true;
}

namespace {

void PostponeOne(TDatabase& db, std::int32_t n, TPostponeData& w, TQueue& postponed) {
  double factor = 1;
  std::int32_t increase = 0, current = 0;
  // A fresh copy for each element takes up the branch adjustments and leaves the run's settings
  // alone.
  TPostponeData working = w;
  if (!ComputePostpone(db, n, working, factor, increase, current)) return;
  TPostponeStatistics& s = PostponeStatistics();
  ++s.postponed;
  s.totalIncrease += increase;
  s.delaySum += factor - 1;
  s.maxIntervalQualified =
      static_cast<std::uint16_t>(std::max<std::int32_t>(s.maxIntervalQualified, std::min(current, 65535)));
  // The element is listed in a simulation too, so the saved subset shows what a real run would
  // take.
  postponed.AddElement(n, true);
  // A failed write throws instead of passing to the next element, so the run is given up as a
  // whole.
  if (!w.SimulateOnly && !db.PostponeElement(n, factor))
    throw std::range_error("Cannot postpone " + db.DescribeElement(n));
}

void PostponeQueue(TDatabase& db, TQueue& queue, TQueue& postponed, TPostponeData& w, TProgressBox& box) {
  TPostponeStatistics& s = PostponeStatistics();
  const int count = queue.Count();
  const TQueue* schedule = db.Schedule();
  const std::int32_t* days = schedule ? schedule->Array().Slots() : nullptr;
  const int scheduled = schedule ? schedule->Count() : 0;
  const std::int32_t today = db.Today();
  const std::int32_t elements = db.GetElementCount();
  // The schedule holds the day of element n at index n - 1, and 0 means that no day is set. The
  // first test keeps elements beyond the schedule's end from being read.
  const auto due = [&](std::int32_t n) { return n <= scheduled && days[n - 1] != 0 && days[n - 1] <= today; };
  // The run's own list, which the run does not change: read in place.
  const std::int32_t* list = queue.Array().Slots();
  // The places in the list of the elements the run looks at: every element of the
  // collection when diluting, else those the schedule has due today. A postponed element
  // is due later, never today, so the ones due are known before the run, found on several
  // threads, in the list's order (an element named twice is looked at twice, and found
  // no longer due the second time).
  const auto looked = [&](std::int32_t n) { return n >= 1 && n <= elements && (w.Dilute || (days && due(n))); };
  const int parts = PartsFor(count, 1 << 20);
  std::vector<std::vector<int>> found(static_cast<std::size_t>(parts));
  RunParts(parts, [&](int part) {
    // The product is formed in 64 bits so that a long list cannot overflow it. Ten entries in
    // three parts give 0..3, 3..6 and 6..10, each part starting where the one before ends, so no
    // entry is lost or taken twice.
    const int from = static_cast<int>(std::int64_t{count} * part / parts);
    const int to = static_cast<int>(std::int64_t{count} * (part + 1) / parts);
    // Each part appends to a vector of its own, so the threads need no lock. Joining the vectors
    // in part order afterwards restores the order of the list.
    std::vector<int>& places = found[static_cast<std::size_t>(part)];
    for (int j = from; j < to; ++j)
      if (looked(list[j])) places.push_back(j + 1);
  });
  std::vector<int> places;
  if (parts == 1) {
    places.swap(found[0]);
  } else {
    std::size_t total = 0;
    for (const std::vector<int>& part : found) total += part.size();
    places.reserve(total);
    for (const std::vector<int>& part : found) places.insert(places.end(), part.begin(), part.end());
  }
  found.clear();
  // The places the pass has gone through: at every 15th it shows its progress (and stops
  // when the user cancelled), at every 200th it repaints the statistics, in the order of
  // the places, up to and with `to`; false once cancelled.
  int passed = 0;
  const auto passTo = [&](int to) {
    for (;;) {
      const int progress = (passed / 15 + 1) * 15;
      // A simulation sets this point past the end of the list, so the repaint is not reached.
      const int repaint = w.SimulateOnly ? count + 1 : (passed / 200 + 1) * 200;
      const int next = std::min(progress, repaint);
      if (next > to) break;
      passed = next;
      if (next == progress) {
        box.ShowDone(next);
        box.ShowCount("Delayed:", s.postponed);
        if (box.Break()) return false;
      }
      if (next == repaint) db.RefreshStatisticsWindow();
    }
    passed = to;
    return true;
  };
  // Ends a run by priority once no more than PriorityLimit elements are left unpostponed: of 100
  // with a limit of 30, it stops after 70. The count covers both passes, so the second goes on
  // from where the first ended.
  const auto prioritiesLeft = [&] { return w.ByPriority && count - s.postponed <= w.PriorityLimit; };
  // The records of the next elements are fetched from memory together, many at a time,
  // before they are done.
  constexpr std::size_t kAhead = 64;
  bool stopped = false;
  for (std::size_t at = 0; at < places.size(); ++at) {
    if (prioritiesLeft()) {
      stopped = true;
      break;
    }
    if (at % kAhead == 0)
      for (std::size_t a = at; a < std::min(places.size(), at + kAhead); ++a) db.PrefetchElement(list[places[a] - 1]);
    const int j = places[at];
    if (!passTo(j)) {
      stopped = true;
      break;
    }
    const std::int32_t n = list[j - 1];
    // Asked again although the place was found due earlier, because the same element may have been
    // postponed in the meantime through an earlier place in the list.
    if (!w.Dilute && !due(n)) continue;
    if (db.IsDeleted(n)) continue;
    if (w.Dilute || db.IsOutstanding(n)) PostponeOne(db, n, w, postponed);
  }
  // The places after the last element looked at.
  if (!stopped && !prioritiesLeft()) passTo(count);
}

// Keeps the element and workload files open for the whole run, the element file read a
// block at a time.
struct TRunFiles {
  // Members are built in the order of their declaration and released in reverse, so the element
  // file is opened before the block reading is attached to it and closed after.
  explicit TRunFiles(TDatabase& db) : element(db), workload(db), blocks(db.ElementFile()) {}
  TElementFileScope element;
  TWorkloadFileScope workload;
  TBlockReadScope blocks;
};

}  // namespace

bool RunPostpone(TDatabase& db, TQueue& queue, const TPostponeData& data) {
  // A private copy, since the run switches PriorityPass in it and the caller's settings must stay
  // as they are.
  TPostponeData w = data;
  ResetPostponeStatistics(db);
  // One operation on the stores for the whole run, the list of the postponed elements and
  // the queues included: written together, or undone together after a kill. It ends
  // before the windows show the result.
  // (A collection whose writes failed before refuses every write of the run, and says so.)
  const bool failedBefore = StoreWriteFailure().error != 0;
  std::optional<TStoreOperation> operation(std::in_place);
  try {
    TProgressBox box;
    const std::string caption = w.SimulateOnly ? "Simulating postpone" : "Postponing repetitions";
    std::int64_t total = queue.Count();
    // Allows for the second pass in the progress total: 100 elements with a limit of 30 count as
    // 170.
    if (w.ByPriority) total += std::max<std::int64_t>(0, queue.Count() - w.PriorityLimit);
    box.Start(caption, total);
    // The window is captioned "Postpone"; the run's own words stand in its message line.
    box.View().SetCaption("Postpone");
    std::string folder;
    if (!GetSubsetsFolder(db, folder)) throw std::runtime_error("Cannot find the subsets folder");
    const std::string postponedFile = folder + "/postponed.sub";
    // The previous list is removed before the work starts, so a run that postpones nothing does
    // not leave an old one behind.
    RemoveFile(postponedFile);
    if (w.ByPriority) {
      box.ShowText("Sorting elements by priority");
      // The order decides the outcome here, because the pass stops as soon as few enough elements
      // remain, and those not yet reached keep their dates.
      queue.SortByPriority();
      box.ShowText(caption);
    }
    TQueue postponed;
    {
      // A real run writes the records back in few large writes at its end.
      std::optional<TRunFiles> files;
      std::optional<TRecordBatch> records;
      if (w.SimulateOnly) files.emplace(db);
      else records.emplace(db);
      std::optional<TOutstandingBatch> batch;
      std::optional<TSummedAverages> averages;
      if (!w.SimulateOnly) {
        batch.emplace(db);
        averages.emplace(db);
      }
      // Cleared even when no branch settings will be loaded, so those of an earlier run cannot
      // take part in this one.
      BranchPostponeList().clear();
      if (w.SubBranchUse != 1) LoadBranchPostponeData(db, w.BranchElement);
      // Settings of branches are matched by the ancestors of every element: the tree file
      // stays open and is read a block at a time.
      std::optional<TContentsFileScope> tree;
      std::optional<TBlockReadScope> treeBlocks;
      if (!BranchPostponeList().empty()) {
        tree.emplace(db);
        treeBlocks.emplace(db.ContentsFile());
      }
      w.PriorityPass = false;
      PostponeQueue(db, queue, postponed, w, box);
      // The first pass may skip too many elements to reach the limit. With 100 queued, a limit of
      // 30 and 50 postponed, 50 remain, and the second pass takes up to 20 more.
      if (w.ByPriority && queue.Count() - PostponeStatistics().postponed > w.PriorityLimit) {
        w.PriorityPass = true;
        PostponeQueue(db, queue, postponed, w, box);
      }
      const std::int32_t displayed = CommitServices().DisplayedElement();
      if (displayed > 0 && postponed.Contains(displayed)) db.ShowElementData(displayed);
    }
    if (postponed.Count() > 0) postponed.SaveToFile(postponedFile);
    // Comes after the inner block has closed, so the records gathered there are written before the
    // queues, and all of it still falls within the one store operation.
    db.SaveQueues();
    operation.reset();
    db.RefreshStatisticsWindow();
    box.Finish();
    // A write that failed (the list of the postponed elements, a record, a queue) gave the
    // run up: it is undone, and its failure is said once.
    return failedBefore || StoreWriteFailure().error == 0;
  } catch (const std::exception& e) {
    ReportException("Error running postpone", &e);
    return false;
  }
}

bool PostponeBranchElements(TDatabase& db, std::int32_t branch, const TPostponeData& data) {
  TQueue queue;
  if (!db.CollectBranch(branch, queue)) return false;
  return RunPostpone(db, queue, data);
}

bool PostponeSubsetFile(TDatabase& db, const std::string& file, const TPostponeData& data) {
  TQueue queue;
  queue.LoadFromFile(file);
  return RunPostpone(db, queue, data);
}

void ExecutePostpone(TDatabase& db, const TPostponeData& data) {
  // An unknown ScopeKind runs nothing yet is still reported; after this reset the report shows a
  // count of zero, not that of an earlier run.
  ResetPostponeStatistics(db);
  bool done = true;
  switch (data.ScopeKind) {
    case 0: done = PostponeBranchElements(db, 1, data); break;
    case 1: done = PostponeBranchElements(db, data.BranchElement, data); break;
    case 2: done = PostponeSubsetFile(db, data.ScopeFile, data); break;
    default: break;
  }
  // What a failed run counted was not stored: no count is shown for it.
  if (done) ReportPostponeStatistics(db, data.SimulateOnly);
}

// ---- The daily automatic postpone -------------------------------------------------------------

void AutoPostpone(TDatabase& db, bool skipBreakCheck) {
  // A collection opened for reading only keeps its schedule as it is: postponing would
  // rewrite element records, the workload and the subset of postponed elements.
  if (AccessMode() == amRead) return;
  try {
    TCollectionOptions& options = CollectionOptions();
    const std::int32_t today = db.Today();
    // Runs at most once a day, however often the collection is opened.
    if (!options.autoPostpone || options.lastAutoPostpone == today) return;
    if (!skipBreakCheck) {
      const TDateTime now = Now();
      if (LongBreakSinceLastUse(now, db.KnoTime())) {
        ReportWarning("Your last used this collection " + std::to_string(DaysSinceLastUse(now, db.KnoTime())) +
                      " days ago" + "\r\n" +
                      "Your last completed learning day was " +
                      std::to_string(today - db.Header().LastDayOfRepetitions) + " days ago" + "\r\n" +
                      "Auto-postpone has been turned off to protect your data");
        // Switched off both in memory and in the collection's settings file, so it stays off in
        // later sessions until it is turned on again.
        options.autoPostpone = false;
        if (TIniFile* ini = db.CollectionIni()) ini->WriteBool("Learning", "Auto-postpone", false);
        return;
      }
    }
    // The day is recorded before the work, so a short queue or a failure does not bring another
    // attempt on the same day.
    options.lastAutoPostpone = static_cast<std::uint16_t>(today);
    if (TIniFile* ini = db.CollectionIni()) ini->WriteInteger("Learning", "Last Auto-postpone", today);
    const TQueue* outstanding = db.OutstandingQueue();
    if (!outstanding || outstanding->Count() <= 10) return;
    ShowPleaseWait("Auto postponing repetitions");
    TQueue all, items, topics;
    db.CollectOutstanding(&all, items, topics, db.Header().LastDayOfRepetitions, today - 1);
    // Counted again because the collected list can be shorter than the outstanding queue tested
    // above; 10 elements or fewer are left alone.
    if (all.Count() > 10) {
      TPostponeData& d = PostponeDefaults();
      LoadPostponeData(db, d, 1, "Default");
      // Set after loading, since the stored settings may turn it on. With it off, the run takes
      // just elements that are due and outstanding.
      d.Dilute = false;
      d.ScopeFile.clear();
      RunPostpone(db, all, d);
    }
    ShowPleaseWait("");
  } catch (const std::exception& e) {
    // The waiting message is taken down on this path as well, before the error is shown.
    ShowPleaseWait("");
    ReportException("Error auto-postponing repetitions", &e);
  }
}

// Postponing comes first, so that the sort orders the queue that is left after it.
void AutoPostponeAndSort(TDatabase& db, bool skipBreakCheck) {
  AutoPostpone(db, skipBreakCheck);
  AutoSortRepetitions(db);
}

}  // namespace qv
