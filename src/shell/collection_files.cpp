// The File menu's operations on whole collections.
#include "shell/collection_files.h"

#include <unistd.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "collection/collection_days.h"
#include "collection/collection_options.h"
#include "collection/database.h"
#include "collection/filespace.h"
#include "collection/format_upgrade.h"
#include "element_window/element_window.h"
#include "exchange/element_clipboard.h"
#include "exchange/element_transfer.h"
#include "foundation/dates.h"
#include "foundation/file_choosing.h"
#include "foundation/file_ops.h"
#include "foundation/folders.h"
#include "foundation/message_boxes.h"
#include "foundation/pickers.h"
#include "foundation/progress_box.h"
#include "foundation/queue.h"
#include "foundation/report_file.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "foundation/system_info.h"
#include "foundation/version.h"
#include "platform/ini_file.h"
#include "shell/collection_password.h"
#include "shell/known_collections.h"
#include "shell/program_shell.h"
#include "shell/recent_list.h"
#include "shell/window_layouts.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

bool EndsWithKno(const std::string& path) {
  // The length test comes first because size() - 4 would wrap round for a shorter path. The
  // comparison ignores case, so "Math.kno" and "Math.KNO" both count.
  return path.size() >= 4 && UpperCase(path.substr(path.size() - 4)) == ".KNO";
}

// The folder of the path with the bare name: the header path without its extension.
std::string BaseOfPath(const std::string& path) { return JoinPath(ParentDirectory(path), FileNameWithoutExtension(path)); }

// A collection header lies in the tree (at any depth).
bool TreeHoldsCollection(const std::string& folder) {
  std::error_code ec;
  // A target folder that does not exist yet holds nothing, which is the usual case for a new
  // collection.
  if (!fs::is_directory(folder, ec)) return false;
  for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // Only regular files count, so a folder that happens to be named "Old.kno" does not make the
    // tree a collection's.
    if (it->is_regular_file(ec) && EndsWithKno(it->path().string())) return true;
  }
  return false;
}

// Paths compared as the file system has them: absolute, "." and ".." resolved.
std::string Normal(const std::string& path) {
  std::error_code ec;
  // The weak form accepts a path whose last parts do not exist yet, as a new target's do not, and
  // resolves links in the part that exists.
  fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
  std::string s = p.string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// The copy exclusion list for the time of one copy.
class TExclusions {
 public:
  // The folder names must begin with a slash because they are appended to the base as they are:
  // "/k/Math" and "/temp" give "/k/Math/temp".
  TExclusions(const std::string& base, std::initializer_list<const char*> folders) {
    CreateExcludedFolders();
    for (const char* f : folders) AddExcludedFolder(base + f);
  }
  // The list is shared by the file operations, so it is freed on each way out of the scope.
  // Otherwise the next copy would leave out the same folders.
  ~TExclusions() { FreeExcludedFolders(); }
};

// The one-time password skip around a reopen of a collection this code closed itself.
class TPasswordSkip {
 public:
  TPasswordSkip() { SkipPasswordOnce(true); }
  // Withdrawn even if the reopen did not use it, so that a collection opened later still asks for
  // its password.
  ~TPasswordSkip() { SkipPasswordOnce(false); }
};

// The layout a collection created by a transfer makes its default at its first open,
// held while the transfer runs. What is not taken by then is dropped: it belongs to that
// destination, not to a collection opened later.
class TPendingLayout {
 public:
  explicit TPendingLayout(const std::string& name) { PendingDefaultLayout() = name; }
  ~TPendingLayout() { PendingDefaultLayout().clear(); }
};

}  // namespace

// Accepts a header path or a base path and gives the base: "/k/Math.kno" and "/k/Math" both become
// "/k/Math".
std::string CollectionBaseOf(const std::string& path) { return EndsWithKno(path) ? BaseOfPath(path) : path; }

