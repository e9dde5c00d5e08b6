#include "plan_sleep/forms/plan_dlg.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "collection/collection_days.h"
#include "foundation/clock.h"
#include "foundation/date_names.h"
#include "foundation/dates.h"
#include "foundation/file_ops.h"
#include "foundation/forms/combo_handling.h"
#include "foundation/forms/qt_text.h"
#include "foundation/forms/toolbar_overflow.h"
#include "foundation/forms/window_placement_qt.h"
#include "foundation/message_boxes.h"
#include "foundation/pickers.h"
#include "foundation/reporting.h"
#include "foundation/settings.h"
#include "foundation/strings.h"
#include "plan_sleep/alarm.h"
#include "plan_sleep/plan_reports.h"
#include "platform/ini_file.h"
#include "foundation/file_choosing.h"
#include "foundation/help_topics.h"

namespace qv {

namespace {

QPointer<TPlanDlg> gPlanWindow;

QColor Rgb(int r, int g, int b) { return QColor(r, g, b); }

const char* const kWidthKeys[] = {"Start", "Length", "ActLen", "ActShift", "Total", "OptLen",
                                  "OptStart", "OptShift", "Marg", "Delay", "%"};
const int kDefaultWidths[] = {50, 60, 60, 65, 65, 60, 65, 65, 31, 43, 42};
// The plan's Save as offers plans and the reports beside them.
constexpr const char* kPlanSaveFilters = "Quelvaron Schedule|*.txt|Schedule Reports|*.htm";

// A line break inside an activity is kept as "\xA9" (shown by the code page as "©"): the
// grid shows it as the line break it stands for, and a break put in the cell goes back.
QString ActivityOnScreen(const std::string& text) { return ToQString(text).replace(QChar(0xA9), QChar('\n')); }
std::string ActivityFromScreen(QString text) { return FromQString(text.replace(QChar('\n'), QChar(0xA9))); }

// The grid's cell editor: Enter ends an edit by committing it, as Tab does, and the window
// then moves on as Enter moves (`enterCommitted`); an activity of several lines is edited
// in the description editor, which keeps its lines (`multiLineActivity`).
class TPlanCellDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  std::function<void(const QModelIndex&)> enterCommitted;
  std::function<void()> multiLineActivity;
  // A character typed into a Start, Activity or Length cell: the plan is modified from then on.
  std::function<void()> typedIntoPlan;
  // A key of the window's menu: it runs its item, not an editing key of the cell.
  std::function<bool(const QKeyEvent*)> windowKey;

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
    if (index.column() == pcActivity && index.data().toString().contains(QChar('\n'))) {
      if (multiLineActivity) QMetaObject::invokeMethod(const_cast<TPlanCellDelegate*>(this), multiLineActivity, Qt::QueuedConnection);
      return nullptr;
    }
    // A plain line editor: it stays within its cell however long the text typed in it
    // (the view's own text editor widens with its text over the cells beside it).
    auto* editor = new QLineEdit(parent);
    editor->setFrame(false);
    editor->setProperty("planCell", QVariant::fromValue(QPersistentModelIndex(index)));
    // The computed columns take no values: what is typed there shows as "*" until the
    // next recomputation writes the cell again.
    editor->setProperty("computedCell", !TakesTyping(index.column()));
    return editor;
  }

  static bool TakesTyping(int column) { return column == pcStart || column == pcActivity || column == pcLength; }

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    auto* editor = qobject_cast<QWidget*>(object);
    // Esc in a cell being edited cancels the edit only: the key is kept from the window's
    // Close, what was typed is dropped and the cell shows its value again; the next Esc,
    // in the table, closes the window.
    if (editor && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Escape && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept();
        if (event->type() == QEvent::KeyPress) emit closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
        return true;
      }
    }
    if (editor && event->type() == QEvent::ShortcutOverride && windowKey && windowKey(static_cast<QKeyEvent*>(event))) {
      event->ignore();
      return true;
    }
    if (editor && event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      auto* line = qobject_cast<QLineEdit*>(editor);
      const QString typed = key->text();
      if (line && editor->property("computedCell").toBool() && !typed.isEmpty() && typed.at(0).isPrint() &&
          !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        line->insert(QString(typed.size(), QChar('*')));
        return true;
      }
      // Any character key typed into a cell that takes values (Backspace among them) marks
      // the plan modified at once, before the edit is committed.
      if (line && !editor->property("computedCell").toBool() && !typed.isEmpty() &&
          (typed.at(0).isPrint() || key->key() == Qt::Key_Backspace) &&
          !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && typedIntoPlan)
        typedIntoPlan();
      const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
      if (enter && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        const QPersistentModelIndex index = editor->property("planCell").value<QPersistentModelIndex>();
        emit commitData(editor);
        emit closeEditor(editor, QAbstractItemDelegate::NoHint);
        if (enterCommitted && index.isValid()) enterCommitted(index);
        return true;
      }
    }
    return QStyledItemDelegate::eventFilter(object, event);
  }
};

