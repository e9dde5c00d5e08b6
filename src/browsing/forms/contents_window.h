// The contents window TContents: the knowledge tree in a tree view over the lazy model,
// with its edit tool bar, the Data page and the bottom bar. The window is where an
// element is located in its branch (MakeVisible) and where other windows read the
// selected element (GetSelectedElement). A second window (" II") can be opened beside
// the first; every refresh that changes nodes is applied to both.
#pragma once

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browsing/contents_tree.h"
#include "collection/records.h"

class QAction;
class QComboBox;
class QFont;
class QLabel;
class QMenu;
class QTabWidget;
class QToolBar;
class QToolButton;
class QTreeView;

namespace qv {

class TContentsModel;
class TDatabase;

class TContents final : public QWidget {
  Q_OBJECT

 public:
  // `first` is given only to the second window.
  TContents(TDatabase& db, TContentsWindowServices services, TContents* first = nullptr, QWidget* parent = nullptr);
  ~TContents() override;

  // ---- Entries for the other windows ----

  // The element of the focused node; with none focused the first node is focused first.
  // 1 when no node can be read ("Cannot get the current Contents selection").
  std::int32_t GetSelectedElement();
  // Expands the path to the element, restoring nodes on the way, and selects, focuses and
  // scrolls to its node; with `clearSelection` the selection is cleared first (without
  // synchronising the element window). The node's index; invalid when not shown.
  QModelIndex MakeVisible(std::int32_t element, bool clearSelection);
  // Rebuilds the tree from the root; the caption stays.
  void ReloadTree();
  // Rebuilds the tree from the root and opens again the branches that were open, with the
  // focused node and the selection as they were.
  void ReloadTreeKeepingView();
  // "Contents: <collection>" and the tree reloaded; the tree font from the collection.
  void UpdateCaption();
  // The collection closes: the tree (of this window and of the second one) is emptied, so
  // that nothing shown reads from a collection that is gone, or from the next one while it
  // opens; its open branches, focus and selection are kept for the same collection's return.
  void ReleaseTree();
  // Reads the element's children again when its node is loaded; the open nodes under it,
  // the focused node and the selection stay as they were.
  void RebuildChildren(std::int32_t element);
  // A new element stands in the collection (an import, a task, another window added it):
  // once the current command is done it is shown among its parent's children, in both
  // windows, wherever the parent's node is loaded.
  void ElementAdded(std::int32_t element);
  // Another window deleted a child of the element: its children are read again at once,
  // in both windows, so that no node stays for an element that is gone.
  void ChildRemoved(std::int32_t parent);
  // Unrestores the element's node in both windows.
  void CollapseContentsNode(std::int32_t element);
  // Re-reads the element record and sets the node's icon (with the flag, in both windows).
  void RefreshElementNode(std::int32_t element, bool bothWindows);
  // Sets the element's node title in both windows; an empty title is read again.
  void RefreshTitleInContents(std::int32_t element, const std::u16string& title);
  // Brings the window to the front; with `show` a minimized window is restored and shown.
  void RestoreToFront(bool show);
  // Fills the Data page for the element.
  void ShowNodeData(std::int32_t element);
  // The element window displays the selected element (brought to the front first when
  // asked).
  void ViewElement(bool bringToFront);
  // The controls for the access mode and the user level; closes the second window.
  void ApplyLevel(std::uint8_t accessMode, int level);

  // ---- Commands ----

  void SynchClick(bool down);
  void SynchParClick(bool down);
  void CollapseClick();
  void InfoButtonClick();
  void SelectTheElementClick();
  void GoToParent();
  void GoToFirstChild();
  void SplitWithContentsClick();
  void SplitWithElementClick();
  Q_INVOKABLE void CloseSecondWindow();
  // Move > "To a branch" and "To a category": the selected element, or the open browser's
  // list when a browser opened the branch operation menu (link kind 9, category request
  // 9).
  void MoveToBranchClick();
  void MoveToCategoryClick();
  // Esc: closes an open find dialog; else ends link mode (the selected node's title read
  // again); else shows the Edit page and closes the window.
  void EscapeClick();

  // ---- State set by the other windows ----

  // The element window and the element data window, which the window places beside
  // itself.
  void SetElementWindows(QWidget* elementWindow, QWidget* elementDataWindow);
  // Link mode (an element is being picked for another window): Accept is enabled. Turned
  // off, the pending pick or move is dropped: it is never answered.
  void SetLinkModeActive(bool active);
  // Link mode for another window's pick of the kind: the window comes to front, at
  // `start` when given, and the element accepted goes to `accepted`. A new pick or move
  // replaces a pending one. Leaving the window ends the picks of a browser (kinds 9 and
  // 11) and of the category editor (23, 24); Esc, Synch and a drag end any.
  void BeginLinkMode(std::uint8_t kind, std::int32_t start, std::function<void(std::int32_t)> accepted);
  bool LinkModeActive() const { return linkModeActive_; }
  // The category and tasklist wizard runs: the tree's handlers do nothing.
  void SetWizardRunning(bool running) { wizardRunning_ = running; }

