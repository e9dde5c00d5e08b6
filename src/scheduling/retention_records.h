// Retention records: for every collection day, how many repetitions were made and with
// which grades, kept twice: in `info/Ret.dat` under the day each repetition was made, and
// in `info/BackRet.dat` under the day of the repetition before it, so that the retention
// of the repetitions scheduled from a day can be read beside the retention measured on
// it. Day d is the 12-byte record at offset 12 x (d - 1); a day beyond the end reads as
// zeros and writing it first extends the file with zero records. In BackRet.dat the
// first-memorization count stays 0.
//
// Grades: 0 to 5 for an item; a grade with the top bit set (255) is a topic review.
//
// The two files are opened as a pair for one operation (nesting: an operation inside
// another uses the files the outer one opened) and closed again. Every public routine
// reports its own failure and returns a neutral result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "collection/records.h"
#include "collection/repetition_history.h"
#include "foundation/binary_records.h"

namespace qv {

class TDatabase;
class TProgressBox;
class TRecordFile;

#pragma pack(push, 1)

struct TRetentionRecord {
  std::uint16_t FirstMemorized;  // items memorized for the first time (first repetition, no lapses)
  std::uint16_t Grade5;
  std::uint16_t Grade4;
  std::uint16_t Grade3;
  std::uint16_t Failed;  // item repetitions graded 0 to 2
  std::uint16_t Topics;  // topic reviews
};

#pragma pack(pop)

static_assert(sizeof(TRetentionRecord) == 12);
static_assert(PackedRecord<TRetentionRecord>);
static_assert(offsetof(TRetentionRecord, Grade5) == 2);
static_assert(offsetof(TRetentionRecord, Failed) == 8);
static_assert(offsetof(TRetentionRecord, Topics) == 10);

// Path of `info/BackRet.dat` when `back`, else of `info/Ret.dat`.
std::string RetentionFilePath(const TDatabase& db, bool back);

// Records a repetition: appends it to the element's history (AppendRepetitionRecord,
// with the element's present position in the priority queue; `head` follows) and,
// unless `skipRetention`, counts it on `day` and on `day - interval`: a topic review for
// a grade with the top bit set, else an item repetition, first when it is repetition 1
// without lapses.
void RecordRepetition(TDatabase& db, std::int32_t element, std::uint8_t repetitions, std::uint8_t lapses,
                      bool skipRetention, std::int32_t& head, double uFactor, double forgettingIndex,
                      double aFactor, std::uint8_t grade, std::int32_t day, std::uint16_t interval);

// Counts an item repetition: on `day` in Ret.dat (as a first memorization when `first`,
// else by its grade) and, when the previous day is another day above 0, by its grade on
// `previousDay` in BackRet.dat. A grade with the top bit set counts nothing.
void RecordItemRetention(TDatabase& db, std::int32_t day, std::int32_t previousDay, bool first, std::uint8_t grade);
// Counts a topic review on `day` in Ret.dat and, for another day, on `previousDay` in
// BackRet.dat. Days of 0 or less are neither read nor written.
void RecordTopicRetention(TDatabase& db, std::int32_t day, std::int32_t previousDay);

// The record of the day from an open retention file; zeros for a day of 0 or less or
// beyond the end. False (reported, record zero) when it could not be read.
bool ReadRetentionRecord(TRecordFile& file, std::int32_t day, TRetentionRecord& record);
// Writes the day's record, first extending the file with zero records up to the day;
// nothing for a day of 0 or less. False (reported) when it could not be written.
bool WriteRetentionRecord(TRecordFile& file, std::int32_t day, const TRetentionRecord& record);

// The day's retention from BackRet.dat (`back`) or Ret.dat: the share of passing grades
// (3 to 5) among the item repetitions, -0.01 when there were none; item repetitions; all
// repetitions (first memorizations, item repetitions and topic reviews). A day below 1
// gives -1 and 0 counts; a missing file leaves the outputs as they were.
void GetRetentionOfDay(TDatabase& db, bool back, std::int32_t day, double& retention, std::int32_t& itemRepetitions,
                       std::int32_t& allRepetitions);
// Items memorized for the first time on the day; 0 for a day of 0 or less.
std::uint16_t GetNewItemsOfDay(TDatabase& db, std::int32_t day);
// Zeroes the day's record in one file when the file holds it.
void DeleteRetentionOfDay(TDatabase& db, bool back, std::int32_t day);

// At opening: when Ret.dat or BackRet.dat is missing, rebuilds both from the repetition
// histories. They are built under temporary names and renamed into place at the end, so
// an interrupted rebuild leaves a file missing and runs again at the next opening.
void VerifyRetentionData(TDatabase& db);
// Counts the history of every element that is not deleted, in element order, into the
// retention files (those open, else the collection's). Every 500 elements the box, when
// given, shows the count and is asked for a cancel, which keeps what was counted.
void RebuildRetentionRecords(TDatabase& db, TProgressBox* box = nullptr);
// Counts one element's history: records of another element and records whose previous
// day lies before the first day end the element (reported, silently in collections of
// older formats).
void CollectElementRetention(TDatabase& db, std::int32_t element, const TElementHistory& history,
                             TElementType type);
// The grade an item repetition recorded without one counts as: 2 for a lapse (repetition
// below 2 with lapses), else 4.
std::uint8_t HistoryGradeKind(const TElementHistory& history, std::size_t index);

// Writes the subset file of the elements repeated on the day: kind 1 items, 2 topics,
// 5 items whose repetition on the day was their first, 0, 3 and 4 all; other kinds none.
// A cancel writes the file under the same name with the extension ".tmp" instead, and
// `path` then names it.
void CollectRepetitionsOfDay(TDatabase& db, std::int32_t day, std::string& path, std::uint8_t kind);

}  // namespace qv
