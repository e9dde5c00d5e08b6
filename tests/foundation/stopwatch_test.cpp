#include "foundation/stopwatch.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "foundation/clock.h"
#include "support/recording_boxes.h"

namespace qv {
namespace {

constexpr std::int64_t kSecond = 1000;
constexpr std::int64_t kMinute = 60 * kSecond;
constexpr double kMsPerDay = 86400000.0;

// A clock whose tick the test moves; it can be told to fail.
class TFakeClock final : public TClock {
 public:
  TFakeClock() { previous_ = InstallClock(this); }
  ~TFakeClock() override { InstallClock(previous_); }
  TDateTime Now() override { return 45000.0 + static_cast<double>(tick) / kMsPerDay; }
  std::int64_t TickMs() override {
    if (failing) throw std::runtime_error("no clock");
    return tick;
  }
  std::int64_t tick = 0;
  bool failing = false;

 private:
  TClock* previous_;
};

class StopWatchTest : public ::testing::Test {
 protected:
  TFakeClock clock;
  test::TRecordingBoxes boxes;
  TStopWatch watch;
};

TEST_F(StopWatchTest, RunsAddUpAcrossStartAndStop) {
  clock.tick = 5 * kMinute;
  watch.Restart();
  clock.tick += 90 * kSecond;
  watch.Stop();
  clock.tick += 10 * kMinute;  // stopped: not counted
  watch.Start();
  clock.tick += 30 * kSecond;
  EXPECT_DOUBLE_EQ(watch.Elapsed() * kMsPerDay, 2.0 * kMinute);  // running: the current run counts
  watch.Stop();
  EXPECT_FALSE(watch.Running());
  EXPECT_DOUBLE_EQ(watch.Elapsed() * kMsPerDay, 2.0 * kMinute);
  EXPECT_EQ(watch.TimeString(), "00:02:00");
  EXPECT_EQ(watch.ElapsedString(), "00:02:00.000");

  watch.Restart();
  EXPECT_EQ(watch.Elapsed(), 0);
  watch.Reset();
  EXPECT_FALSE(watch.Running());
  EXPECT_EQ(watch.TimeString(), "00:00:00");
}

TEST_F(StopWatchTest, RunPastMidnightAndLongRunsCountInFull) {
  // The tick of 23:59:00 and two minutes later.
  clock.tick = 23 * 60 * kMinute + 59 * kMinute;
  watch.Start();
  clock.tick += 2 * kMinute;
  watch.Stop();
  EXPECT_EQ(watch.ElapsedString(), "00:02:00.000");

  // A single run of more than a day is measured; the clock text shows the hours of the
  // day part only.
  watch.Restart();
  clock.tick += 25 * 60 * kMinute;
  watch.Stop();
  EXPECT_EQ(watch.ElapsedString(), "25:00:00.000");
  EXPECT_EQ(watch.TimeString(), "01:00:00");
}

TEST_F(StopWatchTest, StopWithinTheSameMillisecondOrWhenStoppedAddsNothing) {
  clock.tick = 1234;
  watch.SetElapsed(1.0 / 24);
  watch.Start();
  watch.Stop();
  EXPECT_EQ(watch.Elapsed(), 1.0 / 24);
  // A second stop must not count the last run again.
  clock.tick += kMinute;
  watch.Stop();
  EXPECT_EQ(watch.Elapsed(), 1.0 / 24);
  // A new watch stopped at once holds nothing.
  TStopWatch fresh;
  fresh.Stop();
  EXPECT_EQ(fresh.Elapsed(), 0);
}

TEST_F(StopWatchTest, SetElapsedKeepsTheRunGoing) {
  watch.Restart();
  clock.tick += 10 * kSecond;
  watch.SetElapsed(60 * kSecond / kMsPerDay);
  EXPECT_TRUE(watch.Running());
  EXPECT_EQ(watch.ElapsedString(), "00:01:10.000");
}

TEST_F(StopWatchTest, ClockFailureReportsAndGivesTheEarlierRuns) {
  watch.SetElapsed(0.5);
  watch.Start();
  clock.failing = true;
  EXPECT_EQ(watch.Elapsed(), 0.5);
  EXPECT_EQ(boxes.Count("MsgDialogError"), 1);
  EXPECT_EQ(boxes.LastText(), "Error getting time");
}

TEST(DaysToTimeStringTest, FormatsHoursMinutesSecondsAndThousandths) {
  const struct {
    double days;
    const char* text;
  } cases[] = {
      {1.5 / 24, "01:30:00.000"},
      {5, "120:00:00.000"},
      {90.0 / 86400, "00:01:30.000"},
      {(3600 + 30 * 60 + 5.25) / 86400, "01:30:05.250"},
      {0.0004 / 86400, "00:00:00.000"},  // below a millisecond
      {0, "00:00:00.000"},
      {-1, "00:00:00.000"},
  };
  for (const auto& c : cases) EXPECT_EQ(DaysToTimeString(c.days), c.text) << c.days;
}

}  // namespace
}  // namespace qv
