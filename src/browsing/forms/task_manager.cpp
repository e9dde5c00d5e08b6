/*
 * Runs the tasklist window: a grid of the current tasklist, a combo box that switches lists, and
 * commands reachable by button, menu and shortcut. RefreshGrid sorts the list and rebuilds the
 * rows, storing the task number in the No cell; the row helpers go from there to the task's
 * element. Commands that change the list work through the tasklist or the services and then force
 * a refresh, naming the task to select. The flag filling_ keeps the grid's own writes from being
 * taken for user edits. OpenTaskManager shows the window modally and afterwards puts the earlier
 * tasklist back.
 */
#include "browsing/forms/task_manager.h"
#include "foundation/forms/qt_text.h"

#include <QAbstractItemDelegate>
#include <QAction>
#include <QBoxLayout>
#include <QComboBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <cmath>

#include "browsing/element_search.h"
#include "browsing/forms/find_dialog.h"
#include "collection/collection_days.h"
#include "collection/collection_options.h"
#include "collection/database.h"
#include "collection/task_priority.h"
#include "collection/tasklist.h"
#include "collection/tasklist_merge.h"
#include "foundation/cp1252.h"
#include "foundation/dates.h"
#include "foundation/forms/combo_handling.h"
#include "foundation/forms/window_placement_qt.h"
#include "foundation/message_boxes.h"
#include "foundation/pickers.h"
#include "foundation/progress_box.h"
#include "foundation/queue.h"
#include "foundation/random_source.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "platform/ini_file.h"
#include "registries/registry.h"
#include "statistics/element_parameters.h"
#include "foundation/file_choosing.h"
#include "foundation/file_ops.h"
#include "foundation/help_topics.h"

namespace qv {

namespace {

// These texts also identify the columns: ColumnOf, FillRow, CellChanged and EditNextCell look them
// up by the literal text, so a renamed header has to change in those places too.
const char* const kHeaders[] = {"No", "Priority", "Value", "Time", "Description", "Deadline"};
// Runs parallel to kHeaders, one width per column. The Description width is a start value that
// FitDescription replaces when there is room.
const int kWidths[] = {52, 83, 65, 65, 300, 75};

QString Number(double value) { return QString::fromStdString(FormatFloat("0.##", value)); }

// Priorities from 599999 up show as "max" instead of a number; 599998 still shows as a number.
QString PriorityText(double priority) { return priority >= 599999 ? QStringLiteral("max") : Number(priority); }

// Both kinds of slash separate folders, so "lists/a\work" gives "work"; a path without a slash
// comes back whole.
std::string FileNameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

TTaskManager::TTaskManager(TDatabase& db, TTaskManagerServices services, QWidget* parent)
    : QDialog(parent), db_(db), services_(std::move(services)) {
  setProperty(kHelpContextProperty, 23);
  setObjectName(QStringLiteral("TaskManager"));
  setWindowTitle(QStringLiteral("Tasklist"));
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  combo_ = NewChoiceCombo(this, QStringLiteral("TaskCombo"));
  combo_->setFixedWidth(150);
  FillChoiceCombo(combo_, RegistryChoices(db_, rkTasklist));
  MarkActiveTasklistCombo(combo_);
  const int current = combo_->findData(CollectionOptions().currentTasklist);
  // findData gives -1 when the current tasklist is not among the choices, which leaves the box
  // without a selection; comboTag is then not set either.
  combo_->setCurrentIndex(current);
  if (current >= 0) combo_->setProperty("comboTag", CollectionOptions().currentTasklist);
  InstallComboHandling(combo_, {[this](int number, bool jump) {
                                  std::int32_t list = number;
                                  if (list > 0 && list != CollectionOptions().currentTasklist) {
                                    db_.CheckCurrentTasklist(list, true);
                                  }
                                  // Without force this does nothing when the chosen tasklist is
                                  // the one already shown.
                                  RefreshGrid(0, false);
                                  // A tasklist chosen in the box: the element window shows
                                  // its first task.
                                  TTasklist* tasks = jump ? db_.CurrentTasklist() : nullptr;
                                  // GetFirstTask's result is handed on as an element, so 0 and
                                  // deleted elements are filtered out before the element window is
                                  // asked to show it.
                                  const std::int32_t first = tasks ? tasks->GetFirstTask() : 0;
                                  if (first > 0 && !db_.IsDeleted(first) && services_.viewElement)
                                    services_.viewElement(first);
                                },
                                [this] { grid_->setFocus(); }, [this] { grid_->setFocus(); }});
  bar->addWidget(combo_);
  // Makes one button of the bar: the object name, the caption with its shortcut letter, and the
  // method a click runs.
  auto button = [&](const char* name, const char* caption, void (TTaskManager::*slot)()) {
    auto* b = new QPushButton(QString::fromLatin1(caption), this);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, slot);
    bar->addWidget(b);
    return b;
  };
  button("GoToButton", "&Jump", &TTaskManager::GoTo);
  button("AddButton", "&Add task", &TTaskManager::AddTask);
  button("Delete", "&Delete task", &TTaskManager::DeleteTask);
  button("SortButton", "&Sort tasks", &TTaskManager::Sort);
  button("Find", "&Find task", &TTaskManager::Find);
  button("ExportButton", "&Export", &TTaskManager::ExportHtml);
  auto* home = new QPushButton(QStringLiteral("Home"), this);
  home->setObjectName(QStringLiteral("HomeButton"));
  // Enter belongs to the grid's cells: no button of the bar takes it.
  home->setAutoDefault(false);
  connect(home, &QPushButton::clicked, this, [this] {
    if (grid_->rowCount() > 1) grid_->setCurrentCell(1, grid_->currentColumn());
  });
  bar->addWidget(home);
  auto* end = new QPushButton(QStringLiteral("End"), this);
  end->setObjectName(QStringLiteral("EndButton"));
  end->setAutoDefault(false);
  connect(end, &QPushButton::clicked, this, [this] {
    if (grid_->rowCount() > 1) grid_->setCurrentCell(grid_->rowCount() - 1, grid_->currentColumn());
  });
  bar->addWidget(end);
  auto* close = new QPushButton(QStringLiteral("&Close"), this);
  close->setObjectName(QStringLiteral("OK"));
  close->setAutoDefault(false);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  bar->addWidget(close);
  bar->addStretch();
  layout->addLayout(bar);

