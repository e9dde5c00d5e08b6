// Computing an item repetition: one grade of one item turned into the new interval, the
// new A- and U-Factor and the counts, while the working copy of the optimization record
// learns from the grade.
//
// The collection fills a TItemOptimizationData from the element record (AFactor and
// UFactor are the stored thousandths / 1000; UsedInterval is GetRepetitionData for a
// memorized element, else 0; the "until computed" fields -1, Cases 0), sets Grade and
// calls ComputeRepetitionParameters, which may run again with another grade before the
// commit. The commit calls AcceptRepetitionResults, which copies the working copy over
// the collection's optimization record, and then writes the element record.
//
// Matrix lookups here read the working copy; the curve fits read the collection's
// record, the state of the last commit.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/binary_records.h"

namespace qv {

#pragma pack(push, 1)

struct TItemOptimizationData {
  std::uint16_t Today = 0;  // collection day of the repetition
  std::uint8_t Grade = 0;   // 0..5; 6 = recorded without a grade
  std::uint8_t FirstGrade = 6;  // 6 while none
  std::int32_t LastRepetition = 0;  // set to Today by the computation
  std::int32_t NextRepetition = 0;  // Today + NewInterval
  std::int32_t Interval = 0;        // the interval that was scheduled, days
  std::int32_t UsedInterval = 0;    // days actually elapsed, at least 1
  std::int32_t CreditedInterval = 0;  // used interval after the spacing-effect correction
  std::int32_t OptimumInterval = -1;  // before dispersal
  std::int32_t NewInterval = 0;       // 1..65535
  std::uint8_t Repetitions = 0;  // since memorizing or the last lapse, before this one
  std::uint8_t NewRepetitions = 0;
  std::uint8_t Lapses = 0;
  std::uint8_t NewLapses = 0;
  std::uint8_t ForgettingIndex = 10;  // requested, percent
  double Ordinal = 0;
  double AFactor = 0;
  double NewAFactor = 0;
  double UFactor = 0;  // scaled to the used interval by the computation
  double NewUFactor = 0;
  double OldRFactor = -1;
  double NewRFactor = -1;
  double OldOFactor = -1;
  double NewOFactor = -1;
  std::uint16_t Cases = 0;  // the cell's R-Factor case count after the update
  double EstimatedFI = -1;  // forgetting index estimated from the grade, percent
  double ExpectedFI = -1;   // forgetting index expected from the used U-Factor, percent
  double NormalizedGrade = -1;  // the grade at a forgetting index of 10 percent
  double NormalizedGradeLow = 0;
  double NormalizedGradeHigh = 0;
  double RepetitionCategory = 1.0;  // interval-based, 2..19 once estimated
  std::int32_t HistoryHead = 0;
  std::int32_t ElementNo = 0;
};

#pragma pack(pop)

static_assert(sizeof(TItemOptimizationData) == 167);
static_assert(PackedRecord<TItemOptimizationData>);

// Fills in the outcome of the repetition (the grade must be set). Never fails to the
// caller: a failure is reported and leaves the fields filled so far.
void ComputeRepetitionParameters(TItemOptimizationData& data);
// Commits: the working copy replaces the collection's optimization record, and the new
// counts, interval and factors become the current ones; LastRepetition := Today.
void AcceptRepetitionResults(TItemOptimizationData& data);

// Days from the last repetition to today, at least 1; a last repetition more than one
// day in the future is reported first.
std::int32_t GetRepetitionData(std::int32_t element, std::int32_t today, std::int32_t lastRepetition);

// The cell of the optimization record that the repetition measures: row Lapses + 1 and
// column 1 for a first interval (Repetitions = 1), else the item A-Factor category and
// the rounded repetition category.
void RepetitionCell(const TItemOptimizationData& data, int& row, int& column);

// The repetition number on the O-Factor matrix that the used interval corresponds to, 2..19.
double EstimateIntervalCategory(const TItemOptimizationData& data);
// The O-Factor of a row interpolated between the columns around a real category.
double EstimateOFFromRepetitionsCategory(int row, double category);
double ComputeExpectedForgettingIndex(const TItemOptimizationData& data);
// Records the R- and O-Factor of the repetition's cell before or after the update.
void RecordFactorChange(TItemOptimizationData& data, bool after);
// The grade the item would have got at a forgetting index of 10 percent.
void NormalizeGrade(TItemOptimizationData& data);
// The grade-versus-forgetting-index curve e^(a FI + b) and its inverse; a and b both 0
// are fitted first.
double GradeFromForgettingIndex(double& a, double& b, double forgettingIndex);
double ForgettingIndexFromGrade(double& a, double& b, double grade);
double ComputeNewAFactor(const TItemOptimizationData& data);
double EstimateNewAFactor(const TItemOptimizationData& data);
// The new interval (also sets CreditedInterval and OptimumInterval).
std::uint16_t ComputeNewInterval(TItemOptimizationData& data);
// Lowers the O-Factor of a repetition that came before the planned interval, and gives
// the interval credited for it.
double ModifyOFactorForSpacingEffect(std::int32_t interval, std::int32_t usedInterval, std::int32_t& credited,
                                     double oFactor);
// A random spread of up to `deviation` around the interval, drawn from RandomSource().
double DisperseInterval(double interval, double deviation);
double ComputeNewUFactor(TItemOptimizationData& data);

// How the algorithm's messages name an element. The collection installs its own
// (DescribeElement); without one an element is "Element #" + n.
using TElementDescriber = std::function<std::string(std::int32_t)>;
void InstallElementDescriber(TElementDescriber describer);

// The help page opened from the "UsedInterval<1" errors.
extern const char* const kUsedIntervalHelpAddress;

}  // namespace qv
