// The program-wide record of a subset, branch or review learning run. The collection
// prepares the run and hands out its elements (collection/subset_learning.cpp); the
// contents window keeps the record so that an interrupted run can be resumed: when the
// record names a run whose lists are not in memory, the run is rebuilt from its kind,
// name, subset file, highlight text and branch.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/queue.h"

namespace qv {

// The kinds of run: the element window's learning modes that learn from a subset.
constexpr std::uint8_t lkSubsetLearning = 3;
constexpr std::uint8_t lkMaterialReview = 4;
constexpr std::uint8_t lkTopicReview = 5;

inline bool IsRunKind(std::uint8_t kind) { return kind >= lkSubsetLearning && kind <= lkTopicReview; }

struct TSubsetLearnRec {
  // The subset's name, or the branch root's title shortened to 60 characters.
  std::string name;
  // Path of the subset file; empty for a branch.
  std::string subsetFile;
  // The day the run started, as a short date text.
  std::string date;
  // A text to highlight in the elements during the run: the last search text when a
  // browser's list is learned; empty for a branch.
  std::string highlight;
  // Element number of the branch root; 0 for a subset.
  std::int32_t branch = 0;
  // Due items, and due elements of the other types, not yet repeated.
  std::int32_t items = 0;
  std::int32_t topics = 0;
  // The due memorized elements in subset order, and the pending elements of the subset
  // in pending-queue order. The run is active while both exist.
  std::unique_ptr<TQueue> dueList;
  std::unique_ptr<TQueue> pendingList;
  // lkSubsetLearning, lkMaterialReview or lkTopicReview; 0 when none is set.
  std::uint8_t kind = 0;
};

// The one record of the program.
inline TSubsetLearnRec& SubsetLearnRec() {
  static TSubsetLearnRec record;
  return record;
}

// The interrupted run between the record and the collection's options: the record takes
// the options' run (no lists: it is prepared again when it resumes), and gives its run
// back to the options before they are written. The collection calls them when it opens
// and closes.
void RestoreBranchLearningState();
void StoreBranchLearningState();

}  // namespace qv
