// The repetitions graph dialog TRepGraphDlg ("Repetitions graph"): the dots of every past
// repetition of a set of elements appear element after element as the dialog shows, and
// the average interval per repetition number is drawn for each number of lapses. Opened
// modally by a browser for its list.
#pragma once

#include <QDialog>
#include <QImage>
#include <cstdint>
#include <memory>
#include <vector>

#include "scheduling/repetitions_graph.h"

class QTimer;

namespace qv {

class TDatabase;

class TRepGraphDlg final : public QDialog {
  Q_OBJECT

 public:
  TRepGraphDlg(TDatabase& db, std::vector<std::int32_t> elements, QWidget* parent = nullptr);
  ~TRepGraphDlg() override;

  // How many elements of the set have been taken in; whether Close stopped the animation.
  int Processed() const { return processed_; }
  bool Stopped() const { return stopped_; }
  const TRepetitionsGraphTables& Tables() const { return tables_; }
  // Takes in the next elements (at most `count`); false when all are in or it stopped.
  bool ProcessSome(int count);
  void CloseBtnClick();
  // Draws frame, axes, the dots taken in so far and the curves.
  void PaintGraph(class QPainter& painter, int width, int height);

 private:
  TDatabase& db_;
  std::vector<std::int32_t> elements_;
  TRepetitionsGraphTables tables_;
  int processed_ = 0;
  bool stopped_ = false;
  bool historyOpened_ = false;
  QWidget* box_ = nullptr;
  QTimer* timer_ = nullptr;
  QImage dots_;
};

}  // namespace qv
