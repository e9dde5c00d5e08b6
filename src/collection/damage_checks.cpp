// The damage checks of an open (damage_checks.h).
#include "collection/damage_checks.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <future>
#include <thread>
#include <type_traits>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "collection/database.h"
#include "collection/repetition_history.h"
#include "foundation/access_mode.h"
#include "foundation/binary_records.h"
#include "foundation/damage_reports.h"
#include "foundation/file_ops.h"
#include "foundation/folders.h"
#include "foundation/huge_array.h"
#include "foundation/message_boxes.h"
#include "foundation/real48.h"
#include "foundation/reporting.h"
#include "foundation/store_journal.h"
#include "foundation/strings.h"
#include "platform/contained_files.h"
#include "registries/registry_records.h"
#include "scheduling/optimization_record.h"

namespace qv {

namespace {

constexpr std::int64_t kElementRecordSize = sizeof(TItemInfo);
// The folders of the collection that hold its stores.
constexpr const char* kStoreFolderNames[] = {"info", "registry", "stats", "subsets", "tasks"};
constexpr std::int64_t kNodeRecordSize = sizeof(TContentsNode);
constexpr std::int64_t kHistoryRecordSize = sizeof(TRepetitionRecord);
constexpr std::int64_t kMemberRecordSize = sizeof(TRegistryMember);
// The A-Factors an element may have, in thousandths.
constexpr std::uint16_t kLowestAFactorThousandths = 1010;
constexpr std::uint16_t kHighestAFactorThousandths = 10000;
// The last collection day a repetition can be scheduled on.
constexpr std::int32_t kLastScheduleDay = 65535;

// The size of a plain file; -1 when there is none.
std::int64_t SizeOf(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<std::int64_t>(st.st_size);
}

// Reads `size` bytes at the offset; false when the file does not hold them.
bool ReadAt(const std::string& path, std::int64_t offset, void* out, std::size_t size) {
  const int fd = OpenCollectionFile(path, O_RDONLY);
  if (fd < 0) return false;
  // A record alone: nothing around it is read ahead into large pages.
  ReadWithoutReadAhead(fd);
  const bool read = ::pread(fd, out, size, static_cast<off_t>(offset)) == static_cast<ssize_t>(size);
  ::close(fd);
  return read;
}

// A 6-byte real below zero: a count of memorized elements never is.
bool NegativeReal(const Real48& value) { return value.bytes[0] != 0 && (value.bytes[5] & 0x80) != 0; }

// The names in a folder (not "." and ".."), each with whether it may be a link (a link,
// or an entry whose type the folder's listing does not give).
struct TFolderName {
  std::string name;
  bool mayLink;
};
std::vector<TFolderName> FolderNames(const std::string& folder) {
  std::vector<TFolderName> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back({name, entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN});
    }
    ::closedir(dir);
  }
  return names;
}

std::string Count(std::int64_t n) { return IntToStr(static_cast<long long>(n)); }

// The number (from 1) of the first damaged record among records [from, to) of the open
// file `fd`, read in large blocks; 0 when none is.
// The number of parts a file is looked over in at most (each on a thread of its own).
constexpr int kMaxCheckParts = 4;

// Whether the record `n` is damaged; a check that counts what it sees is told the part of
// the file it runs in (0 .. kMaxCheckParts - 1), each part counting on its own.
template <class Record, class Damaged>
bool RecordDamaged(const Damaged& damaged, const Record& record, std::int64_t n, int part) {
  if constexpr (std::is_invocable_v<const Damaged&, const Record&, std::int64_t, int>)
    return damaged(record, n, part);
  else
    return damaged(record, n);
}

// How a file is read for its check: with the system's read-ahead (large pages in the
// system's cache), or in small pages asked for ahead of the reads, for a file whose
// records the commits change a few bytes at a time in place (a grade's sync then writes a
// small page for its record, not a large one).
enum class TCheckPages { kLarge, kSmall };

// How far ahead of a part's reads its small pages are asked for.
constexpr std::int64_t kSmallPagesAhead = std::int64_t{8} << 20;

template <class Record, class Damaged>
std::int64_t FirstDamagedIn(int fd, std::int64_t from, std::int64_t to, const Damaged& damaged, int part = 0,
                            TCheckPages pages = TCheckPages::kLarge) {
  constexpr std::int64_t kRecordsPerBlock = (std::int64_t{1} << 20) / static_cast<std::int64_t>(sizeof(Record));
  constexpr auto kSize = static_cast<std::int64_t>(sizeof(Record));
  std::vector<Record> block(static_cast<std::size_t>(kRecordsPerBlock));
  std::int64_t asked = from * kSize;  // the bytes asked for ahead end here
  for (std::int64_t at = from; at < to;) {
    const std::int64_t want = std::min(kRecordsPerBlock, to - at);
    if (pages == TCheckPages::kSmall)
      if (const std::int64_t ahead = std::min(to * kSize, at * kSize + kSmallPagesAhead); ahead > asked) {
        ReadAheadInSmallPages(fd, asked, ahead - asked);
        asked = ahead;
      }
    const ssize_t got = ::pread(fd, block.data(), static_cast<std::size_t>(want) * sizeof(Record),
                                static_cast<off_t>(at * static_cast<std::int64_t>(sizeof(Record))));
    if (got <= 0) return 0;
    const auto records = static_cast<std::int64_t>(static_cast<std::size_t>(got) / sizeof(Record));
    for (std::int64_t i = 0; i < records; ++i)
      if (RecordDamaged<Record>(damaged, block[static_cast<std::size_t>(i)], at + i + 1, part)) return at + i + 1;
    if (records < want) return 0;
    at += records;
  }
  return 0;
}

