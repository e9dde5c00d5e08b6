/*
 * Turns the collection's statistics record and optimization record into the graphs, matrix cell
 * texts and 3-D surfaces of the analysis pages. The fill functions reset a caller-owned graph, set
 * its frame, write points from index 1 and then add fitted curves computed elsewhere from the same
 * record. Text typed into a matrix takes the opposite path: it is parsed, bounded and stored, and
 * the O-Factor matrix is then re-estimated. Use graphs take a series name and divisor from a
 * table, read or derive the daily series, and plot the days up to today. Zooming and cutting
 * afterwards change that filled graph in place, so going back to the full range means filling it
 * again.
 */
#include "statistics/analysis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "collection/database.h"
#include "collection/records.h"
#include "collection/use_statistics.h"
#include "foundation/dates.h"
#include "foundation/queue.h"
#include "foundation/real48.h"
#include "foundation/regression.h"
#include "foundation/strings.h"
#include "scheduling/grade_curves.h"
#include "scheduling/ofactor_matrix.h"
#include "scheduling/optimization_record.h"
#include "scheduling/priority_queue.h"

namespace qv {

namespace {

std::size_t I(int k) { return static_cast<std::size_t>(k); }
std::int64_t Rnd(double v) { return RoundHalfEven(v); }

std::string Cut(std::string text, std::size_t length) {
  if (text.size() > length) text.resize(length);
  return text;
}

void SetPoint(TGraph& g, int k, double x, double y, double w) {
  g.XValues[I(k)] = x;
  g.YValues[I(k)] = y;
  g.Weights[I(k)] = w;
}

// Keeps a fitted value inside the vertical axis, so YMin and YMax must be final before it is
// called. The inner max keeps the bounds in order, because std::clamp is undefined when the lower
// bound exceeds the upper.
double Limit(const TGraph& g, double v) { return std::clamp(v, g.YMin, std::max(g.YMin, g.YMax)); }

// The settings shared by the four distributions.
void DistributionFrame(TGraph& g, const char* xCaption, int points) {
  // The reset discards whatever the graph held, so callers set their axis limits and points after
  // this call.
  g = TGraph{};
  g.XCaption = xCaption;
  g.YCaption = "No of elements";
  g.PointCount = static_cast<std::uint16_t>(points);
  g.XDivisions = static_cast<std::uint8_t>(points);
  g.ConnectPoints = true;
  for (int k = 1; k <= points; ++k) g.Weights[I(k)] = 4;
}

void CalibrateLargest(TGraph& g) {
  // Starting at 1 keeps the axis from having zero height when the distribution is empty.
  double largest = 1;
  for (int k = 1; k <= g.PointCount; ++k) largest = std::max(largest, g.YValues[I(k)]);
  g.YMax = largest;
  TGraph::CalibrateAxis(g.YMax, g.YDivisions);
}

// The settings shared by the graphs of the Graphs and Approximations pages.
void FitFrame(TGraph& g, const char* xCaption, const std::string& yCaption, int points, double xMin, double xMax,
              double yMax, int yLabels, int xDecimals, int yDecimals) {
  g = TGraph{};
  g.XCaption = xCaption;
  g.YCaption = yCaption;
  g.PointCount = static_cast<std::uint16_t>(points);
  g.XMin = xMin;
  g.XMax = xMax;
  g.YMax = yMax;
  g.YDivisions = static_cast<std::uint8_t>(yLabels);
  g.XDivisions = static_cast<std::uint8_t>(points);
  g.XDecimals = static_cast<std::uint8_t>(xDecimals);
  g.YDecimals = static_cast<std::uint8_t>(yDecimals);
  g.ConnectPoints = true;
  g.ShowCurve1 = true;
}

std::string Fmt(const char* picture, double v) { return FormatFloat(picture, v); }

}  // namespace

// Returns a reference to one program-wide value, so assigning to the result changes the view for
// later callers.
std::uint8_t& AnalysisViewMode() {
  static std::uint8_t mode = avAll;
  return mode;
}

// Cells are addressed from 1, column first and then row, and hold thousandths: a stored 2500 reads
// as 2.5 after the callers' division by 1000.
std::uint16_t OFCell(const TOptimizationRecord& o, int c, int r) { return o.OFMatrix[c - 1][r - 1]; }
std::uint16_t RFCell(const TOptimizationRecord& o, int c, int r) { return o.RFactorMatrix[c - 1][r - 1]; }
std::uint16_t CasesCell(const TOptimizationRecord& o, int c, int r) { return o.RFactorCases[c - 1][r - 1]; }

// ---- Distributions -------------------------------------------------------------------------------

void FillIntervalDistribution(TGraph& g, const DataRecord& h, std::uint8_t view) {
  DistributionFrame(g, "Interval", 13);
  for (int k = 1; k <= 13; ++k) {
    const long items = h.ItemIntervalDistribution[k - 1], topics = h.TopicIntervalDistribution[k - 1];
    // The combined view caps the sum at 65535; the single views show the stored count as it is.
    const long count = view == avItems ? items : view == avTopics ? topics : std::min(items + topics, 65535L);
    // Categories double in width: k = 1 stands at 1 day, k = 5 at 16 and k = 13 at 4096, which is
    // the XMax set below.
    SetPoint(g, k, std::ldexp(1.0, k - 1), static_cast<double>(count), 4);
  }
  CalibrateLargest(g);
  g.XMin = 1;
  g.XMax = 4096;
}

void FillAFactorDistribution(TGraph& g, const DataRecord& h, std::uint8_t view) {
  DistributionFrame(g, "A-Factor", 20);
  g.YMax = 1;
  TGraph::CalibrateAxis(g.YMax, g.YDivisions);
  g.XMin = 1;
  g.XMax = 20;
  for (int c = 1; c <= 20; ++c) {
    const long items = h.ItemAFactorDistribution[c - 1], topics = h.TopicAFactorDistribution[c - 1];
    // The combined view plots against the category number, since the same category maps to
    // different A-Factor values for items and for topics. The single views replace it with the
    // value for their own kind.
    double x = c;
    long count = items + topics;
    if (view == avItems) {
      x = AFactorCategoryValue(c, 1);
      count = items;
      g.XDecimals = 1;
    } else if (view == avTopics) {
      x = AFactorCategoryValue(c, 2);
      count = topics;
      g.XDecimals = 3;
    }
    SetPoint(g, c, x, static_cast<double>(count), 4);
    if (count > g.YMax) g.YMax = static_cast<double>(count);
  }
}

void FillRepetitionDistribution(TGraph& g, const DataRecord& h, std::uint8_t view) {
  DistributionFrame(g, "Repetitions", 20);
  for (int k = 1; k <= 20; ++k) {
    const long items = h.ItemRepetitionsDistribution[k - 1], topics = h.TopicRepetitionsDistribution[k - 1];
    const long count = view == avItems ? items : view == avTopics ? topics : items + topics;
    SetPoint(g, k, k, static_cast<double>(count), 4);
  }
  CalibrateLargest(g);
  g.XMin = 1;
  g.XMax = 20;
}

void FillLapseDistribution(TGraph& g, const DataRecord& h, std::uint8_t view) {
  DistributionFrame(g, "Memory lapses", 15);
  // Point k stands for k - 1 lapses, so YValues[1] is the bar for zero lapses, the one the topics
  // are added to.
  for (int k = 1; k <= 15; ++k)
    SetPoint(g, k, k - 1, view == avTopics ? 0.0 : static_cast<double>(h.ItemLapsesDistribution[k - 1]), 4);
  // Topics have no lapses: they all count at 0 lapses.
  if (view != avItems)
    for (int k = 1; k <= 15; ++k) g.YValues[1] += h.TopicRepetitionsDistribution[k - 1];
  CalibrateLargest(g);
  g.XMin = 1;
  g.XMax = 15;
}

void FillForgettingCurve(TGraph& g, const TOptimizationRecord& o, int a, int r) {
  g = TGraph{};
  g.XCaption = r == 1 ? "Time [days]" : "Time [U-Factor]";
  g.YCaption = "Retention [%]";
  g.PointCount = 21;
  g.XMin = r == 1 ? 0 : 1;
  g.XMax = UFactorCategoryValue(a, r, 20);
  g.XDivisions = 21;
  g.YMax = 100;
  g.YDivisions = 11;
  g.XDecimals = r == 1 ? 0 : 1;
  // Point 1 is a fixed start at 100 % with weight 0, which moves the 20 U-Factor categories to
  // points 2 to 21.
  SetPoint(g, 1, g.XMin, 100, 0);
  for (int u = 1; u <= 20; ++u) {
    const int cases = o.CurveCases[a - 1][r - 1][u - 1];
    const int recalls = o.CurveRecalls[a - 1][r - 1][u - 1];
    // A category without cases is placed at 0 with weight 0, which also avoids dividing by zero.
    SetPoint(g, u + 1, UFactorCategoryValue(a, r, u), cases != 0 ? 100.0 * recalls / cases : 0.0, cases);
  }
  double d = 0;
  ComputeForgettingCurveDecay(o, a, r, d);
  for (int k = 1; k <= 21; ++k) {
    // Curve1 is the fitted exponential decay and Curve2 the level 90 % line that it is compared
    // with.
    g.Curve1[I(k)] = 100 * std::exp(-d * g.XValues[I(k)]);
    g.Curve2[I(k)] = 90;
  }
  // Solves exp(-d * x) = 0.9 for x, the place where the fitted curve crosses the 90 % line. With d
  // = 0.1 that is about 1.05; a flat curve (d = 0) has no crossing and gets 0.
  g.Marker = d != 0 ? -std::log(0.9) / d : 0;
  g.ShowCurve1 = g.ShowCurve2 = true;
  g.ConnectPoints = false;
  g.Title = Cut("R-Factor=" + FixedPoint(RFCell(o, a, r) / 1000.0, 3) + "   O-Factor=" +
                    FixedPoint(OFCell(o, a, r) / 1000.0, 3) + "   Cases=" + IntToStr(CasesCell(o, a, r)),
                70);
}

// ---- Graphs and approximations ------------------------------------------------------------------

void FillPriorityFIGraph(TGraph& g, const DataRecord& h) {
  FitFrame(g, "Priority", "Measured FI", 20, 1, 20, 15, 10, 2, 0);
  // Priority levels without cases borrow the collection's overall index, held within 3 to 50.
  // Their weight stays 0, so they add nothing to the average in the title.
  const double fallback = std::clamp(Real48ToDouble(h.MeasuredForgettingIndex), 3.0, 50.0);
  double x[20], y[20], w[20];
  for (int k = 1; k <= 20; ++k) {
    const TPriorityForgettingIndex& e = h.PriorityForgettingIndex[k - 1];
    x[k - 1] = LevelToPriority(static_cast<std::uint8_t>(k));
    y[k - 1] = e.Count != 0 ? Real48ToDouble(e.Sum) / e.Count : fallback;
    w[k - 1] = e.Count;
    SetPoint(g, k, x[k - 1], y[k - 1], w[k - 1]);
    // The axis grows past 15 when a measured value needs it. This has to be finished before the
    // second loop, where Limit uses YMax to bound the curve.
    g.YMax = std::max(g.YMax, y[k - 1]);
  }
  double a = 0, b = 0;
  ExponentialRegression(x, y, w, 20, a, b);
  double sum = 0, weights = 0;
  for (int k = 0; k < 20; ++k) {
    // Builds an average weighted by cases: an index of 10 from 3 cases and 20 from 1 case give
    // 12.5. With no cases at all the title divides by 1 and shows 0.
    sum += y[k] * w[k];
    weights += w[k];
    g.Curve1[I(k + 1)] = Limit(g, SafeExp(a * x[k] + b));
  }
  g.Title = Cut("Avg=" + Fmt("0.##", sum / (weights == 0 ? 1 : weights)) + ", Cases=" + IntToStr(Rnd(weights)) +
                    ",    A=" + Fmt("0.###", a) + " B=" + Fmt("0.###", b) + ",    FI=Exp(A*Priority+B)",
                70);
}

void FillFirstIntervalGraph(TGraph& g, const TOptimizationRecord& o) {
  FitFrame(g, "Lapses", "Interval", 20, 0, 19, 20, 11, 0, 0);
  // Row 1 of the matrix is read by lapses rather than by A-Factor: column i is the first interval,
  // in days, after i - 1 lapses. The added 1 keeps cells without cases at a weight above zero.
  for (int i = 1; i <= 20; ++i) SetPoint(g, i, i - 1, RFCell(o, i, 1) / 1000.0, CasesCell(o, i, 1) + 1.0);
  double a = 0, b = 0;
  GetFirstIntervalApproximation(o, a, b);
  for (int i = 1; i <= 20; ++i) g.Curve1[I(i)] = Limit(g, SafeExp(a * g.XValues[I(i)] + b));
}

void FillDFactorGraph(TGraph& g, const TOptimizationRecord& o) {
  FitFrame(g, "A-Factor", "D-Factor", 20, 1.2, 6.9, 3, 16, 1, 1);
  // Column 1 has no stored D-Factor, so its point is fixed at 1. The arrays begin with column 2,
  // hence the c - 2 index below, and hold ten-thousandths: 8500 means 0.85.
  SetPoint(g, 1, 1.2, 1, 1);
  for (int c = 2; c <= 20; ++c)
    SetPoint(g, c, AFactorCategoryValue(c, 1), o.DFactors[c - 2] / 10000.0, o.DFactorWeights[c - 2]);
  double a = 0, b = 0;
  // The two parameters describe D-Factor as a function of A-Factor over the whole matrix, so the
  // curve need not pass through the single columns' points.
  ComputeOFMatrixParameters(o, a, b);
  for (int c = 1; c <= 20; ++c) g.Curve1[I(c)] = DFactorFromAFactor(a, b, g.XValues[I(c)]);
}

void FillFirstGradeGraph(TGraph& g, const TOptimizationRecord& o) {
  FitFrame(g, "A-Factor", "Grade", 20, 1.2, 6.9, 5, 11, 1, 1);
  for (int c = 1; c <= 20; ++c)
    SetPoint(g, c, AFactorCategoryValue(c, 1), Real48ToDouble(o.FirstGradeCurve[c - 1]), o.FirstGradeCounts[c - 1]);
  double slope = 0, intercept = 0;
  FitFirstGradeCurve(o, slope, intercept);
  for (int c = 1; c <= 20; ++c) g.Curve1[I(c)] = FirstGradeFromAFactor(g.XValues[I(c)], slope, intercept);
}

void FillGradeVsFIGraph(TGraph& g, const TOptimizationRecord& o) {
  FitFrame(g, "Expected forgetting index", "Grade", 18, 3, 20, 5, 11, 0, 1);
  // Point k stands for a forgetting index of k + 2, so the 18 points cover 3 to 20.
  for (int k = 1; k <= 18; ++k)
    SetPoint(g, k, k + 2, Real48ToDouble(o.GradeVsFICurve[k - 1]), o.GradeVsFICounts[k - 1]);
  double a = 0, b = 0;
  FitGradeVsFICurve(o, a, b);
  for (int k = 1; k <= 18; ++k) g.Curve1[I(k)] = Limit(g, SafeExp(a * g.XValues[I(k)] + b));
  g.Title = "A=" + Fmt("0.###", a) + "   B=" + Fmt("0.###", b) + "      Grade=Exp(A*FI+B)";
}

// Plots one matrix column with two fits: Curve1 from the column's own D-Factor and Curve2 from the
// parameters of the whole matrix. The record is not const because ComputeDFactor is run on it
// before that column's D-Factor is read.
void FillApproximation(TGraph& g, TOptimizationRecord& o, int c) {
  const double af = AFactorCategoryValue(c, 1);
  FitFrame(g, "Repetition", Cut("RFs for AF=" + FixedPoint(af, 1), 35), 19, 2, 20, 5.1, 14, 0, 2);
  g.YMin = 1.2;
  if (af > 5.1) {
    g.YMax = af;
    // Keeps one label per 0.3 above 1.2 on the taller axis: an A-Factor of 6.9 gives 5.7 / 0.3 + 1
    // = 20 labels, just as the default top of 5.1 gives 14.
    g.YDivisions = static_cast<std::uint8_t>(Rnd((af - 1.2) / 0.3) + 1);
  }
  // Row 1 is left out because it holds first intervals in days, not factors; point k is therefore
  // repetition k + 1.
  for (int k = 1; k <= 19; ++k) SetPoint(g, k, k + 1, RFCell(o, c, k + 1) / 1000.0, CasesCell(o, c, k + 1) + 1.0);
  // Column 1 gets a flat line at 1.2, since it has no D-Factor and the index c - 2 would be
  // negative.
  if (c == 1) {
    for (int k = 1; k <= 19; ++k) g.Curve1[I(k)] = 1.2;
  } else {
    ComputeDFactor(o, c);
    const double df = o.DFactors[c - 2] / 10000.0;
    // This is (af - 1.2) * k^-df + 1.2 written with logarithms: it starts at the column's A-Factor
    // and sinks towards 1.2. With af = 3.2 and df = 1 it gives 3.2, 2.2 and, at k = 4, 1.7.
    for (int k = 1; k <= 19; ++k) g.Curve1[I(k)] = Limit(g, std::exp(-df * std::log(k) + std::log(af - 1.2)) + 1.2);
    g.Title = Cut("DF=" + FixedPoint(df, 3) + "   Green=OFs   Red=Best RF fit", 70);
  }
  double a = 0, b = 0;
  ComputeOFMatrixParameters(o, a, b);
  const double d = DFactorFromAFactor(a, b, af);
  for (int k = 1; k <= 19; ++k) g.Curve2[I(k)] = SafePower(k, -d) * (af - 1.2) + 1.2;
  g.ShowCurve2 = true;
}

// Smooths in place from left to right, so an inner point is mixed with its already smoothed left
// neighbour and its still raw right one. Fewer than two points are left unchanged.
void SmoothGraphPoints(TGraph& g) {
  const int n = g.PointCount;
  if (n < 2) return;
  auto& y = g.YValues;
  const auto& w = g.Weights;
  y[1] = 0.7 * y[1] + 0.3 * y[2];
  for (int i = 2; i < n; ++i) {
    // The weights make well-supported points resist their neighbours: with weights 0, 9, 0 the
    // middle keeps 4 / 4.6, about 87 %, of its own value. Adding 1 keeps the divisor above zero
    // when the three weights are zero.
    const double l = 0.3 * (w[I(i - 1)] + 1), m = 0.4 * (w[I(i)] + 1), r = 0.3 * (w[I(i + 1)] + 1);
    y[I(i)] = (l * y[I(i - 1)] + m * y[I(i)] + r * y[I(i + 1)]) / (l + m + r);
  }
  y[I(n)] = 0.3 * y[I(n - 1)] + 0.7 * y[I(n)];
}

// ---- Matrices ------------------------------------------------------------------------------------

std::string FormatDays(double x) {
  // Months count as 30 days and years as 12 such months, with a decimal only below 4 units: 45
  // days is "1.5m", 150 is "5m" and 800 is "2.2y". From 40 years on a dash is shown.
  if (x < 31) return FixedPoint(x, 1);
  const double m = x / 30;
  if (m < 12) return FixedPoint(m, m < 4 ? 1 : 0) + "m";
  const double y = m / 12;
  if (y < 40) return FixedPoint(y, y < 4 ? 1 : 0) + "y";
  return "-";
}

std::string MatrixColumnHeader(int c) { return FixedPoint(AFactorCategoryValue(c, 1), 1); }

std::string MatrixCellText(const TOptimizationRecord& o, int tab, int c, int r) {
  auto factor = [](double v) { return FixedPoint(v, v > 9 ? 1 : 2); };
  switch (tab) {
    case mtOF: return factor(OFCell(o, c, r) / 1000.0);
    case mtRF: return factor(RFCell(o, c, r) / 1000.0);
    case mtCases: return CasesCell(o, c, r) == 0 ? "-" : IntToStr(CasesCell(o, c, r));
    case mtIntervals: {
      // An interval is the first interval without lapses, from cell (1, 1) whatever the column,
      // multiplied by the column's O-Factors of rows 2 to r. A first interval of 4 days with
      // factors 2.5 and 2 gives 20 days in row 3.
      double v = OFCell(o, 1, 1) / 1000.0;
      for (int k = 2; k <= r; ++k) v *= OFCell(o, c, k) / 1000.0;
      return FormatDays(v);
    }
    case mtDFactors:
      if (c == 1) return "-";
      // On this tab row 1 shows the D-Factor and row 2 its weight; the remaining rows are dashes.
      if (r == 1) return FixedPoint(o.DFactors[c - 2] / 10000.0, 2);
      if (r == 2) {
        const int w = o.DFactorWeights[c - 2];
        // Weights from 10000 on are shortened to thousands, so 12400 becomes "12t".
        return w < 10000 ? IntToStr(w) : IntToStr(Rnd(w / 1000.0)) + "t";
      }
      return "-";
    default: return "";
  }
}

// Writes edited R-Factors or cases back into the record. For other values of pending it returns
// false and changes neither the record nor pending.
bool CommitMatrixEdits(TOptimizationRecord& o, std::uint8_t& pending,
                       const std::function<std::string(int c, int r)>& cellText) {
  if (pending != mtRF && pending != mtCases) return false;
  for (int c = 1; c <= 20; ++c)
    for (int r = 1; r <= 20; ++r) {
      const std::string text = Trim(cellText(c, r));
      double v = 0;
      // Only numbers with a full stop are taken; "-" and other texts leave the cell.
      if (text.empty() || text.find(',') != std::string::npos || !TextToFloat(text, v) || !std::isfinite(v)) continue;
      if (pending == mtRF) {
        // Row 1 is a first interval in days and so has its own range of 0.5 to 20; the other rows
        // are factors between 1.2 and the column's A-Factor. Scaled by 1000, even 20 days still
        // fits the 16-bit cell.
        v = r == 1 ? std::clamp(v, 0.5, 20.0) : std::clamp(v, 1.2, AFactorCategoryValue(c, 1));
        o.RFactorMatrix[c - 1][r - 1] = static_cast<std::uint16_t>(Rnd(v * 1000));
      } else {
        o.RFactorCases[c - 1][r - 1] = static_cast<std::uint16_t>(Rnd(std::clamp(v, 0.0, 65535.0)));
      }
    }
  // Runs once after the loops, so the estimate sees the complete set of edits. Clearing pending
  // then keeps a second call from storing them again.
  ReestimateOFMatrix(o);
  pending = kNoMatrixEdit;
  return true;
}

// ---- Use page ---------------------------------------------------------------------------------------

const std::vector<TUseCategory>& UseCategories() {
  // The position of a category and of a label in it are the indexes given to UseSeriesOf, so the
  // two tables must keep the same order and row lengths.
  static const std::vector<TUseCategory> categories = {
      {"Work done", {"Use time", "Recall time", "Repetitions", "Item repetitions", "Topic repetitions"}},
      {"Outstanding", {"Outstanding", "Outstanding items", "Outstanding topics"}},
      {"Burden", {"Burden", "Item burden", "Topic burden"}},
      {"Overload", {"Elements", "Items", "Topics"}},
      {"Element count", {"Elements", "Items", "Topics and tasks"}},
      {"Memorized", {"Memorized", "Memorized items", "Memorized topics"}},
      {"Newly memorized", {"Newly memorized", "New items", "New topics"}},
      {"Efficiency", {"Forgetting index", "Retention", "Topic load"}}};
  return categories;
}

bool UseSeriesOf(int category, int subTab, std::string& name, double& divisor) {
  struct TEntry {
    const char* name;
    double divisor;
  };
  // The divisor turns the stored integer into the plotted value: an overload series holding 80000
  // is shown as 80 with a divisor of 1000.
  static const std::vector<std::vector<TEntry>> table = {
      {{"time", 1}, {"reptime", 100}, {"reps", 1}, {"itemreps", 1}, {"topicreps", 1}},
      {{"outstanding", 1}, {"itemoutstanding", 1}, {"otopic", 1}},
      {{"burden", 1000}, {"itemburden", 1000}, {"topicburden", 1000}},
      {{"element overload", 1000}, {"item overload", 1000}, {"topic overload", 1000}},
      {{"total", 1}, {"itemtotal", 1}, {"topic", 1}},
      {{"memorized", 1}, {"itemmemorized", 1}, {"topicmemorized", 1}},
      {{"new", 1}, {"new items", 1}, {"new topics", 1}},
      {{"fi", 1000}, {"retention", 100}, {"topicload", 1}}};
  // An index outside the table returns false and leaves name and divisor as they were.
  if (category < 0 || category >= static_cast<int>(table.size())) return false;
  const auto& row = table[I(category)];
  if (subTab < 0 || subTab >= static_cast<int>(row.size())) return false;
  name = row[I(subTab)].name;
  divisor = row[I(subTab)].divisor;
  return true;
}

TSeries ReadUseSeries(const TDatabase& db, const std::string& name) {
  // The series file has the layout of a subset file: the queue reads it (a missing file
  // is empty) and nothing is written back.
  const TQueue queue(StatisticsSeriesPath(db, name), false);
  // The extra slot lets the day number be the index: s[d] is day d, and s[0] stays 0 as a filler.
  TSeries s(static_cast<std::size_t>(queue.Count()) + 1, 0);
  for (int d = 1; d <= queue.Count(); ++d) s[I(d)] = queue.GetElement(d);
  return s;
}

// Computes a series from others when a rule exists for its name. Other names go straight to read,
// as do the inputs of a rule, so rules are not chained here.
TSeries DeriveUseSeries(const std::string& name, const std::function<TSeries(const std::string&)>& read) {
  struct TRule {
    std::vector<const char*> inputs;  // the first sets the day range
    std::function<std::int64_t(const std::vector<const TSeries*>&, std::size_t d)> value;
  };
  // Days past the end of a shorter input count as 0, so inputs may differ in length.
  auto at = [](const TSeries* s, std::size_t d) -> std::int64_t { return d < s->size() ? (*s)[d] : 0; };
  auto rise = [](std::int64_t before, std::int64_t now) -> std::int64_t {
    // A start from zero is not counted as growth, and a fall counts as 0: 0 to 500 gives 0, 500 to
    // 512 gives 12, and 512 to 505 gives 0.
    if (before == 0) return 0;
    return now - before < 1 ? 0 : now - before;
  };
  auto overload = [](double done, double due) -> std::int64_t {
    // The share of due work that was done, capped at 1 and kept in thousandths of a percent: 40
    // done of 50 due gives 80000. Zero on either side gives 0.
    return done == 0 || due == 0 ? 0 : Rnd(std::min(done / due, 1.0) * 100000);
  };
  using V = const std::vector<const TSeries*>&;
  // The lambdas capture the local helpers above by reference, so this table must stay local too; a
  // static one would hold dangling references after the first call.
  const std::vector<std::pair<const char*, TRule>> rules = {
      {"reps", {{"itemreps", "topicreps"}, [&](V s, std::size_t d) { return at(s[0], d) + at(s[1], d); }}},
      {"otopic",
       {{"outstanding", "itemoutstanding"},
        [&](V s, std::size_t d) { return std::max<std::int64_t>(at(s[0], d) - at(s[1], d), 0); }}},
      {"topic",
       {{"total", "itemtotal"}, [&](V s, std::size_t d) { return std::max<std::int64_t>(at(s[0], d) - at(s[1], d), 0); }}},
      {"topicmemorized", {{"memorized", "itemmemorized"}, [&](V s, std::size_t d) { return at(s[0], d) - at(s[1], d); }}},
      {"new",
       {{"memorized"}, [&](V s, std::size_t d) { return d < 2 ? 0 : rise(at(s[0], d - 1), at(s[0], d)); }}},
      {"new items",
       {{"itemmemorized"}, [&](V s, std::size_t d) { return d < 2 ? 0 : rise(at(s[0], d - 1), at(s[0], d)); }}},
      {"new topics",
       {{"memorized", "itemmemorized"},
        [&](V s, std::size_t d) {
          return d < 2 ? 0 : rise(at(s[0], d - 1) - at(s[1], d - 1), at(s[0], d) - at(s[1], d));
        }}},
      {"topicload",
       {{"outstanding", "itemoutstanding"},
        [&](V s, std::size_t d) -> std::int64_t {
          const std::int64_t o = at(s[0], d), io = at(s[1], d);
          // Without outstanding elements, or without topics among them, the load is 0, which also
          // guards the division below. With 50 outstanding, 40 of them items, the result is 20.
          if (o < 1 || io >= o) return 0;
          return Rnd(static_cast<double>(o - io) / static_cast<double>(o) * 100);
        }}},
      {"item overload",
       {{"itemreps", "itemoutstanding"},
        [&](V s, std::size_t d) {
          return d < 2 ? 0 : overload(static_cast<double>(at(s[0], d)), static_cast<double>(at(s[1], d)));
        }}},
      {"topic overload",
       {{"itemoutstanding", "topicreps", "outstanding"},
        [&](V s, std::size_t d) {
          return d < 2 ? 0
                       : overload(static_cast<double>(at(s[1], d)), static_cast<double>(at(s[2], d) - at(s[0], d)));
        }}},
      {"element overload",
       {{"itemreps", "topicreps", "outstanding"},
        [&](V s, std::size_t d) {
          return d < 2 ? 0
                       : overload(static_cast<double>(at(s[0], d) + at(s[1], d)), static_cast<double>(at(s[2], d)));
        }}}};
  for (const auto& [ruleName, rule] : rules) {
    if (name != ruleName) continue;
    std::vector<TSeries> inputs;
    for (const char* input : rule.inputs) inputs.push_back(read(input));
    // The pointers are collected in a second pass because push_back may move the series while
    // inputs is still growing.
    std::vector<const TSeries*> pointers;
    for (const TSeries& s : inputs) pointers.push_back(&s);
    // The first input fixes the number of days; slot 0 stays 0, and an empty first input gives an
    // empty result.
    TSeries out(inputs[0].size(), 0);
    for (std::size_t d = 1; d < out.size(); ++d) out[d] = rule.value(pointers, d);
    return out;
  }
  return read(name);
}

void FillUseGraph(TGraph& g, const std::string& name, const TSeries& series, double divisor, std::int32_t today) {
  g = TGraph{};
  g.XCaption = "Day";
  g.YCaption = Cut(CapitalizeFirst(name), 35);
  g.DateAxis = 1;
  g.YMax = 10;
  const int count = series.empty() ? 0 : static_cast<int>(series.size()) - 1;
  // At least 10 days are shown even for a short series, and at most kGraphPoints, in which case
  // the oldest days drop out.
  int n = std::clamp(count, 10, kGraphPoints);
  double largest = 0;
  for (int k = 1; k <= n; ++k) {
    // The last point is today. In a young collection the first points fall on day 0 or earlier and
    // keep the value 0: on day 5 with 10 points, x runs from -4 to 5.
    const std::int32_t x = today - n + k;
    double y = 0;
    double w = 1;
    if (x > 0) {
      y = static_cast<std::size_t>(x) < series.size() ? static_cast<double>(series[I(x)]) / divisor : 0;
      if (y < 0) y = 0;
      w = y != 0 ? 2 : 1;
    }
    SetPoint(g, k, x, y, w);
    largest = std::max(largest, y);
  }
  if (largest > 10) g.YMax = largest;
  TGraph::CalibrateAxis(g.YMax, g.YDivisions);
  g.ConnectPoints = true;
  // Skips the leading days without a value but stops at n - 10, so 11 points remain when a longer
  // series is entirely zero.
  int first = 1;
  while (g.YValues[I(first)] == 0 && first < n - 10) ++first;
  // Moving points down in ascending order is sound because the target index does not exceed the
  // source index.
  for (int k = first; k <= n; ++k) SetPoint(g, k - first + 1, g.XValues[I(k)], g.YValues[I(k)], g.Weights[I(k)]);
  n = n - first + 1;
  g.PointCount = static_cast<std::uint16_t>(n);
  g.XMin = today - n + 1;
  g.XMax = today;
  g.XDivisions = 0;
}

bool ZoomUsePoints(TGraph& g, int first, int last) {
  // A range under 3 points or outside the graph is refused before anything is changed.
  if (last - first + 1 < 3 || first < 1 || last > g.PointCount) return false;
  // The limits must be read before the loop, which overwrites the points from index 1 on.
  g.XMin = g.XValues[I(first)];
  g.XMax = g.XValues[I(last)];
  double largest = 0;
  for (int k = first; k <= last; ++k) {
    SetPoint(g, k - first + 1, g.XValues[I(k)], g.YValues[I(k)], g.Weights[I(k)]);
    largest = std::max(largest, g.YValues[I(k - first + 1)]);
  }
  g.YMax = largest;
  TGraph::CalibrateAxis(g.YMax, g.YDivisions);
  g.PointCount = static_cast<std::uint16_t>(last - first + 1);
  return true;
}

void SetUseMaximum(TGraph& g, double minimum, double maximum) {
  g.YMin = minimum;
  g.YMax = maximum;
  TGraph::CalibrateAxis(g.YMax, g.YDivisions);
}

bool CutOffLeft(TGraph& g) {
  const int n = g.PointCount;
  // Starts at 5 % of the points but no earlier than point 2, so at least one goes: 100 points
  // start at 5, and 20 points start at 2 rather than 1.
  return ZoomUsePoints(g, std::max(static_cast<int>(Rnd(n * 0.05)), 2), n);
}

bool CutOffRight(TGraph& g) {
  const int n = g.PointCount;
  // The n - 1 bound makes sure that a point goes even when rounding would keep them all: with 4
  // points 3.8 rounds to 4, and 3 is used.
  return ZoomUsePoints(g, 1, std::min(static_cast<int>(Rnd(n * 0.95)), n - 1));
}

bool CutOffTop(TGraph& g) {
  const double remembered = g.YMax;
  for (int k = 1; k <= 11; ++k) {
    g.YMax = static_cast<double>(Rnd(g.YMax * 0.95));
    // The calibration is tried on a copy, since it may round the maximum back up to the old one.
    // In that case the next pass takes off another 5 %, starting from the uncalibrated value.
    double copy = g.YMax;
    TGraph::CalibrateAxis(copy, g.YDivisions);
    if (copy < remembered && k < 11) {
      SetUseMaximum(g, g.YMin, g.YMax);
      return true;
    }
  }
  return false;
}

bool UseMouseRelease(TGraph& g, int downX, int downY, int x, int y) {
  TGraphReading reading;
  if (!g.PixelToValue(downX, downY, reading)) return false;
  // Positive dx is a drag to the left and positive dy a drag upwards. Zeros are replaced so that a
  // plain click becomes dx = 1, dy = -1 and takes the first branch, which cuts off what lies left
  // of the clicked point.
  int dx = downX - x;
  int dy = downY - y;
  if (dx == 0) dx = 1;
  if (dy == 0) dy = -1;
  const int p = reading.index;
  if (dx > 0 && dx >= std::abs(dy)) return ZoomUsePoints(g, p, g.PointCount);
  // Dragging right keeps the part up to the pressed point, the mirror of the branch above.
  if (dx < 0 && std::abs(dx) >= std::abs(dy)) return ZoomUsePoints(g, 1, p);
  if (dy > 0 && std::abs(dx) < dy) {
    // Dragging up makes the pressed value the new top of the axis.
    SetUseMaximum(g, g.YMin, reading.y);
    return true;
  }
  // What remains is a mainly downward drag, which raises the top by 10 % before calibration.
  SetUseMaximum(g, g.YMin, g.YMax * 1.1);
  return true;
}

// ---- 3-D pages ----------------------------------------------------------------------------------------

void FillForgettingSurface(TGraph3D& g, const TOptimizationRecord& o, int a) {
  g.DepthLabel = "Time (UF=[1..20])";
  g.XLabel = "Repetition [1..20]";
  g.SurfaceTitle = "Retention";
  g.QuarterCells = 1;
  for (int r = 1; r <= 20; ++r) {
    double d = 0;
    ComputeForgettingCurveDecay(o, r > 1 ? a : 1, r, d);
    for (int u = 1; u <= 20; ++u) {
      const int cases = o.CurveCases[a - 1][r - 1][u - 1];
      // Measured retention is used above 200 cases; with fewer, the fitted decay fills the cell,
      // taken at the category number u. With d = 0.05 and u = 10 that is about 60.7 %.
      g.At(u, r) = cases > 200 ? 100.0 * o.CurveRecalls[a - 1][r - 1][u - 1] / cases : 100 * std::exp(-d * u);
    }
  }
}

void FillMatrixSurface(TGraph3D& g, const TOptimizationRecord& o, int tab) {
  static const char* titles[] = {"R-Factor", "O-Factor", "Cases"};
  g.DepthLabel = "A-Factor";
  g.XLabel = "Repetition [1..20]";
  g.SurfaceTitle = titles[std::clamp(tab, 0, 2)];
  g.QuarterCells = 1;
  for (int c = 1; c <= 20; ++c)
    for (int r = 1; r <= 20; ++r) {
      // Cases are raised by 1, so an empty cell has height 1 instead of 0.
      double v = tab == 0 ? RFCell(o, c, r) / 1000.0 : tab == 1 ? OFCell(o, c, r) / 1000.0 : CasesCell(o, c, r) + 1.0;
      // Row 1 holds days rather than factors; capping it at 6.9 keeps a first interval of, say, 12
      // days from dwarfing the rest of the surface.
      if (tab != 2 && r == 1) v = std::min(v, 6.9);
      g.At(c, r) = v;
    }
}

}  // namespace qv
