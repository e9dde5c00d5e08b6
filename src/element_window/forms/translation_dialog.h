// The translation editor ("Translation": the component's text above or beside its
// translation) and the window parts of translations on mouse move: the 50 ms untranslate
// timer, the mouse-over test and the keys Alt+U (Translate all) and Alt+Y (Transliterate
// all).
#pragma once

class QWidget;

namespace qv {

class TElWindForm;

// Installs the translation ports and keys for the element window form.
void InstallTranslationWindows(TElWindForm& form);

// The one translation editor of the program; nullptr before its first use.
QWidget* TranslationEditor();

}  // namespace qv
