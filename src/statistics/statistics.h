// What the statistics window does, without the window: it fills its rows after every
// change of collection data (UpdateStatistics) and every second (UpdateTimeStatistics:
// Date, Alarm and Time), counts for the status bar, and takes the values the user may
// type into a few rows. The window (forms/stats_form.h) shows the table and tells this
// object how it stands (shown, the Alarm row being typed into); the rest of the program
// answers through TStatisticsServices.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "statistics/statistics_rows.h"

namespace qv {

class TDatabase;

// The status bar's counts: memorized "/" memorized + pending, and the outstanding count
// "(" ... ")/" the day's maximum ("0" with no maximum); `fitFont` asks the status bar to
// fit its font to the outstanding text.
struct TStatusBarCounts {
  std::string memorized;
  std::string outstanding;
  bool fitFont = false;
};

// What the statistics ask of the other windows. An empty function does the least: no list
// learning, the program-wide learning mode, the alarm of the program settings, nothing
// shown or armed.
struct TStatisticsServices {
  // The element window's learning mode and its prepared list (learning modes 6 and 7).
  std::function<std::uint8_t()> learningMode;
  std::function<TListLearningState()> listLearning;
  // The main window's alarm: the moment it rings (0: none), arming it in so many minutes,
  // and switching it off.
  std::function<TDateTime()> alarmTime;
  std::function<void(double minutes)> armAlarm;
  std::function<void()> postAlarmReset;
  // The element window comes to the front.
  std::function<void()> bringElementWindowToFront;
  // The status bar window shows the counts.
  std::function<void(const TStatusBarCounts&)> showStatusBar;
  // The statistics window's own state: shown; the user may be typing into the Alarm row
  // (the window is active with its grid focused, or the Alarm row is the current row).
  std::function<bool()> visible;
  std::function<bool()> alarmRowInUse;
};

class TStatistics {
 public:
  TStatistics() = default;

  // The program's collection object (not owned; nullptr: none). Nothing is shown while
  // it holds no open collection.
  void SetDatabase(TDatabase* db) { db_ = db; }
  TDatabase* Database() const { return db_; }
  bool CollectionOpen() const;

  TStatisticsTable& Table() { return table_; }
  const TStatisticsTable& Table() const { return table_; }
  TStatisticsServices& Services() { return services_; }

  // Recomputes every row (no effect without an open collection): the status bar, the time
  // rows and every other row.
  void UpdateStatistics();
  // Fills Date, Alarm and Time when the window is shown or `force` is set.
  void UpdateTimeStatistics(bool force);
  void UpdateStatusBar();
  std::string SubsetLearningText();

  // Enter on the row (0-based): the rows Measured FI, Average FI, Total time, Rep count and
  // Alarm take the typed value; any other row is refused with a message. Then every row is
  // recomputed and the element window comes to the front. The row that becomes current
  // (-1: the current row stays).
  int EnterOnRow(int row);
  // Alt with any key: only the element window comes to the front.
  void AltKey();
  // The value typed into the row's cell ("," ignored, a full stop for decimals), else the
  // stored value; clamped to min..max, written back into the cell with 3 decimals.
  double EditStatisticsValue(int row, double value, double min, double max);

  std::string RowHint(int row) const;

 private:
  std::uint8_t LearningModeNow() const;
  TListLearningState ListLearningNow() const;
  TDateTime AlarmTimeNow() const;
  void FillTimeRows();
  void BringElementWindowToFront();

  TDatabase* db_ = nullptr;
  TStatisticsTable table_;
  TStatisticsServices services_;
};

}  // namespace qv
