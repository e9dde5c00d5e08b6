// The folder import (see folder_import.h).
#include "exchange/folder_import.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <system_error>

#include "collection/collection_options.h"
#include "collection/database.h"
#include "collection/element_steps.h"
#include "collection/titles.h"
#include "exchange/category_hook.h"
#include "foundation/cp1252.h"
#include "foundation/dates.h"
#include "foundation/file_ops.h"
#include "foundation/folders.h"
#include "foundation/image_files.h"
#include "foundation/message_boxes.h"
#include "foundation/pickers.h"
#include "foundation/progress_box.h"
#include "foundation/queue.h"
#include "foundation/report_file.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "registries/component_copies.h"
#include "registries/component_data.h"
#include "registries/component_geometry.h"
#include "registries/component_texts.h"
#include "registries/element_names.h"
#include "registries/member_files.h"
#include "registries/registry.h"
#include "registries/registry_host.h"
#include "registries/registry_kinds.h"
#include "registries/rich_members.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

bool Hidden(const fs::path& p) {
  const std::string name = p.filename().string();
  return !name.empty() && name[0] == '.';
}

// The registry kind that stores a file of this name.
TRegistryKind KindOf(const std::string& path) { return RegistryKindFromExtension(ExtractExtension(path)); }

}  // namespace

// The registries a step of the import writes to stay open until the step ends, so that
// each registry's index is written once a step instead of once a file.
class TFolderImportRegistries {
 public:
  void Open(TRegistry* registry) {
    if (registry == nullptr || std::find(registries_.begin(), registries_.end(), registry) != registries_.end()) return;
    registries_.push_back(registry);
    scopes_.push_back(std::make_unique<TRegistryFilesScope>(registry));
  }
  // At the end of a step, inside its store operation.
  void CloseAll() {
    while (!scopes_.empty()) scopes_.pop_back();
    registries_.clear();
  }

 private:
  std::vector<TRegistry*> registries_;
  std::vector<std::unique_ptr<TRegistryFilesScope>> scopes_;
};

std::string& LastImportedFolder() {
  static std::string folder;
  return folder;
}

void ListFolder(const std::string& folder, std::vector<std::string>& files, std::vector<std::string>& folders) {
  files.clear();
  folders.clear();
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    if (Hidden(p)) continue;
    // The type the folder listing gave (no further look-up unless the file system gave none).
    std::error_code sec;
    const fs::file_status link = it->symlink_status(sec);
    if (sec) continue;
    if (fs::is_symlink(link)) {
      // A link to a file brings the file; a link to a folder is never followed.
      if (fs::is_regular_file(fs::status(p, sec)) && !sec) files.push_back(p.string());
      continue;
    }
    if (fs::is_directory(link)) folders.push_back(p.string());
    else if (fs::is_regular_file(link)) files.push_back(p.string());
  }
  std::sort(files.begin(), files.end());
  std::sort(folders.begin(), folders.end());
}

void CountFolderTree(const std::string& folder, std::int64_t& files, std::uint64_t& bytes) {
  std::vector<std::string> list, subfolders;
  ListFolder(folder, list, subfolders);
  files += static_cast<std::int64_t>(list.size());
  for (const std::string& f : list) bytes += FileSizeOf(f);
  for (const std::string& d : subfolders) CountFolderTree(d, files, bytes);
}

std::string FileDescriptionHtml(const std::string& path) {
  std::string name = FileNameWithoutExtension(path);
  for (std::size_t i = 0; i < name.size(); ++i)
    name[i] = static_cast<char>(i == 0 ? std::toupper(static_cast<unsigned char>(name[i]))
                                       : std::tolower(static_cast<unsigned char>(name[i])));
  return "<b>" + name + "</b><p><p>" + "<b>Size</b>: " + FormatByteSize(FileSizeOf(path)) + "<p>" +
         "<b>Date:</b> " + FileDateText(path) + "<p><p>" + "<font size=\"1\">" + path + "</font>";
}

std::int32_t ImportFolderTree(TFolderImportRun& run, std::int32_t parent, const std::string& folder) {
  if (run.cancelled) return 0;
  TDatabase& db = run.db;
  // The outermost folder writes the files in steps: each step is all or nothing, and the
  // queues are written once a step instead of once a file.
  constexpr int kFilesPerStep = 250;
  std::unique_ptr<TFolderImportRegistries> registries;
  std::unique_ptr<TElementSteps> steps;
  if (run.steps == nullptr) {
    registries = std::make_unique<TFolderImportRegistries>();
    TFolderImportRegistries* open = registries.get();
    steps = std::make_unique<TElementSteps>(db, kFilesPerStep, false, [open] { open->CloseAll(); });
    run.steps = steps.get();
    run.registries = open;
  }
  struct TRelease {
    TFolderImportRun& run;
    std::unique_ptr<TElementSteps>& steps;
    ~TRelease() {
      if (!steps) return;
      // The last step ends (closing the registries) before the run forgets them.
      steps.reset();
      run.steps = nullptr;
      run.registries = nullptr;
    }
  } release{run, steps};
  run.steps->Next();
  const std::int32_t element = db.AddElement(run.category, parent, etTopic, 0);
  if (element == 0) return 0;
  db.DismissElement(element);
  const std::string bare = FileNameWithoutExtension(RemoveTrailingBackslash(folder));
  std::string title = bare.empty() ? folder : bare;
  if (parent == run.hook)
    title += " (" + FormatDateTime("mmm dd, yyyy, ddd, hh:nn", Now()) + ") from " + folder;
  // Folder and file names are UTF-8, as the file system gives them.
  db.SetTitleText(element, Utf8ToWide(title));
  std::vector<std::string> files, folders;
  ListFolder(folder, files, folders);
  for (const std::string& file : files) {
    if (ImportFile(run, element, file)) {
      if (run.options.deleteFiles) RemoveFile(file);
      ++run.count;
    }
    if (run.box != nullptr) {
      run.box->ShowText("Importing: " + file);
      run.box->ShowDone(run.count);
      if (run.box->Break()) {
        run.cancelled = true;
        break;
      }
    }
  }
  for (const std::string& sub : folders) {
    if (run.cancelled) break;
    ImportFolderTree(run, element, sub);
  }
  if (run.options.deleteFiles && !run.cancelled) DeleteDirectoryTree(folder, true);
  return element;
}

