// The repetitions graph of a set of elements: every past repetition as a dot (repetition
// number across, interval on a logarithmic scale up) and, for each number of lapses, the
// average interval per repetition number as a curve. This part keeps the tables and
// computes the positions; the dialog (forms/repetitions_graph_dialog.h) draws them.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace qv {

class TDatabase;

constexpr int kGraphMaxLapses = 10;
constexpr int kGraphMaxRepetition = 25;
constexpr double kGraphMaxInterval = 3000;

// The pixel of repetition number n and interval v (days) in a drawing of width w and
// height h: an interval of 1 day at h - 30, one of 3000 days at 8.
std::pair<int, int> RepetitionsGraphPoint(int n, double v, int w, int h);
// The repetitions a cell of a curve needs before it is drawn: 1; 2 with more than 10000
// memorized elements; 3 with more than 20000.
int RepetitionsCurveThreshold(std::int32_t memorized);

struct TRepetitionsGraphTables {
  // Indexed by lapses 0..10 and repetition number 1..25.
  std::array<std::array<std::int32_t, kGraphMaxRepetition + 1>, kGraphMaxLapses + 1> counts{};
  std::array<std::array<double, kGraphMaxRepetition + 1>, kGraphMaxLapses + 1> averages{};

  // Takes in one repetition: a first memorization (number 1) is skipped (false); the
  // number is held at 25, the interval at 3000 days and the lapses at 10. `dot` gives the
  // held number and interval.
  bool AddRepetition(int n, int lapses, double interval, std::pair<int, double>& dot);
  // The points (repetition number, average interval) of the lapses' curve whose counts
  // reach the threshold, in order.
  std::vector<std::pair<int, double>> Curve(int lapses, int threshold) const;
};

// Takes in the element's repetition history (a deleted element or one without history
// adds nothing); `dot` is called for each repetition taken in. The history file must be
// open.
void TakeInElementRepetitions(TDatabase& db, TRepetitionsGraphTables& tables, std::int32_t element,
                              const std::function<void(int n, double v)>& dot);

}  // namespace qv
