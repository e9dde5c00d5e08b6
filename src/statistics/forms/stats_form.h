// The statistics window TStats: a two-column grid of the 34 named figures of the open
// collection with a small toolbar and local menu. It is made once at start-up and lives
// until shut-down; closing it only hides it.
//
// Wiring (by the main window):
// - SetDatabase() with the program's collection object; the collection's
//   TDatabaseServices::RefreshStatistics and the element window's refreshStatistics call
//   UpdateStatistics(); the collection's statistics caption goes to SetCaption().
// - The window's own one-second timer refreshes the rows Date, Alarm and Time while it is
//   shown (UpdateTimeStatistics(false)); the main window's tick may call it as well.
// - Core().Services() answers what the figures need of the other windows (learning mode,
//   list learning, the alarm, the status bar, the element window to front); Commands()
//   what the toolbar and the local menu open.
#pragma once

#include <QTimer>
#include <QWidget>
#include <functional>
#include <string>

#include "statistics/statistics.h"

class QMenu;
class QTableWidget;
class QToolBar;
class QToolButton;
class QAction;

namespace qv {

// What the toolbar and the local menu open; an empty function does nothing.
struct TStatsCommands {
  std::function<void()> openWorkload;
  std::function<void()> openAnalysis;
  std::function<void()> arrangeWarriorLayout;
  std::function<void(const std::string& topic)> openHelpTopic;
  // Exports the statistics text of the grid's rows, as shown, to a report file.
  std::function<void()> exportReport;
};

class TStats : public QWidget {
  Q_OBJECT

 public:
  explicit TStats(QWidget* parent = nullptr);
  ~TStats() override;

  TStatistics& Core() { return core_; }
  TStatsCommands& Commands() { return commands_; }
  void SetDatabase(TDatabase* db) { core_.SetDatabase(db); }
  // "Statistics [" + collection name + "]", as the collection gives it.
  void SetCaption(const std::string& caption);
  // Left and top twice the window margin, 250 wide, 0.77 of the screen high.
  void SetDefaultBounds(int windowMargin);

  QTableWidget* Grid() const { return grid_; }
  QTimer& TimeTimer() { return timer_; }

 public slots:
  // Every row afresh (nothing without an open collection).
  void UpdateStatistics();
  // Date, Alarm and Time, when the window is shown or `force` is set.
  void UpdateTimeStatistics(bool force);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The grid shows the core's table: names, values and the value cells' colours.
  void ShowTable();
  void PaintValueCell(int row);
  void EnterPressed();
  void RowMoved(int oldVisual, int newVisual);
  void CellEntered(int row);
  bool AlarmRowInUse() const;
  // While the user may be typing into the Alarm row, its cell keeps what was typed.
  void KeepTypedAlarm();
  void FitColumns();
  // Shows the toolbar buttons and menu items whose command is installed, hides the others.
  void OfferInstalledCommands();

  TStatistics core_;
  TStatsCommands commands_;
  QTableWidget* grid_ = nullptr;
  QMenu* localMenu_ = nullptr;
  QToolBar* toolBar_ = nullptr;
  QToolButton* menuButton_ = nullptr;
  QToolButton* workloadButton_ = nullptr;
  QToolButton* analysisButton_ = nullptr;
  QToolButton* warriorButton_ = nullptr;
  QToolButton* helpButton_ = nullptr;
  QAction* calendarItem_ = nullptr;
  QAction* reportItem_ = nullptr;
  QTimer timer_;
  int hintedRow_ = -1;
  bool filling_ = false;
};

}  // namespace qv
