#include "foundation/folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "foundation/current_path.h"
#include "foundation/dates.h"
#include "foundation/file_ops.h"
#include "foundation/progress_box.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "foundation/stylesheets.h"
#include "platform/program_folder.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxExcludedFolders = 255;
// Tree copies and moves refuse targets longer than this.
constexpr std::size_t kMaxTreePath = 250;

std::optional<std::vector<std::string>> gExcluded;
bool gRepairRunning = false;

const std::string kBr = "\r\n";

std::string DropTrailingSlash(const std::string& path) {
  if (path.size() > 1 && path.back() == '/') return path.substr(0, path.size() - 1);
  return path;
}

std::string WithTrailingSlash(const std::string& path) {
  return !path.empty() && path.back() == '/' ? path : path + "/";
}

std::string Join(const std::string& folder, const std::string& name) { return WithTrailingSlash(folder) + name; }

std::string ErrnoText(int err) { return std::generic_category().message(err); }

// One entry of a folder, as the folder holds it (links are not followed).
struct TEntry {
  std::string name;
  bool folder = false;     // a real folder, not a link to one
  bool link = false;
  bool regular = false;    // a plain file, or a link to one
};

// The entries of the folder, "." and ".." left out, in name order. Throws when the folder
// cannot be read.
std::vector<TEntry> ListEntries(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) throw std::runtime_error("Cannot read " + folder + ": " + ErrnoText(errno));
  std::vector<TEntry> entries;
  while (const dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    TEntry entry;
    entry.name = name;
    struct stat st {};
    const std::string full = Join(folder, name);
    if (lstat(full.c_str(), &st) == 0) {
      entry.folder = S_ISDIR(st.st_mode);
      entry.link = S_ISLNK(st.st_mode);
      entry.regular = S_ISREG(st.st_mode);
      if (entry.link) {
        struct stat target {};
        entry.regular = stat(full.c_str(), &target) == 0 && S_ISREG(target.st_mode);
      }
    }
    entries.push_back(entry);
  }
  closedir(dir);
  std::sort(entries.begin(), entries.end(), [](const TEntry& a, const TEntry& b) { return a.name < b.name; });
  return entries;
}

// The path made absolute and lexically normal, in upper case with a trailing '/', for
// comparing folders.
std::string ComparablePath(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::absolute(fs::path(path), ec);
  if (ec) p = fs::path(path);
  std::string text = p.lexically_normal().string();
  return UpperCase(WithTrailingSlash(text));
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
  return "";
}

// The real location of a path (links resolved), with a trailing '/'.
std::optional<std::string> RealFolder(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::absolute(fs::path(path), ec), ec);
  if (ec) return std::nullopt;
  return WithTrailingSlash(p.string());
}

// Folders no deletion may take: the root and top-level folders, and the home folder and
// the program folder with every folder above them.
bool IsProtectedFolder(const std::string& path) {
  const auto real = RealFolder(path);
  if (!real) return true;
  if (std::count(real->begin(), real->end(), '/') <= 2) return true;  // "/" or "/name/"
  for (const std::string& guarded : {HomeFolder(), ProgramFolder()}) {
    if (guarded.empty()) continue;
    const auto guardedReal = RealFolder(guarded);
    if (guardedReal && StartsWith(*guardedReal, *real)) return true;
  }
  return false;
}

// Makes the folder open at `fd` readable, searchable and writable for its owner, so that
// its entries can be listed and removed.
void MakeFolderUsable(int fd) {
  struct stat st {};
  if (fstat(fd, &st) == 0 && (st.st_mode & S_IRWXU) != S_IRWXU) fchmod(fd, (st.st_mode & 07777) | S_IRWXU);
}

