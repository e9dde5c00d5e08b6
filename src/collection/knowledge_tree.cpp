// The knowledge tree: navigation in tree order, collecting children and branches, the
// ancestry checks, adding, moving and deleting elements with the upkeep of the child and
// descendant counts along the ancestor chain.
//
// Every node access is a positioned read or write of one 37-byte record; no tree is held
// in memory. The work of one operation is proportional to the depth of the tree (or to
// what it collects): a node knows its last child, so appending to a parent never walks
// its siblings, and adding many children to one parent stays linear in total.
//
// Damage met on the way is reported and ends the walk: circular links are caught by a
// watch on the nodes a walk passes (or, for whole-branch walks, by the number of nodes
// in the file), so that no walk runs for ever.
#include "collection/knowledge_tree.h"

#include "collection/element_release.h"
#include "collection/element_steps.h"
#include "collection/folder_arrangement.h"

#include <cstdlib>
#include <limits>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <utility>
#include <unordered_map>
#include <vector>

#include "collection/collection_options.h"
#include "collection/repetition_history.h"
#include "collection/subset_processing.h"
#include "foundation/damage_reports.h"
#include "foundation/file_prefetch.h"
#include "foundation/parallel_parts.h"
#include "foundation/clock.h"
#include "foundation/cp1252.h"
#include "foundation/progress_box.h"
#include "foundation/queue.h"
#include "foundation/random_source.h"
#include "foundation/real48.h"
#include "foundation/reporting.h"
#include "foundation/store_journal.h"
#include "foundation/strings.h"
#include "foundation/system_info.h"
#include "registries/registry.h"
#include "scheduling/priority_queue.h"