// The number (from 1) of the first whole record of the file for which `damaged(record, n)`
// holds; 0 when none does (or the file cannot be read: its own readers say so). A large
// file is looked over in parts on several threads at once, each part read in large blocks
// from its own place: the open checks a million records in the time of a fraction of them.
template <class Record, class Damaged>
std::int64_t FirstDamagedRecord(const std::string& path, Damaged damaged, TCheckPages pages = TCheckPages::kLarge) {
  const int fd = OpenCollectionFile(path, O_RDONLY);
  if (fd < 0) return 0;
  if (pages == TCheckPages::kSmall) ReadWithoutReadAhead(fd);
  struct stat st {};
  const std::int64_t records =
      ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<std::int64_t>(st.st_size) / sizeof(Record) : 0;
  constexpr std::int64_t kPartBytes = std::int64_t{8} << 20;
  const std::int64_t parts = std::clamp<std::int64_t>(
      records * static_cast<std::int64_t>(sizeof(Record)) / kPartBytes, 1,
      std::max<std::int64_t>(1, std::min<std::int64_t>(kMaxCheckParts, std::thread::hardware_concurrency())));
  std::int64_t found = 0;
  if (parts == 1) {
    found = FirstDamagedIn<Record>(fd, 0, records, damaged, 0, pages);
  } else {
    std::vector<std::future<std::int64_t>> checks;
    const std::int64_t each = (records + parts - 1) / parts;
    for (std::int64_t k = 1; k < parts; ++k)
      checks.push_back(std::async(std::launch::async, [&, k] {
        return FirstDamagedIn<Record>(fd, k * each, std::min(records, (k + 1) * each), damaged, static_cast<int>(k),
                                      pages);
      }));
    found = FirstDamagedIn<Record>(fd, 0, std::min(records, each), damaged, 0, pages);
    // The first damaged record of the file: of the earliest part that has one.
    for (std::future<std::int64_t>& check : checks) {
      const std::int64_t n = check.get();
      if (found == 0) found = n;
    }
  }
  ::close(fd);
  return found;
}

// The schedule (info/repetitions.dat: element n's next repetition day at position n, 0 for
// none) and the workload (info/workload.dat: the items and the other elements due on each
// day) against the element records, looked over by the open's check of every record.
class TScheduleCheck {
 public:
  // `headerDamaged`: the header's distributions are not looked at.
  TScheduleCheck(TDatabase& db, bool headerDamaged) : header_(db.Header()), knoPath_(db.KnoPath()) {
    if (!headerDamaged)
      for (std::vector<std::uint32_t>& counts : distributions_) counts.assign(kDataRecordSize / 2, 0);
    const std::string schedulePath = db.CollectionFile("info/repetitions.dat");
    scheduleFound_ = SizeOf(schedulePath) >= 0;
    if (scheduleFound_) {
      if (!ReadSchedule(schedulePath)) {
        // Read as any file is, which says what failed.
        const std::string bytes = ReadTextFile(schedulePath);
        days_.resize(bytes.size() / sizeof(std::int32_t));
        if (!days_.empty()) std::memcpy(days_.data(), bytes.data(), days_.size() * sizeof(std::int32_t));
      }
    }
    const std::string workloadPath = db.CollectionFile("info/workload.dat");
    if (SizeOf(workloadPath) >= 0) {
      const std::string bytes = ReadTextFile(workloadPath);
      workload_.resize(bytes.size() / sizeof(TWorkloadRecord));
      if (!workload_.empty()) std::memcpy(workload_.data(), bytes.data(), workload_.size() * sizeof(TWorkloadRecord));
      for (std::vector<std::uint32_t>& counts : counts_) counts.assign(2 * (kLastScheduleDay + 1), 0);
    }
  }

