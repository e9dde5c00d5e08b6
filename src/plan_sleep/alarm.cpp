/*
 * Runs the alarm from one stored moment, Settings().alarmTime, where 0 means off. ArmAlarm sets it
 * and starts the one-shot timer; when the timer fires, or Tick finds the moment past, RaiseAlarm
 * picks a sound, opens the window and starts playing. ResetAlarm clears timer, time and sound but
 * leaves the window to FreeDialog, so ending a ringing alarm takes both. Each port is tested
 * before it is called, so a partly filled TAlarmPorts works too.
 */
#include "plan_sleep/alarm.h"

#include <cmath>
#include <exception>

#include "collection/registry_file_choice.h"
#include "foundation/dates.h"
#include "foundation/file_ops.h"
#include "foundation/reporting.h"
#include "foundation/settings.h"
#include "platform/ini_file.h"
#include "platform/program_folder.h"

namespace qv {

TAlarm& ProgramAlarm() {
  static TAlarm alarm;
  return alarm;
}

std::string ProgramMediaFolder() { return JoinPath(ProgramFolder(), "media"); }

std::vector<std::string> ProgramAlarmSounds() {
  std::vector<std::string> sounds;
  for (const char* name : {"Windows Logon Sound.wav", "Windows XP Startup.wav", "Start.wav", "RingIn.wav"})
    sounds.push_back(JoinPath(ProgramMediaFolder(), name));
  return sounds;
}

std::vector<std::string>& AlarmFallbackSounds() {
  // The desktop's own alarm and bell sounds stand in for the system's media sounds.
  static std::vector<std::string> sounds = {"/usr/share/sounds/freedesktop/stereo/alarm-clock-elapsed.oga",
                                            "/usr/share/sounds/freedesktop/stereo/complete.oga",
                                            "/usr/share/sounds/freedesktop/stereo/bell.oga",
                                            "/usr/share/sounds/freedesktop/stereo/message.oga"};
  return sounds;
}

TDateTime TAlarm::AlarmTime() const { return Settings().alarmTime; }

// The time in memory changes in either case; with read-only settings the new moment is simply not
// kept on disk.
void TAlarm::SetAlarmTime(TDateTime time) {
  Settings().alarmTime = time;
  if (!SettingsReadOnly()) SettingsFile().WriteFloat("Alarm", "Time", time);
}

void TAlarm::FreeDialog() {
  if (ports_.freeDialog && ports_.dialogExists && ports_.dialogExists()) ports_.freeDialog();
}

// The reset has to come first: ResetAlarm sets the time to 0 and would wipe the new moment if it
// ran after SetAlarmTime.
void TAlarm::ArmAlarm(double minutes) {
  ResetAlarm();
  FreeDialog();
  // The negated test also catches NaN, which fails every comparison. The floor of 0.01 minutes
  // makes a timer interval of 600 ms.
  if (!(minutes >= 0.01)) minutes = 0.01;
  // TDateTime counts days, so 90 minutes add 90 / 60 / 24 = 0.0625. The same fraction formatted as
  // a time of day gives the display 01:30:00.
  SetAlarmTime(Now() + minutes / 60 / 24);
  if (ports_.startTimer) ports_.startTimer(std::llround(minutes * 60 * 1000));
  if (ports_.showDisplay) ports_.showDisplay(FormatDateTime("hh:nn:ss", minutes / 60 / 24), true);
}

// If a port throws, the error is reported and the remaining steps are skipped, but the caller
// carries on.
void TAlarm::ResetAlarm() {
  try {
    if (ports_.stopTimer) ports_.stopTimer();
    SetAlarmTime(0);
    if (ports_.stopSound) ports_.stopSound();
    if (ports_.showDisplay) ports_.showDisplay("00:00", false);
  } catch (const std::exception& e) {
    ReportException("Trouble shutting down the alarm", &e);
  }
}

void TAlarm::AskAlarmMinutes() {
  double minutes = 3;
  const std::string prompt = "When should the next alarm be raised (in minutes)\r\n\r\nCurrent time is " +
                             FormatDateTime("hh:nn:ss", Now()) + "\r\n\r\n";
  // Returning ahead of ResetAlarm is what leaves a running alarm untouched on Cancel.
  if (!GetValue(prompt, minutes, 0, 0, 240)) return;
  ResetAlarm();
  // Rounds to whole minutes, halves upward: 2.5 arms 3 minutes, while 0.4 becomes 0 and the alarm
  // stays off.
  if (std::llround(minutes) != 0) ArmAlarm(static_cast<double>(std::llround(minutes)));
}

std::string TAlarm::SoundFile() const {
  const std::string& chosen = Settings().alarmFile;
  if (!chosen.empty() && FileFound(chosen)) return chosen;
  for (const std::string& sound : ProgramAlarmSounds())
    if (FileFound(sound)) return sound;
  for (const std::string& sound : AlarmFallbackSounds())
    if (FileFound(sound)) return sound;
  return {};
}

void TAlarm::RaiseAlarm() {
  // The timer and Tick can both arrive here for the same alarm; an existing window means it is
  // already ringing.
  if (ports_.dialogExists && ports_.dialogExists()) return;
  try {
    const std::string sound = SoundFile();
    if (!sound.empty()) {
      // A fallback sound replaces the setting in memory only; nothing is written to the settings
      // file here.
      if (Settings().alarmFile != sound) Settings().alarmFile = sound;
      // The window comes before the sound so that a warning about a missing sound device has a
      // window to stand beside.
      if (ports_.showDialog) ports_.showDialog();
      if (ports_.stopTimer) ports_.stopTimer();
      if (ports_.playSound && !ports_.playSound(sound)) {
        if (ports_.beep) ports_.beep();
        const std::string warning = "Alarm!\r\nNo sound device to play the alarm sound";
        if (ports_.warnBesideDialog) ports_.warnBesideDialog(warning);
        else ReportWarning(warning);
      }
    } else {
      if (ports_.beep) ports_.beep();
      if (ports_.postReset) ports_.postReset();
      else ResetAlarm();
      ReportWarning("Alarm!\r\nCannot find alarm MP3 file\r\nUse Tools : Plan : Alarm : Choose MP3");
    }
  } catch (const std::exception& e) {
    ReportException("Error raising alarm", &e);
  }
}

void TAlarm::RestoreAlarm() {
  if ((ports_.dialogExists && ports_.dialogExists()) || !(AlarmTime() > 0)) return;
  const TDateTime now = Now();
  if (now >= AlarmTime()) {
    RaiseAlarm();
    return;
  }
  // The minutes left are worked out before the call because ArmAlarm clears the stored time. A
  // moment 0.0625 days ahead gives 90 minutes; the floor of 0.1 leaves at least 6 seconds.
  ArmAlarm(std::max(0.1, (AlarmTime() - now) * 24 * 60));
}

void TAlarm::Tick() {
  const TDateTime alarm = AlarmTime();
  if (alarm == 0) {
    if (ports_.showDisplay) ports_.showDisplay("00:00", false);
    return;
  }
  const TDateTime now = Now();
  // The absolute value serves both phases: time left before the alarm, delay after it.
  if (ports_.showDisplay) ports_.showDisplay(FormatDateTime("hh:nn:ss", std::fabs(alarm - now)), true);
  if (ports_.dialogExists && ports_.dialogExists()) {
    if (ports_.refreshDialog)
      ports_.refreshDialog(FormatDateTime("hh:nn:ss", now), FormatDateTime("hh:nn:ss", std::fabs(now - alarm)));
  } else if (now > alarm) {
    // Backs up the one-shot timer: a moment that has passed with no window open rings at the next
    // tick.
    RaiseAlarm();
  }
}

void TAlarm::HandleResetRequest() {
  ResetAlarm();
  FreeDialog();
}

void TAlarm::HandleSetRequest() {
  AskAlarmMinutes();
  // After a new time ArmAlarm has already freed the window; this call covers the answer 0, where
  // only ResetAlarm ran.
  FreeDialog();
}

std::string AlarmSetText(double minutes, TDateTime now) {
  // Rounding to seconds before splitting avoids a text such as 1:60: 1.999 minutes is 120 seconds,
  // shown as 2:00.
  const long long seconds = std::llround(minutes * 60);
  std::string secondsText = std::to_string(seconds % 60);
  if (secondsText.size() < 2) secondsText = "0" + secondsText;
  return "Alarm set to go off in " + std::to_string(seconds / 60) + ":" + secondsText + " min.\r\nNow: " +
         FormatDateTime("h:nn:ss", now) + "\r\nAlarm: " + FormatDateTime("h:nn:ss", now + minutes / 60 / 24);
}

std::string StopAlarmCaption(TDateTime now, TDateTime alarmTime) {
  if (alarmTime == 0) return "Stop";
  return "&Stop: " + FormatDateTime("hh:nn:ss", now) + "->" + FormatDateTime("hh:nn:ss", alarmTime) + " (" +
         FormatDateTime("hh:nn:ss", alarmTime - now) + ")";
}

bool ChooseAlarmSound(TDatabase& db) {
  // This refers to the setting itself, so each assignment below changes it at once; the settings
  // file is written only after a choice.
  std::string& file = Settings().alarmFile;
  if (file.empty()) file = DefaultPathForKind(db, 5);
  const std::string chosen = ChooseRegistryFile(db, file, 5, true);
  if (chosen.empty()) return false;
  file = chosen;
  if (!SettingsReadOnly()) SettingsFile().WriteString("Alarm", "File", file);
  return true;
}

}  // namespace qv
