// The repair of the knowledge tree: the tree file as long as the element file, the root
// node, every node reached by a pre-order walk checked against its neighbours, its
// children list and its counts, and the elements the walk did not reach attached under
// their recorded parent or under a new "Recovered" branch.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>
#include <exception>
#include <filesystem>

#include "collection/collection_options.h"
#include "collection/repair.h"
#include "foundation/progress_box.h"
#include "foundation/queue.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"

namespace qv {

namespace {

std::string Num(long long n) { return std::to_string(n); }

}  // namespace

void TRDatabase::RecoverContents() {
  try {
    TContentsFileScope contents(*this);
    const std::string prefix = "Verifying contents.dat (" + Num(GetNodeCount()) + " elements)";
    ShowText(prefix);
    ExtendContentsFile();
    // The walk reads every node many times over (its own, its parent's, its siblings'
    // and children's) and writes the few it mends: the tree file is held in memory for
    // it and the changed nodes are written back at its end, inside the phase's operation.
    const bool batch = ContentsFile().BeginBatch();
    const auto flush = [this, batch] {
      if (batch && ContentsFile().Batching() && !ContentsFile().FlushBatch())
        throw std::runtime_error(ContentsFile().LastError());
    };
    if (batch && TreeFoundWhole()) {
      // Nothing for the walk to say or mend.
      flush();
      progressPosition_ += treeWeight_;
      ShowPosition();
      return;
    }

    TContentsNode root{};
    ReadNode(1, root);
    if (root.Parent != 0) {
      ReportProblem("Non-zero parent of the root element");
      root.Parent = 0;
    }
    if (root.PreviousSibling != 0) {
      ReportProblem("Non-zero previous sibling of the root element");
      root.PreviousSibling = 0;
    }
    if (root.NextSibling != 0) {
      ReportProblem("Non-zero next sibling of the root element");
      root.NextSibling = 0;
    }
    if (!ValidLink(root.FirstChild) || root.FirstChild == 1) {
      ReportProblem("Non-existent first child of the root element");
      root.FirstChild = 0;
    }
    if (!ValidLink(root.LastChild) || root.LastChild == 1) {
      ReportProblem("Non-existent last child of the root element");
      root.LastChild = 0;
    }
    if (root.Deleted != 0) {
      ReportProblem("Non-deleted element marked as deleted in the Contents");
      root.Deleted = 0;
    }
    WriteNode(1, root);
    VerifyChildList(1);
    SetElementFlag(1, rfVisited);

    std::int64_t count = 0;
    TContentsNode node{};
    ReadNode(1, node);
    std::int32_t e = node.FirstChild;
    while (e > 0 && !cancelled_) {
      if (PollCancel()) break;
      RecoverContentsElement(e);
      ++count;
      if (count % 20000 == 0 && box_ != nullptr) {
        ShowText(prefix + ": " + Num(count));
        box_->ShowDone(progressPosition_ +
                       std::llround(static_cast<double>(count) / (elementCount_ > 0 ? elementCount_ : 1) * treeWeight_));
      }
      // The pre-order successor over the links as now repaired: the first child, else the
      // next sibling of the element or of the nearest ancestor that has one. Elements met
      // again are never followed.
      ReadNode(e, node);
      std::int32_t next = 0;
      if (node.FirstChild > 0 && ValidLink(node.FirstChild) && !TestElementFlag(node.FirstChild, rfVisited)) {
        next = node.FirstChild;
      } else {
        std::int32_t x = e;
        for (std::int32_t steps = 0; x > 1 && steps <= elementCount_; ++steps) {
          ReadNode(x, node);
          if (node.NextSibling > 0 && ValidLink(node.NextSibling) && !TestElementFlag(node.NextSibling, rfVisited)) {
            next = node.NextSibling;
            break;
          }
          x = ValidLink(node.Parent) ? node.Parent : 0;
        }
      }
      e = next;
    }
    if (!cancelled_) AddOrphans();
    // Cutting the file changes it under the copy: the copy goes first.
    if (!cancelled_ && GetNodeCount() > elementCount_) flush();
    if (!cancelled_) CutContentsFile();
    if (!cancelled_) VerifyTreeCounts();
    flush();
    progressPosition_ += treeWeight_;
    ShowPosition();
  } catch (const std::exception& e) {
    ReportException("Error recovering Contents", &e);
  }
}

void TRDatabase::ExtendContentsFile() {
  try {
    const std::int32_t nodes = GetNodeCount();
    if (nodes < elementCount_) {
      ReportProblem("Elements found outside the contents structure\r\n   Element number: " + Num(elementCount_) +
                    "\r\n   " + "Contents size: " + Num(nodes));
      TContentsNode empty{};
      for (std::int32_t n = nodes + 1; n <= elementCount_; ++n)
        if (!WriteNode(n, empty)) throw std::runtime_error(ContentsFile().LastError());
    }
  } catch (...) {
    ReportError("Error adding missing Contents elements");
  }
}

void TRDatabase::VerifyTreeCounts() {
  // The links as now repaired, read whole; every node reached from the root gets the
  // parent, previous sibling, last child and counts its place gives it.
  const std::int32_t count = std::min(GetNodeCount(), elementCount_);
  if (count < 1) return;
  // The nodes as found are read again where they are compared: one copy of the tree
  // in memory is enough.
  std::vector<TContentsNode> fixed(static_cast<std::size_t>(count) + 1);
  for (std::int32_t n = 1; n <= count; ++n)
    if (!ReadNode(n, fixed[static_cast<std::size_t>(n)])) throw std::runtime_error(ContentsFile().LastError());
  std::vector<std::uint8_t> seen(static_cast<std::size_t>(count) + 1, 0);
  std::vector<std::int32_t> order;  // pre-order
  order.reserve(static_cast<std::size_t>(count));
  std::vector<std::int32_t> stack{1};
  std::vector<std::int32_t> children;  // of the node at hand
  seen[1] = 1;
  fixed[1].Parent = fixed[1].PreviousSibling = fixed[1].NextSibling = 0;
  while (!stack.empty()) {
    const std::int32_t e = stack.back();
    stack.pop_back();
    order.push_back(e);
    children.clear();
    std::int32_t previous = 0;
    for (std::int32_t c = fixed[static_cast<std::size_t>(e)].FirstChild; c > 0 && c <= count && !seen[c];
         c = fixed[static_cast<std::size_t>(c)].NextSibling) {
      seen[static_cast<std::size_t>(c)] = 1;
      TContentsNode& child = fixed[static_cast<std::size_t>(c)];
      child.Parent = e;
      child.PreviousSibling = previous;
      if (previous != 0) fixed[static_cast<std::size_t>(previous)].NextSibling = c;
      children.push_back(c);
      previous = c;
    }
    TContentsNode& node = fixed[static_cast<std::size_t>(e)];
    if (previous != 0) fixed[static_cast<std::size_t>(previous)].NextSibling = 0;
    node.FirstChild = children.empty() ? 0 : children.front();
    node.LastChild = previous;
    node.Children = static_cast<std::int32_t>(children.size());
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
  }
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    TContentsNode& node = fixed[static_cast<std::size_t>(*it)];
    std::int64_t d = 0;
    for (std::int32_t c = node.FirstChild; c != 0; c = fixed[static_cast<std::size_t>(c)].NextSibling)
      d += std::int64_t{fixed[static_cast<std::size_t>(c)].Descendants} + 1;
    node.Descendants = static_cast<std::int32_t>(d);
  }
  for (std::int32_t e : order) {
    TContentsNode was{};
    if (!ReadNode(e, was)) throw std::runtime_error(ContentsFile().LastError());
    const TContentsNode& is = fixed[static_cast<std::size_t>(e)];
    if (std::memcmp(&was, &is, sizeof is) == 0) continue;
    if (was.Children != is.Children)
      ReportProblem("Wrong children count at " + Describe(e) + "\r\n   " + "Found=" + Num(is.Children) + "\r\n   " +
                    "Reported=" + Num(was.Children));
    else if (was.Descendants != is.Descendants)
      ReportProblem("Wrong descendant count at " + Describe(e) + "\r\n   " + "Found=" + Num(is.Descendants) +
                    "\r\n   " + "Reported=" + Num(was.Descendants));
    else
      ReportProblem("Wrong links at " + Describe(e));
    WriteNode(e, is);
  }
}

