// The computations of the analysis window: each page fills the window's 2-D graph, its
// 3-D surface or its matrix table from the collection header, the optimization record
// and the daily statistics series. The window (statistics/forms/analysis_window.h) only
// shows what these fill and passes the user's choices back.
//
// Categories, repetitions and U-Factor categories are 1-based as on the screen; the
// optimization record's arrays are reached through the accessors below.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "scheduling/graph.h"
#include "statistics/graph3d.h"

namespace qv {

class TDatabase;
struct DataRecord;
struct TOptimizationRecord;

// What the Distributions page shows (program-wide, read by that page).
enum TAnalysisView : std::uint8_t { avAll = 0, avItems = 1, avTopics = 2 };
std::uint8_t& AnalysisViewMode();

// ---- Cells of the optimization record --------------------------------------------------------

// Category c (A-Factor category, or lapses + 1 in repetition 1) and repetition r, 1..20.
std::uint16_t OFCell(const TOptimizationRecord& o, int c, int r);
std::uint16_t RFCell(const TOptimizationRecord& o, int c, int r);
std::uint16_t CasesCell(const TOptimizationRecord& o, int c, int r);

// ---- Distributions and forgetting curves ------------------------------------------------------

void FillIntervalDistribution(TGraph& g, const DataRecord& h, std::uint8_t view);
void FillAFactorDistribution(TGraph& g, const DataRecord& h, std::uint8_t view);
void FillRepetitionDistribution(TGraph& g, const DataRecord& h, std::uint8_t view);
void FillLapseDistribution(TGraph& g, const DataRecord& h, std::uint8_t view);
// The measured retention of category a at repetition r with its fitted curve.
void FillForgettingCurve(TGraph& g, const TOptimizationRecord& o, int a, int r);

// ---- Graphs and approximations ---------------------------------------------------------------

void FillPriorityFIGraph(TGraph& g, const DataRecord& h);
void FillFirstIntervalGraph(TGraph& g, const TOptimizationRecord& o);
void FillDFactorGraph(TGraph& g, const TOptimizationRecord& o);
void FillFirstGradeGraph(TGraph& g, const TOptimizationRecord& o);
void FillGradeVsFIGraph(TGraph& g, const TOptimizationRecord& o);
// Recomputes the category's D-Factor in the record (c >= 2) before it draws it.
void FillApproximation(TGraph& g, TOptimizationRecord& o, int c);

// The Smooth button on a 2-D page: the points in place, the curves as they are.
void SmoothGraphPoints(TGraph& g);

// ---- Matrices page -----------------------------------------------------------------------------

enum TMatrixTab : int { mtOF = 0, mtRF = 1, mtCases = 2, mtIntervals = 3, mtDFactors = 4 };
constexpr std::uint8_t kNoMatrixEdit = 6;

// Text of a number of days: days below 31, months ("m") below a year, years ("y")
// below 40 years, else "-".
std::string FormatDays(double days);
// Text of cell (c, r) of the table of the tab.
std::string MatrixCellText(const TOptimizationRecord& o, int tab, int c, int r);
// The header texts: column c is the A-Factor of category c ("1.2" ... "6.9"), row r "r".
std::string MatrixColumnHeader(int c);
// Writes the texts of the 20 by 20 cells into the record after an edit of the RF
// matrix (1) or the cases (2): texts that are no number are skipped, values are limited
// to their ranges; then the O-Factor matrix is re-estimated. True when anything was
// written (the edit was pending).
bool CommitMatrixEdits(TOptimizationRecord& o, std::uint8_t& pending,
                       const std::function<std::string(int c, int r)>& cellText);

// ---- Use page -----------------------------------------------------------------------------------

struct TUseCategory {
  const char* caption;
  std::vector<const char*> subTabs;
};
// The eight categories in the order of their tabs.
const std::vector<TUseCategory>& UseCategories();

// The values of a series by collection day (position d = day d; position 0 unused).
using TSeries = std::vector<std::int64_t>;
// Reads stats/<name>.dat (a missing file is empty).
TSeries ReadUseSeries(const TDatabase& db, const std::string& name);
// A derived series (reps, otopic, topic, topicmemorized, new, newitems, newtopics,
// topicload, item overload, topic overload, element overload) from the stored ones.
TSeries DeriveUseSeries(const std::string& name, const std::function<TSeries(const std::string&)>& read);
// The series and divisor of category / sub-tab; false for another index.
bool UseSeriesOf(int category, int subTab, std::string& name, double& divisor);
// Loads the series into the graph over the last days up to `today`.
void FillUseGraph(TGraph& g, const std::string& name, const TSeries& series, double divisor, std::int32_t today);
// Narrows the graph to points first..last (fewer than 3: nothing; false).
bool ZoomUsePoints(TGraph& g, int first, int last);
void SetUseMaximum(TGraph& g, double minimum, double maximum);
// The cut-off commands; false when nothing changed that needs a repaint.
bool CutOffLeft(TGraph& g);
bool CutOffRight(TGraph& g);
bool CutOffTop(TGraph& g);
// A press at one pixel and its release at another on the Use graph.
bool UseMouseRelease(TGraph& g, int downX, int downY, int x, int y);

// ---- 3-D pages ---------------------------------------------------------------------------------

// Retention over time and repetition for A-Factor category a.
void FillForgettingSurface(TGraph3D& g, const TOptimizationRecord& o, int a);
// tab 0 R-Factors, 1 O-Factors, 2 cases.
void FillMatrixSurface(TGraph3D& g, const TOptimizationRecord& o, int tab);

}  // namespace qv
