// New member names that no member of the registry has yet: the user may edit the name
// first, then random printable characters are appended while the name is taken.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

class TRegistry;

// Appends one random character from "!" to "~" while a member of the main index has the
// name (searched as it stands), then while one has its UTF-8 form. The name is trimmed at
// the right first. In the tasklist registry, whose names become file names, only the
// characters that a file name may hold are drawn.
void MakeUniqueName(TRegistry& registry, std::string& name);

// The members of the main index whose text is the name (UTF-8, trimmed at the right)
// followed by one or more of the characters that MakeUniqueName appends: the members
// that a clash with the name gave a unique name. In name order.
std::vector<std::int32_t> MembersMadeUniqueFrom(TRegistry& registry, const std::string& name);

// The name trimmed at the right; with `ask`, and unless registry operations are
// unattended, the input box "New registry member name" / "Unique name:" offers it for
// editing; then MakeUniqueName. The name is UTF-8, as the registries keep names. False
// (name unchanged) when the user cancels.
bool AskUniqueName(TRegistry& registry, std::string& name, bool ask);

// The name without blanks, carriage returns and line feeds at its right end.
std::string TrimMemberName(const std::string& name);

}  // namespace qv
