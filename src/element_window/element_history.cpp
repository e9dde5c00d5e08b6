// The element history: the back list on disk and the forward list in memory.
#include "element_window/element_history.h"

#include <exception>

#include "foundation/reporting.h"

namespace qv {

THistory::THistory(const std::string& file) {
  try {
    back_ = std::make_unique<TQueue>(file, true);
  } catch (const std::exception& e) {
    ReportException("Error creating history queue", &e);
  }
}

THistory::~THistory() {
  try {
    RestoreOrder();
  } catch (...) {
    // RestoreOrder reports its own failure; the lists go either way.
  }
}

void THistory::RestoreOrder() {
  if (!back_ || forward_.Count() == 0) return;
  try {
    for (int i = forward_.Count(); i >= 1; --i) back_->PutFirst(forward_.GetElement(i));
    forward_.Clear(false);
  } catch (const std::exception& e) {
    ReportException("Error ordering history queue", &e);
  }
}

void THistory::AddElement(std::int32_t element) {
  if (!back_) return;
  RestoreOrder();
  back_->PutFirst(element);
  bool shortened = false;
  while (back_->Count() > kMaxHistoryEntries) {
    back_->TakeLast();
    shortened = true;
  }
  // The shortened list is written at once, so the file never holds more than the limit.
  if (shortened) back_->AutoSave();
}

std::int32_t THistory::GoBack(std::int32_t current) {
  if (!back_) return 0;
  const std::int32_t taken = back_->TakeFirst();
  if (current != 0) forward_.PutFirst(current);
  if (taken != 0) forward_.PutFirst(taken);
  return taken;
}

std::int32_t THistory::GoAhead() {
  if (!back_) return 0;
  try {
    const std::int32_t element = forward_.TakeFirst();
    if (element != 0) back_->PutFirst(element);
    return element;
  } catch (const std::exception& e) {
    ReportException("Error going ahead on the history queue", &e);
    return 0;
  }
}

void THistory::Abandon() {
  if (back_) back_->SetAutoSave(false);
  back_.reset();
  forward_.Clear(false);
}

}  // namespace qv
