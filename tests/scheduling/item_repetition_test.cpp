#include "scheduling/item_repetition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "scheduling_fixture.h"

namespace qv {
namespace {

using test::RepetitionAlgorithmTest;

// An item as the collection hands it over: the fields "until computed" at -1.
TItemOptimizationData Item(int today, int last, int interval, int repetitions, int lapses, double aFactor,
                           double uFactor, int grade) {
  TItemOptimizationData d;
  d.Today = static_cast<std::uint16_t>(today);
  d.LastRepetition = last;
  d.Interval = interval;
  d.UsedInterval = interval != 0 ? today - last : 0;
  d.Repetitions = static_cast<std::uint8_t>(repetitions);
  d.Lapses = static_cast<std::uint8_t>(lapses);
  d.AFactor = aFactor;
  d.UFactor = uFactor;
  d.Grade = static_cast<std::uint8_t>(grade);
  d.ForgettingIndex = 10;
  d.ElementNo = 7;
  return d;
}

bool SameRecord(const TItemOptimizationData& a, const TItemOptimizationData& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// With the dispersal drawing 0 every interval is its optimum; a fresh record throughout.

TEST_F(RepetitionAlgorithmTest, MemorizingTakesTheFirstIntervalOfRowOne) {
  TItemOptimizationData d = Item(10, 0, 0, 0, 0, 3.0, 0, 5);
  ComputeRepetitionParameters(d);
  EXPECT_EQ(+d.NewRepetitions, 1);
  EXPECT_EQ(+d.NewLapses, 0);
  // 0.6 x (3 + 0.3 x (5 - 4)) + 0.4 x 3.0
  EXPECT_NEAR(+d.NewAFactor, 3.18, 1e-12);
  // O-Factor (1,1) = 2.484 days at a forgetting index of 10: optimum round(2.484) = 2,
  // new interval round(2.484 + 0.5) = 3, and the U-Factor of a first interval is the interval.
  EXPECT_EQ(+d.OptimumInterval, 2);
  EXPECT_EQ(+d.NewInterval, 3);
  EXPECT_EQ(+d.NextRepetition, 13);
  EXPECT_DOUBLE_EQ(+d.NewUFactor, 3);
  EXPECT_EQ(+d.LastRepetition, 10);
  EXPECT_EQ(+d.RepetitionCategory, 1.0);
  EXPECT_EQ(+d.OldRFactor, -1);  // no matrix update when memorizing
  EXPECT_TRUE(SameBytes(*WorkingOptimizationRecord(), fresh));
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(RepetitionAlgorithmTest, FirstReviewLearnsFromTheGrade) {
  // The item memorized above, graded 4 three days later.
  TItemOptimizationData d = Item(13, 10, 3, 1, 0, 3.18, 3.0, 4);
  ComputeRepetitionParameters(d);
  EXPECT_EQ(+d.FirstGrade, 4);
  EXPECT_EQ(+d.NewRepetitions, 2);
  EXPECT_EQ(+d.NewLapses, 0);
  // 3 days used <= 2.484 x 3.0 (O-Factor (7,2)): category 1 + 0.516 / 4.968 = 1.10, raised to 2.
  EXPECT_DOUBLE_EQ(+d.RepetitionCategory, 2.0);
  // The cell is row 1, column 1. One case, recalled: ln retention 0 at U-Factor category 3,
  // decay 0, so the R-Factor becomes category 20's value, 20 days.
  EXPECT_DOUBLE_EQ(+d.OldRFactor, 2.484);
  EXPECT_DOUBLE_EQ(+d.OldOFactor, 2.484);
  EXPECT_DOUBLE_EQ(+d.NewRFactor, 20.0);
  EXPECT_EQ(+d.Cases, 1);
  // The first-interval line refitted with ln 20 weighted 3 and the theoretical rows 2:
  // e^(intercept) = 4.228 days.
  EXPECT_DOUBLE_EQ(+d.NewOFactor, 4.228);
  // Grade-vs-FI fit of the new record: a = -0.0215073, b = 1.6330871 (x = slot + 2).
  // EstimatedFI = (ln 4 - b) / a; ExpectedFI = 100 (1 - 0.9^(3 / 1.2)) from O-Factor (1,2) = 1.2.
  EXPECT_NEAR(+d.EstimatedFI, 11.474840, 1e-5);
  EXPECT_NEAR(+d.ExpectedFI, 23.156653, 1e-5);
  // e1..e4 = 4.602096, 5 (clamped), 5.308230, 5.017583; their mean.
  EXPECT_NEAR(+d.NormalizedGradeLow, 4.602096, 1e-5);
  EXPECT_NEAR(+d.NormalizedGradeHigh, 5.308230, 1e-5);
  EXPECT_NEAR(+d.NormalizedGrade, 4.981977, 1e-5);
  // 0.85 x AFactorFromFirstGrade(4.981977) + 0.15 x 3.18, the first-grade fit being
  // slope -0.614907, intercept 2.239287.
  EXPECT_NEAR(+d.NewAFactor, 5.677908, 1e-5);
  // O-Factor (15,3) after the re-estimation, 3.299, times max(3, 3) days: 9.897;
  // round(9.897 + 0.5) = 10; U-Factor 10 / 3 credited days.
  EXPECT_EQ(+d.OptimumInterval, 10);
  EXPECT_EQ(+d.NewInterval, 10);
  EXPECT_EQ(+d.NextRepetition, 23);
  EXPECT_NEAR(+d.NewUFactor, 10.0 / 3, 1e-12);
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(RepetitionAlgorithmTest, LapseTakesTheFirstIntervalOfItsLapseRow) {
  // 5 repetitions, 1 lapse, A-Factor 2.5, 20 days as planned, graded 2.
  TItemOptimizationData d = Item(120, 100, 20, 5, 1, 2.5, 2.0, 2);
  ComputeRepetitionParameters(d);
  EXPECT_EQ(+d.NewRepetitions, 1);
  EXPECT_EQ(+d.NewLapses, 2);
  // Row 5 (A-Factor 2.4): 2.484, x 2.4 = 5.96, x 1.8 = 10.73, x 1.6 = 17.17, x 1.5 = 25.75;
  // 20 days lie at 4 + 2.831 / 8.585.
  EXPECT_NEAR(+d.RepetitionCategory, 4.329725, 1e-6);
  // Cell (5,4): theoretical 1.2 + 1.2 / 3 = 1.6; one case forgotten drives it to its floor 1.2.
  EXPECT_DOUBLE_EQ(+d.OldRFactor, 1.6);
  EXPECT_DOUBLE_EQ(+d.NewRFactor, 1.2);
  EXPECT_EQ(+d.Cases, 1);
  // Every O-Factor lies above the U-Factor that a 43.7 % forgetting index implies (0.37),
  // so the estimate is category 1 (1.2): 0.4 x 1.2 + 0.6 x 2.5.
  EXPECT_NEAR(+d.NewAFactor, 1.98, 1e-12);
  // Column 1 row 3 keeps the theoretical e^(0.91 - 2 x 0.057) = 2.217 days (column 1 of the
  // R-Factors is untouched): optimum 2, round(2.717) = 3.
  EXPECT_EQ(+d.OptimumInterval, 2);
  EXPECT_EQ(+d.NewInterval, 3);
  EXPECT_EQ(+d.NextRepetition, 123);
  EXPECT_DOUBLE_EQ(+d.NewUFactor, 3);
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(RepetitionAlgorithmTest, GradeComputedTwiceStartsFromTheCommittedState) {
  const TItemOptimizationData input = Item(13, 10, 3, 1, 0, 3.18, 3.0, 4);
  TItemOptimizationData first = input;
  first.Grade = 1;
  ComputeRepetitionParameters(first);
  EXPECT_FALSE(SameBytes(*WorkingOptimizationRecord(), fresh));
  TItemOptimizationData twice = input;
  ComputeRepetitionParameters(twice);
  const TOptimizationRecord workingTwice = *WorkingOptimizationRecord();
  EXPECT_TRUE(OptimizationPending());
  EXPECT_TRUE(SameBytes(*block, fresh));  // nothing committed yet

  // The same grade computed once on a freshly opened collection.
  FreeOptimizationRecord();
  *block = fresh;
  AllocateOptimizationRecord(block.get());
  TItemOptimizationData once = input;
  ComputeRepetitionParameters(once);
  EXPECT_TRUE(SameRecord(twice, once));
  EXPECT_TRUE(SameBytes(workingTwice, *WorkingOptimizationRecord()));
  EXPECT_TRUE(SameBytes(*block, fresh));

  AcceptRepetitionResults(once);
  EXPECT_TRUE(SameBytes(*block, workingTwice));
  EXPECT_FALSE(OptimizationPending());
  EXPECT_EQ(+once.Repetitions, 2);
  EXPECT_EQ(+once.Lapses, 0);
  EXPECT_EQ(+once.Interval, 10);
  EXPECT_EQ(+once.AFactor, +once.NewAFactor);
  EXPECT_EQ(+once.UFactor, +once.NewUFactor);
  EXPECT_EQ(+once.LastRepetition, 13);
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(RepetitionAlgorithmTest, CountsFollowTheGrade) {
  const struct {
    int repetitions, lapses, grade, newRepetitions, newLapses;
  } cases[] = {
      {3, 0, 0, 1, 1}, {3, 0, 2, 1, 1}, {3, 0, 3, 4, 0}, {3, 2, 5, 4, 2},
      {0, 0, 1, 1, 0},        // a lapse while memorizing is no lapse
      {0, 4, 2, 1, 0},
      {30, 25, 4, 31, 25},    // the counts are kept whole; only the computation caps them
      {255, 0, 4, 255, 0},    // the byte counts stay at 255 rather than wrap to 0
      {9, 255, 1, 1, 255},
  };
  for (const auto& c : cases) {
    TItemOptimizationData d = Item(200, 100, 100, c.repetitions, c.lapses, 3.0, 2.0, c.grade);
    ComputeRepetitionParameters(d);
    EXPECT_EQ(+d.NewRepetitions, c.newRepetitions) << c.repetitions << "/" << c.lapses << "/" << c.grade;
    EXPECT_EQ(+d.NewLapses, c.newLapses) << c.repetitions << "/" << c.lapses << "/" << c.grade;
    EXPECT_GE(+d.NewInterval, 1);
  }
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(RepetitionAlgorithmTest, NewIntervalRoundsAfterAddingAHalf) {
  const struct {
    std::uint16_t firstInterval;  // O-Factor (1,1) x 1000
    std::uint8_t forgettingIndex;
    int optimum, interval;
  } cases[] = {
      {2000, 10, 2, 2},  // 2.5 -> 2
      {3000, 10, 3, 4},  // 3.5 -> 4
      {2400, 10, 2, 3},  // 2.9 -> 3
      {500, 10, 0, 2},   // below 1 becomes 1; 1.5 -> 2
      {2484, 20, 5, 6},  // x ln 0.8 / ln 0.9 = 2.118: 5.261
      {2484, 5, 1, 2},   // x ln 0.95 / ln 0.9 = 0.487: 1.209
  };
  for (const auto& c : cases) {
    block->OFMatrix[0][0] = c.firstInterval;
    SetTemporaryOptimizationRecord();
    TItemOptimizationData d = Item(10, 0, 0, 0, 0, 3.0, 0, 4);
    d.ForgettingIndex = c.forgettingIndex;
    ComputeRepetitionParameters(d);
    EXPECT_EQ(+d.OptimumInterval, c.optimum) << c.firstInterval << " " << int(c.forgettingIndex);
    EXPECT_EQ(+d.NewInterval, c.interval) << c.firstInterval << " " << int(c.forgettingIndex);
  }
}

TEST(ItemRepetitionTest, EarlyRepetitionLowersTheOFactor) {
  // 5 of 10 days: f = 9, g = 4, d = 5; 2 - (13 x 1 / 9) x 5 / 9 = 1.197531; credited
  // round(10 x 1.197531 / 2) = 6.
  std::int32_t credited = 5;
  EXPECT_NEAR(ModifyOFactorForSpacingEffect(10, 5, credited, 2.0), 1.197531, 1e-6);
  EXPECT_EQ(credited, 6);
  // On time or late: unchanged, and the credited interval is left alone.
  credited = 12;
  EXPECT_EQ(ModifyOFactorForSpacingEffect(10, 12, credited, 2.0), 2.0);
  EXPECT_EQ(credited, 12);
}

TEST_F(RepetitionAlgorithmTest, EarlyRepetitionIsStillLongerThanTheUsedInterval) {
  TItemOptimizationData d = Item(105, 100, 10, 4, 0, 3.0, 2.0, 5);
  ComputeRepetitionParameters(d);
  EXPECT_GE(+d.CreditedInterval, 5);
  EXPECT_LE(+d.CreditedInterval, 10);
  EXPECT_GE(+d.NewInterval, 6);
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(RepetitionAlgorithmTest, DisperseIntervalSpreadsByTheDrawnAmount) {
  // A first draw of 0.5 gives u = 0.25 and s = -10.85776 ln(1 - 1.97979 x 0.25) = 7.416881;
  // a second draw above 0.5 turns it negative.
  const struct {
    double interval, deviation, draw1, draw2, result;
  } cases[] = {
      {1.3, 0, 0.5, 0, 1.3},              // no deviation: the optimum itself, not rounded
      {1.3, 2, 0.5, 0, 1.3445013},        // deviation lowered to 0.3
      {500, 200, 0.5, 0, 514.8337610},    // deviation lowered to 100
      {500, 200, 0.5, 0.75, 485.1662390},
      {1.0, 0.5, 0.5, 0.75, 1.0},         // 0.926 raised to 1
      {15, 5, 0.999999, 0.75, 10.0110674},  // the widest spread, about 49.89
  };
  for (const auto& c : cases) {
    random.reals = {c.draw1, c.draw2};
    EXPECT_NEAR(DisperseInterval(c.interval, c.deviation), c.result, 1e-6) << c.interval << " " << c.deviation;
  }
}

TEST_F(RepetitionAlgorithmTest, UsedIntervalIsAtLeastOneDay) {
  EXPECT_EQ(GetRepetitionData(7, 13, 10), 3);
  EXPECT_EQ(GetRepetitionData(7, 13, 13), 1);
  EXPECT_EQ(GetRepetitionData(7, 13, 14), 1);  // one day ahead: no message
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_EQ(GetRepetitionData(0, 13, 15), 1);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].kind, "MsgDialogErrorLink");
  EXPECT_EQ(boxes.shown[0].link, kUsedIntervalHelpAddress);
  const std::string& text = boxes.shown[0].text;
  EXPECT_EQ(text.rfind("UsedInterval<1 in GetRepetitionData[1]\r\nToday: ", 0), 0u);
  EXPECT_NE(text.find("\r\nLast repetition on day #: 15\r\nElement #1"), std::string::npos);
}

TEST_F(RepetitionAlgorithmTest, DamagedRecordsComputeWithoutFailing) {
  // Repetitions but no scheduled interval: the U-Factor is not scaled (no division by 0).
  TItemOptimizationData d = Item(50, 40, 0, 3, 0, 2.5, 2.0, 4);
  d.UsedInterval = 10;
  ComputeRepetitionParameters(d);
  EXPECT_DOUBLE_EQ(+d.UFactor, 2.0);
  EXPECT_GE(+d.NewInterval, 11);
  EXPECT_TRUE(boxes.shown.empty());

  // No used interval at a later repetition: reported, and the divisor of the U-Factor is 1.
  d = Item(50, 40, 0, 3, 0, 2.5, 2.0, 4);
  d.NewRepetitions = 4;
  d.NewInterval = 30;
  d.UsedInterval = 0;
  d.CreditedInterval = 0;
  EXPECT_DOUBLE_EQ(ComputeNewUFactor(d), 30);
  EXPECT_EQ(+d.UsedInterval, 1);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, "UsedInterval<1 in GetRepetitionData[2]");

  // A first grade that is no grade stays out of the first-grade curve.
  d = Item(50, 40, 10, 3, 0, 2.5, 2.0, 4);
  d.FirstGrade = 9;
  ComputeRepetitionParameters(d);
  EXPECT_EQ(std::memcmp(WorkingOptimizationRecord()->FirstGradeCurve, fresh.FirstGradeCurve,
                        sizeof fresh.FirstGradeCurve),
            0);
  EXPECT_EQ(boxes.shown.size(), 1u);
}

TEST(ItemRepetitionTest, WithoutAnOpenCollectionTheComputationIsReported) {
  test::TRecordingBoxes boxes;
  TItemOptimizationData d = Item(10, 0, 0, 0, 0, 3.0, 0, 4);
  ComputeRepetitionParameters(d);
  ASSERT_EQ(boxes.shown.size(), 1u);
  const std::string expected = "Error computing repetition parameters\r\nChoose Esc or Cancel and quit Quelvaron\r\n";
  EXPECT_EQ(boxes.shown[0].text.rfind(expected, 0), 0u);
  EXPECT_EQ(+d.NewInterval, 0);
}

}  // namespace
}  // namespace qv
