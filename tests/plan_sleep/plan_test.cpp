// The daily plan: its schedule computed from fixed and free rows, its plan files, typed
// times and the row commands.
#include "plan_sleep/plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/access_mode.h"
#include "foundation/clock.h"
#include "foundation/dates.h"
#include "foundation/message_boxes.h"
#include "foundation/random_source.h"
#include "plan_sleep/plan_file_fixture.h"
#include "support/fixed_sources.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"

namespace qv {
namespace {

// Puts small plans through loading, scheduling, commands and writing while everything variable is
// pinned: the clock stands at a Friday 10:00, the random source gives 0, and files go to a
// temporary home. Load makes a plan from rows of text; a test then changes a cell, or sets
// currentRow and runs a command, and reads the recomputed columns back. Starts and the day's
// length are in hours, row lengths in minutes, and rows count from 1. Answers and inputs for
// message boxes must be queued before the command that asks for them.
class PlanTest : public ::testing::Test {
 public:
  void SetUp() override {
    previousClock_ = InstallClock(&clock);
    previousRandom_ = InstallRandomSource(&random);
    SetAccessMode(amFull);
  }
  // The test framework calls this before the fixture's members are destroyed, so the installed
  // pointers let go of clock and random while both still exist.
  void TearDown() override {
    InstallRandomSource(previousRandom_);
    InstallClock(previousClock_);
  }
  // A plan loaded from the lines of a plan file.
  TPlan Load(const std::string& hours, const std::vector<std::string>& rows) {
    return test::LoadPlanRows(home.File("plan.txt"), hours, rows);
  }
  // Running to lastActivityRow means that a comparison with an expected list also checks the
  // number of rows. An empty plan still has row 1 and yields one text.
  std::vector<std::string> Column(const TPlan& plan, int column) {
    std::vector<std::string> texts;
    for (int r = 1; r <= plan.lastActivityRow; ++r) texts.push_back(plan.Text(column, r));
    return texts;
  }

  // A point in time is a number of days with the time as its fraction, so a test moves on half an
  // hour by adding 30.0/1440.
  test::TTestClock clock{EncodeDate(2026, 12, 11) + EncodeTime(10, 0, 0, 0)};  // a Friday
  test::TZeroRandom random;
  test::TRecordingBoxes boxes;
  test::TTempHome home;

