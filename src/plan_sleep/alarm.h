// The program's one alarm: a time at which a sound plays in a loop and a small window
// asks the user to stop it or to snooze. The time survives a restart through the
// settings key [Alarm] "Time"; the sound is [Alarm] "File". The timer, the sound player,
// the alarm window and the time toolbar's display are the windows' business: they are
// reached through TAlarmPorts, which the program installs and tests replace.
//
// States: off (time 0), armed (time set, timer running), sounding (the window exists,
// the sound loops, the timer stopped, the time still set so the delay counts up).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/clock.h"

namespace qv {

struct TAlarmPorts {
  // The one-shot alarm timer: started with an interval in milliseconds, stopped.
  std::function<void(std::int64_t ms)> startTimer;
  std::function<void()> stopTimer;
  // Plays the sound file in a loop until stopSound; false when it cannot be played.
  std::function<bool(const std::string& file)> playSound;
  std::function<void()> stopSound;
  // The alarm window: made and shown with Stop and Snooze enabled; freed; whether it exists;
  // refreshed with the current time and the delay.
  std::function<void()> showDialog;
  std::function<void()> freeDialog;
  std::function<bool()> dialogExists;
  std::function<void(const std::string& now, const std::string& delay)> refreshDialog;
  // The desktop's beep.
  std::function<void()> beep;
  // Posts the reset request (the alarm is switched off once the caller has returned).
  std::function<void()> postReset;
  // The time toolbar's display: its text and whether an alarm is armed (yellow).
  std::function<void(const std::string& text, bool armed)> showDisplay;
  // Reports a warning of the ringing alarm (as ReportWarning does) in a box that leaves the
  // alarm window in sight; ReportWarning itself where none is installed.
  std::function<void(const std::string& msg)> warnBesideDialog;
};

class TAlarm {
 public:
  TAlarmPorts& Ports() { return ports_; }

  // The moment the alarm rings; 0 when none.
  TDateTime AlarmTime() const;

  // Switches any alarm off and arms it `minutes` from now (at least 0.01 minutes).
  void ArmAlarm(double minutes);
  // Switches the alarm off: timer stopped, time 0 (also in the settings), sound stopped.
  void ResetAlarm();
  // Asks "When should the next alarm be raised (in minutes)" (0 to 240, default 3); 0
  // switches the alarm off, Cancel changes nothing.
  void AskAlarmMinutes();
  // The alarm rings: the sound loops and the alarm window shows; without a sound file the
  // desktop beeps, the alarm goes off and the user is told how to choose a sound.
  void RaiseAlarm();
  // After a collection opened: an alarm kept from the last run is armed again with the
  // minutes left, or rings when it is due.
  void RestoreAlarm();
  // The one-second tick: the display shows the time left; the window shows the delay; a
  // due alarm rings.
  void Tick();
  // The window's two requests, each of which frees the window.
  void HandleResetRequest();
  void HandleSetRequest();

  // The sound file named by the settings, or the first fallback sound that exists; "" when
  // there is none.
  std::string SoundFile() const;

 private:
  void SetAlarmTime(TDateTime time);
  void FreeDialog();
  TAlarmPorts ports_;
};

// The program's alarm.
TAlarm& ProgramAlarm();

class TDatabase;
// Choose MP3: the alarm's sound file chosen among the collection's sound files, starting
// at the current one (at the collection's sound folder when none is set); the folder of
// the chosen file becomes the collection's sound folder. False when cancelled.
bool ChooseAlarmSound(TDatabase& db);
// The program's own media folder, <program folder>/media, which holds the alarm sound the
// program ships ("RingIn.wav", written there at start-up when missing).
std::string ProgramMediaFolder();
// The sounds of that folder tried first when the chosen alarm sound is missing, in order:
// "Windows Logon Sound.wav", "Windows XP Startup.wav", "Start.wav", "RingIn.wav".
std::vector<std::string> ProgramAlarmSounds();
// The desktop's sounds tried after them.
std::vector<std::string>& AlarmFallbackSounds();

// "Alarm set to go off in 90:00 min.\r\nNow: 9:00:00\r\nAlarm: 10:30:00".
std::string AlarmSetText(double minutes, TDateTime now);
// The plan window's Stop alarm item: "Stop" while no alarm is set, else
// "&Stop: 14:00:00->14:30:00 (00:30:00)".
std::string StopAlarmCaption(TDateTime now, TDateTime alarmTime);

}  // namespace qv
