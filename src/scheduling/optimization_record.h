// The optimization record: everything the repetition-spacing algorithm has learned in one
// collection, one block of 18,876 bytes kept in `info/qv8opt.dat` byte for byte.
//
// The collection owns the block. The algorithm computes every item repetition on a
// working copy, and the working copy replaces the collection's block only when the
// repetition is committed (UpdateOptimizationRecord); a computation that is dropped is
// thrown away by the next one (SetTemporaryOptimizationRecord).
//
// Indices are 1-based in every routine: row r, column c of a matrix is
// `OFMatrix[r - 1][c - 1]`; the D-Factor vectors start at category 2.
//   - Column 1 is the first interval (after memorizing or a lapse); its row is the number
//     of lapses + 1 and its O- and R-Factors are intervals in days.
//   - Columns 2..20 are the later repetition categories; the row is the item A-Factor
//     category and the O- and R-Factors are ratios of successive intervals.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/binary_records.h"
#include "foundation/real48.h"

namespace qv {

constexpr int kFactorCategories = 20;  // rows, columns and U-Factor categories
constexpr int kGradeVsFISlots = 30;    // forgetting index 1..30 percent
constexpr std::uint16_t kCountLimit = 60000;

#pragma pack(push, 1)

struct TOptimizationRecord {
  std::uint16_t OFMatrix[20][20];       // O-Factor x 1000
  std::uint16_t RFactorMatrix[20][20];  // R-Factor x 1000
  std::uint16_t RFactorCases[20][20];   // saturating at 60000
  std::uint16_t DFactors[19];           // categories 2..20, D-Factor x 10000, 0..30000
  std::uint16_t DFactorWeights[19];     // categories 2..20, at most 60000
  std::uint8_t CurveRecalls[20][20][20];  // row, column, U-Factor category
  std::uint8_t CurveCases[20][20][20];
  Real48 FirstGradeCurve[20];  // by item A-Factor category, grade 0..5
  std::uint16_t FirstGradeCounts[20];
  Real48 GradeVsFICurve[30];  // by forgetting index 1..30 percent
  std::uint16_t GradeVsFICounts[30];
};

#pragma pack(pop)

static_assert(sizeof(TOptimizationRecord) == 18876);
static_assert(PackedRecord<TOptimizationRecord>);
static_assert(offsetof(TOptimizationRecord, OFMatrix) == 0);
static_assert(offsetof(TOptimizationRecord, RFactorMatrix) == 800);
static_assert(offsetof(TOptimizationRecord, RFactorCases) == 1600);
static_assert(offsetof(TOptimizationRecord, DFactors) == 2400);
static_assert(offsetof(TOptimizationRecord, DFactorWeights) == 2438);
static_assert(offsetof(TOptimizationRecord, CurveRecalls) == 2476);
static_assert(offsetof(TOptimizationRecord, CurveCases) == 10476);
static_assert(offsetof(TOptimizationRecord, FirstGradeCurve) == 18476);
static_assert(offsetof(TOptimizationRecord, FirstGradeCounts) == 18596);
static_assert(offsetof(TOptimizationRecord, GradeVsFICurve) == 18636);
static_assert(offsetof(TOptimizationRecord, GradeVsFICounts) == 18816);

// The size the collection allocates (zero-filled) and reads from `qv8opt.dat`: 18876.
std::uint16_t OptimizationRecordSize();

// Fills a block with the theoretical initial values of a new collection.
void CreateOptimizationRecord(TOptimizationRecord& block);

// The theoretical O-Factor of a cell: e^(0.91 - 0.057 (row - 1)) days in column 1, the
// row's item A-Factor in column 2, 1.2 + (AF - 1.2) / (column - 1) further on.
double TheoreticalOFactor(int row, int column);

// ---- Category scales ------------------------------------------------------------------

// Kind 1 is the item scale, any other the topic scale.
double AFactorCategoryValue(int category, int kind);
std::uint8_t AFactorCategory(int kind, double aFactor);
// 1.2 + 0.3 (c - 1): 1.2 to 6.9.
double ItemAFactorCategoryValue(int category);
// The mean of 1.01 + (c - 1)^3 / 2000 and 1.01 + c^3 / 2000.
double TopicAFactorCategoryValue(int category);
std::uint8_t ItemAFactorCategory(double aFactor);
std::uint8_t TopicAFactorCategory(double aFactor);
// Column 1: c days. Columns 2..20 of row a: 1 + c s, s = trunc(item A-Factor of a) / 20.
double UFactorCategoryValue(int row, int column, int category);
std::uint8_t UFactorCategory(int row, int column, double uFactor);
// The statistics' interval category: the smallest i >= 1 with x - 0.1 <= 2^(i - 1), at most 13.
std::uint8_t ComputeIntervalCategory(double interval);

// ---- The collection's block and the working copy ----------------------------------------

// Binds the collection's block and makes the working copy from it. Called once when the
// collection header has been read.
void AllocateOptimizationRecord(TOptimizationRecord* block);
// Frees the working copy and forgets the block. Called when the collection closes.
void FreeOptimizationRecord();
// Copies the collection's block over the working copy (drops an uncommitted computation).
void SetTemporaryOptimizationRecord();
// Copies the working copy over the collection's block (commits).
void UpdateOptimizationRecord();

// The bound block (the state of the last commit), or nullptr.
TOptimizationRecord* CommittedOptimizationRecord();
// The working copy, or nullptr.
TOptimizationRecord* WorkingOptimizationRecord();
// Set while the working copy holds a computed repetition that is not committed.
bool OptimizationPending();
void SetOptimizationPending(bool pending);

}  // namespace qv