// Opens the folder `name` inside the folder open at `parentFd` without following a link;
// a folder whose owner lacks read or search permission gets it first. -1 on failure.
int OpenSubfolder(int parentFd, const std::string& name) {
  const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  int fd = openat(parentFd, name.c_str(), flags);
  if (fd >= 0 || errno != EACCES) return fd;
  const int pathFd = openat(parentFd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (pathFd < 0) return -1;
  struct stat st {};
  // A descriptor of the folder itself: the change cannot reach anything else.
  const std::string self = "/proc/self/fd/" + std::to_string(pathFd);
  if (fstat(pathFd, &st) == 0) chmod(self.c_str(), (st.st_mode & 07777) | S_IRWXU);
  close(pathFd);
  return openat(parentFd, name.c_str(), flags);
}

bool DeleteSubtreeAt(int parentFd, const std::string& name, const std::string& path, dev_t device);

// Deletes every entry of the folder open at `fd`: the files (links included, as links)
// from the last to the first, then the subfolders. False when anything stayed.
bool DeleteEntriesAt(int fd, const std::string& path, dev_t device) {
  const int listFd = dup(fd);
  DIR* dir = listFd >= 0 ? fdopendir(listFd) : nullptr;
  if (!dir) {
    if (listFd >= 0) close(listFd);
    throw std::runtime_error("Cannot read " + path);
  }
  std::vector<std::string> files, folders;
  while (const dirent* e = readdir(dir)) {
    const std::string entry = e->d_name;
    if (entry == "." || entry == "..") continue;
    struct stat st {};
    if (fstatat(fd, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
      folders.push_back(entry);
    else
      files.push_back(entry);
  }
  closedir(dir);
  std::sort(files.begin(), files.end());
  std::sort(folders.begin(), folders.end());

  bool ok = true;
  for (auto it = files.rbegin(); it != files.rend(); ++it) {
    if (unlinkat(fd, it->c_str(), 0) != 0 && errno != ENOENT) {
      ReportWarning("Cannot delete: " + kBr + WithTrailingSlash(path) + *it);
      ok = false;
    }
  }
  for (auto it = folders.rbegin(); it != folders.rend(); ++it)
    if (!DeleteSubtreeAt(fd, *it, Join(path, *it), device)) ok = false;
  return ok;
}

// Deletes the folder `name` of the folder open at `parentFd` with everything in it.
bool DeleteSubtreeAt(int parentFd, const std::string& name, const std::string& path, dev_t device) {
  try {
    if (gRepairRunning) ReportWarning("Warning! Deleting directory" + kBr + "   " + path);
    const int fd = OpenSubfolder(parentFd, name);
    if (fd < 0) throw std::runtime_error("Cannot open " + path + ": " + ErrnoText(errno));
    struct stat st {};
    if (fstat(fd, &st) != 0 || st.st_dev != device) {
      // Another file system mounted inside the tree is left alone.
      close(fd);
      ReportWarning("Cannot delete: " + kBr + path);
      return false;
    }
    MakeFolderUsable(fd);
    bool ok = false;
    try {
      ok = DeleteEntriesAt(fd, path, device);
    } catch (...) {
      close(fd);
      throw;
    }
    close(fd);
    if (unlinkat(parentFd, name.c_str(), AT_REMOVEDIR) != 0) ok = false;
    return ok;
  } catch (const std::exception&) {
    ReportError("Cannot delete directory tree" + kBr + path);
    return false;
  }
}

// The parent folder of a path and its last name ("a" gives "." and "a").
void SplitLast(const std::string& path, std::string& parent, std::string& name) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) {
    parent = ".";
    name = path;
  } else {
    parent = slash == 0 ? "/" : path.substr(0, slash);
    name = path.substr(slash + 1);
  }
}

std::int64_t RoundedKilobytes(std::int64_t bytes) { return std::llround(static_cast<double>(bytes) / 1000.0); }


// Whether copying or moving `source` onto `target` would work on itself.
bool TreesOverlap(const std::string& source, const std::string& target) {
  const auto a = RealFolder(source), b = RealFolder(target);
  if (!a || !b) return true;
  return StartsWith(*a, *b) || StartsWith(*b, *a);
}

std::string UserFontsFolder() {
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data) return DropTrailingSlash(data) + "/fonts";
  return HomeFolder() + "/.local/share/fonts";
}

}  // namespace

// ---- Program-wide state -------------------------------------------------------------------

const std::vector<std::string>* ExcludedFolders() { return gExcluded ? &*gExcluded : nullptr; }

void CreateExcludedFolders() { gExcluded.emplace(); }

bool AddExcludedFolder(const std::string& path) {
  if (!gExcluded || gExcluded->size() >= kMaxExcludedFolders) return false;
  gExcluded->push_back(path);
  return true;
}

void FreeExcludedFolders() { gExcluded.reset(); }

