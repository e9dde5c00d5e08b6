// What the store's journal and its handling of failed writes (store_journal_failures.cpp)
// know of each other: the first failure and the refusals that follow it, and the bound
// journal's state that decides whose failure a write's is.
#pragma once

#include <string>

#include "foundation/store_journal.h"

namespace qv::journal {

// ---- Kept with the failures (store_journal_failures.cpp) ----
// The first failure of a write to the collection's files (see NoteStoreWriteFailure).
TStoreWriteFailure& Failure();
// A write to the collection's files is refused (errno set) once one failed, or when the
// test's switch fails it; `path` is the file's ("" for the journal's own).
bool WriteRefused(const std::string& path);
// Whether the path names a file holding a store of the bound collection, or of the one
// whose write failed.
bool FileOfFailingCollection(const std::string& path);
// The hook hears of the failure, once.
void TellWriteFailure();
// Tells the command under way, a later one whose write was refused, of the failure: once.
void TellRefusal();
// A sync of a file or folder of the bound collection that failed: whatever the reason,
// what it was to force may not be on the disk.
void NoteSyncFailure(const std::string& path, int error);

// ---- Kept with the journal (store_journal.cpp) ----
// Whether a path relative to the collection path names one of its files.
bool NamesCollectionFile(const std::string& relative);
const std::string& BoundBase();
bool JournalBound();
int OperationDepth();
// An operation's end, before its commit record is written.
bool Committing();
// A journal is being replayed: its writes are made whatever failed before.
bool Replaying();

}  // namespace qv::journal
