// The access mode of the open collection, from its options: editing needs full access,
// learning more than read; in read access no queue file or window placement is written.
#pragma once

namespace qv {

enum TAccessMode : unsigned char { amRead = 0, amLearn = 1, amFull = 2 };

TAccessMode AccessMode();
void SetAccessMode(TAccessMode mode);

}  // namespace qv
