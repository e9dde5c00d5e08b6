// The circadian approximation: day by day, the main block of the timeline (the main
// sleep in a sleep file, the main period of use in a collection's timeline) gives the
// day's retirement and waking hour, which are smoothed into optimum hours, a smoothed
// block length and the daily shift of the rhythm. The timeline window draws the optimum
// hours as curves and lists them with the shift. The data live in memory only.
#pragma once

#include <cstdint>
#include <vector>

namespace qv {

// Hours are 0..24; -1 means missing.
struct TCircadianDay {
  double Retire = 0;
  double Wake = 0;
  double OptRetire = 0;
  double OptWake = 0;
  std::uint16_t Count = 0;  // days since FirstDay
  double SmoothedLength = 0;
  double Shift = 0;  // hours per day
};

// One record per timeline day (element d - 1 for day d); kept between computations.
std::vector<TCircadianDay>& CircadianData();

// Recomputes the records of days FirstDay to the last day of the timeline; the blocks of
// those days are sorted by Start in the timeline itself.
void ComputeCircadianData();
// The optimum hours of a day, extrapolated by the shift before the first and after the
// last record; both -1 without data. Not wrapped into 0..24.
void GetOptimumHours(std::uint16_t day, double& optRetire, double& optWake);

// The main block of a day, given the expected retirement hour (or -1): its start and end
// hours, -1 each when the day has none.
void FindMainSleep(std::uint16_t day, double expected, double& retire, double& wake);

// h into 0..24 (24 stays 24); beyond +-1000 reported as "Wrong hour " and taken as 0.
double NormalizeHours(double h);
// Adds 24 to the smaller of the two when they lie more than 12 hours apart.
void AlignHours(double& a, double& b);

}  // namespace qv
