// The commands of the main menu's items that act on the displayed element's texts and
// files: the Search menu's Find string and Web search, Edit > Edit text's first
// question, first answer and all texts, and the items of the two hidden menus that exist
// for their keys (hyperlinks, view source, undo, case, translation, edit file, plain
// text, templates, deHTMLize, spell check, web search).
#pragma once

namespace qv {

class TQVMain;

void InstallShortcutMenuCommands(TQVMain& main);

}  // namespace qv