  // Reads the schedule's days straight into place, in small pages (a grade changes four
  // bytes of it in place); false, with nothing read, when the file cannot be read whole.
  bool ReadSchedule(const std::string& path) {
    StoreWritesBeforeRead(path);
    const int fd = OpenCollectionFile(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool read = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (read) {
      const auto bytes = static_cast<std::int64_t>(st.st_size);
      ReadWithoutReadAhead(fd);
      ReadAheadInSmallPages(fd, 0, bytes);
      days_.resize(static_cast<std::size_t>(bytes) / sizeof(std::int32_t));
      read = days_.empty() || ReadAllAt(fd, days_.data(), days_.size() * sizeof(std::int32_t), 0);
      if (!read) days_.clear();
    }
    ::close(fd);
    return read;
  }

  // Whether the schedule gives record `n` the day its record does; a memorized element is
  // counted on its day (by the part of the element file it is in).
  bool Agrees(const TItemInfo& record, std::int64_t n, int part) {
    const std::int32_t next = NextDay(record);
    if (scheduleFound_ && ScheduledDay(n) != next) return false;
    if (next != 0 && !counts_[static_cast<std::size_t>(part)].empty())
      ++counts_[static_cast<std::size_t>(part)][Slot(record.Type == etItem, next)];
    if (next != 0 && !distributions_[static_cast<std::size_t>(part)].empty())
      CountInDistributions(record, distributions_[static_cast<std::size_t>(part)]);
    return true;
  }

  // The first count of the header's distributions of the memorized elements (by A-Factor,
  // interval, repetitions and, for items, lapses) that is not the count of the element
  // records in its category (a full count stands for that many or more); "" when every
  // count is.
  std::string DistributionDisagreement() const {
    if (distributions_[0].empty()) return "";
    const auto* bytes = reinterpret_cast<const unsigned char*>(&header_);
    for (const TDistribution& distribution : kDistributions)
      for (int category = 1; category <= distribution.categories; ++category) {
        const std::size_t offset = distribution.offset + 2 * static_cast<std::size_t>(category - 1);
        const std::uint16_t counted = LoadLE<std::uint16_t>(bytes + offset);
        std::uint32_t held = 0;
        for (const std::vector<std::uint32_t>& counts : distributions_) held += counts[offset / 2];
        if (counted != 65535 && counted != held)
          return knoPath_ + " counts " + Count(counted) + " memorized elements in category " + Count(category) +
                 " of the " + distribution.name + "; info/elinfo.dat holds " + Count(held);
      }
    return "";
  }

  std::string Disagreement(const TItemInfo& record, std::int64_t n) const {
    return "info/repetitions.dat schedules element #" + Count(n) + " on day " + Count(ScheduledDay(n)) +
           "; its record in info/elinfo.dat on day " + Count(NextDay(record));
  }

  // The first day whose workload is not the count of the elements scheduled on it (a full
  // count stands for that many or more); "" when every day's is.
  std::string WorkloadDisagreement() const {
    if (counts_[0].empty()) return "";
    const std::int64_t days = std::max<std::int64_t>(kLastScheduleDay, static_cast<std::int64_t>(workload_.size()));
    for (std::int64_t day = 1; day <= days; ++day) {
      std::uint32_t items = 0;
      std::uint32_t others = 0;
      if (day <= kLastScheduleDay)
        for (const std::vector<std::uint32_t>& counts : counts_) {
          items += counts[Slot(true, static_cast<std::int32_t>(day))];
          others += counts[Slot(false, static_cast<std::int32_t>(day))];
        }
      TWorkloadRecord counted{};
      if (day <= static_cast<std::int64_t>(workload_.size())) counted = workload_[static_cast<std::size_t>(day - 1)];
      const auto agrees = [](std::uint16_t count, std::uint32_t scheduled) { return count == 65535 || count == scheduled; };
      if (!agrees(counted.Items, items) || !agrees(counted.Topics, others))
        return "info/workload.dat counts " + Count(counted.Items) + " items and " + Count(counted.Topics) +
               " other elements on day " + Count(day) + "; info/elinfo.dat schedules " + Count(items) + " and " +
               Count(others);
    }
    return "";
  }

 private:
  static std::int32_t NextDay(const TItemInfo& record) {
    return record.Status == esMemorized ? std::int32_t{record.LastRepetition} + record.Interval : 0;
  }
  static std::size_t Slot(bool item, std::int32_t day) {
    return static_cast<std::size_t>(day) + (item ? 0 : static_cast<std::size_t>(kLastScheduleDay) + 1);
  }
  std::int32_t ScheduledDay(std::int64_t n) const {
    return n <= static_cast<std::int64_t>(days_.size()) ? days_[static_cast<std::size_t>(n - 1)] : 0;
  }

  // A distribution of the header: where its 16-bit counts begin, how many there are.
  struct TDistribution {
    std::size_t offset;
    int categories;
    const char* name;
  };
  static constexpr TDistribution kDistributions[] = {
      {offsetof(DataRecord, ItemAFactorDistribution), 20, "item A-Factor distribution"},
      {offsetof(DataRecord, ItemIntervalDistribution), 13, "item interval distribution"},
      {offsetof(DataRecord, ItemLapsesDistribution), 15, "item lapses distribution"},
      {offsetof(DataRecord, ItemRepetitionsDistribution), 20, "item repetitions distribution"},
      {offsetof(DataRecord, TopicAFactorDistribution), 20, "topic A-Factor distribution"},
      {offsetof(DataRecord, TopicIntervalDistribution), 13, "topic interval distribution"},
      {offsetof(DataRecord, TopicRepetitionsDistribution), 20, "topic repetitions distribution"}};

  // Counts the memorized element in the categories the statistics count it in.
  static void CountInDistributions(const TItemInfo& record, std::vector<std::uint32_t>& counts) {
    const bool item = record.Type == etItem;
    const auto count = [&counts](std::size_t offset, int category) { ++counts[offset / 2 + static_cast<std::size_t>(category - 1)]; };
    count(item ? offsetof(DataRecord, ItemAFactorDistribution) : offsetof(DataRecord, TopicAFactorDistribution),
          AFactorCategory(item ? 1 : 0, record.AFactor / 1000.0));
    count(item ? offsetof(DataRecord, ItemIntervalDistribution) : offsetof(DataRecord, TopicIntervalDistribution),
          ComputeIntervalCategory(record.Interval));
    count(item ? offsetof(DataRecord, ItemRepetitionsDistribution) : offsetof(DataRecord, TopicRepetitionsDistribution),
          std::min<int>(record.Repetitions, 20));
    if (item) count(offsetof(DataRecord, ItemLapsesDistribution), std::min<int>(record.Lapses, 14) + 1);
  }

  const DataRecord& header_;
  std::string knoPath_;
  bool scheduleFound_ = false;
  // Slots that hold no value until they are read (ten million days at a time at the open).
  TZeroedVector<std::int32_t> days_;
  std::vector<TWorkloadRecord> workload_;
  // Per part of the element file: the memorized items, then the other elements, per day.
  std::array<std::vector<std::uint32_t>, kMaxCheckParts> counts_;
  // Per part: the memorized elements per category, at the header offset of its count / 2.
  std::array<std::vector<std::uint32_t>, kMaxCheckParts> distributions_;
};

// A tree node no tree has: one no tree has anywhere, a node other than the root with no
// parent, or a root that has a parent or is deleted.
bool NodeDamaged(const TContentsNode& node, std::int64_t n, std::int64_t nodes) {
  if (NodeRecordDamaged(node, nodes)) return true;
  if (n == 1) return node.Deleted != 0 || node.Parent != 0;
  return node.Deleted == 0 && node.Parent == 0;
}

// A real that no average, sum or estimate of the header holds: below zero.
bool NegativeOrNone(const Real48& value) { return NegativeReal(value); }

// A percentage held as a 6-byte real: from 0 to 100.
bool PercentOutOfRange(const Real48& value) {
  const double v = Real48ToDouble(value);
  return !(v >= 0 && v <= 100);
}

// A registry's member file, `name` in the folder `registry`: whole member records, and the
// newest text of the registry's pool belongs to a member the member file holds.
void CheckMemberFile(const std::string& registry, const std::string& name, std::vector<std::string>& found) {
  const std::string mem = registry + "/" + name;
  const std::int64_t size = SizeOf(mem);
  if (size < 0) return;
  if (size % kMemberRecordSize != 0) {
    found.push_back("registry/" + name + ": " + Count(size) + " bytes are not a whole number of members");
    return;
  }
  const std::string reg = ResolvePathCase(registry, name.substr(0, name.size() - 4) + ".reg");
  const std::int64_t pool = SizeOf(reg);
  // Every member: a part of the file overwritten or zeroed shows as a text that is not in
  // the pool, or a redirection to no member, or as no text where the pool ends with one.
  const std::int64_t members = size / kMemberRecordSize;
  if (const std::int64_t k = FirstDamagedRecord<TRegistryMember>(
          mem, [&](const TRegistryMember& member, std::int64_t) {
            return MemberRecordDamaged(member, pool < 0 ? 0 : pool) || member.RedirectTo > members;
          });
      k > 0) {
    found.push_back("registry/" + name + ": member " + Count(k) + " holds values no member has");
    return;
  }
  // Every text in use is its member's entry of the pool, a UTF-8 member's text UTF-8: the
  // pool is read whole, as the registry reads it at its first use.
  if (pool > 0) {
    const std::string texts = ReadTextFile(reg);
    const std::string base = UpperCase(name.substr(0, name.size() - 4));
    const bool textKind = base == "TEXT" || base == "COMMENT";
    std::int64_t damagedMember = 0;
    if (static_cast<std::int64_t>(texts.size()) == pool)
      damagedMember = FirstDamagedRecord<TRegistryMember>(mem, [&](const TRegistryMember& member, std::int64_t k) {
        if (member.TextPos < 1 || member.RedirectTo != 0) return false;
        const auto from = static_cast<std::size_t>(member.TextPos - 1);
        return member.TextLen < kRegEntryOverhead || from + static_cast<std::size_t>(member.TextLen) > texts.size() ||
               !RegEntryDamage(std::string_view(texts).substr(from, static_cast<std::size_t>(member.TextLen)),
                               static_cast<std::int32_t>(k), textKind && member.Format != mfAnsiText)
                    .empty();
      });
    if (damagedMember > 0) {
      found.push_back("registry/" + name.substr(0, name.size() - 4) + ".reg: the text of member " + Count(damagedMember) +
                      " is damaged");
      return;
    }
  }
  char tail[5] = {};
  if (pool >= 5 && ReadAt(reg, pool - 5, tail, sizeof tail) && tail[4] == 1) {
    const std::int32_t member = LoadLE<std::int32_t>(tail);
    if (member > size / kMemberRecordSize) {
      found.push_back("registry/" + name + " holds " + Count(size / kMemberRecordSize) +
                      " members; its texts name member " + Count(member));
    } else if (TRegistryMember last{}; member >= 1 && ReadAt(mem, (member - 1) * kMemberRecordSize, &last, sizeof last) &&
                                       last.TextPos == 0 && last.Redirected == 0) {
      // The pool ends with a text in use (a deleted one is blanked): its member has it.
      found.push_back("registry/" + name + ": member " + Count(member) + " has lost its text");
    }
  }
}

// What each collection object's last open found, the user's answer, and whether an
// element record that could not be read was reported in that open.
struct TDamage {
  std::vector<std::string> found;
  bool repairAsked = false;
  bool unreadableReported = false;
};

std::map<const TDatabase*, TDamage>& Damages() {
  static std::map<const TDatabase*, TDamage> damages;
  return damages;
}

// The learning data of an element that is not deleted, as scheduling, the statistics and
// the element data leave it. An A-Factor (when there is one: a record converted from an
// older form may have none until it is learned) lies between the lowest a topic or an item
// is given, 1.01, and 10, beyond which no repetition can be planned; one that is learned or
// to be learned has one. A memorized element has been repeated, has an interval and, from
// its second repetition on, a U-Factor, and its next repetition falls on a collection day
// the schedule and the workload can hold. One that is pending or dismissed has no
// repetitions, lapses, interval or first grade (forgetting and dismissing clear them).
bool LearningFieldsDamaged(const TItemInfo& record) {
  if (record.AFactor != 0 && (record.AFactor < kLowestAFactorThousandths || record.AFactor > kHighestAFactorThousandths))
    return true;
  if (record.Status == esMemorized) {
    const std::int32_t next = std::int32_t{record.LastRepetition} + record.Interval;
    return record.AFactor == 0 || record.Repetitions == 0 || record.Interval == 0 ||
           (record.Repetitions > 1 && record.UFactor == 0) || next < 1 || next > kLastScheduleDay;
  }
  if (record.Status == esPending && record.AFactor == 0) return true;
  return record.Repetitions != 0 || record.Lapses != 0 || record.Interval != 0 || record.FirstGrade != kNoGrade;
}

}  // namespace

