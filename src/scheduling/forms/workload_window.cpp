/*
 * Shows the repetition calendar in a window with a daily table, a monthly table and a graph page.
 * cal_ holds the position (month, year, first year) and what was last shown; a refresh returns at
 * once unless the two differ, so setting a Shown field to 0 forces a refill. Data goes from the
 * database into daily_ or monthly_, panel by panel, and ShowGrid copies it into the Qt table. Each
 * cell keeps its day or month number as user data, and turning a page uses that number to open the
 * other table at the matching place. Only the page in front is refilled; the other catches up when
 * it is turned to.
 */
#include "scheduling/forms/workload_window.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "collection/collection_days.h"
#include "collection/database.h"
#include "foundation/access_mode.h"
#include "foundation/date_names.h"
#include "foundation/dates.h"
#include "foundation/desktop.h"
#include "foundation/message_boxes.h"
#include "foundation/forms/qt_text.h"
#include "foundation/forms/toolbar_overflow.h"
#include "foundation/progress_box.h"
#include "foundation/store_journal.h"
#include "foundation/reporting.h"
#include "foundation/settings.h"
#include "foundation/strings.h"
#include "platform/ini_file.h"
#include "scheduling/forms/workload_graph.h"
#include "scheduling/retention_records.h"
#include "foundation/file_choosing.h"
#include "foundation/file_ops.h"

namespace qv {

namespace {

// A QPointer clears itself when the window is destroyed, and the window deletes itself on close,
// so Instance() then gives null instead of a dangling pointer.
QPointer<TWorkload> openCalendar;

// Unpacks 0xRRGGBB: 0x00FF00 gives red 0, green 255, blue 0.
QColor Rgb(std::uint32_t rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

// The date columns of a panel (its first two) are drawn by the calendar itself: the cell's
// background, a 1-pixel outline (the button-shadow colour round a day's text in the first
// column, the button-face colour elsewhere) and the text at 2 pixels from the cell's left
// and top edges, clipped to the cell. The value column and the separator stay the table's.
class TDateCellDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // A panel takes four table columns: 0 and 1 for the date, 2 for the value, 3 for the
    // separator. Table column 5 is thus column 1 of the second panel.
    const int column = index.column() % 4;
    if (column > 1) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    const QString text = index.data(Qt::DisplayRole).toString();
    const bool dated = column == 0 && !text.trimmed().isEmpty();
    const QRect cell = option.rect;
    painter->save();
    painter->setClipRect(cell);
    // The brushes read here and below are the ones ShowGrid sets on every item it fills.
    painter->fillRect(cell, index.data(Qt::BackgroundRole).value<QBrush>().color());
    painter->setPen(QPen(option.palette.color(dated ? QPalette::Dark : QPalette::Button), 1));
    painter->setBrush(Qt::NoBrush);
    // With a 1-pixel pen drawRect reaches one pixel beyond the rectangle's width and height, so
    // the rectangle is made one smaller to keep the right and bottom lines inside the clip.
    painter->drawRect(cell.adjusted(0, 0, -1, -1));
    painter->setPen(index.data(Qt::ForegroundRole).value<QBrush>().color());
    painter->setFont(option.font);
    painter->drawText(cell.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    // The base class draws no focus frame for these two columns, because its paint is not called
    // for them; the frame is drawn here.
    if (option.state & QStyle::State_HasFocus) {
      QStyleOptionFocusRect focus;
      focus.QStyleOption::operator=(option);
      focus.backgroundColor = option.palette.color(QPalette::Base);
      const QWidget* widget = option.widget;
      (widget ? widget->style() : QApplication::style())->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
    painter->restore();
  }
};

QToolButton* AddButton(QToolBar* bar, const char* name, const char* text, const char* hint) {
  auto* button = new QToolButton(bar);
  button->setObjectName(name);
  button->setText(text);
  button->setToolTip(hint);
  button->setStatusTip(hint);
  bar->addWidget(button);
  return button;
}

// These are tab indexes and must follow the order of the addTab calls in BuildControls. The page
// switching by (page + 1) % 3 also counts on there being three of them.
constexpr int kDailyPage = 0;
constexpr int kMonthlyPage = 1;
constexpr int kGraphPage = 2;

}  // namespace

TWorkload* TWorkload::Instance() { return openCalendar; }

// Qt::Window keeps this a separate window even when it has a parent. WA_DeleteOnClose destroys the
// object after closing, so a caller must not hold a plain pointer to it beyond that; Instance() is
// the way to reach it. An error while building is reported and does not leave the constructor.
TWorkload::TWorkload(TDatabase& db, QWidget* parent) : QWidget(parent, Qt::Window), db_(db) {
  setObjectName("Workload");
  setWindowTitle("Workload");
  setAttribute(Qt::WA_DeleteOnClose);
  openCalendar = this;
  // An empty result means no export: either no file was chosen or the overwriting was refused. The
  // question about overwriting is put only for a non-empty name.
  chooseExportFile = [](const std::string& folder, const std::string& name) {
    const std::string file = ChooseExportFile(folder, name);
    return file.empty() || ConfirmOverwrite(file) ? file : std::string();
  };
  try {
    BuildControls();
    int year = 0, month = 0, day = 0;
    DecodeDate(Today(), year, month, day);
    // The year is kept within the calendar's limits, so a system date beyond them still opens on a
    // valid year.
    cal_.Year = std::clamp(year, kFirstCalendarYear, kLastCalendarYear);
    cal_.Month = month;
    cal_.Day = day;
    cal_.FirstYear = cal_.Year;
    Layout();
  } catch (const std::exception& e) {
    ReportException("Error initializing workload window", &e);
  }
}

TWorkload::~TWorkload() = default;

// Runs once, from the constructor, before Layout, which needs both tables and the tab widget.
// Child widgets and actions have Qt parents and are freed with the window.
void TWorkload::BuildControls() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* bar = new QToolBar(this);
  bar->setObjectName("ToolBar1");
  InstallToolBarOverflow(bar);
  layout->addWidget(bar);

