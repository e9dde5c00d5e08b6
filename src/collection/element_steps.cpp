// Element changes in steps (see element_steps.h).
#include "collection/element_steps.h"

#include <exception>
#include <string>

#include "collection/database.h"
#include "foundation/queue.h"
#include "foundation/reporting.h"
#include "foundation/store_journal.h"
#include "scheduling/priority_queue.h"

namespace qv {

namespace {

// The innermost steps under way that hold removals, with their collection.
TElementSteps* gHolding = nullptr;
// Changes together with gHolding, so that Holding answers only for the collection whose removals
// are held.
const TDatabase* gHoldingDatabase = nullptr;

}  // namespace

TElementSteps::TElementSteps(TDatabase& db, int elementsPerStep, bool holdRemovals, std::function<void()> beforeEnd)
    : db_(db),
      elementsPerStep_(elementsPerStep > 0 ? elementsPerStep : 1),
      holdRemovals_(holdRemovals),
      beforeEnd_(std::move(beforeEnd)) {
  // Only queues that were saving themselves enter held_, so the destructor does not switch saving
  // on for one that had it off.
  for (TQueue* q : {db.PendingQueue(), db.DrillQueue(), CollectionPriorityQueue()})
    if (q && q->IsAutoSave()) {
      q->SetAutoSave(false);
      held_.push_back(q);
    }
  if (holdRemovals_) {
    // Nested holders form a chain through outer_, so they must be destroyed in the reverse order
    // of their creation.
    outer_ = gHolding;
    gHolding = this;
    gHoldingDatabase = &db;
  }
}

TElementSteps::~TElementSteps() {
  // Comes first, while the queues still do not save themselves, so the last removals are not saved
  // one by one.
  EndStep();
  for (TQueue* q : held_) q->SetAutoSave(true);
  if (holdRemovals_) {
    gHolding = outer_;
    gHoldingDatabase = outer_ ? &outer_->db_ : nullptr;
  }
}

TElementSteps* TElementSteps::Holding(const TDatabase& db) { return gHoldingDatabase == &db ? gHolding : nullptr; }

void TElementSteps::Next() {
  // With 3 elements a step, the fourth call ends the first step and opens the second.
  if (inStep_ >= elementsPerStep_) EndStep();
  if (!step_) step_ = std::make_unique<TStoreOperation>();
  ++inStep_;
}

void TElementSteps::EndStep() {
  // Makes a repeated call harmless, yet removals held without any Next are still carried out.
  if (!step_ && pending_.empty() && priority_.empty()) return;
  try {
    if (beforeEnd_) beforeEnd_();
    if (!pending_.empty())
      if (TQueue* pending = db_.PendingQueue()) pending->RemoveElements(pending_);
    if (!priority_.empty())
      if (TQueue* priority = CollectionPriorityQueue()) {
        // Every element deleted is in the queue: one that is not was missing before.
        for (const std::int32_t n : priority_)
          if (!priority->Contains(n)) ReportError("Element missing from the priority queue\r\n" + db_.DescribeElement(n));
        priority->RemoveElements(priority_);
      }
    for (TQueue* q : held_) q->Save();
    if (holdRemovals_) db_.SaveQueues();
  } catch (const std::exception& e) {
    ReportException("Cannot save the queues of the collection", &e);
  }
  // Reached after a reported failure too. The store operation closes only after the queues have
  // been written.
  pending_.clear();
  priority_.clear();
  step_.reset();
  inStep_ = 0;
}

}  // namespace qv
