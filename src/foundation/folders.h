// Folders and directory trees: making a folder (asking about an obstructing file or an
// existing folder), making a whole path, telling whether a folder exists, deleting a
// tree with its safety guards, deleting empty folders, and sizing, copying, moving and
// listing trees under the progress box; the program-wide list of folders that tree
// routines skip; copying a saved web page with its picture folder; the question before
// a large file is taken in; installing a font file; the program folders at start.
//
// Paths are Linux paths ('/' separates folders). Deletions are at once (no trash). The
// tree routines never follow a symbolic link out of a tree: a link is deleted or moved
// as the link itself, and a link to a folder is neither sized, copied nor descended into.
// A deletion also stays on the file system where the tree starts. Deleting the root, a
// top-level folder, the home folder, the program folder or a folder holding one of them
// is refused.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

class TProgressBox;

// ---- Program-wide state -------------------------------------------------------------------

// The folders that tree routines skip whole while one operation runs (the quick backup
// fills it with the collection's scratch folders); nullptr when there is no list.
const std::vector<std::string>* ExcludedFolders();
// Starts an empty list (replacing one that was there).
void CreateExcludedFolders();
// Adds a folder to the list; false when there is no list or it holds 255 folders.
bool AddExcludedFolder(const std::string& path);
// Drops the list.
void FreeExcludedFolders();

// Set while the collection repair runs: each folder deletion then announces itself.
bool RepairRunning();
void SetRepairRunning(bool running);

// ---- Folders -----------------------------------------------------------------------------

// Makes one folder. An obstructing file of the same name is deleted only when the user
// agrees. An existing folder is reused, or (with `erase`) emptied by deleting it and
// making it anew; with `ask` the user is asked first and anything but Yes gives false.
// "" and "/" are accepted at once.
bool MakeDirectory(const std::string& path, bool ask, bool erase);
// Makes every missing folder of the path from the top down; false at the first failure.
bool CreateDirectoryPath(const std::string& path);
// True when the path names a folder (or a link to one); true for "" and "/".
bool DirectoryFound(const std::string& path);
// Deletes the folder with everything in it; with `confirm` asks first (and about a
// folder that overlaps the open collection). A link given as the folder is removed as
// a link. False when anything stayed.
bool DeleteDirectoryTree(const std::string& path, bool confirm);
// Removes a folder tree that nothing needs any more on a thread of its own: removing a
// copy of a large collection (the disk told of every block it frees) would otherwise keep
// the user waiting. The tree is first renamed within its folder to a hidden name, so that
// its own name is free at once; where that cannot be done it is removed here. The end of
// the program waits for the removals under way.
void RemoveTreeInBackground(const std::string& path);
// Waits for the removals under way.
void WaitForBackgroundRemovals();
// Deletes, from the bottom up, the folders of the tree that hold no ordinary files (hidden
// files do not count and go with their folder), the top folder included.
void DeleteIfEmpty(const std::string& path);

// ---- Trees -------------------------------------------------------------------------------

// Total bytes of the files of the tree, hidden ones included; 0 for an excluded folder.
std::uint64_t DirectoryTreeSize(const std::string& path);
// Copies the tree under a progress box ("Copying <size> to <target>"); with `clearFirst`
// the target tree is deleted first. A failed copy deletes the target tree when the copy
// made it. Refuses a target inside the source or the other way round.
bool CopyDirectoryTree(const std::string& source, const std::string& target, bool clearFirst);
// The recursive step of the copy: files (the box shows each and is polled for cancelling),
// then subfolders. `count` gathers the bytes copied.
bool CopyTreeContents(const std::string& source, const std::string& target, std::int64_t& count,
                      TProgressBox& box);
// Moves the tree under a progress box ("Moving <n> kB to <target>"), replacing an existing
// target tree, and removes the emptied source folder. Refuses overlapping folders.
bool MoveDirectoryTree(const std::string& source, const std::string& target);
// The recursive step of the move.
bool MoveTreeContents(const std::string& source, const std::string& target, std::int64_t& count,
                      TProgressBox& box);

// A file found by CollectTreeFiles.
struct TTreeFile {
  std::string path;
  std::uint64_t size = 0;
};
// Adds every file matching the name mask of `maskPath` (folder + "/" + mask) in the
// folder and all its subfolders to the list; returns the sum of their sizes.
std::int64_t CollectTreeFiles(const std::string& maskPath, std::vector<TTreeFile>& list);

// Whether the folder is on the list of excluded folders (letter case ignored).
bool IsExcludedPath(const std::string& path);
// Whether one folder lies inside the other or both are the same (letter case ignored);
// false when either is a root.
bool PathsOverlap(const std::string& a, const std::string& b);
// Whether `a` is an ancestor of `b` (letter case ignored); `whenEqual` for the same folder.
bool IsSameOrAncestorPath(const std::string& a, const std::string& b, bool whenEqual);

// ---- Files that come with folders ------------------------------------------------------------

// Copies a saved web page with its picture folder (<page>_files), renaming the folder's
// references in the page when the folder's name changes. The result is that of the
// page's copy.
bool CopyHtmlFile(const std::string& source, const std::string& target);
// Asks before a file (or a web page's picture folder) larger than `limit` bytes is taken
// in; true when the caller must not go on.
bool RefuseLargeFile(const std::string& path, std::int64_t limit);
// Installs the font file for the user: copies it into the user's fonts folder
// ($XDG_DATA_HOME/fonts), where the desktop's font configuration finds it.
void InstallFont(const std::string& fontFile);

// ---- Start-up ------------------------------------------------------------------------------------

// Makes the program folder and its bin folder when they are missing.
void InitProgramFolders();

}  // namespace qv
