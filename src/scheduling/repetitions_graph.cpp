/*
 * Turns repetition records into graph data: AddRepetition folds each one into a count and a
 * running average per lapses and repetition number, Curve reads back the cells with enough
 * repetitions, and RepetitionsGraphPoint maps a number and an interval to a pixel.
 * TakeInElementRepetitions feeds one element's history through AddRepetition.
 */
#include "scheduling/repetitions_graph.h"

#include <algorithm>
#include <cmath>

#include "collection/database.h"
#include "collection/history_validation.h"
#include "collection/repetition_history.h"
#include "foundation/strings.h"

namespace qv {

std::pair<int, int> RepetitionsGraphPoint(int n, double v, int w, int h) {
  static const double scale = std::log2(kGraphMaxInterval);
  const int x = 10 + static_cast<int>(RoundHalfEven(static_cast<double>(n * (w - 15)) / 25));
  // Intervals below 1 day are drawn as 1 day, which keeps the logarithm from going negative. The
  // height grows with log2(v) / log2(3000).
  const int y = h - 30 - static_cast<int>(RoundHalfEven((h - 38) * std::log2(std::max(v, 1.0)) / scale));
  return {x, y};
}

int RepetitionsCurveThreshold(std::int32_t memorized) { return memorized > 20000 ? 3 : memorized > 10000 ? 2 : 1; }

bool TRepetitionsGraphTables::AddRepetition(int n, int lapses, double interval, std::pair<int, double>& dot) {
  if (n == 1) return false;
  n = std::clamp(n, 0, kGraphMaxRepetition);
  lapses = std::clamp(lapses, 0, kGraphMaxLapses);
  interval = std::min(interval, kGraphMaxInterval);
  auto& count = counts[static_cast<std::size_t>(lapses)][static_cast<std::size_t>(n)];
  auto& average = averages[static_cast<std::size_t>(lapses)][static_cast<std::size_t>(n)];
  // The mean is updated without keeping the intervals: with count 2 and average 10, an interval of
  // 40 gives (20 + 40) / 3 = 20. The count must be raised after this line.
  average = (average * count + interval) / (count + 1);
  ++count;
  dot = {n, interval};
  return true;
}

std::vector<std::pair<int, double>> TRepetitionsGraphTables::Curve(int lapses, int threshold) const {
  std::vector<std::pair<int, double>> points;
  for (int n = 1; n <= kGraphMaxRepetition; ++n)
    if (counts[static_cast<std::size_t>(lapses)][static_cast<std::size_t>(n)] >= threshold)
      points.emplace_back(n, averages[static_cast<std::size_t>(lapses)][static_cast<std::size_t>(n)]);
  return points;
}

void TakeInElementRepetitions(TDatabase& db, TRepetitionsGraphTables& tables, std::int32_t element,
                              const std::function<void(int, double)>& dot) {
  TItemInfo record{};
  if (element < 1 || element > db.GetElementCount() || !db.ReadElementData(element, record)) return;
  if (record.Status == esDeleted || record.HistoryHead == 0) return;
  TElementHistory history;
  std::int32_t head = record.HistoryHead;
  ReadCheckedElementHistory(db, element, history, head);
  for (const TRepetitionRecord& r : history) {
    std::pair<int, double> at;
    // The tables are filled even when `dot` is empty.
    if (tables.AddRepetition(r.Rep, r.Laps, r.Int, at) && dot) dot(at.first, at.second);
  }
}

}  // namespace qv