namespace qv {

namespace {

// A failure to read the tree of a collection found damaged at its open is that damage
// again: the open said it, once.
void ReportTreeReadError(const std::string& msg) {
  if (FirstDamageReport()) ReportError(msg);
}
template <typename Failure>
void ReportTreeReadException(const std::string& msg, const Failure& failure) {
  if (FirstDamageReport()) ReportException(msg, failure);
}

}  // namespace

namespace {

// Branches larger than this are walked with block reads of the tree file.
constexpr std::int64_t kBlockReadBranch = 256;

const char* const kRepairAdvice = "Use File : Repair collection";

// Registry kinds whose members list the element as a user.
constexpr std::uint8_t kTextRegistry = 1;
constexpr std::uint8_t kTemplateRegistry = 10;

std::string Num(std::int64_t n) { return std::to_string(n); }

std::string CircularParentMessage(std::int32_t p) {
  return "Circular branch in Contents\r\nParent node: #" + Num(p) + "\r\n" + kRepairAdvice;
}

std::string CircularBranchMessage(std::int32_t n) {
  return "Circular branch at Element #" + Num(n) + "\r\n" + kRepairAdvice;
}

// A request the tree refuses before anything is written.
class TRefusal : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Watches a walk along links for a node met twice. The first steps of a walk (the depth
// of any sane tree) are free; after them each node is remembered.
class TLoopWatch {
 public:
  explicit TLoopWatch(int freeSteps = 64) : freeSteps_(freeSteps) {}
  // True when the node was met before on this walk.
  bool Repeated(std::int32_t n) {
    if (++steps_ <= freeSteps_) return false;
    return !seen_.insert(n).second;
  }

 private:
  std::int64_t freeSteps_;
  std::int64_t steps_ = 0;
  std::unordered_set<std::int32_t> seen_;
};

// Node reads and writes inside an open pair; a failure throws with the file's reason.
void Load(TDatabase& db, std::int32_t n, TContentsNode& node) {
  if (!db.ContentsFile().ReadRecord(std::int64_t{n} - 1, node)) throw std::runtime_error(db.ContentsFile().LastError());
}

void Store(TDatabase& db, std::int32_t n, const TContentsNode& node) {
  if (!db.ContentsFile().WriteRecord(std::int64_t{n} - 1, node))
    throw std::runtime_error(db.ContentsFile().LastError());
}

void SetNextSibling(TDatabase& db, std::int32_t n, std::int32_t next) {
  TContentsNode node{};
  Load(db, n, node);
  node.NextSibling = next;
  Store(db, n, node);
}

void SetPreviousSibling(TDatabase& db, std::int32_t n, std::int32_t previous) {
  TContentsNode node{};
  Load(db, n, node);
  node.PreviousSibling = previous;
  Store(db, n, node);
}

// The deletion of a branch, one leaf at a time from its deepest last descendant. A
// deleted leaf is always its parent's last child; the parent's links and counts are
// written with it, and what the leaf took away from the counts of the parent's ancestors
// waits in `pending` (per parent) until the branch's step ends, so that each ancestor is
// written once a step instead of once a leaf.
class TBranchDeletion {
 public:
  explicit TBranchDeletion(TDatabase& db) : db_(db) {}

  // Unlinks the leaf (whose node is `node`, loaded) from its parent.
  void UnlinkLeaf(std::int32_t x, TContentsNode node) {
    const std::int32_t removed = 1 + Take(x);
    node.Deleted = 1;
    Store(db_, x, node);
    TContentsNode parent{};
    Load(db_, node.Parent, parent);
    if (node.NextSibling == 0) parent.LastChild = node.PreviousSibling;
    if (node.PreviousSibling == 0) parent.FirstChild = node.NextSibling;
    parent.Children = std::max(0, parent.Children - 1);
    parent.Descendants = std::max(0, parent.Descendants - removed);
    Store(db_, node.Parent, parent);
    pending_[node.Parent] += removed;
    if (node.PreviousSibling != 0) SetNextSibling(db_, node.PreviousSibling, node.NextSibling);
    if (node.NextSibling != 0) SetPreviousSibling(db_, node.NextSibling, node.PreviousSibling);
  }

  // Writes what waits into the ancestors' counts, each ancestor once.
  void Flush() {
    std::unordered_map<std::int32_t, std::int64_t> change;
    for (const auto& [y, count] : pending_) {
      TLoopWatch watch;
      TContentsNode node{};
      Load(db_, y, node);
      for (std::int32_t p = node.Parent; p > 0;) {
        if (watch.Repeated(p)) throw std::runtime_error(CircularParentMessage(p));
        change[p] += count;
        TContentsNode ancestor{};
        Load(db_, p, ancestor);
        p = ancestor.Parent;
      }
    }
    pending_.clear();
    for (const auto& [p, count] : change) {
      TContentsNode ancestor{};
      Load(db_, p, ancestor);
      ancestor.Descendants = static_cast<std::int32_t>(std::max<std::int64_t>(0, ancestor.Descendants - count));
      Store(db_, p, ancestor);
    }
  }

 private:
  // What waits for the element's ancestors, taken out.
  std::int32_t Take(std::int32_t n) {
    const auto found = pending_.find(n);
    if (found == pending_.end()) return 0;
    const std::int32_t count = found->second;
    pending_.erase(found);
    return count;
  }

  TDatabase& db_;
  std::unordered_map<std::int32_t, std::int32_t> pending_;
};

// Why a node may not be used as the place of an added or moved element; "" when it may.
// `sibling` asks for a place beside the node, which the root does not have.
std::string PlaceRefusal(TDatabase& db, std::int32_t n, bool sibling) {
  const std::int32_t count = db.GetNodeCount();
  if (n < 1 || n > count) return "No element #" + Num(n) + " in the knowledge tree (" + Num(count) + " nodes)";
  TContentsNode node{};
  Load(db, n, node);
  if (node.Deleted != 0) return "Element #" + Num(n) + " has been deleted";
  if (sibling && node.Parent == 0) return "The root element has no siblings";
  return "";
}

// The services used while none are installed: elements are described by their numbers
// and the tree works on the record files alone.
class TPlainServices final : public TDatabaseServices {
 public:
  std::string DescribeElement(TDatabase&, std::int32_t n) override { return "Element #" + Num(n); }
};

}  // namespace

// ---- What the tree asks of the rest of the program: the defaults ----------------------------

// The collection answers these itself; tests may install their own answers.
std::string TDatabaseServices::ElementTitle(TDatabase& db, std::int32_t n) {
  // Messages take UTF-8: the title keeps every letter.
  return WideToUtf8(db.GetTitleText(n));
}
std::int32_t TDatabaseServices::GetCategory(TDatabase& db, std::int32_t n) { return db.GetCategory(n); }
void TDatabaseServices::SetCategory(TDatabase& db, std::int32_t n, std::int32_t category) {
  db.SetCategory(n, category);
}
bool TDatabaseServices::GetCategoryDefaults(TDatabase& db, std::int32_t category, std::uint8_t& forgettingIndex,
                                            double& ordinal) {
  return db.GetCategoryDefaults(category, forgettingIndex, ordinal);
}
void TDatabaseServices::UpdateActivityBlock(TDateTime) {}
void TDatabaseServices::DismissElement(TDatabase& db, std::int32_t n) { db.SetDismissedStatus(n); }
void TDatabaseServices::MakeTopic(TDatabase& db, std::int32_t n) { db.MakeTopic(n); }
void TDatabaseServices::ReleaseComponents(TDatabase& db, std::int32_t n) { ReleaseElementComponents(db, n); }
std::int32_t* TDatabaseServices::ChangeCounter() { return &SubsetOperationState().changeCounter; }
bool TDatabaseServices::ArrangingBranches() { return false; }
bool TDatabaseServices::BulkUpdate() { return false; }
void TDatabaseServices::ElementChanged(TDatabase&, std::int32_t) {}
void TDatabaseServices::RefreshStatistics(TDatabase&) {}

TElementAddedHook& ElementAddedHook() {
  static TElementAddedHook hook;
  return hook;
}

TDatabaseServices& TDatabase::Hooks() {
  static TPlainServices plain;
  return services_ ? *services_ : plain;
}

// ---- Nodes -------------------------------------------------------------------------------------

bool TDatabase::WriteNode(std::int32_t n, const TContentsNode& node) {
  TContentsFileScope scope(*this);
  return contentsFile_.WriteRecord(std::int64_t{n} - 1, node);
}

// ---- Navigation ----------------------------------------------------------------------------------

std::int32_t TDatabase::GetParent(std::int32_t n) {
  TContentsNode node{};
  if (ReadNode(n, node)) return node.Parent;
  ReportTreeReadError("Cannot locate parent of #" + Num(n));
  return 1;
}

std::int32_t TDatabase::GetFirstChild(std::int32_t n) {
  TContentsNode node{};
  if (ReadNode(n, node)) return node.FirstChild;
  ReportTreeReadError("Cannot locate first child");
  return 1;
}

std::int32_t TDatabase::GetNextSibling(std::int32_t n) {
  TContentsNode node{};
  if (ReadNode(n, node)) return node.NextSibling;
  ReportTreeReadError("Cannot find next sibling");
  return 0;
}

std::int32_t TDatabase::GetPreviousSibling(std::int32_t n) {
  TContentsNode node{};
  if (ReadNode(n, node)) return node.PreviousSibling;
  ReportTreeReadError("Cannot find previous sibling");
  return 0;
}

bool TDatabase::HasChildren(std::int32_t n) {
  TContentsNode node{};
  if (ReadNode(n, node)) return node.FirstChild != 0;
  ReportTreeReadException("Cannot find children of " + Num(n), contentsFile_.LastError());
  return false;
}

std::int32_t TDatabase::GetChildrenCount(std::int32_t n) {
  TContentsNode node{};
  if (ReadNode(n, node)) return node.Children;
  ReportTreeReadError("Cannot get children count for element #" + Num(n));
  return 1;
}

std::int32_t TDatabase::GetDescendantCount(std::int32_t n) {
  TContentsNode node{};
  if (ReadNode(n, node)) return node.Descendants;
  ReportTreeReadError("Cannot get descendant count for " + DescribeElement(n));
  return 0;
}

std::int32_t TDatabase::GetNextElement(std::int32_t n) {
  TContentsFileScope scope(*this);
  try {
    TContentsNode node{};
    Load(*this, n, node);
    if (node.FirstChild != 0) return node.FirstChild;
    // Up the parent chain to the first ancestor with a next sibling.
    TLoopWatch watch;
    std::int32_t c = n;
    while (c > 1) {
      if (watch.Repeated(c)) {
        ReportTreeReadError(CircularParentMessage(c));
        return 0;
      }
      Load(*this, c, node);
      if (node.NextSibling != 0) return node.NextSibling;
      c = node.Parent;
    }
    return 0;
  } catch (...) {
    ReportTreeReadError("Cannot get previous element of " + DescribeElement(n));
    return 0;
  }
}

std::int32_t TDatabase::GetPreviousElement(std::int32_t n) {
  if (n == 1) return 0;
  TContentsFileScope scope(*this);
  try {
    TContentsNode node{};
    Load(*this, n, node);
    if (node.PreviousSibling != 0) return GetLastDescendant(node.PreviousSibling);
    return node.Parent;
  } catch (const std::exception& e) {
    ReportTreeReadException("Cannot find predecessor to hierarchy element " + Num(n), &e);
    return 0;
  }
}

std::int32_t TDatabase::GetLastDescendant(std::int32_t n) {
  TContentsFileScope scope(*this);
  std::int32_t x = n;
  try {
    TLoopWatch watch;
    TContentsNode node{};
    while (true) {
      if (watch.Repeated(x)) {
        ReportTreeReadError(CircularBranchMessage(x));
        return x;
      }
      Load(*this, x, node);
      if (node.LastChild == 0) return x;
      x = node.LastChild;
    }
  } catch (...) {
    ReportTreeReadError("Cannot find successor to hierarchy element " + Num(n));
    return x;
  }
}

std::int32_t TDatabase::GetBranchEnd(std::int32_t n) {
  TContentsFileScope scope(*this);
  try {
    TContentsNode node{};
    Load(*this, n, node);
    // A childless element stands for the branch of its parent.
    const std::int32_t top = node.FirstChild == 0 && n != 1 ? node.Parent : n;
    const std::int32_t next = GetNextElement(GetLastDescendant(top));
    return next == 0 ? 1 : next;
  } catch (...) {
    ReportTreeReadError("Cannot access last review element");
    return 1;
  }
}

// ---- Ancestry ----------------------------------------------------------------------------------------

void TDatabase::GetAncestorPath(std::int32_t n, TQueue& queue) {
  queue.Clear(false);
  TContentsFileScope scope(*this);
  try {
    if (!ElementExists(n)) return;
    queue.AddElement(n, true);
    TContentsNode node{};
    Load(*this, n, node);
    std::int32_t p = node.Parent;
    while (p != 0) {
      queue.AddElement(p, true);
      Load(*this, p, node);
      p = node.Parent;
      if (p != 0 && queue.Contains(p)) {
        ReportTreeReadError(CircularParentMessage(p));
        return;
      }
    }
  } catch (...) {
    ReportTreeReadError("Cannot get hierarchy path list");
  }
}

bool TDatabase::IsDescendant(std::int32_t child, std::int32_t ancestor) {
  if (ancestor == 1) return true;
  if (child == 0) {
    ReportTreeReadError("Child cannot be #0 at IsDescendant");
    return false;
  }
  if (child == 1) return false;
  TContentsFileScope scope(*this);
  try {
    const std::int32_t count = GetNodeCount();
    TLoopWatch watch;
    TContentsNode node{};
    std::int32_t c = child;
    while (true) {
      if (c > count) {
        ReportTreeReadError("Child access beyond contents file\r\nChild #" + Num(c) + "\r\n" + "File size: " + Num(count));
        return false;
      }
      if (watch.Repeated(c)) {
        ReportTreeReadError(CircularParentMessage(c));
        return false;
      }
      Load(*this, c, node);
      if (node.Parent == ancestor) return true;
      c = node.Parent;
      if (c == 1) return false;
    }
  } catch (const std::exception& e) {
    ReportTreeReadException("Knowledge tree error while determining if " + Num(child) + " is child of " + Num(ancestor), &e);
    return false;
  }
}

std::int32_t TDatabase::GetCommonAncestor(std::int32_t a, std::int32_t b) {
  try {
    TContentsFileScope scope(*this);
    TQueue pathA;
    TQueue pathB;
    GetAncestorPath(a, pathA);
    GetAncestorPath(b, pathB);
    const int lengthA = pathA.Count();
    const int lengthB = pathB.Count();
    // Both paths end at the root; compare them from there down.
    std::int32_t common = 1;
    for (int i = 1; i < lengthA && i < lengthB; ++i) {
      const std::int32_t x = pathA.GetElement(lengthA - i);
      if (x != pathB.GetElement(lengthB - i)) break;
      common = x;
    }
    return common;
  } catch (...) {
    ReportTreeReadError("Cannot determine common parent");
    return 1;
  }
}

// ---- Children and branches ----------------------------------------------------------------------------

void TDatabase::CollectChildren(std::int32_t n, TQueue& queue) {
  TWaitCursor cursor;
  TContentsFileScope scope(*this);
  try {
    TContentsNode node{};
    Load(*this, n, node);
    const std::int32_t count = node.Children;
    if (count == 0) return;
    std::unique_ptr<TProgressBox> box;
    if (count > 400) {
      box = std::make_unique<TProgressBox>();
      box->Start("Collecting elements", count);
    }
    TLoopWatch watch(0);
    std::int64_t collected = 0;
    std::int32_t x = node.FirstChild;
    if (x != 0) watch.Repeated(x);
    while (x != 0) {
      queue.AddElement(x, true);
      ++collected;
      if (box && collected % 30 == 0) {
        box->ShowDone(collected);
        if (box->Break()) break;
      }
      Load(*this, x, node);
      x = node.NextSibling;
      if (x != 0 && watch.Repeated(x)) {
        ReportTreeReadError(CircularBranchMessage(n));
        break;
      }
    }
  } catch (...) {
    ReportTreeReadError("Cannot collect descendants of " + DescribeElement(n));
  }
}

std::int64_t& BranchWalkOnThreads() {
  static std::int64_t elements = std::int64_t{1} << 16;
  return elements;
}

std::size_t& RecordPassPart() {
  static std::size_t elements = std::size_t{1} << 16;
  return elements;
}

int RecordPassParts(std::size_t count) {
  return PartsFor(static_cast<std::int64_t>(count), static_cast<std::int64_t>(RecordPassPart()));
}

namespace {

// The branch of node `n` in the order of a walk of it (each node, then the branches of
// its children in their order), read from the tree file's records held in memory (node i
// at record i - 1) on several threads. The branch is cut into parts, each a node alone
// or a node with all that lies below it, the largest cut first, until there are enough;
// each part is walked on its own into its place in the list, which the nodes' counts
// give. Empty when the links and counts do not agree with each other: the walk node by
// node then meets, and reports, what is wrong.
std::vector<std::int32_t> WalkBranchInParts(const char* records, std::int64_t count, std::int32_t n) {
  const auto read = [records, count](std::int32_t x, TContentsNode& node) {
    if (x < 1 || x > count) return false;
    std::memcpy(&node, records + static_cast<std::size_t>(x - 1) * sizeof node, sizeof node);
    return true;
  };
  struct TPart {
    std::int32_t top;
    bool alone;
    std::int64_t size;
  };
  TContentsNode top{};
  // A branch holds no more nodes than the tree: a count beyond is damage, and never sizes
  // the list.
  if (!read(n, top) || top.Descendants < 0 || top.Descendants >= count) return {};
  const std::int64_t total = std::int64_t{top.Descendants} + 1;
  std::vector<TPart> parts{{n, false, total}};
  constexpr std::size_t kEnoughParts = 256;
  for (int cuts = 0; parts.size() < kEnoughParts && cuts < 512; ++cuts) {
    std::size_t largest = parts.size();
    for (std::size_t k = 0; k < parts.size(); ++k)
      if (!parts[k].alone && parts[k].size > 1 && (largest == parts.size() || parts[k].size > parts[largest].size))
        largest = k;
    if (largest == parts.size() || parts[largest].size * static_cast<std::int64_t>(kEnoughParts) < total) break;
    TContentsNode node{};
    if (!read(parts[largest].top, node)) return {};
    std::vector<TPart> children;
    std::int64_t below = 0;
    for (std::int32_t c = node.FirstChild; c != 0;) {
      TContentsNode child{};
      if (!read(c, child) || child.Parent != parts[largest].top || child.Descendants < 0 ||
          static_cast<std::int64_t>(children.size()) >= node.Children)
        return {};
      children.push_back({c, false, std::int64_t{child.Descendants} + 1});
      below += children.back().size;
      c = child.NextSibling;
    }
    if (below != parts[largest].size - 1) return {};
    parts[largest].alone = true;
    parts[largest].size = 1;
    parts.insert(parts.begin() + static_cast<std::ptrdiff_t>(largest) + 1, children.begin(), children.end());
  }
  std::vector<std::int64_t> at(parts.size() + 1, 0);
  for (std::size_t k = 0; k < parts.size(); ++k) at[k + 1] = at[k] + parts[k].size;
  if (at.back() != total) return {};
  std::vector<std::int32_t> order(static_cast<std::size_t>(total));
  std::atomic<std::size_t> taken{0};
  std::atomic<bool> failed{false};
  const auto walk = [&] {
    std::vector<std::int32_t> path;
    for (std::size_t k = taken++; k < parts.size() && !failed; k = taken++) {
      std::int64_t place = at[k];
      const std::int64_t end = at[k + 1];
      const std::int32_t first = parts[k].top;
      if (parts[k].alone) {
        order[static_cast<std::size_t>(place)] = first;
        continue;
      }
      // Down to the first child, else on to the next sibling of the node or of the
      // nearest ancestor below the part's top that has one; every step checked against
      // the counts and the parent links.
      path.clear();
      std::int32_t x = first;
      TContentsNode node{};
      for (bool done = false; !done;) {
        if (place >= end || !read(x, node)) {
          failed = true;
          return;
        }
        order[static_cast<std::size_t>(place++)] = x;
        if (node.FirstChild != 0) {
          path.push_back(x);
          x = node.FirstChild;
          continue;
        }
        for (std::int32_t c = x;;) {
          if (c == first) {
            done = true;
            break;
          }
          if (path.empty() || node.Parent != path.back()) {
            failed = true;
            return;
          }
          if (node.NextSibling != 0) {
            x = node.NextSibling;
            break;
          }
          c = path.back();
          path.pop_back();
          if (c != first && !read(c, node)) {
            failed = true;
            return;
          }
        }
      }
      if (place != end) {
        failed = true;
        return;
      }
    }
  };
  // Each thread takes the next part not yet taken.
  RunParts(static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u)), [&](int) { walk(); });
  if (failed) return {};
  return order;
}

}  // namespace