// The grid's first columns held in place while the rest scroll sideways: a view of the
// same cells laid over the grid's left edge, showing those columns only, scrolled up and
// down with the grid and sized with it. Its clicks reach the grid's own handlers.
class TFrozenColumns final : public QObject {
 public:
  TFrozenColumns(QTableWidget* grid, int count) : QObject(grid), grid_(grid), count_(count) {
    view_ = new QTableView(grid);
    view_->setObjectName("FrozenColumns");
    view_->setModel(grid->model());
    view_->setSelectionModel(grid->selectionModel());
    view_->setFocusPolicy(Qt::NoFocus);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->verticalHeader()->hide();
    view_->horizontalHeader()->setSectionsMovable(false);
    view_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view_->horizontalHeader()->setMinimumSectionSize(grid->horizontalHeader()->minimumSectionSize());
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setVerticalScrollMode(grid->verticalScrollMode());
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    view_->setStyleSheet("QTableView { border: none; }");
    grid->viewport()->stackUnder(view_);
    connect(grid->verticalScrollBar(), &QAbstractSlider::valueChanged, view_->verticalScrollBar(), &QAbstractSlider::setValue);
    connect(view_->verticalScrollBar(), &QAbstractSlider::valueChanged, grid->verticalScrollBar(), &QAbstractSlider::setValue);
    connect(grid->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
      if (logical < count_) view_->setColumnWidth(logical, size);
      Place();
    });
    connect(grid->verticalHeader(), &QHeaderView::sectionResized, this,
            [this](int logical, int, int size) { view_->setRowHeight(logical, size); });
    connect(grid->model(), &QAbstractItemModel::columnsInserted, this, [this] { ShowColumns(); });
    connect(grid->model(), &QAbstractItemModel::rowsInserted, this, [this] { Place(); });
    connect(grid->model(), &QAbstractItemModel::modelReset, this, [this] { ShowColumns(); });
    // The view's own clicks act as the same clicks on the grid.
    connect(view_, &QAbstractItemView::clicked, grid, [grid](const QModelIndex& index) {
      grid->setCurrentCell(index.row(), index.column());
      emit grid->cellClicked(index.row(), index.column());
    });
    connect(view_, &QAbstractItemView::doubleClicked, grid,
            [grid](const QModelIndex& index) { emit grid->cellDoubleClicked(index.row(), index.column()); });
    connect(view_, &QWidget::customContextMenuRequested, grid, [this](const QPoint& p) {
      emit grid_->customContextMenuRequested(grid_->viewport()->mapFrom(view_->viewport(), p));
    });
    // The headers' geometry moves the cells' edges: the view follows the cells.
    connect(grid->verticalHeader(), &QHeaderView::geometriesChanged, this, [this] { Place(); });
    connect(grid->horizontalHeader(), &QHeaderView::geometriesChanged, this, [this] { Place(); });
    grid->installEventFilter(this);
    grid->viewport()->installEventFilter(this);
    view_->viewport()->installEventFilter(this);
    ShowColumns();
  }
  QTableView* View() const { return view_; }
  // A row dragged by its F, R or L cell to another row (grid rows, from and to).
  std::function<void(int from, int to)> rowDragged;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == view_->viewport()) return DragRow(e);
    if ((watched == grid_ || watched == grid_->viewport()) && (e->type() == QEvent::Resize || e->type() == QEvent::Show))
      Place();
    return false;
  }

 private:
  void ShowColumns() {
    for (int c = 0; c < grid_->columnCount(); ++c) {
      view_->setColumnHidden(c, c >= count_);
      if (c < count_) view_->setColumnWidth(c, grid_->columnWidth(c));
    }
    Place();
  }
  void Place() {
    int width = 0;
    for (int c = 0; c < count_ && c < grid_->columnCount(); ++c) width += grid_->columnWidth(c);
    view_->horizontalHeader()->setFixedHeight(grid_->horizontalHeader()->height());
    const QRect cells = grid_->viewport()->geometry();
    const int header = grid_->horizontalHeader()->height();
    view_->setGeometry(cells.x(), cells.y() - header, width, cells.height() + header);
    view_->verticalScrollBar()->setValue(grid_->verticalScrollBar()->value());
    view_->show();
  }

  // The rows are moved by their mark cells: pressed on one row and let go on another, the
  // row moves there. A press let go on its own row stays a click.
  bool DragRow(QEvent* e) {
    const auto rowAt = [this](QEvent* event) {
      const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
      const int row = view_->rowAt(at.y());
      return row >= 0 ? row : at.y() < 0 ? 0 : grid_->rowCount() - 1;
    };
    switch (e->type()) {
      case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(e)->button() != Qt::LeftButton) return false;
        dragFrom_ = view_->rowAt(static_cast<QMouseEvent*>(e)->position().toPoint().y());
        dragging_ = false;
        return false;
      case QEvent::MouseMove:
        if (dragFrom_ < 0) return false;
        if (!dragging_ && rowAt(e) != dragFrom_) {
          dragging_ = true;
          view_->viewport()->setCursor(Qt::SizeVerCursor);
        }
        return true;  // no range is selected on the way
      case QEvent::MouseButtonRelease: {
        if (static_cast<QMouseEvent*>(e)->button() != Qt::LeftButton) return false;
        const int from = dragFrom_;
        const bool dragged = dragging_;
        dragFrom_ = -1;
        dragging_ = false;
        view_->viewport()->unsetCursor();
        if (!dragged) return false;
        const int to = rowAt(e);
        if (to != from && rowDragged) rowDragged(from, to);
        return true;
      }
      default:
        return false;
    }
  }

  QTableWidget* grid_;
  int count_;
  QTableView* view_ = nullptr;
  int dragFrom_ = -1;
  bool dragging_ = false;
};

}  // namespace

TPlanDlg* TPlanDlg::Instance() { return gPlanWindow.data(); }

TPlanDlg::TPlanDlg(QWidget* owner) : QWidget(owner, Qt::Window) {
  setProperty(kHelpContextProperty, 24);
  gPlanWindow = this;
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName("PlanDlg");
  setWindowTitle("Schedule plan");
  plan_.modifiedChanged = [this](bool modified) {
    if (saveButton_) saveButton_->setEnabled(modified);
  };
  // A click on the F or R column asks for a recomputation that runs after the click.
  plan_.postRecompute = [this] {
    QPointer<TPlanDlg> self = this;
    QTimer::singleShot(0, this, [self] {
      if (!self) return;
      self->plan_.RecomputePlan(false);
      self->Refresh();
    });
  };
  chooseOpenFile = [](const std::string& folder) { return ChooseExistingFile(folder, "*.txt", fkText); };
  // An existing file other than the open plan is confirmed by SavePlan.
  chooseSaveFile = [](const std::string& folder, const std::string& name) {
    return ChooseRequestedFile(TFileRequest{folder, name, fkText, false, false, "Save schedule", kPlanSaveFilters});
  };
  BuildWindow();
  plan_.SetModified(false);
}

TPlanDlg::~TPlanDlg() = default;

