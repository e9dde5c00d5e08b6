// The contents window's editing commands (add, insert, folder, rename, delete), the moves
// of elements (link mode, drag and drop between the trees of both windows) and the
// context menu that offers them with the branch commands, the font and the outline file.
//
// A change of the tree reads again only the children of the nodes it touched, in both
// windows, and opens again the nodes that were open under them: nothing else is reloaded.
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QPointer>
#include <QScrollBar>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFontDialog>
#include <QKeySequence>
#include <QMenu>
#include <QMimeData>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <algorithm>
#include <fstream>

#include "browsing/branch_operations.h"
#include "browsing/forms/contents_model.h"
#include "browsing/forms/contents_window.h"
#include "collection/category_moves.h"
#include "collection/collection_days.h"
#include "collection/collection_options.h"
#include "collection/database.h"
#include "collection/knowledge_tree.h"
#include "exchange/forms/html_export_dialog.h"
#include "foundation/access_mode.h"
#include "foundation/cp1252.h"
#include "foundation/file_ops.h"
#include "foundation/forms/fonts_qt.h"
#include "foundation/forms/qt_text.h"
#include "foundation/queue.h"
#include "foundation/reporting.h"
#include "foundation/settings.h"
#include "foundation/strings.h"
#include "foundation/system_info.h"
#include "registries/category_registry.h"
#include "foundation/file_choosing.h"
#include "foundation/store_journal.h"

