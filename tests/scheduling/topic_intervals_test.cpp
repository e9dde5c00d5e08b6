#include "scheduling/topic_intervals.h"

#include <gtest/gtest.h>

#include <cmath>

#include "scheduling/item_repetition.h"
#include "scheduling/mercy.h"
#include "scheduling_fixture.h"

namespace qv {
namespace {

using test::RepetitionAlgorithmTest;

TItemInfo Topic(std::uint16_t interval, std::uint16_t aFactor) {
  TItemInfo record{};
  record.Type = etTopic;
  record.Interval = interval;
  record.AFactor = aFactor;
  return record;
}

TEST_F(RepetitionAlgorithmTest, TopicIntervalGrowsByItsAFactor) {
  const struct {
    std::uint16_t interval, aFactor;
    int mode;
    double draw1, draw2;
    int result;
  } cases[] = {
      {10, 1500, 1, 0, 0, 15},                // round(10 x 1.5)
      {10, 1500, 1, 0.999999, 0.75, 11},      // 15 - 49.89 / 50 x 5 = 10.01 -> 10, not above 10 -> 11
      {0, 2000, 1, 0, 0, 8},                  // never reviewed: 2^3
      {0, 2000, 1, 0.999999, 0.75, 1},        // deviation 8 lowered to 7: 8 - 6.98 = 1.02 -> 1
      {10, 3900, 1, 0, 0, 30},                // the A-Factor counts as 3
      {10, 1010, 1, 0, 0, 11},                // round(10.1) = 10 is not longer
      {40000, 3000, 1, 0, 0, 65535},          // the interval field ends at 65535
      {65535, 3000, 1, 0, 0, 65535},
      {10, 1500, kMaterialReviewMode, 0, 0, 11},  // review modes take the topic one day on
      {0, 1500, kTopicReviewMode, 0, 0, 1},
  };
  for (const auto& c : cases) {
    random.reals = {c.draw1, c.draw2};
    EXPECT_EQ(ComputeTopicInterval(Topic(c.interval, c.aFactor), c.mode), c.result)
        << c.interval << " " << c.aFactor << " " << c.mode;
  }
  EXPECT_TRUE(boxes.shown.empty());
}

TEST(TopicIntervalsTest, AFactorFollowsAChangedInterval) {
  const struct {
    double aFactor;
    int oldInterval, newInterval;
    bool damped;
    double result;
  } cases[] = {
      {2.01, 10, 30, false, 2.01 + 1.0 / 6},  // r = 3: 1.0 x 3 / 18
      {2.01, 30, 10, false, 2.01 - 1.0 / 6},
      {2.01, 10, 30, true, 2.01 + 3.0 / 83},
      {1.01, 10, 30, false, 1.011},           // at least 0.001
      {1.01, 30, 10, false, 1.01},            // 1.009 raised to 1.01
      {5.99, 1, 1000, false, 6.0},
      {2.5, 0, 1, false, 2.5},                // 0 counts as 1: no change
  };
  for (const auto& c : cases) {
    double af = c.aFactor;
    AdjustTopicAFactor(af, c.oldInterval, c.newInterval, c.damped);
    EXPECT_NEAR(af, c.result, 1e-12) << c.aFactor << " " << c.oldInterval << "->" << c.newInterval;
  }
}

TEST(TopicIntervalsTest, ElementFactors) {
  test::TRecordingBoxes boxes;
  EXPECT_DOUBLE_EQ(ConvertAFactorToType(etItem, etTopic, 6.9), 2.0);
  EXPECT_NEAR(ConvertAFactorToType(etTopic, etItem, 1.3), 2.668421, 1e-6);  // 1.3 + 0.25 / 0.95 x 5.2
  EXPECT_EQ(ConvertAFactorToType(etTopic, etTask, 1.7), 1.7);
  EXPECT_EQ(ConvertAFactorToType(etTask, etTopic, 1.7), 1.7);
  EXPECT_EQ(ConvertAFactorToType(etItem, etNeutral, 4.0), 4.0);
  TItemInfo record = Topic(10, 1300);
  ConvertElementAFactor(record, etItem);
  EXPECT_EQ(+record.AFactor, 2668);

  EXPECT_EQ(AFactorFromTextLength(0), 2.0);
  EXPECT_DOUBLE_EQ(AFactorFromTextLength(200), 1.625);
  EXPECT_NEAR(AFactorFromTextLength(10000), 1.264706, 1e-6);
  // A parent at 1.01 hands on 90 percent: 1.01 x 0.9 + 0.1 x 1.625.
  EXPECT_NEAR(NewExtractAFactor(200, 1.01), 1.0715, 1e-12);
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_NEAR(NewExtractAFactor(200, 0.5), 0.5 * 0.9 + 0.1625, 1e-12);
  EXPECT_EQ(boxes.LastText(), "S<0 in NewExtractAFactor");

  EXPECT_EQ(ComputeNewOrdinal(5000, 0, 40), 41);  // step 0.5 raised to 1
  EXPECT_EQ(ComputeNewOrdinal(5000, 3, 40), 44);
  EXPECT_EQ(ComputeNewOrdinal(50000, 2, 10), 25);  // step 5
  EXPECT_EQ(ComputeNewOrdinal(10, 0, -5), 2);

  EXPECT_EQ(RetentionFromForgettingIndex(0), 100);
  EXPECT_EQ(RetentionFromForgettingIndex(100), 0);
  EXPECT_NEAR(RetentionFromForgettingIndex(10), 94.9122, 1e-4);

  TItemInfo item = Topic(30, 3000);
  item.UFactor = 1500;
  EXPECT_EQ(ComputePreviousInterval(item), 0);  // one repetition at most
  item.Repetitions = 4;
  EXPECT_EQ(ComputePreviousInterval(item), 20);
  item.UFactor = 0;
  EXPECT_EQ(ComputePreviousInterval(item), 0);
  EXPECT_EQ(boxes.LastText(), "UFactor=0");
}

TEST_F(RepetitionAlgorithmTest, EstimatesFromTheMatrix) {
  EXPECT_EQ(ProposedFirstInterval(0), 2);    // round(2.484)
  EXPECT_EQ(ProposedFirstInterval(0.7), 2);  // no dispersal drawn
  // 2.484 x O-Factor (7,2) 3.0 x O-Factor (7,3) 2.1.
  EXPECT_NEAR(TypicalInterval(3, 3.0), 15.6492, 1e-9);
  EXPECT_NEAR(TypicalInterval(25, 3.0), TypicalInterval(20, 3.0), 1e-9);

  // A topic every 3 days, doubling: 3 + 6 + ... + 6144 = 12285 days after 12 reviews.
  EXPECT_EQ(ComputeFutureReviews(0, 2.0), 12);
  // Intervals far too short to reach 30 years stop at 250 repetitions.
  EXPECT_EQ(FutureReps(1, fresh, 10, 1e-40, 3.0), 250);
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_EQ(FutureReps(1, fresh, 10, 5, 1.0), 10);
  EXPECT_EQ(boxes.LastText(), "AFactor=1.00000 in FutureReps");
}

TEST_F(RepetitionAlgorithmTest, MercyCriteriaOfAnElementAfterItsLapse) {
  // Relearned after one lapse (no repetition since), last seen 10 days ago, priority 25,
  // a Mercy period of 5 days. The typical interval of 0 repetitions is the first interval
  // of a new record, 2.484 days, shorter than the 10 days used.
  TItemOptimizationData data;
  data.Today = 100;
  data.LastRepetition = 90;
  data.UsedInterval = 10;
  data.Repetitions = 0;
  data.Lapses = 1;
  TMercyWeights weights;
  weights.importance = 1;
  weights.lateness = 2;
  weights.investment = 3;
  weights.easiness = 4;
  weights.recency = 5;
  weights.mode = 10;  // not a weight
  TMercyCriteria c;
  // Investment 0.5 x 2.484 / 402.484; Recency 0.65 x (1 - 10/210) + 0.35 x (1 - 1/2);
  // Lateness at 14 days, k = 14 / 2.484: 0.6 k / (k + 1.4) + 0.4 x 10/210;
  // Easiness 0.7 x 1/2 + 0.3 x (1 - Lateness); the ordinal weighs them 5, 3, 4, 1, 2.
  EXPECT_EQ(ComputeMercyOrdinals(data, 5, weights, c, 25), 515282);
  EXPECT_NEAR(c.investment, 0.0030858370, 1e-9);
  EXPECT_NEAR(c.recency, 0.7940476190, 1e-9);
  EXPECT_NEAR(c.importance, 0.75, 1e-12);
  EXPECT_NEAR(c.lateness, 0.4996628065, 1e-9);
  EXPECT_NEAR(c.easiness, 0.5001011581, 1e-9);
  EXPECT_NEAR(c.ordinal, 0.5152817234, 1e-9);
  EXPECT_TRUE(boxes.shown.empty());
}

}  // namespace
}  // namespace qv
