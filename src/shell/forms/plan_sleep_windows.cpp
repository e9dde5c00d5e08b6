/*
 * Joins the plan dialog, the sleep timeline and the alarm to the main form. Installing sets the
 * two Tools commands and creates the alarm devices, whose callbacks post alarm messages to the
 * form; the form's alarmMessages hook hands those to ProgramAlarm. The devices live in one
 * file-wide pointer from install to remove, so code that can run outside that span tests it first.
 */
#include "shell/forms/plan_sleep_windows.h"

#include <QApplication>
#include <memory>

#include "collection/database.h"
#include "browsing/forms/contents_window.h"
#include "element_window/element_window.h"
#include "element_window/forms/element_window_form.h"
#include "foundation/strings.h"
#include "plan_sleep/activity_timeline.h"
#include "plan_sleep/alarm.h"
#include "plan_sleep/forms/alarm_dlg.h"
#include "plan_sleep/forms/plan_dlg.h"
#include "plan_sleep/forms/sleep_form.h"
#include "shell/forms/program_services.h"
#include "shell/forms/toolbars.h"
#include "statistics/forms/stats_form.h"

namespace qv {

namespace {

std::unique_ptr<TAlarmDevices> gAlarmDevices;

// A second call raises the dialog that TPlanDlg::Instance reports instead of creating another. The
// callbacks look up the element window, toolbars and collection when they run, since each may be
// gone by then.
void OpenPlanWindow(TProgramMainForm& main) {
  if (TPlanDlg* open = TPlanDlg::Instance()) {
    open->raise();
    open->activateWindow();
    return;
  }
  auto* plan = new TPlanDlg(&main);
  TProgramMainForm* m = &main;
  plan->postAlarmReset = [m] { m->PostMessage(UM_RESETALARM); };
  plan->chooseAlarmSound = [m] {
    if (m->Shell().HasDatabase() && m->Shell().Database().CollectionOpen()) ChooseAlarmSound(m->Shell().Database());
  };
  plan->onClosed = [m] {
    if (TElWind* elwind = m->ElWind()) elwind->SetDefaultFocus();
  };
  plan->hideToolbars = [m] {
    if (TToolbarDock* dock = m->Toolbars()) dock->HideToolbars();
  };
  plan->showToolbars = [m] {
    if (TToolbarDock* dock = m->Toolbars()) dock->ShowToolbars();
  };
  plan->show();
}

void ShowTimeline(TProgramMainForm& main) {
  if (!main.Shell().HasDatabase() || !main.Shell().Database().CollectionOpen()) return;
  const std::string own = main.Shell().Database().CollectionFile("stats/time.tim");
  // The path is set before the window opens so that the comparison below can tell whether another
  // file was chosen meanwhile.
  Timeline().SleepDataPath = own;
  CommitActivityBlock();
  ShowSleepSchedule(&main);
  // If the path differs on return, ignoring case, the collection's own timeline is loaded again.
  if (UpperCase(Timeline().SleepDataPath) != UpperCase(own)) LoadTimeline(own);
}

}  // namespace

void InstallPlanSleepWindows(TProgramMainForm& main) {
  TProgramMainForm* m = &main;
  main.Commands().SetCommand(TMenuCommand::ToolsPlan, [m] { OpenPlanWindow(*m); });
  main.Commands().SetCommand(TMenuCommand::ToolsTimeline, [m] { ShowTimeline(*m); });
  gAlarmDevices = std::make_unique<TAlarmDevices>([m] { m->PostMessage(UM_RESETALARM); },
                                                  [m] { m->PostMessage(UM_SETALARM); },
                                                  [m](const std::string& text, bool armed) {
                                                    if (m->showAlarmDisplay) m->showAlarmDisplay(text, armed);
                                                  });
  gAlarmDevices->inTray = [m] { return m->InTray(); };
  gAlarmDevices->balloon = [m](const QString& title, const QString& text) { m->ShowTrayBalloon(title, text); };
  // This hook stays on the form after RemovePlanSleepWindows, hence the null test inside it.
  main.trayChanged = [](bool inTray) {
    if (gAlarmDevices) gAlarmDevices->TrayChanged(inTray);
  };
  // A fresh program folder gets the program's own alarm sound.
  InstallAlarmSound();
  main.alarmMessages = [](TMainMessage message) {
    if (message == UM_RESETALARM) ProgramAlarm().HandleResetRequest();
    else if (message == UM_SETALARM) ProgramAlarm().HandleSetRequest();
  };
}

void RemovePlanSleepWindows() { gAlarmDevices.reset(); }

bool PlanWindowIsOpen() { return TPlanDlg::Instance() != nullptr; }

// True when no plan window exists or it agreed to close; false means it refused and is still open.
bool ClosePlanWindowNow() {
  TPlanDlg* plan = TPlanDlg::Instance();
  return !plan || plan->close();
}

void RestoreProgramAlarm() { ProgramAlarm().RestoreAlarm(); }

void StopProgramAlarmTimer() {
  // The timer is tested as well as the devices, because PlanTimer returns a pointer.
  if (gAlarmDevices && gAlarmDevices->PlanTimer()) gAlarmDevices->PlanTimer()->stop();
}

}  // namespace qv
