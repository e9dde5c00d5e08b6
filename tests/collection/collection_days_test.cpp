// Collection days: today with the day-start hour and its cache, conversions between
// dates, collection days and month numbers; and the collection's folders.
#include "collection/collection_days.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <optional>
#include <string>

#include "foundation/clock.h"
#include "foundation/dates.h"
#include "platform/program_folder.h"
#include "foundation/settings.h"
#include "support/fixed_sources.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// Day number of a calendar date.
std::uint16_t DayNumber(int year, int month, int day) {
  // Counts days from kBaseDate in the 16-bit form the header's FirstDay uses; 15 March 2024 gives
  // 16145. The cast wraps a date before the base silently, so pass later dates only.
  return static_cast<std::uint16_t>(EncodeDate(year, month, day) - kBaseDate);
}

class CollectionDaysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The old clock is kept because clock is a member and dies with the fixture; TearDown must put
    // the old one back first.
    previousClock_ = InstallClock(&clock);
    // Settings are shared by the whole process, so a shift left by another test would move the
    // start of the day here.
    Settings().midnightShift = 0;
    db.SetCollectionPath(home.File("study"));
  }
  void TearDown() override {
    InstallClock(previousClock_);
    Settings().midnightShift = 0;
  }
  // Collection day 1 is the date; the clock stands at a date and hour.
  void Start(int year, int month, int day) { db.Header().FirstDay = DayNumber(year, month, day); }
  // Takes the hour as a fraction of a day (12 becomes 0.5) and drops the kept day, without which
  // Today could still answer for the previous clock. Start does not drop it, so call Start first.
  void SetClock(int year, int month, int day, double hour) {
    clock.now = EncodeDate(year, month, day) + hour / 24;
    db.ClearTodayCache();
  }

  test::TTempHome home;
  test::TRecordingBoxes boxes;
  test::TTestClock clock{0};
  TClock* previousClock_ = nullptr;
  // Declared last and so destroyed first, while the folder, boxes and clock above still exist.
  TDatabase db;
};

