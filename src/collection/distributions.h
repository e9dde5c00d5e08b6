// The running statistics of the memorized elements kept in the collection header: counts,
// burdens, averages, the seven distributions, the measured forgetting index overall and
// per priority level. A memorized element is taken out of them with its old values and
// put back with its new ones whenever its learning values change, so that no statistic
// ever needs a scan of the element records. The operations on the collection are members
// of TDatabase (database.h, section "Distributions, burden and the forgetting index");
// these are the routines that take the collection as an argument.
//
// "Topics" in these statistics are all memorized elements that are not items.
#pragma once

#include <cstdint>

#include "collection/database.h"
#include "collection/records.h"
#include "foundation/binary_records.h"

namespace qv {

// The sums of one month of the workload calendar. GetMonthlyRetention fills Items,
// AllRepetitions, NewItems, Passes and BackPasses; the others belong to the calendar.
#pragma pack(push, 1)
struct TWorkloadMonth {
  std::int32_t Total;
  std::int32_t Items;           // item repetitions
  std::int32_t AllRepetitions;  // all repetitions, topic reviews and first memorizations included
  std::int32_t BackItems;
  std::int32_t BackAllRepetitions;
  std::int32_t NewItems;        // items memorized for the first time
  double Passes;                // item repetitions x retention of the day (Ret.dat)
  double BackPasses;            // the same from BackRet.dat
};
#pragma pack(pop)
static_assert(sizeof(TWorkloadMonth) == 40);
static_assert(PackedRecord<TWorkloadMonth>);

// For a run that takes many memorized elements out of the statistics and puts them back
// (postpone, Mercy): while it lasts, the header's averages and burdens are summed, and its
// end moves each of them once, where the element-by-element way rounds every average to
// six bytes twice an element. The counts, the distributions and the workload move at once
// as before; the averages and burdens read in the meantime are those of the start.
class TSummedAverages {
 public:
  explicit TSummedAverages(TDatabase& db) : db_(db) { db_.BeginAverageSums(); }
  ~TSummedAverages() { db_.EndAverageSums(); }
  TSummedAverages(const TSummedAverages&) = delete;
  TSummedAverages& operator=(const TSummedAverages&) = delete;

 private:
  TDatabase& db_;
};

// The measured forgetting index counts at most this many repetitions, and so does each
// priority level's entry before it is halved.
constexpr std::uint16_t kForgettingIndexRepetitions = 60000;

// Each adds `change` (+1 or -1) to the element's category of one distribution. Removing
// from a category that holds 0 is reported and changes nothing; so is an A-Factor below
// 1.0 (other than 0.001) and a repetition count of 0.
void UpdateAFActorDistribution(TDatabase& db, int change, TElementType type, double aFactor);
void UpdateIntervalDistribution(TDatabase& db, std::uint16_t interval, int change, TElementType type);
void UpdateRepetitionDistribution(TDatabase& db, std::uint8_t repetitions, int change, TElementType type);
// Items only: category lapses + 1, 14 lapses and more in category 15.
void UpdateLapsesDistribution(TDatabase& db, std::uint8_t lapses, int change);

// How much the measured forgetting index moves with one more graded repetition (a lapse
// when not recalled).
double NewMeasuredForgettingIndex(TDatabase& db, bool recalled);

}  // namespace qv
