/*
 * Records the file changes the running process makes and rebuilds from them what a power loss
 * could leave on the disk. Start takes a snapshot of names and bytes and makes the log the active
 * one; the C library wrappers at the end then run the real call and turn a successful change under
 * the root into a step, while covered syncs become steps only. Files are tracked by a number found
 * through device and inode, so writes stay with a file across renames. CrashState replays steps
 * onto the snapshot in memory, and Materialize writes the result out under another root.
 */
#include "file_system_log.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>

namespace {

// "/x/study.Kno" gives "/x"; "/x" gives "/", and so does a path without a slash.
std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Asks the kernel which name the descriptor has now. readlink adds no terminating zero, so the
// string is built from the returned length; on failure it is empty, which Covers rejects.
std::string PathOf(int fd) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char target[4096];
  const ssize_t n = ::readlink(link, target, sizeof target);
  return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

namespace qv::test {

namespace fs = std::filesystem;

TFileSystemLog*& ActiveFileSystemLog() {
  static TFileSystemLog* log = nullptr;
  return log;
}

// With the root "/x/study", "/x/study.Kno" passes but "/x/study2" and the root itself do not. The
// size test comes first because it also makes the index of the next character valid.
bool TFileSystemLog::Covers(const std::string& path) const {
  return active_ && path.size() > root_.size() && path.compare(0, root_.size(), root_) == 0 &&
         (path[root_.size()] == '/' || path[root_.size()] == '.');
}

// The holding folder counts because names such as "/x/study.Kno" lie in "/x", and only a sync of
// that folder forces them.
bool TFileSystemLog::CoversFolder(const std::string& path) const {
  return active_ && (Covers(path) || path == root_ || path == FolderOf(root_));
}

// The root must be an existing folder, since the directory iterators throw otherwise. The file
// counter is not set back, so numbers from an earlier run are not used again.
void TFileSystemLog::Start(const std::string& root) {
  root_ = root;
  steps_.clear();
  files_.clear();
  start_ = TDiskState{};
  startFiles_.clear();
  unknown_ = 0;
  const auto take = [&](const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return;
    if (S_ISDIR(st.st_mode)) {
      start_.folders.insert(path.string());
      return;
    }
    const std::uint64_t file = nextFile_++;
    files_[{st.st_dev, st.st_ino}] = file;
    start_.files[path.string()] = ReadAll(path.string());
    startFiles_[path.string()] = file;
  };
  const fs::path folder(root);
  const fs::path parent = folder.parent_path();
  for (const auto& entry : fs::directory_iterator(parent)) {
    const std::string name = entry.path().string();
    // Keeps the root and its siblings with an ending, "/x/study" and "/x/study.Kno", and skips
    // "/x/study2.Kno".
    if (name.compare(0, root.size(), root) != 0 || (name.size() > root.size() && name[root.size()] != '.')) continue;
    take(entry.path());
  }
  take(folder);
  for (const auto& entry : fs::recursive_directory_iterator(folder)) take(entry.path());
  // Switched on last, so that nothing is logged while the snapshot is still being read.
  active_ = true;
  ActiveFileSystemLog() = this;
}

// The steps and the snapshot stay, so crash states can still be built afterwards.
void TFileSystemLog::Stop() {
  active_ = false;
  ActiveFileSystemLog() = nullptr;
}

// Looks the file up by device and inode, because its name may have changed since it was created.
// Returns 0 when the descriptor cannot be examined; real numbers start at 1.
std::uint64_t TFileSystemLog::FileOf(int fd, const std::string& path) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return 0;
  const auto found = files_.find({st.st_dev, st.st_ino});
  if (found != files_.end()) return found->second;
  // A file made by a call the log does not see.
  ++unknown_;
  // Adds a create step ahead of the step the caller is about to add, so that the replay has a name
  // to put the bytes under.
  Created(fd, path);
  return files_[{st.st_dev, st.st_ino}];
}

// Replaces any number stored for this inode. The system may give a removed file's inode to a new
// file, and a fresh number keeps the two files' writes apart.
void TFileSystemLog::Created(int fd, const std::string& path) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return;
  const std::uint64_t file = nextFile_++;
  files_[{st.st_dev, st.st_ino}] = file;
  TFileSystemStep step;
  step.kind = TFileSystemStep::kCreate;
  step.path = path;
  step.file = file;
  steps_.push_back(std::move(step));
}

