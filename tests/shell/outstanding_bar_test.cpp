// The status bar's bar of today's repetitions: where blue (done), red (final drill) and
// white (outstanding) meet.
#include <gtest/gtest.h>

#include "shell/outstanding_bar.h"

namespace qv {
namespace {

TEST(OutstandingBarTest, PartsFollowTheCounts) {
  struct TCase {
    int outstanding, drill, total;
    int done, drillEnd;
    bool empty;
  };
  const TCase cases[] = {
      {0, 0, 0, 100, 100, true},     // nothing planned: all button face
      {0, 0, 40, 100, 100, false},   // everything done: all blue
      {40, 0, 40, 0, 0, false},      // nothing done, no drill: all white
      {10, 10, 40, 50, 75, false},   // half done, a quarter drill, a quarter outstanding
      {-5, -2, 40, 100, 100, false}, // negative adjustments count as 0
      {1, 0, 3, 67, 67, false},      // rounded to the nearest pixel
      {3, 0, 8, 62, 62, false},      // a half pixel goes to the even side: 62.5 gives 62
      {1, 2, 8, 62, 88, false},      // 87.5 gives 88
  };
  for (const TCase& c : cases) {
    const TOutstandingBarParts parts = OutstandingBarParts(c.outstanding, c.drill, c.total, 100);
    EXPECT_EQ(parts.done, c.done) << c.outstanding << "/" << c.drill << "/" << c.total;
    EXPECT_EQ(parts.drillEnd, c.drillEnd) << c.outstanding << "/" << c.drill << "/" << c.total;
    EXPECT_EQ(parts.empty, c.empty);
  }
}

}  // namespace
}  // namespace qv
