// Mercy rescheduling: spreads piled-up repetitions over a rescheduling period with a fixed
// number of elements per day, the most deserving first (by the Mercy weights' sort rule).
// The plan (elements per day, the two periods, the count) is computed from the workload;
// the run collects the elements, sorts them and moves each one's next repetition.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "scheduling/mercy.h"

namespace qv {

class TDatabase;
class TQueue;
struct TCollectionOptions;

// Which input leads the plan.
enum TMercyDriver : std::uint8_t { mdItemsPerDay = 0, mdReschedulingPeriod = 1, mdCollectingPeriod = 2 };

// The plan values shared by the Mercy window's operations (kept program-wide between uses).
struct TMercyPlan {
  std::uint8_t driver = mdReschedulingPeriod;
  std::int32_t perDay = 0;      // N: repetitions per day in the rescheduling period
  std::uint16_t period = 1;     // R: days, from today, over which the elements are spread
  std::uint16_t gather = 1;     // G: days, from today, whose due repetitions are gathered
  std::int32_t count = 0;       // C: the plan's count of repetitions
  bool future = false;          // repetitions due after the rescheduling period are gathered too
};
TMercyPlan& MercyPlan();

// The longest schedule planning by elements per day may make before it plans by period.
inline constexpr std::int32_t kMercyLongestSchedule = 1825;

// Plans with the collection's workload; `list` (may be nullptr) is a given list of elements,
// which then replaces the due repetitions. Warns "Too long schedule" when the elements per
// day cannot clear the backlog in kMercyLongestSchedule days, then plans by period.
class TMercyPlanner {
 public:
  TMercyPlanner(TDatabase& db, const TQueue* list) : db_(db), list_(list) {}
  // By the plan's driver.
  void Plan(TMercyPlan& p);
  // From the rescheduling period: the count and the elements per day.
  void PlanItemsPerDay(TMercyPlan& p);
  // From the elements per day: the period and the count.
  void PlanPeriod(TMercyPlan& p);
  void PlanPeriodWithFuture(TMercyPlan& p);

 private:
  std::int32_t Workload(std::int32_t day);
  void TooLong(TMercyPlan& p, std::int32_t today, std::string_view format);

  TDatabase& db_;
  const TQueue* list_;
};

// Runs the plan: collects the given list (or the repetitions due from the collection's first
// outstanding day through the collecting period), orders it by the weights' mode, and moves
// each element's next repetition to its day of the rescheduling period, day by day in
// blocks of ceil(C / R). Returns the number of elements rescheduled; nothing happens for C = 0.
std::int32_t RunMercy(TDatabase& db, const TMercyPlan& plan, const TQueue* list, const TMercyWeights& weights);

// The Mercy weights as the collection's options hold them, and back.
TMercyWeights MercyWeightsOf(const TCollectionOptions& o);
void SetMercyWeights(TCollectionOptions& o, const TMercyWeights& w);
// The "Default" weights (Importance 10, Lateness 3, Investment 4, Easiness 1, Recency 1);
// the mode is kept.
void SetDefaultMercyWeights(TMercyWeights& w);
// Writes the weights into collection.ini's [Mercy] section and the collection's options.
void StoreMercyWeights(TDatabase& db, const TMercyWeights& w);
// Each of the five weights (Importance, Lateness, Investment, Easiness, Recency) as a whole
// percentage of their sum; false (nothing computed) when the sum is 0.
bool MercyPercents(const std::array<int, 5>& positions, std::array<int, 5>& percents);

}  // namespace qv