namespace qv {

namespace {

// The nodes below the node (and the node itself) that the view shows expanded, parents
// before their children.
void CollectExpanded(const QTreeView& view, const TContentsModel& model, const TContentsTreeNode& node,
                     std::vector<std::int32_t>& expanded) {
  // A closed or unread node ends the walk, so an open node hidden below a closed one is not
  // recorded. The parent is pushed before its children because a child can be found again only
  // after its parent has been read.
  if (!node.data.restored || !view.isExpanded(model.IndexOf(&node))) return;
  expanded.push_back(node.data.element);
  for (const TContentsTreeNode& child : node.children) CollectExpanded(view, model, child, expanded);
}

// The path of rows from the top of the tree, to sort nodes in tree order.
std::vector<int> RowPath(const TContentsTreeNode* node) {
  // The node in row 2 under a node in row 0 gives {0, 2}. Vectors compare element by element, so
  // that sorts after its parent's {0} and before a later neighbour's {1}.
  std::vector<int> path;
  for (; node; node = node->parent) path.push_back(node->row);
  // The walk climbs from the node to the top, so the rows were gathered in reverse.
  std::reverse(path.begin(), path.end());
  return path;
}

}  // namespace

// One value shared by both windows, so the window under the pointer knows what the other one is
// dragging. The reference lets callers set it; it is 0 until then.
std::int32_t& TContents::DraggedElement() {
  static std::int32_t dragged = 0;
  return dragged;
}

// ---- Reading changed branches again ------------------------------------------------------------

TContents::TViewState TContents::SaveViewState(const TContentsTreeNode& node) const {
  // Keeps element numbers and not nodes or indexes, since these do not outlast the reading that
  // follows between saving and restoring.
  TViewState state;
  CollectExpanded(*view_, *model_, node, state.expanded);
  state.focused = TContentsTree::NodeElement(TContentsModel::NodeOf(view_->currentIndex()));
  for (const QModelIndex& index : view_->selectionModel()->selectedIndexes())
    state.selected.push_back(TContentsTree::NodeElement(TContentsModel::NodeOf(index)));
  return state;
}

// Expects the tree to have been read already. Elements that are no longer in it are passed over,
// so a state saved before a move or a deletion can be used as it is.
void TContents::RestoreViewState(const TViewState& state) {
  // The nodes that were open are opened again (parents first); the rest stays unread.
  for (std::int32_t e : state.expanded) {
    TContentsTreeNode* open = tree_->FindNode(e);
    if (!open) continue;
    // The children are read before the view expands the node. They also have to be there for the
    // next entries of the list, which may lie below this one.
    tree_->RestoreNode(open);
    view_->expand(model_->IndexOf(open));
  }
  // The focused and the selected nodes are taken again where their nodes are back.
  const QModelIndex focus = model_->IndexOf(tree_->FindNode(state.focused));
  // If the focused element is gone, the selection is left as the re-reading made it.
  if (!focus.isValid()) return;
  QItemSelectionModel* selection = view_->selectionModel();
  selection->clearSelection();
  // NoUpdate moves the focus without selecting anything; the loop below then adds the saved
  // elements one by one, which keeps a multiple selection whole.
  selection->setCurrentIndex(focus, QItemSelectionModel::NoUpdate);
  for (std::int32_t e : state.selected) {
    const QModelIndex index = model_->IndexOf(tree_->FindNode(e));
    if (index.isValid()) selection->select(index, QItemSelectionModel::Select);
  }
}

// Reads the children of one node again in this window while keeping open nodes, focus and
// selection. It does nothing when the element's node is not loaded here, so callers need not
// check.
void TContents::RebuildChildren(std::int32_t element) {
  const TContentsTreeNode* node = tree_->FindNode(element);
  if (!node) return;
  // Has to come before the rebuild, which changes the nodes this state is read from.
  const TViewState state = SaveViewState(*node);
  const bool synchronising = synchronising_;
  // Synchronising is off while the selection is taken apart and put together again. Afterwards the
  // earlier value returns, not simply true, so a caller that had switched it off finds it still
  // off.
  synchronising_ = false;
  tree_->RebuildChildren(element);
  RestoreViewState(state);
  synchronising_ = synchronising;
}

// The view to restore comes from the loaded tree or, when that has been released, from
// releasedView_. With neither there is nothing to keep and a plain reload will do.
void TContents::ReloadTreeKeepingView() {
  const TContentsTreeNode* root = tree_->Root();
  if (!root && !releasedView_) {
    ReloadTree();
    return;
  }
  // Saved before ReloadTree replaces the nodes. A released view is moved out and then reset, so it
  // serves one reload.
  TViewState state = root ? SaveViewState(*root) : std::move(*releasedView_);
  releasedView_.reset();
  const bool synchronising = synchronising_;
  synchronising_ = false;
  ReloadTree();
  // Elements that went meanwhile are not looked for.
  const std::int32_t count = db_.GetElementCount();
  // The range is tested first, so IsDeleted is asked about existing numbers alone: with 50
  // elements, 51 is dropped before that call.
  std::erase_if(state.expanded, [&](std::int32_t e) { return e < 1 || e > count || db_.IsDeleted(e); });
  RestoreViewState(state);
  synchronising_ = synchronising;
}

// Gathers additions and shows them together. The first one of a batch starts the timer, so five
// elements added in one go lead to one ShowAddedElements when control returns to the event loop.
void TContents::ElementAdded(std::int32_t element) {
  addedElements_.push_back(element);
  if (addedElements_.size() == 1) QTimer::singleShot(0, this, [this] { ShowAddedElements(); });
}

// The removed child needs no lookup: reading its parent's children again drops it from both
// windows.
void TContents::ChildRemoved(std::int32_t parent) { RefreshBranch(parent); }

void TContents::ShowAddedElements() {
  std::vector<std::int32_t> added;
  // The list is emptied before any work, so an element added from now on counts as the first of a
  // new batch and starts its own timer.
  added.swap(addedElements_);
  // The collection may have been closed between the addition and this delayed call.
  if (!db_.CollectionOpen()) return;
  // Each parent is read once, in each window where its node is loaded and the new child
  // is not shown yet.
  for (TContents* window : {this, Other()}) {
    // The second window may not exist, and a window whose tree is not loaded has nothing to bring
    // up to date.
    if (!window || !window->tree_->Root()) continue;
    std::vector<std::int32_t> parents;
    for (std::int32_t n : added) {
      // Left out are the root, numbers beyond the current count, elements deleted since they were
      // queued and those this window already has.
      if (n <= 1 || n > db_.GetElementCount() || db_.IsDeleted(n) || window->tree_->FindNode(n)) continue;
      const std::int32_t parent = db_.GetParent(n);
      // Three new children of one parent give a single entry, so that parent is read once. A
      // parent that is not loaded here is passed over.
      if (window->tree_->FindNode(parent) && std::find(parents.begin(), parents.end(), parent) == parents.end())
        parents.push_back(parent);
    }
    for (std::int32_t parent : parents) window->RebuildChildren(parent);
  }
}

// Used after a change in the database to bring both windows in line. RebuildChildren keeps the
// view state of each window separately.
void TContents::RefreshBranch(std::int32_t element) {
  RebuildChildren(element);
  if (TContents* other = Other()) other->RebuildChildren(element);
}

// ---- Adding ---------------------------------------------------------------------------------------

std::int32_t TContents::AddChildElement(std::int32_t category, std::int32_t parent, TElementType type) {
  // Returns the new element's number, or 0 when nothing was added. Access rights are not tested
  // here, unlike in InsertElement, so commands that call this directly test them first.
  if (!db_.CollectionOpen()) return 0;
  std::int32_t n = 0;
  try {
    // A parent that is out of range or deleted is reported and replaced by the root, so the
    // element is still added.
    if (parent <= 0 || parent > db_.GetElementCount() || db_.IsDeleted(parent)) {
      ReportError("Hook does not exist #" + IntToStr(parent));
      parent = 1;
    }
    n = db_.AddElement(category, parent, type, 0);
    if (n == 0) return 0;
    // A category of -1, as the menu commands pass it, skips this: the title is taken from a
    // category only when one is given.
    if (category > 0) db_.AssignDefaultTitle(n, db_.CategoryTitle(category));
    if (TQueue* pending = db_.PendingQueue()) pending->AddElement(n, false);
    // The parent's children are read again (with the new one) wherever they were shown.
    const bool shown = TContentsTree::IsNodeRestored(tree_->FindNode(parent)) != 0;
    RefreshBranch(parent);
    if (shown) MakeVisible(n, true);
  } catch (const std::exception& e) {
    ReportException("Error adding a Contents child", &e);
  }
  // When an exception comes after the element was added, n already holds its number and is still
  // returned.
  return n;
}

// Adds an element at the selection and returns its number, or 0 when access, the limit on children
// or the database prevents it.
std::int32_t TContents::InsertElement(TElementType type) {
  if (!db_.CollectionOpen() || AccessMode() != amFull) return 0;
  const std::int32_t selected = GetSelectedElement();
  // The root has no parent to insert under, so the new element becomes its child.
  if (selected == 1) return AddChildElement(-1, 1, type);
  std::int32_t n = 0;
  try {
    const std::int32_t parent = db_.GetParent(selected);
    // Tested before anything is added, so a refusal leaves both the database and the view as they
    // were.
    if (db_.GetChildrenCount(parent) > CollectionOptions().childrenLimit) {
      ReportWarning("Too many children");
      return 0;
    }
    MakeVisible(selected, true);
    // The selected element is the point of insertion here, not the parent. That is why the
    // children of the selection's parent are read again below.
    n = db_.AddElement(-1, selected, type, 2);
    if (n == 0) {
      ReportError("Cannot insert new element at #" + IntToStr(selected));
      return 0;
    }
    if (TQueue* pending = db_.PendingQueue()) pending->AddElement(n, false);
    RefreshBranch(parent);
    MakeVisible(n, true);
  } catch (const std::exception& e) {
    ReportException("Cannot insert element at selection", &e);
  }
  return n;
}

std::int32_t TContents::NewFolder() {
  // Lives until the method returns, so it spans adding, dismissing and titling the folder.
  TStoreOperation operation;
  std::int32_t n = 0;
  try {
    n = InsertElement(etTopic);
    if (n == 0) return 0;
    // The installed services dismiss the element where there are any; otherwise its status is set
    // directly in the database.
    if (TDatabaseServices* services = db_.InstalledServices()) {
      services->DismissElement(db_, n);
    } else {
      db_.SetElementStatus(n, esDismissed);
    }
    // A title that is not the default is kept. Otherwise the folder at sibling position 3 under
    // "Biology" becomes "[3] Biology (folder)".
    if (db_.IsDefaultTitle(n, db_.GetTitleText(n))) {
      const std::int32_t parent = db_.GetParent(n);
      std::u16string title = u"[" + Cp1252ToWide(IntToStr(db_.GetSiblingPosition(n))) + u"] ";
      if (parent > 0) title += db_.GetTitleText(parent);
      db_.SetTitleText(n, title + u" (folder)");
    }
    RefreshTitleInContents(n, std::u16string());
    // Title and status were changed after InsertElement had shown the node, so both have to be
    // brought up to date in the tree before editing starts.
    RefreshElementNode(n, true);
    if (services_.goToElement) services_.goToElement(n);
    const QModelIndex index = MakeVisible(n, true);
    // Opens the title for editing in place, which needs an index that the view really holds.
    if (index.isValid()) view_->edit(index);
  } catch (const std::exception& e) {
    ReportException("Error creating folder", &e);
  }
  return n;
}

// Takes the result of an add command directly, so 0 for a failed one is passed over. The special
// service for new elements is preferred to plain navigation.
void TContents::ShowNewElement(std::int32_t element) {
  if (element <= 0) return;
  if (services_.showNewElement) services_.showNewElement(element);
  else if (services_.goToElement) services_.goToElement(element);
  const QModelIndex index = MakeVisible(element, true);
  if (index.isValid()) view_->edit(index);
}

// ---- Deleting --------------------------------------------------------------------------------------

bool TContents::ConfirmDelete(std::int32_t element, bool ask) {
  // Two checks come first and hold even without questions: the root cannot be deleted, and the
  // element window must show the element about to go.
  try {
    if (element == 1) {
      ReportError("Cannot delete the tree root\r\n" + db_.DescribeElement(1));
      return false;
    }
    // Without the service the element stands in for the displayed one, so the comparison below
    // passes.
    const std::int32_t shown = services_.displayedElement ? services_.displayedElement() : element;
    if (shown != element) {
      ReportError("Element changed!\r\nFrom: " + db_.DescribeElement(shown) + "\r\n" +
                  "To: " + db_.DescribeElement(element));
      return false;
    }
    // Switching the questions off does not switch off the checks above.
    if (!ask) return true;
    const std::int32_t n = db_.GetDescendantCount(element);
    // One descendant reads "a child" and five read "5 descendants". With none the text is not
    // used.
    const std::string part = n == 1 ? std::string("a child") : IntToStr(n) + " descendants";
    const std::string described = db_.DescribeElement(element);
    if (n > 0) {
      // A branch takes two answers: this warning and then the confirmation below. An element
      // without descendants gets a single question. Anything but Yes, Cancel included, keeps the
      // element.
      if (AskYesNo("Warning! This element has " + part + "!" + "\r\n" + described + "\r\n" + "Continue?") != idYes)
        return false;
      return AskYesNoCancel("Delete element and " + part + "?" + "\r\n" + described) == idYes;
    }
    return AskYesNoCancel("Delete element?\r\n" + described) == idYes;
  } catch (const std::exception& e) {
    ReportException("Error at delete verification", &e);
    // An error during the check counts as a refusal, so nothing is deleted on doubtful grounds.
    return false;
  }
}

// Deletes the selected element with its branch and moves on to a neighbouring or parent element.
// True means that the element is really gone.
bool TContents::DeleteSelectedBranch(bool ask) {
  if (AccessMode() != amFull || !db_.CollectionOpen()) return false;
  try {
    const std::int32_t element = GetSelectedElement();
    if (!ConfirmDelete(element, ask)) return false;
    TWaitCursor cursor;
    std::int32_t parent = 0;
    bool onlyChild = false;
    // Asked while the element is still in the tree; afterwards its place could not be looked up.
    // The call also fills parent and onlyChild, which are needed after the deletion.
    const std::int32_t successor = GetDeleteSuccessor(db_, element, parent, onlyChild);
    // The element window leaves the element before it is deleted, so it is not left showing
    // something that no longer exists.
    if (services_.goToElement && successor > 0) services_.goToElement(successor);
    db_.DeleteBranch(element);
    // The outcome is read back from the database and not from the call. If the element is still
    // there, the branch may have been changed in part, so refreshing one parent would not be
    // enough.
    if (!db_.IsDeleted(element)) {
      // The collection refused (or stopped): the whole tree is read again.
      ReloadTree();
      if (services_.goToElement) services_.goToElement(element);
      if (!synch_->isChecked()) MakeVisible(element, true);
      return false;
    }
    RefreshBranch(parent);
    if (successor > 0) MakeVisible(successor, true);
    // The element window shows the parent now; one that is not memorized is left without
    // children, and the element window says so.
    if (onlyChild && parent > 0 && !db_.IsMemorized(parent) && services_.lastChildMoved)
      services_.lastChildMoved(parent);
    if (isActiveWindow()) view_->setFocus();
    return true;
  } catch (const std::exception& e) {
    ReportException("Cannot delete Contents node", &e);
    return false;
  }
}

void TContents::DeleteClick() {
  if (wizardRunning_ || !db_.CollectionOpen() || AccessMode() != amFull) return;
  // The numbers are collected before the first deletion, because each deletion rebuilds nodes and
  // changes the selection.
  std::vector<std::int32_t> elements;
  SortedSelection(elements);
  if (elements.empty()) elements.push_back(GetSelectedElement());
  for (std::int32_t element : elements) {
    // In tree order a selected parent comes before its selected descendants, which then went with
    // it and are passed over here.
    if (db_.IsDeleted(element)) continue;
    // The element is displayed and selected first: DeleteSelectedBranch works on the selection,
    // and ConfirmDelete insists that the element window shows the same element.
    if (services_.goToElement) services_.goToElement(element);
    MakeVisible(element, true);
    // A refusal or a failure ends the whole run, and the remaining elements stay.
    if (!DeleteSelectedBranch(true)) break;
  }
}

// ---- Moving ----------------------------------------------------------------------------------------

TContents::TMoveView TContents::RecordMoveView(std::int32_t element, std::int32_t target) const {
  // An open node: loaded and expanded in this window's view; a visible node: loaded and
  // every node above it open.
  const auto expanded = [this](std::int32_t n) {
    // A node that is not loaded counts as closed.
    const TContentsTreeNode* node = tree_->FindNode(n);
    return node && view_->isExpanded(model_->IndexOf(node));
  };
  const auto visible = [this](std::int32_t n) {
    const TContentsTreeNode* node = tree_->FindNode(n);
    if (!node) return false;
    // The walk starts at the parent: a node can be seen when all above it are open, whether or not
    // it is open itself.
    for (const TContentsTreeNode* p = node->parent; p; p = p->parent)
      if (!view_->isExpanded(model_->IndexOf(p))) return false;
    return true;
  };
  TMoveView state;
  // The root has no parent, so 0 stands for none.
  const std::int32_t targetParent = target == 1 ? 0 : db_.GetParent(target);
  const std::int32_t oldParent = element == 1 ? 0 : db_.GetParent(element);
  state.targetExpanded = expanded(target);
  state.targetVisible = visible(target);
  // A missing parent counts as open, since nothing above could hide the element.
  state.targetParentExpanded = targetParent <= 0 || expanded(targetParent);
  state.oldParent = oldParent;
  state.oldParentExpanded = oldParent <= 0 || expanded(oldParent);
  return state;
}

// Expects both parents to have been read again already. Each window gets its own recorded state,
// so what was closed in one of them is not opened because of the other.
void TContents::RestoreMoveView(const TMoveView& state, std::int32_t element, std::int32_t target,
                                std::uint8_t mode) {
  if (!tree_->Root()) return;
  // The old parent stays open when it was, as long as it has children left.
  if (const TContentsTreeNode* parent = tree_->FindNode(state.oldParent);
      parent && state.oldParentExpanded && !parent->children.empty())
    view_->expand(model_->IndexOf(parent));
  // Here the element was placed at the level of the target, so the open state that matters is that
  // of the target's parent, not of the target.
  if (mode == 1) {
    if (state.targetParentExpanded) {
      MakeVisible(target, true);
      MakeVisible(element, true);
    }
    return;
  }
  // Under an open target the moved element is shown in its new place; under a closed
  // one the target itself, where it could be seen.
  if (state.targetExpanded)
    MakeVisible(element, true);
  else if (state.targetVisible)
    MakeVisible(target, true);
}

// Does the work behind link mode, drag and drop and moves to a category. True means the database
// accepted the move and the views were refreshed.
bool TContents::MoveElement(std::int32_t element, std::int32_t target, std::int32_t category, std::uint8_t mode) {
  try {
    const std::int32_t oldParent = db_.GetParent(element);
    // With mode 0 the target takes the element as a child; otherwise the element goes under the
    // target's own parent.
    const std::int32_t newParent = mode == 0 ? target : db_.GetParent(target);
    // What each window shows of the target and of the two parents, before the move.
    TContents* other = Other();
    // Recorded before the database changes, since both the parents and the open nodes are
    // different afterwards.
    const TMoveView here = RecordMoveView(element, target);
    const TMoveView there = other ? other->RecordMoveView(element, target) : TMoveView{};
    // On a refusal nothing has been read again yet, so both views are left untouched.
    if (!db_.MoveElement(element, target, mode)) return false;
    db_.FixCategoryAfterMove(element, category);
    // The deeper branch first: when one holds the other, the outer read finds the inner
    // one unread and leaves it so. Open nodes stay open in both windows.
    const bool newInsideOld = db_.IsDescendant(newParent, oldParent);
    // Moving from parent 10 to parent 12, which lies under 10, refreshes 12 and then 10; in other
    // cases the old parent comes first. A move within one parent needs a single refresh.
    RefreshBranch(newInsideOld ? newParent : oldParent);
    if (newParent != oldParent) RefreshBranch(newInsideOld ? oldParent : newParent);
    RestoreMoveView(here, element, target, mode);
    if (other) other->RestoreMoveView(there, element, target, mode);
    // The path of the element the element window shows has changed.
    if (services_.displayedElement && services_.refreshAncestors && services_.displayedElement() == element)
      services_.refreshAncestors();
    return true;
  } catch (const std::exception& e) {
    ReportException("Error moving a tree node", &e);
    return false;
  }
}

// Appends to the list without clearing it. The view reports selected indexes in no promised order,
// so sorting by row path makes the result independent of the order of clicking and puts parents
// before their descendants.
void TContents::SortedSelection(std::vector<std::int32_t>& elements) const {
  std::vector<const TContentsTreeNode*> nodes;
  for (const QModelIndex& index : view_->selectionModel()->selectedIndexes())
    if (const TContentsTreeNode* node = TContentsModel::NodeOf(index)) nodes.push_back(node);
  std::sort(nodes.begin(), nodes.end(),
            [](const TContentsTreeNode* a, const TContentsTreeNode* b) { return RowPath(a) < RowPath(b); });
  for (const TContentsTreeNode* node : nodes) elements.push_back(node->data.element);
}

// Runs in the window the drag came from, since the selection to be moved is there. Without a
// selection the dragged element alone is moved.
void TContents::DropOnNode(std::int32_t target) {
  try {
    std::vector<std::int32_t> elements;
    SortedSelection(elements);
    if (elements.empty()) elements.push_back(DraggedElement());
    for (std::int32_t element : elements) {
      if (element <= 0 || db_.IsDeleted(element)) continue;
      // The tree the drag came from shows the element that takes the moved one's place.
      std::int32_t parent = 0;
      bool onlyChild = false;
      // Worked out before the move, while the element still has its old neighbours. It is shown
      // only if the move succeeded.
      const std::int32_t successor = GetDeleteSuccessor(db_, element, parent, onlyChild);
      if (MoveElement(element, target, 0, Settings().contentsDragDrop) && successor > 0) MakeVisible(successor, true);
    }
  } catch (const std::exception& e) {
    ReportException("Error moving nodes", &e);
  }
}

TContents* TContents::SourceOfDrag(const QMimeData* mime) {
  // Drags from elsewhere lack this format and are turned away here.
  if (!mime || !mime->hasFormat(TContentsModel::kElementsMimeType)) return nullptr;
  // The drag data carries the object name of its window, so a drag is recognised as coming from
  // this window, from the other one or from neither.
  const QString name = QString::fromUtf8(mime->data(TContentsModel::kSourceMimeType));
  for (TContents* window : {this, Other()})
    if (window && window->objectName() == name) return window;
  return nullptr;
}

// Returns true when the event has been dealt with and should not reach the view's own handling,
// false for other kinds of event.
bool TContents::HandleDragEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both.
      auto* drag = static_cast<QDragMoveEvent*>(event);
      AutoScrollCheck(drag->position().toPoint().y());
      const std::int32_t target =
          TContentsTree::NodeElement(TContentsModel::NodeOf(view_->indexAt(drag->position().toPoint())));
      const bool ours = SourceOfDrag(drag->mimeData()) != nullptr;
      // Entering is accepted wherever the pointer is, because Qt sends no move events to a widget
      // that refused the enter. Whether the node below is suitable is decided move by move.
      if (event->type() == QEvent::DragEnter && ours) {
        drag->setDropAction(Qt::LinkAction);
        drag->accept();
        return true;
      }
      if (ours && DropAccepted(db_, AccessMode(), DraggedElement(), target, Settings().contentsDragDrop)) {
        drag->setDropAction(Qt::LinkAction);
        drag->accept();
      } else {
        drag->ignore();
      }
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      if (AccessMode() != amFull) return true;
      const std::int32_t target =
          TContentsTree::NodeElement(TContentsModel::NodeOf(view_->indexAt(drop->position().toPoint())));
      // The drop landed on empty space below the nodes, where there is no element to receive
      // anything.
      if (target == 0) {
        ReportError("Receiving node is nil at TreeViewDragDrop");
        return true;
      }
      // The selection of the tree the drag came from is moved, by the window that owns it.
      TContents* source = SourceOfDrag(drop->mimeData());
      // Tested once more at the drop itself, because the node and the access mode of this moment
      // count, not those of the last move event.
      if (!source || !DropAccepted(db_, AccessMode(), DraggedElement(), target, Settings().contentsDragDrop)) {
        drop->ignore();
        return true;
      }
      drop->setDropAction(Qt::LinkAction);
      drop->accept();
      QPointer<TContents> owner = source;
      // The move waits for the event loop, so the trees are not rebuilt while Qt is still
      // delivering the drop. The source window may be closed in between, hence the guarded
      // pointer.
      QTimer::singleShot(0, source, [owner, target] {
        if (owner) owner->DropOnNode(target);
      });
      return true;
    }
    default:
      return false;
  }
}

