// The program folder: where the program keeps its own files (settings in its `bin`,
// layouts, plans, translations, filters, sleep data, the default collection).
// It is $QUELVARON_HOME when set, else $XDG_DATA_HOME/quelvaron, else
// ~/.local/share/quelvaron.
#pragma once

#include <string>

namespace qv {

// The program folder, without a trailing separator.
std::string ProgramFolder();
// The program folder's `bin` folder, where the settings file lies.
std::string ProgramBinFolder();
// Fixes the program folder again from the environment (tests change QUELVARON_HOME).
void ResetProgramFolder();

}  // namespace qv
