// The leech manager: the "Leech Alert!" dialog that leech mode 1 opens for an element
// that keeps being forgotten. It shows how bad the leech is (lapses and interval bars)
// and offers every way out; each action is carried out by the element window through
// TLeechWindow. This is the dialog's state and rules; the window (installed at start-up)
// shows them and calls them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/pickers.h"

namespace qv {

class TDatabase;

// Program-wide, not stored: the postpone interval (50 at every start, 8..300 when chosen)
// and the dialog's remembered position (0, 0: none).
struct TLeechManagerState {
  std::int32_t postponeInterval = 50;
  TDialogPosition position;
};
TLeechManagerState& LeechManagerState();

// What the dialog asks of the element window.
struct TLeechWindow {
  std::function<void()> showAnswer;
  // The grade handlers, 5 (Bright) down to 0 (Null).
  std::function<void(std::uint8_t grade)> grade;
  // Commits a grade still held; true when one was committed.
  std::function<bool()> commitPendingRepetition;
  // The posted decisions (WParam 0: chosen here, nothing more is asked).
  std::function<void()> startLearning;
  std::function<void()> postpone;
  std::function<void()> forget;
  std::function<void()> dismiss;  // goes to the element first, then dismisses it
  std::function<void()> deleteElement;
  std::function<void()> edit;
  // The element window's Reschedule command and its element parameters dialog.
  std::function<void()> reschedule;
  std::function<void()> editParameters;
  // Saves the window layout under a new name; the layout keeps the dialog's position.
  std::function<void()> saveLayout;
};

// Colours as 0xRRGGBB.
struct TLeechColors {
  std::uint32_t text;
  std::uint32_t a;
  std::uint32_t b;
};

class TLeechAlert {
 public:
  TLeechAlert(TDatabase& db, std::int32_t element);

  std::int32_t Element() const { return element_; }
  bool FullLeech() const { return fullLeech_; }
  // "Lapses: " + the uncapped count; "Interval: " + the interval.
  const std::string& LapsesText() const { return lapsesText_; }
  const std::string& IntervalText() const { return intervalText_; }
  std::string PostponeIntervalText() const { return std::to_string(LeechManagerState().postponeInterval); }
  // Black on yellow and orange for a full leech; white on red and blue for a semi-leech.
  TLeechColors Colors() const;
  // The part of the lapses bar filled with colour A (from the left): (L - t) / (30 - t),
  // t the Leech filter's minimum lapses (at most 29), L the lapses (at most 30, at least t).
  double LapsesFraction() const;
  // The part of the interval bar filled with colour B: min(1, ln(interval) / ln(3000)).
  double IntervalFraction() const;

  // ---- The check boxes: at most one is checked ----
  bool AutoPostpone() const { return autoPostpone_; }
  bool AutoForget() const { return autoForget_; }
  bool SemiLeeches() const { return semiLeeches_; }
  void SetAutoPostpone(bool on);
  void SetAutoForget(bool on);
  void SetSemiLeeches(bool on);

  // ---- The buttons ----
  // Show answer: the answer is shown; the grade buttons are then enabled.
  void ShowAnswer(const TLeechWindow& window);
  void Grade(const TLeechWindow& window, std::uint8_t grade);
  void Continue(const TLeechWindow& window);
  void Postpone(const TLeechWindow& window);
  void Forget(const TLeechWindow& window);
  void Dismiss(const TLeechWindow& window);
  void Delete(const TLeechWindow& window);
  void Edit(const TLeechWindow& window);
  void Reschedule(const TLeechWindow& window);
  void Parameters(const TLeechWindow& window);
  // The interval picker on the postpone interval (8..300); true when changed.
  bool ChooseInterval();

  // Closing, whatever closes the dialog: the position is remembered, the leech mode takes
  // the automatic box that is checked (3 postpone, 2 forget; neither: unchanged) and the
  // semi-leech flag its box.
  void Close(TDialogPosition position);

 private:
  TDatabase& db_;
  std::int32_t element_;
  bool fullLeech_ = false;
  int lapses_ = 0;  // capped at 30
  std::uint16_t interval_ = 0;
  std::string lapsesText_;
  std::string intervalText_;
  bool autoPostpone_ = false;
  bool autoForget_ = false;
  bool semiLeeches_ = true;
};

// The window of the dialog, shown modally for the alert.
using TLeechAlertDialog = std::function<void(TLeechAlert& alert)>;

}  // namespace qv
