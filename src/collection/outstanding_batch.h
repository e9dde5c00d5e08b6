// Today's outstanding queues during a run that reschedules many elements (postpone,
// mercy). One removal per element would shift the rest of a long queue each time, so the
// queues are emptied for the run and refilled at its end, in their order, with the
// elements that are still due. What the run itself moved to today stays in front, once.
#pragma once

#include <array>
#include <cstdint>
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

 private:
  TDatabase& db_;
  std::array<TQueue*, 3> queues_;
  std::array<std::vector<std::int32_t>, 3> saved_;
};

}  // namespace qv
