/*
 * Shows an element's data in two side-by-side grids: the left one can be edited and reordered, the
 * right one previews repetition data. The data lives in core_, and the Show methods update it and
 * then copy its tables into the cells. An edit goes the other way: CommitRow() sends the row's
 * name and text to core_ and redraws everything from the result. filling_ is true while cells are
 * written by code, so that this is not taken for typing.
 */
#include "statistics/forms/params_form.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QToolTip>

#include "foundation/forms/qt_text.h"
#include "foundation/forms/window_placement_qt.h"
#include "foundation/reporting.h"
#include "foundation/help_topics.h"

namespace qv {

namespace {

QColor Rgb(std::uint32_t rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

// Creates an item for each of the 24 cells, so later code can use item() without a null test.
// Editing is off by default; the constructor turns it on for the left grid.
QTableWidget* MakeGrid(QWidget* parent, const char* name) {
  auto* grid = new QTableWidget(12, 2, parent);
  grid->setObjectName(name);
  grid->horizontalHeader()->hide();
  grid->verticalHeader()->setFixedWidth(8);
  grid->setVerticalHeaderLabels(QStringList(12, QString()));
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  // Without mouse tracking cellEntered would come only with a button held down, and the row hints
  // depend on it.
  grid->setMouseTracking(true);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  for (int row = 0; row < 12; ++row)
    for (int column = 0; column < 2; ++column) {
      auto* item = new QTableWidgetItem;
      if (column == 0) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
      grid->setItem(row, column, item);
    }
  return grid;
}

}  // namespace

TParams::TParams(TDatabase& db, QWidget* parent) : QWidget(parent, Qt::Window), core_(db) {
  setProperty(kHelpContextProperty, 15);
  setObjectName("Params");
  setWindowTitle("Element data");
  CloseOnEscape(this);
  // Closing this window does not count towards ending the application.
  setAttribute(Qt::WA_QuitOnClose, false);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  grid1_ = MakeGrid(this, "StringGrid1");
  grid2_ = MakeGrid(this, "StringGrid2");
  layout->addWidget(grid1_);
  layout->addWidget(grid2_);
  // The element data grid takes typing into its value column; its rows can be dragged by
  // their narrow header.
  grid1_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::AnyKeyPressed |
                          QAbstractItemView::EditKeyPressed);
  grid1_->verticalHeader()->setSectionsMovable(true);
  connect(grid1_->verticalHeader(), &QHeaderView::sectionMoved, this,
          [this](int, int oldVisual, int newVisual) { RowMoved(oldVisual, newVisual); });
  for (QTableWidget* grid : {grid1_, grid2_}) {
    grid->installEventFilter(this);
    connect(grid, &QTableWidget::cellEntered, this, [this, grid](int row, int) { Hint(grid, row); });
    connect(grid, &QTableWidget::cellDoubleClicked, this, [this](int, int) {
      // An element number of 0 means that none is shown.
      if (showRepetitionHistory && core_.Shown() != 0) showRepetitionHistory(core_.Shown());
    });
  }
  // What was typed into a value cell reaches the cell when its editor is left, by Enter
  // or by Up and Down: that row is committed then.
  connect(grid1_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    // setText() in ShowGrid() emits itemChanged too; filling_ stops that from committing rows in a
    // loop. Column 0 holds the names and is never committed.
    if (!filling_ && item->column() == 1) CommitRow(item->row());
  });

  menu_ = new QMenu(this);
  QAction* difficulty = menu_->addAction("&Difficulty");
  difficulty->setObjectName("MIDifficulty");
  difficulty->setStatusTip("Show the estimation of element's difficulty");
  connect(difficulty, &QAction::triggered, this, [this] { ShowElementDifficulty(); });
  QAction* next = menu_->addAction("&Next window");
  next->setObjectName("MINextWindow");
  next->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F6));
  next->setStatusTip("Switch to the next window");
  connect(next, &QAction::triggered, this, [this] {
    if (bringElementWindowToFront) bringElementWindowToFront();
  });
  // Adding the action to the window as well makes Ctrl+F6 work without the menu being open.
  addAction(next);
  for (QTableWidget* grid : {grid1_, grid2_}) {
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid, &QWidget::customContextMenuRequested, this,
            [this, grid](const QPoint& at) { menu_->popup(grid->viewport()->mapToGlobal(at)); });
  }

  if (parent) {
    grid1_->setFont(parent->font());
    grid2_->setFont(parent->font());
  }
  // Default bounds: three window margins from the top left, 0.75 of the screen wide.
  const int margin = 8;
  const QRect screen = QApplication::primaryScreen() ? QApplication::primaryScreen()->availableGeometry() : QRect(0, 0, 1024, 768);
  // Adding 0.5 before the cast rounds to the nearest pixel: a screen 1366 wide gives 1024.5, so
  // 1025 rather than 1024.
  setGeometry(screen.left() + 3 * margin, screen.top() + 3 * margin, static_cast<int>(screen.width() * 0.75 + 0.5),
              12 * (fontMetrics().height() + 7) + margin);
  // The window starts minimised: its caption then stays "Element data".
  setWindowState(Qt::WindowMinimized);
  ShowTables();
}

