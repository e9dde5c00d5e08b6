// The analysis window's pages computed from a known optimization record and header:
// the values below are worked out by hand from the formulas of each page.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>

#include "collection/records.h"
#include "foundation/real48.h"
#include "scheduling/ofactor_matrix.h"
#include "scheduling/optimization_record.h"
#include "statistics/analysis.h"
#include "support/recording_boxes.h"

namespace qv {
namespace {

// A record whose D-Factors lie on the line D = 1.12 - 0.1 AF (through the fixed point
// (1.2, 1) of the global fit) and whose category 5 (AF 2.4) R-Factors follow the model
// R = 1.2 + (AF - 1.2) (r - 1)^-D exactly, with D = 1.12 - 0.24 = 0.88.
TOptimizationRecord KnownRecord() {
  // The braces zero the record before CreateOptimizationRecord gives it its starting contents. The
  // loops below then overwrite just the cells the tests rely on, so the created state stays
  // everywhere else.
  TOptimizationRecord o{};
  CreateOptimizationRecord(o);
  for (int c = 2; c <= 20; ++c) {
    // D-Factors are stored in ten-thousandths, and index c - 2 leaves no entry for category 1.
    // Category 5 (AF 2.4) gives 1.12 - 0.24 = 0.88, stored as 8800 in DFactors[3]. Rounding
    // matters, since a plain cast could turn 8799.999 into 8799.
    o.DFactors[c - 2] = static_cast<std::uint16_t>(std::lround((1.12 - 0.1 * ItemAFactorCategoryValue(c)) * 10000));
    o.DFactorWeights[c - 2] = 100;
  }
  for (int r = 2; r <= 20; ++r) {
    // Row 4 is category 5 and column r - 1 is repetition r, in thousandths. Repetition 2 gives 1.2
    // + 1.2 * 1 = 2400, and repetition 3 gives 1.2 + 1.2 * 2^-0.88 = 1852. Repetition 1 is left
    // alone, because the model would raise zero to a negative power.
    o.RFactorMatrix[4][r - 1] = static_cast<std::uint16_t>(std::lround((1.2 + 1.2 * std::pow(r - 1.0, -0.88)) * 1000));
    o.RFactorCases[4][r - 1] = 10;
  }
  return o;
}

TEST(Approximations, CategoryFitsAndGlobalCurveMatchHandValues) {
  test::TRecordingBoxes boxes;
  TOptimizationRecord o = KnownRecord();
  TGraph g;
  // The fill writes to the record as well as the graph: it refits the D-Factor of category 5 and
  // stores it in DFactors[3], which is why the record is a local, changeable copy.
  FillApproximation(g, o, 5);
  EXPECT_EQ(g.YCaption, "RFs for AF=2.4");
  EXPECT_EQ(g.XCaption, "Repetition");
  EXPECT_EQ(g.PointCount, 19);
  EXPECT_DOUBLE_EQ(g.YMin, 1.2);
  EXPECT_DOUBLE_EQ(g.YMax, 5.1);
  // Divisions count the labels, both ends included: (5.1 - 1.2) / 0.3 makes 13 steps and so 14
  // labels. For category 20, 5.7 / 0.3 makes 19 steps and 20 labels.
  EXPECT_EQ(g.YDivisions, 14);
  // The D-Factor recomputed from the R-Factors is 0.88 (stored in the record).
  EXPECT_NEAR(o.DFactors[3] / 10000.0, 0.88, 0.002);
  EXPECT_EQ(g.Title, "DF=0.880   Green=OFs   Red=Best RF fit");
  // Point k is repetition k + 1: (X, Y, weight); red and green at 1.2 + 1.2 k^-0.88.
  struct Case {
    int k;
    double x, y, w, curve;
  };
  // The weight 11 is the 10 stored cases plus one. For k = 9, 9^-0.88 is about 0.1446, so the
  // curve reads 1.2 + 0.1736 = 1.3736, while the stored point is rounded to 1.374.
  for (const Case& c : {Case{1, 2, 2.4, 11, 2.4}, Case{2, 3, 1.852, 11, 1.8520}, Case{9, 10, 1.374, 11, 1.3736},
                        Case{19, 20, 1.290, 11, 1.2899}}) {
    SCOPED_TRACE(c.k);
    EXPECT_DOUBLE_EQ(g.XValues[c.k], c.x);
    // The points carry the rounding to thousandths, at most 0.0005. The curves get the wider
    // margin of 0.002 because their D-Factor is fitted to those rounded points.
    EXPECT_NEAR(g.YValues[c.k], c.y, 0.0006);
    EXPECT_DOUBLE_EQ(g.Weights[c.k], c.w);
    EXPECT_NEAR(g.Curve1[c.k], c.curve, 0.002);
    EXPECT_NEAR(g.Curve2[c.k], c.curve, 0.002);
  }
  EXPECT_TRUE(g.ShowCurve1);
  EXPECT_TRUE(g.ShowCurve2);
}

TEST(Approximations, FirstAndLastCategories) {
  test::TRecordingBoxes boxes;
  TOptimizationRecord o = KnownRecord();
  TGraph g;
  FillApproximation(g, o, 20);
  EXPECT_DOUBLE_EQ(g.YMax, ItemAFactorCategoryValue(20));  // 6.9
  EXPECT_EQ(g.YDivisions, 20);
  // The same graph is filled again on purpose: the title and curves of category 20 must not
  // survive. Category 1 has AF 1.2, so the factor AF - 1.2 is zero and the red curve is flat
  // whatever its D-Factor.
  FillApproximation(g, o, 1);
  EXPECT_EQ(g.Title, "");
  for (int k = 1; k <= 19; ++k) EXPECT_DOUBLE_EQ(g.Curve1[k], 1.2);
  // The global fit for AF 1.2 is D = 1: green = 1.2 + 0 at every point.
  EXPECT_NEAR(g.Curve2[5], 1.2, 1e-9);
}

TEST(Graphs, PriorityForgettingIndexDefaultsAndCaption) {
  test::TRecordingBoxes boxes;
  DataRecord h{};
  // Each pair is a measured index and the value shown at the levels without repetitions. 2 is
  // raised to 3, 10 passes unchanged and 70 is lowered to 50.
  for (const auto& [measured, fallback] : std::map<double, double>{{2, 3}, {10, 10}, {70, 50}}) {
    h.MeasuredForgettingIndex = *Real48FromDouble(measured);
    TGraph g;
    FillPriorityFIGraph(g, h);
    for (int k = 1; k <= 20; ++k) EXPECT_DOUBLE_EQ(g.YValues[k], fallback);
    // With a search start of 0, rfind can match only at the beginning, so this checks the title's
    // prefix and leaves the fitted coefficients after it free.
    EXPECT_EQ(g.Title.rfind("Avg=0, Cases=0,    A=", 0), 0u) << g.Title;
    // The axis reaches at least 15, so the fallbacks 3 and 10 both give 15, while 50 stretches it
    // to 50.
    EXPECT_DOUBLE_EQ(g.YMax, std::max(15.0, fallback));
  }
  // Level 1 with 4 repetitions summing 48: its point reads 12 with weight 4.
  h.MeasuredForgettingIndex = *Real48FromDouble(10);
  h.PriorityForgettingIndex[0].Count = 4;
  h.PriorityForgettingIndex[0].Sum = *Real48FromDouble(48);
  TGraph g;
  FillPriorityFIGraph(g, h);
  EXPECT_DOUBLE_EQ(g.YValues[1], 12);
  // The weight here is the plain count, without the extra one that the R-Factor graphs add to
  // their cases.
  EXPECT_DOUBLE_EQ(g.Weights[1], 4);
  EXPECT_EQ(g.Title.rfind("Avg=12, Cases=4,", 0), 0u) << g.Title;
}

TEST(Graphs, FirstIntervalAndGradeGraphsTakeTheRecordsPoints) {
  test::TRecordingBoxes boxes;
  TOptimizationRecord o = KnownRecord();
  o.RFactorMatrix[2][0] = 3500;  // 2 lapses: 3.5 days
  o.RFactorCases[2][0] = 7;
  o.GradeVsFICurve[0] = *Real48FromDouble(4.2);
  o.GradeVsFICounts[0] = 9;
  TGraph g;
  FillFirstIntervalGraph(g, o);
  // Point i stands for i - 1 lapses, so row 2 of the matrix lands on point 3. Its weight below is
  // the 7 cases plus one.
  EXPECT_DOUBLE_EQ(g.XValues[3], 2);
  EXPECT_DOUBLE_EQ(g.YValues[3], 3.5);
  EXPECT_DOUBLE_EQ(g.Weights[3], 8);
  // The fitted curve is capped at 20 days at every point, whatever the fit through this partly
  // filled record gives.
  for (int i = 1; i <= 20; ++i) EXPECT_LE(g.Curve1[i], 20.0);
  FillGradeVsFIGraph(g, o);
  // The points start at a forgetting index of 3, so array index 0 becomes point 1 with X = 3, and
  // 18 points reach up to 20. Their weights are the counts as stored.
  EXPECT_EQ(g.PointCount, 18);
  EXPECT_DOUBLE_EQ(g.XValues[1], 3);
  EXPECT_NEAR(g.YValues[1], 4.2, 1e-9);
  EXPECT_DOUBLE_EQ(g.Weights[1], 9);
  EXPECT_NE(g.Title.find("      Grade=Exp(A*FI+B)"), std::string::npos);
  FillDFactorGraph(g, o);
  // Category 1 has no stored D-Factor; its point is the fixed 1 through which the global fit
  // passes. The others come from the record, hence the tolerance of one ten-thousandth in the next
  // check.
  EXPECT_DOUBLE_EQ(g.YValues[1], 1);
  EXPECT_NEAR(g.YValues[5], 1.12 - 0.1 * 2.4, 1e-4);
  // The fitted line goes through every point of the line.
  EXPECT_NEAR(g.Curve1[20], 1.12 - 0.69, 1e-3);
}

TEST(ForgettingCurve, MeasuredPointsFitAndMarker) {
  test::TRecordingBoxes boxes;
  TOptimizationRecord o = KnownRecord();
  // Category 3, repetition 2: U-Factor category 4 has 8 recalls of 10 cases.
  o.CurveRecalls[2][1][3] = 8;
  o.CurveCases[2][1][3] = 10;
  TGraph g;
  // The arguments count from 1 and the arrays from 0, so category 3 and repetition 2 read [2][1].
  // Point 1 is the start of the curve, at 100% with no weight, and U-Factor category u sits at
  // point u + 1. Category 4 is therefore point 5, with 8 / 10 = 80%.
  FillForgettingCurve(g, o, 3, 2);
  EXPECT_EQ(g.XCaption, "Time [U-Factor]");
  EXPECT_EQ(g.PointCount, 21);
  EXPECT_DOUBLE_EQ(g.YValues[1], 100);
  EXPECT_DOUBLE_EQ(g.Weights[1], 0);
  EXPECT_DOUBLE_EQ(g.YValues[5], 80);
  EXPECT_DOUBLE_EQ(g.Weights[5], 10);
  EXPECT_DOUBLE_EQ(g.YValues[6], 0);  // no cases
  EXPECT_DOUBLE_EQ(g.XValues[5], UFactorCategoryValue(3, 2, 4));
  double d = 0;
  ComputeForgettingCurveDecay(o, 3, 2, d);
  // The next check divides by the decay, so the test must stop here if it is zero.
  ASSERT_NE(d, 0);
  // The marker stands where predicted recall falls to 90%: exp(-d * u) = 0.9 gives u = -ln(0.9) /
  // d. Curve2 is the level line at 90 that the curve crosses there.
  EXPECT_NEAR(g.Marker, -std::log(0.9) / d, 1e-12);
  EXPECT_NEAR(g.Curve1[5], 100 * std::exp(-d * g.XValues[5]), 1e-9);
  EXPECT_DOUBLE_EQ(g.Curve2[7], 90);
  EXPECT_FALSE(g.ConnectPoints);
  EXPECT_EQ(g.Title.rfind("R-Factor=", 0), 0u);
  // The title's count is not taken from the 10 curve cases set above.
  EXPECT_NE(g.Title.find("   Cases=0"), std::string::npos);
  FillForgettingCurve(g, o, 1, 1);
  EXPECT_EQ(g.XCaption, "Time [days]");
  EXPECT_DOUBLE_EQ(g.XMin, 0);
  EXPECT_DOUBLE_EQ(g.XValues[3], 2);  // repetition 1: u days
}

TEST(Distributions, SumsCapsAndAxes) {
  DataRecord h{};
  // Items and topics together make 70000, above the 16-bit limit, so the sum must stop at 65535
  // rather than wrap to 4464.
  h.ItemIntervalDistribution[0] = 40000;
  h.TopicIntervalDistribution[0] = 30000;
  h.ItemAFactorDistribution[4] = 1236;
  h.ItemLapsesDistribution[2] = 5;
  h.TopicRepetitionsDistribution[0] = 3;
  h.TopicRepetitionsDistribution[14] = 4;
  h.TopicRepetitionsDistribution[15] = 100;  // beyond class 15: not at 0 lapses
  TGraph g;
  FillIntervalDistribution(g, h, avAll);
  EXPECT_DOUBLE_EQ(g.YValues[1], 65535);
  EXPECT_DOUBLE_EQ(g.XValues[13], 4096);
  FillAFactorDistribution(g, h, avAll);
  EXPECT_DOUBLE_EQ(g.YMax, 1236);
  EXPECT_EQ(g.YDivisions, 3);  // labels 0, 618, 1236
  FillAFactorDistribution(g, h, avItems);
  EXPECT_DOUBLE_EQ(g.XValues[5], 2.4);
  FillLapseDistribution(g, h, avAll);
  // A topic has no lapses, so all topics of repetition classes 1 to 15 count at 0 lapses: 3 + 4 =
  // 7. The 5 items with 2 lapses appear at point 3 and drop out again when topics alone are shown.
  EXPECT_DOUBLE_EQ(g.YValues[1], 7);
  EXPECT_DOUBLE_EQ(g.YValues[3], 5);
  FillLapseDistribution(g, h, avTopics);
  EXPECT_DOUBLE_EQ(g.YValues[1], 7);
  EXPECT_DOUBLE_EQ(g.YValues[3], 0);
  // An empty collection: points at 0, the axis calibrated from 1.
  FillRepetitionDistribution(g, DataRecord{}, avAll);
  EXPECT_DOUBLE_EQ(g.YMax, 2);
  EXPECT_EQ(g.YDivisions, 3);
}

TEST(Matrices, CellTextsOfEveryTab) {
  TOptimizationRecord o = KnownRecord();
  o.OFMatrix[0][0] = 4000;   // first interval 4 days
  o.OFMatrix[1][0] = 12500;  // 12.5 days: one decimal above 9
  o.OFMatrix[1][1] = 3000;
  o.OFMatrix[1][2] = 2600;
  o.RFactorCases[1][1] = 0;
  o.RFactorCases[1][2] = 17;
  o.DFactorWeights[0] = 12345;
  o.DFactorWeights[1] = 9999;
  o.DFactors[0] = 8800;
  struct Case {
    int tab, c, r;
    const char* text;
  };
  // Intervals multiply down a column from the shared first interval of 4 days, not from the
  // column's own 12.5: 4 * 3.00 = 12.0, then 12 * 2.60 = 31.2 days, shown as 1.0m. In the D-Factor
  // table row 1 is the factor and row 2 its weight, shifted by one column because category 1 has
  // none; 12345 shortens to 12t while 9999 still fits whole.
  for (const Case& k : {Case{mtOF, 1, 1, "4.00"}, Case{mtOF, 2, 1, "12.5"}, Case{mtOF, 2, 2, "3.00"},
                        Case{mtCases, 2, 2, "-"}, Case{mtCases, 2, 3, "17"}, Case{mtIntervals, 2, 1, "4.0"},
                        Case{mtIntervals, 2, 2, "12.0"}, Case{mtIntervals, 2, 3, "1.0m"},
                        Case{mtDFactors, 1, 1, "-"}, Case{mtDFactors, 2, 1, "0.88"}, Case{mtDFactors, 2, 2, "12t"},
                        Case{mtDFactors, 3, 2, "9999"}, Case{mtDFactors, 3, 3, "-"}}) {
    SCOPED_TRACE(std::to_string(k.tab) + ":" + std::to_string(k.c) + "," + std::to_string(k.r));
    EXPECT_EQ(MatrixCellText(o, k.tab, k.c, k.r), k.text);
  }
  EXPECT_EQ(MatrixColumnHeader(1), "1.2");
  EXPECT_EQ(MatrixColumnHeader(20), "6.9");
}

TEST(Matrices, FormatDays) {
  // A month counts 30 days and a year 360. So 119 / 30 = 3.97 reads 4.0m, 200 / 30 = 6.67 reads
  // 7m, and 359 days round to 12m although the year begins only at 360. At 14400 days, 40 full
  // years, the text gives way to a dash.
  for (const auto& [days, text] : std::map<double, std::string>{{0.5, "0.5"},
                                                                {30.9, "30.9"},
                                                                {31, "1.0m"},
                                                                {119, "4.0m"},
                                                                {200, "7m"},
                                                                {359, "12m"},
                                                                {360, "1.0y"},
                                                                {1500, "4y"},
                                                                {14399, "40y"},
                                                                {14400, "-"}})
    EXPECT_EQ(FormatDays(days), text) << days;
}

TEST(Matrices, CaseEditsAreLimitedSkippedAndReestimate) {
  test::TRecordingBoxes boxes;
  TOptimizationRecord o = KnownRecord();
  o.RFactorCases[6][3] = 44;
  // Cells nobody typed into are answered from this copy, so the text handed to the commit does not
  // change while the commit writes to the record.
  const TOptimizationRecord before = o;
  // Keys are column and repetition, both from 1. The entries cover a value too large, a negative
  // one, text, a fraction, a dash over a stored count and a decimal comma.
  std::map<std::pair<int, int>, std::string> typed = {
      {{1, 2}, "70000"}, {{2, 2}, "-5"}, {{3, 2}, "abc"}, {{4, 2}, "12.6"}, {{7, 4}, "-"}, {{8, 4}, "1,5"}};
  auto cell = [&](int c, int r) {
    const auto found = typed.find({c, r});
    return found == typed.end() ? MatrixCellText(before, mtCases, c, r) : found->second;
  };
  std::uint8_t pending = kNoMatrixEdit;
  // The pending marker decides whether the grid is read back at all. A successful commit resets
  // it, so the same edit is not applied twice.
  EXPECT_FALSE(CommitMatrixEdits(o, pending, cell));  // nothing pending: nothing written
  EXPECT_EQ(o.RFactorCases[0][1], before.RFactorCases[0][1]);
  pending = mtCases;
  EXPECT_TRUE(CommitMatrixEdits(o, pending, cell));
  EXPECT_EQ(pending, kNoMatrixEdit);
  EXPECT_EQ(o.RFactorCases[0][1], 65535);
  EXPECT_EQ(o.RFactorCases[1][1], 0);
  EXPECT_EQ(o.RFactorCases[2][1], before.RFactorCases[2][1]);
  EXPECT_EQ(o.RFactorCases[3][1], 13);
  EXPECT_EQ(o.RFactorCases[6][3], 44);  // "-" leaves the stored count
  EXPECT_EQ(o.RFactorCases[7][3], before.RFactorCases[7][3]);
  // The O-Factor matrix is the one re-estimated from the edited record.
  TOptimizationRecord expected = o;
  // The expected record starts as the committed one, so equality also requires that estimating a
  // second time changes nothing.
  ReestimateOFMatrix(expected);
  EXPECT_EQ(0, std::memcmp(o.OFMatrix, expected.OFMatrix, sizeof o.OFMatrix));
}

TEST(Smoothing, TwoDimensionalPointsFollowTheWeightedAverage) {
  TGraph g;
  g.PointCount = 3;
  g.YValues[1] = 10;
  g.YValues[2] = 0;
  g.YValues[3] = 10;
  g.Weights[1] = 1;
  g.Weights[2] = 3;
  g.Weights[3] = 1;
  g.Curve1[2] = 5;
  // Points are smoothed in place from left to right, so point 2 already uses the new 7 on its left
  // but still the old 10 on its right. Point 3 then mixes 0.3 of the new point 2, about 3.643,
  // with 0.7 of its own 10, giving about 8.093.
  SmoothGraphPoints(g);
  EXPECT_DOUBLE_EQ(g.YValues[1], 7);  // 0.7 * 10 + 0.3 * 0
  // (0.6 * 7 + 1.6 * 0 + 0.6 * 10) / 2.8
  EXPECT_NEAR(g.YValues[2], 10.2 / 2.8, 1e-12);
  EXPECT_NEAR(g.YValues[3], 0.3 * (10.2 / 2.8) + 7, 1e-12);
  EXPECT_DOUBLE_EQ(g.Curve1[2], 5);
}

TEST(UsePage, SeriesWindowLeadingZerosAndNegativeValues) {
  // 200 days, all zero but the last 5: cut to the last 11 points.
  TSeries s(201, 0);
  // The series is indexed by day, so 201 entries reach day 200. The window opens at day 190, six
  // days before the first value; point k is day 189 + k, which puts the negative day 199 at point
  // 10.
  for (int d = 196; d <= 200; ++d) s[d] = 3000;
  s[199] = -7;
  TGraph g;
  // The fourth argument divides the stored values: 3000 / 1000 = 3.
  FillUseGraph(g, "burden", s, 1000, 200);
  EXPECT_EQ(g.PointCount, 11);
  EXPECT_DOUBLE_EQ(g.XValues[1], 190);
  EXPECT_DOUBLE_EQ(g.XValues[11], 200);
  EXPECT_DOUBLE_EQ(g.YValues[11], 3);
  EXPECT_DOUBLE_EQ(g.YValues[10], 0);  // negative: 0
  EXPECT_DOUBLE_EQ(g.Weights[7], 2);
  EXPECT_EQ(g.YCaption, "Burden");
  EXPECT_EQ(g.DateAxis, 1);
  EXPECT_DOUBLE_EQ(g.XMin, 190);
  // Fewer than 10 days still give 10 points; days before day 1 read 0.
  FillUseGraph(g, "time", TSeries{0, 5, 6}, 1, 2);
  EXPECT_EQ(g.PointCount, 10);
  EXPECT_DOUBLE_EQ(g.XValues[10], 2);
  EXPECT_DOUBLE_EQ(g.YValues[9], 5);
  // Zooming to fewer than three points changes nothing.
  EXPECT_FALSE(ZoomUsePoints(g, 9, 10));
  EXPECT_EQ(g.PointCount, 10);
  // Points 8 to 10 are days 0 to 2, since point 10 is day 2. Three points are the fewest a zoom
  // accepts, and the axis then starts at day 0.
  EXPECT_TRUE(ZoomUsePoints(g, 8, 10));
  EXPECT_EQ(g.PointCount, 3);
  EXPECT_DOUBLE_EQ(g.XMin, 0);
}

TEST(UsePage, DerivedSeries) {
  const std::map<std::string, TSeries> stored = {
      {"memorized", {0, 0, 10, 15, 14}},   {"itemmemorized", {0, 0, 4, 6, 6}},
      {"itemreps", {0, 5, 30, 2}},         {"topicreps", {0, 1, 2}},
      {"outstanding", {0, 10, 20, 0, 8}}, {"itemoutstanding", {0, 4, 20, 0}}};
  auto read = [&](const std::string& name) {
    // A series without stored data reads as one zero entry, so the derivations must cope with
    // inputs of unequal length.
    const auto found = stored.find(name);
    return found == stored.end() ? TSeries{0} : found->second;
  };
  struct Case {
    const char* name;
    TSeries expected;
  };
  // Days past the end of a shorter series count as 0: reps on day 3 is 2 + 0, and otopic on day 4
  // is 8 - 0. A fall gives no new elements, as from 15 to 14. Topicload is the topics' percentage
  // of all outstanding, 6 / 10 = 60 on day 1, and 0 when nothing is outstanding.
  for (const Case& c : {Case{"reps", {0, 6, 32, 2}},
                        Case{"new", {0, 0, 0, 5, 0}},  // the rise after a day of 0 is 0
                        Case{"new items", {0, 0, 0, 2, 0}},
                        Case{"new topics", {0, 0, 0, 3, 0}},
                        Case{"otopic", {0, 6, 0, 0, 8}},
                        Case{"topicload", {0, 60, 0, 0, 100}},
                        Case{"item overload", {0, 0, 100000, 0}},
                        Case{"element overload", {0, 0, 100000, 0}},
                        Case{"topic overload", {0, 0, 0, 0}}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DeriveUseSeries(c.name, read), c.expected);
  }
}

TEST(Surface, FlatRescaleRotationSmoothingAndTitle) {
  TGraph3D g;
  g.SurfaceTitle = "Cases";
  for (auto& row : g.Grid) row.fill(7);
  // Layout changes the graph it draws, adding the suffix to the title and rescaling the grid in
  // place. A flat grid has no spread to scale by and must still yield drawable colours.
  const TSurfaceDrawing flat = g.Layout(400, 300);
  EXPECT_EQ(g.SurfaceTitle, "Cases [%Max]");
  g.Layout(400, 300);
  EXPECT_EQ(g.SurfaceTitle, "Cases [%Max]");  // never a second suffix
  ASSERT_EQ(flat.polygons.size(), 19u * 19u);
  for (const TSurfacePolygon& p : flat.polygons) EXPECT_EQ(p.colour, 0x00FF00u);  // pure green
  // One peak: its quarters turn red at the corner.
  g.QuarterCells = 1;
  for (auto& row : g.Grid) row.fill(1);
  g.At(10, 10) = 101;
  const TSurfaceDrawing peak = g.Layout(400, 300);
  // Twenty points a side enclose 19 cells a side, and quartering splits each into four polygons.
  ASSERT_EQ(peak.polygons.size(), 19u * 19u * 4u);
  EXPECT_EQ(TGraph3D::Colour(1), 0xFF0028u);
  EXPECT_EQ(g.At(10, 10), 1);
  // Four quarter turns give the grid and the labels back.
  g.XLabel = "x";
  g.DepthLabel = "depth";
  // This single off-centre value makes the turns distinguishable. A turn only moves values, so the
  // grids can be compared exactly after four of them.
  g.At(1, 20) = 0.5;
  const auto grid = g.Grid;
  g.Rotate();
  EXPECT_EQ(g.At(1, 1), 0.5);  // new [1][1] = old [1][20]
  EXPECT_EQ(g.XLabel, "depth");
  g.Rotate();
  g.Rotate();
  g.Rotate();
  EXPECT_EQ(g.Grid, grid);
  EXPECT_EQ(g.XLabel, "x");
  // Smoothing along a row sees the left neighbour already smoothed.
  TGraph3D s;
  s.At(1, 1) = 4;
  s.Smooth();
  // The cell keeps 0.75 of its 4, its neighbours being zero. Each next cell then takes a quarter
  // of the smoothed one before it: 3 / 4 = 0.75, then 0.75 / 4 = 0.1875.
  EXPECT_DOUBLE_EQ(s.At(1, 1), 3);
  EXPECT_DOUBLE_EQ(s.At(1, 2), 0.75);
  EXPECT_DOUBLE_EQ(s.At(1, 3), 0.1875);
}

TEST(Surface, PagesFillTheirGrids) {
  test::TRecordingBoxes boxes;
  TOptimizationRecord o = KnownRecord();
  o.RFactorMatrix[0][0] = 9000;  // column 1 above 6.9 is cut
  o.RFactorCases[4][5] = 41;
  TGraph3D g;
  FillMatrixSurface(g, o, 0);
  EXPECT_EQ(g.SurfaceTitle, "R-Factor");
  EXPECT_DOUBLE_EQ(g.At(1, 1), 6.9);
  FillMatrixSurface(g, o, 2);
  // The surface shows cases plus one, so 41 reads 42 and a cell without cases reads 1.
  EXPECT_DOUBLE_EQ(g.At(5, 6), 42);
  EXPECT_DOUBLE_EQ(g.At(6, 6), 1);
  o.CurveCases[3][4][1] = 250;
  o.CurveRecalls[3][4][1] = 200;
  // The surface is for category 4, with the U-Factor category across and the repetition in depth.
  // The stored [3][4][1] therefore appears at (2, 5), as 200 / 250 = 80%.
  FillForgettingSurface(g, o, 4);
  EXPECT_EQ(g.SurfaceTitle, "Retention");
  EXPECT_DOUBLE_EQ(g.At(2, 5), 80);  // more than 200 cases: the measured retention
  double d = 0;
  ComputeForgettingCurveDecay(o, 1, 1, d);
  EXPECT_NEAR(g.At(3, 1), 100 * std::exp(-d * 3), 1e-9);  // repetition 1: the no-lapse decay
}

}  // namespace
}  // namespace qv