// Works in three passes: find which sync forces each step, find which files may be torn, then
// replay the steps that survive. The same generator state and arguments give the same result.
TDiskState TFileSystemLog::CrashState(std::size_t cut, double keep, std::mt19937& rng, const std::string& torn) const {
  cut = std::min(cut, steps_.size());
  // For each step, the first later sync that forces it.
  constexpr std::size_t kNever = std::numeric_limits<std::size_t>::max();
  std::vector<std::size_t> forcedAt(cut, kNever);
  std::map<std::uint64_t, std::size_t> fileSync;
  std::map<std::string, std::size_t> folderSync;
  // Runs backwards, so the maps hold the nearest later sync when a change is reached. For write,
  // sync, write on one file with a cut of 3, step 2 finds no sync and stays kNever, step 1 enters
  // itself, and step 0 is forced at 1.
  for (std::size_t i = cut; i-- > 0;) {
    const TFileSystemStep& s = steps_[i];
    const auto at = [](const auto& syncs, const auto& key) {
      const auto found = syncs.find(key);
      return found == syncs.end() ? kNever : found->second;
    };
    switch (s.kind) {
      case TFileSystemStep::kSyncFile: fileSync[s.file] = i; break;
      case TFileSystemStep::kSyncFolder: folderSync[s.path] = i; break;
      case TFileSystemStep::kTruncate:
      case TFileSystemStep::kWrite: forcedAt[i] = at(fileSync, s.file); break;
      // A rename is taken as forced by a sync of the folder that receives the new name.
      case TFileSystemStep::kRename: forcedAt[i] = at(folderSync, FolderOf(s.target)); break;
      default: forcedAt[i] = at(folderSync, FolderOf(s.path)); break;
    }
  }
  std::bernoulli_distribution kept(keep);
  // The files whose writes may be torn.
  const auto endsWithTorn = [&](const std::string& path) {
    return !torn.empty() && path.size() >= torn.size() && path.compare(path.size() - torn.size(), torn.size(), torn) == 0;
  };
  // Chosen by file number, from the name at the start or at creation, so a later rename does not
  // change whether a file's writes may be torn.
  std::set<std::uint64_t> tearable;
  for (const auto& [path, file] : startFiles_)
    if (endsWithTorn(path)) tearable.insert(file);
  for (std::size_t i = 0; i < cut; ++i)
    if (steps_[i].kind == TFileSystemStep::kCreate && endsWithTorn(steps_[i].path)) tearable.insert(steps_[i].file);
  // Names and contents are kept apart, as they can be lost independently: a rename moves only a
  // number, and bytes may survive for a file whose name does not.
  std::map<std::string, std::uint64_t> names = startFiles_;
  std::map<std::uint64_t, std::string> bytes;
  for (const auto& [path, file] : startFiles_) bytes[file] = start_.files.at(path);
  TDiskState state;
  state.folders = start_.folders;
  for (std::size_t i = 0; i < cut; ++i) {
    const TFileSystemStep& s = steps_[i];
    if (s.kind == TFileSystemStep::kSyncFile || s.kind == TFileSystemStep::kSyncFolder) continue;
    std::size_t tornLength = s.bytes.size();
    // Forced steps draw no random number and are applied whole. An unforced one that is not kept
    // is dropped, except that a tearable write of at least 2 bytes has an even chance of surviving
    // in part.
    if (forcedAt[i] == kNever && !kept(rng)) {
      if (s.kind != TFileSystemStep::kWrite || !tearable.count(s.file) || s.bytes.size() < 2 || rng() % 2) continue;
      // Leaves at least one byte and never the whole write: 10 bytes give a length from 1 to 9.
      tornLength = 1 + rng() % (s.bytes.size() - 1);
    }
    switch (s.kind) {
      case TFileSystemStep::kCreate:
        names[s.path] = s.file;
        // Makes an empty entry if there is none; bytes already there are left alone.
        bytes[s.file];
        break;
      case TFileSystemStep::kTruncate: bytes[s.file].resize(static_cast<std::size_t>(s.offset)); break;
      case TFileSystemStep::kWrite: {
        std::string& b = bytes[s.file];
        const std::size_t end = static_cast<std::size_t>(s.offset) + tornLength;
        // Fills a gap with zeros when an earlier write was dropped: 4 bytes kept at offset 4 of an
        // empty file give 8 bytes, the first 4 zero.
        if (b.size() < end) b.resize(end);
        b.replace(static_cast<std::size_t>(s.offset), tornLength, s.bytes, 0, tornLength);
        break;
      }
      case TFileSystemStep::kRename: {
        const auto found = names.find(s.path);
        // The source name is absent when its creation was dropped, and then the rename has nothing
        // to move.
        if (found == names.end()) break;
        const std::uint64_t file = found->second;
        // The number was copied out first because erasing invalidates the iterator. Assigning the
        // target then replaces whatever file had that name.
        names.erase(found);
        names[s.target] = file;
        break;
      }
      case TFileSystemStep::kRemove: names.erase(s.path); break;
      case TFileSystemStep::kMakeFolder: state.folders.insert(s.path); break;
      default: break;
    }
  }
  // Only files that still have a name reach the state; bytes without one are lost.
  for (const auto& [path, file] : names) state.files[path] = bytes[file];
  return state;
}

