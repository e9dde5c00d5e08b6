// The folder import over a folder made from the input: parts cut at "\n--\n", each
// "name\n" followed by the file's bytes (a name ending in "/" makes a folder), imported
// under the root. The collection stays open and is restored every 200 runs.
#include <string>

#include "collection/database.h"
#include "exchange/folder_import.h"
#include "fuzz/fuzz_support.h"

QV_FUZZ_TARGET(folder_import) {
  using namespace qv::fuzz;
  qv::TDatabase& db = TFuzzCollection::Instance().OpenShared(200);
  const std::filesystem::path root = ScratchFolder() / "import";
  std::filesystem::create_directories(root);
  std::size_t files = 0;
  for (std::string_view part : SplitInput(Bytes(data, size), "\n--\n")) {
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
  const std::int32_t before = db.GetElementCount();
  qv::TFolderImportRun run{db, {}};
  qv::ImportFolderTree(run, 1, root.string());
  // One element per file and one per folder, never more.
  QV_FUZZ_CHECK(db.GetElementCount() <= before + static_cast<std::int32_t>(2 * files + 2 + size / 2),
                "more elements than files and folders");
  return 0;
}