 private:
  TClock* previousClock_ = nullptr;
  TRandomSource* previousRandom_ = nullptr;
};

using Strings = std::vector<std::string>;

// The factor multiplies the requested lengths. With 3 flexible, 1 rigid and 16 available it is (16
// - 1) / 3 = 5. When the rigid lengths exceed the time, or nothing is flexible, it is the time
// over the whole sum: 2 / (1 + 3) = 0.5 and 8 / 2 = 4. A sum of 0 gives no ratio, so the mode must
// be looked at before the factor is used.
TEST(FitLengths, ChoosesHowRequestedLengthsFillTheTime) {
  struct Case {
    double flexible, rigid, available;
    TFitMode mode;
    double factor;
  } cases[] = {
      {3, 1, 16, fmStretchFlexible, 5},     // rigid rows keep their length, flexible ones share the rest
      {3, 1, 2, fmStretchFlexible, 1.0 / 3},  // flexible rows shrink as well
      {1, 3, 2, fmScaleAll, 0.5},           // rigid rows alone are longer than the time: all shrink alike
      {0, 2, 8, fmScaleAll, 4},             // only rigid rows: they are stretched
      {0, 0, 5, fmSplitEqually, 0},         // nothing requested: the time is split equally
  };
  for (const Case& c : cases) {
    const TFit fit = FitLengths(c.flexible, c.rigid, c.available);
    EXPECT_EQ(fit.mode, c.mode) << c.flexible << " " << c.rigid << " " << c.available;
    EXPECT_DOUBLE_EQ(fit.factor, c.factor) << c.flexible << " " << c.rigid << " " << c.available;
  }
}

// Actual lengths are fitted separately between fixed starts, optimal lengths over the whole day as
// if only the first start were fixed. In the two-segment case 120 minutes for 90 requested give 40
// and 80, and the 840 minutes from 09:00 to 23:00 give 280 and 560. The optimum uses 960 / 180
// throughout, hence 160 and 320.
TEST_F(PlanTest, TheScheduleOfATableOfPlans) {
  struct Case {
    const char* what;
    std::string hours;
    Strings rows;
    Strings start, actLen, optLen;
  } cases[] = {
      {"a rigid row and two flexible rows in 16 hours",
       "16",
       {"60 08:00 Gym \x01R,", "120 - Reading", "60 - Lunch"},
       {"08:00", "09:00", "19:00"},
       {"60", "600", "300"},
       {"60", "600", "300"}},
      {"a fixed row splits the day into two segments",
       "16",
       {"30 07:00 Breakfast", "60 - Mail", "30 09:00 Work", "60 - Walk"},
       {"07:00", "07:40", "09:00", "13:40"},
       {"40", "80", "280", "560"},
       {"160", "320", "160", "320"}},
      {"a skipped row gets no time and starts where the next row starts",
       "16",
       {"60 08:00 Write", "30 - #Skipped: Nap", "60 10:00 Read"},
       {"08:00", "10:00", "10:00"},
       {"120", "0", "840"},
       {"480", "0", "480"}},
      {"rigid rows longer than the day shrink with the others",
       "2",
       {"60 08:00 Gym \x01R,", "120 - Swim \x01R,", "60 - Rest"},
       {"08:00", "08:30", "09:30"},
       {"30", "60", "30"},
       {"30", "60", "30"}},
      {"a fixed time past the end of the day lengthens it",
       "10",
       {"60 08:00 Work", "60 - Walk", "30 23:30 Sleep"},
       {"08:00", "15:45", "23:30"},
       {"465", "465", "0"},
       {"372", "372", "186"}},
      {"a fixed row after midnight belongs to the next day",
       "16",
       {"60 22:00 Read", "60 - Think", "30 06:00 Wake"},
       {"22:00", "02:00", "06:00"},
       {"240", "240", "480"},
       {"384", "384", "192"}},
      {"all lengths 0: the time is split equally",
       "16",
       {"0 08:00 A", "0 - B", "0 - C", "0 09:00 D", "0 - E", "0 - F", "0 - G", "0 - H"},
       {"08:00", "08:20", "08:40", "09:00", "12:00", "15:00", "18:00", "21:00"},
       {"20", "20", "20", "180", "180", "180", "180", "180"},
       {"120", "120", "120", "120", "120", "120", "120", "120"}},
      {"an empty plan is one free day", "16", {}, {"00:00"}, {"960"}, {"960"}},
  };
  // A lengthened day is also the measure for the optimum: 08:00 to 23:30 is 930 minutes for 150
  // requested, so 60 becomes 372, where the ten hours of the file would give 240.
  for (const Case& c : cases) {
    TPlan plan = Load(c.hours, c.rows);
    EXPECT_EQ(Column(plan, pcStart), c.start) << c.what;
    EXPECT_EQ(Column(plan, pcActLen), c.actLen) << c.what;
    EXPECT_EQ(Column(plan, pcOptLen), c.optLen) << c.what;
    // Loading computes the whole schedule, yet a plan just opened must not count as changed.
    EXPECT_FALSE(plan.Modified()) << c.what;
    for (int r = 1; r <= plan.lastActivityRow; ++r) {
      // The margin limits of 2 and 10 leave out skipped rows but do hold for a row with an actual
      // length of 0, such as Sleep at 23:30.
      if (plan.IsSkipped(r)) continue;
      EXPECT_GE(plan.GetCellValue(pcMarg, r), 2) << c.what;
      EXPECT_LE(plan.GetCellValue(pcMarg, r), 10) << c.what;
    }
  }
}

// A fixed time earlier than the one above it belongs to the next day and is stored past 24, so
// 00:30 after 23:00 is 24.5 and only the text wraps. Lengths then remain plain differences: 02:00
// after 20:00 is 26 - 20 = 6 hours, which replaces the one hour given.
TEST_F(PlanTest, PastMidnightTimesKeepTheirHoursAndTheDayGrows) {
  TPlan plan = Load("16", {"60 23:00 Late", "30 00:30 Later"});
  EXPECT_DOUBLE_EQ(plan.GetCellValue(pcStart, 2), 24.5);
  EXPECT_EQ(plan.Text(pcStart, 2), "00:30");
  plan = Load("1", {"60 20:00 Evening", "30 02:00 Night"});
  EXPECT_DOUBLE_EQ(plan.dayLength, 6);
}

TEST_F(PlanTest, DelayAndPercentTexts) {
  // Row 1 takes the hour before the fixed row 2 though it asked for nothing; the optimum
  // gives the whole day to row 2.
  TPlan plan = Load("16", {"0 08:00 Unplanned", "60 09:00 Work"});
  EXPECT_EQ(plan.Text(pcOptLen, 1), "0");
  EXPECT_EQ(plan.Text(pcActLen, 1), "60");
  // The actual 60 minutes are set against an optimum of 0, which has no finite percentage, so the
  // capped text appears.
  EXPECT_EQ(plan.Text(pcPercent, 1), ">999");
  EXPECT_EQ(plan.Text(pcDelay, 2), "60");  // 09:00 against the optimal 08:00
  // After a reset every row starts at its optimum.
  boxes.answers.push_back(idYes);
  plan.ResetStartTimes();
  for (int r = 1; r <= plan.lastActivityRow; ++r) EXPECT_EQ(plan.Text(pcDelay, r), "0") << r;
  EXPECT_EQ(plan.Text(pcPercent, 2), "100");

  TPlan fractions = Load("16", {"30 08:00 A", "30 - B"});
  struct Case {
    double startHours;
    const char* shown;
  } delays[] = {{8 + 0.4 / 60, "0"}, {8 - 3.24 / 60, "-3.2"}, {8 + 12.6 / 60, "13"}};
  // Setting scheduleStart back to 8 keeps the optimal start of row 1 at 08:00 while its actual
  // start moves, so the delay is just their difference. The text is rounded: 0.4 minutes show as
  // 0, -3.24 keeps one decimal, and 12.6 becomes 13.
  for (const Case& c : delays) {
    fractions.SetTimeCell(pcStart, 1, false, c.startHours);
    fractions.scheduleStart = 8;
    fractions.ComputeOptimalSchedule();
    EXPECT_EQ(fractions.Text(pcDelay, 1), c.shown) << c.startHours;
  }
}

TEST_F(PlanTest, TypedTimesAndLengths) {
  TPlan plan = Load("16", {"30 07:00 Breakfast", "60 - Work"});
  struct Case {
    const char* typed;
    double hours;
  } cases[] = {{"7:30", 7.5}, {"7", 7}, {"7.5", 7.5}, {"9:1x", 9 + 1.0 / 60}, {"soon", 7}, {"-3", 0}};
  // Leading digits count and the rest is dropped, so "9:1x" is 09:01. Text without a number gives
  // 7, the plan's start, and a negative time is held at 0. The negative case has to come last
  // because the check after the loop reads the text it leaves.
  for (const Case& c : cases) {
    plan.SetText(pcStart, 1, c.typed);
    EXPECT_DOUBLE_EQ(plan.ParseTimeCell(pcStart, 1), c.hours) << c.typed;
  }
  EXPECT_EQ(plan.Text(pcStart, 1), "00:00") << "a negative time is written back as 00:00";

  struct Number {
    const char* typed;
    double value;
    const char* text;
  } numbers[] = {{"-5", 5, "5"}, {"0", 0.1, "0"}, {"45 min", 45, "45"}};
  // Committing drops the sign and trailing words. A zero is stored as 0.1, so the length stays
  // above 0 although its text is "0".
  for (const Number& n : numbers) {
    plan.SetText(pcLength, 2, n.typed);
    plan.CommitCell(pcLength, 2);
    EXPECT_DOUBLE_EQ(plan.GetCellValue(pcLength, 2), n.value) << n.typed;
    EXPECT_EQ(plan.Text(pcLength, 2), n.text) << n.typed;
  }
  plan.SetText(pcLength, 2, "4x5");
  plan.CommitCell(pcLength, 2);
  EXPECT_EQ(boxes.LastText(), "Wrong value: 4x5");
  // The refused text leaves 60, not the 45 committed just before it.
  EXPECT_DOUBLE_EQ(plan.GetCellValue(pcLength, 2), 60);

  plan.LengthTextChanged("80");
  EXPECT_DOUBLE_EQ(plan.dayLength, 50);
}

// Three rows share 06:00 to 09:00, so row 2 starts at 07:00 and 06:30 in row 3 lies before it.
// Declining to compact makes it the next day's time, 6.5 + 24 = 30.5, past the day's end at 22:00,
// which brings a second question. Accepting keeps 6.5.
TEST_F(PlanTest, ATimeBeforeTheRowAboveAsksWhetherToCompact) {
  for (const int answer : {idNo, idYes}) {
    TPlan plan = Load("16", {"60 06:00 Wake", "60 - Work", "60 - Read", "30 09:00 End"});
    ASSERT_EQ(plan.Text(pcStart, 2), "07:00");
    plan.SetText(pcStart, 3, "06:30");
    boxes.answers.push_back(answer);
    boxes.answers.push_back(idYes);  // 30.5 hours lie past the end of the day: it grows
    plan.CommitCell(pcStart, 3);
    EXPECT_EQ(boxes.Texts()[0], "Compact preceding activities?");
    EXPECT_TRUE(plan.IsFixed(3));
    EXPECT_DOUBLE_EQ(plan.GetCellValue(pcStart, 3), answer == idNo ? 30.5 : 6.5) << answer;
  }
}

TEST_F(PlanTest, PlanFilesRoundTrip) {
  TPlan plan = Load("15.5", {"30 07:00 Breakfast", "45 - Reading\xA9novels", "60 - Gym \x01R,"});
  EXPECT_EQ(plan.lengthText, "15.5");
  EXPECT_TRUE(plan.IsRigid(3));
  EXPECT_EQ(plan.FormatPlanRow(1), "30 07:00 Breakfast");
  EXPECT_EQ(plan.FormatPlanRow(2), "45 - Reading\xA9novels");
  EXPECT_EQ(plan.FormatPlanRow(3), "60 - Gym \x01R,");
  plan.currentRow = 2;
  // The \xA9 byte is a line break within an activity: editing shows it as \r\n, while the file
  // keeps the byte and so the row stays on one line.
  EXPECT_EQ(plan.ActivityTextForEditing(), "Reading\r\nnovels");

  // Empty rows in the middle are written without a key and close up when read again.
  plan.SetText(pcActivity, 2, "  ");
  const std::string path = home.File("again.txt");
  // Keys carry the row's position, so the blank row 2 leaves a gap and Gym is still written as
  // Activity3. Reading closes the gap and makes it row 2.
  ASSERT_TRUE(plan.WritePlanFile(path, false));
  const std::string written = test::ReadBytes(path);
  EXPECT_NE(written.find("Activity3=60 - Gym \x01R,"), std::string::npos) << written;
  EXPECT_EQ(written.find("Activity2="), std::string::npos) << written;
  TPlan again;
  again.LoadPlan(path);
  EXPECT_EQ(again.lastActivityRow, 2);
  EXPECT_EQ(again.Text(pcActivity, 2), "Gym");

  // Unparsable tokens and a missing file.
  TPlan odd = Load("x", {"ten 07:00 A", "20 xx:15 B"});
  EXPECT_DOUBLE_EQ(odd.GetCellValue(pcLength, 1), 10);
  EXPECT_DOUBLE_EQ(odd.GetCellValue(pcStart, 2), 7) << "hours that do not parse give the day's start";
  // Times and lengths far out of range do not make the day endless.
  TPlan huge = Load("1e300", {"10 1e300 Endless", "5 7:99999999999 Later", "1e300 - Long"});
  // A start is held to 240 hours. The bound on the day is the 50 hours that a typed day length is
  // held to, plus one day.
  EXPECT_DOUBLE_EQ(huge.GetCellValue(pcStart, 1), 240);
  EXPECT_LE(huge.dayLength, 50 + 24);
  TPlan missing;
  missing.LoadPlan(home.File("none.txt"));
  EXPECT_DOUBLE_EQ(missing.dayLength, 16);
  EXPECT_EQ(missing.lastActivityRow, 1);
}

TEST_F(PlanTest, OnlyFiftyActivitiesAreRead) {
  std::vector<std::string> rows;
  for (int i = 1; i <= 55; ++i) rows.push_back("10 - Task " + std::to_string(i));
  rows[0] = "10 06:00 Task 1";
  TPlan plan = Load("16", rows);
  EXPECT_EQ(plan.lastActivityRow, 50);
}

// The chosen option brings its own length, so row 1 goes from 20 to 30 minutes but keeps its
// 08:00. Resolving affects only the text produced: the same plan formatted with false still has
// its codes and its rigid mark.
TEST_F(PlanTest, SavingADatedPlanResolvesOptionCodesAndDropsRigidMarks) {
  TPlan plan = Load("16", {"20 08:00 {#R: 30 Reading | 20 Writing} \x01R,", "45 - {#D: 45 Gym | 30 Swimming | 60 Cycling}"});
  EXPECT_EQ(ParseOptionList("{#D: 45 Gym | 30 Swimming | 60 Cycling}"), (Strings{"45 Gym", "30 Swimming", "60 Cycling"}));
  const std::string resolved = plan.FormatPlanFile(true);
  EXPECT_NE(resolved.find("Activity1=30 08:00 Reading\r\n"), std::string::npos) << resolved;  // the first, at random 0
  EXPECT_NE(resolved.find("Activity2=30 - Swimming\r\n"), std::string::npos) << resolved;     // Friday: 5 -> 2
  const std::string plain = plan.FormatPlanFile(false);
  EXPECT_NE(plain.find("{#R: 30 Reading | 20 Writing} \x01R,"), std::string::npos) << plain;

  struct Day {
    int dayOfMonth;
    const char* chosen;
  } days[] = {{7, "45 Gym"}, {8, "30 Swimming"}, {9, "60 Cycling"}, {10, "45 Gym"}, {13, "45 Gym"}};
  // Weekdays run from Monday 1 to Sunday 7 and wrap round the options. Thursday gives (4 - 1) mod
  // 3 = 0 and Sunday (7 - 1) mod 3 = 0, both the first option.
  for (const Day& d : days) {
    clock.now = EncodeDate(2026, 12, d.dayOfMonth);
    EXPECT_EQ(ChooseOptionByDay("{#D: 45 Gym | 30 Swimming | 60 Cycling}"), d.chosen) << d.dayOfMonth;
  }
  EXPECT_EQ(PlanDateName(EncodeDate(2026, 12, 11)), "Dec 11, 2026, Fri");
}

TEST_F(PlanTest, SplitMergeAndSkip) {
  struct Case {
    const char* activity;
    double startHours;  // of the row being split
    const char* first;
    const char* second;
    int proposal;
  } cases[] = {
      {"Reading", 9 + 50.0 / 60, "Reading (#1)", "Reading (#2)", 10},  // under way for 10 minutes
      {"Reading (#2)", 11, "Reading (#2)", "Reading (#3)", 15},        // starts in an hour
      {"Notes (#x)", 11, "Notes (#x) (#1)", "Notes (#x) (#2)", 15},
  };
  for (const Case& c : cases) {
    TPlan plan = Load("16", {"30 08:00 Start", "30 - " + std::string(c.activity), "60 - End"});
    plan.SetTimeCell(pcStart, 2, false, c.startHours);
    plan.SetFixed(2, true, false);
    plan.currentRow = 2;
    // For a row under way the proposal is the time already spent, 09:50 to 10:00; for one still to
    // come it is half of its 30 minutes. The second part receives what remains, 20 or 15.
    EXPECT_EQ(plan.SplitProposal(2), c.proposal) << c.activity;
    boxes.inputs.push_back(std::to_string(c.proposal));
    plan.SplitActivity();
    EXPECT_EQ(plan.Text(pcActivity, 2), c.first);
    EXPECT_EQ(plan.Text(pcActivity, 3), c.second);
    EXPECT_DOUBLE_EQ(plan.GetCellValue(pcLength, 2), c.proposal) << c.activity;
    EXPECT_DOUBLE_EQ(plan.GetCellValue(pcLength, 3), 30 - c.proposal) << c.activity;
  }

  TPlan plan = Load("16", {"30 08:00 Start", "20 - Mail \x01R,", "25 09:00 Call", "10 - End"});
  plan.currentRow = 2;
  boxes.answers.push_back(idYes);
  // The lengths add up, 20 + 25 = 45, and the first row's rigid mark stays. End moves up to row 3,
  // which the skip below relies on.
  plan.MergeActivities();
  EXPECT_EQ(plan.Text(pcActivity, 2), "Mail | Call");
  EXPECT_DOUBLE_EQ(plan.GetCellValue(pcLength, 2), 45);
  EXPECT_TRUE(plan.IsRigid(2));
  EXPECT_FALSE(plan.IsFixed(2)) << "the second row's fixed time is lost";
  plan.currentRow = plan.LastRow();
  plan.MergeActivities();
  EXPECT_EQ(boxes.LastText(), "No activity follows to merge with");

  plan.currentRow = 3;
  plan.ToggleSkip();
  EXPECT_EQ(plan.Text(pcActivity, 3), "#Skipped: End");
  EXPECT_EQ(plan.Text(pcActLen, 3), "0");
  plan.ToggleSkip();
  EXPECT_EQ(plan.Text(pcActivity, 3), "End");
}

// Four equal rows in 16 hours take four each, so row 3 starts at 16:00. Ending there cuts the day
// to 8 hours and leaves no time for rows 3 and 4.
TEST_F(PlanTest, TerminateEndsTheDayAtTheRow) {
  TPlan plan = Load("16", {"60 08:00 A", "60 - B", "60 - C", "60 - D"});
  plan.currentRow = 3;
  boxes.answers.push_back(idNo);  // keep the row's start
  const double start = plan.GetCellValue(pcStart, 3);
  plan.TerminatePlan();
  EXPECT_DOUBLE_EQ(plan.GetCellValue(pcStart, 3), start);
  EXPECT_NEAR(plan.dayLength, start - 8, 1e-9);
  EXPECT_EQ(plan.Text(pcActLen, 3), "0");
  EXPECT_EQ(plan.Text(pcActLen, 4), "0");
}

TEST_F(PlanTest, BeginAndRemindGiveTheAlarmMinutes) {
  TPlan plan = Load("2.75", {"30 08:00 Wake", "50 - Write", "85 10:45 Lunch"});
  // The 40 minutes expected below rest on this margin: 10:00 to 10:45 is 45, less 5.
  ASSERT_EQ(plan.Text(pcMarg, 2), "5");
  plan.currentRow = 2;
  // 10:00: the activity then runs to 10:45 with a margin of 5 minutes.
  EXPECT_DOUBLE_EQ(plan.BeginActivity(), 40);
  EXPECT_EQ(plan.Text(pcStart, 2), "10:00");
  EXPECT_TRUE(plan.IsFixed(2));
  clock.now += 30.0 / 1440;  // 10:30
  // At 10:30 a quarter of an hour is left before Lunch. The margin is read afresh because
  // beginning the row recomputed the schedule, and the tolerance absorbs rounding in the day
  // fractions.
  EXPECT_NEAR(plan.RemindMinutes(), 15 - plan.GetCellValue(pcMarg, 2), 1e-6);
}

}  // namespace
}  // namespace qv
