/*
 * A move first fetches the category's record with a usable hook, then hangs the element there, and
 * only after that changes its category and template.
 */
#include "collection/category_moves.h"

#include "collection/database.h"
#include "collection/titles.h"
#include "foundation/reporting.h"
#include "registries/category_registry.h"
#include "registries/registry_records.h"

namespace qv {

bool ReadCategoryHook(TDatabase& db, std::int32_t category, TCategoryRecord& record) {
  auto* categories = dynamic_cast<TCategoryRegistry*>(db.GetRegistry(rkCategory));
  // The range test comes first, so IsDeleted is asked only about numbers from 1 to the member
  // count.
  if (categories == nullptr || category < 1 || category > categories->GetMemberCount() || categories->IsDeleted(category))
    return false;
  {
    TRegistryFilesScope scope(categories);
    // ReadCategory may zero its argument to signal failure; the copy keeps the number for
    // UpdateCategoryRecord.
    std::int32_t member = category;
    categories->ReadCategory(member, record);
    if (member == 0) return false;
  }
  db.UpdateCategoryRecord(category, record);
  return true;
}

bool MoveElementToCategory(TDatabase& db, std::int32_t n, std::int32_t category, std::int32_t templateMember,
                           bool withTemplate) {
  TCategoryRecord record{};
  if (!ReadCategoryHook(db, category, record)) return false;
  // Compared after the hook check: if full hook 40 was renewed as 90, an element under 40 still
  // moves.
  if (db.GetParent(n) == record.Hook) {
    if (withTemplate) ReportWarning("Element already belongs to the selected category");
    return false;
  }
  if (!db.MoveElement(n, record.Hook, 0)) return false;
  db.SetCategory(n, category);
  if (withTemplate) db.ApplyCategoryTemplate(n, templateMember, record);
  return true;
}

}  // namespace qv