bool RepairRunning() { return gRepairRunning; }
void SetRepairRunning(bool running) { gRepairRunning = running; }

// ---- Folders -----------------------------------------------------------------------------

bool MakeDirectory(const std::string& givenPath, bool ask, bool erase) {
  if (givenPath.empty() || givenPath == "/") return true;
  const std::string path = DropTrailingSlash(givenPath);
  try {
    // An entry of that name that is not a folder (a file, a broken link) is in the way.
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0 && !DirectoryFound(path)) {
      if (AskYesNo("Delete obstructing file:" + kBr + path) == idYes) RemoveFile(path);
      if (lstat(path.c_str(), &st) == 0) {
        ReportError("Cannot create directory" + kBr + "File already exists:" + kBr + path);
        return false;
      }
    }
    if (mkdir(path.c_str(), 0777) == 0) return true;
    const int err = errno;
    if (DirectoryFound(path)) {
      if (ask && AskYesNoCancel("Directory already exists" + kBr + "Path=" + path + kBr + "Do you want to " +
                                (erase ? "erase" : "reuse") + " it?") != idYes)
        return false;
      if (!erase) return true;
      DeleteDirectoryTree(path, false);
      // True only when the folder was emptied and made anew.
      return mkdir(path.c_str(), 0777) == 0;
    }
    std::string reason;
    switch (err) {
      case ENOENT:
      case ENOTDIR: reason = "Path not found"; break;
      case EIO:
      case ENXIO:
      case ENODEV: reason = "Drive not ready"; break;
      case ENOSPC:
      case EDQUOT: reason = "Disk full"; break;
      case EINVAL:
      case EILSEQ: reason = "Invalid name"; break;
      case ENAMETOOLONG: reason = "Filename too long"; break;
      default: reason = "Error #" + std::to_string(err); break;
    }
    ReportError("Cannot create directory" + kBr + "Invalid destination" + kBr + reason + kBr + "Path: " + path);
    return false;
  } catch (const std::exception& e) {
    ReportException("Cannot create directory" + kBr + path, &e);
    return false;
  }
}

bool CreateDirectoryPath(const std::string& path) {
  for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
    if (!MakeDirectory(path.substr(0, slash + 1), false, false)) return false;
  return MakeDirectory(path, false, false);
}