bool TDatabase::CollectBranch(std::int32_t n, TQueue& queue) {
  TWaitCursor cursor;
  queue.Clear(false);
  TContentsFileScope scope(*this);
  bool complete = true;
  // The elements join the queue in steps of many (a whole tree holds millions), the last
  // step after the walk, whole or not.
  std::vector<std::int32_t> found;
  const auto join = [&queue, &found] {
    queue.AppendElements(found.data(), static_cast<int>(found.size()));
    found.clear();
  };
  try {
    const std::int32_t descendants = GetDescendantCount(n);
    if (descendants == 0) {
      queue.AddElement(n, true);
      return true;
    }
    const std::int64_t total = std::int64_t{descendants} + 1;
    // A branch holds no more nodes than the tree: a count read from a damaged node may say
    // otherwise, and sizes nothing here (the walk below stops at the tree's size).
    const std::int64_t nodes = std::max<std::int32_t>(GetNodeCount(), 1);
    const std::int64_t expected = std::min(total, nodes);
    // A large branch is walked with the tree file read a block at a time; one holding most
    // of the tree reads most of the file, which is fetched from the disk ahead of the walk,
    // several parts at once, and read where the system's cache holds it.
    const bool most = expected > nodes / 4;
    std::optional<TFilePrefetch> prefetch;
    if (most) prefetch.emplace(std::vector{contentsFile_.Path()});
    struct TMappedReads {
      TRecordFile* file;
      ~TMappedReads() {
        if (file) file->EndMappedReads();
      }
    } mapped{most && contentsFile_.BeginMappedReads() ? &contentsFile_ : nullptr};
    std::optional<TBlockReadScope> blocks;
    if (!mapped.file && expected > kBlockReadBranch) blocks.emplace(contentsFile_);
    // The list takes the whole branch in one block, not in blocks doubled step by step.
    queue.Reserve(static_cast<int>(std::min<std::int64_t>(expected, std::numeric_limits<std::int32_t>::max() / 2)));
    std::unique_ptr<TProgressBox> box;
    if (expected > 100) {
      box = std::make_unique<TProgressBox>();
      box->Start("Collecting elements in: " + Hooks().ElementTitle(*this, n), expected);
    }
    if (mapped.file && expected >= BranchWalkOnThreads()) {
      // A sound branch is walked on several threads, in a fraction of the time a box could
      // be cancelled in; the walk below reports one that is not sound.
      const std::vector<std::int32_t> order =
          WalkBranchInParts(contentsFile_.MappedRecords(), contentsFile_.MappedCount(), n);
      if (!order.empty()) {
        queue.AppendElements(order.data(), static_cast<int>(order.size()));
        if (box) box->ShowDone(total);
        return true;
      }
    }
    const std::int32_t stop = GetBranchEnd(n);
    // A walk of a sound tree meets every node at most once; more steps than nodes mean
    // that the links go round in a circle.
    const std::int64_t limit = GetNodeCount();
    std::int64_t collected = 0;
    // The step from node x as GetNextElement takes it, with each node read once: the
    // nodes the walk went down through are kept, so that climbing back to an ancestor
    // reads nothing again.
    std::vector<std::pair<std::int32_t, TContentsNode>> path;
    const auto next = [this, &path](std::int32_t x) -> std::int32_t {
      try {
        TContentsNode node{};
        Load(*this, x, node);
        if (node.FirstChild != 0) {
          path.emplace_back(x, node);
          return node.FirstChild;
        }
        TLoopWatch watch;
        std::int32_t c = x;
        while (c > 1) {
          if (watch.Repeated(c)) {
            ReportTreeReadError(CircularParentMessage(c));
            return 0;
          }
          if (c != x) {
            if (!path.empty() && path.back().first == c) {
              node = path.back().second;
              path.pop_back();
            } else {
              Load(*this, c, node);
            }
          }
          if (node.NextSibling != 0) return node.NextSibling;
          c = node.Parent;
        }
        return 0;
      } catch (...) {
        ReportTreeReadError("Cannot get previous element of " + DescribeElement(x));
        return 0;
      }
    };
    // The element itself first: for the root, the stop (1, none after it) is itself.
    std::int32_t x = n;
    do {
      if (collected >= limit) {
        ReportTreeReadError(CircularBranchMessage(n));
        break;
      }
      found.push_back(x);
      if (found.size() >= 65536) join();
      ++collected;
      if (box && collected % 100 == 0) {
        box->ShowDone(collected);
        if (box->Break()) {
          complete = false;
          break;
        }
      }
      x = next(x);
    } while (x != stop && x != 0);
  } catch (...) {
    ReportTreeReadError("Cannot collect descendants of " + DescribeElement(n));
  }
  join();
  return complete;
}

