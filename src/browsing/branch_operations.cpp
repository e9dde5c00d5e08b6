// The branch operations of the contents window and its other branch commands.
#include "browsing/branch_operations.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <string>

#include "foundation/access_mode.h"
#include "collection/collection_days.h"
#include "collection/collection_options.h"
#include "collection/database.h"
#include "collection/subset_processing.h"
#include "foundation/cp1252.h"
#include "foundation/message_boxes.h"
#include "foundation/queue.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "scheduling/advance.h"

namespace qv {

namespace {

TBranchWindows gDefaultWindows;
TBranchWindows* gWindows = &gDefaultWindows;

constexpr std::uint8_t kTemplateRegistry = 10;
// Registry numbers and request codes are separate sets: this 4 and the 4 of kRequestPicture go
// into different arguments of RequestRegistryMember.
constexpr std::uint8_t kImageRegistry = 4;
// The registry window's request codes: a member for the caller, a picture to insert.
constexpr std::uint8_t kRequestMember = 7;
constexpr std::uint8_t kRequestPicture = 4;

// A title as UTF-8: for the messages and for the new title the user types.
std::string Title(TDatabase& db, std::int32_t n) { return WideToUtf8(db.GetTitleText(n)); }

// The test relies on the order of the operation codes: a code placed between eoDismiss and
// eoUndismiss gets the dialog too.
bool AsksNodeDialog(std::uint8_t code) { return (code >= eoDismiss && code <= eoUndismiss) || code == eoSetTitle; }


// The list of the branch, written to the file.
void WriteBranchFile(TDatabase& db, std::int32_t element, const std::string& file, bool childrenOnly) {
  TQueue list;
  if (childrenOnly)
    db.CollectChildren(element, list);
  else
    db.CollectBranch(element, list);
  list.SaveToFile(file);
}

// After new titles: the tree shows them (the root's title is the tree's caption).
void RefreshRetitledBranch(TDatabase& db, std::int32_t element) {
  TBranchWindows& windows = BranchWindows();
  // The root has no parent whose children could be rebuilt, so the whole tree is loaded again.
  if (element == 1) {
    windows.ReloadTree();
    return;
  }
  const std::int32_t parent = db.GetParent(element);
  windows.CollapseContentsNode(parent);
  windows.RebuildChildren(parent);
}

}  // namespace

bool AsksConfirmation(std::uint8_t code) {
  // Both ranges include their ends and follow the order of the codes. Codes between eoResetHistory
  // and eoSetAFactor run without a question, so a new code's place decides whether the user is
  // asked.
  return (code >= eoDismiss && code <= eoResetHistory) || (code >= eoSetAFactor && code <= eoReschedule);
}

TBranchOperationState& BranchOperationState() {
  // One state for the whole program, made on first use. The menu, the registry replies and the
  // dispatcher all pass their choices through it.
  static TBranchOperationState state;
  return state;
}

TBranchWindows* InstallBranchWindows(TBranchWindows* windows) {
  TBranchWindows* previous = gWindows == &gDefaultWindows ? nullptr : gWindows;
  gWindows = windows ? windows : &gDefaultWindows;
  return previous;
}

TBranchWindows& BranchWindows() { return *gWindows; }

void SetProcessSource(TProcessSource source) {
  TBranchOperationState& st = BranchOperationState();
  st.source = source;
  // RunBranchOperation refuses to run until a source has been set here once; the source then holds
  // for later commands until another replaces it.
  st.targetSet = true;
}

// ---- Menu commands --------------------------------------------------------------------------------

void RunMenuOperation(TDatabase& db, std::uint8_t code) {
  // Each case puts the operation's parameter into the shared state, and the common call after the
  // switch runs it. A cancelled input returns at once, so nothing runs with a value the user did
  // not confirm.
  TSubsetOperationState& s = SubsetOperationState();
  TBranchWindows& windows = BranchWindows();
  try {
    switch (code) {
      case eoSetOrdinal:
        if (!GetValue("Input the ordinal", s.ordinal, 0, 0, 1000000)) return;
        break;
      case eoDifficultyOrdinal:
        // The range is offered afresh each time, from 1 to the collection's total, whereas the
        // plain ordinal above starts from the value left in the state.
        s.low = 1;
        s.high = db.Header().Total;
        if (!InputRange(s.low, s.high, 0, 0, 1000000)) return;
        break;
      case eoBlendOrdinals: {
        const std::string file = windows.ChooseSubsetFile();
        if (file.empty()) return;
        double weight = 0.5;
        if (!GetValue("Input the blend factor for subset [0..1]", weight, 2, 0, 1)) return;
        s.blendWeight = weight;
        // The state owns the loaded subset for the length of the run. It is loaded only after the
        // weight is accepted, so a cancelled input leaves no queue behind.
        s.blendSubset = std::make_unique<TQueue>(file, false);
        break;
      }
      case eoSetAFactor:
        if (!GetValue("Input A-Factor", s.aFactor, 2, 1.01, 3)) return;
        break;
      case eoModifyAFactor: {
        double modifier = 1;
        if (!GetValue("Input A-Factor modifier", modifier, 2, 0.2, 2)) return;
        s.aFactorScale = modifier;
        break;
      }
      case eoApplyTemplate:
      case eoMergeTemplate:
      case eoAddTemplate:
      case eoInsertPicture:
        // The operation runs when the registry window sends the chosen member.
        if (AccessMode() != amFull) return;
        // The code is stored before the window is asked, because the reply brings only a member
        // number and finds its operation here.
        BranchOperationState().pendingRegistryRequest = code;
        if (code == eoInsertPicture)
          windows.RequestRegistryMember(kImageRegistry, kRequestPicture);
        else
          windows.RequestRegistryMember(kTemplateRegistry, kRequestMember);
        return;
      case eoSetTitle: {
        const std::int32_t selected = windows.SelectedElement();
        std::string title = selected > 0 ? Title(db, selected) : std::string();
        if (!MessageBoxes().InputQuery("New Title", "Title", title, TTextForm::Utf8)) return;
        s.title = title;
        // This case runs the operation itself and returns, because the tree can show the new
        // titles only after the run; a break would run the operation a second time.
        RunBranchOperation(db, code);
        if (selected > 0) RefreshRetitledBranch(db, selected);
        return;
      }
      case eoSetForgettingIndex: {
        // The input starts from the collection's default index, not from the last one used, which
        // may be the 0 set by RunDefaultForgettingIndex.
        int fi = db.Header().DefaultForgettingIndex;
        if (!GetIntValue("Input forgetting index", fi, 3, 20)) return;
        s.forgettingIndex = fi;
        break;
      }
      default: break;
    }
    RunBranchOperation(db, code);
    // RunBranchOperation reports exceptions instead of passing them on, so the subset is released
    // after a failed run as well.
    if (code == eoBlendOrdinals) s.blendSubset.reset();
  } catch (const std::exception& e) {
    ReportException("Cannot perform operation on a branch", &e);
  }
}

void RunDefaultForgettingIndex(TDatabase& db) {
  // Zero lies outside the 3 to 20 that the menu accepts, so it cannot be confused with an index
  // typed by the user.
  SubsetOperationState().forgettingIndex = 0;
  RunBranchOperation(db, eoSetForgettingIndex);
}

void RegistryChoiceReply(TDatabase& db, std::int32_t member) {
  TBranchOperationState& st = BranchOperationState();
  const std::uint8_t code = st.pendingRegistryRequest;
  // A reply is taken only while a template operation is waiting. A pending picture request is left
  // untouched for InsertPictureReply.
  if (code != eoApplyTemplate && code != eoMergeTemplate && code != eoAddTemplate) return;
  // Cleared before the run, so that a second reply to the same request finds nothing pending and
  // cannot repeat the operation.
  st.pendingRegistryRequest = 0;
  SubsetOperationState().templateMember = member;
  RunBranchOperation(db, code);
}

void InsertPictureReply(TDatabase& db, std::int32_t member) {
  TBranchOperationState& st = BranchOperationState();
  if (st.pendingRegistryRequest != eoInsertPicture) return;
  st.pendingRegistryRequest = 0;
  SubsetOperationState().picture = member;
  RunBranchOperation(db, eoInsertPicture);
}

// ---- The dispatcher and the contents side ----------------------------------------------------------

void RunBranchOperation(TDatabase& db, std::uint8_t code) {
  TBranchOperationState& st = BranchOperationState();
  if (!st.targetSet) {
    ReportError("Subset not specified for subset operation");
    return;
  }
  // The code is visible to others only while the operation runs. Both handlers fall through to the
  // reset below, so a failure does not leave it set.
  st.runningCode = code;
  try {
    // Only the contents side is processed here; a browser works on its own list and gets just the
    // code.
    if (st.source == psContents)
      ProcessBranch(db, code);
    else
      BranchWindows().BrowserSubsetOperation(code);
  } catch (const std::exception& e) {
    ReportException("Cannot perform operation on a branch", &e);
  } catch (...) {
    ReportError("Cannot perform operation on a branch");
  }
  st.runningCode = 0;
}

void ProcessBranch(TDatabase& db, std::uint8_t code) {
  TBranchOperationState& st = BranchOperationState();
  TBranchWindows& windows = BranchWindows();
  try {
    if (AccessMode() != amFull) return;
    // Both choices start as true on every run. Otherwise an answer from an earlier node dialog
    // would carry over to operations that show no dialog.
    st.includeTop = true;
    st.allDescendants = true;
    if (AsksNodeDialog(code) && !ShowNodeDialog(code)) return;
    const std::int32_t element = windows.SelectedElement();
    if (element <= 0) return;
    // The question comes after the node dialog because its wording, children or descendants,
    // depends on the choice made there.
    if (AsksConfirmation(code) && !ConfirmBranchOperation(db, element, code)) return;
    windows.CollapseContentsNode(element);
    TQueue list;
    CollectBranchElements(db, element, st.allDescendants, st.includeTop, list);
    ProcessSubset(db, list, code);
    windows.MakeVisible(element);
    windows.FocusTree();
  } catch (const std::exception& e) {
    ReportException("Cannot perform operation on a branch", &e);
  } catch (...) {
    ReportError("Cannot perform operation on a branch");
  }
}

bool ShowNodeDialog(std::uint8_t code) {
  TBranchOperationState& st = BranchOperationState();
  // The dialog works on copies, so cancelling it leaves the shared choices as they were.
  bool top = st.includeTop;
  bool all = st.allDescendants;
  if (!BranchWindows().ShowNodeDialog("This operation will " + OperationVerb(code) + " selected elements", top, all))
    return false;
  st.includeTop = top;
  st.allDescendants = all;
  return true;
}

bool ConfirmBranchOperation(TDatabase& db, std::int32_t element, std::uint8_t code) {
  const std::string scope = BranchOperationState().allDescendants ? "descendants" : "children";
  return AskYesNo("Do you want to " + OperationVerb(code) + " all " + scope + " of \"" + Title(db, element) + "\"") ==
         idYes;
}

void CollectBranchElements(TDatabase& db, std::int32_t element, bool allDescendants, bool includeTop, TQueue& list) {
  list.Clear(false);
  if (allDescendants) {
    // A cancelled collection gives no list: no operation runs on part of a branch.
    if (!db.CollectBranch(element, list)) {
      list.Clear(false);
      return;
    }
    // List positions count from 1. For branch 5 with descendants 6 and 9, a list of 5, 6, 9
    // becomes 6, 9; the test keeps a first entry that is not the branch's own element.
    if (!includeTop && list.PeekFirst() == element) list.DeleteAt(1);
  } else {
    // The children come without the element itself, so here the top is added when wanted, where
    // the full branch has it removed when unwanted.
    db.CollectChildren(element, list);
    if (includeTop) list.AddElement(element, true);
  }
}

// ---- Branch commands --------------------------------------------------------------------------------

bool SaveBranchAsSubset(TDatabase& db, std::int32_t element, const std::string& file, bool childrenOnly) {
  try {
    // Failures are reported here and turned into false, so callers can stop without showing a
    // second message.
    WriteBranchFile(db, element, file, childrenOnly);
    return true;
  } catch (const std::exception& e) {
    ReportException("Cannot save node subset to " + file, &e);
  } catch (...) {
    ReportError("Cannot save node subset to " + file);
  }
  return false;
}

std::string BranchSubsetFile(TDatabase& db) {
  std::string folder;
  if (!GetSubsetsFolder(db, folder)) return {};
  // The name is fixed, so each viewed or tested branch replaces the one saved before it.
  return folder + "/last_branch.sub";
}

namespace {

// The selected branch saved as the last branch subset: its file, empty when nothing is
// selected or the branch could not be saved.
std::string SaveSelectedBranch(TDatabase& db, bool childrenOnly) {
  const std::int32_t element = BranchWindows().SelectedElement();
  if (element <= 0) return {};
  const std::string file = BranchSubsetFile(db);
  // An empty name covers a missing folder as well as a failed save, so callers need a single test
  // before they open or test the subset.
  if (file.empty() || !SaveBranchAsSubset(db, element, file, childrenOnly)) return {};
  return file;
}

}  // namespace

void ViewBranch(TDatabase& db, bool childrenOnly) {
  try {
    const std::string file = SaveSelectedBranch(db, childrenOnly);
    if (!file.empty()) BranchWindows().OpenSubsetBrowser(file);
  } catch (const std::exception& e) {
    ReportException("Cannot view a branch", &e);
  } catch (...) {
    ReportError("Cannot view a branch");
  }
}

void SaveBranchAsSubsetCommand(TDatabase& db) {
  // Declared outside the try block so that the handlers can name the file.
  std::string file;
  try {
    const std::int32_t element = BranchWindows().SelectedElement();
    if (element <= 0) return;
    file = BranchWindows().ChooseSubsetFileName();
    if (file.empty()) return;
    SaveBranchAsSubset(db, element, file, false);
  } catch (const std::exception& e) {
    ReportException("Cannot write to " + file, &e);
  } catch (...) {
    ReportError("Cannot write to " + file);
  }
}

void RandomTestBranch(TDatabase& db) {
  try {
    const std::string file = SaveSelectedBranch(db, false);
    if (!file.empty()) BranchWindows().RandomTestSubset(file);
  } catch (const std::exception& e) {
    ReportException("Cannot random test Contents branch", &e);
  } catch (...) {
    ReportError("Cannot random test Contents branch");
  }
}

void PostponeBranch(TDatabase& db, bool dilute) {
  (void)db;
  TBranchWindows& windows = BranchWindows();
  // When a browser opened the menu, the operation concerns its list, and the selection in the
  // contents window is not consulted.
  if (BranchOperationState().source == psBrowser) {
    windows.BrowserPostpone(dilute);
    return;
  }
  const std::int32_t element = windows.SelectedElement();
  if (element > 0) windows.ShowBranchPostponeDialog(element, dilute);
}

void AdvanceBranch(TDatabase& db, std::uint8_t kind) {
  TBranchWindows& windows = BranchWindows();
  if (BranchOperationState().source == psBrowser) {
    windows.BrowserAdvance(kind);
    return;
  }
  try {
    const std::int32_t element = windows.SelectedElement();
    if (element <= 0) return;
    // The input starts at 30, and the branch file is written only once the interval is accepted.
    std::int32_t interval = 30;
    if (!InputAdvanceInterval(interval)) return;
    std::string folder;
    if (!GetSubsetsFolder(db, folder)) return;
    // AdvanceElements receives only the kind and the interval, not the elements, so the branch has
    // to be on disk before the call. If writing throws, the advance is skipped.
    WriteBranchFile(db, element, folder + "/advance.sub", false);
    windows.AdvanceElements(kind, interval);
  } catch (const std::exception& e) {
    ReportException("Cannot advance the branch", &e);
  }
}

void ArrangeInFolders(TDatabase& db, std::int32_t element, bool regroup) {
  TBranchWindows& windows = BranchWindows();
  try {
    if (element <= 0) return;
    // Folders hold at least 5 children, so a branch of 5 descendants or fewer has nothing to
    // divide.
    if (db.GetDescendantCount(element) <= 5) {
      ReportWarning("Nothing to arrange\r\n" + db.DescribeElement(element));
      return;
    }
    // Raising the limit to 5 keeps the input range from being empty when the option is smaller.
    const int limit = std::max<int>(5, CollectionOptions().childrenLimit);
    // The proposal is 70 percent of the limit: 60 gives 42. A limit of 5 gives 3.5, rounded to 4
    // and raised to 5, so the proposal stays within the range asked for below.
    int perFolder = std::max<int>(5, static_cast<int>(RoundHalfEven(0.7 * limit)));
    if (!GetIntValue("Number of children per folder: " + Title(db, element), perFolder, 5, limit)) return;
    db.ArrangeInFolders(element, perFolder, regroup);
    // The tree opens on what follows the element: its first new folder.
    windows.MakeVisible(db.GetNextElement(element));
    windows.RefreshOtherContentsBranch(element);
    windows.FillCategoryCombo();
  } catch (const std::exception& e) {
    ReportException("Cannot arrange the branch in folders", &e);
  }
}

}  // namespace qv
