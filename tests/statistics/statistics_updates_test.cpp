// The statistics window's work without the window: refreshing with and without a
// collection, the time rows and their clock warnings, the Alarm row, the status bar's
// counts, and the values typed into the editable rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/binary_records.h"
#include "foundation/real48.h"
#include "statistics/statistics.h"
#include "statistics/statistics_fixture.h"
#include "support/temp_home.h"

namespace qv {
namespace {

class StatisticsUpdatesTest : public test::StatisticsCollection {
 protected:
  void SetUp() override {
    test::StatisticsCollection::SetUp();
    stats.SetDatabase(&db);
    TStatisticsServices& s = stats.Services();
    s.visible = [this] { return visible; };
    s.alarmRowInUse = [this] { return alarmInUse; };
    s.alarmTime = [this] { return alarm; };
    s.armAlarm = [this](double minutes) { calls.push_back("arm " + FixedText(minutes, 3)); };
    s.postAlarmReset = [this] { calls.push_back("reset alarm"); };
    s.bringElementWindowToFront = [this] { calls.push_back("element window"); };
    s.showStatusBar = [this](const TStatusBarCounts& c) { bar = c; };
  }
  int Row(const char* name) { return stats.Table().Find(name); }
  std::string Value(const char* name) { return stats.Table().ValueOf(name); }
  // The user types into the row's cell and presses Enter.
  int TypeAndEnter(const char* name, const std::string& typed) {
    stats.Table().SetValue(name, typed);
    return stats.EnterOnRow(Row(name));
  }
  DataRecord HeaderOnDisk() {
    DataRecord header{};
    EXPECT_TRUE(ReadRecord(test::ReadBytes(home.File("study.Kno")), 0, header));
    return header;
  }

