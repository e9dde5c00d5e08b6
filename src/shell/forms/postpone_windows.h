// The postponing and sorting commands of the running program: the Learn menu's Postpone
// items, its auto-postpone switch and its sorting criteria, and the postpone dialog for
// the branch commands of the contents and element windows.
#pragma once

namespace qv {

class TProgramMainForm;

void InstallPostponeWindows(TProgramMainForm& main);
void RemovePostponeWindows();

}  // namespace qv