// Gives the message for the first rule the target breaks, or an empty text when the target may be
// used. The callers here ask before they close the open collection, so a refusal leaves it open.
std::string CollectionTargetRefusal(const std::string& oldBasePath, const std::string& newBasePath) {
  const std::string oldBase = Normal(CollectionBaseOf(oldBasePath));
  const std::string newBase = Normal(CollectionBaseOf(newBasePath));
  // The argument itself is tested for emptiness, because a new collection has no source to keep
  // clear of. The overlap is judged on normalised paths, so "/k/Math/../Math/x" is still found to
  // lie inside "/k/Math".
  if (!oldBasePath.empty() && PathsOverlap(oldBase, newBase))
    return "A collection cannot be put inside its own folder" + std::string("\r\n") + "Collection: " + oldBase +
           "\r\n" + "Target: " + newBase;
  // Inside another collection's folder: a folder above the target has a header beside it.
  for (std::string up = ParentDirectory(newBase); !up.empty() && !IsRootPath(up); up = ParentDirectory(up)) {
    // For the target "/k/Math/sub/New" the loop tests "/k/Math/sub" and then "/k/Math". A header
    // belonging to the latter refuses the target.
    if (CollectionHeaderExists(up))
      return "The target lies inside the folder of another collection" + std::string("\r\n") + "Collection: " + up +
             "\r\n" + "Target: " + newBase;
    // Stops the climb when a folder is its own parent, which would otherwise keep the loop running
    // without end.
    if (ParentDirectory(up) == up) break;
  }
  // The target's folder is cleared first: it must not hold other collections.
  if (TreeHoldsCollection(newBase))
    return "The target folder holds other collections" + std::string("\r\n") + "Folder: " + newBase;
  // Only where a file can be written.
  std::error_code ec;
  const std::string parent = ParentDirectory(newBase);
  bool writable = false;
  if (fs::is_directory(parent, ec)) {
    // Two tests must agree: the permission bits allow writing, and a file can be created there.
    writable = access(parent.c_str(), W_OK) == 0 && IsFileCreatable(JoinPath(parent, ".qv-write-test"));
  } else {
    // A missing folder can be made only under a writable existing one, never under a file.
    std::string up = parent;
    while (!up.empty() && !fs::exists(up, ec)) up = ParentDirectory(up);
    // For "/k/a/b" with only "/k" existing, the climb ends at "/k", and that folder must be
    // writable. If it ends at a file, nothing can be made below it and the target is refused.
    writable = !up.empty() && fs::is_directory(up, ec) && access(up.c_str(), W_OK) == 0;
  }
  if (!writable) return "Cannot write to " + parent;
  return "";
}

// Without windows from the caller, the object's own defaultWindows_ takes their place, so the
// methods use windows_ without testing it for null.
TCollectionFiles::TCollectionFiles(TProgramShell& shell, TCollectionFileWindows* windows)
    : shell_(shell), windows_(windows ? windows : &defaultWindows_) {}

void TCollectionFiles::ShowRootBeforeSwitch() {
  // The element window keeps its element number across a change of collection: it shows
  // the root, which every collection has, before another collection opens.
  if (shell_.Database().CollectionOpen()) windows_->ShowElement(1);
}

// ---- Choosing a new path ----------------------------------------------------------------------

std::string TCollectionFiles::ChooseNewCollectionPath(const std::string& defaultName, bool allowCurrent) {
  // An empty result means there is nothing to do: the choice was cancelled, refused or not
  // confirmed, or an exception was reported. Callers test for it before they touch a file.
  try {
    TDatabase& db = shell_.Database();
    const std::string folder = db.CollectionOpen() ? ParentDirectory(db.CollectionPath()) : std::string();
    std::string path = ChooseCollectionFile(folder, defaultName, false);
    if (path.empty()) return "";
    // A name without a leading slash is taken relative to the folder that holds the open
    // collection.
    if (path.front() != '/') path = JoinPath(folder, path);
    // New and Rename allow the current path and deal with it themselves, Rename by answering "No
    // change". A copy may not use it, since source and target would be the same files.
    if (!allowCurrent && db.CollectionOpen() && SameCollectionPath(path, db.KnoPath())) {
      ReportWarning("Cannot use current collection\r\n" + path);
      return "";
    }
    if (FileFound(path) || CollectionHeaderExists(path)) {
      if (!ConfirmOverwrite(path)) return "";
      // The second question defaults to No, and an answer other than Yes gives up the choice.
      // NewCollection relies on this and deletes the old files without asking again.
      if (AskYesNoCancelDefaultNo("Sure?") != idYes) return "";
    }
    return path;
  } catch (const std::exception& e) {
    ReportException("Error determining new collection path", &e);
  }
  return "";
}

// ---- New ------------------------------------------------------------------------------------

void TCollectionFiles::NewCollection() {
  const std::string path = ChooseNewCollectionPath("Noname", true);
  if (path.empty()) return;
  // The new collection may not destroy or nest other collections.
  const std::string refusal = CollectionTargetRefusal(std::string(), path);
  // Tested while the old collection is still open, so a refusal costs nothing. From the close
  // onwards the target is cleared.
  if (!refusal.empty()) {
    ReportWarning(refusal);
    return;
  }
  ShowRootBeforeSwitch();
  shell_.CloseCurrentCollection();
  // Clears what stands at the path, both folder and header, so that the creation starts from
  // nothing. The user has already agreed in ChooseNewCollectionPath, hence no further question.
  DeleteCollection(path, false);
  CreateCollectionAt(path);
}

