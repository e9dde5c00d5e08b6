/*
 * Shows a list of elements as a table window, with commands that sort, search, mark, save and
 * process it. TBrowserGrid holds the list with rows counted from 1, TBrowserModel presents it to
 * Qt with rows counted from 0, and Fill replaces both when another list is shown. Buttons and menu
 * actions run through RunCommand, which holds back the window's deletion until the command has
 * returned. A change of row posts Synchronise, which shows the row's element in the element
 * window; busy_ suppresses this during fills and navigation. Column order and widths live in the
 * program's settings, read by ApplyColumnTable and written by StoreColumnTable.
 */
#include "browsing/forms/browser_window.h"
#include "foundation/forms/window_placement_qt.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QColor>
#include <QCursor>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QFontMetrics>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "browsing/branch_operations.h"
#include "browsing/browser_operations.h"
#include "browsing/element_search.h"
#include "browsing/forms/contents_model.h"
#include "browsing/forms/main_window_images.h"
#include "browsing/random_test.h"
#include "collection/collection_days.h"
#include "collection/collection_options.h"
#include "foundation/forms/fonts_qt.h"
#include "collection/database.h"
#include "collection/subset_processing.h"
#include "collection/learning_parameters.h"
#include "exchange/forms/element_clipboard_qt.h"
#include "foundation/access_mode.h"
#include "foundation/cp1252.h"
#include "foundation/forms/qt_text.h"
#include "foundation/strings.h"
#include "foundation/file_ops.h"
#include "foundation/forms/toolbar_overflow.h"
#include "foundation/message_boxes.h"
#include "foundation/queue.h"
#include "foundation/reporting.h"
#include "foundation/settings.h"
#include "scheduling/advance.h"
#include "foundation/help_topics.h"

namespace qv {

namespace {

QString FromCp1252(const std::string& text) {
  return QString::fromStdU16String(Cp1252ToWide(text));
}

// The default case returns an invalid QColor, which data() recognises with isValid and turns into
// no background of its own.
QColor LookColour(const TCellLook& look) {
  switch (look.colour) {
    case TCellColour::ButtonFace: return QColor(0xF0, 0xF0, 0xF0);
    case TCellColour::Aqua: return QColor(0x00, 0xFF, 0xFF);
    case TCellColour::Yellow: return QColor(0xFF, 0xFF, 0x00);
    case TCellColour::Lime: return QColor(0x00, 0xFF, 0x00);
    case TCellColour::Red: return QColor(0xFF, 0x00, 0x00);
    // The packed value has red in bits 16 to 23, green in bits 8 to 15 and blue in the lowest
    // eight: 0xFF8000 gives red 255, green 128, blue 0.
    case TCellColour::Scale: return QColor((look.rgb >> 16) & 0xFF, (look.rgb >> 8) & 0xFF, look.rgb & 0xFF);
    default: return {};
  }
}

// The menu sorts: caption and key.
struct TSortItem {
  // An ampersand marks the letter that picks the command in the open menu.
  const char* caption;
  std::uint8_t key;
};
// BuildMenu makes one Sort command per entry, in this order, and hands the entry's key to
// SortByKey.
const TSortItem kSortItems[] = {
    {"By element number", 0},        {"By ordinal number", scOrdinal},   {"By repetitions", scRepetitions},
    {"By memory lapses", scLapses},  {"By last repetition", scLastRepetition},
    {"By next repetition", scNextRepetition}, {"By &title", scTitle}, {"By difficulty", scDifficulty},
    {"By priority", scPriority},     {"By forgetting index", scForgettingIndex},
    {"By postpone count", scPostpones}, {"By delay", scDelay},        {"By type", scImage},
    {"By tree", scTreeOrder},        {"By A-Factor", scAFactor},         {"By U-Factor", scUFactor}};

// The rows read as the knowledge tree's nodes: its font, rows 1.3 times its height.
void ApplyTreeFont(TDatabase& db, QTableView* table) {
  const TFont& font = CollectionOptions().contentsFont;
  // With no open collection or no font name the table keeps the font it has, and the row height
  // below is worked out from that one.
  if (db.CollectionOpen() && !font.name.empty()) table->setFont(ToQFont(font));
  const int height = std::max(1, QFontMetrics(table->font()).height());
  // A font 20 pixels high gives rows of 26 pixels.
  table->verticalHeader()->setDefaultSectionSize(static_cast<int>(std::lround(height * 1.3)));
}

// Where a cell's text starts: after the element's image in Title and Type, else one pixel
// in from the cell's left edge.
int TextLeft(const QString& header) { return header == "Title" ? 21 : header == "Type" ? 19 : 1; }

// Draws the cells as the browser's grid does: the background, then the cell's image at
// left + 1, top + 1 (the selection box in Sel, the element's image in Title and Type),
// then the text (none in Sel, whose box says it).
class TBrowserCellDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // The text and image are taken out of the option first, so the style draws the background and
  // selection without them; both are then painted by hand at fixed offsets.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem cell(option);
    initStyleOption(&cell, index);
    const QString text = cell.text;
    const QIcon image = cell.icon;
    cell.text.clear();
    cell.icon = QIcon();
    // With these features cleared the style neither draws a text or icon nor keeps room for them.
    cell.features &= ~(QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration);
    // An option may come without a widget, and then the application's style does the drawing.
    QStyle* style = cell.widget ? cell.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, cell.widget);
    // Columns are told apart by header name, not by number, because the user can change their
    // order.
    const QString header = index.model()->headerData(index.column(), Qt::Horizontal).toString();
    const QRect r = cell.rect;
    painter->save();
    // The clip keeps the 16-pixel image inside a narrower column; save and restore keep the clip
    // from reaching the next cell.
    painter->setClipRect(r);
    if (!image.isNull()) image.paint(painter, QRect(r.left() + 1, r.top() + 1, 16, 16));
    if (header != "Sel" && !text.isEmpty()) {
      const int left = r.left() + TextLeft(header);
      const QRect area(left, r.top(), std::max(0, r.right() - left), r.height());
      painter->setFont(cell.font);
      // A selected row needs the highlight's text colour, since its background is the highlight
      // colour.
      painter->setPen(cell.palette.color(cell.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
      // A text wider than its cell is cut at the cell's edge.
      painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    }
    painter->restore();
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem cell(option);
    initStyleOption(&cell, index);
    const QString header = index.model()->headerData(index.column(), Qt::Horizontal).toString();
    const QFontMetrics metrics(cell.font);
    // The 18 pixels of Sel are the 16-pixel box with one pixel on each side. Elsewhere the width
    // is the text's start, its length and 3 spare pixels: a Type text 40 pixels long asks for 19 +
    // 40 + 3 = 62.
    const int width = header == "Sel" ? 18 : TextLeft(header) + metrics.horizontalAdvance(cell.text) + 3;
    return {width, std::max(18, metrics.height())};
  }
};

// The font of the Type cells: 0.6 of the grid's size (rounded) when that exceeds 8 points.
std::optional<QFont> TypeCellFont(const QFont& font) {
  // Qt reports a point size of -1 for a font that was set in pixels, so the sign tells which unit
  // the font uses.
  const bool points = font.pointSizeF() > 0;
  // A font set in pixels is converted to points first: 16 pixels / 1.33 rounds to 12 points, 0.6
  // of that rounds to 7, and 7 * 1.33 rounds back to 9 pixels.
  const int size = static_cast<int>(std::lround(points ? font.pointSizeF() : font.pixelSize() / 1.33));
  // A size of 8 gives no font, so data() leaves the Type cells with the grid's own; a size of 9 is
  // shrunk to 5.
  if (size <= 8) return std::nullopt;
  const int shrunk = static_cast<int>(std::lround(size * 0.6));
  QFont small(font);
  if (points) small.setPointSize(shrunk);
  else small.setPixelSize(static_cast<int>(std::lround(shrunk * 1.33)));
  return small;
}

}  // namespace

