#include "scheduling/ofactor_matrix.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/recording_boxes.h"

namespace qv {
namespace {

class OFactorMatrixTest : public ::testing::Test {
 protected:
  OFactorMatrixTest() { CreateOptimizationRecord(record); }
  test::TRecordingBoxes boxes;
  TOptimizationRecord record{};
};

TEST_F(OFactorMatrixTest, NewRecordReestimatedKeepsItsShape) {
  ReestimateOFMatrix(record);
  // Without cases each row's D-Factor comes from column 20 alone, weight 1. Row 20:
  // R = 1.2 + 5.7 / 19 = 1.5 exactly, so ln(0.3) = ln(5.7) - 1 x ln 19: D = 1.
  EXPECT_EQ(+record.DFactors[20 - 2], 10000);
  // Row 2: R = 1.215789 is stored as 1.216; ln(0.016) = -4.135 is clamped to -4, and
  // (-4 - ln 0.3) / ln 19 = -0.9496.
  EXPECT_EQ(+record.DFactors[2 - 2], 9496);
  for (int k = 2; k <= 20; ++k) {
    EXPECT_EQ(+record.DFactorWeights[k - 2], 1) << k;
    EXPECT_NEAR(+record.DFactors[k - 2], 10000, k == 2 ? 510 : 50) << k;
  }
  // The first-interval line fits the theoretical intervals: row 3 e^(0.91 - 0.114) = 2.217
  // days; below 1 day (rows 17 to 20) the interval is 1 day.
  EXPECT_EQ(+record.OFMatrix[3 - 1][0], 2217);
  EXPECT_EQ(+record.OFMatrix[17 - 1][0], 1000);
  EXPECT_EQ(+record.OFMatrix[20 - 1][0], 1000);
  // Row 1 is 1.2 throughout; column 2 is the row's A-Factor ((r - 1)^-D = 1).
  for (int r = 2; r <= 20; ++r) EXPECT_EQ(+record.OFMatrix[0][r - 1], 1200);
  EXPECT_EQ(+record.OFMatrix[7 - 1][2 - 1], 3000);
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(OFactorMatrixTest, OneCaseSetsTheRFactorOfItsCell) {
  const struct {
    int repetitions, lapses;
    double aFactor, category, uFactor;
    int grade, row, column;
    std::uint16_t rFactor;
  } cases[] = {
      // Recalled: decay 0, so the U-Factor value of category 20: 20 days in column 1 ...
      {1, 0, 3.0, 2, 3.0, 4, 1, 1, 20000},
      // ... 1 + 20 x 2/20 = 3 in row 5, capped at its A-Factor 2.4; 4 in row 7, capped at 3.0.
      {4, 0, 2.4, 3, 1.5, 5, 5, 3, 2400},
      {4, 0, 3.0, 3, 1.5, 5, 7, 3, 3000},
      // Forgotten: ln retention -3, a large decay, the R-Factor raised to 1 day or to 1.2.
      {1, 1, 3.0, 2, 2.0, 1, 2, 1, 1000},
      {4, 0, 2.4, 3.4, 1.5, 2, 5, 3, 1200},
  };
  const TOptimizationRecord fresh = record;
  for (const auto& c : cases) {
    TOptimizationRecord cell = fresh;
    TItemOptimizationData d;
    d.Repetitions = static_cast<std::uint8_t>(c.repetitions);
    d.Lapses = static_cast<std::uint8_t>(c.lapses);
    d.AFactor = c.aFactor;
    d.RepetitionCategory = c.category;
    d.UFactor = c.uFactor;
    d.Grade = static_cast<std::uint8_t>(c.grade);
    UpdateRFactorMatrix(cell, d);
    EXPECT_EQ(+cell.RFactorMatrix[c.row - 1][c.column - 1], c.rFactor) << c.row << "," << c.column;
    EXPECT_EQ(+cell.RFactorCases[c.row - 1][c.column - 1], 1) << c.row << "," << c.column;
  }
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(OFactorMatrixTest, CountsAreHalvedOrStopped) {
  // Row 1, column 1, U-Factor 3 days: category 3.
  record.CurveCases[0][0][2] = 250;
  record.CurveRecalls[0][0][2] = 250;
  record.RFactorCases[0][0] = 59999;
  TItemOptimizationData d;
  d.Repetitions = 1;
  d.UFactor = 3.0;
  d.Grade = 5;
  UpdateRFactorMatrix(record, d);
  EXPECT_EQ(+record.CurveCases[0][0][2], 125);  // 251 halved
  EXPECT_EQ(+record.CurveRecalls[0][0][2], 125);
  EXPECT_EQ(+record.RFactorCases[0][0], 60000);
  UpdateRFactorMatrix(record, d);
  EXPECT_EQ(+record.CurveCases[0][0][2], 126);
  EXPECT_EQ(+record.RFactorCases[0][0], 60000);
}

TEST_F(OFactorMatrixTest, DecayWithoutCasesIsThatOfTheRFactor) {
  double k = 0;
  ComputeForgettingCurveDecay(record, 1, 1, k);
  EXPECT_NEAR(k, -std::log(0.9) / 2.484, 1e-12);
  // A cell whose R-Factor is 0 (a block never filled) fails and keeps the default decay.
  record.RFactorMatrix[0][0] = 0;
  ComputeForgettingCurveDecay(record, 1, 1, k);
  EXPECT_EQ(k, 0.07);
  EXPECT_EQ(boxes.LastText(), "Cannot compute forgetting curve decay");
}

TEST_F(OFactorMatrixTest, SteepDFactorLineIsTurnedAboutThreePointSix) {
  // D = 1 + 0.8 (AF - 1.2) on every row, and on the fixed point (1.2, 1): A = 0.8, B = 0.04.
  // At 3.6 the line gives 2.92; A becomes 0.5 and B = 2.92 - 0.5 x 3.6 = 1.12.
  for (int k = 2; k <= 20; ++k) {
    record.DFactors[k - 2] = static_cast<std::uint16_t>(10000 + 2400 * (k - 1));
    record.DFactorWeights[k - 2] = 5;
  }
  double a = 0, b = 0;
  ComputeOFMatrixParameters(record, a, b);
  EXPECT_NEAR(a, 0.5, 1e-9);
  EXPECT_NEAR(b, 1.12, 1e-9);
  EXPECT_EQ(DFactorFromAFactor(a, b, 6.9), 3.0);  // 4.57 clamped
  EXPECT_EQ(DFactorFromAFactor(-0.5, 0.1, 2.0), 0.0);
}

}  // namespace
}  // namespace qv
