// Moving an element into a category's branch.
#pragma once

#include <cstdint>

namespace qv {

class TDatabase;
struct TCategoryRecord;

// Moves element n with its branch as the last child of the category's hook (a full hook
// is renewed first), the element taking the category; with `withTemplate` the template
// (0: the category's own for the element's type) is applied. False when the category
// cannot be had or the element already hangs under the hook (warned with `withTemplate`).
// The category's record, its hook checked (a full hook is renewed first); false when the
// category is no live member of the category registry.
bool ReadCategoryHook(TDatabase& db, std::int32_t category, TCategoryRecord& record);

bool MoveElementToCategory(TDatabase& db, std::int32_t n, std::int32_t category, std::int32_t templateMember,
                           bool withTemplate);

}  // namespace qv
