// What is computed from the timeline: the circadian approximation of a sleep pattern and
// the use time that fills the collection's "time" series.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "collection/collection_options.h"
#include "collection/database.h"
#include "collection/use_statistics.h"
#include "foundation/access_mode.h"
#include "foundation/clock.h"
#include "foundation/dates.h"
#include "foundation/queue.h"
#include "plan_sleep/activity_timeline.h"
#include "plan_sleep/circadian.h"
#include "plan_sleep/use_time.h"
#include "support/fixed_sources.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"

namespace qv {
namespace {

constexpr double kHour = 1.0 / 24;
constexpr double kMinute = 1.0 / 1440;

TTimeBlock Block(double start, double end) {
  TTimeBlock block{};
  block.Start = static_cast<float>(start);
  block.End = static_cast<float>(end);
  return block;
}

void File(const TTimeBlock& block) {
  TSleepData& timeline = Timeline().Timeline;
  const auto day = static_cast<std::size_t>(std::trunc(block.Start));
  if (timeline.size() < day) timeline.resize(day);
  timeline[day - 1].push_back(block);
}

class TimelineComputationTest : public ::testing::Test {
 public:
  void SetUp() override {
    previousClock_ = InstallClock(&clock);
    SetAccessMode(amFull);
    ResetTimeline();
    CircadianData().clear();
  }
  void TearDown() override {
    ResetTimeline();
    CircadianData().clear();
    InstallClock(previousClock_);
  }
  test::TTestClock clock{EncodeDate(2026, 3, 1) + EncodeTime(12, 0, 0, 0)};
  test::TRecordingBoxes boxes;
  test::TTempHome home;

