// The overflow of a tool bar that sits in an ordinary window layout rather than in a main
// window's tool bar area: Qt shows its "»" extension button when the bar is too narrow,
// but the button has nothing to open there. This gives it a menu of the commands the
// bar's width hides, so that every command of the bar is reachable at any width.
#pragma once

class QMenu;
class QToolBar;

namespace qv {

// Installs the overflow menu on the bar's extension button (once per bar). The menu is
// filled each time it opens: a button's entry clicks the button (a checkable one shows
// its state, a button with a menu opens that menu as a submenu), a combo box's entry
// offers its items, and a plain action is offered itself.
void InstallToolBarOverflow(QToolBar* bar);

// The overflow menu of the bar, nullptr before InstallToolBarOverflow.
QMenu* ToolBarOverflowMenu(QToolBar* bar);

}  // namespace qv
