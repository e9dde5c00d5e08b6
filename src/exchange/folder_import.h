// The folder import: every file of a folder tree becomes a topic holding a short
// description of the file and a component that shows the file, stored in the registry
// that suits its kind; the folder and its subfolders become dismissed topics mirroring
// the tree. Symbolic links to folders are never followed, so a link loop cannot make the
// walk endless; hidden files and folders (names beginning with ".") are left out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

class TElementSteps;
class TFolderImportRegistries;

class TDatabase;
class TProgressBox;

struct TFolderImportOptions {
  std::int32_t interval = 1;  // the first interval of the new elements, in days
  bool deleteFiles = false;   // verified files are deleted, folders after a confirmation
};

// One run of the import: the options, the count of imported files and the cancel flag.
struct TFolderImportRun {
  TDatabase& db;
  TFolderImportOptions options{};
  std::int32_t category = 0;  // the category the new elements go into
  std::int32_t hook = 1;      // the category's hook: the top folder's parent
  TProgressBox* box = nullptr;
  std::int64_t count = 0;
  std::int64_t failed = 0;  // files reported as failed
  bool cancelled = false;
  // The steps the import writes its elements in (made by the outermost folder).
  TElementSteps* steps = nullptr;
  // The registries the import keeps open for the step under way (made with the steps).
  TFolderImportRegistries* registries = nullptr;
};

// The files and subfolders of a folder as the import takes them, in name order.
void ListFolder(const std::string& folder, std::vector<std::string>& files, std::vector<std::string>& folders);
// The number of files of the tree and their total size.
void CountFolderTree(const std::string& folder, std::int64_t& files, std::uint64_t& bytes);

// The description held by a file element's first component.
std::string FileDescriptionHtml(const std::string& path);

// Imports the folder under the parent; the folder element (0 when cancelled before).
std::int32_t ImportFolderTree(TFolderImportRun& run, std::int32_t parent, const std::string& folder);
// Imports one file under the folder element; true when the registry's copy of the file
// exists with the source's size.
bool ImportFile(TFolderImportRun& run, std::int32_t folderElement, const std::string& path);

// The command: counts the files, asks, takes the options, imports under the current
// category's hook with progress and a report, and remembers the folder. `folder` is the
// one the user chose. The top folder element, 0 when nothing was imported.
std::int32_t ImportFolder(TDatabase& db, const std::string& folder);

// The last folder imported into the open collection ("" before the first).
std::string& LastImportedFolder();

}  // namespace qv
