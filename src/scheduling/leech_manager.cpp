/*
 * Backs the leech dialog: an alert is built for one element from its stored record and the
 * collection options, and from then on keeps its own copy of the texts, bar values and check
 * boxes. The buttons change nothing here; they pass straight to the handlers in the window
 * structure. Box changes stay in the alert until Close, which compares them with the options and
 * stores any difference. The postpone interval and dialog position live in one program-wide state,
 * so they carry over from one alert to the next.
 */
#include "scheduling/leech_manager.h"

#include <algorithm>
#include <cmath>

#include "collection/element_filter.h"
#include "collection/collection_options.h"
#include "collection/database.h"
#include "collection/records.h"

namespace qv {

TLeechManagerState& LeechManagerState() {
  static TLeechManagerState state;
  return state;
}

TLeechAlert::TLeechAlert(TDatabase& db, std::int32_t element) : db_(db), element_(element) {
  TItemInfo record{};
  db_.ReadElementData(element, record);
  lapses_ = record.Lapses;
  interval_ = record.Interval;
  fullLeech_ = ElementQualifies(db_, element, record, LeechFilter(), false);
  lapsesText_ = "Lapses: " + std::to_string(record.Lapses);
  intervalText_ = "Interval: " + std::to_string(record.Interval);
  // Capped only after the text was built, so the text shows the real count while the bar works
  // with at most 30.
  lapses_ = std::min(lapses_, 30);
  const TCollectionOptions& options = CollectionOptions();
  autoPostpone_ = options.leechMode == 3;
  autoForget_ = options.leechMode == 2;
  semiLeeches_ = options.huntSemiLeeches;
}

TLeechColors TLeechAlert::Colors() const {
  if (fullLeech_) return {0x000000, 0xFFFF00, 0xFF8326};
  return {0xFFFFFF, 0xFF0000, 0x0000FF};
}

double TLeechAlert::LapsesFraction() const {
  const TFilterRecord& filter = LeechFilter();
  // Holding the minimum to 29 keeps the divisor below at 1 or more. With a minimum of 8 and 19
  // lapses the bar is (19 - 8) / (30 - 8) = 0.5; fewer than 8 lapses give 0.
  const int t = std::clamp(filter.UseLap ? filter.LapMin : 0, 0, 29);
  const int l = std::max(lapses_, t);
  return static_cast<double>(l - t) / (30 - t);
}

double TLeechAlert::IntervalFraction() const {
  // Intervals of 0 and 1 leave the bar empty, which also keeps 0 away from the logarithm. The
  // scale is logarithmic: 55 days already fill about half.
  if (interval_ <= 1) return 0;
  return std::min(1.0, std::log(static_cast<double>(interval_)) / std::log(3000.0));
}

void TLeechAlert::SetAutoPostpone(bool on) {
  autoPostpone_ = on;
  // Checking a box clears the other two; unchecking it leaves them as they are.
  if (on) autoForget_ = semiLeeches_ = false;
}

void TLeechAlert::SetAutoForget(bool on) {
  autoForget_ = on;
  if (on) autoPostpone_ = semiLeeches_ = false;
}

void TLeechAlert::SetSemiLeeches(bool on) {
  semiLeeches_ = on;
  if (on) autoPostpone_ = autoForget_ = false;
}

namespace {
// Calling an empty std::function would throw, so a handler that was not set is simply skipped.
void Run(const std::function<void()>& f) {
  if (f) f();
}
}  // namespace

void TLeechAlert::ShowAnswer(const TLeechWindow& window) { Run(window.showAnswer); }

void TLeechAlert::Grade(const TLeechWindow& window, std::uint8_t grade) {
  if (window.grade) window.grade(grade);
}

void TLeechAlert::Continue(const TLeechWindow& window) {
  // Learning goes on only if a held grade was really committed; otherwise the button has no
  // effect.
  if (window.commitPendingRepetition && window.commitPendingRepetition()) Run(window.startLearning);
}

void TLeechAlert::Postpone(const TLeechWindow& window) { Run(window.postpone); }
void TLeechAlert::Forget(const TLeechWindow& window) { Run(window.forget); }
void TLeechAlert::Dismiss(const TLeechWindow& window) { Run(window.dismiss); }
void TLeechAlert::Delete(const TLeechWindow& window) { Run(window.deleteElement); }
void TLeechAlert::Edit(const TLeechWindow& window) { Run(window.edit); }

void TLeechAlert::Reschedule(const TLeechWindow& window) {
  Run(window.reschedule);
  Run(window.startLearning);
}

void TLeechAlert::Parameters(const TLeechWindow& window) { Run(window.editParameters); }

bool TLeechAlert::ChooseInterval() {
  // The picker works on a copy, so the shared interval stays as it was when the choice is not
  // accepted.
  std::int32_t days = LeechManagerState().postponeInterval;
  if (!GetInterval(days, 8, 300)) return false;
  LeechManagerState().postponeInterval = days;
  return true;
}

void TLeechAlert::Close(TDialogPosition position) {
  LeechManagerState().position = position;
  const TCollectionOptions& options = CollectionOptions();
  // Starts from the stored mode, which therefore stays when neither automatic box is checked.
  std::uint8_t mode = options.leechMode;
  if (autoPostpone_)
    mode = 3;
  else if (autoForget_)
    mode = 2;
  // A changed choice reaches collection.ini as the dialog closes.
  if (mode != options.leechMode || semiLeeches_ != options.huntSemiLeeches)
    StoreLeechOptions(db_, mode, semiLeeches_);
}

}  // namespace qv
