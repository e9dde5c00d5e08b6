// The element window fixture with the command windows answered from the test: the interval
// dialog answers with a chosen number of days (or cancels) and records the ranges it was
// opened with; the pending-position dialog answers with a chosen position.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "element_window/element_command_windows.h"
#include "element_window/element_window_fixture.h"
#include "scheduling/priority_queue.h"

namespace qv::test {

class ElementCommandsTest : public ElementWindowTest {
 public:
  void SetUp() override {
    ElementWindowTest::SetUp();
    TElementCommandWindows& windows = window->CommandWindows();
    windows.getInterval = [this](std::int32_t& days, std::int32_t min, std::int32_t max) {
      proposals.push_back(days);
      ranges.emplace_back(min, max);
      if (!intervalAnswer) return false;
      days = *intervalAnswer;
      return true;
    };
    windows.askPendingPosition = [this](std::int32_t, std::int32_t& position) {
      if (!positionAnswer) return false;
      position = *positionAnswer;
      return true;
    };
  }

  // The position of the element in a queue (0 when absent).
  static int PositionIn(TQueue* queue, std::int32_t n) { return queue ? queue->GetPosition(n) : 0; }
  std::int32_t NextRepetitionDay(std::int32_t n) {
    const TItemInfo r = Record(n);
    return r.LastRepetition + r.Interval;
  }

  std::optional<std::int32_t> intervalAnswer;  // nullopt: the dialog is cancelled
  std::optional<std::int32_t> positionAnswer;
  std::vector<std::int32_t> proposals;
  std::vector<std::pair<std::int32_t, std::int32_t>> ranges;
};

}  // namespace qv::test
