// Where learning takes its next element. The collection's learning queues themselves are
// members of TDatabase (database.h, section "Learning queues and the schedule"); this
// header holds the program-wide state of outstanding learning that the collection and
// the element window share.
#pragma once

#include <cstdint>

namespace qv {

// The stage of outstanding learning: where the next element comes from.
enum TLearningStage : std::uint8_t {
  lsNone = 0,
  lsOutstanding = 1,   // today's outstanding queue
  lsNewMaterial = 2,   // the pending queue
  lsFinalDrill = 3,    // the final drill queue
};

// The learning modes of the element window that the collection looks at.
constexpr std::uint8_t lmNotLearning = 0;
constexpr std::uint8_t lmOutstanding = 1;
constexpr std::uint8_t lmSubset = 3;

// The learning stage, kept here for the element window: the collection reads and moves it
// while it hands out elements (TDatabase::GetNextRepetition, StartFinalDrill).
TLearningStage LearningStage();
void SetLearningStage(TLearningStage stage);

// The element window's learning mode (0 not learning, 1 outstanding material, 3 subset
// learning, ...), set by the element window when learning starts or stops.
std::uint8_t LearningMode();
void SetLearningMode(std::uint8_t mode);

// The interface is shown in a translation to the user of a beginner's or basic level (the
// warnings about an old final drill are then not shown).
bool UsesTranslatedInterface();

// Today's outstanding elements are collected on a thread for each this many elements of
// the collection (4096; no more than four threads), so that a large collection's element
// records are read several at once. Tests set a small number to collect a small
// collection on several threads.
void SetOutstandingElementsPerThread(int elements);

}  // namespace qv
