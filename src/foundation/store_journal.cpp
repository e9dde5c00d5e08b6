#include "foundation/store_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <bit>
#include <map>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "foundation/binary_records.h"
#include "foundation/file_ops.h"
#include "platform/contained_files.h"
#include "foundation/reporting.h"
#include "foundation/store_journal_bytes.h"
#include "foundation/store_journal_failures.h"
#include "foundation/store_journal_syncs.h"

namespace qv {

namespace {

using namespace journal;

// The journal file: a 16-byte head ("QVUJ", version, the number of the journal's current
// run since its last checkpoint), then the entries of that run, each closed by a checksum.
// A zero head is an empty journal; entries of an earlier run left behind a shorter one
// carry another number.
constexpr std::uint32_t kHeadMagic = 0x4A555651;   // "QVUJ"
constexpr std::uint32_t kEntryMagic = 0x45555651;  // "QVUE"
constexpr std::uint32_t kVersion = 3;
// Journals written before the entries of several ranges (which the program still replays).
constexpr std::uint32_t kSingleRangeVersion = 2;
// A journal of old bytes only, one operation long, as earlier builds of the program
// left it: every entry is undone.
constexpr std::uint32_t kUndoOnlyVersion = 1;
constexpr std::size_t kHeadSize = 16;
constexpr std::uint8_t kRangeEntry = 1;   // bytes of a file written in place
// Several ranges of one file written in place, none with old bytes: in place of the new
// bytes, each range as its offset (8 bytes), its length (4) and its bytes. An operation
// that changes a few bytes in each of a million records logs them in a fraction of the
// room (and time) that an entry for each takes.
constexpr std::uint8_t kRangesEntry = 5;
constexpr std::uint8_t kFileEntry = 2;    // a whole file replaced or removed
constexpr std::uint8_t kCutEntry = 3;     // a file cut (or grown) to a size
constexpr std::uint8_t kCommitEntry = 4;  // the operations before it are complete
constexpr std::uint8_t kHasUndo = 1;      // the entry carries the bytes it changed
constexpr std::uint8_t kUndoOnly = 2;     // old bytes of a change logged before: not made again
constexpr std::uint8_t kOutside = 4;      // a change made outside any operation: made again as it stands
// No collection file is this large: an entry beyond it is damage.
constexpr std::int64_t kMaxFileSize = std::int64_t{1} << 40;
// A journal grown past this is cut back to it when it is emptied.
constexpr std::int64_t kKeepLimit = std::int64_t{1} << 20;
// The journal keeps room written ahead of its entries, this much at a time: an entry then
// lands in blocks the file has, and the commit's sync forces its bytes alone, not the
// file's new size and blocks with them (which doubles the sync's time on a journaling
// file system). A replay stops at the first bytes that are no entry of the run.
constexpr std::int64_t kRoomStep = std::int64_t{256} << 10;
// A journal grown past this after a commit is emptied by a checkpoint.
constexpr std::int64_t kCheckpointSize = std::int64_t{16} << 20;

struct TJournalState {
  std::string path;
  std::string base;
  int fd = -1;
  std::function<void()> endHook;
  int depth = 0;
  bool inHook = false;
  std::uint64_t number = 0;   // the current run's number
  std::int64_t size = 0;      // bytes of the current run in the journal (0: empty)
  // The bytes of the journal that its syncs forced: the operations committed in them are
  // acknowledged. Past them the journal holds entries appended since (a commit record
  // among them until its sync ends).
  std::int64_t forcedSize = 0;
  std::int64_t fileSize = 0;
  bool uncommitted = false;   // entries appended since the last commit record
  std::set<std::string> savedFiles;
  std::set<std::string> touched;  // files written since the last checkpoint
  std::set<std::string> folders;  // folders with names changed and not yet forced
  bool unsynced = false;          // entries appended since the journal was last forced
  bool commitUnforced = false;    // a commit record is among them
  std::set<std::string> excluded;
  std::int64_t boundaries = 0;
  bool abandoned = false;  // the operation is to be undone at the next open
  bool checkpointDue = false;  // the journal passed its bound: emptied at the next commit
};

// What the journal holds of a file since the last checkpoint (or the file's last
// replacement): a replay makes the committed entries' writes and cuts again, and then
// cuts the file to the size its committed operations left, from the size the file's first
// entry gives. A write in an operation needs no old bytes in the journal where it falls in
// what the replay makes again, or past that size.
struct TFileTrack {
  bool based = false;        // the file's first entry is on the disk
  bool basing = false;       // the file's first entry is appended, not yet forced
  std::int64_t size = 0;     // the file's size as the entries so far leave it
  std::int64_t committedSize = 0;
  TRanges covered;           // made again by the committed entries
  TRanges written;           // written since the last commit record
  std::int64_t cutTo = -1;   // the lowest cut since the last commit record
  TRanges saved;             // old bytes in the journal for the operation in progress
};
std::map<std::string, TFileTrack> gTracks;

TJournalState gJournal;
TStoreWriteProbe gProbe;
TStrayWriteHook gStrayHook;
bool gStrayReported = false;
std::set<std::string> gStrayKinds;  // the kinds of file told on the error output
std::int64_t gCheckpointSize = kCheckpointSize;

bool gCommitting = false;  // an operation's end, before its commit record is written
// While a journal is replayed its writes are made whatever failed before: they put the
// files back as they were.
bool gReplaying = false;
// The writes and cuts of the open TStoreWriteGroups (and of an operation's end).
struct TWaitingWrite {
  std::string path;
  int fd = -1;  // a duplicate, closed once the write is made
  const char* data = nullptr;
  std::size_t length = 0;
  std::int64_t offset = 0;
  std::string kept;  // the bytes, when `data` may not outlive the write
  std::shared_ptr<const void> owner;  // keeps `data` until the write is made
  bool cut = false;  // the file cut to `offset`
  bool atCommit = false;  // made after the commit record, logged without old bytes
  bool undo = false;      // its entry holds old bytes: forced before the write is made
};
int gGroupDepth = 0;
int gAtCommitGroups = 0;  // open groups whose writes wait for the operation's commit
std::vector<TWaitingWrite> gWaiting;

// The entries appended inside a group wait here and reach the journal file in large
// writes: before any store write is made, before the journal is forced, and whenever this
// many bytes have gathered. (An entry of a group needs to be in the file only before the
// group's writes are made.)
std::string gPending;
constexpr std::size_t kPendingLimit = std::size_t{8} << 20;

// fdatasync, counted; errno tells why on failure.
bool SyncData(int fd) { return ForceDescriptor(fd, false, gReplaying); }

// Forces the file (its data and size: fdatasync) or the folder (fsync) at the path to the
// disk. A failure is noted as a failed write of the file (see NoteSyncFailure).
bool SyncPath(const std::string& path, bool folder) {
  // A file of the collection is opened beneath its folder, as it was for its writes.
  const int fd = folder ? ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                        : OpenCollectionFile(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT;  // a file removed since: nothing of it to force
  const bool synced = ForceDescriptor(fd, folder, gReplaying);
  const int error = errno;
  ::close(fd);
  if (!synced) NoteSyncFailure(path, error);
  errno = error;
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
  // The collection's disposable folders (scratch files, exported pages, reports, saved
  // lists of elements) hold no store: what is written there is replaced whole or made
  // again, and the user may empty them.
  for (const char* folder : {"/temp/", "/html/", "/reports/", "/subsets/"})
    if (relative.compare(0, std::strlen(folder), folder) == 0) return "";
  return CollectionRelative(relative) && !gJournal.excluded.count(path) ? relative : "";
}

// Notes the failure that errno tells of (for the file, or the journal's own) and gives
// false, errno kept.
bool Failed(const std::string& path) {
  const int error = errno;
  NoteStoreWriteFailure(path.empty() ? gJournal.path : path, error);
  errno = error;
  return false;
}

// Writes zeros past the journal's end when its entries come near it. A failure only
// leaves the entries to grow the file themselves.
void KeepRoomAfter(std::int64_t end) {
  if (end + kRoomStep / 4 <= gJournal.fileSize) return;
  const std::int64_t from = std::max(end, gJournal.fileSize);
  const std::int64_t to = (end / kRoomStep + 2) * kRoomStep;
  // A small page at a time: a commit's entries then mark small pages for its sync to force.
  static const std::string zeros(kSmallPageWrite, '\0');
  std::int64_t at = from;
  while (at < to) {
    const std::size_t length = static_cast<std::size_t>(std::min<std::int64_t>(to - at, std::int64_t{kSmallPageWrite}));
    if (!WriteAllAt(gJournal.fd, zeros.data(), length, at)) {
      // Room that cannot be had whole is given back: on a nearly full disk the journal
      // must not take the space the collection's own writes need. The error stays the
      // write's, not the cut's.
      const int error = errno;
      if (::ftruncate(gJournal.fd, static_cast<off_t>(from)) == 0) at = from;
      errno = error;
      break;
    }
    at += static_cast<std::int64_t>(length);
  }
  gJournal.fileSize = std::max(at, end);
}

void Boundary() {
  ++gJournal.boundaries;
  if (gProbe) gProbe(gJournal.boundaries);
}

// Writes the entries waiting in memory to the journal file; false with errno set (they stay
// waiting).
bool FlushPending() {
  if (gPending.empty()) return true;
  const std::int64_t at = gJournal.size - static_cast<std::int64_t>(gPending.size());
  if (WriteRefused("")) return false;
  if (!WriteAllAt(gJournal.fd, gPending.data(), gPending.size(), at)) return Failed("");
  gPending.clear();
  KeepRoomAfter(gJournal.size);
  return true;
}

// Puts the journal's head when the journal is empty, then an entry's fields up to its new
// bytes; gives where the entry starts in `out` (its checksum covers it from there).
std::size_t PutEntryHead(std::string& out, std::uint8_t kind, std::uint8_t flags, const std::string& relative,
                         std::int64_t oldSize, std::int64_t offset, const std::string& oldBytes,
                         std::size_t newLength) {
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
  Put<std::uint8_t>(out, flags);
  Put<std::uint32_t>(out, static_cast<std::uint32_t>(relative.size()));
  out += relative;
  Put<std::int64_t>(out, oldSize);
  Put<std::int64_t>(out, offset);
  Put<std::uint64_t>(out, oldBytes.size());
  out += oldBytes;
  Put<std::uint64_t>(out, newLength);
  return start;
}

// Appends the entry to the journal (the head first when the journal is empty); inside a
// group it waits in memory with the others (see gPending).
bool Append(std::uint8_t kind, std::uint8_t flags, const std::string& relative, std::int64_t oldSize,
            std::int64_t offset, const std::string& oldBytes, const char* newBytes, std::size_t newLength) {
  // An entry of many new bytes (a list of millions of values, a run of records) goes to the
  // file at once, after those waiting, from where its bytes lie: copied into the entries
  // waiting, it would only be written out with them.
  constexpr std::size_t kWrittenWhereTheyLie = std::size_t{64} << 10;
  if (newLength >= kWrittenWhereTheyLie && newBytes != nullptr) {
    if (!FlushPending()) return false;
    std::string head;
    const std::size_t start = PutEntryHead(head, kind, flags, relative, oldSize, offset, oldBytes, newLength);
    std::string tail;
    Put<std::uint32_t>(tail, WideChecksum(head.data() + start, head.size() - start, newBytes, newLength));
    if (WriteRefused("")) return false;
    const std::int64_t at = gJournal.size;
    const std::int64_t afterHead = at + static_cast<std::int64_t>(head.size());
    const std::int64_t afterBytes = afterHead + static_cast<std::int64_t>(newLength);
    if (!WriteAllAt(gJournal.fd, head.data(), head.size(), at) ||
        !WriteAllAt(gJournal.fd, newBytes, newLength, afterHead) ||
        !WriteAllAt(gJournal.fd, tail.data(), tail.size(), afterBytes))
      return Failed("");
    gJournal.size = afterBytes + static_cast<std::int64_t>(tail.size());
    KeepRoomAfter(gJournal.size);
    gJournal.unsynced = true;
    gJournal.uncommitted = kind != kCommitEntry;
    gJournal.commitUnforced = gJournal.commitUnforced || kind == kCommitEntry;
    return true;
  }
  const bool pending = gGroupDepth > 0;
  if (!pending && !FlushPending()) return false;
  std::string direct;
  std::string& out = pending ? gPending : direct;
  const std::size_t begin = out.size();
  if (!pending) out.reserve(64 + relative.size() + oldBytes.size() + newLength);
  const std::size_t start = PutEntryHead(out, kind, flags, relative, oldSize, offset, oldBytes, newLength);
  out.append(newBytes ? newBytes : "", newLength);
  Put<std::uint32_t>(out, WideChecksum(out.data() + start, out.size() - start));
  if (!pending && WriteRefused("")) return false;
  if (!pending && !WriteAllAt(gJournal.fd, out.data(), out.size(), gJournal.size)) return Failed("");
  gJournal.size += static_cast<std::int64_t>(out.size() - begin);
  if (!pending) KeepRoomAfter(gJournal.size);
  gJournal.unsynced = true;
  gJournal.uncommitted = kind != kCommitEntry;
  gJournal.commitUnforced = gJournal.commitUnforced || kind == kCommitEntry;
  return !pending || gPending.size() < kPendingLimit || FlushPending();
}

// A sync of the journal failed (errno tells why). What it was to force may be on the disk
// or not, whole or in part, and no later sync of the file tells (see
// store_journal_syncs.h): the failure is noted (the collection turns read-only, the
// operation under way is undone at the next open), and the journal is made anew from the
// bytes its earlier syncs forced, so that the next open finds the operations acknowledged
// and none other. When that cannot be done and a commit record was among the bytes the
// sync was to force, the next open may find that operation stored: the failure says so.
// Gives false, errno kept.
bool JournalSyncFailed() {
  const int error = errno;
  NoteSyncFailure(gJournal.path, error);
  gJournal.abandoned = true;
  gPending.clear();
  const int old = gJournal.fd;
  const bool remade = RemakeForcedJournal(gJournal.path, gJournal.fd, gJournal.forcedSize);
  const bool commitLeft = gJournal.commitUnforced;
  if (gJournal.fd != old) {
    // The new file is in place (its name forced, unless `remade` is false).
    gJournal.size = gJournal.fileSize = gJournal.forcedSize;
    gJournal.unsynced = gJournal.commitUnforced = false;
  } else if (commitLeft && gJournal.size > gJournal.forcedSize) {
    // At least the system's cache, and what it writes of it, does not hold the record.
    const std::string zeros(static_cast<std::size_t>(gJournal.size - gJournal.forcedSize), '\0');
    WriteAllAt(gJournal.fd, zeros.data(), zeros.size(), gJournal.forcedSize);
  }
  if (!remade && commitLeft && Failure().base == gJournal.base) Failure().commitUnknown = true;
  errno = error;
  return false;
}

// The entries reach the disk.
bool ForceJournal() {
  if (!FlushPending()) return false;
  if (!gJournal.unsynced) return true;
  if (Failure().error != 0 && !gReplaying) {
    errno = Failure().error;
    return false;
  }
  if (!SyncData(gJournal.fd)) return JournalSyncFailed();
  gJournal.unsynced = false;
  gJournal.forcedSize = gJournal.size;
  gJournal.commitUnforced = false;
  for (auto& [path, track] : gTracks)
    if (track.basing) {
      track.basing = false;
      track.based = true;
    }
  return true;
}

// The folders in which names changed reach the disk. False when one could not be forced.
bool ForceFolders() {
  bool forced = true;
  for (const std::string& folder : gJournal.folders) forced = SyncPath(folder, true) && forced;
  if (forced) gJournal.folders.clear();
  return forced;
}

// The files written since the last checkpoint and the folders reach the disk.
bool ForceStores() {
  bool forced = true;
  for (const std::string& path : gJournal.touched) forced = SyncPath(path, false) && forced;
  if (forced) gJournal.touched.clear();
  return ForceFolders() && forced;
}

enum class TFlush {
  kCommitted,  // after the commit record: every waiting write is made
  kNormal,     // a group's end: its writes, and those waiting for the commit on the same files
  kAll,        // every waiting write, before the commit
};

// Appends the old bytes that a write waiting for the commit overwrites, for one made before
// it: the entry is not made again at a replay, only undone.
bool LogOldBytes(const TWaitingWrite& write) {
  const std::string relative = RelativePath(write.path);
  if (relative.empty()) return true;
  struct stat st {};
  if (::fstat(write.fd, &st) != 0) return false;
  const std::int64_t oldSize = static_cast<std::int64_t>(st.st_size);
  const std::int64_t end = write.cut ? std::max(oldSize, write.offset)
                                     : write.offset + static_cast<std::int64_t>(write.length);
  std::string old;
  if (write.offset < oldSize &&
      !ReadUpTo(write.fd, old, static_cast<std::size_t>(std::min(end, oldSize) - write.offset), write.offset))
    return false;
  if (!Append(write.cut ? kCutEntry : kRangeEntry, kHasUndo | kUndoOnly, relative, oldSize, write.offset, old,
              nullptr, 0))
    return false;
  gTracks[write.path].saved.Add(write.offset, end);
  return true;
}

// Makes the waiting writes, once their entries are on the disk (with kNormal, also those
// waiting for the commit on `alsoPath`); false with errno set when
// one failed (the others are made all the same, as they would have been), or when the
// journal could not be forced (then none is made). A write waiting for the commit that
// must be made before it has its old bytes logged first.
bool MakeWaitingWrites(TFlush flush, const std::string& alsoPath = std::string()) {
  if (gWaiting.empty()) return true;
  // Once a write failed none is made: the files stay as the journal can put them back.
  if (Failure().error != 0) {
    for (const TWaitingWrite& write : gWaiting) ::close(write.fd);
    gWaiting.clear();
    errno = Failure().error;
    return false;
  }
  std::vector<TWaitingWrite> waiting;
  std::set<std::string> normalPaths;
  if (!alsoPath.empty()) normalPaths.insert(alsoPath);
  if (flush == TFlush::kNormal)
    for (const TWaitingWrite& write : gWaiting)
      if (!write.atCommit) normalPaths.insert(write.path);
  std::vector<TWaitingWrite> staying;
  for (TWaitingWrite& write : gWaiting) {
    if (flush == TFlush::kNormal && write.atCommit && !normalPaths.count(write.path))
      staying.push_back(std::move(write));
    else
      waiting.push_back(std::move(write));
  }
  gWaiting.swap(staying);
  if (waiting.empty()) return true;
  bool ok = true;
  int error = 0;
  // Inside an operation, only entries with old bytes must be on the disk before their
  // writes (step 2): a group of appends and rewrites of bytes committed before costs no
  // sync, the commit record's sync forces them. Outside one (a cache written out at the
  // close) no commit follows: the entries are forced before the writes, so that a replay
  // after a power loss during the checkpoint that follows finds them all.
  bool force = gJournal.depth == 0;
  for (TWaitingWrite& write : waiting) {
    if (flush != TFlush::kCommitted && write.atCommit) {
      if (ok && !LogOldBytes(write)) {
        ok = false;
        error = errno;
      }
      write.undo = true;
    }
    force = force || write.undo;
  }
  // The entries reach the journal file before the writes they describe are made.
  if (ok && !(force ? ForceJournal() : FlushPending())) {
    ok = false;
    error = errno;
  }
  const bool forced = ok;
  for (const TWaitingWrite& write : waiting) {
    if (forced && Failure().error == 0) {
      Boundary();
      const bool made = !WriteRefused(write.path) &&
                        (write.cut ? ::ftruncate(write.fd, static_cast<off_t>(write.offset)) == 0
                                   : WriteAllAt(write.fd, write.data ? write.data : write.kept.data(), write.length,
                                                write.offset));
      if (!made) Failed(write.path);
      if (!made && ok) {
        ok = false;
        error = errno;
      }
    }
    ::close(write.fd);
  }
  if (!ok) errno = error;
  return ok;
}

// Makes the writes waiting for the commit to the file first, before a change made at once.
bool MakeWaitingWritesTo(const std::string& path) {
  for (const TWaitingWrite& write : gWaiting)
    if (write.atCommit && write.path == path) return MakeWaitingWrites(TFlush::kAll);
  return true;
}

// Step 5: the stores reach the disk and the journal is emptied. False (the journal kept,
// to be replayed) when a file could not be forced.
bool Checkpoint() {
  // After a failed write the journal stays as it is, for the next open to replay.
  if (Failure().error != 0) {
    errno = Failure().error;
    return false;
  }
  if (!FlushPending()) {
    ReportError("Cannot write the collection's journal: " + std::string(std::strerror(errno)));
    return false;
  }
  // A file forced in the background whose sync failed may have lost what it was to force,
  // and a later sync of it may not say so: the journal stays.
  WaitForBackgroundForces();
  std::string failedPath;
  if (const int error = TakeBackgroundForceFailure(failedPath); error != 0) {
    NoteSyncFailure(failedPath, error);
    ReportError("Cannot force " + failedPath + " to the disk: " + std::strerror(error));
    errno = error;
    return false;
  }
  // Each file whose sync fails is noted (SyncPath).
  if (!ForceStores()) {
    ReportError("Cannot force the collection's files to the disk: " + std::string(std::strerror(errno)));
    return false;
  }
  // The stores hold every operation now: an empty journal holds all that is needed.
  gJournal.forcedSize = 0;
  if (gJournal.size == 0) return true;
  Boundary();
  // The head zeroed empties the journal; the entries past it belong to an earlier run.
  if (gJournal.fileSize > kKeepLimit && ::ftruncate(gJournal.fd, kKeepLimit) == 0) gJournal.fileSize = kKeepLimit;
  const char zero[4] = {};
  if (!WriteAllAt(gJournal.fd, zero, sizeof zero, 0)) return Failed("");
  if (!SyncData(gJournal.fd)) return JournalSyncFailed();
  gJournal.unsynced = false;
  gJournal.commitUnforced = false;
  gJournal.uncommitted = false;
  gJournal.size = 0;
  gJournal.checkpointDue = false;
  gTracks.clear();
  return true;
}

// After a commit that left the journal past its bound: the checkpoint waits for the next
// commit (or the close), and the files it is to force go to the disk meanwhile, on a
// thread of their own. An operation that wrote much (a bulk command over millions of
// records) then returns once its commit is on the disk, not once all it wrote is, and
// the checkpoint finds little left to force.
void ForeseeCheckpoint() {
  gJournal.checkpointDue = true;
  for (const std::string& path : gJournal.touched)
    if (const int fd = OpenCollectionFile(path, O_RDONLY | O_CLOEXEC); fd >= 0) ForceInBackground(fd, path);
}

// What the file's committed entries hold now: what they wrote, and all past their cuts, is
// made again by a replay.
void CommitTrack(TFileTrack& track) {
  track.covered.Add(track.cutTo < 0 ? 0 : track.cutTo, track.cutTo < 0 ? 0 : kMaxFileSize);
  track.covered.AddAll(track.written);
  track.written.Clear();
  track.cutTo = -1;
  track.committedSize = track.size;
  track.saved.Clear();
}

// Steps 3 and 4: the operation's folders, then its commit record with one sync of the
// journal; its waiting writes after it.
void Commit() {
  gCommitting = true;
  if (!gJournal.abandoned && gJournal.uncommitted) {
    if (!ForceFolders()) {
      // A name the operation changed may not be on the disk: the operation is undone at
      // the next open, with everything after it, as a failed operation is.
      Failed("");
      ReportError("Cannot force the collection's folders to the disk: " + std::string(std::strerror(errno)));
      gJournal.abandoned = true;
    } else {
      Boundary();
      if (!Append(kCommitEntry, 0, "", 0, 0, "", nullptr, 0)) {
        ReportError("Cannot write the collection's journal: " + std::string(std::strerror(errno)));
        gJournal.abandoned = true;
      }
    }
  }
  if (!ForceJournal())
    ReportError("Cannot force the collection's journal to the disk: " + std::string(std::strerror(errno)));
  gCommitting = false;
  // Past the commit record, the writes that waited for it are the operation's own.
  if (!gJournal.abandoned)
    for (TWaitingWrite& write : gWaiting) write.atCommit = false;
  if (gGroupDepth == 0 && !MakeWaitingWrites(gJournal.abandoned ? TFlush::kAll : TFlush::kCommitted))
    ReportError("Cannot write the collection's files: " + std::string(std::strerror(errno)));
  if (gJournal.abandoned) return;
  gJournal.savedFiles.clear();
  for (auto& [path, track] : gTracks) CommitTrack(track);
  if (gJournal.size > gCheckpointSize && gGroupDepth == 0) {
    if (gJournal.checkpointDue)
      Checkpoint();
    else
      ForeseeCheckpoint();
  }
}

void EndOperation() {
  if (gJournal.depth == 1 && gJournal.endHook && !gJournal.inHook) {
    gJournal.inHook = true;
    // What the end writes waits, and goes out after the commit record: one sync.
    ++gGroupDepth;
    try {
      gJournal.endHook();
    } catch (...) {
    }
    --gGroupDepth;
    gJournal.inHook = false;
  }
  if (--gJournal.depth == 0 && gJournal.fd >= 0) Commit();
  if (gJournal.depth == 0) {
    TellWriteFailure();
    TellRefusal();
  }
}

struct TEntry {
  std::uint8_t kind = 0;
  bool undo = false;
  bool undoOnly = false;  // old bytes of a change logged before it
  bool outside = false;   // made outside any operation
  std::string relative;
  std::int64_t oldSize = 0;
  std::int64_t offset = 0;
  std::string bytes;     // the old bytes
  std::string newBytes;
};

// The ranges of an entry of several, as entries of one each, appended to `entries`; false
// when its bytes do not hold whole ranges within the largest file.
bool SplitRanges(const TEntry& entry, std::vector<TEntry>& entries) {
  const std::string& blob = entry.newBytes;
  std::size_t at = 0;
  while (at < blob.size()) {
    if (blob.size() - at < 12) return false;
    const std::int64_t offset = LoadLE<std::int64_t>(blob.data() + at);
    const std::uint32_t length = LoadLE<std::uint32_t>(blob.data() + at + 8);
    at += 12;
    if (length > blob.size() - at || offset < 0 || offset > kMaxFileSize - static_cast<std::int64_t>(length))
      return false;
    TEntry range;
    range.kind = kRangeEntry;
    range.relative = entry.relative;
    range.oldSize = entry.oldSize;
    range.offset = offset;
    range.newBytes.assign(blob, at, length);
    entries.push_back(std::move(range));
    at += length;
  }
  return true;
}

// The entries of the journal's run, in order; a torn last entry is left out (its store
// write had not begun, or its operation had not been committed).
std::vector<TEntry> ReadEntries(const std::string& journal) {
  std::vector<TEntry> entries;
  if (journal.size() < kHeadSize || LoadLE<std::uint32_t>(journal.data()) != kHeadMagic) return entries;
  const std::uint32_t version = LoadLE<std::uint32_t>(journal.data() + 4);
  if (version != kVersion && version != kSingleRangeVersion && version != kUndoOnlyVersion) return entries;
  const bool undoOnly = version == kUndoOnlyVersion;
  const bool ranges = version >= kVersion;
  const std::uint64_t number = LoadLE<std::uint64_t>(journal.data() + 8);
  std::size_t at = kHeadSize;
  const std::size_t fixed = undoOnly ? 4 + 8 + 1 + 4 : 4 + 8 + 1 + 1 + 4;
  while (journal.size() - at >= fixed) {
    const char* p = journal.data() + at;
    if (LoadLE<std::uint32_t>(p) != kEntryMagic || LoadLE<std::uint64_t>(p + 4) != number) break;
    TEntry entry;
    entry.kind = static_cast<std::uint8_t>(p[12]);
    entry.undo = undoOnly || (static_cast<std::uint8_t>(p[13]) & kHasUndo) != 0;
    entry.undoOnly = !undoOnly && (static_cast<std::uint8_t>(p[13]) & kUndoOnly) != 0;
    entry.outside = !undoOnly && (static_cast<std::uint8_t>(p[13]) & kOutside) != 0 && !entry.undo;
    const std::uint32_t pathSize = LoadLE<std::uint32_t>(p + fixed - 4);
    std::size_t left = journal.size() - at - fixed;
    if (pathSize > left || left - pathSize < 24) break;
    entry.relative.assign(p + fixed, pathSize);
    const char* q = p + fixed + pathSize;
    left -= pathSize + 24;
    entry.oldSize = LoadLE<std::int64_t>(q);
    entry.offset = LoadLE<std::int64_t>(q + 8);
    const std::uint64_t oldCount = LoadLE<std::uint64_t>(q + 16);
    if (oldCount > left) break;
    entry.bytes.assign(q + 24, oldCount);
    left -= oldCount;
    q += 24 + oldCount;
    if (!undoOnly) {
      if (left < 8) break;
      const std::uint64_t newCount = LoadLE<std::uint64_t>(q);
      left -= 8;
      if (newCount > left) break;
      entry.newBytes.assign(q + 8, newCount);
      left -= newCount;
      q += 8 + newCount;
    }
    if (left < 4) break;
    const std::size_t length = static_cast<std::size_t>(q - p);
    if (LoadLE<std::uint32_t>(p + length) != (ranges ? WideChecksum(p, length) : Checksum(p, length))) break;
    const bool known = entry.kind == kRangeEntry || entry.kind == kFileEntry ||
                       (!undoOnly && (entry.kind == kCutEntry || entry.kind == kCommitEntry)) ||
                       (ranges && entry.kind == kRangesEntry && entry.bytes.empty() && !entry.undo && !entry.outside);
    if (!known || entry.offset < 0 || entry.offset > kMaxFileSize || entry.oldSize > kMaxFileSize ||
        (entry.kind != kFileEntry && entry.kind != kCommitEntry && entry.oldSize < 0) ||
        (entry.kind == kRangeEntry && entry.offset + static_cast<std::int64_t>(entry.newBytes.size()) > kMaxFileSize))
      break;
    if (entry.kind == kRangesEntry) {
      // Made again as the entries of its ranges, one by one.
      const std::size_t before = entries.size();
      if (!SplitRanges(entry, entries)) {
        entries.resize(before);
        break;
      }
    } else {
      entries.push_back(std::move(entry));
    }
    at += length + 4;
  }
  return entries;
}

// Whether the entry names a file of the collection that is reached without leaving it: a
// file beneath the collection folder through no symlink that leads out, or the header
// file itself (not a symlink).
bool EntryStaysInside(const TEntry& entry, const std::string& base) {
  if (entry.kind == kCommitEntry) return true;
  const std::string path = base + entry.relative;
  if (!CollectionRelative(entry.relative)) return false;
  if (entry.relative[0] != '/') {
    struct stat st {};
    return ::lstat(path.c_str(), &st) != 0 ? errno == ENOENT : !S_ISLNK(st.st_mode);
  }
  return ResolvesBeneath(base, path);
}

// Whether the entry names the collection's files by their own names: the header file that
// is there (never another letter case of its extension, which the replay would make
// beside it), no file of which only another letter case is there, and no file that is not
// there although the journal's first entry of it (`firstOldSize`: the size it gives the
// file before the journal's changes) says it was: a file the collection does not have,
// which the replay would make of the journal's bytes alone. A file that was empty or
// missing then is one an operation made: the name of a file made by an operation reaches
// the disk with its commit, so only a change not committed (undone) or made outside any
// operation may name one whose name a power loss took, and the replay makes it again. A
// `committed` change of a file that is not there, and that no replacement in the journal
// removed or made, names a file the collection does not have.
bool EntryNamesOwnFile(const TEntry& entry, const std::string& base, std::int64_t firstOldSize, bool committed,
                       bool replaced) {
  if (entry.kind == kCommitEntry) return true;
  const std::string path = base + entry.relative;
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) return true;
  if (entry.relative[0] != '/' || firstOldSize > 0) return false;
  if (committed && !entry.outside && !replaced) return false;
  const std::string folder = FolderOf(path);
  return FolderEntryIgnoringCase(folder, path.substr(folder.size() + 1)).empty();
}

// Opens the entry's file for its undo or redo, without following a symlink out of the
// collection.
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

// Makes the write or cut of a committed entry again (not forced: the caller forces the file).
bool RedoEntry(const TEntry& entry, const std::string& base, std::string& failure) {
  const std::string path = base + entry.relative;
  const int fd = OpenEntryFile(entry, base);
  bool ok = fd >= 0 && (entry.kind == kCutEntry
                            ? ::ftruncate(fd, static_cast<off_t>(entry.offset)) == 0
                            : WriteAllAt(fd, entry.newBytes.data(), entry.newBytes.size(), entry.offset));
  if (!ok) failure = "Cannot write " + path + ": " + std::strerror(errno);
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
  gPending.clear();
  // What an earlier journal knew of the files (a session that ended after a failed write
  // has no checkpoint to clear it) says nothing of this one.
  gTracks.clear();
  std::string earlier;
  TakeBackgroundForceFailure(earlier);  // a failure of a collection closed before
  // An open of a file of the collection for writing that the system refuses is a failed
  // write, and once one failed no file of it is made or cut.
  InstallWriteOpenHooks(TWriteOpenHooks{
      [](const std::string& path) {
        // A file of the collection made now has its name on the disk with the commit of
        // the operation that made it (or the next checkpoint), so that a committed entry
        // never names a file the disk has lost: the replay refuses such an entry.
        if (gJournal.fd >= 0 && !RelativePath(path).empty() && ::access(path.c_str(), F_OK) != 0)
          gJournal.folders.insert(FolderOf(path));
        if (gReplaying || Failure().error == 0 || !FileOfFailingCollection(path)) return true;
        errno = Failure().error;
        return false;
      },
      [](const std::string& path, int error) { NoteStoreWriteFailure(path, error); }});
  gJournal.path = journalPath;
  gJournal.base = base;
  gJournal.fd = fd;
  gJournal.endHook = std::move(endHook);
  gJournal.fileSize = static_cast<std::int64_t>(st.st_size);
  // The room ahead of the entries is written now, past the bytes the file has, and forced
  // on the background thread while the open goes on: the first commit of the session then
  // writes its entries into blocks on the disk, as every later one does, instead of
  // writing the room and forcing it and the file's new size with its sync.
  KeepRoomAfter(0);
  if (gJournal.fileSize > static_cast<std::int64_t>(st.st_size)) ForceInBackground(::fcntl(fd, F_DUPFD_CLOEXEC, 0), journalPath);
  return true;
}

std::int64_t StoreJournalLength() { return gJournal.fd < 0 ? 0 : gJournal.size; }

bool ForceStoreFolders() { return gJournal.fd < 0 || gJournal.folders.empty() || ForceFolders(); }

void ExcludeFromStoreJournal(const std::string& path) { gJournal.excluded.insert(path); }

namespace {

// The lists the collection collects again are made again only after an open that finds
// the journal: before the journal goes, they reach the disk, their names and their bytes,
// as the close left them. False when one could not be forced.
bool ForceCollectedLists() {
  std::set<std::string> folders;
  bool forced = true;
  // Each failure is noted by SyncPath.
  for (const std::string& path : gJournal.excluded) {
    forced = SyncPath(path, false) && forced;
    folders.insert(FolderOf(path));
  }
  for (const std::string& folder : folders) forced = SyncPath(folder, true) && forced;
  return forced;
}

}  // namespace

void UnbindStoreJournal() {
  if (gJournal.fd < 0) return;
  gJournal.depth = 0;
  // The collection's files forced in the background are on the disk before it is closed;
  // one whose sync failed is noted as a failed write of it.
  WaitForBackgroundForces();
  std::string failedPath;
  if (const int error = TakeBackgroundForceFailure(failedPath); error != 0) NoteSyncFailure(failedPath, error);
  if (Failure().error != 0 && Failure().base == gJournal.base) {
    // A write failed: nothing more is written, and the journal stays for the next open to
    // put the files back (or finish what it committed). It is forced, as far as it can be.
    MakeWaitingWrites(TFlush::kAll);
    FlushPending();
    if (gJournal.unsynced && !SyncData(gJournal.fd)) JournalSyncFailed();
    ::close(gJournal.fd);
    gJournal = TJournalState{};
    gPending.clear();
    gTracks.clear();
    return;
  }
  if (!MakeWaitingWrites(TFlush::kAll))
    ReportError("Cannot write the collection's files: " + std::string(std::strerror(errno)));
  // What was written outside an operation reaches the disk with the rest, then the
  // journal is removed. An abandoned operation's journal stays, for the next open to undo
  // it; so does one whose files could not be forced, for the next open to replay it. Every
  // sync's failure is noted, whichever failed first (the collection says the first).
  bool keep = gJournal.abandoned;
  if (!ForceCollectedLists()) keep = true;
  if (!keep && !Checkpoint()) keep = true;
  if (keep) {
    ForceStores();
    if (!FlushPending()) Failed("");
    if (gJournal.unsynced && !SyncData(gJournal.fd)) JournalSyncFailed();
  }
  ::close(gJournal.fd);
  if (!keep) ::unlink(gJournal.path.c_str());
  gJournal = TJournalState{};
  gPending.clear();
}

const std::string& BoundStoreJournal() { return gJournal.path; }

bool RecoverStoreJournal(const std::string& journalPath, const std::string& base, bool& undone,
                         std::string& failure) {
  undone = false;
  // The replay puts the files back whatever failed before (see WriteRefused).
  struct TReplaying {
    TReplaying() { gReplaying = true; }
    ~TReplaying() { gReplaying = false; }
  } replaying;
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
  // replayed or undone, and the journal stays as it is.
  for (const TEntry& entry : entries) {
    if (EntryStaysInside(entry, base)) continue;
    failure = "The journal names a file outside the collection: " + base + entry.relative + "\r\n" +
              "Nothing was undone; the journal is left as it is";
    return false;
  }
  // The size each file had before the journal's first change of it; a file replaced or
  // removed by an operation counts from that, whatever it was.
  std::map<std::string, std::int64_t> firstOldSizes;
  for (const TEntry& entry : entries) {
    if (entry.kind == kFileEntry)
      firstOldSizes[entry.relative] = 0;
    else if (entry.kind != kCommitEntry)
      firstOldSizes.emplace(entry.relative, entry.oldSize);
  }
  // The committed entries end at the last commit record; what follows it is undone.
  std::size_t committed = 0;
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i].kind == kCommitEntry) committed = i + 1;
  std::set<std::string> replacedFiles;
  for (const TEntry& entry : entries)
    if (entry.kind == kFileEntry) replacedFiles.insert(entry.relative);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const TEntry& entry = entries[i];
    if (EntryNamesOwnFile(entry, base, entry.kind == kCommitEntry ? 0 : firstOldSizes.at(entry.relative), i < committed,
                          replacedFiles.count(entry.relative) > 0))
      continue;
    failure = "The journal names a file the collection does not have: " + base + entry.relative + "\r\n" +
              "Nothing was undone; the journal is left as it is";
    return false;
  }
  // The entries after the last commit record are undone first, newest first, from their
  // old bytes.
  std::set<std::string> folders;
  for (std::size_t i = entries.size(); i-- > committed;) {
    const TEntry& entry = entries[i];
    if (!entry.undo || entry.kind == kCommitEntry) continue;
    if (!UndoEntry(entry, base, failure)) return false;
    if (entry.kind == kFileEntry) folders.insert(FolderOf(base + entry.relative));
  }
  // Then the writes and cuts of the committed entries are made again, in their order.
  // Writes to a file that a committed operation then replaced or removed are in the
  // replacement already (forced before its commit): they are not made again.
  std::map<std::string, std::size_t> lastReplaced;
  for (std::size_t i = 0; i < committed; ++i)
    if (entries[i].kind == kFileEntry) lastReplaced[entries[i].relative] = i;
  // The size each file's committed entries leave, from the size its first entry gives
  // (after its last committed replacement).
  std::map<std::string, std::int64_t> sizes;
  std::set<std::string> written;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const TEntry& entry = entries[i];
    if (entry.kind == kCommitEntry || entry.undoOnly) continue;
    if (entry.kind == kFileEntry) {
      if (i < committed) {
        sizes.erase(entry.relative);
        folders.insert(FolderOf(base + entry.relative));
      }
      continue;
    }
    const auto replaced = lastReplaced.find(entry.relative);
    if (replaced != lastReplaced.end() && replaced->second > i) continue;
    auto size = sizes.find(entry.relative);
    if (size == sizes.end()) size = sizes.emplace(entry.relative, entry.oldSize).first;
    // A change made outside any operation is made again wherever it stands: no commit
    // closes it, and cutting what it appended would leave another file pointing there.
    if (i >= committed && !entry.outside) continue;
    if (!RedoEntry(entry, base, failure)) return false;
    size->second = entry.kind == kCutEntry
                       ? entry.offset
                       : std::max(size->second, entry.offset + static_cast<std::int64_t>(entry.newBytes.size()));
    written.insert(entry.relative);
  }
  // What the operation cut short added past those sizes goes.
  for (const auto& [relative, size] : sizes) {
    TEntry file;
    file.relative = relative;
    const int fd = OpenEntryFile(file, base);
    struct stat st {};
    bool ok = fd >= 0 && ::fstat(fd, &st) == 0 &&
              (static_cast<std::int64_t>(st.st_size) <= size || ::ftruncate(fd, static_cast<off_t>(size)) == 0);
    if (fd >= 0 && ::close(fd) != 0) ok = false;
    if (!ok) {
      failure = "Cannot restore " + base + relative + ": " + std::strerror(errno);
      return false;
    }
    written.insert(relative);
  }
  // The files written again and the folders of those put back or removed reach the disk
  // before the journal is emptied (the undone files were forced one by one).
  for (const std::string& relative : written)
    if (const std::string path = base + relative; !SyncPath(path, false)) {
      failure = "Cannot force " + path + " to the disk: " + std::strerror(errno);
      return false;
    }
  for (const std::string& folder : folders)
    if (!SyncPath(folder, true)) {
      failure = "Cannot force " + folder + " to the disk: " + std::strerror(errno);
      return false;
    }
  undone = std::any_of(entries.begin(), entries.end(), [](const TEntry& e) { return e.kind != kCommitEntry; });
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

