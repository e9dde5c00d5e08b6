/*
 * Turns timeline blocks into minutes of use: GetUseTime sums one timeline day, and both today's
 * value and the rebuilt series go through it, so one rule serves both. Block times are in days,
 * hence the factor 24 * 60. TTimelineServices only forwards the collection's calls to the
 * functions of the namespace.
 */
#include "plan_sleep/use_time.h"

#include <exception>

#include "collection/database.h"
#include "collection/use_statistics.h"
#include "foundation/clock.h"
#include "foundation/queue.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "plan_sleep/activity_timeline.h"

namespace qv {

double GetUseTime(std::uint16_t day) {
  const TTimelineState& state = Timeline();
  if (day < 1 || day < state.FirstDay || state.Timeline.size() < day) return 0;
  double sum = 0;
  try {
    for (const TTimeBlock& block : state.Timeline[day - 1u]) {
      double minutes = (static_cast<double>(block.End) - static_cast<double>(block.Start)) * 24 * 60;
      // Blocks of 3, 5 and 30 minutes count 3, 2.5 and 27.5, together 33.
      if (minutes > 4) minutes -= 2.5;
      sum += minutes;
    }
  } catch (const std::exception& e) {
    ReportException("Cannot get use time for day #" + std::to_string(day), &e);
  }
  return sum;
}

double GetTodayUseTime() { return GetUseTime(TimelineDay(Now())); }

void RecreateUseTimeStatistics(TDatabase& db, const std::string& path) {
  try {
    // Auto-save: the file is written when the queue goes (never in read access), so a
    // failure half-way writes nothing.
    TQueue series(path, false);
    const std::int32_t today = db.Today();
    for (std::int32_t c = 1; c <= today; ++c) {
      const std::uint16_t day = TimelineDay(db.DayToDate(c));
      // Days the timeline does not cover get 0, while a collection day whose timeline day is 0 is
      // not set at all. Halves go to the even number: 2.5 is stored as 2.
      if (day >= 1) series.SetElement(c, static_cast<std::int32_t>(RoundHalfEven(GetUseTime(day))));
    }
    series.SetAutoSave(true);
  } catch (const std::exception& e) {
    ReportException("Error recreating past use time statistics", &e);
  }
}

void TTimelineServices::UpdateActivityBlock(TDateTime moment) { qv::UpdateActivityBlock(moment); }
void TTimelineServices::LoadTimeline(const std::string& path) { qv::LoadTimeline(path); }
void TTimelineServices::SaveTimeline(const std::string& path) { qv::CloseTimeline(path); }
void TTimelineServices::RecreateUseTimeStatistics(TDatabase& db) {
  qv::RecreateUseTimeStatistics(db, StatisticsSeriesPath(db, "time"));
}
double TTimelineServices::GetTodayUseTime(TDatabase&) { return qv::GetTodayUseTime(); }

}  // namespace qv
