// The analysis window's 3-D surface: a 20 by 20 grid of values drawn as a shaded surface
// in an oblique projection, coloured from green (low) to red (high). This part holds the
// grid and every computation of the drawing (plot rectangle, projection, the polygons
// and their colours); the painter (statistics/forms/graph3d_box.h) only draws them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qv {

constexpr int kSurfaceSize = 20;

struct TSurfacePoint {
  int x = 0, y = 0;
};

// One filled polygon of the surface: four corners and the fill colour (0xRRGGBB).
struct TSurfacePolygon {
  std::array<TSurfacePoint, 4> corners;
  std::uint32_t colour = 0;
};

struct TSurfaceLine {
  TSurfacePoint from, to;
};

// Everything the painter draws on a surface of a given size.
struct TSurfaceDrawing {
  int plotLeft = 0, plotTop = 0, plotRight = 0, plotBottom = 0;
  int depthOffsetX = 0, depthOffsetY = 0;
  std::vector<TSurfaceLine> axes;  // the four frame lines
  std::vector<TSurfacePolygon> polygons;
  std::vector<TSurfaceLine> edges;  // the right and the front edge
};

class TGraph3D {
 public:
  std::string DepthLabel;
  std::string SurfaceTitle;
  std::string XLabel;
  // Row i (depth), column j (x), 1-based through At().
  std::array<std::array<double, kSurfaceSize>, kSurfaceSize> Grid{};
  std::uint8_t QuarterCells = 0;
  std::int32_t DepthOffsetX = 0, DepthOffsetY = 0;
  std::int32_t PlotLeft = 0, PlotRight = 0, PlotTop = 0, PlotBottom = 0;

  double& At(int i, int j) { return Grid[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(j - 1)]; }
  double At(int i, int j) const { return Grid[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(j - 1)]; }

  // Appends " [%Max]" to the title unless it holds "%Max".
  void MarkTitle();
  // Rescales the grid in place to 0..1 (minimum against 10000, maximum against 0).
  void Rescale();
  // Sets the plot rectangle and the depth offsets for a surface of width w, height h.
  void ComputeFrame(int w, int h);
  // Screen point of (x, value, depth), all 0..1.
  TSurfacePoint Project(double x, double value, double depth) const;
  // Everything to draw at the size (marks the title and rescales the grid first).
  TSurfaceDrawing Layout(int w, int h);
  // The fill of a value 0..1: red 255 v, green 255 (1 - v), blue 40 v.
  static std::uint32_t Colour(double v);

  // A quarter turn: new [r][c] := old [c][21 - r]; the labels swap.
  void Rotate();
  // Averages every row along X in place (each value sees its left neighbour smoothed).
  void Smooth();
};

}  // namespace qv
