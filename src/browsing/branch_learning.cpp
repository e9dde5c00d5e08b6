// Branch learning: the contents window's learning commands and the interrupted run kept
// in the collection's options.
#include "browsing/branch_learning.h"

#include <exception>
#include <string>

#include "browsing/branch_operations.h"
#include "collection/subset_learn_rec.h"
#include "collection/database.h"
#include "foundation/cp1252.h"
#include "foundation/message_boxes.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"

namespace qv {

namespace {

TBranchLearningWindows gDefaultWindows;
TBranchLearningWindows* gWindows = &gDefaultWindows;

}  // namespace

TBranchLearningWindows* InstallBranchLearningWindows(TBranchLearningWindows* windows) {
  // The built-in defaults are reported as nullptr, so a caller can pass the result back later and
  // restore whatever was installed before.
  TBranchLearningWindows* previous = gWindows == &gDefaultWindows ? nullptr : gWindows;
  gWindows = windows ? windows : &gDefaultWindows;
  return previous;
}

TBranchLearningWindows& BranchLearningWindows() { return *gWindows; }

void LearnBranch(TDatabase& db, std::int32_t element, std::uint8_t kind) {
  TBranchLearningWindows& windows = BranchLearningWindows();
  try {
    if (element <= 0 || !IsRunKind(kind)) return;
    windows.GoToElement(element);
    TSubsetLearnRec& run = SubsetLearnRec();
    // The kind is stored before the roots are compared, so the same branch can go on in another
    // kind of run without being prepared again.
    run.kind = kind;
    // With run.branch at 12, element 12 goes straight to the switch, while element 15 must first
    // be prepared. A false result, from a refusal or from nothing to learn, leaves the contents
    // window open.
    if (element != run.branch && !AskLearnParentBranch(db, element)) return;
    switch (kind) {
      case lkSubsetLearning: windows.ResumeSubsetLearning(); break;
      case lkMaterialReview: windows.ResumeMaterialReview(); break;
      default: windows.ResumeTopicReview(); break;
    }
    windows.CloseContents();
  } catch (const std::exception& e) {
    ReportException("Cannot learn the branch", &e);
  }
}

void LearnFromMenu(TDatabase& db, std::uint8_t kind) {
  if (BranchOperationState().source == psBrowser) {
    BranchLearningWindows().BrowserLearn(kind);
    return;
  }
  LearnBranch(db, BranchWindows().SelectedElement(), kind);
}

bool AskLearnParentBranch(TDatabase& db, std::int32_t& element) {
  // Element 1 is the root and has no parent to offer, so it is tried as it is even when childless.
  // The parent must also differ from the element itself.
  if (element != 1 && !db.HasChildren(element)) {
    const std::int32_t parent = db.GetParent(element);
    if (parent > 0 && parent != element) {
      if (AskYesNo("Do you want to learn branch elements?\r\nBranch: " + WideToUtf8(db.GetTitleText(parent))) !=
          idYes)
        return false;
      // The reference carries the new root back to the caller; after a refusal it keeps the
      // element that was asked for.
      element = parent;
    }
  }
  return db.StartBranchLearning(element);
}

bool InterruptedRunKept() {
  const TSubsetLearnRec& run = SubsetLearnRec();
  return IsRunKind(run.kind) && (run.branch > 0 || !run.subsetFile.empty());
}

std::string ResumeQuestion() {
  // The empty string tells the caller that there is nothing to ask about, and it also ensures that
  // the kind below is one of the three named.
  if (!InterruptedRunKept()) return {};
  const TSubsetLearnRec& run = SubsetLearnRec();
  const char* what = run.kind == lkSubsetLearning ? "subset learning"
                     : run.kind == lkMaterialReview ? "material review"
                                                    : "topic review";
  return std::string("Resume ") + what + "?\r\nSubset: " + run.name + "\r\nDate: " + run.date;
}

}  // namespace qv