// ---- The model ------------------------------------------------------------------------------

TBrowserModel::TBrowserModel(TBrowserGrid& grid, QObject* parent) : QAbstractTableModel(parent), grid_(grid) {
  // The names are copied, so a column move that rewrites the settings table leaves this model's
  // column numbers as they were. They follow the table again with the next model or with
  // TakeTableHeaders.
  for (const TBrowserColumn& column : Settings().browserColumns) headers_.push_back(column.name);
}

// Renames the columns in place: since data() looks cells up by header name, a column number then
// shows another field without a new model. The smaller of the two sizes bounds the copy.
void TBrowserModel::TakeTableHeaders() {
  const auto& columns = Settings().browserColumns;
  const std::size_t count = std::min(headers_.size(), columns.size());
  for (std::size_t i = 0; i < count; ++i) headers_[i] = columns[i].name;
  if (count == 0) return;
  emit headerDataChanged(Qt::Horizontal, 0, static_cast<int>(count) - 1);
  // An empty grid is left out because there is no last row to make an index from.
  if (grid_.Count() > 0) emit dataChanged(index(0, 0), index(grid_.Count() - 1, static_cast<int>(count) - 1));
}

// A table has no child rows, so a valid parent has to give 0; columnCount follows the same rule.
int TBrowserModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : grid_.Count(); }

int TBrowserModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(headers_.size());
}

// An out-of-range column gives a reference to a static empty string, so the reference stays valid
// after the return.
const std::string& TBrowserModel::Header(int column) const {
  static const std::string none;
  return column >= 0 && column < static_cast<int>(headers_.size()) ? headers_[static_cast<std::size_t>(column)] : none;
}

// Gives the model's column number, which stays the same when the header section is dragged
// elsewhere, or -1 when no column has exactly this name.
int TBrowserModel::ColumnOf(const std::string& header) const {
  for (std::size_t i = 0; i < headers_.size(); ++i)
    if (headers_[i] == header) return static_cast<int>(i);
  return -1;
}

QVariant TBrowserModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  // Qt counts rows from 0 and the grid from 1; calls on grid_ below take this shifted number.
  const int row = index.row() + 1;
  const std::string& header = Header(index.column());
  switch (role) {
    case Qt::DisplayRole: {
      // Titles come from the grid as UTF-8, the other columns as code page 1252, so each needs its
      // own conversion.
      if (header == "Title") return Utf8ToQString(grid_.CellText(row, header));
      return FromCp1252(grid_.CellText(row, header));
    }
    case Qt::DecorationRole: {
      // The selection mark is drawn as its box; the title and the type show the image of
      // the element's type and status.
      if (header == "Sel")
        return MainWindowImage(grid_.CellText(row, header) == "+" ? kImageRowSelected : kImageRowUnselected);
      if (header != "Title" && header != "Type") return {};
      const int image = grid_.ImageIndex(row);
      // A negative image number means no image, and the empty variant keeps the delegate from
      // painting one.
      return image < 0 ? QVariant() : QVariant(TContentsModel::ElementIcon(image));
    }
    case Qt::FontRole:
      // An empty variant lets the view use the table's font, which is also what happens when
      // TypeCellFont found the font too small to shrink.
      return header == "Type" && typeFont_ ? QVariant(*typeFont_) : QVariant();
    case Qt::BackgroundRole: {
      // The look depends on the cell's text as well as its column, so the text is read again for
      // the background.
      const QColor colour = LookColour(TBrowserGrid::CellLook(header, grid_.CellText(row, header)));
      return colour.isValid() ? QVariant(colour) : QVariant();
    }
    case Qt::ToolTipRole: {
      if (header != "Title") return FromCp1252(ColumnHint(header, ""));
      // The hint names the title whole, as the cell shows it.
      const std::int32_t n = grid_.ElementAt(row);
      // A row without an element, that is with a number of 0 or less, gets the column's hint with
      // an empty title.
      return ScreenTextToQString(ColumnHint(header, n <= 0 ? std::string() : grid_.CellText(row, header)));
    }
    default: return {};
  }
}

QVariant TBrowserModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal) return {};
  if (role == Qt::DisplayRole) return QString::fromStdString(Header(section));
  if (role == Qt::ToolTipRole) return FromCp1252(ColumnHint(Header(section), ""));
  return {};
}

// Sends no signal of its own. In Fill the reset made by RefreshBrowser follows and has the view
// ask for the fonts again.
void TBrowserModel::SetGridFont(const QFont& font) { typeFont_ = TypeCellFont(font); }

// The pair is empty because the data sits in the grid and has already changed. A reset also drops
// the view's current index, so a caller that wants to keep the row must read it beforehand, as
// RefreshBrowser does.
void TBrowserModel::Reset() {
  beginResetModel();
  endResetModel();
}

// Takes a grid row counted from 1. Row 0, which CurrentRow gives when there is none, is ignored.
void TBrowserModel::RowChanged(int row) {
  if (row >= 1 && row <= grid_.Count()) emit dataChanged(index(row - 1, 0), index(row - 1, columnCount() - 1));
}

// ---- The window ------------------------------------------------------------------------------

TBrowser::TBrowser(TDatabase& db, TBrowserServices services, QWidget* parent)
    : QWidget(parent, Qt::Window), db_(db), services_(std::move(services)),
      grid_(std::make_unique<TBrowserGrid>(db, bkElements)) {
  setProperty(kHelpContextProperty, 2);
  setObjectName("Browser");
  // Closing the window also schedules its deletion, which is why RunCommand and event() watch over
  // commands that close it.
  setAttribute(Qt::WA_DeleteOnClose);
  // A placeholder that stands until Fill calls UpdateCaption.
  setWindowTitle("Collecting ...");
  // The model built in here keeps a reference to *grid_, so the grid must exist already; the
  // initialiser list makes it.
  BuildControls();
  BuildMenu();
  resize(760, 480);
}

TBrowser::~TBrowser() = default;

// The name becomes the object name, by which a button can be found again later, as the Process
// button does. The command is copied into the connection and runs through RunCommand.
QToolButton* TBrowser::AddButton(const char* name, const QString& caption, const QString& hint,
                                 std::function<void()> run) {
  auto* button = new QToolButton(speedbar_);
  button->setObjectName(name);
  button->setText(caption);
  button->setToolTip(hint);
  connect(button, &QToolButton::clicked, this, [this, run] { RunCommand(run); });
  speedbar_->addWidget(button);
  return button;
}

