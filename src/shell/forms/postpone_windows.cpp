/*
 * Connects the postponing and sorting commands to their dialogs. Installing fills the main form's
 * command table and gives the element window its branch postpone callback. Menu handlers look up
 * the open collection each time they run and do nothing without one, so they can be installed
 * before a collection is opened.
 */
#include "shell/forms/postpone_windows.h"

#include <QApplication>

#include "collection/collection_options.h"
#include "collection/database.h"
#include "element_window/element_command_windows.h"
#include "element_window/element_window.h"
#include "element_window/forms/element_window_form.h"
#include "foundation/message_boxes.h"
#include "foundation/reporting.h"
#include "platform/ini_file.h"
#include "scheduling/forms/postpone_dlg.h"
#include "scheduling/forms/rep_sort_dlg.h"
#include "scheduling/postpone.h"
#include "scheduling/postpone_dialog.h"
#include "browsing/forms/contents_window.h"
#include "shell/forms/browser_windows.h"
#include "shell/forms/program_services.h"
#include "statistics/forms/stats_form.h"

namespace qv {

namespace {

// Returns null unless a collection is open; HasDatabase is asked first because Database() returns
// a reference.
TDatabase* OpenDatabaseOf(TProgramMainForm& main) {
  if (!main.Shell().HasDatabase() || !main.Shell().Database().CollectionOpen()) return nullptr;
  return &main.Shell().Database();
}

// Learn > Postpone > Auto-postpone: on asks whether to postpone today's leftovers now.
void SwitchAutoPostpone(TProgramMainForm& main) {
  TDatabase* db = OpenDatabaseOf(main);
  if (!db) return;
  TCollectionOptions& o = CollectionOptions();
  // The option is flipped and written before the question, so No or Cancel only skips the
  // immediate postpone and auto-postpone stays on.
  o.autoPostpone = !o.autoPostpone;
  if (TIniFile* ini = db->CollectionIni()) ini->WriteBool("Learning", "Auto-postpone", o.autoPostpone);
  if (o.autoPostpone) {
    if (AskYesNoCancel("Do you want to postpone repetition leftovers now?\r\nThis will reduce your today's load of "
                       "material to learn") == idYes)
      AutoPostponeAndSort(*db, true);
    MessageBoxes().MsgDialogInformation(
        "Auto-postpone has been turned on\r\nMaterial overload will be reduced at the beginning of each day");
  } else {
    MessageBoxes().MsgDialogInformation("Automatic postponing of repetitions has been turned off");
    // Switching off clears the last-run value in memory and in the collection's ini file, keeping
    // the two equal.
    o.lastAutoPostpone = 0;
    if (TIniFile* ini = db->CollectionIni()) ini->WriteInteger("Learning", "Last Auto-postpone", 0);
  }
  main.RefreshMenus();
}

}  // namespace

void InstallPostponeWindows(TProgramMainForm& main) {
  TProgramMainForm* m = &main;
  InstallPostponeDialogWindow([] { return CurrentBrowser() != nullptr; }, [m] { m->RefreshWorkload(); });
  using C = TMenuCommand;
  main.Commands().SetCommand(C::AutoPostpone, [m] { SwitchAutoPostpone(*m); });
  const std::pair<C, int> kinds[] = {{C::PostponeTopics, 1}, {C::PostponeItems, 2}, {C::PostponeAll, 3}};
  for (const auto& [command, kind] : kinds) {
    // The init capture copies the number into the handler, which outlives the local array:
    // PostponeItems, for example, keeps 2.
    main.Commands().SetCommand(command, [m, kind = kind] {
      if (TDatabase* db = OpenDatabaseOf(*m)) ShowPostponeDialog(*db, MenuPostponeData(*db, kind));
    });
  }
  main.Commands().SetCommand(C::SortingCriteria, [m] {
    TDatabase* db = OpenDatabaseOf(*m);
    if (!db) return;
    TRepSortDlg dialog(*db, QApplication::activeWindow());
    dialog.openOutstandingBrowser = [m] { m->Commands().Run(TMenuCommand::ViewOutstanding); };
    dialog.exec();
  });
  // The element window must already be set on the form here, or the branch callback is not
  // installed. The callback holds a reference to the database object, which must outlive it.
  if (TElWindForm* form = main.ElementWindowForm()) {
    TElWind& elwind = form->Core();
    TDatabase& db = elwind.Database();
    elwind.CommandWindows().postponeBranch = [&db](std::int32_t root) {
      ShowPostponeDialog(db, BranchPostponeData(db, root, false));
    };
  }
}

// Only the dialog hook is cleared; the command handlers remain in the form's table.
void RemovePostponeWindows() { InstallPostponeDialog(nullptr); }

}  // namespace qv
