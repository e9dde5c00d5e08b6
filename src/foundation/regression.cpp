#include "foundation/regression.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "foundation/dates.h"
#include "foundation/reporting.h"

namespace qv {

namespace {

bool FitsArrays(std::size_t count, std::span<const double> x, std::span<const double> y,
                std::span<const double> w) {
  return count <= static_cast<std::size_t>(kMaxRegressionPoints) && count <= x.size() && count <= y.size() &&
         count <= w.size();
}

// The weighted straight line; false when the data fix no line.
bool FitLine(std::span<const double> x, std::span<const double> y, std::span<const double> w, std::size_t n,
             double& slope, double& intercept) {
  std::vector<double> weight(n);
  double total = 0, sumX = 0, sumY = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double r = std::nearbyint(w[i]);  // half to even
    if (!(r >= std::numeric_limits<std::int32_t>::min() && r <= std::numeric_limits<std::int32_t>::max()))
      return false;
    weight[i] = r + 1;
    total += weight[i];
    sumX += weight[i] * x[i];
    sumY += weight[i] * y[i];
  }
  if (!(total > 0)) return false;
  const double mx = sumX / total, my = sumY / total;
  // Sums of deviations from the means: the same line as the sums of products, without
  // losing the digits that cancel when the x values lie far from 0.
  double sxx = 0, sxy = 0, scale = 0;
  for (std::size_t i = 0; i < n; ++i) {
    sxx += weight[i] * (x[i] - mx) * (x[i] - mx);
    sxy += weight[i] * (x[i] - mx) * (y[i] - my);
    scale += weight[i] * x[i] * x[i];
  }
  // Equal x values fix no slope; their deviations from the mean are rounding noise, so
  // their squares lie far below the squares of the values themselves.
  if (!(sxx > 1e-20 * scale) || !std::isfinite(sxx) || !std::isfinite(sxy)) return false;
  const double s = sxy / sxx;
  const double b = my - mx * s;
  if (!std::isfinite(s) || !std::isfinite(b)) return false;
  slope = s;
  intercept = b;
  return true;
}

}  // namespace

void LinearRegression(std::span<const double> x, std::span<const double> y, std::span<const double> w,
                      std::uint16_t count, double& slope, double& intercept) {
  if (!FitsArrays(count, x, y, w) || !FitLine(x, y, w, count, slope, intercept))
    ReportError("Wrong linear regression input data");
}

void FixedPointRegression(std::span<const double> x, std::span<const double> y, std::span<const double> w,
                          std::uint16_t count, double c, double& slope) {
  if (!FitsArrays(count, x, y, w)) {
    ReportError("Wrong fixed-point regression input data");
    return;
  }
  double sumXY = 0, sumXX = 0;
  for (std::size_t i = 0; i < count; ++i) {
    sumXY += w[i] * x[i] * (y[i] - c);
    sumXX += w[i] * x[i] * x[i];
  }
  slope = sumXX == 0 ? 0 : sumXY / sumXX;
}

void ExponentialRegression(std::span<const double> x, std::span<const double> y, std::span<const double> w,
                           std::uint8_t count, double& slope, double& intercept) {
  slope = 0.1;
  intercept = 0;
  if (!FitsArrays(count, x, y, w)) {
    ReportError("Cannot execute exponential regression");
    return;
  }
  std::vector<double> ly(count);
  for (std::size_t i = 0; i < count; ++i) {
    ly[i] = std::log(y[i] <= 0.001 || std::isnan(y[i]) ? 0.001 : y[i]);
    if (ly[i] < -5) ly[i] = -5;
  }
  LinearRegression(x, ly, w, count, slope, intercept);
}

bool PointInPolygon(int px, int py, std::span<const TPoint> vertices, int count) {
  const int n = std::min<int>(count, static_cast<int>(vertices.size()));
  if (n <= 0) return false;
  for (int i = 0; i < n; ++i)
    if (vertices[static_cast<std::size_t>(i)].x == px && vertices[static_cast<std::size_t>(i)].y == py) return true;
  // Directions of the vertices seen from the point, as fractions of a full turn.
  std::vector<double> angles;
  for (int i = 0; i < n; ++i) {
    const TPoint& v = vertices[static_cast<std::size_t>(i)];
    angles.push_back(VectorAngle(px, py, v.x, v.y));
  }
  std::sort(angles.begin(), angles.end());
  // Inside when the vertices surround the point: no gap between neighbouring directions
  // exceeds half a turn. A point on an edge sees a gap of exactly half a turn, which the
  // allowance keeps from tipping outside by rounding.
  constexpr double kHalfTurn = 0.5 + 1e-9;
  for (std::size_t i = 1; i < angles.size(); ++i)
    if (angles[i] - angles[i - 1] > kHalfTurn) return false;
  return 1 - angles.back() + angles.front() <= kHalfTurn;
}

}  // namespace qv
