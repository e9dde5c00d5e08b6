// The header file of a collection replaced by the input. Read as the open reads it, by a
// collection object of its own over a copy of the file (the kept-open collection holds
// the lock of its header file): the damage check of the header, the size and format
// checks, the upgrade's questions and the first day. A header the open accepts then
// meets the kept-open collection's records, as at the open: the check of the header's
// counters against them, and the password it keeps. The collection's own header is put
// back afterwards. One input in 256 goes through the whole open (where the check of the
// stores sees the header too), graded and moved in.
#include <filesystem>
#include <string>

#include "collection/damage_checks.h"
#include "collection/database.h"
#include "foundation/access_mode.h"
#include "fuzz/fuzz_support.h"
#include "shell/collection_password.h"

namespace {

namespace fs = std::filesystem;
using qv::fuzz::TFuzzCollection;

// The header read by the steps of the open that read it, on `reader`, which never holds
// the kept-open collection. True when the open would go on; `damaged` when the header is
// of no known format (the open then goes on read-only).
bool ReadHeaderAsTheOpen(qv::TDatabase& reader, const fs::path& knoPath, bool& damaged) {
  std::string path = knoPath.string();
  bool accepted = false;
  if (reader.OpenKnoFile(path, false)) accepted = reader.ReadDataRecord(path);
  damaged = !qv::DamageFound(reader).empty();
  qv::ClearDamage(reader);
  reader.CloseKnoFile();
  return accepted;
}

}  // namespace

QV_FUZZ_TARGET(header) {
  using namespace qv::fuzz;
  const std::string_view input = Bytes(data, size);
  TFuzzCollection& collection = TFuzzCollection::Instance();
  // The optimization record beside the copied header, as the made collection has it.
  static const std::string optimization = ReadFile(collection.Folder() / "info" / "qv8opt.dat");
  collection.RunReaders("fuzz.Kno", input, [&](qv::TDatabase& db) {
    static qv::TDatabase* reader = new qv::TDatabase;
    const fs::path folder = ScratchFolder();
    WriteFile(folder / "header.Kno", input);
    WriteFile(folder / "header" / "info" / "qv8opt.dat", optimization);
    // The reading sets the program's access mode, as the open does.
    const qv::TAccessMode mode = qv::AccessMode();
    bool damaged = false;
    const bool accepted = ReadHeaderAsTheOpen(*reader, folder / "header.Kno", damaged);
    qv::SetAccessMode(mode);
    if (!accepted) return;
    const qv::DataRecord kept = db.Header();
    db.Header() = reader->Header();
    db.ClearTodayCache();
    if (!damaged) db.VerifyDataRecord();
    const qv::DataRecord& header = db.Header();
    QV_FUZZ_CHECK(header.Total >= 0 && header.Memorized >= 0 && header.Items >= 0 && header.MemorizedItems >= 0,
                  "a header counter below zero after the open's checks: Total " + std::to_string(header.Total) +
                      ", Memorized " + std::to_string(header.Memorized) + ", Items " + std::to_string(header.Items) +
                      ", MemorizedItems " + std::to_string(header.MemorizedItems));
    qv::PasswordAccepted("", qv::CollectionPassword(db));
    db.Header() = kept;
    db.ClearTodayCache();
  });
  return 0;
}