bool ElementRecordDamaged(const TItemInfo& record, std::int64_t n, bool withAFactor) {
  if (record.Type > etNeutral || record.Status > esDeleted || record.FirstGrade > kNoGrade ||
      record.ForgettingIndex > 100 || record.Title < -1 || record.ComponentPosition < -1 || record.HistoryHead < 0 ||
      record.Comment < 0 || record.Template < 0 || (withAFactor && record.AFactor == 0) ||
      (n == 1 && record.Status == esDeleted))
    return true;
  return false;
}

bool NodeRecordDamaged(const TContentsNode& node, std::int64_t nodes) {
  const auto link = [nodes](std::int32_t k) { return k < 0 || k > nodes; };
  return node.Deleted > 1 || link(node.Parent) || link(node.FirstChild) || link(node.LastChild) ||
         link(node.PreviousSibling) || link(node.NextSibling) || node.Descendants < 0 || node.Descendants >= nodes ||
         node.Children < 0 || node.Children >= nodes;
}

bool HistoryRecordDamaged(const TRepetitionRecord& record) {
  return record.ElNo < 0 || record.PrevRecord < 0 || (record.Grade > kNoGrade && record.Grade < 128) || record.FI > 100;
}

bool MemberRecordDamaged(const TRegistryMember& member, std::int64_t pool) {
  if (member.Redirected > 2 || member.RedirectTo < 0 || member.UseCount < 0 || member.FirstUser < 0 ||
      member.TextPos < 0 || member.TextPos > pool)
    return true;
  return member.TextPos > 0 && (member.TextLen < 6 || std::int64_t{member.TextPos} - 1 + member.TextLen > pool);
}

