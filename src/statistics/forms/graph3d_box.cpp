/*
 * Paints a TGraph3D with QPainter, from coordinates that the graph works out afresh for the given
 * size. The widget's paint event calls PaintGraph3D(), which draws from back to front: background,
 * axes and labels, coloured polygons, then edges.
 */
#include "statistics/forms/graph3d_box.h"

#include <QGuiApplication>
#include <QPainter>

#include "foundation/forms/qt_text.h"

namespace qv {

namespace {

// The colour is packed as 0xRRGGBB: 0xFF8000 gives red 255, green 128, blue 0.
QColor Rgb(std::uint32_t rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }
QPoint Pt(const TSurfacePoint& p) { return {p.x, p.y}; }

}  // namespace

void PaintGraph3D(TGraph3D& graph, QPainter& p, const QSize& size) {
  const TSurfaceDrawing d = graph.Layout(size.width(), size.height());
  const QColor face = QGuiApplication::palette().color(QPalette::Button);
  p.fillRect(QRect(QPoint(0, 0), size), face);
  p.fillRect(QRect(QPoint(d.plotLeft, d.plotTop), QPoint(d.plotRight, d.plotBottom)), QColor(0, 255, 255));
  QFont font("Arial");
  // pointSizeF() is -1 for a font sized in pixels; 9 points are used then.
  font.setPointSizeF(p.font().pointSizeF() > 0 ? p.font().pointSizeF() : 9);
  p.setFont(font);
  p.setPen(QPen(Qt::black, 1));
  for (const TSurfaceLine& l : d.axes) p.drawLine(Pt(l.from), Pt(l.to));
  const QFontMetrics metrics(font);
  const QString title = ToQString(graph.SurfaceTitle);
  // drawText() takes the baseline, so adding the ascent puts the top of the text at 3.
  p.drawText((size.width() - metrics.horizontalAdvance(title)) / 2, 3 + metrics.ascent(), title);
  const QString depth = ToQString(graph.DepthLabel);
  p.drawText(size.width() - metrics.horizontalAdvance(depth) - 30,
             static_cast<int>(0.86 * d.plotBottom) + metrics.ascent(), depth);
  p.drawText(2 * metrics.averageCharWidth(), d.plotBottom + 1 + metrics.ascent(), ToQString(graph.XLabel));
  p.setRenderHint(QPainter::Antialiasing, false);
  for (const TSurfacePolygon& polygon : d.polygons) {
    p.setBrush(Rgb(polygon.colour));
    const QPoint corners[4] = {Pt(polygon.corners[0]), Pt(polygon.corners[1]), Pt(polygon.corners[2]),
                               Pt(polygon.corners[3])};
    p.drawPolygon(corners, 4);
  }
  // Drawn after the polygons, whose fill would otherwise cover them.
  for (const TSurfaceLine& l : d.edges) p.drawLine(Pt(l.from), Pt(l.to));
  p.setBrush(face);
}

TGraph3DBox::TGraph3DBox(TGraph3D& graph, QWidget* parent) : QWidget(parent), graph_(graph) {
  // Qt skips erasing the background, which is fine because PaintGraph3D() fills the whole size
  // first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TGraph3DBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  PaintGraph3D(graph_, painter, size());
  QGuiApplication::restoreOverrideCursor();
}

}  // namespace qv
