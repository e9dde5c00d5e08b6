#include "collection/outstanding_batch.h"

#include <unordered_set>

#include "collection/database.h"
#include "foundation/queue.h"

namespace qv {

namespace {

// The innermost batch under way, with its collection.
TOutstandingBatch* gRunning = nullptr;
const TDatabase* gRunningDatabase = nullptr;

}  // namespace

TOutstandingBatch::TOutstandingBatch(TDatabase& db)
    : db_(db), queues_{db.OutstandingQueue(), db.OutstandingItems(), db.OutstandingTopics()} {
  for (std::size_t i = 0; i < queues_.size(); ++i) {
    if (!queues_[i]) continue;
    saved_[i].reserve(static_cast<std::size_t>(queues_[i]->Count()));
    for (int j = 1; j <= queues_[i]->Count(); ++j) saved_[i].push_back(queues_[i]->GetElement(j));
    queues_[i]->Clear(false);
  }
  outer_ = gRunningDatabase == &db ? gRunning : nullptr;
  gRunning = this;
  gRunningDatabase = &db;
}

TOutstandingBatch* TOutstandingBatch::Running(const TDatabase& db) {
  return gRunningDatabase == &db ? gRunning : nullptr;
}

void TOutstandingBatch::MoveToFront(std::int32_t n, bool item) {
  for (const std::size_t i : {std::size_t{0}, item ? std::size_t{1} : std::size_t{2}}) {
    if (!queues_[i]) continue;
    lastMove_[i][n] = moved_[i].size();
    moved_[i].push_back(n);
  }
}

void TOutstandingBatch::Remove(std::int32_t n) {
  for (std::size_t i = 0; i < queues_.size(); ++i) {
    if (!queues_[i]) continue;
    lastMove_[i].erase(n);
    // Only what reached the queue some other way during the run is in it.
    if (queues_[i]->Count() > 0) queues_[i]->RemoveElement(n);
  }
}

TOutstandingBatch::~TOutstandingBatch() {
  gRunning = outer_;
  gRunningDatabase = outer_ ? &outer_->db_ : nullptr;
  std::unordered_map<std::int32_t, bool> due;
  for (std::size_t i = 0; i < queues_.size(); ++i) {
    TQueue* queue = queues_[i];
    if (!queue) continue;
    // The run's moves first, the last one in front, then what reached the queue otherwise.
    std::vector<std::int32_t> front;
    front.reserve(lastMove_[i].size() + static_cast<std::size_t>(queue->Count()));
    for (std::size_t k = moved_[i].size(); k-- > 0;) {
      const auto last = lastMove_[i].find(moved_[i][k]);
      if (last != lastMove_[i].end() && last->second == k) front.push_back(moved_[i][k]);
    }
    std::unordered_set<std::int32_t> added(front.begin(), front.end());
    for (int j = 1; j <= queue->Count(); ++j)
      if (added.insert(queue->GetElement(j)).second) front.push_back(queue->GetElement(j));
    queue->Clear(false);
    for (const std::int32_t n : front) queue->AddElement(n, true);
    for (std::int32_t n : saved_[i]) {
      if (added.count(n)) continue;
      auto [it, fresh] = due.try_emplace(n, false);
      if (fresh) it->second = db_.IsOutstanding(n);
      if (it->second) queue->AddElement(n, true);
    }
  }
}

}  // namespace qv