void TContents::AutoScrollCheck(int y) {
  // Before BuildPopupMenu has run there is neither a switch nor a timer, so both are tested.
  if (!autoScroll_ || !autoScroll_->isChecked() || !scrollTimer_) return;
  const int height = view_->viewport()->height();
  // In a view 300 pixels high this holds for y below 10 or above 290. Each call starts the 500 ms
  // anew, so the pointer has to rest near the edge before scrolling begins.
  if (y < 10 || y > height - 10) {
    scrollTimer_->start(500);
  }
}

// ---- Link mode ---------------------------------------------------------------------------------------

void TContents::BeginMoveLink(std::uint8_t kind, std::int32_t element) {
  RestoreToFront(true);
  view_->selectionModel()->clearSelection();
  // The move replaces whatever was pending.
  SetLinkModeActive(false);
  // Set between ending the old mode and starting the new one, so that ending cannot touch them and
  // starting finds them in place.
  linkKind_ = kind;
  linkValue_ = element;
  SetLinkModeActive(true);
  if (kind == 10) view_->viewport()->setCursor(Qt::DragLinkCursor);
}

// The general form of link mode: the chosen element goes to the caller's function instead of being
// moved. A start of 0 leaves the view where it is.
void TContents::BeginLinkMode(std::uint8_t kind, std::int32_t start, std::function<void(std::int32_t)> accepted) {
  RestoreToFront(true);
  view_->selectionModel()->clearSelection();
  SetLinkModeActive(false);
  linkKind_ = kind;
  linkAccepted_ = std::move(accepted);
  SetLinkModeActive(true);
  if (start > 0) MakeVisible(start, false);
}

