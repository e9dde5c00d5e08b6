/*
 * Turns graded repetitions into a new O-Factor matrix in two stages. The first counts a repetition
 * in its cell's forgetting curve, fits an exponential decay to that curve and stores the resulting
 * R-Factor. The second fits a line for the first intervals and a power law for each later row,
 * then smooths the rows' D-Factors with one more line and rebuilds the matrix from it. Both stages
 * work in place on one record and use its case counts as regression weights, so cells with more
 * evidence pull harder.
 */
#include "scheduling/ofactor_matrix.h"

#include <cmath>

#include "foundation/dates.h"
#include "foundation/regression.h"
#include "foundation/reporting.h"
#include "scheduling/algorithm_math.h"

namespace qv {

namespace {

TOptimizationRecord& Working() {
  TOptimizationRecord* working = WorkingOptimizationRecord();
  if (!working) throw TAlgorithmFailure("Optimization memory not allocated");
  return *working;
}

double RFactor(const TOptimizationRecord& block, int row, int column) {
  return block.RFactorMatrix[algo::Index(row, 20) - 1][algo::Index(column, 20) - 1] / 1000.0;
}

}  // namespace

void UpdateRFactorMatrix(const TItemOptimizationData& data) {
  try {
    UpdateRFactorMatrix(Working(), data);
  } catch (const std::exception& e) {
    ReportException("Cannot update R-Factor matrix", &e);
  }
}

void UpdateRFactorMatrix(TOptimizationRecord& block, const TItemOptimizationData& data) {
  try {
    const bool recall = data.Grade >= 3;
    int row = 0, column = 0;
    RepetitionCell(data, row, column);
    algo::Index(row, 20);
    algo::Index(column, 20);
    const int u = UFactorCategory(row, column, data.UFactor);
    std::uint8_t& cases = block.CurveCases[row - 1][column - 1][u - 1];
    std::uint8_t& recalls = block.CurveRecalls[row - 1][column - 1][u - 1];
    ++cases;
    if (recall) ++recalls;
    // Halving keeps the counts of a byte and lets old cases weigh less.
    if (cases > 250) {
      // Both counts are halved together so that their ratio, the measured retention, barely moves:
      // 200 recalls in 251 cases become 100 in 125, or 0.797 against 0.8.
      cases /= 2;
      recalls /= 2;
    }
    // This total is not halved with the curve. It has to be raised before the decay is computed,
    // because a cell with zero cases just returns the decay of its present R-Factor.
    if (block.RFactorCases[row - 1][column - 1] < kCountLimit) ++block.RFactorCases[row - 1][column - 1];
    double k = 0;
    ComputeForgettingCurveDecay(block, row, column, k);
    // Solves e^(-k U) = 0.9 for U: a decay of 0.07 gives 0.10536 / 0.07, about 1.5. A flat curve
    // (k = 0) has no solution, so the cell's highest U-Factor is taken. A negative k gives a
    // negative result, which the limits below raise to the minimum.
    double r = k != 0 ? algo::Div(-std::log(0.9), k) : UFactorCategoryValue(row, column, 20);
    if (column == 1) {
      r = algo::Clamp(r, 1, 20);
    } else {
      const double af = ItemAFactorCategoryValue(row);
      if (r < 1.2) r = 1.2;
      if (r > af) r = af;
    }
    block.RFactorMatrix[row - 1][column - 1] = static_cast<std::uint16_t>(algo::Round(r * 1000));
  } catch (const std::exception& e) {
    ReportException("Cannot update R-Factor matrix", &e);
  }
}

void ComputeForgettingCurveDecay(const TOptimizationRecord& block, int row, int column, double& decay) {
  // Stays as the result if an exception ends the computation early.
  decay = 0.07;
  try {
    algo::Index(row, 20);
    algo::Index(column, 20);
    if (block.RFactorCases[row - 1][column - 1] == 0) {
      // The decay that the present R-Factor implies.
      decay = algo::Div(-std::log(0.9), RFactor(block, row, column));
      return;
    }
    double x[20], y[20], n[20];
    for (int u = 1; u <= 20; ++u) {
      x[u - 1] = UFactorCategoryValue(row, column, u);
      n[u - 1] = block.CurveCases[row - 1][column - 1][u - 1];
      const int recalls = block.CurveRecalls[row - 1][column - 1][u - 1];
      double value = 0;
      // With cases but no recalls the logarithm has no value, so -3 stands for a retention of
      // about 5 percent. A category without cases gets 0, which does not matter because its weight
      // is 0.
      if (n[u - 1] > 0) value = recalls > 0 ? algo::Ln(recalls / n[u - 1]) : -3;
      y[u - 1] = value < -3 ? -3 : value;
    }
    // ln(retention) = slope x U-Factor, through retention 1 at U-Factor 0.
    double slope = 0;
    FixedPointRegression(x, y, n, 20, 0, slope);
    decay = -slope;
  } catch (const std::exception&) {
    ReportError("Cannot compute forgetting curve decay");
  }
}

void GetFirstIntervalApproximation(const TOptimizationRecord& block, double& slope, double& intercept) {
  slope = -0.18;
  intercept = 2.5;
  try {
    double x[20], y[20], w[20];
    for (int a = 1; a <= 20; ++a) {
      x[a - 1] = a - 1;  // lapses
      y[a - 1] = algo::Ln(RFactor(block, a, 1));
      // The extra 1 keeps rows without cases in the fit, so their present R-Factors still shape
      // the line.
      w[a - 1] = block.RFactorCases[a - 1][0] + 1;
    }
    LinearRegression(x, y, w, 20, slope, intercept);
  } catch (const std::exception& e) {
    ReportException("Cannot get first interval approximation", &e);
  }
}

void ApproximateFirstIntervalVector(TOptimizationRecord& block) {
  try {
    double slope = 0, intercept = 0;
    GetFirstIntervalApproximation(block, slope, intercept);
    for (int a = 1; a <= 20; ++a) {
      // For example, intercept 2.5 and slope -0.18 give e^2.5 = 12.18 days in row 1, while row 15
      // gives 0.98 and is raised to 1 day.
      const double days = algo::Clamp(SafeExp(intercept + slope * (a - 1)), 1, 20);
      block.OFMatrix[a - 1][0] = static_cast<std::uint16_t>(algo::Round(days * 1000));
    }
  } catch (const std::exception&) {
    ReportError("Cannot approximate first interval vector");
  }
}

void ComputeDFactor(TOptimizationRecord& block, int row) {
  try {
    algo::Index(row, 20);
    // Row 1 has an A-Factor of 1.2, for which ln(AF - 1.2) below has no value; the D-Factor arrays
    // start at row 2 for the same reason.
    if (row < 2) throw TAlgorithmFailure("Range check error");
    double x[18], y[18], w[18];
    bool anyWeight = false;
    // Column 2 is left out because ln(2 - 1) = 0 is the fixed point itself, where the R-Factor
    // equals the A-Factor.
    for (int r = 3; r <= 20; ++r) {
      const int i = r - 3;
      x[i] = std::log(r - 1.0);
      const double rf = RFactor(block, row, r);
      // R-Factors at or near 1.2 have no usable logarithm and end at the lower limit of -4.
      y[i] = algo::Clamp(rf > 1.21 ? std::log(rf - 1.2) : -10000, -4, 4);
      w[i] = block.RFactorCases[row - 1][r - 1];
      if (w[i] != 0) anyWeight = true;
    }
    // Without cases the last column alone sets the slope. In a new block, row 20 has R = 1.5
    // there, so the slope is (ln 0.3 - ln 5.7) / ln 19 = -1 and D is stored as 10000.
    if (!anyWeight) w[17] = 1;
    const double y0 = algo::Ln(ItemAFactorCategoryValue(row) - 1.2);
    // ln(R - 1.2) = y0 + slope ln(r - 1): the power law of the model, D = -slope.
    double slope = 0;
    FixedPointRegression(x, y, w, 18, y0, slope);
    const double d = algo::Clamp(-slope * 10000, 0, 30000);
    block.DFactors[row - 2] = static_cast<std::uint16_t>(algo::Round(d));
    double weights = 0;
    for (double weight : w) weights += static_cast<double>(algo::Round(weight));
    block.DFactorWeights[row - 2] = static_cast<std::uint16_t>(weights > kCountLimit ? kCountLimit : weights);
  } catch (const std::exception&) {
    ReportError("Cannot compute D-Factor");
  }
}

void ComputeDFactors(TOptimizationRecord& block) {
  for (int row = 2; row <= 20; ++row) ComputeDFactor(block, row);
}

void ComputeOFMatrixParameters(const TOptimizationRecord& block, double& a, double& b) {
  a = 0.004;
  b = 0.98;
  try {
    double x[20], y[20], w[20];
    // Row 1 has no D-Factor of its own, so a fixed point with D = 1 and weight 1 takes its place
    // in the fit.
    x[0] = 1.2;
    y[0] = 1.0;
    w[0] = 1;
    for (int k = 2; k <= 20; ++k) {
      x[k - 1] = ItemAFactorCategoryValue(k);
      y[k - 1] = block.DFactors[k - 2] / 10000.0;
      w[k - 1] = block.DFactorWeights[k - 2];
    }
    LinearRegression(x, y, w, 20, a, b);
    // A slope too steep is turned about the line's value at an A-Factor of 3.6.
    if (a < -0.5 || a > 0.5) {
      // For example, a = 0.8 and b = -1 give 1.88 at 3.6; the slope becomes 0.5 and b becomes 1.88
      // - 1.8 = 0.08.
      const double at = a * 3.6 + b;
      a = algo::Clamp(a, -0.5, 0.5);
      b = at - a * 3.6;
    }
  } catch (const std::exception&) {
    ReportError("Cannot compute A and B parameters of the OF-Matrix");
  }
}

// The lower limit keeps D from going negative, which would make O-Factors grow from column to
// column.
double DFactorFromAFactor(double a, double b, double aFactor) { return algo::Clamp(a * aFactor + b, 0, 3); }

void ComputeOFMatrixValues(TOptimizationRecord& block, double a, double b) {
  try {
    for (int r = 2; r <= 20; ++r) block.OFMatrix[0][r - 1] = 1200;
    for (int k = 2; k <= 20; ++k) {
      const double af = ItemAFactorCategoryValue(k);
      const double d = DFactorFromAFactor(a, b, af);
      for (int r = 2; r <= 20; ++r) {
        // In column 2 the power is 1, so the O-Factor is the A-Factor. With AF 3.0 and D = 1,
        // column 4 gets 1.2 + 1.8 / 3 = 1.8, stored as 1800.
        const double of = 1.2 + (af - 1.2) * SafePower(r - 1.0, -d);
        block.OFMatrix[k - 1][r - 1] = static_cast<std::uint16_t>(algo::Round(of * 1000));
      }
    }
  } catch (const std::exception&) {
    ReportError("Cannot compute new value of OF-Matrix");
  }
}

void ReestimateOFMatrix(TOptimizationRecord& block) {
  try {
    ApproximateFirstIntervalVector(block);
    // The D-Factors and weights written here are the input of the line fitted next, so the order
    // matters.
    ComputeDFactors(block);
    double a = 0, b = 0;
    ComputeOFMatrixParameters(block, a, b);
    ComputeOFMatrixValues(block, a, b);
  } catch (const std::exception&) {
    ReportError("Error reestimating OF-Matrix");
  }
}

}  // namespace qv