void TRDatabase::CutContentsFile() {
  // Nodes of elements whose records are gone (an element file cut short): nothing links
  // to them any more.
  const std::int32_t nodes = GetNodeCount();
  if (nodes <= elementCount_) return;
  ReportProblem("Contents nodes without element records removed\r\n   Contents size: " + Num(nodes) + "\r\n   " +
                "Element number: " + Num(elementCount_));
  std::error_code ec;
  std::filesystem::resize_file(ContentsFile().Path(), std::uintmax_t{sizeof(TContentsNode)} * elementCount_, ec);
  ContentsFile().DropBlocks();
  if (ec) {
    ReportError("Cannot shorten contents.dat\r\n" + ec.message());
    return;
  }
  // A deleted element's node keeps the links it had in the tree; those that led to the
  // nodes just removed would lead past the end of the file. Such a node becomes a bare
  // deleted node: no walk follows it, and no link of it leaves the tree.
  const auto outside = [this](std::int32_t k) { return k < 0 || k > elementCount_; };
  for (std::int32_t n = 2; n <= elementCount_; ++n) {
    TContentsNode node{};
    if (!ReadNode(n, node) || node.Deleted == 0) continue;
    if (!outside(node.Parent) && !outside(node.FirstChild) && !outside(node.LastChild) &&
        !outside(node.PreviousSibling) && !outside(node.NextSibling) && node.Children >= 0 &&
        node.Children < elementCount_ && node.Descendants >= 0 && node.Descendants < elementCount_)
      continue;
    TContentsNode bare{};
    bare.Deleted = 1;
    WriteNode(n, bare);
  }
}

