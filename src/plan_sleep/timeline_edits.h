// What the timeline window does to the timeline: blocks added by hand, deleted and
// marked, the selection moved from block to block, and the distribution of block lengths.
#pragma once

#include <array>
#include <cstdint>

namespace qv {

// A block of the timeline: its day and its 1-based index in the day; day 0 is none.
struct TBlockRef {
  int day = 0;
  int index = 0;
  bool operator==(const TBlockRef&) const = default;
};

enum class TAddBlockResult { Added, Refused, DayFull };
// A block from the earlier to the later of two timeline times, filed under the day of its
// start. Refused when the times are equal, longer than 16 hours apart, or the block meets
// a block filed under the same day; a day of 256 blocks takes no more.
TAddBlockResult AddManualBlock(double t0, double t1);
// Removes the block (the later blocks of its day move up one).
bool DeleteBlock(TBlockRef block);
// The block at a timeline time: the blocks of its day, then those of the day before.
TBlockRef BlockAt(double time);
// Next and previous in day order, wrapping around; from no selection the last block of
// the last day (Next) or the first block of FirstDay (Previous).
TBlockRef NextBlock(TBlockRef from);
TBlockRef PreviousBlock(TBlockRef from);
// Marks: 0 means forced awakening / delayed retirement, 0xFF natural.
void SetAwakeningMark(TBlockRef block, bool forced);
void SetRetirementMark(TBlockRef block, bool delayed);
// Counts of block lengths by whole minutes 1..720 (index 0 unused).
std::array<int, 721> BlockLengthCounts();

}  // namespace qv
