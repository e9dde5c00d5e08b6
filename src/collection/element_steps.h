// Many elements added, changed or deleted in one command, written in steps. Each step is
// one store operation: a crash undoes the step at hand and keeps the steps before it
// whole, and the journal keeps the old contents of a file rewritten whole once a step.
// The queues that save themselves after every change (pending, priority, drill) are
// saved once a step instead. With held removals, the removals from the pending and
// priority queues asked for during a step are made at its end in one pass over each
// queue, so that the cost of a step does not grow with the size of the collection once
// per element.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace qv {

class TDatabase;
class TQueue;
class TStoreOperation;

class TElementSteps {
 public:
  // With `holdRemovals` the removals from the pending and priority queues wait for the
  // end of the step (for deletions, which never bring an element back within a step).
  // `beforeEnd` runs at the end of every step, inside its store operation, before the
  // queues are written (for what the caller keeps of its own for the step).
  TElementSteps(TDatabase& db, int elementsPerStep, bool holdRemovals, std::function<void()> beforeEnd = {});
  // Ends the step under way and gives the queues their saving back.
  ~TElementSteps();
  TElementSteps(const TElementSteps&) = delete;
  TElementSteps& operator=(const TElementSteps&) = delete;

  // Before each element: ends the step when it is full and begins the next one.
  void Next();
  // Ends the step under way now (the next Next begins another).
  void EndStep();

  // The steps of the collection under way that hold removals; nullptr when none.
  static TElementSteps* Holding(const TDatabase& db);
  // Held until the end of the step: the element leaves the pending queue, or the
  // priority queue.
  void LeavePending(std::int32_t n) { pending_.push_back(n); }
  void LeavePriority(std::int32_t n) { priority_.push_back(n); }

 private:
  TDatabase& db_;
  int elementsPerStep_;
  bool holdRemovals_;
  std::function<void()> beforeEnd_;
  std::unique_ptr<TStoreOperation> step_;
  int inStep_ = 0;
  std::vector<TQueue*> held_;
  std::vector<std::int32_t> pending_;
  std::vector<std::int32_t> priority_;
  TElementSteps* outer_ = nullptr;
};

}  // namespace qv
