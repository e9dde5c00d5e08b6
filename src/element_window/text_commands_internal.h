// Helpers shared by the files of the text commands (text_commands.cpp, text_links.cpp).
#pragma once

#include <cstdint>
#include <string>

namespace qv {

class TElWind;

namespace text_detail {

// The text in 8-bit letters, and back.
std::string Ansi(const std::u16string& text);
std::u16string Wide(const std::string& text);

// An information box with the text.
void Inform(const std::string& text);

// Component n's type; ctNone when the element has no such component.
std::uint8_t TypeOf(TElWind& w, int n);

// The current component; 0 when there is none.
int Current(TElWind& w);

// Puts component n into editing when it is not there yet.
void ToEditing(TElWind& w, int n);

// The clipboard's text; "" when no clipboard is installed.
std::u16string ClipboardText();

}  // namespace text_detail
}  // namespace qv
