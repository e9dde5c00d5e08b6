// The stopwatch of repetition time.
#include "shell/repetition_stopwatch.h"

#include <algorithm>
#include <exception>

#include "collection/collection_options.h"
#include "foundation/reporting.h"

namespace qv {

void TRepetitionStopwatch::Start(bool fromButton) {
  if (running_) return;
  try {
    // Stop takes today's total off the reading, so the watch must begin at that total: from 10:00,
    // 30 seconds read 10:30 and add 30.
    if (!fromButton) watch_.SetElapsed(CollectionOptions().repTime);
    watch_.Start();
    running_ = true;
  } catch (const std::exception& e) {
    ReportException("Timer error", &e);
  }
}

void TRepetitionStopwatch::Stop() {
  if (!running_) return;
  try {
    watch_.Stop();
    double& today = CollectionOptions().repTime;
    // 90 seconds add only 60; a reading below today's total, possible after Reset, adds 0 rather
    // than shrinking it.
    const double added = std::clamp(watch_.Elapsed() - today, 0.0, kMostRepetitionTime);
    lastAdded_ = added;
    today += added;
    running_ = false;
  } catch (const std::exception& e) {
    // Cleared here too, else the next Start would return at once.
    running_ = false;
    ReportException("Timer error", &e);
  }
}

void TRepetitionStopwatch::Toggle() {
  if (running_)
    Stop();
  else
    Start(true);
}

void TRepetitionStopwatch::Reset() {
  watch_.Reset();
  if (running_) watch_.Start();
}

std::string TRepetitionStopwatch::DisplayText() {
  const std::string text = DaysToTimeString(watch_.Elapsed());
  // Nine characters are "mm:ss.zzz"; a longer text loses its front.
  return " " + (text.size() > 9 ? text.substr(text.size() - 9) : text);
}

}  // namespace qv
