/*
 * Gives the font registry a font chooser whose dialog belongs to the window active at the moment
 * of asking.
 */
#include "registries/forms/font_dialog_qt.h"

#include <QApplication>

#include "foundation/forms/fonts_qt.h"
#include "registries/font_registry.h"

namespace qv {

namespace {

class TQtFontServices final : public TFontServices {
 public:
  bool ChooseFont(TFont& font) override { return ChooseFontInDialog(font, QApplication::activeWindow()); }
};

// Static, because InstallFontServices is handed its address.
TQtFontServices gFontServices;

}  // namespace

void InstallQtFontServices() { InstallFontServices(&gFontServices); }

}  // namespace qv