  grid_ = new QTableWidget(this);
  grid_->setObjectName(QStringLiteral("StringGrid1"));
  grid_->setColumnCount(6);
  grid_->verticalHeader()->hide();
  // Dragging a header changes the visual order and leaves the logical column numbers as they are,
  // so ColumnOf and the grid's items are not affected.
  grid_->horizontalHeader()->setSectionsMovable(true);
  for (int c = 0; c < 6; ++c) {
    grid_->setHorizontalHeaderItem(c, new QTableWidgetItem(QString::fromLatin1(kHeaders[c])));
    grid_->setColumnWidth(c, kWidths[c]);
  }
  grid_->verticalHeader()->setDefaultSectionSize(std::abs(QFontMetrics(font()).height()) + 7);
  grid_->setContextMenuPolicy(Qt::ActionsContextMenu);
  // This signal also comes when the program itself sets a cell's text, which is why code that
  // fills cells raises filling_ first.
  connect(grid_, &QTableWidget::cellChanged, this, &TTaskManager::CellChanged);
  connect(grid_, &QTableWidget::cellDoubleClicked, this, [this] { EditParameters(); });
  connect(grid_->horizontalHeader(), &QHeaderView::sectionMoved, this, [this] { FitDescription(); });
  // The Description column fills the grid whatever the grid's width: at the first show too,
  // when the grid is laid out after the window's own resize.
  grid_->viewport()->installEventFilter(this);
  // Enter in an edited cell commits it and moves on to the next cell to fill in.
  connect(grid_->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
          [this](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
            // Qt's delegate gives this hint when Enter ends the edit. Tab, Esc and a loss of focus
            // close the editor with other hints and do not move on to the next cell.
            if (hint != QAbstractItemDelegate::SubmitModelCache) return;
            // Queued, so that the view has finished closing the old editor before a new one opens
            // in another cell.
            QMetaObject::invokeMethod(this, [this] { EditNextCell(); }, Qt::QueuedConnection);
          });
  layout->addWidget(grid_);

