// Keys in an HTML view that is being edited, beyond those the element window's own key
// handling takes: the clipboard's paste keys, the layouts' F5, the plan, the element
// parameters, the source view, the element search and the font link.
#pragma once

class QKeyEvent;

namespace qv {

class TElWindForm;

// True when the key was taken from the engine.
bool HtmlEditingKey(TElWindForm& form, int n, QKeyEvent* event);

// The keys of an edited view's own table: they reach the view before any menu's shortcut
// of the same key (Ctrl+O shows the element before the collection is reopened, F5 stores
// the texts before the layout changes).
bool IsHtmlEditingTableKey(const QKeyEvent* event);

}  // namespace qv