void TBrowser::BuildControls() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  speedbar_ = new QToolBar(this);
  speedbar_->setObjectName("Speedbar");
  InstallToolBarOverflow(speedbar_);
  layout->addWidget(speedbar_);
  table_ = new QTableView(this);
  table_->setObjectName("StringGrid1");
  model_ = new TBrowserModel(*grid_, this);
  table_->setModel(model_);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setContextMenuPolicy(Qt::CustomContextMenu);
  table_->verticalHeader()->hide();
  // Fixed row heights: the view never asks every row for its size.
  table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // The header's own minimum could otherwise hold the rows taller than ApplyTreeFont asks for with
  // a small font.
  table_->verticalHeader()->setMinimumSectionSize(1);
  ApplyTreeFont(db_, table_);
  // Must follow ApplyTreeFont, since the size of the Type cells is derived from the table's font.
  model_->SetGridFont(table_->font());
  table_->setItemDelegate(new TBrowserCellDelegate(table_));
  table_->horizontalHeader()->setSectionsMovable(true);
  table_->horizontalHeader()->setSectionsClickable(true);
  // The filter sees key presses before the table does, so eventFilter can give Home, End and plain
  // letters a meaning of their own.
  table_->installEventFilter(this);
  layout->addWidget(table_);
  // Column widths: the stored table from level Middle on, the title alone below it. A
  // column keeps the width the table gives it however narrow (the header's own minimum
  // would widen the narrow ones, and the widened width would be stored as the user's).
  table_->horizontalHeader()->setMinimumSectionSize(1);
  StandardColumns();
  // Below level Middle the title follows the grid's inside, also as the window is first
  // laid out.
  table_->viewport()->installEventFilter(this);
  const bool full = Settings().level >= 2;
  // Beginner and Basic: the titles alone, without header, tool bar and grid lines.
  if (!full) {
    table_->horizontalHeader()->hide();
    table_->setShowGrid(false);
    speedbar_->hide();
  }
  // The signal carries the model's column number, not the place on screen, so the header name is
  // found correctly after a move.
  connect(table_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) { SortByColumn(c); });
  // A moved column keeps its new place in the program's column table (from level Middle
  // on): the next browser opens with the columns in that order.
  connect(table_->horizontalHeader(), &QHeaderView::sectionMoved, this, [this] {
    // ApplyColumnTable moves sections itself and raises this same signal. Storing halfway through
    // would overwrite the table it is still reading from.
    if (!applyingColumns_) StoreColumnTable();
  });
  connect(table_, &QTableView::clicked, this, [this](const QModelIndex& index) {
    if (model_->Header(index.column()) == "Sel") {
      // Marking changes one row, so a repaint of that row is enough and the current row survives.
      grid_->Toggle(index.row() + 1);
      model_->RowChanged(index.row() + 1);
      return;
    }
    // A click on the current row moves nothing, yet the row is followed again: its element
    // may have been deleted since (the row then says so).
    if (index.row() + 1 == CurrentRow()) AfterSelectionChange();
  });
  connect(table_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
    // Two quick clicks on a selection box are meant as marks, not as a wish to see the element.
    if (model_->Header(index.column()) == "Sel") return;
    GoToCurrent();
    // The element window stays in front of the browser that the double click activated.
    if (services_.bringElementWindowToFront) services_.bringElementWindowToFront();
  });
  connect(table_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) {
            // The context menu's commands change the collection and have no translation.
            const bool translated = services_.usesTranslatedInterface && services_.usesTranslatedInterface();
            if (AccessMode() == amFull && !translated) menu_->popup(table_->viewport()->mapToGlobal(at));
          });

  AddButton("MenuButton", "Menu", "Open browser context menu (Alt+F10)",
            [this] { menu_->popup(mapToGlobal(speedbar_->geometry().bottomLeft())); });
  AddButton("GoToButton", "View", "Display the current element in the element window", [this] { GoToCurrent(); });
  // The lambda reads the member synch_ when clicked, by which time AddButton has returned and the
  // member is set.
  synch_ = AddButton("Synch", "Synch", "Display the element of the current row in the element window", [this] {
    if (synch_->isChecked()) Synchronise();
  });
  synch_->setCheckable(true);
  // Setting the state from code raises no clicked signal, so Synchronise does not run here.
  synch_->setChecked(true);
  // With no service to ask, the element is 0, for which LocateElement does nothing and shows no
  // message.
  AddButton("GoToElWindElement", "Current", "Find the element of the element window in the browser",
            [this] { LocateElement(services_.displayedElement ? services_.displayedElement() : 0, true); });
  AddButton("StandardSize", "Standard", "Return to standard browser layout", [this] {
    if (services_.standardLayout) services_.standardLayout();
    // Runs after the callback, so the columns take whatever the settings table holds by then.
    StandardColumns();
  });
  AddButton("FindBtn", "Find", "Find a title in the browser (Ctrl+F)", [this] {
    if (services_.openFindDialog) services_.openFindDialog(skBrowserFind);
  });
  AddButton("RandomBtn", "Randomize", "Randomize browser", [this] { Randomize(); });
  AddButton("ChildSelected", "Selected", "Open a browser of the selected elements",
            [this] { OpenChild(bkSubset, 0, true); });
  AddButton("MemorizedButton", "Memorized", "Open a browser of the memorized elements",
            [this] { OpenChild(bkMemorized); });
  AddButton("TopicsBtn", "Topics", "Open a browser of the topics", [this] { OpenChild(bkTopics); });
  AddButton("ToolButton1", "Items", "Open a browser of the items", [this] { OpenChild(bkItems); });
  AddButton("Sources", "Sources", "Open a browser of the sources of the elements", [this] { OpenChild(8, 0, true); });
  AddButton("SaveSubsetButton", "Save", "Save the browser as a subset file", [this] { SaveAll(); });
  AddButton("LearnBtn", "Review", "Review all the material in the browser in the presently displayed sequence",
            [this] { LearnList(4); });
  AddButton("ReviewTopics", "Topics review", "Review all topics in the browser", [this] { LearnList(5); });
  AddButton("SaveRepsButton", "Schedule", "Schedule the elements of the browser for today",
            [this] { SaveRepetitions(); });
  AddButton("PostponeBtn", "Postpone", "Delay repetitions", [this] { Postpone(); });
  AddButton("AdvanceTopicsBtn", "Advance topics", "Advance topic review", [this] { Advance(kAdvanceTopics); });
  AddButton("AdvanceItemsBtn", "Advance items", "Advance item review", [this] { Advance(kAdvanceItems); });
  // Three branch operations straight on the list: the browser becomes the side they act on.
  auto listOperation = [this](std::uint8_t code) {
    // The inner lambda copies the code, so each of the three buttons keeps its own operation after
    // the outer call has returned.
    return [this, code] {
      SetProcessSource(psBrowser);
      RunMenuOperation(db_, code);
    };
  };
  AddButton("SpreadPriorityBtn", "Spread priority", "Spread the priorities of the browser's elements within a range",
            listOperation(eoSpreadPriority));
  AddButton("ApplyTemplateBtn", "Apply template", "Apply a template to the browser's elements",
            listOperation(eoApplyTemplate));
  AddButton("InsertPicture", "Insert picture", "Insert a picture into the browser's elements",
            listOperation(eoInsertPicture));
  AddButton("ProcessElementsButton", "Process", "Process the elements of the browser", [this] {
    // The button is looked up by name because the pointer AddButton returns is not at hand inside
    // its own command. The point passed on is the button's lower left corner.
    auto* button = findChild<QToolButton*>("ProcessElementsButton");
    if (services_.popupProcessMenu && button)
      services_.popupProcessMenu(button->mapToGlobal(QPoint(0, button->height())));
  });

  // The connection belongs to the present selection model. setModel installs another one, so Fill
  // has to connect again.
  connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this] { AfterSelectionChange(); });
}

