// The bar of today's repetitions.
#include "shell/outstanding_bar.h"

#include <algorithm>

#include "collection/collection_options.h"
#include "collection/database.h"
#include "foundation/queue.h"
#include "foundation/strings.h"
#include "statistics/statistics_rows.h"

namespace qv {

// Turns the day's counts into two pixel positions that divide the bar; CollectionOutstandingBar
// collects the counts from the open collection and passes zeros when none is open.
TOutstandingBarParts OutstandingBarParts(std::int32_t outstanding, std::int32_t drill, std::int32_t total, int width) {
  const double a = std::max(0, outstanding);
  const double d = std::max(0, drill);
  const double h = std::max(0, total);
  TOutstandingBarParts parts;
  // Without a total there is nothing to divide by; the bar keeps empty set and both positions lie
  // at its right end.
  if (h == 0) {
    parts.done = parts.drillEnd = width;
    return parts;
  }
  parts.empty = false;
  // A pixel half-way rounds to the even side, as every rounding of the program does.
  parts.drillEnd = static_cast<int>(RoundHalfEven((1 - a / h) * width));
  // With 30 outstanding, 20 in the drill, a total of 100 and 200 pixels, drillEnd is 140 and done
  // is 100.
  parts.done = static_cast<int>(RoundHalfEven((1 - (a + d) / h) * width));
  return parts;
}

TOutstandingBarParts CollectionOutstandingBar(TDatabase& db, int width) {
  if (!db.CollectionOpen()) return OutstandingBarParts(0, 0, 0, width);
  const TStatisticsAdjustments adj = ReadStatisticsAdjustments(db);
  const TQueue* drill = db.DrillQueue();
  const std::int32_t a = db.GetOutstandingCount(true);
  const std::int32_t d = (drill ? drill->Count() : 0) + adj.drill;
  const std::int32_t h = CollectionOptions().maxOutstanding + adj.newElements;
  return OutstandingBarParts(a, d, h, width);
}

}  // namespace qv
