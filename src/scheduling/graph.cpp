/*
 * Turns the graph's data into pixel positions, label texts and axis scales, and turns pixels and
 * drags back into values and point shifts. ComputePlotRect has to run first for a surface, because
 * the position, marker, pixel and drag calculations work from the rectangle it leaves in Plot.
 * Value arrays are used from position 1, so point i is element i. The point count and the axis
 * limits must be set before positions are asked for.
 */
#include "scheduling/graph.h"

#include <cmath>
#include <stdexcept>

#include "foundation/reporting.h"
#include "foundation/strings.h"

namespace qv {

namespace {

int Rnd(double v) { return static_cast<int>(RoundHalfEven(v)); }

}  // namespace

std::string FixedPoint(double value, int decimals) {
  std::string picture = "0";
  if (decimals > 0) picture += "." + std::string(static_cast<std::size_t>(decimals), '0');
  return FormatFloat(picture, value);
}

// Tries steps 1, 2, 5, 10, 20 and so on until fewer than 16 intervals remain, lifting the maximum
// at each try. For 37 it goes to 40, then 41 by ones, 42 by twos and 45 by fives: 9 intervals, 10
// lines. The maximum always moves up, even from an exact multiple: 7 becomes 8.
void TGraph::CalibrateAxis(double& max, std::uint8_t& divisions) {
  try {
    if (max > 10) max = std::trunc(max / 10 + 1) * 10;
    divisions = 11;
    double step = 1;
    int k = 1;
    double c = 0;
    do {
      c = std::trunc(max / step + 1);
      // An infinite maximum would never bring c below 16, so the loop is left by an exception,
      // with divisions still at 11.
      if (!std::isfinite(c) || c > 1e9) throw std::range_error("Value out of range");
      max = c * step;
      step = k % 3 == 2 ? step * 2.5 : step * 2;
      ++k;
    } while (c >= 16);
    divisions = static_cast<std::uint8_t>(c + 1);
  } catch (const std::exception& e) {
    ReportException("Cannot compute graph calibrations", &e);
  }
}

TPlotRect TGraph::ComputePlotRect(int w, int h) {
  Plot = TPlotRect{Rnd(0.10 * w), Rnd(0.08 * h), Rnd(0.97 * w), Rnd(0.89 * h)};
  return Plot;
}

// Spreads the points so that the first falls on the left edge and the last on the right one.
// Counting at least two points avoids a division by zero for a single point.
int TGraph::PointX(int i) const {
  const int n = PointCount < 2 ? 2 : PointCount;
  return Plot.L + Rnd(static_cast<double>(i - 1) / (n - 1) * (Plot.R - Plot.L));
}

// Rows grow downwards, so YMin maps to the bottom edge. An empty or reversed range puts every
// value there.
int TGraph::ValueY(double v) const {
  const double span = YMax - YMin;
  if (span <= 0) return Plot.B;
  return Plot.B - Rnd((v - YMin) / span * (Plot.B - Plot.T));
}

void TGraph::ComputeLabelStep(int surfaceWidth, int sampleLabelWidth) {
  if (DateAxis == 1) {
    // Each date label gets 8 pixels of room beyond the sample text: a 1000-pixel surface with a
    // 79-pixel sample gives 870 / 87 = 10 divisions.
    int divisions = Rnd(0.87 * surfaceWidth) / (sampleLabelWidth + 8);
    if (divisions > PointCount) divisions = PointCount;
    if (divisions < 2) divisions = 2;
    XDivisions = static_cast<std::uint8_t>(divisions > 255 ? 255 : divisions);
  }
  const int divisions = XDivisions < 1 ? 1 : XDivisions;
  // Finds the smallest step that needs no more labels than there are divisions: 182 points in 10
  // divisions give 19, as 182 / 18 is still above 10.
  int s = 1;
  while (divisions < static_cast<double>(PointCount) / s) ++s;
  LabelStep = s;
}

std::string TGraph::XLabel(int i, const std::function<std::string(std::int32_t)>& dayText) const {
  if (DateAxis == 1) return dayText ? dayText(Rnd(XValues[static_cast<std::size_t>(i)])) : std::string();
  return FixedPoint(XValues[static_cast<std::size_t>(i)], XDecimals);
}

double TGraph::YLabelValue(int k) const {
  if (YDivisions < 2) return YMax;
  return YMax - (YMax - YMin) * (k - 1) / (YDivisions - 1);
}

int TGraph::YLineRow(int k) const {
  // The last line is drawn one pixel above the bottom edge.
  if (k == YDivisions) return Plot.B - 1;
  if (YDivisions < 2) return Plot.T;
  // The product is taken in integers, the division is real.
  return Rnd(static_cast<double>((Plot.B - Plot.T) * (k - 1)) / (YDivisions - 1) + Plot.T);
}

std::string TGraph::YLabel(int k) const { return FixedPoint(YLabelValue(k), YDecimals); }

bool TGraph::MarkerColumn(int& x) const {
  // Besides a marker outside the axis, this refuses an empty X range, which would divide by zero
  // below.
  if (Marker == 0 || Marker < XMin || Marker > XMax || XMax <= XMin) return false;
  x = Rnd((Marker - XMin) / (XMax - XMin) * (Plot.R - Plot.L) + Plot.L);
  return true;
}

// Squared distances are averaged by weight, so points of weight 0 do not count; with no weight at
// all the result is 0.
double TGraph::Deviation(const TValues& curve) const {
  double sum = 0;
  double weights = 0;
  for (int i = 1; i <= PointCount && i <= kGraphPoints; ++i) {
    const auto k = static_cast<std::size_t>(i);
    const double d = curve[k] - YValues[k];
    sum += Weights[k] * d * d;
    weights += Weights[k];
  }
  if (weights == 0) return 0;
  return std::sqrt(sum / weights);
}

std::string TGraph::DeviationText(double deviation) { return "Deviation=" + FixedPoint(deviation, 4); }

// The logarithm keeps heavy points from growing large: weight 1 gives radius 2, weight 2 gives 3
// and weight 100 gives 10.
int TGraph::PointRadius(double weight) { return Rnd(std::log(weight * weight + 1) + 1); }

double TGraph::LargestWeight() const {
  double largest = 0;
  for (int i = 1; i <= PointCount && i <= kGraphPoints; ++i)
    if (Weights[static_cast<std::size_t>(i)] > largest) largest = Weights[static_cast<std::size_t>(i)];
  return largest;
}

bool TGraph::PixelToValue(int x, int y, TGraphReading& reading) const {
  reading = TGraphReading{};
  if (x < Plot.L || x > Plot.R || y < Plot.T || y > Plot.B || Plot.R <= Plot.L || Plot.B <= Plot.T) return false;
  // The inverse of PointX: the nearest point to the column, counted from 1.
  reading.index = Rnd(static_cast<double>((x - Plot.L) * (PointCount - 1)) / (Plot.R - Plot.L)) + 1;
  reading.row = static_cast<double>(y - Plot.T) * (Plot.B - Plot.T) / (Plot.B - Plot.T) + Plot.T;
  reading.x = (XMax - XMin) * (x - Plot.L) / (Plot.R - Plot.L) + XMin;
  reading.y = (YMax - YMin) * (1 - static_cast<double>(y - Plot.T) / (Plot.B - Plot.T)) + YMin;
  if (reading.index >= 1 && reading.index <= kGraphPoints)
    reading.pointY = YValues[static_cast<std::size_t>(reading.index)];
  return true;
}

// A second start during a drag is ignored, so the offset is still measured from the first column.
void TGraph::StartDrag(int x) {
  if (Dragging) return;
  Dragging = true;
  DragStartX = x;
}

int TGraph::DragOffset(int x) const { return Dragging ? x - DragStartX : 0; }

// The drag ends even when no shift can be computed. With 174 points over 870 pixels, a point takes
// 5 pixels, so a drag 50 pixels to the left returns 10.
int TGraph::EndDrag(int x) {
  if (!Dragging) return 0;
  Dragging = false;
  if (PointCount == 0 || Plot.R <= Plot.L) return 0;
  return Rnd((DragStartX - x) / (static_cast<double>(Plot.R - Plot.L) / PointCount));
}

}  // namespace qv