bool TCollectionFiles::CreateCollectionAt(const std::string& path) {
  try {
    TDatabase& db = shell_.Database();
    // True from this method tells that the files were created. The collection is then opened
    // through the shell, like one chosen by the user.
    if (db.CreateCollection(path)) {
      std::string opened = path;
      shell_.SwitchCollection(opened, false);
      // Element 1 is the root, and its title is set to the collection's name. This needs the
      // collection open, since the title is stored in it.
      if (db.CollectionOpen()) db.SetTitleText(1, Utf8ToWide(db.CollectionName()));
      windows_->ShowElement(1);
      return true;
    }
    // The caller has closed the previous collection by now, so a failed creation goes back to the
    // most recent one and does not leave the program without a collection.
    shell_.OpenMostRecentCollection();
  } catch (const std::exception&) {
    ReportError("Cannot create new collection: " + path);
  }
  return false;
}

// ---- Delete ---------------------------------------------------------------------------------

bool TCollectionFiles::DeleteCollection(const std::string& path, bool confirm) {
  // Works from the base, so the folder "/k/Math" and its header "/k/Math.Kno" go together. The
  // answer is true even when neither of them existed.
  const std::string base = BaseOfPath(path);
  if (confirm) {
    if (AskYesNoCancelDefaultNo("Delete collection?\r\n" + path) != idYes) return false;
    if (AskYesNoCancelDefaultNo("Are you sure you want to delete this folder:\r\n" + base) != idYes) return false;
  }
  TWaitCursor wait;
  TDatabase& db = shell_.Database();
  // An open collection is closed first so that its files are not in use when they are deleted. A
  // second test below makes sure that the close took effect.
  if (db.CollectionOpen() && SameCollectionPath(path, db.KnoPath())) shell_.CloseCurrentCollection();
  // A collection still open (another path to it could not close it) is never deleted.
  if (db.CollectionOpen() && SameCollectionPath(path, db.KnoPath())) return false;
  std::error_code ec;
  if (fs::is_directory(base, ec)) DeleteDirectoryTree(base, false);
  // The file system may tell upper from lower case, so each of the three spellings is looked for
  // by itself.
  for (const char* ext : {".Kno", ".kno", ".KNO"})
    if (FileFound(base + ext)) RemoveFile(base + ext);
  return true;
}

void TCollectionFiles::DeleteOpenCollection() {
  TDatabase& db = shell_.Database();
  if (!db.CollectionOpen()) return;
  // Edits are stored and the root is shown while the collection is open, since DeleteCollection
  // closes it. If the user then answers No, the edits are already saved.
  windows_->StoreDisplayedElement();
  ShowRootBeforeSwitch();
  const std::string path = db.CollectionPath() + ".kno";
  // The base path with ".kno" serves when the header is not found under its recorded name.
  // DeleteCollection derives the same folder from either.
  if (!DeleteCollection(FileFound(db.KnoPath()) ? db.KnoPath() : path, true)) return;
  if (!db.CollectionOpen()) {
    // The deleted collection heads the recent list. It must leave before the most recent one is
    // opened, or the program would try the deleted one again.
    DropFirstPickListEntry();
    shell_.OpenMostRecentCollection();
  }
}

// ---- Rename and move --------------------------------------------------------------------------

void TCollectionFiles::RenameCollection() {
  TDatabase& db = shell_.Database();
  if (!db.CollectionOpen()) return;
  const std::string path = ChooseNewCollectionPath(db.CollectionName(), true);
  if (path.empty()) return;
  // One file system stands for one drive: a rename never crosses them.
  std::error_code ec;
  const std::string oldBase = db.CollectionPath();
  const std::string newBase = BaseOfPath(path);
  if (!DriveUsable(ParentDirectory(newBase))) {
    ReportError("Cannot find drive: " + ParentDirectory(newBase));
    return;
  }
  // Compared before the refusal test, because the same path overlaps itself and would be refused
  // with a misleading message about nesting.
  if (SameCollectionPath(path, db.KnoPath())) {
    ReportWarning("No change");
    return;
  }
  const std::string refusal = CollectionTargetRefusal(oldBase, newBase);
  if (!refusal.empty()) {
    ReportWarning(refusal);
    return;
  }
  if (AskYesNoCancelDefaultNo("Do you want to rename your collection?\r\nOld name: " + db.KnoPath() +
                              "\r\nNew name: " + newBase +
                              "\r\n\r\nWarning! Never use rename on precious data or unreliable media!") != idYes)
    return;
  if (AskYesNoCancelDefaultNo("Are you sure?\r\n\r\nAborted rename may damage your collection!") != idYes) return;
  // The files are moved only after the close, and the old name leaves the recent list because it
  // no longer leads to a collection.
  shell_.CloseCurrentCollection();
  DropFirstPickListEntry();
  // False comes from a folder move that failed, when files may lie in both places. Going on could
  // write into a half-moved collection, so the program quits without saving.
  if (!MoveCollection(oldBase, newBase)) {
    ReportError(
        "Fatal error occurred when moving files\r\nPlease copy ALL moved files manually back to the original "
        "location\r\nQuelvaron will close now!\r\nDO NOT OPEN QUELVARON BEFORE YOU RESTORE THE FILES MANUALLY!");
    shell_.QuitWithoutSaving();
    return;
  }
  TPasswordSkip skip;
  std::string opened = newBase;
  shell_.SwitchCollection(opened, true);
}

