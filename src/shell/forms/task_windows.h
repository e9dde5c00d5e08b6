// Tools > Tasklist (F4): the task manager of the current tasklist, at the displayed
// element's task when it is a task of that list.
#pragma once

namespace qv {

class TProgramMainForm;
struct TTaskManagerServices;

void InstallTaskWindows(TProgramMainForm& main);
// What the task manager needs of the element window and the other windows.
TTaskManagerServices TaskManagerServices(TProgramMainForm& main);

}  // namespace qv
