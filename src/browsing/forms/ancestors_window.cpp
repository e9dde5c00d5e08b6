/*
 * Lists the ancestors of one element in a window of its own and turns the user's clicks into calls
 * of the service callbacks. A fill starts from shown_, which ShowAncestors stores even while the
 * window is hidden, so that showEvent can build the list later. Each line keeps its element number
 * as item data, and the click handlers and the context menu read it back through SelectedElement.
 */
#include "browsing/forms/ancestors_window.h"

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QVBoxLayout>

#include "browsing/ancestors.h"
#include "browsing/forms/contents_window.h"
#include "collection/database.h"
#include "foundation/forms/window_placement_qt.h"
#include "foundation/reporting.h"
#include "scheduling/postpone_dialog.h"

namespace qv {

// The static is shared by the whole program, not held per window, and is returned by reference so
// that a caller can both read and set it.
bool& TAncestors::FollowFlag() {
  static bool follow = true;
  return follow;
}

TAncestors::TAncestors(TDatabase& db, TAncestorsServices services, QWidget* parent)
    : QWidget(parent, Qt::Window), db_(db), services_(std::move(services)) {
  setObjectName("Ancestors");
  setWindowTitle("Ancestors");
  CloseOnEscape(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  list_ = new QListWidget(this);
  list_->setObjectName("ListBox1");
  layout->addWidget(list_);
  connect(list_, &QListWidget::itemClicked, this, [this] { LineClicked(); });
  connect(list_, &QListWidget::itemDoubleClicked, this, [this] { LineDoubleClicked(); });

  menu_ = new QMenu(this);
  menu_->setObjectName("PopupMenu1");
  QAction* postpone = menu_->addAction("Postpone branch");
  postpone->setObjectName("MIPostpone");
  connect(postpone, &QAction::triggered, this, [this] {
    const std::int32_t element = SelectedElement();
    if (element > 0 && db_.CollectionOpen()) ShowPostponeDialog(db_, AncestorPostponeData(db_, element));
  });
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  // A list view reports this position in its viewport's coordinates, so the viewport, not the
  // list, must map it to the screen.
  connect(list_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { menu_->popup(list_->viewport()->mapToGlobal(at)); });
  resize(360, 240);
}

void TAncestors::ShowAncestors(std::int32_t element, bool focus) {
  shown_ = element;
  // The element is already stored here, so a hidden window loses nothing: showEvent fills the list
  // for it.
  if (!isVisible()) return;
  Fill();
  if (focus) list_->setFocus();
}

void TAncestors::RefreshAncestors() {
  if (isVisible() && shown_ != 0) Fill();
}

void TAncestors::Fill() {
  // Clearing comes before the test, so element 0 or a closed collection leaves an empty list.
  // ClearAncestors relies on this.
  list_->clear();
  if (shown_ == 0 || !db_.CollectionOpen()) return;
  try {
    // While this stays at -1 no row is made current.
    int selected = -1;
    for (const TAncestorLine& line : AncestorLines(db_, shown_, selected)) {
      // Passing list_ as the parent appends the item and makes the list its owner, so clear()
      // deletes it.
      auto* item = new QListWidgetItem(QString::fromStdU16String(line.text), list_);
      item->setData(Qt::UserRole, line.element);
      // A check list: every line carries a box the user may tick.
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      item->setCheckState(Qt::Unchecked);
    }
    if (selected >= 0) list_->setCurrentRow(selected);
  } catch (const std::exception& e) {
    ReportException("Cannot show the ancestors of " + db_.DescribeElement(shown_), &e);
  }
}

std::int32_t TAncestors::SelectedElement() const {
  // Without a current line the result is 0, which the callers reject by testing for numbers above
  // 0.
  const QListWidgetItem* item = list_->currentItem();
  return item ? item->data(Qt::UserRole).toInt() : 0;
}

void TAncestors::GoToSelectedAncestor() {
  const std::int32_t element = SelectedElement();
  if (element > 0 && services_.makeVisible) services_.makeVisible(element);
}

void TAncestors::LineClicked() {
  const std::int32_t element = SelectedElement();
  if (element <= 0) return;
  // The element window shows it without refilling this list.
  FollowFlag() = false;
  if (services_.goToElement) services_.goToElement(element);
  FollowFlag() = true;
}

void TAncestors::LineDoubleClicked() {
  const std::int32_t element = SelectedElement();
  if (element > 0 && services_.showInContents) services_.showInContents(element);
}

void TAncestors::SetListFont(const QFont& font) { list_->setFont(font); }

void FollowTreeFont(TContents& contents, TAncestors& ancestors) {
  // With both objects as ends of the connection, Qt drops it when either is destroyed.
  QObject::connect(&contents, &TContents::TreeFontChanged, &ancestors, &TAncestors::SetListFont);
}

void TAncestors::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (services_.contentsFont) list_->setFont(services_.contentsFont());
  // Brings in the element that ShowAncestors stored while the window was hidden.
  Fill();
}

}  // namespace qv
