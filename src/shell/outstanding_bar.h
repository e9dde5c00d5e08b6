// The status bar's bar of today's repetitions: blue for what is done, red for the final
// drill still to go, white for what is still outstanding.
#pragma once

#include <cstdint>

namespace qv {

class TDatabase;

struct TOutstandingBarParts {
  int done = 0;      // 0..done is blue (m)
  int drillEnd = 0;  // done..drillEnd is red, drillEnd..width white (l)
  bool empty = true; // nothing planned today: the whole bar in the button-face colour
};

// From the outstanding count, the final drill's length and today's total, for a bar of
// `width` pixels; counts below 0 count as 0.
TOutstandingBarParts OutstandingBarParts(std::int32_t outstanding, std::int32_t drill, std::int32_t total, int width);

// The counts of the open collection (none while no collection is open).
TOutstandingBarParts CollectionOutstandingBar(TDatabase& db, int width);

}  // namespace qv
