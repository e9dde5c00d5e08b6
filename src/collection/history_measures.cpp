/*
 * Derives figures from stored repetition histories: what happened on a given day, how often an
 * element was recalled, and the forgetting index for each priority level, which runs the recall
 * measure over the memorized elements and sums the results in the collection header. The last two
 * functions work without a database. They estimate a plausible series of growing intervals from a
 * repetition count and an interval, and check that it fits between two known repetition dates.
 */
#include "collection/history_measures.h"

#include <algorithm>
#include <cmath>
#include <vector>
#include <exception>
#include <limits>
#include <memory>

#include "collection/database.h"
#include "collection/history_validation.h"
#include "foundation/progress_box.h"
#include "foundation/real48.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "scheduling/priority_queue.h"

namespace qv {

// Kind 1 means a repetition took place on the day, kind 2 that a record's interval began on it:
// day 120 with interval 20 matches day 100. The first match in stored order wins. The pointer
// leads into the given history and lasts only as long as that stays unchanged.
const TRepetitionRecord* HistoryRepetitionOnDay(const TElementHistory& history, std::int32_t day, int& kind) {
  kind = 0;
  for (const TRepetitionRecord& r : history) {
    if (r.Day == day) {
      kind = 1;
      return &r;
    }
    if (r.Day - r.Int == day) {
      kind = 2;
      return &r;
    }
  }
  return nullptr;
}

bool FindHistoryRepetitionOnDay(TDatabase& db, std::int32_t element, std::int16_t day, int& kind) {
  TElementHistory history;
  TItemInfo info{};
  // If the element data cannot be read, the history is still searched, with a head of 0.
  std::int32_t head = db.ReadElementData(element, info) ? info.HistoryHead : 0;
  ReadCheckedElementHistory(db, element, history, head);
  return HistoryRepetitionOnDay(history, day, kind) != nullptr;
}

// Returns the share of passing grades (3 to 5) among those graded from the given day on, or 0 if
// there are none. An exception gives the fallback from the header's measured index with count 0,
// so callers must check count before using the result. The value -1 in first or last means not
// determined.
double InspectElementHistory(TDatabase& db, std::int32_t element, std::int32_t& count, double& first,
                             std::int32_t from, double& last) {
  const double fallback = 1 - Real48ToDouble(db.Header().MeasuredForgettingIndex) / 100;
  first = -1.0;
  last = -1.0;
  count = 0;
  try {
    std::int32_t passes = 0;
    TElementHistory history;
    ReadElementHistory(db, element, history);
    for (const TRepetitionRecord& r : history) {
      if (r.Day >= from) {
        if (r.Grade >= 3 && r.Grade <= 5) {
          ++count;
          ++passes;
        } else if (r.Grade <= 2) {
          ++count;
        }
      }
      // Judged over the whole history, whatever the starting day.
      if (r.Rep == 2 && r.Laps == 0) first = 1.0;
      if (r.Rep == 1 && r.Laps == 1) first = 0.0;
    }
    // The signed cast makes a grade of 128 to 255 negative, so it counts as not recalled.
    if (!history.empty()) last = static_cast<std::int8_t>(history.back().Grade) >= 3 ? 1.0 : 0.0;
    return count > 0 ? static_cast<double>(passes) / count : 0;
  } catch (const std::exception&) {
    ReportError("Error inspecting repetition history of " + db.DescribeElement(element));
    count = 0;
  }
  return fallback;
}

void ComputePriorityForgettingIndex(TDatabase& db, std::uint16_t from) {
  TPriorityForgettingIndex* table = db.Header().PriorityForgettingIndex;
  std::vector<double> sums(kPriorityLevels, 0.0);
  std::vector<std::uint32_t> numbers(kPriorityLevels, 0);
  THistoryScope historyScope(db);
  TElementFileScope elementScope(db);
  TProgressReceiver* previous = CurrentProgressBox();
  auto box = std::make_unique<TProgressBox>();
  SetCurrentProgressBox(box.get());
  const std::int32_t count = db.GetElementCount();
  box->Start("Computing forgetting index for priority categories", count);
  std::int64_t counted = 0;
  for (std::int32_t n = 1; n <= count; ++n) {
    if (n % 2000 == 0) {
      if (box->Break()) break;
      box->ShowDone(n);
      box->ShowCount("Count", counted);
    }
    TItemInfo info{};
    // An element last repeated before the starting day has nothing to count, so its history is not
    // read.
    if (!db.ReadElementData(n, info) || info.Status != esMemorized || info.LastRepetition < from) continue;
    ++counted;
    // Clamped because the level, less one, indexes the sums and the table.
    const int level = std::clamp<int>(PriorityToLevel(GetPriority(n)), 1, kPriorityLevels);
    std::int32_t graded = 0;
    double firstRecall = 0, lastRecall = 0;
    // Recall turned into a percentage forgotten: 9 passes out of 10 give 10.
    const double fi = (1 - InspectElementHistory(db, n, graded, firstRecall, from, lastRecall)) * 100;
    // Also drops elements whose history could not be inspected, as they come back with count 0.
    if (graded < 1) continue;
    numbers[static_cast<std::size_t>(level - 1)] += 1;
    sums[static_cast<std::size_t>(level - 1)] += fi;
  }
  // A cancel keeps the elements counted so far.
  for (int l = 0; l < kPriorityLevels; ++l) {
    // Held at 65535, the most the 16-bit count can take.
    table[l].Count = static_cast<std::uint16_t>(std::min<std::uint32_t>(numbers[static_cast<std::size_t>(l)], 65535));
    table[l].Sum = Real48FromDouble(sums[static_cast<std::size_t>(l)]).value_or(Real48{});
  }
  box->Finish();
  // The current box is a raw pointer, so the previous one must be back before the local box is
  // destroyed.
  SetCurrentProgressBox(previous);
}

// Finds a first interval and growth factor that reach the interval in n - 1 steps, aiming at a
// factor of 3. Interval 90 with n = 3 gives first 10 and factor 3 (10, 30, 90).
void ComputeFirstIntervalAndFactor(double interval, std::int32_t n, double& factor, std::int32_t& first) {
  if (n <= 1) {
    first = static_cast<std::int32_t>(std::lround(interval));
    factor = 1.5;
    return;
  }
  first = static_cast<std::int32_t>(RoundHalfEven(interval / std::pow(3.0, n - 1)));
  // Keeps the division below from dividing by zero: interval 2 with n = 3 rounds to 0, becomes 1,
  // and the factor is about 1.41.
  if (first == 0) first = 1;
  factor = std::pow(interval / first, 1.0 / (n - 1));
  if (factor < 1.0) factor = 1.0;
}

// False means the guessed series does not fit the span; interval, factor and firstInterval may
// have been changed by then. Without new lapses, lastInterval keeps the caller's value unless
// newReps exceeds oldReps.
bool GuessRepetitionSequence(std::int32_t oldLast, std::int32_t newLast, std::int32_t oldReps, std::int32_t& interval,
                             std::int32_t& lastInterval, std::int32_t& firstInterval, double& factor,
                             std::int32_t newLapses, std::int32_t oldLapses, std::int32_t newReps) {
  const std::int32_t span = newLast - oldLast;
  if (span < 0) {
    ReportError("New last repetitions is the same as old last repetition");
    return false;
  }
  // Over a span of 0 days any interval is more than four spans.
  if (span == 0 ? interval > 0 : static_cast<double>(interval) / span > 4) interval = 4 * span;
  ComputeFirstIntervalAndFactor(interval, newReps, factor, firstInterval);
  const std::int32_t e = newLapses - oldLapses;
  if (e < -128 || e > 127) return false;
  std::int64_t rest = span;
  // Each new lapse but the last is taken to have used up one first interval.
  if (e >= 2) rest = span - std::int64_t{e - 1} * firstInterval;
  if (rest < 0) return false;
  std::int64_t g = firstInterval;
  for (std::int32_t i = 1; i < newReps; ++i) {
    // With exactly one new repetition and no lapse, its interval must be the whole span.
    if (i == oldReps && i + 1 == newReps && e == 0) g = span;
    // After a lapse the series starts again, so every step falls within the span; otherwise only
    // steps from the old repetition count on do.
    if (e > 0 || i >= oldReps) {
      rest -= g;
      if (rest < 0) return false;
    }
    if (i == oldReps && e == 0) lastInterval = static_cast<std::int32_t>(g);
    std::int64_t next = static_cast<std::int64_t>(std::trunc(static_cast<double>(g) * factor));
    // Truncation can stall a small interval (1 times 1.41 is 1 again), so growth by at least a day
    // is forced.
    if (next == g) ++next;
    if (next > std::numeric_limits<std::int32_t>::max()) return false;
    g = next;
  }
  // What remains is the interval before the last lapse. Span 100, two new lapses, 3 repetitions
  // and interval 90: 100 - 10 leaves 90, less steps 10 and 30 leaves 50.
  if (e > 0) {
    if (rest > 65535) return false;
    lastInterval = static_cast<std::int32_t>(rest);
  }
  return true;
}

}  // namespace qv