const std::vector<std::string>& DamageFound(const TDatabase& db) { return Damages()[&db].found; }

bool RepairAsked(const TDatabase& db) { return Damages()[&db].repairAsked; }

void ClearDamage(const TDatabase& db) { Damages().erase(&db); }

void AddDamage(const TDatabase& db, const std::string& found) { Damages()[&db].found.push_back(found); }

bool FirstUnreadableElement(const TDatabase& db) {
  TDamage& damage = Damages()[&db];
  const bool first = !damage.unreadableReported;
  damage.unreadableReported = true;
  return first;
}

namespace {

// Values no header holds beyond the version and the counters: averages, sums and estimates
// below zero, a percentage beyond 100, a time estimate that is no number of days, a
// password longer than its room, a forgetting index per priority level above 100%. The
// unused bytes are not looked at: they are kept as read.
bool HeaderValuesOutOfRange(const DataRecord& header, std::size_t bytesRead) {
  if (header.RepetitionsEstimate < 0 || header.Password.length > 10 ||
      PercentOutOfRange(header.MeasuredForgettingIndex) || PercentOutOfRange(header.AverageForgettingIndex))
    return true;
  for (const Real48* value : {&header.AverageRepetitions, &header.AverageLapses, &header.AverageInterval,
                              &header.AverageAFactor, &header.AverageRepetitionTime})
    if (NegativeOrNone(*value)) return true;
  // Days spent on the item repetitions: none, or from a fraction of a second to ages.
  const double days = header.TimeEstimate;
  if (!std::isfinite(days) || days < 0 || days > 1e7 || (days != 0 && days < 1e-12)) return true;
  if (bytesRead >= kDataRecordSize)
    for (const TPriorityForgettingIndex& level : header.PriorityForgettingIndex) {
      const double sum = Real48ToDouble(level.Sum);
      if (!(sum >= 0 && sum <= 100.0 * level.Count)) return true;
    }
  return false;
}

}  // namespace

