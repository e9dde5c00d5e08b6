// The sleep-log program (timeline_standalone.h).
#include "plan_sleep/timeline_standalone.h"

#include <algorithm>
#include <filesystem>

#include "foundation/file_ops.h"
#include "foundation/folders.h"
#include "foundation/program_registration.h"
#include "foundation/strings.h"
#include "foundation/system_info.h"
#include "plan_sleep/activity_timeline.h"
#include "platform/ini_file.h"
#include "platform/program_folder.h"

namespace qv {

namespace {

bool gSleepLog = false;

std::string BareName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Only the file name counts: "/opt/noctilog/run" is judged by "run" and is not the sleep log.
bool IsSleepLogProgram(const std::string& programPath) {
  return UpperCase(BareName(programPath)).find("NOCTILOG") != std::string::npos;
}

bool SleepLogMode() { return gSleepLog; }

TSleepLogSettings& SleepLogSettings() {
  static TSleepLogSettings settings;
  return settings;
}

std::string SleepFolder() { return JoinPath(ProgramFolder(), "sleep"); }

void StartSleepLog(const std::string& programPath) {
  gSleepLog = true;
  TSleepLogSettings& s = SleepLogSettings();
  s = {};
  s.iniPath = JoinPath(ProgramFolder(), RemoveExtension(BareName(programPath)) + ".ini");
  MakeDirectory(SleepFolder(), false, false);
  TIniFile ini(s.iniPath);
  TTimelineState& state = Timeline();
  state.SleepUserName = ini.ReadString("Name", "User", GetComputerNameText() + "-" + GetUserNameText());
  // Must follow the reading of the user name, which the default file name is built from: user
  // "pc-user" gives "pc-user.tim".
  state.SleepDataPath =
      ini.ReadString("Path", "Sleep data", JoinPath(SleepFolder(), state.SleepUserName + ".tim"));
  s.maximized = ini.ReadBool("State", "Maximized", false);
  // Values from the file are brought into range: 5000 becomes 2000, and a negative width becomes
  // 0, the window's own size.
  s.width = std::clamp(ini.ReadInteger("State", "Width", 0), 0, 2000);
  s.height = std::clamp(ini.ReadInteger("State", "Height", 0), 0, 1600);
  s.topDay = std::clamp(ini.ReadInteger("State", "Top day", 0), 0, 65535);
  // Timeline files open in the sleep log from the desktop.
  std::error_code ec;
  // The error_code form reports a failure instead of throwing, so a path that cannot be made
  // absolute just skips the registration.
  const std::filesystem::path program = std::filesystem::absolute(programPath, ec);
  if (!ec) RegisterSleepLogProgram(program.string());
}

void SaveSleepLogSettings() {
  const TSleepLogSettings& s = SleepLogSettings();
  // The path is empty before StartSleepLog and again after EndSleepLog, so a save then writes
  // nothing; the save has to come before the end.
  if (s.iniPath.empty()) return;
  TIniFile ini(s.iniPath);
  if (ini.IsReadOnly()) return;
  ini.WriteBool("State", "Maximized", s.maximized);
  // The size of a maximized window is not written, so the file keeps the last normal size.
  if (!s.maximized && s.width > 0 && s.height > 0) {
    ini.WriteInteger("State", "Width", s.width);
    ini.WriteInteger("State", "Height", s.height);
  }
  ini.WriteInteger("State", "Top day", s.topDay);
  ini.WriteString("Path", "Sleep data", Timeline().SleepDataPath);
  ini.WriteString("Name", "User", Timeline().SleepUserName);
}

void EndSleepLog() {
  gSleepLog = false;
  SleepLogSettings() = {};
}

}  // namespace qv
