// The program settings file "quelvaron.ini" in the program's bin folder: the program-wide
// settings that do not belong to one collection. It is opened once at start-up (an older
// "qv8.ini" is carried over once), read into the program-wide settings record, and
// written back at shut-down unless the file is read-only. Other parts of the program
// read and write their own keys through SettingsFile() while the program runs.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/ini_file.h"

namespace qv {

// What the defaults of a few keys are computed from: the screen and the main window's
// font. The windows fill in the real values before the settings are read.
struct TScreenMetrics {
  int width = 1024;
  int height = 768;
  int captionHeight = 22;
  int fontHeight = -12;  // the main window's font height in pixels (negative: character height)
};

struct TBrowserColumn {
  std::string name;  // at most 8 characters
  int width = 0;
};
constexpr int kBrowserColumnCount = 18;
// The default browser columns, 1..18 at indexes 0..17.
const std::array<TBrowserColumn, kBrowserColumnCount>& DefaultBrowserColumns();

// The program-wide values read by ReadSettings and written by WriteSettings. A new record
// holds the values the program starts with; several keys default to what the record held
// before the read (the main window's font, the help mode, the level, the alarm file).
struct TProgramSettings {
  // [Application]: the font of the main window and its toolbars. These starting values
  // stand for "no font chosen": the windows then keep the desktop's font
  // (InterfaceFontChosen).
  std::string fontName = "Arial";
  int fontSize = 9;
  int fontColor = 0;
  std::string fontStyle;  // letters "B", "I", "U", "S"
  std::uint8_t fontCharset = 1;
  // [Language] "Localization": the interface language.
  std::string interfaceLanguage = "None";
  // [Reading] "RTF filter": always 8 letters.
  std::string rtfFilter = "TWBASHrd";
  // [Windows]: the hint switch (written by its owner when it changes, not here) and the
  // position of the pick dialogs.
  bool hints = true;
  int choiceX = 0;
  int choiceY = 0;
  // [System] "Show tips": the question of the day at start-up. ("Debugging version" is
  // the program-wide DebuggingOption() of the reporting routines.)
  bool showTips = true;
  // [Help] "Mode" 0..3.
  std::uint8_t helpMode = 3;
  // [Statistics] "Report Path": the folder of statistics reports.
  std::string reportPath;
  // [Learning] "Midnight shift": hours after midnight at which the collection day changes.
  std::uint8_t midnightShift = 0;
  // [Quelvaron] "Level" 0..3 (0 Beginner) and "Remove formatting".
  std::uint8_t level = 0;
  bool removeFormatting = true;
  // [E-Mail] "Addressee"; "FAQ file" (the open collection's FAQ file, written only).
  std::string addressee;
  std::string faqFile;
  // [Contents] "DragDrop" and "Type" of the contents window.
  std::uint8_t contentsDragDrop = 0;
  std::uint8_t contentsType = 0;
  // [Browser] "Col<n> Name", "Col<n> Width".
  std::array<TBrowserColumn, kBrowserColumnCount> browserColumns = DefaultBrowserColumns();
  // [Workload] and [MWorkload]: the workload window.
  std::array<int, 3> workloadColumns{60, 140, 50};
  std::array<int, 3> monthlyColumns{30, 100, 70};
  int workloadWidth = 0;
  int workloadHeight = 0;
  int workloadTop = 0;
  int workloadLeft = 0;
  std::string workloadDateFormat = "c, ddd";
  // [Alarm] "Time" (days since 30 December 1899; 0 = no alarm; written by the alarm when
  // it changes, not here) and "File" (the alarm sound).
  double alarmTime = 0;
  std::string alarmFile;
};

// True when the record holds an interface font that the user chose in the options: one
// that differs from the record's starting font. That font ("Arial" 9, as earlier versions
// wrote it at every end without a choice) stands for the desktop's font, which the windows
// keep; WriteSettings stores the font keys only for a chosen font.
bool InterfaceFontChosen(const TProgramSettings& s);

// The settings file's path: ProgramBinFolder() + "/quelvaron.ini".
std::string SettingsFilePath();

// Opens the settings file of the run: carries over "qv8.ini" when there is no settings
// file yet, takes the read-only test, and reads the settings into Settings().
void OpenSettingsFile(const TScreenMetrics& screen = {});
// The settings file of the run (on SettingsFilePath() until OpenSettingsFile ran).
TIniFile& SettingsFile();
// True when the settings file is read-only: it is then never written by WriteSettings nor
// by the writers that test this flag.
bool SettingsReadOnly();
// The program-wide settings.
TProgramSettings& Settings();
// The program-wide midnight shift (hours), as read from the settings.
std::uint8_t MidnightShift();

// True when the file exists and has the read-only attribute; otherwise writes
// [Test] "Read-Only" = 0 as a write test and gives false (a failed test gives false too).
bool IsSettingsReadOnly(const std::string& path);

// Reads the settings keys of `file` into `settings`; sets the debugging option.
void ReadSettings(TIniFile& file, TProgramSettings& settings, const TScreenMetrics& screen);
// Writes the settings keys, then the browser columns and the workload settings; reports
// "Cannot write to quelvaron.ini" and gives false when the file refuses a write. It does
// not test the read-only flag: the program-wide WriteSettings() does.
bool WriteSettings(TIniFile& file, const TProgramSettings& settings);
// Settings() into SettingsFile(), unless SettingsReadOnly(); false when a write failed.
bool WriteSettings();
// The user level and the question-of-the-day switch of Settings() into the settings file
// the run opened, at once, as the user changes them (not when SettingsReadOnly(), nor before
// OpenSettingsFile); a refused write is reported and gives false.
bool WriteLevelSetting();
bool WriteShowTipsSetting();

// The browser columns: a file without the name of column 18 has its [Browser] section
// erased and every column takes its default; names are cut to 8 characters; a width of 0
// takes the default.
void ReadBrowserColumns(TIniFile& file, TProgramSettings& settings);
bool WriteBrowserColumns(TIniFile& file, const TProgramSettings& settings);
// The workload window's column widths, size, position and date format.
void ReadWorkloadSettings(TIniFile& file, TProgramSettings& settings, const TScreenMetrics& screen);
bool WriteWorkloadSettings(TIniFile& file, const TProgramSettings& settings);

// Carries the settings of "qv8.ini" in the bin folder over into "quelvaron.ini" (only
// the keys that ReadSettings and WriteSettings handle) and deletes "qv8.ini" once the new
// file is written; without "qv8.ini" makes sure the bin folder exists.
void MigrateOldSettings(TProgramSettings& settings, const TScreenMetrics& screen);

}  // namespace qv
