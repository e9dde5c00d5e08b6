/*
 * Feeds the graph with the number of repetitions per day, one page of days at a time. SetUpGraph
 * must come first: it fixes the range of days, the page size and the scroll limits, and empties
 * the cache. PrepareGraph then fills the graph for a scroll position, reading from the database
 * the days the cache does not hold. ShiftedPosition turns a shift in days into the next position
 * to prepare.
 */
#include "scheduling/graphic_workload.h"

#include <algorithm>

#include "collection/database.h"
#include "foundation/reporting.h"
#include "scheduling/graph.h"

namespace qv {

void TGraphicWorkload::SetUpGraph(TDatabase& db, TGraph& graph) {
  try {
    graph.XCaption = "Day";
    graph.YCaption = "Repetitions";
    graph.Title.clear();
    graph.DateAxis = 1;
    graph.YMax = 1.0;
    FirstDay = db.Header().LastDayOfRepetitions;
    LastDay = db.GetLastWorkloadDay();
    const int span = LastDay - FirstDay + 1;
    int points = 182;
    // A page has 182 days, or the whole span when shorter, but at least 10 points. A span of 400
    // days gives ScrollMax 219, whose page runs from FirstDay + 218 to FirstDay + 399, the last
    // day.
    if (span < points) points = std::min(span, kGraphPoints);
    graph.PointCount = static_cast<std::uint16_t>(std::max(points, 10));
    cache_.assign(LastDay, 0);
    ScrollMin = 1;
    PageSize = graph.PointCount;
    // Position p shows the days from FirstDay + p - 1 on: the last position ends the page
    // on LastDay. A schedule that fits the page whole needs no scrolling.
    ScrollMax = std::max(span - graph.PointCount + 1, 1);
    ScrollEnabled = ScrollMax >= 2;
    if (!ScrollEnabled) ScrollMax = 1;
  } catch (const std::exception& e) {
    ReportException("Error setting up graphic workload", &e);
  }
}

// Day d is kept at index d - 1; days outside the cache read as 0.
std::int32_t TGraphicWorkload::Cached(std::int32_t day) const {
  if (day < 1 || day > static_cast<std::int32_t>(cache_.size())) return 0;
  return cache_[static_cast<std::size_t>(day) - 1];
}

void TGraphicWorkload::PrepareGraph(TDatabase& db, TGraph& graph, int position) {
  try {
    graph.YMax = 1.0;
    const std::int32_t s = FirstDay + position - 1;
    {
      TWorkloadFileScope scope(db);
      for (std::int32_t d = std::max(s, 1); d <= s + graph.PointCount - 1; ++d) {
        // Zero doubles as the mark of an unread day, so days without repetitions are read again
        // each time. Other days keep their number until SetUpGraph clears the cache.
        if (Cached(d) != 0) continue;
        std::int32_t items = 0, topics = 0;
        const std::int32_t w = std::max(db.GetWorkload(d, items, topics), 0);
        // A page stretched to 10 points can run past LastDay, the size the cache was given.
        if (d > static_cast<std::int32_t>(cache_.size())) cache_.resize(static_cast<std::size_t>(d), 0);
        cache_[static_cast<std::size_t>(d) - 1] = w;
      }
    }
    double largest = 1.0;
    for (int i = 1; i <= graph.PointCount; ++i) {
      const auto k = static_cast<std::size_t>(i);
      const double value = Cached(s + i - 1);
      graph.XValues[k] = s + i - 1;
      graph.YValues[k] = value;
      // Days with repetitions get the larger circle, by PointRadius 3 against 2. Weight 0 would
      // hide the point.
      graph.Weights[k] = value != 0 ? 2 : 1;
      largest = std::max(largest, value);
    }
    graph.YMax = largest;
    // The largest value starts at 1, so a page without repetitions still gets an axis, from 0 to 2
    // with 3 lines.
    TGraph::CalibrateAxis(graph.YMax, graph.YDivisions);
    graph.XMin = s;
    graph.XMax = s + graph.PointCount - 1;
    graph.YMin = 0;
    graph.XDecimals = 0;
    graph.YDecimals = 0;
    graph.Marker = 0;
    graph.ShowCurve1 = false;
    graph.ShowCurve2 = false;
    graph.ConnectPoints = true;
  } catch (const std::exception& e) {
    ReportException("Error painting graphic workload", &e);
  }
}

int TGraphicWorkload::ShiftedPosition(int position, int shift) const {
  // std::clamp needs its lower bound not above the upper one, which the inner maximum ensures.
  return std::clamp(position + shift, ScrollMin, std::max(ScrollMax, ScrollMin));
}

}  // namespace qv
