/*
 * Keeps a whole file in memory, with a descriptor that is held only between opening and closing.
 * Open loads the bytes when none are held or the disk copy differs; Read and Write then work on
 * the buffer alone, and Write notes each changed range in dirty_. Flush sorts and merges those
 * ranges and writes them as one group. Every load and flush notes the file's size, time and inode,
 * which the next Open compares.
 */
#include "registries/registry_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "foundation/file_ops.h"
#include "foundation/store_journal.h"
#include "platform/contained_files.h"

namespace qv {

namespace {

// Changes are written once this many bytes or ranges have gathered.
constexpr std::size_t kFlushBytes = 4u << 20;
// Bounds the list when many small scattered writes stay far below the byte limit of 4,194,304.
constexpr std::size_t kFlushRanges = 8192;

// Nanoseconds, so two writes within one second can still differ: 2 s and 5 ns give 2000000005.
std::int64_t ModificationTime(const struct stat& st) {
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

}  // namespace

std::string ExistingFileCase(const std::string& path) {
  namespace fs = std::filesystem;
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) == 0) return path;
  const fs::path p(path);
  const std::string entry = FolderEntryIgnoringCase(p.parent_path().string(), p.filename().string());
  return entry.empty() ? path : (p.parent_path() / entry).string();
}

TRegistryFile::~TRegistryFile() {
  if (fd_ >= 0) {
    try {
      Flush();
    } catch (...) {
      // The owner reports failures when it closes; a destructor cannot.
    }
    ::close(fd_);
  }
}

void TRegistryFile::Fail(const std::string& what, int error) const {
  throw std::runtime_error(what + " " + path_ + ": " + std::strerror(error));
}

void TRegistryFile::NoteDiskState() {
  struct stat st {};
  if (fd_ >= 0 && ::fstat(fd_, &st) == 0) {
    diskSize_ = st.st_size;
    diskTime_ = ModificationTime(st);
    diskInode_ = st.st_ino;
  }
}

bool TRegistryFile::DiskChanged() const {
  struct stat st {};
  // A failed query counts as a change, so that Load runs and reports the error.
  if (::fstat(fd_, &st) != 0) return true;
  return st.st_size != diskSize_ || ModificationTime(st) != diskTime_ || st.st_ino != diskInode_;
}