// Copies as many rows as both the table and the grid have, then sets or clears the colouring of
// each value.
void TParams::ShowGrid(QTableWidget* grid, TStatisticsTable& table) {
  filling_ = true;
  for (int row = 0; row < table.RowCount() && row < grid->rowCount(); ++row) {
    grid->item(row, 0)->setText(ToQString(table.Name(row)));
    QTableWidgetItem* value = grid->item(row, 1);
    value->setText(ToQString(table.Value(row)));
    if (const auto colour = ElementDataCellColour(table.Name(row), table.Value(row))) {
      // A painted cell has its text at the top-left corner, in black on the colour.
      value->setBackground(Rgb(*colour));
      value->setForeground(Qt::black);
      value->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
    } else {
      // An empty QVariant removes the cell's own setting and brings the grid's default back.
      // Otherwise a colour from the element shown before would stay.
      value->setData(Qt::BackgroundRole, QVariant());
      value->setData(Qt::ForegroundRole, QVariant());
      value->setData(Qt::TextAlignmentRole, QVariant());
    }
  }
  filling_ = false;
}

void TParams::ShowTables() {
  setWindowTitle(ScreenTextToQString(core_.Caption()));
  ShowGrid(grid1_, core_.Table());
  ShowGrid(grid2_, core_.Preview());
}

// The core is told whether the window is minimised, and both grids and the caption are then
// refreshed from it.
void TParams::ShowElementData(std::int32_t n) {
  core_.ShowElementData(n, isMinimized());
  ShowTables();
}

// Repetition data concerns the preview alone, so the left grid, with any edit in progress, is not
// rewritten. The next two methods do the same.
void TParams::ShowItemRepetitionData(const TItemOptimizationData& data) {
  core_.ShowItemRepetitionData(data);
  ShowGrid(grid2_, core_.Preview());
}

void TParams::ShowTopicRepetitionData(const TItemInfo& record, std::int32_t newInterval) {
  core_.ShowTopicRepetitionData(record, newInterval);
  ShowGrid(grid2_, core_.Preview());
}

void TParams::ClearRepetitionData() {
  core_.ClearRepetitionData();
  ShowGrid(grid2_, core_.Preview());
}

void TParams::EditElementData() { CommitRow(grid1_->currentRow()); }

// The row is -1 when the grid has no current cell. The name comes from the table and not from the
// cell, and both grids are redrawn since one edit may affect other rows.
void TParams::CommitRow(int row) {
  if (filling_ || row < 0) return;
  core_.EditElementData(core_.Table().Name(row), FromQString(grid1_->item(row, 1)->text()));
  ShowTables();
}

void TParams::ShowElementDifficulty() {
  if (core_.Shown() == 0) return;
  ReportWarning(ElementDifficultyText(core_.Database(), core_.Shown()));
}

void TParams::RowMoved(int oldVisual, int newVisual) {
  if (filling_) return;
  // The moved row becomes a real row: the header returns to its plain order and the
  // table is written anew from the names in their new order.
  QHeaderView* header = grid1_->verticalHeader();
  {
    // Moving the section back would emit sectionMoved and enter this method again. For a row
    // dragged from 2 to 5 the header is moved from 5 back to 2, and then MoveRow(2, 5) makes the
    // move in the table.
    const QSignalBlocker block(header);
    header->moveSection(newVisual, oldVisual);
  }
  core_.Table().MoveRow(oldVisual, newVisual);
  ShowGrid(grid1_, core_.Table());
  grid1_->setCurrentCell(newVisual, 1);
}

void TParams::Hint(QTableWidget* grid, int row) {
  // cellEntered comes for each cell, so moving between the two columns of a row keeps its hint.
  if (row == hintedRow_) return;
  hintedRow_ = row;
  QToolTip::hideText();
  const std::string name = grid == grid1_ ? core_.Table().Name(row) : core_.Preview().Name(row);
  setToolTip(ToQString(ElementDataRowHint(name)));
  grid->setToolTip(toolTip());
}

bool TParams::eventFilter(QObject* watched, QEvent* event) {
  if (watched == grid1_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // A key pressed together with Alt is consumed here, even if no callback is set.
    if (key->modifiers() & Qt::AltModifier) {
      if (bringElementWindowToFront) bringElementWindowToFront();
      return true;
    }
    // Enter, Up and Down commit the current row before the selection moves; from an open
    // editor the typed text commits its row as it reaches the cell.
    if (QApplication::focusWidget() == grid1_ &&
        (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Up ||
         key->key() == Qt::Key_Down))
      EditElementData();
  }
  return QWidget::eventFilter(watched, event);
}

void TParams::closeEvent(QCloseEvent* e) {
  // The close is refused and the window only hidden, so it keeps its state and can be shown again.
  e->ignore();
  hide();
}

void TParams::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // Twelve rows share the height, but none gets lower than the font plus 5. A grid 360 high with a
  // 13 pixel font gives max(28, 18) = 28. pixelSize() is -1 for a font set in points, and the
  // font's line height is used then.
  const int height = std::max(grid1_->height() / 12 - 2, std::abs(font().pixelSize() > 0 ? font().pixelSize() : fontMetrics().height()) + 5);
  for (QTableWidget* grid : {grid1_, grid2_}) {
    grid->verticalHeader()->setDefaultSectionSize(height);
    // The name column is sized by one long label plus 12; the value column takes what is left, at
    // least 40.
    grid->setColumnWidth(0, fontMetrics().horizontalAdvance("Future repetitions") + 12);
    grid->setColumnWidth(1, std::max(40, grid->width() - grid->columnWidth(0) - grid->verticalHeader()->width() - 4));
  }
}

void TParams::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  // Shortens the caption on minimising; the next ShowTables() sets the core's caption again.
  if (e->type() == QEvent::WindowStateChange && isMinimized()) setWindowTitle("Element data");
}

}  // namespace qv
