#include "scheduling/optimization_record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "scheduling_fixture.h"

namespace qv {
namespace {

using test::RepetitionAlgorithmTest;

TEST(OptimizationRecordTest, NewBlockHoldsTheTheoreticalValuesAtTheirOffsets) {
  static_assert(sizeof(TOptimizationRecord) == 18876);
  ASSERT_EQ(OptimizationRecordSize(), 18876);
  test::TRecordingBoxes boxes;
  TOptimizationRecord record{};
  CreateOptimizationRecord(record);
  std::vector<unsigned char> bytes(sizeof record);
  std::memcpy(bytes.data(), &record, sizeof record);
  const auto word = [&](std::size_t at) { return bytes[at] | (bytes[at + 1] << 8); };
  const auto real = [&](std::size_t at) {
    return std::vector<unsigned char>(bytes.begin() + at, bytes.begin() + at + 6);
  };

  // O-Factor (1,1) at 0: e^0.91 = 2.4843 days -> 2484.
  EXPECT_EQ(word(0), 2484);
  // R-Factor (1,2) at 800 + 2: the A-Factor of row 1, 1.2 -> 1200.
  EXPECT_EQ(word(800 + 2), 1200);
  // O-Factor (20,3) at 40 x 19 + 2 x 2: 1.2 + (6.9 - 1.2) / 2 = 4.05 -> 4050; the R-Factor equals it.
  EXPECT_EQ(word(764), 4050);
  EXPECT_EQ(word(800 + 764), 4050);
  EXPECT_EQ(word(1600 + 764), 0);                  // R-Factor case count
  EXPECT_EQ(word(2400), 10000);                     // D-Factor of category 2
  EXPECT_EQ(word(2400 + 36), 10000);                // of category 20
  EXPECT_EQ(word(2438 + 36), 1);                    // its weight
  // First-grade value of category 17 at 18476 + 16 x 6: exactly 5 = 1.25 x 2^2, exponent
  // 129 + 2 = 0x83, fraction 0.25 x 2^39 = 2^37 -> top byte 0x20.
  EXPECT_EQ(real(18476 + 96), (std::vector<unsigned char>{0x83, 0, 0, 0, 0, 0x20}));
  EXPECT_EQ(word(18596 + 32), 1);  // its count
  // Grade-vs-FI slot 1 at 18636: 4.8 = 1.2 x 2^2, fraction round(0.2 x 2^39) = 0x199999999A.
  EXPECT_EQ(real(18636), (std::vector<unsigned char>{0x83, 0x9A, 0x99, 0x99, 0x99, 0x19}));
  EXPECT_EQ(word(18816 + 34), 1);                               // count of slot 18
  EXPECT_EQ(real(18636 + 108), std::vector<unsigned char>(6, 0));  // slot 19 untouched
  EXPECT_EQ(word(18816 + 36), 0);
  // Every forgetting-curve count is 0; every O-Factor equals its R-Factor.
  for (std::size_t at = 2476; at < 18476; ++at) ASSERT_EQ(bytes[at], 0) << at;
  EXPECT_EQ(std::memcmp(record.OFMatrix, record.RFactorMatrix, 800), 0);
  EXPECT_TRUE(boxes.shown.empty());
}

TEST(OptimizationRecordTest, CategoryScales) {
  test::TRecordingBoxes boxes;
  const struct {
    double x;
    int item, topic;
  } afactors[] = {
      {1.0, 1, 1}, {1.01, 1, 1}, {1.2, 1, 8},
      {1.5, 2, 11},  // the raise by 0.000001 keeps 1.5 in category 2
      {3.0, 7, 17}, {3.3, 8, 18}, {4.7, 12, 20}, {5.1, 14, 20}, {6.9, 20, 20}, {9.9, 20, 20},
  };
  for (const auto& c : afactors) {
    EXPECT_EQ(ItemAFactorCategory(c.x), c.item) << c.x;
    EXPECT_EQ(AFactorCategory(1, c.x), c.item) << c.x;
    EXPECT_EQ(TopicAFactorCategory(c.x), c.topic) << c.x;
    EXPECT_EQ(AFactorCategory(0, c.x), c.topic) << c.x;
  }
  // Every category's own value lies in that category (3.3 - 1.2 is 6.9999... x 0.3).
  for (int c = 1; c <= 20; ++c) EXPECT_EQ(ItemAFactorCategory(ItemAFactorCategoryValue(c)), c);
  EXPECT_DOUBLE_EQ(AFactorCategoryValue(20, 1), 6.9);
  EXPECT_DOUBLE_EQ(TopicAFactorCategoryValue(1), 1.01025);
  EXPECT_DOUBLE_EQ(AFactorCategoryValue(20, 2), 4.72475);

  // U-Factor categories of column 1 are days; of later columns 1 + c x step, the step
  // following the whole part of the row's A-Factor.
  const struct {
    int row, column;
    double x;
    int category;
  } ufactors[] = {{1, 1, 7.4, 7}, {5, 1, 0.5, 1}, {1, 1, 25, 20}, {1, 2, 1.05, 1}, {3, 2, 2.0, 20},
                  {7, 5, 2.5, 10},   // step 3/20: (2.5 - 1.15) / 2.85 x 19 = 9 -> 10
                  {17, 9, 99, 20}};  // step 6/20: hi = 7
  for (const auto& c : ufactors) EXPECT_EQ(UFactorCategory(c.row, c.column, c.x), c.category) << c.row << "," << c.x;
  EXPECT_DOUBLE_EQ(UFactorCategoryValue(4, 2, 20), 3.0);   // step 2/20 from 2.1
  EXPECT_DOUBLE_EQ(UFactorCategoryValue(7, 2, 20), 4.0);   // 3/20 from 3.0
  EXPECT_DOUBLE_EQ(UFactorCategoryValue(17, 2, 20), 7.0);  // 6/20 from 6.0
  EXPECT_DOUBLE_EQ(UFactorCategoryValue(9, 1, 13), 13.0);

  const struct {
    double days;
    int category;
  } intervals[] = {{1, 1}, {1.1, 1}, {2, 2}, {2.1, 2}, {4.1, 3}, {5, 4}, {2048.1, 12}, {10000, 13}};
  for (const auto& c : intervals) EXPECT_EQ(ComputeIntervalCategory(c.days), c.category) << c.days;
  EXPECT_TRUE(boxes.shown.empty());

  // A value that is no number is reported and gives the neutral category.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(ItemAFactorCategory(nan), 10);
  EXPECT_EQ(TopicAFactorCategory(nan), 10);
  EXPECT_EQ(UFactorCategory(3, 3, nan), 1);
  ASSERT_EQ(boxes.shown.size(), 3u);
  EXPECT_EQ(boxes.shown[0].text.rfind("Cannot compute item A-Factor category\r\n", 0), 0u);
  EXPECT_EQ(boxes.shown[2].text, "Cannot compute U-Factor");
}

TEST_F(RepetitionAlgorithmTest, WorkingCopyIsBoundOnceAndFreedOnce) {
  ASSERT_EQ(CommittedOptimizationRecord(), block.get());
  ASSERT_NE(WorkingOptimizationRecord(), nullptr);
  EXPECT_TRUE(SameBytes(*WorkingOptimizationRecord(), fresh));

  TOptimizationRecord other{};
  AllocateOptimizationRecord(&other);
  EXPECT_EQ(boxes.LastText(), "Optimization memory already allocated");
  EXPECT_EQ(CommittedOptimizationRecord(), block.get());

  // The working copy is restored from the block and committed into it.
  WorkingOptimizationRecord()->OFMatrix[0][0] = 7777;
  SetOptimizationPending(true);
  SetTemporaryOptimizationRecord();
  EXPECT_EQ(+WorkingOptimizationRecord()->OFMatrix[0][0], 2484);
  EXPECT_FALSE(OptimizationPending());
  WorkingOptimizationRecord()->OFMatrix[0][0] = 7777;
  UpdateOptimizationRecord();
  EXPECT_EQ(+block->OFMatrix[0][0], 7777);

  FreeOptimizationRecord();
  EXPECT_EQ(CommittedOptimizationRecord(), nullptr);
  EXPECT_EQ(WorkingOptimizationRecord(), nullptr);
  const std::size_t before = boxes.shown.size();
  FreeOptimizationRecord();
  UpdateOptimizationRecord();
  SetTemporaryOptimizationRecord();
  ASSERT_EQ(boxes.shown.size(), before + 3);
  EXPECT_EQ(boxes.shown[before].text, "Optimization memory must be allocated before calling FreeOptimizationRecord");
  EXPECT_EQ(boxes.shown[before + 1].text, "Cannot update optimization record");
  EXPECT_EQ(boxes.shown[before + 2].text, "Cannot set temporary optimization record");
}

}  // namespace
}  // namespace qv