void TBrowser::BuildMenu() {
  menu_ = new QMenu(this);
  menu_->setObjectName("PopupMenu1");
  auto add = [this](QMenu* menu, const QString& caption, const QString& key, std::function<void()> run) {
    QAction* action = menu->addAction(caption);
    // An action with a key is added to the window as well as to the menu. With the shortcut
    // context used here a key works while the focus is in a widget that holds the action, or in
    // one of its children; a closed menu never has the focus.
    if (!key.isEmpty()) {
      action->setShortcut(QKeySequence(key));
      action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
      addAction(action);
    }
    connect(action, &QAction::triggered, this, [this, run] { RunCommand(run); });
    return action;
  };
  add(menu_, "&View", "Ctrl+Return", [this] { GoToCurrent(); });
  add(menu_, "&Learn", "Ctrl+Alt+L", [this] { LearnList(3); });

  QMenu* select = menu_->addMenu("Select");
  add(select, "Select element", "Ins", [this] {
    const int row = CurrentRow();
    grid_->Toggle(row);
    model_->RowChanged(row);
    // Moving on lets repeated presses mark a run of rows: Ins on row 3 of 10 leads to row 4, and
    // on row 10 the position stays.
    if (row < GetCount()) SetCurrentRow(row + 1);
  });
  add(select, "Select all elements", "", [this] {
    // Marks may change in many rows at once, so the whole model is reset instead of a single row.
    grid_->SelectAll();
    model_->Reset();
  });
  add(select, "Clear selection", "", [this] {
    grid_->ClearSelection();
    model_->Reset();
  });
  add(select, "Invert selection", "", [this] {
    grid_->InvertSelection();
    model_->Reset();
  });
  // The first flag chooses browser rows (true) or element numbers (false), the second marks or
  // unmarks the range.
  add(select, "Select browser range", "", [this] { SelectRange(true, true); });
  add(select, "Unselect browser range", "", [this] { SelectRange(true, false); });
  add(select, "Select element range", "", [this] { SelectRange(false, true); });
  add(select, "Unselect element range", "", [this] { SelectRange(false, false); });
  add(select, "Unselect-Subtract", "", [this] { UnselectBySubset(false); });
  add(select, "Unselect-Intersect", "", [this] { UnselectBySubset(true); });
  add(select, "&Save selection", "", [this] { SaveSelection(); });

  QMenu* child = menu_->addMenu("&Child");
  child->setObjectName("ChildMenu");
  // Decided once, when the menu is built: with read access the whole submenu stays out of sight.
  child->menuAction()->setVisible(AccessMode() != amRead);
  add(child, "&Selected", "", [this] { OpenChild(bkSubset, 0, true); });
  add(child, "Unslected", "", [this] {
    // The child is built from the marked rows, so turning the marks round first makes it the list
    // of the unmarked ones.
    grid_->InvertSelection();
    OpenChild(bkSubset, 0, true);
  });
  add(child, "&Sources", "", [this] { OpenChild(8, 0, true); });
  add(child, "&Articles", "", [this] { OpenChild(7); });
  add(child, "&Descendants", "", [this] { OpenChild(9); });
  add(child, "&Outstanding", "", [this] { OpenChild(bkOutstanding); });
  add(child, "&Memorized", "", [this] { OpenChild(bkMemorized); });
  add(child, "&Pending", "", [this] { OpenChild(bkPending); });
  add(child, "Dismissed", "", [this] { OpenChild(bkDismissed); });
  add(child, "&Items", "", [this] { OpenChild(bkItems); });
  add(child, "&Topics", "", [this] { OpenChild(bkTopics); });
  add(child, "Tas&ks", "", [this] { OpenChild(bkTasks); });
  add(child, "&Filter", "", [this] {
    // A dialog that returns false leaves this browser as it is and opens no child.
    if (services_.openFilterDialog && services_.openFilterDialog(0)) OpenChild(bkFiltered);
  });
  // The service is tested while the menu is being built, so without it the command does not appear
  // at all.
  if (services_.pickBranch) add(child, "&Branch", "", [this] { BranchChild(); });

  QMenu* subset = menu_->addMenu("&Subset");
  add(subset, "Save all", "", [this] { SaveAll(); });
  // The numbers 0 to 3 go through SubsetOperation to the grid; 3 is the one that first asks for a
  // ratio.
  add(subset, "&Add subset file", "", [this] { SubsetOperation(0); });
  add(subset, "Sub&tract subset file", "", [this] { SubsetOperation(1); });
  add(subset, "&Intersect subset file", "", [this] { SubsetOperation(2); });
  add(subset, "Intersperse subset", "", [this] { SubsetOperation(3); });
  add(subset, "&Delete", "", [this] { DeleteSubsetFile(); });

  QMenu* search = menu_->addMenu("Search");
  add(search, "&Find", "Ctrl+F", [this] {
    if (services_.openFindDialog) services_.openFindDialog(skBrowserFind);
  });
  add(search, "Find &next ", "F3", [this] { Find(); });
  add(search, "Find all", "", [this] {
    if (services_.openFindDialog) services_.openFindDialog(skBrowserFindAll);
  });
  add(search, "Find current", "",
      [this] { LocateElement(services_.displayedElement ? services_.displayedElement() : 0, true); });

  QMenu* sort = menu_->addMenu("S&ort");
  for (const TSortItem& item : kSortItems) add(sort, item.caption, "", [this, key = item.key] { SortByKey(key); });
  add(sort, "For &Review", "Ctrl+S", [this] { SortForReview(); });
  add(menu_, "Randomize", "Ctrl+Shift+F11", [this] { Randomize(); });
  add(menu_, "&Random review", "F11", [this] { RandomReview(); });
  add(menu_, "Random test", "Ctrl+F11", [this] { RandomTest(false); });
  QAction* randomLearning = add(menu_, "Random learning", "", [this] { RandomTest(true); });
  // Elements that are not pending cannot be memorized by a random learning.
  connect(menu_, &QMenu::aboutToShow, this, [this, randomLearning] {
    // Worked out each time the menu opens, because Fill can give the same window a list of another
    // kind.
    const std::uint8_t k = Kind();
    randomLearning->setEnabled(k != bkDrill && k != bkOutstanding && k != bkDismissed && k != bkMemorized &&
                               k != bkLeeches && k != bkSemiLeeches);
  });
  QMenu* tools = menu_->addMenu("&Tools");
  QAction* savePending = add(tools, "Save &pending", "", [this] { SavePending(); });
  connect(tools, &QMenu::aboutToShow, this, [this, savePending] { savePending->setEnabled(Kind() == bkPending); });
  add(tools, "Save &drill", "", [this] { SaveDrill(); });
  add(tools, "Save &repetitions", "", [this] { SaveRepetitions(); });
  auto exportList = [this](std::uint8_t what) {
    // An empty list or an absent service makes the four export commands do nothing; the number
    // passed tells the service which of them was chosen.
    if (services_.exportList && GetCount() > 0) services_.exportList(grid_->Items().Elements(), what);
  };
  add(tools, "Export as &XML", "", [exportList] { exportList(0); });
  // A single ampersand would mark an access key, so the one to be shown is written twice.
  add(tools, "Export &Q&&A text", "", [exportList] { exportList(1); });
  add(tools, "Export all texts", "", [exportList] { exportList(2); });
  add(tools, "&Export as text", "", [exportList] { exportList(3); });
  if (services_.transferList) add(tools, "&Transfer", "", [this] { TransferList(); });
  add(tools, "Swap Q&&A", "", [this] { SwapQA(); });
  add(tools, "Repetitions &graph", "", [this] {
    if (!services_.repetitionsGraph) return;
    std::vector<std::int32_t> list;
    // Rows are read from 1 up, so the graph gets the elements in the order now displayed.
    for (int row = 1; row <= GetCount(); ++row) list.push_back(grid_->Items().GetElement(row));
    services_.repetitionsGraph(list);
  });
  add(menu_, "&Process browser>", "", [this] {
    // The point lies 15 pixels left of and above the cursor, so a menu opened there has the cursor
    // inside it and not on its corner.
    if (services_.popupProcessMenu) services_.popupProcessMenu(QCursor::pos() - QPoint(15, 15));
  });
  // Closes the window from within its own command; RunCommand puts the deletion off until close()
  // has returned.
  add(menu_, "Close", "Esc", [this] { close(); });
  // Keys without a menu item. They belong to the window, not to the menu: an action
  // hidden in a menu would leave its key dead.
  auto key = [this](const QString& caption, const QString& sequence, std::function<void()> run) {
    auto* action = new QAction(caption, this);
    action->setShortcut(QKeySequence(sequence));
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(action);
    connect(action, &QAction::triggered, this, [this, run] { RunCommand(run); });
  };
  key("Inv: Postpone", "Ctrl+Alt+P", [this] { Postpone(); });
  key("Inv: Count Burden", "Ctrl+Shift+B", [this] { ProcessBrowser(eoStatistics); });
}

