// The repetitions graph dialog TRepGraphDlg ("Repetitions graph"): the dots of every past
// repetition of a set of elements appear element after element as the dialog shows, and
// the average interval per repetition number is drawn for each number of lapses. Opened
// modally by a browser for its list.
#pragma once

#include <QDialog>
#include <QImage>
#include <cstdint>
#include <vector>

#include "scheduling/repetitions_graph.h"

class QPainter;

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
  // Takes in the element after the first `Processed` ones and draws its dots; false when
  // the whole set was in already.
  bool ProcessElement();
  // Takes in what is left of the set, one element after another, and lets the program
  // handle its pending messages after each, so that Close stops after the element in hand
  // and the window repaints. Started by the first paint.
  void ProcessRemaining();
  void CloseBtnClick();
  // Draws frame, axes, the dots taken in so far and the curves.
  void PaintGraph(QPainter& painter, int width, int height);

 protected:
  // However the dialog closes (Close, Esc, the title bar), the animation stops.
  void done(int result) override;

 private:
  TDatabase& db_;
  std::vector<std::int32_t> elements_;
  TRepetitionsGraphTables tables_;
  int processed_ = 0;
  bool stopped_ = false;
  bool running_ = false;
  bool historyOpened_ = false;
  QWidget* box_ = nullptr;
  QImage dots_;
};

}  // namespace qv