void TPlanDlg::BuildWindow() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  auto* toolbar = new QToolBar(this);
  toolbar->setObjectName("ToolBar1");
  InstallToolBarOverflow(toolbar);
  layout->addWidget(toolbar);

  planList_ = NewChoiceCombo(this, "ComboBox1");
  planList_->setMinimumWidth(200);
  planList_->setToolTip("Select a schedule from the list of options");
  toolbar->addWidget(planList_);
  lengthEdit_ = new QLineEdit("16", this);
  lengthEdit_->setObjectName("LenEdit");
  lengthEdit_->setMaximumWidth(50);
  lengthEdit_->setToolTip("Determine the length of the schedule (in hours)");
  connect(lengthEdit_, &QLineEdit::textEdited, this, [this](const QString& text) { plan_.LengthTextChanged(FromQString(text)); });
  connect(lengthEdit_, &QLineEdit::editingFinished, this, [this] {
    RunCommand([this] {
      plan_.lengthText = plan_.DayLengthText("0.#");
      plan_.RecomputePlan(true);
    });
  });
  // Enter hands the keyboard to the grid, which ends the box's edit as leaving it does.
  connect(lengthEdit_, &QLineEdit::returnPressed, this, [this] { grid_->setFocus(); });
  toolbar->addWidget(lengthEdit_);
  // Choosing a plan (from the list, by its full name, or by its first letters and Enter)
  // opens it; Tab moves on to the length.
  InstallComboHandling(planList_, {[this](int number, bool) {
                                   // No plan applied yet: the open plan's name comes back.
                                   const int index = planList_->findData(number);
                                   SetComboText(planList_, index >= 0 ? planList_->itemText(index) : ToQString(plan_.planName));
                                   if (index >= 0) OpenSelectedPlan();
                                 },
                                 [this] { lengthEdit_->setFocus(); }, nullptr});
  // The menu's keys work in the plan list and the length box too (see eventFilter).
  for (QObject* box : {static_cast<QObject*>(planList_), static_cast<QObject*>(planList_->lineEdit()),
                       static_cast<QObject*>(lengthEdit_)})
    box->installEventFilter(this);
  auto* hours = new QLabel("&hours", this);
  hours->setObjectName("Label1");
  hours->setBuddy(lengthEdit_);
  toolbar->addWidget(hours);

  auto button = [this, toolbar](const char* name, const char* caption, const char* hint, std::function<void()> action) {
    auto* b = new QToolButton(this);
    b->setObjectName(name);
    b->setText(caption);
    b->setToolTip(hint);
    connect(b, &QToolButton::clicked, this, [this, action] { RunCommand(action); });
    toolbar->addWidget(b);
    return b;
  };

  menu_ = new QMenu(this);
  menu_->setObjectName("PopupMenu1");
  auto item = [this](QMenu* menu, const char* name, const char* caption, const char* key, const char* hint,
                     std::function<void()> action) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(name);
    if (key && *key) {
      // An item of the Enter key shows it as "Enter" and answers both Enter keys: the
      // main one (Return) and the keypad's.
      const QKeySequence shown(key);
      QList<QKeySequence> keys{shown};
      if (shown[0].key() == Qt::Key_Enter) keys << QKeySequence(QKeyCombination(shown[0].keyboardModifiers(), Qt::Key_Return));
      a->setShortcuts(keys);
      a->setShortcutContext(Qt::WindowShortcut);
      addAction(a);
    }
    // The menu shows every item's key, whatever the desktop's habit for context menus.
    a->setShortcutVisibleInContextMenu(true);
    a->setStatusTip(hint);
    a->setToolTip(hint);
    connect(a, &QAction::triggered, this, [this, action] { RunCommand(action); });
    return a;
  };

  button("MenuBtn", "&Menu", "Open schedule manager menu", [] {});
  auto* menuButton = findChild<QToolButton*>("MenuBtn");
  disconnect(menuButton, nullptr, this, nullptr);
  connect(menuButton, &QToolButton::clicked, this,
          [this, menuButton] { menu_->popup(menuButton->mapToGlobal(menuButton->rect().bottomLeft())); });
  saveButton_ = button("SaveBtn", "Save", "Save the schedule", [this] { SavePlan("", false); });
  button("SetTimeBtn", "&Begin", "Set the current time as the beginning of the currently selected activity",
         [this] { BeginActivity(autoAlarm_->isChecked()); });
  button("ExportBtn", "Export", "Export schedule to a text file", [this] {
    const std::string path = PlanReportPath(plan_, "");
    if (!path.empty()) ExportPlanHtml(plan_, path);
  });
  button("OffendersBtn", "Delays", "Export activities that delay the schedule", [this] {
    const std::string path = PlanReportPath(plan_, "Delay ");
    if (!path.empty()) WriteDelaysReport(plan_, path);
  });
  button("EditBtn", "&Edit", "Edit the activity in the default text editor (double-click)", [this] { EditActivityText(); });
  button("Totals", "Totals", "Display total time spent on individual activities", [this] { TotalsCommand(plan_); });
  button("AdjustBtn", "Adjust", "Set the requested activity time lenghts to optimally adjusted lenghts", [this] { plan_.AdjustLengths(); });
  button("SplitBtn", "S&plit", "Split the currently selected activity in two", [this] { plan_.SplitActivity(); });
  button("ToolButton2", "&Fix", "Fix the starting time of an activity", [this] { plan_.ToggleFixed(plan_.currentRow); });

  item(menu_, "MIOpen", "&Open", "Ctrl+O", "Load an existing schedule from a file", [this] {
    if (openFolder_.empty()) GetPlansFolder(openFolder_);
    const std::string file = chooseOpenFile ? chooseOpenFile(openFolder_) : std::string();
    if (file.empty() || !FileFound(file)) return;
    OpenPlan(file);
    openFolder_ = ParentDirectory(file);
  });
  item(menu_, "MINew", "&New", "Ctrl+N", "Start creating a new schedule", [this] { NewPlan(); });
  item(menu_, "Save1", "Save", "Ctrl+S", "Save changes to the current schedule", [this] { SavePlan("", false); });
  item(menu_, "MISaveAs", "Save as", "Ctrl+Shift+S", "Save the schedule template for daily execution", [this] { SavePlanAs(); });
  item(menu_, "MIEdit", "&Edit", "Ctrl+E", "Edit the activity (Alt+Enter or Ctrl+E)", [this] { EditActivityText(); });
  item(menu_, "MIEditParameters", "&Activities", "Ctrl+Shift+Enter", "Edit parameters of the selected activity",
       [this] { EditActivityOptions(); });
  item(menu_, "MIFixStartTime", "&Fix", "Ctrl+Enter", "Set a fixed start time that cannot be changed automatically",
       [this] { plan_.ToggleFixed(plan_.currentRow); });
  item(menu_, "MIInsert", "&Insert", "Ins", "Insert a new actrivity in the selected row", [this] { plan_.InsertActivity(); });
  item(menu_, "MIDelete", "&Delete", "Ctrl+Del", "Delete the currently selected actvity", [this] { plan_.DeleteActivity(); });
  item(menu_, "MITerminate", "&Terminate", "Ctrl+Alt+Enter", "Terminate the schedule at the selected activity",
       [this] { plan_.TerminatePlan(); });
  item(menu_, "MISkip", "Skip", "", "Skip the currently selected activity", [this] { plan_.ToggleSkip(); });
  item(menu_, "MISplit", "&Split", "Ctrl+T", "Split the selected activity in two", [this] { plan_.SplitActivity(); });
  item(menu_, "MIMerge", "&Merge", "", "Merge an activity with the one that follows it", [this] { plan_.MergeActivities(); });
  item(menu_, "MIArchive", "Archive", "Ctrl+Shift+A", "Archive current schedule", [this] { Archive(); });

  QMenu* alarm = menu_->addMenu("&Alarm");
  alarm->setObjectName("Alarm1");
  connect(alarm, &QMenu::aboutToShow, this, [this] { RefreshAlarmMenu(); });
  item(alarm, "MIBegin", "Begin activity", "", "Begin the selected activity (and set the alarm)", [this] { BeginActivity(true); });
  item(alarm, "MIREmind", "Remind", "", "Set the alarm to be raised at the end of the currently scheduled activity", [this] {
    const double m = plan_.RemindMinutes();
    if (std::isnan(m)) return;
    if (m >= 1) ProgramAlarm().ArmAlarm(m);
    else MessageBoxes().MsgDialogInformation("The time to complete the activity is now!");
  });
  item(alarm, "MISetAlarm", "Set alarm", "", "Set the alarm to be raised", [] {
    double minutes = 5;
    if (!GetValue("Time in minutes:", minutes, 0, 0.01, 720)) return;
    ProgramAlarm().ArmAlarm(minutes);
    ReportWarning(AlarmSetText(minutes, Now()));
  });
  stopAlarm_ = item(alarm, "MIStopAlarm", "Stop alarm", "", "Stop the alarm timer", [this] {
    if (postAlarmReset) postAlarmReset();
    else ProgramAlarm().HandleResetRequest();
  });
  autoAlarm_ = alarm->addAction("Auto-alarm");
  autoAlarm_->setObjectName("MIAutoAlarm");
  autoAlarm_->setCheckable(true);
  autoAlarm_->setChecked(SettingsFile().ReadBool("Schedule", "AutoAlarm", true));
  connect(autoAlarm_, &QAction::toggled, this, [](bool on) {
    if (!SettingsReadOnly()) SettingsFile().WriteBool("Schedule", "AutoAlarm", on);
  });
  item(alarm, "MIChooseMP3", "Choose MP3", "", "Choose a sound file to play at alarm", [this] {
    if (chooseAlarmSound) chooseAlarmSound();
  });

  QMenu* tools = menu_->addMenu("&Tools");
  tools->setObjectName("Tools1");
  item(tools, "MIAdjust", "Adjust", "", "Set all requested activity lengths to optimal value", [this] { plan_.AdjustLengths(); });
  item(tools, "MIExport", "&Export", "", "Export the schedule in HTML format", [this] {
    const std::string path = PlanReportPath(plan_, "");
    if (!path.empty()) ExportPlanHtml(plan_, path);
  });
  item(tools, "MIDelays", "&Delays", "", "List the activities that have contributed to schedule delays", [this] {
    const std::string path = PlanReportPath(plan_, "Delay ");
    if (!path.empty()) WriteDelaysReport(plan_, path);
  });
  item(menu_, "MISelectPlan", "Select plan", "Ctrl+Alt+T", "Select a new schedule", [this] {
    planList_->setFocus();
    planList_->showPopup();
  });
  item(menu_, "MIReset", "&Reset", "", "Reset starting times of all activities", [this] { plan_.ResetStartTimes(); });
  item(menu_, "Close1", "&Close", "Esc", "Close the daily schedule dialog box", [this] { close(); });
  // Alt+S and Alt+N do nothing in this window.
  for (const char* key : {"Alt+S", "Alt+N"}) {
    auto* blocked = new QAction(this);
    blocked->setObjectName(key[4] == 'S' ? "InvNone1" : "Inv1");
    blocked->setShortcut(QKeySequence(key));
    blocked->setShortcutContext(Qt::WindowShortcut);
    addAction(blocked);
  }

  grid_ = new QTableWidget(this);
  grid_->setObjectName("StringGrid1");
  grid_->setColumnCount(kPlanColumnCount);
  QStringList headers;
  for (const std::string& h : PlanColumnHeaders()) headers << ToQString(h);
  grid_->setHorizontalHeaderLabels(headers);
  // The F, R and L columns keep their narrow widths and their places at the left; the
  // data columns after them may be moved among themselves and sized.
  QHeaderView* header = grid_->horizontalHeader();
  header->setSectionsMovable(true);
  header->setMinimumSectionSize(15);
  for (int c : {pcFixed, pcRigid, pcL}) header->setSectionResizeMode(c, QHeaderView::Fixed);
  connect(header, &QHeaderView::sectionMoved, this, [header](int logical, int from, int to) {
    if (logical > pcL && to > pcL) return;
    const QSignalBlocker block(header);
    header->moveSection(to, from);
  });
  // The table's fixed columns are F, R and L (no row numbers): a row is moved by dragging
  // it by them. Its header row is drawn in the grey of the fixed cells.
  grid_->verticalHeader()->hide();
  grid_->setStyleSheet(
      "QHeaderView::section { background-color: #E1E1E1; color: black; border: none;"
      " border-right: 1px solid #A0A0A0; border-bottom: 1px solid #A0A0A0; padding: 0px 2px; }");
  // F, R and L stay in view when the table is scrolled sideways.
  auto* frozen = new TFrozenColumns(grid_, pcL + 1);
  frozen->rowDragged = [this](int from, int to) { RunCommand([this, from, to] { plan_.RowMoved(from + 1, to + 1); }); };
  grid_->setContextMenuPolicy(Qt::CustomContextMenu);
  grid_->installEventFilter(this);
  connect(grid_, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) { menu_->popup(grid_->viewport()->mapToGlobal(p)); });
  connect(grid_, &QTableWidget::cellChanged, this, [this](int row, int column) { CellEdited(row, column); });
  connect(grid_, &QTableWidget::cellClicked, this, [this](int row, int column) { CellClicked(row, column); });
  // A double click on any cell opens the activity's description editor; a cell is opened
  // for typing by a key, F2 or a click on the current cell.
  grid_->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed |
                         QAbstractItemView::SelectedClicked);
  auto* delegate = new TPlanCellDelegate(grid_);
  delegate->enterCommitted = [this](const QModelIndex& index) { EnterCommitted(index.row(), index.column()); };
  delegate->multiLineActivity = [this] { RunCommand([this] { EditActivityText(); }); };
  delegate->typedIntoPlan = [this] { plan_.SetModified(true); };
  delegate->windowKey = [this](const QKeyEvent* key) { return IsMenuKey(key); };
  grid_->setItemDelegate(delegate);
  connect(grid_, &QTableWidget::cellDoubleClicked, this, [this](int, int) { RunCommand([this] { EditActivityText(); }); });
  connect(grid_, &QTableWidget::currentCellChanged, this, [this](int row, int column, int, int) {
    if (refreshing_) return;
    plan_.currentRow = row + 1;
    plan_.currentColumn = column;
  });
  layout->addWidget(grid_);

  repaint_ = new QTimer(this);
  repaint_->setObjectName("Timer1");
  repaint_->setInterval(20000);
  connect(repaint_, &QTimer::timeout, this, [this] { Refresh(); });
  repaint_->start();
}

