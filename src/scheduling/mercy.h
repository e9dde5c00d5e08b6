// Mercy ordinals: the sort key that decides which overdue elements a Mercy rescheduling
// takes first, from five criteria of each element weighted by the user's Mercy weights.
#pragma once

#include <array>
#include <cstdint>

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

}  // namespace qv
