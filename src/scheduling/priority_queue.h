// Priorities. An element's priority is its place in the collection's priority queue
// (`info/priority.sub`, element numbers, position 1 the highest priority), shown and set
// as a percentage of the queue's length: with n elements, position k has the priority
// (k - 1) / (n - 1) x 100, 0 the highest and 100 the lowest. Everything else in the
// program reads and changes priorities only through the routines below.
//
// The routines work on the queue that the open collection attaches; with none attached
// every priority reads 0 and nothing moves.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/queue.h"

namespace qv {

class TDatabase;

// What the priority routines work on while a collection is open.
struct TPriorityQueueBinding {
  // The collection's priority queue, bound to `info/priority.sub` with auto-save.
  TQueue* queue = nullptr;
  // Describes elements in messages and tells which elements exist (optional).
  TDatabase* database = nullptr;
  // The program-wide change counter of the subset operations, raised by every
  // SetPriority (optional).
  std::int32_t* changeCounter = nullptr;
};

// Binds the routines to the open collection's queue and makes it the order that
// TQueue::SortByPriority follows. The collection calls it when it opens.
void AttachPriorityQueue(const TPriorityQueueBinding& binding);
// Unbinds them; the collection calls it before it frees its queue.
void DetachPriorityQueue();
// The attached queue; nullptr when none.
TQueue* CollectionPriorityQueue();

// The path of the collection's priority queue file.
std::string PriorityQueueFile(const TDatabase& db);

// The element's priority in percent. An element missing from the queue is reported and
// put first (priority 0), unless the attached collection says it does not exist (a
// deleted element, or a number beyond the collection), which is left out and reads 0.
double GetPriority(std::int32_t element);
// Moves the element to the position of the percent (clamped to 0..100); an element not
// yet in the queue is inserted there. Element numbers below 1 are ignored.
void SetPriority(std::int32_t element, double percent);
// SetPriority(element, 100) of each element in turn, made in one pass over the queue.
void SetLowestPriority(const std::vector<std::int32_t>& elements);
// The priority scaled for a change of the element's interval from `oldInterval` to
// `newInterval` days: a shorter interval raises it, a longer one lowers it, by at most
// 40 percent of its value (8 when `gentle`). Stored unless `dry`.
double ScalePriority(std::int32_t element, std::int32_t oldInterval, std::int32_t newInterval, bool gentle, bool dry);
// The priority of a new element made from a parent of the given priority (extracts and
// clozes): texts longer than 280 characters come out lower, shorter ones higher, with
// a little random spread.
double StepPriority(std::int32_t length, double parentPriority);

// The 20 display levels of priority, level 1 the highest. The fourth root spreads the
// high priorities over many levels (level 10 is 6.25 percent).
std::uint8_t PriorityToLevel(double percent);
double LevelToPriority(std::uint8_t level);

// Builds `info/priority.sub` from the element records when it is missing (a collection
// of an older format): memorized items first, those wanting high retention and having
// long intervals highest, then topics by their A-Factor, pending elements last; deleted
// elements are left out. An existing file is left alone.
void GeneratePriorityQueue(TDatabase& db);

}  // namespace qv
