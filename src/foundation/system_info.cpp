/*
 * Collects facts about the computer from system calls, /proc and /etc, and passes desktop and
 * clipboard requests on to replaceable service objects. SystemReport joins the facts into one text
 * and relies on IEVersionText having refreshed the browser version from the shared browser data.
 * The services are reached through pointers that stand for built-in defaults while they are null,
 * so the forwarding functions work before anything is installed. ShellOpen and ReportExportWritten
 * build on the desktop and message box routines.
 */
#include "foundation/system_info.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <langinfo.h>
#include <net/if.h>
#include <netdb.h>
#include <pwd.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "foundation/dates.h"
#include "foundation/desktop.h"
#include "foundation/file_ops.h"
#include "foundation/message_boxes.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "platform/program_folder.h"

namespace qv {

namespace {

// Counted in bytes. It caps the user and computer names and sizes the host name buffer.
constexpr std::size_t kMaxNameLength = 128;

TBrowserData gBrowserData;
// Set by IEVersionText and by nothing else here, so it can lag behind a change of gBrowserData.
double gBrowserVersion = 0;

std::string Limited(std::string text) {
  if (text.size() > kMaxNameLength) text.resize(kMaxNameLength);
  return text;
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  // A text shorter than the prefix compares as unequal, so no length check is needed.
  return text.compare(0, prefix.size(), prefix) == 0;
}

// The value of a "KEY=value" line of /etc/os-release, quotes removed; "" when missing.
std::string OsReleaseValue(const std::string& key) {
  std::ifstream in("/etc/os-release");
  std::string line;
  while (std::getline(in, line)) {
    // The "=" belongs to the comparison, so the key VERSION does not match a VERSION_ID line. The
    // first matching line wins.
    if (!StartsWith(line, key + "=")) continue;
    std::string value = line.substr(key.size() + 1);
    // Quotes are removed just as a matching pair; the length check keeps a single quote mark from
    // counting as both ends.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    return value;
  }
  return "";
}

// The folder itself, or the nearest folder above it that exists.
std::string ExistingFolderOf(std::string folder) {
  // For "/a/b/c" where just "/a" exists, the steps are "/a/b" and then "/a". A relative name with
  // no existing part runs out and gives ".". The error code form of is_directory keeps an
  // unreadable folder from throwing.
  std::error_code ec;
  while (!folder.empty() && !std::filesystem::is_directory(folder, ec)) {
    const auto slash = folder.rfind('/');
    folder = slash == std::string::npos ? std::string() : slash == 0 ? "/" : folder.substr(0, slash);
    // The root has no folder above it, so the loop would repeat forever if the root failed the
    // test.
    if (folder == "/") break;
  }
  return folder.empty() ? "." : folder;
}

TSystemServices gDefaultServices;
// Null means that the default object above is used. The installed object belongs to whoever
// installed it.
TSystemServices* gServices = nullptr;
TClipboardServices gDefaultClipboard;
TClipboardServices* gClipboard = nullptr;

}  // namespace

TSystemMetrics& SystemMetrics() {
  // Created at first use, so it is ready whenever it is first asked for. Callers get the object
  // itself and can change the metrics in place.
  static TSystemMetrics metrics;
  return metrics;
}

TBrowserData& BrowserData() { return gBrowserData; }
double BrowserVersion() { return gBrowserVersion; }

std::string WindowsVersionText() {
  std::string text;
  const std::string distribution = OsReleaseValue("PRETTY_NAME");
  if (!distribution.empty()) text += distribution + " ";
  struct utsname names {};
  // Each part brings its own trailing blank, and a part that cannot be read is simply left out.
  if (uname(&names) == 0) text += std::string(names.sysname) + " " + names.release + " (" + names.machine + ") ";
  return text;
}

std::string IEVersionText() {
  // Reset first, so that a version from an earlier call does not survive a text without "MSIE ".
  gBrowserVersion = 0;
  const std::string& version = gBrowserData.appVersion;
  const std::size_t at = PosText("MSIE ", version);  // 1-based, 0 when missing
  if (at > 0) {
    // The position counts from 1 and the marker has 5 characters. In "x MSIE 4.5; y" it is 3, so
    // the rest starts at index 7 as "4.5; y" and is cut to "4.5".
    std::string rest = version.substr(at - 1 + 5);
    const std::size_t end = rest.find(';');
    if (end != std::string::npos) rest.resize(end);
    double number = 0;
    if (TextToFloat(Trim(rest), number)) gBrowserVersion = number;
  }
  return FormatFloat("0.0", gBrowserVersion);
}

std::string LanguageName(const std::string& code) {
  std::string name = code;
  // Later lines overwrite earlier ones, so the general forms must come before the exact codes:
  // "en-gb" first becomes "English (en-gb)" and then "English (UK)". The comparison minds case,
  // and an unknown code is returned unchanged.
  if (StartsWith(code, "en-")) name = "English (" + code + ")";
  if (StartsWith(code, "ar")) name = "Arabic (" + code + ")";
  if (code == "pl") name = "Polish";
  if (code == "cs") name = "Czech";
  if (code == "sr") name = "Serbian (Latin)";
  if (code == "en-gb") name = "English (UK)";
  if (code == "en-us") name = "English (US)";
  return name;
}

std::string GetUserNameText() {
  std::string name;
  // The account of the effective user comes first; the USER variable is asked when that gives no
  // name.
  if (const passwd* entry = getpwuid(geteuid()); entry && entry->pw_name) name = entry->pw_name;
  if (name.empty())
    if (const char* user = std::getenv("USER")) name = user;
  return Limited(name);
}

std::string GetComputerNameText() {
  struct utsname names {};
  if (uname(&names) != 0) return "";
  return Limited(names.nodename);
}

void GetHostAndIP(std::string& host, std::string& address) {
  host.clear();
  address.clear();
  // The buffer is zeroed and one byte longer than the length passed on, so the name stays
  // terminated even when it fills the whole length.
  char name[kMaxNameLength + 1] = {};
  if (gethostname(name, kMaxNameLength) != 0) return;
  addrinfo hints{};
  // Asking for IPv4 alone is what makes the cast to sockaddr_in below valid.
  hints.ai_family = AF_INET;
  addrinfo* found = nullptr;
  if (getaddrinfo(name, nullptr, &hints, &found) != 0 || !found) return;
  char text[INET_ADDRSTRLEN] = {};
  const auto* ipv4 = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
  if (inet_ntop(AF_INET, &ipv4->sin_addr, text, sizeof text)) {
    // The host is set together with the address, so a caller gets both or neither.
    host = name;
    address = text;
  }
  freeaddrinfo(found);
}

bool NetworkInstalled() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  bool up = false;
  // The search stops at the first interface that is up and not the loopback. Just the flags count,
  // so an interface without an address qualifies too.
  for (const ifaddrs* entry = list; entry && !up; entry = entry->ifa_next)
    up = (entry->ifa_flags & IFF_UP) && !(entry->ifa_flags & IFF_LOOPBACK);
  freeifaddrs(list);
  return up;
}

