// The "Element Priority" dialog's state and rules: the element's place in the priority
// queue shown as a position, a percent and on a quadratic track bar, the neighbours it
// would get, and its remaining interval, forgetting index, A-Factor and ordinal. The
// window (installed at start-up) shows the fields and calls these; nothing is stored
// before Accept.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace qv {

class TDatabase;
class TQueue;

// What the dialog asks of the element window.
struct TPriorityDialogWindow {
  // The element the element window shows.
  std::function<std::int32_t()> displayed;
  // Shows the element in the element window (the Go buttons).
  std::function<void(std::int32_t element)> display;
  // Reschedules the element to the interval (days from today).
  std::function<void(std::int32_t element, std::int32_t days)> reschedule;
  // The element data window shows the element again.
  std::function<void(std::int32_t element)> showElementData;
};

// The texts typed in the dialog's edits, and which of them the user changed.
struct TPriorityEdits {
  std::string position;
  std::string interval;
  std::string forgettingIndex;
  std::string aFactor;
  std::string ordinal;
  bool intervalModified = false;
  bool forgettingIndexModified = false;
  bool aFactorModified = false;
  bool ordinalModified = false;
};

class TPriorityDialogModel {
 public:
  TPriorityDialogModel(TDatabase& db, std::int32_t element);

  std::int32_t Element() const { return element_; }
  std::int32_t QueueCount() const;

  // ---- What the fields show ----
  std::string PositionText() const { return positionText_; }
  std::string PercentText() const { return percentText_; }
  int TrackBar() const { return trackBar_; }
  std::string BeforeText() const { return beforeText_; }
  std::string ThisText() const { return thisText_; }
  std::string AfterText() const { return afterText_; }
  std::int32_t BeforeElement() const { return before_; }
  std::int32_t AfterElement() const { return after_; }
  std::string IntervalText() const { return intervalText_; }
  bool IntervalEnabled() const { return intervalEnabled_; }
  std::string ForgettingIndexText() const { return forgettingIndexText_; }
  std::string AFactorText() const { return aFactorText_; }
  bool AFactorReadOnly() const { return aFactorReadOnly_; }
  std::string OrdinalText() const { return ordinalText_; }

  // Shows position k (k <= 0: "Priority position is " + k reported, nothing changes);
  // with `withPercent` the percent text too.
  void ShowQueuePosition(std::int32_t k, bool withPercent);
  // The position of a percent: percent / 100 x (n - 1) rounded, plus 1.
  void ShowPercentPosition(bool withPercent, double percent);

  // ---- Change handlers (texts that do not fit are ignored) ----
  void PositionTyped(const std::string& text);
  void PercentTyped(const std::string& text);
  // The track bar is quadratic: a value v stands for v x v / 100 percent.
  void TrackBarMoved(int value);
  // Increase (+1) multiplies the typed percent by 0.8, Decrease (-1) by 1.2, within 0..100.
  void StepDialogPriority(int direction, const std::string& percentText);
  // The interval button: the interval picker (1..10000) on the typed interval; true and
  // the new text when chosen.
  bool PickInterval(std::string& intervalText);

  // OK: stores what was changed and moves the element to the position; false when the
  // element window shows another element (it is brought back; the dialog stays open).
  bool Accept(const TPriorityEdits& edits, const TPriorityDialogWindow& window);

 private:
  TDatabase& db_;
  std::int32_t element_;
  std::string positionText_, percentText_, beforeText_, thisText_, afterText_;
  std::string intervalText_, forgettingIndexText_, aFactorText_, ordinalText_;
  bool intervalEnabled_ = false;
  bool aFactorReadOnly_ = false;
  int trackBar_ = 0;
  std::int32_t before_ = 0;
  std::int32_t after_ = 0;
};

// The window of the dialog: shown modally for the element; true on OK.
using TPriorityDialog = std::function<bool(TDatabase& db, std::int32_t element)>;
void InstallPriorityDialog(TPriorityDialog dialog);
// The installed dialog for the element; false without one or on Cancel.
bool EditElementPriority(TDatabase& db, std::int32_t element);

}  // namespace qv
