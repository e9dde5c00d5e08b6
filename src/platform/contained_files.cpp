/*
 * Reduces a path to its part below a registered folder, then opens or checks that part starting
 * from a descriptor of the folder. Folders() keeps the registered folders with their use counts,
 * and ContainingFolder picks the one that applies to a collection file. Failures are told through
 * errno, so descriptors are closed without disturbing it where the caller still needs the reason.
 */
#include "platform/contained_files.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <string>


namespace qv {

namespace {

std::map<std::string, int>& Folders() {
  static std::map<std::string, int> folders;
  return folders;
}

std::string WithoutTrailingSlash(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

// The part of `path` below `folder` ("" when the path is not below it).
std::string RelativeBelow(const std::string& folder, const std::string& path) {
  const std::string base = WithoutTrailingSlash(folder);
  if (base.empty() || path.size() <= base.size() + 1 || path.compare(0, base.size(), base) != 0) return "";
  // A shared beginning is not enough: for the folder "/data/col", "/data/col2/x" has '2' where the
  // slash must be and is not below it.
  if (base != "/" && path[base.size()] != '/') return "";
  std::string relative = path.substr(base == "/" ? 1 : base.size() + 1);
  while (!relative.empty() && relative.front() == '/') relative.erase(0, 1);
  // "/data/col//a/b" gives "a/b"; a slash left in front would make the path absolute, which
  // RESOLVE_BENEATH refuses.
  return relative;
}

// Keeps errno across the closing of a descriptor.
void CloseKeepingErrno(int fd) {
  const int saved = errno;
  ::close(fd);
  errno = saved;
}

// The component-by-component open for systems without openat2: no symlink is followed
// at all, and ".." is refused.
int OpenWithoutSymlinks(int dir, const std::string& relative, int flags, mode_t mode) {
  // A duplicate, so the walk can close each folder it leaves without closing the caller's
  // descriptor.
  int current = ::dup(dir);
  if (current < 0) return -1;
  std::size_t at = 0;
  while (true) {
    const std::size_t slash = relative.find('/', at);
    const std::string name = relative.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
    if (name == "..") {
      ::close(current);
      errno = EXDEV;
      return -1;
    }
    if (slash == std::string::npos) {
      // O_NOFOLLOW covers only the last component of a path, which is why each one is opened by
      // itself. After a trailing slash the name is empty and the folder reached is opened.
      const int fd = ::openat(current, name.empty() ? "." : name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
      CloseKeepingErrno(current);
      return fd;
    }
    if (!name.empty() && name != ".") {
      const int next = ::openat(current, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      CloseKeepingErrno(current);
      if (next < 0) return -1;
      current = next;
    }
    at = slash + 1;
  }
}

int OpenRelative(int dir, const std::string& relative, int flags, mode_t mode) {
  open_how how{};
  how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
  // openat2 fails with EINVAL when a mode is given without O_CREAT.
  how.mode = (flags & O_CREAT) != 0 ? mode : 0;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  const long fd = ::syscall(SYS_openat2, dir, relative.c_str(), &how, sizeof how);
  // Only a missing system call leads to the walk; any other failure, such as EXDEV, is the answer.
  if (fd >= 0 || errno != ENOSYS) return static_cast<int>(fd);
  return OpenWithoutSymlinks(dir, relative, flags, mode);
}

}  // namespace

void AddContainedFolder(const std::string& folder) {
  // "/c" and "/c/" share one entry and one count.
  if (!folder.empty()) ++Folders()[WithoutTrailingSlash(folder)];
}

void RemoveContainedFolder(const std::string& folder) {
  auto found = Folders().find(WithoutTrailingSlash(folder));
  if (found != Folders().end() && --found->second <= 0) Folders().erase(found);
}

int OpenBeneath(const std::string& folder, const std::string& path, int flags, mode_t mode) {
  const std::string relative = RelativeBelow(folder, path);
  if (relative.empty()) {
    errno = EXDEV;
    return -1;
  }
  const int dir = ::open(WithoutTrailingSlash(folder).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return -1;
  const int fd = OpenRelative(dir, relative, flags, mode);
  CloseKeepingErrno(dir);
  return fd;
}

bool ResolvesBeneath(const std::string& folder, const std::string& path) {
  const std::string relative = RelativeBelow(folder, path);
  if (relative.empty()) return false;
  const int dir = ::open(WithoutTrailingSlash(folder).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  // A folder that does not exist holds nothing that could lead out, so the path counts as inside;
  // any other failure counts as outside.
  if (dir < 0) return errno == ENOENT;
  bool inside = true;
  // The folders on the way: as far as they exist, each must be reached inside.
  std::size_t slash = relative.find('/');
  while (inside && slash != std::string::npos) {
    // For "a/b/c.txt" this tries "a", then "a/b".
    const int fd = OpenRelative(dir, relative.substr(0, slash), O_PATH | O_DIRECTORY, 0);
    if (fd >= 0) {
      ::close(fd);
    } else {
      if (errno == ENOENT) break;  // nothing beyond a missing folder can lead out
      inside = false;
    }
    slash = relative.find('/', slash + 1);
  }
  // With inside still true, a position left in slash means the loop stopped at a missing folder,
  // so there is no last component to look at.
  if (inside && slash == std::string::npos) {
    // The last component: a symlink must lead to something inside.
    struct stat st {};
    const int parent = relative.find('/') == std::string::npos
                           ? ::dup(dir)
                           : OpenRelative(dir, relative.substr(0, relative.rfind('/')), O_PATH | O_DIRECTORY, 0);
    const std::string name = relative.substr(relative.rfind('/') == std::string::npos ? 0 : relative.rfind('/') + 1);
    if (parent >= 0) {
      // The link itself is examined first, then opened through to its target, so a dangling link
      // fails too. A name that does not exist yet passes.
      if (::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
        const int target = OpenRelative(dir, relative, O_PATH, 0);
        if (target >= 0)
          ::close(target);
        else
          inside = false;
      } else if (name == "..") {
        inside = false;
      }
      ::close(parent);
    }
  }
  ::close(dir);
  return inside;
}

// The longest match wins when folders are nested: with "/c" and "/c/sub" registered, "/c/sub/x"
// belongs to "/c/sub".
std::string ContainingFolder(const std::string& path) {
  std::string best;
  for (const auto& [folder, count] : Folders())
    if (folder.size() > best.size() && !RelativeBelow(folder, path).empty()) best = folder;
  return best;
}

namespace {
TWriteOpenHooks gWriteOpenHooks;
int gWriteOpenError = 0;  // the tests' switch (FailWriteOpens)
}  // namespace

void InstallWriteOpenHooks(const TWriteOpenHooks& hooks) { gWriteOpenHooks = hooks; }

void FailWriteOpens(int error) { gWriteOpenError = error; }

int OpenCollectionFile(const std::string& path, int flags, mode_t mode) {
  // O_CREAT or O_TRUNC counts as writing even with O_RDONLY, since either can change what is on
  // disk.
  const bool writing = (flags & O_ACCMODE) != O_RDONLY || (flags & (O_CREAT | O_TRUNC)) != 0;
  // An open that would cut the file, or make one that is missing, is a write.
  if (gWriteOpenHooks.allowed && ((flags & O_TRUNC) != 0 || ((flags & O_CREAT) != 0 && ::access(path.c_str(), F_OK) != 0)) &&
      !gWriteOpenHooks.allowed(path))
    return -1;
  const std::string folder = ContainingFolder(path);
  int fd = -1;
  if (writing && gWriteOpenError != 0)
    errno = gWriteOpenError;
  else
    fd = folder.empty() ? ::open(path.c_str(), flags | O_CLOEXEC, mode) : OpenBeneath(folder, path, flags, mode);
  if (fd < 0 && writing && gWriteOpenHooks.failed) {
    // The hook may change errno, so the reason of the failed open is put back for the caller.
    const int error = errno;
    gWriteOpenHooks.failed(path, error);
    errno = error;
  }
  return fd;
}

bool CollectionPathContained(const std::string& path) {
  const std::string folder = ContainingFolder(path);
  return folder.empty() || ResolvesBeneath(folder, path);
}

}  // namespace qv