std::string FileSystemTypeOf(const std::string& path) {
  // The mount that holds the path: the longest mount point that the path lies under.
  std::error_code ec;
  // Links are resolved first, since the mount table lists real locations; the end of the path need
  // not exist.
  const std::string target = std::filesystem::weakly_canonical(path, ec).string();
  std::ifstream mounts("/proc/self/mounts");
  std::string line, best, type;
  while (std::getline(mounts, line)) {
    std::istringstream fields(line);
    std::string device, point, kind;
    if (!(fields >> device >> point >> kind)) continue;
    // The character after the mount point must be "/", so "/home" holds "/home/x" but not
    // "/homework". The root would fail that test and is let through separately.
    const bool under = target == point || point == "/" ||
                       (target.size() > point.size() && target.compare(0, point.size(), point) == 0 &&
                        target[point.size()] == '/');
    // With equal lengths the later line wins, because a later mount on the same point covers the
    // earlier one.
    if (under && point.size() >= best.size()) {
      best = point;
      type = kind;
    }
  }
  return type;
}

std::string VolumeSerialText(const std::string& path) {
  try {
    struct statvfs info {};
    if (statvfs(path.c_str(), &info) != 0) throw std::runtime_error("Cannot read the file system of " + path);
    const std::uint64_t id = info.f_fsid;
    // Both halves of the 64-bit identity are folded into 32 bits. 0x0000000112345678 gives
    // 0x12345679, shown as "1234-5679".
    const auto serial = static_cast<std::uint32_t>(id ^ (id >> 32));
    char text[16];
    std::snprintf(text, sizeof text, "%04X-%04X", serial >> 16, serial & 0xFFFFu);
    return text;
  } catch (const std::exception& e) {
    ReportException("HD ID Error", &e);
    return "-";
  }
}