  localMenu_ = new QMenu(this);
  localMenu_->setObjectName("PopupMenu1");
  auto addItem = [this](const char* name, const char* caption, QKeySequence key, const char* hint,
                        std::function<void()> run) {
    // The keys are shown beside the items and taken by LocalMenuKey (and the tabs'
    // access keys), not made Qt shortcuts: Alt+D, Alt+M and Alt+G are the tabs' own
    // access keys too, and a key that two shortcuts claim does nothing.
    QString text = caption;
    if (!key.isEmpty()) text += "\t" + key.toString(QKeySequence::NativeText);
    QAction* a = localMenu_->addAction(text);
    a->setObjectName(name);
    if (*hint) a->setStatusTip(hint);
    connect(a, &QAction::triggered, this, std::move(run));
  };
  addItem("MIBrowse", "&Browse repetitions", QKeySequence(), "Browse items scheduled or repeated on a given day",
          [this] { ViewDay(); });
  addItem("MIDaily", "&Daily workload", QKeySequence(Qt::ALT | Qt::Key_D), "", [this] { ShowPage(kDailyPage); });
  addItem("MIMonthly", "&Monthly workload", QKeySequence(Qt::ALT | Qt::Key_M), "Switch to the monthly view",
          [this] { ShowPage(kMonthlyPage); });
  addItem("MIGraph", "&Workload graph", QKeySequence(Qt::ALT | Qt::Key_G), "", [this] { ShowPage(kGraphPage); });
  addItem("MIView", "&View", QKeySequence(Qt::Key_Enter), "Inspect the selected date", [this] { EyeButtonClick(); });
  // Steps through all three pages in turn: 0 to 1, 1 to 2 and 2 back to 0.
  addItem("MISwitch", "&Switch panels", QKeySequence(Qt::CTRL | Qt::Key_Tab),
          "Switch between daily and monthly workloads", [this] { ShowPage((ActivePage() + 1) % 3); });
  addItem("MIClose", "&Close", QKeySequence(Qt::Key_Escape), "", [this] { close(); });
  localMenu_->addSeparator();
  addItem("MIDeleteRetention", "D&elete retention data", QKeySequence(), "Delete the retention data of the selected day",
          [this] { DeleteRetentionClick(); });

  // The access mode is read each time the menu opens, so the item follows a change of mode.
  // DeleteRetentionClick tests the mode again for itself.
  connect(localMenu_, &QMenu::aboutToShow, this, [this] {
    if (auto* item = localMenu_->findChild<QAction*>("MIDeleteRetention")) item->setEnabled(AccessMode() != amRead);
  });
  QToolButton* menuButton = AddButton(bar, "MenuButton", "Menu", "Open local menu");
  menuButton->setMenu(localMenu_);
  menuButton->setPopupMode(QToolButton::InstantPopup);
  connect(AddButton(bar, "EyeButton", "View", "View the selected entry"), &QToolButton::clicked, this,
          [this] { EyeButtonClick(); });
  connect(AddButton(bar, "ExportWorkload", "Export", "Save data in an Excel file"), &QToolButton::clicked, this,
          [this] { ExportWorkloadClick(); });
  bar->addSeparator();
  connect(AddButton(bar, "Home", "|<", "Go to the beginning of the schedule"), &QToolButton::clicked, this,
          [this] { GoToStart(); });
  connect(AddButton(bar, "Back4", "<<", "Move four panels back"), &QToolButton::clicked, this,
          [this] { Back4Click(); });
  connect(AddButton(bar, "Back", "<", "Move one panel back"), &QToolButton::clicked, this, [this] { BackClick(); });
  connect(AddButton(bar, "Ahead", ">", "Move one panel forward"), &QToolButton::clicked, this,
          [this] { AheadClick(); });
  connect(AddButton(bar, "Ahead4", ">>", "Move four panels forward"), &QToolButton::clicked, this,
          [this] { Ahead4Click(); });
  connect(AddButton(bar, "End_", ">|", "Go to the furthest scheduled element"), &QToolButton::clicked, this,
          [this] { GoToEnd(); });
  bar->addSeparator();
  typeCombo_ = new QComboBox(bar);
  typeCombo_->setObjectName("TypeCombo");
  typeCombo_->setEditable(true);
  // A text typed into a combo chooses an item of its fixed list, or nothing.
  typeCombo_->setInsertPolicy(QComboBox::NoInsert);
  typeCombo_->setToolTip("Change the type of elements viewed");
  for (std::string_view name : kWorkloadTypeNames) typeCombo_->addItem(ToQString(std::string(name)));
  bar->addWidget(typeCombo_);
  connect(typeCombo_, &QComboBox::activated, this, [this] { TypeChanged(); });
  // A typed text that names an item is activated by the combo itself; any other is taken here.
  connect(typeCombo_->lineEdit(), &QLineEdit::returnPressed, this, [this] {
    // The test for a missing name avoids refilling twice, once from activated and once from here.
    // TypeChanged keeps the current type when the name is unknown.
    if (typeCombo_->findText(typeCombo_->currentText()) < 0) TypeChanged();
  });
  connect(AddButton(bar, "ChangeType", "Type", "Change to the next display mode"), &QToolButton::clicked, this,
          [this] { ChangeTypeClick(); });
  formatCombo_ = new QComboBox(bar);
  formatCombo_->setObjectName("FormatCombo");
  formatCombo_->setEditable(true);
  formatCombo_->setInsertPolicy(QComboBox::NoInsert);
  formatCombo_->setToolTip("Change the display format ");
  for (const auto& format : kWorkloadDateFormats) formatCombo_->addItem(ToQString(std::string(format.name)));
  bar->addWidget(formatCombo_);
  connect(formatCombo_, &QComboBox::activated, this,
          [this] { SetDateFormat(FromQString(formatCombo_->currentText())); });
  connect(formatCombo_->lineEdit(), &QLineEdit::returnPressed, this, [this] {
    if (formatCombo_->findText(formatCombo_->currentText()) < 0) SetDateFormat(FromQString(formatCombo_->currentText()));
  });
  connect(AddButton(bar, "ToolButton13", "Refresh", ""), &QToolButton::clicked, this, [this] {
    // With the shown month and year at 0 the daily table counts as stale, so RefreshDaily reads
    // the database again even though the position has not moved.
    cal_.ShownMonth = 0;
    cal_.ShownYear = 0;
    RefreshDaily();
  });
  // The combo shows the name of the current date pattern, or the pattern itself when it is
  // none of the offered ones. A settings file of an older run lost the blanks at the ends
  // of a pattern: such a pattern is taken as the offered one it came from.
  std::string& pattern = Settings().workloadDateFormat;
  const TWorkloadDateFormat* offered = nullptr;
  // The exact comparison goes first; the trimmed one below is tried only when no offered pattern
  // matches in full.
  for (const auto& format : kWorkloadDateFormats)
    if (format.pattern == pattern) offered = &format;
  for (const auto& format : kWorkloadDateFormats)
    if (!offered && Trim(format.pattern) == pattern) offered = &format;
  // Puts the full pattern with its blanks back into the settings, so the panels are filled with it
  // from now on.
  if (offered) pattern = std::string(offered->pattern);
  // Setting the index or text in code does not emit activated, so no refresh starts here, while
  // the tables do not exist yet.
  if (offered) formatCombo_->setCurrentIndex(formatCombo_->findText(ToQString(std::string(offered->name))));
  else formatCombo_->setCurrentText(ToQString(pattern));

