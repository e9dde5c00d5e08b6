// The element menu's moves and modes: the "Go to" submenu (tree moves, the history, the
// ancestors), "Browse branch" in its Edit submenu and the "Mode" submenu of its
// Components submenu, which marks the window's element mode.
#pragma once

class QMenu;

namespace qv {

class TElWindForm;

void AddElementNavigationItems(TElWindForm& form, QMenu* menu, QMenu* edit);

}  // namespace qv
