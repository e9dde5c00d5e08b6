// The alarm: armed in minutes on the injected clock, raised once when due, switched off,
// kept over a restart, and a clear message when there is no sound to play.
#include "plan_sleep/alarm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/clock.h"
#include "foundation/dates.h"
#include "foundation/settings.h"
#include "support/fixed_sources.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"

namespace qv {
namespace {

// Date-times here count in days, so a minute is 1/1440 of one and a second is 1/86400.
constexpr double kMinute = 1.0 / 1440;

// Every port the tests rely on is a lambda that records into a field, so a test moves the clock by
// hand, calls the alarm and reads the counters; no real timer, sound or window takes part.
class AlarmTest : public ::testing::Test {
 public:
  void SetUp() override {
    previousClock_ = InstallClock(&clock);
    savedSounds_ = AlarmFallbackSounds();
    // Emptied so that a sound installed on the test machine cannot stand in when a test expects
    // none to be found.
    AlarmFallbackSounds() = {};
    Settings().alarmTime = 0;
    sound = home.File("ring.wav");
    test::WriteBytes(sound, "RIFF");
    Settings().alarmFile = sound;
    TAlarmPorts& p = alarm.Ports();
    p.startTimer = [this](std::int64_t ms) { timers.push_back(ms); };
    p.stopTimer = [this] { ++stops; };
    p.playSound = [this](const std::string& file) {
      played.push_back(file);
      return true;
    };
    p.stopSound = [this] { ++silenced; };
    // The flag says whether the dialog is open now, while the counter keeps growing, so a second
    // ring shows even after the first dialog was freed.
    p.showDialog = [this] { dialog = true; ++dialogs; };
    p.freeDialog = [this] { dialog = false; };
    p.dialogExists = [this] { return dialog; };
    p.beep = [this] { ++beeps; };
    // The reset is only counted, not delivered; a test that wants it handled calls
    // HandleResetRequest itself.
    p.postReset = [this] { ++resetsPosted; };
  }
  void TearDown() override {
    AlarmFallbackSounds() = savedSounds_;
    Settings().alarmTime = 0;
    Settings().alarmFile.clear();
    // The fixture's clock dies with the fixture, so the earlier one must be back in place before
    // that.
    InstallClock(previousClock_);
  }

  test::TTempHome home;
  test::TRecordingBoxes boxes;
  test::TTestClock clock{EncodeDate(2026, 12, 11) + EncodeTime(14, 0, 0, 0)};
  TAlarm alarm;
  std::string sound;
  std::vector<std::int64_t> timers;
  std::vector<std::string> played;
  int stops = 0, silenced = 0, dialogs = 0, beeps = 0, resetsPosted = 0;
  bool dialog = false;