void TBrowser::Postpone() {
  if (AccessMode() == amRead) return;
  // When something was postponed and the service exists, the outstanding list takes over and this
  // list is not refreshed. Otherwise the browser is refreshed with its row kept.
  if (PostponeBrowserList(db_, grid_->Items().Elements()) > 0 && services_.openOutstanding) {
    services_.openOutstanding();
    return;
  }
  RefreshBrowser(0);
}

void TBrowser::Advance(std::uint8_t kind) {
  if (AccessMode() == amRead) return;
  if (AdvanceBrowserList(db_, grid_->Items().Elements(), kind)) RefreshBrowser(0);
}

void TBrowser::ProcessBrowser(std::uint8_t code) {
  // A false result leaves both views untouched. After a true one the contents are reloaded too, as
  // the elements appear there as well.
  if (!ProcessBrowserList(db_, grid_->Items().Elements(), code)) return;
  RefreshBrowser(0);
  if (services_.reloadContents) services_.reloadContents();
}

// The target travels in the shared SubsetOperationState, not as an argument, so both fields must
// be set before ProcessBrowser starts the move.
void TBrowser::MoveListTo(std::int32_t target, std::int32_t category) {
  TSubsetOperationState& state = SubsetOperationState();
  state.target = target;
  state.targetCategory = category;
  ProcessBrowser(eoMove);
}

void TBrowser::Fill(std::uint8_t kind, const TBrowserParameters& parameters) {
  // Swapping the model changes the current row; while this flag is up neither AfterSelectionChange
  // nor Synchronise acts on that.
  busy_ = true;
  // The window shows another list: the columns as they stand go into the program's table,
  // and the new model, which takes its columns in the table's order, shows them at the
  // table's widths with no section moved.
  StoreColumnTable();
  grid_ = std::make_unique<TBrowserGrid>(db_, kind);
  auto* old = model_;
  // The old model refers to the grid that was just replaced, so the view needs a new model. The
  // old one is deleted further down, once the view has let go of it.
  model_ = new TBrowserModel(*grid_, this);
  table_->setModel(model_);
  ApplyColumnTable();
  // Must come after ApplyColumnTable, which gives the title the table's width and would undo the
  // fitted one.
  FitTitleColumn();
  connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this] { AfterSelectionChange(); });
  delete old;
  // The view is not told of the new rows here; the reset in RefreshBrowser below makes it read the
  // count again.
  grid_->FillOut(parameters);
  grid_->ClearReversedFlags();
  ApplyTreeFont(db_, table_);
  model_->SetGridFont(table_->font());
  // Every filled browser follows the element window's element again.
  synch_->setChecked(true);
  // A caption set for the earlier list would be wrong for this one, so UpdateCaption builds it
  // anew from the kind and parameters.
  ownCaption_.clear();
  // Lowered before RefreshBrowser, so that the row chosen there can be followed by the element
  // window.
  busy_ = false;
  UpdateCaption();
  RefreshBrowser(2);
  // A filled browser shows its first columns: the selection mark and the row number.
  table_->horizontalScrollBar()->setValue(0);
}

// A caption set through SetCaption wins; with an empty one the text is built from the kind, the
// fill parameters and the count.
void TBrowser::UpdateCaption() {
  const bool translated = services_.usesTranslatedInterface && services_.usesTranslatedInterface();
  const std::string caption =
      ownCaption_.empty() ? BrowserCaption(db_, Kind(), grid_->Parameters(), GetCount(), translated) : ownCaption_;
  setWindowTitle(ScreenTextToQString(caption));
}

void TBrowser::SetCaption(const std::string& caption) {
  ownCaption_ = caption;
  UpdateCaption();
}

// Gives the grid's row number, counted from 1, or 0 when the table has no current cell.
int TBrowser::CurrentRow() const {
  const QModelIndex index = table_->currentIndex();
  return index.isValid() ? index.row() + 1 : 0;
}

void TBrowser::SetCurrentRow(int row) {
  // Rows outside the list are ignored, so callers may pass 0 or the count of an empty list without
  // testing first.
  if (row < 1 || row > GetCount()) return;
  // The current column is kept. Without one the title column is taken, and column 0 if the model
  // has no title.
  int column = table_->currentIndex().isValid() ? table_->currentIndex().column() : model_->ColumnOf("Title");
  if (column < 0) column = 0;
  const QModelIndex index = model_->index(row - 1, column);
  // The row comes into sight; the columns stay where the user has them (the title column
  // would otherwise pull the view off the first columns).
  const int left = table_->horizontalScrollBar()->value();
  table_->setCurrentIndex(index);
  table_->scrollTo(index);
  table_->horizontalScrollBar()->setValue(left);
}