bool TCollectionFiles::MoveCollection(const std::string& oldBase, const std::string& newBase) {
  TWaitCursor wait;
  if (!CreateDirectoryPath(ParentDirectory(newBase))) {
    ReportError("Cannot move collection");
    return true;
  }
  const std::string newHeader = newBase + ".Kno";
  if (FileFound(newHeader)) RemoveFile(newHeader);
  std::error_code ec;
  // A folder bearing the header's name would stand in the way of the header copy, so it is removed
  // as well.
  if (fs::is_directory(newHeader, ec)) DeleteDirectoryTree(newHeader, false);
  std::string oldHeader = oldBase + ".Kno";
  // The header on disk may be spelled differently from ".Kno", so the name actually in use is
  // looked up before the copy.
  if (!FileFound(oldHeader)) oldHeader = ExistingFileOrFirstMatch(oldHeader);
  if (!CopyOneFile(oldHeader, newHeader)) {
    ReportError("Error moving " + oldBase);
    return true;
  }
  // The header is copied first and the old one removed last. Until the folder has moved, the old
  // place therefore still has its header.
  if (!MoveDirectoryTree(oldBase, newBase)) return false;
  // Removes what the move may have left of the old folder.
  if (fs::exists(oldBase, ec)) DeleteDirectoryTree(oldBase, true);
  RemoveFile(oldHeader);
  return true;
}

// ---- Copy ---------------------------------------------------------------------------------------

void TCollectionFiles::MoveCopyCollection(bool semiCopy, bool move) {
  TDatabase& db = shell_.Database();
  if (!db.CollectionOpen()) return;
  // The proposed name for "Math" is "Math (copy)". The current path is not allowed here, unlike in
  // Rename.
  const std::string path = ChooseNewCollectionPath(db.CollectionName() + " (copy)", false);
  if (path.empty()) {
    windows_->SetDefaultFocus();
    return;
  }
  const std::string newBase = BaseOfPath(path);
  const std::string oldBase = db.CollectionPath();
  const std::string refusal = CollectionTargetRefusal(oldBase, newBase);
  if (!refusal.empty()) {
    ReportWarning(refusal);
    return;
  }
  std::error_code ec;
  // A semi-copy does not clear the target folder, so elements from an earlier collection there
  // would remain. The user decides about them here; a full copy clears the folder anyway.
  if (semiCopy && fs::is_directory(JoinPath(newBase, "elements"), ec)) {
    if (AskYesNo("Do you want to retain original ELEMENTS after Semi-Copy?\r\n   " + JoinPath(newBase, "elements")) !=
        idYes)
      DeleteDirectoryTree(JoinPath(newBase, "elements"), false);
  }
  std::string secondary = db.SecondaryStorageFolder();
  // A secondary folder equal to the collection's own means there is no separate storage. It is
  // emptied so that the copy does not point back into the original's folder.
  if (secondary == oldBase) secondary.clear();
  if (semiCopy) {
    const int answer = AskYesNoCancel("Do you want to retain secondary storage at\r\n" + secondary);
    // Cancel leaves the open collection as it is, since it has not been closed yet. No means the
    // copy starts without secondary storage.
    if (answer == idCancel) return;
    if (answer == idNo) secondary.clear();
  }
  bool copied = false;
  {
    // Held by pointer because a full copy needs no exclusions. The block ends before the
    // collection is opened again, so the list is gone by then.
    std::unique_ptr<TExclusions> exclusions;
    if (semiCopy)
      exclusions = std::make_unique<TExclusions>(
          oldBase, std::initializer_list<const char*>{"/elements", "/subsets", "/reports", "/temp", "/files", "/recover"});
    shell_.CloseCurrentCollection();
    // The last argument has the target cleared for a full copy and kept for a semi-copy, where the
    // user may have chosen to retain the elements.
    copied = CopyCollection(oldBase, newBase, move, !semiCopy);
  }
  if (copied) {
    TIniFile ini(JoinPath(newBase, "collection.ini"));
    // Written into the copy's own settings, not the original's. An empty value records that the
    // copy has no secondary storage.
    ini.WriteString("Storage", "Secondary", secondary);
  } else {
    DropFirstPickListEntry();
  }
  TPasswordSkip skip;
  // The copy joins the recent list and a moved collection leaves it under its old name,
  // before the open: the collection opened then heads the list.
  if (!move && copied) AddToPickList(newBase);
  if (move && copied) RemoveFromPickList(oldBase);
  // A completed move opens the new place. After a plain copy or a failure, the original is opened
  // again.
  std::string opened = move && copied ? newBase : oldBase;
  shell_.SwitchCollection(opened, true);
}

