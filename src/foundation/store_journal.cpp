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
  std::set<std::string> touched;  // files changed since the journal was bound
  std::set<std::string> excluded;
  std::int64_t boundaries = 0;
  bool abandoned = false;  // the operation is to be undone at the next open
};

TJournalState gJournal;
TStoreWriteProbe gProbe;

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
  return true;
}

// Marks the journal empty: the operation is complete in the stores.
void Clear() {
  if (gJournal.size == 0 || gJournal.abandoned) return;
  Boundary();
  if (gJournal.fileSize > kKeepLimit) {
    if (::ftruncate(gJournal.fd, 0) == 0) gJournal.fileSize = 0;
  } else {
    const char zero[4] = {};
    WriteAllAt(gJournal.fd, zero, sizeof zero, 0);
  }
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
            ::ftruncate(fd, static_cast<off_t>(entry.oldSize)) == 0 && ::fsync(fd) == 0;
  if (!ok) failure = "Cannot restore " + path + ": " + std::strerror(errno);
  if (fd >= 0 && ::close(fd) != 0) ok = false;
  return ok;
}

void SyncFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

bool BindStoreJournal(const std::string& journalPath, const std::string& base, std::function<void()> endHook) {
  UnbindStoreJournal();
  const int fd = OpenBeneath(base, journalPath, O_RDWR | O_CREAT, 0666);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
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
    for (const std::string& path : gJournal.touched) SyncFile(path);
    ::fsync(gJournal.fd);
    ::close(gJournal.fd);
    gJournal = TJournalState{};
    return;
  }
  // The close is where the stores reach the disk: every file changed since the open,
  // then the journal is removed.
  for (const std::string& path : gJournal.touched) SyncFile(path);
  ::fsync(gJournal.fd);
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
  undone = !entries.empty();
  if (!entries.empty() || journal.size() >= 4) {
    const int fd = OpenBeneath(base, journalPath, O_RDWR, 0);
    const bool cleared = fd >= 0 && ::ftruncate(fd, 0) == 0 && ::fsync(fd) == 0;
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

bool JournalBeforeChange(const std::string& path, int fd, std::int64_t offset, std::int64_t length) {
  if (gJournal.fd < 0) return true;
  const std::string relative = RelativePath(path);
  if (relative.empty()) return true;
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
  Boundary();
  return true;
}

bool JournalBeforeReplace(const std::string& path) {
  if (gJournal.fd < 0) return true;
  const std::string relative = RelativePath(path);
  if (relative.empty()) return true;
  gJournal.touched.insert(path);
  if ((gJournal.depth > 0 || gJournal.abandoned) && !gJournal.savedFiles.count(path)) {
    std::string old;
    bool exists = false;
    if (!ReadWhole(path, old, exists)) return false;
    if (!Append(kFileEntry, relative, exists ? static_cast<std::int64_t>(old.size()) : -1, 0, old)) return false;
    gJournal.savedFiles.insert(path);
  }
  Boundary();
  return true;
}

bool StoreJournalCoversReplacement(const std::string& path) {
  return gJournal.fd >= 0 && gJournal.depth > 0 && !gJournal.abandoned && !RelativePath(path).empty();
}

bool StoreWriteAt(const std::string& path, int fd, const void* data, std::size_t length, std::int64_t offset) {
  if (!JournalBeforeChange(path, fd, offset, static_cast<std::int64_t>(length))) return false;
  return WriteAllAt(fd, static_cast<const char*>(data), length, offset);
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
