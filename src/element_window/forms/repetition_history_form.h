// The repetition history window: one element's history as a grid, latest repetition
// first. It stays on top and is shown without waiting; the element window closes it when
// it enters an element; at most one exists at a time.
#pragma once

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>

class QTableView;
class QTableWidget;

namespace qv {

class TDatabase;

class TRepHistoryForm final : public QWidget {
  Q_OBJECT
 public:
  // `deleteHistory` is the element window's command that asks and deletes the history.
  TRepHistoryForm(TDatabase& db, std::int32_t element, std::function<void()> deleteHistory, QWidget* parent);
  ~TRepHistoryForm() override;

  QTableWidget* Grid() const { return grid_; }
  // The view of the fixed "No" column that lies over the grid's first column.
  QTableView* FixedColumn() const { return fixed_; }
  std::int32_t Element() const { return element_; }

  // "&Copy": the grid onto the clipboard. "&Delete": the element's history, then closes.
  void CopyClick();
  void DeleteClick();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowHistory();
  void FixFirstColumn();
  void PlaceFixedColumn();
  // Moves the current cell of the row out of the fixed column.
  void LeaveFixedColumn(int row);

  TDatabase& db_;
  std::int32_t element_;
  std::function<void()> deleteHistory_;
  QPointer<QTableWidget> grid_;
  QPointer<QTableView> fixed_;
};

// The window for the element: the existing one brought to the front when it shows that
// element, else a new one.
TRepHistoryForm* ShowRepetitionHistory(TDatabase& db, std::int32_t element, std::function<void()> deleteHistory,
                                       QWidget* owner);
// The window when it exists, else nullptr.
TRepHistoryForm* RepetitionHistoryWindow();

}  // namespace qv
