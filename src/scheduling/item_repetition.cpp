/*
 * Turns one graded repetition of an item into its next interval, factors and counts, while the
 * working optimization record learns from the grade. ComputeRepetitionParameters runs the steps in
 * a fixed order, since each leaves fields in TItemOptimizationData that later ones read: the
 * interval category, the matrix updates, the normalized grade, the A-Factor, the interval and at
 * last the U-Factor. AcceptRepetitionResults then commits the working record and makes the new
 * values current. The estimating functions catch their own exceptions, report them and go on with
 * a fallback value, so the steps after them still run.
 */
#include "scheduling/item_repetition.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "foundation/dates.h"
#include "foundation/random_source.h"
#include "foundation/reporting.h"
#include "scheduling/algorithm_math.h"
#include "scheduling/grade_curves.h"
#include "scheduling/ofactor_matrix.h"
#include "scheduling/optimization_record.h"

namespace qv {

const char* const kUsedIntervalHelpAddress = "https://quelvaron.org/help/usedinterval.htm";

namespace {

TElementDescriber gDescriber;

std::string Describe(std::int32_t element) {
  if (gDescriber) return gDescriber(element);
  return "Element #" + std::to_string(element);
}

// Throws when there is no working record; the estimating functions catch this and return their
// fallback.
const TOptimizationRecord& Working() {
  const TOptimizationRecord* working = WorkingOptimizationRecord();
  if (!working) throw TAlgorithmFailure("Optimization memory not allocated");
  return *working;
}

// Rows and columns count from 1 and the cells hold thousandths, so a stored 2500 is returned as
// 2.5.
double OFactor(const TOptimizationRecord& block, int row, int column) {
  return block.OFMatrix[algo::Index(row, 20) - 1][algo::Index(column, 20) - 1] / 1000.0;
}

double RFactor(const TOptimizationRecord& block, int row, int column) {
  return block.RFactorMatrix[algo::Index(row, 20) - 1][algo::Index(column, 20) - 1] / 1000.0;
}

}  // namespace

void InstallElementDescriber(TElementDescriber describer) { gDescriber = std::move(describer); }

// ---- The repetition --------------------------------------------------------------------------

void ComputeRepetitionParameters(TItemOptimizationData& d) {
  try {
    // Called only for its exception: without a working record the function ends before any field
    // of d is changed.
    Working();
    // A repetition computed again before its commit starts from the committed state.
    if (OptimizationPending()) SetTemporaryOptimizationRecord();
    // Raised before the record learns anything, so a recomputation after a run that failed halfway
    // also starts over.
    SetOptimizationPending(true);

    if (d.Interval != 0) d.UsedInterval = GetRepetitionData(d.ElementNo, d.Today, d.LastRepetition);

    // The counts are bytes: they stay at 255 rather than wrap to 0.
    if (d.Grade < 3) {
      // Failing an item with no repetitions yet is not a lapse, so its count is set to 0.
      // Otherwise a grade below 3 adds one.
      d.NewLapses = d.Repetitions > 0 ? static_cast<std::uint8_t>(std::min(d.Lapses + 1, 255)) : 0;
      d.NewRepetitions = 1;
    } else {
      d.NewLapses = d.Lapses;
      d.NewRepetitions = static_cast<std::uint8_t>(std::min(d.Repetitions + 1, 255));
    }
    // Clipped only after the new counts are taken, so those can pass these limits. 19 lapses lead
    // to row 20, the last one.
    if (d.Lapses > 19) d.Lapses = 19;
    if (d.Repetitions > 20) d.Repetitions = 20;
    if (d.Repetitions == 1 && d.Lapses == 0) d.FirstGrade = d.Grade;
    d.RepetitionCategory = 1.0;

    // With no earlier repetition there is no interval to judge, so nothing is learned for the
    // matrices and the category stays 1.
    if (d.Repetitions > 0) {
      // The U-Factor that the used interval gives. A record without a scheduled interval
      // has nothing to scale it by and keeps its U-Factor.
      if (d.UFactor < 60 && d.Interval != 0) d.UFactor = algo::Finite(d.UFactor * d.UsedInterval / d.Interval);
      // Must come before RecordFactorChange, which finds its cell by rounding this category.
      d.RepetitionCategory = EstimateIntervalCategory(d);
      RecordFactorChange(d, false);
      UpdateRFactorMatrix(d);
      ReestimateOFMatrix(*WorkingOptimizationRecord());
      RecordFactorChange(d, true);
      // Sets ExpectedFI, which the next call records with the grade, and EstimatedFI and
      // NormalizedGrade, which ComputeNewAFactor needs.
      NormalizeGrade(d);
      UpdateGradeVsFIData(d.ExpectedFI, d.Grade);
    }
    d.NewAFactor = ComputeNewAFactor(d);
    UpdateGradeVsAFactorData(d);
    // Reads NewAFactor from the step above. ComputeNewUFactor in turn divides by the
    // CreditedInterval set here, so these calls can't change places.
    d.NewInterval = ComputeNewInterval(d);
    d.NextRepetition = d.Today + d.NewInterval;
    d.NewUFactor = ComputeNewUFactor(d);
    d.LastRepetition = d.Today;
  } catch (const std::exception& e) {
    ReportException("Error computing repetition parameters\r\nChoose Esc or Cancel and quit Quelvaron", &e);
  }
}

// Overwrites the inputs of the computation, so it belongs after the last
// ComputeRepetitionParameters of a repetition; a further run would start from the new counts and
// interval.
void AcceptRepetitionResults(TItemOptimizationData& d) {
  UpdateOptimizationRecord();
  d.Repetitions = d.NewRepetitions;
  d.Lapses = d.NewLapses;
  d.Interval = d.NewInterval;
  d.AFactor = d.NewAFactor;
  d.UFactor = d.NewUFactor;
  d.LastRepetition = d.Today;
}

std::int32_t GetRepetitionData(std::int32_t element, std::int32_t today, std::int32_t lastRepetition) {
  // Subtracted in 64 bits and clamped afterwards, so extreme day numbers can't overflow.
  const std::int64_t difference = std::int64_t{today} - lastRepetition;
  std::int32_t used = static_cast<std::int32_t>(std::clamp<std::int64_t>(
      difference, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
  // A repetition on the same day (0) or one day ahead (-1) passes without a message. With today
  // 100 and a last repetition on day 103 the difference is -3, which is reported and then counted
  // as 1.
  if (used < -1) {
    try {
      ReportErrorWithLink("UsedInterval<1 in GetRepetitionData[1]\r\nToday: " + FormatDateTime("c", Now()) +
                              "\r\nLast repetition on day #: " + std::to_string(lastRepetition) + "\r\n" +
                              Describe(element == 0 ? 1 : element),
                          kUsedIntervalHelpAddress);
    } catch (const std::exception&) {
      ReportError("Error computing used interval");
      return used;
    }
  }
  return used <= 0 ? 1 : used;
}

// Outside a first interval, RepetitionCategory must already be estimated. Three lapses before a
// first interval give row 4, column 1; a category of 4.6 gives column 5.
void RepetitionCell(const TItemOptimizationData& d, int& row, int& column) {
  if (d.Repetitions == 1) {
    row = std::min<int>(d.Lapses, 19) + 1;
    column = 1;
  } else {
    row = ItemAFactorCategory(d.AFactor);
    column = static_cast<int>(algo::Round(d.RepetitionCategory));
  }
}

// Walks along the item's matrix row, multiplying the first interval by one O-Factor after another
// until it reaches the used interval, then interpolates within the last step. With a first
// interval of 5 days and O-Factors of 2, the steps are 5, 10 and 20; 15 used days lie halfway
// between 10 and 20 and give 2.5.
double EstimateIntervalCategory(const TItemOptimizationData& d) {
  try {
    const TOptimizationRecord& block = Working();
    const double start = OFactor(block, 1, 1);  // the first interval without lapses
    const int a = ItemAFactorCategory(d.AFactor);
    double previous = start, current = start;
    int i = 2;
    while (d.UsedInterval > current && i < 20) {
      previous = current;
      current = current * OFactor(block, a, i);
      ++i;
    }
    // A used interval no longer than the first one leaves previous equal to current. The 1.0
    // avoids dividing by their difference, and the clamp raises it to 2.
    const double category = i <= 2 ? 1.0 : (i - 2) + algo::Div(d.UsedInterval - previous, current - previous);
    return algo::Clamp(category, 2, 19);
  } catch (const std::exception&) {
    ReportError("Cannot estimate interval-based repetition category");
    return d.Repetitions;
  }
}

double EstimateOFFromRepetitionsCategory(int row, double category) {
  try {
    const TOptimizationRecord& block = Working();
    const double k = algo::Finite(category) > 20 ? 20 : category;
    const int i = static_cast<int>(algo::Trunc(k));
    algo::Index(row, 20);
    algo::Index(i, 20);
    // The last column has no right neighbour, so it is paired with itself. With 1800 in column 3
    // and 1600 in column 4, category 3.25 gives 1.75.
    const int j = i == 20 ? 20 : i + 1;
    const double lo = block.OFMatrix[row - 1][i - 1], hi = block.OFMatrix[row - 1][j - 1];
    return (lo + (k - i) * (hi - lo)) / 1000;
  } catch (const std::exception&) {
    ReportError("Error computing EstimatedOF from RepetitionsCategory");
    return 2.0;
  }
}

// The old and new values describe the same cell only if Repetitions, Lapses, AFactor and
// RepetitionCategory stay unchanged between the two calls.
void RecordFactorChange(TItemOptimizationData& d, bool after) {
  try {
    const TOptimizationRecord& block = Working();
    int row = 0, column = 0;
    RepetitionCell(d, row, column);
    if (after) {
      d.NewRFactor = RFactor(block, row, column);
      d.NewOFactor = OFactor(block, row, column);
      d.Cases = block.RFactorCases[row - 1][column - 1];
    } else {
      d.OldRFactor = RFactor(block, row, column);
      d.OldOFactor = OFactor(block, row, column);
    }
  } catch (const std::exception&) {
    ReportError("Cannot record O-Factor and R-Factor change");
  }
}

double ComputeExpectedForgettingIndex(const TItemOptimizationData& d) {
  try {
    const int row = d.Repetitions == 1 ? std::min<int>(d.Lapses, 19) + 1 : ItemAFactorCategory(d.AFactor);
    const double of = EstimateOFFromRepetitionsCategory(row, d.RepetitionCategory);
    // Equals 100 * (1 - 0.9^(U/OF)): a U-Factor equal to the O-Factor gives 10 percent, one twice
    // as large gives 19.
    const double fi = 100 * (1 - std::exp(algo::Div(std::log(0.9) * d.UFactor, of)));
    return algo::Clamp(algo::Finite(fi), 0.1, 99);
  } catch (const std::exception&) {
    ReportError("Cannot compute expected forgetting index");
    return 10;
  }
}

double GradeFromForgettingIndex(double& a, double& b, double forgettingIndex) {
  try {
    // The parameters are references, so a curve fitted here is kept by the caller for its next
    // calls.
    if (a == 0 && b == 0) FitGradeVsFICurve(a, b);
    return algo::Clamp(algo::Finite(SafeExp(a * forgettingIndex + b)), 0.1, 5);
  } catch (const std::exception&) {
    ReportError("Cannot compute grade from forgetting index");
    return 4.0;
  }
}

double ForgettingIndexFromGrade(double& a, double& b, double grade) {
  try {
    if (a == 0 && b == 0) FitGradeVsFICurve(a, b);
    // A flat curve gives the same grade at every forgetting index and can't be inverted, so the
    // middle value is returned.
    if (a == 0) return 50;
    // Grade 0 has no logarithm, hence the floor. The upper limit of 90 on the result also keeps 1
    // - FI / 100 positive for the logarithm in EstimateNewAFactor.
    const double g = grade < 0.3 ? 0.3 : grade;
    return algo::Clamp(algo::Div(algo::Ln(g) - b, a), 0.2, 90);
  } catch (const std::exception&) {
    ReportError("Cannot compute forgetting index from grade");
    return 10;
  }
}

void NormalizeGrade(TItemOptimizationData& d) {
  // Set before anything can fail, so a failed run leaves a usable grade rather than -1.
  d.NormalizedGrade = 4.0;
  try {
    double a = 0, b = 0;
    FitGradeVsFICurve(a, b);
    d.EstimatedFI = ForgettingIndexFromGrade(a, b, d.Grade);
    d.ExpectedFI = ComputeExpectedForgettingIndex(d);
    const double g10 = GradeFromForgettingIndex(a, b, 10);
    const double gE = GradeFromForgettingIndex(a, b, d.ExpectedFI);
    // Four estimates are averaged: two move the forgetting index to the 10 percent level, by ratio
    // and by difference, and two move the grade itself the same two ways. With g10 = 4, gE = 3.2
    // and grade 4 the last two are 5 and 4.8.
    const double e[4] = {GradeFromForgettingIndex(a, b, algo::Div(d.EstimatedFI, d.ExpectedFI) * 10),
                         GradeFromForgettingIndex(a, b, 10 + d.EstimatedFI - d.ExpectedFI),
                         algo::Div(g10, gE) * d.Grade, d.Grade - gE + g10};
    d.NormalizedGradeLow = *std::min_element(e, e + 4);
    d.NormalizedGradeHigh = *std::max_element(e, e + 4);
    d.NormalizedGrade = algo::Clamp(algo::Finite((e[0] + e[1] + e[2] + e[3]) / 4), 0, 5);
  } catch (const std::exception&) {
    ReportError("Cannot normalize grade");
  }
}

// ---- The new A-Factor -----------------------------------------------------------------------------

double ComputeNewAFactor(const TItemOptimizationData& d) {
  try {
    const double af = d.AFactor;
    // Both fields start at -1, so a negative value here means that NormalizeGrade has not filled
    // them.
    if (d.Repetitions > 0 && (d.NormalizedGrade < 0 || d.EstimatedFI < 0)) {
      ReportBug("Cannot compute A-Factor on uninitialized data");
      return af;
    }
    if (d.Repetitions == 0) return 0.6 * (3 + 0.3 * (d.Grade - 4)) + 0.4 * af;
    if (d.Repetitions == 1 && d.Lapses == 0) return 0.85 * AFactorFromFirstGrade(d.NormalizedGrade) + 0.15 * af;
    if (d.Repetitions == 1) return 0.4 * (3 + 0.3 * (d.Grade - 4)) + 0.6 * af;
    return algo::Finite(0.4 * EstimateNewAFactor(d) + 0.6 * af);
  } catch (const std::exception& e) {
    ReportException("Cannot compute new A-Factor", &e);
    return 3.0;
  }
}

double EstimateNewAFactor(const TItemOptimizationData& d) {
  try {
    // The U-Factor that would have given a forgetting index of 10 percent.
    const double target = algo::Div(d.UFactor * std::log(0.9), algo::Ln(1 - d.EstimatedFI / 100));
    // Searches from the top row down for the first O-Factor below the target; if no row qualifies,
    // row 1 is used. A U-Factor of 2 with an estimated index of 19 percent gives a target of 1.
    int c = 20;
    while (c > 0 && EstimateOFFromRepetitionsCategory(c, d.RepetitionCategory) >= target) --c;
    return ItemAFactorCategoryValue(c == 0 ? 1 : c);
  } catch (const std::exception&) {
    ReportError("Cannot estimate new A-Factor");
    return 3.0;
  }
}

// ---- The new interval --------------------------------------------------------------------------------

std::uint16_t ComputeNewInterval(TItemOptimizationData& d) {
  try {
    d.CreditedInterval = d.UsedInterval;
    double base = 0;
    if (d.NewRepetitions == 1) {
      base = OFactor(Working(), std::min<int>(d.NewLapses, 19) + 1, 1);  // a first interval in days
    } else {
      // The category is raised by 1 because the coming interval lies one step further along the
      // row.
      double of = EstimateOFFromRepetitionsCategory(ItemAFactorCategory(d.NewAFactor), d.RepetitionCategory + 1);
      std::int32_t credited = d.CreditedInterval;
      of = ModifyOFactorForSpacingEffect(d.Interval, d.UsedInterval, credited, of);
      d.CreditedInterval = credited;
      const std::int32_t planned = d.Interval, used = d.UsedInterval;
      // An early repetition still builds on the planned interval; its shortfall is charged through
      // the reduced O-Factor instead.
      base = std::max(planned, used) * of;
    }
    // A forgetting index of 10 percent keeps the base.
    const double optimum = algo::Div(base * algo::Ln(1 - d.ForgettingIndex / 100.0), std::log(0.9));
    d.OptimumInterval = static_cast<std::int32_t>(std::clamp<std::int64_t>(
        algo::Round(optimum), std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
    const bool firstOfNewItem = d.NewRepetitions == 1 && d.NewLapses == 0;
    double interval = DisperseInterval(optimum, (firstOfNewItem ? 0.95 : 0.4) * optimum);
    if (interval < 1) interval = 1;
    if (d.NewRepetitions > 1) {
      // A successful repetition must lengthen the interval by at least a day and by 10 percent:
      // after 5 used days the minimum is 6, after 30 it is 33.
      if (interval < d.UsedInterval + 1) interval = d.UsedInterval + 1;
      if (interval < 1.1 * d.UsedInterval) interval = 1.1 * d.UsedInterval;
    }
    // The interval field holds up to 65535 days: a longer interval is kept at that.
    const std::int64_t result = algo::Round(interval + 0.5);
    // Half a day was added before rounding, so 33.2 days become 34.
    return static_cast<std::uint16_t>(std::clamp<std::int64_t>(result, 0, 65535));
  } catch (const std::exception&) {
    ReportError("Cannot compute new interval");
    return 5;
  }
}

double ModifyOFactorForSpacingEffect(std::int32_t interval, std::int32_t usedInterval, std::int32_t& credited,
                                     double oFactor) {
  // A repetition on time or late keeps its O-Factor, and credited stays as the caller set it.
  if (usedInterval >= interval) return oFactor;
  try {
    const double f = interval - 1.0, g = 0.4 * interval, d = double(interval) - usedInterval;
    // The reduction grows with the days missed, and a used interval of 1 day brings the factor
    // down to 1. For a planned 10 days, 5 used and an O-Factor of 2 it gives about 1.2, and 6 days
    // are credited.
    double corrected = oFactor - algo::Div((f + g) * (oFactor - 1), f) * algo::Div(d, g + d);
    if (corrected > oFactor) corrected = oFactor;
    const std::int64_t c = algo::Round(algo::Div(interval * corrected, oFactor));
    credited = static_cast<std::int32_t>(std::clamp<std::int64_t>(c, usedInterval, interval));
    return corrected;
  } catch (const std::exception& e) {
    ReportException("Cannot modify OFactor for spacing effect", &e);
    return oFactor;
  }
}

double DisperseInterval(double interval, double deviation) {
  double fallback = interval;
  try {
    fallback = static_cast<double>(algo::Round(interval));
    double d = deviation;
    // An interval below 1 makes this limit negative, which is why the check against 0 follows it.
    if (d >= interval) d = interval - 1;
    if (d < 0) d = 0;
    if (d > 100) d = 100;
    // A spread of 0 to about 49.89, small values far more likely than large ones.
    const double u = RandomSource().RandomReal() / 2;
    // u stays within 0 to 0.5, so the argument stays above 0.01 and the logarithm is defined. At u
    // = 0.25 s is about 7.4, which moves the interval by about 0.6 days for a deviation of 4.
    double s = -10.8577633007600434312 * std::log(1 - 1.97979363714531384356 * u);
    if (RandomSource().RandomReal() > 0.5) s = -s;
    const double result = algo::Finite(interval + s / 50 * d);
    return result < 1 ? 1 : result;
  } catch (const std::exception&) {
    ReportError("Cannot disperse optimum interval");
    return fallback;
  }
}

// After a first repetition or a failure the interval itself serves as the U-Factor; otherwise it
// is the growth over the credited interval. 30 new days over 12 credited give 2.5, while a first
// interval of 80 is held at 60.
double ComputeNewUFactor(TItemOptimizationData& d) {
  try {
    double u = 0;
    if (d.NewRepetitions == 1) {
      u = d.NewInterval;
    } else {
      if (d.UsedInterval < 1) {
        ReportErrorWithLink("UsedInterval<1 in GetRepetitionData[2]", kUsedIntervalHelpAddress);
        d.UsedInterval = 1;
      }
      // The credited interval is never shorter than the used one it came from.
      if (d.CreditedInterval < 1) d.CreditedInterval = 1;
      u = algo::Div(d.NewInterval, d.CreditedInterval);
    }
    return algo::Clamp(u, 1, 60);
  } catch (const std::exception& e) {
    ReportException("Error computing new U-Factor", &e);
    return 1.5;
  }
}

}  // namespace qv