  pages_ = new QTabWidget(this);
  pages_->setObjectName("PageControl1");
  layout->addWidget(pages_, 1);
  // Builds either table with the shared look and behaviour. The four columns are only a start;
  // SetColumnWidths later sets the count to four per panel.
  auto makeGrid = [this](const char* name) {
    auto* grid = new QTableWidget(kWorkloadRows, 4, this);
    grid->setObjectName(name);
    // Row 0 is the fixed top row: its texts stand in the column header, where the lines
    // between the columns are dragged to size them.
    QHeaderView* header = grid->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setSectionsClickable(false);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    // The narrow separator between panels (4 pixels) and the hidden last column (0) need
    // sections below the header's usual minimum.
    header->setMinimumSectionSize(0);
    grid->setRowHidden(0, true);
    grid->verticalHeader()->hide();
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    // A text wider than its cell is cut at the cell's edge, not shortened with an ellipsis:
    // nor broken at its "-" into lines the cell has no room for (the line cut off would end
    // in one).
    grid->setTextElideMode(Qt::ElideNone);
    grid->setWordWrap(false);
    header->setTextElideMode(Qt::ElideNone);
    grid->setItemDelegate(new TDateCellDelegate(grid));
    // Keys arrive at the table and mouse events at its viewport, so eventFilter has to be
    // installed on both.
    grid->installEventFilter(this);
    grid->viewport()->installEventFilter(this);
    return grid;
  };
  grid1_ = makeGrid("StringGrid1");
  grid2_ = makeGrid("StringGrid2");
  // The daily table's first panel stays in place: a selection in the cut-off last panel
  // does not scroll the table sideways.
  connect(grid1_->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
    if (value != 0) grid1_->horizontalScrollBar()->setValue(0);
  });
  auto* graphTab = new QWidget(this);
  graphTab->setObjectName("GraphTab");
  graphTab->setLayout(new QVBoxLayout);
  graphTab->layout()->setContentsMargins(0, 0, 0, 0);
  grid1_->setProperty("tabName", "DailyTab");
  grid2_->setProperty("tabName", "MonthlyTab");
  // The order of these three calls fixes the page numbers that kDailyPage, kMonthlyPage and
  // kGraphPage stand for.
  pages_->addTab(grid1_, "&Daily");
  pages_->addTab(grid2_, "&Monthly");
  pages_->addTab(graphTab, "&Graph");
  // Connected after the tabs are added: the first addTab already changes the current page, and
  // PageChanged would otherwise run during the building of the window.
  connect(pages_, &QTabWidget::currentChanged, this, [this](int page) { PageChanged(page); });
  connect(grid2_, &QTableWidget::cellDoubleClicked, this, [this] { ShowMonthInDaily(); });
  connect(grid1_, &QTableWidget::cellDoubleClicked, this, [this] { ViewDay(); });
  // The signal gives row and column, while SelectDayCell and MonthlyMove take column and row.
  connect(grid1_, &QTableWidget::cellPressed, this, [this](int row, int column) { SelectDayCell(column, row); });
  connect(grid2_, &QTableWidget::cellPressed, this, [this](int row, int column) { MonthlyMove(column, row); });
  // Only a panel's value column can be selected in the monthly table: the mouse is kept
  // off the other columns (eventFilter), Home and End do nothing there, Tab goes on to the
  // next control, and any other move to another column is taken back.
  grid2_->setTabKeyNavigation(false);
  // The setCurrentCell calls inside emit currentChanged again. That nested call ends at the first
  // test, because the new cell lies in a value column.
  connect(grid2_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& now, const QModelIndex& before) {
            if (!now.isValid() || now.column() % 4 == 2) return;
            if (before.isValid() && before.column() % 4 == 2) {
              grid2_->setCurrentCell(before.row(), before.column());
              return;
            }
            // Without a value cell to return to, the value column of the same panel is taken:
            // column 5 gives 5 / 4 * 4 + 2 = 6. The limit columnCount - 2 is the last value
            // column, and row 0 is avoided because it is hidden.
            const int column = std::min(now.column() / 4 * 4 + 2, grid2_->columnCount() - 2);
            grid2_->setCurrentCell(std::max(now.row(), 1), std::max(column, 2));
          });
  // Correcting the current cell can leave another cell selected, or none. The selection is then
  // reduced to the current cell; the signal this emits finds nothing left to correct.
  connect(grid2_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    const QModelIndex current = grid2_->currentIndex();
    if (!current.isValid() || current.column() % 4 != 2) return;
    const QModelIndexList selected = grid2_->selectionModel()->selectedIndexes();
    if (std::any_of(selected.begin(), selected.end(), [](const QModelIndex& i) { return i.column() % 4 != 2; }) ||
        selected.isEmpty())
      grid2_->selectionModel()->select(current, QItemSelectionModel::ClearAndSelect);
  });
}

int TWorkload::ActivePage() const { return pages_->currentIndex(); }

// ---- Layout ------------------------------------------------------------------------------------

void TWorkload::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  ApplyComboColours();
  // The panels are laid out once the resize has finished.
  if (layoutPosted_) return;
  // While a layout is waiting, further resize events add no other, so a run of them costs one
  // Layout. The timer has this window as its context and does not fire once the window is gone.
  layoutPosted_ = true;
  QTimer::singleShot(0, this, [this] {
    layoutPosted_ = false;
    Layout();
  });
}

