#include "foundation/store_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <algorithm>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "foundation/binary_records.h"
#include "foundation/file_ops.h"
#include "platform/contained_files.h"
#include "foundation/reporting.h"

namespace qv {

namespace {

// The journal file: a 16-byte head ("QVUJ", version, the operation's number), then the
// entries of that operation, each closed by a checksum. A zero head is an empty journal;
// entries of an earlier operation left behind a shorter one carry another number.
constexpr std::uint32_t kHeadMagic = 0x4A555651;   // "QVUJ"
constexpr std::uint32_t kEntryMagic = 0x45555651;  // "QVUE"
constexpr std::uint32_t kVersion = 1;
constexpr std::size_t kHeadSize = 16;
constexpr std::uint8_t kRangeEntry = 1;  // bytes of a file changed in place
constexpr std::uint8_t kFileEntry = 2;   // a whole file replaced or removed
// No collection file is this large: an entry beyond it is damage.
constexpr std::int64_t kMaxFileSize = std::int64_t{1} << 40;
// A journal grown past this is cut back when it is cleared.
constexpr std::int64_t kKeepLimit = std::int64_t{1} << 20;

std::uint32_t Checksum(const char* data, std::size_t size) {
  std::uint32_t hash = 2166136261u;
  for (std::size_t i = 0; i < size; ++i) {
    hash ^= static_cast<unsigned char>(data[i]);
    hash *= 16777619u;
  }
  return hash;
}

template <typename T>
void Put(std::string& out, T value) {
  char bytes[sizeof(T)];
  StoreLE<T>(bytes, value);
  out.append(bytes, sizeof(T));
}

// Reads up to `size` bytes at the offset (fewer at the end of the file).
bool ReadUpTo(int fd, std::string& out, std::size_t size, std::int64_t at) {
  out.assign(size, '\0');
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd, out.data() + done, size - done, static_cast<off_t>(at + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  out.resize(done);
  return true;
}

// The whole file; `exists` false (and true given) for a missing file.
bool ReadWhole(const std::string& path, std::string& out, bool& exists) {
  out.clear();
  struct stat st {};
  exists = ::stat(path.c_str(), &st) == 0;
  if (!exists) return errno == ENOENT;
  if (!S_ISREG(st.st_mode)) return false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool read = ReadUpTo(fd, out, static_cast<std::size_t>(st.st_size), 0);
  ::close(fd);
  return read;
}

struct TJournalState {
  std::string path;
  std::string base;
  int fd = -1;
  std::function<void()> endHook;
  int depth = 0;
  bool inHook = false;
  std::uint64_t number = 0;  // the current operation's number
  std::int64_t size = 0;     // bytes of the current operation in the journal (0: empty)
  std::int64_t fileSize = 0;
  std::set<std::tuple<std::string, std::int64_t, std::int64_t>> savedRanges;
  std::set<std::string> savedFiles;
  std::set<std::string> touched;  // files changed and not yet forced to the disk
  std::set<std::string> folders;  // folders with renames not yet forced to the disk
  bool unsynced = false;          // entries appended since the journal was last forced
  std::set<std::string> excluded;
  std::int64_t boundaries = 0;
  bool abandoned = false;  // the operation is to be undone at the next open
};

TJournalState gJournal;
TStoreWriteProbe gProbe;
std::int64_t gSyncs = 0;
bool gSyncsOn = true;

// The writes of the open TStoreWriteGroups.
struct TWaitingWrite {
  int fd = -1;
  const char* data = nullptr;
  std::size_t length = 0;
  std::int64_t offset = 0;
  std::string kept;  // the bytes, when `data` may not outlive the write
};
int gGroupDepth = 0;
std::vector<TWaitingWrite> gWaiting;

// fdatasync, counted; errno tells why on failure.
bool SyncData(int fd) {
  ++gSyncs;
  if (!gSyncsOn) return true;
  while (::fdatasync(fd) != 0)
    if (errno != EINTR) return false;
  return true;
}

// Forces the file (its data and size: fdatasync) or the folder (fsync) at the path to the
// disk.
bool SyncPath(const std::string& path, bool folder) {
  const int fd = ::open(path.c_str(), (folder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT;  // a file removed since: nothing of it to force
  ++gSyncs;
  const bool synced = !gSyncsOn || (folder ? ::fsync(fd) : ::fdatasync(fd)) == 0;
  ::close(fd);
  return synced;
}

std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

// A path the journal may name: a file inside the collection folder ("/info/elinfo.dat"),
// never above it, or the header file (".Kno").
bool CollectionRelative(const std::string& relative) {
  if (relative.size() == 4 && relative[0] == '.') {
    std::string extension = relative.substr(1);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == "kno";
  }
  return relative.size() > 1 && relative[0] == '/' && relative.find("/..") == std::string::npos &&
         relative.find('\0') == std::string::npos;
}

// The path relative to the collection path, so that a collection moved after a crash is
// still mended; "" for a file of no collection.
std::string RelativePath(const std::string& path) {
  const std::string& base = gJournal.base;
  if (base.empty() || path.size() <= base.size() || path.compare(0, base.size(), base) != 0) return "";
  const std::string relative = path.substr(base.size());
  return CollectionRelative(relative) && !gJournal.excluded.count(path) ? relative : "";
}

void Boundary() {
  ++gJournal.boundaries;
  if (gProbe) gProbe(gJournal.boundaries);
}

// Appends the entry to the journal (the head first when the journal is empty).
bool Append(std::uint8_t kind, const std::string& relative, std::int64_t oldSize, std::int64_t offset,
            const std::string& bytes) {
  std::string out;
  if (gJournal.size == 0) {
    ++gJournal.number;
    Put<std::uint32_t>(out, kHeadMagic);
    Put<std::uint32_t>(out, kVersion);
    Put<std::uint64_t>(out, gJournal.number);
  }
  const std::size_t start = out.size();
  Put<std::uint32_t>(out, kEntryMagic);
  Put<std::uint64_t>(out, gJournal.number);
  Put<std::uint8_t>(out, kind);
  Put<std::uint32_t>(out, static_cast<std::uint32_t>(relative.size()));
  out += relative;
  Put<std::int64_t>(out, oldSize);
  Put<std::int64_t>(out, offset);
  Put<std::uint64_t>(out, bytes.size());
  out += bytes;
  Put<std::uint32_t>(out, Checksum(out.data() + start, out.size() - start));
  if (!WriteAllAt(gJournal.fd, out.data(), out.size(), gJournal.size)) return false;
  gJournal.size += static_cast<std::int64_t>(out.size());
  if (gJournal.size > gJournal.fileSize) gJournal.fileSize = gJournal.size;
  gJournal.unsynced = true;
  return true;
}

// Step 2: the entries reach the disk before the store write that needs them.
bool ForceJournal() {
  if (!gJournal.unsynced) return true;
  if (!SyncData(gJournal.fd)) return false;
  gJournal.unsynced = false;
  return true;
}

// Step 3: the changed files and folders reach the disk. False when one could not be forced.
bool ForceStores() {
  bool forced = true;
  for (const std::string& path : gJournal.touched) forced = SyncPath(path, false) && forced;
  for (const std::string& folder : gJournal.folders) forced = SyncPath(folder, true) && forced;
  gJournal.touched.clear();
  gJournal.folders.clear();
  return forced;
}

// Marks the journal empty: the operation is complete in the stores (steps 3 and 4).
void Clear() {
  if (gJournal.abandoned) return;
  if (!ForceStores() && gJournal.size > 0) {
    // What the operation wrote may not be on the disk: it is undone at the next open,
    // with everything after it, as a failed operation is.
    ReportError("Cannot force the collection's files to the disk: " + std::string(std::strerror(errno)));
    gJournal.abandoned = true;
    return;
  }
  if (gJournal.size == 0) return;
  Boundary();
  if (gJournal.fileSize > kKeepLimit) {
    if (::ftruncate(gJournal.fd, 0) == 0) gJournal.fileSize = 0;
  } else {
    const char zero[4] = {};
    WriteAllAt(gJournal.fd, zero, sizeof zero, 0);
  }
  SyncData(gJournal.fd);
  gJournal.unsynced = false;
  gJournal.size = 0;
  gJournal.savedRanges.clear();
  gJournal.savedFiles.clear();
}

void EndOperation() {
  if (gJournal.depth == 1 && gJournal.endHook && !gJournal.inHook) {
    gJournal.inHook = true;
    try {
      gJournal.endHook();
    } catch (...) {
    }
    gJournal.inHook = false;
  }
  if (--gJournal.depth == 0 && gJournal.fd >= 0) Clear();
}

struct TEntry {
  std::uint8_t kind = 0;
  std::string relative;
  std::int64_t oldSize = 0;
  std::int64_t offset = 0;
  std::string bytes;
};

// The entries of the journal's operation, in order; a torn last entry is left out (its
// store write had not begun).
std::vector<TEntry> ReadEntries(const std::string& journal) {
  std::vector<TEntry> entries;
  if (journal.size() < kHeadSize || LoadLE<std::uint32_t>(journal.data()) != kHeadMagic ||
      LoadLE<std::uint32_t>(journal.data() + 4) != kVersion)
    return entries;
  const std::uint64_t number = LoadLE<std::uint64_t>(journal.data() + 8);
  std::size_t at = kHeadSize;
  constexpr std::size_t kFixed = 4 + 8 + 1 + 4;
  while (journal.size() - at >= kFixed) {
    const char* p = journal.data() + at;
    if (LoadLE<std::uint32_t>(p) != kEntryMagic || LoadLE<std::uint64_t>(p + 4) != number) break;
    TEntry entry;
    entry.kind = static_cast<std::uint8_t>(p[12]);
    const std::uint32_t pathSize = LoadLE<std::uint32_t>(p + 13);
    const std::size_t left = journal.size() - at - kFixed;
    if (pathSize > left || left - pathSize < 24) break;
    entry.relative.assign(p + kFixed, pathSize);
    const char* q = p + kFixed + pathSize;
    entry.oldSize = LoadLE<std::int64_t>(q);
    entry.offset = LoadLE<std::int64_t>(q + 8);
    const std::uint64_t byteCount = LoadLE<std::uint64_t>(q + 16);
    const std::size_t rest = left - pathSize - 24;
    if (byteCount > rest || rest - byteCount < 4) break;
    const std::size_t length = kFixed + pathSize + 24 + byteCount;
    if (LoadLE<std::uint32_t>(p + length) != Checksum(p, length)) break;
    entry.bytes.assign(q + 24, byteCount);
    if ((entry.kind != kRangeEntry && entry.kind != kFileEntry) ||
        entry.offset < 0 || entry.offset > kMaxFileSize || entry.oldSize > kMaxFileSize ||
        (entry.kind == kRangeEntry && entry.oldSize < 0))
      break;
    entries.push_back(std::move(entry));
    at += length + 4;
  }
  return entries;
}

// Whether the entry names a file of the collection that is reached without leaving it: a
// file beneath the collection folder through no symlink that leads out, or the header
// file itself (not a symlink).
bool EntryStaysInside(const TEntry& entry, const std::string& base) {
  const std::string path = base + entry.relative;
  if (!CollectionRelative(entry.relative)) return false;
  if (entry.relative[0] != '/') {
    struct stat st {};
    return ::lstat(path.c_str(), &st) != 0 ? errno == ENOENT : !S_ISLNK(st.st_mode);
  }
  return ResolvesBeneath(base, path);
}

// Opens the entry's file for its undo, without following a symlink out of the collection.
int OpenEntryFile(const TEntry& entry, const std::string& base) {
  const std::string path = base + entry.relative;
  if (entry.relative[0] != '/') return ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
  return OpenBeneath(base, path, O_RDWR | O_CREAT, 0666);
}

bool UndoEntry(const TEntry& entry, const std::string& base, std::string& failure) {
  const std::string path = base + entry.relative;
  if (entry.kind == kFileEntry) {
    if (entry.oldSize < 0) {
      if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        failure = "Cannot remove " + path + ": " + std::strerror(errno);
        return false;
      }
      return true;
    }
    std::string why;
    if (!ReplaceWholeFile(path, entry.bytes, why, true)) {
      failure = "Cannot restore " + path + ": " + why;
      return false;
    }
    return true;
  }
  const int fd = OpenEntryFile(entry, base);
  bool ok = fd >= 0 && WriteAllAt(fd, entry.bytes.data(), entry.bytes.size(), entry.offset) &&
            ::ftruncate(fd, static_cast<off_t>(entry.oldSize)) == 0 && SyncData(fd);
  if (!ok) failure = "Cannot restore " + path + ": " + std::strerror(errno);
  if (fd >= 0 && ::close(fd) != 0) ok = false;
  return ok;
}

}  // namespace

bool BindStoreJournal(const std::string& journalPath, const std::string& base, std::function<void()> endHook) {
  UnbindStoreJournal();
  const int fd = OpenBeneath(base, journalPath, O_RDWR | O_CREAT, 0666);
  if (fd < 0) return false;
  struct stat st {};
  // The journal's own name reaches the disk before any entry is needed in it.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !SyncPath(FolderOf(journalPath), true)) {
    ::close(fd);
    return false;
  }
  gJournal = TJournalState{};
  gJournal.path = journalPath;
  gJournal.base = base;
  gJournal.fd = fd;
  gJournal.endHook = std::move(endHook);
  gJournal.fileSize = static_cast<std::int64_t>(st.st_size);
  return true;
}

void ExcludeFromStoreJournal(const std::string& path) { gJournal.excluded.insert(path); }

void UnbindStoreJournal() {
  if (gJournal.fd < 0) return;
  gJournal.depth = 0;
  Clear();
  if (gJournal.abandoned) {
    // The journal stays, full, for the next open to undo the abandoned operation.
    ForceStores();
    SyncData(gJournal.fd);
    ::close(gJournal.fd);
    gJournal = TJournalState{};
    return;
  }
  // What was written outside an operation reaches the disk, then the journal is removed.
  ForceStores();
  SyncData(gJournal.fd);
  ::close(gJournal.fd);
  ::unlink(gJournal.path.c_str());
  gJournal = TJournalState{};
}

const std::string& BoundStoreJournal() { return gJournal.path; }

bool RecoverStoreJournal(const std::string& journalPath, const std::string& base, bool& undone,
                         std::string& failure) {
  undone = false;
  std::string journal;
  bool exists = false;
  if (!ResolvesBeneath(base, journalPath)) {
    failure = "The journal " + journalPath + " lies outside the collection\r\nIt is left as it is";
    return false;
  }
  if (!ReadWhole(journalPath, journal, exists)) {
    failure = "Cannot read " + journalPath + ": " + std::strerror(errno);
    return false;
  }
  if (!exists) return true;
  const std::vector<TEntry> entries = ReadEntries(journal);
  // An entry that names a file outside the collection is never followed: nothing is
  // undone, and the journal stays as it is.
  for (const TEntry& entry : entries) {
    if (EntryStaysInside(entry, base)) continue;
    failure = "The journal names a file outside the collection: " + base + entry.relative + "\r\n" +
              "Nothing was undone; the journal is left as it is";
    return false;
  }
  for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry)
    if (!UndoEntry(*entry, base, failure)) return false;
  // The mended files were forced one by one; the folders of those put back or removed
  // reach the disk before the journal is cleared.
  std::set<std::string> folders;
  for (const TEntry& entry : entries)
    if (entry.kind == kFileEntry) folders.insert(FolderOf(base + entry.relative));
  for (const std::string& folder : folders)
    if (!SyncPath(folder, true)) {
      failure = "Cannot force " + folder + " to the disk: " + std::strerror(errno);
      return false;
    }
  undone = !entries.empty();
  if (!entries.empty() || journal.size() >= 4) {
    const int fd = OpenBeneath(base, journalPath, O_RDWR, 0);
    const bool cleared = fd >= 0 && ::ftruncate(fd, 0) == 0 && SyncData(fd);
    if (fd >= 0) ::close(fd);
    if (!cleared) {
      failure = "Cannot clear " + journalPath + ": " + std::strerror(errno);
      return false;
    }
  }
  return true;
}

void AbandonStoreOperation() {
  if (gJournal.fd >= 0 && gJournal.depth > 0) gJournal.abandoned = true;
}

bool StoreOperationAbandoned() { return gJournal.abandoned; }

TStoreOperation::TStoreOperation() { ++gJournal.depth; }

TStoreOperation::~TStoreOperation() {
  if (gJournal.depth > 0) EndOperation();
}

namespace {

// Step 1 for a change in place: the entry is appended (not yet forced).
bool SaveRange(const std::string& path, const std::string& relative, int fd, std::int64_t offset,
               std::int64_t length) {
  gJournal.touched.insert(path);
  if ((gJournal.depth > 0 || gJournal.abandoned) && length > 0 && !gJournal.savedRanges.count({path, offset, length})) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    const std::int64_t oldSize = static_cast<std::int64_t>(st.st_size);
    std::string old;
    if (offset < oldSize && !ReadUpTo(fd, old, static_cast<std::size_t>(std::min(length, oldSize - offset)), offset))
      return false;
    if (!Append(kRangeEntry, relative, oldSize, offset, old)) return false;
    gJournal.savedRanges.insert({path, offset, length});
  }
  return true;
}

}  // namespace

