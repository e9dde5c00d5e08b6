// The journal of the open collection's stores: an operation that writes several files (an
// element record, its tree node, the schedule, the workload, the header...) is all or
// nothing, whatever moment the program is killed or the power lost at, and it has reached
// the disk when it returns.
//
// The journal ("info/undo.jnl") is a log of the changes made since its last checkpoint.
// Each entry names a file and holds the change's new bytes (or the size a cut leaves) and
// the file's size before it, and, where an undo needs them, the bytes it overwrites; a
// commit record closes each operation. Every entry carries a checksum: a torn tail is
// recognised and left out, and so are the zeros of the room the file keeps past its
// entries and the entries of a run before the last checkpoint. The protocol:
//
//  1. A store write or cut appends its entry to the journal.
//  2. Inside an operation, an entry holding old bytes reaches the disk (fdatasync of the
//     journal) before the change is made, so that an operation cut short can be undone.
//     Old bytes are needed only where a replay (below) would not otherwise put the file
//     back: at the file's first change since the checkpoint (its entry also gives the
//     file's size), in bytes that no committed entry since the checkpoint wrote and that
//     lie within the size the committed operations left, and at a cut. An append, or a
//     rewrite of a record written by an operation before, needs no sync. The writes of a
//     TStoreWriteGroup wait in memory and have their entries forced with one sync: inside
//     an operation only when one of them holds old bytes (the commit's sync forces the
//     others), outside one always.
//  3. The writes made at an operation's end (records written out of a cache, the
//     schedule, the header) wait for its commit and need no old bytes; so do those of a
//     TStoreWriteGroup made to wait for the commit (files that nothing reads but through
//     memory until then: the queues' patches, the optimization record). One of them that
//     must be made earlier (the same file changed at once, or replaced) has its old bytes
//     logged first.
//  4. At the outermost operation's end, the folders in which it renamed or removed files
//     are forced (a file replaced whole is forced before its rename, and its old contents
//     are in the journal, forced before the rename too); then the commit record is
//     appended and the journal forced: that sync is the operation's commit point. The
//     waiting writes are made after it and the operation returns. The store files are
//     not forced: the journal holds their new bytes.
//  5. A checkpoint forces every store file written since the last one, and the folders,
//     then empties the journal (its head zeroed, and forced). It is made at the commit
//     after one that left the journal larger than a bound (that one hands the files to
//     a thread that forces them meanwhile), at the close, and before a file is replaced
//     or removed outside an operation (such a change is not logged).
//
//  6. A sync that fails (of the journal, a store file, a folder, a file forced in the
//     background or at the close) leaves what it was to force unknown, and no later sync of
//     that file is trusted: the failure is noted as a failed write (see below: the
//     operation under way is given up, the collection turns read-only, the failure is said
//     once). When the journal's sync failed, the journal is made anew before the command
//     returns: the bytes its earlier syncs forced are written to a new file beside it
//     ("undo.jnl.forced"), forced, renamed over it, and its folder forced. A commit record
//     whose sync failed is then in no journal the next open can find: that operation is
//     undone, and every one acknowledged before it replayed. Where even that fails, the
//     failure says that the command may be found stored.
//
// The next open of a collection whose journal is not empty replays it: the entries after
// the last commit record are undone, newest first, from their old bytes; the writes and
// cuts of the committed entries are made again in their order (those to a file that a
// committed operation then replaced or removed are in the replacement already and are
// skipped); each file is cut to the size its committed entries leave it at. The files
// are forced, then the journal emptied; a power loss during the replay leaves the journal,
// and the next open replays it again to the same result. A power loss before the commit's
// sync leaves the stores as before the operation, after it as after the operation. An
// operation that changes only bytes written before since the checkpoint, appends, and
// writes that wait for its commit costs one sync (a grade does); each group or write that
// needs old bytes costs one more, and so does each folder whose names it changed. A bulk command that runs in steps
// (one operation each) syncs a few times a step, not once an element.
//
// Every user command that writes runs in one operation; a write outside any operation is
// the caller's fault (see InstallStrayWriteHook). Such a write is logged with its new bytes
// only, marked as made outside: a replay makes it again as though committed, wherever it
// stands, so that no file is cut back under another that points into it; a later commit
// makes it durable with it, and a power loss before that may keep it or not. Writes to
// files outside the bound collection, or excluded from the journal, are not logged; nor
// are those to the collection's disposable folders ("temp", "html", "reports",
// "subsets"), which hold no store.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qv {

