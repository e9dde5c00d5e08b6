// Learning one branch instead of the whole collection: repeating its outstanding
// elements (branch learning), reviewing all its memorized elements (material review) or
// reviewing its topics (topic review). The state of the run is the program-wide
// SubsetLearnRec() (collection/subset_learn_rec.h); the collection prepares its lists and
// hands out its elements (collection/subset_learning.cpp).
//
// An interrupted run survives the end of the program: its root, title, date, subset file
// and kind go into the collection's options (section "Learning" of collection.ini) when
// the collection closes and come back when it opens; the lists are prepared again from
// the branch root or the subset file when the run resumes.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

class TDatabase;

// What branch learning asks of the windows. Defaults do nothing.
class TBranchLearningWindows {
 public:
  virtual ~TBranchLearningWindows() = default;
  // The element window shows the element; starts (or resumes) learning mode 3, 4 or 5 on
  // the prepared run.
  virtual void GoToElement(std::int32_t) {}
  virtual void ResumeSubsetLearning() {}
  virtual void ResumeMaterialReview() {}
  virtual void ResumeTopicReview() {}
  // The contents window is closed (hidden) once learning starts.
  virtual void CloseContents() {}
  // The browser that opened the operation menu learns its own list in the kind of run.
  virtual void BrowserLearn(std::uint8_t /*kind*/) {}
};

// Installs the windows (not owned; nullptr restores the defaults); returns the previous.
TBranchLearningWindows* InstallBranchLearningWindows(TBranchLearningWindows* windows);
TBranchLearningWindows& BranchLearningWindows();

// Learns the element's branch in the kind of run (3 branch learning, 4 material review,
// 5 topic review). The run of the same branch root is resumed as it is; another element
// prepares a new run (a childless element offers its parent's branch first).
void LearnBranch(TDatabase& db, std::int32_t element, std::uint8_t kind);
// The operation menu's learning commands: the contents window's selected branch, or the
// browser's list when a browser opened the menu.
void LearnFromMenu(TDatabase& db, std::uint8_t kind);
// Prepares the run for the element or, for a childless element and when the user agrees,
// for its parent; true when something is to be learned. `element` becomes the root.
bool AskLearnParentBranch(TDatabase& db, std::int32_t& element);

// An interrupted run is kept: a kind of 3 to 5 with a branch root or a subset file.
bool InterruptedRunKept();
// "Resume " + "subset learning" | "material review" | "topic review" + "?" with the lines
// "Subset: " + title and "Date: " + date; empty when no run is kept.
std::string ResumeQuestion();

}  // namespace qv