bool JournalBeforeChange(const std::string& path, int fd, std::int64_t offset, std::int64_t length) {
  if (gJournal.fd < 0) return true;
  const std::string relative = RelativePath(path);
  if (relative.empty()) return true;
  if (!SaveRange(path, relative, fd, offset, length) || !ForceJournal()) return false;
  Boundary();
  return true;
}

bool JournalBeforeReplace(const std::string& path) {
  if (gJournal.fd < 0) return true;
  const std::string relative = RelativePath(path);
  if (relative.empty()) return true;
  // The new file is forced before its rename; the rename or removal with its folder.
  gJournal.folders.insert(FolderOf(path));
  if ((gJournal.depth > 0 || gJournal.abandoned) && !gJournal.savedFiles.count(path)) {
    std::string old;
    bool exists = false;
    if (!ReadWhole(path, old, exists)) return false;
    if (!Append(kFileEntry, relative, exists ? static_cast<std::int64_t>(old.size()) : -1, 0, old)) return false;
    gJournal.savedFiles.insert(path);
  }
  if (!ForceJournal()) return false;
  Boundary();
  return true;
}

bool StoreJournalRebuilds(const std::string& path) { return gJournal.fd >= 0 && gJournal.excluded.count(path) > 0; }

bool SyncFolderAfterRename(const std::string& path, bool now) {
  const bool ours = gJournal.fd >= 0 && !RelativePath(path).empty();
  if (ours && gJournal.depth > 0) {
    gJournal.folders.insert(FolderOf(path));
    return true;
  }
  return (!ours && !now) || SyncPath(FolderOf(path), true);
}