// Binds the journal of the collection whose files lie under `base` (the collection path:
// its folder, and its header file `base` + ".Kno"); the journal file is made when missing.
// `endHook` runs at the end of every outermost operation, before its commit record, so
// that what it writes belongs to the operation (its writes wait for the commit's sync,
// as a TStoreWriteGroup's do: it must not read the files it writes). False when the journal cannot be made
// (the collection then runs without one).
bool BindStoreJournal(const std::string& journalPath, const std::string& base, std::function<void()> endHook);
// A file whose contents the collection can make again from the others (a list collected
// from the schedule): it is written without the journal, and the collection makes it
// again after an open that found the journal (a use that did not end with a close); the
// close forces it, and its folder, before it removes the journal. Cleared by the next bind.
void ExcludeFromStoreJournal(const std::string& path);
// Makes a checkpoint (the collection's written files forced, the journal emptied), then
// removes the journal file and unbinds it.
void UnbindStoreJournal();
// The bound journal's file; "" when none is bound.
const std::string& BoundStoreJournal();
// How many bytes of the bound journal's file its entries take, from its start (the file
// is longer: room is kept ahead of them); 0 when it is empty or none is bound.
std::int64_t StoreJournalLength();
// The folders of the bound collection in which names changed since the last commit (files
// made) reach the disk now, not with the next commit: the open forces those of the files
// it made, so that the user's first command waits for its own sync alone. False when one
// could not be forced (the failure noted as a failed write); the folders not forced stay
// for the next commit.
bool ForceStoreFolders();

// Replays the journal that a program killed (or a power loss) left: the committed
// operations are made again, the one cut short undone. Gives true when the journal was
// empty or absent, or was replayed and cleared; false with the reason when it could not
// be (it is then left in place, for a later open to try again). `undone` tells whether
// the journal held anything.
bool RecoverStoreJournal(const std::string& journalPath, const std::string& base, bool& undone,
                         std::string& failure);

// An operation: every store write while one exists belongs to the outermost. Operations
// nest; the outermost's end commits them.
class TStoreOperation {
 public:
  TStoreOperation();
  ~TStoreOperation();
  TStoreOperation(const TStoreOperation&) = delete;
  TStoreOperation& operator=(const TStoreOperation&) = delete;
};

// A number of the outermost operation under way, new for each (bound journal or not);
// 0 when none is.
std::uint64_t StoreOperationSerial();

// To be called before the file is replaced whole or removed; false when its old contents
// could not be saved (the caller must not replace it then).
bool JournalBeforeReplace(const std::string& path);
// Whether a write to the file now goes through the journal, so that a kill or a power loss
// at any moment leaves it as the operation found it or as the operation left it: an
// operation is under way and the file belongs to the bound collection.
bool StoreWritesJournaled(const std::string& path);
// Whether the file is one that the collection collects again after an interrupted use
// (see ExcludeFromStoreJournal): its replacements need not reach the disk.
bool StoreJournalRebuilds(const std::string& path);
// To be called after a file was renamed into place at the path, or removed: its folder is
// forced to the disk, at the end of the operation for a file of the bound collection
// inside one, at once otherwise. With `now` false a folder outside the bound collection is
// left to the system. False when the folder could not be forced.
bool SyncFolderAfterRename(const std::string& path, bool now = true);
// Forces the open file's data to the disk (fdatasync), counted; false with errno set.
bool SyncStoreData(int fd);
// Forces the file's data to the disk on a thread of its own and closes the descriptor
// (a duplicate, given up to it), without waiting: for a file the collection collects again
// (see ExcludeFromStoreJournal), which no commit needs on the disk. The file system puts
// a file's new data on the disk before the journal's next sync can end, so a large file
// left to the system makes the user's next commit wait for it; forced meanwhile, it does
// not. Not counted among the syncs; nothing is forced while syncs are off.
// A failure is kept: the next checkpoint (or the close) notes it as a failed write of the
// file at `path`, and keeps the journal.
void ForceInBackground(int fd, const std::string& path);
// Waits until the files handed to ForceInBackground are forced.
void WaitForBackgroundForces();
// The files handed to ForceInBackground and not forced yet.
std::int64_t BackgroundForcesPending();
// A test's probe, called on the forcing thread before each file it forces (to make the
// disk slow); nullptr removes it.
void InstallBackgroundForceProbe(std::function<void()> probe);
// A test's switch: every file forced in the background fails with the error (0: none).
void FailBackgroundForces(int error);
// The number of syncs (fsync, fdatasync) the stores have asked for since the program
// started, for benchmarks.
std::int64_t StoreJournalSyncCount();
// A test's switch: while off, syncs are counted but not made. For tests in which only the
// program is killed, never the power (the system's cache then keeps every write), and for
// building large fixtures. The program never turns it off.
void SetStoreSyncs(bool on);
// A test's switch: the size past which the journal is emptied by a checkpoint after a
// commit; 0 restores the program's.
void SetStoreJournalCheckpointSize(std::int64_t bytes);