  TStatistics stats;
  bool visible = true;
  bool alarmInUse = false;
  TDateTime alarm = 0;
  std::vector<std::string> calls;
  TStatusBarCounts bar;
};

TEST_F(StatisticsUpdatesTest, NothingIsShownWithoutAnOpenCollection) {
  TStatistics none;
  none.UpdateStatistics();
  none.UpdateTimeStatistics(true);
  for (int row = 0; row < none.Table().RowCount(); ++row) EXPECT_EQ(none.Table().Value(row), "");

  stats.UpdateStatistics();
  const std::string total = Value("Total");
  ASSERT_EQ(total, "1 el.");
  db.CloseCollection();
  AddItem();  // ignored: no collection
  stats.UpdateStatistics();
  // The grid keeps its last values between collections.
  EXPECT_EQ(Value("Total"), total);
  EXPECT_EQ(boxes.shown.size(), 0u) << boxes.LastText();
}

TEST_F(StatisticsUpdatesTest, UpdateFillsEveryRowAndTheStatusBar) {
  GoToDay(1);
  const std::int32_t a = AddItem();
  AddItem();
  Grade(a, 3);  // memorized, and into the final drill
  stats.UpdateStatistics();
  for (int row = 0; row < stats.Table().RowCount(); ++row)
    EXPECT_FALSE(stats.Table().Value(row).empty()) << stats.Table().Name(row);
  EXPECT_EQ(Value("Date"), "15.03.2024 (Fri)");
  EXPECT_EQ(Value("Alarm"), "-");
  EXPECT_EQ(bar.memorized, "1/2");
  EXPECT_EQ(bar.outstanding, "(0+0+1)/1");
  EXPECT_TRUE(bar.fitFont);
  EXPECT_EQ(CollectionOptions().maxOutstanding, 1);
  // The drill done: the day's maximum stays.
  db.CutDrills();
  stats.UpdateStatusBar();
  EXPECT_EQ(bar.outstanding, "(0+0)/1");
  CollectionOptions().maxOutstanding = 0;
  stats.UpdateStatusBar();
  EXPECT_EQ(bar.outstanding, "0");
  EXPECT_FALSE(bar.fitFont);
}

TEST_F(StatisticsUpdatesTest, StatusBarCountsThePreviewedNewElement) {
  GoToDay(1);
  const std::int32_t a = AddItem();
  PreviewGrade(a, 2);
  stats.UpdateStatusBar();
  EXPECT_EQ(bar.memorized, "1/1");
  // The drill will hold the new item; the new element is not part of the day's maximum.
  EXPECT_EQ(bar.outstanding, "(0+0+1)/1");
  EXPECT_EQ(CollectionOptions().maxOutstanding, 0);
  CommitPreview(a);
  stats.UpdateStatusBar();
  EXPECT_EQ(bar.outstanding, "(0+0+1)/1");
  EXPECT_EQ(CollectionOptions().maxOutstanding, 1);
}

// ---- Time rows ---------------------------------------------------------------------------------------

TEST_F(StatisticsUpdatesTest, TickFillsTimeRowsOnlyWhileShown) {
  CollectionOptions().useStart = clock.now;
  CollectionOptions().time = 1.0 / 24;       // an hour earlier today
  CollectionOptions().repTime = 90.0 / 86400;  // a minute and a half of answers
  clock.now += 10.0 / 1440;                  // ten minutes into the session
  visible = false;
  stats.UpdateTimeStatistics(false);
  EXPECT_EQ(Value("Time"), "");
  visible = true;
  stats.UpdateTimeStatistics(false);
  EXPECT_EQ(Value("Time"), "1m 30sec (1h 10m 0s)");
  EXPECT_EQ(Value("Date"), "15.03.2024 (Fri)");
  // Forced, a hidden window is filled too; other rows are left alone.
  visible = false;
  clock.now += 1.0 / 1440;
  stats.UpdateTimeStatistics(true);
  EXPECT_EQ(Value("Time"), "1m 30sec (1h 11m 0s)");
  EXPECT_EQ(Value("Total"), "");
}

TEST_F(StatisticsUpdatesTest, NightBeforeTheDayStartHour) {
  Settings().midnightShift = 4;
  clock.now = test::kDayOne + 1 - 8.0 / 24;  // 16 March, 02:00
  db.ClearTodayCache();
  stats.UpdateTimeStatistics(true);
  EXPECT_EQ(Value("Date"), "Night 15.03.2024 (Fri)");
  Settings().midnightShift = 0;
}

TEST_F(StatisticsUpdatesTest, ClockWarnings) {
  TCollectionOptions& o = CollectionOptions();
  // The clock goes back: one warning, the session starts again.
  o.useStart = clock.now;
  clock.now -= 1.0 / 24;
  stats.UpdateTimeStatistics(true);
  stats.UpdateTimeStatistics(true);
  EXPECT_EQ(boxes.Count("MsgDialogInformation"), 1);
  EXPECT_EQ(boxes.LastText(), "Warning! Date has been changed back!");
  EXPECT_EQ(o.useStart, clock.now);

  // A session longer than two and a half days.
  boxes.shown.clear();
  clock.now += 2.75;
  stats.UpdateTimeStatistics(true);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.LastText(), "Warning! Check your date setting!\r\nThis session is reported as lasting 2d 18h 0m 0s");
  EXPECT_EQ(o.useStart, clock.now);
  EXPECT_EQ(Value("Time"), "0 sec. (0 sec.)");
  // A session of just under two and a half days is no warning.
  clock.now += 2.49;
  stats.UpdateTimeStatistics(true);
  EXPECT_EQ(boxes.shown.size(), 1u);
}

TEST_F(StatisticsUpdatesTest, AlarmRow) {
  const TDateTime noon = EncodeDate(2024, 3, 15) + 0.5;
  alarm = noon;
  stats.UpdateTimeStatistics(true);
  EXPECT_EQ(Value("Alarm"), "02:00:00 (12:00:00)");
  // While the user may be typing there the tick leaves the row alone.
  alarmInUse = true;
  clock.now += 1.0 / 24;
  stats.UpdateTimeStatistics(true);
  EXPECT_EQ(Value("Alarm"), "02:00:00 (12:00:00)");
  alarmInUse = false;
  stats.UpdateTimeStatistics(true);
  EXPECT_EQ(Value("Alarm"), "01:00:00 (12:00:00)");
  // A passed alarm has no time left.
  clock.now = noon + 1.0 / 1440;
  stats.UpdateTimeStatistics(true);
  EXPECT_EQ(Value("Alarm"), "00:00:00 (12:00:00)");
  alarm = 0;
  stats.UpdateTimeStatistics(true);
  EXPECT_EQ(Value("Alarm"), "-");
}

// ---- Typed values ----------------------------------------------------------------------------------------

TEST_F(StatisticsUpdatesTest, EditableRowsStoreTheTypedValueClamped) {
  stats.UpdateStatistics();
  struct TCase {
    const char* row;
    const char* typed;
    double stored;
    const char* shown;
  };
  const TCase cases[] = {
      {"Average FI", "12.6", 13, "(13%)"},
      {"Average FI", "50", 20, "(20%)"},
      {"Average FI", "1", 3, "(3%)"},
      {"Average FI", "twelve", 3, "(3%)"},  // not a number: the stored value stays
      {"Rep count", "1,234,567", 1234567, "1,234,567"},
      {"Rep count", "-5", 0, "0"},
      {"Rep count", "2e7", 10000000, "10,000,000"},
      {"Total time", "0.5", 0.5, "12h 0m 0s"},
      {"Total time", "1000", 365, "365d 0 sec."},
      {"Total time", "", 365, "365d 0 sec."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.row) + " <- " + c.typed);
    calls.clear();
    EXPECT_EQ(TypeAndEnter(c.row, c.typed), -1);
    const DataRecord& h = db.Header();
    const double stored = std::string(c.row) == "Average FI" ? h.DefaultForgettingIndex
                          : std::string(c.row) == "Rep count" ? h.RepetitionsEstimate
                                                               : h.TimeEstimate;
    EXPECT_DOUBLE_EQ(stored, c.stored);
    EXPECT_NE(Value(c.row).find(c.shown), std::string::npos) << Value(c.row);
    EXPECT_EQ(calls, std::vector<std::string>{"element window"});
  }
  // The header on disk has the last values.
  EXPECT_EQ(HeaderOnDisk().DefaultForgettingIndex, 3);
  EXPECT_EQ(HeaderOnDisk().RepetitionsEstimate, 10000000);
  EXPECT_DOUBLE_EQ(HeaderOnDisk().TimeEstimate, 365);
  EXPECT_EQ(boxes.shown.size(), 0u) << boxes.LastText();
}

