// Where imported material goes (see category_hook.h).
#include "exchange/category_hook.h"

#include "collection/collection_options.h"
#include "collection/database.h"
#include "registries/category_registry.h"

namespace qv {

// Reads the current category's record afresh into the shared category cache and returns its hook,
// falling back to 1 when no category is set or the hook is not positive.
std::int32_t CurrentCategoryHook(TDatabase& db) {
  const std::int32_t category = CollectionOptions().currentCategory;
  if (category <= 0) return 1;
  TCategoryRecord& record = CategoryCache().currentCategory;
  db.UpdateCategoryRecord(category, record);
  return record.Hook > 0 ? record.Hook : 1;
}

}  // namespace qv