void TContents::AcceptClick() {
  if (!linkModeActive_) {
    ReportError("LinkStatus=lsInactive at TContents.LinkClick");
    SetLinkModeActive(false);
    return;
  }
  // All that is needed is taken out before the mode ends, so the work below does not depend on the
  // link fields and may itself start a new link mode.
  const std::int32_t element = GetSelectedElement();
  const std::uint8_t kind = linkKind_;
  const std::int32_t value = linkValue_;
  const std::function<void(std::int32_t)> accepted = std::move(linkAccepted_);
  SetLinkModeActive(false);
  try {
    switch (kind) {
      // Kind 7 puts the element under the target whatever the drag and drop setting says; kind 10
      // below follows that setting.
      case 7: MoveElement(value, element, 0, 0); break;
      case 9: MoveBrowserListTo(element, 0); break;
      case 10: {
        TContents* first = first_ ? first_.data() : this;
        first->MoveElement(value, element, 0, Settings().contentsDragDrop);
        break;
      }
      default:
        if (accepted) accepted(element);
        break;
    }
  } catch (const std::exception& e) {
    ReportException("Cannot set up Contents link", &e);
  }
}

void TContents::MoveToBranchClick() {
  if (AccessMode() != amFull) return;
  // The target is chosen in the first window even when the command came from the second.
  TContents* first = first_ ? first_.data() : this;
  first->RestoreToFront(true);
  first->activateWindow();
  if (BranchOperationState().source == psBrowser) {
    // The browser's list goes under the element the user accepts.
    if (services_.moveBrowserList) first->BeginMoveLink(9, 0);
    return;
  }
  const std::int32_t element = GetSelectedElement();
  // The root cannot be moved, so for it no link mode begins.
  if (element != 1) first->BeginMoveLink(7, element);
}

