// The keys of one window, checked: no two actions, button mnemonics or label mnemonics
// that can be pressed at the same time share a key (Qt then runs none of them and only
// logs an ambiguous overload), and no label shows its "&" because it names no buddy.
#pragma once

#include <string>
#include <vector>

class QWidget;

namespace qv {

// One line per fault found in the window (a top-level widget) and its children, e.g.
// "Alt+R: action MIRename, button Rename"; empty when its keys are sound. Entries of
// different pages of a stacked widget (the tabs of a dialog) never meet; widgets and
// actions hidden on purpose take no keys.
std::vector<std::string> ShortcutFaults(QWidget* window);

}  // namespace qv