bool TCollectionFiles::CopyCollection(const std::string& oldBase, const std::string& newBase, bool move,
                                      bool clearTarget) {
  TWaitCursor wait;
  std::string oldHeader = oldBase + ".Kno";
  if (!FileFound(oldHeader)) oldHeader = ExistingFileOrFirstMatch(oldHeader);
  {
    TProgressBox box;
    box.Start("Copying " + oldBase, 100);
    box.ShowText("Adding file sizes");
    const std::uint64_t size = FileSizeOf(oldHeader) + DirectoryTreeSize(oldBase);
    // Asks for 30 percent more than the measured size: 1000 MB need 1300 MB free. Multiplying
    // before dividing matters, as 13 / 10 alone would be 1 in integers. The parent is asked
    // because the target folder may not exist yet.
    if (!EnoughDiskSpace(ParentDirectory(newBase), static_cast<std::int64_t>(size * 13 / 10))) return false;
  }
  if (!CreateDirectoryPath(ParentDirectory(newBase))) {
    ReportError("Cannot copy collection");
    return false;
  }
  const std::string newHeader = newBase + ".Kno";
  std::error_code ec;
  if (FileFound(newHeader)) RemoveFile(newHeader);
  if (fs::is_directory(newHeader, ec)) DeleteDirectoryTree(newHeader, false);
  // The header goes first: if it cannot be copied, the larger folder copy is not begun.
  if (!CopyOneFile(oldHeader, newHeader)) {
    ReportError("Error copying " + oldBase);
    return false;
  }
  // No other program opens the source while it is copied.
  const std::int32_t lock = LockFileExclusive(oldHeader);
  const bool treeCopied = CopyDirectoryTree(oldBase, newBase, clearTarget);
  // A negative handle means no lock was obtained. The copy then went on without one and there is
  // nothing to release.
  if (lock >= 0) UnlockFileHandle(lock);
  if (!treeCopied) {
    // Without its header, a partly copied folder is not taken for a collection. The folder itself
    // is deleted only when the caller had it cleared, since otherwise it may hold files that were
    // there before.
    RemoveFile(newHeader);
    if (clearTarget && fs::exists(newBase, ec)) DeleteDirectoryTree(newBase, false);
    return false;
  }
  // The old header goes only after its folder was deleted. Whatever comes of that, the answer is
  // true, because the new copy is complete.
  if (move && DeleteDirectoryTree(oldBase, true)) RemoveFile(oldHeader);
  return true;
}

// ---- Quick backup -------------------------------------------------------------------------------

void TCollectionFiles::QuickBackup() {
  TDatabase& db = shell_.Database();
  if (!db.CollectionOpen()) return;
  std::string location = CollectionOptions().pathBackup;
  // If no backup folder is remembered, or it no longer exists, a folder beside the collection is
  // proposed: "/k/backup" for "/k/Math".
  if (location.empty() || !DirectoryFound(location))
    location = JoinPath(ParentDirectory(db.CollectionPath()), "backup");
  // The time down to the second is part of the name, so successive backups get separate folders.
  // It is taken once, before the questions, so the name shown is the name used.
  const std::string name = db.CollectionName() + " " + FormatDateTime("(yyyy-mm-dd hh-nn-ss)", Now());
  windows_->StoreDisplayedElement();
  // Changing the location asks again with the new folder shown. Cancelling the folder choice gives
  // up the whole backup, as does an answer other than B or C.
  for (;;) {
    const char choice = Choices("Do you want to back up the collection?\r\nCollection: " + db.CollectionPath() +
                                    "\r\n\r\nLocation: " + location + "\r\nName: " + name,
                                {{'B', "&Backup at the above location"},
                                 {'C', "&Change the location"},
                                 {'D', "&Do not backup"}});
    if (choice == 'B') break;
    if (choice != 'C') return;
    if (!ChooseFolder(location)) return;
  }
  location = RemoveTrailingBackslash(location);
  // The location is remembered and saved while the collection is open, before the copy closes it.
  CollectionOptions().pathBackup = location;
  db.WriteCollectionOptions();
  const std::string target = JoinPath(location, name);
  const std::string oldBase = db.CollectionPath();
  const std::string refusal = CollectionTargetRefusal(oldBase, target);
  if (!refusal.empty()) {
    ReportWarning(refusal);
    return;
  }
  bool copied = false;
  {
    // Unlike a semi-copy, a backup takes the elements and the reports along and leaves out the
    // folders listed here.
    TExclusions exclusions(oldBase, {"/subset", "/html", "/temp", "/files", "/subsets", "/recover"});
    shell_.CloseCurrentCollection();
    // The target is not cleared, as its name with the time is meant to be new. A failed copy
    // therefore leaves the folder but removes the header.
    copied = CopyCollection(oldBase, target, false, false);
  }
  TPasswordSkip skip;
  // The backup joins the recent list behind the collection opened again, which heads it.
  if (copied) AddToPickList(target);
  std::string opened = oldBase;
  shell_.SwitchCollection(opened, true);
}

