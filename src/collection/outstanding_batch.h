// Today's outstanding queues during a run that reschedules many elements (postpone,
// mercy, advance). One removal or move to the front per element would shift the rest of
// a long queue each time, so the queues are emptied for the run and refilled at its end,
// in their order, with the elements that are still due. What the run itself moved to
// today stays in front, once, the last moved first, as moving each to the front would
// have left them; the run's moves and removals are kept aside until then (see Running).
#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace qv {

class TDatabase;
class TQueue;

class TOutstandingBatch {
 public:
  explicit TOutstandingBatch(TDatabase& db);
  ~TOutstandingBatch();
  TOutstandingBatch(const TOutstandingBatch&) = delete;
  TOutstandingBatch& operator=(const TOutstandingBatch&) = delete;

  // The batch under way on the collection; nullptr when none.
  static TOutstandingBatch* Running(const TDatabase& db);
  // The element became due today: it goes to the front of the whole queue and of its
  // type's part (`item`: the items' part, else the topics').
  void MoveToFront(std::int32_t n, bool item);
  // The element is no longer due today: it leaves the three queues.
  void Remove(std::int32_t n);

 private:
  TDatabase& db_;
  std::array<TQueue*, 3> queues_;
  std::array<std::vector<std::int32_t>, 3> saved_;
  // The moves to the front of each queue in their order, and the place of each element's
  // last move that still holds (removed elements have none).
  std::array<std::vector<std::int32_t>, 3> moved_;
  std::array<std::unordered_map<std::int32_t, std::size_t>, 3> lastMove_;
  // The elements that have a last move in some queue, by number: a removal of one that has
  // none (most, in a run over millions) looks at no map.
  std::vector<bool> hasMove_;
  TOutstandingBatch* outer_ = nullptr;
};

}  // namespace qv
