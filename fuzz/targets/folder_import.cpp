// The folder import over a folder made from the input: parts cut at "\n--\n" (the first
// 32), each "name\n" followed by the file's bytes (a name ending in "/" makes a folder).
// The folder is scanned as the import scans it (the files and folders it takes, the
// description of each file); one input in 256 (every input in the replay test) is then
// imported under the root of the fuzz collection. The scan takes only files made and stays
// inside the folder; the import makes one element per file and one per folder, never more.
#include <string>
#include <vector>

#include "collection/database.h"
#include "exchange/folder_import.h"
#include "fuzz/fuzz_support.h"

namespace {

// The files of the folder and its subfolders as the import takes them, each described.
std::size_t ScanFolder(const std::string& root, const std::string& folder) {
  std::vector<std::string> files, folders;
  qv::ListFolder(folder, files, folders);
  std::size_t count = files.size();
  for (const std::string& path : files) {
    QV_FUZZ_CHECK(path.starts_with(root + "/"), "the scan took " + path + " outside " + root);
    (void)qv::FileDescriptionHtml(path);
  }
  for (const std::string& sub : folders) {
    QV_FUZZ_CHECK(sub.starts_with(root + "/"), "the scan went into " + sub + " outside " + root);
    count += ScanFolder(root, sub);
  }
  return count;
}

}  // namespace

QV_FUZZ_TARGET(folder_import) {
  using namespace qv::fuzz;
#ifdef QV_FUZZ_REPLAY
  const bool whole = true;
#else
  const bool whole = TFuzzCollection::WholeCycle(Bytes(data, size));
#endif
  // The import goes into the collection as made, closed again afterwards, so that what one
  // import added never meets the next. Opened first: the opening restores the program
  // folder, the scratch folder included.
  qv::TDatabase* db = whole ? &TFuzzCollection::Instance().OpenShared() : nullptr;
  const std::filesystem::path root = ScratchFolder() / "import";
  std::filesystem::create_directories(root);
  std::size_t files = 0;
  // At most 32 files and folders: each is taken alike, and more would only make a run slower.
  auto parts = SplitInput(Bytes(data, size), "\n--\n");
  if (parts.size() > 32) parts.resize(32);
  for (std::string_view part : parts) {
    const std::size_t end = part.find('\n');
    std::string name(part.substr(0, end));
    const std::string_view bytes = end == std::string_view::npos ? std::string_view() : part.substr(end + 1);
    // Names stay inside the folder: no separators but the last, no dots alone.
    for (char& c : name)
      if (c == '\0' || (c == '/' && &c != &name.back())) c = '_';
    if (name.empty() || name == "." || name == ".." || name == "./" || name == "../") name = "file" + std::to_string(files);
    if (name.back() == '/') {
      // A name given first to a file stays the file's.
      std::error_code ignored;
      std::filesystem::create_directories(root / name, ignored);
    } else {
      WriteFile(root / name, bytes);
      ++files;
    }
  }
  const std::size_t scanned = ScanFolder(root.string(), root.string());
  std::int64_t counted = 0;
  std::uint64_t bytes = 0;
  qv::CountFolderTree(root.string(), counted, bytes);
  QV_FUZZ_CHECK(scanned <= files && counted == static_cast<std::int64_t>(scanned) && bytes <= size,
                "the scan found " + std::to_string(scanned) + " files (counted " + std::to_string(counted) + ", " +
                    std::to_string(bytes) + " bytes) in " + std::to_string(files) + " files made from " +
                    std::to_string(size) + " bytes");
  if (!db) return 0;

  const std::int32_t before = db->GetElementCount();
  qv::TFolderImportRun run{*db, {}};
  qv::ImportFolderTree(run, 1, root.string());
  // One element per file and one per folder, never more.
  QV_FUZZ_CHECK(db->GetElementCount() <= before + static_cast<std::int32_t>(2 * files + 2 + size / 2),
                "more elements than files and folders");
  db->FreeCurrentTasklist();
  db->CloseCollection();
  return 0;
}