void TContents::MoveToCategoryClick() {
  if (AccessMode() != amFull || !services_.requestCategory) return;
  // The category is chosen in another window, and this one may be gone when the reply comes.
  QPointer<TContents> self = this;
  if (BranchOperationState().source == psBrowser) {
    if (!services_.moveBrowserList) return;
    services_.requestCategory([self](std::int32_t category) {
      if (!self) return;
      TCategoryRecord record{};
      // A move into a category is a move under its hook element, so a category whose hook cannot
      // be read ends the command.
      if (!ReadCategoryHook(self->db_, category, record)) {
        ReportError("Cannot move element to category");
        return;
      }
      self->MoveBrowserListTo(record.Hook, category);
    });
    return;
  }
  // Fixed when the command is given: a selection that changes while the category is being chosen
  // does not change what is moved.
  const std::int32_t element = GetSelectedElement();
  if (element == 1) return;
  services_.requestCategory([self, element](std::int32_t category) {
    if (self) self->MoveToCategoryReply(element, category);
  });
}

void TContents::MoveBrowserListTo(std::int32_t target, std::int32_t category) {
  if (!services_.moveBrowserList || target < 1) return;
  services_.moveBrowserList(target, category);
  MakeVisible(target, true);
}

void TContents::MoveToCategoryReply(std::int32_t element, std::int32_t category) {
  try {
    TCategoryRecord record{};
    // Checked on arrival of the reply, because the element may have been deleted since the
    // request.
    if (element < 1 || db_.IsDeleted(element) || !ReadCategoryHook(db_, category, record)) {
      ReportError("Cannot move element to category");
      return;
    }
    const std::int32_t parent = db_.GetParent(element);
    // Worked out before the move, while the parent still has the child. An element already under
    // the hook does not leave its parent, so that case does not count.
    const bool onlyChild = parent > 0 && parent != record.Hook && db_.GetChildrenCount(parent) == 1;
    const bool shown = services_.displayedElement && services_.displayedElement() == element;
    if (!MoveElement(element, record.Hook, category, 0)) return;
    // The element takes the category, as a move into a category does everywhere.
    db_.SetCategory(element, category);
    // The element window is redirected only if it was showing the moved element; otherwise what
    // the user is reading stays in place.
    if (shown && onlyChild) ShowParentOfMovedChild(parent);
  } catch (const std::exception& e) {
    ReportException("Cannot move element to category", &e);
  }
}

