// Moving member files into the collection's own filespace: files that image, sound,
// video, script and binary members only link to (outside the collection), and, when
// asked, files that lie only in the secondary filespace.
#pragma once

#include <cstdint>

namespace qv {

class TDatabase;
class TProgressBox;
class TRegistry;

// Goes over every member: with `secondary`, a file found in the secondary filespace and
// not in the primary one is copied to its primary place; a member whose file is a link
// to an outside file gets a copy of that file in a new slot of its own (its format
// follows the file). Progress, the paths and missing files ("File missing: ") go to the
// box and its report; a cancel stops. The number of files internalized; -1 for a kind
// without files of its own ("Wrong registry type").
std::int32_t InternalizeFiles(TDatabase& db, TRegistry& registry, bool secondary, TProgressBox& box);

// The kinds whose files can be internalized: image, sound, video, script, binary.
bool KindInternalizesFiles(std::uint8_t kind);

}  // namespace qv