  // Registers a command on the grid, whose context menu is built from its actions, and on the
  // window, so that the shortcut works from the other controls as well. An empty key text leaves
  // the command without a shortcut.
  auto command = [this](const char* name, const char* caption, const char* keys, auto slot) {
    auto* a = new QAction(QString::fromLatin1(caption), this);
    a->setObjectName(QString::fromLatin1(name));
    if (*keys) a->setShortcut(QKeySequence(QString::fromLatin1(keys)));
    a->setShortcutContext(Qt::WindowShortcut);
    connect(a, &QAction::triggered, this, slot);
    grid_->addAction(a);
    addAction(a);
  };
  command("MIView", "&View", "Ctrl+Return", [this] { View(); });
  command("MIGoTo", "&Go to", "Ctrl+Shift+Return", [this] { GoTo(); });
  command("MIDismiss", "&Dismiss task", "Ctrl+D", [this] { Dismiss(); });
  command("MIEditParameters", "&Parameters", "Ctrl+Shift+P", [this] { EditParameters(); });
  command("MIAddTask", "&Add task", "Ctrl+Alt+A", [this] { AddTask(); });
  // Del while a cell is edited stays with the cell editor, which claims the key.
  command("MIDelete", "&Delete task", "Del", [this] { DeleteTask(); });
  command("MISort", "&Sort tasks", "Ctrl+S", [this] { Sort(); });
  command("MIFind", "&Find task", "Ctrl+F", [this] { Find(); });
  command("MIFindNext", "Find &next", "F3", [this] { FindNext(); });
  command("MISelectTasklist", "Select &tasklist", "Ctrl+Alt+T", [this] {
    combo_->setFocus();
    combo_->showPopup();
  });
  command("MIRandomJump", "&Random jump", "F11", [this] { RandomJump(); });
  command("MISelectedRow", "Go to &row", "Ctrl+G", [this] { SelectRow(); });
  command("MIOpenInBrowser", "Open in &browser", "Ctrl+Shift+B", [this] { OpenInBrowser(); });
  command("MIExportAsHTML", "Export as &HTML", "", [this] { Export(true); });
  command("MIExportAsText", "Export as &text", "", [this] { Export(false); });
  command("MIImportText", "&Import text", "", [this] { ImportText(); });
  command("MITransferTask", "&Transfer task", "Ctrl+T", [this] { TransferTask(); });
  command("MITransferTasklist", "Transfer task&list", "", [this] { TransferTasklist(); });
  command("MIVerify", "&Verify tasklist", "", [this] { Verify(); });
  // Esc closes the window from every control, the tasklist box too, which keeps Esc to
  // itself; a cell being edited takes Esc first and only cancels its edit.
  command("MIClose", "&Close", "Esc", [this] { reject(); });
  // Moving sideways within a row adds nothing to the history. The selection RefreshGrid makes at
  // its end passes through here too, as filling_ is not tested.
  connect(grid_, &QTableWidget::currentCellChanged, this, [this](int row, int, int previous, int) {
    if (row != previous && row >= 1 && services_.addToHistory) services_.addToHistory(ElementOfRow(row));
  });
  resize(720, 420);
}

// May be null, so callers test it before use; FillRow relies on its callers having done so.
TTasklist* TTaskManager::List() const { return db_.CurrentTasklist(); }

// Searches by logical column and returns -1 for an unknown header.
int TTaskManager::ColumnOf(const QString& header) const {
  for (int c = 0; c < grid_->columnCount(); ++c) {
    if (grid_->horizontalHeaderItem(c)->text() == header) return c;
  }
  return -1;
}

// The number is read from the No cell's user data and not from the row's position, so it stays
// right when the list's order has moved on since the grid was filled. The header row, a row
// outside the grid and the -1 of "no current row" give 0.
std::int32_t TTaskManager::TaskOfRow(int row) const {
  if (row < 1 || row >= grid_->rowCount()) return 0;
  const QTableWidgetItem* item = grid_->item(row, ColumnOf(QStringLiteral("No")));
  return item ? item->data(Qt::UserRole).toInt() : 0;
}

std::int32_t TTaskManager::CurrentTask() const { return TaskOfRow(grid_->currentRow()); }

// Reads the task's record from the list for the element number; 0 stands for no task, no tasklist
// or a record that could not be read.
std::int32_t TTaskManager::ElementOfRow(int row) const {
  const std::int32_t task = TaskOfRow(row);
  TTaskRecord record{};
  if (task == 0 || !List() || !List()->ReadTask(task, record)) return 0;
  return record.Element;
}

// Picks the row to select once the current task is gone: the one below, or the one above for the
// last row. With 5 tasks the grid has 6 rows; from row 5, 5 + 1 is not below 6, so row 4 is taken.
// A sole task leads to row 0 and thus to 0. It has to be asked before the removal, while the grid
// still shows the old rows.
std::int32_t TTaskManager::NextRowTask() const {
  const int row = grid_->currentRow();
  if (row + 1 < grid_->rowCount()) return TaskOfRow(row + 1);
  return TaskOfRow(row - 1);
}

// Writes one task into a row, reusing the cells already there. Callers raise filling_ around it,
// as each setText would otherwise come back through CellChanged as an edit.
void TTaskManager::FillRow(int row, std::int32_t task) {
  TTasklist& list = *List();
  TTaskRecord record{};
  list.ReadTaskFields(task, record);
  auto set = [&](const char* header, const QString& text) {
    const int column = ColumnOf(QString::fromLatin1(header));
    auto* item = grid_->item(row, column);
    if (!item) {
      item = new QTableWidgetItem;
      grid_->setItem(row, column, item);
    }
    item->setText(text);
    return item;
  };
  set("No", QString::number(row))->setData(Qt::UserRole, task);
  // The row number can be selected but not edited; the Deadline cell below gets the same flags.
  grid_->item(row, ColumnOf(QStringLiteral("No")))->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  set("Priority", PriorityText(list.TaskPriorityAt(task)));
  set("Value", record.Value <= 0.001 ? QStringLiteral("N/A") : Number(record.Value));
  set("Time", Number(record.Time));
  set("Description", QString::fromStdU16String(list.GetTaskDescription(task)));
  // A task without a deadline shows its HalfTime date in this column, and "-" when both are 0.
  const TDateTime date = record.Deadline != 0 ? record.Deadline : record.HalfTime;
  set("Deadline", date == 0 ? QStringLiteral("-") : QString::fromStdString(FormatDateTime("c", date)))
      ->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
}

// Order matters here: the list is opened and sorted, the rows are filled in the sorted order, then
// the cell is selected and the title set. A task of 0, or one that is no longer in the list,
// selects row 1.
void TTaskManager::RefreshGrid(std::int32_t task, bool force) {
  TTasklist* list = List();
  if (!list) return;
  const std::string name = FileNameOf(list->BaseName());
  if (!force && name == shownName_) return;
  // Stays raised until the end and is lowered on the early return for an empty list too; left
  // raised, it would make CellChanged ignore the user's edits.
  filling_ = true;
  // The result is kept and handed back to CloseFile on both ways out.
  const bool opened = list->OpenFile();
  const int count = list->Order().Count();
  if (count == 0) {
    // An empty list leaves just the row that stands for the header, takes editing away and colours
    // the grid like a button.
    grid_->setRowCount(1);
    grid_->clearContents();
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setStyleSheet(QStringLiteral("QTableWidget { background: palette(button); }"));
    list->CloseFile(opened);
    shownName_ = name;
    filling_ = false;
    return;
  }
  // Undoes the look and the editing ban that an empty list may have left behind.
  grid_->setStyleSheet(QString());
  grid_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                         QAbstractItemView::AnyKeyPressed);
  // Has to precede the loop, which takes the task for a row from the same position in the order.
  list->SortByPriority();
  // One row more than there are tasks: 3 tasks make 4 rows, with the tasks in rows 1 to 3, so a
  // row number equals the position in the order.
  grid_->setRowCount(count + 1);
  // Row 0 stands for the fixed header row of the list.
  for (int c = 0; c < grid_->columnCount(); ++c) {
    auto* item = new QTableWidgetItem;
    item->setFlags(Qt::NoItemFlags);
    grid_->setItem(0, c, item);
  }
  grid_->setRowHidden(0, true);
  int selected = 1;
  for (int row = 1; row <= count; ++row) {
    const std::int32_t t = list->Order().GetElement(row);
    FillRow(row, t);
    if (t == task) selected = row;
  }
  list->CloseFile(opened);
  grid_->setCurrentCell(selected, ColumnOf(QStringLiteral("Value")));
  // Remembered for the next call without force, which compares this file name to decide whether
  // the grid is up to date.
  shownName_ = name;
  setWindowTitle(QStringLiteral("Tasklist: %1 (%2 tasks) [%3]")
                     .arg(QString::fromStdString(name))
                     .arg(count)
                     .arg(QString::fromStdString(list->BaseName())));
  grid_->setFocus();
  filling_ = false;
}

