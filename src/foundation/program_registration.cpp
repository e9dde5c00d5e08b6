#include "foundation/program_registration.h"

#include <fcntl.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "foundation/desktop.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "foundation/version.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

// The line that marks a file as written by this program.
constexpr const char* kDesktopMarker = "X-Quelvaron-Registration=1";
constexpr const char* kMimeMarker = "<!-- X-Quelvaron-Registration -->";

std::string DataHome() {
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data) return data;
  const char* home = std::getenv("HOME");
  std::string folder = home && *home ? home : "";
  if (folder.empty())
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) folder = entry->pw_dir;
  return folder + "/.local/share";
}

// The whole file, or nothing when it cannot be read.
std::optional<std::string> ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Writes the file beside itself and renames it into place; false on any failure (the
// old file then stays).
bool WriteReplacing(const std::string& path, const std::string& bytes) {
  std::error_code ec;
  fs::create_directories(fs::path(path).parent_path(), ec);
  std::string temp = path + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) return false;
  bool ok = fchmod(fd, 0644) == 0;
  for (std::size_t done = 0; ok && done < bytes.size();) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) ok = false;
    else done += static_cast<std::size_t>(n);
  }
  ok = fsync(fd) == 0 && ok;
  ok = close(fd) == 0 && ok;
  if (ok) ok = rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) unlink(temp.c_str());
  return ok;
}

// Quotes a program path as one argument of an "Exec" line, then escapes it as a value
// of a desktop entry.
std::string ExecArgument(const std::string& path) {
  std::string quoted = "\"";
  for (char c : path) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  std::string value;
  for (char c : quoted) {
    if (c == '\\') value += '\\';
    value += c;
  }
  return value;
}

std::string DesktopEntry(const std::string& program) {
  return std::string("[Desktop Entry]\n") +
         "Type=Application\n"
         "Name=Quelvaron\n"
         "Icon=quelvaron\n"
         "Exec=" + ExecArgument(program) + " %f\n" +
         "MimeType=" + kCollectionMimeType + ";\n" +
         "Terminal=false\n" +
         kDesktopMarker + "\n";
}

std::string MimePackage() {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + kMimeMarker + "\n" +
         "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
         "  <mime-type type=\"" + kCollectionMimeType + "\">\n" +
         "    <comment>Quelvaron collection</comment>\n"
         "    <glob pattern=\"*.Kno\"/>\n"
         "    <glob pattern=\"*.kno\"/>\n"
         "  </mime-type>\n"
         "</mime-info>\n";
}

bool HasLine(const std::string& text, const std::string& line) {
  std::istringstream in(text);
  std::string l;
  while (std::getline(in, l)) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    if (l == line) return true;
  }
  return false;
}

// Writes the file when it is missing or ours and its content differs; true when written.
bool WriteIfChanged(const std::string& path, const std::string& content, const std::string& marker) {
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0) {
    const auto existing = ReadWhole(path);
    if (!existing || !S_ISREG(st.st_mode) || !HasLine(*existing, marker)) return false;  // not ours
    if (*existing == content) return false;
  }
  return WriteReplacing(path, content);
}

// The program's icon, named "quelvaron" by its launchers: a scalable picture in the
// user's icon theme folder.
std::string ProgramIcon() {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + kMimeMarker + "\n" +
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\" viewBox=\"0 0 64 64\">\n"
         "  <rect x=\"2\" y=\"2\" width=\"60\" height=\"60\" rx=\"12\" fill=\"#1f4e9c\"/>\n"
         "  <circle cx=\"30\" cy=\"29\" r=\"16\" fill=\"none\" stroke=\"#ffdc00\" stroke-width=\"7\"/>\n"
         "  <path d=\"M36 36 L50 52\" stroke=\"#ffdc00\" stroke-width=\"7\" stroke-linecap=\"round\"/>\n"
         "</svg>\n";
}

// Writes the icon the launchers name, when it is missing or ours and changed.
void InstallProgramIcon() { WriteIfChanged(ProgramIconPath(), ProgramIcon(), kMimeMarker); }

// The value of XDG_DESKTOP_DIR in the user's "user-dirs.dirs" (as xdg-user-dir reads it:
// a quoted path, "$HOME/" standing for the home folder); "" when it names none.
std::string UserDirsDesktop(const std::string& home) {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const std::string file = (config && *config ? std::string(config) : home + "/.config") + "/user-dirs.dirs";
  const auto text = ReadWhole(file);
  if (!text) return {};
  std::istringstream in(*text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string key = "XDG_DESKTOP_DIR=";
    if (line.rfind(key, 0) != 0) continue;
    std::string value = line.substr(key.size());
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') return {};
    value = value.substr(1, value.size() - 2);
    if (value.rfind("$HOME/", 0) == 0) value = home + value.substr(5);
    else if (value == "$HOME") value = home;
    // Only an absolute path counts; "$HOME" alone means the desktop is switched off.
    if (value.empty() || value.front() != '/' || value == home) return {};
    return value;
  }
  return {};
}

}  // namespace

