// Advancing reviews: memorized elements whose interval is longer than a maximum the user
// gives get a new, random interval between 1 day and about that maximum, so that they
// come back sooner. Topics are reviewed today with the new interval; items keep their
// last repetition and move their next one. The elements come from the subset file
// "advance.sub" of the collection's subsets folder, written by the caller (a branch of
// the contents window).
#pragma once

#include <cstdint>
#include <string>

namespace qv {

class TDatabase;

// Element-type sets: bit n stands for the element type n.
constexpr std::uint8_t kAdvanceTopics = 1;
constexpr std::uint8_t kAdvanceItems = 2;
constexpr std::uint8_t kAdvanceAll = 3;

// The totals of one run, cleared at its start.
struct TAdvanceTotals {
  std::int32_t advanced = 0;
  double advancement = 0;  // days
  double oldAFactor = 0;
  double newAFactor = 0;
  double oldInterval = 0;
  double newInterval = 0;
  double priorityBefore = 0;
  double priorityAfter = 0;
  double itemBurden = 0;  // at the start of the run
  double topicBurden = 0;
};

// Asks for the maximum interval: "Input the interval range", 1..365, default 30.
bool InputAdvanceInterval(std::int32_t& days);

// Advances the element when it qualifies (its type in the set, memorized, not repeated
// today, its interval above the maximum and the drawn interval shorter); adds to the
// totals when it does. A failure is reported and the element is left.
void AdvanceElement(TDatabase& db, std::int32_t n, std::uint8_t typeSet, std::int32_t maxInterval,
                    TAdvanceTotals& totals);

// The run over advance.sub with progress box and report; returns its totals.
TAdvanceTotals AdvanceElements(TDatabase& db, std::uint8_t typeSet, std::int32_t maxInterval);

// The report of a run (lines joined with CR LF), or "No elements qualify for
// advancement" when nothing was advanced. The burdens now come from the collection.
std::string AdvanceReport(const TAdvanceTotals& totals, double itemBurdenNow, double topicBurdenNow);

}  // namespace qv
