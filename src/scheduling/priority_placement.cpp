#include "scheduling/priority_placement.h"

#include <algorithm>

#include "foundation/queue.h"
#include "foundation/strings.h"
#include "scheduling/priority_queue.h"

namespace qv {

int PlacePriorities(const std::vector<TPriorityPlacement>& placements) {
  TQueue* queue = CollectionPriorityQueue();
  if (!queue || placements.empty()) return 0;
  const int n = queue->Count();
  if (n < 2) return 0;
  struct TEntry {
    int from;        // position now
    double percent;  // where it goes
    bool keepPlace;
  };
  // The last entry of each element, with the position it stands at now.
  std::vector<TEntry> group;
  group.reserve(placements.size());
  std::vector<int> entryAt(static_cast<std::size_t>(n) + 1, -1);
  for (const TPriorityPlacement& p : placements) {
    const int from = p.element > 0 ? queue->GetPosition(p.element) : 0;
    if (from == 0) continue;
    const TEntry entry{from, !(p.percent >= 0) ? 0 : std::min(p.percent, 100.0), p.keepPlace};
    if (entryAt[from] >= 0) {
      group[static_cast<std::size_t>(entryAt[from])] = entry;
    } else {
      entryAt[from] = static_cast<int>(group.size());
      group.push_back(entry);
    }
  }
  if (group.empty()) return 0;
  std::stable_sort(group.begin(), group.end(), [](const TEntry& a, const TEntry& b) {
    return a.percent != b.percent ? a.percent < b.percent : a.from < b.from;
  });
  // Each takes the position of its percent, or the one after the previous of the group
  // when that is further down; then those pushed beyond the end are pulled back.
  std::vector<int> to(group.size());
  int previous = 0;
  for (std::size_t i = 0; i < group.size(); ++i) {
    const int wanted = group[i].keepPlace
                           ? group[i].from
                           : static_cast<int>(RoundHalfEven(group[i].percent / 100 * (n - 1))) + 1;
    to[i] = std::max(std::clamp(wanted, 1, n), previous + 1);
    previous = to[i];
  }
  int next = n + 1;
  for (std::size_t i = group.size(); i-- > 0;) {
    to[i] = std::min(to[i], next - 1);
    next = to[i];
  }
  std::vector<std::int32_t> order(static_cast<std::size_t>(n), 0);
  std::vector<bool> taken(static_cast<std::size_t>(n), false);   // by position afterwards
  std::vector<bool> placed(static_cast<std::size_t>(n) + 1, false);  // by position now
  int moved = 0;
  for (std::size_t i = 0; i < group.size(); ++i) {
    order[static_cast<std::size_t>(to[i] - 1)] = queue->GetElement(group[i].from);
    taken[static_cast<std::size_t>(to[i] - 1)] = true;
    placed[static_cast<std::size_t>(group[i].from)] = true;
    if (!group[i].keepPlace && to[i] != group[i].from) ++moved;
  }
  // The others fill the free positions in their order.
  std::size_t free = 0;
  for (int k = 1; k <= n; ++k) {
    if (placed[static_cast<std::size_t>(k)]) continue;
    while (taken[free]) ++free;
    order[free] = queue->GetElement(k);
    taken[free] = true;
  }
  const bool autoSave = queue->IsAutoSave();
  queue->SetAutoSave(false);
  queue->Clear(false);
  queue->AppendElements(order.data(), n);
  queue->SetAutoSave(autoSave);
  queue->AutoSave();
  return moved;
}

}  // namespace qv