// ---- Transfer ---------------------------------------------------------------------------------

void TCollectionFiles::TransferElements(int kind, std::int32_t branch) {
  TDatabase& db = shell_.Database();
  if (!db.CollectionOpen()) return;
  std::string subsetFile;
  // Kind 1 sends the elements of a chosen subset file, kind 2 those of the current browser, and
  // kind 0 the given branch, where branch 1 is the whole collection.
  if (kind == 1) {
    std::string folder;
    GetSubsetsFolder(db, folder);
    subsetFile = ChooseExistingFile(folder, "*.sub", fkSubset);
    if (subsetFile.empty()) return;
  }
  std::string destination = ChooseCollectionFile(ParentDirectory(db.CollectionPath()), "*.kno", false);
  if (destination.empty()) return;
  if (destination.front() != '/') destination = JoinPath(ParentDirectory(db.CollectionPath()), destination);
  if (SameCollectionPath(destination, db.KnoPath())) {
    ReportError("Transfer source is the same as the destination\r\n" + destination);
    return;
  }
  std::string scope = kind == 1   ? "Subset: " + subsetFile
                      : kind == 2 ? "Current browser"
                      : branch == 1 ? "Entire collection"
                                    : "Branch: " + WideToUtf8(db.GetTitleText(branch));
  // Kept as a copy because the source may be closed and opened again before the question below
  // names it.
  const std::string source = db.CollectionPath();
  // A destination that does not exist yet is made (after the user agreed), with the
  // source closed meanwhile; an existing one is not touched here. The new collection
  // takes the source's default window layout at its first open.
  std::optional<TPendingLayout> pendingLayout;
  if (!CollectionHeaderExists(destination)) {
    const std::string refusal = CollectionTargetRefusal(source, destination);
    if (!refusal.empty()) {
      ReportWarning(refusal);
      return;
    }
    // Read while the source is still open, because the name of its default layout is looked up
    // through the open collection.
    pendingLayout.emplace(DefaultLayoutNameOf(&db, LayoutsFilePath()));
    ShowRootBeforeSwitch();
    shell_.CloseCurrentCollection();
    std::string made = destination;
    bool created = false;
    db.CreateAbsent(made, true, created);
    // The source was open last, so opening the most recent collection is meant to bring it back
    // for the export.
    shell_.OpenMostRecentCollection();
    // If the user declined or the creation failed, there is still no header at the destination and
    // the transfer ends with the source open.
    if (!CollectionHeaderExists(destination)) return;
  }
  if (AskYesNoCancel("Do you want to transfer elements?\r\nSource collection: " + source + "\r\nScope: " + scope +
                     "\r\nDestination: " + destination) != idYes)
    return;
  if (!AskIntegrateFiles()) return;
  std::string temp;
  if (!GetTempFolder(db, temp)) return;
  // Kept in the object, not in a local, because the import runs later in AfterTransfer, when this
  // method has returned and another collection is open.
  transferFile_ = JoinPath(temp, "transfer.txt");
  TTextExportOptions options{2, 1, 1, 1};
  bool written = false;
  {
    TProgressBox box;
    if (kind == 0) {
      written = ExportBranchAsText(db, branch, transferFile_, options, &box);
    } else {
      std::string file = subsetFile;
      if (kind == 2) {
        std::string subsets;
        GetSubsetsFolder(db, subsets);
        // This subset file is read here and not written, so it must hold the browser's elements
        // before the call.
        file = JoinPath(subsets, "BrowserTransfer.sub");
      }
      written = ExportSubsetAsText(db, file, transferFile_, options, &box);
    }
  }
  // Up to here the source is still open, so a failed or cancelled export ends without a change of
  // collection.
  if (!written) return;
  ShowRootBeforeSwitch();
  std::string opened = destination;
  {
    // The destination keeps its days: the transferred learning data are dated from them.
    TKeepFirstDay keep;
    shell_.SwitchCollection(opened, false);
  }
  // The import is posted only when the destination is really the open collection. After a failed
  // or declined open, the elements would otherwise go into whichever collection is open.
  if (shell_.Database().CollectionOpen() && SameCollectionPath(shell_.Database().KnoPath(), destination))
    windows_->PostAfterTransfer();
}

