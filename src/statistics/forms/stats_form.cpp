#include "statistics/forms/stats_form.h"

#include <QAbstractItemDelegate>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <cmath>

#include "foundation/forms/qt_text.h"
#include "foundation/forms/window_placement_qt.h"
#include "foundation/forms/toolbar_overflow.h"
#include "foundation/strings.h"
#include "foundation/system_info.h"
#include "foundation/help_topics.h"

namespace qv {

namespace {

QColor RgbColour(std::uint32_t rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

QToolButton* AddToolButton(QToolBar* bar, const char* name, const char* hint, const char* caption) {
  auto* button = new QToolButton(bar);
  button->setObjectName(name);
  button->setToolTip(QString::fromLatin1(hint));
  button->setStatusTip(QString::fromLatin1(hint));
  button->setText(QString::fromLatin1(caption));
  // The keyboard stays with the grid: a toolbar button is used by the mouse or its key.
  button->setFocusPolicy(Qt::NoFocus);
  // A button in a toolbar is shown through its action.
  button->setProperty("qvAction", QVariant::fromValue(static_cast<QObject*>(bar->addWidget(button))));
  return button;
}

// Shows or hides a toolbar button (through the toolbar's action that holds it).
void OfferButton(QToolButton* button, bool on) {
  if (auto* action = qobject_cast<QAction*>(button->property("qvAction").value<QObject*>())) action->setVisible(on);
}

// A coloured value cell is filled with its background and its text is drawn at the cell's
// top-left corner without a margin; every other cell is drawn as the grid draws it.
class TStatsCellDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QVariant background = index.data(Qt::BackgroundRole);
    if (index.column() != 1 || !background.isValid()) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    painter->save();
    painter->fillRect(option.rect, background.value<QBrush>());
    const QVariant foreground = index.data(Qt::ForegroundRole);
    painter->setPen(foreground.isValid() ? foreground.value<QBrush>().color() : option.palette.color(QPalette::Text));
    const QVariant font = index.data(Qt::FontRole);
    painter->setFont(font.isValid() ? font.value<QFont>() : option.font);
    painter->drawText(option.rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, index.data().toString());
    painter->restore();
  }
};

}  // namespace

