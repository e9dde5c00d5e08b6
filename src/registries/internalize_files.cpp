// Moving member files into the filespace.
#include "registries/internalize_files.h"

#include <filesystem>

#include "collection/database.h"
#include "foundation/file_ops.h"
#include "foundation/progress_box.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "registries/element_names.h"
#include "registries/member_files.h"
#include "registries/registry.h"
#include "foundation/store_journal.h"

namespace qv {

// Brings files that a registry's members use into the database's filespace, one member at a time.
// A member can pass through two stages: a copy from the secondary to the primary place, when asked
// for, and then, for an external member, storing the linked file under a slot that is recorded in
// the member. Problems with single files go to the progress box, and the walk goes on with the
// next member. This kind test guards the walk, which refuses other kinds before the box starts.
bool KindInternalizesFiles(std::uint8_t kind) {
  return kind == rkImage || kind == rkSound || kind == rkVideo || kind == rkScript || kind == rkBinary;
}

std::int32_t InternalizeFiles(TDatabase& db, TRegistry& registry, bool secondary, TProgressBox& box) {
  TStoreOperation operation;
  if (!KindInternalizesFiles(registry.Kind())) {
    ReportBug("Wrong registry type");
    return -1;
  }
  std::int32_t count = 0;
  const std::int32_t total = registry.GetMemberCount();
  box.Start("Internalizing files", total);
  for (std::int32_t n = 1; n <= total; ++n) {
    box.ShowDone(n);
    // A cancel leaves the loop, not the function: members already handled keep their new files,
    // and the closing message and Finish still run.
    if (box.Break()) break;
    if (registry.IsDeleted(n)) continue;
    if (secondary) {
      std::int32_t m = n;
      std::string second, first;
      if (FindMemberFile(db, registry, m, fmSecondary, second, false) == mfsFound) {
        m = n;
        // The write lookup must fail and yet give a path, which is where the copy goes. A primary
        // file that is already there is never overwritten.
        if (FindMemberFile(db, registry, m, fmWrite, first, false) != mfsFound && !first.empty() &&
            CopyOneFile(second, first)) {
          box.ShowText(first);
          ++count;
        }
      }
    }
    if (!IsExternalMember(db, registry, n)) continue;
    std::int32_t m = n;
    std::string linked;
    if (GetMemberFile(db, registry, m, fmSearch, linked, false) != mfsFound) {
      box.ReportMessage("File missing: " + linked, true);
      continue;
    }
    box.ShowText(linked);
    ++count;
    const std::int32_t slot = db.StoreInFilespace(linked);
    if (slot <= 0) {
      box.ReportMessage("Cannot copy " + linked, true);
      continue;
    }
    // The slot is recorded once the file is stored, so a failed copy leaves the member linked as
    // before.
    registry.SetFilespaceSlot(n, slot);
    // The format comes from the extension of the linked file; binary members keep the format they
    // have.
    if (registry.Kind() != rkBinary)
      registry.SetMemberFormat(n, FormatFromExtension(std::filesystem::path(linked).extension().string()));
  }
  box.ReportMessage("Internalized files: " + std::to_string(count), false);
  box.Finish();
  return count;
}

}  // namespace qv
