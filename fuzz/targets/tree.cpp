// The knowledge tree (contents.dat) replaced by the input: every node read and the tree
// walked from it in every direction, as browsing does; then the contents window's edits on
// it: a branch collected, an element added under a node, moved and deleted. (The open's
// check of the stores looks only at this file's ends; the whole cycle runs it.) A count
// read from the input never sizes a list beyond the tree.
#include <algorithm>
#include <cstdint>
#include <string>

#include "collection/database.h"
#include "collection/records.h"
#include "foundation/queue.h"
#include "fuzz/fuzz_support.h"

namespace {

// The walks that follow the links from each node (the getters of a single link are the
// node's read alone, which every walk makes; the branch's end goes through its last
// descendant).
void WalkTree(qv::TDatabase& db) {
  qv::TContentsFileScope contentsFile(db);
  qv::TElementFileScope elementFile(db);
  // The nodes of the file and one past its end (where every read fails alike), 16 at most.
  const std::int32_t count = std::min<std::int32_t>(std::max(db.GetNodeCount(), 0) + 1, 16);
  // The lists the walks fill, kept from run to run (each walk clears its list first).
  static qv::TQueue path, children, branch;
  for (std::int32_t n = 1; n <= count; ++n) {
    db.GetNextElement(n);
    db.GetPreviousElement(n);
    db.GetBranchEnd(n);
    db.IsDescendant(n, 2);
    path.Clear(false);
    db.GetAncestorPath(n, path);
    children.Clear(false);
    db.CollectChildren(n, children);
  }
  db.GetCommonAncestor(count, count / 2 + 1);
  db.CollectBranch(1, branch);
}

// The edits of the contents window on the damaged tree, each on a node of the input.
void EditTree(qv::TDatabase& db) {
  const std::int32_t count = std::min<std::int32_t>(std::max(db.GetNodeCount(), 0), 16);
  static qv::TQueue branch;
  for (std::int32_t n = 1; n <= count; ++n) {
    db.CollectBranch(n, branch);
    QV_FUZZ_CHECK(branch.Capacity() <= std::max(db.GetNodeCount(), 10000) + 1,
                  "a branch of node " + std::to_string(n) + " took room for " + std::to_string(branch.Capacity()));
  }
  const std::int32_t added = db.AddElement(-1, std::max(count, 1), qv::etItem, 0);
  if (count >= 3) {
    db.MoveElement(count, 2, 0);
    db.MoveElement(2, count, 1);
  }
  if (added > 0) {
    db.MoveElement(added, 1, 0);
    db.DeleteElement(added);
  }
  if (count >= 2) db.DeleteBranch(count);
}

}  // namespace

QV_FUZZ_TARGET(tree) {
  using namespace qv::fuzz;
  TFuzzCollection::Instance().RunReaders("fuzz/info/contents.dat", Bytes(data, size), [](qv::TDatabase& db) {
    WalkTree(db);
    EditTree(db);
  });
  return 0;
}
