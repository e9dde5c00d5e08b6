// The workload calendar TWorkload (caption "Workload"): the collection's repetition
// schedule and learning history as a Daily page (one panel per month), a Monthly page
// (one panel per year) and a Graph page (the graphic workload). The tables are filled by
// the core (scheduling/workload_tables.h); this window lays the panels out, moves
// through the months and years, and exports the learning history.
//
// Wiring (by the main window): one window at a time, made by OpenWorkload and freed on
// close; RefreshWorkload() after a change of the schedule; `onClosed` brings the element
// window to the front.
#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "scheduling/workload_tables.h"

class QComboBox;
class QKeyEvent;
class QMenu;
class QTabWidget;
class QTableWidget;

namespace qv {

class TDatabase;
class TWorkloadForm;

class TWorkload : public QWidget {
  Q_OBJECT

 public:
  explicit TWorkload(TDatabase& db, QWidget* parent = nullptr);
  ~TWorkload() override;

  // The open calendar, nullptr when none.
  static TWorkload* Instance();
  // Marks both tables for refilling and refills the one whose page is active.
  void RefreshWorkload();

  // The pages: 0 Daily, 1 Monthly, 2 Graph.
  void ShowPage(int page);
  int ActivePage() const;
  void SetDisplayType(const std::string& name);
  void SetDateFormat(const std::string& name);
  void ChangeTypeClick();
  void AheadClick();
  void Ahead4Click();
  void BackClick();
  void Back4Click();
  void GoToStart();
  void GoToEnd();
  void ExportWorkloadClick();
  void ShowMonthInDaily();
  // The eye button and the local menu's View: the active page's double click.
  void EyeButtonClick();

  TWorkloadCalendar& Calendar() { return cal_; }
  const TWorkloadGrid& DailyGrid() const { return daily_; }
  const TWorkloadGrid& MonthlyGrid() const { return monthly_; }
  QTableWidget* DailyTable() const { return grid1_; }
  QTableWidget* MonthlyTable() const { return grid2_; }
  TWorkloadForm* GraphPage() const { return graph_; }
  std::uint8_t DisplayType() const { return type_; }

  // Chooses the export file in the folder with the proposed name; "" when cancelled
  // (replaceable by tests).
  std::function<std::string(const std::string& folder, const std::string& name)> chooseExportFile;
  std::function<void()> onClosed;
  // The main window's tool bars are hidden while the calendar is the active window.
  std::function<void()> hideToolbars;
  std::function<void()> showToolbars;
  // The browsers (installed by the main window): of the elements scheduled from the first
  // to the last day (outstanding kind 0 all, 1 items, 2 topics); of a subset file.
  std::function<void(std::uint16_t first, std::uint16_t last, std::uint8_t kind)> browseScheduledDays;
  std::function<void(const std::string& file)> openSubsetBrowser;
  // Browses the elements of the selected day of the daily table: those scheduled on it,
  // or, for a past day or a history display type, those repeated on it.
  void ViewDay();
  void BrowseRepetitionsOfDay(std::int32_t day);
  // Clears the retention records of the selected day of the daily table (in Ret.dat and
  // BackRet.dat) once the user agrees: for records that drifted apart.
  void DeleteRetentionClick();

 protected:
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void changeEvent(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void BuildControls();
  // The keys of the local menu (Alt+D, Alt+M, Alt+G, Ctrl+Tab, Esc); true when taken.
  bool LocalMenuKey(QKeyEvent* key);
  void Layout();
  // The columns of a table's panels: each panel's three widths, 4 pixels for the
  // separator, 0 for the very last column. A text wider than its cell is cut at the edge.
  void SetColumnWidths(QTableWidget* table, int panels, const std::array<int, 3>& widths);
  // The focus to whichever table can take it.
  void FocusTable();
  // The work of a page change: the graph made on its first visit, the daily table moved
  // to the month selected in the monthly one and the other way round.
  void PageChanged(int page);
  void RefreshDaily();
  void RefreshMonthly();
  void ShowGrid(const TWorkloadGrid& grid, QTableWidget* table);
  void SelectDayCell(int column, int row);
  void ChooseFocusDay(std::int32_t day);
  // The daily table moved to the day's month and the day focused; on the other pages the
  // monthly table moved to its year and its month selected.
  void GoToDay(std::int32_t target);
  void MonthlyMove(int column, int row);
  // A press, double click or drag of the mouse over a column of the monthly table other
  // than a value column: true when the event is taken here (it selects nothing).
  bool MonthlyMouseOffValues(QEvent* e);
  void TypeChanged();
  void ApplyComboColours();
  std::int32_t SelectedDay() const;

  TDatabase& db_;
  TWorkloadCalendar cal_;
  TWorkloadGrid daily_;
  TWorkloadGrid monthly_;
  std::uint8_t type_ = wtWorkload;
  QTabWidget* pages_ = nullptr;
  QTableWidget* grid1_ = nullptr;
  QTableWidget* grid2_ = nullptr;
  QComboBox* typeCombo_ = nullptr;
  QComboBox* formatCombo_ = nullptr;
  QMenu* localMenu_ = nullptr;
  TWorkloadForm* graph_ = nullptr;
  bool layoutPosted_ = false;
  bool shown_ = false;
};

}  // namespace qv
