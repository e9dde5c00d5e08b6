/*
 * Runs the window that shows a collection's elements as a tree and turns clicks, keys and drags on
 * it into commands. The view draws a model that sits on a TContentsTree; nearly every command
 * starts from GetSelectedElement and returns to the tree through MakeVisible or a node refresh.
 * Other windows and saved layouts are reached through optional callbacks in services_, each tested
 * before it is called. A first window may open a second one beside it, and the pair keeps titles,
 * nodes and the shown collection in step. The flags synchronising_, wizardRunning_ and
 * linkModeActive_ decide how an event is answered, and UpdateCaption has to run before the tree
 * shows a collection.
 */
#include "browsing/forms/contents_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <cmath>

#include "browsing/branch_learning.h"
#include "browsing/branch_operations.h"
#include "browsing/forms/contents_model.h"
#include "foundation/access_mode.h"
#include "collection/collection_options.h"
#include "collection/database.h"
#include "collection/subset_processing.h"
#include "foundation/forms/fonts_qt.h"
#include "foundation/forms/qt_text.h"
#include "foundation/forms/toolbar_overflow.h"
#include "foundation/queue.h"
#include "foundation/reporting.h"
#include "foundation/settings.h"
#include "foundation/help_topics.h"

namespace qv {

namespace {

// Every node is 1.5 times the tree font's height high.
class TNodeHeightDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // The width stays as the base class measured it and only the height is replaced. QFontInfo gives
  // the pixel size of the font really in use, even when the font was set in points: 13 pixels give
  // 19.5, which lround makes 20.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(static_cast<int>(std::lround(1.5 * QFontInfo(option.font).pixelSize())));
    return size;
  }
};

// The tree view, telling whether a title is being edited.
class TTreeView final : public QTreeView {
 public:
  using QTreeView::QTreeView;
  // The view's state() is protected in Qt, so only a subclass can ask it. The event filter uses
  // the answer to keep its key commands out of a title being typed.
  bool Editing() const { return state() == EditingState; }
  // Told when a drag starts, before it runs.
  std::function<void()> dragStarted;

 protected:
  // The base call runs the whole drag and returns only after the drop, so dragStarted must come
  // first for the dragged element to be known while the drag is under way. The actions are
  // narrowed to a link where the model offers one and passed on unchanged otherwise.
  void startDrag(Qt::DropActions actions) override {
    if (dragStarted) dragStarted();
    QTreeView::startDrag(actions & Qt::LinkAction ? Qt::LinkAction : actions);
  }
};

// Places a window so that its frame, title bar included, covers the rectangle.
void PlaceFrame(QWidget* window, const TWindowRect& r) {
  // Qt's resize sets the inner size while move places the frame, so the border and title bar are
  // taken off the size alone. With a frame of 816 by 639 around an inner 800 by 600, the extras
  // are 16 and 39, and a rectangle of 960 by 700 resizes the window to 944 by 661. The lower limit
  // of 1 keeps a tiny rectangle from giving a zero or negative size.
  const QRect frame = window->frameGeometry();
  const QRect inner = window->geometry();
  const int extraWidth = std::max(0, frame.width() - inner.width());
  const int extraHeight = std::max(0, frame.height() - inner.height());
  window->resize(std::max(1, r.width - extraWidth), std::max(1, r.height - extraHeight));
  window->move(r.left, r.top);
}

TWindowRect FromRect(const QRect& r) { return TWindowRect{r.x(), r.y(), r.width(), r.height()}; }

// Callers take just the width and height from here, so window places are counted from 0, 0.
// Without a screen the calculations still get a usable 1024 by 768.
QRect ScreenRect() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

}  // namespace

// A null first makes this the main contents window; otherwise it is the second one and keeps the
// pointer to report its closing. The tree must exist before the model built on it, and the object
// name must be set before the model is given it.
TContents::TContents(TDatabase& db, TContentsWindowServices services, TContents* first, QWidget* parent)
    : QWidget(parent, Qt::Window), db_(db), services_(std::move(services)), first_(first) {
  setProperty(kHelpContextProperty, 4);
  setObjectName(first ? "Contents2" : "Contents");
  setWindowTitle("Contents");
  tree_ = std::make_unique<TContentsTree>(db_);
  model_ = new TContentsModel(*tree_, this);
  model_->SetWindowName(objectName());
  model_->SetTitleEditedHandler([this](std::int32_t element, const std::u16string& title) {
    // With the callback set, the edited title is left to it entirely. Without it the title is
    // written to the database here and both windows' trees are refreshed.
    if (services_.setElementTitle) {
      services_.setElementTitle(element, title);
    } else {
      db_.SetTitleText(element, title);
      RefreshTitleInContents(element, title);
    }
  });
  BuildControls();
  if (QWidget* main = QApplication::activeWindow()) setFont(main->font());
  // This has to follow BuildControls, because leaving link mode touches both the Accept button and
  // the view's viewport.
  SetLinkModeActive(false);
}

