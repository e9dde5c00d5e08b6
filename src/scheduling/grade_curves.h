// The grade curves of the optimization record.
//   - First grade against A-Factor: a running average of the first grade an item got, by
//     the A-Factor category it later turned out to have; fitted as
//     5.2 - e^(slope AF + intercept) and read backwards to give a new item its A-Factor.
//   - Grade against forgetting index: a running average of grades by the forgetting index
//     expected at the repetition (1..30 percent); fitted as e^(a FI + b), it normalizes
//     grades.
// The updates write the working copy (or a given block); the fits read the collection's
// record (or a given block).
#pragma once

#include "scheduling/item_repetition.h"
#include "scheduling/optimization_record.h"

namespace qv {

void UpdateGradeVsAFactorData(const TItemOptimizationData& data);
void UpdateGradeVsAFactorData(TOptimizationRecord& block, const TItemOptimizationData& data);
// Defaults slope -0.67, intercept 2.4 when the fit fails.
void FitFirstGradeCurve(double& slope, double& intercept);
void FitFirstGradeCurve(const TOptimizationRecord& block, double& slope, double& intercept);
// 5.2 - e^(slope AF + intercept), clamped to 0..5.
double FirstGradeFromAFactor(double aFactor, double slope, double intercept);
// The A-Factor (1.2..6.9) whose first grade on the fitted curve is `grade`.
double AFactorFromFirstGrade(double grade);

void UpdateGradeVsFIData(double forgettingIndex, double grade);
void UpdateGradeVsFIData(TOptimizationRecord& block, double forgettingIndex, double grade);
// ln grade = a x + b over the slots 1..18; a within -0.2..-0.01 and b within 0.8..1.8.
// Defaults a -0.018, b 1.43 when the fit fails.
void FitGradeVsFICurve(double& a, double& b);
void FitGradeVsFICurve(const TOptimizationRecord& block, double& a, double& b);

}  // namespace qv