void TPlanDlg::RunCommand(const std::function<void()>& command) {
  try {
    command();
  } catch (const std::exception& e) {
    ReportException("Error in the schedule", &e);
  }
  Refresh();
}

void TPlanDlg::Refresh() {
  refreshing_ = true;
  grid_->setRowCount(plan_.RowCount() - 1);
  double now = Now();
  now = (now - std::floor(now)) * 24;
  const int currentActivity = plan_.RowOfTime(now);
  if (plan_.currentActivityRow == 0 && currentActivity > 0) {
    plan_.currentActivityRow = currentActivity;
    plan_.currentRow = currentActivity;
  }
  // The cell being typed in keeps what its editor holds: writing the cell would put the
  // stored text back into the editor (the 20-second repaint would undo the typing).
  const QModelIndex typing = grid_->indexWidget(grid_->currentIndex()) ? grid_->currentIndex() : QModelIndex();
  for (int r = 1; r < plan_.RowCount(); ++r) {
    const bool fixed = plan_.IsFixed(r);
    const bool rigid = plan_.IsRigid(r);
    const double actLen = plan_.GetCellValue(pcActLen, r);
    const bool squeezed = actLen < 1 && !plan_.Text(pcActLen, r).empty();
    for (int c = 0; c < kPlanColumnCount; ++c) {
      if (typing.isValid() && typing.row() == r - 1 && typing.column() == c) continue;
      QTableWidgetItem* cell = grid_->item(r - 1, c);
      if (!cell) {
        cell = new QTableWidgetItem;
        grid_->setItem(r - 1, c, cell);
      }
      cell->setText(c == pcActivity ? ActivityOnScreen(plan_.Text(c, r)) : ToQString(plan_.Text(c, r)));
      QColor colour;
      if (c != pcActivity) colour = Rgb(0xE1, 0xE1, 0xE1);
      if (c == pcActLen) colour = Rgb(0xFF, 0xFF, 0x00);
      if (r == currentActivity && c > pcL) colour = Rgb(0xFE, 0xC5, 0xAF);
      if (c == pcStart) colour = fixed ? Rgb(0xB5, 0xFF, 0x6A) : Rgb(0xFF, 0xFF, 0x9D);
      if (c == pcLength) colour = rigid ? Rgb(0x00, 0xF0, 0x78) : fixed ? Rgb(0xB5, 0xFF, 0x6A) : Rgb(0xA6, 0xCA, 0xF0);
      if (squeezed) colour = Rgb(0x86, 0xBE, 0xF7);
      cell->setBackground(colour.isValid() ? QBrush(colour) : QBrush());
      cell->setForeground(colour == Rgb(0xE1, 0xE1, 0xE1) ? QBrush(Rgb(0, 0, 0x80)) : QBrush(Qt::black));
      // The F, R and L marks are set by clicks; every other cell takes typing.
      const bool editable = c > pcL;
      const Qt::ItemFlags flags = editable ? cell->flags() | Qt::ItemIsEditable : cell->flags() & ~Qt::ItemIsEditable;
      if (flags != cell->flags()) cell->setFlags(flags);
    }
  }
  // A row whose activity has several lines is as tall as its lines.
  const int rowHeight = grid_->verticalHeader()->defaultSectionSize();
  const int lineHeight = grid_->fontMetrics().lineSpacing();
  for (int r = 1; r < plan_.RowCount(); ++r) {
    const std::string& activity = plan_.Text(pcActivity, r);
    const int breaks = static_cast<int>(std::count(activity.begin(), activity.end(), kPlanLineBreak));
    if (grid_->rowHeight(r - 1) != rowHeight + breaks * lineHeight) grid_->setRowHeight(r - 1, rowHeight + breaks * lineHeight);
  }
  if (plan_.currentRow >= 1 && plan_.currentRow < plan_.RowCount())
    grid_->setCurrentCell(plan_.currentRow - 1, std::clamp(plan_.currentColumn, 0, kPlanColumnCount - 1));
  lengthEdit_->setText(ToQString(plan_.lengthText));
  saveButton_->setEnabled(plan_.Modified());
  refreshing_ = false;
}

