// The element window's side of an element that arrives as element text (the Transfer
// command's copy in the collection it was sent to).
#pragma once

#include <cstdint>
#include <string>

namespace qv {

class TElWind;

// The displayed element is filled from an element text (its learning data, history,
// components and title) and shown in element mode 2; false when the text held none.
bool ParseElementText(TElWind& w, const std::string& text);
// A new item under the current category, displayed and filled from the element text, as
// one store operation. 0 when none was made.
std::int32_t AppendElementFromText(TElWind& w, const std::string& text);

}  // namespace qv