std::int32_t GetDeleteSuccessor(TDatabase& db, std::int32_t n, std::int32_t& parent, bool& onlyChild) {
  try {
    parent = db.GetParent(n);
    onlyChild = db.GetChildrenCount(parent) == 1;
    if (onlyChild) return parent;
    const std::int32_t next = db.GetNextSibling(n);
    return next != 0 ? next : db.GetPreviousSibling(n);
  } catch (...) {
    ReportError("Error determining delete successor");
    return 0;
  }
}

// ---- Counts ----------------------------------------------------------------------------------------------

namespace {
// A children or descendants count that a node record can hold.
bool FitsCount(std::int64_t count) {
  return count >= std::numeric_limits<std::int32_t>::min() && count <= std::numeric_limits<std::int32_t>::max();
}
}  // namespace

void TDatabase::AdjustNodeCounts(std::int32_t n, std::int32_t change) {
  TContentsFileScope scope(*this);
  try {
    TContentsNode node{};
    Load(*this, n, node);
    // The ancestors are read first, so that a chain that goes round in a circle is found
    // before anything is written.
    std::vector<std::pair<std::int32_t, TContentsNode>> ancestors;
    const std::int64_t size = std::llabs(std::int64_t{change});
    std::string overflow;
    TLoopWatch watch;
    for (std::int32_t p = node.Parent; p > 0;) {
      if (watch.Repeated(p)) {
        ReportError(CircularParentMessage(p));
        return;
      }
      TContentsNode ancestor{};
      Load(*this, p, ancestor);
      if (ancestor.Descendants - size > data_.Total || !FitsCount(std::int64_t{ancestor.Descendants} + change)) {
        overflow = "Element count at #" + Num(p) + " greater than element total" + "\r\n" +
                   "Descendants total: " + Num(std::int64_t{ancestor.Descendants} - change) + "\r\n" +
                   "Collection total: " + Num(data_.Total) + "\r\n" + kRepairAdvice;
        break;
      }
      ancestors.emplace_back(p, ancestor);
      p = ancestor.Parent;
    }
    // Counts read from a damaged file may be anywhere in 32 bits: the sums are made in 64
    // bits and a count that would leave the range is damage, written nowhere.
    if (!FitsCount(std::int64_t{node.Descendants} + change) ||
        !FitsCount(std::int64_t{node.Children} + (change > 0) - (change < 0))) {
      ReportError("Element count at #" + Num(n) + " out of range: " + Num(node.Descendants) + "\r\n" + kRepairAdvice);
      return;
    }
    if (change > 0) ++node.Children;
    if (change < 0) --node.Children;
    node.Descendants += change;
    Store(*this, n, node);
    for (auto& [p, ancestor] : ancestors) {
      ancestor.Descendants += change;
      Store(*this, p, ancestor);
    }
    if (!overflow.empty()) ReportError(overflow);
  } catch (...) {
    ReportError("Cannot set hierarchy element count at " + DescribeElement(n));
  }
}