// Mode 0 keeps the row, mode 1 goes to the first, and mode 2 goes to the element window's element,
// or to the first row if that element is not listed.
void TBrowser::RefreshBrowser(int mode) {
  try {
    // Read before the reset, which would make it 0.
    const int row = CurrentRow();
    // The markers go before the reset, because the reset makes the view ask for its cells again.
    grid_->ClearFillMarkers();
    model_->Reset();
    // If the list has shrunk the last row is taken: row 12 of a list now 9 long becomes row 9.
    if (mode == 0) SetCurrentRow(std::min(row, GetCount()));
    if (mode == 1) SetCurrentRow(1);
    if (mode == 2) {
      const std::int32_t shown = services_.displayedElement ? services_.displayedElement() : 0;
      if (!LocateElement(shown, false)) SetCurrentRow(1);
    }
  } catch (const std::exception& e) {
    ReportException("Error refreshing the browser", &e);
  }
}

// Returns whether the row was found and made current. An element number of 0 or less gives false
// without a message, even when a report is asked for.
bool TBrowser::LocateElement(std::int32_t element, bool report) {
  try {
    const int row = element > 0 ? grid_->RowOf(element) : 0;
    if (row > 0) {
      SetCurrentRow(row);
      return true;
    }
    if (report && element > 0)
      MessageBoxes().MsgDialogInformation("Element not included in the browser:\r\n" + db_.DescribeElement(element));
  } catch (const std::exception& e) {
    ReportException("Error locating element window element in the browser", &e);
  }
  return false;
}

void TBrowser::AfterSelectionChange() {
  // Tested here and again in Synchronise, since busy_ can change between posting the call and
  // running it. Synchronise also reads the row afresh, so after several quick moves it works from
  // the latest one.
  if (busy_ || !synch_ || !synch_->isChecked()) return;
  // Posted, not called: the element window is asked once the grid has settled.
  QTimer::singleShot(0, this, [this] { Synchronise(); });
}

void TBrowser::Synchronise() {
  const int row = CurrentRow();
  if (row <= 0 || busy_) return;
  const std::int32_t listed = grid_->Items().GetElement(row);
  // The element is on show already, so neither the window nor the focus needs to change.
  if (listed > 0 && services_.displayedElement && services_.displayedElement() == listed) return;
  // An element deleted since its row was drawn: the row says so and shows nothing.
  if (grid_->MarkGone(row)) {
    model_->RowChanged(row);
    table_->setFocus();
    return;
  }
  const std::int32_t n = grid_->ElementAt(row);
  if (n <= 0) return;
  TItemInfo r{};
  // The record is read as a last check, so a number that cannot be read or belongs to a deleted
  // element does not reach the element window.
  if (!db_.ReadElementData(n, r) || r.Status == esDeleted) return;
  // Raised around the call because the element window may move this browser's row in return, which
  // would start the same round again. The catch below lets the flag come down after an exception
  // too.
  busy_ = true;
  try {
    if (services_.goToElement) services_.goToElement(n);
  } catch (const std::exception& e) {
    ReportException("Error displaying new element", &e);
  }
  busy_ = false;
  // Showing the element can take the focus away; giving it back lets the user go on moving through
  // the rows by keyboard.
  table_->setFocus();
}

// The user's explicit request: unlike Synchronise it works with Synch switched off, brings the
// element window forward and leaves the focus where the service puts it.
void TBrowser::GoToCurrent() {
  const std::int32_t n = grid_->ElementAt(CurrentRow());
  TItemInfo r{};
  if (n <= 0 || !db_.ReadElementData(n, r) || r.Status == esDeleted) return;
  if (services_.bringElementWindowToFront) services_.bringElementWindowToFront();
  if (services_.goToElement) services_.goToElement(n);
}

void TBrowser::SortByKey(std::uint8_t key) {
  // A sort that reports false leaves the view alone; after a real one the first row becomes
  // current.
  if (grid_->Sort(key, false)) RefreshBrowser(1);
}

void TBrowser::SortByColumn(int column) {
  if (grid_->SortByHeader(model_->Header(column))) RefreshBrowser(1);
}

void TBrowser::BranchChild() {
  if (!services_.pickBranch) return;
  // The pick may be answered after this browser has been closed. The QPointer is null by then and
  // the answer is dropped.
  QPointer<TBrowser> self = this;
  const int row = CurrentRow();
  // The current row's element is where the pick begins; 0 stands for no row.
  const std::int32_t start = row > 0 ? grid_->Items().GetElement(row) : 0;
  services_.pickBranch(start, [self](std::int32_t root) {
    if (!self) return;
    try {
      self->OpenChild(11, root);
    } catch (const std::exception& e) {
      ReportException("Cannot select a new branch child", &e);
    }
  });
}

void TBrowser::TransferList() {
  if (!services_.transferList || GetCount() == 0) return;
  std::string folder;
  if (!GetSubsetsFolder(db_, folder)) return;
  // The callback takes no argument, so the list is handed over through this file, which has to be
  // written before the call.
  if (!grid_->SaveList(folder + "/BrowserTransfer.sub")) return;
  services_.transferList();
}

// The child is passed on as a subset file: the grid writes it and the service opens a browser on
// it. branchRoot carries the branch picked in BranchChild; the other callers leave it at its
// default or pass 0.
void TBrowser::OpenChild(std::uint8_t childKind, std::int32_t branchRoot, bool sortByTitle) {
  if ((childKind == bkSubset) && AccessMode() == amRead) return;
  // An empty string means the kind is allowed; otherwise the text itself is shown as the reason.
  const std::string refusal = grid_->ChildRefusal(childKind);
  if (!refusal.empty()) {
    MessageBoxes().MsgDialogInformation(refusal);
    return;
  }
  std::string folder;
  if (!GetSubsetsFolder(db_, folder)) return;
  // Children share this one name, so each new one replaces the file of the one before.
  const std::string file = folder + "/last_child.sub";
  const bool ok = grid_->BuildChildSubset(file, childKind, branchRoot);
  // Done before the result is looked at, so the table is brought up to date even when no child
  // opens.
  model_->Reset();
  if (!ok || !services_.openSubsetBrowser) return;
  // This browser closes as the child opens: everything after the call is the child's.
  TBrowser* opened = services_.openSubsetBrowser(file);
  if (!opened || !sortByTitle) return;
  // The child's own title column: its columns stand in the order the user left them.
  if (const int title = opened->Model().ColumnOf("Title"); title >= 0) opened->SortByColumn(title);
}

void TBrowser::SaveAll() {
  const std::string file = services_.chooseSubsetFileName ? services_.chooseSubsetFileName() : "";
  // An empty name means that no file was chosen or that there is no service to choose one. The
  // other file commands treat it in the same way.
  if (file.empty()) return;
  if (!ConfirmOverwrite(file)) return;
  grid_->SaveList(file);
}

void TBrowser::SaveSelection() {
  const std::string file = services_.chooseSubsetFileName ? services_.chooseSubsetFileName() : "";
  if (file.empty()) return;
  if (!ConfirmOverwrite(file)) return;
  grid_->SaveSelection(file);
}