void TRDatabase::RecoverContentsElement(std::int32_t e) {
  try {
    TContentsNode node{};
    ReadNode(e, node);
    const std::int32_t p = node.Parent;
    if (TestElementFlag(e, rfVisited))
      ReportProblem("Bug in Recovery procedures!!! Report to Darrowfield Labs!\r\n   Circular link was skipped; not recovered!");
    const bool deleted = TestElementFlag(e, rfDeleted);
    if (node.Deleted != 0 && !deleted) {
      ReportProblem("Non-deleted element marked as deleted in the Contents");
      node.Deleted = 0;
      WriteNode(e, node);
    } else if (node.Deleted != 0 && deleted) {
      if (node.Parent != 0 || node.FirstChild != 0 || node.LastChild != 0 || node.PreviousSibling != 0 ||
          node.NextSibling != 0)
        ReportProblem("Non-zero components of a deleted Contents element #" + Num(e));
      ReportError("Cannot recover element " + Num(e));
      return;
    }
    auto write = [&] { WriteNode(e, node); };
    // A first or last child met before lies above this element or in another branch:
    // the list is not followed (its members are found again by the orphan pass).
    if ((node.FirstChild > 0 && ValidLink(node.FirstChild) && TestElementFlag(node.FirstChild, rfVisited)) ||
        (node.LastChild > 0 && ValidLink(node.LastChild) && TestElementFlag(node.LastChild, rfVisited))) {
      ReportProblem("Circular link! First child of #" + Num(e) + " is #" + Num(node.FirstChild) + "\r\n   " +
                    "First child is now set to zero");
      node.FirstChild = node.LastChild = 0;
      write();
    }
    const bool firstValid = ValidLink(node.FirstChild) && node.FirstChild != e;
    const bool lastValid = ValidLink(node.LastChild) && node.LastChild != e;
    if (!firstValid) {
      ReportProblem("Invalid first child. Branch=" + Num(e) + "\r\n   " + "Value=" + Num(node.FirstChild));
      node.FirstChild = lastValid ? node.LastChild : 0;
      write();
    }
    if (!lastValid) {
      ReportProblem("Invalid last child. Branch=" + Num(e) + "\r\n   " + "Value=" + Num(node.LastChild));
      node.LastChild = firstValid ? node.FirstChild : 0;
      write();
    }
    // A child marked deleted leaves the list; the ends of the list have no outer siblings.
    auto checkEnd = [&](bool first) {
      const std::int32_t c = first ? node.FirstChild : node.LastChild;
      if (c == 0) return;
      TContentsNode child{};
      ReadNode(c, child);
      if (child.Deleted != 0) {
        ReportProblem("Deleted element found in the Contents #" + Num(c));
        // The list is cut at the deleted child; the children behind it are found again
        // by the orphan pass.
        if (first) node.FirstChild = 0;
        node.LastChild = first ? 0 : child.PreviousSibling;
        if (!ValidLink(node.LastChild)) node.LastChild = 0;
        if (node.LastChild == 0) node.FirstChild = 0;
        write();
        if (node.LastChild != 0) {
          TContentsNode last{};
          ReadNode(node.LastChild, last);
          last.NextSibling = 0;
          WriteNode(node.LastChild, last);
        }
        return;
      }
      std::int32_t& outer = first ? child.PreviousSibling : child.NextSibling;
      if (outer != 0) {
        ReportProblem(std::string(first ? "Invalid first child's sibling. Child=" : "Invalid last child's sibling. Child=") +
                      Num(c) + "\r\n   " + (first ? "Previous sibling=" : "Next sibling=") + Num(outer));
        outer = 0;
        WriteNode(c, child);
      }
    };
    checkEnd(true);
    checkEnd(false);

    TContentsNode parent{};
    const bool hasParent = p > 0 && ValidLink(p);
    if (hasParent) ReadNode(p, parent);
    // A sibling link out of range is cut; the element then ends its parent's list until
    // the walk meets the rest of the list.
    auto checkSiblingLink = [&](std::int32_t& link, const char* which) {
      if (ValidLink(link) && link != e) return;
      ReportProblem(std::string("Invalid ") + which + " sibling. Branch=" + Num(e) + "\r\n   " + "Value=" + Num(link));
      link = 0;
      write();
      if (hasParent) {
        parent.LastChild = e;
        WriteNode(p, parent);
      }
    };
    checkSiblingLink(node.NextSibling, "next");
    checkSiblingLink(node.PreviousSibling, "previous");
    auto checkSibling = [&](std::int32_t& s, bool previous) {
      if (s == 0) return;
      TContentsNode sibling{};
      ReadNode(s, sibling);
      if (sibling.Deleted != 0) {
        // The deleted sibling leaves the list: the list ends at e on that side (the
        // elements behind a deleted next sibling are found again by the orphan pass).
        ReportProblem("Deleted element found in the Contents #" + Num(s));
        s = 0;
        write();
        return;
      }
      if (sibling.Parent != p)
        ReportProblem("Sibling parents differ.\r\n   Element=" + Num(e) + " Parent=" + Num(p) + "\r\n   " +
                      "Sibling=" + Num(s) + " Parent=" + Num(sibling.Parent));
      if (previous && sibling.NextSibling != e)
        ReportProblem("Previous sibling mismatched.\r\n   Element=" + Num(e) + " Previous sibling=" + Num(s) + "\r\n   " +
                      "Sibling=" + Num(s) + " Next sibling=" + Num(sibling.NextSibling));
      if (!previous && sibling.PreviousSibling != e)
        ReportProblem("Next sibling mismatched.\r\n   Element=" + Num(e) + " Next sibling=" + Num(s) + "\r\n   " +
                      "Sibling=" + Num(s) + " Previous sibling=" + Num(sibling.PreviousSibling));
    };
    checkSibling(node.PreviousSibling, true);
    checkSibling(node.NextSibling, false);
    if (node.NextSibling == 0 && hasParent) {
      ReadNode(p, parent);
      if (parent.LastChild != e) {
        ReportProblem("Last child wrongly set at #" + Num(p) + "\r\n   " + "Changed from #" + Num(parent.LastChild) +
                      " to #" + Num(e));
        parent.LastChild = e;
        WriteNode(p, parent);
      }
    }
    if (node.FirstChild != 0 && TestElementFlag(node.FirstChild, rfVisited)) {
      ReportProblem("Circular link! First child of #" + Num(e) + " is #" + Num(node.FirstChild) + "\r\n   " +
                    "First child is now set to zero");
      node.FirstChild = 0;
      node.LastChild = 0;
      write();
    }
    if (node.NextSibling != 0 && TestElementFlag(node.NextSibling, rfVisited)) {
      ReportProblem("Circular link! Next sibling of #" + Num(e) + " is #" + Num(node.NextSibling) + "\r\n   " +
                    "Next sibling is now set to zero");
      node.NextSibling = 0;
      write();
    }
    VerifyChildList(e);
    SetElementFlag(e, rfVisited);
  } catch (...) {
    ReportError("Cannot recover element " + Num(e));
  }
}