void TPlanDlg::CellEdited(int row, int column) {
  if (refreshing_) return;
  QTableWidgetItem* cell = grid_->item(row, column);
  if (!cell) return;
  plan_.SetText(column, row + 1, column == pcActivity ? ActivityFromScreen(cell->text()) : FromQString(cell->text()));
  if (column == pcActivity) {
    plan_.SetModified(true);
    // A new activity typed on the last row leaves an empty row below for the next.
    if (row + 2 == plan_.RowCount() && !Trim(plan_.Text(pcActivity, row + 1)).empty())
      RunCommand([this] {
        plan_.RecomputePlan(true);
        plan_.SetRowCount(plan_.lastActivityRow + 2);
      });
    return;
  }
  // A question or an error raised by the commit takes the keyboard with its box; the cell's
  // editor is gone by the time the window has it back, and the keyboard returns to the
  // table, where the typing was, not to the window's first control.
  const auto inGrid = [this] {
    const QWidget* focus = QApplication::focusWidget();
    return focus && (focus == grid_ || grid_->isAncestorOf(focus));
  };
  const bool typing = inGrid();
  RunCommand([this, row, column] { plan_.CommitCell(column, row + 1); });
  if (typing && !inGrid()) grid_->setFocus();
}

void TPlanDlg::EnterCommitted(int row, int column) {
  // Enter moves on from the cell it committed: from the start to the activity, from the
  // activity to the length, and from the length to the next row's activity (a length on
  // the last row adds that row).
  const int planRow = row + 1;
  if (column == pcStart) {
    plan_.currentRow = planRow;
    plan_.currentColumn = pcActivity;
  } else if (column == pcActivity) {
    plan_.currentRow = planRow;
    plan_.currentColumn = pcLength;
  } else if (column == pcLength) {
    if (planRow + 1 >= plan_.RowCount()) plan_.SetRowCount(planRow + 2);
    plan_.currentRow = planRow + 1;
    plan_.currentColumn = pcActivity;
  } else {
    return;
  }
  Refresh();
}

void TPlanDlg::CellClicked(int row, int column) {
  if (column == pcFixed) RunCommand([this, row] { plan_.ToggleFixed(row + 1); });
  else if (column == pcRigid) RunCommand([this, row] { plan_.ToggleRigid(row + 1); });
}

bool TPlanDlg::IsMenuKey(const QKeyEvent* key) const {
  // Esc keeps the meaning each control gives it (the plan list applies its text, a cell
  // drops its edit); every other key of the window's menu is the menu's wherever the
  // keyboard is.
  if (key->key() == Qt::Key_Escape) return false;
  const QKeySequence pressed(key->keyCombination());
  for (const QAction* action : actions())
    for (const QKeySequence& shortcut : action->shortcuts())
      if (shortcut == pressed && action->isEnabled()) return true;
  return false;
}

bool TPlanDlg::eventFilter(QObject* watched, QEvent* e) {
  // A line editor claims keys such as Ctrl+E (end of line) or Ctrl+Del (delete a word)
  // before the window's shortcuts see them: the menu's keys are left to the menu.
  if (e->type() == QEvent::ShortcutOverride && watched != grid_ && IsMenuKey(static_cast<QKeyEvent*>(e))) {
    e->ignore();
    return true;
  }
  if (watched == grid_ && e->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(e);
    const bool editing = grid_->isPersistentEditorOpen(grid_->currentIndex()) || (grid_->findChild<QLineEdit*>() && grid_->findChild<QLineEdit*>()->hasFocus());
    if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier && !editing) {
      RunCommand([this] { plan_.DeleteActivity(); });
      return true;
    }
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::AltModifier) {
      RunCommand([this] { EditActivityText(); });
      return true;
    }
  }
  return QWidget::eventFilter(watched, e);
}

