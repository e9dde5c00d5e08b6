// The syncs of the store's journal and of the collection's files: each is counted, may be
// failed by the tests' switch, and tells its failure; and the journal made anew after a
// sync of it failed.
//
// A sync that fails leaves the pages it was to force in an unknown state: on the disk or
// not, whole or in part, and the system may give them up and report the next sync of the
// file as a success without writing them. So no later sync of that file is trusted while
// the collection stays open (it turns read-only), and where the failed sync was the
// journal's, what the journal holds on the disk past its last forced entry is unknown: a
// commit record there may be found by the next open although the command was told it was
// not completed. The journal is therefore made again as a new file holding only what
// earlier syncs forced (RemakeForcedJournal).
#pragma once

#include <cstdint>
#include <string>

namespace qv::journal {

// Forces the open file's data (fdatasync), or the folder's names (fsync, `folder`), to the
// disk; counted (StoreJournalSyncCount), failed by the tests' switch (FailStoreSyncsFrom,
// while no journal is replayed). False with errno set. Nothing is forced while syncs are
// off (SetStoreSyncs), but the switch still fails them.
bool ForceDescriptor(int fd, bool folder, bool replaying);

// Makes the journal at `path` anew from the first `keep` bytes
// of the open journal `fd` (read back from it): a new file written beside it, forced,
// renamed over it, its folder forced. On success `fd` is the new file's (the old one
// closed). False with errno set when the new journal could not be put in place (the old
// one stays, `fd` with it).
bool RemakeForcedJournal(const std::string& path, int& fd, std::int64_t keep);

}  // namespace qv::journal

namespace qv {
// The first failure of a file forced in the background since the last call: its path and
// the system's reason (0 when none failed). store_background_forces.cpp.
int TakeBackgroundForceFailure(std::string& path);
}  // namespace qv
