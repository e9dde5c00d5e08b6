// A template of the default question-and-answer layout, made from an item added for it.
#pragma once

#include <cstdint>
#include <string>

namespace qv {
class TDatabase;
}

namespace qv::test {

// The new template member (0 when it could not be made).
std::int32_t AddQATemplate(TDatabase& db, const std::string& name);

}  // namespace qv::test