bool SyncStoreData(int fd) { return SyncData(fd); }

std::int64_t StoreJournalSyncCount() { return gSyncs; }

void SetStoreSyncs(bool on) { gSyncsOn = on; }

bool StoreWriteAt(const std::string& path, int fd, const void* data, std::size_t length, std::int64_t offset) {
  if (gGroupDepth > 0 && gJournal.fd >= 0) {
    const std::string relative = RelativePath(path);
    if (!relative.empty()) {
      if (!SaveRange(path, relative, fd, offset, static_cast<std::int64_t>(length))) return false;
      TWaitingWrite write{fd, static_cast<const char*>(data), length, offset, {}};
      // The bytes of an inner group may be gone before the outer one ends: they are kept.
      if (gGroupDepth > 1) {
        write.kept.assign(write.data, length);
        write.data = nullptr;
      }
      gWaiting.push_back(std::move(write));
      return true;
    }
  }
  if (!JournalBeforeChange(path, fd, offset, static_cast<std::int64_t>(length))) return false;
  return WriteAllAt(fd, static_cast<const char*>(data), length, offset);
}

TStoreWriteGroup::TStoreWriteGroup() { ++gGroupDepth; }

TStoreWriteGroup::~TStoreWriteGroup() { End(); }

bool TStoreWriteGroup::End() {
  if (ended_) return true;
  ended_ = true;
  if (--gGroupDepth > 0) return true;
  std::vector<TWaitingWrite> waiting;
  waiting.swap(gWaiting);
  if (waiting.empty()) return true;
  // Step 2 once for the group: no write is made unless its entry is on the disk.
  if (!ForceJournal()) return false;
  bool ok = true;
  int error = 0;
  for (const TWaitingWrite& write : waiting) {
    Boundary();
    if (!WriteAllAt(write.fd, write.data ? write.data : write.kept.data(), write.length, write.offset) && ok) {
      ok = false;
      error = errno;
    }
  }
  if (!ok) errno = error;
  return ok;
}

bool StoreTruncate(const std::string& path, int fd, std::int64_t size) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  const std::int64_t old = static_cast<std::int64_t>(st.st_size);
  if (old > size && !JournalBeforeChange(path, fd, size, old - size)) return false;
  return ::ftruncate(fd, static_cast<off_t>(size)) == 0;
}

void InstallStoreWriteProbe(TStoreWriteProbe probe) { gProbe = std::move(probe); }

}  // namespace qv