TStats::TStats(QWidget* parent) : QWidget(parent, Qt::Window) {
  setProperty(kHelpContextProperty, 19);
  setObjectName("Stats");
  setWindowTitle("Statistics");
  CloseOnEscape(this);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto* bar = new QToolBar(this);
  bar->setObjectName("ToolBar1");
  InstallToolBarOverflow(bar);
  layout->addWidget(bar);

  localMenu_ = new QMenu(this);
  localMenu_->setObjectName("PopupMenu1");
  QAction* calendar = localMenu_->addAction("Workload");
  calendar->setObjectName("MICalendar");
  calendar->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
  calendar->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  calendar->setStatusTip("Inspect the calendar of repetitions");
  calendar->setToolTip("Inspect the calendar of repetitions");
  addAction(calendar);
  QAction* report = localMenu_->addAction("&Report");
  report->setObjectName("MIReport");
  report->setStatusTip("Export report file");
  report->setToolTip("Export report file");
  connect(calendar, &QAction::triggered, this, [this] {
    if (commands_.openWorkload) commands_.openWorkload();
  });
  connect(report, &QAction::triggered, this, [this] {
    if (commands_.exportReport) commands_.exportReport();
  });

  // The toolbar's buttons carry their hints; a button (and a menu item) whose window is
  // not part of the program is not offered (see OfferInstalledCommands).
  menuButton_ = AddToolButton(bar, "ToolButton4", "Open local menu", "Menu");
  menuButton_->setMenu(localMenu_);
  menuButton_->setPopupMode(QToolButton::InstantPopup);
  workloadButton_ = AddToolButton(bar, "ToolButton1", "Inspect the calendar of repetitions", "Workload");
  connect(workloadButton_, &QToolButton::clicked, this, [this] {
    if (commands_.openWorkload) commands_.openWorkload();
  });
  analysisButton_ = AddToolButton(bar, "Analysis", "Open the Analysis dialog box", "Analysis");
  connect(analysisButton_, &QToolButton::clicked, this, [this] {
    if (commands_.openAnalysis) commands_.openAnalysis();
  });
  warriorButton_ = AddToolButton(bar, "WarriorLayoutBtn", "Apply warrior layout", "Warrior");
  connect(warriorButton_, &QToolButton::clicked, this, [this] {
    if (commands_.arrangeWarriorLayout) commands_.arrangeWarriorLayout();
  });
  helpButton_ =
      AddToolButton(bar, "ToolButton5", "Open a help page with information about the Statistics window (F1)", "Help");
  connect(helpButton_, &QToolButton::clicked, this, [this] {
    if (commands_.openHelpTopic) commands_.openHelpTopic("statistics");
  });
  toolBar_ = bar;
  calendarItem_ = calendar;
  reportItem_ = report;
  OfferInstalledCommands();

  grid_ = new QTableWidget(kStatisticsRowCount, 2, this);
  grid_->setObjectName("StringGrid1");
  grid_->horizontalHeader()->hide();
  grid_->verticalHeader()->setSectionsMovable(true);
  grid_->verticalHeader()->setFixedWidth(8);
  // The narrow row header is a handle to drag rows by; it shows no numbers.
  grid_->setVerticalHeaderLabels(QStringList(kStatisticsRowCount, QString()));
  // The columns share the grid's width as it is laid out, not the window's width before.
  grid_->viewport()->installEventFilter(this);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->setSelectionBehavior(QAbstractItemView::SelectItems);
  grid_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::AnyKeyPressed |
                         QAbstractItemView::EditKeyPressed);
  grid_->setMouseTracking(true);
  grid_->setItemDelegate(new TStatsCellDelegate(grid_));
  QPalette palette = grid_->palette();
  palette.setColor(QPalette::Base, palette.color(QPalette::Button));
  grid_->setPalette(palette);
  for (int row = 0; row < kStatisticsRowCount; ++row) {
    auto* name = new QTableWidgetItem;
    name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    grid_->setItem(row, 0, name);
    grid_->setItem(row, 1, new QTableWidgetItem);
  }
  layout->addWidget(grid_);
  grid_->installEventFilter(this);

  connect(grid_->verticalHeader(), &QHeaderView::sectionMoved, this,
          [this](int, int oldVisual, int newVisual) { RowMoved(oldVisual, newVisual); });
  connect(grid_, &QTableWidget::cellEntered, this, [this](int row, int) { CellEntered(row); });
  // Enter in a cell's editor commits the typed text and then counts as Enter on the row.
  connect(grid_->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
          [this](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
            if (hint == QAbstractItemDelegate::SubmitModelCache) EnterPressed();
          });

  TStatisticsServices& services = core_.Services();
  services.visible = [this] { return isVisible(); };
  services.alarmRowInUse = [this] { return AlarmRowInUse(); };

  timer_.setInterval(1000);
  connect(&timer_, &QTimer::timeout, this, [this] { UpdateTimeStatistics(false); });
  timer_.start();

  ShowTable();
  resize(250, 400);
  setWindowState(Qt::WindowMinimized);
}

TStats::~TStats() = default;

void TStats::SetCaption(const std::string& caption) { setWindowTitle(ScreenTextToQString(caption)); }

void TStats::SetDefaultBounds(int windowMargin) {
  int screenHeight = ScreenHeight();
  if (screenHeight <= 0 && QGuiApplication::primaryScreen())
    screenHeight = QGuiApplication::primaryScreen()->geometry().height();
  move(2 * windowMargin, 2 * windowMargin);
  resize(250, static_cast<int>(RoundHalfEven(0.77 * screenHeight)));
}

// ---- Refreshing ----------------------------------------------------------------------------------------

void TStats::UpdateStatistics() {
  KeepTypedAlarm();
  core_.UpdateStatistics();
  ShowTable();
}

void TStats::UpdateTimeStatistics(bool force) {
  KeepTypedAlarm();
  core_.UpdateTimeStatistics(force);
  ShowTable();
}

void TStats::KeepTypedAlarm() {
  if (!AlarmRowInUse()) return;
  const int row = core_.Table().Find(kAlarmRow);
  if (row >= 0 && row < grid_->rowCount())
    core_.Table().SetValueAt(row, ScreenTextFromQString(grid_->item(row, 1)->text()));
}

void TStats::ShowTable() {
  filling_ = true;
  const TStatisticsTable& table = core_.Table();
  for (int row = 0; row < table.RowCount() && row < grid_->rowCount(); ++row) {
    const QString name = ToQString(table.Name(row));
    // A value may name a branch by its title (the subset row), every letter kept.
    const QString value = ScreenTextToQString(table.Value(row));
    if (grid_->item(row, 0)->text() != name) grid_->item(row, 0)->setText(name);
    if (grid_->item(row, 1)->text() != value) grid_->item(row, 1)->setText(value);
    PaintValueCell(row);
  }
  filling_ = false;
}

