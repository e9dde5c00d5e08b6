// The commands of the Tools and Window menus that the other windows do not install: the
// resetting of learning records, the shuffled queues, random tests and random review, the
// hint switch, the selections, the next-window step and the saved layouts 1 to 9; the
// File menu's report and FAQ viewers; the translated interface and the Help menu.
#pragma once

#include <cstdint>
#include <string>

#include "collection/element_sets.h"

namespace qv {

class TProgramMainForm;

// Installs the commands and their menus' opening handlers; RemoveMenuCommands takes the
// program-wide parts out again.
void InstallMenuCommands(TProgramMainForm& main);
void RemoveMenuCommands();

// A random test of the kind: the kind's dialog first (the filter for 14 to 16, the subset
// file for 17 without one), then the element window learns the set in random order.
void StartRandomTest(TProgramMainForm& main, std::uint8_t kind, TBrowserParameters parameters, bool memorize);

// The hint switch (Window : Hints, the status bar's hint area): nothing when unchanged;
// kept in the settings unless the translated interface is in use.
void SetHints(TProgramMainForm& main, bool on);

// The window that Window : Select : Next window activates after `active`.
QWidget* NextWindowAfter(TProgramMainForm& main, QWidget* active);

}  // namespace qv