TContents::~TContents() {
  // The second window is created with this window's parent, not as this window's child, so Qt
  // would not delete it together with this one.
  if (second_) delete second_.data();
  // The view goes before the model, and the model before the tree it shows. Its events
  // stop reaching this window first: while it is taken apart it is a view no longer.
  if (view_) {
    view_->removeEventFilter(this);
    view_->viewport()->removeEventFilter(this);
  }
  // Left to Qt, the view and the model would be deleted by the base class destructor, after the
  // members of this class, tree_ among them, are already gone. Hence the explicit deletes here.
  delete view_;
  view_ = nullptr;
  delete model_;
  model_ = nullptr;
}

// The action returned by addWidget is remembered under its control, because enabling and showing a
// tool bar control later has to go through that action. A control added without an entry in
// toolbarActions_ is handled as an ordinary widget.
QToolButton* TContents::AddButton(QToolBar* bar, const char* name, const QString& caption, bool checkable) {
  auto* button = new QToolButton(bar);
  button->setObjectName(name);
  button->setText(caption);
  button->setCheckable(checkable);
  toolbarActions_[button] = bar->addWidget(button);
  return button;
}

void TContents::SetControlEnabled(QWidget* control, bool enabled) {
  // The tool bar action passes its own state on to the control whenever it changes.
  const auto found = toolbarActions_.find(control);
  // The action goes first and the control itself last, so the control ends in the wanted state
  // whatever the action passed on.
  if (found != toolbarActions_.end()) found->second->setEnabled(enabled);
  control->setEnabled(enabled);
}

void TContents::SetControlVisible(QWidget* control, bool visible) {
  // A control on a tool bar is shown and hidden through its tool bar action.
  const auto found = toolbarActions_.find(control);
  if (found != toolbarActions_.end()) {
    found->second->setVisible(visible);
  } else {
    control->setVisible(visible);
  }
}

