// The program's two-dimensional graph: up to 1825 points (five years of days) with a
// calibrated Y axis, an X axis of numbers or dates, up to two fitted curves with their
// weighted deviation, a vertical marker and a horizontal drag of the plot. The owner
// fills the fields and asks the painter (scheduling/forms/graph_box.h) to draw; this part
// holds the data and every computation of positions, labels and scaling, so that the
// drawing only follows what it says.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace qv {

constexpr int kGraphPoints = 1825;

// The plot rectangle in pixels of the drawing surface.
struct TPlotRect {
  int L = 0, T = 0, R = 0, B = 0;
};

// What PixelToValue reads at a pixel.
struct TGraphReading {
  int index = 0;
  double row = 0;
  double x = 0;
  double y = 0;
  double pointY = 0;
};

// The colours of the graph (0xRRGGBB).
constexpr std::uint32_t kGraphBackground = 0x00FF00;  // lime
constexpr std::uint32_t kGraphGrid = 0xFFFF00;        // yellow
constexpr std::uint32_t kGraphPointFill = 0x0000FF;   // blue; every second X label too
constexpr std::uint32_t kGraphPointLine = 0x000080;   // navy
constexpr std::uint32_t kGraphCurve1 = 0xFF0000;      // red
constexpr std::uint32_t kGraphCurve2 = 0x008000;      // green; the marker too

class TGraph {
 public:
  using TValues = std::array<double, kGraphPoints + 1>;  // positions 1..kGraphPoints

  std::uint8_t DateAxis = 0;  // 1: X values are collection days shown as dates
  std::string XCaption;
  std::string YCaption;
  std::string Title;
  TValues XValues{};
  TValues YValues{};
  TValues Curve1{};
  TValues Curve2{};
  TValues Weights{};  // 0: the point is not drawn
  bool ConnectPoints = false;
  bool ShowCurve1 = false;
  bool ShowCurve2 = false;
  double XMin = 0, XMax = 0;
  double YMin = 0, YMax = 0;
  double Marker = 0;  // X value of the marker line; 0 none
  std::uint8_t XDecimals = 0, YDecimals = 0;
  std::uint16_t PointCount = 0;
  std::uint8_t YDivisions = 0;
  std::uint8_t XDivisions = 0;
  std::int32_t LabelStep = 0;
  TPlotRect Plot;           // of the last paint
  std::int32_t DragStartX = 0;
  bool Dragging = false;    // a drag is in progress (the painter holds the snapshot)

  // Raises `max` to a whole number of steps of 1, 2 or 5 times a power of ten and sets
  // `divisions` to the number of lines, both ends included.
  static void CalibrateAxis(double& max, std::uint8_t& divisions);

  // The plot rectangle of a surface of width w and height h (also kept in Plot).
  TPlotRect ComputePlotRect(int w, int h);
  // Column of point i (1-based) and row of a value, in the plot rectangle `Plot`.
  int PointX(int i) const;
  int ValueY(double v) const;
  // Sets LabelStep (and XDivisions on a date axis, from the surface width and the pixel
  // width of the text " 23.Jan.05 ").
  void ComputeLabelStep(int surfaceWidth, int sampleLabelWidth);
  // The X label of point i; dayText turns a collection day into its date text.
  std::string XLabel(int i, const std::function<std::string(std::int32_t)>& dayText) const;
  // The value and the row of the Y axis's line k (1..YDivisions).
  double YLabelValue(int k) const;
  int YLineRow(int k) const;
  std::string YLabel(int k) const;
  // Column of the marker line; false when no marker is drawn.
  bool MarkerColumn(int& x) const;
  // The weighted standard deviation of a curve from the points.
  double Deviation(const TValues& curve) const;
  static std::string DeviationText(double deviation);
  // The radius of the circle of a point of weight w.
  static int PointRadius(double weight);
  double LargestWeight() const;

  // Reads the pixel; false (all zero) outside the plot rectangle, edges included inside.
  bool PixelToValue(int x, int y, TGraphReading& reading) const;

  // The drag of the plot: started once, moved, ended with the shift in points (positive
  // when dragged to the left, towards later points); 0 without a drag.
  void StartDrag(int x);
  // The horizontal offset the snapshot is drawn at; 0 without a drag.
  int DragOffset(int x) const;
  int EndDrag(int x);
};

// A number in fixed-point notation with the decimals, no leading blanks.
std::string FixedPoint(double value, int decimals);

}  // namespace qv
