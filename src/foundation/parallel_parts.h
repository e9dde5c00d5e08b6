// Work cut into parts that run side by side: a pass over millions of records, or over a
// file of hundreds of megabytes, done on several threads at once.
#pragma once

#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

namespace qv {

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
