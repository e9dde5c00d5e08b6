/*
 * Keeps the state of a dialog that moves one element within the priority queue and edits its
 * interval and factors. A typed position, a typed percent, the track bar and the step command all
 * lead to ShowQueuePosition, which refreshes the position, the neighbours and the bar together.
 * Those that start from a percent or the bar then put the user's own value back, because the queue
 * has only whole positions. Accept stores the modified fields and the new place as one operation.
 */
#include "scheduling/priority_dialog.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "collection/database.h"
#include "collection/learning_parameters.h"
#include "collection/records.h"
#include "foundation/pickers.h"
#include "foundation/queue.h"
#include "foundation/real48.h"
#include "foundation/reporting.h"
#include "foundation/store_journal.h"
#include "foundation/strings.h"
#include "scheduling/priority_queue.h"

namespace qv {

namespace {

TPriorityDialog& Dialog() {
  static TPriorityDialog dialog;
  return dialog;
}

// The position of a percent in a queue of n elements (0 percent the first, 100 the last);
// a position half way between two goes to the even one.
std::int32_t PositionOfPercent(double percent, std::int32_t n) {
  // Half way in a queue of 6 is 0.5 * 5 = 2.5, rounded to 2, so position 3. Callers raise n to at
  // least 1, as 100 percent of an empty queue would give position 0.
  return static_cast<std::int32_t>(RoundHalfEven(std::clamp(percent, 0.0, 100.0) / 100 * (n - 1))) + 1;
}

}  // namespace

TPriorityDialogModel::TPriorityDialogModel(TDatabase& db, std::int32_t element) : db_(db), element_(element) {
  const TQueue* queue = CollectionPriorityQueue();
  ShowQueuePosition(queue ? queue->GetPosition(element) : 0, true);
  TItemInfo record{};
  db_.ReadElementData(element, record);
  if (record.Status == esMemorized) {
    // Days left until the interval runs out: 10 with the last repetition 4 days ago gives 6. It is
    // negative once overdue.
    intervalText_ = std::to_string(record.Interval - (db_.Today() - record.LastRepetition));
    intervalEnabled_ = true;
  } else {
    intervalText_ = "-";
    intervalEnabled_ = false;
  }
  forgettingIndexText_ = record.ForgettingIndex != 0
                             ? std::to_string(record.ForgettingIndex)
                             : "Default (" + std::to_string(db_.Header().DefaultForgettingIndex) + ")";
  // Stored in thousandths: 1200 is shown as 1.2.
  aFactorText_ = FormatFloat("0.###", record.AFactor / 1000.0);
  aFactorReadOnly_ = record.Type == etItem;
  ordinalText_ = FormatFloat("0.##", Real48ToDouble(record.Ordinal));
}

std::int32_t TPriorityDialogModel::QueueCount() const {
  const TQueue* queue = CollectionPriorityQueue();
  return queue ? queue->Count() : 0;
}

void TPriorityDialogModel::ShowQueuePosition(std::int32_t k, bool withPercent) {
  if (k <= 0) {
    ReportError("Priority position is " + std::to_string(k));
    return;
  }
  const TQueue* queue = CollectionPriorityQueue();
  const std::int32_t total = db_.Header().Total;
  // Position 3 of 5 gives 2 * 100 / 4 = 50 percent. A single element counts as 0, which avoids
  // dividing by zero.
  const double percent = total > 1 ? (k - 1) * 100.0 / (total - 1) : 0;
  positionText_ = std::to_string(k);
  if (withPercent) percentText_ = FormatFloat("0.####", percent);
  auto at = [queue](std::int32_t position) { return queue ? queue->GetElement(position) : 0; };
  after_ = at(k);
  // The edited element still holds its old place in the queue and may turn up as its own
  // neighbour; the next one outward is then taken. Shown at its own position 7, it has 8 after it
  // and 6 before.
  if (after_ == element_) after_ = at(k + 1);
  afterText_ = after_ != 0 ? "After: " + db_.DescribeElement(after_) : "-";
  before_ = at(k - 1);
  if (before_ == element_) before_ = at(k - 2);
  beforeText_ = before_ != 0 ? "Before: " + db_.DescribeElement(before_) : "-";
  thisText_ = "Edited: " + db_.DescribeElement(element_);
  // The bar runs on a square-root scale, giving the top priorities more room: 4 percent stands at
  // 20 and 25 percent at 50. TrackBarMoved and Accept square it back.
  trackBar_ = static_cast<int>(RoundHalfEven(std::sqrt(std::clamp(percent, 0.0, 100.0) / 100) * 100));
}

void TPriorityDialogModel::ShowPercentPosition(bool withPercent, double percent) {
  const std::int32_t n = std::max<std::int32_t>(QueueCount(), 1);
  const std::int32_t k = PositionOfPercent(percent, n);
  if (withPercent) {
    ShowQueuePosition(k, true);
    // Replaces the percent just computed from the rounded position. With five elements, 30 percent
    // lands on position 2, which alone would read 25.
    percentText_ = FormatFloat("0.####", percent);
  } else {
    ShowQueuePosition(k, false);
  }
}

void TPriorityDialogModel::PositionTyped(const std::string& text) {
  const auto k = WholeNumberOf(text);
  if (k && *k >= 1 && *k <= QueueCount()) ShowQueuePosition(*k, true);
}

void TPriorityDialogModel::PercentTyped(const std::string& text) {
  const auto percent = NumberOf(text);
  if (!percent || *percent < 0 || *percent > 100) return;
  ShowPercentPosition(false, *percent);
  percentText_ = text;
  trackBar_ = static_cast<int>(RoundHalfEven(std::sqrt(*percent / 100) * 100));
}

void TPriorityDialogModel::TrackBarMoved(int value) {
  value = std::clamp(value, 0, 100);
  ShowPercentPosition(true, value * value / 100.0);
  trackBar_ = value;
}

void TPriorityDialogModel::StepDialogPriority(int direction, const std::string& percentText) {
  const auto percent = NumberOf(percentText);
  if (!percent) return;
  // Scaling moves the percent in proportion: 10 becomes 8 or 12. From 0 it stays at 0 both ways.
  ShowPercentPosition(true, std::clamp(*percent * (direction > 0 ? 0.8 : 1.2), 0.0, 100.0));
}

bool TPriorityDialogModel::PickInterval(std::string& intervalText) {
  std::int32_t days = 1;
  if (const auto typed = WholeNumberOf(intervalText)) days = *typed;
  if (!GetInterval(days, 1, 10000)) return false;
  intervalText = std::to_string(days);
  return true;
}

bool TPriorityDialogModel::Accept(const TPriorityEdits& edits, const TPriorityDialogWindow& window) {
  // When the window has moved on to another element, nothing is stored: it is brought back to this
  // one and the edits are not accepted.
  if (window.displayed && window.displayed() != element_) {
    if (window.display) window.display(element_);
    return false;
  }
  // The new interval, the factors and the place in the queue are stored together.
  TStoreOperation operation;
  // An interval below 1, such as the negative one shown for an overdue element, becomes 1.
  if (edits.intervalModified)
    if (const auto days = WholeNumberOf(edits.interval); days && window.reschedule)
      window.reschedule(element_, std::max(*days, 1));
  if (edits.forgettingIndexModified) SetForgettingIndexText(db_, element_, edits.forgettingIndex);
  if (edits.aFactorModified) SetAFactorText(db_, element_, edits.aFactor);
  if (edits.ordinalModified) SetOrdinalText(db_, element_, edits.ordinal);
  TQueue* queue = CollectionPriorityQueue();
  if (queue) {
    const std::int32_t n = std::max<std::int32_t>(queue->Count(), 1);
    std::int32_t position = 0;
    if (const auto typed = WholeNumberOf(edits.position)) {
      position = std::clamp(*typed, 1, n);
    } else {
      const double percent = trackBar_ * trackBar_ / 100.0;
      position = PositionOfPercent(percent, n);
    }
    // A missing element is reported but does not end the command: MoveTo still runs.
    if (!queue->RemoveElement(element_))
      ReportError("Cannot find element in priority queue\r\n" + db_.DescribeElement(element_));
    queue->MoveTo(element_, position);
  }
  if (window.showElementData) window.showElementData(element_);
  return true;
}

void InstallPriorityDialog(TPriorityDialog dialog) { Dialog() = std::move(dialog); }

bool EditElementPriority(TDatabase& db, std::int32_t element) { return Dialog() && Dialog()(db, element); }

}  // namespace qv
