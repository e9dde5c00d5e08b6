// Fuzz target of the stores' undo journal (info/undo.jnl), read at every open of a
// collection that was not closed: whatever the bytes, the undo ends, allocates within
// bounds, never crashes and writes nothing outside the collection's own files.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/fuzz_target.h"
#include "foundation/store_journal.h"

QV_FUZZ_TARGET(store_journal) {
  namespace fs = std::filesystem;
  static const fs::path root = [] {
    const fs::path made = fs::temp_directory_path() / ("store_journal_fuzz." + std::to_string(::getpid()));
    fs::create_directories(made);
    return made;
  }();
  const fs::path base = root / "study";
  fs::create_directories(base / "info");
  const std::string journal = (base / "info" / "undo.jnl").string();
  {
    std::ofstream out(journal, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  bool undone = false;
  std::string failure;
  qv::RecoverStoreJournal(journal, base.string(), undone, failure);
  std::error_code ec;
  fs::remove_all(base, ec);
  fs::remove(root / "study.Kno", ec);
  return 0;
}
