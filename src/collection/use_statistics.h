// The use statistics of a collection: a day-by-day record of how it is used and how it
// grows, one file per measure in its `stats` folder, `stats/<name>.dat`, in the layout of
// a subset file: raw little-endian 32-bit values without a header, position d holding the
// value of collection day d (days never written hold 0).
//
// The series are written when the collection is opened, when it is closed and when the
// collection day is restarted (TDatabase::UpdateUseStatistics, database.h). A day's value
// is only ever raised within the day ("maximum" series), or set once ("fi", the first
// value of the day); the series of states (totals, burdens, retention, ...) carry their
// last value over the days on which the collection was not opened.
#pragma once

#include <string>

namespace qv {

class TDatabase;

// The path of the series file of the name: the collection folder + "/stats/" + name + ".dat".
std::string StatisticsSeriesPath(const TDatabase& db, const std::string& name);

}  // namespace qv
