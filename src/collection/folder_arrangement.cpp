/*
 * Spreads the elements of a branch over a fresh tree of folders, filling one leaf folder before
 * the next is begun. ArrangeInFolders lists the branch, sets aside the placeholder folders it can
 * do without, sizes the new tree with the two level functions, has CreateFolders build it and
 * moves the elements into the leaves in list order. Deletion comes last, since old folders can go
 * only after their contents have moved out. Meanwhile gArranging is up, which ArrangingInFolders
 * reports to the deletion of branches.
 */
#include "collection/folder_arrangement.h"

#include <cmath>
#include <memory>
#include <stdexcept>
#include <unordered_set>
#include <vector>

#include "collection/database.h"
#include "collection/titles.h"
#include "foundation/cp1252.h"
#include "foundation/progress_box.h"
#include "foundation/queue.h"
#include "foundation/reporting.h"
#include "foundation/store_journal.h"
#include "foundation/strings.h"
#include "registries/registry.h"

namespace qv {

namespace {

bool gArranging = false;

// Raises the arranging flag for its lifetime, also when the arrangement fails.
class TArrangingScope {
 public:
  TArrangingScope() : previous_(gArranging) { gArranging = true; }
  ~TArrangingScope() { gArranging = previous_; }
  TArrangingScope(const TArrangingScope&) = delete;
  TArrangingScope& operator=(const TArrangingScope&) = delete;

 private:
  // Restoring the earlier value, not false, keeps the flag up for an outer scope when scopes nest.
  bool previous_;
};

// The priority list is written once, when the arrangement ends, instead of once for each
// folder added: the whole arrangement is one store operation, so nothing is lost by it.
class TDeferredSave {
 public:
  explicit TDeferredSave(TQueue* queue) : queue_(queue), autoSave_(queue && queue->IsAutoSave()) {
    if (queue_) queue_->SetAutoSave(false);
  }
  // A queue that did not save by itself before is not saved here either.
  ~TDeferredSave() {
    if (!queue_) return;
    queue_->SetAutoSave(autoSave_);
    if (autoSave_) queue_->Save();
  }
  TDeferredSave(const TDeferredSave&) = delete;
  TDeferredSave& operator=(const TDeferredSave&) = delete;