void TWorkload::Layout() {
  // Both tables are sized from the viewport of one of them: the daily one on the daily page, the
  // monthly one on the other two pages.
  QTableWidget* active = ActivePage() == kDailyPage ? grid1_ : grid2_;
  const int w = active->viewport()->width();
  const int h = active->viewport()->height();
  const int fontRow = QFontMetrics(font()).height() + 3;
  // The row height divides the table's height by 34 but never falls below the font's height plus 3
  // pixels. A height of 680 gives 680 / 34 - 1 = 19 unless the font needs more.
  grid1_->verticalHeader()->setDefaultSectionSize(std::max(grid1_->height() / 34 - 1, fontRow));
  grid2_->verticalHeader()->setDefaultSectionSize(std::max(grid2_->height() / 26 - 1, fontRow));

  const auto& dw = Settings().workloadColumns;
  const int dailyWidth = dw[0] + dw[1] + dw[2] + 4;
  // One panel more than fits is added, so that a cut-off panel fills the space at the right. A
  // width of 700 with panels of 200 gives 700 / 200 + 1 = 4. The max guards the division against
  // widths that add up to 0 or less.
  const int dailyPanels = std::clamp(w / std::max(dailyWidth, 1) + 1, 1, 64);
  // Only added panels need new data, so a narrower window causes no refill. The column count has
  // to be tested before SetSize gives the grid its columns.
  const bool dailyGrew = dailyPanels > cal_.DailyPanels || daily_.Columns() == 0;
  cal_.DailyPanels = dailyPanels;
  daily_.SetSize(dailyPanels * 4, kWorkloadRows);
  SetColumnWidths(grid1_, dailyPanels, dw);
  if (dailyGrew) {
    // If another page is in front, the cleared month stays and makes PageChanged refill the table
    // when the daily page is opened.
    cal_.ShownMonth = 0;
    if (ActivePage() == kDailyPage) RefreshDaily();
  }

  const auto& mw = Settings().monthlyColumns;
  const int monthlyWidth = mw[0] + mw[1] + mw[2] + 4;
  // Here only whole panels count: 700 / 200 gives 3. At least one is kept however narrow the
  // window is.
  const int monthlyPanels = std::max(w / std::max(monthlyWidth, 1), 1);
  int bands = cal_.MonthlyBands;
  // A second band of years is used once 30 rows take less than the viewport's height: rows of 20
  // pixels need more than 600. The count starts from the present one, so making the window lower
  // again does not bring it back to one.
  if (30 * grid2_->verticalHeader()->defaultSectionSize() < h) bands = 2;
  const bool monthlyGrew = monthlyPanels > cal_.MonthlyPanels || bands > cal_.MonthlyBands || monthly_.Columns() == 0;
  cal_.MonthlyPanels = monthlyPanels;
  cal_.MonthlyBands = bands;
  monthly_.SetSize(monthlyPanels * 4, kWorkloadRows);
  SetColumnWidths(grid2_, monthlyPanels, mw);
  if (monthlyGrew) {
    cal_.ShownFirstYear = 0;
    if (ActivePage() == kMonthlyPage) RefreshMonthly();
  }
}

// Two panels give eight columns: 0 to 2 and 4 to 6 take the three widths, column 3 is the 4-pixel
// separator and column 7, the last, gets width 0. closeEvent reads the widths back with the same
// step of four.
void TWorkload::SetColumnWidths(QTableWidget* table, int panels, const std::array<int, 3>& widths) {
  table->setColumnCount(panels * 4);
  for (int c = 0; c < panels * 4; ++c)
    table->setColumnWidth(c, c == panels * 4 - 1 ? 0 : c % 4 == 3 ? 4 : widths[static_cast<std::size_t>(c % 4)]);
}

// ---- Filling -------------------------------------------------------------------------------------

void TWorkload::ShowGrid(const TWorkloadGrid& grid, QTableWidget* table) {
  const QColor window = palette().color(QPalette::Base);
  const QColor caption = palette().color(QPalette::Highlight);
  // Painting is held back while the cells change, so the table is redrawn once at the end and not
  // cell by cell. Every path must reach the call that turns it on again.
  table->setUpdatesEnabled(false);
  // The grid and the table can differ in size, so the loops stop at the smaller of the two in both
  // directions.
  for (int c = 0; c < grid.Columns() && c < table->columnCount(); ++c) {
    for (int r = 0; r < grid.Rows() && r < table->rowCount(); ++r) {
      const TWorkloadCell& cell = grid.Cell(c, r);
      QTableWidgetItem* item = table->item(r, c);
      // An existing item is used again; the table owns the items given to it.
      if (!item) {
        item = new QTableWidgetItem;
        table->setItem(r, c, item);
      }
      item->setText(ToQString(cell.text));
      // The number behind the cell: a day in the daily table, a month in the monthly one.
      // SelectedDay, PageChanged and ShowMonthInDaily read it from here, and 0 stands for no date.
      item->setData(Qt::UserRole, cell.value);
      QColor background = window;
      if (c % 4 == 3) {
        background = caption;
      } else if (c % 4 == 0 && !cell.text.empty() && cell.text != " " && r > 0) {
        switch (type_) {
          case wtItemsOnly:
          case wtNewItems: background = Rgb(0x00FFFF); break;
          case wtTopicsOnly: background = Rgb(0x00FF00); break;
          case wtRetention:
          case wtRepetitions: {
            // The colour of a date cell is kept in the separator column of the same panel and row:
            // the cell in column 4 looks in column 7. Without a colour there the cell is white.
            const auto& colour = grid.Cell(c + 3, r).colour;
            background = colour ? Rgb(*colour) : QColor(Qt::white);
            break;
          }
          default: background = Qt::white; break;
        }
      }
      item->setBackground(background);
      item->setForeground(QColor(Qt::black));
      // The header row and the separators can't be selected; all other cells can.
      if (r == 0 || c % 4 == 3) item->setFlags(Qt::ItemIsEnabled);
      else item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    }
    // The top row shows in the column header.
    QTableWidgetItem* header = table->horizontalHeaderItem(c);
    if (!header) {
      header = new QTableWidgetItem;
      table->setHorizontalHeaderItem(c, header);
    }
    // Table row 0 is hidden, so the header carries its text.
    header->setText(ToQString(grid.Text(c, 0)));
  }
  table->setUpdatesEnabled(true);
}

