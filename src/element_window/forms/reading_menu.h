// The incremental-reading and reference commands on the element window's menus: the
// component menu's Reading, Reference and Split submenus and Decompose; the element
// menu's Done, Locate extracts, Dismember, E-mail and Type items; the navigation bar's
// Extract, Cloze, Mail and source-link buttons and the window's reading messages.
#pragma once

class QMenu;

namespace qv {

class TElWindForm;

// Adds the reading commands to the component menu of component n.
void AddReadingItems(TElWindForm& form, QMenu* menu, int n);
// Adds the element menu's reading items: into its Learning and Edit submenus and its own
// E-mail and Type submenus.
void AddElementReadingItems(TElWindForm& form, QMenu* menu, QMenu* learning, QMenu* edit);
// The window's Done message and read-point jump.
void InstallReadingCommands(TElWindForm& form);
// The keys of the pop-up menus' reading and reference commands (Alt+X, Shift+Alt+X, Alt+Z,
// Alt+Q, Alt+T) pressed in the element window: runs the command and says whether the key
// was one of them. The window's own menus answer these keys where no window carries the
// main menu, so that they never type a letter into the text being edited.
bool RunReadingMenuKey(TElWindForm& form, int key, bool shift);

}  // namespace qv
