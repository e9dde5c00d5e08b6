// Topic intervals and element factors: the interval rule of topics (reviewed, not
// graded), the A-Factor changes that follow a changed interval or type, the starting
// factors of new elements and the small estimates that the statistics show.
//
// Element types as stored: 0 Topic, 1 Item, 2 Task, 3 Neutral.
#pragma once

#include <cstdint>

#include "collection/records.h"
#include "scheduling/optimization_record.h"

namespace qv {

// The learning modes whose topic review keeps the schedule (material and topic review).
constexpr int kMaterialReviewMode = 4;
constexpr int kTopicReviewMode = 5;

// The next interval of a topic: its interval times its A-Factor (taken within 1.01..3),
// dispersed, always longer than the present one; AF^3 for a topic never reviewed.
std::uint16_t ComputeTopicInterval(const TItemInfo& record, int learningMode);
// Raises (interval grew) or lowers (shrank) a topic's A-Factor, within 1.01..6.0.
void AdjustTopicAFactor(double& aFactor, std::int32_t oldInterval, std::int32_t newInterval, bool damped);
// The interval before the present one: interval / U-Factor.
std::uint16_t ComputePreviousInterval(const TItemInfo& record);

// Maps item A-Factors 1.3..6.5 and topic (or task) A-Factors 1.05..2.0 onto each other.
double ConvertAFactorToType(int oldType, int newType, double aFactor);
void ConvertElementAFactor(TItemInfo& record, int newType);

// 2.0 for an empty text; long texts approach 1.25.
double AFactorFromTextLength(std::int32_t length);
// A new extract's A-Factor: part its parent's, part its text length's.
double NewExtractAFactor(std::int32_t length, double parentAFactor);
// The ordinal of the index-th new element made from a source element.
double ComputeNewOrdinal(std::int32_t total, std::int32_t index, double sourceOrdinal);
// The first interval without lapses from the working copy, dispersed by spread x itself.
std::uint16_t ProposedFirstInterval(double spread);
// The same from the first O-Factor given (in days).
std::uint16_t ProposedFirstInterval(double firstOFactor, double spread);

// The average retention (percent) over an interval at whose end it falls to 100 - F.
double RetentionFromForgettingIndex(double forgettingIndex);
// Items per year per minute of daily work.
double LearningSpeed(double items, double days, double dailyTime);
// The interval reached after n repetitions at an A-Factor, on the collection's record.
double TypicalInterval(std::int32_t repetitions, double aFactor);
// Repetitions an item needs in the next 30 years (at most 250), each interval the last
// times the O-Factor of the next repetition adjusted to the forgetting index.
std::uint8_t FutureReps(std::int32_t repetitions, const TOptimizationRecord& matrix, double forgettingIndex,
                        double interval, double aFactor);
// Reviews a topic needs in the next 30 years (at most 250).
std::uint8_t ComputeFutureReviews(double interval, double aFactor);
double RepetitionLoadEstimate(double count, double x, double y);

}  // namespace qv