void TWorkload::RefreshDaily() {
  // Returns at once when the month and year on show are the current ones; callers that need new
  // data must clear ShownMonth first.
  if (!cal_.DailyStale()) return;
  try {
    TWorkloadFileScope scope(db_);
    for (int i = 1; i <= cal_.DailyPanels; ++i) {
      // Each panel is one month further on. From November, panel 3 gives 11 + 3 - 1 = 13, which
      // becomes January of the next year. The loop repeats because many panels can span several
      // years.
      int month = cal_.Month + i - 1;
      int year = cal_.Year;
      while (month > 12) {
        month -= 12;
        ++year;
      }
      FillDailyPanel(db_, daily_, i, month, year, type_, Settings().workloadDateFormat);
    }
  } catch (const std::exception& e) {
    // An error ends the filling, but the grid is still shown and marked as shown below, so the
    // next call does not run into the same error until something makes the table stale.
    ReportException("Error displaying the workload window", &e);
  }
  ShowGrid(daily_, grid1_);
  cal_.ShownMonth = cal_.Month;
  cal_.ShownYear = cal_.Year;
  // The focus is taken only in the active window, so a refresh in the background does not move it.
  if (isActiveWindow()) grid1_->setFocus();
}

void TWorkload::RefreshMonthly() {
  // No exception is caught in this method, unlike in RefreshDaily: it passes to the caller, and
  // TypeChanged for one reports it.
  if (!cal_.MonthlyStale()) return;
  {
    TProgressBox box;
    // One panel is one year, and the bands multiply the panels: 2 bands of 3 panels show 6 years.
    const int panels = cal_.MonthlyBands * cal_.MonthlyPanels;
    box.Start("Updating tables", panels);
    TWorkloadFileScope scope(db_);
    for (int a = 1; a <= panels; ++a) {
      box.ShowDone(a - 1);
      // Stopping leaves the remaining panels unfilled by this run; the grid is then shown as it
      // stands.
      if (box.Break()) break;
      // Panel 3 with a first year of 2024 shows 2024 + 3 - 1 = 2026.
      FillMonthlyPanel(db_, monthly_, a, cal_.FirstYear + a - 1, type_, cal_.MonthlyPanels);
    }
    box.Finish();
  }
  ShowGrid(monthly_, grid2_);
  cal_.ShownFirstYear = cal_.FirstYear;
  if (isActiveWindow()) grid2_->setFocus();
}

// Marks both tables stale but refills only the one in front. The other is refilled by PageChanged
// when its page is opened.
void TWorkload::RefreshWorkload() {
  cal_.ShownMonth = 0;
  cal_.ShownYear = 0;
  cal_.ShownFirstYear = 0;
  if (ActivePage() == kDailyPage) RefreshDaily();
  else if (ActivePage() == kMonthlyPage) RefreshMonthly();
}

// ---- Showing, pages, types -----------------------------------------------------------------------

void TWorkload::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Size, position and display mode are restored at the first showing only; hiding the window and
  // showing it again keeps what the user has set.
  if (shown_) return;
  shown_ = true;
  try {
    const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                          : QRect(0, 0, 1024, 768);
    const TProgramSettings& settings = Settings();
    const auto& dw = settings.workloadColumns;
    // A stored size of 0 or less counts as not set; the default width then has room for the
    // columns of three panels.
    int width = settings.workloadWidth > 0 ? settings.workloadWidth : 3 * (dw[0] + dw[1] + dw[2]) + 8;
    int height = settings.workloadHeight > 0 ? settings.workloadHeight
                                             : 34 * (QFontMetrics(font()).height() + 3) + 5 * 22;
    width = std::min(width, screen.width() - 20);
    height = std::min(height, screen.height() - 60);
    const int caption = 22;
    // Only positions above 0 are used as stored; 0 or a negative one falls back to 22. The values
    // come from geometry() in closeEvent, which like setGeometry leaves out the window frame, so
    // the window does not creep from run to run.
    setGeometry(settings.workloadLeft > 0 ? settings.workloadLeft : caption,
                settings.workloadTop > 0 ? settings.workloadTop : caption, width, height);
    pages_->setCurrentIndex(kDailyPage);
    Layout();
    std::string mode = std::string(kWorkloadTypeNames[0]);
    // The display mode belongs to the collection and is read from its own settings. Without them,
    // or without an entry, the first type name is used.
    if (TIniFile* ini = db_.CollectionIni()) mode = ini->ReadString("Workload", "Mode", mode);
    typeCombo_->setCurrentText(ToQString(mode));
    TypeChanged();
    // Comes after TypeChanged, so the cell is chosen in a table already filled. Days start at 1,
    // hence the lower limit.
    ChooseFocusDay(std::max<std::int32_t>(db_.Today(), 1));
  } catch (const std::exception& ex) {
    ReportException("Error displaying the workload window", &ex);
  }
}

void TWorkload::ShowPage(int page) {
  // Choosing the page already in front emits no page change, so PageChanged would not run. For
  // that case only the graph's scroll bar is given the focus.
  if (pages_->currentIndex() != page) {
    pages_->setCurrentIndex(page);  // PageChanged runs through the page change
    return;
  }
  if (page == kGraphPage && graph_) graph_->ScrollBar()->setFocus();
}

void TWorkload::PageChanged(int page) {
  if (page == kGraphPage) {
    // The graph is built when its page is first opened and then kept until closeEvent deletes it.
    if (!graph_) {
      QWidget* tab = pages_->widget(kGraphPage);
      graph_ = new TWorkloadForm(db_, tab);
      tab->layout()->addWidget(graph_);
      graph_->show();
    }
    graph_->ScrollBar()->setFocus();
    return;
  }
  if (page == kDailyPage) {
    const QTableWidgetItem* item = grid2_->currentItem();
    // Without a selected month the number is 0, and the daily table opens at January of the first
    // year shown.
    const int monthNumber = item ? item->data(Qt::UserRole).toInt() : 0;
    int month = 1, year = cal_.FirstYear;
    if (monthNumber >= 1) db_.MonthToDate(static_cast<std::uint16_t>(monthNumber), month, year);
    cal_.Year = year;
    cal_.Month = month;
    cal_.NormalizeMonth();
    RefreshDaily();
    return;
  }
  // In the other direction the year of the selected day becomes the first year of the monthly
  // table. With no day selected the first year stays as it was.
  const std::int32_t day = SelectedDay();
  if (day >= 1) {
    int year = 0, month = 0, dayOfMonth = 0;
    db_.DecodeDay(day, year, month, dayOfMonth);
    cal_.FirstYear = std::clamp(year, kFirstCalendarYear, kLastCalendarYear);
  }
  RefreshMonthly();
}

