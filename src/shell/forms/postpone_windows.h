// The postponing commands of the running program: the Learn menu's Postpone items and
// auto-postpone switch, and the postpone dialog for the branch commands of the contents
// and element windows.
#pragma once

namespace qv {

class TProgramMainForm;

void InstallPostponeWindows(TProgramMainForm& main);
void RemovePostponeWindows();

}  // namespace qv