void TBrowser::SubsetOperation(std::uint8_t op) {
  const std::string file = services_.chooseSubsetFile ? services_.chooseSubsetFile() : "";
  if (file.empty()) return;
  double ratio = 1.0;
  // The ratio is asked for with operation 3 alone; the others pass 1.0 along. Refusing the
  // question ends the command before the grid is touched.
  if (op == 3 && !GetValue("Ratio of frequencies: [browser subset]/[inserted subset]", ratio, 2, 0, 1000)) return;
  const std::string result = grid_->SubsetOperation(op, file, ratio);
  if (result.empty()) return;
  // A subset browser takes the result in place of its own list. A browser of another kind keeps
  // its list, and the result opens through the service.
  if (Kind() == bkSubset) {
    grid_->ReplaceFromFile(bkSubset, result);
    ownCaption_.clear();
    UpdateCaption();
    RefreshBrowser(2);
  } else if (services_.openSubsetBrowser) {
    services_.openSubsetBrowser(result);
  }
}

void TBrowser::DeleteSubsetFile() {
  const std::string file = services_.chooseSubsetFile ? services_.chooseSubsetFile() : "";
  if (file.empty() || AskYesNo("Delete File?\r\n" + file) != idYes) return;
  std::error_code ec;
  // With an error code remove() does not throw. It returns false both on failure and when the file
  // did not exist, and either case brings the message.
  if (!std::filesystem::remove(file, ec)) MessageBoxes().MsgDialogInformation("Cannot delete " + file);
}

void TBrowser::SelectRange(bool rows, bool selected) {
  // The upper limit is the number of rows or the collection's element count, depending on what the
  // range refers to.
  const unsigned top = rows ? static_cast<unsigned>(GetCount()) : static_cast<unsigned>(db_.GetElementCount());
  if (top == 0) return;
  unsigned first = 1, last = top;
  if (!InputIntRange(first, last, 1, top)) return;
  if (rows) grid_->SelectRows(static_cast<int>(first), static_cast<int>(last), selected);
  else grid_->SelectElements(static_cast<std::int32_t>(first), static_cast<std::int32_t>(last), selected);
  model_->Reset();
}

void TBrowser::UnselectBySubset(bool intersect) {
  const std::string file = services_.chooseSubsetFile ? services_.chooseSubsetFile() : "";
  if (file.empty()) return;
  grid_->UnselectBySubset(file, intersect);
  model_->Reset();
}

void TBrowser::RandomReview() {
  const int row = grid_->Items().RandomPosition(CurrentRow());
  if (row > 0) SetCurrentRow(row);
}

void TBrowser::SortForReview() {
  std::string folder;
  if (!GetSubsetsFolder(db_, folder)) return;
  // The name is the one LearnList uses for its review lists, so either command replaces what the
  // other wrote.
  if (grid_->SortForReview(folder + "/review.sub")) RefreshBrowser(1);
}

void TBrowser::SwapQA() {
  // Outside full access a count of 0 ends the command here; with full access the views are
  // refreshed whatever the count.
  if (SwapQuestionsAndAnswers(db_, grid_->Items().Elements()) == 0 && AccessMode() != amFull) return;
  if (services_.refreshShownElement) services_.refreshShownElement();
  RefreshBrowser(0);
}

void TBrowser::RandomTest(bool memorize) {
  if (AccessMode() == amRead || GetCount() == 0 || !services_.startListLearning) return;
  try {
    // The queue is built while the grid is still there; after close() nothing but locals is used.
    std::unique_ptr<TQueue> list = PrepareListRandomTest(db_, Kind(), grid_->Items().Elements(),
                                                         BrowserKindCaption(db_, Kind(), grid_->Parameters(), false),
                                                         memorize);
    // No queue means no test, and the browser stays open.
    if (!list) return;
    // The element window takes the list once this browser has closed.
    const auto start = services_.startListLearning;
    close();
    start(std::move(list), memorize);
  } catch (const std::exception& e) {
    ReportException("Cannot start the random test", &e);
  }
}

void TBrowser::Randomize() {
  grid_->Randomize();
  RefreshBrowser(1);
}

// Kind 3 writes learn.sub; the kinds 4 and 5 that the review buttons pass write review.sub. The
// list is saved in its displayed order and handed over by file name.
void TBrowser::LearnList(std::uint8_t kind) {
  std::string folder;
  if (!GetSubsetsFolder(db_, folder)) return;
  const std::string file = folder + (kind == 3 ? "/learn.sub" : "/review.sub");
  if (services_.bringElementWindowToFront) services_.bringElementWindowToFront();
  if (!grid_->SaveList(file)) return;
  // The browser closes when the service reports true, and otherwise stays open with its list.
  if (services_.learnList && services_.learnList(kind, file, ScreenTextFromQString(windowTitle()))) close();
}

void TBrowser::SavePending() {
  TQueue* pending = db_.PendingQueue();
  if (!pending || AskYesNo("Overwrite pending queue?") != idYes) return;
  ReplaceQueueWithList(*pending, grid_->Items().Elements());
}

void TBrowser::SaveDrill() {
  TQueue* drill = db_.DrillQueue();
  if (!drill) return;
  // An empty drill is replaced without a question, as there is nothing to lose.
  if (drill->Count() >= 1 && AskYesNo("Overwrite final drill queue?") != idYes) return;
  ReplaceQueueWithList(*drill, grid_->Items().Elements());
  // The drill keeps the browser's order: starting it does not shuffle it again.
  db_.SetDrillShuffled(true);
  db_.RefreshStatisticsWindow();
}

void TBrowser::SaveRepetitions() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const auto today = static_cast<std::uint16_t>(db_.Today());
  grid_->Items().Reschedule(grid_->Parameters().dayFrom, grid_->Parameters().dayTo, today, today);
  QApplication::restoreOverrideCursor();
  RefreshBrowser(0);
}

// Works from the state left in SearchState, so F3 can repeat a search with no dialog open. The
// search starts from the current row.
void TBrowser::Find() {
  const TSearchState& s = SearchState();
  const std::string text = s.searchText;
  if (text.empty()) return;
  TFindOptions options = 0;
  if (s.searchDown) options |= frDown;
  if (s.caseSensitive) options |= frMatchCase;
  if (s.matchWords) options |= frWholeWord;
  // The search text and the titles are compared in UTF-8, every letter kept.
  const int row = grid_->FindTitle(text, CurrentRow(), options);
  if (row > 0) {
    SetCurrentRow(row);
    // A match ends the search: a find dialog still open (Find next from the browser) closes.
    if (services_.closeSearchDialog) services_.closeSearchDialog();
  } else {
    MessageBoxes().MsgDialogInformation("Text not found\r\n\"" + text + "\"");
  }
}

void TBrowser::FindAll() {
  const TSearchState& s = SearchState();
  if (s.searchText.empty()) return;
  // The stored direction is left out of account: the whole list is searched, so it runs downwards.
  TFindOptions options = frDown;
  if (s.caseSensitive) options |= frMatchCase;
  if (s.matchWords) options |= frWholeWord;
  const int found = grid_->FindAllTitles(s.searchText, options, ScreenTextFromQString(windowTitle()));
  model_->Reset();
  if (found == 0) MessageBoxes().MsgDialogInformation("Text not found\r\n\"" + s.searchText + "\"");
  if (found > 0) {
    if (services_.closeSearchDialog) services_.closeSearchDialog();
    // Opens the matches through the same path as the Selected command, but without sorting the
    // child by title.
    OpenChild(bkSubset);
  }
}