void TWorkload::TypeChanged() {
  try {
    // A name that is not in the list leaves type_ as it was, yet both tables are still marked
    // stale and refilled.
    if (auto type = WorkloadTypeOfName(FromQString(typeCombo_->currentText()))) type_ = *type;
    cal_.ShownMonth = cal_.ShownYear = cal_.ShownFirstYear = 0;
    if (ActivePage() == kDailyPage) RefreshDaily();
    else RefreshMonthly();
    ApplyComboColours();
  } catch (const std::exception& e) {
    ReportException("Error changing workload display mode", &e);
  }
}

void TWorkload::SetDisplayType(const std::string& name) {
  // Setting the text in code does not emit activated, so TypeChanged has to be called here.
  typeCombo_->setCurrentText(ToQString(name));
  TypeChanged();
}

void TWorkload::ChangeTypeClick() {
  const auto type = WorkloadTypeOfName(FromQString(typeCombo_->currentText()));
  // The last type wraps round to the first, and an unknown text also starts at 0. This relies on
  // the type values being the indexes of kWorkloadTypeNames, as closeEvent does too.
  const std::size_t next = type ? (*type + 1u) % kWorkloadTypeNames.size() : 0;
  SetDisplayType(std::string(kWorkloadTypeNames[next]));
}

void TWorkload::SetDateFormat(const std::string& name) {
  formatCombo_->setCurrentText(ToQString(name));
  // The date format concerns the daily table alone, so that page is brought to the front first. An
  // unknown name changes no pattern; the table is merely refilled.
  ShowPage(kDailyPage);
  for (const auto& format : kWorkloadDateFormats)
    if (format.name == name) Settings().workloadDateFormat = std::string(format.pattern);
  cal_.ShownMonth = 0;
  cal_.ShownYear = 0;
  RefreshDaily();
  ApplyComboColours();
}

void TWorkload::ApplyComboColours() {
  // resizeEvent also calls this, so it has to do nothing as long as there is no combo.
  if (!typeCombo_) return;
  QPalette p = typeCombo_->palette();
  p.setColor(QPalette::Base, Rgb(WorkloadTypeColour(type_)));
  p.setColor(QPalette::Text, type_ == wtRepetitions ? QColor(Qt::white) : QColor(Qt::black));
  typeCombo_->setPalette(p);
  // Setting a combo's text or passing the focus can leave its text highlighted, which would hide
  // the type's colour.
  for (QComboBox* combo : {typeCombo_, formatCombo_})
    if (combo->lineEdit()) combo->lineEdit()->deselect();
}

// ---- Moving -----------------------------------------------------------------------------------------

void TWorkload::AheadClick() {
  // The four moves share one pattern: cal_ changes its position, and the refresh then finds that
  // it differs from what is shown. On the graph page the monthly position is the one moved.
  const bool daily = ActivePage() == kDailyPage;
  cal_.Ahead(daily);
  daily ? RefreshDaily() : RefreshMonthly();
}

void TWorkload::Ahead4Click() {
  const bool daily = ActivePage() == kDailyPage;
  cal_.Ahead4(daily);
  daily ? RefreshDaily() : RefreshMonthly();
}

void TWorkload::BackClick() {
  const bool daily = ActivePage() == kDailyPage;
  cal_.Back(daily);
  daily ? RefreshDaily() : RefreshMonthly();
}

void TWorkload::Back4Click() {
  const bool daily = ActivePage() == kDailyPage;
  cal_.Back4(daily);
  daily ? RefreshDaily() : RefreshMonthly();
}

// The types up to wtTopicsOnly show scheduled elements and begin at the last day of repetitions;
// the later ones look back and begin at day 1. GoToEnd divides them the same way, between the last
// day with workload and today. Both depend on the order of the type values.
void TWorkload::GoToStart() { GoToDay(type_ <= wtTopicsOnly ? db_.Header().LastDayOfRepetitions : 1); }

void TWorkload::GoToEnd() { GoToDay(type_ <= wtTopicsOnly ? db_.GetLastWorkloadDay() : db_.Today()); }

void TWorkload::GoToDay(std::int32_t target) {
  int year = 0, month = 0, day = 0;
  db_.DecodeDay(target, year, month, day);
  year = std::clamp(year, kFirstCalendarYear, kLastCalendarYear);
  if (ActivePage() == kDailyPage) {
    cal_.Year = year;
    cal_.Month = month;
    // The table must show the target's month before ChooseFocusDay looks for its cell, since the
    // cell is counted from the first shown month.
    RefreshDaily();
    ChooseFocusDay(target);
    return;
  }
  cal_.FirstYear = year;
  RefreshMonthly();
  // The target year is now the first panel, whose value column is 2, and the months stand in rows
  // 1 to 12, so the month is the row number.
  grid2_->setCurrentCell(month, 2);
}

void TWorkload::ChooseFocusDay(std::int32_t day) {
  if (ActivePage() != kDailyPage) return;
  try {
    int column = 0, row = 0;
    // FocusCell gets the day number of the first day on show and the number of panels. When it
    // returns false the selection is left alone.
    if (TWorkloadCalendar::FocusCell(day, db_.EncodeDay(cal_.Year, cal_.Month, 1), cal_.DailyPanels, column, row))
      SelectDayCell(column, row);
  } catch (const std::exception& e) {
    ReportException("Error chosing the focus day", &e);
  }
}

void TWorkload::SelectDayCell(int column, int row) {
  // The arrow keys can pass a place outside the table: Left in the first panel gives column 2 - 4
  // = -2. The calendar therefore sees the cell first, and RefreshDaily runs before the cell is
  // made current, so that the selection lands in the month then shown.
  cal_.SelectDayCell(column, row, kWorkloadRows);
  RefreshDaily();
  grid1_->setCurrentCell(row, column);
}

std::int32_t TWorkload::SelectedDay() const {
  const QTableWidgetItem* item = grid1_->currentItem();
  // Gives 0 both when no cell is current and when the cell has no day; ViewDay and
  // DeleteRetentionClick treat 0 as outside the learning process.
  return item ? item->data(Qt::UserRole).toInt() : 0;
}

void TWorkload::MonthlyMove(int column, int row) {
  const int current = grid2_->currentColumn();
  // A press outside a value column keeps the present column and changes only the row. With no
  // current cell the first value column is used.
  if (column % 4 != 2) column = current >= 0 ? current : 2;
  row = std::clamp(row, 1, grid2_->rowCount() - 1);
  grid2_->setCurrentCell(row, column);
}