bool ImportFile(TFolderImportRun& run, std::int32_t folderElement, const std::string& path) {
  TDatabase& db = run.db;
  if (run.steps != nullptr) run.steps->Next();
  if (run.registries != nullptr) run.registries->Open(db.GetRegistry(rkText));
  try {
    const std::int32_t n = db.AddElement(run.category, folderElement, etTopic, 0);
    if (n == 0) throw std::runtime_error("No element was added");
    // The element is memorized below with its first interval: it never waits in the
    // pending queue, whose whole file would otherwise be written twice per file.
    const std::string name = fs::path(path).filename().string();
    db.SetTitleText(n, Utf8ToWide("New: " + name));
    TRegistryKind kind = KindOf(path);
    std::string source = path;
    std::string working;
    if (kind == rkImage || kind == rkVideo || kind == rkBinary) {
      // The content tells the true format; the user's file itself is never renamed.
      working = db.CollectionPath() + "/temp/" + name;
      CreateDirectoryPath(ParentDirectory(working));
      if (CopyOneFile(path, working)) {
        if (DetectFileFormat(working)) kind = KindOf(working);
        source = working;
      }
    }
    TRegistry* registry = db.GetRegistry(kind);
    if (registry == nullptr) throw std::runtime_error("No registry for the file");
    if (run.registries != nullptr) run.registries->Open(registry);
    TQuietRegistries quiet;
    // The member is counted once, by the component that takes it.
    const std::int32_t member = AddObject(db, *registry, source, FileNameWithoutExtension(source), true, 0);
    if (!working.empty()) RemoveFile(working);
    std::string stored;
    const bool verified =
        member > 0 && MemberFile(db, *registry, member, 0, stored) == 0 && FileSizeOf(stored) == FileSizeOf(path);

    TComponentData data(db);
    TDisposeOnExit dispose(data);
    // The category that adding the element gave stays (it counts the element as a user).
    StartNewElementData(data, n);
    data.SetAutoPlay(false);
    data.NewComponent(1, ctHTML);
    PlaceComponentPercent(data, 1, 1, 2, 24, 93);
    const std::uint8_t type = ComponentTypeForKind(kind);
    if (member > 0 && data.NewComponent(2, type)) {
      PlaceComponentPercent(data, 2, 26, 2, 72, 93);
      data.SetComponentMember(2, member, kind);
    }
    SetComponentText(data, 1, Cp1252ToWide(FileDescriptionHtml(path)));
    data.SetModified();
    data.Save(n);
    db.RescheduleElement(n, db.Today() + run.options.interval);
    return verified;
  } catch (const std::exception& e) {
    ReportException("Error importing file: " + path, &e);
    ++run.failed;
    return false;
  }
}

std::int32_t ImportFolder(TDatabase& db, const std::string& folder) {
  if (folder.empty() || !DirectoryFound(folder)) return 0;
  std::int64_t files = 0;
  std::uint64_t bytes = 0;
  {
    TProgressBox counting;
    counting.Start("Counting files", 0);
    counting.ShowText("Please wait");
    CountFolderTree(folder, files, bytes);
    counting.Finish();
  }
  if (MessageBoxes().MsgDialogYesNoCancel("Do you want to import the entire folder?\r\nFolder: " + folder +
                                          "\r\nFiles: " + std::to_string(files) + "\r\nSize: " +
                                          FormatByteSize(bytes)) != idYes)
    return 0;
  std::vector<bool> checked{false, false};
  if (!MessageBoxes().Checklist("Select import options:",
                                {"Choose the first interval for imported files", "Delete files after importing"},
                                checked))
    return 0;
  TFolderImportOptions options;
  if (checked[0]) {
    TIntervalPicker picker(1, 1, 500);
    if (!MessageBoxes().PickInterval(picker)) return 0;
    options.interval = picker.Interval();
  }
  options.deleteFiles = checked.size() > 1 && checked[1];

  TFolderImportRun run{db, options};
  run.category = CollectionOptions().currentCategory;
  run.hook = CurrentCategoryHook(db);
  TCurrentProgress progress;
  TProgressBox& box = progress.Box();
  OpenReportFile("Importing files and folders", false);
  box.Start("Importing files", files);
  run.box = &box;
  const std::int32_t top = ImportFolderTree(run, run.hook, folder);
  LastImportedFolder() = folder;
  const bool errors = run.failed > 0 || box.Errors() > 0;
  box.Finish();
  CloseReportFile(errors);
  return top;
}

}  // namespace qv
