/*
 * Keeps two running averages of grades in the optimization record, fits a curve to each by
 * weighted regression on logarithms, and reads the first-grade curve in both directions. Each
 * update and fit has a short overload that fetches a record and passes it to the overload working
 * on a given block. Updates go to the working record and fits read the committed one, so a fit
 * sees an update only once the committed block holds it. A std::exception is reported here and
 * replaced by defaults or a skipped update.
 */
#include "scheduling/grade_curves.h"

#include <cmath>

#include "foundation/dates.h"
#include "foundation/regression.h"
#include "foundation/reporting.h"
#include "scheduling/algorithm_math.h"

namespace qv {

namespace {

// Throws rather than dereference a null pointer, so the call belongs inside the caller's try
// block, as in the short overloads.
TOptimizationRecord& Working() {
  TOptimizationRecord* working = WorkingOptimizationRecord();
  if (!working) throw TAlgorithmFailure("Optimization memory not allocated");
  return *working;
}

const TOptimizationRecord& Committed() {
  const TOptimizationRecord* block = CommittedOptimizationRecord();
  if (!block) throw TAlgorithmFailure("Optimization memory not allocated");
  return *block;
}

}  // namespace

// ---- First grade against A-Factor ----------------------------------------------------------

void UpdateGradeVsAFactorData(const TItemOptimizationData& data) {
  try {
    UpdateGradeVsAFactorData(Working(), data);
  } catch (const std::exception&) {
    ReportError("Cannot update Grade-vs-A-Factor data");
  }
}

void UpdateGradeVsAFactorData(TOptimizationRecord& block, const TItemOptimizationData& data) {
  try {
    // Not for memorizing, nor for the repetition that sets the first grade. Only real
    // grades enter the curve: 6 means none, and a larger value is a damaged record.
    if (data.Repetitions == 0 || (data.Repetitions == 1 && data.Lapses == 0) || data.FirstGrade > 5) return;
    // Categories count from 1 and the arrays from 0, hence k - 1. At kCountLimit the count stays
    // put while the average goes on moving.
    const int k = ItemAFactorCategory(data.NewAFactor);
    if (block.FirstGradeCounts[k - 1] < kCountLimit) ++block.FirstGradeCounts[k - 1];
    // The second repetition moves the average about twice as fast as the other cases. From 3.0, a
    // first grade of 5 gives 3.0 * 0.85 + 5 * 0.15 = 3.3 there and 3.14 otherwise.
    const double alpha = data.Repetitions == 2 ? 0.15 : 0.07;
    const double curve = algo::RealValue(block.FirstGradeCurve[k - 1]);
    block.FirstGradeCurve[k - 1] = algo::StoredReal(curve * (1 - alpha) + data.FirstGrade * alpha);
  } catch (const std::exception&) {
    ReportError("Cannot update Grade-vs-A-Factor data");
  }
}

void FitFirstGradeCurve(double& slope, double& intercept) {
  slope = -0.67;
  intercept = 2.4;
  try {
    FitFirstGradeCurve(Committed(), slope, intercept);
  } catch (const std::exception&) {
    ReportError("Cannot fit first grade curve");
  }
}

void FitFirstGradeCurve(const TOptimizationRecord& block, double& slope, double& intercept) {
  slope = -0.67;
  intercept = 2.4;
  try {
    double x[20], y[20], w[20];
    for (int k = 1; k <= 20; ++k) {
      x[k - 1] = ItemAFactorCategoryValue(k);
      // The logarithm of 5.2 - grade is a straight line in the A-Factor. As 5.2 lies above the top
      // grade, the argument stays at 0.2 or more for averages within 0..5.
      y[k - 1] = algo::Ln(5.2 - algo::RealValue(block.FirstGradeCurve[k - 1]));
      // The number of grades is the weight, so a category that has none does not pull on the line.
      w[k - 1] = block.FirstGradeCounts[k - 1];
    }
    LinearRegression(x, y, w, 20, slope, intercept);
  } catch (const std::exception&) {
    // The regression receives both results by reference, so they are set again in case it failed
    // after changing one.
    slope = -0.67;
    intercept = 2.4;
    ReportError("Cannot fit first grade curve");
  }
}

// With the default line an A-Factor of 3 gives 5.2 - e^0.39, about 3.72.
double FirstGradeFromAFactor(double aFactor, double slope, double intercept) {
  try {
    return algo::Clamp(algo::Finite(5.2 - SafeExp(slope * aFactor + intercept)), 0, 5);
  } catch (const std::exception&) {
    ReportError("Cannot compute first grade from A-Factor");
    return 4.0;
  }
}

// Solves the fitted line for the A-Factor, fitting the committed record anew on each call. With
// the defaults, grade 4 gives (ln 1.2 - 2.4) / -0.67, about 3.31. A flat line has no solution and
// yields the upper bound 6.9.
double AFactorFromFirstGrade(double grade) {
  try {
    double slope = 0, intercept = 0;
    FitFirstGradeCurve(slope, intercept);
    const double af = slope != 0 ? algo::Div(algo::Ln(5.2 - grade) - intercept, slope) : 6.9;
    return algo::Clamp(af, 1.2, 6.9);
  } catch (const std::exception&) {
    ReportError("Cannot compute A-Factor from first grade");
    return 3.0;
  }
}

// ---- Grade against forgetting index -----------------------------------------------------------

void UpdateGradeVsFIData(double forgettingIndex, double grade) {
  try {
    UpdateGradeVsFIData(Working(), forgettingIndex, grade);
  } catch (const std::exception&) {
    ReportError("Cannot update Grade-vs-ForgettingIndex data");
  }
}

void UpdateGradeVsFIData(TOptimizationRecord& block, double forgettingIndex, double grade) {
  try {
    std::int64_t k = algo::Round(forgettingIndex);
    k = k < 1 ? 1 : (k > kGradeVsFISlots ? kGradeVsFISlots : k);
    // Counting comes before the weight is computed: the first grade in a slot weighs 1 / (10 ln
    // 3), about 0.09, and the thousandth about 0.014. Without the added 2, a count of 1 would
    // divide by ln 1 = 0.
    if (block.GradeVsFICounts[k - 1] < kCountLimit) ++block.GradeVsFICounts[k - 1];
    // A new grade weighs less as the slot fills.
    const double alpha = 1 / (10 * std::log(block.GradeVsFICounts[k - 1] + 2.0));
    const double curve = algo::RealValue(block.GradeVsFICurve[k - 1]);
    block.GradeVsFICurve[k - 1] = algo::StoredReal(curve * (1 - alpha) + grade * alpha);
  } catch (const std::exception&) {
    ReportError("Cannot update Grade-vs-ForgettingIndex data");
  }
}

void FitGradeVsFICurve(double& a, double& b) {
  a = -0.018;
  b = 1.43;
  try {
    FitGradeVsFICurve(Committed(), a, b);
  } catch (const std::exception&) {
    ReportError("Cannot fit Grade-vs-ForgettingIndex curve");
  }
}

void FitGradeVsFICurve(const TOptimizationRecord& block, double& a, double& b) {
  a = -0.018;
  b = 1.43;
  try {
    double x[18], y[18], w[18];
    for (int i = 1; i <= 18; ++i) {
      x[i - 1] = i + 2;
      const double grade = algo::RealValue(block.GradeVsFICurve[i - 1]);
      // The logarithm is undefined at 0 and below, so such a slot takes the floor of -5, which
      // also bounds tiny averages.
      const double value = grade > 0 ? std::log(grade) : -5;
      y[i - 1] = value < -5 ? -5 : value;
      w[i - 1] = block.GradeVsFICounts[i - 1];
    }
    LinearRegression(x, y, w, 18, a, b);
    // The bounds keep the curve falling as x grows, and its value at x = 0 between e^0.8 and
    // e^1.8, about 2.2 to 6.0.
    a = algo::Clamp(a, -0.2, -0.01);
    b = algo::Clamp(b, 0.8, 1.8);
  } catch (const std::exception&) {
    ReportError("Cannot fit Grade-vs-ForgettingIndex curve");
  }
}

}  // namespace qv
