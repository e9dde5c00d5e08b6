#include "browsing/browser_operations.h"

#include <string>

#include "browsing/branch_operations.h"
#include "collection/collection_days.h"
#include "collection/database.h"
#include "collection/subset_processing.h"
#include "foundation/access_mode.h"
#include "foundation/message_boxes.h"
#include "foundation/queue.h"
#include "foundation/reporting.h"
#include "scheduling/advance.h"
#include "scheduling/postpone.h"
#include "scheduling/postpone_dialog.h"

namespace qv {

bool ProcessBrowserList(TDatabase& db, TQueue& list, std::uint8_t code) {
  if (AccessMode() != amFull) return false;
  try {
    if (AsksConfirmation(code) &&
        AskYesNo("Do you want to " + OperationVerb(code) + " browser elements") != idYes)
      return false;
    ProcessSubset(db, list, code);
    return true;
  } catch (const std::exception& e) {
    ReportException("Cannot perform operation on the browser", &e);
  }
  return false;
}

std::int32_t PostponeBrowserList(TDatabase& db, TQueue& list) {
  std::string folder;
  if (!GetSubsetsFolder(db, folder)) return 0;
  const std::string file = folder + "/postponing.sub";
  list.SaveToFile(file);
  TPostponeData data = BranchPostponeData(db, 1, false);
  data.ScopeKind = 2;
  data.ScopeFile = file;
  PostponeStatistics().postponed = 0;
  ShowPostponeDialog(db, data);
  return PostponeStatistics().postponed;
}

bool AdvanceBrowserList(TDatabase& db, TQueue& list, std::uint8_t kind) {
  std::int32_t interval = 30;
  if (!InputAdvanceInterval(interval)) return false;
  std::string folder;
  if (!GetSubsetsFolder(db, folder)) return false;
  list.SaveToFile(folder + "/advance.sub");
  AdvanceElements(db, kind, interval);
  return true;
}

}  // namespace qv
