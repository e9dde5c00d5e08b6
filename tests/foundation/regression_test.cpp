#include "foundation/regression.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "support/recording_boxes.h"

namespace qv {
namespace {

class RegressionTest : public ::testing::Test {
 protected:
  test::TRecordingBoxes boxes;
};

TEST_F(RegressionTest, LinearFitsWeightedLines) {
  const struct {
    std::vector<double> x, y, w;
    double slope, intercept;
  } cases[] = {
      // Weights 0 count once each.
      {{1, 2, 3}, {2, 4, 6}, {0, 0, 0}, 2, 0},
      // y = -0.5 x + 10 exactly, whatever the weights.
      {{0, 4, 10, 20}, {10, 8, 5, 0}, {3, 0, 7.6, 1}, -0.5, 10},
      // (0,0) weighted 1, (1,1) weighted 1, (2,0) weighted 3 (round(2) + 1):
      // W = 5, mx = 7/5, my = 1/5, Sxy/W = 1/5, Sxx/W = 13/5 -> slope = (0.2 - 0.28) / (2.6 - 1.96).
      {{0, 1, 2}, {0, 1, 0}, {0, 0, 2}, -0.125, 0.375},
      // x far from 0: the deviations keep their digits.
      {{1e6, 1e6 + 1, 1e6 + 2}, {1, 3, 5}, {0, 0, 0}, 2, 1 - 2e6},
  };
  for (const auto& c : cases) {
    double slope = 99, intercept = 99;
    LinearRegression(c.x, c.y, c.w, static_cast<std::uint16_t>(c.x.size()), slope, intercept);
    EXPECT_NEAR(slope, c.slope, 1e-9);
    EXPECT_NEAR(intercept, c.intercept, 1e-6);
  }
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(RegressionTest, LinearRefusesBadInputAndKeepsTheOutputs) {
  const std::vector<double> sameX{3, 3, 3}, tenths{0.1, 0.1, 0.1}, y{1, 2, 3}, w{0, 0, 0}, hugeW{0, 5e9, 0};
  std::vector<double> many(kMaxRegressionPoints + 1, 1.0);
  const struct {
    const std::vector<double>&x, &y, &w;
    int count;
  } cases[] = {
      {sameX, y, w, 3},                      // no two different x: no line
      {tenths, y, w, 3},                     // the same, with a mean that does not come out exact
      {y, y, hugeW, 3},                      // a weight beyond 32 bits
      {many, many, many, kMaxRegressionPoints + 1},  // more points than a regression takes
      {y, y, w, 4},                          // more points than the arrays hold
      {y, y, w, 0},                          // no points
  };
  for (const auto& c : cases) {
    double slope = 7, intercept = 8;
    boxes.shown.clear();
    LinearRegression(c.x, c.y, c.w, static_cast<std::uint16_t>(c.count), slope, intercept);
    EXPECT_EQ(slope, 7);
    EXPECT_EQ(intercept, 8);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Wrong linear regression input data");
  }
}

TEST_F(RegressionTest, FixedPointSlopeThroughTheIntercept) {
  // y = 1 + 3x with noise that cancels: slope = sum w x (y - c) / sum w x^2.
  const std::vector<double> x{1, 2, 3}, y{4.5, 7, 9.5}, w{1, 2, 1};
  double slope = 0;
  FixedPointRegression(x, y, w, 3, 1, slope);
  EXPECT_NEAR(slope, (1 * 1 * 3.5 + 2 * 2 * 6 + 1 * 3 * 8.5) / (1 + 8 + 9.0), 1e-12);

  const std::vector<double> zeros{0, 0, 0};
  slope = 5;
  FixedPointRegression(zeros, y, w, 3, 1, slope);
  EXPECT_EQ(slope, 0);
  EXPECT_TRUE(boxes.shown.empty());

  slope = 5;
  FixedPointRegression(x, y, w, 4, 1, slope);
  EXPECT_EQ(slope, 5);
  EXPECT_EQ(boxes.LastText(), "Wrong fixed-point regression input data");
}

TEST_F(RegressionTest, ExponentialFitsTheLogarithms) {
  // y = e^(0.5 - 0.2 x).
  std::vector<double> x, y, w;
  for (int i = 0; i < 6; ++i) {
    x.push_back(i);
    y.push_back(std::exp(0.5 - 0.2 * i));
    w.push_back(i % 3);
  }
  double slope = 0, intercept = 0;
  ExponentialRegression(x, y, w, 6, slope, intercept);
  EXPECT_NEAR(slope, -0.2, 1e-9);
  EXPECT_NEAR(intercept, 0.5, 1e-9);

  // Every y at 0 or below: ln is raised to -5 throughout.
  const std::vector<double> low{0, -3, 0.0005};
  ExponentialRegression(x, low, w, 3, slope, intercept);
  EXPECT_NEAR(slope, 0, 1e-12);
  EXPECT_NEAR(intercept, -5, 1e-12);
  EXPECT_TRUE(boxes.shown.empty());

  // A fit that fails leaves the starting values 0.1 and 0.
  const std::vector<double> sameX{2, 2, 2};
  ExponentialRegression(sameX, y, w, 3, slope, intercept);
  EXPECT_EQ(slope, 0.1);
  EXPECT_EQ(intercept, 0);
  EXPECT_EQ(boxes.Count("MsgDialogError"), 1);
}

TEST_F(RegressionTest, PointInPolygon) {
  const std::array<TPoint, 4> square{{{0, 0}, {10, 0}, {10, 10}, {0, 10}}};
  const std::array<TPoint, 3> triangle{{{0, 0}, {10, 0}, {0, 10}}};
  const struct {
    int x, y;
    bool square, triangle;
  } cases[] = {
      {5, 5, true, true},     // inside both (on the triangle's slanted edge)
      {2, 3, true, true},
      {8, 8, true, false},    // beyond the triangle's slanted edge
      {15, 5, false, false},  // outside one edge
      {-1, -1, false, false},
      {10, 10, true, false},  // a vertex of the square
      {0, 0, true, true},     // a vertex of both
      {5, 0, true, true},     // on a bottom edge
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PointInPolygon(c.x, c.y, square, 4), c.square) << c.x << "," << c.y;
    EXPECT_EQ(PointInPolygon(c.x, c.y, triangle, 3), c.triangle) << c.x << "," << c.y;
  }
  // Only the first `count` vertices count: the square's first two make a segment.
  EXPECT_FALSE(PointInPolygon(5, 5, square, 2));
  EXPECT_FALSE(PointInPolygon(5, 5, square, 0));
}

}  // namespace
}  // namespace qv