namespace {
std::uint64_t gOperationSerial = 0;
}  // namespace

std::uint64_t StoreOperationSerial() { return gJournal.depth > 0 ? gOperationSerial : 0; }

TStoreOperation::TStoreOperation() {
  if (gJournal.depth++ == 0) ++gOperationSerial;
}

TStoreOperation::~TStoreOperation() {
  if (gJournal.depth > 0) EndOperation();
}

namespace {

// Whether a write now waits for the end of its operation, to be made after the commit
// record reached the disk: one made while the operation's end writes.
bool WaitsForCommit() {
  return ((gJournal.inHook && gJournal.depth == 1) || (gAtCommitGroups > 0 && gJournal.depth > 0)) &&
         !gJournal.abandoned;
}

// Step 1 for a change in place: the entry (the new bytes, or the cut) is appended, not
// yet forced, with the old bytes when a replay could not otherwise put back what an
// operation cut short changed: the file's first change since the checkpoint (whose entry
// gives its size), a write that reaches bytes the replay does not make again, a cut. A
// write that waits for its operation's commit needs none. `undo` tells whether the entry
// holds old bytes, which must reach the disk before the change does.
bool LogChange(std::uint8_t kind, const std::string& path, const std::string& relative, int fd, std::int64_t offset,
               const char* data, std::size_t length, bool waitsForCommit, bool& undo) {
  gJournal.touched.insert(path);
  TFileTrack& track = gTracks[path];
  const bool first = !track.based && !track.basing;
  std::int64_t oldSize = track.size;
  if (first) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    oldSize = static_cast<std::int64_t>(st.st_size);
  }
  const std::int64_t end = kind == kCutEntry ? std::max(oldSize, offset) : offset + static_cast<std::int64_t>(length);
  const std::int64_t reach = std::min(end, track.committedSize);
  undo = false;
  if ((gJournal.depth > 0 || gJournal.abandoned) && !waitsForCommit)
    undo = kind == kCutEntry || !track.based || (offset < reach && !track.covered.Hold(offset, reach, track.saved));
  std::string old;
  if (undo && offset < oldSize && end > offset &&
      !ReadUpTo(fd, old, static_cast<std::size_t>(std::min(end, oldSize) - offset), offset))
    return false;
  const bool outside = gJournal.depth == 0 && !gJournal.abandoned;
  if (!Append(kind, undo ? kHasUndo : outside ? kOutside : 0, relative, oldSize, offset, old, data, length))
    return false;
  if (first) {
    track.basing = true;
    track.size = oldSize;
    track.committedSize = oldSize;
  }
  if (undo) track.saved.Add(offset, end);
  if (kind == kCutEntry) {
    track.size = offset;
    track.cutTo = track.cutTo < 0 ? offset : std::min(track.cutTo, offset);
  } else {
    track.size = std::max(track.size, end);
    track.written.Add(offset, end);
  }
  // A replay makes a change outside an operation again as a committed one.
  if (outside) CommitTrack(track);
  return true;
}

