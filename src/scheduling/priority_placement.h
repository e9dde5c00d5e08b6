// Moving a group of elements of the priority queue at once, each to a place of its own
// (the priority changes of a subset).
#pragma once

#include <cstdint>
#include <vector>

namespace qv {

// One element of a group placed at once by PlacePriorities.
struct TPriorityPlacement {
  std::int32_t element = 0;
  // Where the element goes, in percent of the queue (clamped to 0..100).
  double percent = 0;
  // The element stays where it stands; its percent only orders it among the group.
  bool keepPlace = false;
};
// Moves a group of elements in one rewrite of the queue, each to the place of its own
// percent in the queue as it stands afterwards: position (percent / 100) x (length - 1) + 1,
// rounded, so that GetPriority then reads the percent (within half a position). The group
// keeps the order of its percents (equal percents in the order the elements stood); where
// several percents fall on one position, they take the next positions in that order, held
// within the queue. Every other element keeps its order in the positions left over. So,
// when the percents keep the order the elements stand in (as one factor applied to every
// priority does), an element whose percent is not above its priority is never moved down
// by the others of the group, nor one whose percent is not below it moved up. An element
// listed twice goes
// where its last entry says; elements not in the queue are passed over. Returns the number
// of elements of the group, those keeping their place aside, whose position changed; it
// raises no counter.
int PlacePriorities(const std::vector<TPriorityPlacement>& placements);

}  // namespace qv
