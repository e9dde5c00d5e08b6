// The background window's colour as the collection keeps it.
#pragma once

#include <cstdint>

namespace qv {

class TDatabase;

// The colour the user chose for the background window: kept in the options and written at
// once as [Defaults] "Background Color" (the options writer leaves that key to the main
// window), not in read access.
void StoreBackgroundColor(TDatabase& db, std::int32_t color);

}  // namespace qv