// Stores a user's edit in the tasklist. The column is recognised by its header text, and the task
// by the number kept in the row.
void TTaskManager::CellChanged(int row, int column) {
  if (filling_ || !List()) return;
  const std::int32_t task = TaskOfRow(row);
  if (task == 0) return;
  const QString header = grid_->horizontalHeaderItem(column)->text();
  // The number columns go to the list as Windows-1252 text, while the description is passed on as
  // UTF-16 and so keeps characters outside that code page.
  const std::string text = WideToCp1252(grid_->item(row, column)->text().toStdU16String());
  TTasklist& list = *List();
  bool changed = false;
  if (header == QLatin1String("Priority")) changed = list.SetTaskPriority(task, text);
  else if (header == QLatin1String("Value")) changed = list.SetTaskValue(task, text);
  else if (header == QLatin1String("Time")) changed = list.SetTaskTime(task, text);
  else if (header == QLatin1String("Description")) {
    if (list.SetTaskDescription(task, grid_->item(row, column)->text().toStdU16String()) > 0 && services_.titleChanged)
      services_.titleChanged(ElementOfRow(row));
  }
  // The row shows what was stored: an unreadable number goes back to the stored one.
  if (header != QLatin1String("Description") || changed) {
    // The row is rewritten in place: after a changed priority it stays where it is until a
    // refresh, such as Sort, orders the rows again.
    filling_ = true;
    FillRow(row, task);
    filling_ = false;
  }
}