 private:
  TQueue* queue_;
  bool autoSave_;
};

}  // namespace

bool ArrangingInFolders() { return gArranging; }

// Raises the level until the capacity reaches n: 120 elements at 10 per folder pass 10 and 100 and
// stop at 1000, giving 3. An n of 0 gives 1.
std::int32_t ComputeFolderLevelCount(std::int32_t n, std::int32_t perFolder) {
  std::int32_t levels = 1;
  // Single precision, as the level count has always been computed; 31 levels hold any
  // collection even at 2 per folder.
  while (levels < 31 && std::lround(std::pow(static_cast<float>(perFolder), static_cast<float>(levels))) < n)
    ++levels;
  return levels;
}

std::int32_t ComputeFoldersPerFolder(std::int32_t n, std::int32_t levels, std::int32_t perFolder) {
  if (levels <= 1) return 0;
  std::int32_t k = 0;
  try {
    if (perFolder <= 0) throw std::invalid_argument("No children per folder");
    // The rounded root is only a first guess and may be too small; the loop below raises it. For n
    // = 120, 3 levels and 10 per folder, the root of 12 rounds to 3, whose 9 leaves hold 90, so k
    // becomes 4 with 160 places.
    k = static_cast<std::int32_t>(
        std::lround(std::pow(static_cast<double>(n) / perFolder, 1.0 / static_cast<double>(levels - 1))));
    while (static_cast<double>(n) > static_cast<double>(perFolder) * std::pow(static_cast<double>(k), levels - 1))
      ++k;
  } catch (const std::exception& e) {
    ReportException("Error computing the number of folders per folder", &e);
  }
  return k;
}

namespace {

// The folders below `folder`, `levels` deep, k in each; the deepest ones are appended to
// the leaves in tree order.
void CreateFolders(TDatabase& db, TDatabaseServices& hooks, std::int32_t folder, std::int32_t levels,
                   TProgressBox* box, std::vector<std::int32_t>& leaves, std::int32_t k) {
  if (box) box->ShowText("Creating Folders: #" + IntToStr(folder));
  if (levels <= 1) {
    leaves.push_back(folder);
    return;
  }
  // With k = 4 and 3 levels this adds 4 folders under the root and 16 leaves under those.
  for (std::int32_t i = 0; i < k; ++i) {
    const std::int32_t added = db.AddElement(-1, folder, etTopic, 0);
    if (added == 0) throw std::runtime_error("No folder could be added under #" + IntToStr(folder));
    // Dismissed, because branch deletion refuses other elements during an arrangement and unused
    // folders must be deletable later.
    hooks.DismissElement(db, added);
    CreateFolders(db, hooks, added, levels - 1, box, leaves, k);
  }
}

}  // namespace

void TDatabase::ArrangeInFolders(std::int32_t root, std::int32_t perFolder, bool wholeBranches) {
  // These scopes end in reverse order: the record cache and the priority save finish while the
  // store operation is still open, and the flag drops last.
  TArrangingScope arranging;
  TStoreOperation operation;
  TDeferredSave priorities(PriorityQueue());
  // The tree nodes and element records moved, added and renamed wait in memory and are
  // written once, at the end of the operation.
  TRecordCache records(*this);
  try {
    if (perFolder < 1) throw std::invalid_argument("No children per folder");
    const std::u16string name = GetTitleText(root);
    TQueue list;
    if (!CollectBranch(root, list)) return;
    // The root holds the new tree, so it must not be moved into one of its own leaves.
    if (list.Count() > 0 && list.GetElement(1) == root) list.DeleteAt(1);
    TQueue dispensable;
    CollectDispensableFolders(list, dispensable);
    // Dispensable folders get no place in a leaf, so they do not count towards the size of the
    // tree.
    const std::int32_t n = list.Count() - dispensable.Count();
    const std::int32_t levels = ComputeFolderLevelCount(n, perFolder);
    if (levels > 1) {
      const std::int32_t k = ComputeFoldersPerFolder(n, levels, perFolder);
      std::unique_ptr<TCurrentProgress> progress;
      if (CurrentProgressBox() == nullptr && list.Count() > 100) {
        progress = std::make_unique<TCurrentProgress>("Arranging in folders", list.Count());
        ShowPleaseWait("Wait! Creating folders");
        progress->Box().ShowText("Wait! Creating folders");
      }
      TProgressBox* box = progress ? &progress->Box() : nullptr;
      std::vector<std::int32_t> leaves;
      CreateFolders(*this, Hooks(), root, levels, box, leaves, k);
      // A k of 0, left by a failed computation, ends here before anything is moved.
      if (leaves.empty()) throw std::runtime_error("No folders");
      if (box) box->ShowText("Moving elements");

      std::unordered_set<std::int32_t> dispensed;
      for (int i = 1; i <= dispensable.Count(); ++i) dispensed.insert(dispensable.GetElement(i));
      std::size_t leaf = 0;
      std::int32_t inLeaf = 0;
      const int count = list.Count();
      for (int i = 1; i <= count; ++i) {
        if (box && i % 150 == 0) {
          box->ShowDone(i);
          // Ends the moving only; the clean-up and renaming below still run.
          if (box->Break()) break;
        }
        const std::int32_t x = list.GetElement(i);
        // The last leaf takes whatever is left over, even beyond perFolder.
        if (inLeaf >= perFolder && leaf + 1 < leaves.size()) {
          ++leaf;
          inLeaf = 0;
        }
        if (dispensed.count(x) != 0) continue;
        MoveElement(x, leaves[leaf], 0);
        ++inLeaf;
        if (wholeBranches) {
          // The branch went along: its elements, next in the list, stay where they are now.
          const std::int32_t descendants = GetDescendantCount(x);
          // Skipping them keeps the branch intact, and erasing them from the set saves its
          // placeholder folders from deletion below.
          for (int j = 0; j < descendants && i < count; ++j) dispensed.erase(list.GetElement(++i));
        }
      }
      for (std::size_t j = leaf + 1; j < leaves.size(); ++j) DeleteEmptyFolders(leaves[j]);
      // Filled from the queue to keep the list order, which the set does not hold.
      TQueue remaining;
      for (int i = 1; i <= dispensable.Count(); ++i)
        if (dispensed.count(dispensable.GetElement(i)) != 0) remaining.AddElement(dispensable.GetElement(i), false);
      DeleteDispensableFolders(remaining);
    }
    RenameFolders(root, root, name);
    Hooks().CollapseContentsNode(*this, root);
  } catch (const std::exception& e) {
    ReportException("Error arranging elements in folders", &e);
  }
}

void TDatabase::CollectDispensableFolders(const TQueue& list, TQueue& dispensable) {
  try {
    TRegistryFilesScope texts(GetRegistry(rkText));
    TElementFileScope elements(*this);
    std::unique_ptr<TProgressBox> box;
    if (list.Count() > 1000) {
      box = std::make_unique<TProgressBox>();
      box->Start("Collecting dispensable folders", list.Count());
    }
    for (int i = 1; i <= list.Count(); ++i) {
      const std::int32_t x = list.GetElement(i);
      if (box && i % 60 == 0) box->ShowDone(i);
      // Both tests must pass: a dismissed element with a title of its own is kept and moved like
      // the others.
      if (!IsDismissed(x)) continue;
      const std::u16string title = GetTitleText(x);
      if (!IsPlaceholderTitle(x, title)) continue;
      dispensable.AddElement(x, false);
      if (box) box->ShowText(WideToUtf8(title));
    }
    if (box) box->Finish();
  } catch (const std::exception& e) {
    ReportException("Error collecting dispensable folders", &e);
  }
}

void TDatabase::DeleteDispensableFolders(const TQueue& list) {
  for (int i = 1; i <= list.Count(); ++i) {
    const std::int32_t x = list.GetElement(i);
    // Deleting an outer folder may already have taken a nested one that comes later in the list.
    if (!IsDeleted(x)) DeleteBranch(x);
  }
}

void TDatabase::DeleteEmptyFolders(std::int32_t folder) {
  try {
    while (folder > 1 && !IsDeleted(folder) && !HasChildren(folder)) {
      // Read before the deletion, so that the climb can go on to a parent this deletion leaves
      // empty. It stops at the first folder that still has children, and element 1 is never
      // deleted.
      const std::int32_t parent = GetParent(folder);
      DeleteBranch(folder);
      folder = parent;
    }
  } catch (const std::exception& e) {
    ReportException("Cannot delete empty branch", &e);
  }
}

}  // namespace qv