  // The buttons of the bottom bar and the edit tool bar.
  void LearnClick();
  void AddClick();
  void DeleteClick();
  // A branch operation (memorize, forget, dismiss) on the selected branch.
  void BranchOperationClick(std::uint8_t code);
  // The postpone dialog for the selected branch (diluting or not).
  void PostponeClick(bool dilute);
  // The branch operation menu at the point, its commands going to the open browser.
  void PopupProcessMenuForBrowser(const QPoint& at);
  // The branch operation menu of the process button (contents_process_menu.cpp).
  QMenu* BuildProcessMenu(QToolButton* button);

  // ---- Tree editing and moves (contents_editing.cpp) ----

  // A new last child of the parent (category -1: the parent's); a parent that is no live
  // element is reported ("Hook does not exist #") and the root is used. The new element's
  // number, 0 when none was made.
  std::int32_t AddChildElement(std::int32_t category, std::int32_t parent, TElementType type);
  // A new element before the selected one (a child at the root); refused under a parent
  // with more than "Children Limit" children ("Too many children").
  std::int32_t InsertElement(TElementType type);
  // A dismissed topic inserted before the selection, titled "[position] <parent> (folder)".
  std::int32_t NewFolder();
  // The element window shows the new element; its title is edited in the tree.
  void ShowNewElement(std::int32_t element);
  // Deletes the selected element's branch after the questions (with `ask`); true when
  // deleted. Both windows then show the successor.
  bool DeleteSelectedBranch(bool ask);
  bool ConfirmDelete(std::int32_t element, bool ask);
  // Moves the element (mode 0: the target's last child, 1: before the target) and reads
  // the changed branches again in both windows, nothing more.
  bool MoveElement(std::int32_t element, std::int32_t target, std::int32_t category, std::uint8_t mode);
  // Moves the sorted selection of this window's tree onto the element (a drop); this
  // window then shows the element that took the place of the last one moved.
  void DropOnNode(std::int32_t target);
  // Link mode for a move: kind 7 (the element becomes the accepted element's last child)
  // or 10 (moved onto it in the drag-drop mode).
  void BeginMoveLink(std::uint8_t kind, std::int32_t element);
  // Accept: hands the selected element to the link's caller (or moves) and ends link mode.
  void AcceptClick();
  // The category registry's answer to "To a category": the element moves as the last
  // child of the category's hook and takes the category.
  void MoveToCategoryReply(std::int32_t element, std::int32_t category);
  // A category move took the element that the element window shows from its parent, whose
  // only child it was: the element window shows the parent, which is made visible, and is
  // told that the last child has gone.
  void ShowParentOfMovedChild(std::int32_t parent);
  // The open browser's list moved under the target (with the category, 0 none); the
  // target is then shown.
  void MoveBrowserListTo(std::int32_t target, std::int32_t category);
  // The element a drag started with (program-wide: drags go between the two windows).
  static std::int32_t& DraggedElement();
  // The context menu PopupMenu1.
  QMenu* PopupMenu() const { return popupMenu_; }
  // The font of the tree (the font dialog's choice), kept in collection.ini; the first
  // window tells its followers with TreeFontChanged.
  void ApplyContentsFont(const QFont& font);
  // Writes the outline of the tree (titles indented by depth, optionally with descendant
  // counts) to the file; false on failure ("Cannot write outline to file").
  bool SaveOutline(const std::string& file, bool descendantCounts);
  // The MISave button (disabled, never shown): the outline of the tree into a text file
  // of the reports folder, opened afterwards.
  void SaveAsTextClick();

 signals:
  // The font command gave the tree a new font.
  void TreeFontChanged(const QFont& font);

 public:
  // ---- Find, clipboard and categories (contents_find.cpp) ----

  // Selects the next title, from the focused node down or up through the expanded nodes,
  // that holds the text (case ignored); false when none does.
  bool FindNextTitle(const std::u16string& text, bool down);
  // F3: the search text of the search state again, in its direction.
  void FindNextClick();
  // Ctrl+F: the branch search of the selected branch.
  void SearchBranchClick();
  // Copy: the selected element as element text on the clipboard.
  void CopyClick();
  // Paste: a new child of the selected element made from the clipboard's element text.
  std::int32_t PasteClick();
  // Ctrl+Alt+D: the element window duplicates the selected element; the duplicate is
  // selected.
  void DuplicateClick();
  void MakeHookClick();
  void MakeRootClick();
  // Ctrl+K: the selected branch becomes a category; its hook is made visible.
  void ConvertToCategoryClick();
  // Adds the find, clipboard and category items to the context menu.
  void AddFindAndCategoryItems();