// Writes the bytes at the offset, journaled; false with errno set on failure. Inside a
// TStoreWriteGroup (or an operation's end) a write to a file of the bound collection only
// has its entry appended and waits for the outermost group's end; the bytes must stay as
// they are until the group the write was made in ends (an inner group's are copied). The
// descriptor may be closed at once.
bool StoreWriteAt(const std::string& path, int fd, const void* data, std::size_t length, std::int64_t offset);

// The part of a write whose bytes differ from the file: `length` bytes from `from` on,
// counted from the start of the write.
struct TChangedBytes {
  std::size_t from = 0;
  std::size_t length = 0;
};
// Writes the bytes at the offset as StoreWriteAt does, for a range in which only the parts
// `changed` (in increasing order, apart) differ from the file, the rest holding what the
// file holds (a run of records read whole, some of them changed). Inside a group waiting
// for the commit only the changed parts go into the journal (the write is made after the
// commit record, so nothing else needs logging); elsewhere the whole range is logged as
// StoreWriteAt logs it. `owner` keeps the bytes until the write is made, which may be
// after the group ends.
bool StoreWriteChangedAt(const std::string& path, int fd, std::shared_ptr<const void> owner, const char* data,
                         std::size_t length, std::int64_t offset, const std::vector<TChangedBytes>& changed);
// What the journal takes of such a write: the changed parts' places and bytes. Made on any
// thread (it reads only the bytes given), ahead of the write, for the runs of records a
// batch writes, whose parts are many.
std::string ChangedBytesEntry(const char* data, std::size_t length, std::int64_t offset,
                              const std::vector<TChangedBytes>& changed);
// StoreWriteChangedAt with what the journal takes made ahead by ChangedBytesEntry (of the
// same bytes and parts).
bool StoreWriteChangedAt(const std::string& path, int fd, std::shared_ptr<const void> owner, const char* data,
                         std::size_t length, std::int64_t offset, const std::vector<TChangedBytes>& changed,
                         const std::string& entry);
// To be called before the file is read (or its size taken) inside an operation: writes to
// it that wait for the operation's commit are made now (their old bytes logged first), so
// that the read finds them. False with errno set when one failed.
bool StoreWritesBeforeRead(const std::string& path);

// A group of store writes that only write (a cache written out, a file patched in several
// ranges): their entries reach the journal with one sync when the outermost group ends
// (inside an operation, none when no entry holds old bytes), then the writes are made in
// their order. Nothing may read the files between. With
// `atCommit`, inside an operation, the writes wait for the operation's commit instead and
// need no old bytes in the journal (no sync of their own): for files that nothing reads
// until then but through memory (a change made at once to one of them, or its
// replacement, makes them first, their old bytes logged).
class TStoreWriteGroup {
 public:
  explicit TStoreWriteGroup(bool atCommit = false);
  ~TStoreWriteGroup();
  TStoreWriteGroup(const TStoreWriteGroup&) = delete;
  TStoreWriteGroup& operator=(const TStoreWriteGroup&) = delete;
  // Makes the writes waiting when this is the outermost group; false with errno set
  // when one failed (the others are made all the same, as they would have been).
  bool End();

 private:
  bool ended_ = false;
  bool atCommit_ = false;
};
// Cuts (or grows) the file to the size, journaled, waiting inside a group as a write does;
// false with errno set on failure.
bool StoreTruncate(const std::string& path, int fd, std::int64_t size);

// Gives up the outermost operation in progress, so that it is undone as a whole: from now
// until the journal is unbound every store write is journaled with its old bytes (inside
// an operation or not), no commit record is written, and the unbind at the close keeps
// the journal on disk. The next open of the collection then undoes every change since
// the operation began, the writes of the close included. The caller closes the
// collection (and opens it again) before anything else is done with it.
void AbandonStoreOperation();
// Whether the operation in progress was given up.
bool StoreOperationAbandoned();