// Swaps the prefix: from "/x/study" to "/y/copy", "/x/study.Kno" becomes "/y/copy.Kno". The paths
// must begin with `from`. Files already at the destination that the state lacks are not removed.
void TFileSystemLog::Materialize(const TDiskState& state, const std::string& from, const std::string& root) {
  const auto moved = [&](const std::string& path) { return root + path.substr(from.size()); };
  for (const std::string& folder : state.folders) fs::create_directories(moved(folder));
  for (const auto& [path, bytes] : state.files) {
    const std::string target = moved(path);
    // A file may have survived although the making of its folder was dropped, so the parent is
    // made here.
    fs::create_directories(fs::path(target).parent_path());
    std::ofstream(target, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
}

}  // namespace qv::test

// ---- The shim ---------------------------------------------------------------------------------------

namespace {

using qv::test::ActiveFileSystemLog;
using qv::test::TFileSystemStep;

// RTLD_NEXT finds the next definition after this one. Calling the function by its plain name would
// enter the wrapper again without end. F must match the real signature, as the cast checks
// nothing.
template <typename F>
F Real(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

// The program forces some files on a thread of its own: the calls that change the log
// take turns, each with its effect and its entry together, so that the log keeps their order.
std::recursive_mutex& ShimTurn() {
  // Recursive, so that a wrapper entered again on the thread that holds the turn does not block
  // itself.
  static std::recursive_mutex turn;
  return turn;
}

// Holds the turn while a log is taken.
struct TShimTurn {
  // The decision is remembered in `held`, so the destructor unlocks exactly what was locked even
  // if the log was started or stopped in between.
  TShimTurn() : held(ActiveFileSystemLog() != nullptr) {
    if (held) ShimTurn().lock();
  }
  ~TShimTurn() {
    if (held) ShimTurn().unlock();
  }
  TShimTurn(const TShimTurn&) = delete;
  TShimTurn& operator=(const TShimTurn&) = delete;
  bool held;
};

// The log, when the path (given or of the descriptor) lies under its folder.
qv::test::TFileSystemLog* LogFor(const std::string& path) {
  qv::test::TFileSystemLog* log = ActiveFileSystemLog();
  return log && log->Covers(path) ? log : nullptr;
}

bool Exists(const char* path) {
  struct stat st {};
  return ::lstat(path, &st) == 0;
}

// `existed` tells of the time before the call. A new file becomes a create step, an existing one
// opened with O_TRUNC a cut to size 0, and an existing one opened without it adds nothing.
void LogOpen(int fd, const char* path, int flags, bool existed) {
  if (fd < 0) return;
  // A relative path is resolved through the descriptor, because the root comparison needs the full
  // one.
  const std::string name = path[0] == '/' ? std::string(path) : PathOf(fd);
  qv::test::TFileSystemLog* log = LogFor(name);
  if (!log) return;
  if (!existed) {
    log->Created(fd, name);
  } else if (flags & O_TRUNC) {
    TFileSystemStep step;
    step.kind = TFileSystemStep::kTruncate;
    step.file = log->FileOf(fd, name);
    log->Add(std::move(step));
  }
}

void LogWrite(int fd, const void* data, std::int64_t size, std::int64_t offset) {
  if (size <= 0) return;
  const std::string name = PathOf(fd);
  qv::test::TFileSystemLog* log = LogFor(name);
  if (!log) return;
  TFileSystemStep step;
  step.kind = TFileSystemStep::kWrite;
  // FileOf may itself add a create step, so it has to run before this write is added.
  step.file = log->FileOf(fd, name);
  step.offset = offset;
  step.bytes.assign(static_cast<const char*>(data), static_cast<std::size_t>(size));
  log->Add(std::move(step));
}

// The offset a write() at the descriptor's position starts at.
std::int64_t WritePosition(int fd) {
  // In append mode a write lands at the end of the file wherever the position stands, so the size
  // is the offset.
  if (::fcntl(fd, F_GETFL) & O_APPEND) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? st.st_size : 0;
  }
  return ::lseek(fd, 0, SEEK_CUR);
}

void LogName(TFileSystemStep::TKind kind, const char* path, const char* target = nullptr) {
  std::string name = path;
  qv::test::TFileSystemLog* log = LogFor(name);
  // For a rename, one end under the root is enough.
  if (!log && target) log = LogFor(target);
  if (!log) return;
  TFileSystemStep step;
  step.kind = kind;
  step.path = name;
  if (target) step.target = target;
  log->Add(std::move(step));
}

// True when the sync was logged (and is not passed on).
bool LogSync(int fd) {
  const std::string name = PathOf(fd);
  qv::test::TFileSystemLog* log = ActiveFileSystemLog();
  struct stat st {};
  if (!log || ::fstat(fd, &st) != 0) return false;
  const bool folder = S_ISDIR(st.st_mode);
  // False sends the caller on to the real sync, as for descriptors outside the root.
  if (folder ? !log->CoversFolder(name) : !log->Covers(name)) return false;
  TFileSystemStep step;
  if (folder) {
    step.kind = TFileSystemStep::kSyncFolder;
    step.path = name;
  } else {
    step.kind = TFileSystemStep::kSyncFile;
    step.file = log->FileOf(fd, name);
  }
  log->Add(std::move(step));
  return true;
}

bool Logging() { return ActiveFileSystemLog() != nullptr; }

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  const TShimTurn turn;
  mode_t mode = 0;
  // The mode argument is passed only with these flags; reading it otherwise would be undefined.
  if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list args;
    va_start(args, flags);
    mode = static_cast<mode_t>(va_arg(args, int));
    va_end(args);
  }
  static auto real = Real<int (*)(const char*, int, ...)>("open");
  const bool logging = Logging() && (flags & (O_CREAT | O_TRUNC));
  // Must be asked before the real call, after which a created file could not be told from an old
  // one.
  const bool existed = logging && Exists(path);
  const int fd = real(path, flags, mode);
  if (logging) LogOpen(fd, path, flags, existed);
  return fd;
}

