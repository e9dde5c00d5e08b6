/*
 * Keeps the learned data of the open collection in two copies and defines the scales that index
 * it. Binding a block makes a working copy; calculations change that copy, and it is then either
 * copied back over the block or overwritten from it. Both copies and the pending flag are globals
 * of this unit, so a block must be freed before another is bound. The category functions convert
 * factors to table indices from 1 to 20 and back to representative values, and a new block is
 * filled from the same scales.
 */
#include "scheduling/optimization_record.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "foundation/dates.h"
#include "foundation/reporting.h"
#include "scheduling/algorithm_math.h"

namespace qv {

namespace {

// The collection's block, the working copy and the pending flag: one open collection at
// a time.
TOptimizationRecord* gBlock = nullptr;
// Owned here, while gBlock is borrowed: freeing deletes the working copy and merely forgets the
// block.
std::unique_ptr<TOptimizationRecord> gWorking;
bool gPending = false;

// Grade-versus-forgetting-index values of forgetting index 1..18 percent in a new block.
constexpr double kInitialGradeVsFI[18] = {4.8, 4.7, 4.6, 4.5,  4.4,  4.3,  4.2,  4.1,  4.05,
                                          3.95, 3.9, 3.8, 3.74, 3.65, 3.55, 3.48, 3.39, 3.3};

}  // namespace

std::uint16_t OptimizationRecordSize() { return sizeof(TOptimizationRecord); }

double TheoreticalOFactor(int row, int column) {
  try {
    if (column <= 1) return SafeExp(0.91 - 0.057 * (row - 1));
    const double af = ItemAFactorCategoryValue(row);
    if (column == 2) return af;
    // The part above 1.2 shrinks as 1 / (column - 1): row 7 has an A-Factor of 3.0, so column 4
    // gets 1.2 + 1.8 / 3 = 1.8.
    return algo::Finite(1.2 + (af - 1.2) / (column - 1));
  } catch (const std::exception&) {
    ReportError("Cannot compute theoretical O-Factor");
    return 1.2;
  }
}

void CreateOptimizationRecord(TOptimizationRecord& block) {
  try {
    for (int a = 1; a <= 20; ++a)
      for (int r = 1; r <= 20; ++r) {
        // Zero cases mark the R-Factor as theoretical, and the decay of such a cell is derived
        // from it instead of from the empty curve.
        block.RFactorCases[a - 1][r - 1] = 0;
        block.RFactorMatrix[a - 1][r - 1] = static_cast<std::uint16_t>(algo::Round(TheoreticalOFactor(a, r) * 1000));
        block.OFMatrix[a - 1][r - 1] = block.RFactorMatrix[a - 1][r - 1];
      }
    std::memset(block.CurveRecalls, 0, sizeof block.CurveRecalls);
    std::memset(block.CurveCases, 0, sizeof block.CurveCases);
    // The first-grade curve with its default parameters (slope -0.67, intercept 2.4).
    for (int c = 1; c <= 20; ++c) {
      // The curve rises from about 0.27 in category 1 to 4.96 in category 16; from 17 on the
      // formula would pass 5, so the top grade is set directly.
      const double grade = c >= 17 ? 5.0 : algo::Clamp(5.2 - SafeExp(2.4 - 0.67 * ItemAFactorCategoryValue(c)), 0, 5);
      block.FirstGradeCurve[c - 1] = algo::StoredReal(grade);
      block.FirstGradeCounts[c - 1] = 1;
    }
    // Slots 19..30 keep what the block held (zeros in a new collection).
    for (int k = 1; k <= 18; ++k) {
      block.GradeVsFICurve[k - 1] = algo::StoredReal(kInitialGradeVsFI[k - 1]);
      block.GradeVsFICounts[k - 1] = 1;
    }
    for (int c = 2; c <= 20; ++c) {
      // D = 1 matches the theoretical O-Factors, which fall as 1 / (column - 1). The weight of 1
      // lets each row count in the line fitted through the D-Factors.
      block.DFactors[c - 2] = 10000;
      block.DFactorWeights[c - 2] = 1;
    }
  } catch (const std::exception&) {
    ReportError("Cannot create optimization record");
  }
}

// ---- Category scales --------------------------------------------------------------------

double ItemAFactorCategoryValue(int category) { return 1.2 + 0.3 * (category - 1); }

double TopicAFactorCategoryValue(int category) {
  const double c = category;
  return ((1.01 + (c - 1) * (c - 1) * (c - 1) / 2000) + (1.01 + c * c * c / 2000)) / 2;
}

double AFactorCategoryValue(int category, int kind) {
  return kind == 1 ? ItemAFactorCategoryValue(category) : TopicAFactorCategoryValue(category);
}

std::uint8_t ItemAFactorCategory(double aFactor) {
  try {
    // The raise keeps a value that is exactly a category's (1.5, 3.0) from falling one
    // category short by rounding.
    const double x = algo::Clamp(algo::Finite(aFactor + 0.000001), 1.2, 10);
    // A category reaches from its own value up to the next one: 1.5 and 1.79 both give 2. Factors
    // of 6.9 and above end in category 20.
    const std::int64_t c = algo::Trunc((x - 1.2) / 0.3) + 1;
    return static_cast<std::uint8_t>(c > 20 ? 20 : c);
  } catch (const std::exception& e) {
    ReportException("Cannot compute item A-Factor category", &e);
    return 10;
  }
}

std::uint8_t TopicAFactorCategory(double aFactor) {
  try {
    // Raising the factor to 1.01 keeps the cube root below from going negative, so smaller factors
    // land in category 1.
    const double x = algo::Finite(aFactor) < 1.01 ? 1.01 : aFactor;
    std::int64_t c = algo::Round(std::cbrt((x - 1.01) * 2000) + 1);
    if (c < 1) c = 1;
    return static_cast<std::uint8_t>(c > 20 ? 20 : c);
  } catch (const std::exception& e) {
    ReportException("Cannot compute topic A-Factor category", &e);
    return 10;
  }
}

std::uint8_t AFactorCategory(int kind, double aFactor) {
  return kind == 1 ? ItemAFactorCategory(aFactor) : TopicAFactorCategory(aFactor);
}

double UFactorCategoryValue(int row, int column, int category) {
  if (column <= 1) return category;
  // The step: 1/20 for rows 1..3 (A-Factors 1.2..1.8), 2/20 for 4..6, 3/20 for 7..10,
  // 4/20 for 11..13, 5/20 for 14..16, 6/20 for 17..20. The raise keeps 3.0 and 6.0 whole.
  const double step = std::trunc(ItemAFactorCategoryValue(row) + 0.000001) / 20;
  // Row 7, with an A-Factor of 3.0, has a step of 0.15 and so covers U-Factors from 1.15 to 4.
  return 1 + category * step;
}

std::uint8_t UFactorCategory(int row, int column, double uFactor) {
  try {
    const double lo = UFactorCategoryValue(row, column, 1);
    const double hi = UFactorCategoryValue(row, column, 20);
    const double x = algo::Clamp(algo::Finite(uFactor), lo, hi);
    // The 20 values are evenly spaced, so the nearest one follows from the position in the range.
    // In row 7 a U-Factor of 2.5 gives 1.35 / 2.85 x 19 = 9, hence category 10, whose value is
    // 2.5.
    const std::int64_t c = algo::Round(algo::Div(x - lo, hi - lo) * 19) + 1;
    return static_cast<std::uint8_t>(c > 20 ? 20 : c);
  } catch (const std::exception&) {
    ReportError("Cannot compute U-Factor");
    return 1;
  }
}

std::uint8_t ComputeIntervalCategory(double interval) {
  std::uint8_t i = 1;
  double limit = 1;  // 2^(i - 1)
  // An interval of 5 is compared as 4.9, passes the limits 1, 2 and 4 and stops at 8, category 4.
  // The negated test sends a NaN on to category 13.
  while (i < 13 && !(interval - 0.1 <= limit)) {
    ++i;
    limit *= 2;
  }
  return i;
}

// ---- The collection's block and the working copy ----------------------------------------

void AllocateOptimizationRecord(TOptimizationRecord* block) {
  if (gBlock || gWorking) {
    ReportError("Optimization memory already allocated");
    return;
  }
  try {
    if (!block) throw TAlgorithmFailure("No optimization record to bind");
    // The copy is made before the block is bound: if the allocation throws, both pointers stay
    // null and a later call can still bind.
    gWorking = std::make_unique<TOptimizationRecord>(*block);
    gBlock = block;
    SetTemporaryOptimizationRecord();
  } catch (const std::exception&) {
    ReportError("Cannot allocation optimization memory");
  }
}

void FreeOptimizationRecord() {
  if (!gBlock || !gWorking) {
    ReportError("Optimization memory must be allocated before calling FreeOptimizationRecord");
    return;
  }
  // Uncommitted results are dropped here, not copied back; a caller that wants them must commit
  // first.
  gWorking.reset();
  gBlock = nullptr;
  gPending = false;
}

void SetTemporaryOptimizationRecord() {
  if (!gBlock || !gWorking) {
    ReportError("Cannot set temporary optimization record");
    return;
  }
  std::memcpy(static_cast<void*>(gWorking.get()), gBlock, sizeof(TOptimizationRecord));
  gPending = false;
}

void UpdateOptimizationRecord() {
  if (!gBlock || !gWorking) {
    ReportError("Cannot update optimization record");
    return;
  }
  // The contents are replaced in place, so pointers to the collection's block stay valid. Nothing
  // is written to disk here, and the pending flag is not checked: the working copy is committed
  // whatever it holds.
  std::memcpy(static_cast<void*>(gBlock), gWorking.get(), sizeof(TOptimizationRecord));
  gPending = false;
}

TOptimizationRecord* CommittedOptimizationRecord() { return gBlock; }
TOptimizationRecord* WorkingOptimizationRecord() { return gWorking.get(); }
bool OptimizationPending() { return gPending; }
// The flag is kept by the callers. The copy routines above clear it but do not consult it.
void SetOptimizationPending(bool pending) { gPending = pending; }

}  // namespace qv
