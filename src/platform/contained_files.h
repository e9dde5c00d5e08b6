// Files of a collection stay inside it: a collection folder may hold symlinks or a
// crafted journal, and none of them may make the program read, write or delete a file
// outside the collection's folder (or the program folder).
//
// A path beneath a contained folder is opened relative to that folder with openat2 and
// RESOLVE_BENEATH: a symlink that stays inside the folder is followed, one that leads
// out (an absolute target, or ".." past the folder) fails with EXDEV. Where the system
// has no openat2, every component is opened in turn without following any symlink.
// The contained folder itself is reached as the user named it.
#pragma once

#include <sys/types.h>

#include <string>

namespace qv {

// The folders whose files are contained: each open collection's folder is added while it
// is open (a folder added twice needs two removals).
void AddContainedFolder(const std::string& folder);
void RemoveContainedFolder(const std::string& folder);

// Opens `path` (a path beneath `folder`) like open(2), resolved beneath the folder: -1
// with errno EXDEV (or ELOOP) when it leads out, EXDEV also for a path not beneath it.
int OpenBeneath(const std::string& folder, const std::string& path, int flags, mode_t mode = 0666);
// Whether the path, existing or not, stays beneath the folder: each folder on its way
// that exists lies inside, and its last component is not a symlink leading out (nor one
// that leads nowhere). False for a path not beneath the folder.
bool ResolvesBeneath(const std::string& folder, const std::string& path);

// The contained folder that holds the path by its name ("" when none).
std::string ContainingFolder(const std::string& path);
// Opens a file of a collection: beneath its contained folder when it has one
// (OpenBeneath), else as open(2) does.
int OpenCollectionFile(const std::string& path, int flags, mode_t mode = 0666);
// What OpenCollectionFile tells of an open for writing: `allowed` may refuse one that would
// make a missing file or cut one (false, errno set), and `failed` hears of every one the system
// refused, with its reason. Either may be nullptr.
struct TWriteOpenHooks {
  bool (*allowed)(const std::string& path) = nullptr;
  void (*failed)(const std::string& path, int error) = nullptr;
};
void InstallWriteOpenHooks(const TWriteOpenHooks& hooks);
// The tests' switch: every open of a file for writing fails with `error` (0: none), as when
// the collection's files were made read-only while it is open.
void FailWriteOpens(int error);
// ResolvesBeneath its contained folder; true for a path outside every contained folder.
bool CollectionPathContained(const std::string& path);

}  // namespace qv