 private:
  TClock* previousClock_ = nullptr;
};

// Nights of sleep from `retire` to `wake` hours, the rhythm moving by `shift` hours a
// day, with a short nap in the afternoon that must not count as the main sleep.
void SleepPattern(int firstDay, int nights, double retire, double wake, double shift) {
  Timeline().FirstDay = firstDay;
  for (int i = 0; i < nights; ++i) {
    const double d = firstDay + i;
    const double start = d + (retire + i * shift) * kHour;
    const double end = d + 1 + (wake + i * shift) * kHour;
    File(Block(start, end));
    File(Block(d + 1 + 15 * kHour, d + 1 + 16.5 * kHour));
  }
}

TEST_F(TimelineComputationTest, TheApproximationFindsASteadySleepPattern) {
  SleepPattern(9000, 40, 23, 7, 0);
  ComputeCircadianData();
  double retire = 0, wake = 0;
  GetOptimumHours(9035, retire, wake);
  EXPECT_NEAR(NormalizeHours(retire), 23, 0.05);
  EXPECT_NEAR(NormalizeHours(wake), 7, 0.05);
  EXPECT_NEAR(CircadianData()[9035 - 1].Shift, 0, 0.02);
  EXPECT_NEAR(CircadianData()[9035 - 1].SmoothedLength, 8, 0.1);
}

TEST_F(TimelineComputationTest, TheApproximationFollowsADriftingRhythm) {
  SleepPattern(9000, 20, 22, 6, 0.25);  // a quarter of an hour later every day
  ComputeCircadianData();
  EXPECT_NEAR(CircadianData()[9010 - 1].Shift, 0.25, 0.1);
  const TCircadianDay& late = CircadianData()[9018 - 1];
  EXPECT_NEAR(late.Shift, 0.25, 0.05);
  double retire = 0, wake = 0;
  GetOptimumHours(9018, retire, wake);
  EXPECT_NEAR(NormalizeHours(wake), NormalizeHours(6 + 17 * 0.25), 0.5);
  // Three days past the last record both hours move by three shifts.
  const int last = static_cast<int>(CircadianData().size());
  double lastRetire = 0, lastWake = 0, laterRetire = 0, laterWake = 0;
  GetOptimumHours(static_cast<std::uint16_t>(last), lastRetire, lastWake);
  GetOptimumHours(static_cast<std::uint16_t>(last + 3), laterRetire, laterWake);
  EXPECT_NEAR(laterWake - lastWake, 3 * CircadianData().back().Shift, 1e-9);
}

TEST_F(TimelineComputationTest, TheMainBlockOfADay) {
  // 23:30 the evening before to 07:30, and a short block that day.
  File(Block(100 + 23.5 * kHour, 101 + 7.5 * kHour));
  File(Block(101 + 15 * kHour, 101 + 15.5 * kHour));
  double retire = 0, wake = 0;
  FindMainSleep(101, -1, retire, wake);
  EXPECT_NEAR(retire, 23.5, 0.01);
  EXPECT_NEAR(wake, 7.5, 0.01);

  // Two blocks 90 minutes apart make one; 3 hours 10 minutes apart they do not.
  File(Block(200 + 1 * kHour, 200 + 4 * kHour));
  File(Block(200 + 5.5 * kHour, 200 + 9 * kHour));
  FindMainSleep(200, -1, retire, wake);
  EXPECT_NEAR(retire, 1, 0.01);
  EXPECT_NEAR(wake, 9, 0.01);
  File(Block(300 + 1 * kHour, 300 + 4 * kHour));
  File(Block(300 + (7 + 10.0 / 60) * kHour, 300 + 11 * kHour));
  FindMainSleep(300, -1, retire, wake);
  EXPECT_NEAR(retire, 7 + 10.0 / 60, 0.01) << "the longer block wins";
  EXPECT_NEAR(wake, 11, 0.01);

  // A day with a 2-hour block only has no main block.
  File(Block(400 + 13 * kHour, 400 + 15 * kHour));
  FindMainSleep(400, -1, retire, wake);
  EXPECT_EQ(retire, -1);
  EXPECT_EQ(wake, -1);
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(TimelineComputationTest, AnOversizedHourIsReportedAndTakenAsZero) {
  EXPECT_EQ(NormalizeHours(5000), 0);
  EXPECT_EQ(boxes.LastText(), "Wrong hour 5000");
  EXPECT_EQ(NormalizeHours(-1), 23);
  EXPECT_EQ(NormalizeHours(24), 24);
}

TEST_F(TimelineComputationTest, UseTimeOfADay) {
  File(Block(50 + 10 * kHour, 50 + 10 * kHour + 5 * kMinute));  // one moment: 2.5 minutes
  File(Block(50 + 12 * kHour, 50 + 12 * kHour + 4 * kMinute));  // 4 minutes count in full
  File(Block(50 + 14 * kHour, 50 + 14 * kHour + 4 * kMinute + 1.0 / 86400));  // about 1.5
  EXPECT_NEAR(GetUseTime(50), 2.5 + 4 + 1.5167, 0.01);
  Timeline().FirstDay = 51;
  EXPECT_EQ(GetUseTime(50), 0) << "days before the first day count nothing";
  EXPECT_EQ(GetUseTime(52), 0);
}

// The collection's use-time hooks as the program installs them.
class TUseTimeServices final : public TTimelineServices {
 public:
  std::string DescribeElement(TDatabase&, std::int32_t n) override { return "Element #" + std::to_string(n); }
};

TEST_F(TimelineComputationTest, ADayOfLearningFillsTheTimeSeries) {
  CollectionOptions() = TCollectionOptions{};
  TUseTimeServices services;
  TDatabase db;
  db.InstallServices(&services);
  db.SetSilentCreate(true);
  std::string path = home.File("study.Kno");
  clock.now = EncodeDate(2026, 3, 1) + EncodeTime(8, 0, 0, 0);
  db.OpenCollection(path, true);
  ASSERT_TRUE(db.CollectionOpen()) << boxes.LastText();
  const std::string series = StatisticsSeriesPath(db, "time");
  const std::int16_t today = db.Today();

  // A morning of work, one piece every 10 minutes from 9:00 to 10:30.
  for (int minute = 0; minute <= 90; minute += 10) {
    clock.now = EncodeDate(2026, 3, 1) + EncodeTime(9, 0, 0, 0) + minute * kMinute;
    ASSERT_GT(db.AddElement(-1, 1, etTopic, 0), 1);
  }
  db.CloseCollection();  // the series is updated before the current block is filed
  {
    TQueue values(series);
    EXPECT_EQ(values.GetElement(today), 0) << "the open block is not counted yet";
  }
  db.OpenCollection(path, true);
  ASSERT_TRUE(db.CollectionOpen()) << boxes.LastText();
  {
    TQueue values(series);
    // 9:00 to 10:30 is 90 minutes, less 2.5 minutes for the block (the block's ends are
    // stored to about a minute).
    EXPECT_NEAR(values.GetElement(today), 87.5, 1.5);
  }
  db.CloseCollection();

  // A collection whose series file is missing gets it rebuilt for every past day.
  std::filesystem::remove(series);
  clock.now = EncodeDate(2026, 3, 1) + EncodeTime(18, 0, 0, 0);
  db.OpenCollection(path, true);
  ASSERT_TRUE(db.CollectionOpen()) << boxes.LastText();
  {
    TQueue values(series);
    EXPECT_EQ(values.Count(), today);
    EXPECT_NEAR(values.GetElement(today), 87.5, 1.5);
  }
  db.CloseCollection();
}

TEST_F(TimelineComputationTest, ADamagedTimelineIsReportedAndNotOverwritten) {
  const std::string path = home.File("night.tim");
  TTimeBlock blocks[2] = {Block(9000.9, 9001.3), Block(1e9, 1e9)};  // the second lies outside every day
  std::string bytes(reinterpret_cast<const char*>(blocks), sizeof blocks);
  bytes += "xyz";
  test::WriteBytes(path, bytes);
  LoadTimeline(path);
  EXPECT_EQ(boxes.LastText(), "Error loading timeline:\r\n" + path);
  ASSERT_GE(Timeline().Timeline.size(), 9000u);
  EXPECT_EQ(Timeline().Timeline[9000 - 1].size(), 1u);
  ComputeCircadianData();
  CloseTimeline(path);
  EXPECT_EQ(test::ReadBytes(path), bytes) << "nothing changed, nothing written";
  EXPECT_FALSE(std::filesystem::exists(home.File("night.~ti")));
}

}  // namespace
}  // namespace qv