// Goes to the parent first, so that the message about the last child concerns the element now on
// display.
void TContents::ShowParentOfMovedChild(std::int32_t parent) {
  if (services_.goToElement) services_.goToElement(parent);
  MakeVisible(parent, true);
  if (services_.lastChildMoved) services_.lastChildMoved(parent);
}

// ---- Font and outline ------------------------------------------------------------------------------

void TContents::ApplyContentsFont(const QFont& font) {
  view_->setFont(font);
  QFontToFont(font, CollectionOptions().contentsFont);
  if (TContents* other = Other()) other->view_->setFont(font);
  // The signal comes from the first window whichever one ran the command, so a listener connected
  // to that window hears of both.
  emit (IsSecondWindow() && Other() ? Other() : this)->TreeFontChanged(font);
}

bool TContents::SaveOutline(const std::string& file, bool descendantCounts) {
  try {
    // Binary mode keeps the line ends as written; text mode on Windows would turn each \r\n into
    // \r\r\n.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("Cannot create " + file);
    // UTF-8 behind its byte-order mark, which tells every reader so: titles keep every letter.
    out << "\xEF\xBB\xBF";
    TContentsFileScope contents(db_);
    TElementFileScope elements(db_);
    TQueue branch;
    db_.CollectBranch(1, branch);
    std::vector<std::int32_t> depthOf;
    for (int i = 1; i <= branch.Count(); ++i) {
      const std::int32_t n = branch.GetElement(i);
      int depth = 0;
      // Counts the steps up to the root: 0 for the root itself, 1 for its children. The limit of
      // 1000 ends the climb even if the parent links should form a loop.
      for (std::int32_t p = db_.GetParent(n); n != 1 && p > 0 && depth < 1000; p = db_.GetParent(p)) {
        ++depth;
        if (p == 1) break;
      }
      // Two spaces for each level, so an element at depth 3 is indented by six.
      out << std::string(static_cast<std::size_t>(depth) * 2, ' ') << WideToUtf8(db_.GetTitleText(n));
      if (descendantCounts) out << " (" << db_.GetDescendantCount(n) << ")";
      out << "\r\n";
    }
    // A write that failed on the way leaves the stream in a failed state, which is reported here
    // as false.
    return static_cast<bool>(out);
  } catch (const std::exception& e) {
    ReportException("Cannot write outline to file", &e);
    return false;
  }
}

