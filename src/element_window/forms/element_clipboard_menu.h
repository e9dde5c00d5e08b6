// The element window's Copy element, Paste element and Paste template: the displayed
// element as element text on the clipboard, a new element made from such a text, and the
// components of such a text taking the place of the displayed element's.
#pragma once

class QMenu;

namespace qv {

class TElWind;

void CopyElementClick(TElWind& w);
void PasteElementClick(TElWind& w);
void PasteTemplateClick(TElWind& w);
// The element window's paste (Ctrl+V) makes a new element of an element text on the
// clipboard; anything else goes to the paste installed before.
void InstallElementClipboard(TElWind& w);
// Adds "&Copy element", "Paste element" and "Paste template" to the Edit menu.
void AddElementClipboardItems(QMenu* edit, TElWind& w);

}  // namespace qv