// ---- Adding --------------------------------------------------------------------------------------------

std::int32_t TDatabase::AddElement(std::int32_t category, std::int32_t anchor, TElementType type,
                                   std::uint8_t position) {
  TStoreOperation storeOperation;
  TElementFileScope elements(*this);
  TContentsFileScope contents(*this);
  try {
    // Nothing is written for a place the tree cannot take.
    if (position > 2) throw TRefusal("Wrong position " + Num(position));
    const std::string refusal = PlaceRefusal(*this, anchor, position != 0);
    if (!refusal.empty()) throw TRefusal(refusal);

    std::int32_t n = 0;
    NewItemRecord(n, type, category);
    if (n == 0) throw std::runtime_error("No element record");
    if (!AddNode(n, anchor, position)) throw std::runtime_error("No hierarchy node");
    AdjustHeaderCount(data_.Total, +1);
    qv::SetPriority(n, 65);
    if (type == etItem) AdjustHeaderCount(data_.Items, +1);
    if (category == -1) category = Hooks().GetCategory(*this, anchor);
    if (category > 0) Hooks().SetCategory(*this, n, category);
    Hooks().UpdateActivityBlock(Now());
    if (const TElementAddedHook& added = ElementAddedHook()) added(*this, n);
    return n;
  } catch (const std::exception& e) {
    FatalError("Cannot add new item at " + Num(anchor), &e);
  } catch (...) {
    FatalError("Cannot add new item at " + Num(anchor));
  }
  return 0;
}