void TRDatabase::VerifyChildList(std::int32_t e) {
  try {
    TContentsNode node{};
    ReadNode(e, node);
    const std::int32_t reportedDescendants = node.Descendants;
    const std::int32_t reportedChildren = node.Children;
    std::int32_t k = 0;
    std::int64_t d = 0;
    std::int32_t q = 0;
    bool complete = true;
    // Cuts the list after q (q = 0: the list becomes empty).
    auto cutAfter = [&](std::int32_t q) {
      ReadNode(e, node);
      if (q != 0) {
        TContentsNode previous{};
        ReadNode(q, previous);
        previous.NextSibling = 0;
        WriteNode(q, previous);
        node.LastChild = q;
      } else {
        node.FirstChild = node.LastChild = 0;
      }
      WriteNode(e, node);
    };
    for (std::int32_t c = node.FirstChild; c > 0;) {
      if (!ValidLink(c) || c == e) {
        ReportProblem("Invalid next sibling. Branch=" + Num(q) + "\r\n   " + "Value=" + Num(c));
        cutAfter(q);
        break;
      }
      if (TestElementFlag(c, rfVisited)) {
        ReportProblem("Element already located at another Contents branch\r\n   Element=" + Num(c) + "\r\n   " +
                      "Parent=" + Num(e));
        cutAfter(q);
        return;
      }
      TContentsNode child{};
      ReadNode(c, child);
      // A deleted element still in the list leaves it with the children behind it, which
      // the orphan pass finds again; the walk never enters a deleted node.
      if (child.Deleted != 0 && TestElementFlag(c, rfDeleted)) {
        ReportProblem("Deleted element found in the Contents #" + Num(c));
        cutAfter(q);
        break;
      }
      if (++k > kMostChildren) {
        ReportError("Child list for #" + Num(e) + " is over " + Num(kMostChildren) + " elements!" + "\r\n   " +
                    "Possibly circular");
        complete = false;
        break;
      }
      d += std::int64_t{child.Descendants} + 1;
      if (child.Parent != e) {
        ReportProblem("Wrong parent: " + Describe(e) + "\r\n   " + "Child=" + Num(c) + " Parent=" + Num(child.Parent));
        child.Parent = e;
        WriteNode(c, child);
      }
      q = c;
      c = child.NextSibling;
    }
    if (!complete) return;
    if (k > CollectionOptions().childrenLimit && box_ != nullptr)
      box_->ReportMessage(Num(k) + " children at " + Describe(e), false);
    ReadNode(e, node);
    if (k != reportedChildren) {
      ReportProblem("Wrong children count at " + Describe(e) + "\r\n   " + "Found=" + Num(k) + "\r\n   " + "Reported=" +
                    Num(reportedChildren));
      node.Children = k;
      WriteNode(e, node);
    }
    if (d != reportedDescendants) {
      ReportProblem("Wrong descendant count at " + Describe(e) + "\r\n   " + "Found=" + Num(d) + "\r\n   " +
                    "Reported=" + Num(reportedDescendants));
      SetBranchCount(e, static_cast<std::int32_t>(d));
    }
  } catch (...) {
    ReportError("Cannot set parents to Contents child list at " + Describe(e));
  }
}

