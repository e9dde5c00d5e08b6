// Curve fitting for the repetition-spacing algorithm and the analysis window: a weighted
// straight line, a line through a fixed point and an exponential curve over up to 1825
// points (five years of days), and the test whether a point lies inside a small polygon
// (the hit areas of the element window's images).
//
// Point i (1-based) of a regression is x[i-1], y[i-1] with the weight w[i-1]; `count`
// points are used.
#pragma once

#include <cstdint>
#include <span>

#include "foundation/string_lists.h"

namespace qv {

// The most points a regression takes.
constexpr int kMaxRegressionPoints = 1825;

// Fits y = slope * x + intercept. The weight of a point is round(w) + 1 (weights count
// observations and every point counts once at least). Too many points, a weight beyond
// 32 bits or points that fix no line (no two different x) report "Wrong linear
// regression input data" and leave both outputs as they were.
void LinearRegression(std::span<const double> x, std::span<const double> y, std::span<const double> w,
                      std::uint16_t count, double& slope, double& intercept);

// The least-squares slope of y = c + slope * x, with the weights as they are; 0 when
// the weighted sum of x squared is 0. Too many points report "Wrong fixed-point
// regression input data" and leave the slope as it was.
void FixedPointRegression(std::span<const double> x, std::span<const double> y, std::span<const double> w,
                          std::uint16_t count, double c, double& slope);

// Fits y = exp(intercept + slope * x): the linear regression of ln y (y taken as 0.001
// at most that low, ln y as -5 at least) on x. The outputs are slope 0.1 and intercept 0
// when the fit fails.
void ExponentialRegression(std::span<const double> x, std::span<const double> y, std::span<const double> w,
                           std::uint8_t count, double& slope, double& intercept);

// True when the point lies inside the polygon of the first `count` (1..5) vertices, on a
// vertex or on an edge.
bool PointInPolygon(int px, int py, std::span<const TPoint> vertices, int count);

}  // namespace qv