void TDatabase::NewItemRecord(std::int32_t& n, TElementType type, std::int32_t category) {
  n = 0;
  TElementFileScope scope(*this);
  try {
    const std::int32_t free = FindFreeElementNumber();
    if (free <= 0) throw std::runtime_error("No element number");
    TItemInfo record{};
    NewElementRecord(record, type);
    if (data_.Memorized > 0) record.LastRepetition = Today();
    if (category == CollectionOptions().currentCategory) {
      std::uint8_t forgettingIndex = 0;
      double ordinal = 0;
      if (Hooks().GetCategoryDefaults(*this, category, forgettingIndex, ordinal)) {
        record.ForgettingIndex = forgettingIndex;
        if (ordinal != 0) record.Ordinal = Real48FromDouble(ordinal).value_or(record.Ordinal);
      }
    }
    if (!elementFile_.WriteRecord(std::int64_t{free} - 1, record)) throw std::runtime_error(elementFile_.LastError());
    n = free;
  } catch (...) {
    ReportError("Cannot add a new item record");
  }
}

std::int32_t TDatabase::FindFreeElementNumber() {
  TElementFileScope scope(*this);
  try {
    const std::int64_t count = elementFile_.RecordCount();
    if (count < 0) throw std::runtime_error(elementFile_.LastError());
    if (count == 0) return 1;
    // Deleted records are reused by chance; after five misses the file grows. The root's
    // number is never handed out, even when a damaged record marks it deleted: the element
    // added there would take the root's place and hang the whole tree under itself.
    for (int draw = 0; draw < 5; ++draw) {
      const std::int64_t r = RoundHalfEven(RandomSource().RandomReal() * static_cast<double>(count - 1)) + 1;
      if (r == 1) continue;
      TItemInfo record{};
      if (!elementFile_.ReadRecord(r - 1, record)) throw std::runtime_error(elementFile_.LastError());
      if (record.Status == esDeleted) return static_cast<std::int32_t>(r);
    }
    return static_cast<std::int32_t>(count + 1);
  } catch (...) {
    ReportError("Cannot allocate new element position");
    return 0;
  }
}

bool TDatabase::AddNode(std::int32_t n, std::int32_t anchor, std::uint8_t position) {
  TContentsFileScope scope(*this);
  try {
    if (position > 2) throw TRefusal("Wrong position " + Num(position));
    const std::string refusal = PlaceRefusal(*this, anchor, position != 0);
    if (!refusal.empty()) throw TRefusal(refusal);
    if (n < 2 || n > GetNodeCount() + 1 || n == anchor) throw TRefusal("Wrong new element #" + Num(n));

    TContentsNode added{};
    ClearNode(added);
    TContentsNode a{};
    Load(*this, anchor, a);
    switch (position) {
      case 0: {  // the last child of the anchor
        const std::int32_t old = a.LastChild;
        a.LastChild = n;
        if (a.FirstChild == 0) a.FirstChild = n;
        Store(*this, anchor, a);
        AdjustNodeCounts(anchor, +1);
        if (old != 0) SetNextSibling(*this, old, n);
        added.Parent = anchor;
        added.PreviousSibling = old;
        break;
      }
      case 1: {  // after the last sibling of the anchor
        const std::int32_t p = a.Parent;
        if (a.NextSibling == 0) a.NextSibling = n;
        Store(*this, anchor, a);
        TContentsNode parent{};
        Load(*this, p, parent);
        const std::int32_t old = parent.LastChild;
        parent.LastChild = n;
        Store(*this, p, parent);
        AdjustNodeCounts(p, +1);
        if (old != 0) SetNextSibling(*this, old, n);
        added.Parent = p;
        added.PreviousSibling = old;
        break;
      }
      default: {  // just before the anchor
        const std::int32_t p = a.Parent;
        const std::int32_t previous = a.PreviousSibling;
        a.PreviousSibling = n;
        Store(*this, anchor, a);
        if (p != 0) {
          TContentsNode parent{};
          Load(*this, p, parent);
          if (parent.FirstChild == anchor) parent.FirstChild = n;
          Store(*this, p, parent);
          AdjustNodeCounts(p, +1);
        }
        if (previous != 0) SetNextSibling(*this, previous, n);
        added.Parent = p;
        added.PreviousSibling = previous;
        added.NextSibling = anchor;
        break;
      }
    }
    Store(*this, n, added);
    return true;
  } catch (const TRefusal& e) {
    ReportException("Cannot add hierarchy element", &e);
  } catch (...) {
    ReportError("Cannot add hierarchy element");
  }
  return false;
}

// ---- Moving ------------------------------------------------------------------------------------------