// The view, tab and button signals are connected at the end, once the controls they use exist.
// Adding the first tab already changes the current page, and OnTabChanged would then reach for a
// view that has not been created.
void TContents::BuildControls() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  toolBar_ = new QTabWidget(this);
  toolBar_->setObjectName("ToolBar");
  toolBar_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  editTab_ = new QWidget(toolBar_);
  editTab_->setObjectName("EditTab");
  auto* editLayout = new QVBoxLayout(editTab_);
  editLayout->setContentsMargins(0, 0, 0, 0);
  auto* edit = new QToolBar(editTab_);
  edit->setObjectName("EditBar");
  editLayout->addWidget(edit);
  splitWithElement_ = AddButton(edit, "SplitWithElement", "Split");
  splitWithElement_->setToolTip("Place the contents window beside the element window");
  splitWithContents_ = AddButton(edit, "SplitWithContents", "Two trees");
  splitWithContents_->setToolTip("Open a second contents window beside this one");
  QToolButton* collapse = AddButton(edit, "Collapse", "Collapse");
  synch_ = AddButton(edit, "Synch", "Synch", true);
  synchPar_ = AddButton(edit, "SynchPar", "SynchPar", true);
  QToolButton* viewButton = AddButton(edit, "ViewButton", "View");
  // The branch search, the branch operations and the category hook.
  QToolButton* find = AddButton(edit, "FindButton", "Find");
  QToolButton* commit = AddButton(edit, "CommitButton", "Remember");
  QToolButton* reset = AddButton(edit, "ResetButton", "Forget");
  QToolButton* dismiss = AddButton(edit, "DismissButton", "Dismiss");
  // Saving the contents as text: a button that stays disabled and is never shown.
  QToolButton* saveAsText = AddButton(edit, "MISave", "Save as text");
  QToolButton* hook = AddButton(edit, "HookButton", "Hook");
  QToolButton* info = AddButton(edit, "InfoButton", "Info");
  QToolButton* contextMenu = AddButton(edit, "ToolButton2", "Menu");
  QToolButton* process = AddButton(edit, "ProcessElementsButtons", "Process");
  QToolButton* postpone = AddButton(edit, "PostponeBtn", "Postpone");
  find->setToolTip("Search the texts of the selected branch (Ctrl+F)");
  hook->setToolTip("Make the selected element the hook of the current category");
  absent_.push_back(saveAsText);
  postpone->setToolTip("Delay repetitions");
  BuildProcessMenu(process);
  QToolButton* selectTheElement = AddButton(edit, "SelectTheElement", "Select");
  SetControlEnabled(edit->findChild<QToolButton*>("MISave"), false);
  modeCombo_ = new QComboBox(edit);
  modeCombo_->setObjectName("ModeCombo");
  for (const std::string& item : DragDropModeItems()) modeCombo_->addItem(ToQString(item));
  typeCombo_ = new QComboBox(edit);
  typeCombo_->setObjectName("TypeCombo");
  for (const std::string& item : NewElementTypeItems()) typeCombo_->addItem(ToQString(item));
  toolbarActions_[modeCombo_] = edit->addWidget(modeCombo_);
  toolbarActions_[typeCombo_] = edit->addWidget(typeCombo_);
  // Both settings are read as a box index: 1 picks the second entry and any other stored value
  // falls back to the first.
  modeCombo_->setCurrentIndex(Settings().contentsDragDrop == 1 ? 1 : 0);
  typeCombo_->setCurrentIndex(Settings().contentsType == 1 ? 1 : 0);
  InstallToolBarOverflow(edit);
  toolBar_->addTab(editTab_, "Edit");
  dataPanel_ = new QLabel(toolBar_);
  dataPanel_->setObjectName("DataPanel");
  auto* dataTab = new QWidget(toolBar_);
  dataTab->setObjectName("DataTab");
  auto* dataLayout = new QVBoxLayout(dataTab);
  dataLayout->setContentsMargins(0, 0, 0, 0);
  dataLayout->addWidget(dataPanel_);
  toolBar_->addTab(dataTab, "&Data");
  layout->addWidget(toolBar_);

  view_ = new TTreeView(this);
  view_->setObjectName("Tree");
  view_->setHeaderHidden(true);
  // The view measures one row and uses its height for the rest, which saves time in a large tree.
  // This holds because the delegate takes the height from the font and not from the node.
  view_->setUniformRowHeights(true);
  view_->setItemDelegate(new TNodeHeightDelegate(view_));
  // Several nodes can be selected together, yet GetSelectedElement looks at the current node
  // alone, so the commands that use it act on one element.
  view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Titles are edited with the edit key or by a click on a node already selected. A double click
  // is left out as it opens the element or accepts a pick.
  view_->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  view_->setModel(model_);
  view_->installEventFilter(this);
  // Drags link elements: a drop moves them, through the window the drag came from.
  view_->setDragEnabled(true);
  view_->setAcceptDrops(true);
  view_->setDragDropMode(QAbstractItemView::DragDrop);
  view_->setDefaultDropAction(Qt::LinkAction);
  // Drops and mouse moves arrive at the viewport, keys at the view itself, so the filter is
  // installed on both. Mouse tracking is needed for moves to arrive without a pressed button,
  // which the automatic scrolling relies on.
  view_->viewport()->installEventFilter(this);
  view_->viewport()->setMouseTracking(true);
  // The cast holds because view_ was created as a TTreeView above. Starting a drag records the
  // current element for the drop and ends any pending pick, so the two cannot mix.
  static_cast<TTreeView*>(view_)->dragStarted = [this] {
    DraggedElement() = GetSelectedElement();
    SetLinkModeActive(false);
  };
  layout->addWidget(view_, 1);
  BuildPopupMenu();
  AddFindAndCategoryItems();

  bottomBar_ = new QToolBar(this);
  bottomBar_->setObjectName("BottomBar");
  InstallToolBarOverflow(bottomBar_);
  QToolButton* view = AddButton(bottomBar_, "View", "View");
  QToolButton* learn = AddButton(bottomBar_, "Learn", "Learn");
  QToolButton* add = AddButton(bottomBar_, "Add", "Add");
  QToolButton* insert = AddButton(bottomBar_, "Insert", "Insert");
  QToolButton* del = AddButton(bottomBar_, "Delete", "Delete");
  for (QWidget* absent : absent_) SetControlVisible(absent, false);
  accept_ = AddButton(bottomBar_, "Accept", "Accept");
  layout->addWidget(bottomBar_);

  // The selection model is replaced by setModel, so this connection must come after the model has
  // been set on the view.
  connect(view_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { OnCurrentChanged(); });
  connect(view_, &QTreeView::doubleClicked, this, [this] { OnDoubleClick(); });
  connect(model_, &TContentsModel::collapseRequested, view_, &QTreeView::collapse);
  // When the focused node goes with a dropped branch, the focus moves to the branch's node.
  connect(model_, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this](const QModelIndex& parent) {
    const TContentsTreeNode* branch = TContentsModel::NodeOf(parent);
    const TContentsTreeNode* node = TContentsModel::NodeOf(view_->currentIndex());
    // Nothing is to be done when the focus is on the branch's own node, as that node stays; only a
    // focus somewhere below it has to move. The loop climbs from the focused node to find out
    // whether it lies inside the branch.
    if (!branch || !node || node == branch) return;
    for (const TContentsTreeNode* p = node->parent; p; p = p->parent) {
      if (p == branch) {
        // With synchronising_ off, OnCurrentChanged ignores this move, so dropping nodes does not
        // switch the displayed element. The former value is put back, not simply true, because the
        // removal can happen while a caller has the flag turned off.
        const bool synchronising = synchronising_;
        synchronising_ = false;
        view_->selectionModel()->setCurrentIndex(parent, QItemSelectionModel::ClearAndSelect);
        synchronising_ = synchronising;
        return;
      }
    }
  });
  connect(toolBar_, &QTabWidget::currentChanged, this, [this](int page) { OnTabChanged(page); });
  connect(synch_, &QToolButton::clicked, this, [this](bool down) { SynchClick(down); });
  connect(synchPar_, &QToolButton::clicked, this, [this](bool down) { SynchParClick(down); });
  connect(collapse, &QToolButton::clicked, this, [this] { CollapseClick(); });
  connect(info, &QToolButton::clicked, this, [this] { InfoButtonClick(); });
  connect(saveAsText, &QToolButton::clicked, this, [this] { SaveAsTextClick(); });
  connect(selectTheElement, &QToolButton::clicked, this, [this] { SelectTheElementClick(); });
  connect(viewButton, &QToolButton::clicked, this, [this] { ViewElement(true); });
  connect(view, &QToolButton::clicked, this, [this] { ViewElement(true); });
  connect(learn, &QToolButton::clicked, this, [this] { LearnClick(); });
  connect(postpone, &QToolButton::clicked, this, [this] { PostponeClick(false); });
  connect(add, &QToolButton::clicked, this, [this] { AddClick(); });
  connect(del, &QToolButton::clicked, this, [this] { DeleteClick(); });
  connect(insert, &QToolButton::clicked, this, [this] {
    if (AccessMode() == amFull) ShowNewElement(InsertElement(Settings().contentsType == 1 ? etItem : etTopic));
  });
  connect(contextMenu, &QToolButton::clicked, this, [this] {
    if (!wizardRunning_) popupMenu_->popup(QCursor::pos());
  });
  connect(commit, &QToolButton::clicked, this, [this] { BranchOperationClick(eoMemorize); });
  connect(reset, &QToolButton::clicked, this, [this] { BranchOperationClick(eoForget); });
  connect(dismiss, &QToolButton::clicked, this, [this] { BranchOperationClick(eoDismiss); });
  connect(splitWithContents_, &QToolButton::clicked, this, [this] { SplitWithContentsClick(); });
  connect(splitWithElement_, &QToolButton::clicked, this, [this] { SplitWithElementClick(); });
  connect(accept_, &QToolButton::clicked, this, [this] { AcceptClick(); });
  connect(modeCombo_, &QComboBox::activated, this, [this] {
    Settings().contentsDragDrop = DragDropModeFromText(FromQString(modeCombo_->currentText()), Settings().contentsDragDrop);
    // The focus goes back to the tree so that its key commands work again right after a choice in
    // the box.
    view_->setFocus();
  });
  connect(typeCombo_, &QComboBox::activated, this, [this] {
    Settings().contentsType = NewElementTypeFromText(FromQString(typeCombo_->currentText()));
    view_->setFocus();
  });
  ApplySplitButtons();
}

