// The sleep-log program: the same executable started under a name that contains
// "NOCTILOG" (the build makes a link named "noctilog") shows only the timeline window, on
// timeline files of its own. Its settings live in an ini file in the program folder named
// after the program ("noctilog.ini"): section Name, key User (whose data it is); section
// Path, key Sleep data (the timeline file); section State, keys Maximized, Width, Height
// and Top day (the window).
#pragma once

#include <string>

namespace qv {

// Whether a program of this path is the sleep-log program (its upper-case file name
// contains "NOCTILOG").
bool IsSleepLogProgram(const std::string& programPath);

struct TSleepLogSettings {
  std::string iniPath;
  bool maximized = false;
  int width = 0;   // 0: the window's own size
  int height = 0;
  int topDay = 0;
};

// The program-wide sleep-log mode: off in the ordinary program.
bool SleepLogMode();
TSleepLogSettings& SleepLogSettings();

// Start-up of the sleep-log program: the mode is set, the program folder's "sleep" folder
// made, the user name (default: the computer name, "-" and the login name) and the
// timeline file (default: the user name + ".tim" in the sleep folder) read into the
// timeline store, the window's settings read, and the sleep log registered with the
// desktop as the handler of timeline files (failures ignored).
void StartSleepLog(const std::string& programPath);
// The window's settings written back, then the timeline file and the user name.
void SaveSleepLogSettings();
// Ends the mode (for tests).
void EndSleepLog();

// The sleep folder of the program folder.
std::string SleepFolder();

}  // namespace qv
