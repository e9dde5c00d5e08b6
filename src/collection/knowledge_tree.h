// The knowledge tree's operations are members of TDatabase (database.h); this is the one
// that the contents window calls on its own account.
#pragma once

#include <cstdint>
#include <functional>

#include "collection/database.h"

namespace qv {

// The element to show once element n is deleted: its parent when n is the parent's only
// child, else its next sibling, else its previous one. `parent` and `onlyChild` tell
// which case it was. 0 on failure.
std::int32_t GetDeleteSuccessor(TDatabase& db, std::int32_t n, std::int32_t& parent, bool& onlyChild);

// Told of every element the tree gains, whoever adds it (an import, a task, the element
// window): the contents window shows it among its parent's children. None by default.
using TElementAddedHook = std::function<void(TDatabase& db, std::int32_t n)>;
TElementAddedHook& ElementAddedHook();

}  // namespace qv