// ---- Entries -------------------------------------------------------------------------------

std::int32_t TContents::GetSelectedElement() {
  QModelIndex current = view_->currentIndex();
  // With no current node the first top node becomes current, without being selected. That change
  // can call OnCurrentChanged, which comes back here, but it then finds a valid current node and
  // goes no deeper.
  if (!current.isValid()) {
    const QModelIndex first = model_->index(0, 0);
    if (first.isValid()) view_->selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
    current = first;
  }
  const std::int32_t element = TContentsTree::NodeElement(TContentsModel::NodeOf(current));
  // The value 0 never leaves this method: the failure is reported and element 1 is returned in its
  // place, so callers go on to act on element 1.
  if (element == 0) {
    ReportError("Cannot get the current Contents selection");
    return 1;
  }
  return element;
}

QModelIndex TContents::SelectNode(const TContentsTreeNode* node, bool clearSelection) {
  const QModelIndex index = model_->IndexOf(node);
  if (!index.isValid()) return index;
  view_->scrollTo(index, QAbstractItemView::EnsureVisible);
  // The Select flag used next adds to the selection, so without this clearing the nodes selected
  // before would stay selected along with the new one.
  if (clearSelection) view_->selectionModel()->clearSelection();
  view_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::Select);
  return index;
}

// Returns the index of the selected node, or an invalid one when no tree is loaded or the element
// cannot be revealed; by then the old selection may already be cleared. A node that is already
// current skips the search and the expanding.
QModelIndex TContents::MakeVisible(std::int32_t element, bool clearSelection) {
  if (!tree_->Root()) return QModelIndex();
  if (clearSelection) {
    // The element window is not synchronised by the cleared selection.
    synchronising_ = false;
    view_->selectionModel()->clearSelection();
    synchronising_ = true;
  }
  if (TContentsTreeNode* current = TContentsModel::NodeOf(view_->currentIndex());
      current && current->data.element == element)
    return SelectNode(current, clearSelection);
  TContentsTreeNode* node = tree_->RevealElement(element);
  if (!node) return QModelIndex();
  // Expanded from the top down; the nodes were restored on the way, so nothing is read.
  std::vector<TContentsTreeNode*> ancestors;
  // The parents are gathered from the bottom up and then walked in reverse. For a path root, A, B,
  // element the list holds B, A, root, and the view expands root, then A, then B.
  for (TContentsTreeNode* p = node->parent; p; p = p->parent) ancestors.push_back(p);
  for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) view_->expand(model_->IndexOf(*it));
  return SelectNode(node, clearSelection);
}

void TContents::ReloadTree() { tree_->ReloadTree(); }

