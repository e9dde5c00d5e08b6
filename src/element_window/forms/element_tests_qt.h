// The element window's scripts and tests on the screen: the script timer and the script
// error box, labels dragged in a drag-and-match exercise, and the component menu's items for tests and scripts
// ("&MCT", "&Script", "&Edit hit-area").
#pragma once

class QMenu;

namespace qv {

class TElWindForm;

// Installs the timer, the error box and the label drags on the form.
void InstallElementTests(TElWindForm& form);
// Appends the items for component n to the component menu.
void AddTestMenuItems(TElWindForm& form, QMenu* menu, int n);

}  // namespace qv
