// The repetition history: one 25-byte record per repetition of an element (an item
// graded, a topic reviewed) in the collection's `info/RepetitionHist.dat`.
//
// The records of one element form a chain. The element record's history head
// (`TItemInfo::HistoryHead`) is the 1-based position of the element's latest record, and
// every record holds the position of the same element's previous record (`PrevRecord`,
// 0 ends the chain). Record n lies at byte 25 x (n - 1); the file has no header and no
// free list and grows only by appending. Records no chain needs any more stay in place,
// zeroed or freed, until the history rebuild writes a compact file.
//
// The file is open only for the span of an operation, through the nesting pair
// TDatabase::OpenHistoryFile / CloseHistoryFile (also reachable as OpenRepetitionHistory
// and CloseRepetitionHistory). ReadElementHistory and SaveElementHistory expect the file
// open; the other operations open and close it themselves.
//
// Every public routine reports its own failures and returns; none throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "collection/records.h"
#include "foundation/binary_records.h"

namespace qv {

class TDatabase;

#pragma pack(push, 1)

// One repetition, the same bytes in the file and in memory.
struct TRepetitionRecord {
  std::int32_t ElNo;        // the element; 0 in a freed record
  std::uint8_t Rep;         // repetition number since memorizing or the last lapse (1 for both)
  std::uint8_t Laps;        // lapses including this repetition
  std::uint16_t Int;        // days since the previous repetition; 0 for a first one
  std::int16_t Day;         // collection day of the repetition
  std::uint8_t Grade;       // 0..5; 6 and 255 = no grade (topic reviews record 255)
  std::uint16_t AFactor;    // A-Factor after the repetition, thousandths
  std::int32_t PrevRecord;  // position of the element's previous record; 0 none
  std::uint8_t FI;          // forgetting index, percent; 0 = not known
  std::uint16_t UFactor;    // thousandths; 0 = not known
  std::int32_t Prior;       // position in the priority queue; 0 or -1 = not known
  std::uint8_t Hour;        // hour code of the time of the repetition; 255 = not known
};

#pragma pack(pop)

static_assert(sizeof(TRepetitionRecord) == 25);
static_assert(PackedRecord<TRepetitionRecord>);
static_assert(offsetof(TRepetitionRecord, Rep) == 4);
static_assert(offsetof(TRepetitionRecord, Int) == 6);
static_assert(offsetof(TRepetitionRecord, Day) == 8);
static_assert(offsetof(TRepetitionRecord, Grade) == 10);
static_assert(offsetof(TRepetitionRecord, AFactor) == 11);
static_assert(offsetof(TRepetitionRecord, PrevRecord) == 13);
static_assert(offsetof(TRepetitionRecord, FI) == 17);
static_assert(offsetof(TRepetitionRecord, UFactor) == 18);
static_assert(offsetof(TRepetitionRecord, Prior) == 20);
static_assert(offsetof(TRepetitionRecord, Hour) == 24);

// One element's history in memory, earliest first. Owned by the caller that filled it.
using TElementHistory = std::vector<TRepetitionRecord>;

// The file's name in the collection's `info` folder.
inline constexpr const char* kRepetitionHistoryFileName = "RepetitionHist.dat";
// A chain is read backward from its head, at most this many records.
constexpr int kHistoryReadLimit = 500;
// Loops over a history count in 16 bits, so a history holds at most this many records.
constexpr std::size_t kMaxHistoryLength = 65535;
// The grade of a topic review; any grade of 128 or more counts as not known.
constexpr std::uint8_t kTopicReviewGrade = 255;
// The hour code of a repetition whose time is not known.
constexpr std::uint8_t kUnknownHour = 255;

// ---- Program-wide state of the store ---------------------------------------------------------

// Records read by ReadElementHistory and written by SaveElementHistory since the last
// reset (the text backup import resets and reads them).
struct THistoryCounts {
  std::int64_t read = 0;
  std::int64_t written = 0;
};
THistoryCounts& HistoryCounts();

// The used-position marks of the history rebuild: one byte per record of the file
// (index = position - 1). While the vector is not empty, ReadElementHistory sets the
// mark of every position it reads. The rebuild sizes and clears it.
std::vector<std::uint8_t>& HistoryUsedMarks();

// ---- The file ----------------------------------------------------------------------------------

// Path of `info/RepetitionHist.dat` of the open collection.
std::string RepetitionHistoryPath(const TDatabase& db);
// Opens the file unless it is open (an empty file is created when it is missing); true
// only when this call opened it. A failure reports "Cannot open RepetitionHist.dat".
bool OpenRepetitionHistory(TDatabase& db);
// Closes the file when `opened` is true and it is open.
void CloseRepetitionHistory(TDatabase& db, bool opened);
// Deletes the file (closing it first). A missing file is no failure.
void EraseRepetitionHistory(TDatabase& db);

// ---- Writing repetitions ---------------------------------------------------------------------

// Appends the record unchanged (the caller has set its PrevRecord) at the end of the
// file; only once it is written, `head` becomes its position. False (reported, head
// unchanged) when it could not be written.
bool AppendHistoryRecord(TDatabase& db, const TRepetitionRecord& record, std::int32_t& head);

// Records a repetition just made: `head` (the element's history head) becomes the new
// record's position. A first repetition is one with rep 1 and no lapses; for any other
// repetition of an element without history the last repetition its stored element
// record describes is recorded first. A-Factor and U-Factor (at most 60) are stored in
// thousandths, the forgetting index in percent (0 outside 1..95); the hour code only for
// a repetition made today. A failure is reported and leaves `head` at the last record
// actually written.
void AppendRepetitionRecord(TDatabase& db, std::int32_t element, std::uint8_t rep, std::uint8_t laps,
                            std::int32_t& head, double uFactor, double forgettingIndex, double aFactor,
                            std::uint8_t grade, std::int32_t priorityPosition, std::int32_t day,
                            std::uint16_t interval);

// Appends a record of the element's last repetition as its element record states it
// (nothing when the record has no repetitions); the record's history head becomes its
// position. The caller writes the element record.
void RecordLastRepetition(TDatabase& db, std::int32_t element, TItemInfo& record);

// ---- Reading and changing histories -----------------------------------------------------------

// Reads the element's chain (the file must be open), earliest first, at most the latest
// 500 records, and adds the current-state record of a memorized element. A head beyond
// the file counts as no history; a link beyond the file ends the read (reported).
void ReadElementHistory(TDatabase& db, std::int32_t element, TElementHistory& history);
// Adds the current-state record of a memorized element (its last repetition as its
// element record states it) at the end, or merges it with the same repetition already
// present. False when it could not be added (a forgetting index above 127, a full
// history); other elements are left alone and give true.
bool AddCurrentStateRecord(TElementHistory& history, std::int32_t element, const TItemInfo& record);
// Inserts the record at the 1-based position, unless the history already holds the same
// repetition (same Rep and Laps, days at most 1 apart): that record then only takes the
// new grade when its own grade is not known (128 or more). False when the history is full.
bool InsertHistoryRecord(TElementHistory& history, std::size_t position, const TRepetitionRecord& record);

// Validates the history and writes it into its element's chain (the file must be open;
// the element is the first record's ElNo). Positions of the old chain are reused latest
// first, missing ones appended, old ones beyond the new length freed; the element record
// then points at the latest record. The records are written so that the element's chain
// stays whole at every step: new positions are appended first, old positions rewritten
// from the earliest, freed records unlinked last and the head written at the end.
void SaveElementHistory(TDatabase& db, TElementHistory& history);

// Zeroes the records of the element's chain from `head` and clears `head`. A record of
// another element ends the walk (reported) and is left alone; `head` then keeps its
// position. Opens and closes the file itself.
void DeleteHistoryChain(TDatabase& db, std::int32_t element, std::int32_t& head);

// Changes ElNo of every record from the old to the new element number; a record of
// another element is reported and ends the renumbering.
void RenumberElementHistory(TElementHistory& history, std::int32_t oldNumber, std::int32_t newNumber);

// ---- Hour codes ---------------------------------------------------------------------------------

// The time of day in whole 10-minute units, with 24 hours added first when it lies
// before the day-start hour (so a repetition after midnight that counts to the previous
// collection day codes from 144 up). A time whose code would not fit below 255 gives
// 255 (not known).
std::uint8_t HourCodeOf(double hoursOfDay, std::uint8_t dayStartHour);
// The hour code of the current time with the program's day-start hour.
std::uint8_t CurrentHourCode();
// Hours of an hour code: code / 6; 0 for 255.
double HourCodeToHours(std::uint8_t code);

}  // namespace qv
