// The element numbers named by the scripts of imported elements.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace qv {

// A script brought in by an import: every line whose first word is ELEMENT or TOPIC (any
// case) becomes "ELEMENT " and the new number of the element its second word names
// (1 when that is no number; a number the import did not bring stays), the rest of such
// a line dropped; the other lines stay as they are.
std::string RemapScriptText(const std::string& text, const std::function<std::int32_t(std::int32_t)>& newNumber);

}  // namespace qv
