// The element data window TParams: the learning data of one element in a grid of 12
// named rows and, beside it, the preview of the repetition in progress. It is made once
// at start-up and lives until shut-down; closing it only hides it. What it shows comes
// from TElementData (statistics/element_data.h).
#pragma once

#include <QWidget>
#include <functional>

#include "statistics/element_data.h"

class QMenu;
class QTableWidget;

namespace qv {

class TParams : public QWidget {
  Q_OBJECT

 public:
  explicit TParams(TDatabase& db, QWidget* parent = nullptr);

  TElementData& Core() { return core_; }
  QTableWidget* DataGrid() const { return grid1_; }
  QTableWidget* PreviewGrid() const { return grid2_; }

  void ShowElementData(std::int32_t n);
  void ShowItemRepetitionData(const TItemOptimizationData& data);
  void ShowTopicRepetitionData(const TItemInfo& record, std::int32_t newInterval);
  void ClearRepetitionData();
  // Commits the current row of the element data grid.
  void EditElementData();
  void ShowElementDifficulty();

  // The element window to front; the repetition history of the shown element.
  std::function<void()> bringElementWindowToFront;
  std::function<void(std::int32_t)> showRepetitionHistory;

 protected:
  void closeEvent(QCloseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowTables();
  // Stores the value of a row of the element data grid and shows the element again.
  void CommitRow(int row);
  void ShowGrid(QTableWidget* grid, TStatisticsTable& table);
  void RowMoved(int oldVisual, int newVisual);
  void Hint(QTableWidget* grid, int row);

  TElementData core_;
  QTableWidget* grid1_ = nullptr;
  QTableWidget* grid2_ = nullptr;
  QMenu* menu_ = nullptr;
  int hintedRow_ = -1;
  bool filling_ = false;
};

}  // namespace qv
