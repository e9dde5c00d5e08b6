// The knowledge tree as the contents window shows it: a tree of nodes built on demand
// from the collection's tree-node file. A node whose children have been read is
// *restored*; unrestoring drops its children so that they are read again on the next
// expansion. Only what the user opened is ever loaded: restoring a node reads its child
// list (one node record per child, to know which children can be expanded), and the
// titles and icons of the children are read when they are first shown, a block of
// siblings at a time.
//
// Also here: the texts the window shows (caption, Data page, Info), the rules of the
// selection and of the window's buttons, and the hooks through which the window reaches
// the element window, the element data window and the main window.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "collection/records.h"
#include "foundation/window_placement.h"
#include "registries/element_names.h"

namespace qv {

class TDatabase;

// ---- Icons ---------------------------------------------------------------------------------

// The tree and browser icons, numbered by ElementImageIndex (type, status): 1 to 3 a
// memorized item, topic, task (2 also stands for a neutral or deleted element), 4 to 6 a
// pending item, topic, task, 7 a dismissed element.
constexpr int kElementImageCount = 8;

// ---- Nodes ---------------------------------------------------------------------------------

// The per-node record of the tree.
struct TNodeData {
  std::u16string title;
  std::int32_t element = 0;
  // 1 when the node's children have been read (or the element has none).
  std::uint8_t restored = 0;
  // Icon index (ElementImageIndex).
  std::uint8_t image = 0;
};

struct TContentsTreeNode {
  TNodeData data;
  // The element has children: the node can be expanded (until restored, it stands for
  // the children not read yet).
  bool hasChildren = false;
  // The title and icon have been read from the collection.
  bool textRead = false;
  TContentsTreeNode* parent = nullptr;
  // Position among the parent's children, from 0.
  int row = 0;
  // The loaded child nodes, in tree order (filled whole when the node is restored, so
  // that pointers to them stay valid until the node is unrestored).
  std::vector<TContentsTreeNode> children;
};

// What a view of the tree is told about its changes (a Qt model forwards them).
class TContentsTreeListener {
 public:
  virtual ~TContentsTreeListener() = default;
  virtual void BeginReset() {}
  virtual void EndReset() {}
  // Children [first, last] of the node are about to appear / have appeared.
  virtual void BeginInsertChildren(TContentsTreeNode& /*parent*/, int /*first*/, int /*last*/) {}
  virtual void EndInsertChildren() {}
  virtual void BeginRemoveChildren(TContentsTreeNode& /*parent*/, int /*first*/, int /*last*/) {}
  virtual void EndRemoveChildren() {}
  // The node's title, icon or expandability changed.
  virtual void NodeChanged(TContentsTreeNode& /*node*/) {}
  // The node is to be shown collapsed.
  virtual void CollapseNode(TContentsTreeNode& /*node*/) {}
};

class TContentsTree {
 public:
  // Titles and icons are read in blocks of this many siblings.
  static constexpr int kTextBlock = 64;

  explicit TContentsTree(TDatabase& db);
  TContentsTree(const TContentsTree&) = delete;
  TContentsTree& operator=(const TContentsTree&) = delete;

  void SetListener(TContentsTreeListener* listener) { listener_ = listener; }
  TDatabase& Database() { return db_; }

  // The one top-level node (element 1); nullptr while the tree is empty.
  TContentsTreeNode* Root() { return root_.get(); }
  // Drops every node.
  void Clear();
  // Rebuilds the tree from the root: one top-level node for element 1, restored. A root
  // titled "-" takes the collection's name, which also becomes its stored title. False
  // when no collection is open or the rebuild failed (reported).
  bool ReloadTree();

  // Reads the node's children (nothing when already restored: false). The children come
  // in tree order; those with children of their own can be expanded, the others are
  // restored at once. Failure: "Cannot recreate Contents node " + the node's title.
  bool RestoreNode(TContentsTreeNode* node);
  // Drops the children of element n's node, when loaded, and shows it collapsed; it can
  // be expanded again when the element has children. Failure: "Cannot unrestore " + the
  // element's description.
  void UnrestoreNode(std::int32_t n);
  // Reads the children of element n's node again when the node is loaded and restored.
  void RebuildChildren(std::int32_t n);

  // The loaded node of element n, nullptr when it is not loaded.
  TContentsTreeNode* FindNode(std::int32_t n);
  // Restores the nodes on element n's ancestor path so that its node is loaded; the
  // element's node. A deleted element is refused with the warning "Cannot display deleted
  // element #" + n (nullptr). When the path leads to a node that does not list the next
  // element among its children (a damaged tree), that is reported and the root's node is
  // given instead. Failure: "Contents display error at " + the description.
  TContentsTreeNode* RevealElement(std::int32_t n);