bool DirectoryFound(const std::string& path) {
  if (path.empty() || path == "/") return true;
  struct stat st {};
  return stat(DropTrailingSlash(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool DeleteDirectoryTree(const std::string& givenPath, bool confirm) {
  if (IsRootPath(givenPath)) {
    ReportError("Cannot delete root directory!!!");
    return false;
  }
  const std::string path = DropTrailingSlash(givenPath);
  try {
    std::string parent, name;
    SplitLast(path, parent, name);
    if (name == "." || name == ".." || IsProtectedFolder(path)) {
      ReportError("Cannot delete directory tree" + kBr + path);
      return false;
    }
    const std::string collection = OpenCollectionFolder();
    if (confirm && !collection.empty() && PathsOverlap(path, collection)) {
      if (AskYesNo("Delete directory that overlaps with the current collection?" + kBr + "   " + kBr +
                   "   Collection=" + collection + "." + "Kno" + kBr + "   " + "Directory=" + path) != idYes)
        return false;
    }
    if (!DirectoryFound(path)) return false;
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return false;
    if (confirm && AskYesNoCancelDefaultNo("Erase directory?" + kBr + "   " + path) != idYes) return false;

    const int parentFd = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0) throw std::runtime_error("Cannot open " + parent);
    bool ok;
    if (S_ISLNK(st.st_mode)) {
      // A link to a folder: the link goes, what it points at stays.
      ok = unlinkat(parentFd, name.c_str(), 0) == 0;
    } else {
      ok = DeleteSubtreeAt(parentFd, name, path, st.st_dev);
    }
    close(parentFd);
    return ok;
  } catch (const std::exception&) {
    ReportError("Cannot delete directory tree" + kBr + path);
    return false;
  }
}

void DeleteIfEmpty(const std::string& givenPath) {
  const std::string path = DropTrailingSlash(givenPath);
  try {
    auto countContents = [&](int& files, int& folders) {
      files = folders = 0;
      for (const TEntry& e : ListEntries(path)) {
        if (e.folder)
          ++folders;
        else if (e.name[0] != '.')  // hidden files do not keep a folder
          ++files;
      }
    };
    int files = 0, folders = 0;
    countContents(files, folders);
    if (folders > 0) {
      for (const TEntry& e : ListEntries(path))
        if (e.folder) DeleteIfEmpty(Join(path, e.name));
      countContents(files, folders);
    }
    if (files == 0 && folders == 0) DeleteDirectoryTree(path, false);
  } catch (const std::exception&) {
    ReportError("Error at DeleteIfEmpty" + kBr + path);
  }
}

// ---- Trees -------------------------------------------------------------------------------

std::uint64_t DirectoryTreeSize(const std::string& path) {
  std::uint64_t total = 0;
  try {
    // A folder that is not there holds nothing: the collection's scratch folders come and go.
    if (IsExcludedPath(path) || !DirectoryFound(path)) return 0;
    const auto entries = ListEntries(DropTrailingSlash(path));
    for (const TEntry& e : entries)
      if (!e.folder && e.regular) total += FileSizeOf(Join(path, e.name));
    for (const TEntry& e : entries)
      if (e.folder) total += DirectoryTreeSize(Join(path, e.name));
  } catch (const std::exception&) {
    ReportError("Cannot size a directory tree" + kBr + path);
  }
  return total;
}

bool CopyDirectoryTree(const std::string& source, const std::string& target, bool clearFirst) {
  if (target.size() > kMaxTreePath) {
    ReportError("Path too long" + kBr + target);
    return false;
  }
  try {
    if (TreesOverlap(source, target)) throw std::runtime_error("The folders overlap");
    if (clearFirst) DeleteDirectoryTree(target, false);
    const bool targetExisted = DirectoryFound(target);
    const std::uint64_t size = DirectoryTreeSize(source);
    TProgressBox box;
    box.Start("Copying " + FormatByteSize(size) + " to " + ShortenMiddle(target, 45),
              RoundedKilobytes(static_cast<std::int64_t>(size)));
    std::int64_t count = 0;
    const bool ok = CopyTreeContents(source, target, count, box);
    // A failed copy leaves no half tree behind, but never takes what was there before.
    if (!ok && !targetExisted) DeleteDirectoryTree(target, false);
    box.Finish();
    return ok;
  } catch (const std::exception&) {
    ReportError("Error copying " + source + " to " + target);
    return false;
  }
}

namespace {

// The removals under way, waited for at the end of the program.
struct TBackgroundRemovals {
  std::mutex lock;
  std::vector<std::thread> threads;
  void Wait() {
    std::vector<std::thread> running;
    {
      std::lock_guard<std::mutex> guard(lock);
      running.swap(threads);
    }
    for (std::thread& thread : running) thread.join();
  }
  ~TBackgroundRemovals() { Wait(); }
};

TBackgroundRemovals& BackgroundRemovals() {
  static TBackgroundRemovals removals;
  return removals;
}

}  // namespace

void RemoveTreeInBackground(const std::string& path) {
  const std::string tree = DropTrailingSlash(path);
  if (!DirectoryFound(tree)) return;
  static unsigned counter = 0;
  std::string folder, name;
  SplitLast(tree, folder, name);
  const std::string hidden = Join(folder, "." + name + ".removed-" + std::to_string(getpid()) + "-" +
                                              std::to_string(++counter));
  std::error_code ec;
  if (std::rename(tree.c_str(), hidden.c_str()) != 0) {
    std::filesystem::remove_all(tree, ec);
    return;
  }
  TBackgroundRemovals& removals = BackgroundRemovals();
  std::lock_guard<std::mutex> guard(removals.lock);
  try {
    removals.threads.emplace_back([hidden, folder, name] {
      std::error_code failed;
      std::filesystem::remove_all(hidden, failed);
      // A removal that a killed program left half done goes too (one of this program's
      // own is under way on a thread of it).
      const std::string stale = "." + name + ".removed-";
      const std::string own = stale + std::to_string(getpid()) + "-";
      try {
        for (const auto& entry : ListEntries(folder)) {
          if (entry.name.rfind(stale, 0) == 0 && entry.name.rfind(own, 0) != 0)
            std::filesystem::remove_all(Join(folder, entry.name), failed);
        }
      } catch (const std::exception&) {
        // The folder cannot be read: what is left there stays for a later removal.
      }
    });
  } catch (const std::system_error&) {
    std::filesystem::remove_all(hidden, ec);
  }
}

void WaitForBackgroundRemovals() { BackgroundRemovals().Wait(); }

bool CopyTreeContents(const std::string& source, const std::string& target, std::int64_t& count,
                      TProgressBox& box) {
  try {
    if (IsExcludedPath(source)) return true;
    if (target.size() > kMaxTreePath) {
      ReportError("Path too long" + kBr + target);
      return true;
    }
    // A folder that could not be made has been reported; each file that then cannot go in
    // asks whether to go on, so the copy never stops without the user's word.
    MakeDirectory(target, false, false);
    const auto entries = ListEntries(DropTrailingSlash(source));
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
      // Plain files (and links to them) are copied; pipes, devices and sockets are not.
      if (it->folder || !it->regular) continue;
      const std::string to = Join(target, it->name);
      box.ReportMessage(ShortenMiddle(to, 63), false);
      if (box.Break()) return false;
      if (!CopyFileWithProgress(Join(source, it->name), to, &box) && !box.Cancelled()) {
        if (AskYesNo("Continue copying the directory?" + kBr + "From: " + source + kBr + "To: " + target) != idYes)
          return false;
      }
      count += static_cast<std::int64_t>(FileSizeOf(to));
      box.ShowDone(RoundedKilobytes(count));
    }
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
      if (it->folder && !CopyTreeContents(Join(source, it->name), Join(target, it->name), count, box)) return false;
    return true;
  } catch (const std::exception&) {
    ReportError("Error copying a directory" + kBr + source);
    return false;
  }
}

bool MoveDirectoryTree(const std::string& source, const std::string& target) {
  if (target.size() > kMaxTreePath) {
    ReportError("Path too long" + kBr + target);
    return false;
  }
  try {
    if (TreesOverlap(source, target)) throw std::runtime_error("The folders overlap");
    if (DirectoryFound(target)) DeleteDirectoryTree(target, false);
    const std::int64_t kb = RoundedKilobytes(static_cast<std::int64_t>(DirectoryTreeSize(source)));
    TProgressBox box;
    box.Start("Moving " + std::to_string(kb) + " kB to " + ShortenMiddle(target, 45), kb);
    std::int64_t count = 0;
    const bool ok = MoveTreeContents(source, target, count, box);
    box.Finish();
    if (rmdir(DropTrailingSlash(source).c_str()) != 0) {
      ReportException("Cannot delete directory: " + source, ErrnoText(errno));
      return false;
    }
    return ok;
  } catch (const std::exception& e) {
    ReportException("Cannot rename " + source + " to " + target, &e);
    return false;
  }
}

bool MoveTreeContents(const std::string& source, const std::string& target, std::int64_t& count,
                      TProgressBox& box) {
  try {
    if (IsExcludedPath(source)) return true;
    if (target.size() > kMaxTreePath) {
      ReportError("Path too long" + kBr + target);
      return true;
    }
    // A folder that could not be made has been reported; each file that then cannot go in
    // asks whether to go on, so the copy never stops without the user's word.
    MakeDirectory(target, false, false);
    const auto entries = ListEntries(DropTrailingSlash(source));
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
      if (it->folder) continue;  // links move as links
      const std::string to = Join(target, it->name);
      box.ReportMessage(to, false);
      MoveOneFile(Join(source, it->name), to);
      count += static_cast<std::int64_t>(FileSizeOf(to));
      box.ShowDone(RoundedKilobytes(count));
    }
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
      if (!it->folder) continue;
      const std::string from = Join(source, it->name);
      if (!MoveTreeContents(from, Join(target, it->name), count, box)) return false;
      if (rmdir(from.c_str()) != 0) {
        ReportException("Cannot delete directory: " + from, ErrnoText(errno));
        return false;
      }
    }
    return true;
  } catch (const std::exception& e) {
    ReportException("Error moving a directory" + kBr + source, &e);
    return false;
  }
}

