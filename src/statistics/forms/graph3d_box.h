// The surface a TGraph3D is drawn on: a widget that lays the surface out for its own size
// and paints it with QPainter at every paint, so that it stays crisp at any size.
#pragma once

#include <QWidget>

#include "statistics/graph3d.h"

namespace qv {

// Draws the whole surface on the painter over a surface of the size.
void PaintGraph3D(TGraph3D& graph, QPainter& painter, const QSize& size);

class TGraph3DBox : public QWidget {
  Q_OBJECT

 public:
  TGraph3DBox(TGraph3D& graph, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  TGraph3D& graph_;
};

}  // namespace qv
