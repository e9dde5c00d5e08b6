// Work cut into parts that run side by side: a pass over millions of records, or over a
// file of hundreds of megabytes, done on several threads at once.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <system_error>
#include <thread>
#include <vector>

namespace qv {

// How many parts a pass over `count` items is cut into when each part should take at least
// `perPart` of them: one or more, and no more than eight or the processor's cores.
inline int PartsFor(std::int64_t count, std::int64_t perPart) {
  const std::int64_t cores = std::max(1u, std::thread::hardware_concurrency());
  return static_cast<int>(std::clamp<std::int64_t>(count / std::max<std::int64_t>(perPart, 1), 1,
                                                   std::min<std::int64_t>(8, cores)));
}

// Runs part(k) for every k in 0..parts-1: part 0 on the calling thread (which may show
// progress and poll a box), the others each on a thread of its own; a part whose thread
// cannot be had runs on the calling thread. Returns once every part has ended.
template <typename TPart>
void RunParts(int parts, const TPart& part) {
  std::vector<std::thread> threads;
  for (int k = 1; k < parts; ++k) {
    try {
      threads.emplace_back(part, k);
    } catch (const std::system_error&) {
      part(k);
    }
  }
  if (parts > 0) part(0);
  for (std::thread& thread : threads) thread.join();
}

// Cuts [0, count) into `parts` runs of about equal length and runs range(from, to) for
// each as RunParts runs its parts.
template <typename TRange>
void RunRangeParts(std::size_t count, int parts, const TRange& range) {
  RunParts(parts, [&](int part) {
    const auto at = [&](int k) { return count * static_cast<std::size_t>(k) / static_cast<std::size_t>(parts); };
    range(at(part), at(part + 1));
  });
}

}  // namespace qv
