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

// The element window a command of the menus or toolbars acts on: the one the user edits
// in (a template window while he works in it) or always the program's element window
// (commands on elements, navigation and learning, which a template has no part in).
enum class TCommandTarget : std::uint8_t { Editing, Program };

// The element window a command acts on.
TElWind* CommandElementWindow(const TQVMain& main, TCommandTarget target);

// Makes the menu command run `command` on the element window of the target, brought to
// the front; nothing happens while it shows no element (no template).
void SetElementCommand(TQVMain& main, TMenuCommand id, std::function<void(TElWind&)> command,
                       TCommandTarget target = TCommandTarget::Editing);

}  // namespace qv
