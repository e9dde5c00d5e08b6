// The contents window's title search, branch search, element clipboard, duplicate and
// category commands.
#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QToolButton>
#include <QTreeView>
#include <exception>

#include "browsing/category_commands.h"
#include "browsing/element_search.h"
#include "browsing/forms/contents_model.h"
#include "browsing/forms/contents_window.h"
#include "collection/collection_options.h"
#include "collection/database.h"
#include "exchange/forms/element_clipboard_qt.h"
#include "foundation/access_mode.h"
#include "foundation/cp1252.h"
#include "foundation/forms/qt_text.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "foundation/unicode_case.h"
#include "registries/category_registry.h"
#include "foundation/store_journal.h"

namespace qv {

// Returns true once a match is made current. The current row is not tested and the walk does not
// wrap: with row 5 current and a downward search, rows 6, 7 and on are tried up to the last
// visible row, then the answer is false. An exception is reported and also ends as false, so
// FindNextClick then shows its "not found" warning as well.
bool TContents::FindNextTitle(const std::u16string& text, bool down) {
  try {
    if (text.empty()) return false;
    // Titles and the text compared in the folding every search that ignores case uses.
    const std::string wanted = FoldUtf8Case(WideToUtf8(text));
    QModelIndex start = view_->currentIndex();
    // With no current row the walk starts from the root, which is itself skipped: downwards the
    // first row tried is the one below it, upwards there is none. In an empty tree this index is
    // invalid too and the loop does not run.
    if (!start.isValid()) start = model_->index(0, 0);
    // The walk goes through the expanded nodes only, as the tree shows them.
    for (QModelIndex index = down ? view_->indexBelow(start) : view_->indexAbove(start); index.isValid();
         index = down ? view_->indexBelow(index) : view_->indexAbove(index)) {
      // Asking the model for the display role makes it read the title if needed, so rows the view
      // has not painted yet are searched too.
      const std::string title = ScreenTextFromQString(model_->data(index, Qt::DisplayRole).toString());
      if (FoldUtf8Case(title).find(wanted) == std::string::npos) continue;
      // The hit becomes the current row, which is where the next call starts; this is how repeated
      // F3 steps through the matches.
      view_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
      view_->scrollTo(index);
      view_->setFocus();
      return true;
    }
  } catch (const std::exception& e) {
    ReportException("Error searching contents for " + WideToUtf8(text), &e);
  }
  return false;
}

void TContents::FindNextClick() {
  const TSearchState& state = SearchState();
  if (state.wideSearchText.empty()) {
    if (services_.openSearchDialog) services_.openSearchDialog(skContents);
    return;
  }
  if (!FindNextTitle(state.wideSearchText, state.searchDown))
    ReportWarning("\"" + WideToUtf8(state.wideSearchText) + "\" not found");
}

// The dialog is told only the kind of search, so the branch's top element is put in the shared
// search state before the dialog opens.
void TContents::SearchBranchClick() {
  SearchState().branch = GetSelectedElement();
  if (services_.openSearchDialog) services_.openSearchDialog(skBranch);
}

void TContents::CopyClick() {
  const std::int32_t element = GetSelectedElement();
  if (services_.goToElement) services_.goToElement(element);
  CopyElementToClipboard(db_, element);
}

// Returns the new element's number, or 0 if access is not full or nothing was pasted; in both
// cases the tree is left as it was.
std::int32_t TContents::PasteClick() {
  TStoreOperation operation;
  if (AccessMode() != amFull) return 0;
  const std::int32_t parent = GetSelectedElement();
  // The clipboard code supplies the element type and this window supplies the place. The parent is
  // read beforehand, so the new element goes under the element selected when the command began.
  const std::int32_t n =
      PasteElementFromClipboard(db_, [&](TElementType type) { return AddChildElement(-1, parent, type); });
  if (n == 0) return 0;
  RefreshTitleInContents(n, {});
  RefreshElementNode(n, true);
  if (services_.goToElement) services_.goToElement(n);
  MakeVisible(n, true);
  return n;
}

// The duplicating service takes no element and works on the one displayed, so the selected element
// has to be displayed first. Without that service or the one reporting the displayed element,
// nothing is done.
void TContents::DuplicateClick() {
  if (AccessMode() != amFull || !services_.duplicateShown || !services_.displayedElement) return;
  const std::int32_t element = GetSelectedElement();
  ViewElement(false);
  if (services_.goToElement) services_.goToElement(element);
  services_.duplicateShown();
  RestoreToFront(false);
  view_->setFocus();
  // The copy is recognised by what is displayed afterwards. If 40 was selected and 41 is now
  // shown, 41 is the copy and its parent's children are rebuilt before it is brought into view; if
  // 40 is still shown, the tree is not touched.
  const std::int32_t shown = services_.displayedElement();
  if (shown > 0 && shown != element) {
    RebuildChildren(db_.GetParent(shown));
    MakeVisible(shown, true);
  }
}

// The access check is needed here because the hook button calls this directly, without passing the
// menu's enabled state.
void TContents::MakeHookClick() {
  if (AccessMode() == amFull) MakeCategoryHook(db_, GetSelectedElement());
}

void TContents::MakeRootClick() {
  if (AccessMode() == amFull) MakeCategoryRoot(db_, GetSelectedElement());
}

// A result of 0 from ConvertToCategory leaves the tree display unchanged. The check of access mode
// matters for Ctrl+K, which can arrive without the menu having been opened to update its items.
void TContents::ConvertToCategoryClick() {
  if (AccessMode() != amFull) return;
  const std::int32_t element = GetSelectedElement();
  if (ConvertToCategory(db_, element) == 0) return;
  RefreshElementNode(element, true);
  RefreshTitleInContents(element, {});
  // The node brought into view is the current category's hook, read after the conversion, and need
  // not be the converted element.
  MakeVisible(CategoryCache().currentCategory.Hook, true);
}

void TContents::AddFindAndCategoryItems() {
  auto add = [this](QMenu* menu, const char* name, const QString& caption, const char* key,
                    std::function<void()> run) { return AddPopupItem(menu, name, caption, key, std::move(run)); };
  QMenu* menu = popupMenu_;
  menu->addSeparator();
  add(menu, "MICopy", "&Copy", "", [this] { CopyClick(); });
  QAction* paste = add(menu, "MIPaste", "&Paste", "", [this] { PasteClick(); });
  add(menu, "MIDuplicate", "D&uplicate", "Ctrl+Alt+D", [this] { DuplicateClick(); });
  menu->addSeparator();
  add(menu, "MIFind", "&Find", "", [this] {
    if (services_.openSearchDialog) services_.openSearchDialog(skContents);
  });
  add(menu, "Findnext2", "Find &next", "F3", [this] { FindNextClick(); });
  add(menu, "MISearchBranch", "&Search branch", "Ctrl+F", [this] { SearchBranchClick(); });
  QMenu* category = menu->addMenu("Ca&tegory");
  category->menuAction()->setObjectName("MICategory");
  QAction* hook = add(category, "MIMakeHook", "Make &hook", "", [this] { MakeHookClick(); });
  QAction* root = add(category, "MIMakeRoot", "Make &root", "", [this] { MakeRootClick(); });
  QAction* convert =
      add(category, "MIConvertToCategory", "&Convert to category", "Ctrl+K", [this] { ConvertToCategoryClick(); });
  // Access mode and clipboard content can change between two openings, so these items are updated
  // each time the menu is about to show. Duplicate is not among them and relies on the check in
  // its own handler. The action pointers are captured by value because the local variables are
  // gone when the menu opens.
  connect(menu, &QMenu::aboutToShow, this, [paste, hook, root, convert] {
    const bool full = AccessMode() == amFull;
    paste->setEnabled(full && ClipboardHoldsElement());
    for (QAction* action : {hook, root, convert}) action->setEnabled(full);
  });
  // Both buttons are optional: a window without a child of that name just gets no connection. This
  // one starts the branch search, not the title search, and does nothing while no collection is
  // open.
  if (auto* find = findChild<QToolButton*>("FindButton"))
    connect(find, &QToolButton::clicked, this, [this] {
      if (db_.CollectionOpen()) SearchBranchClick();
    });
  if (auto* hookButton = findChild<QToolButton*>("HookButton"))
    connect(hookButton, &QToolButton::clicked, this, [this] {
      if (db_.CollectionOpen()) MakeHookClick();
    });
}

}  // namespace qv