std::string HeaderDamage(const DataRecord& header, const std::string& knoPath, std::size_t bytesRead) {
  if (bytesRead == 0) return knoPath + " is empty";
  // A header of no known format is damage, never an older format to upgrade.
  if (header.FormatVersion == 0) return knoPath + ": the header is of no known format (version 0)";
  // (A current header of another size is refused by the open before this check.)
  if (header.DefaultForgettingIndex > 100 || NegativeReal(header.ItemBurden) || NegativeReal(header.TopicBurden) ||
      HeaderValuesOutOfRange(header, bytesRead))
    return knoPath + ": the header holds values no collection has (version " + IntToStr(header.FormatVersion) +
           ", forgetting index " + IntToStr(header.DefaultForgettingIndex) + "%)";
  // The counters of elements: no part is larger than its whole. (A zero or negative
  // counter, or more memorized elements than elements, are the later checks' own.)
  if (header.Items > header.Total || header.MemorizedItems > header.Items ||
      (header.MemorizedItems > header.Memorized && header.Memorized >= 0))
    return knoPath + ": the header's counters disagree (total " + IntToStr(header.Total) + ", memorized " +
           IntToStr(header.Memorized) + ", items " + IntToStr(header.Items) + ", memorized items " +
           IntToStr(header.MemorizedItems) + ")";
  return "";
}