  // The node's element: 0 for none.
  static std::int32_t NodeElement(const TContentsTreeNode* node) { return node ? node->data.element : 0; }
  static std::uint8_t IsNodeRestored(const TContentsTreeNode* node) { return node ? node->data.restored : 0; }

  // Makes sure the node's title and icon have been read (with the block of siblings it
  // stands in).
  void EnsureText(TContentsTreeNode* node);
  // Stores element, restored flag and title, and reads the icon.
  void SetNodeData(TContentsTreeNode* node, std::int32_t element, std::uint8_t restored, const std::u16string& title);
  // Reads element n's record again and sets its node's icon.
  void RefreshElementNode(std::int32_t n);
  // Sets the node title of element n; an empty title is read from the collection.
  void RefreshTitle(std::int32_t n, const std::u16string& title);

  // Number of loaded nodes (for the tests and the benchmark).
  std::size_t LoadedCount() const { return index_.size(); }

 private:
  void DropChildren(TContentsTreeNode& node);
  void Unindex(TContentsTreeNode& node);
  void ReadText(TContentsTreeNode& node);
  void FillNodeData(TContentsTreeNode& node, std::int32_t element, std::uint8_t restored, const std::u16string& title);
  void Changed(TContentsTreeNode& node);

  TDatabase& db_;
  TContentsTreeListener* listener_ = nullptr;
  std::unique_ptr<TContentsTreeNode> root_;
  // Element number to its loaded node; an element has at most one node.
  std::unordered_map<std::int32_t, TContentsTreeNode*> index_;
};

// ---- Texts of the window -------------------------------------------------------------------

// "Contents" (or the translated caption), " II" for the second window, every "&" removed,
// then ": " and the collection's path without extension.
std::string ContentsCaption(const std::string& caption, bool secondWindow, const std::string& collectionPath);
// The Data page: " Child=3 Desc=12 Memorized item (FI=10 LastRep=Mar 5, 2024)".
// Failure: "Error showing node parameters" (empty text).
std::string NodeDataText(TDatabase& db, std::int32_t n);
// The Info message: the element's number and its tree links, one per line.
std::string NodeInfoText(TDatabase& db, std::int32_t n);

// ---- Rules of the window -------------------------------------------------------------------

// What a change of the selected node leads to.
struct TSelectionState {
  bool wizardRunning = false;
  bool collectionOpen = true;
  bool restoringToFront = false;
  bool nodeSelected = true;
  bool activeWindow = true;
  bool synchDown = false;
  bool synchParDown = false;
  bool linkModeActive = false;
};
struct TSelectionActions {
  bool showNodeData = false;
  bool goToElement = false;
  bool showElementData = false;
};
TSelectionActions SelectionChangeActions(const TSelectionState& state);

// The drag-drop mode picked in the mode box (0 add as last child, 1 replace target; the
// texts are matched as substrings), and the new element type of the type box (0 topics,
// 1 items). `current` is kept when the text names no mode.
std::uint8_t DragDropModeFromText(const std::string& text, std::uint8_t current);
std::uint8_t NewElementTypeFromText(const std::string& text);
// Items of the two boxes, in order.
const std::vector<std::string>& DragDropModeItems();
const std::vector<std::string>& NewElementTypeItems();

// Ctrl+Up: the parent (0 at the root). Ctrl+Down: the first child, else the next element
// in tree order, else the root.
std::int32_t ParentTarget(TDatabase& db, std::int32_t n);
std::int32_t FirstChildTarget(TDatabase& db, std::int32_t n);

// A drag of `dragged` may end on `target` only in access mode full, and never on the
// dragged element, on one of its descendants, or on the root in "Replace target" mode (1).
bool DropAccepted(TDatabase& db, std::uint8_t accessMode, std::int32_t dragged, std::int32_t target,
                  std::uint8_t dragDropMode);

// What Enter does on the tree (outside link mode and the category wizard).
enum class TEnterAction { Toggle, View };
TEnterAction EnterAction(bool hasChildren);

// Which controls the user level and access mode show.
struct TContentsControls {
  bool editTools = false;     // ModeCombo, TypeCombo, FindButton, ResetButton, DismissButton,
                              // CommitButton, the page control and Accept
  bool editButtons = false;   // Delete, Insert, Add; the add and hook menu items
  bool bottomBar = false;
  bool autoPopup = false;
  bool learn = false;
  bool stateImages = false;
  bool splitButtons = false;  // of the first window
};
TContentsControls ControlsFor(std::uint8_t accessMode, int level, bool translatedInterface);

// Closing the first window leaves the contents layouts: names are popped from the layout
// history while the current name contains "Contents" (the popped name becoming the
// current one), so that the first name without it is popped too; that name is the layout
// to restore (empty: the last used layout).
std::string LayoutAfterContents(const std::function<std::string()>& popLayoutName);

// ---- Window placement ----------------------------------------------------------------------

// The two contents windows side by side over the screen.
void PlaceSideBySide(int screenWidth, int screenHeight, TWindowRect& first, TWindowRect& second);
// The contents window on the left half; the element window on the right half keeping its
// height; the element data window under it with the rest of the screen's height.
void PlaceBesideElementWindow(int screenWidth, int screenHeight, TWindowRect& contents, TWindowRect& element,
                              TWindowRect& elementData);
// After the first window was resized: the second window at its right edge, same top and
// height, with the remaining screen width.
TWindowRect SecondWindowAfterResize(int screenWidth, const TWindowRect& first);
// Without a second window: when the element window's left edge lies less than 50 pixels
// from the contents window's right edge, the element window and element data window move
// to start at that edge with the remaining width (true: moved).
bool FollowContentsEdge(int screenWidth, const TWindowRect& contents, TWindowRect& element, TWindowRect& elementData);

// ---- Hooks -----------------------------------------------------------------------------------

// What the contents window asks of the other windows. Each hook may be left empty: the
// window then does without.
struct TContentsWindowServices {
  // The element window displays the element.
  std::function<void(std::int32_t)> goToElement;
  // The element window displays an element just added, with the layout of a new element
  // of its type.
  std::function<void(std::int32_t)> showNewElement;
  // The element window comes to the front.
  std::function<void()> bringElementWindowToFront;
  // The element window, now showing the parent, is told that the only child of the parent
  // has been deleted or moved away (it warns, keeping a waiting "Continue repetitions?").
  std::function<void(std::int32_t parent)> lastChildMoved;
  // The element the element window shows (0 none).
  std::function<std::int32_t()> displayedElement;
  // The ancestors window lists again the path of the element the element window shows.
  std::function<void()> refreshAncestors;
  // The element window edits its first component, typing the key.
  std::function<void(char)> editFirst;
  // The element data window shows the element (and is restored when minimized).
  std::function<void(std::int32_t)> showElementData;
  // The main window sets the element's title and refreshes every view of it.
  std::function<void(std::int32_t, const std::u16string&)> setElementTitle;
  // The translated caption of the contents window; empty without a translation.
  std::function<std::string()> localizedCaption;
  // The main window uses a translated interface.
  std::function<bool()> usesTranslatedInterface;
  // Window layouts and the layout history of the main window.
  std::function<void(const std::string&)> saveLayout;
  std::function<void(const std::string&)> restoreLayout;
  std::function<void(const std::string&)> pushLayoutName;
  std::function<std::string()> popLayoutName;
  std::function<std::string()> peekLayoutName;
  // The element window duplicates the element it shows and then shows the duplicate.
  std::function<void()> duplicateShown;
  // Opens the program's find dialog for a search kind (element_search.h).
  std::function<void(std::uint8_t)> openSearchDialog;
  // Closes the open find dialog of the contents or branch search; false when none was open.
  std::function<bool()> closeSearchDialog;
  // The main window transfers the element's branch to another collection.
  std::function<void(std::int32_t)> transferBranch;
  // The main window's text exports of the element's branch: its elements ("Export as
  // text") and its learning process ("Export learning").
  std::function<void(std::int32_t)> exportBranchAsText;
  std::function<void(std::int32_t)> exportBranchLearning;
  // The open browser moves its listed elements under the target (the category given to
  // each, 0 none); the move that "To a branch" and "To a category" make when a browser
  // opened the branch operation menu.
  std::function<void(std::int32_t target, std::int32_t category)> moveBrowserList;
  // The category and tasklist wizard, with "Create tasklist" ticked or not.
  std::function<void(bool createTasklist)> runCategoryWizard;
  // The category registry is asked for a category (its current one offered); the member
  // the user accepts is handed to the answer.
  std::function<void(std::function<void(std::int32_t)>)> requestCategory;
  // The window's own keys for two commands of the main window: the options dialog
  // (Ctrl+P) and the next window of the program (Ctrl+F6).
  std::function<void()> openOptions;
  std::function<void()> nextWindow;
};

}  // namespace qv