std::string ProgramIconPath() { return DataHome() + "/icons/hicolor/scalable/apps/quelvaron.svg"; }

std::string ProgramExecutablePath() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.string();
}

std::string DesktopEntryPath() { return DataHome() + "/applications/quelvaron.desktop"; }
std::string MimePackagePath() { return DataHome() + "/mime/packages/quelvaron.xml"; }

std::string ExecProgramOfDesktopEntry(const std::string& entryText) {
  std::istringstream in(entryText);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("Exec", 0) != 0) continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos || Trim(line.substr(4, eq - 4)) != "") continue;
    // The value's escapes first, then the quoting of the command line.
    std::string value;
    const std::string raw = Trim(line.substr(eq + 1));
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == '\\' && i + 1 < raw.size()) {
        const char next = raw[++i];
        value += next == 's' ? ' ' : next == 'n' ? '\n' : next == 't' ? '\t' : next == 'r' ? '\r' : next;
      } else {
        value += raw[i];
      }
    }
    std::string program;
    if (!value.empty() && value[0] == '"') {
      for (std::size_t i = 1; i < value.size() && value[i] != '"'; ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) ++i;
        program += value[i];
        if (value[i] == '%' && i + 1 < value.size() && value[i + 1] == '%') ++i;
      }
    } else {
      program = value.substr(0, value.find(' '));
    }
    return program;
  }
  return "";
}

bool ConfirmChangeDefaultProgram(const std::string& registeredPath) {
  try {
    if (registeredPath.empty()) return true;
    const std::string exe = ProgramExecutablePath();
    if (SameText(registeredPath, exe)) return false;
    std::error_code ec;
    if (!fs::is_regular_file(registeredPath, ec)) return true;
    return AskYesNo("Do you want to change your default Quelvaron?\r\n   From: " + registeredPath + "\r\n   " +
                    "To: " + exe + "\r\n   " + "Version: " + GetVersionText()) == idYes;
  } catch (const std::exception& e) {
    ReportException("Error changing default Quelvaron path", &e);
    return false;
  }
}

std::string SleepLogDesktopEntryPath() { return DataHome() + "/applications/noctilog.desktop"; }

void RegisterSleepLogProgram(const std::string& program) {
  try {
    if (program.empty() || program.find_first_of("\r\n") != std::string::npos) return;
    const std::string entry = std::string("[Desktop Entry]\n") +
                              "Type=Application\n"
                              "Name=Noctilog\n"
                              "Exec=" + ExecArgument(program) + " %f\n" +
                              "MimeType=" + kTimelineMimeType + ";\n" +
                              "Terminal=false\n" + kDesktopMarker + "\n";
    const std::string package = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + kMimeMarker + "\n" +
                                "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                                "  <mime-type type=\"" + kTimelineMimeType + "\">\n" +
                                "    <comment>Noctilog</comment>\n"
                                "    <glob pattern=\"*.tim\"/>\n"
                                "  </mime-type>\n"
                                "</mime-info>\n";
    WriteIfChanged(SleepLogDesktopEntryPath(), entry, kDesktopMarker);
    WriteIfChanged(DataHome() + "/mime/packages/noctilog.xml", package, kMimeMarker);
  } catch (...) {
    // The registration is a convenience: the sleep log runs without it.
  }
}

namespace {

// The program the user replaced as the default one goes out of the way under the name
// ".old": an older version started by chance on the same collection could spoil it. A
// file of that name already there is kept; any failure leaves the program as it was.
void RenameReplacedProgram(const std::string& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return;
  const std::string renamed = fs::path(path).replace_extension(".old").string();
  if (renamed == path || fs::exists(renamed, ec) || ec) return;
  fs::rename(path, renamed, ec);
  if (ec) return;
  ReportWarning("Old Quelvaron renamed\r\nFrom: " + path + "\r\n" + "To: " + renamed + "\r\n" +
                "Do not restore old Quelvaron!" + "\r\n" + "Version conflict can lead to loss of data!");
}

}  // namespace

