// The graphic workload: the repetitions scheduled on each coming day as a graph, half a
// year at a time, moved through with a scroll bar or by dragging the graph. This part
// reads the schedule and fills the graph; the page (scheduling/forms/workload_graph.h)
// draws it.
#pragma once

#include <cstdint>
#include <vector>

namespace qv {

class TDatabase;
class TGraph;

class TGraphicWorkload {
 public:
  // The header's last day of repetitions and the furthest day with repetitions (1 none).
  std::uint16_t FirstDay = 0;
  std::uint16_t LastDay = 1;
  // The scroll bar: positions ScrollMin..ScrollMax, a page of the graph's points.
  int ScrollMin = 1;
  int ScrollMax = 1;
  int PageSize = 1;
  bool ScrollEnabled = false;

  // Reads the schedule's span and sets the graph's captions and number of points.
  void SetUpGraph(TDatabase& db, TGraph& graph);
  // Fills the graph for the scroll position: the repetitions of each shown day (read
  // once and kept), the axes calibrated.
  void PrepareGraph(TDatabase& db, TGraph& graph, int position);
  // The scroll position after a drag of `shift` points, held in the scroll range.
  int ShiftedPosition(int position, int shift) const;
  // The number of repetitions read for a day (0: not read yet, or none).
  std::int32_t Cached(std::int32_t day) const;

 private:
  std::vector<std::int32_t> cache_;  // index day - 1
};

}  // namespace qv