void TContents::UpdateCaption() {
  const std::string caption = services_.localizedCaption ? services_.localizedCaption() : std::string();
  setWindowTitle(ScreenTextToQString(ContentsCaption(caption, IsSecondWindow(), db_.CollectionPath())));
  ApplyTreeFont();
  // The two synchronisation buttons follow the collection's options in the first window only; the
  // second window's buttons are its own. SynchPar is also shown pressed whenever Synch is, even if
  // its own option is off.
  if (!IsSecondWindow() && db_.CollectionOpen()) {
    synch_->setChecked(CollectionOptions().synchronizeElementWithContents);
    synchPar_->setChecked(CollectionOptions().synchronizeItemDataWithContents || synch_->isChecked());
  }
  const std::string collection = db_.CollectionOpen() ? db_.CollectionPath() : std::string();
  // A path equal to the one shown last means the same nodes are coming back, so the view can be
  // kept. For another collection, or none, the state saved by ReleaseTree is dropped, since it
  // describes nodes of the former one.
  if (!collection.empty() && collection == shownCollection_) {
    ReloadTreeKeepingView();
  } else {
    releasedView_.reset();
    ReloadTree();
  }
  shownCollection_ = collection;
  // The second tree follows the collection the first one shows.
  if (second_) second_->UpdateCaption();
}

void TContents::ReleaseTree() {
  // The state must be saved before Clear takes the nodes away. Without a root nothing is saved and
  // the earlier state stays, so releasing an empty tree does not wipe it.
  if (const TContentsTreeNode* root = tree_->Root()) releasedView_ = SaveViewState(*root);
  tree_->Clear();
  if (second_) second_->ReleaseTree();
}

void TContents::ApplyTreeFont() {
  const TFont& font = CollectionOptions().contentsFont;
  // A closed collection, or options without a font name, leave the view with the font it has.
  if (!db_.CollectionOpen() || font.name.empty()) return;
  view_->setFont(ToQFont(font));
}

void TContents::CollapseContentsNode(std::int32_t element) {
  tree_->UnrestoreNode(element);
  if (TContents* other = Other())
    if (TContentsTree::IsNodeRestored(other->Tree().FindNode(element))) other->Tree().UnrestoreNode(element);
}

void TContents::RefreshElementNode(std::int32_t element, bool bothWindows) {
  tree_->RefreshElementNode(element);
  if (bothWindows)
    if (TContents* other = Other()) other->Tree().RefreshElementNode(element);
}

void TContents::RefreshTitleInContents(std::int32_t element, const std::u16string& title) {
  tree_->RefreshTitle(element, title);
  if (TContents* other = Other()) other->Tree().RefreshTitle(element, title);
}

void TContents::RestoreToFront(bool show) {
  // The flag is up only while the window is being raised, and OnCurrentChanged passes it on, so a
  // node change caused by the raising can be told from one made by the user.
  restoringToFront_ = true;
  if (show) {
    if (isMinimized()) showNormal();
    QWidget::show();
  }
  raise();
  activateWindow();
  restoringToFront_ = false;
}

void TContents::ShowNodeData(std::int32_t element) { dataPanel_->setText(ToQString(NodeDataText(db_, element))); }

void TContents::ViewElement(bool bringToFront) {
  if (wizardRunning_) return;
  const std::int32_t element = GetSelectedElement();
  // Raising the element window is separate from changing its element: with bringToFront false the
  // element changes and the focus can stay in the tree.
  if (bringToFront && services_.bringElementWindowToFront) services_.bringElementWindowToFront();
  if (services_.goToElement) services_.goToElement(element);
}

// The split buttons are set from AccessMode(), not from the accessMode parameter, so the program's
// access mode has to be switched before this call for the two to agree. The first window closes
// its second one to start with, so a pair never outlives a change of level.
void TContents::ApplyLevel(std::uint8_t accessMode, int level) {
  if (!IsSecondWindow()) CloseSecondWindow();
  toolBar_->setCurrentWidget(editTab_);
  const bool translated = services_.usesTranslatedInterface && services_.usesTranslatedInterface();
  const TContentsControls c = ControlsFor(accessMode, level, translated);
  for (QWidget* w : std::initializer_list<QWidget*>{modeCombo_, typeCombo_}) SetControlVisible(w, c.editTools && !IsSecondWindow());
  SetControlVisible(accept_, c.editTools);
  // The buttons are looked up by the object names given in BuildControls. A name changed there but
  // not here is skipped silently, and its button keeps its old visibility.
  for (const char* name : {"ResetButton", "DismissButton", "CommitButton"})
    if (auto* w = findChild<QToolButton*>(name)) SetControlVisible(w, c.editTools);
  toolBar_->setVisible(c.editTools);
  for (const char* name : {"Delete", "Insert", "Add"})
    if (auto* w = findChild<QToolButton*>(name)) SetControlVisible(w, c.editButtons);
  bottomBar_->setVisible(c.bottomBar);
  autoPopup_ = c.autoPopup;
  if (auto* learn = findChild<QToolButton*>("Learn")) SetControlEnabled(learn, c.learn);
  ApplySplitButtons();
}

// ---- The buttons of the branch commands -----------------------------------------------------

void TContents::LearnClick() {
  if (wizardRunning_ || !db_.CollectionOpen() || AccessMode() == amRead) return;
  LearnBranch(db_, GetSelectedElement(), 3);
}

void TContents::AddClick() {
  // Adding an element needs full access, while learning is refused only in read access.
  if (wizardRunning_ || !db_.CollectionOpen() || AccessMode() != amFull) return;
  // A new last child of the selected element, of the type chosen in the type box; its node
  // is there before the element window shows it.
  const TElementType type = Settings().contentsType == 1 ? etItem : etTopic;
  ShowNewElement(AddChildElement(-1, GetSelectedElement(), type));
}

