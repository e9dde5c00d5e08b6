/*
 * Adds to the element menu the commands that leave the displayed element for another one and those
 * that switch the window's mode. The displayed element, the access mode and the element mode are
 * read once, during the call, so the enabled items and the marks are right only for a menu built
 * afresh. The items keep a plain pointer to the window's core and must not be triggered after it
 * is gone.
 */
#include "element_window/forms/element_navigation_menu.h"

#include <QAction>
#include <QMenu>

#include "element_window/element_window.h"
#include "element_window/forms/component_menu.h"
#include "element_window/forms/element_window_form.h"
#include "foundation/access_mode.h"

namespace qv {

void AddElementNavigationItems(TElWindForm& form, QMenu* menu, QMenu* edit) {
  TElWind* core = &form.Core();
  const bool displayed = core->DisplayedElement() != 0;
  const bool full = AccessMode() == amFull;

  // No check for a displayed element is needed here, as BuildElementMenu disables the whole Edit
  // submenu without one.
  AddItem(edit, "MIBrowseBranch", QStringLiteral("Browse branch"), "Ctrl+Return", [core] { core->MIBrowseBranchClick(); });

  // Components > Mode: Editing in mode 0, Dragging in 1, Presentation in 2 to 7.
  QMenu* components = menu->findChild<QMenu*>(QStringLiteral("MIComponents"));
  // A Components submenu added by an earlier builder is shared; a second one is made only when
  // none is found.
  if (components == nullptr) components = AddSubmenu(menu, "MIComponents", QStringLiteral("Components"));
  QMenu* mode = AddSubmenu(components, "MIMode", QStringLiteral("&Mode"));
  mode->setEnabled(displayed);
  const std::uint8_t m = core->ElementMode();
  QAction* editing = AddItem(mode, "MIEditingmode", QStringLiteral("Editing"), "Ctrl+E", [core] { core->MIEditingmodeClick(); }, full);
  QAction* dragging = AddItem(mode, "MIDraggingmode", QStringLiteral("Dragging"), "", [core] { core->MIDraggingmodeClick(); }, full);
  // Unlike the two modes above, this one is not tied to full access.
  QAction* presentation =
      AddItem(mode, "MIPresentationmode", QStringLiteral("Presentation"), "Esc", [core] { core->MIPresentationmodeClick(); });
  for (QAction* a : {editing, dragging, presentation}) a->setCheckable(true);
  editing->setChecked(m == emEditing);
  dragging->setChecked(m == emDragging);
  // In mode 5 both equality tests fail and 5 >= 2 holds, so Presentation alone is marked.
  presentation->setChecked(m >= emPresentation);

  QMenu* go = AddSubmenu(menu, "MIGoTo", QStringLiteral("Go to"));
  go->setEnabled(displayed);
  struct TMove {
    const char* name;
    const char* caption;
    const char* key;
    TNavigationMove move;
  };
  // Next and Previous each stand twice, under different keys, with the same move.
  static const TMove moves[] = {{"MINext", "Next", "PgDown", TNavigationMove::Next},
                                {"MIPrevious", "Previous ", "PgUp", TNavigationMove::Previous},
                                {"MINextElement", "Next element", "Alt+PgDown", TNavigationMove::Next},
                                {"MIPreviousElement", "Previous element", "Alt+PgUp", TNavigationMove::Previous},
                                {"MIFirstElement", "First element", "Alt+Home", TNavigationMove::First},
                                {"MILastElement", "Last element", "Alt+End", TNavigationMove::Last},
                                {"MIParentElement", "Parent element", "Ctrl+Up", TNavigationMove::Parent}};
  for (const TMove& t : moves) {
    // Copied by value, since the handler runs long after the loop has ended.
    const TNavigationMove move = t.move;
    AddItem(go, t.name, QString::fromLatin1(t.caption), t.key, [core, move] { core->NavigationButtonClick(move); });
  }
  // These three have handlers of their own instead of a TNavigationMove, so they stay out of the
  // table.
  AddItem(go, "MIBack", QStringLiteral("Back"), "Alt+Left", [core] { core->BackButtonClick(); });
  AddItem(go, "MIForward", QStringLiteral("Forward"), "Alt+Right", [core] { core->ForwardButtonClick(); });
  AddItem(go, "MIAncestor", QStringLiteral("&Ancestor"), "Ctrl+Shift+A", [core] { core->MIPathClick(); });
}

}  // namespace qv
