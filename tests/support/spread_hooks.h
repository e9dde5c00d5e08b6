// The priority question of a subset operation answered as a user choosing Spread over
// 10 to 30: the number of times it was asked is kept.
#pragma once

#include <cstdint>

#include "collection/subset_processing.h"

namespace qv::test {

struct TSpreadHooks final : TSubsetProcessingHooks {
  bool AskModifyPriorities(std::uint8_t& operation, double&, double& minimum, double& maximum) override {
    ++asked;
    operation = eoSpreadPriority;
    minimum = 10;
    maximum = 30;
    return true;
  }
  int asked = 0;
};

}  // namespace qv::test
