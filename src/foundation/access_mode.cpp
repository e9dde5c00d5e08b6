/*
 * Holds one process-wide access mode, full until SetAccessMode replaces it.
 */
#include "foundation/access_mode.h"

namespace qv {

namespace {
TAccessMode gAccessMode = amFull;
}

TAccessMode AccessMode() { return gAccessMode; }
void SetAccessMode(TAccessMode mode) { gAccessMode = mode; }

}  // namespace qv
