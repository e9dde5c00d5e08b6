// The main window's stopwatch of repetition time: it runs while the element window shows
// a question and adds the time to today's repetition time ([Stats] "RepTime" of the
// collection's options), at most one minute per question. The time toolbar's button runs
// it by hand (to measure anything), without touching today's repetition time when it
// starts.
#pragma once

#include <string>

#include "foundation/stopwatch.h"

namespace qv {

class TRepetitionStopwatch {
 public:
  // Nothing when running. From the element window (`fromButton` false) the watch starts
  // at today's repetition time, so that it shows the day's total growing.
  void Start(bool fromButton);
  // Nothing when stopped. Adds the time since the start to today's repetition time, at
  // most one minute; the amount added is kept as LastAdded().
  void Stop();
  // The button: stops a running watch, else starts it.
  void Toggle();
  // Zero; a running watch goes on from zero.
  void Reset();
  bool Running() const { return running_; }
  // Days added by the last stop.
  double LastAdded() const { return lastAdded_; }
  // The display: one blank, then minutes, seconds and thousandths ("mm:ss.zzz").
  std::string DisplayText();

 private:
  TStopWatch watch_;
  bool running_ = false;
  double lastAdded_ = 0;
};

// Today's repetition time grows by this much at most per question: one minute, in days.
inline constexpr double kMostRepetitionTime = 1.0 / 1440;

}  // namespace qv