void TTaskManager::View() {
  const std::int32_t element = ElementOfRow(grid_->currentRow());
  if (element > 0 && services_.viewElement) services_.viewElement(element);
}

// The window closes even when the current row has no element to show.
void TTaskManager::GoTo() {
  View();
  accept();
}

void TTaskManager::Dismiss() {
  const std::int32_t element = ElementOfRow(grid_->currentRow());
  if (element <= 0 || !services_.dismissTask) return;
  View();
  // Taken before the service runs, as the dismissed task's row decides which task is next. A false
  // result leaves the grid as it was.
  const std::int32_t next = NextRowTask();
  if (services_.dismissTask(element)) RefreshGrid(next, true);
}

void TTaskManager::EditParameters() {
  // The same task is selected again after the refresh, wherever its new parameters have sorted it
  // to.
  const std::int32_t task = CurrentTask();
  const std::int32_t element = ElementOfRow(grid_->currentRow());
  if (element <= 0 || !services_.editParameters) return;
  View();
  services_.editParameters(element);
  RefreshGrid(task, true);
}

void TTaskManager::AddTask() {
  if (!services_.addTask) return;
  const std::int32_t previous = CurrentTask();
  const std::int32_t task = services_.addTask();
  // A cancelled addition returns 0, and the selection goes back to the task that was current
  // before.
  RefreshGrid(task > 0 ? task : previous, true);
}

// Deletes through the element: the service removes it, and a task still in the order afterwards is
// reported and taken out of the list directly. That second path also serves a task whose record
// gives no element.
void TTaskManager::DeleteTask() {
  TTasklist* list = List();
  const std::int32_t task = CurrentTask();
  if (!list || task == 0 || list->Order().Count() == 0) return;
  const std::string description = WideToUtf8(list->GetTaskDescription(task));
  if (AskYesNoCancel("Delete task?\r\nTask: \"" + description + "\"") != idYes) return;
  // The neighbour and the element are both read while the task still exists; after the deletion
  // neither could be found from the current row.
  const std::int32_t next = NextRowTask();
  const std::int32_t element = ElementOfRow(grid_->currentRow());
  if (element > 0 && services_.removeElement) services_.removeElement(element);
  if (List() && List()->Order().Contains(task)) {
    ReportError("Deleted task is absent from the current tasklist: " + description);
    List()->DeleteTask(task);
  }
  RefreshGrid(next, true);
}

void TTaskManager::Sort() {
  if (!List() || List()->Order().Count() < 2) return;
  // Sorting happens inside RefreshGrid; passing the current task keeps it selected in its new row.
  RefreshGrid(CurrentTask(), true);
}

bool TTaskManager::FindText(const QString& text, bool matchCase, bool wholeWords) {
  // Kept for FindNext, which repeats the search with the same options.
  lastSearch_ = text;
  lastMatchCase_ = matchCase;
  lastWholeWords_ = wholeWords;
  std::string wanted = text.toStdString();
  // The wanted text and each description are folded the same way, so that the comparison is
  // between like forms.
  if (!matchCase) FoldSearchBytes(wanted);
  const int column = ColumnOf(QStringLiteral("Description"));
  // Goes down to the last row without wrapping round. A failed search leaves the current cell
  // alone, so repeating it from there searches the same rows.
  for (int row = grid_->currentRow() + 1; row < grid_->rowCount(); ++row) {
    const QTableWidgetItem* item = grid_->item(row, column);
    if (row < 1 || !item) continue;
    std::string description = item->text().toStdString();
    if (!matchCase) FoldSearchBytes(description);
    if (wholeWords ? ContainsSearchWord(wanted, description) : description.find(wanted) != std::string::npos) {
      grid_->setCurrentCell(row, column);
      return true;
    }
  }
  MessageBoxes().MsgDialogInformation("Text not found: " + WideToUtf8(text.toStdU16String()));
  return false;
}

