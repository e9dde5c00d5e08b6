#include "plan_sleep/activity_timeline.h"

#include <cmath>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

#include "foundation/access_mode.h"
#include "foundation/binary_records.h"
#include "foundation/file_ops.h"
#include "foundation/message_boxes.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "platform/program_folder.h"
#include "foundation/store_journal.h"

namespace qv {

namespace {

constexpr TTimeBlock kNoBlock{-1.0f, -1.0f, 0, 0, {0, 0}};

// The exact file, no wildcards: timeline paths are taken as they are.
bool IsPlainFile(const std::string& path) {
  std::error_code error;
  return !path.empty() && std::filesystem::is_regular_file(path, error);
}

std::string FileNamePart(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// The day a block is filed under: the whole part of its start, which must be a day
// the timeline can hold.
std::size_t DayOfStart(float start) {
  const double s = start;
  if (!(s >= 1.0 && s < 65536.0)) {
    throw std::range_error("Block start out of the timeline's days: " + std::to_string(s));
  }
  return static_cast<std::size_t>(s);
}

double Frac(double x) { return x - std::trunc(x); }

}  // namespace

TTimelineState& Timeline() {
  static TTimelineState state;
  return state;
}

void ResetTimeline() { Timeline() = TTimelineState{}; }

std::uint16_t TimelineDay(TDateTime moment) {
  const double day = std::trunc(moment - Timeline().BaseDate + 1);
  if (!(day >= 0) || day > 65535) return 0;
  return static_cast<std::uint16_t>(day);
}

double TimelineTime(TDateTime moment) { return TimelineDay(moment) + Frac(moment); }

TDateTime TimelineTimeToDateTime(double time) { return time + Timeline().BaseDate - 1; }

// ---- Activity ------------------------------------------------------------------------------------

void StartActivityBlock(double time) {
  TTimeBlock& block = Timeline().CurrentBlock;
  block = TTimeBlock{};
  block.Start = static_cast<float>(time);
  block.End = static_cast<float>(time + kNewBlockLength);
}

void FindActivityBlock(std::uint16_t day, double time) {
  TTimelineState& s = Timeline();
  if (day < 1 || s.Timeline.size() < day) return;
  for (const TTimeBlock& block : s.Timeline[day - 1]) {
    if (block.Start - kActivityMargin <= time && block.End + kActivityMargin >= time) {
      // The block stays in its day too: the next commit widens it there.
      s.CurrentBlock = block;
      return;
    }
  }
}

void UpdateActivityBlock(TDateTime moment) {
  // Called inside every learning step: it never raises and never shows anything itself.
  try {
    TTimelineState& s = Timeline();
    const std::uint16_t day = TimelineDay(moment);
    if (day < 1) return;
    if (day < s.FirstDay) s.FirstDay = day;
    const double t = day + Frac(moment);
    if (!s.HasCurrentBlock()) FindActivityBlock(day, t);
    if (!s.HasCurrentBlock()) {
      StartActivityBlock(t);
      return;
    }
    const double start = s.CurrentBlock.Start;
    const double end = s.CurrentBlock.End;
    if (start <= t && t <= end) return;
    if (t > end && t - end <= kActivityMargin) {
      s.CurrentBlock.End = static_cast<float>(t);
      return;
    }
    if (t < start && start - t <= kActivityMargin) {
      s.CurrentBlock.Start = static_cast<float>(t);
      return;
    }
    CommitActivityBlock();
    StartActivityBlock(t);
  } catch (...) {
  }
}

void CommitActivityBlock() {
  TTimelineState& s = Timeline();
  if (!s.HasCurrentBlock()) return;
  try {
    s.TimelineModified = true;
    const TTimeBlock current = s.CurrentBlock;
    const std::size_t day = DayOfStart(current.Start);
    const double start = current.Start;
    const double end = current.End;
    if (s.Timeline.size() < day) s.Timeline.resize(day);
    TSleepDay& blocks = s.Timeline[day - 1];
    for (TTimeBlock& block : blocks) {
      if (end + kActivityMargin >= block.Start && start - kActivityMargin <= block.End) {
        // Only the first touching block takes it; its marks stay, and the current block
        // stays set, so a later commit merges it again without change.
        if (current.Start < block.Start) block.Start = current.Start;
        if (current.End > block.End) block.End = current.End;
        return;
      }
    }
    if (blocks.size() >= kMaxBlocksPerDay) {
      throw std::range_error("Day " + IntToStr(static_cast<long long>(day)) + " already holds " +
                             IntToStr(static_cast<long long>(kMaxBlocksPerDay)) + " blocks");
    }
    blocks.push_back(current);
    s.CurrentBlock = kNoBlock;
  } catch (const std::exception& e) {
    ReportException("Error adding the current block to the timeline", &e);
  } catch (...) {
    ReportException("Error adding the current block to the timeline");
  }
}

// ---- Timeline files ------------------------------------------------------------------------------

namespace {

// Empties the timeline as a load begins: no blocks, no current block, FirstDay today and
// nothing to save.
void ClearForLoad() {
  TTimelineState& s = Timeline();
  s.CurrentBlock = kNoBlock;
  s.Timeline.clear();
  s.FirstDay = TimelineDay(Now());
  s.TimelineModified = false;
}

// The timeline file a path names: the path itself, else the file of the same name in the
// program's sleep folder; "" when neither is there.
std::string FindTimelineFile(const std::string& path) {
  if (IsPlainFile(path)) return path;
  const std::string name = FileNamePart(path);
  if (name.empty()) return {};
  const std::string file = ProgramFolder() + "/sleep/" + name;
  return IsPlainFile(file) ? file : std::string();
}

// A read-only file is read only once the user lifts its protection (in read access it is
// read as it is); false when the user keeps it protected.
bool ProtectionLifted(const std::string& file) {
  if (AccessMode() == amRead || !FileIsReadOnly(file)) return true;
  if (AskYesNoCancel("Remove read-only protection?\r\n" + file) != idYes) return false;
  ClearReadOnly(file);
  return true;
}

// Files the blocks of a timeline file into the emptied timeline; the file becomes the one
// the timeline belongs to.
void ReadTimelineFile(const std::string& file) {
  TTimelineState& s = Timeline();
  s.SleepDataPath = file;
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("Cannot open " + file);
  TTimeBlock block{};
  // Whole records only: a shorter tail is no block and is ignored.
  while (ReadRecord(in, block)) {
    const std::size_t day = DayOfStart(block.Start);
    // A block that ends before it begins, or past the timeline's last day, is damaged:
    // its length would count as a use time without bound.
    if (!(block.End >= block.Start && block.End < 65537.0f))
      throw std::range_error("Block end out of range: " + std::to_string(block.End));
    if (static_cast<std::int64_t>(day) < s.FirstDay) s.FirstDay = static_cast<std::int32_t>(day);
    if (s.Timeline.size() < day) s.Timeline.resize(day);
    s.Timeline[day - 1].push_back(block);
  }
  if (in.bad()) throw std::runtime_error("Read error");
}

}  // namespace

void LoadTimeline(const std::string& path) {
  ClearForLoad();
  std::string file = path;
  try {
    file = FindTimelineFile(path);
    if (file.empty() || !ProtectionLifted(file)) return;
    ReadTimelineFile(file);
  } catch (...) {
    ReportError("Error loading timeline:\r\n" + (file.empty() ? path : file));
  }
}

bool OpenTimelineFile(const std::string& path) {
  std::string file = path;
  bool replaced = false;
  try {
    file = FindTimelineFile(path);
    if (file.empty() || !ProtectionLifted(file)) return false;
    ClearForLoad();
    replaced = true;
    ReadTimelineFile(file);
  } catch (...) {
    ReportError("Error loading timeline:\r\n" + (file.empty() ? path : file));
  }
  // A failure before the timeline was emptied left it, and its file, as they were.
  return replaced;
}

void SaveTimeline(const std::string& path) {
  TStoreOperation operation;
  TTimelineState& s = Timeline();
  if (!IsValidFileName(FileNamePart(path))) {
    ReportWarning("This name is not valid: " + path);
    return;
  }
  try {
    if (IsPlainFile(path)) {
      // A file the user protected is not replaced behind its back.
      if (FileIsReadOnly(path)) throw std::runtime_error("The file is read-only");
      CopyOneFile(path, RemoveExtension(path) + ".~ti");
    }
    std::string bytes;
    const std::size_t first = s.FirstDay < 1 ? 1 : static_cast<std::size_t>(s.FirstDay);
    for (std::size_t day = first; day <= s.Timeline.size(); ++day) {
      for (const TTimeBlock& block : s.Timeline[day - 1]) AppendRecord(bytes, block);
    }
    std::string failure;
    if (!ReplaceWholeFile(path, bytes, failure)) throw std::runtime_error(failure);
    s.SleepDataPath = path;
    s.TimelineModified = false;
  } catch (const std::exception& e) {
    ReportException("Cannot save timeline file\r\nFile: " + path, &e);
  } catch (...) {
    ReportException("Cannot save timeline file\r\nFile: " + path);
  }
}

void CloseTimeline(const std::string& path) {
  CommitActivityBlock();
  if (Timeline().TimelineModified) SaveTimeline(path);
}

}  // namespace qv
