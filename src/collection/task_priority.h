// The priority of a task from its value, the time it takes and its deadline function,
// and the rules that keep a task's deadline and half-time consistent with that function.
#pragma once

#include <cstdint>

#include "foundation/dates.h"

namespace qv {

class TTasklist;

// Deadline functions of a task; kDeadlineKeep only as an argument that leaves the stored one.
enum TDeadlineType : std::uint8_t {
  kDeadlineNone = 0,
  kDeadlineStandard = 1,
  kDeadlinePostDate = 2,
  kDeadlineDecline = 3,
  kDeadlinePostDecline = 4,
  kDeadlineKeep = 5,
};

// The highest task priority (and that of a task of value 0).
constexpr double kMaxTaskPriority = 600000.0;

// Value / time under the deadline function; a time below 1/60 and a value above 10000 are
// corrected in the caller's variables first.
double TaskPriority(double& value, double& time, std::uint8_t type, TDateTime deadline, TDateTime halfTime);
// The priority under the deadline function; never above `priority`.
double DeadlinePriority(std::uint8_t type, double priority, TDateTime deadline, TDateTime halfTime);
// Makes deadline and half-time fit the function; true when either changed.
bool AdjustDeadline(TDateTime& deadline, TDateTime& halfTime, std::uint8_t type);
// Proposes the half-time for a deadline under the function.
void DefaultHalfTime(TDateTime& halfTime, std::uint8_t type, TDateTime deadline);

// Replaces the task's value and time, its deadline and half-time unless -1 and its
// function unless kDeadlineKeep; the task's element takes the priority as its ordinal.
void WriteTaskFields(TTasklist& list, std::int32_t task, std::uint8_t type, double value, double time,
                     TDateTime deadline, TDateTime halfTime);
// The position in the tasklist's order at which a task of the priority would stand (1 for
// an empty list).
std::int32_t PriorityPosition(TTasklist& list, double priority);

}  // namespace qv