void TTaskManager::Find() {
  // The program's find dialog, with its match case and whole word options; the search
  // starts when it is confirmed.
  if (!findDialog_) {
    // Created at the first use and kept for later ones; as a child of this window it is destroyed
    // along with it.
    findDialog_ = new TSimpleFindDialog(this);
    findDialog_->repeatSearch = [this] {
      // The dialog leaves its text and options in the shared search state, and they are read when
      // the search runs, not when the dialog opens.
      const TSearchState& state = SearchState();
      if (!state.wideSearchText.empty())
        FindText(QString::fromStdU16String(state.wideSearchText), state.caseSensitive, state.matchWords);
    };
  }
  // The search state is shared, so the kind is set at each opening, before the dialog shows.
  SearchState().searchKind = skTasklist;
  findDialog_->Open(false);
}

void TTaskManager::FindNext() {
  if (lastSearch_.isEmpty()) Find();
  else FindText(lastSearch_, lastMatchCase_, lastWholeWords_);
}

void TTaskManager::RandomJump() {
  const int rows = grid_->rowCount() - 1;
  // At least two tasks are needed: the loop draws until the row differs from the current one, and
  // with a single task it would not end.
  if (rows < 2) return;
  int row = grid_->currentRow();
  while (row == grid_->currentRow()) row = 1 + RandomSource().Random(rows);
  grid_->setCurrentCell(row, grid_->currentColumn());
  grid_->scrollToItem(grid_->item(row, grid_->currentColumn()), QAbstractItemView::PositionAtTop);
}

void TTaskManager::SelectRow() {
  if (grid_->rowCount() < 2) return;
  bool ok = false;
  // The range is that of the task rows, 1 to the row count less 1. With no current row, -1 is
  // raised to 1 as the start value.
  const int row = QInputDialog::getInt(this, QStringLiteral("Tasklist"), QStringLiteral("Input the row"),
                                       std::max(1, grid_->currentRow()), 1, grid_->rowCount() - 1, 1, &ok);
  if (ok) grid_->setCurrentCell(row, grid_->currentColumn());
}

void TTaskManager::OpenInBrowser() {
  TTasklist* list = List();
  std::string folder;
  if (!list || !GetSubsetsFolder(db_, folder)) return;
  TQueue elements;
  // A cancel stops the walk; the tasks gathered so far are shown, as a child browser does.
  TProgressBox box;
  box.Start("Generating tasklist browser", list->Order().Count());
  for (int i = 1; i <= list->Order().Count(); ++i) {
    // Progress is shown and a cancel noticed at every 200th task, so at 200, 400 and so on; a list
    // of 150 runs through without a check.
    if (i % 200 == 0) {
      box.ShowDone(i);
      if (box.Break()) break;
    }
    TTaskRecord record{};
    if (list->ReadTask(list->Order().GetElement(i), record) && record.Element > 0) {
      elements.AddElement(record.Element, true);
    }
  }
  box.Finish();
  // The file name is the same at each call, and the browser is opened on the file only after it
  // has been saved.
  const std::string file = folder + "/tasklist.sub";
  elements.SaveToFile(file);
  if (services_.openSubsetBrowser) services_.openSubsetBrowser(file);
  accept();
}

void TTaskManager::Export(bool html) {
  TTasklist* list = List();
  std::string folder;
  if (!list) return;
  GetReportsFolder(db_, folder);
  const QString file = PathToQString(ChooseFileName(folder, FileNameOf(list->BaseName()) + (html ? ".htm" : ".txt"), fkText));
  if (file.isEmpty() || !ConfirmOverwrite(PathFromQString(file))) return;
  // Text export does not ask and keeps this detail; the question below is for HTML.
  TTasklist::TExportDetail detail = TTasklist::edDescriptions;
  if (html) {
    const char choice = ChoicesCentered("Export options", "",
                                        {{'D', "&Descriptions only"},
                                         {'P', "&Priorities and description"},
                                         {'F', "&Full priority information"}});
    // A 0 means no option was chosen, and nothing is exported.
    if (choice == 0) return;
    detail = choice == 'F' ? TTasklist::edFull : choice == 'P' ? TTasklist::edPriorities : TTasklist::edDescriptions;
  }
  if (list->ExportTasklist(PathFromQString(file), html, detail) && html && services_.openFile) {
    services_.openFile(PathFromQString(file));
  }
}