// ---- The context menu ----------------------------------------------------------------------------------

QAction* TContents::AddPopupItem(QMenu* menu, const char* name, const QString& caption, const char* key,
                                 std::function<void()> run) {
  QAction* action = menu->addAction(caption);
  action->setObjectName(name);
  // A null or empty key gives an item without a shortcut.
  if (key && *key) {
    action->setShortcut(QKeySequence(QString::fromLatin1(key)));
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // Adding the action to the window as well makes its shortcut work while the menu is closed.
    // The context set above limits it to when the focus is in this window or its children.
    addAction(action);
  }
  // The commands do nothing while the category wizard runs or no collection is open.
  connect(action, &QAction::triggered, this, [this, run = std::move(run)] {
    if (wizardRunning_ || !db_.CollectionOpen()) return;
    run();
  });
  return action;
}

void TContents::SaveAsTextClick() {
  if (wizardRunning_ || !db_.CollectionOpen()) return;
  const bool counts = AskYesNo("Add descendant counts?") == idYes;
  AskYesNo("Add burden figures?");
  std::string folder;
  // Without a folder, without a chosen name or without leave to overwrite, the command ends before
  // a file is touched.
  if (!GetReportsFolder(db_, folder)) return;
  const QString name = PathToQString(ChooseFileName(folder, "Contents.txt", fkText));
  if (name.isEmpty()) return;
  const std::string file = PathFromQString(name);
  if (!ConfirmOverwrite(file)) return;
  TWaitCursor cursor;
  if (SaveOutline(file, counts)) {
    ShellOpenFile(file);
  } else {
    ReportError("Cannot save contents as text");
  }
}

