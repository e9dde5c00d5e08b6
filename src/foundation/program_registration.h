// Registering the program as the handler of collection files for the user: a desktop
// entry "quelvaron.desktop" in $XDG_DATA_HOME/applications (default ~/.local/share) that
// opens a file with this executable, and the MIME type of collection files (*.Kno) in
// $XDG_DATA_HOME/mime/packages/quelvaron.xml. Each file is written only when its content
// changes, and only when it is ours: a file of that name that this program did not
// write is left alone.
#pragma once

#include <string>

namespace qv {

// The MIME type of collection files.
inline constexpr const char* kCollectionMimeType = "application/x-quelvaron-collection";

// This program's executable, as the system reports it.
std::string ProgramExecutablePath();
// The user's desktop entry of the program and the MIME package of collection files.
std::string DesktopEntryPath();
std::string MimePackagePath();
// The program named by a desktop entry's "Exec" line (its first argument); "" when none.
std::string ExecProgramOfDesktopEntry(const std::string& entryText);

// Called once at start-up: writes the desktop entry (its program only when
// ConfirmChangeDefaultProgram agrees) and the MIME package, and asks the desktop to
// refresh its MIME database when the package changed. Failures are ignored.
void RegisterAsDefaultProgram();
// Whether the desktop entry may name this executable instead of `registeredPath`: true
// for none or a program that no longer exists, false for this one (letter case ignored),
// else the user is asked.
bool ConfirmChangeDefaultProgram(const std::string& registeredPath);

// The MIME type of timeline files (*.tim).
inline constexpr const char* kTimelineMimeType = "application/x-noctilog-timeline";
// The sleep-log program as the handler of timeline files: the desktop entry
// "noctilog.desktop" that opens a file with `program` (the path it was started by, which
// carries its name) and the MIME package "noctilog.xml". Written as the files above, only
// when changed and ours; failures are ignored.
void RegisterSleepLogProgram(const std::string& program);
std::string SleepLogDesktopEntryPath();

// The program's start at the user's next logon, arranged when the desktop session ends
// with the program running: an autostart entry "quelvaron-next-logon.desktop" in
// $XDG_CONFIG_HOME/autostart (default ~/.config) that starts this executable. The start
// happens once: the program removes the entry again when it starts. Arrange: false when
// the entry could not be written; a file of that name that is not ours is left alone.
std::string NextLogonEntryPath();
bool ArrangeStartAtNextLogon();
void CancelStartAtNextLogon();

// The shortcuts of File : Installation : Install icons: a launcher "QV2006.desktop" on
// the user's desktop ($XDG_DESKTOP_DIR, else the desktop folder of the user's
// "user-dirs.dirs", else ~/Desktop) starting this executable in its own folder, and the
// program's desktop entry (DesktopEntryPath, the one start-up registers) in the menu of
// programs, written for this executable. Both name the icon "quelvaron", installed at
// ProgramIconPath (also at start-up's registration). Missing folders are made; existing
// launchers are overwritten. Throws when a launcher cannot be written.
std::string ProgramIconPath();
std::string DesktopFolder();
std::string DesktopShortcutPath();
std::string MenuShortcutPath();
void InstallProgramShortcuts();

}  // namespace qv
