// The component commands on the element window's menus and the dialogs they open: the
// component menu's Mode, Color, Display at, Play at, Shape, File and Answer items, the
// element menu's layout, order, colour, Scaled and Template items, the Display At dialog,
// the alignment dialog, the component order editor, and the drops of component types and
// of the component ClipBox on the element window.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

class QAction;
class QEvent;
class QMenu;
class QObject;
class QWidget;

namespace qv {

class TElWindForm;

// The mime type of a drag that creates a component (its type in one byte) and of a drag
// of the main window's component ClipBox.
inline constexpr const char* kComponentTypeMime = "application/x-quelvaron-component-type";
inline constexpr const char* kComponentClipBoxMime = "application/x-quelvaron-component-clipbox";
// A component dragged off the element window: "element component" in decimal.
inline constexpr const char* kDraggedComponentMime = "application/x-quelvaron-component";
// The element dragged off the element window: its number in decimal.
inline constexpr const char* kDraggedElementMime = "application/x-quelvaron-element";

// An item of a menu that runs `command` (its name, caption and shortcut key, "" for
// none), and a submenu named like its action.
QAction* AddItem(QMenu* into, const char* name, const QString& caption, const char* key,
                 std::function<void()> command, bool enabled = true);
QMenu* AddSubmenu(QMenu* into, const char* name, const QString& caption);

// Adds the component commands to the component menu of component n.
void AddComponentCommandItems(TElWindForm& form, QMenu* menu, int n);
// Adds the layout, template and colour commands to the element menu.
void AddElementCommandItems(TElWindForm& form, QMenu* menu);
// The window keys of the template menu: Impose template (Ctrl+Shift+F2) and View source
// (Ctrl+Shift+U).
void InstallTemplateKeys(TElWindForm& form);
// The dialogs of the component commands, installed for the program's element window.
void InstallComponentCommandWindows();
// A drag over or a drop on the paint box or a component control on it: a component type starts drawing a component at
// the drop point, the ClipBox adds a copy of its component there. True when taken.
bool HandleComponentDrop(TElWindForm& form, QObject* watched, QEvent* event);

}  // namespace qv
