#include "element_window/forms/repetition_history_form.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "collection/database.h"
#include "collection/history_grid.h"
#include "foundation/forms/qt_text.h"
#include "foundation/store_journal.h"
#include "foundation/forms/window_placement_qt.h"

namespace qv {

namespace {
QPointer<TRepHistoryForm> gWindow;
}  // namespace

TRepHistoryForm::TRepHistoryForm(TDatabase& db, std::int32_t element, std::function<void()> deleteHistory,
                                 QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint),
      db_(db),
      element_(element),
      deleteHistory_(std::move(deleteHistory)) {
  setObjectName("RepHistoryForm");
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle("Repetition History");
  if (parent) setFont(parent->font());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  grid_ = new QTableWidget(this);
  grid_->setObjectName("StringGrid1");
  grid_->setColumnCount(kHistoryGridColumns);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->verticalHeader()->hide();
  // Every row is one line high: a text wider than its column (the "... missing data ..."
  // marker) is cut at the cell's edge, not wrapped.
  grid_->setWordWrap(false);
  grid_->setTextElideMode(Qt::ElideNone);
  grid_->horizontalHeader()->setSectionsMovable(true);
  grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  for (int c = 0; c < kHistoryGridColumns; ++c) {
    grid_->setHorizontalHeaderItem(c, new QTableWidgetItem(ToQString(HistoryGridCaptions()[static_cast<std::size_t>(c)])));
    grid_->setColumnWidth(c, HistoryGridWidths()[static_cast<std::size_t>(c)]);
  }
  layout->addWidget(grid_);
  FixFirstColumn();

  // The pop-up menu.
  setContextMenuPolicy(Qt::ActionsContextMenu);
  grid_->setContextMenuPolicy(Qt::ActionsContextMenu);
  const auto add = [this](const char* name, const char* caption, const QKeySequence& key, auto handler) {
    auto* action = new QAction(caption, this);
    action->setObjectName(name);
    action->setShortcut(key);
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, handler);
    addAction(action);
    grid_->addAction(action);
    fixed_->addAction(action);
    return action;
  };
  add("Close1", "Close", QKeySequence(Qt::Key_Escape), [this] { close(); });
  add("MICopy", "&Copy", QKeySequence(Qt::CTRL | Qt::Key_C), [this] { CopyClick(); });
  add("MIDelete", "&Delete", QKeySequence(Qt::Key_Delete), [this] { DeleteClick(); })
      ->setStatusTip("Delete repetition history");

  ShowHistory();
}

TRepHistoryForm::~TRepHistoryForm() = default;

// The "No" column is fixed, as the caption row is: it stays at the left edge when the grid
// scrolls sideways, is drawn as the captions are, takes no selection and cannot be moved.
// A view of that column alone lies over the grid's own first column.
void TRepHistoryForm::FixFirstColumn() {
  grid_->horizontalHeader()->setFirstSectionMovable(false);
  fixed_ = new QTableView(grid_);
  fixed_->setObjectName("FixedColumn");
  fixed_->setModel(grid_->model());
  fixed_->setFocusPolicy(Qt::NoFocus);
  fixed_->setSelectionMode(QAbstractItemView::NoSelection);
  fixed_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  fixed_->verticalHeader()->hide();
  fixed_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  fixed_->horizontalHeader()->setSectionsClickable(false);
  fixed_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  fixed_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  fixed_->setVerticalScrollMode(grid_->verticalScrollMode());
  fixed_->setStyleSheet(QStringLiteral("QTableView { border: none; }"));
  // Its cells are disabled in the grid (see ShowHistory): drawn as captions all the same.
  QPalette palette = fixed_->palette();
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    palette.setColor(group, QPalette::Base, palette.color(QPalette::Active, QPalette::Button));
    palette.setColor(group, QPalette::Text, palette.color(QPalette::Active, QPalette::ButtonText));
  }
  fixed_->setPalette(palette);
  fixed_->setContextMenuPolicy(Qt::ActionsContextMenu);
  // The grid's first column, resized or scrolled, is followed by the fixed one.
  connect(grid_->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
    if (logical != 0) return;
    fixed_->setColumnWidth(0, size);
    PlaceFixedColumn();
  });
  connect(grid_->verticalScrollBar(), &QAbstractSlider::valueChanged, fixed_->verticalScrollBar(),
          &QAbstractSlider::setValue);
  connect(fixed_->verticalScrollBar(), &QAbstractSlider::valueChanged, grid_->verticalScrollBar(),
          &QAbstractSlider::setValue);
  // The current cell never stands in the fixed column, under the view that covers it: one
  // put there (by the program, or before the grid had a current cell) moves to the row's
  // first cell beside it.
  connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
    if (current.isValid() && current.column() == 0) LeaveFixedColumn(current.row());
  });
  grid_->installEventFilter(this);
  grid_->viewport()->stackUnder(fixed_);
  fixed_->show();
}

