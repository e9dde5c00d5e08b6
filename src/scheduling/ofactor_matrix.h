// Learning the O-Factor matrix. Every item repetition after the first adds one case to
// the forgetting curve of its cell (row, column, U-Factor category); the curve gives the
// cell a new R-Factor, the U-Factor at which retention falls to 90 percent; then the
// whole O-Factor matrix is re-estimated from the R-Factors through a small model:
//   - column 1, row a: e^(intercept + slope (a - 1)) days, clamped to 1..20, the line
//     fitted to ln R over the lapse rows;
//   - row 1, columns 2..20: 1.2;
//   - row a >= 2, column r >= 2: 1.2 + (AF - 1.2) (r - 1)^-D, AF the row's item A-Factor
//     and D = A AF + B, a line fitted to the D-Factors of the rows.
// The repetition runs these on the working copy; the analysis window runs them on the
// collection's record.
#pragma once

#include "scheduling/item_repetition.h"
#include "scheduling/optimization_record.h"

namespace qv {

// Adds the repetition's case to its cell and recomputes the cell's R-Factor: on the
// working copy, or on the given block.
void UpdateRFactorMatrix(const TItemOptimizationData& data);
void UpdateRFactorMatrix(TOptimizationRecord& block, const TItemOptimizationData& data);
// The decay constant k of the cell's forgetting curve, retention = e^(-k U).
void ComputeForgettingCurveDecay(const TOptimizationRecord& block, int row, int column, double& decay);

// ApproximateFirstIntervalVector, ComputeDFactors, ComputeOFMatrixParameters and
// ComputeOFMatrixValues, in this order.
void ReestimateOFMatrix(TOptimizationRecord& block);
void ApproximateFirstIntervalVector(TOptimizationRecord& block);
void GetFirstIntervalApproximation(const TOptimizationRecord& block, double& slope, double& intercept);
void ComputeDFactors(TOptimizationRecord& block);
void ComputeDFactor(TOptimizationRecord& block, int row);
void ComputeOFMatrixParameters(const TOptimizationRecord& block, double& a, double& b);
// A AF + B clamped to 0..3.
double DFactorFromAFactor(double a, double b, double aFactor);
void ComputeOFMatrixValues(TOptimizationRecord& block, double a, double b);

}  // namespace qv
