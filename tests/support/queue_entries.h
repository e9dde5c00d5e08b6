// The entries of a queue, first to last, as a list a test can compare with what it expects.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/queue.h"

namespace qv::test {

inline std::vector<std::int32_t> Entries(const TQueue& queue) {
  std::vector<std::int32_t> entries;
  for (int i = 1; i <= queue.Count(); ++i) entries.push_back(queue.GetElement(i));
  return entries;
}

// A missing queue has no entries.
inline std::vector<std::int32_t> Entries(const TQueue* queue) {
  return queue ? Entries(*queue) : std::vector<std::int32_t>{};
}

// Makes the queue hold the entries, first to last.
inline void Fill(TQueue& queue, const std::vector<std::int32_t>& entries) {
  queue.Clear(true);
  for (std::size_t i = 0; i < entries.size(); ++i) queue.SetElement(static_cast<int>(i) + 1, entries[i]);
}

}  // namespace qv::test
