#include "foundation/store_journal_syncs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "foundation/file_ops.h"
#include "foundation/store_journal.h"

namespace qv {

namespace {

std::int64_t gSyncs = 0;
bool gSyncsOn = true;
// The tests' switch (FailStoreSyncsFrom).
std::int64_t gSyncsCounted = 0;
std::int64_t gFailSyncFrom = 0;
int gFailSyncError = EIO;
bool gFailSyncOnce = false;

// Whether the tests' switch fails the sync now counted.
bool FailedByTest(bool replaying) {
  if (replaying) return false;
  ++gSyncsCounted;
  if (gFailSyncFrom <= 0 || gSyncsCounted < gFailSyncFrom || (gFailSyncOnce && gSyncsCounted > gFailSyncFrom))
    return false;
  errno = gFailSyncError;
  return true;
}

std::string FolderOfPath(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace

namespace journal {

bool ForceDescriptor(int fd, bool folder, bool replaying) {
  ++gSyncs;
  if (FailedByTest(replaying)) return false;
  if (!gSyncsOn) return true;
  if (folder) return ::fsync(fd) == 0;
  while (::fdatasync(fd) != 0)
    if (errno != EINTR) return false;
  return true;
}

bool RemakeForcedJournal(const std::string& path, int& fd, std::int64_t keep) {
  // What the earlier syncs forced, read back: the system's cache holds it as it was
  // written, or the disk does.
  std::string bytes(static_cast<std::size_t>(keep), '\0');
  if (keep > 0 && !ReadAllAt(fd, bytes.data(), bytes.size(), 0)) return false;
  const std::string fresh = path + ".forced";
  // Beside the journal, in the folder the bind reached beneath the collection's; a link
  // put at its name is not followed.
  const int made = ::open(fresh.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (made < 0) return false;
  if (!(bytes.empty() || WriteAllAt(made, bytes.data(), bytes.size(), 0)) || !ForceDescriptor(made, false, false) ||
      ::rename(fresh.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::close(made);
    ::unlink(fresh.c_str());
    errno = error;
    return false;
  }
  // The new file is the journal now; its name reaches the disk with its folder's sync (when
  // that fails, the next open after a power loss may find the old one).
  ::close(fd);
  fd = made;
  const int folder = ::open(FolderOfPath(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return false;
  const bool forced = ForceDescriptor(folder, true, false);
  const int error = errno;
  ::close(folder);
  errno = error;
  return forced;
}

}  // namespace journal

std::int64_t StoreJournalSyncCount() { return gSyncs; }

void SetStoreSyncs(bool on) { gSyncsOn = on; }

// Whether the syncs are made (see SetStoreSyncs), for the files forced in the background
// (store_background_forces.cpp).
bool StoreSyncsOn() { return gSyncsOn; }

void FailStoreSyncsFrom(std::int64_t from, int error, bool once) {
  gFailSyncFrom = from;
  gFailSyncError = error;
  gFailSyncOnce = once;
  gSyncsCounted = 0;
}

std::int64_t StoreSyncsCounted() { return gSyncsCounted; }

}  // namespace qv