std::int32_t TRDatabase::CountBranchDescendants(std::int32_t e) {
  std::int64_t sum = 0;
  try {
    TContentsNode node{};
    ReadNode(e, node);
    std::int32_t k = 0;
    for (std::int32_t c = node.FirstChild; c > 0 && ValidLink(c) && c != e;) {
      if (++k > kMostChildren) {
        ReportError("Child list for #" + Num(e) + " is over " + Num(kMostChildren) + " elements!" + "\r\n   " +
                    "Possibly circular");
        break;
      }
      TContentsNode child{};
      ReadNode(c, child);
      sum += std::int64_t{child.Descendants} + 1;
      c = child.NextSibling;
    }
  } catch (...) {
    ReportError("Cannot determine Contents element count at element #" + Num(e));
  }
  return static_cast<std::int32_t>(sum > INT32_MAX ? INT32_MAX : sum);
}

void TRDatabase::SetBranchCount(std::int32_t e, std::int32_t d) {
  try {
    TContentsNode node{};
    ReadNode(e, node);
    node.Descendants = d;
    WriteNode(e, node);
    std::int64_t sum = 0;
    std::int32_t a = node.Parent;
    for (std::int32_t steps = 0; a > 0 && ValidLink(a) && steps <= elementCount_; ++steps) {
      TContentsNode ancestor{};
      ReadNode(a, ancestor);
      ancestor.Descendants = CountBranchDescendants(a);
      WriteNode(a, ancestor);
      sum += ancestor.Descendants;
      if (sum > Header().Total || Header().Total < 0) {
        ReportProblem("Wrong element count in the branch #" + Num(e));
        break;
      }
      a = ancestor.Parent;
    }
  } catch (...) {
    ReportError("Cannot set Contents element count at element #" + Num(e));
  }
}

