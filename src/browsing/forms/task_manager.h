// The task manager ("Tasklist"): the current tasklist as a grid sorted by priority, with
// value, time, priority and description edited in place, the tasklist chosen in its box,
// and the commands that add, delete, dismiss and find tasks and import, export and verify
// the list. What needs the element window comes through TTaskManagerServices.
#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class QComboBox;
class QTableWidget;

namespace qv {

class TDatabase;
class TSimpleFindDialog;
class TTasklist;

struct TTaskManagerServices {
  // The element window shows the element.
  std::function<void(std::int32_t element)> viewElement;
  // Dismisses the task element into the task archive; true when it did.
  std::function<bool(std::int32_t element)> dismissTask;
  // The element parameters dialog of the element.
  std::function<void(std::int32_t element)> editParameters;
  // Adds a task element and opens its parameters; its task number, 0 when cancelled.
  std::function<std::int32_t()> addTask;
  // Deletes the element without asking.
  std::function<void(std::int32_t element)> removeElement;
  // A new task element for an imported description; its task number.
  std::function<std::int32_t(const std::u16string&, double value, double time)> addTaskFromText;
  // Opens a subset browser on the file.
  std::function<void(const std::string& file)> openSubsetBrowser;
  // A selected row's element goes into the element window's history.
  std::function<void(std::int32_t element)> addToHistory;
  // Opens a file with its default program.
  std::function<void(const std::string& file)> openFile;
  // The element's title changed with its task's description: the windows that show the
  // element show the new title.
  std::function<void(std::int32_t element)> titleChanged;
  // Opens the tasklist registry window to pick a tasklist, starting at `initial`; the
  // member the user accepts there is handed to `answer`.
  std::function<void(std::int32_t initial, std::function<void(std::int32_t member)> answer)> requestTasklist;
};

class TTaskManager final : public QDialog {
  Q_OBJECT

 public:
  TTaskManager(TDatabase& db, TTaskManagerServices services, QWidget* parent = nullptr);

  // Rebuilds the grid from the current tasklist, sorted, with the task's row selected;
  // without `force` nothing happens while the grid shows the current tasklist already.
  void RefreshGrid(std::int32_t task, bool force);

  QTableWidget* Grid() const { return grid_; }
  QComboBox* TaskCombo() const { return combo_; }
  // The task of the current row (0 none).
  std::int32_t CurrentTask() const;

  // The commands.
  void View();
  void GoTo();
  void Dismiss();
  void EditParameters();
  void AddTask();
  void DeleteTask();
  void Sort();
  void Find();
  void FindNext();
  void RandomJump();
  void SelectRow();
  void OpenInBrowser();
  void Export(bool html);
  void ExportHtml() { Export(true); }
  void ImportText();
  void Verify();
  // Transfer task (Ctrl+T): to the transfer default of the shown tasklist (collection.ini
  // [Tasklist Transfers]) after a question; without one, or on No, the task's parameters.
  void TransferTask();
  // Transfer tasklist: the target is picked in the tasklist registry window (starting at
  // the current tasklist), then TransferTasklistTo.
  void TransferTasklist();
  // Every task of the shown tasklist moves to the target, which becomes current; an
  // emptied tasklist leaves the tasklist registry.
  void TransferTasklistTo(std::int32_t target);
  // The tasklist that holds the tasks of the given one now: the target of the transfer
  // that emptied it and deleted it from the registry (followed on through later
  // transfers), else the tasklist itself.
  std::int32_t TasklistTaking(std::int32_t tasklist) const;
  // Finds the text in the descriptions from the row after the current one: ignoring case
  // unless `matchCase`, as a whole word with `wholeWords`.
  bool FindText(const QString& text, bool matchCase = false, bool wholeWords = false);

 protected:
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  TTasklist* List() const;
  int ColumnOf(const QString& header) const;
  void FillRow(int row, std::int32_t task);
  void CellChanged(int row, int column);
  std::int32_t TaskOfRow(int row) const;
  std::int32_t ElementOfRow(int row) const;
  std::int32_t NextRowTask() const;
  void FitDescription();
  // After Enter in an edited cell: Priority goes on to Value, Value to Time, Time to
  // Description.
  void EditNextCell();

  TDatabase& db_;
  TTaskManagerServices services_;
  QTableWidget* grid_ = nullptr;
  QComboBox* combo_ = nullptr;
  std::string shownName_;
  QString lastSearch_;
  bool lastMatchCase_ = false;
  bool lastWholeWords_ = false;
  TSimpleFindDialog* findDialog_ = nullptr;
  bool filling_ = false;
  // The transfers that deleted their emptied tasklist: (the deleted one, its target).
  std::vector<std::pair<std::int32_t, std::int32_t>> transfers_;
};

// Shows the task manager modally over `parent` at the task (0: the first row).
void OpenTaskManager(TDatabase& db, const TTaskManagerServices& services, std::int32_t task, QWidget* parent);

}  // namespace qv