void TBrowser::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The size set in the constructor is not reported, because the window is not yet visible then.
  if (isVisible() && services_.resized) services_.resized();
}

// Returning true uses a key up, so the table does not act on it as well. Other events go on to the
// base class, including the viewport's resize after the title has been fitted.
bool TBrowser::eventFilter(QObject* watched, QEvent* event) {
  if (watched == table_->viewport() && event->type() == QEvent::Resize) FitTitleColumn();
  if (watched == table_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
      GoToCurrent();
      return true;
    }
    // Ctrl+F4 closes the browser, as Esc does.
    if (key->modifiers() == Qt::ControlModifier && key->key() == Qt::Key_F4) {
      close();
      return true;
    }
    // Ctrl+Ins and Ctrl+C copy the current row's element as element text.
    if (key->modifiers() == Qt::ControlModifier && (key->key() == Qt::Key_Insert || key->key() == Qt::Key_C)) {
      const std::int32_t n = grid_->ElementAt(CurrentRow());
      // A row whose element is gone copies nothing, yet the key still counts as handled.
      if (n > 0 && !db_.IsDeleted(n)) CopyElementToClipboard(db_, n);
      table_->setFocus();
      return true;
    }
    if (key->modifiers() == Qt::NoModifier) {
      switch (key->key()) {
        case Qt::Key_A:
        case Qt::Key_E:
        case Qt::Key_Q:
          // Qt's codes for letter keys equal the capital letters' character codes, so the cast
          // gives 'A', 'E' or 'Q'.
          if (services_.keyToElementWindow) services_.keyToElementWindow(static_cast<char>(key->key()));
          return true;
        case Qt::Key_Home:
          SetCurrentRow(1);
          return true;
        case Qt::Key_End:
          SetCurrentRow(GetCount());
          return true;
        case Qt::Key_Delete: {
          // The element is deleted in the element window; its row shows "..." after.
          const int row = CurrentRow();
          // The number is taken before the deletion, while the row still leads to the element.
          const std::int32_t n = grid_->ElementAt(row);
          TItemInfo r{};
          if (n > 0 && db_.ReadElementData(n, r) && r.Status != esDeleted && services_.deleteElement) {
            services_.deleteElement(n);
            // Dropping the marker and then repainting makes the row take its state after the
            // deletion.
            grid_->ClearFillMarker(row);
            model_->RowChanged(row);
          }
          table_->setFocus();
          return true;
        }
        case Qt::Key_M:
          if (services_.memorizeShown) services_.memorizeShown();
          table_->setFocus();
          return true;
        default: break;
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TBrowser::ApplyColumnTable() {
  // The model's columns stand in the order of the program's column table: the header shows
  // them in that order (a section the user moved in an earlier list is put back), each at
  // the table's width; below level Middle the title alone.
  QHeaderView* header = table_->horizontalHeader();
  const auto& columns = Settings().browserColumns;
  const bool full = Settings().level >= 2;
  applyingColumns_ = true;
  // Places are settled from left to right, so a finished place is not disturbed by later moves.
  // With columns standing as 2, 0, 1, place 0 fetches column 0 (0, 2, 1) and place 1 fetches
  // column 1 (0, 1, 2).
  for (int place = 0; place < header->count(); ++place)
    if (header->logicalIndex(place) != place) header->moveSection(header->visualIndex(place), place);
  for (int c = 0; c < model_->columnCount() && c < kBrowserColumnCount; ++c) {
    table_->setColumnWidth(c, columns[static_cast<std::size_t>(c)].width);
    table_->setColumnHidden(c, !full && model_->Header(c) != "Title");
  }
  applyingColumns_ = false;
}

void TBrowser::StandardColumns() {
  // The names come first, so the widths set next match the columns they belong to; the title is
  // fitted last, over its table width.
  model_->TakeTableHeaders();
  ApplyColumnTable();
  FitTitleColumn();
}

void TBrowser::FitTitleColumn() {
  // Beginner and Basic: the single title column fills the grid's inside.
  const int title = model_->ColumnOf("Title");
  // A grid 300 pixels wide gives a title of 280; one 50 pixels wide would give 30, so the lower
  // limit of 40 applies.
  if (Settings().level < 2 && title >= 0) table_->setColumnWidth(title, std::max(table_->viewport()->width() - 20, 40));
}

void TBrowser::StoreColumnTable() {
  // From level Middle on, every shown column's header and width go into the program's
  // table at the place where the column stands now.
  if (Settings().level < 2) return;
  auto& columns = Settings().browserColumns;
  const QHeaderView* header = table_->horizontalHeader();
  // Goes by place on screen, not by model column: if column 5 has been dragged to place 1, its
  // name and width are stored in entry 1.
  for (int place = 0; place < model_->columnCount() && place < kBrowserColumnCount; ++place) {
    const int c = header->logicalIndex(place);
    // A hidden column reports a width of 0. Skipping it keeps the table's entry for that place
    // instead of storing a width that would make the column vanish.
    if (c < 0 || table_->columnWidth(c) <= 0) continue;
    // Header names are kept to their first eight characters in the table.
    columns[static_cast<std::size_t>(place)] = {model_->Header(c).substr(0, 8), table_->columnWidth(c)};
  }
}

// The counter goes up before the command and down in a destructor, so it is right again even when
// the command throws.
void TBrowser::RunCommand(const std::function<void()>& run) {
  struct TDepth {
    TBrowser& browser;
    explicit TDepth(TBrowser& b) : browser(b) { ++browser.commandDepth_; }
    ~TDepth() {
      // Commands can nest, and the outermost one to finish decides: going from 2 to 1 does
      // nothing, going from 1 to 0 carries out a deletion that event() held back.
      if (--browser.commandDepth_ > 0 || !browser.deleteWhenDone_) return;
      browser.deleteWhenDone_ = false;
      // The first deletion event was used up by event(), so a new one must be posted. It gets
      // through because the counter is back at 0.
      browser.deleteLater();
    }
  } depth(*this);
  run();
}

bool TBrowser::event(QEvent* event) {
  // Closed by a command still running (the events drained under a progress box deliver
  // the deletion early): the window goes once the command is done.
  if (event->type() == QEvent::DeferredDelete && commandDepth_ > 0) {
    // Returning true without calling the base class is what keeps the object alive, since the base
    // class would delete it on this event.
    deleteWhenDone_ = true;
    return true;
  }
  return QWidget::event(event);
}

void TBrowser::closeEvent(QCloseEvent* event) {
  // A modal dialog run from this window still needs it, so the close is refused until the dialog
  // is done.
  if (RunsModalDialog(this)) {
    event->ignore();
    return;
  }
  // Stored before onClosed runs, so a browser opened from there finds the user's latest column
  // order and widths.
  StoreColumnTable();
  if (onClosed) onClosed();
  QWidget::closeEvent(event);
}

}  // namespace qv
