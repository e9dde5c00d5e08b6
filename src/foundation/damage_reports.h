// Reports in a collection found damaged at its open (and opened for reading only): what
// cannot be read in it is said once, not once per element or registry member.
#pragma once

namespace qv {

// Set while the open collection is one found damaged; cleared at every open and close.
void SetCollectionDamaged(bool damaged);
// True for the first report after the flag was set, and always while it is clear.
bool FirstDamageReport();

}  // namespace qv