// Needs the services and the process menu to be in place, because some items are made only if the
// service behind them exists at this moment.
void TContents::BuildPopupMenu() {
  popupMenu_ = new QMenu(this);
  popupMenu_->setObjectName("PopupMenu1");
  auto add = [this](QMenu* menu, const char* name, const QString& caption, const char* key,
                    std::function<void()> run) { return AddPopupItem(menu, name, caption, key, std::move(run)); };
  // Read at each click, so the items follow the type set at that time.
  auto typeOfCombo = [] { return Settings().contentsType == 1 ? etItem : etTopic; };
  // The commands test the access mode themselves, since a shortcut can run one without the menu
  // having been opened and its items disabled.
  auto full = [] { return AccessMode() == amFull; };
  // The small helpers above are locals of this method, so the commands capture them by value and
  // keep working after it returns.
  add(popupMenu_, "MIAddElement", "Add &element", "", [=, this] {
    if (full()) ShowNewElement(AddChildElement(-1, GetSelectedElement(), typeOfCombo()));
  });
  add(popupMenu_, "MIAddItem", "Add &item", "", [=, this] {
    if (full()) ShowNewElement(AddChildElement(-1, GetSelectedElement(), etItem));
  });
  add(popupMenu_, "MIAddTopic", "Add &topic", "", [=, this] {
    if (full()) ShowNewElement(AddChildElement(-1, GetSelectedElement(), etTopic));
  });
  add(popupMenu_, "MIInsertElement", "&Insert element", "Ins", [=, this] {
    if (full()) ShowNewElement(InsertElement(typeOfCombo()));
  });
  add(popupMenu_, "MIFolder", "&Folder", "", [=, this] {
    if (full()) NewFolder();
  });
  add(popupMenu_, "MIRename", "&Rename", "F2", [this] {
    if (AccessMode() == amFull) view_->edit(view_->currentIndex());
  });
  add(popupMenu_, "MIDelete", "&Delete", "", [this] { DeleteClick(); });
  // Learning the selected branch, as the Learn button does.
  add(popupMenu_, "MILearn", "&Learn", "Ctrl+Alt+L", [this] {
    // Learning asks for less than the editing commands: anything but read-only access will do.
    if (AccessMode() != amRead) LearnClick();
  });
  popupMenu_->addSeparator();
  QMenu* move = popupMenu_->addMenu("&Move");
  move->menuAction()->setObjectName("MIMove");
  add(move, "MIMoveElement", "&Move element", "Ctrl+Shift+V", [=, this] {
    const std::int32_t element = GetSelectedElement();
    if (full() && element != 1) BeginMoveLink(10, element);
  });
  add(move, "MIMoveToBranch", "To a &branch", "", [this] { MoveToBranchClick(); });
  if (services_.requestCategory)
    add(move, "MIMoveToCategory", "To a &category", "", [this] { MoveToCategoryClick(); });
  QMenu* branch = popupMenu_->addMenu("&Branch");
  branch->menuAction()->setObjectName("MIBranch");
  add(branch, "MIArrangeFolders", "&Arrange in folders", "", [=, this] {
    if (full()) {
      SetProcessSource(psContents);
      ArrangeInFolders(db_, GetSelectedElement(), false);
    }
  });
  add(branch, "MIRegroupInFolders", "&Regroup in folders", "", [=, this] {
    if (full()) {
      SetProcessSource(psContents);
      ArrangeInFolders(db_, GetSelectedElement(), true);
    }
  });
  add(branch, "ActViewBranch", "&View selected branch", "Ctrl+Return", [this] {
    // The branch commands work on the source named last, and ViewBranch gets no element of its
    // own. Without this line it could act on the browser's list.
    SetProcessSource(psContents);
    ViewBranch(db_, false);
  });
  add(branch, "Children1", "&Children", "", [this] {
    SetProcessSource(psContents);
    ViewBranch(db_, true);
  });
  add(branch, "MISaveAsSubset", "&Save as subset", "", [this] {
    SetProcessSource(psContents);
    SaveBranchAsSubsetCommand(db_);
  });
  if (services_.exportBranchAsText)
    add(branch, "MIExportAsText", "Export as te&xt", "", [this] {
      if (const std::int32_t root = GetSelectedElement(); root > 0) services_.exportBranchAsText(root);
    });
  add(branch, "MIExportAsHTML", "Export as HTML", "", [this] {
    if (const std::int32_t root = GetSelectedElement(); root > 0) ShowHTMLExportDialog(db_, root, this);
  });
  if (services_.exportBranchLearning)
    add(branch, "MIExportLearning", "&Export learning", "", [this] {
      if (const std::int32_t root = GetSelectedElement(); root > 0) services_.exportBranchLearning(root);
    });
  add(branch, "RandomTest", "Random &test", "F11", [this] {
    SetProcessSource(psContents);
    RandomTestBranch(db_);
  });
  if (services_.transferBranch)
    add(branch, "MITransferBranch", "&Transfer branch", "", [this] { services_.transferBranch(GetSelectedElement()); });
  // The branch operation menu of the process button, reached from here too (with the
  // context menu's key as well): opened here, its commands act on the selected branch.
  if (processMenu_) {
    branch->addSeparator();
    // The menu remains shared with the process button, as adding an existing menu to another does
    // not transfer its ownership.
    processMenu_->setTitle("&Process");
    branch->addMenu(processMenu_)->setObjectName("MIProcessBranch");
  }
  if (services_.runCategoryWizard) {
    add(popupMenu_, "MINewCategory", "New &category", "", [this] { services_.runCategoryWizard(false); });
    add(popupMenu_, "MITasklist", "New tas&klist", "", [this] { services_.runCategoryWizard(true); });
  }
  popupMenu_->addSeparator();
  add(popupMenu_, "MIFont", "F&ont", "", [this] {
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, WithItsStyleName(view_->font()), this, "Font");
    // Noted before the font changes, so the same element can be brought back into view once the
    // rows have new heights.
    const std::int32_t focused = GetSelectedElement();
    if (ok) {
      ApplyContentsFont(font);
      UpdateCaption();
      MakeVisible(focused, true);
    }
    db_.WriteCollectionOptions();
  });
  // Customize: a menu that is never shown, whose items keep the auto-scroll switch
  // (off at start) and the sorted switch, which nothing reads.
  QMenu* customize = popupMenu_->addMenu("Customize");
  customize->setObjectName("MICustomize");
  customize->menuAction()->setObjectName("MICustomize");
  customize->menuAction()->setVisible(false);
  autoScroll_ = customize->addAction("&Auto-scroll");
  autoScroll_->setObjectName("MIAutoScroll");
  autoScroll_->setCheckable(true);
  QAction* sorted = customize->addAction("&Sorted");
  sorted->setObjectName("MISorted");
  sorted->setCheckable(true);
  scrollTimer_ = new QTimer(this);
  scrollTimer_->setObjectName("ScrollTimer");
  connect(scrollTimer_, &QTimer::timeout, this, [this] {
    // A timer tick brings no pointer position, so it is read from the cursor. During a drag this
    // also works while the pointer is held still.
    const int y = view_->viewport()->mapFromGlobal(QCursor::pos()).y();
    const int height = view_->viewport()->height();
    // In a view 300 pixels high this covers y from -14 to 4 and from 296 to 314, so a pointer
    // slightly outside still scrolls. Anywhere else the timer stops until AutoScrollCheck starts
    // it again.
    if ((y >= -14 && y <= 4) || (y > height - 5 && y < height + 15)) {
      // The first tick comes after the 500 ms of AutoScrollCheck; from here on the steps follow
      // every 80 ms.
      scrollTimer_->setInterval(80);
      QScrollBar* bar = view_->verticalScrollBar();
      bar->setValue(bar->value() + (y <= 4 ? -1 : 1));
    } else {
      scrollTimer_->stop();
    }
  });
  connect(popupMenu_, &QMenu::aboutToShow, this, [this] {
    // The access mode can change between two openings, so the items are set each time the menu is
    // about to show.
    const bool full = AccessMode() == amFull;
    for (const char* name : {"MIAddItem", "MIAddTopic", "MIAddElement", "MIInsertElement", "MIFolder", "MIDelete",
                             "MIRename", "MIMoveElement", "MIMoveToBranch", "MIMoveToCategory", "MIArrangeFolders",
                             "MIRegroupInFolders", "MINewCategory", "MITasklist"})
      if (QAction* action = popupMenu_->findChild<QAction*>(name)) action->setEnabled(full);
  });
  view_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(view_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    if (wizardRunning_ || !autoPopup_) return;
    // For a scrolling view Qt gives the position relative to the viewport, so the viewport has to
    // convert it; the view itself would be off by its frame.
    popupMenu_->popup(view_->viewport()->mapToGlobal(at));
  });
}

}  // namespace qv
