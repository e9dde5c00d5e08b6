// How a translation is written into the translation registry, so that every pane that
// reads it (the registry windows' translation field, the element window's translation
// and its editor) shows the letters written.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

class TRegistry;

// Stores the translation (UTF-8) as translation member n, filled out to it, in the form
// the member keeps its text in: the Windows code page for an ANSI member that the code
// page holds, else UTF-8 with the member marked as a UTF-8 one
// (TRegistry::StoredNameForMember). ReplaceTranslation stores through it, its translation
// being UTF-8 too. False when nothing was stored.
bool StoreTranslationText(TRegistry& translations, std::int32_t n, const std::string& utf8);

}  // namespace qv
