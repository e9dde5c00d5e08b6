// The main menu's commands that add elements made by the element window (Edit > Add a
// new task, Add to category > HTML note, Add to tasklist > Task) and the shortcut menu's
// Link > External file.
#pragma once

namespace qv {

class TQVMain;

void InstallArticleCommands(TQVMain& main);

}  // namespace qv