bool TCollectionFiles::AfterTransfer() {
  TDatabase& db = shell_.Database();
  // An empty file name means that no transfer has been prepared, so there is nothing to import.
  if (!db.CollectionOpen() || transferFile_.empty()) return false;
  // Starts at the root and is handed to the import. Its value afterwards decides which element is
  // shown at the end.
  std::int32_t shown = 1;
  windows_->ShowElement(shown);
  TTransferCounts counts;
  bool whole = false;
  // The import reports as every text import does, into "Text Import", shown at the end.
  OpenReportFile("Text Import", false);
  // Taken before the import, because undoing a transfer closes the destination, and the message
  // below still has to name it.
  const std::string destination = db.KnoPath();
  {
    TCurrentProgress progress;
    TProgressBox& box = progress.Box();
    // A transfer that does not come in whole is undone: the destination is closed, with
    // its windows, and opened again, which undoes what the import wrote.
    whole = ImportTransferText(db, transferFile_, shown, counts, &box, [this] {
      // The path is read before the close, while the collection is still open. The reopen then
      // skips the password and keeps the first day, as the first open of the transfer did for the
      // day.
      std::string path = shell_.Database().KnoPath();
      ShowRootBeforeSwitch();
      shell_.CloseCurrentCollection();
      TPasswordSkip skip;
      TKeepFirstDay keep;
      shell_.SwitchCollection(path, false);
    });
  }
  CloseReportFile(true);
  if (!whole) ReportError("The transfer was not completed: no element was added to " + destination);
  if (db.CollectionOpen()) windows_->ShowElement(shown);
  return whole;
}

void TCollectionFiles::TransferElement(std::int32_t n) {
  TDatabase& db = shell_.Database();
  // The range is tested before IsDeleted, so a number beyond the last element is not looked up.
  if (!db.CollectionOpen() || n < 1 || n > db.GetElementCount() || db.IsDeleted(n)) return;
  // Stored first, so that the text taken below includes edits still standing in the element
  // window.
  windows_->StoreDisplayedElement();
  windows_->SetElementMode(emPresentation);
  // The text is taken before the switch, since the element number refers to the source and may be
  // a different element in the destination.
  const std::string text = ElementClipboardText(db, n);
  if (text.empty()) return;
  const std::string source = db.KnoPath();
  // The targets of transfers are the open collection's own list of known collections.
  std::string destination = ChooseCollection(db, false);
  if (destination.empty()) return;
  // The same collection chosen again stays open and gets the copy too.
  if (!SameCollectionPath(destination, source)) {
    ShowRootBeforeSwitch();
    TKeepFirstDay keep;
    shell_.SwitchCollection(destination, false);
    // Ends here if the chosen collection did not open, so that the copy is not appended to another
    // one.
    if (!shell_.Database().CollectionOpen() || !SameCollectionPath(shell_.Database().KnoPath(), destination)) return;
  }
  windows_->AppendElementFromText(text);
  if (AskYesNo("Return to the source collection\r\n" + CollectionBaseOf(source)) != idYes) return;
  // When the copy went into the source itself, it is still the open collection and no switch is
  // needed.
  if (SameCollectionPath(shell_.Database().KnoPath(), source)) return;
  ShowRootBeforeSwitch();
  std::string back = source;
  shell_.SwitchCollection(back, true);
}

void TCollectionFiles::ReopenCollection() {
  std::string path = ChooseCollection(shell_.Database(), true);
  if (path.empty()) return;
  // Choosing the collection already open keeps the displayed element, as its number remains valid
  // there. Any other choice shows the root first.
  if (!SameCollectionPath(path, shell_.Database().KnoPath())) ShowRootBeforeSwitch();
  shell_.SwitchCollection(path, true);
}

// ---- Garbage, properties, reset -------------------------------------------------------------------