void TPlanDlg::BeginActivity(bool withAlarm) {
  const double minutes = plan_.BeginActivity();
  if (!withAlarm || minutes < 0) return;
  if (minutes >= 1) ProgramAlarm().ArmAlarm(minutes);
  else if (postAlarmReset) postAlarmReset();
}

void TPlanDlg::RefreshAlarmMenu() {
  const TDateTime alarm = ProgramAlarm().AlarmTime();
  stopAlarm_->setEnabled(alarm != 0);
  stopAlarm_->setText(ToQString(StopAlarmCaption(Now(), alarm)));
}

void TPlanDlg::EditActivityText() {
  // What is being typed into a cell is committed first, as Enter would: the description
  // editor then opens on it, and no editor left open can later write over the edit.
  if (QWidget* typing = grid_->indexWidget(grid_->currentIndex())) {
    emit grid_->itemDelegate()->commitData(typing);
    emit grid_->itemDelegate()->closeEditor(typing, QAbstractItemDelegate::NoHint);
  }
  // The plan file keeps its texts in the Windows code page ("©" marks a line break).
  std::string text = plan_.ActivityTextForEditing();
  if (InputText("Editing Plan Activity", "Activity description", text, TTextForm::CodePage))
    plan_.SetEditedActivityText(text);
}

void TPlanDlg::EditActivityOptions() {
  const int row = plan_.currentRow;
  const int maxLength = static_cast<int>(std::lround(plan_.GetCellValue(pcLength, row)));
  TPlanParamDlg dialog(*this, maxLength, plan_.Text(pcActivity, row));
  dialog.exec();
  if (!dialog.Text().empty() && dialog.MaxLength() != maxLength) {
    plan_.SetCellValue(pcLength, row, 0, dialog.MaxLength());
    plan_.SetModified(true);
  }
}

void TPlanDlg::NewPlan() {
  // Both questions, even over an empty plan: New replaces the open plan.
  if (AskYesNoCancelDefaultNo("Do you want to delete all fields?") != idYes) return;
  if (AskYesNoCancelDefaultNo("Sure?") != idYes) return;
  plan_.Clear();
  plan_.SetModified(true);
  plan_.currentPlanPath = "noname";
  plan_.planName = "noname";
  SetComboText(planList_, "noname");
  plan_.RecomputePlan(true);
}

void TPlanDlg::Archive() {
  if (AskYesNoCancel("Move the current schedule to the archive?") != idYes) return;
  if (!SavePlan("", false)) return;
  const std::string next = ArchivePlanFile(plan_.planName, plan_.currentPlanPath);
  if (next.empty()) return;
  FillPlanList();
  plan_.Clear();
  plan_.SetModified(false);
  plan_.currentPlanPath = "none";
  OpenPlan(next);
}

void TPlanDlg::FillPlanList() {
  TComboBusy busy;
  const QString text = planList_->currentText();
  planList_->clear();
  // Each plan carries a number of its own, which the shared box handling needs.
  for (const std::string& name : PlanNames()) planList_->addItem(ToQString(name), planList_->count() + 1);
  planList_->setEditText(text);
}

void TPlanDlg::OpenSelectedPlan() {
  const std::string name = FromQString(planList_->currentText());
  if (IsSafePlanName(name) && FileFound(PlanPathOfName(name))) {
    OpenPlan(name);
  } else if (CanClosePlan()) {
    // A name without a file starts a new plan of that name, saved to a file of that name
    // (none exists to be overwritten); any other text starts a new plan that asks for one.
    plan_.Clear();
    plan_.currentPlanPath = IsSafePlanName(name) ? PlanPathOfName(name) : "noname";
    plan_.planName = IsSafePlanName(name) ? name : "noname";
    plan_.RecomputePlan(false);
    plan_.SetModified(false);
  }
  Refresh();
}

void TPlanDlg::OpenPlan(const std::string& nameOrPath) {
  if (!CanClosePlan()) return;
  plan_.currentActivityRow = 0;
  std::string path;
  if (UpperCase(nameOrPath).find(".TXT") != std::string::npos) path = nameOrPath;
  else if (IsSafePlanName(nameOrPath)) path = PlanPathOfName(nameOrPath);
  else return;
  if (SameText(path, plan_.currentPlanPath)) return;
  plan_.currentPlanPath = path;
  plan_.Clear();
  plan_.planName = FileNameWithoutExtension(path);
  SetComboText(planList_, ToQString(plan_.planName));
  plan_.LoadPlan(path);
  Refresh();
}

bool TPlanDlg::SavePlan(const std::string& given, bool resolve) {
  grid_->setFocus();  // ends an edit in progress
  std::string path = given;
  if (path.empty()) {
    if (UpperCase(FileNameWithoutExtension(plan_.currentPlanPath)) == "NONAME" ||
        UpperCase(plan_.currentPlanPath) == "NONE")
      return SavePlanAs();
    path = plan_.currentPlanPath;
  } else if (FileFound(path) && !SameText(path, plan_.currentPlanPath) && !ConfirmOverwrite(path)) {
    return false;
  }
  if (!plan_.WritePlanFile(path, resolve)) return false;
  plan_.currentPlanPath = path;
  plan_.planName = FileNameWithoutExtension(path);
  if (planList_->findText(ToQString(plan_.planName)) < 0) {
    // The list stays in the order of its names, letter case aside.
    TComboBusy busy;
    const std::string key = UpperCase(plan_.planName);
    int at = 0;
    while (at < planList_->count() && UpperCase(FromQString(planList_->itemText(at))) < key) ++at;
    planList_->insertItem(at, ToQString(plan_.planName), planList_->count() + 1);
  }
  SetComboText(planList_, ToQString(plan_.planName));
  plan_.SetModified(false);
  if (resolve) {
    plan_.Clear();
    plan_.LoadPlan(path);
  }
  Refresh();
  return true;
}

bool TPlanDlg::SavePlanAs() {
  std::string folder;
  GetPlansFolder(folder);
  const std::string today = PlanDateName(Now());
  std::string chosen = chooseSaveFile ? chooseSaveFile(folder, today) : std::string();
  if (chosen.empty()) return false;
  if (ExtractExtension(chosen).empty()) chosen += ".txt";
  const std::string old = plan_.currentPlanPath;
  const bool resolve = chosen.find(today) != std::string::npos;
  // A file other than the open plan is confirmed by SavePlan.
  plan_.currentPlanPath = "noname";
  if (SavePlan(chosen, resolve)) return true;
  plan_.currentPlanPath = old;
  return false;
}

bool TPlanDlg::CanClosePlan() {
  if (!plan_.Modified()) return true;
  const int answer = AskYesNoCancel("Save changes to " + plan_.currentPlanPath + "?");
  if (answer == idYes) return SavePlan("", false);
  if (answer == idNo) {
    plan_.SetModified(false);
    return true;
  }
  return false;
}

