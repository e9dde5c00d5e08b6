// A fresh collection's optimization record bound as the collection's block, a random
// source that draws what the test says (0 unless scripted: no dispersal) and the
// recording message boxes.
//
// The records are packed: the checks read their fields by value (+field), since the test
// macros take references and a packed field may lie at an address its type cannot.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <memory>

#include "foundation/random_source.h"
#include "scheduling/optimization_record.h"
#include "support/recording_boxes.h"

namespace qv::test {

class TScriptedRandom final : public TRandomSource {
 public:
  std::deque<double> reals;  // drawn in order; 0 once used up
  int Random(int) override { return 0; }
  double RandomReal() override {
    if (reals.empty()) return 0;
    const double r = reals.front();
    reals.pop_front();
    return r;
  }
};

class RepetitionAlgorithmTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousRandom_ = InstallRandomSource(&random);
    block = std::make_unique<TOptimizationRecord>();
    CreateOptimizationRecord(*block);
    fresh = *block;
    AllocateOptimizationRecord(block.get());
  }
  void TearDown() override {
    if (CommittedOptimizationRecord()) FreeOptimizationRecord();
    InstallRandomSource(previousRandom_);
  }

  static bool SameBytes(const TOptimizationRecord& a, const TOptimizationRecord& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
  }

  TRecordingBoxes boxes;
  TScriptedRandom random;
  std::unique_ptr<TOptimizationRecord> block;  // the collection's block
  TOptimizationRecord fresh{};                 // a copy of it as created

 private:
  TRandomSource* previousRandom_ = nullptr;
};

}  // namespace qv::test
