// The repair driver: close, copy, repair on a collection object of its own, reopen.
#include "shell/collection_repair.h"

#include <exception>
#include <memory>
#include <string>

#include "collection/repair.h"
#include "foundation/folders.h"
#include "foundation/progress_box.h"
#include "foundation/report_file.h"
#include "foundation/reporting.h"
#include "foundation/store_journal.h"
#include "shell/collection_password.h"
#include "shell/program_shell.h"

namespace qv {

bool RecoverCollection(TProgramShell& shell) {
  if (!shell.HasDatabase() || !shell.Database().CollectionOpen()) return false;
  TDatabase& db = shell.Database();
  std::string knoPath = db.KnoPath();
  const std::string path = db.CollectionPath();
  bool completed = false;
  try {
    shell.CloseCurrentCollection();
    // Nothing is written before the copy exists.
    const std::string backup = BackUpBeforeRepair(knoPath);
    if (!backup.empty()) {
      SetRepairRunning(true);
      auto repair = std::make_unique<TRDatabase>();
      repair->InstallServices(db.InstalledServices());
      std::string openPath = knoPath;
      repair->OpenCollection(openPath, false);
      if (!repair->CollectionOpen()) {
        repair->ReportProblem("Fatal error! Cannot open database " + path);
        SetRepairRunning(false);
        shell.QuitWithoutSaving();
        return false;
      }
      shell.Windows().MinimizeForRepair();
      TProgressReceiver* previousBox = CurrentProgressBox();
      auto box = std::make_unique<TProgressBox>();
      SetCurrentProgressBox(box.get());
      const bool reportOpen = OpenReportFile("Recover", !RepairOptions().backup);
      if (reportOpen) {
        try {
          completed = repair->RunPhases(*box);
        } catch (const std::exception& e) {
          ReportException("Error recovering " + path, &e);
        }
      }
      repair->CloseCollection();
      repair.reset();
      // A write that failed, to the end of the close, leaves the repair not completed.
      if (StoreWriteFailure().error != 0) completed = false;
      if (!reportOpen) {
        // The user refused the report: no phase ran, and the copy is not needed.
        EndRepairBackup(path, backup, false);
      } else if (completed) {
        const bool keepCopy = RepairOptions().backup || RepairOptions().copyPromised;
        EndRepairBackup(path, backup, keepCopy);
        if (keepCopy) box->ReportMessage("The collection as it was before the repair is kept in: " + backup, false);
      } else {
        // The copy stays, and the user is told where it is.
        EndRepairBackup(path, backup, true);
        box->ReportMessage(InterruptedRepairText(backup), true);
      }
      box->Finish();
      SetCurrentProgressBox(previousBox);
      box.reset();
      shell.Windows().RestoreAfterRepair();
      CloseReportFile(true);
      if (reportOpen && !completed) ReportWarning(InterruptedRepairText(backup));
    }
  } catch (const std::exception& e) {
    ReportException("Cannot proceed with collection repair", &e);
  }
  SetRepairRunning(false);
  SkipPasswordOnce(true);
  shell.SwitchCollection(knoPath, false);
  SkipPasswordOnce(false);
  return completed;
}

}  // namespace qv