void TStats::PaintValueCell(int row) {
  QTableWidgetItem* item = grid_->item(row, 1);
  const TCellStyle style = StatisticsCellStyle(core_.Table().Name(row), core_.Table().Value(row));
  QFont font = item->font();
  font.setBold(style.bold);
  item->setFont(font);
  switch (style.paint) {
    case TCellPaint::Default:
      item->setData(Qt::BackgroundRole, QVariant());
      item->setData(Qt::ForegroundRole, QVariant());
      break;
    case TCellPaint::Colours:
      item->setBackground(RgbColour(style.background));
      item->setForeground(RgbColour(style.text));
      break;
    case TCellPaint::SystemWindow:
      item->setBackground(QApplication::palette().color(QPalette::Base));
      item->setForeground(QApplication::palette().color(QPalette::Text));
      break;
  }
}

// ---- The grid's events ------------------------------------------------------------------------------------

bool TStats::AlarmRowInUse() const {
  // Only in the active window can the user be typing into the Alarm row.
  if (!isActiveWindow()) return false;
  if (core_.Table().Name(grid_->currentRow()) == kAlarmRow) return true;
  const QWidget* focus = QApplication::focusWidget();
  return focus != nullptr && (focus == grid_ || grid_->isAncestorOf(focus));
}

bool TStats::eventFilter(QObject* watched, QEvent* event) {
  if (grid_ != nullptr && watched == grid_->viewport() && event->type() == QEvent::Resize) FitColumns();
  if (watched == grid_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() & Qt::AltModifier) {
      core_.AltKey();
      return true;
    }
    // An Enter that an open cell editor passed on is taken once its text reaches the cell
    // (closeEditor above), not here with the cell's old text.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        grid_->indexWidget(grid_->currentIndex()) == nullptr) {
      EnterPressed();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TStats::EnterPressed() {
  const int row = grid_->currentRow();
  if (row < 0) return;
  // The cell holds what the user typed; the figures take it from the table.
  core_.Table().SetValueAt(row, ScreenTextFromQString(grid_->item(row, 1)->text()));
  const int current = core_.EnterOnRow(row);
  ShowTable();
  if (current >= 0) grid_->setCurrentCell(current, grid_->currentColumn() < 0 ? 1 : grid_->currentColumn());
}

void TStats::RowMoved(int oldVisual, int newVisual) {
  if (filling_) return;
  // The dragged row becomes a real row of the table: the header goes back to its plain
  // order and the whole table is written anew from the names in their new order.
  QHeaderView* header = grid_->verticalHeader();
  {
    const QSignalBlocker block(header);
    header->moveSection(newVisual, oldVisual);
  }
  core_.Table().MoveRow(oldVisual, newVisual);
  ShowTable();
  grid_->setCurrentCell(newVisual, 0);
}

void TStats::CellEntered(int row) {
  if (row == hintedRow_) return;
  hintedRow_ = row;
  QToolTip::hideText();
  grid_->setToolTip(ToQString(core_.RowHint(row)));
}

// ---- The window's life ------------------------------------------------------------------------------------

void TStats::OfferInstalledCommands() {
  calendarItem_->setVisible(static_cast<bool>(commands_.openWorkload));
  reportItem_->setVisible(static_cast<bool>(commands_.exportReport));
  OfferButton(menuButton_, calendarItem_->isVisible() || reportItem_->isVisible());
  OfferButton(workloadButton_, static_cast<bool>(commands_.openWorkload));
  OfferButton(analysisButton_, static_cast<bool>(commands_.openAnalysis));
  OfferButton(warriorButton_, static_cast<bool>(commands_.arrangeWarriorLayout));
  OfferButton(helpButton_, static_cast<bool>(commands_.openHelpTopic));
  bool any = false;
  for (QToolButton* b : {menuButton_, workloadButton_, analysisButton_, warriorButton_, helpButton_})
    if (auto* action = qobject_cast<QAction*>(b->property("qvAction").value<QObject*>())) any = any || action->isVisible();
  toolBar_->setVisible(any);
}

void TStats::showEvent(QShowEvent* event) {
  OfferInstalledCommands();
  QWidget::showEvent(event);
  grid_->setCurrentCell(3, 1);
  grid_->setFocus();
}

void TStats::closeEvent(QCloseEvent* event) {
  event->ignore();
  hide();
}

void TStats::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FitColumns();
}

void TStats::FitColumns() {
  const int width = grid_->viewport()->width();
  const int names = static_cast<int>(RoundHalfEven(0.43 * width));
  grid_->setColumnWidth(0, names);
  grid_->setColumnWidth(1, std::max(0, width - names));
  const int lineHeight = QFontMetrics(grid_->font()).height();
  const int rowHeight = std::max(grid_->height() / kStatisticsRowCount - 2, lineHeight + 5);
  for (int row = 0; row < grid_->rowCount(); ++row) grid_->setRowHeight(row, rowHeight);
}

}  // namespace qv
