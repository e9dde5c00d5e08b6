// The checkup of the phonetic pair: every member of one half must be among the users of
// each member of the other half it is associated with (its users there and its partner,
// the member its slot field names). Missing users are added, each addition reported on
// the progress box and in reports/rectwin.txt.
#pragma once

#include <cstdint>

namespace qv {

class TProgressBox;
class TRegistry;
class TTwinRegistries;

// Checks the users of every member of `a` against `b`; `offset` is added to the done
// count shown. Ends early when the box was asked to cancel.
void CheckTwinAssociations(TProgressBox& box, TRegistry& a, TRegistry& b, std::int32_t offset);
// Runs both directions with a progress box of its own: direction 1 checks the source
// half first, any other the transcription half first.
void RecoverTwinRegistry(TTwinRegistries& twins, std::uint8_t direction);

}  // namespace qv
