// Choosing the files of the open collection's registries (registry_file_choice.h).
#include "collection/registry_file_choice.h"

#include <exception>

#include "collection/collection_options.h"
#include "collection/database.h"
#include "foundation/file_choosing.h"
#include "foundation/file_ops.h"
#include "foundation/folders.h"
#include "foundation/reporting.h"

namespace qv {

namespace {

// The options field that holds the kind's default folder; nullptr for kinds without one.
std::string* KindFolder(std::uint8_t registryKind) {
  // The pointer handed back reaches into the options object itself, so SetDefaultPathForKind
  // stores a folder by writing through it, while DefaultPathForKind only reads.
  TCollectionOptions& o = CollectionOptions();
  switch (registryKind) {
    case 1: return &o.pathText;
    case 4: return &o.pathImage;
    case 5: return &o.pathSound;
    case 6: return &o.pathVideo;
    case 7: return &o.pathScript;
    case 8: return &o.pathStyle;
    case 9: return &o.pathBinary;
    case 15: return &o.pathOLE;
    default: return nullptr;
  }
}

}  // namespace

std::string DefaultPathForKind(TDatabase& db, std::uint8_t registryKind) {
  try {
    const std::string* folder = KindFolder(registryKind);
    const std::string path = folder && !folder->empty() ? *folder : db.CollectionPath();
    // A path of one character, such as a lone "\", is kept whole, since trimming it would leave no
    // path; "C:\Data\" becomes "C:\Data".
    return path.size() > 1 ? RemoveTrailingBackslash(path) : path;
  } catch (...) {
    ReportError("Error reading default path");
  }
  // Reached only after an exception above. This call stands outside the try, so a failure here
  // goes to the caller, and the path is returned untrimmed.
  return db.CollectionPath();
}

void SetDefaultPathForKind(TDatabase&, std::uint8_t registryKind, const std::string& folder) {
  if (folder.empty()) return;
  if (std::string* field = KindFolder(registryKind)) *field = folder;
}

std::string ChooseRegistryFile(TDatabase& db, const std::string& path, std::uint8_t registryKind, bool mustExist) {
  try {
    std::string start = ParentDirectory(path);
    if (start.empty()) start = DefaultPathForKind(db, registryKind);
    const std::string chosen =
        GetFileFromBrowser(start, path, FileKindForRegistry(registryKind), nullptr, mustExist, false);
    // An empty result leaves the remembered folder alone. Otherwise the next choice of this kind
    // starts here, if its path names no folder.
    if (!chosen.empty()) SetDefaultPathForKind(db, registryKind, ParentDirectory(chosen));
    return chosen;
  } catch (const std::exception& e) {
    ReportException("Error collecting registry filename", &e);
  }
  return "";
}

// Kind 1 maps to pathText in KindFolder, so this choice shares its remembered folder with the
// other choices of that kind.
std::string ChooseTextFile(TDatabase& db, const std::string& path) { return ChooseRegistryFile(db, path, 1, true); }

bool GetMultiFiles(TDatabase& db, const std::string& startPath, std::uint8_t registryKind,
                   std::vector<std::string>* list) {
  if (list == nullptr) {
    ReportError("ReturnList=nil at GetMultiFiles");
    return false;
  }
  try {
    const std::string typed = GetFileFromBrowser(startPath, "", FileKindForRegistry(registryKind), list, true, true);
    // When the returned path yields no folder, the setter ignores the empty string and the old
    // default stays.
    SetDefaultPathForKind(db, registryKind, ParentDirectory(typed));
    // Success is judged by the list, not by the returned path, which serves only to find the
    // folder to remember.
    return !list->empty();
  } catch (...) {
    ReportError("Cannot get files from multiple selection");
  }
  return false;
}

std::string ChooseSubsetFile(TDatabase& db) {
  const std::string folder = JoinPath(db.CollectionPath(), "subsets");
  // Made before the dialog opens, so the folder stays even when the choice is cancelled.
  MakeDirectory(folder, false, false);
  return ChooseExistingFile(folder, "*.sub", fkSubset);
}

std::string ChooseSubsetFileName(TDatabase& db) {
  try {
    const std::string folder = JoinPath(db.CollectionPath(), "subsets");
    MakeDirectory(folder, false, false);
    return ChooseFileName(folder, "Noname.sub", fkSubset, "Name for a subset of elements");
  } catch (const std::exception& e) {
    ReportException("Error choosing subset file", &e);
  }
  return "";
}

}  // namespace qv
