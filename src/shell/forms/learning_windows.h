// The learning dialogs of the running program, installed for the element window's
// learning commands: the interval picker, the pending-queue dialog, the priority dialog,
// the element parameters and the leech manager.
#pragma once

namespace qv {

class TProgramMainForm;

// Installs the dialogs (the element window's command hooks and the cores' dialog ports).
void InstallLearningWindows(TProgramMainForm& main);
// Takes the cores' dialog ports out again.
void RemoveLearningWindows();

}  // namespace qv