std::int64_t CollectTreeFiles(const std::string& maskPath, std::vector<TTreeFile>& list) {
  std::int64_t total = 0;
  try {
    std::string folder, mask;
    SplitLast(maskPath, folder, mask);
    if (IsExcludedPath(folder)) return 0;
    std::vector<std::string> subfolders;
    for (const TEntry& e : ListEntries(folder))
      if (e.folder && e.name[0] != '.') subfolders.push_back(Join(folder, e.name));
    std::vector<std::string> files;
    CountFiles(maskPath, &files);
    for (const std::string& file : files) {
      const std::uint64_t size = FileSizeOf(file);
      list.push_back({file, size});
      total += static_cast<std::int64_t>(size);
    }
    for (const std::string& sub : subfolders) total += CollectTreeFiles(Join(sub, mask), list);
  } catch (const std::exception& e) {
    ReportException("Cannot collect files in a directory tree" + kBr + maskPath, &e);
  }
  return total;
}

bool IsExcludedPath(const std::string& path) {
  try {
    const auto* list = ExcludedFolders();
    if (!list || list->empty()) return false;
    const std::string upper = UpperCase(WithTrailingSlash(path));
    return std::any_of(list->begin(), list->end(),
                       [&](const std::string& entry) { return UpperCase(WithTrailingSlash(entry)) == upper; });
  } catch (const std::exception&) {
    ReportError("Cannot determine exclusion for path" + kBr + path);
    return true;
  }
}

