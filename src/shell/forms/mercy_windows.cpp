/*
 * Runs the Mercy dialog on the open collection and brings the main windows up to date when it is
 * accepted. The menu command passes a null list, while another caller can hand in a queue of its
 * own and use the returned count.
 */
#include "shell/forms/mercy_windows.h"

#include <QApplication>

#include "collection/database.h"
#include "browsing/forms/contents_window.h"
#include "element_window/element_window.h"
#include "element_window/forms/element_window_form.h"
#include "foundation/access_mode.h"
#include "scheduling/forms/mercy_dlg.h"
#include "shell/forms/program_services.h"
#include "statistics/forms/stats_form.h"
#include "statistics/statistics_rows.h"

namespace qv {

std::int32_t ShowMercyForm(TProgramMainForm& main, const TQueue* list) {
  if (AccessMode() == amRead) return 0;
  if (!main.Shell().HasDatabase() || !main.Shell().Database().CollectionOpen()) return 0;
  TDatabase& db = main.Shell().Database();
  // Committed before OutstandingCountText and the form read the collection, so neither works from
  // a state with a repetition still pending.
  db.CommitPendingRepetition();
  TElWind* elwind = main.ElWind();
  TMercyPlan& plan = MercyPlan();
  plan.driver = mdReschedulingPeriod;
  plan.period = plan.gather = 1;
  std::int32_t rescheduled = 0;
  {
    // The wait cursor covers building the form; it is taken off before exec, where the user needs
    // the normal one.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TMercyForm form(db, list, OutstandingCountText(db), QApplication::activeWindow());
    QApplication::restoreOverrideCursor();
    if (form.exec() == QDialog::Accepted) {
      rescheduled = form.Rescheduled();
      main.OpenWorkload();
      main.RefreshStatistics();
      if (elwind) main.ShowElementData(elwind->DisplayedElement());
    }
  }
  if (elwind) elwind->SetDefaultFocus();
  return rescheduled;
}

void InstallMercyWindows(TProgramMainForm& main) {
  TProgramMainForm* m = &main;
  main.Commands().SetCommand(TMenuCommand::ToolsMercy, [m] { ShowMercyForm(*m, nullptr); });
}

}  // namespace qv
