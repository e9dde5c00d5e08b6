#include "collection/pending_repetition.h"

#include <map>

#include "collection/database.h"

namespace qv {

namespace {

// One block per collection object. Blocks are few (one collection object per program,
// a few in tests) and a cleared block is erased, so a later object at the same address
// never sees an old preview.
std::map<const TDatabase*, TPendingRepetition>& Blocks() {
  static std::map<const TDatabase*, TPendingRepetition> blocks;
  return blocks;
}

void Mirror(TDatabase& db, const TPendingRepetition& d) {
  TRepetitionPreview& preview = db.RepetitionPreview();
  preview.memorizedItems = d.memorized;
  preview.pending = d.pending;
  preview.outstandingItems = d.outstandingItems;
  preview.outstandingTopics = d.outstandingTopics;
  preview.drill = d.finalDrill;
  preview.forgettingIndexChange = d.measuredForgettingIndex;
  preview.burdenChange = d.itemBurdenChange + d.topicBurdenChange;
  preview.lapsesAverageChange = d.lapsesAverageChange;
}

}  // namespace

const TPendingRepetition& PendingRepetition(const TDatabase& db) {
  static const TPendingRepetition kNone{};
  const auto found = Blocks().find(&db);
  return found == Blocks().end() ? kNone : found->second;
}

void SetPendingRepetition(TDatabase& db, const TPendingRepetition& deltas) {
  if (deltas == TPendingRepetition{}) {
    ClearPendingRepetition(db);
    return;
  }
  Blocks()[&db] = deltas;
  Mirror(db, deltas);
}

void ClearPendingRepetition(TDatabase& db) {
  Blocks().erase(&db);
  Mirror(db, TPendingRepetition{});
}

}  // namespace qv
