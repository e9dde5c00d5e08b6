/*
 * Ties the two menu commands that create a category or a tasklist to one wizard run, told apart by
 * a flag. A chosen command first checks for an open collection and a contents window, and does
 * nothing without them. It then hands the wizard both, with callbacks for picking a template,
 * showing an element and restoring a layout.
 */
#include "shell/forms/category_wizard_windows.h"

#include <QApplication>

#include "browsing/forms/category_wizard.h"
#include "browsing/forms/contents_window.h"
#include "collection/database.h"
#include "element_window/element_window.h"
#include "element_window/forms/element_window_form.h"
#include "shell/forms/main_frame.h"
#include "shell/forms/status_bar.h"
#include "shell/forms/program_services.h"
#include "shell/forms/registry_windows.h"
#include "shell/window_layouts.h"
#include "statistics/forms/stats_form.h"

namespace qv {

namespace {

TCategoryWizardServices WizardServices(TProgramMainForm* m) {
  TCategoryWizardServices s;
  s.requestTemplate = [](int code, std::int32_t initial, std::function<void(std::int32_t)> answer) {
    RequestRegistryMember(rkTemplate, code, initial, std::move(answer));
  };
  // The window is looked up when the callback runs, so one opened or closed since is respected;
  // with none, the call does nothing.
  s.goToElement = [m](std::int32_t element) {
    if (TElWind* w = m->ElWind()) w->GoToElement(element);
  };
  s.restoreLayout = [m] {
    if (m->Frame()) m->Frame()->Layouts().RestoreLayout("Contents");
  };
  return s;
}

void RunWizard(TProgramMainForm* m, bool createTasklist) {
  if (!m->Shell().HasDatabase() || !m->Shell().Database().CollectionOpen()) return;
  TContents* contents = m->ContentsWindow();
  if (!contents) return;
  RunCategoryWizard(m->Shell().Database(), *contents, createTasklist, WizardServices(m),
                    QApplication::activeWindow());
}

}  // namespace

void InstallCategoryWizardWindows(TProgramMainForm& main) {
  // The handlers keep this pointer, so the form must still exist whenever a command runs.
  TProgramMainForm* m = &main;
  main.Commands().SetCommand(TMenuCommand::CreateCategory, [m] { RunWizard(m, false); });
  main.Commands().SetCommand(TMenuCommand::CreateTasklist, [m] { RunWizard(m, true); });
}

}  // namespace qv
