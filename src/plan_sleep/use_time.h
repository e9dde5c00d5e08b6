// Use time: how many minutes a day the program was used, computed from the blocks of the
// activity timeline. The collection's use statistics take today's value for the series
// "time" and rebuild the whole series once, when its file is missing.
#pragma once

#include <cstdint>
#include <string>

#include "collection/database.h"

namespace qv {

// The minutes of the blocks filed under the timeline day: each block longer than 4
// minutes counts 2.5 minutes less (a block started by one moment is 5 minutes long).
// 0 for days before FirstDay or beyond the timeline.
double GetUseTime(std::uint16_t day);
// The use time of today's timeline day.
double GetTodayUseTime();
// Writes the series file at `path`: one value per collection day from 1 to today, the use
// time of that day's date in whole minutes. A failure is reported and writes nothing.
void RecreateUseTimeStatistics(TDatabase& db, const std::string& path);

// The collection's timeline and use-time hooks served by the program's one activity
// timeline: blocks filed, the timeline loaded and saved with the collection, and the
// "time" series taken from it.
class TTimelineServices : public TDatabaseServices {
 public:
  void UpdateActivityBlock(TDateTime moment) override;
  void LoadTimeline(const std::string& path) override;
  // The current block is filed first; the file is written only when the timeline changed.
  void SaveTimeline(const std::string& path) override;
  void RecreateUseTimeStatistics(TDatabase& db) override;
  double GetTodayUseTime(TDatabase&) override;
};

}  // namespace qv