void TContents::BranchOperationClick(std::uint8_t code) {
  if (wizardRunning_ || !db_.CollectionOpen()) return;
  // The tool bar's operations always act on this window's branch, whoever opened the
  // operation menu last.
  SetProcessSource(psContents);
  RunBranchOperation(db_, code);
}

// ---- Selection and keys ----------------------------------------------------------------------

void TContents::OnCurrentChanged() {
  if (!synchronising_) return;
  TSelectionState state;
  state.wizardRunning = wizardRunning_;
  state.collectionOpen = db_.CollectionOpen();
  state.restoringToFront = restoringToFront_;
  state.nodeSelected = view_->currentIndex().isValid();
  state.activeWindow = isActiveWindow();
  state.synchDown = synch_->isChecked();
  state.synchParDown = synchPar_->isChecked();
  // This is read from the button and not from linkModeActive_, because the two differ while the
  // window is inactive: changeEvent then disables Accept although the pick may still be pending.
  state.linkModeActive = accept_->isEnabled();
  const TSelectionActions actions = SelectionChangeActions(state);
  if (!actions.showNodeData) return;
  const std::int32_t element = GetSelectedElement();
  ShowNodeData(element);
  if (actions.goToElement && services_.goToElement) services_.goToElement(element);
  if (actions.showElementData && services_.showElementData) services_.showElementData(element);
}

void TContents::OnTabChanged(int page) {
  // Returning to the edit page hands the keys back to the tree. The other page is filled for the
  // current element as it is opened.
  if (toolBar_->widget(page) == editTab_) {
    view_->setFocus();
  } else {
    ShowNodeData(GetSelectedElement());
  }
}

void TContents::OnDoubleClick() {
  if (wizardRunning_) return;
  if (linkModeActive_) {
    AcceptClick();
  } else {
    ViewElement(true);
  }
}

// Returns true when the key is used up, and false to let the view do its usual work, such as
// moving by arrows. The keypad flag is removed first, so Enter on the keypad equals the main one.
bool TContents::HandleTreeKey(int key, Qt::KeyboardModifiers modifiers, const QString& text) {
  const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
  const Qt::KeyboardModifiers mods = modifiers & ~Qt::KeypadModifier;
  // While the wizard runs every key is swallowed, so no command can start from the tree; Enter may
  // still open or close the current node.
  if (wizardRunning_) {
    if (enter) {
      const QModelIndex current = view_->currentIndex();
      view_->setExpanded(current, !view_->isExpanded(current));
    }
    return true;
  }
  if (enter && mods == (Qt::ControlModifier | Qt::AltModifier)) {
    CollapseClick();
    return true;
  }
  if (enter && mods == Qt::ShiftModifier) {
    ViewElement(true);
    return true;
  }
  if (enter && mods == Qt::NoModifier) {
    if (linkModeActive_) {
      AcceptClick();
      return true;
    }
    const QModelIndex current = view_->currentIndex();
    if (EnterAction(model_->hasChildren(current)) == TEnterAction::Toggle) {
      view_->setExpanded(current, !view_->isExpanded(current));
    } else {
      const std::int32_t element = GetSelectedElement();
      // Enter on a node that is not toggled works in two steps. If element 57 is selected but not
      // displayed, the first press shows it without raising its window; the second press finds it
      // displayed and brings the window to the front.
      const bool shown = services_.displayedElement && services_.displayedElement() == element;
      ViewElement(shown);
    }
    return true;
  }
  if (mods == Qt::NoModifier && key == Qt::Key_Delete) {
    DeleteClick();
    return true;
  }
  if (mods == Qt::NoModifier && key == Qt::Key_Escape) {
    EscapeClick();
    return true;
  }
  if (mods == Qt::ControlModifier && key == Qt::Key_Up) {
    GoToParent();
    return true;
  }
  if (mods == Qt::ControlModifier && key == Qt::Key_Down) {
    GoToFirstChild();
    return true;
  }
  // The element is shown first and then edited, with the typed letter passed on. If the event has
  // no text the key code stands in, which is the capital: 'E' where typing would have given 'e'.
  if (mods == Qt::NoModifier && (key == Qt::Key_E || key == Qt::Key_Q)) {
    ViewElement(true);
    if (services_.editFirst) services_.editFirst(text.isEmpty() ? char(key) : text.toLatin1().at(0));
    return true;
  }
  // A swallowed letter (small or capital) does not jump to a title starting with it.
  if ((mods == Qt::NoModifier || mods == Qt::ShiftModifier) && (key == Qt::Key_A || key == Qt::Key_Q)) return true;
  return false;
}

bool TContents::eventFilter(QObject* watched, QEvent* event) {
  // The filter sees an event before the view does, which is why a command key never reaches the
  // view's own search by letter. A drag event that is handled stops here as well.
  if (view_ && watched == view_->viewport()) {
    if (HandleDragEvent(event)) return true;
    if (event->type() == QEvent::MouseMove && isActiveWindow())
      AutoScrollCheck(static_cast<QMouseEvent*>(event)->position().toPoint().y());
  }
  if (watched == view_ && event->type() == QEvent::KeyPress && !static_cast<TTreeView*>(view_)->Editing()) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (HandleTreeKey(key->key(), key->modifiers(), key->text())) return true;
  }
  return QWidget::eventFilter(watched, event);
}

