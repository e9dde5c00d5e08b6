// The graph object's computations: the calibration of the Y axis, the spacing of the X
// labels, positions, the reading of a pixel, the marker, the deviation of a curve and the
// shift of a drag.
#include "scheduling/graph.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qv {
namespace {

TEST(Graph, CalibrationRaisesToStepsOfOneTwoOrFive) {
  struct Case {
    double max;
    double calibrated;
    int lines;
  } cases[] = {{0.7, 1, 2}, {1, 2, 3}, {9, 10, 11}, {37.3, 45, 10}, {40, 55, 12}, {100, 120, 13}};
  for (const auto& c : cases) {
    double max = c.max;
    std::uint8_t lines = 0;
    TGraph::CalibrateAxis(max, lines);
    EXPECT_DOUBLE_EQ(max, c.calibrated) << c.max;
    EXPECT_EQ(lines, c.lines) << c.max;
  }
}

TEST(Graph, PlotRectPositionsAndLabelStep) {
  TGraph g;
  g.PointCount = 182;
  g.YMin = 0;
  g.YMax = 100;
  const TPlotRect r = g.ComputePlotRect(1000, 500);
  EXPECT_EQ(r.L, 100);
  EXPECT_EQ(r.T, 40);
  EXPECT_EQ(r.R, 970);
  EXPECT_EQ(r.B, 445);
  EXPECT_EQ(g.PointX(1), 100);
  EXPECT_EQ(g.PointX(182), 970);
  EXPECT_EQ(g.ValueY(0), 445);
  EXPECT_EQ(g.ValueY(100), 40);
  // Room for 14 date labels: rnd(0.87 * 1000) div (52 + 8) = 14, so every 13th point.
  g.DateAxis = 1;
  g.ComputeLabelStep(1000, 52);
  EXPECT_EQ(g.XDivisions, 14);
  EXPECT_EQ(g.LabelStep, 13);
  // A numeric axis keeps the owner's divisions.
  g.DateAxis = 0;
  g.XDivisions = 200;
  g.ComputeLabelStep(1000, 52);
  EXPECT_EQ(g.LabelStep, 1);
  g.XValues[3] = 2.25;
  g.XDecimals = 1;
  EXPECT_EQ(g.XLabel(3, nullptr), "2.3");
  g.YDivisions = 11;
  EXPECT_EQ(g.YLabel(1), "100");
  EXPECT_EQ(g.YLabel(11), "0");
  EXPECT_EQ(g.YLineRow(11), 444);
}

TEST(Graph, PixelReadingMarkerAndDeviation) {
  TGraph g;
  g.PointCount = 11;
  g.XMin = 10;
  g.XMax = 20;
  g.YMin = 0;
  g.YMax = 50;
  g.ComputePlotRect(1000, 500);  // 100..970 x 40..445
  for (int i = 1; i <= 11; ++i) g.YValues[static_cast<std::size_t>(i)] = i;
  TGraphReading reading;
  // The edge of the plot counts as inside.
  ASSERT_TRUE(g.PixelToValue(100, 445, reading));
  EXPECT_EQ(reading.index, 1);
  EXPECT_DOUBLE_EQ(reading.x, 10);
  EXPECT_DOUBLE_EQ(reading.y, 0);
  ASSERT_TRUE(g.PixelToValue(970, 40, reading));
  EXPECT_EQ(reading.index, 11);
  EXPECT_DOUBLE_EQ(reading.pointY, 11);
  EXPECT_FALSE(g.PixelToValue(99, 200, reading));
  EXPECT_EQ(reading.index, 0);

  int x = 0;
  g.Marker = 10;  // equal to XMin: on the left edge
  EXPECT_TRUE(g.MarkerColumn(x));
  EXPECT_EQ(x, 100);
  g.Marker = 0;
  EXPECT_FALSE(g.MarkerColumn(x));

  // Weighted deviation: only weighted points count.
  for (int i = 1; i <= 11; ++i) g.Curve1[static_cast<std::size_t>(i)] = i + (i == 2 ? 3 : 0);
  EXPECT_DOUBLE_EQ(g.Deviation(g.Curve1), 0);  // no weights
  g.Weights[2] = 1;
  g.Weights[3] = 2;
  EXPECT_DOUBLE_EQ(g.Deviation(g.Curve1), std::sqrt(9.0 / 3));
  EXPECT_EQ(TGraph::DeviationText(1.5), "Deviation=1.5000");
  EXPECT_EQ(TGraph::PointRadius(1), 2);
  EXPECT_EQ(TGraph::PointRadius(2), 3);
  EXPECT_EQ(TGraph::PointRadius(10), 6);
}

TEST(Graph, DragShiftsByWholePoints) {
  TGraph g;
  g.PointCount = 182;
  g.Plot = TPlotRect{100, 40, 700, 445};  // 600 pixels wide
  EXPECT_EQ(g.EndDrag(300), 0);           // no drag started
  g.StartDrag(400);
  g.StartDrag(10);  // a second start keeps the first
  EXPECT_EQ(g.DragOffset(370), -30);
  EXPECT_EQ(g.EndDrag(370), 9);  // rnd(30 / (600 / 182))
  EXPECT_FALSE(g.Dragging);
  g.StartDrag(400);
  EXPECT_EQ(g.EndDrag(430), -9);
}

}  // namespace
}  // namespace qv