void FindStoreDamage(TDatabase& db, bool headerDamaged, unsigned checks) {
  std::vector<std::string>& found = Damages()[&db].found;
  const std::string& folder = db.CollectionPath();
  const std::int64_t elements =
      (checks & (scRecordFiles | scHistory)) != 0 ? SizeOf(db.CollectionFile("info/elinfo.dat")) : -1;
  const std::int64_t records = elements < 0 ? -1 : elements / kElementRecordSize;
  if (checks & scRecordFiles) {
    const std::int64_t nodes = SizeOf(db.CollectionFile("info/contents.dat"));
    // The header's counters are checked later in the open (fatal errors the user may pass);
    // only a header that counts elements and has no element file at all is damage here.
    if (elements < 0) {
      if (!headerDamaged && db.Header().Total > 1 && SizeOf(db.CollectionFile("info/iteminfo.dat")) < 0)
        found.push_back("info/elinfo.dat is missing");
    } else if (elements % kElementRecordSize != 0) {
      found.push_back("info/elinfo.dat: " + Count(elements) + " bytes are not a whole number of element records");
    }
    if (elements == 0 && !headerDamaged) found.push_back("info/elinfo.dat holds no element records");
    // The header counts the element records in use: never more than there are.
    if (!headerDamaged && records >= 0 && elements % kElementRecordSize == 0 && db.Header().Total > records)
      found.push_back(db.KnoPath() + ": the header counts " + Count(db.Header().Total) + " elements; info/elinfo.dat holds " +
                      Count(records) + " element records");
    // Every record and node: a part overwritten or zeroed anywhere is found before the open
    // writes anything. The first and the last record were written by this program, so
    // have an A-Factor; one converted from an older form in between may not. A title is a
    // member of the text registry.
    // (Titles still in an older collection's title registry move into the text registry
    // later in the open: they are not looked up here.)
    const bool titleRegistry = SizeOf(ResolvePathCase(db.CollectionFile("registry"), "title.reg")) >= 0;
    const std::int64_t titles =
        titleRegistry ? -1 : SizeOf(ResolvePathCase(db.CollectionFile("registry"), "text.mem"));
    const auto recordDamaged = [&](const TItemInfo& record, std::int64_t k) {
      return ElementRecordDamaged(record, k, k == 1 || k == records) ||
             (record.Status != esDeleted && LearningFieldsDamaged(record)) ||
             (titles >= 0 && record.Title > titles / kMemberRecordSize);
    };
    // The schedule and the workload, read with the records: every memorized element is
    // scheduled on the day its record gives and counted once on that day, as an item or
    // as another element; the others are scheduled on no day. (A schedule or a workload
    // file that is not there is made by the open.)
    TScheduleCheck schedule(db, headerDamaged);
    if (const std::int64_t n = FirstDamagedRecord<TItemInfo>(
            db.CollectionFile("info/elinfo.dat"),
            [&](const TItemInfo& record, std::int64_t k, int part) {
              return recordDamaged(record, k) || !schedule.Agrees(record, k, part);
            },
            TCheckPages::kSmall);
        n > 0) {
      TItemInfo record{};
      if (ReadAt(db.CollectionFile("info/elinfo.dat"), (n - 1) * kElementRecordSize, &record, sizeof record) &&
          !recordDamaged(record, n))
        found.push_back(schedule.Disagreement(record, n));
      else
        found.push_back("info/elinfo.dat: element record #" + Count(n) + " holds values no element has");
    } else if (const std::string workload = schedule.WorkloadDisagreement(); !workload.empty()) {
      found.push_back(workload);
    } else if (const std::string statistics = schedule.DistributionDisagreement(); !statistics.empty()) {
      found.push_back(statistics);
    }
    const std::int64_t nodeCount = nodes < 0 ? 0 : nodes / kNodeRecordSize;
    if (const std::int64_t n = FirstDamagedRecord<TContentsNode>(
            db.CollectionFile("info/contents.dat"),
            [&](const TContentsNode& node, std::int64_t k) { return k <= nodeCount && NodeDamaged(node, k, nodeCount); });
        n > 0)
      found.push_back("info/contents.dat: tree node #" + Count(n) + " holds links no tree has");
    if (nodes >= 0 && nodes % kNodeRecordSize != 0)
      found.push_back("info/contents.dat: " + Count(nodes) + " bytes are not a whole number of tree nodes");
    // One record more than there are nodes is an addition that an older version, killed
    // between the two writes, left half done: the open completes it (a deleted record).
    else if (nodes >= 0 && records >= 0 && nodes / kNodeRecordSize != records && nodes / kNodeRecordSize + 1 != records)
      found.push_back("info/contents.dat holds " + Count(nodes / kNodeRecordSize) + " tree nodes for " +
                      Count(records) + " element records");
  }

  if (checks & scHistory) {
    const std::size_t before = found.size();
    // The repetition history: whole records, and its last record is the latest of its
    // element, which points at it (or at nothing, once the element was deleted).
    const std::string historyPath = db.CollectionFile(std::string("info/") + kRepetitionHistoryFileName);
    const std::int64_t history = SizeOf(historyPath);
    if (history > 0 && history % kHistoryRecordSize != 0) {
      found.push_back("info/" + std::string(kRepetitionHistoryFileName) + ": " + Count(history) +
                      " bytes are not a whole number of repetition records");
    } else if (history > 0 && records > 0) {
      const std::int64_t count = history / kHistoryRecordSize;
      TRepetitionRecord last{};
      TItemInfo owner{};
      const bool read = ReadAt(historyPath, (count - 1) * kHistoryRecordSize, &last, sizeof last);
      const bool ownerRead = read && last.ElNo >= 1 && last.ElNo <= records &&
                             ReadAt(db.CollectionFile("info/elinfo.dat"), (last.ElNo - 1) * kElementRecordSize, &owner,
                                    sizeof owner);
      if (read && last.ElNo != 0 && (!ownerRead || owner.HistoryHead > count || last.PrevRecord >= count))
        found.push_back("info/" + std::string(kRepetitionHistoryFileName) + " ends at repetition record " +
                        Count(count) + ", before the latest repetitions of element #" + Count(last.ElNo));
    }
    // The first record and the latest records of the first and the last element: a part
    // overwritten or zeroed, or a history emptied, shows there; and every record holds
    // values a repetition of an element of the collection has.
    if (history >= 0 && history % kHistoryRecordSize == 0 && records > 0 && found.size() == before) {
      const std::int64_t count = history / kHistoryRecordSize;
      if (const std::int64_t k = FirstDamagedRecord<TRepetitionRecord>(
              historyPath,
              [&](const TRepetitionRecord& record, std::int64_t) {
                return HistoryRecordDamaged(record) || record.ElNo > records || record.PrevRecord > count;
              },
              TCheckPages::kSmall);
          k > 0)
        found.push_back("info/" + std::string(kRepetitionHistoryFileName) + ": repetition record " + Count(k) +
                        " holds values no repetition has");
      // A chain rewritten in place (the history import adding a later repetition) may put
      // an element's latest record first, pointing back at a later position: only a record
      // pointing at itself is no repetition's.
      TRepetitionRecord first{};
      if (count > 0 && ReadAt(historyPath, 0, &first, sizeof first) &&
          (first.ElNo < 0 || first.ElNo > records || first.PrevRecord == 1 || (first.Grade > 6 && first.Grade != 255)))
        found.push_back("info/" + std::string(kRepetitionHistoryFileName) + ": repetition record 1 holds values no repetition has");
      for (const std::int64_t n : {std::int64_t{1}, records}) {
        if (found.size() != before) break;
        TItemInfo owner{};
        TRepetitionRecord latest{};
        if (!ReadAt(db.CollectionFile("info/elinfo.dat"), (n - 1) * kElementRecordSize, &owner, sizeof owner) ||
            owner.HistoryHead <= 0 || ElementRecordDamaged(owner, n))
          continue;
        if (owner.HistoryHead > count ||
            !ReadAt(historyPath, (std::int64_t{owner.HistoryHead} - 1) * kHistoryRecordSize, &latest, sizeof latest) ||
            latest.ElNo != n)
          found.push_back("info/" + std::string(kRepetitionHistoryFileName) + " has lost the latest repetition of element #" +
                          Count(n) + " (record " + Count(owner.HistoryHead) + " of " + Count(count) + ")");
      }
    }
  }

  if (checks & scRegistries) {
    const std::string registry = db.CollectionFile("registry");
    for (const TFolderName& entry : FolderNames(registry)) {
      const std::string& name = entry.name;
      if (name.size() >= 5 && UpperCase(name.substr(name.size() - 4)) == ".MEM") CheckMemberFile(registry, name, found);
    }
  }

  if (checks & scOptions) {
    // The options file is text.
    const std::string ini = db.CollectionFile("collection.ini");
    // The options file is text, written whole: it ends with the end of its last line.
    // One that is empty or cut short is not read for defaults to be written back.
    if (SizeOf(ini) == 0) found.push_back("collection.ini is empty");
    if (SizeOf(ini) > 0) {
      const std::string text = ReadTextFile(ini);
      bool binary = false;
      for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 && c != '\r' && c != '\n' && c != '\t') {
          found.push_back("collection.ini is not a text file");
          binary = true;
          break;
        }
      }
      if (!binary && text.back() != '\n') found.push_back("collection.ini is cut short inside a line");
    }
  }

  if (checks & scLinksOut) {
    // Nothing of the collection leads out of its folder. Only a link can, or anything in a
    // subfolder that itself leads out: other entries are not looked up one by one.
    std::vector<std::string> paths;
    for (const TFolderName& entry : FolderNames(folder))
      if (entry.mayLink) paths.push_back(folder + "/" + entry.name);
    for (const char* name : kStoreFolderNames) {
      const std::string subfolder = db.CollectionFile(name);
      const bool inside = ResolvesBeneath(folder, subfolder);
      for (const TFolderName& entry : FolderNames(subfolder))
        if (!inside || entry.mayLink) paths.push_back(subfolder + "/" + entry.name);
    }
    for (const std::string& path : paths)
      if (!ResolvesBeneath(folder, path))
        found.push_back(path.substr(folder.size() + 1) + " leads outside the collection folder");
  }
}