void GetHeapUsage(std::uint64_t& freeBytes, std::uint64_t& allocatedBytes) {
  freeBytes = 0;
  allocatedBytes = 0;
  try {
    std::uint64_t available = 0;
    bool haveAvailable = false;
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    std::uint64_t kb = 0;
    std::string unit;
    while (meminfo >> key >> kb) {
      // Takes the rest of the line, including the unit, so that the next read starts at a key.
      std::getline(meminfo, unit);
      if (key == "MemAvailable:") {
        available = kb * 1024;
        haveAvailable = true;
        break;
      }
    }
    std::ifstream statm("/proc/self/statm");
    std::uint64_t sizePages = 0, residentPages = 0;
    // Both figures must have been read before either output is set, so a caller does not get one
    // without the other.
    if (!haveAvailable || !(statm >> sizePages >> residentPages))
      throw std::runtime_error("The memory status cannot be read");
    freeBytes = available;
    // The second field of statm counts resident pages; 1000 pages of 4096 bytes are 4096000 bytes.
    allocatedBytes = residentPages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
  } catch (const std::exception& e) {
    freeBytes = 0;
    allocatedBytes = 0;
    ReportException("Out of memory", &e);
  }
}

std::uint64_t AllocatedMemory() {
  std::uint64_t freeBytes = 0, allocated = 0;
  GetHeapUsage(freeBytes, allocated);
  // After a failed read this is 0, and the failure has already been reported.
  return allocated;
}

std::string SystemReport() {
  const std::string br = "\r\n";
  std::string text;
  // The text grows line by line, so an exception keeps the lines gathered so far and adds the
  // error below them.
  try {
    text += WindowsVersionText() + br;
    // Only what is true of this computer: the HTML engine as it names itself (when it has
    // been asked), the text encodings and the program folder's file system.
    IEVersionText();
    if (!gBrowserData.userAgent.empty()) text += "Web engine: " + gBrowserData.userAgent + br;
    // Depends on the IEVersionText call above, which sets this number; without a version of at
    // least 4 the language lines are left out.
    if (gBrowserVersion >= 4) {
      text += "User language: " + LanguageName(gBrowserData.userLanguage) + br;
      text += "System language: " + LanguageName(gBrowserData.systemLanguage) + br;
      text += "Browser language: " + LanguageName(gBrowserData.browserLanguage) + br;
    }
    text += "User: " + GetUserNameText() + br;
    text += "Computer: " + GetComputerNameText() + br;
    text += "Memory Used: " + FormatByteSize(AllocatedMemory()) + br;
    // The program stores the texts of its registries (names, titles, component texts) and
    // its paths in UTF-8; the system's own texts use the locale's character set.
    text += std::string("Text encoding: UTF-8 (stored texts and paths), ") + nl_langinfo(CODESET) + " (system)" + br;
    // The program folder may not exist, and the file system queries below need a path that does.
    const std::string programFolder = ExistingFolderOf(ProgramFolder());
    const std::string fileSystem = FileSystemTypeOf(programFolder);
    if (!fileSystem.empty()) text += "File system: " + fileSystem + br;
    std::string host, address;
    GetHostAndIP(host, address);
    text += "Host: " + host + br;
    // The identity of the disk that holds the program.
    text += "Host HD: " + VolumeSerialText(programFolder) + br;
    text += "IP Address: " + address + br;
    text += NetworkInstalled() ? "Network installed" : "Network not installed";
  } catch (const std::exception& e) {
    text += br + "Error processing system data" + br + "Error: " + e.what();
  }
  return text;
}