bool TDatabase::MoveElement(std::int32_t a, std::int32_t t, std::uint8_t position) {
  if (a == 0 || t == 0) {
    ReportError("Cannot move Element #0");
    return false;
  }
  if (t == a) {
    ReportWarning("Cannot move element onto itself\r\n" + DescribeElement(t));
    return false;
  }
  TStoreOperation storeOperation;
  TContentsFileScope scope(*this);
  bool changed = false;
  try {
    // Nothing is written for a place the tree cannot take: a deleted node, a number
    // beyond the file, a place beside the root.
    if (position > 1) throw TRefusal("Wrong position " + Num(position));
    std::string refusal = PlaceRefusal(*this, a, false);
    if (refusal.empty()) refusal = PlaceRefusal(*this, t, position == 1);
    if (!refusal.empty()) throw TRefusal(refusal);
    if (IsDescendant(t, a)) {
      ReportWarning("Cannot move an element to its own descendant:\r\n" + DescribeElement(a) + "\r\n" +
                    DescribeElement(t));
      return false;
    }

    TContentsNode moved{};
    Load(*this, a, moved);
    const std::int32_t oldParent = moved.Parent;
    // A branch counted larger than the collection is damage: nothing is moved.
    if (moved.Descendants < 0 || moved.Descendants >= data_.Total)
      throw TRefusal("Element count at #" + Num(a) + " greater than element total" + "\r\n" +
                     "Descendants total: " + Num(moved.Descendants) + "\r\n" + "Collection total: " +
                     Num(data_.Total) + "\r\n" + kRepairAdvice);
    const std::int32_t size = moved.Descendants + 1;
    TContentsNode target{};
    Load(*this, t, target);
    if ((position == 1 && moved.NextSibling == t) || (position == 0 && target.LastChild == a)) return false;

    changed = true;
    std::int32_t sp = 0;
    std::int32_t sn = 0;
    if (position == 0) {  // the last child of the target
      const std::int32_t old = target.LastChild;
      target.LastChild = a;
      if (target.FirstChild == 0) target.FirstChild = a;
      Store(*this, t, target);
      AdjustNodeCounts(t, size);
      if (old != 0) SetNextSibling(*this, old, a);
      Load(*this, a, moved);
      sp = moved.PreviousSibling;
      sn = moved.NextSibling;
      moved.Parent = t;
      moved.PreviousSibling = old;
      moved.NextSibling = 0;
      Store(*this, a, moved);
    } else {  // just before the target
      const std::int32_t tp = target.PreviousSibling;
      const std::int32_t targetParent = target.Parent;
      target.PreviousSibling = a;
      if (target.NextSibling == a) target.NextSibling = 0;
      Store(*this, t, target);
      Load(*this, a, moved);
      sp = moved.PreviousSibling;
      sn = moved.NextSibling;
      moved.Parent = targetParent;
      moved.PreviousSibling = tp;
      moved.NextSibling = t;
      Store(*this, a, moved);
      if (tp != 0) SetNextSibling(*this, tp, a);
      if (targetParent != oldParent) {
        TContentsNode parent{};
        Load(*this, targetParent, parent);
        if (parent.FirstChild == t) parent.FirstChild = a;
        Store(*this, targetParent, parent);
      }
      AdjustNodeCounts(targetParent, size);
    }

    // Unlinking from the old place.
    if (oldParent != 0) {
      TContentsNode parent{};
      Load(*this, oldParent, parent);
      if (parent.LastChild == a && !(position == 0 && oldParent == t)) parent.LastChild = sp;
      if (parent.FirstChild == a) parent.FirstChild = sn;
      if (position == 1 && parent.FirstChild == t) parent.FirstChild = a;
      Store(*this, oldParent, parent);
      AdjustNodeCounts(oldParent, -size);
      if (sp != 0) SetNextSibling(*this, sp, sn);
      if (sn != 0) SetPreviousSibling(*this, sn, sp);
    }
  } catch (const TRefusal& e) {
    ReportException("Cannot move hierarchy element", &e);
  } catch (...) {
    ReportError("Cannot move hierarchy element");
  }
  return changed;
}

// ---- Deleting ------------------------------------------------------------------------------------------

bool TDatabase::DeleteElement(std::int32_t n) {
  TStoreOperation storeOperation;
  TElementFileScope scope(*this);
  try {
    if (!IsDeleted(n)) {
      if (HasChildren(n)) {
        // An element with children stays in the tree, emptied.
        Hooks().DismissElement(*this, n);
        Hooks().MakeTopic(*this, n);
        ClearElementComponents(n);
      } else {
        DeleteBranch(n);
      }
    }
  } catch (...) {
    ReportError("Error deleting " + DescribeElement(n));
  }
  return true;
}

void TDatabase::ClearElementComponents(std::int32_t n) {
  TElementFileScope scope(*this);
  try {
    TItemInfo record{};
    if (!ReadElementData(n, record)) throw std::runtime_error(elementFile_.LastError());
    if (record.ComponentPosition != -1) {
      Hooks().ReleaseComponents(*this, n);
      if (!ReadElementData(n, record)) throw std::runtime_error(elementFile_.LastError());
    }
    record.ComponentPosition = -1;
    record.ComponentLength = 0;
    if (!elementFile_.WriteRecord(std::int64_t{n} - 1, record)) throw std::runtime_error(elementFile_.LastError());
  } catch (...) {
    ReportError("Cannot write item status at #" + Num(n));
  }
}

void TDatabase::DeleteBranch(std::int32_t n) {
  TWaitCursor cursor;
  TElementFileScope elements(*this);
  TContentsFileScope contents(*this);
  try {
    const std::int64_t size = std::int64_t{GetDescendantCount(n)} + 1;
    std::unique_ptr<TProgressBox> box;
    if (size > 1) {
      box = std::make_unique<TProgressBox>();
      box->Start("Deleting node", size);
    }
    if (std::int32_t* counter = Hooks().ChangeCounter()) *counter = 0;
    DeleteBranchNodes(n, box.get());
    if (box) box->Finish();
  } catch (...) {
    ReportError("Cannot delete hierarchy node");
  }
}