// The tasklist reads the file and calls the addTaskFromText service for new tasks; the two counts
// come back through the last arguments and are reported after the refresh.
void TTaskManager::ImportText() {
  TTasklist* list = List();
  if (!list) return;
  // The tasklist's own text file is offered by name, in the tasklist's folder.
  const std::string& base = list->BaseName();
  const QString file = PathToQString(ChooseExistingFile(ParentDirectory(base), FileNameOf(base) + ".txt", fkText));
  if (file.isEmpty()) return;
  std::int32_t processed = 0, created = 0;
  list->ImportText(PathFromQString(file), services_.addTaskFromText, processed, created);
  RefreshGrid(CurrentTask(), true);
  MessageBoxes().MsgDialogInformation("Tasks processed: " + std::to_string(processed) + "\r\n" + "New tasks: " + std::to_string(created));
}

void TTaskManager::Verify() {
  if (!List()) return;
  List()->Verify();
  // Forced, because the tasklist is the same by name and the grid would otherwise not be rebuilt
  // after the check.
  RefreshGrid(CurrentTask(), true);
}

void TTaskManager::EditNextCell() {
  const int row = grid_->currentRow();
  if (row < 1) return;
  const QString header = grid_->horizontalHeaderItem(grid_->currentColumn())->text();
  QString next;
  if (header == QLatin1String("Priority")) next = QStringLiteral("Value");
  else if (header == QLatin1String("Value")) next = QStringLiteral("Time");
  else if (header == QLatin1String("Time")) next = QStringLiteral("Description");
  // After Description, or from a column outside the chain, next is empty and the move ends here.
  // The target is found by header, so the chain holds when columns have been dragged about.
  const int column = next.isEmpty() ? -1 : ColumnOf(next);
  if (column < 0) return;
  grid_->setCurrentCell(row, column);
  if (QTableWidgetItem* item = grid_->item(row, column)) grid_->editItem(item);
}

bool TTaskManager::eventFilter(QObject* watched, QEvent* event) {
  // The resize is only observed: the event goes on to the base class, so the viewport still
  // handles it.
  if (grid_ != nullptr && watched == grid_->viewport() && event->type() == QEvent::Resize) FitDescription();
  return QDialog::eventFilter(watched, event);
}

void TTaskManager::FitDescription() {
  const int description = ColumnOf(QStringLiteral("Description"));
  int others = 0;
  for (int c = 0; c < grid_->columnCount(); ++c) {
    if (c != description) others += grid_->columnWidth(c);
  }
  // With the start widths the other columns take 52 + 83 + 65 + 65 + 75 = 340, so a viewport of
  // 700 leaves 700 - 340 - 40 = 320 for the description. At 580 the result is 200, which is not
  // above the limit, and the column keeps its width.
  const int width = grid_->viewport()->width() - others - 40;
  if (width > 200) grid_->setColumnWidth(description, width);
}

void TTaskManager::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  FitDescription();
}

void TTaskManager::closeEvent(QCloseEvent* e) {
  // OpenTaskManager saves the placement again after exec, so it is stored whichever way the window
  // ends.
  SaveWindowPlacement(this, "Tasks");
  QDialog::closeEvent(e);
}

void OpenTaskManager(TDatabase& db, const TTaskManagerServices& services, std::int32_t task, QWidget* parent) {
  // Read before the window exists, since the box and the transfers change this option while it is
  // open.
  const std::int32_t before = CollectionOptions().currentTasklist;
  TTaskManager manager(db, services, parent);
  // Modal before its placement shows it: a window already shown stays modeless in exec().
  manager.setWindowModality(Qt::ApplicationModal);
  RestoreWindow(&manager, "Tasks");
  manager.RefreshGrid(task, true);
  manager.exec();
  SaveWindowPlacement(&manager, "Tasks");
  // A tasklist chosen in the box stays current for the window only. One that a transfer
  // emptied and deleted is not gone back to: the tasklist that took its tasks stays current.
  if (CollectionOptions().currentTasklist != before) {
    // If the earlier tasklist was emptied into another and deleted, this gives the one that took
    // its tasks; otherwise it gives the earlier one back.
    std::int32_t list = manager.TasklistTaking(before);
    db.CheckCurrentTasklist(list, true);
  }
}