// A write or cut of a file of the bound collection while no operation exists: the caller's
// fault, told to the hook, or reported once.
void StrayWrite(const std::string& path) {
  if (gJournal.depth > 0 || gJournal.abandoned) return;
  if (gStrayHook) {
    gStrayHook(path);
    return;
  }
  // One line on the error output for each kind of file (its path in the collection with
  // the numbers left out: every element's file is one kind), and one bug report a run.
  std::string kind = RelativePath(path);
  kind.erase(std::remove_if(kind.begin(), kind.end(), [](char c) { return c >= '0' && c <= '9'; }), kind.end());
  if (!gStrayKinds.insert(kind).second) return;
  const std::string message = "A file of the collection was written outside a store operation: " + path;
  std::fprintf(stderr, "%s\n", message.c_str());
  if (!gStrayReported) {
    gStrayReported = true;
    ReportBug(message);
  }
}

// Puts the change in the waiting writes of the open group (`undo`: its entry holds old
// bytes); false with errno set.
bool Wait(const std::string& path, int fd, const void* data, std::size_t length, std::int64_t offset, bool cut,
          bool undo, std::shared_ptr<const void> owner = nullptr) {
  TWaitingWrite write;
  write.path = path;
  write.atCommit = WaitsForCommit();
  write.undo = undo;
  write.fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (write.fd < 0) return false;
  write.data = static_cast<const char*>(data);
  write.length = length;
  write.offset = offset;
  write.cut = cut;
  write.owner = std::move(owner);
  // The bytes of an inner group, or of the writes at an operation's end, may be gone
  // before the outermost group ends: they are kept (unless their owner keeps them).
  if (!cut && !write.owner && (gGroupDepth > 1 || write.atCommit)) {
    write.kept.assign(write.data, length);
    write.data = nullptr;
  }
  gWaiting.push_back(std::move(write));
  return true;
}

