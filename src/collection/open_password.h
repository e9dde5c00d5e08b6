// The collection password at the open: asked once the header is read, before anything
// else of the collection is read, shown or written.
#pragma once

#include <functional>

namespace qv {

class TDatabase;

// False when the password was refused: the open then ends with nothing written.
using TOpenPasswordCheck = std::function<bool(TDatabase&)>;

// Installs the question of the opens that follow (none: no question); gives the one it
// replaces.
TOpenPasswordCheck InstallOpenPasswordCheck(TOpenPasswordCheck check);

// The installed question's answer for the collection whose header was just read; true
// without one.
bool OpenPasswordAccepted(TDatabase& db);

}  // namespace qv
