/*
 * Keeps the statistics table and the status bar counts in step with the open collection and takes
 * typed values back into its header. A full refresh does the status bar first, then the time rows,
 * then fills the other rows from one snapshot of the collection. Callbacks in services_ reach the
 * other windows, and each is tested before it is called, so the object also works with none set.
 * Refreshing is not purely reading: the session start and the largest outstanding count in
 * CollectionOptions() may be corrected on the way.
 */
#include "statistics/statistics.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "collection/collection_options.h"
#include "collection/database.h"
#include "collection/learning_queues.h"
#include "foundation/dates.h"
#include "foundation/queue.h"
#include "foundation/real48.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "foundation/settings.h"
#include "foundation/store_journal.h"

namespace qv {

namespace {

// A session said to last longer than this was cut short by a change of the clock.
constexpr double kLongestSession = 2.5;  // days

}  // namespace

bool TStatistics::CollectionOpen() const { return db_ != nullptr && db_->CollectionOpen(); }

std::uint8_t TStatistics::LearningModeNow() const {
  return services_.learningMode ? services_.learningMode() : LearningMode();
}

TListLearningState TStatistics::ListLearningNow() const {
  return services_.listLearning ? services_.listLearning() : TListLearningState{};
}

TDateTime TStatistics::AlarmTimeNow() const { return services_.alarmTime ? services_.alarmTime() : Settings().alarmTime; }

void TStatistics::BringElementWindowToFront() {
  if (services_.bringElementWindowToFront) services_.bringElementWindowToFront();
}

// ---- Refreshing ----------------------------------------------------------------------------------------

void TStatistics::UpdateStatistics() {
  if (!CollectionOpen()) return;
  try {
    // The status bar and time updates catch standard exceptions themselves, so such a failure in
    // one of them does not keep the rows below from being filled.
    UpdateStatusBar();
    UpdateTimeStatistics(true);
    FillStatisticsRows(table_, ReadStatisticsSnapshot(*db_, LearningModeNow(), ListLearningNow()));
  } catch (const std::exception& e) {
    ReportException("Error displaying process statistics", &e);
  }
}

void TStatistics::UpdateTimeStatistics(bool force) {
  const bool visible = services_.visible && services_.visible();
  // Without force, a hidden window costs no work beyond this test.
  if (!visible && !force) return;
  if (!CollectionOpen()) return;
  try {
    FillTimeRows();
  } catch (const std::exception& e) {
    ReportException("Error updating time statistics", &e);
  }
}

void TStatistics::FillTimeRows() {
  std::string today;
  db_->GetTodayText(today);
  table_.SetValue(kDateRow, today);

  // While the user may be typing into the Alarm row it is left alone, otherwise the refresh would
  // overwrite the half-typed number.
  const bool alarmInUse = services_.alarmRowInUse && services_.alarmRowInUse();
  if (!alarmInUse) {
    const TDateTime alarm = AlarmTimeNow();
    if (alarm == 0) {
      table_.SetValue(kAlarmRow, "-");
    } else {
      // A passed alarm shows no time left rather than a time of a day before.
      const TDateTime left = std::max(0.0, alarm - Now());
      // The time left comes first, the moment of ringing second: at 13:00:00 an alarm for 13:30:00
      // reads "00:30:00 (13:30:00)".
      table_.SetValue(kAlarmRow, FormatDateTime("hh:nn:ss", left) + " (" + FormatDateTime("hh:nn:ss", alarm) + ")");
    }
  }

  TCollectionOptions& o = CollectionOptions();
  TDateTime now = Now();
  // A start later than now would make the session length negative. Moving the start to now also
  // keeps the warning from coming back at the next refresh.
  if (now < o.useStart) {
    o.useStart = now;
    ReportWarning("Warning! Date has been changed back!");
  }
  now = Now();
  if (now - o.useStart > kLongestSession) {
    // The length is saved before the start is moved, because the message needs it. A start 3 days
    // back exceeds 2.5, is reported as 3 days, and the session then counts from now.
    const double lasted = now - o.useStart;
    o.useStart = now;
    ReportWarning("Warning! Check your date setting!\r\nThis session is reported as lasting " +
                  FormatRepetitionTime(lasted));
  }
  // The second figure adds o.time to the running session: 0.25 day since the start with 0.5 in
  // o.time shows 0.75 day.
  table_.SetValue(kTimeRow, FormatRepetitionTime(o.repTime) + " (" +
                                FormatRepetitionTime(Now() - o.useStart + o.time) + ")");
}

void TStatistics::UpdateStatusBar() {
  if (!CollectionOpen()) return;
  try {
    const TStatisticsAdjustments a = ReadStatisticsAdjustments(*db_);
    const DataRecord& h = db_->Header();
    const TQueue* pending = db_->PendingQueue();
    const TQueue* drill = db_->DrillQueue();
    const std::int32_t memorized = h.Memorized + a.memorized;
    const std::int32_t waiting = (pending ? pending->Count() : 0) + a.pending;
    TStatusBarCounts counts;
    // Both parts include the adjustments. With 100 memorized, 50 pending and adjustments of +1 and
    // -1 the text is "101/150".
    counts.memorized = std::to_string(memorized) + "/" + std::to_string(memorized + waiting);

    // This is a reference, so raising the maximum below changes the collection options themselves.
    int& maxOutstanding = CollectionOptions().maxOutstanding;
    const std::int32_t outstanding = db_->GetOutstandingCount(true) + (drill ? drill->Count() : 0) + a.drill;
    // The maximum is stored without a.newElements, which is added again on display. With 40
    // stored, 2 new and 45 outstanding, 45 > 42 stores 43, and the maximum shown is 43 + 2 = 45.
    if (outstanding > maxOutstanding + a.newElements) maxOutstanding = outstanding - a.newElements;
    const std::int32_t most = maxOutstanding + a.newElements;
    if (most == 0) {
      counts.outstanding = "0";
    } else {
      counts.outstanding = "(" + OutstandingCountText(*db_) + ")/" + std::to_string(most);
      counts.fitFont = true;
    }
    if (services_.showStatusBar) services_.showStatusBar(counts);
  } catch (const std::exception& e) {
    ReportException("Error updating status bar", &e);
  }
}

std::string TStatistics::SubsetLearningText() {
  if (!CollectionOpen()) return "-";
  // The qualifier is needed because this method hides the free function of the same name.
  return qv::SubsetLearningText(*db_, LearningModeNow(), ListLearningNow());
}

// ---- Typing into the rows ------------------------------------------------------------------------------

double TStatistics::EditStatisticsValue(int row, double value, double min, double max) {
  // The cell may hold "1,234.5", read as 1234.5 once the commas are gone. Text that is not a
  // number leaves the stored value in force. NaN has to be refused before the limits, since it
  // would pass both comparisons.
  std::string text = table_.Value(row);
  text.erase(std::remove(text.begin(), text.end(), ','), text.end());
  double typed = 0;
  if (!text.empty() && ReadReal(text, typed) == 0 && std::isfinite(typed)) value = typed;
  if (value < min) value = min;
  if (value > max) value = max;
  table_.SetValueAt(row, FixedText(value, 3));
  return value;
}

int TStatistics::EnterOnRow(int row) {
  // The object lives until the method returns, so its lifetime spans the header write as well as
  // the refresh.
  TStoreOperation operation;
  int current = -1;
  const std::string name = table_.Name(row);
  const bool open = CollectionOpen();
  if (name == "Measured FI") {
    // The typed value is taken and clamped, but the measured forgetting index is the
    // collection's own measurement: the row shows it again at once.
    const double measured = open ? Real48ToDouble(db_->Header().MeasuredForgettingIndex) : 0;
    EditStatisticsValue(row, measured, 0, 100);
  } else if (name == "Average FI") {
    const double value = EditStatisticsValue(row, open ? db_->Header().DefaultForgettingIndex : 0, 3, 20);
    if (open) {
      // The limits 3 to 20 make the rounded value fit the byte. A tie goes to the even number, so
      // 12.5 is stored as 12.
      db_->Header().DefaultForgettingIndex = static_cast<std::uint8_t>(RoundHalfEven(value));
      db_->WriteDataRecord(false);
    }
  } else if (name == "Total time") {
    // The value is in days, so the limits allow at most 365 days of repetition time.
    const double value = EditStatisticsValue(row, open ? db_->Header().TimeEstimate : 0, 0, 365);
    if (open) {
      db_->Header().TimeEstimate = value;
      db_->WriteDataRecord(false);
    }
  } else if (name == "Rep count") {
    const double value = EditStatisticsValue(row, open ? db_->Header().RepetitionsEstimate : 0, 0, 10000000);
    if (open) {
      db_->Header().RepetitionsEstimate = static_cast<std::int32_t>(RoundHalfEven(value));
      db_->WriteDataRecord(false);
    }
  } else if (name == kAlarmRow) {
    // The difference in days becomes minutes: half an hour is 1/48 day, or 30. If no number can be
    // read from the cell, a passed or unset alarm gives a negative value, which is raised to 0 and
    // leads to the reset.
    const double minutes = EditStatisticsValue(row, (AlarmTimeNow() - Now()) * 24 * 60, 0, 1440);
    if (minutes == 0) {
      if (services_.postAlarmReset) services_.postAlarmReset();
    } else if (services_.armAlarm) {
      services_.armAlarm(minutes);
    }
    UpdateTimeStatistics(true);
    current = 1;
  } else {
    ReportWarning(name + " entry cannot be modified");
  }
  // With a collection open, this replaces the plain three-decimal text left in the cell by the
  // row's own format and restores the text of a refused row.
  UpdateStatistics();
  BringElementWindowToFront();
  return current;
}

void TStatistics::AltKey() { BringElementWindowToFront(); }

std::string TStatistics::RowHint(int row) const { return StatisticsRowHint(table_.Name(row), table_.Value(row)); }

}  // namespace qv
