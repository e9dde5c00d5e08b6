/*
 * Keeps a partly loaded copy of the knowledge tree in step with the collection and with the view
 * that listens to it. Nodes are owned by their parent's vector, while an index of raw pointers
 * finds them by element number, so children leave the index before they are destroyed. Structure
 * is read when a node is restored, titles and icons later, in blocks, when a node is shown. The
 * remaining functions hold no state: they compose the window's texts, decide what selections,
 * drops, keys and access modes allow, and work out window rectangles.
 */
#include "browsing/contents_tree.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string_view>

#include "foundation/damage_reports.h"
#include "foundation/access_mode.h"
#include "collection/commits.h"
#include "collection/database.h"
#include "collection/titles.h"
#include "foundation/cp1252.h"
#include "foundation/dates.h"
#include "foundation/queue.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "foundation/system_info.h"
#include "registries/registry_records.h"

namespace qv {

namespace {

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

}  // namespace

// ---- TContentsTree -----------------------------------------------------------------------------

TContentsTree::TContentsTree(TDatabase& db) : db_(db) {}

// The index is emptied before the nodes go, as it points into them; the listener hears of the
// reset on both sides, so that it can let go of its own references.
void TContentsTree::Clear() {
  if (listener_) listener_->BeginReset();
  index_.clear();
  root_.reset();
  if (listener_) listener_->EndReset();
}

void TContentsTree::Changed(TContentsTreeNode& node) {
  if (listener_) listener_->NodeChanged(node);
}

// Takes out the whole loaded branch below the node, deepest first. The node's own entry stays,
// because callers drop only its children and go on using it.
void TContentsTree::Unindex(TContentsTreeNode& node) {
  for (TContentsTreeNode& child : node.children) {
    Unindex(child);
    index_.erase(child.data.element);
  }
}

void TContentsTree::DropChildren(TContentsTreeNode& node) {
  if (node.children.empty()) return;
  const int count = static_cast<int>(node.children.size());
  // The range is inclusive: 5 children are announced as 0 to 4. The notice must come while they
  // still exist, and the index must be cleared of them while the vector can still be walked.
  if (listener_) listener_->BeginRemoveChildren(node, 0, count - 1);
  Unindex(node);
  node.children.clear();
  node.children.shrink_to_fit();
  if (listener_) listener_->EndRemoveChildren();
}

bool TContentsTree::ReloadTree() {
  Clear();
  if (!db_.CollectionOpen()) return false;
  try {
    TContentsFileScope contents(db_);
    TElementFileScope elements(db_);
    std::u16string title = db_.GetTitleText(1);
    if (title == u"-") {
      title = Utf8ToWide(db_.CollectionName());
      db_.SetTitleText(1, title);
    }
    auto root = std::make_unique<TContentsTreeNode>();
    // The root starts as not restored; with the flag at 1 the call of RestoreNode below would
    // return at once and leave the tree without children.
    FillNodeData(*root, 1, 0, title);
    root->hasChildren = db_.HasChildren(1);
    if (listener_) listener_->BeginReset();
    root_ = std::move(root);
    // FindNode answers element 1 from root_ itself; this entry makes the root count among the
    // loaded nodes.
    index_[1] = root_.get();
    if (listener_) listener_->EndReset();
    RestoreNode(root_.get());
    return true;
  } catch (const std::exception& e) {
    ReportException("Cannot reload the contents tree", &e);
    return false;
  }
}

bool TContentsTree::RestoreNode(TContentsTreeNode* node) {
  if (!node || node->data.restored) return false;
  try {
    TWaitCursor cursor;
    TContentsFileScope contents(db_);
    TElementFileScope elements(db_);
    // Whatever children the node still holds go first, so that the new rows start at 0 and no old
    // entry stays in the index.
    DropChildren(*node);
    TQueue list;
    db_.CollectChildren(node->data.element, list);
    const int count = list.Count();
    if (count > 0) {
      if (listener_) listener_->BeginInsertChildren(*node, 0, count - 1);
      // Sized once, before any address is taken: the index and the parent links of deeper nodes
      // point at these elements, and growing the vector one by one would move them.
      node->children.resize(static_cast<std::size_t>(count));
      TContentsNode record{};
      for (int i = 0; i < count; ++i) {
        TContentsTreeNode& child = node->children[static_cast<std::size_t>(i)];
        // The queue counts from 1 and rows from 0, so row 0 takes position 1.
        const std::int32_t n = list.GetElement(i + 1);
        child.data.element = n;
        child.parent = node;
        child.row = i;
        // A child with children of its own can be expanded; the others have nothing
        // more to read.
        child.hasChildren = db_.ReadNode(n, record) && record.FirstChild != 0;
        child.data.restored = child.hasChildren ? 0 : 1;
        index_[n] = &child;
      }
      // Set before the listener is told the end, so that a view asking about the node at that
      // moment finds it restored.
      node->data.restored = 1;
      if (listener_) listener_->EndInsertChildren();
    } else {
      node->data.restored = 1;
    }
    node->hasChildren = count > 0;
    Changed(*node);
    return true;
  } catch (const std::exception& e) {
    ReportException("Cannot recreate Contents node " + WideToUtf8(node->data.title), &e);
    return false;
  }
}

void TContentsTree::UnrestoreNode(std::int32_t n) {
  TContentsTreeNode* node = FindNode(n);
  if (!node) return;
  try {
    TContentsFileScope contents(db_);
    TElementFileScope elements(db_);
    DropChildren(*node);
    SetNodeData(node, n, 0, node->data.title);
    node->hasChildren = db_.HasChildren(n);
    Changed(*node);
    if (listener_) listener_->CollapseNode(*node);
  } catch (const std::exception& e) {
    ReportException("Cannot unrestore " + db_.DescribeElement(n), &e);
  }
}

// Loaded levels deeper than the children are dropped as well and are read again only on demand.
void TContentsTree::RebuildChildren(std::int32_t n) {
  TContentsTreeNode* node = FindNode(n);
  if (!node) return;
  if (!node->data.restored) {
    // Nothing was read yet: only whether it can be expanded may have changed.
    node->hasChildren = db_.HasChildren(n);
    Changed(*node);
    return;
  }
  // An element without children counts as restored, so one that has just gained its first child
  // comes this way too.
  DropChildren(*node);
  // RestoreNode refuses a node whose flag is still 1.
  node->data.restored = 0;
  RestoreNode(node);
}

TContentsTreeNode* TContentsTree::FindNode(std::int32_t n) {
  if (n == 1) return root_.get();
  const auto found = index_.find(n);
  return found == index_.end() ? nullptr : found->second;
}

TContentsTreeNode* TContentsTree::RevealElement(std::int32_t n) {
  if (!root_) return nullptr;
  try {
    if (db_.IsDeleted(n)) {
      ReportWarning("Cannot display deleted element #" + IntToStr(n));
      return nullptr;
    }
    TWaitCursor cursor;
    TContentsFileScope contents(db_);
    TElementFileScope elements(db_);
    TQueue path;
    db_.GetAncestorPath(n, path);
    // The path runs from the element (position 1) up to the root (the last position).
    TContentsTreeNode* node = root_.get();
    // For element 9 under 4 under the root the path is 9, 4, 1 with a count of 3: the loop starts
    // at position 2 (element 4) and ends at position 1 (element 9). For the root itself the count
    // is 1, the loop does not run and the root's node is returned.
    for (int position = path.Count() - 1; position >= 1; --position) {
      RestoreNode(node);
      const std::int32_t wanted = path.GetElement(position);
      TContentsTreeNode* child = FindNode(wanted);
      // Being in the index is not enough: an element moved since may still be loaded under its
      // former parent. A node that is not restored even now had its reading fail, so it is not
      // tried again.
      if ((!child || child->parent != node) && node->data.restored) {
        // Children read before the tree changed (an element added or moved since): read
        // them again once before calling the tree damaged.
        DropChildren(*node);
        node->data.restored = 0;
        RestoreNode(node);
        child = FindNode(wanted);
      }
      if (!child || child->parent != node) {
        // Titles are read late, so the parent may still have none for the message below.
        EnsureText(node);
        // In a collection found damaged at its open, that damage was said then.
        if (FirstDamageReport())
          ReportError("Cannot find child element\r\nChild: " + db_.DescribeElement(wanted) + "\r\nParent: " +
                      WideToUtf8(node->data.title));
        ReportBug("Parent=nil at MakeVisible changed to Parent:=Root\r\nElementNo=" + IntToStr(n) +
                  "\r\nPathlist.Size=" + IntToStr(path.Count()) + "\r\nPosition=" + IntToStr(position));
        return root_.get();
      }
      node = child;
    }
    return node;
  } catch (const std::exception& e) {
    ReportException("Contents display error at " + db_.DescribeElement(n), &e);
    return nullptr;
  }
}

// Tells the listener nothing; a caller that needs the view refreshed calls Changed itself.
void TContentsTree::ReadText(TContentsTreeNode& node) {
  TItemInfo record{};
  db_.ReadElementData(node.data.element, record);
  node.data.image = ElementImageIndex(record.Type, record.Status);
  node.data.title = db_.GetTitleText(node.data.element);
  node.textRead = true;
}

// Cheap to call at every paint: once the text has been read it returns at once. The block is found
// from the node's row, which therefore has to match its place in the parent's vector.
void TContentsTree::EnsureText(TContentsTreeNode* node) {
  if (!node || node->textRead) return;
  try {
    TElementFileScope elements(db_);
    TRegistryFilesScope titles(db_.GetRegistry(rkText));
    if (!node->parent) {
      ReadText(*node);
      return;
    }
    // The block of siblings the node stands in: the rows shown around it come next.
    std::vector<TContentsTreeNode>& siblings = node->parent->children;
    // The division drops the remainder: row 70 gives block 1, so rows 64 to 127 are read, or 64 to
    // 99 when there are 100 siblings.
    const std::size_t first = static_cast<std::size_t>(node->row / kTextBlock) * kTextBlock;
    const std::size_t last = std::min(siblings.size(), first + kTextBlock);
    for (std::size_t i = first; i < last; ++i)
      if (!siblings[i].textRead) ReadText(siblings[i]);
  } catch (const std::exception& e) {
    node->textRead = true;  // shown without a title rather than read again at every paint
    ReportException("Cannot read the title of " + db_.DescribeElement(node->data.element), &e);
  }
}

void TContentsTree::FillNodeData(TContentsTreeNode& node, std::int32_t element, std::uint8_t restored,
                                 const std::u16string& title) {
  node.data.element = element;
  node.data.restored = restored;
  node.data.title = title;
  TItemInfo record{};
  db_.ReadElementData(element, record);
  node.data.image = ElementImageIndex(record.Type, record.Status);
  // The title was handed in, so EnsureText must not read over it later.
  node.textRead = true;
}

void TContentsTree::SetNodeData(TContentsTreeNode* node, std::int32_t element, std::uint8_t restored,
                                const std::u16string& title) {
  if (!node) return;
  FillNodeData(*node, element, restored, title);
  Changed(*node);
}

void TContentsTree::RefreshElementNode(std::int32_t n) {
  TContentsTreeNode* node = FindNode(n);
  if (!node) return;
  TItemInfo record{};
  db_.ReadElementData(n, record);
  node->data.image = ElementImageIndex(record.Type, record.Status);
  // Marking the text as read without fetching the title would leave the row blank, since
  // EnsureText would then pass it by.
  if (!node->textRead) {
    node->data.title = db_.GetTitleText(n);
    node->textRead = true;
  }
  Changed(*node);
}

void TContentsTree::RefreshTitle(std::int32_t n, const std::u16string& title) {
  TContentsTreeNode* node = FindNode(n);
  if (!node) return;
  // Reads the icon along with the title and marks both as read; otherwise a later EnsureText would
  // replace the title set here with the stored one.
  if (!node->textRead) ReadText(*node);
  node->data.title = title.empty() ? db_.GetTitleText(n) : title;
  Changed(*node);
}

// ---- Texts -------------------------------------------------------------------------------------

std::string ContentsCaption(const std::string& caption, bool secondWindow, const std::string& collectionPath) {
  std::string text = (caption.empty() ? std::string("Contents") : caption) + (secondWindow ? " II" : "");
  // Done before the path is added, so an "&" in the path survives: "&Contents" in the second
  // window becomes "Contents II: " and the path.
  text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
  return text + ": " + collectionPath;
}

std::string NodeDataText(TDatabase& db, std::int32_t n) {
  try {
    TContentsFileScope contents(db);
    TElementFileScope elements(db);
    TContentsNode node{};
    if (!db.ReadNode(n, node)) {
      // In a collection whose damage was said, a node that cannot be read is that damage.
      if (!FirstDamageReport()) return std::string();
      throw std::runtime_error("The tree node cannot be read");
    }
    TItemInfo record{};
    db.ReadElementData(n, record);
    std::string type;
    switch (record.Type) {
      case etTopic: type = "topic"; break;
      case etItem: type = "item"; break;
      case etTask: type = "task"; break;
      default: break;
    }
    // An element whose own forgetting index is 0 shows the collection's default.
    const int fi = record.ForgettingIndex != 0 ? record.ForgettingIndex : db.Header().DefaultForgettingIndex;
    std::string text = " Child=" + IntToStr(node.Children) + " " + "Desc=" + IntToStr(node.Descendants) + " " +
                       ElementStatusName(record.Status) + " " + type + " (FI=" + IntToStr(fi);
    // Without a last repetition the text ends right after the forgetting index.
    if (record.LastRepetition > 0)
      text += " LastRep=" + FormatDateTime("mmm d, yyyy", db.DayToDate(record.LastRepetition));
    return text + ")";
  } catch (const std::exception& e) {
    ReportException("Error showing node parameters", &e);
    return std::string();
  }
}

std::string NodeInfoText(TDatabase& db, std::int32_t n) {
  TContentsNode node{};
  if (!db.ReadNode(n, node)) {
    if (FirstDamageReport()) ReportError("Error showing node parameters");
    return std::string();
  }
  return "Element no " + IntToStr(n) + "\r\n" + "Descendants " + IntToStr(node.Descendants) + "\r\n" +
         "Children " + IntToStr(node.Children) + "\r\n" + "Parent " + IntToStr(node.Parent) + "\r\n" +
         "First child " + IntToStr(node.FirstChild) + "\r\n" + "Last child " + IntToStr(node.LastChild) + "\r\n" +
         "Previous sibling " + IntToStr(node.PreviousSibling) + "\r\n" + "Next sibling " +
         IntToStr(node.NextSibling) + "\r\n";
}

// ---- Rules -------------------------------------------------------------------------------------

bool DropAccepted(TDatabase& db, std::uint8_t accessMode, std::int32_t dragged, std::int32_t target,
                  std::uint8_t dragDropMode) {
  if (accessMode != amFull || dragged <= 0 || target <= 0 || target == dragged) return false;
  if (target == 1 && dragDropMode == 1) return false;
  // Moving an element below its own descendant would close the branch into a ring, cut off from
  // the root.
  return !db.IsDescendant(target, dragged);
}

TSelectionActions SelectionChangeActions(const TSelectionState& state) {
  TSelectionActions actions;
  if (state.wizardRunning || !state.collectionOpen) return actions;
  if (state.restoringToFront || !state.nodeSelected || !state.activeWindow) return actions;
  actions.showNodeData = true;
  // synchDown outranks synchParDown: with both down only the element window follows. In link mode
  // with synchDown down neither window does, though the node data is still shown.
  actions.goToElement = state.synchDown && !state.linkModeActive;
  actions.showElementData = state.synchParDown && !state.synchDown;
  return actions;
}

std::uint8_t DragDropModeFromText(const std::string& text, std::uint8_t current) {
  // "Add" is looked for first, so it wins in a text that holds both words. The case of the letters
  // matters.
  if (Contains(text, "Add")) return 0;
  if (Contains(text, "Replace")) return 1;
  return current;
}

// Every text without "Topic" means items, an empty one included.
std::uint8_t NewElementTypeFromText(const std::string& text) { return Contains(text, "Topic") ? 0 : 1; }

const std::vector<std::string>& DragDropModeItems() {
  // DragDropModeFromText finds the mode by the words "Add" and "Replace" in these texts; rewording
  // them must keep those words.
  static const std::vector<std::string> items{"Add as last child ", "Replace target"};
  return items;
}

const std::vector<std::string>& NewElementTypeItems() {
  static const std::vector<std::string> items{"Topics", "Items"};
  return items;
}

std::int32_t ParentTarget(TDatabase& db, std::int32_t n) { return n <= 1 ? 0 : db.GetParent(n); }

std::int32_t FirstChildTarget(TDatabase& db, std::int32_t n) {
  TContentsFileScope contents(db);
  if (db.HasChildren(n)) return db.GetFirstChild(n);
  const std::int32_t next = db.GetNextElement(n);
  // After the last element in tree order there is no next one (0), so the walk starts over at the
  // root.
  return next != 0 ? next : 1;
}

TEnterAction EnterAction(bool hasChildren) { return hasChildren ? TEnterAction::Toggle : TEnterAction::View; }

TContentsControls ControlsFor(std::uint8_t accessMode, int level, bool translatedInterface) {
  TContentsControls c;
  const bool full = accessMode == amFull;
  // Full access at level 1 gives the edit buttons and the bottom bar but not the edit tools, which
  // need level 2.
  c.editTools = full && level >= 2;
  c.editButtons = full;
  c.bottomBar = accessMode != amRead && level > 0;
  c.autoPopup = full && !translatedInterface;
  c.learn = accessMode != amRead;
  c.stateImages = level > 0;
  c.splitButtons = full;
  return c;
}

std::string LayoutAfterContents(const std::function<std::string()>& popLayoutName) {
  // Starting from this name makes sure at least one name is popped. With "Contents II" and then
  // "Study" in the history, two are popped and "Study" is the result.
  std::string name = "Contents";
  // A history of nothing but contents layouts ends in an empty name (the last used one).
  for (int guard = 0; Contains(name, "Contents") && guard < 1000; ++guard) name = popLayoutName ? popLayoutName() : "";
  // Reached with a contents name only when the guard ran out after 1000 pops; that too ends in the
  // empty name.
  return Contains(name, "Contents") ? std::string() : name;
}

// ---- Placement ---------------------------------------------------------------------------------

void PlaceSideBySide(int screenWidth, int screenHeight, TWindowRect& first, TWindowRect& second) {
  // On a screen of 1920 by 1080 each window is 958 wide and 1077 high, the second starting at 958.
  const int w = (screenWidth - 3) / 2;
  const int h = screenHeight - 3;
  first = {0, 0, w, h};
  second = {w, 0, w, h};
}

void PlaceBesideElementWindow(int screenWidth, int screenHeight, TWindowRect& contents, TWindowRect& element,
                              TWindowRect& elementData) {
  const int half = screenWidth / 2;
  contents = {0, 0, half, screenHeight};
  // The element window's height is read before the new rectangle is stored, so it survives. With
  // 1080 lines and a height of 700, the data window starts at 700 and gets 380.
  element = {half, 0, half, element.height};
  elementData = {half, element.height, half, screenHeight - element.height};
}

TWindowRect SecondWindowAfterResize(int screenWidth, const TWindowRect& first) {
  const int right = first.left + first.width;
  return {right, first.top, screenWidth - right, first.height};
}

bool FollowContentsEdge(int screenWidth, const TWindowRect& contents, TWindowRect& element, TWindowRect& elementData) {
  const int right = contents.left + contents.width;
  // With the contents window ending at 800, an element window starting anywhere from 751 to 849 is
  // moved, while one at 750 or 850 stays. The data window is not tested itself: it moves, or
  // stays, along with the element window, and tops and heights are kept.
  if (std::abs(element.left - right) >= 50) return false;
  element.left = right;
  element.width = screenWidth - right;
  elementData.left = right;
  elementData.width = screenWidth - right;
  return true;
}

}  // namespace qv
