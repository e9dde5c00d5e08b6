// Numbers drawn from repetition histories: whether an element was repeated on a day, an
// element's measured recall, the header's table of measured forgetting index per priority
// level, and the guess of the repetitions an imported element had between two known last
// repetitions.
#pragma once

#include <cstdint>

#include "collection/repetition_history.h"

namespace qv {

// The first record of the history (earliest first) that lies on the day (kind 1) or whose
// previous repetition fell on the day (kind 2); nullptr (kind 0) when none.
const TRepetitionRecord* HistoryRepetitionOnDay(const TElementHistory& history, std::int32_t day, int& kind);
// True when the element's (validated) history has a repetition on the day (kind 1) or a
// repetition whose previous repetition fell on the day (kind 2). The history file must be
// open.
bool FindHistoryRepetitionOnDay(TDatabase& db, std::int32_t element, std::int16_t day, int& kind);

// Counts the graded repetitions from the day on (`count`) and returns the share of them
// recalled (grade 3 or more), 0 without any. `first` is 1.0 when the first review after
// memorizing was recalled, 0.0 after a lapse, -1.0 when not known; `last` tells whether
// the latest record's grade, read as a signed byte, is 3 or more. A failure gives
// 1 - the header's measured forgetting index. The history file must be open.
double InspectElementHistory(TDatabase& db, std::int32_t element, std::int32_t& count, double& first,
                             std::int32_t from, double& last);

// Fills the header's per-priority forgetting index table (in memory; the next header
// write stores it) from the memorized elements last repeated on or after the day.
void ComputePriorityForgettingIndex(TDatabase& db, std::uint16_t from);

// The first interval and growth factor of a sequence of n intervals ending in `interval`.
void ComputeFirstIntervalAndFactor(double interval, std::int32_t n, double& factor, std::int32_t& first);

// Fits a growing sequence of intervals into the days between the old and the new last
// repetition; false when it cannot (or the new last repetition lies before the old one,
// reported).
bool GuessRepetitionSequence(std::int32_t oldLast, std::int32_t newLast, std::int32_t oldReps, std::int32_t& interval,
                             std::int32_t& lastInterval, std::int32_t& firstInterval, double& factor,
                             std::int32_t newLapses, std::int32_t oldLapses, std::int32_t newReps);

}  // namespace qv
