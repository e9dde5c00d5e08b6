// The history of visited elements of the open collection, behind the element window's
// Back and Forward commands: a back list, newest first, kept in the collection's
// "info/history.sub" (written at every change) and at most 1000 entries long, and a
// forward list in memory of the elements left by going back, the next one to go ahead to
// first.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/queue.h"

namespace qv {

constexpr int kMaxHistoryEntries = 1000;

class THistory {
 public:
  // Binds the back list to the file, loading what is there; "Error creating history
  // queue" when that fails.
  explicit THistory(const std::string& file);
  // Puts the forward list back in front of the back list (and so on disk).
  ~THistory();
  THistory(const THistory&) = delete;
  THistory& operator=(const THistory&) = delete;

  // The order is restored, then the element moves to the front of the back list; the
  // oldest entries beyond 1000 are dropped.
  void AddElement(std::int32_t element);
  // Takes the newest entry off the back list; the current element (when not 0) and then
  // the taken entry go in front of the forward list. 0 when the back list is empty.
  std::int32_t GoBack(std::int32_t current);
  // Takes the first entry off the forward list and puts it in front of the back list;
  // 0 when the forward list is empty.
  std::int32_t GoAhead();
  // Moves every forward entry in front of the back list, in the forward list's order.
  void RestoreOrder();
  // Lets the back list go without writing it again (another collection is open now).
  void Abandon();

  int BackCount() const { return back_ ? back_->Count() : 0; }
  int ForwardCount() const { return forward_.Count(); }
  // Entry at a 1-based position, 0 when none.
  std::int32_t BackAt(int position) const { return back_ ? back_->GetElement(position) : 0; }
  std::int32_t ForwardAt(int position) const { return forward_.GetElement(position); }

 private:
  std::unique_ptr<TQueue> back_;
  TQueue forward_;
};

}  // namespace qv