void TRepHistoryForm::PlaceFixedColumn() {
  if (!fixed_) return;
  for (int c = 1; c < grid_->columnCount(); ++c) fixed_->setColumnHidden(c, true);
  fixed_->setColumnWidth(0, grid_->columnWidth(0));
  fixed_->verticalHeader()->setDefaultSectionSize(grid_->verticalHeader()->defaultSectionSize());
  for (int r = 0; r < grid_->rowCount(); ++r) fixed_->setRowHeight(r, grid_->rowHeight(r));
  fixed_->horizontalHeader()->setFixedHeight(grid_->horizontalHeader()->height());
  fixed_->setGeometry(grid_->frameWidth(), grid_->frameWidth(), grid_->columnWidth(0),
                      grid_->viewport()->height() + grid_->horizontalHeader()->height());
  fixed_->verticalScrollBar()->setValue(grid_->verticalScrollBar()->value());
}

void TRepHistoryForm::LeaveFixedColumn(int row) {
  const QHeaderView* header = grid_->horizontalHeader();
  for (int visual = 0; visual < header->count(); ++visual) {
    const int column = header->logicalIndex(visual);
    if (column == 0 || grid_->isColumnHidden(column)) continue;
    grid_->setCurrentCell(row, column, QItemSelectionModel::NoUpdate);
    return;
  }
}

bool TRepHistoryForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == grid_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) PlaceFixedColumn();
  return QWidget::eventFilter(watched, event);
}

void TRepHistoryForm::ShowHistory() {
  setWindowTitle("Repetition history: \"" + QString::fromStdU16String(db_.GetTitleText(element_)) + "\"");
  const std::vector<THistoryGridRow> rows = RepetitionHistoryGrid(db_, element_);
  grid_->setRowCount(static_cast<int>(rows.size()) - 1);
  for (std::size_t r = 1; r < rows.size(); ++r)
    for (int c = 0; c < kHistoryGridColumns; ++c) {
      auto* item = new QTableWidgetItem(ToQString(rows[r][static_cast<std::size_t>(c)]));
      // The fixed column's cells are the rows' captions: never selected, never the current
      // cell (the keys that move the current cell pass over disabled cells).
      if (c == 0) item->setFlags(Qt::NoItemFlags);
      grid_->setItem(static_cast<int>(r) - 1, c, item);
    }
  PlaceFixedColumn();
  // The keys start from the first row's first cell beside the fixed column.
  if (grid_->rowCount() > 0) grid_->setCurrentCell(0, 1, QItemSelectionModel::NoUpdate);
  // The window takes the grid's size.
  int width = 4 + style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  for (int c = 0; c < kHistoryGridColumns; ++c) width += grid_->columnWidth(c) + 1;
  const int rowHeight = grid_->verticalHeader()->defaultSectionSize() + 1;
  const int height = rowHeight * static_cast<int>(rows.size()) + 4 + style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  resize(width, std::min(height, 700));
  // Centred on the screen.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    CentreFrameOn(this, screen->availableGeometry());
}

void TRepHistoryForm::CopyClick() {
  std::vector<THistoryGridRow> rows{HistoryGridCaptions()};
  for (int r = 0; r < grid_->rowCount(); ++r) {
    THistoryGridRow row;
    for (int c = 0; c < kHistoryGridColumns; ++c)
      if (const QTableWidgetItem* item = grid_->item(r, c)) row[static_cast<std::size_t>(c)] = FromQString(item->text());
    rows.push_back(row);
  }
  QApplication::clipboard()->setText(ToQString(HistoryGridText(rows)));
}

void TRepHistoryForm::DeleteClick() {
  TStoreOperation operation;
  if (deleteHistory_) deleteHistory_();
  close();
}

TRepHistoryForm* ShowRepetitionHistory(TDatabase& db, std::int32_t element, std::function<void()> deleteHistory,
                                       QWidget* owner) {
  // A window of another element, or one already closed, gives way to a new one.
  if (gWindow && (gWindow->Element() != element || !gWindow->isVisible())) {
    gWindow->close();
    gWindow = nullptr;
  }
  if (!gWindow) {
    gWindow = new TRepHistoryForm(db, element, std::move(deleteHistory), owner);
    gWindow->show();
  }
  gWindow->raise();
  gWindow->activateWindow();
  return gWindow;
}

TRepHistoryForm* RepetitionHistoryWindow() { return gWindow; }

}  // namespace qv