void TPlanDlg::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (shownOnce_) return;
  shownOnce_ = true;
  FillPlanList();
  RestoreLayout();
  plan_.dayLength = 16;
  const std::string last = SettingsFile().ReadString("Schedule", "Last used", "Default schedule");
  SetComboText(planList_, ToQString(last));
  // The plan of the settings opens by its file also before it exists ("Default schedule"
  // on a first use): its changes are saved there and asked about under that name.
  if (UpperCase(last).find(".TXT") != std::string::npos || IsSafePlanName(last)) {
    OpenPlan(last);
  } else {
    plan_.planName = "noname";
    plan_.currentPlanPath = "noname";
    plan_.RecomputePlan(false);
    plan_.SetModified(false);
  }
  Refresh();
}

void TPlanDlg::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::ActivationChange && isActiveWindow() && hideToolbars) hideToolbars();
}

void TPlanDlg::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  FitActivityColumn();
}

void TPlanDlg::FitActivityColumn() {
  if (!grid_) return;
  int others = 0;
  for (int c = 0; c < kPlanColumnCount; ++c)
    if (c != pcActivity) others += grid_->columnWidth(c) + 3;
  grid_->setColumnWidth(pcActivity, std::max(120, grid_->viewport()->width() - others));
}

void TPlanDlg::RestoreLayout() {
  try {
    TIniFile& ini = SettingsFile();
    const int width = ini.ReadInteger("Plan", "Width", 800);
    const int height = ini.ReadInteger("Plan", "Height", 600);
    QRect screen(0, 0, 1280, 1024);
    if (QScreen* s = QApplication::primaryScreen()) screen = s->availableGeometry();
    const int top = ini.ReadInteger("Plan", "Top", std::clamp((screen.height() - height) / 2, 0, 400));
    const int left = ini.ReadInteger("Plan", "Left", std::clamp((screen.width() - width) / 2, 0, 600));
    setGeometry(left, top, width, height);
    for (int c : {pcFixed, pcRigid, pcL}) grid_->setColumnWidth(c, 15);
    for (std::size_t i = 0; i < std::size(kWidthKeys); ++i)
      grid_->setColumnWidth(plan_.FindColumn(kWidthKeys[i]), ini.ReadInteger("Plan", kWidthKeys[i], kDefaultWidths[i]));
    FitActivityColumn();
  } catch (...) {
    ReportError("Error reading plan window size");
  }
}

void TPlanDlg::SaveLayout() {
  if (SettingsReadOnly()) return;
  TIniFile& ini = SettingsFile();
  ini.BeginUpdate();
  ini.WriteInteger("Plan", "Width", width());
  ini.WriteInteger("Plan", "Height", height());
  // The window's own area, as RestoreLayout puts it back (its frame's corner would bring
  // it back a title bar higher at every opening).
  ini.WriteInteger("Plan", "Left", geometry().x());
  ini.WriteInteger("Plan", "Top", geometry().y());
  for (const char* key : kWidthKeys) ini.WriteInteger("Plan", key, grid_->columnWidth(plan_.FindColumn(key)));
  const std::string last = Trim(plan_.currentPlanPath);
  ini.WriteString("Schedule", "Last used", last.empty() ? "Default schedule" : last);
  if (!ini.EndUpdate()) ReportError("Error writing Plan window size");
}

void TPlanDlg::closeEvent(QCloseEvent* e) {
  if (!CanClosePlan()) {
    e->ignore();
    return;
  }
  SaveLayout();
  e->accept();
  if (showToolbars) showToolbars();
  if (onClosed) onClosed();
}

// ---- The activity options dialog ---------------------------------------------------------------

TPlanParamDlg::TPlanParamDlg(TPlanDlg& plan, int maxLength, const std::string& text)
    : QDialog(&plan), plan_(plan), maxLength_(maxLength) {
  setObjectName("PlanParamDlg");
  setWindowTitle("Activity Options");
  auto* layout = new QVBoxLayout(this);
  // The first column labels the rows: their numbers, or the days when the choice goes by
  // the day.
  list_ = new QTableWidget(7, 3, this);
  list_->setObjectName("StringGrid1");
  list_->setHorizontalHeaderLabels({"No", "Activity", "Len"});
  // Rows and columns are sized by dragging their edges; a row is moved by dragging its
  // header at the left. A moved row takes its alternative along, and the labels stay
  // in place: the row moved first is the first alternative (Monday's, by the day).
  QHeaderView* rowHeader = list_->verticalHeader();
  rowHeader->setSectionsMovable(true);
  rowHeader->setSectionResizeMode(QHeaderView::Interactive);
  list_->setVerticalHeaderLabels(QStringList(7, QString()));
  rowHeader->setMinimumWidth(14);  // wide enough to take hold of
  list_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  connect(rowHeader, &QHeaderView::sectionMoved, this, [this, rowHeader](int, int from, int to) {
    {
      const QSignalBlocker block(rowHeader);
      rowHeader->moveSection(to, from);
    }
    MoveOption(from, to);
  });
  connect(list_, &QTableWidget::cellChanged, this, [this](int, int column) {
    if (column > 0) modified_ = true;
  });
  layout->addWidget(list_);
  auto* panel = new QHBoxLayout;
  auto* lengthLabel = new QLabel("&Length (min)", this);
  lengthEdit_ = new QLineEdit(QString::number(maxLength), this);
  lengthEdit_->setObjectName("LengthEdit");
  lengthEdit_->setToolTip("Maximum length of the activity");
  lengthLabel->setBuddy(lengthEdit_);
  auto* marginLabel = new QLabel("&Margin (%)", this);
  marginEdit_ = new QLineEdit("5", this);
  marginEdit_->setObjectName("MarginEdit");
  marginEdit_->setToolTip("How early should the alarm set off before the end of the activity");
  marginLabel->setBuddy(marginEdit_);
  auto* group = new QGroupBox("Choice method", this);
  group->setObjectName("RadioGroup1");
  auto* groupLayout = new QVBoxLayout(group);
  auto* random = new QRadioButton("&Random", group);
  byDay_ = new QRadioButton("By &day", group);
  byDay_->setObjectName("ByDay");
  random->setChecked(true);
  connect(byDay_, &QRadioButton::toggled, this, [this] { FillRowLabels(); });
  groupLayout->addWidget(random);
  groupLayout->addWidget(byDay_);
  panel->addWidget(lengthLabel);
  panel->addWidget(lengthEdit_);
  panel->addWidget(marginLabel);
  panel->addWidget(marginEdit_);
  panel->addWidget(group);
  layout->addLayout(panel);
  auto* buttons = new QHBoxLayout;
  auto* ok = new QPushButton("&OK", this);
  ok->setObjectName("OK");
  auto* cancel = new QPushButton("&Cancel", this);
  cancel->setObjectName("Cancel");
  // A speed button that shows only its picture; its hint says what it does.
  auto* save = new QToolButton(this);
  save->setObjectName("Save");
  save->setAutoRaise(true);
  save->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
  save->setToolTip("Save activities and save the plan");
  buttons->addWidget(save);
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, [this] {
    OkClick();
    accept();
  });
  connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
  connect(save, &QToolButton::clicked, this, [this] {
    OkClick();
    if (AskYesNoCancel("Activities saved in the schedule\r\nDo you want to save the schedule?") == idYes) plan_.SavePlan("", false);
    plan_.Refresh();
  });

  const TActivityOptions options = LoadOptions(text, maxLength, FromQString(lengthEdit_->text()));
  byDay_->setChecked(options.byDay);
  for (int i = 0; i < 7; ++i) {
    list_->setItem(i, 1, new QTableWidgetItem(ToQString(options.rows[static_cast<std::size_t>(i)].activity)));
    list_->setItem(i, 2, new QTableWidgetItem(ToQString(options.rows[static_cast<std::size_t>(i)].length)));
  }
  FillRowLabels();
  // The seven alternatives in sight at once.
  list_->setMinimumHeight(list_->horizontalHeader()->sizeHint().height() +
                          7 * list_->verticalHeader()->defaultSectionSize() + 2 * list_->frameWidth());
  list_->setCurrentCell(0, 1);
  list_->installEventFilter(this);
  modified_ = false;
  resize(460, 340);
  // Centred on the screen until a placement of its own is saved.
  if (QScreen* screen = QApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    CentreFrameOn(this, area);
  }
}