void TRegistryFile::Load() {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) Fail("Cannot read", errno);
  TLargeBuffer bytes;
  bytes.Resize(static_cast<std::size_t>(st.st_size));
  std::size_t done = 0;
  // One pread may return less than asked, so the loop continues from done. Zero means the file
  // became shorter after fstat, and the buffer is then cut to what was read.
  while (done < bytes.Size()) {
    const ssize_t n = ::pread(fd_, bytes.Data() + done, bytes.Size() - done, static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail("Cannot read", errno);
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  bytes.Resize(done);
  // The held bytes and ranges are replaced only after the whole read succeeded; a failed read
  // leaves them as they were.
  bytes_ = std::move(bytes);
  dirty_.clear();
  dirtyBytes_ = 0;
  loaded_ = true;
  ++generation_;
  NoteDiskState();
}

void TRegistryFile::Open(bool create) {
  if (fd_ >= 0) return;
  std::string path = ExistingFileCase(path_);
  int fd = OpenCollectionFile(path, O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0644);
  if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) fd = OpenCollectionFile(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail("Cannot open", errno);
  fd_ = fd;
  if (path != path_) path_ = path;
  try {
    // Unwritten ranges, left by a failed flush, prevent a reload, because Load would clear them
    // and lose the changes.
    if (!loaded_ || (dirty_.empty() && DiskChanged())) Load();
  } catch (...) {
    ::close(fd_);
    fd_ = -1;
    throw;
  }
}

void TRegistryFile::Flush() {
  if (dirty_.empty()) return;
  // Files must not name each other in a circle: dirty_ is still filled here, so two changed files
  // would call each other without end.
  for (TRegistryFile* file : flushFirst_) {
    if (file->IsOpen()) file->Flush();
  }
  if (fd_ < 0) Fail("Cannot write (file not open)", EBADF);
  // Sorted by offset, each range need only be compared with the last merged one. For example
  // (0,10), (5,10) and (15,5) become (0,20).
  std::sort(dirty_.begin(), dirty_.end());
  std::vector<std::pair<std::size_t, std::size_t>> merged;
  for (const auto& [offset, length] : dirty_) {
    if (!merged.empty() && offset <= merged.back().first + merged.back().second) {
      auto& last = merged.back();
      last.second = std::max(last.first + last.second, offset + length) - last.first;
    } else {
      merged.emplace_back(offset, length);
    }
  }
  TStoreWriteGroup group;
  for (const auto& [offset, length] : merged) {
    if (!StoreWriteAt(path_, fd_, bytes_.Data() + offset, length, static_cast<std::int64_t>(offset)))
      Fail("Cannot write", errno);
  }
  if (!group.End()) Fail("Cannot write", errno);
  // Reached only when the group ended well; after a failure the ranges stay for another try.
  dirty_.clear();
  dirtyBytes_ = 0;
  NoteDiskState();
}

void TRegistryFile::Close() {
  if (fd_ < 0) return;
  // The descriptor is closed even when the flush fails, and the caller still gets the error.
  try {
    Flush();
  } catch (...) {
    ::close(fd_);
    fd_ = -1;
    throw;
  }
  if (::close(fd_) != 0) {
    fd_ = -1;
    Fail("Cannot close", errno);
  }
  fd_ = -1;
}

// Unwritten changes are dropped. The empty buffer counts as loaded, and the disk state must be
// noted before the close because it is taken from the descriptor.
void TRegistryFile::Create() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  const int fd = OpenCollectionFile(path_, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) Fail("Cannot create", errno);
  fd_ = fd;
  bytes_.Resize(0);
  dirty_.clear();
  dirtyBytes_ = 0;
  loaded_ = true;
  ++generation_;
  NoteDiskState();
  ::close(fd_);
  fd_ = -1;
}

void TRegistryFile::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  bytes_.Release();
  dirty_.clear();
  dirtyBytes_ = 0;
  loaded_ = false;
  ++generation_;
}

// The view points into the held buffer, so don't keep it across a reload or a Write that extends
// the file.
std::string_view TRegistryFile::Read(std::size_t offset, std::size_t count) const {
  if (fd_ < 0) Fail("Cannot read (file not open)", EBADF);
  // Subtracting avoids an overflow of offset + count. With 100 bytes held, offset 90 and count 20,
  // the remaining 10 is too little and it throws.
  if (offset > bytes_.Size() || bytes_.Size() - offset < count) {
    throw std::runtime_error("Read beyond end of file " + path_);
  }
  return std::string_view(bytes_.Data() + offset, count);
}

void TRegistryFile::Write(std::size_t offset, std::string_view bytes) {
  if (fd_ < 0) Fail("Cannot write (file not open)", EBADF);
  if (bytes.empty()) return;
  if (bytes_.Size() < offset + bytes.size()) {
    const std::size_t oldSize = bytes_.Size();
    bytes_.Resize(offset + bytes.size());
    // The gap is marked as changed too. Writing 10 bytes at 120 into a 100-byte file notes
    // (100,20), which the step below extends to (100,30).
    if (offset > oldSize) {
      dirty_.emplace_back(oldSize, offset - oldSize);
      dirtyBytes_ += offset - oldSize;
    }
  }
  std::memcpy(bytes_.Data() + offset, bytes.data(), bytes.size());
  if (!dirty_.empty() && dirty_.back().first + dirty_.back().second == offset) {
    dirty_.back().second += bytes.size();
  } else {
    dirty_.emplace_back(offset, bytes.size());
  }
  dirtyBytes_ += bytes.size();
  if (dirtyBytes_ >= kFlushBytes || dirty_.size() >= kFlushRanges) Flush();
}

}  // namespace qv