bool LogReplacement(const std::string& path) {
  if (gJournal.fd < 0) return true;
  const std::string relative = RelativePath(path);
  if (relative.empty()) return true;
  StrayWrite(path);
  // The waiting writes come first, as they were asked for; those waiting for the
  // operation's commit go on waiting unless one is to this file.
  if (!MakeWaitingWrites(TFlush::kNormal, path)) return false;
  // The new file is forced before its rename; the rename or removal with its folder.
  gJournal.folders.insert(FolderOf(path));
  if (gJournal.depth == 0 && !gJournal.abandoned) {
    // Outside an operation a replacement is not logged: the journal is emptied first, so
    // that nothing in it is made again over the new file.
    return Checkpoint();
  }
  gJournal.touched.erase(path);
  // What follows in the journal for the file starts from the replacement.
  gTracks.erase(path);
  if (!gJournal.savedFiles.count(path)) {
    std::string old;
    bool exists = false;
    if (!ReadWhole(path, old, exists)) return false;
    if (!Append(kFileEntry, kHasUndo, relative, exists ? static_cast<std::int64_t>(old.size()) : -1, 0, old, nullptr,
                0))
      return false;
    gJournal.savedFiles.insert(path);
  } else if (!Append(kFileEntry, 0, relative, 0, 0, "", nullptr, 0)) {
    return false;
  }
  if (!ForceJournal()) return false;
  Boundary();
  return true;
}

}  // namespace

