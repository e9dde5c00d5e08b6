// Where a forgotten element goes back into the pending queue: the "Pending queue" dialog
// lets the user give a position (1-based) or a placement in percent of the queue, each
// field following the other as it is typed. This is the dialog's state and rules; the
// window (installed at start-up) only shows the fields and calls them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace qv {

class TQueue;

class TPendingPlacement {
 public:
  // `queueSize` is N: the queue's length, plus one when the element is not in it yet.
  TPendingPlacement(std::int32_t queueSize, std::int32_t position);

  std::int32_t QueueSize() const { return size_; }
  std::int32_t Position() const { return position_; }
  // "Pending queue size: " + N.
  std::string SizeText() const;
  // The texts of the two fields for the held position.
  std::string PositionText() const;
  std::string PlacementText() const;

  // 100 when N is below 2, 0 for a position below 1, else (p - 1) x 100 / (N - 1), at most 100.
  double PlacementFromPosition(std::int32_t position) const;
  // x / 100 x (N - 1), rounded, plus 1.
  std::int32_t PositionFromPlacement(double percent) const;

  // Typing in one field: the new text of the other, or nothing when the typed text is
  // not a valid position (1..N) or placement (0..100).
  std::optional<std::string> PlacementForTypedPosition(const std::string& text) const;
  std::optional<std::string> PositionForTypedPlacement(const std::string& text) const;

  // OK with the two fields' texts. Invalid data: "Error in provided data" is shown and
  // false comes back (the dialog stays open and shows the held position again). Valid:
  // the typed position is taken, with "Field discrepancy ..." shown when the placement
  // points more than 1 percent of N away from it, and true comes back.
  bool Accept(const std::string& positionText, const std::string& placementText);

 private:
  std::int32_t size_;
  std::int32_t position_;
};

// The window of the dialog: shows it modally for the placement; true on OK.
using TPendingPositionDialog = std::function<bool(TPendingPlacement& placement)>;
void InstallPendingPositionDialog(TPendingPositionDialog dialog);

// Asks where the element goes in the pending queue. An element absent from the queue or
// standing first is offered the end (N). True on OK with the chosen position; on Cancel
// (or without a dialog) false, with the offered position.
bool AskPendingPosition(const TQueue* pending, std::int32_t element, std::int32_t& position);

}  // namespace qv
