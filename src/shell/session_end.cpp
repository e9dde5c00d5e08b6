/*
 * Keeps one process-wide flag that, once raised, nothing here lowers.
 */
#include "shell/session_end.h"

namespace qv {

namespace {

bool gSessionEnd = false;

}  // namespace

void RequestSessionEnd() { gSessionEnd = true; }

bool SessionEndRequested() { return gSessionEnd; }

}  // namespace qv
