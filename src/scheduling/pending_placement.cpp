/*
 * Converts between a 1-based position and a percent placement in the pending queue, and checks
 * what is typed for either. AskPendingPosition works out the queue size and an offered position,
 * builds a TPendingPlacement from them and hands it to the installed dialog. On OK, Accept checks
 * both texts and stores the typed position, which AskPendingPosition then returns to its caller.
 */
#include "scheduling/pending_placement.h"

#include <cmath>
#include <cstdlib>
#include <utility>

#include "foundation/message_boxes.h"
#include "foundation/queue.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"

namespace qv {

namespace {

TPendingPositionDialog& Dialog() {
  static TPendingPositionDialog dialog;
  return dialog;
}


std::string Rounded(double percent) { return std::to_string(std::lround(percent)); }

}  // namespace

TPendingPlacement::TPendingPlacement(std::int32_t queueSize, std::int32_t position)
    : size_(queueSize < 1 ? 1 : queueSize), position_(position) {}

std::string TPendingPlacement::SizeText() const { return "Pending queue size: " + std::to_string(size_); }
std::string TPendingPlacement::PositionText() const { return std::to_string(position_); }
std::string TPendingPlacement::PlacementText() const { return Rounded(PlacementFromPosition(position_)); }

double TPendingPlacement::PlacementFromPosition(std::int32_t position) const {
  if (size_ < 2) return 100;
  if (position < 1) return 0;
  const double percent = (position - 1) * 100.0 / (size_ - 1);
  return percent > 100 ? 100 : percent;
}

// In a queue of 5, 50 percent gives 2 + 1 = 3. With a size of 1 the product is 0, so the answer is
// 1.
std::int32_t TPendingPlacement::PositionFromPlacement(double percent) const {
  return static_cast<std::int32_t>(std::lround(percent / 100 * (size_ - 1))) + 1;
}

std::optional<std::string> TPendingPlacement::PlacementForTypedPosition(const std::string& text) const {
  const auto position = WholeNumberOf(text);
  if (!position || *position < 1 || *position > size_) return std::nullopt;
  return Rounded(PlacementFromPosition(*position));
}

std::optional<std::string> TPendingPlacement::PositionForTypedPlacement(const std::string& text) const {
  const auto percent = NumberOf(text);
  if (!percent || *percent < 0 || *percent > 100) return std::nullopt;
  return std::to_string(PositionFromPlacement(*percent));
}

bool TPendingPlacement::Accept(const std::string& positionText, const std::string& placementText) {
  const auto position = WholeNumberOf(positionText);
  const auto percent = NumberOf(placementText);
  if (!position || *position < 1 || *position > size_ || !percent || *percent < 0 || *percent > 100) {
    MessageBoxes().MsgDialogInformation("Error in provided data");
    return false;
  }
  const std::int32_t computed = PositionFromPlacement(*percent);
  // The placement is shown as a whole percent, so converting it back can miss the position by a
  // little. The tolerance absorbs that: in a queue of 1000, a gap of up to 10 places passes
  // without a report.
  if (std::abs(computed - *position) > 0.01 * size_)
    ReportError("Field discrepancy " + std::to_string(*position) + " and " + std::to_string(computed));
  position_ = *position;
  return true;
}

void InstallPendingPositionDialog(TPendingPositionDialog dialog) { Dialog() = std::move(dialog); }

bool AskPendingPosition(const TQueue* pending, std::int32_t element, std::int32_t& position) {
  const std::int32_t found = pending ? pending->GetPosition(element) : 0;
  const std::int32_t size = (pending ? pending->Count() : 0) + (found == 0 ? 1 : 0);
  // With 10 elements queued, an absent element is offered place 11 and the first one place 10,
  // while an element at place 4 is offered 4.
  const std::int32_t suggested = found <= 1 ? size : found;
  position = suggested;
  if (!Dialog()) return false;
  TPendingPlacement placement(size, suggested);
  if (!Dialog()(placement)) return false;
  position = placement.Position();
  return true;
}

}  // namespace qv