  bool IsSecondWindow() const { return first_ != nullptr; }
  TContents* SecondWindow() const { return second_; }
  TContentsTree& Tree() { return *tree_; }
  TContentsModel& Model() { return *model_; }
  QTreeView* TreeView() const { return view_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  TContents* Other() const { return first_ ? first_.data() : second_.data(); }
  void BuildControls();
  void OnCurrentChanged();
  void OnTabChanged(int page);
  void OnDoubleClick();
  bool HandleTreeKey(int key, Qt::KeyboardModifiers modifiers, const QString& text);
  QModelIndex SelectNode(const TContentsTreeNode* node, bool clearSelection);
  void ApplyTreeFont();
  void ApplySplitButtons();
  void PostCloseSecondWindow();
  QToolButton* AddButton(QToolBar* bar, const char* name, const QString& caption, bool checkable = false);
  void SetControlVisible(QWidget* control, bool visible);
  void SetControlEnabled(QWidget* control, bool enabled);
  void BuildPopupMenu();
  // An item of a pop-up menu named and keyed as given, running `run` unless the category
  // wizard runs or no collection is open.
  QAction* AddPopupItem(QMenu* menu, const char* name, const QString& caption, const char* key,
                        std::function<void()> run);
  void SortedSelection(std::vector<std::int32_t>& elements) const;
  bool HandleDragEvent(QEvent* event);
  // The contents window (this or the other) whose tree a drag started in; nullptr for
  // any other drag.
  TContents* SourceOfDrag(const class QMimeData* mime);
  void RefreshBranch(std::int32_t element);
  // What a window showed of a move's target and parents before the move, and the view
  // it gives afterwards: in mode 0 the element under an open target (else the target
  // where it could be seen), in mode 1 the target and the element when the target's
  // parent was open.
  struct TMoveView {
    bool targetExpanded = false;
    bool targetVisible = false;
    bool targetParentExpanded = true;
    std::int32_t oldParent = 0;
    bool oldParentExpanded = true;
  };
  TMoveView RecordMoveView(std::int32_t element, std::int32_t target) const;
  void RestoreMoveView(const TMoveView& state, std::int32_t element, std::int32_t target, std::uint8_t mode);
  // What the view shows of a branch: its open nodes (parents first), the focused node
  // and the selected ones, by element.
  struct TViewState {
    std::vector<std::int32_t> expanded;
    std::int32_t focused = 0;
    std::vector<std::int32_t> selected;
  };
  TViewState SaveViewState(const TContentsTreeNode& node) const;
  void RestoreViewState(const TViewState& state);
  // The elements added since the last time, shown in their parents' nodes.
  void ShowAddedElements();
  void AutoScrollCheck(int y);

  TDatabase& db_;
  TContentsWindowServices services_;
  std::unique_ptr<TContentsTree> tree_;
  TContentsModel* model_ = nullptr;
  QTreeView* view_ = nullptr;
  QTabWidget* toolBar_ = nullptr;
  QWidget* editTab_ = nullptr;
  QLabel* dataPanel_ = nullptr;
  QToolBar* bottomBar_ = nullptr;
  QComboBox* modeCombo_ = nullptr;
  QComboBox* typeCombo_ = nullptr;
  QToolButton* synch_ = nullptr;
  QToolButton* synchPar_ = nullptr;
  QToolButton* splitWithElement_ = nullptr;
  QToolButton* splitWithContents_ = nullptr;
  QToolButton* accept_ = nullptr;
  std::map<QWidget*, QAction*> toolbarActions_;
  // The buttons of commands this program does not have: never shown.
  std::vector<QWidget*> absent_;
  QPointer<TContents> first_;
  QPointer<TContents> second_;
  QPointer<QWidget> elementWindow_;
  QPointer<QWidget> elementDataWindow_;
  QMenu* popupMenu_ = nullptr;
  QAction* autoScroll_ = nullptr;
  class QTimer* scrollTimer_ = nullptr;
  std::uint8_t linkKind_ = 0;
  std::int32_t linkValue_ = 0;
  // The caller's answer to a pick (none for the window's own moves).
  std::function<void(std::int32_t)> linkAccepted_;
  bool linkModeActive_ = false;
  bool wizardRunning_ = false;
  // A right click opens the context menu (full access, untranslated interface); the menu
  // button opens it always.
  bool autoPopup_ = true;
  bool restoringToFront_ = false;
  bool synchronising_ = true;
  QMenu* processMenu_ = nullptr;
  bool menuForBrowser_ = false;
  std::vector<std::int32_t> addedElements_;
  // The collection the tree was last built for: built again for the same one (a new
  // level, a new access mode), it keeps its open branches.
  std::string shownCollection_;
  // The view of the tree that the close of the collection emptied.
  std::optional<TViewState> releasedView_;
};

}  // namespace qv
