// The knowledge tree's operations are members of TDatabase (database.h); this is the one
// that the contents window calls on its own account.
#pragma once

#include <cstdint>

#include "collection/database.h"

namespace qv {

// The element to show once element n is deleted: its parent when n is the parent's only
// child, else its next sibling, else its previous one. `parent` and `onlyChild` tell
// which case it was. 0 on failure.
std::int32_t GetDeleteSuccessor(TDatabase& db, std::int32_t n, std::int32_t& parent, bool& onlyChild);

}  // namespace qv