void RegisterAsDefaultProgram() {
  try {
    const std::string exe = ProgramExecutablePath();
    // A path with a line break cannot stand in a desktop entry.
    if (exe.empty() || exe.find_first_of("\r\n") != std::string::npos) return;

    const std::string entryPath = DesktopEntryPath();
    std::string program = exe;
    std::string replaced;  // the other program the user agreed to replace
    if (const auto existing = ReadWhole(entryPath); existing && HasLine(*existing, kDesktopMarker)) {
      const std::string registered = ExecProgramOfDesktopEntry(*existing);
      // Without the user's agreement the entry keeps the program it names.
      if (!ConfirmChangeDefaultProgram(registered)) program = registered;
      else replaced = registered;
    }
    if (WriteIfChanged(entryPath, DesktopEntry(program), kDesktopMarker) && !replaced.empty())
      RenameReplacedProgram(replaced);
    InstallProgramIcon();

    const std::string mimePath = MimePackagePath();
    if (WriteIfChanged(mimePath, MimePackage(), kMimeMarker)) {
      // Refreshes the user's own MIME database; without the tool the desktop does it later.
      Desktop().RunProgram("update-mime-database", {fs::path(mimePath).parent_path().parent_path().string()}, "");
    }
  } catch (const std::exception&) {
    // Registration is a convenience: a failure leaves the files as they were.
  }
}

std::string NextLogonEntryPath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && *config) return std::string(config) + "/autostart/quelvaron-next-logon.desktop";
  const char* home = std::getenv("HOME");
  std::string folder = home && *home ? home : "";
  if (folder.empty())
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) folder = entry->pw_dir;
  return folder + "/.config/autostart/quelvaron-next-logon.desktop";
}

bool ArrangeStartAtNextLogon() {
  try {
    const std::string exe = ProgramExecutablePath();
    if (exe.empty() || exe.find_first_of("\r\n") != std::string::npos) return false;
    const std::string entry = std::string("[Desktop Entry]\n") +
                              "Type=Application\n"
                              "Name=Quelvaron\n"
                              "Icon=quelvaron\n"
                              "Exec=" + ExecArgument(exe) + "\n" +
                              "Terminal=false\n" +
                              kDesktopMarker + "\n";
    const std::string path = NextLogonEntryPath();
    if (WriteIfChanged(path, entry, kDesktopMarker)) return true;
    const auto existing = ReadWhole(path);
    return existing && *existing == entry;
  } catch (const std::exception&) {
    return false;
  }
}

void CancelStartAtNextLogon() {
  const std::string path = NextLogonEntryPath();
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  if (const auto existing = ReadWhole(path); existing && HasLine(*existing, kDesktopMarker)) unlink(path.c_str());
}

std::string DesktopFolder() {
  if (const char* desktop = std::getenv("XDG_DESKTOP_DIR"); desktop && *desktop) return desktop;
  const char* home = std::getenv("HOME");
  const std::string homeFolder = home && *home ? home : "";
  // The desktop's own (localized) name, as the user's folder settings give it.
  const std::string named = UserDirsDesktop(homeFolder);
  return named.empty() ? homeFolder + "/Desktop" : named;
}

std::string DesktopShortcutPath() { return DesktopFolder() + "/QV2006.desktop"; }
// The menu entry is the program's one desktop entry, the one start-up registers: the
// menu never lists the program twice.
std::string MenuShortcutPath() { return DesktopEntryPath(); }

void InstallProgramShortcuts() {
  const std::string exe = ProgramExecutablePath();
  if (exe.empty() || exe.find_first_of("\r\n") != std::string::npos)
    throw std::runtime_error("Cannot find the program's executable");
  const std::string folder = fs::path(exe).parent_path().string();
  std::string pathValue;
  for (char c : folder) {
    if (c == '\\') pathValue += '\\';
    pathValue += c;
  }
  // The launchers' icon first, so that they show it at once.
  InstallProgramIcon();
  const std::string launcher = std::string("[Desktop Entry]\n") +
                               "Type=Application\n"
                               "Name=Quelvaron\n"
                               "Icon=quelvaron\n"
                               "Exec=" + ExecArgument(exe) + "\n" +
                               "Path=" + pathValue + "\n" +
                               "Terminal=false\n";
  if (!WriteReplacing(DesktopShortcutPath(), launcher)) throw std::runtime_error("Cannot write " + DesktopShortcutPath());
  // A launcher on the desktop starts only when it may be executed.
  chmod(DesktopShortcutPath().c_str(), 0755);
  // The menu's entry: the registered one, written for this executable.
  if (!WriteReplacing(MenuShortcutPath(), DesktopEntry(exe))) throw std::runtime_error("Cannot write " + MenuShortcutPath());
}

}  // namespace qv