void TDatabase::DeleteBranchNodes(std::int32_t n, TProgressBox* box) {
  if (box && box->Cancelled()) return;
  TElementFileScope elements(*this);
  TContentsFileScope contents(*this);
  try {
    std::int64_t deleted = 0;
    // Elements go in steps of whole elements: each step is one store operation, so that
    // the header, the schedule, the queues and the journal are written once a step, not
    // once an element; a crash undoes the step at hand and keeps the elements of the
    // steps before. The elements leave the pending and priority queues together at the
    // end of each step.
    // The nodes and records of a step wait in a cache and are written together at its
    // end, each run of neighbouring records once, inside the step's store operation.
    constexpr int kElementsPerStep = 1000;
    TRecordCache cache(*this);
    TBranchDeletion branch(*this);
    TElementSteps steps(*this, kElementsPerStep, true, [&] {
      try {
        branch.Flush();
      } catch (const std::exception& e) {
        ReportException("Cannot set hierarchy element count at " + DescribeElement(n), &e);
      }
      cache.Flush();
    });
    // Always the deepest last descendant: every node deleted is a leaf when it goes.
    while (true) {
      steps.Next();
      const std::int32_t x = GetLastDescendant(n);
      if (box) {
        if (box->Break()) break;
        box->ShowText("Deleting: \"" + Hooks().ElementTitle(*this, x) + "\"");
      }
      if ((ArrangingInFolders() || Hooks().ArrangingBranches()) && !IsDismissed(x)) {
        ReportError("Trying to delete an in-process element!\r\n" + DescribeElement(x));
        break;
      }
      // Each element goes whole, its node with its record: a branch cut short by a
      // cancel or a crash keeps whole elements only.
      // A deleted node still linked as a last child would come back for ever.
      TContentsNode node{};
      Load(*this, x, node);
      if (node.Deleted != 0) {
        ReportError("Deleting hierarchy element that has already been deleted #" + Num(x) + "\r\n" + kRepairAdvice);
        break;
      }
      if (x == n) {
        // The branch's top goes as any node does, with every ancestor's count.
        branch.Flush();
        DeleteNode(x);
      } else {
        branch.UnlinkLeaf(x, node);
      }
      // A node that could not be unlinked keeps its record (its failure was reported).
      Load(*this, x, node);
      if (node.Deleted == 0) break;
      DeleteElementRecord(x);
      ++deleted;
      if (box) {
        const std::int32_t* counter = Hooks().ChangeCounter();
        box->ShowDone(counter ? *counter : deleted);
      }
      if (x == n) break;
    }
  } catch (const std::exception& e) {
    ReportException("Cannot iterate over hierarchy levels", &e);
  } catch (...) {
    ReportException("Cannot iterate over hierarchy levels");
  }
}

void TDatabase::DeleteNode(std::int32_t n) {
  // The root stays: a tree without it has no place for anything.
  if (n == 1) {
    ReportBug("Cannot delete master element");
    return;
  }
  TContentsFileScope scope(*this);
  try {
    TContentsNode node{};
    Load(*this, n, node);
    if (node.Deleted != 0) ReportError("Deleting hierarchy element that has already been deleted #" + Num(n));
    node.Deleted = 1;
    Store(*this, n, node);
    const std::int32_t p = node.Parent;
    const std::int32_t sp = node.PreviousSibling;
    const std::int32_t sn = node.NextSibling;
    TContentsNode parent{};
    Load(*this, p, parent);
    if (sn == 0) parent.LastChild = sp;
    if (sp == 0) parent.FirstChild = sn;
    Store(*this, p, parent);
    AdjustNodeCounts(p, -1);
    if (sp != 0) SetNextSibling(*this, sp, sn);
    if (sn != 0) SetPreviousSibling(*this, sn, sp);
  } catch (...) {
    ReportError("Cannot access element to delete");
  }
}

void TDatabase::DeleteElementRecord(std::int32_t n) {
  TStoreOperation storeOperation;
  if (n == 1) {
    ReportBug("Cannot delete master element");
    return;
  }
  TElementFileScope scope(*this);
  try {
    TItemInfo record{};
    if (ReadElementData(n, record) && record.ComponentPosition != -1) Hooks().ReleaseComponents(*this, n);
    RemoveElementRecord(n, true);
    TQueue* priority = CollectionPriorityQueue();
    if (TElementSteps* steps = TElementSteps::Holding(*this))
      steps->LeavePriority(n);
    else if (priority && !priority->RemoveElement(n))
      ReportError("Element missing from the priority queue\r\n" + DescribeElement(n));
    if (std::int32_t* counter = Hooks().ChangeCounter()) ++*counter;
    if (!Hooks().BulkUpdate()) {
      // Steps under way save the queues at their end.
      if (TElementSteps::Holding(*this) == nullptr) SaveQueues();
      Hooks().ElementChanged(*this, n);
    }
    Hooks().RefreshStatistics(*this);
  } catch (const std::exception& e) {
    ReportException("Error deleting " + DescribeElement(n), &e);
  } catch (...) {
    ReportException("Error deleting " + DescribeElement(n));
  }
}

void TDatabase::RemoveElementRecord(std::int32_t n, bool markDeleted) {
  if (n == 0) {
    ReportError("Deleting item no 0");
    return;
  }
  TElementFileScope scope(*this);
  try {
    TItemInfo record{};
    // An unreadable record is not replaced: what it held is unknown.
    if (!ReadElementData(n, record)) throw std::runtime_error(elementFile_.LastError());
    if (record.HistoryHead > 0) {
      std::int32_t head = record.HistoryHead;
      DeleteHistoryChain(*this, n, head);
    }
    if (TQueue* drill = DrillQueue()) drill->RemoveElement(n);
    switch (record.Status) {
      case esPending:
        RemoveFromPendingQueue(n, record.Type);
        break;
      case esMemorized:
        RemoveFromSchedule(n);
        break;
      case esDeleted:
        ReportError("Item already deleted " + Num(n));
        return;
      default:
        break;
    }
    // The element leaves the users of its title and of its template.
    for (const auto& [kind, member] : {std::pair{kTextRegistry, record.Title}, std::pair{kTemplateRegistry, record.Template}}) {
      std::int32_t m = member;
      TRegistry* registry = GetRegistry(kind);
      if (m != 0 && registry) registry->RemoveMemberUser(m, n);
    }
    const TElementType type = record.Type;
    TItemInfo fresh{};
    NewElementRecord(fresh, type);
    if (markDeleted) {
      fresh.Status = esDeleted;
      fresh.Title = -1;
    }
    if (!elementFile_.WriteRecord(std::int64_t{n} - 1, fresh)) throw std::runtime_error(elementFile_.LastError());
    // The counts follow the record once it is written.
    if (markDeleted) {
      AdjustHeaderCount(data_.Total, -1);
      if (type == etItem) AdjustHeaderCount(data_.Items, -1);
    }
  } catch (...) {
    ReportError("Cannot remove element information for #" + Num(n));
  }
}

}  // namespace qv