bool JournalBeforeReplace(const std::string& path) {
  if (!FileOfFailingCollection(path)) return LogReplacement(path);
  if (WriteRefused(path)) return false;
  return LogReplacement(path) || Failed(path);
}

bool StoreWritesJournaled(const std::string& path) {
  return gJournal.fd >= 0 && gJournal.depth > 0 && !gJournal.abandoned && !RelativePath(path).empty();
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

void SetStoreJournalCheckpointSize(std::int64_t bytes) { gCheckpointSize = bytes > 0 ? bytes : kCheckpointSize; }

namespace {
bool WriteAt(const std::string& path, int fd, const void* data, std::size_t length, std::int64_t offset) {
  const std::string relative = gJournal.fd >= 0 ? RelativePath(path) : std::string();
  if (relative.empty() || length == 0) return WriteAllAt(fd, static_cast<const char*>(data), length, offset);
  StrayWrite(path);
  if (gGroupDepth == 0 && !MakeWaitingWritesTo(path)) return false;
  bool undo = false;
  if (!LogChange(kRangeEntry, path, relative, fd, offset, static_cast<const char*>(data), length, WaitsForCommit(),
                 undo))
    return false;
  if (gGroupDepth > 0) return Wait(path, fd, data, length, offset, false, undo);
  // Step 2: old bytes reach the disk before the write that overwrites them.
  if (undo && !ForceJournal()) return false;
  Boundary();
  return WriteAllAt(fd, static_cast<const char*>(data), length, offset);
}
}  // namespace

bool StoreWriteAt(const std::string& path, int fd, const void* data, std::size_t length, std::int64_t offset) {
  if (!FileOfFailingCollection(path)) return WriteAt(path, fd, data, length, offset);
  if (WriteRefused(path)) return false;
  return WriteAt(path, fd, data, length, offset) || Failed(path);
}

namespace {

// A range's length has 32 bits: a longer part goes as several.
constexpr std::size_t kLongestRange = std::size_t{1} << 30;

// Whether the part is logged: parts empty or beyond the write are passed over.
bool LoggedPart(const TChangedBytes& part, std::size_t length) {
  return part.length > 0 && part.from + part.length <= length;
}

bool WriteChangedAt(const std::string& path, int fd, std::shared_ptr<const void> owner, const char* data,
                    std::size_t length, std::int64_t offset, const std::vector<TChangedBytes>& changed,
                    const std::string* made) {
  if (FileOfFailingCollection(path) && WriteRefused(path)) return false;
  const std::string relative = gJournal.fd >= 0 ? RelativePath(path) : std::string();
  if (relative.empty() || length == 0 || gGroupDepth == 0 || !WaitsForCommit())
    return StoreWriteAt(path, fd, data, length, offset);
  // Inside an operation, in a group waiting for its commit: the entries need no old bytes,
  // and only the changed parts are logged; the bytes between them are the file's own.
  TFileTrack& track = gTracks[path];
  gJournal.touched.insert(path);
  if (!track.based && !track.basing) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    track.basing = true;
    track.size = track.committedSize = static_cast<std::int64_t>(st.st_size);
  }
  // One entry for all the parts (see kRangesEntry).
  const std::string parts = made ? std::string() : ChangedBytesEntry(data, length, offset, changed);
  const std::string& entry = made ? *made : parts;
  const std::int64_t size = track.size;
  std::size_t partBytes = 0;
  for (const TChangedBytes& part : changed) {
    partBytes += 12 + part.length;
    // The parts are not counted as bytes a replay makes again: a later change of them
    // before the next checkpoint logs their bytes first, as one of unlogged bytes does.
    if (LoggedPart(part, length))
      track.size = std::max(track.size, offset + static_cast<std::int64_t>(part.from + part.length));
  }
  if (!entry.empty() && !Append(kRangesEntry, 0, relative, size, offset, std::string(), entry.data(), entry.size()))
    return Failed(path);
  // A few parts far apart (counters of a header, cells of a record) are written each on
  // its own: the bytes between them are the file's already. Many parts (a run of
  // records) go out in one write of the whole range.
  constexpr std::size_t kFewParts = 16;
  if (changed.size() > kFewParts || partBytes * 4 >= length)
    return Wait(path, fd, data, length, offset, false, false, std::move(owner));
  for (const TChangedBytes& part : changed)
    if (LoggedPart(part, length) &&
        !Wait(path, fd, data + part.from, part.length, offset + static_cast<std::int64_t>(part.from), false, false, owner))
      return false;
  return true;
}

}  // namespace