// ---- Commands ----------------------------------------------------------------------------------

void TContents::SynchClick(bool down) {
  // The state is set explicitly because this is also called from code, not just by a click;
  // setChecked emits no clicked signal, so it does not call back. Only the first window writes the
  // option of the collection.
  synch_->setChecked(down);
  if (!IsSecondWindow()) CollectionOptions().synchronizeElementWithContents = down;
  if (!down) return;
  // Synch includes SynchPar, so pressing it presses both. SynchPar's own option is not written
  // here.
  synchPar_->setChecked(true);
  if (services_.goToElement) services_.goToElement(GetSelectedElement());
  SetLinkModeActive(false);
}

void TContents::SynchParClick(bool down) {
  synchPar_->setChecked(down);
  if (!IsSecondWindow()) CollectionOptions().synchronizeItemDataWithContents = down;
  if (down) {
    if (services_.showElementData) services_.showElementData(GetSelectedElement());
  } else {
    // Releasing SynchPar releases Synch too, so Synch is not left down without it. Releasing Synch
    // alone leaves SynchPar as it was.
    SynchClick(false);
  }
}

void TContents::CollapseClick() {
  const std::int32_t element = GetSelectedElement();
  const std::int32_t parent = ParentTarget(db_, element);
  // The selection moves to the parent, which is then closed over its children. An element without
  // a parent has nothing above it to close, so the first top node is opened or closed instead.
  if (parent > 0) {
    const QModelIndex index = MakeVisible(parent, true);
    view_->collapse(index);
  } else {
    const QModelIndex first = model_->index(0, 0);
    view_->setExpanded(first, !view_->isExpanded(first));
  }
}

void TContents::InfoButtonClick() {
  const std::string text = NodeInfoText(db_, GetSelectedElement());
  if (!text.empty()) ReportWarning(text);
  view_->setFocus();
}

void TContents::SelectTheElementClick() {
  const std::int32_t element = services_.displayedElement ? services_.displayedElement() : 0;
  if (element > 0) MakeVisible(element, true);
}

void TContents::GoToParent() {
  const std::int32_t parent = ParentTarget(db_, GetSelectedElement());
  if (parent > 0) MakeVisible(parent, true);
}

void TContents::GoToFirstChild() { MakeVisible(FirstChildTarget(db_, GetSelectedElement()), true); }

// Either window may be null; the code that places them tests each one before use.
void TContents::SetElementWindows(QWidget* elementWindow, QWidget* elementDataWindow) {
  elementWindow_ = elementWindow;
  elementDataWindow_ = elementDataWindow;
}

void TContents::EscapeClick() {
  // One press undoes one thing, in this order: an open search dialog, then a pending pick, then
  // the window itself. Closing the first window only minimizes it, as closeEvent decides.
  if (services_.closeSearchDialog && services_.closeSearchDialog()) return;
  if (linkModeActive_) {
    const std::int32_t element = GetSelectedElement();
    RefreshTitleInContents(element, u"");
    SetLinkModeActive(false);
    return;
  }
  toolBar_->setCurrentWidget(editTab_);
  close();
}

