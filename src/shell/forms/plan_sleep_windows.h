// The plan, the alarm and the timeline in the running program: Tools > Plan (Ctrl+P),
// Tools > Timeline, the alarm's timer, sound and window, and the main window's two alarm
// messages.
#pragma once

namespace qv {

class TProgramMainForm;

void InstallPlanSleepWindows(TProgramMainForm& main);
void RemovePlanSleepWindows();

// What the main window's shell asks of them.
bool PlanWindowIsOpen();
bool ClosePlanWindowNow();
void RestoreProgramAlarm();
void StopProgramAlarmTimer();

}  // namespace qv
