/*
 * Turns a 20 by 20 grid of values into screen polygons and lines for a shaded oblique surface.
 * Layout runs the whole path: it sets the frame, rescales the grid, then projects and colours each
 * cell. Project reads the frame that ComputeFrame stored, so the frame must come first. Rotate,
 * Smooth and Rescale overwrite the grid, so their effects accumulate and the earlier values are
 * lost.
 */
#include "statistics/graph3d.h"

#include <algorithm>
#include <cmath>

#include "foundation/strings.h"

namespace qv {

namespace {

int Rnd(double v) { return static_cast<int>(RoundHalfEven(v)); }

// Clamping before the cast keeps an out-of-range value from wrapping round in eight bits.
std::uint8_t Channel(double v) { return static_cast<std::uint8_t>(std::clamp(Rnd(v), 0, 255)); }

}  // namespace

void TGraph3D::MarkTitle() {
  if (SurfaceTitle.find("%Max") == std::string::npos) SurfaceTitle += " [%Max]";
}

void TGraph3D::Rescale() {
  double minimum = 10000;
  double maximum = 0;
  for (const auto& row : Grid)
    for (double v : row) {
      minimum = std::min(minimum, v);
      maximum = std::max(maximum, v);
    }
  // A flat grid would divide by zero: with 5 everywhere the maximum becomes 6 and every value 0.
  if (maximum <= minimum) maximum = minimum + 1;
  for (auto& row : Grid)
    for (double& v : row) v = (v - minimum) / (maximum - minimum);
}

void TGraph3D::ComputeFrame(int w, int h) {
  PlotLeft = Rnd(0.13 * w);
  PlotTop = Rnd(0.06 * h);
  PlotRight = Rnd(0.97 * w);
  PlotBottom = Rnd(0.89 * h);
  // r is about 0.414, the share of the width that the slanted depth axis takes; x gets the other
  // 0.586.
  const double r = (1 / std::sqrt(2.0)) / (1 / std::sqrt(2.0) + 1);
  DepthOffsetX = Rnd((PlotRight - PlotLeft) * r);
  DepthOffsetY = Rnd((PlotBottom - PlotTop) * (1 - r));
}

TSurfacePoint TGraph3D::Project(double x, double value, double depth) const {
  // Depth moves a point left and down, value moves it up. For example, (0, 0, 1) lands at the
  // bottom left corner of the plot, give or take rounding.
  return {PlotLeft + Rnd(DepthOffsetX + (x - depth / 1.414) * (PlotRight - PlotLeft) / 1.707),
          PlotTop + Rnd(DepthOffsetY + (depth / 1.414 - value) * (PlotBottom - PlotTop) / 1.707)};
}

std::uint32_t TGraph3D::Colour(double v) {
  return (static_cast<std::uint32_t>(Channel(255 * v)) << 16) | (static_cast<std::uint32_t>(Channel(255 * (1 - v))) << 8) |
         Channel(40 * v);
}

TSurfaceDrawing TGraph3D::Layout(int w, int h) {
  TSurfaceDrawing d;
  ComputeFrame(w, h);
  d.plotLeft = PlotLeft;
  d.plotTop = PlotTop;
  d.plotRight = PlotRight;
  d.plotBottom = PlotBottom;
  d.depthOffsetX = DepthOffsetX;
  d.depthOffsetY = DepthOffsetY;
  const TSurfacePoint o{PlotLeft + DepthOffsetX, PlotTop + DepthOffsetY};
  d.axes = {{o, {PlotLeft, PlotBottom}},
            {o, {PlotLeft + DepthOffsetX, PlotTop}},
            {o, {PlotRight, PlotTop + DepthOffsetY}},
            {{PlotRight, PlotTop + DepthOffsetY}, {PlotRight - DepthOffsetX, PlotBottom}}};
  MarkTitle();
  // Project and Colour expect 0..1, so this precedes all the polygons and edges.
  Rescale();

  const double step = 1.0 / 19;
  auto add = [&](std::array<std::array<double, 3>, 4> corners) {  // x, depth, value
    TSurfacePolygon p;
    double top = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      p.corners[k] = Project(corners[k][0], corners[k][2], corners[k][1]);
      top = std::max(top, corners[k][2]);
    }
    // The highest corner colours the whole polygon.
    p.colour = Colour(top);
    d.polygons.push_back(p);
  };
  // Cells run from depth 0 at the back to the front, so later polygons are the nearer ones.
  for (int i = 1; i <= 19; ++i)
    for (int j = 1; j <= 19; ++j) {
      const double xj = (j - 1) * step, xj1 = j * step, xh = xj + 0.5 * step;
      const double di = (i - 1) * step, di1 = i * step, dh = di + 0.5 * step;
      const double a = At(i, j), b = At(i, j + 1), c = At(i + 1, j), e = At(i + 1, j + 1);
      if (QuarterCells == 1) {
        const double ac = (a + c) / 2, ab = (a + b) / 2, ce = (c + e) / 2, be = (b + e) / 2, ae = (a + e) / 2;
        add({{{xj, di, a}, {xj, dh, ac}, {xh, dh, ae}, {xh, di, ab}}});
        add({{{xj, dh, ac}, {xj, di1, c}, {xh, di1, ce}, {xh, dh, ae}}});
        add({{{xh, di, ab}, {xh, dh, ae}, {xj1, dh, be}, {xj1, di, b}}});
        add({{{xh, dh, ae}, {xh, di1, ce}, {xj1, di1, e}, {xj1, dh, be}}});
      } else {
        add({{{xj, di, a}, {xj, di1, c}, {xj1, di1, e}, {xj1, di, b}}});
      }
    }
  for (int i = 1; i <= 20; ++i) {
    const double depth = (i - 1) * step;
    d.edges.push_back({Project(1, At(i, 20), depth), Project(1, 0, depth)});
  }
  for (int j = 1; j <= 20; ++j) {
    const double x = (j - 1) * step;
    d.edges.push_back({Project(x, At(20, j), 1), Project(x, 0, 1)});
  }
  return d;
}

void TGraph3D::Rotate() {
  std::swap(XLabel, DepthLabel);
  // The copy is needed because each cell is read after others were overwritten; new (1, 1) takes
  // old (1, 20).
  const auto old = Grid;
  for (int r = 1; r <= 20; ++r)
    for (int c = 1; c <= 20; ++c)
      At(r, c) = old[static_cast<std::size_t>(c - 1)][static_cast<std::size_t>(20 - r)];
}

void TGraph3D::Smooth() {
  for (auto& g : Grid) {
    g[0] = 0.75 * g[0] + 0.25 * g[1];
    // The weights add up to 1, so a constant row stays unchanged. A row starting 0, 4, 0, 0
    // becomes 1, 2.25, 0.5625.
    for (std::size_t j = 1; j < 19; ++j) g[j] = 0.25 * g[j - 1] + 0.5 * g[j] + 0.25 * g[j + 1];
    g[19] = 0.75 * g[19] + 0.25 * g[18];
  }
}

}  // namespace qv