bool StoreFolderLeadsOut(const std::string& base) {
  for (const char* name : kStoreFolderNames) {
    const std::string folder = ResolvePathCase(base, name);
    struct stat st {};
    if (::lstat(folder.c_str(), &st) == 0 && !ResolvesBeneath(base, folder)) return true;
  }
  return false;
}

std::string FirstUnwritableStore(const std::string& base) {
  if (base.empty() || !DirectoryFound(base)) return std::string();
  // The folders the stores are made in, then the plain files: the options file and what
  // lies directly in a folder of stores (a folder inside one holds none of them).
  std::vector<std::string> folders{base}, files{ResolvePathCase(base, "collection.ini")};
  for (const char* name : kStoreFolderNames) {
    const std::string folder = ResolvePathCase(base, name);
    if (!DirectoryFound(folder)) continue;
    folders.push_back(folder);
    for (const TFolderName& entry : FolderNames(folder)) files.push_back(folder + "/" + entry.name);
  }
  for (const std::string& folder : folders)
    if (FileIsReadOnly(folder)) return folder;
  // The optimization record's file gets its write bit back as it is read in the modes that
  // write (TDatabase::ReadOptimizationRecord): one this user owns keeps nothing read-only.
  const std::string optimization = ResolvePathCase(base, "info/qv8opt.dat");
  for (const std::string& file : files) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !FileIsReadOnly(file)) continue;
    if (file == optimization && st.st_uid == ::geteuid()) continue;
    return file;
  }
  return std::string();
}

std::string ReadOnlyStore(const TDatabase& db) {
  const std::string kno = db.KnoPath();
  return FileIsReadOnly(kno) ? kno : FirstUnwritableStore(db.CollectionPath());
}

void FindRegistryDamage(TDatabase& db, const std::string& memberFile) {
  CheckMemberFile(db.CollectionFile("registry"), memberFile, Damages()[&db].found);
}

void OfferRepairOfDamage(TDatabase& db, bool atOpen) {
  TDamage& damage = Damages()[&db];
  if (damage.found.empty()) return;
  // Nothing is written from here on: the collection is read, not changed.
  SetAccessMode(amRead);
  db.SetRecordFilesReadOnly(true);
  SetCollectionDamaged(true);
  std::string found;
  for (const std::string& line : damage.found) found += "\r\n   " + line;
  damage.repairAsked = AskYesNo("The collection is damaged: " + db.CollectionPath() + found + "\r\n" + "\r\n" +
                          (atOpen ? "Nothing has been changed; the collection opens for reading only."
                                  : "Nothing more is written; the collection stays open for reading only.") +
                          "\r\n" +
                          "Do you want to repair it now? A copy of the collection is made first.") == idYes;
}

bool ReportDamageMet(TDatabase& db, const std::string& found) {
  if (RepairRunning() || !DamageFound(db).empty()) return false;
  // After a write to the collection failed, what is read may be half of the command that
  // failed: the files are put back by the open that follows, so it is not damage to ask about.
  if (StoreWriteFailureSilencesReports()) return false;
  AddDamage(db, found);
  // What the command under way wrote goes again at the next open: it may rest on what the
  // damage gave it.
  AbandonStoreOperation();
  OfferRepairOfDamage(db, false);
  db.UpdateApplicationTitle();
  if (TDatabaseServices* services = db.InstalledServices()) {
    if (RepairAsked(db))
      services->RepairAgreed(db);
    else
      services->TurnedReadOnly(db);
  }
  return true;
}

}  // namespace qv
