// The fixed records of a collection's files: the header `DataRecord` of the `.Kno` file,
// the element record `TItemInfo` of `info/elinfo.dat`, the knowledge-tree node
// `TContentsNode` of `info/contents.dat` and the day record of `info/workload.dat`.
// The files hold these records packed and little-endian without any file header;
// element n (1-based) is record n-1 of `elinfo.dat` and of `contents.dat`.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/binary_records.h"
#include "foundation/real48.h"

namespace qv {

enum TElementType : std::uint8_t { etTopic = 0, etItem = 1, etTask = 2, etNeutral = 3 };

enum TElementStatus : std::uint8_t { esPending = 0, esMemorized = 1, esDismissed = 2, esDeleted = 3 };

// The first grade of an element that has not been graded yet.
constexpr std::uint8_t kNoGrade = 6;

// The format version every header write stores.
constexpr std::uint8_t kCurrentFormatVersion = 15;
// The header of format version 15 and of the older formats (the older one lacks the
// forgetting index per priority level, the table at 790).
constexpr std::size_t kDataRecordSize = 950;
constexpr std::size_t kOldDataRecordSize = 790;

// Changes a counter of the header (Total, Memorized, Items, MemorizedItems) by `change`,
// held within 0..2^31 - 1: a counter read from a damaged header never wraps round.
inline void AdjustHeaderCount(std::int32_t& counter, std::int64_t change) {
  const std::int64_t result = std::int64_t{counter} + change;
  counter = result < 0 ? 0 : result > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(result);
}

// The two unsigned 16-bit values a new `compon.dat` begins with.
constexpr std::uint16_t kComponentFileSignature = 54321;

// Number of priority levels that keep a forgetting index of their own.
constexpr int kPriorityLevels = 20;

#pragma pack(push, 1)

// One priority level's forgetting index: the number of repetitions and the sum of their
// forgetting indices.
struct TPriorityForgettingIndex {
  std::uint16_t Count;
  Real48 Sum;
};

// The collection header, the one record of the `.Kno` file. Unused bytes are kept as
// read and are zero in a new header.
struct DataRecord {
  std::int32_t Total;          // element records in use (the root counts)
  std::int32_t Memorized;      // memorized elements
  std::int32_t SlotCounter;    // highest filespace slot handed out
  std::uint8_t FormatVersion;  // 15 after every header write
  Real48 ItemBurden;
  std::uint16_t FirstDay;               // day number of collection day 1
  std::uint16_t LastDayOfRepetitions;   // collection day
  std::uint8_t DefaultForgettingIndex;  // percent, given to every new element record
  Real48 MeasuredForgettingIndex;       // percent
  std::uint16_t MeasuredForgettingIndexCount;
  std::uint8_t Unused32[6];
  // Averages over the memorized elements.
  Real48 AverageLastRepetition;
  Real48 AverageForgettingIndex;
  Real48 AverageRepetitions;
  Real48 AverageLapses;
  Real48 AverageInterval;
  Real48 AverageAFactor;
  Real48 AverageRepetitionTime;  // seconds per repetition
  Real48 SecondReal;             // written as 4.0 at creation; not read
  std::uint16_t ItemAFactorDistribution[20];
  std::uint16_t ItemIntervalDistribution[13];
  std::uint16_t ItemLapsesDistribution[15];
  std::uint16_t ItemRepetitionsDistribution[20];
  std::uint8_t Unused222[277];
  double TimeEstimate;  // days spent on the item repetitions so far
  std::int32_t RepetitionsEstimate;
  std::uint32_t RepetitionCounter;  // the element window counts in the low 16 bits
  std::uint8_t Unused515[67];
  ShortString<10> Password;  // characters stored scrambled; empty = none
  std::uint8_t Unused593[15];
  std::int32_t Items;  // element records of type Item not deleted
  std::int32_t MemorizedItems;
  Real48 TopicBurden;
  std::uint8_t Unused622[48];
  std::uint16_t TopicAFactorDistribution[20];
  std::uint16_t TopicIntervalDistribution[13];
  std::uint16_t TopicRepetitionsDistribution[20];
  std::uint8_t Unused776[14];
  TPriorityForgettingIndex PriorityForgettingIndex[kPriorityLevels];  // format 15 only
};

// The element record.
struct TItemInfo {
  TElementType Type;
  TElementStatus Status;
  std::uint8_t FirstGrade;  // kNoGrade until the first repetition
  Real48 Ordinal;
  std::int32_t Title;              // text registry member; 0 none; -1 in a deleted record
  std::int32_t ComponentPosition;  // position in `compon.dat`; -1 = no components
  std::uint16_t ComponentLength;   // space the component block occupies there
  std::uint8_t Unused19[4];
  std::uint8_t Repetitions;
  std::uint8_t Lapses;
  std::uint16_t Interval;       // days
  std::int16_t LastRepetition;  // collection day
  std::uint16_t AFactor;        // thousandths
  std::uint16_t UFactor;        // thousandths
  std::int32_t HistoryHead;     // position of the latest repetition history record; 0 none
  std::uint8_t Postpones;
  std::uint8_t ForgettingIndex;  // percent; 0 = the collection's default
  std::int32_t Comment;          // comment registry member
  std::int32_t Template;         // template registry member
};

// The knowledge-tree node. Element numbers, 0 = none.
struct TContentsNode {
  std::uint8_t Deleted;  // 1 once the node was unlinked
  std::int32_t Parent;
  std::int32_t FirstChild;
  std::int32_t LastChild;
  std::int32_t PreviousSibling;
  std::int32_t NextSibling;
  std::int32_t Descendants;  // nodes below this one
  std::int32_t Children;     // direct children
  std::uint8_t Unused29[8];
};

// The workload of one collection day: day d is record d-1 of `workload.dat`.
struct TWorkloadRecord {
  std::uint16_t Items;      // items whose next repetition falls on the day
  std::uint16_t Topics;     // topics and other non-item elements
  std::uint8_t Unused4[4];  // zero when created; never read or changed
};

#pragma pack(pop)

static_assert(sizeof(TPriorityForgettingIndex) == 8);
static_assert(sizeof(DataRecord) == kDataRecordSize);
static_assert(sizeof(TItemInfo) == 47);
static_assert(sizeof(TContentsNode) == 37);
static_assert(sizeof(TWorkloadRecord) == 8);
static_assert(PackedRecord<DataRecord> && PackedRecord<TItemInfo> && PackedRecord<TContentsNode> &&
              PackedRecord<TWorkloadRecord>);

// Whether the record is of a memorized element whose next repetition falls on the day or
// before it: an outstanding element, on today.
inline bool DueBy(const TItemInfo& record, std::int32_t day) {
  return record.Status == esMemorized && day >= record.LastRepetition + record.Interval;
}

// The stored offsets of the fields.
static_assert(offsetof(DataRecord, FormatVersion) == 12);
static_assert(offsetof(DataRecord, ItemBurden) == 13);
static_assert(offsetof(DataRecord, FirstDay) == 19);
static_assert(offsetof(DataRecord, LastDayOfRepetitions) == 21);
static_assert(offsetof(DataRecord, DefaultForgettingIndex) == 23);
static_assert(offsetof(DataRecord, MeasuredForgettingIndex) == 24);
static_assert(offsetof(DataRecord, MeasuredForgettingIndexCount) == 30);
static_assert(offsetof(DataRecord, AverageLastRepetition) == 38);
static_assert(offsetof(DataRecord, AverageAFactor) == 68);
static_assert(offsetof(DataRecord, AverageRepetitionTime) == 74);
static_assert(offsetof(DataRecord, SecondReal) == 80);
static_assert(offsetof(DataRecord, ItemAFactorDistribution) == 86);
static_assert(offsetof(DataRecord, ItemIntervalDistribution) == 126);
static_assert(offsetof(DataRecord, ItemLapsesDistribution) == 152);
static_assert(offsetof(DataRecord, ItemRepetitionsDistribution) == 182);
static_assert(offsetof(DataRecord, TimeEstimate) == 499);
static_assert(offsetof(DataRecord, RepetitionsEstimate) == 507);
static_assert(offsetof(DataRecord, RepetitionCounter) == 511);
static_assert(offsetof(DataRecord, Password) == 582);
static_assert(offsetof(DataRecord, Items) == 608);
static_assert(offsetof(DataRecord, MemorizedItems) == 612);
static_assert(offsetof(DataRecord, TopicBurden) == 616);
static_assert(offsetof(DataRecord, TopicAFactorDistribution) == 670);
static_assert(offsetof(DataRecord, TopicIntervalDistribution) == 710);
static_assert(offsetof(DataRecord, TopicRepetitionsDistribution) == 736);
static_assert(offsetof(DataRecord, PriorityForgettingIndex) == kOldDataRecordSize);

static_assert(offsetof(TItemInfo, Ordinal) == 3);
static_assert(offsetof(TItemInfo, Title) == 9);
static_assert(offsetof(TItemInfo, ComponentPosition) == 13);
static_assert(offsetof(TItemInfo, ComponentLength) == 17);
static_assert(offsetof(TItemInfo, Repetitions) == 23);
static_assert(offsetof(TItemInfo, Interval) == 25);
static_assert(offsetof(TItemInfo, LastRepetition) == 27);
static_assert(offsetof(TItemInfo, AFactor) == 29);
static_assert(offsetof(TItemInfo, UFactor) == 31);
static_assert(offsetof(TItemInfo, HistoryHead) == 33);
static_assert(offsetof(TItemInfo, Postpones) == 37);
static_assert(offsetof(TItemInfo, ForgettingIndex) == 38);
static_assert(offsetof(TItemInfo, Comment) == 39);
static_assert(offsetof(TItemInfo, Template) == 43);

static_assert(offsetof(TContentsNode, Parent) == 1);
static_assert(offsetof(TContentsNode, NextSibling) == 17);
static_assert(offsetof(TContentsNode, Descendants) == 21);
static_assert(offsetof(TContentsNode, Children) == 25);
static_assert(offsetof(TContentsNode, Unused29) == 29);

}  // namespace qv
