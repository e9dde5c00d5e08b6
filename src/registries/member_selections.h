// Member selections: scans of a registry's current subset that write the members that
// qualify as the file of registry subset k (raw member numbers in the order of the
// current subset; an empty result deletes the file), and the collection of every element
// that uses a member of the current subset into an element subset file.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

class TDatabase;
class TRegistry;

// Text members with a short text whose translation is "???"; a copy of the subset
// file with the extension ".UNT" is written beside it.
void SelectUntranslatedMembers(TRegistry& texts, int k);
// Members whose format byte is the given one.
void SelectFormatMembers(TRegistry& registry, int k, std::uint8_t format);
// Members whose size (their file's bytes, else their text's length) lies in the range.
void SelectMembersBySize(TDatabase& db, TRegistry& registry, std::uint32_t lowest, std::uint32_t highest, int k);
// Writes every element that uses a member of the current subset, once, in the order of
// first use. Members used MaxUsers (500) times or more, whose lists cannot hold every
// user, add no elements: they become the next free registry subset, with a warning.
void CollectUsersOfMembers(TDatabase& db, TRegistry& registry, const std::string& elementSubsetFile,
                           const std::string& description);

}  // namespace qv
