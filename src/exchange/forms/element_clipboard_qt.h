// Copy element and Paste element through the desktop's clipboard, for every window that
// offers them (the element window, the contents window, the browsers).
#pragma once

#include <cstdint>
#include <functional>

#include "collection/records.h"

namespace qv {

class TDatabase;

// Puts element n on the clipboard as element text; false when nothing was put there.
bool CopyElementToClipboard(TDatabase& db, std::int32_t n);
// The clipboard holds text that begins "Begin Element #".
bool ClipboardHoldsElement();
// Makes a new element from the clipboard's element text: `create` makes the element
// (given the type the text names) and returns its number (0: none), which is then filled
// from the text. The new element's number; 0 when the clipboard held no element text
// ("Cannot paste element data from clipboard") or none was made.
std::int32_t PasteElementFromClipboard(TDatabase& db, const std::function<std::int32_t(TElementType)>& create);

}  // namespace qv
