/*
 * Connects the task manager to the rest of the program: it builds the set of callbacks the task
 * manager works through and registers the menu command that opens it. The callbacks translate
 * between element numbers, which the element window uses, and task numbers in the current
 * tasklist, with 0 meaning none. Each one that needs the element window fetches it when called and
 * copes with its absence.
 */
#include "shell/forms/task_windows.h"

#include <QApplication>

#include "browsing/forms/task_manager.h"
#include "collection/collection_options.h"
#include "collection/database.h"
#include "collection/task_priority.h"
#include "collection/tasklist.h"
#include "browsing/forms/contents_window.h"
#include "element_window/element_window.h"
#include "element_window/forms/element_window_form.h"
#include "foundation/desktop.h"
#include "shell/forms/browser_windows.h"
#include "shell/forms/program_services.h"
#include "shell/forms/registry_windows.h"
#include "statistics/forms/stats_form.h"

namespace qv {

namespace {

// The request code of the tasklist registry window asked for the target of a transfer.
constexpr int kTasklistTransferRequest = 17;

// The task of the element in the current tasklist, 0 when it has none there.
std::int32_t CurrentListTask(TDatabase& db, std::int32_t element) {
  // Both start at 0, so an element number of 0 or less yields 0. A task counts only in the current
  // list: task 5 in tasklist 2 gives 0 while tasklist 3 is current.
  std::int32_t task = 0, tasklist = 0;
  if (element > 0) db.GetTaskData(element, task, tasklist);
  return tasklist == CollectionOptions().currentTasklist ? task : 0;
}

// A new task element appended by the element window, put into the current tasklist
// when it is not there yet; 0 when none was made.
std::int32_t AppendTaskElement(TElWind& w, TDatabase& db) {
  const std::int32_t n = w.AppendElement(etTask, 1, false, true);
  // The lookup comes first so that an element already placed in the current list by the append is
  // not added a second time.
  if (n != 0 && CurrentListTask(db, n) == 0) db.AddElementToTasklist(n, CollectionOptions().currentTasklist);
  return n;
}

}  // namespace

TTaskManagerServices TaskManagerServices(TProgramMainForm& main) {
  TProgramMainForm* m = &main;
  TTaskManagerServices s;
  s.viewElement = [m](std::int32_t n) {
    if (TElWind* w = m->ElWind()) w->GoToElement(n);
  };
  s.addToHistory = [m](std::int32_t n) {
    if (TElWind* w = m->ElWind(); w && n > 0) w->AddToHistory(n);
  };
  s.dismissTask = [m](std::int32_t n) {
    TElWind* w = m->ElWind();
    if (!w) return false;
    // DismissTask takes no element number and works on what the window displays, so the element
    // has to be shown first.
    w->GoToElement(n);
    return w->DismissTask();
  };
  s.editParameters = [m](std::int32_t n) {
    if (TElWind* w = m->ElWind()) {
      w->GoToElement(n);
      w->EditElementParameters();
    }
  };
  s.addTask = [m]() -> std::int32_t {
    TElWind* w = m->ElWind();
    const std::int32_t n = w ? AppendTaskElement(*w, m->Shell().Database()) : 0;
    if (n == 0) return 0;
    TDatabase& db = m->Shell().Database();
    // If the parameters are not accepted, the element just appended is removed again and 0 tells
    // the task manager that nothing was added.
    if (!w->EditElementParameters()) {
      w->RemoveElement(n, false);
      return 0;
    }
    // Looked up after the dialog, so the answer reflects the tasklist as it stands once the
    // parameters are set.
    return CurrentListTask(db, n);
  };
  s.removeElement = [m](std::int32_t n) {
    if (TElWind* w = m->ElWind()) w->RemoveElement(n, false);
  };
  // Adds without a dialog: the element is appended, then description, value and time are written
  // straight to its task in the current list.
  s.addTaskFromText = [m](const std::u16string& description, double value, double time) -> std::int32_t {
    TElWind* w = m->ElWind();
    const std::int32_t n = w ? AppendTaskElement(*w, m->Shell().Database()) : 0;
    if (n == 0) return 0;
    TDatabase& db = m->Shell().Database();
    const std::int32_t task = CurrentListTask(db, n);
    TTasklist* list = db.CurrentTasklist();
    if (task == 0 || !list) return 0;
    list->SetTaskDescription(task, description);
    WriteTaskFields(*list, task, kDeadlineKeep, value, time, -1, -1);
    return task;
  };
  s.requestTasklist = [](std::int32_t initial, std::function<void(std::int32_t)> answer) {
    // The answer is handed on to the registry window, which calls it with the member the user
    // accepts; nothing is returned here.
    RequestRegistryMember(rkTasklist, kTasklistTransferRequest, initial, std::move(answer));
  };
  s.openSubsetBrowser = [](const std::string& file) { OpenSubsetBrowser(file); };
  s.openFile = [](const std::string& file) { Desktop().OpenDocument(file); };
  s.titleChanged = [m](std::int32_t n) {
    if (n <= 0) return;
    // The description is the task's title: the element window's caption shows it at once.
    if (TElWind* w = m->ElWind(); w && w->DisplayedElement() == n)
      w->SetCaption(m->Shell().Database().GetTitleText(n));
    // The contents window is optional, while the element update is posted whether or not it
    // exists.
    if (TContents* contents = m->ContentsWindow()) contents->RefreshTitleInContents(n, {});
    m->PostElementUpdate(n);
  };
  return s;
}

void InstallTaskWindows(TProgramMainForm& main) {
  TProgramMainForm* m = &main;
  main.Commands().SetCommand(TMenuCommand::ToolsTasklist, [m] {
    if (!m->Shell().HasDatabase() || !m->Shell().Database().CollectionOpen()) return;
    TDatabase& db = m->Shell().Database();
    TElWind* w = m->ElWind();
    // The task manager is given the displayed element's task, or 0 when that element has none in
    // the current list.
    const std::int32_t task = CurrentListTask(db, w ? w->DisplayedElement() : 0);
    OpenTaskManager(db, TaskManagerServices(*m), task, QApplication::activeWindow());
    // Fetched again instead of reusing the earlier pointer, since the element window may have
    // changed in the meantime.
    if ((w = m->ElWind())) w->SetDefaultFocus();
  });
}

}  // namespace qv