// Tells eventFilter whether to swallow a mouse event of the monthly table. True keeps the press,
// double click or drag from the table, so its selection can't leave the value columns.
bool TWorkload::MonthlyMouseOffValues(QEvent* e) {
  const auto type = e->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::MouseMove)
    return false;
  auto* mouse = static_cast<QMouseEvent*>(e);
  // Moving the mouse with no button down selects nothing and is let through.
  if (type == QEvent::MouseMove && mouse->buttons() == Qt::NoButton) return false;
  const int column = grid2_->columnAt(mouse->position().toPoint().x());
  // columnAt gives -1 to the right of the last column; such a place is swallowed like a date
  // column.
  if (column >= 0 && column % 4 == 2) return false;
  // A double click anywhere in the table shows the selected month in the daily table.
  if (type == QEvent::MouseButtonDblClick && mouse->button() == Qt::LeftButton) ShowMonthInDaily();
  // A swallowed double click never reaches the table, so cellDoubleClicked is not emitted and the
  // month is not opened twice.
  return true;
}

void TWorkload::ShowMonthInDaily() {
  const QTableWidgetItem* item = grid2_->currentItem();
  const int monthNumber = item ? item->data(Qt::UserRole).toInt() : 0;
  if (monthNumber >= 1) {
    db_.MonthToDate(static_cast<std::uint16_t>(monthNumber), cal_.Month, cal_.Year);
    cal_.NormalizeMonth();
  }
  // When the page changes, PageChanged already refills the table and the RefreshDaily below finds
  // nothing stale. That last call matters when the daily page was in front all along.
  cal_.ShownMonth = 0;
  ShowPage(kDailyPage);
  RefreshDaily();
}

void TWorkload::EyeButtonClick() {
  // What a double click does on the page in front: the month of the monthly table opens in
  // the daily table; otherwise the selected day is browsed.
  if (ActivePage() == kMonthlyPage) ShowMonthInDaily();
  else ViewDay();
}

bool TWorkload::LocalMenuKey(QKeyEvent* key) {
  // Only these three modifiers count, and they must match exactly: Alt+D is taken, Alt+Shift+D is
  // not. The result tells whether the key was used, so keyPressEvent and eventFilter can pass the
  // others on.
  const auto modifiers = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
  if (modifiers == Qt::AltModifier) {
    switch (key->key()) {
      case Qt::Key_D: ShowPage(kDailyPage); return true;
      case Qt::Key_M: ShowPage(kMonthlyPage); return true;
      case Qt::Key_G: ShowPage(kGraphPage); return true;
      default: return false;
    }
  }
  if (modifiers == Qt::ControlModifier && key->key() == Qt::Key_Tab) {
    ShowPage((ActivePage() + 1) % 3);
    return true;
  }
  if (modifiers == Qt::NoModifier && key->key() == Qt::Key_Escape) {
    close();
    return true;
  }
  return false;
}

void TWorkload::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() != QEvent::ActivationChange) return;
  if (!isActiveWindow()) {
    // The two hooks are optional and work as a pair: hideToolbars runs when this window becomes
    // active, showToolbars when it stops being so.
    if (showToolbars) showToolbars();
    return;
  }
  if (hideToolbars) hideToolbars();
  // A combo's open list keeps the keyboard.
  if (QApplication::activePopupWidget() == nullptr) FocusTable();
}

void TWorkload::FocusTable() {
  for (QTableWidget* table : {grid1_, grid2_})
    if (table->isVisible() && table->isEnabled()) {
      table->setFocus();
      return;
    }
}

void TWorkload::keyPressEvent(QKeyEvent* e) {
  if (!LocalMenuKey(e)) QWidget::keyPressEvent(e);
}

bool TWorkload::eventFilter(QObject* watched, QEvent* e) {
  // The mouse test comes first because the next line sends every event that is not a key press to
  // the base class.
  if (watched == grid2_->viewport() && MonthlyMouseOffValues(e)) return true;
  if (e->type() != QEvent::KeyPress || (watched != grid1_ && watched != grid2_)) return QWidget::eventFilter(watched, e);
  auto* key = static_cast<QKeyEvent*>(e);
  // The window's own keys go before the table's handling, which would otherwise use some of them
  // itself.
  if (LocalMenuKey(key)) return true;
  // Other combinations with Ctrl or Alt are left to the table.
  if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
  const bool daily = watched == grid1_;
  QTableWidget* grid = daily ? grid1_ : grid2_;
  // With no current cell Qt gives -1 for both, which becomes the first value cell: column 2, row
  // 1.
  const int c = std::max(grid->currentColumn(), 2);
  const int r = std::max(grid->currentRow(), 1);
  switch (key->key()) {
    case Qt::Key_PageUp: Back4Click(); return true;
    case Qt::Key_PageDown: Ahead4Click(); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (daily) ViewDay();
      else ShowMonthInDaily();
      return true;
    default: break;
  }
  if (daily) {
    switch (key->key()) {
      case Qt::Key_Home: GoToStart(); return true;
      case Qt::Key_End: GoToEnd(); return true;
      // Left and right move by a whole panel, four columns, and so by a month. Moves past an edge
      // are passed on as they are, for the calendar to deal with.
      case Qt::Key_Left: SelectDayCell(c - 4, r); return true;
      case Qt::Key_Right: SelectDayCell(c + 4, r); return true;
      case Qt::Key_Up: SelectDayCell(c, r - 1); return true;
      case Qt::Key_Down: SelectDayCell(c, r + 1); return true;
      default: return false;
    }
  }
  switch (key->key()) {
    case Qt::Key_Right:
      // In a table of 12 columns the value columns are 2, 6 and 10. From 6 the test 6 <= 7 holds
      // and the selection goes to 10; from 10 it fails, and the table moves on a year while the
      // selection keeps its cell.
      if (c <= grid2_->columnCount() - 5) {
        grid2_->setCurrentCell(r, c + 4);
      } else if (cal_.FirstYear < kLastCalendarYear) {
        ++cal_.FirstYear;
        RefreshMonthly();
      }
      return true;
    case Qt::Key_Left:
      // The mirror of the case above: from column 2 there is no panel to the left, so the first
      // year goes back by one, down to the calendar's limit.
      if (c >= 4) {
        grid2_->setCurrentCell(r, c - 4);
      } else if (cal_.FirstYear > kFirstCalendarYear) {
        --cal_.FirstYear;
        RefreshMonthly();
      }
      return true;
    // The monthly table's selection stays in its value column.
    case Qt::Key_Home:
    case Qt::Key_End: return true;
    case Qt::Key_Up: grid2_->setCurrentCell(std::max(r - 1, 1), c); return true;
    case Qt::Key_Down: grid2_->setCurrentCell(std::min(r + 1, grid2_->rowCount() - 1), c); return true;
    default: return false;
  }
}

