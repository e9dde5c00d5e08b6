// The font registry's font dialog: adding a font member and editing one choose the font in
// the program's font dialog.
#pragma once

namespace qv {

// Installs the dialog into the font registry for the whole program.
void InstallQtFontServices();

}  // namespace qv
