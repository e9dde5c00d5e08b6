// The commands of the main menu's items that act on the displayed element's texts and
// files: the Search menu's Find string and Web search, Edit > Edit text's first
// question, first answer and all texts, and the items of the two hidden menus that exist
// for their keys (hyperlinks, view source, undo, case, translation, edit file, plain
// text, templates, deHTMLize, spell check, web search).
#pragma once

#include <cstdint>
#include <functional>

namespace qv {

class TElWind;
class TQVMain;
enum class TMenuCommand : std::uint16_t;

void InstallShortcutMenuCommands(TQVMain& main);

// Makes the menu command run `command` on the displayed element, the element window
// brought to the front; nothing happens while no element is displayed.
void SetElementCommand(TQVMain& main, TMenuCommand id, std::function<void(TElWind&)> command);

}  // namespace qv
