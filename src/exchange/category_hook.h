// Where imported material goes: the hook of the current category, checked (and a new
// hook started when the old one is full) before it is used.
#pragma once

#include <cstdint>

namespace qv {

class TDatabase;

// The current category's hook; 1 (the root) without a current category.
std::int32_t CurrentCategoryHook(TDatabase& db);

}  // namespace qv