std::string ChangedBytesEntry(const char* data, std::size_t length, std::int64_t offset,
                              const std::vector<TChangedBytes>& changed) {
  // Written in place into a buffer of its size: a run of records has hundreds of
  // thousands of parts.
  std::size_t bytes = 0;
  for (const TChangedBytes& part : changed)
    if (LoggedPart(part, length)) bytes += 12 * ((part.length + kLongestRange - 1) / kLongestRange) + part.length;
  std::string entry(bytes, '\0');
  char* out = entry.data();
  for (const TChangedBytes& part : changed) {
    if (!LoggedPart(part, length)) continue;
    const std::int64_t at = offset + static_cast<std::int64_t>(part.from);
    for (std::size_t done = 0; done < part.length; done += kLongestRange) {
      const std::size_t piece = std::min(kLongestRange, part.length - done);
      StoreLE<std::int64_t>(out, at + static_cast<std::int64_t>(done));
      StoreLE<std::uint32_t>(out + 8, static_cast<std::uint32_t>(piece));
      std::memcpy(out + 12, data + part.from + done, piece);
      out += 12 + piece;
    }
  }
  return entry;
}

bool StoreWriteChangedAt(const std::string& path, int fd, std::shared_ptr<const void> owner, const char* data,
                         std::size_t length, std::int64_t offset, const std::vector<TChangedBytes>& changed) {
  return WriteChangedAt(path, fd, std::move(owner), data, length, offset, changed, nullptr);
}

