/*
 * Edits and walks the one timeline held by Timeline(), a list of days that are each a list of
 * blocks; days and indexes count from 1 and are shifted by one for the containers. The lookups in
 * the unnamed namespace do the range checks, and each successful edit sets TimelineModified. A
 * TBlockRef is a plain position, so one kept across a deletion may name another block or none.
 */
#include "plan_sleep/timeline_edits.h"

#include <algorithm>
#include <cmath>

#include "foundation/reporting.h"
#include "plan_sleep/activity_timeline.h"

namespace qv {

namespace {

TTimeBlock* Find(TBlockRef ref) {
  TSleepData& timeline = Timeline().Timeline;
  if (ref.day < 1 || ref.day > static_cast<int>(timeline.size())) return nullptr;
  TSleepDay& day = timeline[static_cast<std::size_t>(ref.day - 1)];
  if (ref.index < 1 || ref.index > static_cast<int>(day.size())) return nullptr;
  return &day[static_cast<std::size_t>(ref.index - 1)];
}

// 0 also for a day outside the timeline, so callers can probe any day number without a check of
// their own.
int DayBlockCount(int day) {
  const TSleepData& timeline = Timeline().Timeline;
  if (day < 1 || day > static_cast<int>(timeline.size())) return 0;
  return static_cast<int>(timeline[static_cast<std::size_t>(day - 1)].size());
}

int FirstShownDay() { return std::max<int>(1, Timeline().FirstDay); }

}  // namespace

TAddBlockResult AddManualBlock(double t0, double t1) {
  const double s = std::min(t0, t1);
  const double e = std::max(t0, t1);
  if (s == e || e - s > 16.0 / 24 || s < 1 || s >= 65536) return TAddBlockResult::Refused;
  const int day = static_cast<int>(std::trunc(s));
  TSleepData& timeline = Timeline().Timeline;
  if (day <= static_cast<int>(timeline.size())) {
    for (const TTimeBlock& b : timeline[static_cast<std::size_t>(day - 1)]) {
      // Both ends count, so blocks that merely touch conflict: with 12.25 to 12.5 present, 12.5 to
      // 12.75 is refused. The last test catches a new block that encloses an old one.
      const bool conflict = (s >= b.Start && s <= b.End) || (e >= b.Start && e <= b.End) || (s <= b.Start && b.Start <= e);
      if (conflict) return TAddBlockResult::Refused;
    }
  }
  if (DayBlockCount(day) >= static_cast<int>(kMaxBlocksPerDay)) {
    ReportError("Cannot add a block: the day already holds " + std::to_string(kMaxBlocksPerDay) + " blocks");
    return TAddBlockResult::DayFull;
  }
  // Days skipped over come in empty: with 3 days present, a block on day 5 also makes an empty day
  // 4.
  if (static_cast<int>(timeline.size()) < day) timeline.resize(static_cast<std::size_t>(day));
  TTimeBlock block{};
  block.Start = static_cast<float>(s);
  block.End = static_cast<float>(e);
  timeline[static_cast<std::size_t>(day - 1)].push_back(block);
  Timeline().TimelineModified = true;
  return TAddBlockResult::Added;
}

bool DeleteBlock(TBlockRef ref) {
  if (!Find(ref)) return false;
  TSleepDay& day = Timeline().Timeline[static_cast<std::size_t>(ref.day - 1)];
  day.erase(day.begin() + (ref.index - 1));
  Timeline().TimelineModified = true;
  return true;
}

TBlockRef BlockAt(double t) {
  const int d = static_cast<int>(std::floor(t));
  // A block can run past midnight: 12.1 lies in a block from 11.9 to 12.2 filed under day 11. A
  // time before day 1 finds no blocks and gives the empty reference.
  for (int day : {d, d - 1}) {
    const int count = DayBlockCount(day);
    for (int i = 1; i <= count; ++i) {
      const TTimeBlock& b = Timeline().Timeline[static_cast<std::size_t>(day - 1)][static_cast<std::size_t>(i - 1)];
      if (b.Start <= t && t <= b.End) return {day, i};
    }
  }
  return {};
}

TBlockRef NextBlock(TBlockRef from) {
  const int last = static_cast<int>(Timeline().Timeline.size());
  if (from.day == 0) {
    for (int d = last; d >= FirstShownDay(); --d)
      if (DayBlockCount(d) > 0) return {d, DayBlockCount(d)};
    return {};
  }
  if (from.index < DayBlockCount(from.day)) return {from.day, from.index + 1};
  for (int d = from.day + 1; d <= last; ++d)
    if (DayBlockCount(d) > 0) return {d, 1};
  // The wrap starts at the first shown day and may reach the starting day again, so a lone shown
  // block is its own successor.
  for (int d = FirstShownDay(); d <= last; ++d)
    if (DayBlockCount(d) > 0) return {d, 1};
  return {};
}

TBlockRef PreviousBlock(TBlockRef from) {
  const int last = static_cast<int>(Timeline().Timeline.size());
  if (from.day == 0) {
    for (int d = FirstShownDay(); d <= last; ++d)
      if (DayBlockCount(d) > 0) return {d, 1};
    return {};
  }
  if (from.index > 1) return {from.day, from.index - 1};
  for (int d = from.day - 1; d >= FirstShownDay(); --d)
    if (DayBlockCount(d) > 0) return {d, DayBlockCount(d)};
  for (int d = last; d >= FirstShownDay(); --d)
    if (DayBlockCount(d) > 0) return {d, DayBlockCount(d)};
  return {};
}

void SetAwakeningMark(TBlockRef ref, bool forced) {
  if (TTimeBlock* b = Find(ref)) {
    b->AwakeningMark = forced ? 0 : 0xFF;
    Timeline().TimelineModified = true;
  }
}

void SetRetirementMark(TBlockRef ref, bool delayed) {
  if (TTimeBlock* b = Find(ref)) {
    b->RetirementMark = delayed ? 0 : 0xFF;
    Timeline().TimelineModified = true;
  }
}

std::array<int, 721> BlockLengthCounts() {
  std::array<int, 721> counts{};
  for (const TSleepDay& day : Timeline().Timeline)
    for (const TTimeBlock& b : day) {
      const double minutes = std::round((static_cast<double>(b.End) - b.Start) * 1440);
      // Clamped before it becomes an index: a 16-hour block gives 960 and counts under 720, one of
      // 20 seconds rounds to 0 and counts under 1.
      const int m = static_cast<int>(std::clamp(minutes, 1.0, 720.0));
      ++counts[static_cast<std::size_t>(m)];
    }
  return counts;
}

}  // namespace qv
