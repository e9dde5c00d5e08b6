// The branch operations of the contents window: one element operation (the codes and
// verbs of collection/subset_processing.h) applied to the selected branch, or, when a
// browser opened the operation menu, to the browser's elements. Before a contents-side
// operation the user chooses the elements (the node dialog) and confirms; the collection
// then runs the operation over the list (ProcessSubset).
//
// Also here: the other branch commands of the contents window (postpone, advance, arrange
// in folders, the branch as a subset file, view in a browser, random test).
//
// The windows are reached through TBranchWindows, whose defaults do nothing; a dialog
// that is not there counts as cancelled, so nothing runs without the user's consent.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

class TDatabase;
class TQueue;

// Which side opened the operation menu last.
enum TProcessSource : std::uint8_t { psContents = 0, psBrowser = 1 };

// The program-wide state of the branch operations.
struct TBranchOperationState {
  TProcessSource source = psContents;
  // The window the commands go to has been set (the menu was opened by either side).
  bool targetSet = false;
  // The code of the operation running now; 0 outside RunBranchOperation.
  std::uint8_t runningCode = 0;
  // The node dialog's choices, set to true before each contents-side operation.
  bool includeTop = true;
  bool allDescendants = true;
  // A registry window asked for a member (21, 24, 25 templates, 27 a picture); 0 none.
  std::uint8_t pendingRegistryRequest = 0;
};

TBranchOperationState& BranchOperationState();

// What the branch operations ask of the windows. Defaults do nothing.
class TBranchWindows {
 public:
  virtual ~TBranchWindows() = default;
  // The contents window's selected element (0 none).
  virtual std::int32_t SelectedElement() { return 0; }
  // The node dialog with its message; the choices come in preset and go out chosen.
  // True for OK.
  virtual bool ShowNodeDialog(const std::string& /*message*/, bool& /*includeTop*/, bool& /*allDescendants*/) {
    return false;
  }
  // The contents windows: collapse (unrestore) the element's node; make an element
  // visible; give the tree the focus when the window is visible and not minimized;
  // reload the whole tree; rebuild an element's children; refresh a branch in the other
  // contents window.
  virtual void CollapseContentsNode(std::int32_t) {}
  virtual void MakeVisible(std::int32_t) {}
  virtual void FocusTree() {}
  virtual void ReloadTree() {}
  virtual void RebuildChildren(std::int32_t) {}
  virtual void RefreshOtherContentsBranch(std::int32_t) {}
  // The browser that opened the menu runs the operation over its elements; its postpone
  // and advance commands.
  virtual void BrowserSubsetOperation(std::uint8_t) {}
  virtual void BrowserPostpone(bool /*dilute*/) {}
  virtual void BrowserAdvance(std::uint8_t /*kind*/) {}
  // The registry window of the kind (10 templates, 4 images) opens in its request mode for
  // the contents window; the member chosen comes back through RegistryChoiceReply or
  // InsertPictureReply.
  virtual void RequestRegistryMember(std::uint8_t /*registryKind*/, std::uint8_t /*request*/) {}
  // File choices: an existing subset file of the collection; a new subset file name.
  // Empty when cancelled.
  virtual std::string ChooseSubsetFile() { return {}; }
  virtual std::string ChooseSubsetFileName() { return {}; }
  // The main window opens a subset browser on the file; a random test of the file.
  virtual void OpenSubsetBrowser(const std::string&) {}
  virtual void RandomTestSubset(const std::string&) {}
  // The postpone dialog for the branch (the element), diluting or not.
  virtual void ShowBranchPostponeDialog(std::int32_t /*element*/, bool /*dilute*/) {}
  // The memorized elements of the collection's subsets/advance.sub are advanced (kind 1
  // topics, 2 items, 3 all) within the interval.
  virtual void AdvanceElements(std::uint8_t /*kind*/, std::int32_t /*interval*/) {}
  // The main window refills its category box.
  virtual void FillCategoryCombo() {}
};

// Installs the windows (not owned; nullptr restores the defaults); returns the previous.
TBranchWindows* InstallBranchWindows(TBranchWindows* windows);
TBranchWindows& BranchWindows();

// The contents window opened the menu (its process button, the postpone and count-burden
// commands, the toolbar operations): its commands go to the contents window. A browser
// that opens the menu calls it with psBrowser.
void SetProcessSource(TProcessSource source);

// A menu command: asks the value the operation needs (ordinal, range, A-Factor, blend
// subset and factor, new title, forgetting index; a template or picture through the
// registry window) and runs the operation. Nothing runs when the user cancels.
void RunMenuOperation(TDatabase& db, std::uint8_t code);
// The command that gives the elements the collection's default forgetting index (0).
void RunDefaultForgettingIndex(TDatabase& db);
// The registry window's replies: the chosen template (pending requests 21, 24, 25) or
// picture (27); the operation runs.
void RegistryChoiceReply(TDatabase& db, std::int32_t member);
void InsertPictureReply(TDatabase& db, std::int32_t member);

// The dispatcher: the contents side (ProcessBranch) or the browser that opened the menu.
void RunBranchOperation(TDatabase& db, std::uint8_t code);
// The contents side: the node dialog, the confirmation, the list of the branch's elements
// and the run.
void ProcessBranch(TDatabase& db, std::uint8_t code);
// "This operation will " + verb + " selected elements"; true for OK.
bool ShowNodeDialog(std::uint8_t code);
// The Yes/No question "Do you want to <verb> all descendants|children of "<title>"".
bool ConfirmBranchOperation(TDatabase& db, std::int32_t element, std::uint8_t code);
// The codes that change elements and are confirmed before they run.
bool AsksConfirmation(std::uint8_t code);
// The elements of the branch in tree order as the node dialog's choices say.
void CollectBranchElements(TDatabase& db, std::int32_t element, bool allDescendants, bool includeTop, TQueue& list);

// The branch commands.
// Writes the element's children, or the element with its descendants, to the file; true
// when written. Failure: "Cannot save node subset to " + file.
bool SaveBranchAsSubset(TDatabase& db, std::int32_t element, const std::string& file, bool childrenOnly);
// The collection's subsets/last_branch.sub ("" when the folder cannot be made).
std::string BranchSubsetFile(TDatabase& db);
void ViewBranch(TDatabase& db, bool childrenOnly);
void SaveBranchAsSubsetCommand(TDatabase& db);
void RandomTestBranch(TDatabase& db);
void PostponeBranch(TDatabase& db, bool dilute);
// Kind 1 topics, 2 items, 3 all.
void AdvanceBranch(TDatabase& db, std::uint8_t kind);
void ArrangeInFolders(TDatabase& db, std::int32_t element, bool regroup);

}  // namespace qv
