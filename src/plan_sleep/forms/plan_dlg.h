// The plan window ("Schedule plan"): the plan list, the day length and the command
// buttons above the plan table, an editable grid whose computed columns are refilled
// after every change. Everything the commands do is in TPlan; the window shows it.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "plan_sleep/plan.h"

class QComboBox;
class QKeyEvent;
class QLineEdit;
class QMenu;
class QTableWidget;
class QTimer;
class QToolButton;

namespace qv {

class TPlanDlg final : public QWidget {
  Q_OBJECT

 public:
  explicit TPlanDlg(QWidget* owner);
  ~TPlanDlg() override;

  // The open plan window, nullptr when none.
  static TPlanDlg* Instance();

  TPlan& Plan() { return plan_; }
  // Opens a plan by name (in the plans folder) or by full path (".txt").
  void OpenPlan(const std::string& nameOrPath);
  // Saves; an empty path saves to the current plan (asking for a name for a new plan).
  bool SavePlan(const std::string& path, bool resolve);
  bool SavePlanAs();
  bool CanClosePlan();
  // The grid shows the plan again.
  void Refresh();
  QTableWidget* Grid() const { return grid_; }

  // What the window asks of the program: the alarm switched off (posted), and what
  // follows its closing.
  std::function<void()> postAlarmReset;
  // Choose MP3: the alarm's sound chosen among the open collection's sound files.
  std::function<void()> chooseAlarmSound;
  std::function<void()> onClosed;
  // The main window's undocked toolbars are hidden while the window is active and shown
  // again when it closes.
  std::function<void()> hideToolbars;
  std::function<void()> showToolbars;
  // The file dialogs (replaceable by tests): a file to open, a file to save to; "" cancels.
  std::function<std::string(const std::string& folder)> chooseOpenFile;
  std::function<std::string(const std::string& folder, const std::string& name)> chooseSaveFile;

 protected:
  void closeEvent(QCloseEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void BuildWindow();
  void FillPlanList();
  void RunCommand(const std::function<void()>& command);
  void CellEdited(int row, int column);
  // Enter committed the cell (grid row and column): the current cell moves on.
  void EnterCommitted(int row, int column);
  void CellClicked(int row, int column);
  void BeginActivity(bool withAlarm);
  void EditActivityText();
  void EditActivityOptions();
  void Archive();
  void NewPlan();
  void OpenSelectedPlan();
  void RestoreLayout();
  void SaveLayout();
  void FitActivityColumn();
  void RefreshAlarmMenu();
  // The key is one of the window's menu keys (those that run an item wherever the keyboard is).
  bool IsMenuKey(const QKeyEvent* key) const;

  TPlan plan_;
  QComboBox* planList_ = nullptr;
  QLineEdit* lengthEdit_ = nullptr;
  QTableWidget* grid_ = nullptr;
  QToolButton* saveButton_ = nullptr;
  QMenu* menu_ = nullptr;
  QAction* stopAlarm_ = nullptr;
  QAction* autoAlarm_ = nullptr;
  QTimer* repaint_ = nullptr;
  bool refreshing_ = false;
  bool shownOnce_ = false;
  // Where Open starts: the plans folder, then the folder of the plan last opened with it.
  std::string openFolder_;
};

// The activity options dialog ("Activity Options"): the alternatives of the current row
// and its length.
class TPlanParamDlg final : public QDialog {
  Q_OBJECT

 public:
  TPlanParamDlg(TPlanDlg& plan, int maxLength, const std::string& text);

  // The composed activity text ("" after Cancel) and the maximum length.
  const std::string& Text() const { return text_; }
  int MaxLength() const { return maxLength_; }
  void OkClick();

 protected:
  void reject() override;
  void done(int result) override;
  void changeEvent(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  TActivityOptions ReadList() const;
  // The columns and rows sized to the list, as it shows and whenever it is resized.
  void FitList();
  // A row dragged by its header from one place to another: its alternative and length
  // move, those between shift by one.
  void MoveOption(int from, int to);
  // Del in the list: asks, then the alternatives below the current one move up.
  void DeleteOption();
  // The row labels: the numbers 1 to 7 under "No", or the days under "Day".
  void FillRowLabels();
  TPlanDlg& plan_;
  int maxLength_;
  std::string text_;
  bool modified_ = false;
  QTableWidget* list_ = nullptr;
  QLineEdit* lengthEdit_ = nullptr;
  QLineEdit* marginEdit_ = nullptr;
  class QRadioButton* byDay_ = nullptr;
};

}  // namespace qv