int open64(const char* path, int flags, ...) {
  mode_t mode = 0;
  if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list args;
    va_start(args, flags);
    mode = static_cast<mode_t>(va_arg(args, int));
    va_end(args);
  }
  // Takes no turn and logs nothing itself, so the call is logged once, by open.
  return open(path, flags, mode);
}

FILE* fopen(const char* path, const char* modes) {
  const TShimTurn turn;
  static auto real = Real<FILE* (*)(const char*, const char*)>("fopen");
  // Modes starting with 'r' neither create nor cut a file, so they need no step. Of the other two,
  // only 'w' cuts an existing file.
  const bool writes = modes[0] == 'w' || modes[0] == 'a';
  const bool logging = Logging() && writes;
  const bool existed = logging && Exists(path);
  FILE* file = real(path, modes);
  if (logging && file) LogOpen(::fileno(file), path, modes[0] == 'w' ? O_TRUNC : 0, existed);
  return file;
}

FILE* fopen64(const char* path, const char* modes) { return fopen(path, modes); }

ssize_t write(int fd, const void* data, size_t size) {
  const TShimTurn turn;
  static auto real = Real<ssize_t (*)(int, const void*, size_t)>("write");
  // Read before the real call, which moves the position.
  const std::int64_t at = Logging() ? WritePosition(fd) : 0;
  const ssize_t n = real(fd, data, size);
  // Logs the n bytes actually taken, which may be fewer than asked for.
  if (Logging() && n > 0) LogWrite(fd, data, n, at);
  return n;
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
  const TShimTurn turn;
  static auto real = Real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  const ssize_t n = real(fd, data, size, offset);
  if (Logging() && n > 0) LogWrite(fd, data, n, offset);
  return n;
}