TEST_F(CollectionDaysTest, TodayCountsFromTheDayStartHour) {
  struct {
    int shift;
    int day;  // of March 2024; the collection starts on 10 March
    double hour;
    int today;
  } const cases[] = {
      {0, 10, 0.0, 1},  {0, 10, 23.99, 1},  // the first day, all day
      {4, 11, 3.0, 1},  {4, 11, 4.0, 2},    // the second day begins at 04:00
      {4, 10, 3.0, 1},                      // before the first day's start: 0 is raised to 1
      {0, 9, 12.0, 1},                      // the day before the first day counts as day 1
      {0, 8, 12.0, -1},                     // two days before stays negative
      {0, 31, 0.0, 22},
  };
  Start(2024, 3, 10);
  // The shift is taken off the clock before the date is read: with shift 4, 11 March 03:00 becomes
  // 10 March 23:00, day 1, and 04:00 becomes 11 March 00:00, day 2. Only a result of 0 is raised;
  // -1 passes through.
  for (const auto& c : cases) {
    Settings().midnightShift = static_cast<std::uint8_t>(c.shift);
    SetClock(2024, 3, c.day, c.hour);
    EXPECT_EQ(db.Today(), c.today) << "shift " << c.shift << ", day " << c.day << ", hour " << c.hour;
  }
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(CollectionDaysTest, TodayIsKeptUntilItIsForgotten) {
  Start(2024, 3, 10);
  SetClock(2024, 3, 12, 23.5);
  EXPECT_EQ(db.Today(), 3);
  clock.now += 1;  // past midnight: the open collection keeps its day
  EXPECT_EQ(db.Today(), 3);
  db.ClearTodayCache();
  EXPECT_EQ(db.Today(), 4);

  // A new first day resets the last day of repetitions and today.
  db.Header().LastDayOfRepetitions = 9;
  db.SetFirstDay();
  // The unary plus makes a copy, so the check's reference parameter does not bind to the header
  // field itself, which lies at odd offset 19 in the file.
  EXPECT_EQ(+db.Header().FirstDay, DayNumber(2024, 3, 13));
  EXPECT_EQ(+db.Header().LastDayOfRepetitions, 1);
  // The cache held 4 and is not cleared here, so SetFirstDay itself has to replace the kept day.
  EXPECT_EQ(db.Today(), 1);
}

TEST_F(CollectionDaysTest, TodayOutsideSixteenBitsIsReportedAsDayOne) {
  Start(1980, 1, 1);
  // 43831 would fit an unsigned 16-bit number, but Today also returns negative days, and the
  // signed limit is 32767.
  SetClock(2100, 1, 1, 12);  // day 43831 of the collection
  EXPECT_EQ(db.Today(), 1);
  EXPECT_EQ(boxes.LastText(), "Error determining today's date\r\nRange check error");
}

TEST_F(CollectionDaysTest, FirstDayOutsideTheDayNumbersIsRefused) {
  Start(2024, 3, 10);
  // One day before day number 0, which an unsigned FirstDay cannot hold.
  SetClock(1979, 12, 31, 12);
  db.Header().LastDayOfRepetitions = 9;
  db.SetFirstDay();
  EXPECT_EQ(boxes.LastText(), "Error setting the first day");
  EXPECT_EQ(+db.Header().FirstDay, DayNumber(2024, 3, 10));
  // A refused call must leave both fields alone; resetting the repetitions to 1 before the range
  // check would break this.
  EXPECT_EQ(+db.Header().LastDayOfRepetitions, 9);
}

TEST_F(CollectionDaysTest, DatesAndCollectionDays) {
  Start(2024, 3, 10);
  SetClock(2024, 3, 20, 12);
  EXPECT_EQ(db.WordDate(EncodeDate(2024, 3, 10) + 0.99), 1);
  EXPECT_EQ(db.WordDate(EncodeDate(2024, 3, 8)), -1);
  EXPECT_EQ(db.EncodeDay(2024, 4, 1), 23);
  // EncodeDay returns 0 for the day before the first; EncodeDayAtLeastOne is the variant that
  // raises such results to 1.
  EXPECT_EQ(db.EncodeDay(2024, 3, 9), 0);
  EXPECT_EQ(EncodeDayAtLeastOne(db, 2024, 3, 1), 1);
  EXPECT_EQ(EncodeDayAtLeastOne(db, 2024, 3, 11), 2);
  EXPECT_EQ(db.DateToDay(EncodeDate(2024, 3, 12) + 0.5), std::optional<std::uint16_t>(3));
  EXPECT_EQ(db.DateToDay(EncodeDate(2024, 3, 9)), std::optional<std::uint16_t>(0));
  // The result is unsigned, so 0 is still a valid day but -1 becomes an empty optional.
  EXPECT_EQ(db.DateToDay(EncodeDate(2024, 3, 8)), std::nullopt);
  EXPECT_EQ(db.DayToDate(1), EncodeDate(2024, 3, 10));
  // Day 367 is 366 days after the first. 29 February 2024 precedes the start, so 365 days reach 10
  // March 2025 and one more gives the 11th.
  EXPECT_EQ(db.DayToDate(367), EncodeDate(2025, 3, 11));  // 2024 is a leap year
  int y = 0, m = 0, d = 0;
  db.DecodeDay(22, y, m, d);
  EXPECT_EQ(y * 10000 + m * 100 + d, 20240331);
  EXPECT_EQ(db.TextToDay("due Mar 17 2024"), 8);
  EXPECT_TRUE(boxes.shown.empty());

  // Dates no collection day can hold.
  EXPECT_EQ(db.WordDate(1e12), 1);
  EXPECT_EQ(boxes.LastText().rfind("Wrong date conversion at WordDate: ", 0), 0u);
  // NaN compares false with every bound, so a range check that only looks for values too low or
  // too high would let it through.
  EXPECT_EQ(db.WordDate(std::numeric_limits<double>::quiet_NaN()), 1);
  EXPECT_EQ(db.DateToDay(1e12), std::nullopt);
}

TEST_F(CollectionDaysTest, MonthNumbersCountFromTheFirstDaysMonth) {
  Start(2005, 10, 20);
  struct {
    int year, month;
    int number;
  } const cases[] = {{2005, 10, 1}, {2005, 12, 3}, {2005, 9, 0}, {2004, 12, 0}, {2006, 1, 4}, {2007, 10, 25}};
  // The number is 12 * years + months + 1 from the first day's month: January 2006 gives 12 - 9 +
  // 1 = 4. December 2004 would give -9 and is raised to 0.
  for (const auto& c : cases) EXPECT_EQ(db.GetMonthNumber(c.year, c.month), c.number) << c.year << "-" << c.month;

  Start(2005, 11, 1);
  struct {
    std::uint16_t number;
    int year, month;
  } const back[] = {{1, 2005, 11}, {2, 2005, 12}, {3, 2006, 1}, {15, 2007, 1}, {26, 2007, 12}};
  // December is the edge case: number 2 from November must stay in 2005, not become month 0 of
  // 2006. Note that MonthToDate takes month before year, GetMonthNumber the reverse.
  for (const auto& c : back) {
    int month = 0, year = 0;
    db.MonthToDate(c.number, month, year);
    EXPECT_EQ(year * 100 + month, c.year * 100 + c.month) << c.number;
    EXPECT_EQ(db.GetMonthNumber(year, month), c.number);
  }
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(CollectionDaysTest, FoldersAreMadeOnUse) {
  std::string path;
  fs::create_directories(home.File("study"));
  ASSERT_TRUE(GetReportsFolder(db, path));
  EXPECT_EQ(path, home.File("study/reports"));
  EXPECT_TRUE(fs::is_directory(path));
  ASSERT_TRUE(GetReportsFolder(db, path));  // an existing folder is fine
  ASSERT_TRUE(GetSubsetsFolder(db, path));
  EXPECT_EQ(path, home.File("study/subsets"));
  ASSERT_TRUE(GetTempFolder(db, path));
  EXPECT_EQ(path, home.File("study/temp"));
  ASSERT_TRUE(GetPlansFolder(path));
  EXPECT_EQ(path, ProgramFolder() + "/plans");
  EXPECT_TRUE(fs::is_directory(path));
  // The info folder's path is only built.
  EXPECT_EQ(db.GetInfoFolder(), home.File("study/info"));
  EXPECT_FALSE(fs::exists(db.GetInfoFolder()));
  EXPECT_TRUE(boxes.shown.empty());

  TDatabase none;
  // Without a collection path the call fails and also empties path, which still held the plans
  // folder.
  EXPECT_FALSE(GetReportsFolder(none, path));
  EXPECT_EQ(path, "");
}

TEST_F(CollectionDaysTest, SizesOfTheCollectionAndItsDisposableFiles) {
  for (const char* folder : {"info", "temp", "html/pages", "reports", "subsets", "elements"})
    fs::create_directories(home.File(std::string("study/") + folder));
  test::WriteBytes(home.File("study.Kno"), std::string(950, '\0'));
  test::WriteBytes(home.File("study/info/elinfo.dat"), std::string(47, 'i'));
  test::WriteBytes(home.File("study/temp/a.tmp"), "12345");
  test::WriteBytes(home.File("study/html/pages/p.htm"), "1234567");
  test::WriteBytes(home.File("study/reports/r.txt"), "12");
  test::WriteBytes(home.File("study/subsets/s.sub"), "1234");
  test::WriteBytes(home.File("study/elements/1.jpg"), std::string(100, 'j'));
  // Adds temp 5, html 7 (found in a nested folder), reports 2 and subsets 4; info and elements are
  // not disposable.
  EXPECT_EQ(db.GetDisposableFilesSize(), 18u);
  EXPECT_EQ(GetCollectionSize(db), 950u + 47u + 18u + 100u);

  fs::remove_all(home.File("study/html"));  // a missing folder counts 0
  EXPECT_EQ(db.GetDisposableFilesSize(), 11u);
  EXPECT_TRUE(boxes.shown.empty());
}

}  // namespace
}  // namespace qv
