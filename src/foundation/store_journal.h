// The undo journal of the open collection's stores: an operation that writes several
// files (an element record, its tree node, the schedule, the workload, the header...) is
// all or nothing, whatever moment the program is killed at.
//
// The protocol, which makes an operation durable when it returns and leaves every store
// consistent with one point between operations whatever moment the power is lost at:
//
//  1. Before a write of an operation changes a file in place, the bytes it overwrites and
//     the file's size are appended to the journal ("info/undo.jnl"); before a file is
//     replaced or removed whole, its old contents are.
//  2. The journal is forced to the disk (fdatasync) before the store write that needs the
//     entry is made, so that no changed store byte can reach the disk before what undoes
//     it. Store writes to ranges already saved in the operation need no new entry and no
//     sync; the writes of a TStoreWriteGroup (records written out of a cache, the end of
//     an operation) have their entries appended first and share one sync.
//  3. When the outermost operation ends, every store file it changed is forced to the disk,
//     and so is every folder in which it renamed, made or removed a file.
//  4. Only then is the journal marked empty (its head zeroed) and forced to the disk: that
//     sync is the operation's commit point. The operation returns after it.
//
// The next open of the collection finds a journal still marked full and undoes its
// changes, newest first (forcing each file and folder it mends), then marks the journal
// empty and forces it: the stores are as they were before the operation. A power loss
// before step 4 leaves the old stores or stores that the journal turns back into them;
// after it, the new ones. An operation costs one journal sync per store write (or group of
// writes) to ranges not saved before, one sync per changed file and folder, and one for
// the commit: a bulk command that runs in steps (one operation each) syncs once a step,
// not once an element.
//
// A file replaced whole by a rename is itself forced to the disk before the rename, so
// that its place never holds a short file; its folder is forced after the rename (at the
// operation's end inside one, at once outside one).
//
// Writes outside an operation are not journaled (each is one write, or a file renamed into
// place); their files are forced to the disk with the next operation's, or at the close.
// Writes to files outside the bound collection are not journaled either.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace qv {

// Binds the journal of the collection whose files lie under `base` (the collection path:
// its folder, and its header file `base` + ".Kno"); the journal file is made when missing.
// `endHook` runs at the end of every outermost operation, before the journal is cleared,
// so that what it writes belongs to the operation. False when the journal cannot be made
// (the collection then runs without one).
bool BindStoreJournal(const std::string& journalPath, const std::string& base, std::function<void()> endHook);
// A file whose contents the collection can make again from the others (a list collected
// from the schedule): it is written without the journal, and the collection makes it
// again after an open that undid an operation. Cleared by the next bind.
void ExcludeFromStoreJournal(const std::string& path);
// Forces the collection's changed files and the empty journal to the disk, then removes
// the journal file and unbinds it.
void UnbindStoreJournal();
// The bound journal's file; "" when none is bound.
const std::string& BoundStoreJournal();

// Undoes the operation that a journal left by a killed program holds. Gives true when the
// journal was empty or absent, or was undone and cleared; false with the reason when it
// could not be undone (it is then left in place, for a later open to try again).
// `undone` tells whether anything was undone.
bool RecoverStoreJournal(const std::string& journalPath, const std::string& base, bool& undone,
                         std::string& failure);

// An operation: every store write while one exists belongs to the outermost. Operations
// nest; the journal is cleared when the outermost ends.
class TStoreOperation {
 public:
  TStoreOperation();
  ~TStoreOperation();
  TStoreOperation(const TStoreOperation&) = delete;
  TStoreOperation& operator=(const TStoreOperation&) = delete;
};

// To be called before a store changes the bytes [offset, offset + length) of the file in
// place (a write, or a cut of the file down to `offset`). `fd` must be open for reading.
// False when the old bytes could not be saved: the caller must not write then.
bool JournalBeforeChange(const std::string& path, int fd, std::int64_t offset, std::int64_t length);
// To be called before the file is replaced whole or removed. False as above.
bool JournalBeforeReplace(const std::string& path);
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
// The number of syncs (fsync, fdatasync) the stores have asked for since the program
// started, for benchmarks.
std::int64_t StoreJournalSyncCount();
// A test's switch: while off, syncs are counted but not made. For tests in which only the
// program is killed, never the power (the system's cache then keeps every write), and for
// building large fixtures. The program never turns it off.
void SetStoreSyncs(bool on);

// Writes the bytes at the offset, journaled; false with errno set on failure. Inside a
// TStoreWriteGroup a write to a file of the bound collection only has its entry appended
// and waits for the outermost group's end; the bytes must stay as they are until the
// group the write was made in ends (an inner group's are copied).
bool StoreWriteAt(const std::string& path, int fd, const void* data, std::size_t length, std::int64_t offset);

// A group of store writes that only write (a cache written out, a file patched in several
// ranges): their entries reach the journal with one sync when the outermost group ends,
// then the writes are made in their order. Nothing may read the files between.
class TStoreWriteGroup {
 public:
  TStoreWriteGroup();
  ~TStoreWriteGroup();
  TStoreWriteGroup(const TStoreWriteGroup&) = delete;
  TStoreWriteGroup& operator=(const TStoreWriteGroup&) = delete;
  // Makes the writes waiting when this is the outermost group; false with errno set
  // when one failed (the others are made all the same, as they would have been).
  bool End();

 private:
  bool ended_ = false;
};
// Cuts the file to the size, journaled; false with errno set on failure.
bool StoreTruncate(const std::string& path, int fd, std::int64_t size);

// Gives up the outermost operation in progress, so that it is undone as a whole: from now
// until the journal is unbound every store write is journaled (inside an operation or
// not), the operation's end does not clear the journal, and the unbind at the close
// keeps it on disk full. The next open of the collection then undoes every change since
// the operation began, the writes of the close included. The caller closes the
// collection (and opens it again) before anything else is done with it.
void AbandonStoreOperation();
// Whether the operation in progress was given up.
bool StoreOperationAbandoned();

// A test's probe, called at every store write boundary (before each journaled write and
// before the journal is cleared) with the running number of boundaries since the
// journal was bound; nullptr removes it.
using TStoreWriteProbe = std::function<void(std::int64_t)>;
void InstallStoreWriteProbe(TStoreWriteProbe probe);

}  // namespace qv
