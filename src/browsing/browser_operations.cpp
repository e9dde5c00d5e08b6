/*
 * Runs operations over all of a browser's elements. Postponing and advancing write the list to a
 * fixed file name in the subsets folder, then start the scheduling code. The coded operation and
 * the question swap take the list directly, need full access and report exceptions instead of
 * passing them on.
 */
#include "browsing/browser_operations.h"

#include <string>

#include "browsing/branch_operations.h"
#include "collection/collection_days.h"
#include "collection/database.h"
#include "collection/subset_processing.h"
#include "foundation/access_mode.h"
#include "foundation/message_boxes.h"
#include "foundation/progress_box.h"
#include "foundation/queue.h"
#include "foundation/reporting.h"
#include "scheduling/advance.h"
#include "scheduling/postpone.h"
#include "scheduling/postpone_dialog.h"
#include "registries/component_copies.h"
#include "registries/component_data.h"

namespace qv {

bool ProcessBrowserList(TDatabase& db, TQueue& list, std::uint8_t code) {
  if (AccessMode() != amFull) return false;
  try {
    // Codes that AsksConfirmation does not pick out run at once, without a question.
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
  // The counter outlives a run, so it is zeroed first; otherwise a cancelled dialog would return
  // an earlier run's count.
  PostponeStatistics().postponed = 0;
  ShowPostponeDialog(db, data);
  return PostponeStatistics().postponed;
}

bool AdvanceBrowserList(TDatabase& db, TQueue& list, std::uint8_t kind) {
  std::int32_t interval = 30;
  if (!InputAdvanceInterval(interval)) return false;
  std::string folder;
  if (!GetSubsetsFolder(db, folder)) return false;
  // AdvanceElements is given neither the list nor a path, so the file must be written before the
  // call.
  list.SaveToFile(folder + "/advance.sub");
  AdvanceElements(db, kind, interval);
  return true;
}

int SwapQuestionsAndAnswers(TDatabase& db, const TQueue& list) {
  if (AccessMode() != amFull) return 0;
  if (AskYesNo("Are you sure you want to swap all questions with answers in the element set?") != idYes) return 0;
  int swapped = 0;
  try {
    TProgressBox box;
    box.Start("Swapping questions with answers", list.Count());
    TElementFileScope elements(db);
    for (int i = 1; i <= list.Count(); ++i) {
      // The poll precedes the work: a cancel at i = 100 leaves 99 elements handled, and swaps
      // already saved stay.
      if (i % 50 == 0) {
        box.ShowDone(i);
        box.ShowCount("Swapped", swapped);
        if (box.Break()) break;
      }
      const std::int32_t n = list.GetElement(i);
      if (n < 1 || n > db.GetElementCount() || db.IsDeleted(n)) continue;
      TComponentData data(db);
      TDisposeOnExit dispose(data);
      if (!data.LoadElement(n)) continue;
      const int question = data.FindQuestionComponent();
      const int answer = data.FindAnswerComponent();
      if (question == 0 || answer == 0 || question == answer) continue;
      // Both text numbers are read before the swap, because the title check below needs the old
      // pairing.
      const std::int32_t oldQuestion = data.GetTextMember(question);
      const std::int32_t oldAnswer = data.GetTextMember(answer);
      SwapTextMembers(data, question, answer);
      SwapFontMembers(data, question, answer);
      data.SetModified();
      data.Save(n);
      ++swapped;
      // Zero is excluded because an element with title number 0 would otherwise match a question
      // with text number 0.
      if (oldQuestion != 0 && db.GetTitle(n) == oldQuestion) db.SetTitle(n, oldAnswer);
    }
    box.Finish();
  } catch (const std::exception& e) {
    ReportException("Error swapping questions with answers", &e);
  }
  return swapped;
}

}  // namespace qv