ssize_t pwrite64(int fd, const void* data, size_t size, off64_t offset) { return pwrite(fd, data, size, offset); }

ssize_t writev(int fd, const struct iovec* parts, int count) {
  const TShimTurn turn;
  static auto real = Real<ssize_t (*)(int, const struct iovec*, int)>("writev");
  const std::int64_t at = Logging() ? WritePosition(fd) : 0;
  const ssize_t n = real(fd, parts, count);
  if (Logging() && n > 0) {
    std::string all;
    // Joins the parts until they cover n, then trims: parts of 5 and 5 bytes with n = 7 give 10,
    // cut to 7.
    for (int i = 0; i < count && all.size() < static_cast<std::size_t>(n); ++i)
      all.append(static_cast<const char*>(parts[i].iov_base), parts[i].iov_len);
    all.resize(static_cast<std::size_t>(n));
    LogWrite(fd, all.data(), n, at);
  }
  return n;
}

int ftruncate(int fd, off_t size) noexcept {
  const TShimTurn turn;
  static auto real = Real<int (*)(int, off_t)>("ftruncate");
  const int result = real(fd, size);
  if (Logging() && result == 0) {
    const std::string name = PathOf(fd);
    if (qv::test::TFileSystemLog* log = LogFor(name)) {
      TFileSystemStep step;
      step.kind = TFileSystemStep::kTruncate;
      step.file = log->FileOf(fd, name);
      // For a cut the offset field carries the new size, which may also be larger than the old
      // one; the replay then fills with zeros.
      step.offset = size;
      log->Add(std::move(step));
    }
  }
  return result;
}

int ftruncate64(int fd, off64_t size) noexcept { return ftruncate(fd, size); }

int rename(const char* from, const char* to) noexcept {
  const TShimTurn turn;
  static auto real = Real<int (*)(const char*, const char*)>("rename");
  const int result = real(from, to);
  if (Logging() && result == 0) LogName(TFileSystemStep::kRename, from, to);
  return result;
}

int unlink(const char* path) noexcept {
  const TShimTurn turn;
  static auto real = Real<int (*)(const char*)>("unlink");
  const int result = real(path);
  if (Logging() && result == 0) LogName(TFileSystemStep::kRemove, path);
  return result;
}

int remove(const char* path) noexcept {
  struct stat st {};
  // lstat does not follow links, so a link to a folder is unlinked like a file.
  if (::lstat(path, &st) == 0 && S_ISDIR(st.st_mode)) return ::rmdir(path);
  return unlink(path);
}

int mkdir(const char* path, mode_t mode) noexcept {
  const TShimTurn turn;
  static auto real = Real<int (*)(const char*, mode_t)>("mkdir");
  const int result = real(path, mode);
  if (Logging() && result == 0) LogName(TFileSystemStep::kMakeFolder, path);
  return result;
}

int fsync(int fd) {
  const TShimTurn turn;
  static auto real = Real<int (*)(int)>("fsync");
  // A logged sync reports success at once; anything LogSync declines goes to the real call.
  if (Logging() && LogSync(fd)) return 0;
  return real(fd);
}

int fdatasync(int fd) {
  const TShimTurn turn;
  static auto real = Real<int (*)(int)>("fdatasync");
  if (Logging() && LogSync(fd)) return 0;
  return real(fd);
}

}  // extern "C"
