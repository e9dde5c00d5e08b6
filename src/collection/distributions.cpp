// The header's running statistics of the memorized elements: counts, burdens, averages,
// the seven distributions, the measured forgetting index and the forgetting index per
// priority level, with the small computations the element window previews a grade by,
// and the month sums of retention for the workload calendar.
//
// The statistics are kept in the header in memory and written with it. While a repair
// runs they are rebuilt from scratch: removals are ignored and the workload file, which
// the repair rebuilds as well, is not touched.
#include "collection/distributions.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "collection/learning_queues.h"
#include "collection/statistics_faults.h"
#include "foundation/dates.h"
#include "foundation/folders.h"
#include "foundation/real48.h"
#include "foundation/reporting.h"
#include "foundation/store_journal.h"
#include "foundation/strings.h"
#include "scheduling/optimization_record.h"
#include "scheduling/priority_queue.h"
#include "scheduling/retention_records.h"

namespace qv {

// The faults reported in the operation under way, and its number.
namespace {
std::vector<std::string> gStatisticsFaults;
std::uint64_t gStatisticsFaultsOperation = 0;
}  // namespace

void ReportStatisticsFault(const std::string& msg) {
  if (const std::uint64_t operation = StoreOperationSerial()) {
    if (operation != gStatisticsFaultsOperation) {
      gStatisticsFaults.clear();
      gStatisticsFaultsOperation = operation;
    }
    if (std::find(gStatisticsFaults.begin(), gStatisticsFaults.end(), msg) != gStatisticsFaults.end()) return;
    gStatisticsFaults.push_back(msg);
  }
  ReportError(msg);
}

namespace {

std::string Num(long long n) { return std::to_string(n); }

double Value(const Real48& real) { return Real48ToDouble(real); }

// The header's averages over the memorized elements.
constexpr std::array<Real48 DataRecord::*, 6> kSummedAverages{
    &DataRecord::AverageRepetitions, &DataRecord::AverageInterval, &DataRecord::AverageLastRepetition,
    &DataRecord::AverageLapses,      &DataRecord::AverageAFactor,  &DataRecord::AverageForgettingIndex};

// Stores the value; one that a 6-byte real cannot hold is a failure of the caller.
void Store(Real48& real, double value) {
  if (!StoreReal48(real, value)) throw std::range_error("Value out of range");
}

// Adds the change to category `category` (1-based) of a header distribution of 16-bit
// counts (packed in the header, hence copied in and out). A removal from a count of 0 is
// reported with `wrongRemoval` and changes nothing; any failure is reported with `failure`
// (each once in an operation: a bulk command meets the same fault element after element).
// The counts are 16-bit in the stored file, which other programs read: a full count stays
// at 65535 ("that many or more") rather than fail on every element that joins it, and
// stays there when elements leave, since how many more it stood for is not known (going
// down from it would end in "Wrong ... distribution" for elements still counted); the
// repair counts every category afresh. `wrongRemoval` gives its message only when it is
// told (a bulk command updates millions of counts).
template <typename TWrongRemoval>
void UpdateCount(void* counts, int categories, int category, int change, const TWrongRemoval& wrongRemoval,
                 const char* failure) {
  try {
    if (category < 1 || category > categories) throw std::out_of_range("No such category");
    auto* slot = static_cast<unsigned char*>(counts) + 2 * (category - 1);
    std::uint16_t count = 0;
    std::memcpy(&count, slot, sizeof count);
    if (change < 0 && count == 0) {
      ReportStatisticsFault(wrongRemoval());
      return;
    }
    if (count == 65535) return;
    const int value = count + change;
    if (value < 0) throw std::range_error("Negative count");
    if (value > 65535) return;
    count = static_cast<std::uint16_t>(value);
    std::memcpy(slot, &count, sizeof count);
  } catch (...) {
    ReportStatisticsFault(failure);
  }
}

// A distribution of the header by its offset (the header is packed: its counts are never
// reached through a typed pointer).
void* Distribution(DataRecord& h, std::size_t offset) { return reinterpret_cast<unsigned char*>(&h) + offset; }

}  // namespace

// ---- The distributions ------------------------------------------------------------------------

void UpdateAFActorDistribution(TDatabase& db, int change, TElementType type, double aFactor) {
  if (aFactor < 1.0 && aFactor != 0.001) {
    ReportError("Wrong AFactor in UpdateAFActorDistribution: " + FormatFloat("0.000", aFactor));
    return;
  }
  const char* const failure = "Cannot update A-Factor distribution";
  int category = 0;
  try {
    category = AFactorCategory(type == etItem ? 1 : 0, aFactor);
  } catch (...) {
    ReportError(failure);
    return;
  }
  UpdateCount(Distribution(db.Header(), type == etItem ? offsetof(DataRecord, ItemAFactorDistribution)
                                                       : offsetof(DataRecord, TopicAFactorDistribution)),
              20, category, change, [category] { return "Wrong A-Factor distribution in category #" + Num(category); },
              failure);
}

void UpdateIntervalDistribution(TDatabase& db, std::uint16_t interval, int change, TElementType type) {
  UpdateCount(Distribution(db.Header(), type == etItem ? offsetof(DataRecord, ItemIntervalDistribution)
                                                       : offsetof(DataRecord, TopicIntervalDistribution)),
              13, ComputeIntervalCategory(interval), change, [] { return std::string("Wrong interval distribution"); },
              "Error updating interval distribution");
}

void UpdateRepetitionDistribution(TDatabase& db, std::uint8_t repetitions, int change, TElementType type) {
  const char* const failure = "Error updating repetition distribution";
  if (repetitions == 0) {
    ReportError(failure);
    return;
  }
  const int category = std::min<int>(repetitions, 20);
  UpdateCount(Distribution(db.Header(), type == etItem ? offsetof(DataRecord, ItemRepetitionsDistribution)
                                                       : offsetof(DataRecord, TopicRepetitionsDistribution)),
              20, category, change,
              [category] { return "Wrong repetition distribution for category #" + Num(category); }, failure);
}

void UpdateLapsesDistribution(TDatabase& db, std::uint8_t lapses, int change) {
  UpdateCount(Distribution(db.Header(), offsetof(DataRecord, ItemLapsesDistribution)), 15,
              std::min<int>(lapses, 14) + 1, change, [] { return std::string("Wrong lapses distribution"); },
              "Error updating lapses distribution");
}

void TDatabase::UpdateElementDistributions(const TItemInfo& record, int change) {
  try {
    UpdateAFActorDistribution(*this, change, record.Type, record.AFactor / 1000.0);
    UpdateIntervalDistribution(*this, record.Interval, change, record.Type);
    UpdateRepetitionDistribution(*this, record.Repetitions, change, record.Type);
    if (record.Type == etItem) UpdateLapsesDistribution(*this, record.Lapses, change);
  } catch (...) {
    ReportError("Error updating distributions");
  }
}

// ---- Counts, burdens and averages ---------------------------------------------------------------

void TDatabase::UpdateDistributions(const TItemInfo& record, int change) {
  if (record.Status != esMemorized) return;
  if (RecountingStatistics() && change < 0) return;
  try {
    const bool item = record.Type == etItem;
    AdjustHeaderCount(data_.Memorized, change);
    if (item) AdjustHeaderCount(data_.MemorizedItems, change);

    const double burden =
        change >= 0 ? GetBurdenChange(0, record.Interval) : GetBurdenChange(record.Interval, 0);
    // The values the element counts with in the averages, in the order of kSummedAverages.
    // A topic counts as an element that never lapses, at A-Factor 3.0 and 10 percent.
    const std::array<double, kSummedAverages.size()> values{
        static_cast<double>(record.Repetitions), static_cast<double>(record.Interval),
        static_cast<double>(record.LastRepetition), item ? static_cast<double>(record.Lapses) : 0.0,
        item ? record.AFactor / 1000.0 : 3.0,
        item ? static_cast<double>(record.ForgettingIndex != 0 ? record.ForgettingIndex : data_.DefaultForgettingIndex)
             : 10.0};
    if (averageSums_.depth > 0) {
      (item ? averageSums_.itemBurden : averageSums_.topicBurden) += burden;
      for (std::size_t k = 0; k < values.size(); ++k) averageSums_.averages[k] += change < 1 ? -values[k] : values[k];
    } else {
      Real48& burdenField = item ? data_.ItemBurden : data_.TopicBurden;
      Store(burdenField, Value(burdenField) + burden);
      for (std::size_t k = 0; k < values.size(); ++k) ChangeAverage(data_.*kSummedAverages[k], change, values[k]);
    }
    UpdateElementDistributions(record, change);
    if (averageSums_.depth == 0) {
      ZeroNegativeReal("Item Burden", data_.ItemBurden);
      ZeroNegativeReal("Topic Burden", data_.TopicBurden);
      ZeroNegativeReal("Lapses", data_.AverageLapses);
    }
    if (!RecountingStatistics()) UpdateWorkload(record, change);
  } catch (const std::exception& e) {
    ReportException("Error updating learning parameters", &e);
  }
}

void TDatabase::ChangeAverage(Real48& average, int change, double value) {
  try {
    const double n = data_.Memorized;
    const double old = Value(average);
    double result = 0;
    if (n == 0)
      result = 0;
    else if (change < 1)
      result = ((n + 1) * old - value) / n;
    else
      result = ((n - 1) * old + value) / n;
    Store(average, result);
  } catch (...) {
    ReportError("Error changing averages");
  }
}

void TDatabase::BeginAverageSums() {
  if (averageSums_.depth++ > 0) return;
  averageSums_ = TAverageSums{1, static_cast<double>(data_.Memorized)};
}

void TDatabase::EndAverageSums() {
  if (averageSums_.depth == 0 || --averageSums_.depth > 0) return;
  const TAverageSums sums = averageSums_;
  averageSums_ = TAverageSums{};
  // The mean of the memorized elements now: the mean at the start times their count then,
  // with the values added and less those removed, over their count now. The element-by-
  // element way comes to the same, but for the rounding to six bytes at each step.
  const double n = data_.Memorized;
  bool stored = true;
  for (std::size_t k = 0; k < kSummedAverages.size(); ++k) {
    Real48& average = data_.*kSummedAverages[k];
    const double mean = n == 0 ? 0 : (sums.memorized * Value(average) + sums.averages[k]) / n;
    stored = StoreReal48(average, mean) && stored;
  }
  stored = StoreReal48(data_.ItemBurden, Value(data_.ItemBurden) + sums.itemBurden) && stored;
  stored = StoreReal48(data_.TopicBurden, Value(data_.TopicBurden) + sums.topicBurden) && stored;
  if (!stored) ReportError("Error changing averages");
  ZeroNegativeReal("Item Burden", data_.ItemBurden);
  ZeroNegativeReal("Topic Burden", data_.TopicBurden);
  ZeroNegativeReal("Lapses", data_.AverageLapses);
}

double TDatabase::GetBurdenChange(std::uint16_t oldInterval, std::uint16_t newInterval) const {
  return (newInterval != 0 ? 1.0 / newInterval : 0.0) - (oldInterval != 0 ? 1.0 / oldInterval : 0.0);
}

double TDatabase::GetLapsesAverageChange(int oldLapses, int newLapses) const {
  if (data_.Memorized == 0) return 0;
  return static_cast<double>(newLapses - oldLapses) / data_.Memorized;
}

// ---- The measured forgetting index ----------------------------------------------------------------

double NewMeasuredForgettingIndex(TDatabase& db, bool recalled) {
  try {
    const DataRecord& h = db.Header();
    const double f = Value(h.MeasuredForgettingIndex);
    const double n = h.MeasuredForgettingIndexCount;
    const double lapse = recalled ? 0 : 1;
    return (f / 100 * n + lapse) * 100 / (n + 1) - f;
  } catch (...) {
    ReportError("Error computing change of the forgetting index");
  }
  return 0;
}

void TDatabase::UpdateForgettingIndex(std::int32_t n) {
  // Only the repetitions of outstanding and subset learning measure forgetting: the others
  // come at times the schedule did not choose.
  if (LearningMode() != lmOutstanding && LearningMode() != lmSubset) return;
  try {
    const double change = preview_.forgettingIndexChange;
    Store(data_.MeasuredForgettingIndex, Value(data_.MeasuredForgettingIndex) + change);
    if (data_.MeasuredForgettingIndexCount < kForgettingIndexRepetitions) ++data_.MeasuredForgettingIndexCount;

    const int level = std::clamp<int>(PriorityToLevel(GetPriority(n)), 1, kPriorityLevels);
    TPriorityForgettingIndex& entry = data_.PriorityForgettingIndex[level - 1];
    double sum = Value(entry.Sum);
    if (entry.Count >= kForgettingIndexRepetitions) {
      sum /= 2;
      entry.Count = static_cast<std::uint16_t>(entry.Count / 2);
    }
    if (change > 0) sum += 100;
    Store(entry.Sum, sum);
    ++entry.Count;
  } catch (...) {
    ReportError("Error updating forgetting index");
  }
}

void TDatabase::ClearMeasuredForgettingIndex() {
  data_.MeasuredForgettingIndex = Real48{};
  data_.MeasuredForgettingIndexCount = 0;
}

// ---- Month sums of retention ------------------------------------------------------------------------

void TDatabase::GetMonthlyRetention(int year, int month, TWorkloadMonth& record, std::uint8_t& days) {
  record = TWorkloadMonth{};
  days = 0;
  try {
    const int length = DaysInMonth(year, month);
    if (length <= 0) throw std::range_error("No such month");
    const std::int32_t first = EncodeDay(year, month, 1);
    std::int32_t last = first + length - 1;
    if (first <= 0) return;
    const std::int32_t today = Today();
    if (today < last) last = today;
    days = static_cast<std::uint8_t>(last >= first ? last - first + 1 : 0);
    for (std::int32_t day = first; day <= last; ++day) {
      double retention = 0;
      double backRetention = 0;
      std::int32_t items = 0;
      std::int32_t all = 0;
      std::int32_t backItems = 0;
      std::int32_t backAll = 0;
      GetRetentionOfDay(*this, false, day, retention, items, all);
      GetRetentionOfDay(*this, true, day, backRetention, backItems, backAll);
      // Each file's passes are its own item repetitions times its retention (which is
      // -0.01 on a day without item repetitions, and then counts nothing).
      record.Passes += items * retention;
      record.BackPasses += backItems * backRetention;
      record.AllRepetitions += std::max(all, backAll);
      record.Items += std::max(items, backItems);
      record.NewItems += GetNewItemsOfDay(*this, day);
    }
  } catch (...) {
    ReportError("Cannot get monthly retention for " + Num(month) + "." + Num(year));
  }
}

}  // namespace qv
