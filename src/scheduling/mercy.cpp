/*
 * Turns one element's repetition data into a whole-number sort key by computing five criteria and
 * taking their weighted mean. Both public functions go through the same calculation, so they agree
 * on the key wherever both give one. They differ in trouble: one reports it and still returns a
 * key, the other stays silent and returns nothing, which lets it run on several threads.
 */
#include "scheduling/mercy.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>

#include "foundation/reporting.h"
#include "scheduling/item_repetition.h"
#include "scheduling/topic_intervals.h"

namespace qv {

namespace {

// The mode is left out, being no weight. The bytes are added as int, so the sum cannot wrap.
double WeightSum(const TMercyWeights& weights) {
  return weights.recency + weights.investment + weights.easiness + weights.importance + weights.lateness;
}

// The criteria of the element and its ordinal, before the ordinal is held to 0..1; a last
// repetition after tomorrow is reported when `report`. Reads the committed optimization
// record, which must be there when threads ask at once.
double MercyOrdinal(TItemOptimizationData& data, std::int32_t periodDays, const TMercyWeights& weights,
                    TMercyCriteria& criteria, double priority, bool report) {
  // This changes the caller's data, not a copy.
  data.Repetitions = std::min<std::uint8_t>(data.Repetitions, 20);
  double typical = TypicalInterval(data.Repetitions, 3.0);
  // The shorter of the typical and the used interval counts, here and in the lateness below.
  if (data.UsedInterval < typical) typical = data.UsedInterval;
  const double repetitions = data.Repetitions;
  // Each half approaches 0.5 but never reaches it: an interval of 400 days and 3 repetitions give
  // 0.25 + 0.25 = 0.5.
  criteria.investment = 0.5 * typical / (typical + 400) + 0.5 * repetitions / (repetitions + 3);
  double passed = static_cast<double>(data.Today) - data.LastRepetition;
  if (passed < -1 && report) ReportDataLossRisk("Interval passed found to be negative!");
  // A last repetition today or tomorrow counts as one day passed, which keeps the fraction below
  // positive.
  if (passed < 1) passed = 1;
  const double a = passed / (passed + 200);
  // No lapses give 0, one gives 0.5, three give 0.75.
  const double l = data.Lapses / (data.Lapses + 1.0);
  criteria.recency = 0.65 * (1 - a) + 0.35 * (1 - l);
  criteria.importance = 1 - priority / 100;
  // Lateness is judged at the last day of the period: 10 days since the repetition and a 30-day
  // period give 10 + 29 = 39.
  const double h = std::max(1.0, static_cast<double>(data.Today) + (periodDays - 1) - data.LastRepetition);
  const double k = typical != 0 ? h / typical : 0;
  criteria.lateness = 0.6 * k / (k + 1.4) + 0.4 * a;
  // Needs the lateness just computed, so it has to come after it.
  criteria.easiness = 0.7 * (1 - l) + 0.3 * (1 - criteria.lateness);
  const double sum = WeightSum(weights);
  // Without a weight the mean would divide by 0; ComputeMercyOrdinals catches this, and
  // QuietMercyKey tests for it beforehand.
  if (sum == 0) throw std::domain_error("Every Mercy weight is 0");
  return (criteria.recency * weights.recency + criteria.investment * weights.investment +
          criteria.easiness * weights.easiness + criteria.importance * weights.importance +
          criteria.lateness * weights.lateness) /
         sum;
}

// Six decimals of the ordinal survive: 0.1234567 becomes 123457.
std::int32_t KeyOf(double ordinal) { return static_cast<std::int32_t>(std::lround(ordinal * 1000000)); }

}  // namespace

std::int32_t ComputeMercyOrdinals(TItemOptimizationData& data, std::int32_t periodDays, const TMercyWeights& weights,
                                  TMercyCriteria& criteria, double priority) {
  std::int32_t key = 1000000;
  try {
    double ordinal = MercyOrdinal(data, periodDays, weights, criteria, priority, true);
    // An ordinal out of range is reported but still gives a usable key, 0 or 1000000.
    if (ordinal < 0) {
      ordinal = 0;
      ReportError("MercyOrdinal<0 in ComputeMercyOrdinals");
    } else if (ordinal > 1) {
      ordinal = 1;
      ReportError("MercyOrdinal>1 in ComputeMercyOrdinals");
    }
    criteria.ordinal = ordinal;
    key = KeyOf(ordinal);
  } catch (const std::exception& e) {
    FatalError("Cannot compute mercy ordinal", &e);
    key = 1000000;
  }
  return key;
}

std::optional<std::int32_t> QuietMercyKey(TItemOptimizationData& data, std::int32_t periodDays,
                                          const TMercyWeights& weights, double priority) {
  // Both cases are turned away before the calculation, which would report the first and throw on
  // the second.
  if (static_cast<double>(data.Today) - data.LastRepetition < -1 || WeightSum(weights) == 0) return std::nullopt;
  TMercyCriteria criteria;
  const double ordinal = MercyOrdinal(data, periodDays, weights, criteria, priority, false);
  // Written as a negation so that a NaN is refused as well.
  if (!(ordinal >= 0 && ordinal <= 1)) return std::nullopt;
  return KeyOf(ordinal);
}

}  // namespace qv
