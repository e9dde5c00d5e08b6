// An item's question and answer stored as the element window stores them (two Text
// components, the second an answer, and the question as the title), and read back, for
// tests that kill or cut the power during such writes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv {
class TDatabase;
}

namespace qv::test {

// Gives element n a question and an answer drawn from `seed` (texts that other elements
// may hold too, so that members are shared and given up), in new components when it has
// none; the question becomes its title. The caller opens the store operation.
void StoreItemTexts(TDatabase& db, std::int32_t n, unsigned seed);
// The texts of element n's components in order, each followed by "|"; "" when it has no
// component data.
std::u16string ItemTexts(TDatabase& db, std::int32_t n);
// The texts of element n's components in order, "" for a component without a text.
std::vector<std::u16string> ComponentTexts(TDatabase& db, std::int32_t n);
// Renames the text member that is element n's title, as the registry window does, to a
// name drawn from `seed` (made unique), when n is the member's only user (so that no
// other element's title or texts change). Whether it was renamed.
bool RenameOwnTitle(TDatabase& db, std::int32_t n, unsigned seed);

}  // namespace qv::test
