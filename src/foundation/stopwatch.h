// The stopwatch: time measured across runs started and stopped by the user (the main
// window's stopwatch) or by a long operation (the time passed in the progress box).
// Elapsed times are in days, like date-time values.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

class TStopWatch {
 public:
  // A new watch is stopped with nothing elapsed.
  TStopWatch() = default;

  // Nothing elapsed; stopped.
  void Reset();
  // Nothing elapsed; a new run starts now.
  void Restart();
  // A run starts now; the time of the earlier runs is kept, so the total resumes.
  void Start();
  // The current run is added to the elapsed time; stopped. A stopped watch stays as it is.
  void Stop();
  // Sets the time of the earlier runs; a run in progress goes on.
  void SetElapsed(double days);

  // The earlier runs plus the current one while running, in days.
  double Elapsed();
  // Elapsed() as "hh:nn:ss" (the hours of the day part: a whole day wraps to 00).
  std::string TimeString();
  // DaysToTimeString of Elapsed().
  std::string ElapsedString();

  bool Running() const { return running_; }

 private:
  double elapsed_ = 0;       // days accumulated by the earlier runs
  std::int64_t startMs_ = 0;  // clock tick when the current run started
  bool running_ = false;
};

// Days as hours, minutes, seconds and thousandths, as in "01:30:05.250"; the hours take
// two digits or more ("120:00:00.000" for five days).
std::string DaysToTimeString(double days);

}  // namespace qv
