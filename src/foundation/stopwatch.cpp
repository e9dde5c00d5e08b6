#include "foundation/stopwatch.h"

#include <cmath>
#include <cstdio>
#include <exception>

#include "foundation/clock.h"
#include "foundation/reporting.h"

namespace qv {

namespace {

constexpr double kMsPerDay = 86400000.0;

// The current run in days. The tick is monotonic, so a run that goes past midnight or
// lasts longer than a day is measured in full.
double CurrentRun(std::int64_t startMs) {
  const std::int64_t now = Clock().TickMs();
  return now > startMs ? static_cast<double>(now - startMs) / kMsPerDay : 0.0;
}

}  // namespace

void TStopWatch::Reset() {
  elapsed_ = 0;
  running_ = false;
}

void TStopWatch::Restart() {
  elapsed_ = 0;
  Start();
}

void TStopWatch::Start() {
  startMs_ = Clock().TickMs();
  running_ = true;
}

void TStopWatch::Stop() {
  // Stopping a stopped watch would count the last run a second time.
  if (!running_) return;
  try {
    elapsed_ += CurrentRun(startMs_);
  } catch (const std::exception&) {
    ReportError("Error getting time");
  }
  running_ = false;
}

void TStopWatch::SetElapsed(double days) { elapsed_ = days; }

double TStopWatch::Elapsed() {
  if (!running_) return elapsed_;
  try {
    return elapsed_ + CurrentRun(startMs_);
  } catch (const std::exception&) {
    ReportError("Error getting time");
    return elapsed_;
  }
}

std::string TStopWatch::TimeString() {
  const double days = Elapsed();
  try {
    // The time-of-day part, rounded to the millisecond as date-time values are decoded.
    double dayPart = std::fabs(days);
    dayPart -= std::floor(dayPart);
    long long ms = std::llround(dayPart * kMsPerDay);
    if (ms >= static_cast<long long>(kMsPerDay)) ms = 0;
    const long long secs = ms / 1000;
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", secs / 3600, secs / 60 % 60, secs % 60);
    return text;
  } catch (const std::exception&) {
    ReportError("Error creating time string");
    return "";
  }
}

std::string TStopWatch::ElapsedString() { return DaysToTimeString(Elapsed()); }

std::string DaysToTimeString(double days) {
  if (!(days > 0)) days = 0;  // negative or not a number: nothing elapsed
  if (days > 1e9) days = 1e9;  // keeps the millisecond count within 64 bits
  // Whole thousandths are cut; the tiny allowance keeps a value meant as exactly 90 s
  // from showing as 00:01:29.999 because of binary rounding.
  const double totalMs = std::floor(days * kMsPerDay + 0.0005);
  const long long ms = static_cast<long long>(std::fmod(totalMs, 1000.0));
  const long long secs = static_cast<long long>(std::floor(totalMs / 1000.0));
  char text[40];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%03lld", secs / 3600, secs / 60 % 60, secs % 60, ms);
  return text;
}

}  // namespace qv