// A test's probe, called at every store write boundary (before each journaled write, before
// a commit record and before the journal is emptied) with the running number of boundaries since the
// journal was bound; nullptr removes it.
using TStoreWriteProbe = std::function<void(std::int64_t)>;
void InstallStoreWriteProbe(TStoreWriteProbe probe);

// A write, cut, replacement or removal of a file of the bound collection while no
// operation exists (and none was given up) is told to the hook with the file's path; the
// test programs install one that fails the test. Without a hook each kind of file so
// written (its path with the numbers left out) is told once on the error output, and the
// first of the run is reported as a bug. nullptr removes the hook.
using TStrayWriteHook = std::function<void(const std::string& path)>;
void InstallStrayWriteHook(TStrayWriteHook hook);

}  // namespace qv

namespace qv {

// ---- Writes that fail -----------------------------------------------------------------------
//
// A write to a file of the bound collection that fails (no room left on the disk, an error
// of the device, a file or folder that may not be written) gives the command up: the
// operation under way is undone as a whole at the next open (see AbandonStoreOperation),
// and from then on no write to the collection's files is attempted: each is refused with
// the first failure's reason, until ClearStoreWriteFailure. The hook hears of the failure
// once, at the end of the outermost operation (at once when none is under way); until the
// collection says it (StoreWriteFailureSaid), the reports of the failures that follow from
// it, and what the command would report as done, show nothing.

// The first failure: the file and the system's reason; `error` 0 when no write failed.
struct TStoreWriteFailure {
  std::string base;  // the collection whose write failed
  std::string path;
  int error = 0;
  bool said = false;
  // It came before the command's commit: what the command changed is undone at the next
  // open. After the commit the command is stored, and the next open finishes it.
  bool commandUndone = false;
  // The sync of the command's commit record failed and the journal could not be made
  // anew without it (store_journal_syncs.h): the next open may find the command stored.
  bool commitUnknown = false;
  // A later command whose write was refused has told the user of it.
  bool told = false;
  // The user's command under way when the write failed (BeginStoreCommand).
  std::uint64_t command = 0;
};
const TStoreWriteFailure& StoreWriteFailure();
// Notes a failed write (errno's reason) to the file; nothing for a file of no collection,
// nor after the first failure.
void NoteStoreWriteFailure(const std::string& path, int error);
// Whether a write to the file may be attempted: false with errno set once a write to the
// collection's files failed (and when the test's switch below fails it). Every call for a
// file of the collection counts as one write.
bool StoreWriteAllowed(const std::string& path);
void InstallStoreWriteFailureHook(std::function<void()> hook);
// The collection has said the failure to the user: reports show again.
void StoreWriteFailureSaid();
// The hook that tells the failure to a later command whose write was refused (one that
// began after the failing command, whether or not the collection was opened again since):
// called once for that command, at its first report or at the end of an operation,
// whichever comes first; reports show while it runs.
void InstallStoreWriteRefusalHook(std::function<void()> hook);
// A user's command begins: the program calls it when the user presses a key or a mouse
// button while it waits for nothing else (no operation open, no box asking). What runs
// until the next one (the program's own work after the command, such as the open that
// follows a failed write) belongs to that command.
void BeginStoreCommand();
// Whether reports are held back: a write failed and the collection has not said it yet,
// or a later command whose write was refused has had its one message.
bool StoreWriteFailureSilencesReports();
// Writes to the collection's files may be made again (a collection opened anew).
void ClearStoreWriteFailure();

// A test's switch: from the `from`-th write to a file of the collection on (counted from
// this call), every write fails with the error, as the system's would; 0 turns it off.
// The files of its disposable folders count too (a failed write of one is said as any
// other), though they are not refused after a failure: they hold no store.
void FailStoreWritesFrom(std::int64_t from, int error);
// A test's switch: from the first write to the file at `path` on (counted from this call),
// every write fails with the error, as on a disk that filled up there; FailStoreWritesFrom
// turns it off.
void FailStoreWritesAt(const std::string& path, int error);
// The writes to the collection's files counted since the switch was last set.
std::int64_t StoreWritesCounted();
// A test's switch: the `from`-th sync of the stores (counted from this call, a replay's
// left out) fails with the error, and so does every later one unless `once` (then they
// succeed, as a system's may once it gave up the pages that failed); 0 turns it off. A
// failed sync forces nothing (the system's cache keeps what it was to force, as it may
// after a real failure), whether or not syncs are on (SetStoreSyncs).
void FailStoreSyncsFrom(std::int64_t from, int error, bool once = false);
// The syncs counted since that switch was last set.
std::int64_t StoreSyncsCounted();

}  // namespace qv
