// The repetitions graph's tables and positions: the logarithmic interval scale, the held
// repetition numbers, intervals and lapses, the running averages and the curve threshold.
#include <gtest/gtest.h>

#include "scheduling/repetitions_graph.h"

namespace qv {
namespace {

TEST(RepetitionsGraph, PositionsLieOnTheLogarithmicScale) {
  EXPECT_EQ(RepetitionsGraphPoint(1, 1, 939, 583), std::make_pair(10 + 37, 583 - 30));  // 924/25 = 36.96
  EXPECT_EQ(RepetitionsGraphPoint(25, 3000, 939, 583).second, 8);
  EXPECT_EQ(RepetitionsGraphPoint(25, 3000, 939, 583).first, 10 + 924);
  EXPECT_LT(RepetitionsGraphPoint(2, 100, 939, 583).second, RepetitionsGraphPoint(2, 10, 939, 583).second);
  EXPECT_EQ(RepetitionsCurveThreshold(10000), 1);
  EXPECT_EQ(RepetitionsCurveThreshold(15000), 2);
  EXPECT_EQ(RepetitionsCurveThreshold(20001), 3);
}

TEST(RepetitionsGraph, RepetitionsAreHeldInTheTableAndAveraged) {
  TRepetitionsGraphTables t;
  std::pair<int, double> dot;
  EXPECT_FALSE(t.AddRepetition(1, 0, 4, dot));  // a first memorization
  EXPECT_TRUE(t.AddRepetition(2, 0, 4, dot));
  EXPECT_TRUE(t.AddRepetition(2, 0, 8, dot));
  EXPECT_TRUE(t.AddRepetition(40, 15, 9000, dot));
  EXPECT_EQ(dot, std::make_pair(25, 3000.0));
  EXPECT_EQ(t.counts[10][25], 1);
  EXPECT_EQ(t.Curve(0, 1), (std::vector<std::pair<int, double>>{{2, 6.0}}));
  EXPECT_TRUE(t.Curve(0, 3).empty());  // below the threshold no point is drawn
}

}  // namespace
}  // namespace qv
