// Facts about the computer and small services of the desktop that the whole program
// shares: the report of the computer for error reports and the properties box, the
// system and browser version texts, user, computer and host names, the memory in use,
// the screen size and character metrics used for layout, the wait cursor, waiting with
// the windows alive, a quick look for the Esc key, and keeping the clipboard around the
// program's own use of it.
//
// The windows layer installs the services that need a display (TSystemServices,
// TClipboardServices) and sets the metrics at start-up; until then the services do the
// least (no cursor, no clipboard) and the metrics keep their initial values.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

// ---- Start-up values ------------------------------------------------------------------

// Screen and character metrics, in pixels. The windows layer reads them from the primary
// screen before any window is shown; the main window replaces the character metrics once
// it knows its font.
struct TSystemMetrics {
  int screenWidth = 1024;
  int screenHeight = 768;
  int averageCharWidth = 10;  // of the main font
  int lineHeight = 16;        // of the main font, with its leading
  int captionHeight = 19;
  int menuHeight = 19;
  int borderWidth = 1;
  int frameWidth = 4;
  int scrollBarWidth = 16;
};

TSystemMetrics& SystemMetrics();
inline int ScreenWidth() { return SystemMetrics().screenWidth; }
inline int ScreenHeight() { return SystemMetrics().screenHeight; }

// What the program's HTML engine says of itself (its navigator object), read once at
// start-up by the web layer. The version stays "0" until it is read.
struct TBrowserData {
  std::string appCodeName;
  std::string appMinorVersion;
  std::string appName;
  std::string appVersion = "0";
  std::string userAgent;
  std::string browserLanguage;
  std::string systemLanguage;
  std::string userLanguage;
};

TBrowserData& BrowserData();
// The browser version number kept by the last IEVersionText (0 until then).
double BrowserVersion();

// ---- Reports and names ----------------------------------------------------------------

// The report of the computer: system and HTML engine, languages, user, computer,
// memory, text encodings, file system, host, address and network, one line each.
std::string SystemReport();
// The operating system's name and version, ended by a blank.
std::string WindowsVersionText();
// The number after "MSIE " in the browser's version, up to the next ";", formatted
// "0.0" and kept as the browser version number; "0.0" (and 0) when there is none.
std::string IEVersionText();
// A readable name for a language code of the HTML engine ("en-us" gives "English (US)").
std::string LanguageName(const std::string& code);
// The user's login name, at most 128 characters.
std::string GetUserNameText();
// The computer's name, at most 128 characters.
std::string GetComputerNameText();
// The host name and its first IPv4 address; both empty when the name does not resolve.
void GetHostAndIP(std::string& host, std::string& address);
// Whether a network interface other than the loopback is up.
bool NetworkInstalled();
// The identity of the file system that holds the path, as two groups of four upper-case
// hexadecimal digits ("1A2B-3C4D"); "-" when it cannot be read ("HD ID Error" reported).
std::string VolumeSerialText(const std::string& path);
// The type of the file system that holds the path ("ext4", "tmpfs"), from the mount
// table; "" when it cannot be told.
std::string FileSystemTypeOf(const std::string& path);
// The memory available to programs and the memory the program holds (its resident
// size), in bytes; both 0 after "Out of memory" when they cannot be read.
void GetHeapUsage(std::uint64_t& freeBytes, std::uint64_t& allocatedBytes);
// The memory the program holds, in bytes.
std::uint64_t AllocatedMemory();

// ---- Desktop services -----------------------------------------------------------------

class TSystemServices {
 public:
  virtual ~TSystemServices() = default;
  // The wait cursor until the program is idle again, whatever the windows' own cursors.
  virtual void SetHourglassCursor() {}
  virtual void SetArrowCursor() {}
  // Returns after the given milliseconds, keeping the windows alive meanwhile.
  virtual void WaitMilliseconds(std::int64_t ms);
  // Takes the waiting keyboard input off the queue up to an Esc key press; true when one
  // was found (input after it stays queued).
  virtual bool EscapePressed() { return false; }
  // Brings the main window to the foreground.
  virtual void ActivateMainWindow() {}
  // Converts a picture file into the format of the target's extension (a JPEG at quality
  // 80), replacing the target whole; false when it could not. The picture decoders live
  // with the windows, so without them nothing is converted.
  virtual bool ConvertPicture(const std::string& source, const std::string& target) { return false; }
};

TSystemServices& SystemServices();
// Installs `services` (not owned; nullptr restores the default); returns the previous.
TSystemServices* InstallSystemServices(TSystemServices* services);

void SetHourglassCursor();
void SetArrowCursor();
// Waits round(seconds * 1000) milliseconds with the windows alive.
void WaitSeconds(double seconds);
bool EscapePressed();
void ActivateMainWindow();
bool ConvertPictureFile(const std::string& source, const std::string& target);
// Opens a file with the desktop's handler, or an address in the browser; a failure is
// reported with ReportShellError.
void ShellOpen(const std::string& fileOrAddress);
// The end of an export that wrote `file`: tells what was written (`summary`, then the
// file and its size) and, when the desktop has a program for the file's type, offers to
// open it. Without such a program nothing is attempted: the export did its work, and a
// missing handler is no failure of it.
void ReportExportWritten(const std::string& file, const std::string& summary);

// ---- Clipboard ------------------------------------------------------------------------

class TClipboardServices {
 public:
  virtual ~TClipboardServices() = default;
  virtual void SaveClipboard() {}
  virtual void RestoreClipboard() {}
  virtual bool SaveClipboardWave(const std::string& path) { return false; }
};

TClipboardServices& ClipboardServices();
// Installs `services` (not owned; nullptr restores the default); returns the previous.
TClipboardServices* InstallClipboardServices(TClipboardServices* services);

// Keeps the clipboard's text and picture, before the program puts its own data there.
void SaveClipboard();
// Puts the kept picture and text back and forgets them.
void RestoreClipboard();
// Writes the clipboard's wave audio as the file; false (and no file) when there is none.
bool SaveClipboardWave(const std::string& path);

// The hourglass cursor for the span of an operation, the arrow again at its end.
class TWaitCursor {
 public:
  TWaitCursor() { SetHourglassCursor(); }
  ~TWaitCursor() { SetArrowCursor(); }
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;
};

}  // namespace qv