TEST_F(StatisticsUpdatesTest, MeasuredForgettingIndexIsClampedAndShownAgain) {
  stats.UpdateStatistics();
  const std::string before = Value("Measured FI");
  const DataRecord header = db.Header();
  EXPECT_EQ(stats.EditStatisticsValue(Row("Measured FI"), 4, 0, 100), 4);
  stats.Table().SetValue("Measured FI", "250");
  EXPECT_EQ(stats.EditStatisticsValue(Row("Measured FI"), 4, 0, 100), 100);
  EXPECT_EQ(Value("Measured FI"), "100.000");
  TypeAndEnter("Measured FI", "42");
  EXPECT_EQ(Value("Measured FI"), before);
  EXPECT_EQ(Real48ToDouble(db.Header().MeasuredForgettingIndex), Real48ToDouble(header.MeasuredForgettingIndex));
  EXPECT_EQ(boxes.shown.size(), 0u);
}

TEST_F(StatisticsUpdatesTest, OtherRowsCannotBeModified) {
  stats.UpdateStatistics();
  for (const char* row : {"Total", "Pending", "Date", "Subset"}) {
    SCOPED_TRACE(row);
    calls.clear();
    TypeAndEnter(row, "7");
    EXPECT_EQ(boxes.LastText(), std::string(row) + " entry cannot be modified");
    EXPECT_EQ(calls, std::vector<std::string>{"element window"});
  }
  // The typed text does not stay: the rows are recomputed.
  EXPECT_EQ(Value("Total"), "1 el.");
}

TEST_F(StatisticsUpdatesTest, AlarmTypedInMinutes) {
  const int alarmRow = Row("Alarm");
  EXPECT_EQ(TypeAndEnter("Alarm", "30"), 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"arm 30.000", "element window"}));
  calls.clear();
  EXPECT_EQ(TypeAndEnter("Alarm", "5000"), 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"arm 1440.000", "element window"}));
  calls.clear();
  TypeAndEnter("Alarm", "0");
  EXPECT_EQ(calls, (std::vector<std::string>{"reset alarm", "element window"}));
  // Nothing typed and no alarm set: the minutes left are below 0, so the alarm is reset.
  calls.clear();
  TypeAndEnter("Alarm", "-");
  EXPECT_EQ(calls, (std::vector<std::string>{"reset alarm", "element window"}));
  // A set alarm kept: what is left of it is armed again.
  calls.clear();
  alarm = clock.now + 20.0 / 1440;
  TypeAndEnter("Alarm", "");
  EXPECT_EQ(calls, (std::vector<std::string>{"arm 20.000", "element window"}));
  EXPECT_EQ(stats.Table().Name(alarmRow), "Alarm");
  EXPECT_EQ(boxes.shown.size(), 0u);
}

TEST_F(StatisticsUpdatesTest, AltKeyOnlyBringsTheElementWindowToFront) {
  stats.AltKey();
  EXPECT_EQ(calls, std::vector<std::string>{"element window"});
  EXPECT_EQ(Value("Total"), "");
}

}  // namespace
}  // namespace qv
