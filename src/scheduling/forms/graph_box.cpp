/*
 * Paints a TGraph with QPainter and lets the user drag its plot sideways. PaintGraph first has the
 * graph compute its plot rectangle, which the axis, curve and point helpers then read, and paints
 * from the background up to the captions. TGraphBox calls it at each paint except during a drag,
 * when it shifts a picture taken at the mouse press. The release ends the drag in the graph and
 * sends the shift out as a signal.
 */
#include "scheduling/forms/graph_box.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "foundation/forms/qt_text.h"

namespace qv {

namespace {

QColor Rgb(std::uint32_t rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

void ResetTools(QPainter& p, const QColor& face) {
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(face);
}

void DrawXAxis(TGraph& g, QPainter& p, const QSize& size, const std::function<std::string(std::int32_t)>& dayText) {
  const QFont saved = p.font();
  QFont font = saved;
  const double s = saved.pointSizeF();
  double labelSize = s;
  if (g.DateAxis == 1) {
    labelSize = 7;
  } else {
    if (g.XDecimals >= 2 && labelSize > 9) labelSize = 9;
    if (g.XDecimals >= 3 && labelSize > 7) labelSize = 7;
  }
  // pointSizeF() is -1 for a font sized in pixels; such a font keeps its size here unless the date
  // axis has set 7.
  if (labelSize > 0) font.setPointSizeF(labelSize);
  p.setFont(font);
  const QFontMetrics metrics(font);
  // The step is worked out from the width of a sample date in the label font, so the font must be
  // chosen first and the loop below must come after.
  g.ComputeLabelStep(size.width(), metrics.horizontalAdvance(" 23.Jan.05 "));
  const TPlotRect& r = g.Plot;
  // Holds the right edge of the last drawn label plus a gap of 8. The start of -100 lets the first
  // label through even when it begins left of the surface.
  int last = -100;
  QColor colour = Qt::black;
  for (int i = 1; i < g.PointCount; i += g.LabelStep) {
    const int x = g.PointX(i);
    if (i > 1) {
      p.setPen(Rgb(kGraphGrid));
      p.drawLine(x, r.T, x, r.B);
      p.setPen(Qt::black);
      p.drawLine(x, r.B, x, r.B + 5);
    } else {
      p.setPen(Qt::black);
      p.drawLine(x, r.T, x, r.B + 5);
    }
    const QString text = ToQString(g.XLabel(i, dayText));
    // The colour changes for a label that is then skipped as well, so two neighbouring drawn
    // labels can share a colour.
    colour = colour == QColor(Qt::black) ? Rgb(kGraphPointFill) : QColor(Qt::black);
    const int w = metrics.horizontalAdvance(text);
    const int xs = x - w / 2;
    // A label 40 wide centred on 100 runs from 80 to 120 and sets `last` to 128; a label that
    // would start at 128 or before is left out, though its grid line stays.
    if (xs > last) {
      p.setPen(colour);
      p.drawText(xs, r.B + 6 + metrics.ascent(), text);
      last = xs + w + 8;
    }
  }
  p.setFont(saved);
  p.setPen(Qt::black);
}

void DrawYAxis(TGraph& g, QPainter& p) {
  const TPlotRect& r = g.Plot;
  const QFontMetrics metrics(p.font());
  for (int k = 1; k <= g.YDivisions; ++k) {
    const int y = g.YLineRow(k);
    if (k != 1 && k != g.YDivisions) {
      p.setPen(Rgb(kGraphGrid));
      p.drawLine(r.R - 2, y, r.L, y);
      p.setPen(Qt::black);
      p.drawLine(r.L, y, r.L - 3, y);
    } else {
      p.setPen(Qt::black);
      p.drawLine(r.R - 2, y, r.L - 3, y);
    }
    const QString text = ToQString(g.YLabel(k));
    // drawText takes the baseline, so the ascent is added to put the top of the text 10 pixels
    // above the line. The text ends 5 pixels left of the plot.
    p.drawText(r.L - metrics.horizontalAdvance(text) - 5, y - 10 + metrics.ascent(), text);
  }
}

// Values are read from index 1 to PointCount. The strip above the plot is painted over afterwards,
// because the 4-pixel line can reach into it and the deviation text needs a clear ground.
void DrawCurve(TGraph& g, QPainter& p, const TGraph::TValues& curve, std::uint32_t colour, const QColor& face) {
  QPolygon line;
  for (int i = 1; i <= g.PointCount; ++i) line << QPoint(g.PointX(i), g.ValueY(curve[static_cast<std::size_t>(i)]));
  p.setPen(QPen(Rgb(colour), 4));
  p.drawPolyline(line);
  p.setPen(QPen(face, 1));
  p.setBrush(face);
  p.drawRect(QRect(QPoint(g.Plot.L, 0), QPoint(g.Plot.R + 5, g.Plot.T - 1)));
  p.setPen(Qt::black);
  const QString text = ToQString(TGraph::DeviationText(g.Deviation(curve)));
  p.drawText(g.Plot.R - QFontMetrics(p.font()).horizontalAdvance(text) - 4, 3 + QFontMetrics(p.font()).ascent(), text);
}

void DrawPoints(TGraph& g, QPainter& p) {
  if (g.LargestWeight() == 0) return;
  p.setBrush(Rgb(kGraphPointFill));
  p.setPen(QPen(Rgb(kGraphPointLine), 2));
  bool started = false;
  QPoint previous;
  for (int i = 1; i <= g.PointCount; ++i) {
    const double w = g.Weights[static_cast<std::size_t>(i)];
    // A point without weight is skipped and does not become `previous`, so the connecting line
    // runs straight across the gap.
    if (w == 0) continue;
    const int x = g.PointX(i);
    int y = g.ValueY(g.YValues[static_cast<std::size_t>(i)]);
    const int radius = TGraph::PointRadius(w);
    if (radius < 3 && y == g.Plot.B) --y;
    if (g.ConnectPoints) {
      if (started) p.drawLine(previous, QPoint(x, y));
      previous = QPoint(x, y);
      started = true;
    }
    // A QRect built from two corner points includes both of them: a radius of 3 gives a circle 7
    // pixels wide.
    p.drawEllipse(QRect(QPoint(x - radius, y - radius), QPoint(x + radius, y + radius)));
  }
}

}  // namespace

void PaintGraph(TGraph& g, QPainter& p, const QSize& size, const std::function<std::string(std::int32_t)>& dayText) {
  const QColor face = QGuiApplication::palette().color(QPalette::Button);
  g.ComputePlotRect(size.width(), size.height());
  if (g.PointCount < 2) return;
  p.setRenderHint(QPainter::Antialiasing, true);
  const TPlotRect& r = g.Plot;
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(Rgb(kGraphBackground));
  p.drawRect(QRect(QPoint(r.L, r.T), QPoint(r.R, r.B)));
  ResetTools(p, face);
  DrawXAxis(g, p, size, dayText);
  DrawYAxis(g, p);
  int markerX = 0;
  if (g.MarkerColumn(markerX)) {
    p.setPen(QPen(Rgb(kGraphCurve2), 4));
    p.drawLine(markerX, r.T, markerX, r.B);
  }
  // Each curve clears the strip above the plot, so the deviation left standing is that of Curve1
  // when both are shown. The title shares that strip and has to be drawn after the curves.
  if (g.ShowCurve2) DrawCurve(g, p, g.Curve2, kGraphCurve2, face);
  if (g.ShowCurve1) DrawCurve(g, p, g.Curve1, kGraphCurve1, face);
  DrawPoints(g, p);
  ResetTools(p, face);
  const QFontMetrics metrics(p.font());
  const QString x = ToQString(g.XCaption);
  p.drawText(r.R - metrics.horizontalAdvance(x) - 4, r.B + 25 + metrics.ascent(), x);
  p.drawText(5, 3 + metrics.ascent(), ToQString(g.YCaption));
  p.drawText(r.L + 80, 3 + metrics.ascent(), ToQString(g.Title));
}

TGraphBox::TGraphBox(TGraph& graph, QWidget* parent) : QWidget(parent), graph_(graph) {
  setObjectName("PaintBox1");
  // Tells Qt not to erase the background before a paint, so paintEvent must fill the whole widget
  // itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TGraphBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Button));
  if (!graph_.Dragging || snapshot_.isNull()) {
    PaintGraph(graph_, p, size(), dayText);
    return;
  }
  // While dragging: the plot's picture follows the mouse over a lime plot area.
  p.drawPixmap(0, 0, snapshot_);
  const TPlotRect& r = graph_.Plot;
  const QRect plot(QPoint(r.L, r.T), QPoint(r.R, r.B));
  p.fillRect(plot, QColor(0, 255, 0));
  p.setClipRect(plot);
  const qreal ratio = snapshot_.devicePixelRatio();
  // The source is counted in the pixmap's own pixels: at a ratio of 2 a left edge of 50 becomes
  // 100. The clip set above keeps the shifted picture off the axis labels.
  const QRect source(QPoint(qRound(r.L * ratio), qRound(r.T * ratio)), QPoint(qRound(r.R * ratio), qRound(r.B * ratio)));
  p.drawPixmap(plot.translated(graph_.DragOffset(dragX_), 0), snapshot_, source);
}

void TGraphBox::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || (canDrag && !canDrag())) return;
  if (!graph_.Dragging) {
    // grab() renders the widget through paintEvent, which draws the complete graph here since no
    // drag has begun. An unset canDrag allows the drag.
    snapshot_ = grab();
    graph_.StartDrag(e->position().toPoint().x());
    dragX_ = graph_.DragStartX;
  }
}

void TGraphBox::mouseMoveEvent(QMouseEvent* e) {
  if (!(e->buttons() & Qt::LeftButton) || !graph_.Dragging) return;
  const int x = e->position().toPoint().x();
  if (x != dragX_) {
    dragX_ = x;
    update();
  }
}

// The drag is ended and the picture dropped before the signal goes out, so a receiver finds the
// graph at rest. A shift of 0 is sent too.
void TGraphBox::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !graph_.Dragging) return;
  const int shift = graph_.EndDrag(e->position().toPoint().x());
  snapshot_ = QPixmap();
  update();
  emit dragged(shift);
}

}  // namespace qv
