#include "scheduling/mercy_reschedule.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "collection/collection_options.h"
#include "collection/commits.h"
#include "collection/database.h"
#include "collection/distributions.h"
#include "collection/outstanding_batch.h"
#include "foundation/dates.h"
#include "foundation/heap_sort.h"
#include "foundation/parallel_parts.h"
#include "foundation/progress_box.h"
#include "foundation/queue.h"
#include "foundation/reporting.h"
#include "foundation/store_journal.h"
#include "platform/ini_file.h"
#include "scheduling/item_repetition.h"
#include "scheduling/mercy.h"
#include "scheduling/optimization_record.h"
#include "scheduling/priority_queue.h"

namespace qv {

TMercyPlan& MercyPlan() {
  static TMercyPlan plan;
  return plan;
}

// ---- Planning ---------------------------------------------------------------------------------

std::int32_t TMercyPlanner::Workload(std::int32_t day) {
  std::int32_t items = 0, topics = 0;
  return std::max(0, db_.GetWorkload(day, items, topics));
}

void TMercyPlanner::Plan(TMercyPlan& p) {
  if (p.driver == mdItemsPerDay) {
    if (p.future && !list_)
      PlanPeriodWithFuture(p);
    else
      PlanPeriod(p);
  } else {
    PlanItemsPerDay(p);
  }
}

void TMercyPlanner::PlanItemsPerDay(TMercyPlan& p) {
  if (!(p.future && p.gather >= p.period)) p.gather = p.period;
  if (list_) {
    p.count = list_->Count();
  } else {
    const std::int32_t last = std::int32_t{db_.Today()} + p.gather - 1;
    std::int32_t count = 0;
    for (std::int32_t d = db_.Header().LastDayOfRepetitions; d <= last; ++d) count += Workload(d);
    p.count = count;
  }
  p.perDay = p.count > 0 ? (p.count - 1) / p.period + 1 : 0;
}

void TMercyPlanner::TooLong(TMercyPlan& p, std::int32_t today, std::string_view format) {
  ReportWarning("Too long schedule\r\nPeriod over " + std::to_string(kMercyLongestSchedule) + " days\r\nBeyond " +
                FormatDateTime(format, db_.DayToDate(today + kMercyLongestSchedule - 1)));
  p.driver = mdReschedulingPeriod;
  p.period = static_cast<std::uint16_t>(kMercyLongestSchedule);
  PlanItemsPerDay(p);
}

void TMercyPlanner::PlanPeriod(TMercyPlan& p) {
  const std::int32_t today = db_.Today();
  if (list_) {
    // Zero elements per day cannot clear a given list: it is spread over the longest schedule.
    if (p.perDay <= 0) {
      TooLong(p, today, "c");
      return;
    }
    const std::int64_t days = std::max<std::int64_t>(1, (std::int64_t{p.count} + p.perDay - 1) / p.perDay);
    if (days > kMercyLongestSchedule) {
      TooLong(p, today, "c");
      return;
    }
    p.period = p.gather = static_cast<std::uint16_t>(days);
    return;
  }
  std::int64_t backlog = 0, capacity = 0;
  for (std::int32_t d = std::min<std::int32_t>(today, db_.Header().LastDayOfRepetitions);; ++d) {
    if (d < today) {
      backlog += Workload(d);
      continue;
    }
    if (d - today + 1 > kMercyLongestSchedule) {
      TooLong(p, today, "c");
      return;
    }
    capacity += p.perDay;
    backlog += Workload(d) - p.perDay;
    if (backlog <= 0) {
      p.count = static_cast<std::int32_t>(capacity + backlog);
      p.period = static_cast<std::uint16_t>(d - today + 1);
      if (!(p.future && p.gather >= p.period)) p.gather = p.period;
      return;
    }
  }
}

void TMercyPlanner::PlanPeriodWithFuture(TMercyPlan& p) {
  const std::int32_t today = db_.Today();
  const std::int32_t first = db_.Header().LastDayOfRepetitions;
  const std::int32_t lastGathered = today + p.gather - 1;
  std::int64_t pending = 0, capacity = 0;
  for (std::int32_t d = first; d <= lastGathered; ++d) pending += Workload(d);
  for (std::int32_t d = std::min(today, first);; ++d) {
    if (d < today) continue;
    if (d - today + 1 > kMercyLongestSchedule) {
      TooLong(p, today, "mmm d, yyyy");
      return;
    }
    if (d > lastGathered) pending += Workload(d);
    capacity += p.perDay;
    pending -= p.perDay;
    if (pending <= 0) {
      p.count = static_cast<std::int32_t>(capacity + pending);
      p.period = static_cast<std::uint16_t>(d - today + 1);
      if (p.gather < p.period) p.gather = p.period;
      return;
    }
  }
}

// ---- The run ---------------------------------------------------------------------------------

namespace {

// The elements' keys by the criteria, as weighing them one by one in their order gives
// them. The priorities are looked up in that order here (an element missing from the
// priority queue is put first there, which moves the others). Where the element file is
// held in memory, the records are then read and weighed on several threads, each element
// whose weighing would report nothing; the others are weighed here afterwards, in order.
void MercyKeys(TDatabase& db, const std::vector<std::int32_t>& values, std::vector<std::int32_t>& keys,
               std::int32_t period, const TMercyWeights& weights, TProgressBox& box) {
  const std::size_t count = values.size();
  std::vector<double> priorities(count);
  for (std::size_t j = 0; j < count; ++j) {
    if ((j + 1) % 600 == 0) box.ShowDone(static_cast<std::int64_t>(j + 1));
    priorities[j] = GetPriority(values[j]);
  }
  const auto keyOf = [&weights](std::int32_t k) { return weights.mode == 0 ? k : 1000000 - k; };
  std::vector<char> weighed(count, 0);
  const std::int32_t today = db.Today();
  // A record read while no element is memorized reads with no last repetition: those go
  // the one way.
  if (db.ElementFile().Batching() && today >= 1 && db.Header().Memorized != 0 &&
      CommittedOptimizationRecord() != nullptr) {
    RunRangeParts(count, RecordPassParts(count), [&](std::size_t from, std::size_t to) {
      for (std::size_t j = from; j < to; ++j) {
        const std::int32_t n = values[j];
        TItemInfo record;
        if (!db.BatchedElementRecord(n, record) || record.LastRepetition > today + 1) continue;
        TItemOptimizationData data{};
        db.ItemOptimizationDataOf(n, record, today, data);
        if (const std::optional<std::int32_t> k = QuietMercyKey(data, period, weights, priorities[j])) {
          keys[j] = keyOf(*k);
          weighed[j] = 1;
        }
      }
    });
  }
  for (std::size_t j = 0; j < count; ++j) {
    if (weighed[j]) continue;
    TItemOptimizationData data{};
    db.GetItemOptimizationData(values[j], data);
    TMercyCriteria criteria;
    keys[j] = keyOf(ComputeMercyOrdinals(data, period, weights, criteria, priorities[j]));
  }
}

}  // namespace

std::int32_t RunMercy(TDatabase& db, const TMercyPlan& plan, const TQueue* list, const TMercyWeights& weights) {
  if (plan.count <= 0) return 0;
  const std::int32_t today = db.Today();
  const std::int32_t period = std::max<std::int32_t>(1, plan.period);
  TProgressBox box;
  box.Start("Mercy rescheduling", plan.count);
  box.ShowText("Rescheduling elements");
  TQueue elements;
  if (list) {
    elements.AddQueue(*list, true);
  } else {
    TQueue items, topics;
    db.CollectOutstanding(&elements, items, topics, db.Header().LastDayOfRepetitions, today + plan.gather - 1);
  }
  const int collected = elements.Count();
  if (collected == 0) return 0;

  // One operation on the stores for the whole run: the records, the workload and the
  // header are written together, or undone together after a kill. The element file is
  // held in memory from here on (the criteria read the records of the elements, and the
  // moves rewrite them), and written back in few large writes at the end.
  TStoreOperation operation;
  std::optional<TRecordBatch> records(std::in_place, db);
  if (weights.mode <= 2) {
    // The criteria read the record of every element, in element order: a block at a time
    // where the element file could not be held in memory.
    std::optional<TBlockReads> blocks;
    if (weights.mode != 2 && !db.ElementFile().Batching()) blocks.emplace(db);
    std::vector<std::int32_t> values(collected), keys(collected);
    for (int j = 1; j <= collected; ++j) values[j - 1] = elements.GetElement(j);
    if (weights.mode == 2)
      for (int j = 1; j <= collected; ++j) keys[j - 1] = plan.count - j;
    else
      MercyKeys(db, values, keys, period, weights, box);
    HeapSortArrays(values.data(), keys.data(), collected);
    for (int j = 1; j <= collected; ++j) elements.SetElement(j, values[j - 1]);
  } else {
    elements.Shuffle();
  }

  // Each day takes the next block of the sorted list, from the block's end to its start.
  const std::int32_t per = (plan.count + period - 1) / period;
  std::int32_t moved = 0;
  {
    // The outstanding queues are rebuilt once, at the end.
    TOutstandingBatch batch(db);
    TSummedAverages averages(db);
    const bool bulk = BulkUpdateFlag();
    SetBulkUpdateFlag(true);
    // The elements in the order they are moved: the records and days of the next ones
    // are fetched from memory together, many at a time, before they are moved.
    std::vector<std::int32_t> order;
    order.reserve(static_cast<std::size_t>(collected));
    for (std::int32_t k = 1; k <= period; ++k)
      for (std::int32_t t = 1; t <= per; ++t)
        if (const std::int64_t u = std::int64_t{k - 1} * per + per - t + 1; u <= collected)
          order.push_back(elements.GetElement(static_cast<int>(u)));
    constexpr std::size_t kAhead = 512;
    std::size_t next = 0;
    for (std::int32_t k = 1; k <= period; ++k) {
      box.ShowText("Scheduling repetitions on " + FormatDateTime("c", db.DayToDate(today + k - 1)));
      for (std::int32_t t = 1; t <= per; ++t) {
        if (std::int64_t{k - 1} * per + per - t + 1 > collected) continue;
        if (next % kAhead == 0)
          for (std::size_t j = next; j < std::min(order.size(), next + kAhead); ++j) db.PrefetchElement(order[j]);
        db.RescheduleElement(order[next++], today + k - 1);
        ++moved;
      }
    }
    SetBulkUpdateFlag(bulk);
  }
  records.reset();
  db.SaveQueues();
  db.WriteDataRecord(false);
  return moved;
}

// ---- Weights ---------------------------------------------------------------------------------

TMercyWeights MercyWeightsOf(const TCollectionOptions& o) {
  TMercyWeights w;
  w.importance = o.mercyImportance;
  w.lateness = o.mercyLateness;
  w.investment = o.mercyInvestment;
  w.easiness = o.mercyEasiness;
  w.recency = o.mercyRecency;
  w.mode = o.mercyMode;
  return w;
}

void SetMercyWeights(TCollectionOptions& o, const TMercyWeights& w) {
  o.mercyImportance = w.importance;
  o.mercyLateness = w.lateness;
  o.mercyInvestment = w.investment;
  o.mercyEasiness = w.easiness;
  o.mercyRecency = w.recency;
  o.mercyMode = w.mode;
}

void SetDefaultMercyWeights(TMercyWeights& w) {
  w.importance = 10;
  w.lateness = 3;
  w.easiness = 1;
  w.investment = 4;
  w.recency = 1;
}

void StoreMercyWeights(TDatabase& db, const TMercyWeights& w) {
  if (TIniFile* ini = db.CollectionIni()) {
    ini->WriteInteger("Mercy", "Importance", w.importance);
    ini->WriteInteger("Mercy", "Lateness", w.lateness);
    ini->WriteInteger("Mercy", "Easiness", w.easiness);
    ini->WriteInteger("Mercy", "Investment", w.investment);
    ini->WriteInteger("Mercy", "Recency", w.recency);
    ini->WriteInteger("Mercy", "Mode", w.mode);
  }
  SetMercyWeights(CollectionOptions(), w);
}

bool MercyPercents(const std::array<int, 5>& positions, std::array<int, 5>& percents) {
  int sum = 0;
  for (int p : positions) sum += p;
  if (sum == 0) return false;
  for (std::size_t i = 0; i < positions.size(); ++i)
    percents[i] = static_cast<int>(std::lround(positions[i] * 100.0 / sum));
  return true;
}

}  // namespace qv
