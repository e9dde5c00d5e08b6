// The contents window's category commands on the selected element: making it the current
// category's hook (where new elements of the category are added) or its root, and
// turning a branch into a category of its own.
#pragma once

#include <cstdint>

namespace qv {

class TDatabase;

// "No change" when the element already is the current category's hook; otherwise asks
// "Change hook?" (with the category, the old and new hook and the root, which becomes
// the element when it lies outside the category's branch) and on Yes writes the record.
// True when the record was written.
bool MakeCategoryHook(TDatabase& db, std::int32_t element);
// "OK" when the element already is the root; otherwise asks to change the root of the
// current category and on Yes writes it, moving the hook to the root when it does not
// lie under the new root. True when the record was written.
bool MakeCategoryRoot(TDatabase& db, std::int32_t element);
// Asks for the name ("New Category", the element's title cut to 50 characters at first)
// and adds the category with the element as root and hook, the templates "item",
// "topic" and "task", Auto-Apply 1, forgetting index 10 and ordinal 100. It becomes the
// current category; the element takes it and is dismissed unless it already is. The new
// category's member; 0 when cancelled or refused.
std::int32_t ConvertToCategory(TDatabase& db, std::int32_t element);

}  // namespace qv
