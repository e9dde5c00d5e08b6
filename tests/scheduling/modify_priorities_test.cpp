// The rules of the Modify Priorities dialog: the controls per method, the conversions
// between percents and queue positions, and what OK keeps and hands to the run.
#include "scheduling/modify_priorities.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(ModifyPrioritiesTest, ControlsPerMethod) {
  EXPECT_EQ(MethodOfOperation(9), pmSpread);
  EXPECT_EQ(MethodOfOperation(10), pmIncrease);
  EXPECT_EQ(MethodOfOperation(11), pmDecrease);
  EXPECT_EQ(MethodOfOperation(3), pmNone);
  // The increase bar ends at 100 and the decrease bar starts there, so the preset texts 90 and 110
  // each fall on their own side of it.
  const TPriorityMethodControls increase = ControlsForMethod(pmIncrease);
  EXPECT_EQ(increase.barMax, 100);
  EXPECT_EQ(increase.changeText, "90");
  const TPriorityMethodControls decrease = ControlsForMethod(pmDecrease);
  EXPECT_EQ(decrease.barMin, 100);
  EXPECT_EQ(decrease.maxLabel, "10x");
  EXPECT_EQ(decrease.changeText, "110");
  const TPriorityMethodControls spread = ControlsForMethod(pmSpread);
  EXPECT_FALSE(spread.changeEnabled);
  EXPECT_FALSE(spread.limitsVisible);
}

TEST(ModifyPrioritiesTest, PercentsAndPositions) {
  // Positions count from 1, so a queue of 101 has 100 steps: 50 % is 1 + 50 x 100 / 100 = 51, and
  // 100 % lands on the last element.
  EXPECT_EQ(PriorityPercentToPosition("50", 101), 51);
  EXPECT_EQ(PriorityPercentToPosition("0", 101), 1);
  EXPECT_EQ(PriorityPercentToPosition("100", 101), 101);
  // A percent above 100 or a text that is no number yields no position at all, rather than a
  // clamped one.
  EXPECT_FALSE(PriorityPercentToPosition("120", 101));
  EXPECT_FALSE(PriorityPercentToPosition("abc", 101));
  EXPECT_EQ(PriorityPositionToPercent("51", 101, 101), "50");
  EXPECT_FALSE(PriorityPositionToPercent("0", 101, 101));
  EXPECT_FALSE(PriorityPositionToPercent("102", 101, 101));
}

TEST(ModifyPrioritiesTest, OkLimitsTheValuesAndChoosesTheCode) {
  struct Case {
    const char *change, *minimum, *maximum;
    TPriorityMethod method;
    bool limits;
    std::uint8_t code;
    double keptMin, keptMax, runMin, runMax, runChange;
  } cases[] = {
      {"90", "150", "0", pmIncrease, true, 10, 99, 0.0001, 99, 0.0001, 90},
      {"2000", "10", "20", pmDecrease, false, 11, 10, 20, 0, 100, 1000},  // limits ignored, kept
      {"", "5", "60", pmSpread, true, 9, 5, 60, 5, 60, 1000},  // an empty change keeps the value
      {"50", "1", "2", pmNone, true, 7, 1, 2, 1, 2, 50},  // no method: the code stays
  };
  for (const Case& c : cases) {
    // The values are shared between calls, so each row starts from defaults; otherwise what one
    // row kept would leak into the next.
    ModifyPrioritiesValues() = TModifyPrioritiesValues{};
    // Seeded so that the 1000 expected from the empty change text can be told from a default.
    if (c.method == pmSpread) ModifyPrioritiesValues().change = 1000;
    std::uint8_t code = 7;
    double change = 0, minimum = 0, maximum = 0;
    AcceptModifyPriorities(c.change, c.minimum, c.maximum, c.method, c.limits, code, change, minimum, maximum);
    EXPECT_EQ(code, c.code) << c.change;
    // Each limit is clamped on its own and the pair is not swapped: 150 and 0 become 99 and
    // 0.0001, leaving the minimum above the maximum.
    EXPECT_DOUBLE_EQ(ModifyPrioritiesValues().minimum, c.keptMin) << c.change;
    EXPECT_DOUBLE_EQ(ModifyPrioritiesValues().maximum, c.keptMax) << c.change;
    // With limits off the run gets the full 0 to 100, whatever was kept.
    EXPECT_DOUBLE_EQ(minimum, c.runMin) << c.change;
    EXPECT_DOUBLE_EQ(maximum, c.runMax) << c.change;
    EXPECT_DOUBLE_EQ(change, c.runChange) << c.change;
  }
}

}  // namespace
}  // namespace qv
