// Mercy ordinals: the sort key that decides which overdue elements a Mercy rescheduling
// takes first, from five criteria of each element weighted by the user's Mercy weights.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace qv {

struct TItemOptimizationData;

// The Mercy weights, 0 to 10 each, in their stored order; Mode is not a weight.
struct TMercyWeights {
  std::uint8_t importance = 0;
  std::uint8_t lateness = 0;
  std::uint8_t investment = 0;
  std::uint8_t easiness = 0;
  std::uint8_t recency = 0;
  std::uint8_t mode = 0;
};

// The criteria of one element, each 0..1, and their weighted combination.
struct TMercyCriteria {
  double recency = 0;
  double investment = 0;
  double easiness = 0;
  double importance = 0;
  double lateness = 0;
  double ordinal = 0;
};

// The key (0..1,000,000) of the element whose repetition data are given (its Repetitions
// field is lowered to 20), for a Mercy period of `periodDays` and the element's priority
// in percent. A failure (all five weights 0) is a fatal error and gives 1,000,000.
std::int32_t ComputeMercyOrdinals(TItemOptimizationData& data, std::int32_t periodDays, const TMercyWeights& weights,
                                  TMercyCriteria& criteria, double priority);
// The same key where ComputeMercyOrdinals would report nothing: an element whose last
// repetition is no later than the day after today, and an ordinal within 0..1; otherwise
// nothing, and nothing is reported (the caller then asks ComputeMercyOrdinals). The
// weights must not all be 0. Several threads may ask at once.
std::optional<std::int32_t> QuietMercyKey(TItemOptimizationData& data, std::int32_t periodDays,
                                          const TMercyWeights& weights, double priority);

}  // namespace qv
