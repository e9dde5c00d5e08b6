// The run of the collection repair from the program: the ordinary collection closes, a
// copy of it is made, the repair's own collection object opens it, runs the chosen
// phases and closes it, and the collection opens again the ordinary way.
#pragma once

namespace qv {

class TProgramShell;

// Runs the repair of the open collection with RepairOptions(); false when it did not
// run to its end (no collection, no copy could be made, the report was refused, or the
// user cancelled).
bool RecoverCollection(TProgramShell& shell);

}  // namespace qv
