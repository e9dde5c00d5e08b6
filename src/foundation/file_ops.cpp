// File operations on Linux: the program's single-file routines over POSIX calls and
// std::filesystem.
#include "foundation/file_ops.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "foundation/cp1252.h"
#include "foundation/dates.h"
#include "foundation/folders.h"
#include "foundation/html_text.h"
#include "foundation/parallel_parts.h"
#include "foundation/progress_box.h"
#include "foundation/random_source.h"
#include "foundation/reporting.h"
#include "foundation/store_journal.h"
#include "platform/contained_files.h"
#include "foundation/strings.h"
#include "platform/program_folder.h"

namespace qv {

namespace fs = std::filesystem;

EFCantMove::EFCantMove(const std::string& source) : std::runtime_error("Cannot move file " + source) {}

namespace {

constexpr std::size_t kCopyBlock = 300000;

std::string ErrnoText(int err) { return std::strerror(err); }

// Folder part of a path with its final '/', "" when the path has none.
std::string FolderPart(const std::string& path) {
  const auto p = path.rfind('/');
  return p == std::string::npos ? std::string() : path.substr(0, p + 1);
}

std::string NamePart(const std::string& path) {
  const auto p = path.rfind('/');
  return p == std::string::npos ? path : path.substr(p + 1);
}

bool HasWildcards(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

// Matches a name against a mask component ignoring case; a mask ending in ".*" also
// matches names without an extension, as "*.*" matches every name.
bool MatchesMask(const std::string& mask, const std::string& name) {
  if (fnmatch(mask.c_str(), name.c_str(), FNM_CASEFOLD) == 0) return true;
  if (mask.size() >= 2 && mask.compare(mask.size() - 2, 2, ".*") == 0) {
    const std::string bare = mask.substr(0, mask.size() - 2);
    return name.find('.') == std::string::npos && fnmatch(bare.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
  }
  return false;
}

enum class TSearchKind {
  Files,    // plain files, not hidden
  Folders,  // folders and plain files, not hidden
  Any       // every entry
};

bool IsHiddenName(const std::string& name) { return !name.empty() && name[0] == '.' && name != "." && name != ".."; }

bool Accepts(TSearchKind kind, const std::string& name, const struct stat& st) {
  if (name.empty() || name == "." || name == "..") return false;
  if (kind != TSearchKind::Any && IsHiddenName(name)) return false;
  if (kind == TSearchKind::Files) return S_ISREG(st.st_mode);
  if (kind == TSearchKind::Folders) return S_ISREG(st.st_mode) || S_ISDIR(st.st_mode);
  return true;
}

// ---- Folder listings ----

// Calls `visit` with the name of each entry of the folder ("" is the current folder) in
// the folder's order, "." and ".." left out, until it returns true. False when the folder
// cannot be read.
template <class Visit>
bool VisitFolderEntries(const std::string& folder, Visit&& visit) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return false;
  while (const dirent* entry = ::readdir(dir)) {
    const char* name = entry->d_name;
    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
    if (visit(std::string_view(name))) break;
  }
  ::closedir(dir);
  return true;
}

std::int64_t StampNanoseconds(const timespec& t) { return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; }

struct TFolderStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t modified = 0, changed = 0;
  bool operator==(const TFolderStamp&) const = default;
};

struct TFolderListing {
  TFolderStamp stamp;
  std::int64_t readAt = 0;  // the coarse clock just before the folder was read
  std::vector<std::string> names;
};

struct TFolderListings {
  int depth = 0;
  std::unordered_map<std::string, TFolderListing> folders;
};

thread_local TFolderListings folderListings;

// Whether a listing read at `readAt` (the coarse clock, taken after the folder's stamp)
// still holds for a folder whose stamp has not changed since. A file system that keeps
// the coarse clock's times gives a change in the tick of the reading the time it had
// before: a folder changed in that tick is read again. A time after the coarse clock of
// the reading can only be a fine one, and such a file system gives every change after a
// look at the times a later time, so the stamp tells it.
bool ListingHolds(const TFolderStamp& stamp, std::int64_t readAt) {
  return (stamp.modified < readAt && stamp.changed < readAt) || stamp.changed > readAt;
}

// The kept listing of the folder, read again when the folder changed; nullptr outside a
// scope or when the folder cannot be read.
const std::vector<std::string>* KeptFolderListing(const std::string& folder) {
  if (folderListings.depth == 0) return nullptr;
  struct stat st {};
  if (::stat(folder.empty() ? "." : folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
  const TFolderStamp stamp{st.st_dev, st.st_ino, st.st_size, StampNanoseconds(st.st_mtim), StampNanoseconds(st.st_ctim)};
  // "a/b/" and "a/b" share a listing.
  const std::size_t end = folder.find_last_not_of('/');
  const std::string key = end == std::string::npos ? folder : folder.substr(0, end + 1);
  TFolderListing& listing = folderListings.folders[key];
  if (listing.readAt != 0 && listing.stamp == stamp && ListingHolds(stamp, listing.readAt)) return &listing.names;
  timespec now {};
  ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
  listing.readAt = StampNanoseconds(now);
  listing.stamp = stamp;
  listing.names.clear();
  if (!VisitFolderEntries(folder, [&](std::string_view name) {
        listing.names.emplace_back(name);
        return false;
      })) {
    folderListings.folders.erase(key);
    return nullptr;
  }
  return &listing.names;
}

// Names of the entries a search over the path finds, in name order. The folder is read
// to the end and closed before returning.
std::vector<std::string> SearchNames(const std::string& path, TSearchKind kind) {
  std::vector<std::string> names;
  if (path.empty()) return names;
  const std::string name = NamePart(path);
  const std::string folder = FolderPart(path);
  if (!HasWildcards(name)) {
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 && Accepts(kind, name, st)) names.push_back(name);
    return names;
  }
  const auto consider = [&](std::string_view entry) {
    const std::string text(entry);
    if (!MatchesMask(name, text)) return false;
    struct stat st {};
    if (stat((folder + text).c_str(), &st) == 0 && Accepts(kind, text, st)) names.push_back(text);
    return false;
  };
  if (const std::vector<std::string>* kept = KeptFolderListing(folder)) {
    for (const std::string& entry : *kept) consider(entry);
  } else {
    VisitFolderEntries(folder, consider);
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool StatPath(const std::string& path, struct stat& st) { return !path.empty() && stat(path.c_str(), &st) == 0; }

bool IsPlainFile(const std::string& path) {
  struct stat st {};
  return StatPath(path, st) && S_ISREG(st.st_mode);
}

// The program's attribute bits of an entry; false when they cannot be read.
bool ReadAttributes(const std::string& path, std::uint16_t& attributes) {
  struct stat st {};
  if (!StatPath(path, st)) return false;
  std::string name = path;
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  name = NamePart(name);
  attributes = 0;
  // Read-only for this user: the owner's write bit is off, or the user may not write the
  // file (another owner, a read-only file system).
  if (!(st.st_mode & S_IWUSR) || ::access(path.c_str(), W_OK) != 0) attributes |= faReadOnly;
  if (IsHiddenName(name)) attributes |= faHidden;
  if (S_ISDIR(st.st_mode)) attributes |= faDirectory;
  else if (S_ISREG(st.st_mode)) attributes |= faArchive;
  else attributes |= faSysFile;
  return true;
}


// An absolute form of the path (relative ones taken from the current folder).
std::string Absolute(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  std::string p = path;
  ExpandRelativePath(p);
  return p;
}

// The nearest existing entry at or above the path.
std::string NearestExisting(const std::string& path) {
  fs::path p = fs::path(Absolute(path)).lexically_normal();
  struct stat st {};
  while (stat(p.c_str(), &st) != 0) {
    if (!p.has_parent_path() || p.parent_path() == p) return "/";
    p = p.parent_path();
  }
  return p.string();
}

// The mount point of the file system holding the path.
std::string MountPointOf(const std::string& path) {
  fs::path p = NearestExisting(path);
  struct stat st {};
  if (stat(p.c_str(), &st) != 0) return "/";
  while (p.has_parent_path() && p.parent_path() != p) {
    struct stat up {};
    if (stat(p.parent_path().c_str(), &up) != 0 || up.st_dev != st.st_dev) break;
    p = p.parent_path();
  }
  return p.string();
}

// True when the block device holding the file system is marked removable.
bool OnRemovableDevice(dev_t dev) {
  char link[64];
  std::snprintf(link, sizeof link, "/sys/dev/block/%u:%u", major(dev), minor(dev));
  std::error_code ec;
  fs::path device = fs::canonical(link, ec);
  if (ec) return false;
  // A partition has no flag of its own; its disk is the folder above.
  for (int i = 0; i < 2 && !device.empty(); ++i, device = device.parent_path()) {
    std::ifstream flag(device / "removable");
    char c = 0;
    if (flag && flag.get(c)) return c == '1';
  }
  return false;
}

// Where a replacement of `target` must be written: a symbolic link is followed so that
// the link stays and the file it names is replaced.
std::string ReplacementPath(const std::string& target) {
  struct stat st {};
  if (lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    std::error_code ec;
    fs::path real = fs::weakly_canonical(target, ec);
    if (!ec) return real.string();
  }
  return target;
}

// A file written beside its final place and renamed over it when complete, so that
// the final place holds either the old or the whole new file.
class TReplacement {
 public:
  // Creates the temporary file; false with errno set when it cannot be made, or with
  // EACCES when the existing file is read-only (it must not be replaced). A failure of a
  // file that a command of the open collection writes (Create, Write, Commit) is noted as
  // its failed write, with the system's reason (NoteStoreWriteFailure).
  bool Create(const std::string& target) {
    // A file of the open collection is not written once a write to it failed.
    if (!StoreWriteAllowed(target)) return false;
    return Noted(target, MakeTemporary(target));
  }

  bool Write(const char* data, std::size_t size) { return Noted(target_, WriteAll(data, size)); }

  int Descriptor() const { return fd_; }

  // Puts the new file in place; false with errno set on failure (the old file stays).
  // The new file reaches the disk before the rename, so that a power loss leaves the old
  // file or the whole new one, never a short one; the folder after it (see
  // SyncFolderAfterRename for `sync`). A file that the collection collects again after
  // an interrupted use is not forced.
  bool Commit(bool sync = true) { return Noted(target_, Place(sync)); }

  ~TReplacement() {
    const int err = errno;
    if (fd_ >= 0) close(fd_);
    if (!temp_.empty()) unlink(temp_.c_str());
    errno = err;
  }

 private:
  static bool Noted(const std::string& path, bool ok) {
    if (ok) return true;
    const int error = errno;
    NoteStoreWriteFailure(path, error);
    errno = error;
    return false;
  }

  bool MakeTemporary(const std::string& target) {
    // A file of an open collection is never replaced through a symlink that leads out.
    if (!CollectionPathContained(target)) {
      errno = EXDEV;
      return false;
    }
    target_ = ReplacementPath(target);
    struct stat old {};
    const bool exists = stat(target_.c_str(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode)) {
      errno = EISDIR;
      return false;
    }
    if (exists && !(old.st_mode & S_IWUSR)) {
      errno = EACCES;
      return false;
    }
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
      temp_ = FolderPart(target_) + "." + NamePart(target_) + "." + std::to_string(getpid()) + "-" +
              std::to_string(++counter) + ".tmp";
      fd_ = open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd_ >= 0) break;
      if (errno != EEXIST) return false;
    }
    if (fd_ < 0) return false;
    // A replaced file keeps its permissions.
    if (exists) (void)fchmod(fd_, old.st_mode & 07777);
    return true;
  }

  bool WriteAll(const char* data, std::size_t size) {
    // A small page at a time (see kSmallPageWrite): the few bytes a commit later changes
    // in place then cost the work of a small page, not that of a large one.
    while (size > 0) {
      const ssize_t n = write(fd_, data, std::min(size, kSmallPageWrite));
      if (n < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      data += n;
      size -= static_cast<std::size_t>(n);
    }
    return true;
  }

  bool Place(bool sync) {
    const bool force = !StoreJournalRebuilds(target_);
    // Such a file is not waited for, but it is forced meanwhile: the next sync of the
    // journal (the user's next commit) would otherwise wait for the file system to write it.
    if (!force) ForceInBackground(fcntl(fd_, F_DUPFD_CLOEXEC, 0), target_);
    if ((force && !SyncStoreData(fd_)) || close(fd_) != 0) {
      const int err = errno;
      fd_ = -1;
      errno = err;
      return false;
    }
    fd_ = -1;
    // A file of the open collection replaced during an operation can be put back.
    if (!JournalBeforeReplace(target_)) return false;
    if (rename(temp_.c_str(), target_.c_str()) != 0) return false;
    temp_.clear();
    return !force || SyncFolderAfterRename(target_, sync);
  }

  std::string target_;
  std::string temp_;
  int fd_ = -1;
};

// Replaces the whole file with the bytes; false with errno set on failure.
bool WriteReplacement(const std::string& path, const char* data, std::size_t size, bool sync = true) {
  if (path.empty()) {
    errno = ENOENT;
    return false;
  }
  TReplacement file;
  return file.Create(path) && file.Write(data, size) && file.Commit(sync);
}
bool WriteReplacement(const std::string& path, const std::string& bytes, bool sync = true) {
  return WriteReplacement(path, bytes.data(), bytes.size(), sync);
}

// ---- Desktop: what may be opened without a question -----------------------------------

bool HasScheme(const std::string& s, std::string& scheme) {
  const auto colon = s.find(':');
  if (colon == std::string::npos || colon < 2) return false;
  for (std::size_t i = 0; i < colon; ++i) {
    const char c = s[i];
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.')) return false;
  }
  scheme = LowerCase(s.substr(0, colon));
  return true;
}

// Extensions of files that start programs or scripts when the desktop opens them.
bool IsLauncherExtension(const std::string& ext) {
  static const char* const kLaunchers[] = {
      "DESKTOP", "SH", "BASH", "ZSH", "CSH", "KSH", "FISH", "RUN", "BIN", "APPIMAGE", "EXE", "COM", "BAT",
      "CMD", "MSI", "SCR", "PIF", "VBS", "VBE", "JS", "JSE", "WSF", "WSH", "PS1", "JAR", "PY", "PYC", "PL",
      "RB", "PHP", "COMMAND", "TOOL", "DEB", "RPM", "FLATPAKREF", "URL"};
  const std::string upper = UpperCase(ext);
  return std::any_of(std::begin(kLaunchers), std::end(kLaunchers), [&](const char* e) { return upper == e; });
}

// A folder, or a plain file that is neither executable nor of a launching kind.
bool IsPlainDocument(const std::string& path) {
  struct stat st {};
  if (!StatPath(path, st)) return false;
  if (S_ISDIR(st.st_mode)) return true;
  if (!S_ISREG(st.st_mode)) return false;
  if (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) return false;
  return !IsLauncherExtension(ExtractExtension(path));
}

bool IsProgram(const std::string& path) {
  struct stat st {};
  return StatPath(path, st) && S_ISREG(st.st_mode) && (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH));
}

bool AgreesToOpen(const std::string& file) {
  return AskYesNo("This file is not a plain document:\r\n" + file +
                  "\r\n\r\nOpen it with the program the desktop assigns to it?") == idYes;
}

bool AgreesToRun(const std::string& file) {
  return AskYesNo("This file is a program:\r\n" + file + "\r\n\r\nRun it?") == idYes;
}

struct TShellOutcome {
  int code = kShellNoAssociation;
  bool declined = false;  // the user said No: nothing to report
  bool agreed = false;    // the user already agreed to have this file opened
  bool opened = false;    // the attempt was already an "Open"
};

TShellOutcome Declined() {
  TShellOutcome r;
  r.code = kShellAccessDenied;
  r.declined = true;
  return r;
}

TShellOutcome OpenAddressAsked(const std::string& url, const std::string& scheme) {
  if (scheme != "http" && scheme != "https" && scheme != "mailto" &&
      AskYesNo("Open this address?\r\n" + url) != idYes)
    return Declined();
  TShellOutcome r;
  r.code = Desktop().OpenAddress(url);
  return r;
}

TShellOutcome OpenOrEdit(const std::string& file, bool edit, bool agreed) {
  TShellOutcome r;
  std::string scheme;
  if (!edit && HasScheme(file, scheme) && !IsPlainFile(file)) return OpenAddressAsked(file, scheme);
  struct stat st {};
  if (!StatPath(file, st)) {
    r.code = kShellFileNotFound;
    return r;
  }
  if (!agreed && !IsPlainDocument(file)) {
    if (!AgreesToOpen(file)) return Declined();
    agreed = true;
  }
  r.agreed = agreed;
  r.opened = !edit;
  r.code = edit ? Desktop().EditDocument(file) : Desktop().OpenDocument(file);
  return r;
}

TShellOutcome Execute(const std::string& file, const std::string& parameters, const std::string& folder,
                      const std::string& verb) {
  if (file.empty()) return TShellOutcome{kShellFileNotFound, false, false};
  if (!parameters.empty() || (verb.empty() && IsProgram(file))) {
    // A program named without a folder is looked up on the search path when it starts.
    struct stat st {};
    if (file.find('/') != std::string::npos && !StatPath(file, st))
      return TShellOutcome{kShellFileNotFound, false, false};
    if (!AgreesToRun(file)) return Declined();
    // The file asked about is the one started: a bare name found in the current folder
    // is made absolute so that the search path cannot substitute another program.
    const std::string program = parameters.empty() && file.find('/') == std::string::npos ? Absolute(file) : file;
    TShellOutcome r;
    r.code = Desktop().RunProgram(program, parameters.empty() ? std::vector<std::string>{}
                                                           : std::vector<std::string>{parameters},
                                  folder);
    return r;
  }
  if (verb.empty() || SameText(verb, "Open")) return OpenOrEdit(file, false, false);
  if (SameText(verb, "Edit")) return OpenOrEdit(file, true, false);
  return TShellOutcome{kShellNoAssociation, false, false};
}

}  // namespace

// ---- Tests and file searches ---------------------------------------------------------

bool FileFound(const std::string& path) { return !SearchNames(path, TSearchKind::Files).empty(); }

std::uint64_t FileSizeOf(const std::string& path) {
  try {
    // A file whose name holds "*" or "?" is itself, not the first file its name matches.
    struct stat exact {};
    if (StatPath(path, exact)) return S_ISREG(exact.st_mode) ? static_cast<std::uint64_t>(exact.st_size) : 0;
    const auto names = SearchNames(path, TSearchKind::Any);
    if (names.empty()) return 0;
    struct stat st {};
    if (stat((FolderPart(path) + names.front()).c_str(), &st) != 0) return 0;
    return S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
  } catch (const std::exception& e) {
    ReportException("Error getting file size: " + path, &e);
    return 0;
  }
}

bool FileHasAttributes(const std::string& path, std::uint16_t attributes) {
  std::uint16_t found = 0;
  return ReadAttributes(path, found) && (found & attributes) == attributes;
}

bool FileIsReadOnly(const std::string& path) {
  std::uint16_t found = 0;
  return !ReadAttributes(path, found) || (found & faReadOnly) != 0;
}

std::string FileSizeText(const std::string& path) {
  if (!FileFound(path)) return std::string();
  const std::uint64_t size = FileSizeOf(path);
  if (UpperCase(ExtractExtension(path)) == "SUB") return IntToStr(static_cast<long long>(size / 4)) + " elements";
  return FormatByteSize(size);
}

bool IsFileCreatable(const std::string& path) {
  if (FileFound(path)) return true;
  // An existing plain file (a hidden one) is left alone: it exists, so it can be written.
  if (IsPlainFile(path)) return true;
  const int fd = path.empty() ? -1 : open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    ReportException("Such file cannot be created\r\n" + path, ErrnoText(path.empty() ? ENOENT : errno));
    return false;
  }
  close(fd);
  unlink(path.c_str());
  return true;
}

std::uint16_t CountFiles(const std::string& mask, std::vector<std::string>* list) {
  const auto names = SearchNames(mask, TSearchKind::Files);
  if (list)
    for (const auto& n : names) list->push_back(FolderPart(mask) + n);
  return static_cast<std::uint16_t>(std::min<std::size_t>(names.size(), 65535));
}

std::uint16_t CountDirectories(const std::string& mask, std::vector<std::string>* list) {
  std::uint16_t count = 0;
  for (const auto& n : SearchNames(mask, TSearchKind::Folders)) {
    struct stat st {};
    if (stat((FolderPart(mask) + n).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    if (count < 65535) ++count;
    if (list) list->push_back(n);
  }
  return count;
}

std::string FirstFileMatching(const std::string& mask) {
  const auto names = SearchNames(mask, TSearchKind::Files);
  return names.empty() ? std::string() : FolderPart(mask) + names.front();
}

std::string ExistingFileOrFirstMatch(const std::string& path) {
  if (FileFound(path)) return path;
  std::vector<std::string> list;
  if (CountFiles(path + "*.*", &list) > 0) return list.front();
  return path;
}

// ---- Paths and drives -------------------------------------------------------------------

std::string AddTrailingBackslash(const std::string& path) {
  if (path.empty() || path.back() == '/') return path;
  return path + "/";
}

std::string RemoveTrailingBackslash(const std::string& path) {
  if (!path.empty() && path.back() == '/') return path.substr(0, path.size() - 1);
  return path;
}

std::string ExtractExtension(const std::string& path) {
  const std::string name = NamePart(path);
  const auto dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::string RemoveExtension(const std::string& path) {
  const auto slash = path.rfind('/');
  const auto dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
  return path.substr(0, dot);
}

std::string FileNameWithoutExtension(const std::string& path) { return RemoveExtension(NamePart(path)); }

std::string ParentDirectory(const std::string& path) {
  if (!path.empty() && path.find_first_not_of('/') == std::string::npos) return "/";
  const std::string p = RemoveTrailingBackslash(path);
  const auto slash = p.rfind('/');
  if (slash == std::string::npos) return std::string();
  if (slash == 0) return "/";
  return p.substr(0, slash);
}

bool IsRootPath(const std::string& path) {
  if (TrimChars(path, " ./").empty()) return true;
  // "/a/.." and the like name a root once their dots are resolved.
  const fs::path normal = fs::path(path).lexically_normal();
  return TrimChars(normal.string(), " ./").empty();
}

void ExpandRelativePath(std::string& path) {
  if (path.empty() || path[0] == '/') return;
  std::error_code ec;
  const std::string base = fs::current_path(ec).string();
  path = (ec ? std::string() : RemoveTrailingBackslash(base)) + "/" + path;
}

std::string HtmlFilesFolder(const std::string& path) { return RemoveExtension(path) + "_files"; }

bool HtmlFilesFolderFound(const std::string& path) { return DirectoryFound(HtmlFilesFolder(path)); }

std::string CollectionFolderOfElementFile(const std::string& path) {
  const auto at = UpperCase(path).find("/ELEMENTS/");
  return at == std::string::npos ? path : path.substr(0, at);
}

std::int32_t NumberFromFileName(const std::string& path) {
  std::int32_t value = 0;
  return ReadInteger(FileNameWithoutExtension(path), value) == 0 ? value : 0;
}

namespace {
bool IsForbiddenFileNameChar(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b < 32 || b == 127 || std::strchr("\"/:<>\\|", c) != nullptr;
}
}  // namespace

void ValidFileName(std::string& name) {
  if (name.empty()) {
    name = "Noname";
    return;
  }
  const bool dotsOnly = name == "." || name == "..";
  for (char& c : name)
    if (IsForbiddenFileNameChar(c) || dotsOnly) c = static_cast<char>('a' + RandomSource().Random(26));
}

bool IsValidFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  return std::none_of(name.begin(), name.end(), IsForbiddenFileNameChar);
}

bool IsDocumentExtension(const std::string& path) {
  static const std::string kDocuments = ":HLP:ZIP:RAR:INI:LOG:TXT:HTM:HTML:BMP:JPG:JPEG:WAV:MP3:MPEG:MPG:";
  return kDocuments.find(":" + UpperCase(ExtractExtension(path)) + ":") != std::string::npos;
}

std::string TipsFileName() { return ProgramFolder() + "/bin/tips.txt"; }

std::uint8_t DriveKind(const std::string& path) {
  if (path.empty()) return dkUnknown;
  const std::string at = NearestExisting(path);
  struct statfs fsInfo {};
  struct stat st {};
  if (statfs(at.c_str(), &fsInfo) != 0 || stat(at.c_str(), &st) != 0) return dkUnknown;
  switch (static_cast<unsigned long>(fsInfo.f_type)) {
    case 0x9660:      // iso9660
    case 0x15013346:  // udf
      return dkCDROM;
    case 0x6969:      // nfs
    case 0x517B:      // smb
    case 0xFF534D42:  // cifs
    case 0xFE534D42:  // smb2
    case 0x01021997:  // 9p
    case 0x73757245:  // coda
    case 0x5346414F:  // afs
    case 0x00C36400:  // ceph
      return dkRemote;
    case 0x01021994:  // tmpfs
    case 0x858458F6:  // ramfs
      return dkRamDisk;
    default:
      return OnRemovableDevice(st.st_dev) ? dkRemovable : dkFixed;
  }
}

bool IsCDROMDrive(const std::string& path) { return DriveKind(path) == dkCDROM; }

bool DriveUsable(const std::string& path) {
  const std::uint8_t kind = DriveKind(path);
  if (kind == dkUnknown) return false;
  if (kind == dkFixed) return true;
  struct statvfs vfs {};
  return statvfs(NearestExisting(path).c_str(), &vfs) == 0 && vfs.f_blocks > 0;
}

bool EnoughDiskSpace(const std::string& path, std::int64_t needed) {
  struct statvfs vfs {};
  std::int64_t available = 0;
  if (statvfs(NearestExisting(path).c_str(), &vfs) == 0)
    available = static_cast<std::int64_t>(std::min<unsigned long long>(
        static_cast<unsigned long long>(vfs.f_bavail) * vfs.f_frsize, INT64_MAX));
  if (available >= needed) return true;
  ReportError("Not enough disk space at drive " + MountPointOf(path) + "\r\n" + "Space available: " +
              FormatByteSize(static_cast<std::uint64_t>(available)) + "\r\n" + "Space needed: " +
              FormatByteSize(static_cast<std::uint64_t>(std::max<std::int64_t>(needed, 0))));
  return false;
}

// ---- Copying, moving, deleting -----------------------------------------------------------

bool CopyFileWithProgress(const std::string& source, const std::string& target, TProgressBox* box) {
  try {
    struct stat st {};
    if (!StatPath(source, st) || !S_ISREG(st.st_mode)) {
      // Nothing to copy: say so and leave the target as it is.
      ReportError("Cannot open " + source);
      return false;
    }
    if (st.st_size == 0) {
      if (WriteReplacement(target, std::string())) return true;
      ReportError("Cannot copy " + source + " to " + target);
      return false;
    }
    return CopyFileBlocks(source, target, box);
  } catch (const std::exception&) {
    ReportError("Cannot copy " + source + " to " + target);
    return false;
  }
}

bool CopyOneFile(const std::string& source, const std::string& target) {
  return CopyFileWithProgress(source, target, nullptr);
}

namespace {

// A file at least this large is copied in parts on several threads.
constexpr std::int64_t kPartedCopyBytes = std::int64_t{64} << 20;
// The copy is forced to the disk before it is put in place: what is written goes to the
// disk this many bytes at a time meanwhile, so that the disk writes while the copy reads
// on, and the force at the end waits for the last part only.
constexpr std::int64_t kWriteBehind = std::int64_t{8} << 20;

// Shows how far the copy to `to` has come; true when the box was cancelled.
bool ShowCopied(TProgressBox& box, const std::string& to, std::int64_t copied) {
  box.ShowText(ShortenMiddle(to + " (" + FormatByteSize(static_cast<std::uint64_t>(copied)) + ")", 63));
  return box.Break();
}

// Copies the first `size` bytes of `in` to the same places of `out` in parts, each on a
// thread of its own but the first, which shows the progress in the box and polls it: the
// reads from the disk, the copying and the writing behind then run side by side. False
// when a part could not be read or written whole, or the box was cancelled (`cancelled`).
bool CopyInParts(int in, int out, std::int64_t size, TProgressBox* box, const std::string& to, bool& cancelled) {
  constexpr std::size_t kPartBlock = std::size_t{1} << 20;
  const int parts = static_cast<int>(std::clamp<std::int64_t>(size / (std::int64_t{32} << 20), 2, 4));
  std::atomic<bool> stop{false};
  std::atomic<std::int64_t> copied{0};
  // The room for the whole file at once: the parts then write into blocks laid out in order.
  (void)fallocate(out, 0, 0, static_cast<off_t>(size));
  const auto copyPart = [&](int k) {
    const std::int64_t end = size * (k + 1) / parts;
    std::int64_t at = size * k / parts;
    std::int64_t started = at;
    const auto buffer = std::make_unique_for_overwrite<char[]>(kPartBlock);
    while (at < end) {
      if (stop) return false;
      const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(end - at, kPartBlock));
      if (!ReadAllAt(in, buffer.get(), want, at)) return false;
      // Written a small page at a time, as TReplacement::Write does.
      for (std::size_t put = 0; put < want; put += kSmallPageWrite)
        if (!WriteAllAt(out, buffer.get() + put, std::min(want - put, kSmallPageWrite),
                        at + static_cast<std::int64_t>(put)))
          return false;
      at += static_cast<std::int64_t>(want);
      copied += static_cast<std::int64_t>(want);
      if (at - started >= kWriteBehind) {
        (void)sync_file_range(out, started, at - started, SYNC_FILE_RANGE_WRITE);
        started = at;
      }
      if (k == 0 && box != nullptr && ShowCopied(*box, to, copied.load())) {
        cancelled = true;
        return false;
      }
    }
    return true;
  };
  std::vector<char> whole(static_cast<std::size_t>(parts), 0);
  RunParts(parts, [&](int k) {
    whole[static_cast<std::size_t>(k)] = copyPart(k);
    // A part that failed, or the cancel, stops the others.
    if (!whole[static_cast<std::size_t>(k)]) stop = true;
  });
  return std::find(whole.begin(), whole.end(), 0) == whole.end();
}

}  // namespace

bool CopyFileBlocks(const std::string& source, const std::string& target, TProgressBox* box) {
  if (source == target) {
    ReportWarning("Cannot copy file onto itself\r\n" + target);
    return false;
  }
  std::string to = target;
  if (FileHasAttributes(to, faDirectory)) to = RemoveTrailingBackslash(to) + "/" + NamePart(source);

  const int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (in < 0 || fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
    if (in >= 0) close(in);
    ReportError("Cannot open " + source);
    return false;
  }
  TReplacement out;
  if (!out.Create(to)) {
    close(in);
    ReportError("Cannot create " + to);
    return false;
  }
  // Room for the file as it stands, up to one block: the copy of a small file (an import
  // copies each file twice) sets up no more than the file holds. A file that grows
  // meanwhile is copied to its end in blocks of that size.
  const std::size_t block = st.st_size > 0 ? std::min(static_cast<std::size_t>(st.st_size), kCopyBlock) : 1;
  const auto buffer = std::make_unique_for_overwrite<char[]>(block);
  std::int64_t total = 0;
  std::int64_t started = 0;
  bool ok = true;
  bool cancelled = false;
  if (st.st_size >= kPartedCopyBytes) {
    // What the file holds beyond the size it had is copied after the parts, as below.
    ok = CopyInParts(in, out.Descriptor(), st.st_size, box, to, cancelled) &&
         lseek(in, st.st_size, SEEK_SET) == st.st_size && lseek(out.Descriptor(), st.st_size, SEEK_SET) == st.st_size;
    total = started = st.st_size;
  }
  for (; ok && !cancelled;) {
    std::size_t got = 0;
    while (got < block) {
      const ssize_t n = read(in, buffer.get() + got, block - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) ok = false;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    if (!ok || !out.Write(buffer.get(), got)) {
      ok = false;
      break;
    }
    total += static_cast<std::int64_t>(got);
    if (total - started >= kWriteBehind) {
      // A hint: where the system cannot start the writing, the force at the end does it.
      (void)sync_file_range(out.Descriptor(), started, total - started, SYNC_FILE_RANGE_WRITE);
      started = total;
    }
    if (total > static_cast<std::int64_t>(kCopyBlock) && box) {
      if (ShowCopied(*box, to, total)) {
        cancelled = true;
        break;
      }
    }
    if (got < block) break;
  }
  close(in);
  if (cancelled) return false;  // the temporary file goes; the target stays as it was
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  if (!ok || futimens(out.Descriptor(), times) != 0 || !out.Commit()) {
    ReportError("Cannot copy " + source + " to " + target);
    return false;
  }
  return true;
}

void MoveOneFile(const std::string& source, const std::string& target) {
  if (!source.empty() && !target.empty() && rename(source.c_str(), target.c_str()) == 0) return;
  if (FileIsReadOnly(source)) throw EFCantMove(source);
  if (CopyOneFile(source, target)) RemoveFile(source);
}

bool RemoveFile(const std::string& path) {
  if (path.empty()) return false;
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return unlink(path.c_str()) == 0;
}

void DeleteMatchingFiles(const std::string& mask) {
  const std::string folder = FolderPart(mask);
  for (const auto& name : SearchNames(mask, TSearchKind::Files)) {
    if (RemoveFile(folder + name)) continue;
    ReportError("Access denied!\r\n   Cannot delete " + folder + name);
    RemoveFile(folder + name);
  }
}

bool ClearReadOnly(const std::string& path) {
  struct stat st {};
  if (!StatPath(path, st) || (st.st_mode & S_IWUSR)) return true;
  if (chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR) == 0) return true;
  ReportWarning("Cannot remove read-only status\r\n" + path);
  return false;
}

bool ConfirmDeleteReadOnly(const std::string& path) {
  if (!FileFound(path) || !FileIsReadOnly(path)) return true;
  if (AskYesNoCancelDefaultNo("File is marked as read-only\r\n" + path + "\r\n" + "Delete anyway?") != idYes)
    return false;
  return ClearReadOnly(path);
}

bool ConfirmOverwrite(const std::string& path, const std::string& second) {
  try {
    if (!FileFound(path)) return true;
    // The description of one file: its name (a collection without its extension), its
    // size (not for a collection) and its date.
    auto describe = [](const std::string& file) {
      const bool collection = UpperCase(file).find(".KNO") != std::string::npos;
      std::string text = (collection ? file.substr(0, file.size() >= 4 ? file.size() - 4 : 0) : file) + "\r\n";
      if (!collection) text += FormatByteSize(FileSizeOf(file)) + "\r\n";
      return text + "Date: " + FileDateText(file) + "\r\n";
    };
    const bool collection = UpperCase(path).find(".KNO") != std::string::npos;
    std::string msg = collection ? "Overwrite learning material?" : "Overwrite file?";
    msg += "\r\n\r\n" + describe(path);
    if (!second.empty() && FileFound(second)) msg += "\r\n   with\r\n\r\n" + describe(second);
    return AskYesNoCancelDefaultNo(msg) == idYes;
  } catch (const std::exception&) {
    ReportError("Error overwriting files");
    return true;
  }
}

std::int32_t LockFileExclusive(const std::string& path) {
  const int fd = path.empty() ? -1 : open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    ReportError("File access denied\r\n" + path);
    return -1;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
  const int err = errno;
  close(fd);
  if (err == EWOULDBLOCK) ReportError("File access denied\r\n" + path);
  else ReportException("Cannot lock file\r\n" + path, ErrnoText(err));
  return -1;
}

void UnlockFileHandle(std::int32_t handle) {
  if (handle == -1) return;
  if (close(handle) != 0) ReportException("Error unlocking file handle: " + IntToStr(handle), ErrnoText(errno));
}

// ---- Text files -----------------------------------------------------------------------------

std::string ReadHtmlAsPlainText(const std::string& path) {
  std::string text = ReadTextFile(path);
  if (text.size() > 500000) text.resize(500000);
  return HtmlToTextUtf8(text);
}

std::string ReadTextFile(const std::string& path) {
  if (!IsPlainFile(path)) return std::string();
  // A store file read inside an operation holds the writes waiting for its commit.
  StoreWritesBeforeRead(path);
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0) {
    const int err = errno;
    if (fd >= 0) close(fd);
    ReportException("Error reading file:\r\n" + path, ErrnoText(err));
    return std::string();
  }
  std::string text(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t got = 0;
  while (got < text.size()) {
    const ssize_t n = read(fd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  close(fd);
  if (got < text.size()) {
    ReportError("Error reading text file");
    text.resize(got);
  }
  return text;
}

bool WriteStringToTextFile(const std::string& path, const std::string& text) {
  if (path.empty()) {
    ReportError("WriteStringToTextFile error\r\nFile=" + path + "\r\n" + "Text=" + text);
    return false;
  }
  if (WriteReplacement(path, text)) return true;
  ReportException("Error writing to file:\r\n" + path, ErrnoText(errno));
  return false;
}

bool WriteAllAt(int fd, const void* data, std::size_t size, std::int64_t offset) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = ::pwrite(fd, bytes, size, static_cast<off_t>(offset));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      if (written == 0) errno = EIO;
      return false;
    }
    bytes += written;
    offset += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

void ReadWithoutReadAhead(int fd) { (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM); }

namespace {

// The system's read-ahead window for the disk holding the open file, in bytes (128 KB
// where it cannot be told): the most it reads for one request of ReadAheadInSmallPages.
std::int64_t ReadAheadWindow(int fd) {
  constexpr std::int64_t kLeast = std::int64_t{128} << 10;
  constexpr std::int64_t kMost = std::int64_t{8} << 20;
  struct stat st {};
  if (::fstat(fd, &st) != 0) return kLeast;
  static std::mutex mutex;
  static std::unordered_map<dev_t, std::int64_t> windows;
  const std::lock_guard<std::mutex> lock(mutex);
  if (const auto found = windows.find(st.st_dev); found != windows.end()) return found->second;
  std::int64_t window = kLeast;
  std::ifstream file("/sys/class/bdi/" + std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev)) +
                     "/read_ahead_kb");
  if (long long kb = 0; file >> kb && kb > 0) window = std::clamp<std::int64_t>(kb << 10, kLeast, kMost);
  windows.emplace(st.st_dev, window);
  return window;
}

}  // namespace

void ReadAheadInSmallPages(int fd, std::int64_t offset, std::int64_t length) {
  // The system reads no more than its read-ahead window for one request: the range is
  // asked for a window at a time.
  const std::int64_t piece = ReadAheadWindow(fd);
  for (std::int64_t at = offset; at < offset + length; at += piece)
    (void)::readahead(fd, static_cast<off_t>(at), static_cast<std::size_t>(std::min(piece, offset + length - at)));
}

bool ReadAllAt(int fd, void* data, std::size_t size, std::int64_t offset) {
  char* bytes = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t got = ::pread(fd, bytes, size, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      if (got == 0) errno = EIO;
      return false;
    }
    bytes += got;
    offset += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

bool ReplaceWholeFile(const std::string& path, const std::string& bytes, std::string& failure, bool sync) {
  if (WriteReplacement(path, bytes, sync)) return true;
  failure = ErrnoText(errno);
  return false;
}


void WriteIndentedBlocks(std::ostream& file, const std::vector<std::string>& lines) {
  std::string indent;
  for (const auto& line : lines) {
    if (line.rfind("End", 0) == 0) indent.erase(0, 2);
    file << indent << line << "\r\n";
    if (line.rfind("Begin", 0) == 0) indent += "  ";
  }
}

bool TokenMismatch(const std::string& read, const std::string& expected) {
  if (SameText(read, expected)) return false;
  ReportError("Wrong token found in the parsed text file\r\n   Expected=" + expected + "\r\n   " + "Found=" + read);
  return true;
}

std::uint8_t DetectTextEncoding(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in || !IsPlainFile(path)) {
    ReportError("Error determining text encoding\r\nFile: " + path);
    return teAnsi;
  }
  unsigned char b[3] = {0, 0, 0};
  in.read(reinterpret_cast<char*>(b), 3);
  const auto got = in.gcount();
  if (got == 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) return teUtf8;
  if (got >= 2 && b[0] == 0xFF && b[1] == 0xFE) return teUtf16LE;
  if (got >= 2 && b[0] == 0xFE && b[1] == 0xFF) return teUtf16BE;
  return teAnsi;
}

void ReadEncodedLine(std::istream& file, std::uint8_t encoding, std::int32_t& bytes, std::u16string& line) {
  bytes = 0;
  line.clear();
  auto dropPrefix = [&](std::u16string_view mark) {
    if (line.compare(0, mark.size(), mark) == 0) line.erase(0, mark.size());
  };
  // A line ends at CR LF, at CR alone or at LF alone.
  if (encoding == teAnsi || encoding == teUtf8) {
    for (int c; (c = file.get()) != std::char_traits<char>::eof();) {
      ++bytes;
      if (c == 10) break;
      if (c == 13) {
        if (file.peek() == 10) {
          file.get();
          ++bytes;
        }
        break;
      }
      if (c == 2) line += u"\r\n";
      else line += Cp1252ToUnicode(static_cast<unsigned char>(c));
    }
    if (encoding == teUtf8) dropPrefix(u"\u00EF\u00BB\u00BF");
  } else if (encoding == teUtf16LE || encoding == teUtf16BE) {
    for (int first; (first = file.get()) != std::char_traits<char>::eof();) {
      ++bytes;
      int second = file.get();
      if (second == std::char_traits<char>::eof()) second = 0;
      else ++bytes;
      const char16_t code = encoding == teUtf16LE ? static_cast<char16_t>(first | (second << 8))
                                                  : static_cast<char16_t>((first << 8) | second);
      if (code == 10) break;
      if (code == 13) {
        // A line feed right after the CR belongs to the same line end.
        const std::istream::pos_type at = file.tellg();
        const int a = file.get();
        const int b = file.get();
        const bool feed = encoding == teUtf16LE ? a == 10 && b == 0 : a == 0 && b == 10;
        if (feed) {
          bytes += 2;
        } else {
          file.clear();
          file.seekg(at);
        }
        break;
      }
      if (code == 2) line += u"\r\n";
      else line += code;
    }
    dropPrefix(u"\uFEFF");
  } else {
    while (file.get() != std::char_traits<char>::eof()) ++bytes;
  }
}

std::string ReadLinkedPath(const std::string& name) {
  if (UpperCase(name).find(".LNK") == std::string::npos) return std::string();
  if (!FileFound(name)) {
    ReportBug("Link file missing\r\n" + name);
    return std::string();
  }
  std::ifstream in(name, std::ios::binary);
  std::string first;
  if (!in || (!std::getline(in, first) && !in.eof())) {
    ReportError("Cannot locate linked path from " + name);
    return std::string();
  }
  if (!first.empty() && first.back() == '\r') first.pop_back();
  return first;
}

// ---- Desktop ---------------------------------------------------------------------------------

int ShellExecuteFile(const std::string& file, const std::string& parameters, const std::string& folder,
                     const std::string& verb, int show) {
  const TShellOutcome outcome = Execute(file, parameters, folder, verb);
  if (outcome.code > 32 || outcome.declined) return outcome.code;
  if ((verb.empty() || SameText(verb, "Edit")) && !outcome.opened) {
    // A second attempt with "Open"; a file the user agreed to is not asked about again.
    const TShellOutcome opened = OpenOrEdit(file, false, outcome.agreed);
    if (opened.code <= 32 && !opened.declined) ReportShellError(static_cast<unsigned char>(opened.code), file);
    return opened.code;
  }
  ReportShellError(static_cast<unsigned char>(outcome.code), file);
  return outcome.code;
}

int ShellOpenFile(const std::string& file) { return ShellExecuteFile(file, "", "", "Open", swRestore); }

int ShellEditFile(const std::string& file) { return ShellExecuteFile(file, "", "", "Edit", swRestore); }

int ShellRunFile(const std::string& file) { return ShellExecuteFile(file, "", "", "", swRestore); }

std::string JoinPath(const std::string& base, const std::string& name) {
  if (base.empty()) return name;
  return base.back() == '/' ? base + name : base + "/" + name;
}

std::string ResolvePathCase(const std::string& base, const std::string& relative) {
  struct stat st {};
  const std::string exact = JoinPath(base, relative);
  if (StatPath(exact, st)) return exact;
  std::string path = base;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = relative.find('/', start);
    const std::string part = relative.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    std::string candidate = JoinPath(path, part);
    if (!part.empty() && !StatPath(candidate, st)) {
      const std::string name = FolderEntryIgnoringCase(path, part);
      if (!name.empty()) candidate = JoinPath(path, name);
    }
    path = candidate;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return path;
}

std::string FolderEntryIgnoringCase(const std::string& folder, const std::string& name) {
  if (const std::vector<std::string>* kept = KeptFolderListing(folder)) {
    for (const std::string& entry : *kept)
      if (SameText(entry, name)) return entry;
    return std::string();
  }
  std::string found;
  VisitFolderEntries(folder, [&](std::string_view entry) {
    if (!SameText(entry, name)) return false;
    found = entry;
    return true;
  });
  return found;
}

TFolderListingScope::TFolderListingScope() { ++folderListings.depth; }

TFolderListingScope::~TFolderListingScope() {
  if (--folderListings.depth == 0) folderListings.folders.clear();
}

}  // namespace qv