// Looks up the default target by name in the collection's ini file and moves the current task
// there after a question. Without a usable target, or on No, it falls through to the parameters
// dialog; on Cancel it stops.
void TTaskManager::TransferTask() {
  const std::int32_t task = CurrentTask();
  if (task == 0 || !List()) return;
  try {
    const std::int32_t current = CollectionOptions().currentTasklist;
    std::string targetName;
    if (TIniFile* ini = db_.CollectionIni()) targetName = ini->ReadString("Tasklist Transfers", db_.GetTasklistName(current), "");
    std::int32_t target = 0;
    // The ini file holds a name, so it is matched against the registered tasklists, ignoring case,
    // to get the number. A name that matches none leaves target at 0.
    if (!targetName.empty())
      for (const TMemberChoice& c : RegistryChoices(db_, rkTasklist))
        if (SameText(db_.GetTasklistName(c.member), targetName)) {
          target = c.member;
          break;
        }
    if (target > 0 && target != current) {
      TTaskRecord record{};
      if (!List()->ReadTask(task, record)) return;
      const int answer = AskYesNoCancel("Transfer task?\r\n\r\nTask: \"" + WideToUtf8(List()->GetTaskDescription(task)) +
                                        "\"\r\nTarget tasklist: \"" + targetName + "\"");
      if (answer == idCancel) return;
      if (answer == idYes) {
        // Read before the move takes the task out of this list; the grid is refreshed only when
        // the move succeeded.
        const std::int32_t next = NextRowTask();
        std::int32_t moved = task;
        if (db_.ChangeTasklistAffiliation(record.Element, current, moved, target)) RefreshGrid(next, true);
        return;
      }
    }
    EditParameters();
  } catch (const std::exception& e) {
    ReportException("Error transferring task", &e);
  }
}

void TTaskManager::TransferTasklist() {
  if (!services_.requestTasklist) return;
  // The tasklist registry window picks the target; it answers after this window's own
  // command has returned, so the answer finds the manager only while it is open.
  QPointer<TTaskManager> self = this;
  services_.requestTasklist(CollectionOptions().currentTasklist, [self](std::int32_t target) {
    if (!self || target <= 0) return;
    // The transfer runs once the registry window has closed: it may delete the tasklist
    // that window showed.
    QMetaObject::invokeMethod(
        self, [self, target] { if (self) self->TransferTasklistTo(target); }, Qt::QueuedConnection);
  });
}

// One pass in the order of the transfers is enough. With 3 moved into 5 and later 5 into 8, asking
// for 3 turns it into 5 at the first entry and 8 at the second; a tasklist without an entry comes
// back unchanged.
std::int32_t TTaskManager::TasklistTaking(std::int32_t tasklist) const {
  // Each transfer deletes a tasklist once: the chain ends.
  for (const auto& [deleted, target] : transfers_)
    if (deleted == tasklist) tasklist = target;
  return tasklist;
}

void TTaskManager::TransferTasklistTo(std::int32_t target) {
  // The source is whatever tasklist is current when the transfer runs, which is after the registry
  // window has answered.
  const std::int32_t source = CollectionOptions().currentTasklist;
  const std::string sourceName = WideToUtf8(db_.TasklistTitle(source));
  if (target == source) {
    ReportWarning("Cannot transfer tasklist onto itself\r\nTasklist: " + sourceName);
    return;
  }
  if (AskYesNo("Transfer tasklist?\r\nFrom: " + sourceName + "\r\n" +
               "To: " + WideToUtf8(db_.TasklistTitle(target))) != idYes)
    return;
  TTasklistMerge merge;
  {
    TProgressBox box;
    merge = MergeTasklists(db_, source, target, &box);
    box.Finish();
  }
  std::int32_t list = target;
  // The target becomes current whether or not the source was emptied, and before the source is
  // deleted, so the deleted tasklist is not the current one.
  db_.CheckCurrentTasklist(list, true);
  if (merge.emptied) {
    if (TRegistry* tasklists = db_.GetRegistry(rkTasklist)) {
      tasklists->DeleteMember(source, false);
      // Recorded only when the registry confirms the deletion; a source that is still there can be
      // returned to when the window closes.
      if (tasklists->IsDeleted(source)) transfers_.emplace_back(source, target);
    }
    const int gone = combo_->findData(source);
    if (gone >= 0) combo_->removeItem(gone);
  }
  // Looked up after the removal, which shifts the indexes of the entries behind the removed one.
  combo_->setCurrentIndex(combo_->findData(list));
  combo_->setProperty("comboTag", list);
  // Task 0 selects the first row of the tasklist that is now current.
  RefreshGrid(0, true);
}

}  // namespace qv