bool PathsOverlap(const std::string& a, const std::string& b) {
  if (IsRootPath(a) || IsRootPath(b)) return false;
  const std::string pa = ComparablePath(a), pb = ComparablePath(b);
  return StartsWith(pa, pb) || StartsWith(pb, pa);
}

bool IsSameOrAncestorPath(const std::string& a, const std::string& b, bool whenEqual) {
  const std::string pa = ComparablePath(a), pb = ComparablePath(b);
  if (pa == pb) return whenEqual;
  return StartsWith(pb, pa);
}

// ---- Files that come with folders ------------------------------------------------------------

bool CopyHtmlFile(const std::string& source, const std::string& target) {
  if (!CopyOneFile(source, target)) return false;
  try {
    const std::string sourceFolder = HtmlFilesFolder(source);
    if (DirectoryFound(sourceFolder)) {
      const std::string targetFolder = HtmlFilesFolder(target);
      const std::string sourceName = FileNameWithoutExtension(source) + "_files";
      const std::string targetName = FileNameWithoutExtension(target) + "_files";
      if (sourceName != targetName) {
        std::string text = ReadTextFile(source);
        ReplaceAll(text, sourceName + "/", targetName + "/");
        WriteStringToTextFile(target, text);
      }
      CopyDirectoryTree(sourceFolder, targetFolder, true);
    }
  } catch (const std::exception& e) {
    ReportException("Error copying an HTML file: " + source, &e);
  }
  return true;
}

bool RefuseLargeFile(const std::string& path, std::int64_t limit) {
  const auto size = static_cast<std::int64_t>(FileSizeOf(path));
  if (size > limit)
    return AskYesNo("Warning! File size is " + FormatByteSize(static_cast<std::uint64_t>(size)) + kBr + "Continue?" +
                    kBr + "Filename: " + path) != idYes;
  if (UpperCase(path).find(".HTM") != std::string::npos) {
    const std::string folder = RemoveExtension(path) + "_files";
    if (DirectoryFound(folder)) {
      const std::uint64_t treeSize = DirectoryTreeSize(folder);
      if (static_cast<std::int64_t>(treeSize) > limit)
        return AskYesNo("Warning! Associated HTML files size is " + FormatByteSize(treeSize) + kBr + "Continue?" + kBr +
                        "Directory: " + folder) != idYes;
    }
  }
  return false;
}

void InstallFont(const std::string& fontFile) {
  const std::string folder = UserFontsFolder();
  const std::string target = Join(folder, fs::path(fontFile).filename().string());
  struct stat st {};
  // A font of that name already installed is not replaced.
  if (lstat(target.c_str(), &st) == 0 || !CreateDirectoryPath(folder) || !CopyOneFile(fontFile, target))
    ReportError("Font file already exists. If necessary, use:" + kBr + "Control Panel : Fonts : File : Install New Font");
}

// ---- Start-up ------------------------------------------------------------------------------------

void InitProgramFolders() {
  CreateDirectoryPath(ProgramBinFolder());
  CreateDefaultStylesheet();
}

}  // namespace qv