bool StoreWriteChangedAt(const std::string& path, int fd, std::shared_ptr<const void> owner, const char* data,
                         std::size_t length, std::int64_t offset, const std::vector<TChangedBytes>& changed,
                         const std::string& entry) {
  return WriteChangedAt(path, fd, std::move(owner), data, length, offset, changed, &entry);
}

bool StoreWritesBeforeRead(const std::string& path) { return gWaiting.empty() || MakeWaitingWritesTo(path); }

TStoreWriteGroup::TStoreWriteGroup(bool atCommit) : atCommit_(atCommit) {
  ++gGroupDepth;
  if (atCommit_) ++gAtCommitGroups;
}

TStoreWriteGroup::~TStoreWriteGroup() { End(); }

bool TStoreWriteGroup::End() {
  if (ended_) return true;
  ended_ = true;
  if (--gGroupDepth > 0) {
    if (atCommit_) --gAtCommitGroups;
    return true;
  }
  // Step 2 once for the group: no write is made unless its entry is on the disk.
  if (atCommit_) --gAtCommitGroups;
  return MakeWaitingWrites(TFlush::kNormal);
}

namespace {
bool Truncate(const std::string& path, int fd, std::int64_t size) {
  const std::string relative = gJournal.fd >= 0 ? RelativePath(path) : std::string();
  if (relative.empty()) return ::ftruncate(fd, static_cast<off_t>(size)) == 0;
  if (gGroupDepth == 0 && !MakeWaitingWritesTo(path)) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  const std::int64_t old = static_cast<std::int64_t>(st.st_size);
  if (old == size && gGroupDepth == 0) return true;
  StrayWrite(path);
  bool undo = false;
  if (!LogChange(kCutEntry, path, relative, fd, size, nullptr, 0, WaitsForCommit(), undo)) return false;
  if (gGroupDepth > 0) return Wait(path, fd, nullptr, 0, size, true, undo);
  if (undo && !ForceJournal()) return false;
  Boundary();
  return ::ftruncate(fd, static_cast<off_t>(size)) == 0;
}
}  // namespace

bool StoreTruncate(const std::string& path, int fd, std::int64_t size) {
  if (!FileOfFailingCollection(path)) return Truncate(path, fd, size);
  if (WriteRefused(path)) return false;
  return Truncate(path, fd, size) || Failed(path);
}

namespace journal {

bool NamesCollectionFile(const std::string& relative) { return CollectionRelative(relative); }
const std::string& BoundBase() { return gJournal.base; }
bool JournalBound() { return gJournal.fd >= 0; }
int OperationDepth() { return gJournal.depth; }
bool Committing() { return gCommitting; }
bool Replaying() { return gReplaying; }

}  // namespace journal

void InstallStoreWriteProbe(TStoreWriteProbe probe) { gProbe = std::move(probe); }

void InstallStrayWriteHook(TStrayWriteHook hook) { gStrayHook = std::move(hook); }

}  // namespace qv
