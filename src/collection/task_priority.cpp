/*
 * Rates a task by value per unit of time, bent by a function of the clock and its deadline, and
 * stores that rating as the ordinal of the task's element. TaskPriority corrects its inputs,
 * passes the ratio through DeadlinePriority for types 1 to 4, then caps it. AdjustDeadline and
 * DefaultHalfTime work on the half-time, which the formulas need on the right side of the
 * deadline. Because the formulas read Now(), the same record can rate differently later.
 */
#include "collection/task_priority.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "collection/database.h"
#include "collection/tasklist.h"
#include "foundation/clock.h"
#include "foundation/queue.h"
#include "foundation/reporting.h"

namespace qv {

namespace {

// Before the deadline the priority rises towards full, reaching half at the half-time.
double StandardPriority(double priority, TDateTime deadline, TDateTime halfTime) {
  const TDateTime now = Now();
  if (deadline == 0 || now >= deadline) return priority;
  if (halfTime >= deadline) {
    ReportError("Halftime exceeds the deadline");
    return priority;
  }
  // With f the time left and h the span from half-time to deadline, the factor is h / (f + h).
  // Priority 100, h = 5 days and 10 days left give 100 * (1 - 10/15) = 33.3; at 5 days left it is
  // 50.
  const double f = deadline - now;
  return priority * (1 - f / (f + (deadline - halfTime)));
}

// From the deadline on the priority falls, reaching half at the half-time.
double DeclinePriority(double priority, TDateTime deadline, TDateTime halfTime) {
  if (deadline == 0) return priority;
  if (halfTime <= deadline) {
    ReportError("Halftime preceeds the deadline");
    return priority;
  }
  // The mirror image after the deadline: with a half-time 5 days past it, priority 100 is 50 after
  // 5 days and 100 * (1 - 15/20) = 25 after 15.
  const double e = Now() - deadline;
  if (e < 0) return priority;
  return priority * (1 - e / (e + (halfTime - deadline)));
}

}  // namespace

double DeadlinePriority(std::uint8_t type, double priority, TDateTime deadline, TDateTime halfTime) {
  try {
    double result = priority;
    switch (type) {
      case kDeadlineStandard: result = StandardPriority(priority, deadline, halfTime); break;
      // Zero until the deadline, full from then on; a deadline of 0 counts as already reached.
      case kDeadlinePostDate: result = Now() >= deadline ? priority : 0; break;
      case kDeadlineDecline:
      case kDeadlinePostDecline: result = DeclinePriority(priority, deadline, halfTime); break;
      default: return priority;
    }
    return std::min(result, priority);
  } catch (const std::exception& e) {
    ReportException("Error computing deadline priority", &e);
  }
  return priority;
}

double TaskPriority(double& value, double& time, std::uint8_t type, TDateTime deadline, TDateTime halfTime) {
  if (time < 1.0 / 60) time = 1.0 / 60;
  if (value > 10000) value = 10000;
  double priority = value / time;
  // kDeadlineNone and kDeadlineKeep fall outside this range and leave the plain ratio.
  if (type >= kDeadlineStandard && type <= kDeadlinePostDecline) priority = DeadlinePriority(type, priority, deadline, halfTime);
  priority = std::min(priority, kMaxTaskPriority);
  // Comes last so that value 0 outranks whatever the deadline function gave.
  if (value == 0) priority = kMaxTaskPriority;
  return priority;
}

bool AdjustDeadline(TDateTime& deadline, TDateTime& halfTime, std::uint8_t type) {
  const TDateTime before[2] = {deadline, halfTime};
  switch (type) {
    case kDeadlineNone: deadline = halfTime = 0; break;
    case kDeadlineStandard:
      // Keeps at least one day between the two, so the span StandardPriority divides by stays
      // positive.
      if (deadline != 0 && halfTime > deadline - 1) halfTime = deadline - 1;
      break;
    case kDeadlinePostDate: halfTime = 0; break;
    case kDeadlineDecline: {
      deadline = 0;
      const TDateTime tomorrow = std::floor(Now()) + 1;
      if (tomorrow > halfTime) halfTime = tomorrow;
      break;
    }
    case kDeadlinePostDecline:
      if (deadline != 0 && halfTime < deadline + 1) halfTime = deadline + 1;
      break;
    default: break;
  }
  return deadline != before[0] || halfTime != before[1];
}

void DefaultHalfTime(TDateTime& halfTime, std::uint8_t type, TDateTime deadline) {
  const TDateTime today = std::floor(Now());
  switch (type) {
    // Halfway to the deadline in whole days: today 100 and deadline 110 give 105. For deadline 101
    // the rounding gives 101, so the limit pulls it back to 100.
    case kDeadlineStandard: halfTime = std::min(today + std::round((deadline - today) / 2), deadline - 1); break;
    case kDeadlinePostDate: halfTime = 0; break;
    // As far beyond the deadline as today is before it: today 100 and deadline 110 give 120. For a
    // past deadline of 95 the sum is 90, so the limit makes it 96.
    case kDeadlinePostDecline: halfTime = std::max(today + 2 * (deadline - today), deadline + 1); break;
    default: break;
  }
}

void WriteTaskFields(TTasklist& list, std::int32_t task, std::uint8_t type, double value, double time,
                     TDateTime deadline, TDateTime halfTime) {
  try {
    TTaskRecord record{};
    if (!list.ReadTask(task, record)) return;
    record.Value = value;
    record.Time = time;
    if (deadline != -1) record.Deadline = deadline;
    if (halfTime != -1) record.HalfTime = halfTime;
    if (type != kDeadlineKeep) record.DeadlineType = type;
    if (!list.WriteTask(task, record)) return;
    const double priority = TaskPriority(value, time, type, deadline == -1 ? 0 : deadline, halfTime == -1 ? 0 : halfTime);
    // A deleted task has element 0, so there is nothing to give the ordinal to.
    if (record.Element != 0) list.Collection().SetOrdinal(record.Element, priority);
  } catch (const std::exception& e) {
    ReportException("Cannot write task description", &e);
  }
}

std::int32_t PriorityPosition(TTasklist& list, double priority) {
  try {
    const std::int32_t count = list.Order().Count();
    if (count == 0) return 1;
    std::int32_t low = 1, high = count, middle = 1;
    // Halving works only while the order list runs from highest to lowest priority.
    while (low + 1 < high) {
      middle = low + (high - low) / 2;
      TTaskRecord record{};
      list.ReadTask(list.Order().GetElement(middle), record);
      // Rated afresh from the record, as time may have moved it; corrections by TaskPriority touch
      // only this local copy.
      if (TaskPriority(record.Value, record.Time, record.DeadlineType, record.Deadline, record.HalfTime) > priority) low = middle;
      else high = middle;
    }
    return middle;
  } catch (const std::exception& e) {
    ReportException("Error locating priority position", &e);
  }
  return 1;
}

}  // namespace qv
