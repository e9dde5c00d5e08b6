// The activity timeline: when the program is used. Every unit of work (a repetition, an
// element added, a cloze or an extract, an imported page) reports its moment; moments
// close together are gathered into one time block, and finished blocks are filed under
// the day of their start. A collection keeps its timeline in `stats/time.tim`, loaded
// when it opens and saved when it closes; the timeline window works on the same store
// and keeps other timeline files (periods of sleep) in the program's `sleep` folder.
//
// Timeline days count from 1 January 2000 (day 1), independent of collection days and
// day numbers. A timeline time is a timeline day plus the fraction of the day: 15:00 on
// 2 January 2000 is 2.625. A block may run past midnight; its End is then above the next
// whole number, and it stays filed under the day it started.
//
// There is one timeline in the program, a program-wide store. It owns its arrays; callers
// index them in place and keep no pointers across calls that may grow them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/clock.h"

namespace qv {

// One block, 12 bytes, the same in memory and in a timeline file.
#pragma pack(push, 1)
struct TTimeBlock {
  float Start;  // timeline time of the beginning
  float End;    // timeline time of the end; End >= Start
  // 0: the block ended in a forced awakening; anything else: it ended naturally.
  std::uint8_t AwakeningMark;
  // 0: the block began with a delayed retirement; anything else: it began naturally.
  std::uint8_t RetirementMark;
  std::uint8_t Spare[2];  // kept as read; zero in new blocks
};
#pragma pack(pop)
static_assert(sizeof(TTimeBlock) == 12, "a time block is stored as 12 bytes");

// The blocks filed under one day, in the order they were added.
using TSleepDay = std::vector<TTimeBlock>;
// Element d - 1 holds day d; days without blocks are empty.
using TSleepData = std::vector<TSleepDay>;

// A day holds at most this many blocks (its count is kept in a byte).
constexpr std::size_t kMaxBlocksPerDay = 256;
// Moments this close to a block belong to it (12 minutes, in days).
constexpr double kActivityMargin = 12.0 / 1440;
// The length of a block started by a single moment (5 minutes, in days).
constexpr double kNewBlockLength = 5.0 / 1440;

// The program-wide timeline state.
struct TTimelineState {
  TSleepData Timeline;
  // The first day shown and saved; days before it stay in memory but are not written.
  std::int32_t FirstDay = 0;
  // The timeline differs from its file.
  bool TimelineModified = false;
  // The block that activity is growing; Start = -1 means there is none.
  TTimeBlock CurrentBlock{-1.0f, -1.0f, 0, 0, {0, 0}};
  // The timeline file last loaded or saved.
  std::string SleepDataPath;
  // Whose data the timeline is (set by the timeline window).
  std::string SleepUserName;
  // 1 January 2000 as a date-time.
  TDateTime BaseDate = 36526.0;

  bool HasCurrentBlock() const { return CurrentBlock.Start != -1.0f; }
};

// The one timeline of the program.
TTimelineState& Timeline();
// Empties the timeline as at start-up: no blocks, no current block, FirstDay 0.
void ResetTimeline();

// The timeline day of a moment: trunc(moment - base date + 1), 0 for moments before
// the base date and for moments beyond day 65535 (which no day can hold).
std::uint16_t TimelineDay(TDateTime moment);
// The timeline time of a moment: its timeline day plus the time of day.
double TimelineTime(TDateTime moment);
// The moment of a timeline time.
TDateTime TimelineTimeToDateTime(double time);

// Registers a moment of program use: it extends the current block when it lies within
// 12 minutes of it, else the current block is filed and a new 5-minute block starts.
// Moments before 1 January 2000 are ignored. Reports nothing, writes no file.
void UpdateActivityBlock(TDateTime moment);
// Files the current block under the day of its start: the first block of that day that
// lies within 12 minutes of it absorbs it (the current block then stays), else it is
// appended and the current block is cleared. Sets TimelineModified. A failure (a day
// that already holds 256 blocks, a start outside days 1 to 65535) is reported as
// "Error adding the current block to the timeline" and changes nothing.
void CommitActivityBlock();
// Steps of UpdateActivityBlock: resume the first block of day `day` within 12 minutes of
// the time as the current block; start a new current block at the time.
void FindActivityBlock(std::uint16_t day, double time);
void StartActivityBlock(double time);

// Replaces the timeline by a timeline file: 12-byte blocks without header, each filed
// by its start (trailing bytes that make no whole block are ignored). A missing file is
// looked for under the same name in the program's `sleep` folder; when it is not there
// either the timeline stays empty. The timeline, FirstDay (today's timeline day, lowered
// by earlier blocks), the current block and TimelineModified are reset in every case.
// A read-only file, outside read access, asks "Remove read-only protection?" first; any
// answer but Yes leaves the timeline empty. A damaged file is reported ("Error loading
// timeline:"); the blocks read before the damage stay. Never raises.
void LoadTimeline(const std::string& path);
// Loads a timeline file the user chose in place of the timeline. A file that is not there,
// or a read-only one the user keeps protected, changes nothing: the timeline, the file it
// belongs to and TimelineModified stay as they were, and the result is false. Otherwise the
// file is loaded as LoadTimeline does and the result is true. Never raises.
bool OpenTimelineFile(const std::string& path);
// Writes the blocks of days FirstDay to the last day into a timeline file, day by day;
// an existing file is first copied to the same name with the extension ".~ti". Sets
// SleepDataPath and clears TimelineModified. An invalid file name is reported ("This name
// is not valid: "), a failure ("Cannot save timeline file"): the file stays as it was and
// TimelineModified stays set. A read-only file is not overwritten. Never raises.
void SaveTimeline(const std::string& path);

// What closing a collection does with its timeline: the current block is committed and,
// when the timeline then differs from its file, it is saved to `path`.
void CloseTimeline(const std::string& path);

}  // namespace qv