void TCollectionFiles::Garbage() {
  TDatabase& db = shell_.Database();
  if (!db.CollectionOpen()) return;
  // The letters, the labels and the parts table below must keep the same order, because a tick is
  // matched to its folder by position alone.
  const std::string ticked = SelectFromChecklistCentered("Components to be erased:", "THRS",
                                                         {"Temporary files", "HTML pages", "Reports", "Subset files"});
  if (ticked.empty()) return;
  const struct {
    const char* folder;
    const char* label;
  } parts[] = {{"temp", "TEMP: "}, {"html", "HTML: "}, {"reports", "REPORTS: "}, {"subsets", "SUBSETS: "}};
  // Measures the four folders whether ticked or not, so that the same sum can be taken before and
  // after the deletion.
  auto total = [&] {
    std::uint64_t sum = 0;
    for (const auto& p : parts) sum += DirectoryTreeSize(JoinPath(db.CollectionPath(), p.folder));
    return sum;
  };
  const std::uint64_t before = total();
  std::uint64_t sum = 0;
  std::string list;
  for (std::size_t i = 0; i < 4 && i < ticked.size(); ++i) {
    // A ticked entry comes back in upper case: "Thrs" selects only the first folder, temp. The
    // deletion loop below reads the ticks in the same way.
    if (!std::isupper(static_cast<unsigned char>(ticked[i]))) continue;
    const std::uint64_t size = DirectoryTreeSize(JoinPath(db.CollectionPath(), parts[i].folder));
    if (size == 0) continue;
    sum += size;
    list += "\r\n" + std::string(parts[i].label) + FormatByteSize(size);
  }
  // Reached when nothing is ticked or the ticked folders are empty, so the user is not asked to
  // confirm a deletion of nothing.
  if (sum == 0) {
    ReportWarning("Nothing to delete");
    return;
  }
  if (AskYesNo("Deleting files:\r\nTotal size: " + FormatByteSize(sum) + "\r\nDirectories to delete:" + list +
               "\r\nContinue?") != idYes)
    return;
  for (std::size_t i = 0; i < 4 && i < ticked.size(); ++i)
    if (std::isupper(static_cast<unsigned char>(ticked[i])))
      DeleteDirectoryTree(JoinPath(db.CollectionPath(), parts[i].folder), false);
  const std::uint64_t after = total();
  // The amount is the measured difference, so files that could not be deleted are not counted. The
  // comparison also keeps the unsigned subtraction from wrapping round if the folders grew
  // meanwhile.
  if (before > after) ReportWarning("Files deleted: " + FormatByteSize(before - after));
  else ReportWarning("Nothing deleted");
}

void TCollectionFiles::Properties() {
  TDatabase& db = shell_.Database();
  if (!db.CollectionOpen()) return;
  try {
    TWaitCursor wait;
    std::error_code ec;
    // On Linux this link leads to the running program file. If it cannot be read, the error code
    // takes the failure and the path stays empty.
    const std::string exe = fs::read_symlink("/proc/self/exe", ec).string();
    const std::string head = "Collection name: " + db.CollectionName() + "\r\nPath: " + db.CollectionPath();
    const std::string rest = "Collection File Structure: " + CollectionVersionName(db.Header().FormatVersion) +
                             "\r\nProgram File Structure: " + CollectionVersionName(kCurrentFormatVersion) +
                             "\r\nVacated storage slots: " +
                             IntToStr(db.EmptySlots() ? db.EmptySlots()->Count() : 0) + "\r\nRunning Quelvaron: " +
                             exe + "\r\n" + GetVersionText() + "\r\n\r\n" + SystemReport();
    propertiesText_ = head + "\r\n" + rest;
    // The text without sizes is shown first, because measuring them walks through the collection's
    // files. Anything but Yes ends the command here.
    if (AskYesNoCancel(propertiesText_ + "\r\nDo you want to collect data sizes?") != idYes) return;
    const std::uint64_t primary = GetCollectionSize(db);
    // The secondary storage holds the files of the registries' members that are kept
    // there, counted by the registries' statistics; whatever else lies in that folder is
    // not the collection's. A statistics run that was cancelled (or failed, and said so)
    // ends the command.
    std::uint64_t secondary = 0;
    // Counted only when the secondary folder differs from the collection's own. Otherwise its
    // files would be included twice in the total.
    if (db.SecondaryStorageFolder() != db.CollectionPath()) {
      const std::int64_t size = SecondaryStorageSize(db);
      if (size < 0) return;
      secondary = static_cast<std::uint64_t>(size);
    }
    // Replaces the first text: the sizes go between the unchanged head and the rest.
    propertiesText_ = head + "\r\n\r\nPrimary storage: " + FormatByteSize(primary) + "\r\nSecondary storage: " +
                      FormatByteSize(secondary) + "\r\nTotal Size: " + FormatByteSize(primary + secondary) + "\r\n\r\n" +
                      rest;
    ReportWarning(propertiesText_);
  } catch (const std::exception& e) {
    ReportException("Error displaying collection properties", &e);
  }
}

void TCollectionFiles::ResetCollection() {
  TDatabase& db = shell_.Database();
  if (!db.CollectionOpen()) return;
  if (AskYesNoCancelDefaultNo("Do you want to reset the entire collection?") != idYes) return;
  // Both questions default to No, so pressing Enter twice does not lose the learning process.
  if (AskYesNoCancelDefaultNo("Sure?\r\nThe learning process will be lost") != idYes) return;
  db.ResetCollection();
  // The reset comes first, so that the sort orders the pending elements as the reset leaves them.
  db.SortPendingByContents(false);
}

}  // namespace qv