 private:
  TClock* previousClock_ = nullptr;
  std::vector<std::string> savedSounds_;
};

TEST_F(AlarmTest, AnAlarmOneMinuteAheadRingsOnce) {
  alarm.ArmAlarm(1);
  ASSERT_EQ(timers, std::vector<std::int64_t>{60000});
  EXPECT_NEAR(alarm.AlarmTime(), clock.now + kMinute, 1e-9);
  EXPECT_NEAR(Settings().alarmTime, clock.now + kMinute, 1e-9);

  clock.now += 30.0 / 86400;
  alarm.Tick();
  EXPECT_EQ(dialogs, 0) << "not yet due";

  // 30 + 31 = 61 seconds after arming, one second past due.
  clock.now += 31.0 / 86400;
  alarm.Tick();  // the one-second tick finds it due
  alarm.RaiseAlarm();  // the alarm timer fires as well
  alarm.Tick();
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(played, std::vector<std::string>{sound});
  EXPECT_NE(alarm.AlarmTime(), 0) << "while it sounds the delay counts up";

  alarm.HandleResetRequest();  // Stop
  EXPECT_EQ(alarm.AlarmTime(), 0);
  EXPECT_FALSE(dialog);
  EXPECT_GE(silenced, 1);
  alarm.Tick();
  EXPECT_EQ(dialogs, 1);
  EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
}

TEST_F(AlarmTest, AMissingSoundFileIsReportedAndTheAlarmGoesOff) {
  Settings().alarmFile = home.File("gone.mp3");
  alarm.ArmAlarm(1);
  clock.now += 2 * kMinute;
  alarm.Tick();
  EXPECT_EQ(beeps, 1);
  EXPECT_EQ(resetsPosted, 1);
  EXPECT_EQ(dialogs, 0);
  EXPECT_TRUE(played.empty());
  EXPECT_EQ(boxes.LastText(), "Alarm!\r\nCannot find alarm MP3 file\r\nUse Tools : Plan : Alarm : Choose MP3");

  // A desktop sound stands in when there is one.
  AlarmFallbackSounds() = {home.File("missing.oga"), sound};
  alarm.RaiseAlarm();
  EXPECT_EQ(played, std::vector<std::string>{sound});
}

TEST_F(AlarmTest, ArmingLimitsAndTheSnoozePrompt) {
  // 0.004 minutes would be 240 ms; the delay is raised to 600 ms, which is 0.01 minutes.
  alarm.ArmAlarm(0.004);
  EXPECT_EQ(timers.back(), 600);

  boxes.inputs.push_back("0");
  alarm.AskAlarmMinutes();
  EXPECT_EQ(alarm.AlarmTime(), 0) << "0 switches the alarm off";
  EXPECT_NE(boxes.LastText().find("When should the next alarm be raised (in minutes)\r\n\r\nCurrent time is 14:00:00"),
            std::string::npos)
      << boxes.LastText();

  boxes.inputs.push_back("20");
  // Set by hand instead of ringing first; the set request must free the dialog as well as take the
  // queued 20 minutes.
  dialog = true;  // snoozed from the sounding alarm
  alarm.HandleSetRequest();
  EXPECT_FALSE(dialog);
  EXPECT_NEAR(alarm.AlarmTime(), clock.now + 20 * kMinute, 1e-9);

  const double before = alarm.AlarmTime();
  // The escape character plays the part of Cancel, and the exact comparison below works because
  // the stored time must stay untouched.
  boxes.inputs.push_back("\x1b");
  alarm.AskAlarmMinutes();
  EXPECT_EQ(alarm.AlarmTime(), before) << "Cancel changes nothing";
}

TEST_F(AlarmTest, AnAlarmSurvivesARestart) {
  alarm.ArmAlarm(30);
  clock.now += 10 * kMinute;
  // A second object shares only the global settings with the first, as after a restart: 30 minutes
  // less the 10 that passed leaves 20, or 1200000 ms.
  TAlarm restarted;
  std::vector<std::int64_t> restartedTimers;
  restarted.Ports().startTimer = [&](std::int64_t ms) { restartedTimers.push_back(ms); };
  restarted.RestoreAlarm();
  ASSERT_EQ(restartedTimers.size(), 1u);
  EXPECT_NEAR(static_cast<double>(restartedTimers[0]), 20 * 60000.0, 1000);

  // Now 50 minutes after arming, 20 past due.
  clock.now += 40 * kMinute;
  alarm.RestoreAlarm();
  EXPECT_EQ(dialogs, 1) << "a due alarm rings at once";
}

TEST(AlarmTexts, SetAndStopCaptions) {
  const TDateTime now = EncodeDate(2026, 12, 11) + EncodeTime(9, 0, 0, 0);
  EXPECT_EQ(AlarmSetText(90, now), "Alarm set to go off in 90:00 min.\r\nNow: 9:00:00\r\nAlarm: 10:30:00");
  const TDateTime two = EncodeDate(2026, 12, 11) + EncodeTime(14, 0, 0, 0);
  EXPECT_EQ(StopAlarmCaption(two, 0), "Stop");
  // The caption gives the current time, the alarm time and the span between them; an alarm time of
  // 0 means none is set and leaves the bare word.
  EXPECT_EQ(StopAlarmCaption(two, two + 30 * kMinute), "&Stop: 14:00:00->14:30:00 (00:30:00)");
}

}  // namespace
}  // namespace qv
