// The timeline window ("Repetition timeline"): one row per day with the day's blocks over
// a 24-hour scale, its use time beside it and the two optimum-hour curves of the circadian
// approximation; blocks are selected, added with two clicks, deleted and marked; timeline
// files are opened, made and saved; a second page shows the distribution of block lengths.
#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "plan_sleep/timeline_edits.h"

class QScrollBar;
class QTabWidget;
class QTimer;
class QLabel;
class QMenu;
class QMenuBar;
class QAction;

namespace qv {

class TSleepForm final : public QDialog {
  Q_OBJECT

 public:
  explicit TSleepForm(QWidget* parent = nullptr);

  // Layout of the log (recomputed on resize).
  int ChartWidth() const { return chartWidth_; }
  int RowHeight() const { return rowHeight_; }
  int RowsPerPage() const { return rowsPerPage_; }
  int TopDay() const { return topDay_; }
  TBlockRef Selected() const { return selected_; }
  void SetTopDay(int day);
  void Select(TBlockRef block);
  // The day and hour at a point of the log.
  int DayAtY(int y) const;
  double HourAtX(int x) const;
  int XOfHour(double hour) const;
  // A press inside the chart: selects a block or starts / ends adding one.
  void PressAt(int x, int y);
  void Recompute();
  void ShowLastPage();

  // The file dialogs (replaceable by tests), started in the folder with the name; "" cancels.
  std::function<std::string(const std::string& folder, const std::string& name)> chooseOpenFile;
  std::function<std::string(const std::string& folder, const std::string& name)> chooseSaveFile;

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void reject() override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  friend class TSleepLog;
  void Layout();
  void PaintLog(class QPainter& painter);
  void PaintDistribution(class QPainter& painter);
  void SetScrollRange();
  // The save question: false when the user cancelled (the command stops).
  bool SaveIfModified();
  void NewFile();
  void OpenFile();
  void SaveFile();
  void SaveFileAs();
  void GoToDay();
  void DeleteSelected();
  // Toggles the awakening (or retirement) mark of the selected block after a question.
  void ToggleMark(bool awakening);
  void ScrollToSelection();
  void CancelAdding();
  // The lines of the block data panel for the selected block (none without one).
  std::vector<std::string> BlockDataLines() const;
  // The panel stands beside the chart in place of the days' texts.
  bool PanelShown() const;

  QMenuBar* menuBar_ = nullptr;
  QWidget* log_ = nullptr;
  QWidget* distribution_ = nullptr;
  QScrollBar* scroll_ = nullptr;
  QTabWidget* pages_ = nullptr;
  QTimer* adding_ = nullptr;
  QLabel* status_ = nullptr;
  QMenu* popup_ = nullptr;
  QAction* forced_ = nullptr;
  QAction* delayed_ = nullptr;
  QAction* info_ = nullptr;
  QAction* trace_ = nullptr;
  int chartWidth_ = 200;
  int chartHeight_ = 100;
  int rowsPerPage_ = 1;
  int rowHeight_ = 12;
  int topDay_ = 0;
  TBlockRef selected_;
  // Trace has selected a block under the mouse since it was turned on.
  bool traced_ = false;
  bool addingOn_ = false;
  double addingStart_ = 0;
  int addingX_ = 0;
  int addingDay_ = 0;
  bool blink_ = false;
};

// Opens the timeline window over the program's timeline, modally.
void ShowSleepSchedule(QWidget* parent);

}  // namespace qv