void TRDatabase::AddOrphans() {
  recoveryBranch_ = 0;
  try {
    // The root heads the tree and is never attached under another element.
    for (std::int32_t n = 2; n <= elementCount_; ++n) {
      if (TestElementFlag(n, rfVisited) || TestElementFlag(n, rfDeleted)) continue;
      TContentsNode node{};
      ReadNode(n, node);
      const std::int32_t parent = node.Parent > 0 && node.Parent <= elementCount_ ? node.Parent : recoveryBranch_;
      AttachOrphan(parent, n);
    }
  } catch (...) {
    ReportError("Error adding orphaned Contents elements");
  }
}

void TRDatabase::AttachOrphan(std::int32_t p, std::int32_t n) {
  try {
    SetElementFlag(n, rfAttaching);
    for (std::int32_t steps = 0;; ++steps) {
      if (p == n) p = 0;
      if (p != 0 && TestElementFlag(p, rfAttaching)) {
        ReportProblem("Parent " + Num(p) + " of element " + Num(n) + " is " + "also a descendant of " + Num(n));
        p = 0;
      }
      if (p == 0 && recoveryBranch_ == 0) AddRecoveryElement();
      if (p == 0) p = recoveryBranch_;
      if (p == 0) throw std::runtime_error("No recovery branch");
      if (!TestElementFlag(p, rfDeleted) || steps > elementCount_) break;
      TContentsNode deleted{};
      ReadNode(p, deleted);
      p = deleted.Parent > 0 && deleted.Parent <= elementCount_ && steps < elementCount_ ? deleted.Parent : 0;
    }
    if (!TestElementFlag(p, rfVisited)) {
      TContentsNode parentNode{};
      ReadNode(p, parentNode);
      AttachOrphan(parentNode.Parent > 0 && parentNode.Parent <= elementCount_ ? parentNode.Parent : 0, p);
    }
    ReportProblem("Item " + Num(n) + " is missing from Contents" + "\r\n   " + "Adding the item as the first child of " +
                  (p == recoveryBranch_ ? std::string("Recovery branch") : "parent branch " + Num(p)));
    // The orphan comes in alone: its own children are attached one by one after it.
    TContentsNode added{};
    ClearNode(added);
    added.Parent = p;
    TContentsNode parent{};
    ReadNode(p, parent);
    if (parent.FirstChild != 0) {
      TContentsNode first{};
      ReadNode(parent.FirstChild, first);
      first.PreviousSibling = n;
      WriteNode(parent.FirstChild, first);
      added.NextSibling = parent.FirstChild;
      parent.FirstChild = n;
    } else {
      parent.FirstChild = parent.LastChild = n;
    }
    ++parent.Children;
    ++parent.Descendants;
    WriteNode(p, parent);
    WriteNode(n, added);
    for (std::int32_t a = parent.Parent, steps = 0; a > 0 && ValidLink(a) && steps <= elementCount_; ++steps) {
      TContentsNode ancestor{};
      ReadNode(a, ancestor);
      ++ancestor.Descendants;
      WriteNode(a, ancestor);
      a = ancestor.Parent;
    }
    SetElementFlag(n, rfVisited);
    ClearElementFlag(n, rfAttaching);
  } catch (...) {
    // n stays unattached; it no longer lies on a chain being attached.
    ClearElementFlag(n, rfAttaching);
    ReportError("Cannot add parent element #" + Num(p) + " for #" + Num(n));
  }
}

void TRDatabase::AddRecoveryElement() {
  const std::int32_t n = AddElement(0, 1, etTopic, 0);
  if (n == 0) return;
  if (n > elementCount_) {
    elementCount_ = n;
    flags_.resize(static_cast<std::size_t>(n), 0);
  }
  ClearElementFlag(n, rfDeleted);
  SetTitleText(n, u"Recovered");
  // A new topic is pending: it waits in the pending queue like every other.
  if (TQueue* pending = PendingQueue()) pending->AddElement(n, false);
  SetElementFlag(n, rfVisited | rfPending);
  recoveryBranch_ = n;
}

}  // namespace qv