// ---- Export and closing -------------------------------------------------------------------------

void TWorkload::ExportWorkloadClick() {
  std::string folder;
  GetReportsFolder(db_, folder);
  // Without a chooser the path stays empty and nothing is exported.
  const std::string path = chooseExportFile ? chooseExportFile(folder, "Workload Data.txt") : std::string();
  if (path.empty()) return;
  TProgressBox box;
  // The file is opened only when the export reports success.
  if (ExportWorkloadData(db_, path, &box)) Desktop().OpenDocument(path);
}

void TWorkload::closeEvent(QCloseEvent* e) {
  try {
    // The graph is removed ahead of the window, and the cleared pointer keeps ShowPage and
    // PageChanged from using a deleted widget.
    if (graph_) {
      delete graph_;
      graph_ = nullptr;
    }
    // Kept for the run; the main window writes them to its settings file at exit.
    TProgramSettings& settings = Settings();
    const QRect bounds = geometry();
    settings.workloadLeft = bounds.left();
    settings.workloadTop = bounds.top();
    settings.workloadWidth = bounds.width();
    settings.workloadHeight = bounds.height();
    auto shownWidths = [](QTableWidget* grid) {
      std::vector<std::array<int, 3>> panels;
      // Reads three widths per panel and skips the separator: a table of 12 columns gives the
      // panels starting at 0, 4 and 8.
      for (int c = 0; c + 2 < grid->columnCount(); c += 4)
        panels.push_back({grid->columnWidth(c), grid->columnWidth(c + 1), grid->columnWidth(c + 2)});
      return panels;
    };
    // The user may have dragged the column lines in any panel, so the old widths are passed along
    // with those of all the panels.
    settings.workloadColumns = TakeBackColumnWidths(settings.workloadColumns, shownWidths(grid1_));
    settings.monthlyColumns = TakeBackColumnWidths(settings.monthlyColumns, shownWidths(grid2_));
    // In read mode nothing is written to the collection. The name saved here is the one showEvent
    // reads at the next opening.
    if (AccessMode() != amRead)
      if (TIniFile* ini = db_.CollectionIni())
        ini->WriteString("Workload", "Mode", std::string(kWorkloadTypeNames[type_]));
    // Runs inside the try, so an exception from the hook is reported and the window still goes on
    // to close.
    if (onClosed) onClosed();
  } catch (const std::exception& ex) {
    ReportException("Error closing Workload", &ex);
  }
  QWidget::closeEvent(e);
}

}  // namespace qv

namespace qv {

void TWorkload::ViewDay() {
  const std::int32_t day = SelectedDay();
  const std::string dateText = FormatDateTime("mmm d, yyyy", db_.DayToDate(day));
  // Day 0 stands for a cell without a date, or for no selected cell.
  if (day == 0) {
    MessageBoxes().MsgDialogInformation("Date outside the learning process: " + dateText);
    return;
  }
  std::int32_t items = 0, topics = 0;
  // A day is searched among past repetitions when the type looks back, when it lies before the
  // last day of repetitions, or when nothing is scheduled on it. The tests run in this order, so
  // GetWorkload is asked only if the first two fail.
  const bool past = type_ >= 3 || day < db_.Header().LastDayOfRepetitions || db_.GetWorkload(day, items, topics) <= 0;
  // A day after today can't have repetitions behind it, so a message takes the place of a search.
  if (past && day > db_.Today()) {
    MessageBoxes().MsgDialogInformation("No elements found on " + dateText);
    return;
  }
  if (past) {
    BrowseRepetitionsOfDay(day);
  } else if (browseScheduledDays) {
    // The same day is given as both ends of the range, so just that day is browsed.
    browseScheduledDays(static_cast<std::uint16_t>(day), static_cast<std::uint16_t>(day), type_);
  }
}

void TWorkload::DeleteRetentionClick() {
  // The menu item is disabled in read mode, but the method keeps the rule itself for any other
  // caller.
  if (AccessMode() == amRead) return;
  const std::int32_t day = SelectedDay();
  const std::string dateText = FormatDateTime("mmm d, yyyy", db_.DayToDate(day));
  if (day == 0) {
    MessageBoxes().MsgDialogInformation("Date outside the learning process: " + dateText);
    return;
  }
  if (MessageBoxes().MsgDialogYesNo("Delete the retention data of " + dateText + "?") != idYes) return;
  {
    // Both deletions run under one TStoreOperation. The block ends it before RefreshWorkload reads
    // the data again.
    TStoreOperation operation;
    qv::DeleteRetentionOfDay(db_, false, day);
    qv::DeleteRetentionOfDay(db_, true, day);
  }
  RefreshWorkload();
}

void TWorkload::BrowseRepetitionsOfDay(std::int32_t day) {
  std::string folder;
  if (!GetSubsetsFolder(db_, folder)) return;
  folder += "/workl";
  // With an error code these file calls report failure without throwing. If the folder can't be
  // opened, the loop below simply runs zero times.
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // A search cancelled earlier left its part under ".tmp".
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (entry.path().extension() == ".tmp") std::filesystem::remove(entry.path(), ec);
  // The name is made of the date and the number of the type, so each type keeps its own file for a
  // day, for example "05-Mar-2024-3.sub".
  std::string path =
      folder + "/" + FormatFixedDateTime("dd-mmm-yyyy", db_.DayToDate(day)) + "-" + std::to_string(type_) + ".sub";
  // A file already there for this day and type is opened as it is, without another search.
  if (!std::filesystem::exists(path, ec)) CollectRepetitionsOfDay(db_, day, path, type_);
  // A cancelled search leaves the path ending in ".tmp", and such a partial list is not opened.
  if (std::filesystem::path(path).extension() != ".tmp" && openSubsetBrowser) openSubsetBrowser(path);
}

}  // namespace qv
