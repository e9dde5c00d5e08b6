#include "collection/outstanding_batch.h"

#include <cstdint>
#include <vector>

#include "collection/database.h"
#include "foundation/parallel_parts.h"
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
  if (n > 0) {
    if (static_cast<std::size_t>(n) >= hasMove_.size()) hasMove_.resize(static_cast<std::size_t>(n) + 1);
    hasMove_[static_cast<std::size_t>(n)] = true;
  }
  for (const std::size_t i : {std::size_t{0}, item ? std::size_t{1} : std::size_t{2}}) {
    if (!queues_[i]) continue;
    lastMove_[i][n] = moved_[i].size();
    moved_[i].push_back(n);
  }
}

void TOutstandingBatch::Remove(std::int32_t n) {
  const bool moved = n <= 0 || (static_cast<std::size_t>(n) < hasMove_.size() && hasMove_[static_cast<std::size_t>(n)]);
  if (n > 0 && moved) hasMove_[static_cast<std::size_t>(n)] = false;
  for (std::size_t i = 0; i < queues_.size(); ++i) {
    if (!queues_[i]) continue;
    if (moved) lastMove_[i].erase(n);
    // Only what reached the queue some other way during the run is in it.
    if (queues_[i]->Count() > 0) queues_[i]->RemoveElement(n);
  }
}

TOutstandingBatch::~TOutstandingBatch() {
  gRunning = outer_;
  gRunningDatabase = outer_ ? &outer_->db_ : nullptr;
  // Per element number (a run may hold millions): whether it is due today, looked up once
  // (0 not yet, 1 no, 2 yes), and whether the queue being refilled holds it already.
  std::vector<std::uint8_t> due;
  std::vector<bool> added;
  const auto grow = [](auto& marks, std::int32_t n) {
    if (static_cast<std::size_t>(n) >= marks.size()) marks.resize(static_cast<std::size_t>(n) + 1);
  };
  // The saved queues are in learning order, not the file's: where the element file is held
  // in memory, the marks of the elements they held are worked out on several threads first,
  // from each record that IsOutstanding would read whole. The others it looks at itself,
  // in turn, and says what it finds.
  if (db_.ElementFile().Batching()) {
    const std::int32_t today = db_.Today();
    for (const std::vector<std::int32_t>& saved : saved_) {
      std::vector<std::uint8_t> marks(saved.size(), 0);
      RunRangeParts(saved.size(), RecordPassParts(saved.size()), [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to; ++k) {
          const std::int32_t n = saved[k];
          if (n > 0 && static_cast<std::size_t>(n) < due.size() && due[static_cast<std::size_t>(n)]) continue;
          if (TItemInfo record; db_.BatchedElementRecord(n, record)) marks[k] = DueBy(record, today) ? 2 : 1;
        }
      });
      for (std::size_t k = 0; k < saved.size(); ++k)
        if (marks[k] != 0) {
          grow(due, saved[k]);
          due[static_cast<std::size_t>(saved[k])] = marks[k];
        }
    }
  }
  for (std::size_t i = 0; i < queues_.size(); ++i) {
    TQueue* queue = queues_[i];
    if (!queue) continue;
    // The queue as refilled: the run's moves first, the last one in front, then what
    // reached the queue otherwise, then the elements it held that are still due.
    std::vector<std::int32_t> front;
    front.reserve(lastMove_[i].size() + static_cast<std::size_t>(queue->Count()) + saved_[i].size());
    const auto add = [&](std::int32_t n) {
      if (n > 0) {
        grow(added, n);
        if (added[static_cast<std::size_t>(n)]) return;
        added[static_cast<std::size_t>(n)] = true;
      }
      front.push_back(n);
    };
    for (std::size_t k = moved_[i].size(); k-- > 0;) {
      const auto last = lastMove_[i].find(moved_[i][k]);
      if (last != lastMove_[i].end() && last->second == k) add(moved_[i][k]);
    }
    for (int j = 1; j <= queue->Count(); ++j) add(queue->GetElement(j));
    const std::size_t moved = front.size();
    for (const std::int32_t n : saved_[i]) {
      if (n <= 0) {
        if (db_.IsOutstanding(n)) front.push_back(n);
        continue;
      }
      grow(added, n);
      if (added[static_cast<std::size_t>(n)]) continue;
      grow(due, n);
      std::uint8_t& state = due[static_cast<std::size_t>(n)];
      if (state == 0) state = db_.IsOutstanding(n) ? 2 : 1;
      if (state == 2) front.push_back(n);
    }
    for (std::size_t k = 0; k < moved; ++k)
      if (front[k] > 0) added[static_cast<std::size_t>(front[k])] = false;
    // Refilled in one step.
    queue->Clear(false);
    queue->AppendElements(front.data(), static_cast<int>(front.size()));
  }
}

}  // namespace qv
