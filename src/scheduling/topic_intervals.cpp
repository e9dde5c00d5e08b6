/*
 * Derives topic intervals and A-Factors and estimates how many repetitions a schedule will still
 * cost. The functions keep no state of their own: they work on the numbers or records passed in,
 * except that ProposedFirstInterval can read the working optimization record and TypicalInterval
 * reads the committed one. Stored factors are in thousandths and are divided by 1000 before use,
 * and intervals meant for a record's 16-bit field pass through IntervalField. Functions that catch
 * a failure report it and return a fallback value.
 */
#include "scheduling/topic_intervals.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "foundation/reporting.h"
#include "scheduling/algorithm_math.h"
#include "scheduling/item_repetition.h"

namespace qv {

namespace {

constexpr double kThirtyYears = 10950;  // days
constexpr int kMaxFutureRepetitions = 250;

// Cuts off the fraction and caps at the field's maximum, so 70000 becomes 65535. The negated test
// sends NaN to 0 together with negative values; a plain days < 0 would let NaN through to a
// conversion that has no defined result.
std::uint16_t IntervalField(double days) {
  if (!(days >= 0)) return 0;
  return static_cast<std::uint16_t>(days > 65535 ? 65535 : days);
}

// The O-Factor of repetition r (1..20) at the A-Factor, stretched for a forgetting index
// other than 10 percent; at least 1.1.
double FIAdjustedOFactor(const TOptimizationRecord& matrix, std::int32_t repetition, double forgettingIndex,
                         double aFactor) {
  const int r = std::clamp(repetition, 1, 20);
  const int c = ItemAFactorCategory(aFactor);
  // The ratio of logarithms is 1 at a forgetting index of 10. At 5 it is about 0.49, so a stored
  // 3000 gives 1.46 instead of 3; at 20 it is about 2.12.
  const double of =
      matrix.OFMatrix[c - 1][r - 1] / 1000.0 * algo::Ln(1 - forgettingIndex / 100) / std::log(0.9);
  return of < 1.1 ? 1.1 : of;
}

}  // namespace

std::uint16_t ComputeTopicInterval(const TItemInfo& record, int learningMode) {
  const std::int32_t interval = record.Interval;
  // Holds the best value known so far for the handler below: the present interval at first, the
  // undispersed optimum once that is computed.
  double reached = interval;
  try {
    // Review in these modes takes the topic one day on and keeps its schedule otherwise.
    if (learningMode == kMaterialReviewMode || learningMode == kTopicReviewMode) return IntervalField(interval + 1);
    const double af = algo::Clamp(record.AFactor / 1000.0, 1.01, 3);
    // A topic at interval 0 has nothing to multiply, so the cube starts it off: A-Factor 2 gives 8
    // days. Otherwise 10 days at 1.5 give 15, and the growth of 5 days is passed on as the room
    // for dispersal.
    const double optimum = static_cast<double>(interval == 0 ? algo::Round(af * af * af) : algo::Round(interval * af));
    reached = optimum;
    double result = static_cast<double>(algo::Round(DisperseInterval(optimum, optimum - interval)));
    // The interval field holds up to 65535 days.
    if (result <= interval) result = interval + 1;
    return IntervalField(result);
  } catch (const std::exception& e) {
    ReportException("Error computing topic interval", &e);
    return IntervalField(reached);
  }
}

// The change grows with the ratio of the longer to the shorter interval but stays below the
// factor's distance from 1.01. For 2.01 and a move from 10 to 20 days the ratio is 2, so the
// change is 1 x 2 / 17, about 0.118, or 2 / 82, about 0.024, when damped.
void AdjustTopicAFactor(double& aFactor, std::int32_t oldInterval, std::int32_t newInterval, bool damped) {
  try {
    // An interval of 0 counts as 1 to keep the ratio finite, so a move between 0 and 1 leaves the
    // factor alone.
    const double o = oldInterval == 0 ? 1 : oldInterval;
    const double n = newInterval == 0 ? 1 : newInterval;
    if (o == n) return;
    const double r = n > o ? n / o : o / n;
    const double k = damped ? 80 : 15;
    double change = (aFactor - 1.01) * r / (r + k);
    if (change < 0.001) change = 0.001;
    const double adjusted = n > o ? aFactor + change : aFactor - change;
    aFactor = algo::Clamp(algo::Finite(adjusted), 1.01, 6.0);
  } catch (const std::exception& e) {
    ReportException("Error adjusting topic A-Factor for interval change", &e);
  }
}

// Undoes the last step: 30 days reached with a stored U-Factor of 2000 came from 15. Up to the
// first repetition there is no earlier interval, hence 0.
std::uint16_t ComputePreviousInterval(const TItemInfo& record) {
  try {
    if (record.Repetitions <= 1) return 0;
    if (record.UFactor == 0) {
      ReportError("UFactor=0");
      return 0;
    }
    return IntervalField(static_cast<double>(algo::Round(record.Interval / (record.UFactor / 1000.0))));
  } catch (const std::exception&) {
    ReportError("Error computing previous interval");
    return 0;
  }
}

double ConvertAFactorToType(int oldType, int newType, double aFactor) {
  const auto topicLike = [](int type) { return type == etTopic || type == etTask; };
  if (oldType == newType || (topicLike(oldType) && topicLike(newType))) return aFactor;
  // Both directions clamp first and then map linearly, so a topic's 1.525, halfway along its
  // range, becomes 3.9 and converts back to 1.525. A value outside the range does not survive the
  // round trip: a topic's 3 becomes 6.5, which returns as 2.0.
  if (newType == etItem) return (algo::Clamp(aFactor, 1.05, 2.0) - 1.05) / 0.95 * 5.2 + 1.3;
  if (topicLike(newType)) return (algo::Clamp(aFactor, 1.3, 6.5) - 1.3) / 5.2 * 0.95 + 1.05;
  return aFactor;
}

// Reads the old type from the record and leaves it there, so call this before storing the new
// type; afterwards the two types are equal and nothing is converted.
void ConvertElementAFactor(TItemInfo& record, int newType) {
  const double converted = ConvertAFactorToType(record.Type, newType, record.AFactor / 1000.0) * 1000;
  record.AFactor = static_cast<std::uint16_t>(std::clamp<double>(RoundHalfEven(converted), 0, 65535));
}

double AFactorFromTextLength(std::int32_t length) {
  if (length <= 0) return 2.0;
  // A length of 1000 gives a = 10 and a factor of 1.375; a length of 200 gives a = 50 and 1.625.
  const double a = 10000.0 / length;
  return 1.25 + 0.75 * a / (a + 50);
}

double NewExtractAFactor(std::int32_t length, double parentAFactor) {
  const double t = AFactorFromTextLength(length);
  double s = parentAFactor - 1.01;
  if (s < 0) {
    ReportError("S<0 in NewExtractAFactor");
    s = 0;
  }
  // The parent's share falls from 0.9 at 1.01 as its A-Factor rises. A parent at 1.3 has s = 0.29
  // and a share of 0.45, so with a text length of 1000 the extract gets 1.3 x 0.45 + 0.55 x 1.375,
  // about 1.34.
  const double inheritance = 0.9 - 0.9 * s / (s + 0.29);
  if (inheritance < 0) ReportError("Inheriance<0 in NewExtractAFactor");
  if (inheritance > 1) ReportError("Inheriance>1 in NewExtractAFactor");
  return parentAFactor * inheritance + (1 - inheritance) * t;
}

double ComputeNewOrdinal(std::int32_t total, std::int32_t index, double sourceOrdinal) {
  try {
    // The step is a ten-thousandth of the total but at least 1. With 50000 elements, index 0 lands
    // 5 after the source and index 1 lands 10 after it.
    double step = total * 0.1 / 1000;
    if (step < 1) step = 1;
    const double result = algo::Finite(sourceOrdinal + (index + 1.0) * step);
    return result < 2 ? 2 : result;
  } catch (const std::exception&) {
    ReportError("Error computing new ordinal");
    return 100;
  }
}

std::uint16_t ProposedFirstInterval(double spread) {
  // Without an open collection the theoretical first interval stands in.
  const TOptimizationRecord* working = WorkingOptimizationRecord();
  return ProposedFirstInterval(working ? working->OFMatrix[0][0] / 1000.0 : TheoreticalOFactor(1, 1), spread);
}

std::uint16_t ProposedFirstInterval(double firstOFactor, double spread) {
  const double first = static_cast<double>(RoundHalfEven(firstOFactor));
  if (spread > 0) return IntervalField(static_cast<double>(RoundHalfEven(DisperseInterval(first, spread * first))));
  return IntervalField(first);
}

// Averages an exponential decay from 1 down to 1 - f, which gives f / -ln(1 - f): an index of 10
// yields about 94.9. The guards take the two ends, where the formula would be 0 / 0 or need the
// logarithm of 0.
double RetentionFromForgettingIndex(double forgettingIndex) {
  if (forgettingIndex < 0.0000001) return 100;
  if (forgettingIndex > 99.99999) return 0;
  const double f = forgettingIndex / 100;
  return 100 * f / -std::log(1 - f);
}

double LearningSpeed(double items, double days, double dailyTime) {
  if (items == 0 || days == 0 || dailyTime == 0) return 0;
  // dailyTime is a fraction of a day, turned into minutes here.
  return items / (days / 365.25) / (dailyTime * 24 * 60);
}

double TypicalInterval(std::int32_t repetitions, double aFactor) {
  // Returned when a failure comes before the first interval is read; a later failure returns the
  // product reached so far.
  double interval = 10;
  try {
    const TOptimizationRecord* block = CommittedOptimizationRecord();
    if (!block) throw TAlgorithmFailure("Optimization memory not allocated");
    const int c = ItemAFactorCategory(aFactor);
    interval = block->OFMatrix[0][0] / 1000.0;
    if (repetitions > 20) {
      ReportBug("Repetitions=" + std::to_string(repetitions) + " in TypicalInterval");
      repetitions = 20;
    }
    for (int i = 2; i <= repetitions; ++i) interval = interval * block->OFMatrix[c - 1][i - 1] / 1000;
    return interval;
  } catch (const std::exception&) {
    ReportError("Cannot compute typical last interval");
    return interval;
  }
}

std::uint8_t FutureReps(std::int32_t repetitions, const TOptimizationRecord& matrix, double forgettingIndex,
                        double interval, double aFactor) {
  try {
    double af = aFactor;
    // A positive factor below 0.1 is taken as 2; other values outside about 1.2 to 10 are reported
    // and answered with 10.
    if (af > 0 && af < 0.1) af = 2;
    if (af < 1.19999999 || af > 10) {
      char text[64];
      std::snprintf(text, sizeof text, "%.5f", af);
      ReportError(std::string("AFactor=") + text + " in FutureReps");
      return 10;
    }
    int count = 0;
    double x = interval;
    if (x == 0) {
      count = 1;
      x = matrix.OFMatrix[7][0] / 1000.0;  // row 8: the item A-Factor category of 3.4
    }
    double total = x;
    // The running total is the day reached, so the repetition that crosses the horizon is counted
    // too: from 10000 days the answer is 1, from 10950 it is 0. The cap on the count also keeps it
    // within the 8-bit result.
    while (total < kThirtyYears && count < kMaxFutureRepetitions) {
      x = x * FIAdjustedOFactor(matrix, repetitions + count + 1, forgettingIndex, af);
      total += x;
      ++count;
    }
    return static_cast<std::uint8_t>(count);
  } catch (const std::exception& e) {
    ReportException("Error computing future repetitions", &e);
    return 10;
  }
}

std::uint8_t ComputeFutureReviews(double interval, double aFactor) {
  try {
    const double af = algo::Clamp(algo::Finite(aFactor), 1.01, 4);
    double i = interval;
    int count = 0;
    if (interval == 0) {
      i = 3;
      count = 1;
    }
    double total = i;
    while (total < kThirtyYears && count < kMaxFutureRepetitions) {
      double next = static_cast<double>(algo::Round(i * af));
      // Rounding can stall a small interval: 3 x 1.01 rounds back to 3. Forcing at least one more
      // day keeps the series moving.
      if (next < i + 1) next = i + 1;
      total += next;
      ++count;
      i = next;
    }
    return static_cast<std::uint8_t>(count);
  } catch (const std::exception& e) {
    ReportException("Error computing future reviews", &e);
    return 10;
  }
}

double RepetitionLoadEstimate(double count, double x, double y) { return count * (x + x * y / 2) / 5760; }

}  // namespace qv
