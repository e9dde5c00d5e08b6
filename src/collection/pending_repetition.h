// The pending-repetition deltas: while the element window shows the outcome of a grade
// that is not committed yet, the statistics show the collection as if it were. The
// element window fills the block when it previews a grade and clears it when the grade
// is committed or taken back.
//
// The block belongs to the open collection object. The part of it that the collection's
// own routines read (the outstanding count with the preview, the measured forgetting
// index taken at the commit, the completion period) is mirrored into the collection's
// TRepetitionPreview whenever the block is set or cleared.
#pragma once

#include <cstdint>

namespace qv {

class TDatabase;

struct TPendingRepetition {
  std::int8_t memorized = 0;          // +1: an item with no repetitions yet
  std::int8_t pending = 0;            // -1: an item or topic with no repetitions yet
  std::int8_t outstandingItems = 0;   // -1: a repeated item that is due
  std::int8_t outstandingTopics = 0;  // -1: a repeated topic that is due
  std::int8_t newElements = 0;        // +1: an element with no repetitions yet
  std::int8_t finalDrill = 0;         // -1 leaves the final drill, +1 enters it
  // The change of the collection's measured forgetting index that this repetition makes
  // (percent points).
  double measuredForgettingIndex = 0;
  double itemBurdenChange = 0;
  double topicBurdenChange = 0;
  // The change of the average lapses over the memorized elements.
  double lapsesAverageChange = 0;
  double categoryChange = 0;
  bool lapse = false;            // a repeated item graded below 3
  bool itemRepetition = false;   // a repeated item

  bool operator==(const TPendingRepetition&) const = default;
};

// The block of the collection object (all zero until set).
const TPendingRepetition& PendingRepetition(const TDatabase& db);
// Replaces the block and mirrors it into the collection's repetition preview.
void SetPendingRepetition(TDatabase& db, const TPendingRepetition& deltas);
// Zeroes the block and the collection's repetition preview.
void ClearPendingRepetition(TDatabase& db);

}  // namespace qv