void TContents::keyPressEvent(QKeyEvent* event) {
  // Esc from any control of the window (the tree handles its own keys first).
  if (event->key() == Qt::Key_Escape && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    EscapeClick();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TContents::SetLinkModeActive(bool active) {
  // Switching on sets just the flag and the Accept button, so whoever starts a pick must fill in
  // its kind, value and callback. Switching off clears those three.
  linkModeActive_ = active;
  SetControlEnabled(accept_, active);
  if (active) return;
  // Nothing pending is answered later by an Accept meant for another pick.
  linkKind_ = 0;
  linkValue_ = 0;
  linkAccepted_ = nullptr;
  view_->viewport()->unsetCursor();
}

void TContents::ApplySplitButtons() {
  const bool enabled = !IsSecondWindow() && AccessMode() == amFull;
  SetControlEnabled(splitWithElement_, enabled);
  SetControlEnabled(splitWithContents_, enabled);
}

void TContents::SplitWithContentsClick() {
  if (IsSecondWindow()) return;
  QWidget::show();
  // A second window still open is used again and merely put back in its place. A new one shares
  // the database, gets the same services and deletes itself when closed.
  if (!second_) {
    second_ = new TContents(db_, services_, this, parentWidget());
    second_->setAttribute(Qt::WA_DeleteOnClose);
  }
  second_->SetControlVisible(second_->modeCombo_, false);
  second_->SetControlVisible(second_->typeCombo_, false);
  showNormal();
  const QRect screen = ScreenRect();
  TWindowRect first, second;
  PlaceSideBySide(screen.width(), screen.height(), first, second);
  PlaceFrame(this, first);
  PlaceFrame(second_, second);
  second_->UpdateCaption();
  second_->ApplySplitButtons();
  // This comes after UpdateCaption, which may set the collection's font, so that both trees end up
  // with the font of the first window.
  second_->view_->setFont(view_->font());
  second_->show();
  second_->raise();
  if (services_.pushLayoutName) services_.pushLayoutName("Double Contents");
}

void TContents::CloseSecondWindow() {
  if (IsSecondWindow()) return;
  ApplySplitButtons();
  if (second_) {
    TContents* second = second_;
    // The pointer is cleared before hiding, so nothing that reacts to the hiding finds a second
    // window. With deleteLater the object lives on until the events in progress are done.
    second_ = nullptr;
    second->hide();
    second->deleteLater();
  }
}

void TContents::PostCloseSecondWindow() {
  // The call is queued because it is made from the second window's own close and state events; a
  // direct call would hide and dispose of that window in the middle of its handler.
  if (first_) QMetaObject::invokeMethod(first_.data(), "CloseSecondWindow", Qt::QueuedConnection);
}

void TContents::SplitWithElementClick() {
  const QRect screen = ScreenRect();
  TWindowRect contents;
  // The element window's present frame goes in as the starting point for its new place. The data
  // window's rectangle starts empty and is used only if that window exists.
  TWindowRect element = elementWindow_ ? FromRect(elementWindow_->frameGeometry()) : TWindowRect{};
  TWindowRect data;
  PlaceBesideElementWindow(screen.width(), screen.height(), contents, element, data);
  showNormal();
  PlaceFrame(this, contents);
  if (elementWindow_) {
    PlaceFrame(elementWindow_, element);
    elementWindow_->raise();
  }
  if (elementDataWindow_) {
    PlaceFrame(elementDataWindow_, data);
    elementDataWindow_->raise();
  }
  // Side by side the element window should follow the tree, so synchronisation is switched on.
  // This also shows the selected element at once and ends a pending pick.
  SynchClick(true);
  if (services_.saveLayout) services_.saveLayout("Contents");
}

// ---- Window events -------------------------------------------------------------------------------

void TContents::closeEvent(QCloseEvent* event) {
  if (IsSecondWindow()) {
    PostCloseSecondWindow();
    event->accept();
    return;
  }
  // The first window only hides into a minimized window, leaving the contents layouts.
  event->ignore();
  // Layouts are saved and restored only from the normal state, not when the window is maximized or
  // already minimized. The top name is read and the layout saved before LayoutAfterContents is
  // handed the means to pop names. A paired window or a pending pick is not saved as the plain
  // contents layout.
  if (windowState() == Qt::WindowNoState) {
    const std::string top = services_.peekLayoutName ? services_.peekLayoutName() : std::string();
    if (top != "Double Contents" && !linkModeActive_ && services_.saveLayout) services_.saveLayout("Contents");
    const std::string name = LayoutAfterContents(services_.popLayoutName);
    if (services_.restoreLayout) services_.restoreLayout(name);
  }
  CloseSecondWindow();
  // Minimizing reaches changeEvent, which calls CloseSecondWindow again; by then second_ is null
  // and only the split buttons are set once more.
  showMinimized();
}

void TContents::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange) {
    if (isActiveWindow()) {
      // linkModeActive_ keeps its value while the window is inactive, so Accept comes back only if
      // a pick is still pending.
      SetControlEnabled(accept_, linkModeActive_);
    } else {
      // Leaving the window: Accept waits for the user's return; the picks made for a
      // browser or a registry end.
      SetControlEnabled(accept_, false);
      if (linkKind_ == 9 || linkKind_ == 11 || linkKind_ == 23 || linkKind_ == 24) SetLinkModeActive(false);
    }
  }
  // Minimizing either window ends the pair. The second one posts the request, since it must not be
  // disposed of inside its own event.
  if (event->type() == QEvent::WindowStateChange && isMinimized()) {
    if (IsSecondWindow()) {
      PostCloseSecondWindow();
    } else {
      CloseSecondWindow();
    }
  }
}

void TContents::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // Spontaneous hiding comes from the window system, for example on minimizing, which changeEvent
  // deals with. Only hiding done by the program closes the second window here.
  if (!IsSecondWindow() && !event->spontaneous()) CloseSecondWindow();
}

void TContents::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Only the first window steers the others. If the second one answered its own resizing too, each
  // placement could set off another.
  if (IsSecondWindow() || !isVisible()) return;
  const QRect screen = ScreenRect();
  if (second_) {
    PlaceFrame(second_, SecondWindowAfterResize(screen.width(), FromRect(frameGeometry())));
  } else if (elementWindow_) {
    TWindowRect element = FromRect(elementWindow_->frameGeometry());
    TWindowRect data = elementDataWindow_ ? FromRect(elementDataWindow_->frameGeometry()) : TWindowRect{};
    // Copies of the frames are passed in and adjusted, and the windows are moved only when the
    // call reports true. With a second contents window open, the element window is left alone.
    if (FollowContentsEdge(screen.width(), FromRect(frameGeometry()), element, data)) {
      PlaceFrame(elementWindow_, element);
      if (elementDataWindow_) PlaceFrame(elementDataWindow_, data);
    }
  }
}

void TContents::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (QLineEdit* edit = modeCombo_->lineEdit()) edit->deselect();
  if (QLineEdit* edit = typeCombo_->lineEdit()) edit->deselect();
}

}  // namespace qv
