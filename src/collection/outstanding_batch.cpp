#include "collection/outstanding_batch.h"

#include <unordered_map>
#include <unordered_set>

#include "collection/database.h"
#include "foundation/queue.h"

namespace qv {

TOutstandingBatch::TOutstandingBatch(TDatabase& db)
    : db_(db), queues_{db.OutstandingQueue(), db.OutstandingItems(), db.OutstandingTopics()} {
  for (std::size_t i = 0; i < queues_.size(); ++i) {
    if (!queues_[i]) continue;
    saved_[i].reserve(static_cast<std::size_t>(queues_[i]->Count()));
    for (int j = 1; j <= queues_[i]->Count(); ++j) saved_[i].push_back(queues_[i]->GetElement(j));
    queues_[i]->Clear(false);
  }
}

TOutstandingBatch::~TOutstandingBatch() {
  std::unordered_map<std::int32_t, bool> due;
  for (std::size_t i = 0; i < queues_.size(); ++i) {
    TQueue* queue = queues_[i];
    if (!queue) continue;
    std::unordered_set<std::int32_t> added;
    for (int j = 1; j <= queue->Count(); ++j) added.insert(queue->GetElement(j));
    for (std::int32_t n : saved_[i]) {
      if (added.count(n)) continue;
      auto [it, fresh] = due.try_emplace(n, false);
      if (fresh) it->second = db_.IsOutstanding(n);
      if (it->second) queue->AddElement(n, true);
    }
  }
}

}  // namespace qv