void TPlanParamDlg::changeEvent(QEvent* e) {
  QDialog::changeEvent(e);
  if (e->type() != QEvent::ActivationChange || !isVisible()) return;
  // The dialog comes back where it was left, and remembers that place when it is left.
  if (isActiveWindow()) RestoreWindowPlacement(this, "PlanParams", true, true);
  else SaveWindowPlacement(this, "PlanParams");
}

void TPlanParamDlg::done(int result) {
  if (isVisible()) SaveWindowPlacement(this, "PlanParams");
  QDialog::done(result);
}

bool TPlanParamDlg::eventFilter(QObject* watched, QEvent* e) {
  if (watched == list_ && (e->type() == QEvent::Resize || e->type() == QEvent::Show)) FitList();
  if (watched == list_ && e->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(e);
    if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
      DeleteOption();
      return true;
    }
    // Any other key pressed in the list marks it changed, the arrows among them; not the
    // keys the dialog itself takes (Esc cancels, Tab leaves the list) nor Shift, Ctrl or
    // Alt alone (Alt reaches the buttons' letters).
    switch (key->key()) {
      case Qt::Key_Escape: case Qt::Key_Tab: case Qt::Key_Backtab:
      case Qt::Key_Shift: case Qt::Key_Control: case Qt::Key_Alt: case Qt::Key_Meta: case Qt::Key_AltGr:
        break;
      default:
        modified_ = true;
    }
  }
  return QDialog::eventFilter(watched, e);
}

void TPlanParamDlg::MoveOption(int from, int to) {
  if (from == to || from < 0 || to < 0 || from > 6 || to > 6) return;
  QList<QTableWidgetItem*> moved;
  for (int c : {1, 2}) moved << list_->takeItem(from, c);
  const int step = to > from ? 1 : -1;
  for (int r = from; r != to; r += step)
    for (int c : {1, 2}) list_->setItem(r, c, list_->takeItem(r + step, c));
  for (int c : {1, 2}) list_->setItem(to, c, moved[c - 1] ? moved[c - 1] : new QTableWidgetItem);
  list_->setCurrentCell(to, std::max(list_->currentColumn(), 1));
}

void TPlanParamDlg::FitList() {
  // The label and length columns are 60 pixels wide and the activity takes the rest of
  // the list (less its row headers and frame); the rows share the list's height, no
  // lower than a line of text.
  const int rowHeight = std::max(list_->height() / 8 - 2, list_->fontMetrics().height() + 5);
  for (int r = 0; r < list_->rowCount(); ++r) list_->setRowHeight(r, rowHeight);
  list_->setColumnWidth(0, 60);
  list_->setColumnWidth(2, 60);
  const QHeaderView* rowHeader = list_->verticalHeader();
  const int rowHeaderWidth = std::max(rowHeader->minimumWidth(), rowHeader->sizeHint().width());
  const int rest = list_->width() - 2 * list_->frameWidth() - rowHeaderWidth - 120;
  list_->setColumnWidth(1, std::max(60, rest));
}

void TPlanParamDlg::DeleteOption() {
  // A cell being edited has the keyboard and keeps Del for its own text: only the list
  // itself, with no editor open, hands the key here.
  const int row = list_->currentRow();
  if (row < 0) return;
  modified_ = true;
  const QTableWidgetItem* current = list_->item(row, 1);
  const std::string activity = current ? FromQString(current->text()) : std::string();
  if (AskYesNoCancel("Delete activity?\r\n" + activity) != idYes) return;
  // The alternatives below move up one row; the last row is left empty.
  for (int r = row; r < 6; ++r)
    for (int c : {1, 2}) {
      const QTableWidgetItem* below = list_->item(r + 1, c);
      list_->setItem(r, c, new QTableWidgetItem(below ? below->text() : QString()));
    }
  for (int c : {1, 2}) list_->setItem(6, c, new QTableWidgetItem(QString()));
}

TActivityOptions TPlanParamDlg::ReadList() const {
  TActivityOptions options;
  options.byDay = byDay_->isChecked();
  for (int i = 0; i < 7; ++i) {
    const QTableWidgetItem* a = list_->item(i, 1);
    const QTableWidgetItem* l = list_->item(i, 2);
    options.rows.push_back({a ? FromQString(a->text()) : std::string(), l ? FromQString(l->text()) : std::string()});
  }
  return options;
}

void TPlanParamDlg::FillRowLabels() {
  const bool byDay = byDay_->isChecked();
  list_->horizontalHeaderItem(0)->setText(byDay ? "Day" : "No");
  for (int i = 0; i < 7; ++i) {
    // Monday first.
    const QString label = byDay ? QString::fromStdString(DateNames().shortDays[static_cast<std::size_t>((i + 1) % 7)]) : QString::number(i + 1);
    auto* item = new QTableWidgetItem(label);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    list_->setItem(i, 0, item);
  }
}

void TPlanParamDlg::OkClick() {
  maxLength_ = static_cast<int>(NumberOf(FromQString(lengthEdit_->text())).value_or(60));
  text_ = ComposeOptions(ReadList(), maxLength_);
  TPlan& plan = plan_.Plan();
  if (!text_.empty() && text_ != plan.Text(pcActivity, plan.currentRow)) {
    plan.SetText(pcActivity, plan.currentRow, text_);
    plan.SetModified(true);
  }
  modified_ = false;
}

void TPlanParamDlg::reject() {
  if (modified_) {
    const int answer = AskYesNoCancel("Save changes?");
    if (answer == idCancel) return;
    if (answer == idYes) {
      OkClick();
      QDialog::accept();
      return;
    }
  }
  text_.clear();
  QDialog::reject();
}

}  // namespace qv
