/*
 * Turns the timeline's blocks into a smoothed daily rhythm, one record per day in a shared vector.
 * ComputeCircadianData makes two passes: the first takes each day's hours from FindMainSleep and
 * fills gaps from the day before, the second blends them with a forecast built from the previous
 * record. GetOptimumHours only reads the records, so it reflects the timeline as it was at the
 * last computation. Hours are compared through AlignHours, since 23 and 1 are two hours apart.
 */
#include "plan_sleep/circadian.h"

#include <algorithm>
#include <cmath>

#include "foundation/strings.h"
#include "foundation/message_boxes.h"
#include "foundation/reporting.h"
#include "plan_sleep/activity_timeline.h"

namespace qv {

namespace {

double HourOf(double t) { return (t - std::floor(t)) * 24; }
double LengthHours(const TTimeBlock& b) { return (static_cast<double>(b.End) - b.Start) * 24; }

// At least 1, because day d is stored at index d - 1.
int FirstComputedDay() { return std::max<std::int32_t>(1, Timeline().FirstDay); }

}  // namespace

std::vector<TCircadianDay>& CircadianData() {
  static std::vector<TCircadianDay> data;
  return data;
}

double NormalizeHours(double h) {
  // The negated range test also rejects NaN, and it limits the loops below to about 42 turns.
  if (!(h <= 1000 && h >= -1000)) {
    MessageBoxes().MsgDialogInformation("Wrong hour " + FormatFloat("0.##", h));
    return 0;
  }
  while (h < 0) h += 24;
  while (h > 24) h -= 24;
  return h;
}

// Changes its arguments in place: 23 and 1 become 23 and 25, so differences and averages work
// across midnight. Results may exceed 24 until NormalizeHours wraps them.
void AlignHours(double& a, double& b) {
  if (std::fabs(b - a) > 12) {
    if (a < b) a += 24;
    else b += 24;
  }
}

void FindMainSleep(std::uint16_t day, double x, double& retire, double& wake) {
  retire = -1;
  wake = -1;
  const TSleepData& timeline = Timeline().Timeline;
  const double d = day;
  if (day < 1 || day > timeline.size()) return;
  // Works on a copy, so that merging and dropping blocks leaves the timeline as it is.
  std::vector<TTimeBlock> list(timeline[day - 1u].begin(), timeline[day - 1u].end());
  // Neighbouring days contribute blocks within 0.15 day (3.6 hours) of this day. For day 10, a
  // block ending at 9.9 is taken and one ending at 9.8 is not.
  if (day >= 2)
    for (const TTimeBlock& b : timeline[day - 2u])
      if (b.End + 0.15 > d) list.push_back(b);
  if (day < timeline.size())
    for (const TTimeBlock& b : timeline[day])
      if (b.Start - 0.15 < d + 1) list.push_back(b);
  if (list.empty()) return;
  std::stable_sort(list.begin(), list.end(), [](const TTimeBlock& a, const TTimeBlock& b) { return a.Start < b.Start; });

  // Passes repeat until nothing merges, since a block that has grown may now outweigh a gap it
  // could not bridge before.
  for (bool merged = true; merged;) {
    merged = false;
    for (std::size_t i = list.size() - 1; i >= 1 && i < list.size(); --i) {
      TTimeBlock& a = list[i - 1];
      const TTimeBlock& b = list[i];
      const double gap = (static_cast<double>(b.Start) - a.End) * 24;
      // The gap must be at most 3 hours and shorter than one of its neighbours: 1 hour between
      // blocks of 6 and 0.5 hours is bridged, 2 hours between blocks of 1 and 1.5 is not.
      if (gap <= 3 && (gap < LengthHours(a) || gap < LengthHours(b))) {
        a.End = b.End;
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        merged = true;
      }
    }
  }

  // The drop takes effect only if a block longer than keepLonger hours survives it; otherwise the
  // list stays whole.
  auto dropWhere = [&list](auto drop, double keepLonger) {
    std::vector<TTimeBlock> kept;
    bool longRemains = false;
    for (const TTimeBlock& b : list) {
      if (drop(b)) continue;
      kept.push_back(b);
      if (LengthHours(b) > keepLonger) longRemains = true;
    }
    if (longRemains) list = std::move(kept);
  };
  dropWhere([d](const TTimeBlock& b) { return std::trunc(static_cast<double>(b.End)) < d; }, 4.5);
  dropWhere([d](const TTimeBlock& b) { return std::trunc(static_cast<double>(b.End)) > d; }, 4);

  const TTimeBlock* winner = nullptr;
  double best = 0;
  for (const TTimeBlock& b : list) {
    double bonus = 0;
    if (x > -1) {
      double h = HourOf(b.Start);
      AlignHours(h, x);
      // The bonus is 2 at the expected hour, 0 at 3 hours off and -2 from 6 hours off.
      bonus = std::max(-2.0, 2 - std::fabs(h - x) * 4 / 6);
    }
    // Length counts in days here, so closeness to the expected hour dominates: 6 hours on time
    // score 0.25 + 2, 8 hours that start 3 hours off score 0.33. An 8-hour block 3.5 hours off or
    // more is not above 0 and cannot win.
    const double score = (static_cast<double>(b.End) - b.Start) + bonus;
    if (score > 0 && (winner == nullptr || score > best)) {
      winner = &b;
      best = score;
    }
  }
  if (winner && LengthHours(*winner) > 3) {
    retire = HourOf(winner->Start);
    wake = HourOf(winner->End);
  }
}

void ComputeCircadianData() {
  TSleepData& timeline = Timeline().Timeline;
  std::vector<TCircadianDay>& data = CircadianData();
  // Resizing keeps the records of the previous computation, whose Shift the first pass still
  // reads; new records start with Shift 0.
  data.resize(timeline.size());
  const int first = FirstComputedDay();
  const int last = static_cast<int>(timeline.size());
  auto at = [&data](int day) -> TCircadianDay& { return data[static_cast<std::size_t>(day - 1)]; };

  for (int d = first; d <= last; ++d) {
    std::stable_sort(timeline[static_cast<std::size_t>(d - 1)].begin(), timeline[static_cast<std::size_t>(d - 1)].end(),
                     [](const TTimeBlock& a, const TTimeBlock& b) { return a.Start < b.Start; });
    TCircadianDay& today = at(d);
    today.Count = d == first ? 0 : static_cast<std::uint16_t>(at(d - 1).Count + 1);
    double x = -1;
    // Expects retirement half an hour later than the day before: 23.8 gives 24.3, wrapped to 0.3.
    if (d > first + 1 && at(d - 1).Retire != -1) x = NormalizeHours(at(d - 1).Retire + 0.5);
    today.Retire = -1;
    today.Wake = -1;
    double r = -1;
    double w = -1;
    FindMainSleep(static_cast<std::uint16_t>(d), x, r, w);
    today.Wake = w;
    // A sleep from 1 to 8 retires on this day. One from 23 to 7 began the evening before, so
    // Retire stays -1 and r goes to the previous record below, if that has none.
    if (r < w) today.Retire = r;
    if (d > 1) {
      TCircadianDay& before = at(d - 1);
      if (d == first) {
        before.Retire = -1;
        before.Wake = -1;
      }
      if (today.Wake == -1) today.Wake = before.Wake + before.Shift;
      if (r == -1) r = before.Retire + before.Shift;
      if (before.Retire == -1) before.Retire = r;
    }
    // The last day has no following day to supply its evening retirement, so it takes r itself.
    if (today.Retire == -1 && d == last) today.Retire = r;
  }

  // A separate pass, because a day's Retire may be filled in only when the next day is handled.
  for (int d = first; d <= last; ++d) {
    TCircadianDay& today = at(d);
    const TCircadianDay* before = d > 1 ? &at(d - 1) : nullptr;
    // Optimum hours.
    double p = today.Retire;
    double q = today.Wake;
    if (d <= first || !before || before->OptRetire < 0 || before->OptWake < 0) {
      today.OptRetire = p;
      today.OptWake = q;
    } else {
      // The forecast: yesterday's optimum hours moved on by yesterday's shift. It also replaces
      // hours that are missing.
      double c = NormalizeHours(before->OptRetire + before->Shift);
      double h = NormalizeHours(before->OptWake + before->Shift);
      if (p < 0) p = c;
      if (q < 0) q = h;
      AlignHours(p, q);
      AlignHours(c, h);
      AlignHours(c, p);
      AlignHours(h, q);
      // The observed hour keeps a weight of at least 0.9, more only when it lies within about 0.11
      // hours of the forecast.
      const double a1 = std::max(0.9, 1 / (std::fabs(p - c) + 1));
      const double a2 = std::max(0.9, 1 / (std::fabs(q - h) + 1));
      p = a1 * p + (1 - a1) * c;
      q = a2 * q + (1 - a2) * h;
      AlignHours(p, q);
      const double length = NormalizeHours(q - p);
      const double a3 = std::max(0.6, 1 / (std::fabs(length - before->SmoothedLength) + 1));
      p = a3 * p + (1 - a3) * c;
      q = a3 * q + (1 - a3) * h;
      // The forecast gains weight as days accumulate: 0.5 at Count 1, 0.8 from Count 4 on.
      const double a4 = std::min(0.8, 1 - 1.0 / (today.Count + 1));
      p = a4 * c + (1 - a4) * p;
      q = a4 * h + (1 - a4) * q;
      today.OptRetire = NormalizeHours(p);
      today.OptWake = NormalizeHours(q);
    }
    // Shift.
    if (d == first || !before) {
      today.Shift = 0;
    } else {
      const double o = before->Shift;
      if (!(before->Wake > 0) || !(before->OptWake > 0)) {
        today.Shift = o;
      } else {
        double w1 = today.Wake;
        double w0 = before->Wake;
        AlignHours(w1, w0);
        const double e = w1 - w0;
        double w2 = today.Wake;
        double ow = before->OptWake;
        AlignHours(w2, ow);
        const double l = w2 - ow;
        // The old shift weighs more as the deviation l outgrows it, up to 0.7; the tiny term
        // prevents 0 / 0.
        const double t = std::min(0.7, std::fabs(l) / (std::fabs(l) + std::fabs(o) + 1e-9));
        const double e2 = t * o + (1 - t) * (0.5 * e + 0.5 * l);
        const double v = today.Count > 0 ? std::min(0.95, 1 - 1.0 / today.Count) : 0;
        // With Count 1, old shift 0, and waking at 8 after 7 and an optimum of 7, e and l are 1, t
        // is 0.7, e2 is 0.3 and v is 0, so the shift becomes 0.65.
        today.Shift = v * o + (1 - v) * (0.5 * l + 0.5 * e2);
      }
    }
    // Smoothed length.
    double length = 7;
    if (today.Retire >= 0 && today.Wake >= 0) {
      length = today.Wake - today.Retire;
      if (length < 0) length += 24;
    }
    if (d <= first || !before) {
      today.SmoothedLength = length;
    } else {
      const double previous = before->SmoothedLength;
      double o = previous;
      if (today.OptWake >= 0 && today.OptRetire >= 0) {
        o = today.OptWake - today.OptRetire;
        if (o < 0) o += 24;
      }
      double k = std::min(0.99, 1 - 1.0 / (today.Count + 1));
      // Lengths outside 3 to 12 hours are treated as outliers and hardly move the average.
      if (length < 3 || length > 12) k = 0.999;
      today.SmoothedLength = k * previous + (1 - k) * (0.4 * o + 0.6 * length);
    }
  }
}

void GetOptimumHours(std::uint16_t day, double& optRetire, double& optWake) {
  const std::vector<TCircadianDay>& data = CircadianData();
  optRetire = optWake = -1;
  if (data.empty()) return;
  // Capped at the record count, so the index stays valid when FirstDay lies beyond the data.
  const int first = std::min<int>(FirstComputedDay(), static_cast<int>(data.size()));
  const int last = static_cast<int>(data.size());
  const TCircadianDay* record;
  double shiftDays = 0;
  if (day < first) {
    record = &data[static_cast<std::size_t>(first - 1)];
    shiftDays = -(first - day);
  } else if (day > last) {
    record = &data.back();
    shiftDays = day - last;
  } else {
    record = &data[day - 1u];
  }
  // Inside the records shiftDays is 0. Four days after the last one, an optimum waking hour of 7
  // with a shift of 0.5 gives 9.
  optRetire = record->OptRetire + shiftDays * record->Shift;
  optWake = record->OptWake + shiftDays * record->Shift;
}

}  // namespace qv
