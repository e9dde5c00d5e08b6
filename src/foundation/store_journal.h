// The undo journal of the open collection's stores: an operation that writes several
// files (an element record, its tree node, the schedule, the workload, the header...) is
// all or nothing, whatever moment the program is killed at.
//
// Before each write of an operation changes a file in place, the bytes it overwrites and
// the file's size are appended to the journal ("info/undo.jnl"); before a file is replaced
// or removed whole, its old contents are. The journal is written with plain writes before
// the store writes, so a killed process always leaves in the journal every change it made
// to the stores since the operation began. When the outermost operation ends, the journal
// is marked empty. The next open of the collection finds a journal still marked full and
// undoes its changes, newest first: the stores are as they were before the operation.
//
// Nothing here forces the disk: the journal and the stores are in the system's cache as
// soon as they are written, which survives the end of the program but not a power loss.
// At the close of the collection the stores and the journal are forced to the disk.
//
// Writes outside an operation, and writes to files outside the bound collection, are
// done as before and not journaled (each is one write, or a file renamed into place).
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
// Whether a whole-file replacement of the path now belongs to an operation of the bound
// collection: the journal can then put the old file back, and the new one reaches the
// disk with the collection's other files at its close, so it need not be forced there
// on its own.
bool StoreJournalCoversReplacement(const std::string& path);

// Writes the bytes at the offset, journaled; false with errno set on failure.
bool StoreWriteAt(const std::string& path, int fd, const void* data, std::size_t length, std::int64_t offset);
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
