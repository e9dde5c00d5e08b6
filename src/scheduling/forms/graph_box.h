// The surface a TGraph is drawn on: a widget that paints the graph with QPainter at every
// paint (so it stays crisp at any size and screen scale) and turns a horizontal drag of
// the plot with the mouse into a shift in points.
#pragma once

#include <QPixmap>
#include <QWidget>
#include <functional>
#include <string>

#include "scheduling/graph.h"

namespace qv {

// Draws the whole graph on the painter over a surface of the size.
void PaintGraph(TGraph& graph, QPainter& painter, const QSize& size,
                const std::function<std::string(std::int32_t)>& dayText);

class TGraphBox : public QWidget {
  Q_OBJECT

 public:
  TGraphBox(TGraph& graph, QWidget* parent = nullptr);
  // Collection day to its date text, for a date axis.
  std::function<std::string(std::int32_t)> dayText;
  // Whether a press starts a drag of the plot.
  std::function<bool()> canDrag;

 signals:
  // A drag ended with a shift of the plot by so many points (positive: to later points).
  void dragged(int shift);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  TGraph& graph_;
  QPixmap snapshot_;  // the plot while a drag is in progress
  int dragX_ = 0;
};

}  // namespace qv
