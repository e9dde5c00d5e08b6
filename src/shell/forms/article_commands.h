// The main menu's commands that add elements made by the element window (Edit > Add a
// new task, Add to category > HTML note and E-mail, Add to tasklist > Task and E-mail)
// and the shortcut menu's Link > External file.
#pragma once

#include <string>

namespace qv {

class TQVMain;

// The mail on the clipboard: a copied message file, else the clipboard's text (UTF-8).
std::string ClipboardMailBytes();

void InstallArticleCommands(TQVMain& main);

}  // namespace qv
