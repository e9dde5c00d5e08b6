// The one heap sort of element lists by a numeric key. It never touches the data itself:
// the caller installs the three program-wide callbacks below (read a position's value,
// read its key, store a value-key pair at a position), so the same sort serves two
// parallel queues, two subset files or any arrays. Sorts must not nest.
#pragma once

#include <cstdint>
#include <functional>

namespace qv {

// Stores the pair at the position (1-based).
extern std::function<void(std::int32_t value, std::int32_t key, int position)> HeapSortPut;
// The value (element number) at the position.
extern std::function<std::int32_t(int position)> HeapSortValue;
// The key at the position; keys compare as signed 32-bit numbers.
extern std::function<std::int32_t(int position)> HeapSortKey;

// Sorts positions 1..n through the callbacks so that the keys end in descending order
// (largest key first; not stable). For n = 0 it warns "Nothing to sort".
void HeapSortItems(int n);

// The same sort, step for step (so equal keys end in the same order), of two arrays held
// in memory: values[i] goes with keys[i], position 1 at index 0. No callbacks are used.
void HeapSortArrays(std::int32_t* values, std::int32_t* keys, int n);

}  // namespace qv
