#include "scheduling/grade_curves.h"

#include <gtest/gtest.h>

#include "foundation/real48.h"
#include "scheduling_fixture.h"

namespace qv {
namespace {

using test::RepetitionAlgorithmTest;

TEST_F(RepetitionAlgorithmTest, NewRecordCurvesFit) {
  // Categories 1..16 lie on 5.2 - e^(2.4 - 0.67 AF); 17..20 hold 5 (ln 0.2), which flattens
  // the fitted line.
  double slope = 0, intercept = 0;
  FitFirstGradeCurve(slope, intercept);
  EXPECT_NEAR(slope, -0.614907, 1e-6);
  EXPECT_NEAR(intercept, 2.239287, 1e-6);
  EXPECT_NEAR(AFactorFromFirstGrade(5), 6.259033, 1e-5);
  EXPECT_NEAR(AFactorFromFirstGrade(4), 3.345163, 1e-5);
  EXPECT_EQ(AFactorFromFirstGrade(0), 1.2);  // 0.96 raised
  // ln grade over x = slot + 2 for the slots 1..18, weights 1 (+1).
  double a = 0, b = 0;
  FitGradeVsFICurve(a, b);
  EXPECT_NEAR(a, -0.0215073, 1e-7);
  EXPECT_NEAR(b, 1.6330871, 1e-7);

  EXPECT_EQ(FirstGradeFromAFactor(0, -0.67, 2.4), 0);  // 5.2 - 11.0
  EXPECT_EQ(FirstGradeFromAFactor(20, -0.67, 2.4), 5);
  EXPECT_NEAR(FirstGradeFromAFactor(3.0, -0.67, 2.4), 3.723019, 1e-6);
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(RepetitionAlgorithmTest, FirstGradeCurveAveragesLaterFirstGrades) {
  // Category 7 (A-Factor 3.0) of a new record holds 5.2 - e^(2.4 - 0.67 x 3) = 3.723019.
  const struct {
    int repetitions, lapses, firstGrade;
    double value;
    int count;
  } cases[] = {
      {0, 0, 5, 3.723019, 1},   // memorizing
      {1, 0, 5, 3.723019, 1},   // the repetition that sets the first grade
      {2, 0, 6, 3.723019, 1},   // no first grade
      {2, 0, 5, 3.914566, 2},   // x 0.85 + 5 x 0.15
      {3, 1, 5, 3.812408, 2},   // x 0.93 + 5 x 0.07
      {1, 1, 0, 3.462408, 2},   // x 0.93 + 0
  };
  for (const auto& c : cases) {
    TOptimizationRecord record = fresh;
    TItemOptimizationData d;
    d.Repetitions = static_cast<std::uint8_t>(c.repetitions);
    d.Lapses = static_cast<std::uint8_t>(c.lapses);
    d.FirstGrade = static_cast<std::uint8_t>(c.firstGrade);
    d.NewAFactor = 3.0;
    UpdateGradeVsAFactorData(record, d);
    EXPECT_NEAR(Real48ToDouble(record.FirstGradeCurve[6]), c.value, 1e-6) << c.repetitions << "/" << c.firstGrade;
    EXPECT_EQ(+record.FirstGradeCounts[6], c.count) << c.repetitions << "/" << c.firstGrade;
  }
}

TEST_F(RepetitionAlgorithmTest, GradeVsForgettingIndexSlots) {
  const struct {
    double forgettingIndex, grade;
    int slot;
    double value;
    int count;
  } cases[] = {
      {0.4, 2, 1, 4.598023, 2},   // alpha 1 / (10 ln 4) = 0.072135 on 4.8
      {45, 3, 30, 0.273072, 1},   // alpha 1 / (10 ln 3) = 0.091024 on an empty slot
      {16.5, 3.65, 16, 3.48 * (1 - 0.0721348) + 3.65 * 0.0721348, 2},  // a half goes to the even slot
      {17.5, 3.39, 18, 3.3 * (1 - 0.0721348) + 3.39 * 0.0721348, 2},
  };
  for (const auto& c : cases) {
    TOptimizationRecord record = fresh;
    UpdateGradeVsFIData(record, c.forgettingIndex, c.grade);
    EXPECT_NEAR(Real48ToDouble(record.GradeVsFICurve[c.slot - 1]), c.value, 1e-6) << c.forgettingIndex;
    EXPECT_EQ(+record.GradeVsFICounts[c.slot - 1], c.count) << c.forgettingIndex;
  }
  // Without an argument the update goes to the working copy; the fit reads the committed record.
  UpdateGradeVsFIData(3, 0.5);
  EXPECT_NE(+WorkingOptimizationRecord()->GradeVsFICounts[2], +block->GradeVsFICounts[2]);
  double a = 0, b = 0, fa = 0, fb = 0;
  FitGradeVsFICurve(a, b);
  FitGradeVsFICurve(fresh, fa, fb);
  EXPECT_EQ(a, fa);
  EXPECT_EQ(b, fb);
}

}  // namespace
}  // namespace qv