// ---- Desktop services -----------------------------------------------------------------

void TSystemServices::WaitMilliseconds(std::int64_t ms) {
  // Blocks the calling thread; zero and negative times return at once.
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

TSystemServices& SystemServices() { return gServices ? *gServices : gDefaultServices; }

// The caller keeps ownership, so it must install something else before destroying its object. The
// returned pointer may be null, and passing it back restores the earlier state exactly.
TSystemServices* InstallSystemServices(TSystemServices* services) {
  TSystemServices* previous = gServices;
  gServices = services;
  return previous;
}

void SetHourglassCursor() { SystemServices().SetHourglassCursor(); }
void SetArrowCursor() { SystemServices().SetArrowCursor(); }

void WaitSeconds(double seconds) {
  // Written as a negation so that NaN also returns here instead of reaching the integer
  // conversion.
  if (!(seconds > 0)) return;
  // A half goes to the even neighbour in the default rounding mode: 0.0625 seconds is 62.5 and
  // waits 62 milliseconds.
  SystemServices().WaitMilliseconds(static_cast<std::int64_t>(std::nearbyint(seconds * 1000)));
}

bool EscapePressed() { return SystemServices().EscapePressed(); }
void ActivateMainWindow() { SystemServices().ActivateMainWindow(); }
bool ConvertPictureFile(const std::string& source, const std::string& target) {
  return SystemServices().ConvertPicture(source, target);
}

void ShellOpen(const std::string& fileOrAddress) {
  // The upper-case copy serves the prefix test alone; the address is opened as given, because the
  // case of its path can matter.
  const std::string upper = UpperCase(fileOrAddress);
  if (StartsWith(upper, "HTTP://") || StartsWith(upper, "HTTPS://") || StartsWith(upper, "MAILTO:")) {
    const int code = Desktop().OpenAddress(fileOrAddress);
    // Codes up to 32 mean failure, the convention of ShellExecute.
    if (code <= 32) ReportShellError(static_cast<unsigned char>(code), fileOrAddress);
    return;
  }
  // Files go through the file routines, which ask before opening anything that is not
  // a plain document and report their own failures.
  ShellExecuteFile(fileOrAddress, "", "", "Open", swShowNormal);
}

void ReportExportWritten(const std::string& file, const std::string& summary) {
  const std::string text = summary + "\r\nFile: " + file + " (" + FormatByteSize(FileSizeOf(file)) + ")";
  // Without a handler the user gets the same text as plain information, with no question that
  // could lead nowhere.
  if (!Desktop().HasHandlerFor(file)) {
    MessageBoxes().MsgDialogInformation(text);
    return;
  }
  // ShellOpen reports its own failures, so nothing is checked after it.
  if (AskYesNo(text + "\r\n\r\nOpen the file?") == idYes) ShellOpen(file);
}

// ---- Clipboard ------------------------------------------------------------------------

TClipboardServices& ClipboardServices() { return gClipboard ? *gClipboard : gDefaultClipboard; }

// Follows the same ownership and restore rules as InstallSystemServices.
TClipboardServices* InstallClipboardServices(TClipboardServices* services) {
  TClipboardServices* previous = gClipboard;
  gClipboard = services;
  return previous;
}

// The services are looked up at each call, so a newly installed object takes effect at once.
void SaveClipboard() { ClipboardServices().SaveClipboard(); }
void RestoreClipboard() { ClipboardServices().RestoreClipboard(); }
bool SaveClipboardWave(const std::string& path) { return ClipboardServices().SaveClipboardWave(path); }

}  // namespace qv
