#include "foundation/heap_sort.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "foundation/reporting.h"
#include "foundation/system_info.h"

namespace qv {

std::function<void(std::int32_t value, std::int32_t key, int position)> HeapSortPut;
std::function<std::int32_t(int position)> HeapSortValue;
std::function<std::int32_t(int position)> HeapSortKey;

namespace {

// The key that stands for a child position beyond the heap.
constexpr std::int32_t kBeyondHeap = 2147483647;

// Positions reached through the installed callbacks.
struct TCallbackItems {
  std::int32_t Key(int i) const { return HeapSortKey(i); }
  void Swap(int i, int j) const {
    const std::int32_t valueI = HeapSortValue(i);
    const std::int32_t keyI = HeapSortKey(i);
    const std::int32_t valueJ = HeapSortValue(j);
    const std::int32_t keyJ = HeapSortKey(j);
    HeapSortPut(valueJ, keyJ, i);
    HeapSortPut(valueI, keyI, j);
  }
};

// A min-heap step: the smaller child rises while it is below the parent; ties between
// the children go to the left one.
template <typename Items>
void SiftDown(const Items& items, int i, int size) {
  for (;;) {
    const std::int32_t c = items.Key(i);
    const std::int64_t left = 2 * std::int64_t{i};
    const std::int64_t right = left + 1;
    const std::int32_t rightKey = right <= size ? items.Key(static_cast<int>(right)) : kBeyondHeap;
    const std::int32_t leftKey = left <= size ? items.Key(static_cast<int>(left)) : kBeyondHeap;
    int child;
    if (rightKey < c && rightKey < leftKey) {
      child = static_cast<int>(right);
    } else if (leftKey < c) {
      child = static_cast<int>(left);
    } else {
      return;
    }
    items.Swap(i, child);
    i = child;
  }
}

template <typename Items>
void HeapSort(const Items& items, int n) {
  // The hourglass stays until the program next waits for the user.
  SetHourglassCursor();
  ShowPleaseWait("Sorting");
  if (n <= 0) {
    ReportWarning("Nothing to sort");
    return;
  }
  // The largest power of two not above n: every position with children lies below it.
  int m = 1;
  while (m <= n / 2) m *= 2;
  for (int i = m; i >= 1; --i) SiftDown(items, i, n);
  // The smallest key is at the root; moving it to the end leaves the largest key first.
  for (int size = n; size >= 2; --size) {
    items.Swap(1, size);
    SiftDown(items, 1, size - 1);
  }
  ShowPleaseWait("");
}

}  // namespace

void HeapSortItems(int n) { HeapSort(TCallbackItems{}, n); }

namespace {

// A position of two arrays held together while they are sorted: the key and its value in
// one place, read with one access to memory.
struct TKeyedValue {
  std::int32_t key;
  std::int32_t value;
};

// SiftDown on keyed values (1-based, `items[0]` unused), ending with the same order. The
// swaps move the sifted pair down the path of smaller children (a tie to the left one)
// while the child's key is below its own, and the keys along that path only grow: the
// path is followed to its end without comparing with the sifted key (which a processor
// cannot foresee), then climbed back to the last pair below the sifted key; the pairs on
// the way rise a level and the sifted pair takes the place the swaps would have left it in.
void SiftDownKeyed(TKeyedValue* items, int i, int size) {
  const TKeyedValue sifted = items[i];
  std::int64_t j = i;
  for (std::int64_t left = 2 * j; left <= size; left = 2 * j) {
    // The pairs three levels down are fetched while this level is read.
    if (8 * left <= size) __builtin_prefetch(items + 8 * left);
    j = left;
    if (left < size) j += items[left + 1].key < items[left].key ? 1 : 0;
  }
  while (j > i && items[j].key >= sifted.key) j /= 2;
  TKeyedValue carried = sifted;
  for (; j > i; j /= 2) std::swap(carried, items[j]);
  items[i] = carried;
}

}  // namespace

void HeapSortArrays(std::int32_t* values, std::int32_t* keys, int n) {
  SetHourglassCursor();
  ShowPleaseWait("Sorting");
  if (n <= 0) {
    ReportWarning("Nothing to sort");
    return;
  }
  // Keys that already fall from one to the next are in the only order any sort gives
  // them (a list kept in its sequence is handed over so).
  if (std::adjacent_find(keys, keys + n, [](std::int32_t a, std::int32_t b) { return a <= b; }) == keys + n) {
    ShowPleaseWait("");
    return;
  }
  // The lists of a run over millions of elements do not fit the processor's cache: the
  // sort reads each key with its value, and moves each pair once per step down.
  std::vector<TKeyedValue> items(static_cast<std::size_t>(n) + 1);
  for (int i = 0; i < n; ++i) items[static_cast<std::size_t>(i) + 1] = {keys[i], values[i]};
  int m = 1;
  while (m <= n / 2) m *= 2;
  for (int i = m; i >= 1; --i) SiftDownKeyed(items.data(), i, n);
  for (int size = n; size >= 2; --size) {
    std::swap(items[1], items[static_cast<std::size_t>(size)]);
    SiftDownKeyed(items.data(), 1, size - 1);
  }
  for (int i = 0; i < n; ++i) {
    keys[i] = items[static_cast<std::size_t>(i) + 1].key;
    values[i] = items[static_cast<std::size_t>(i) + 1].value;
  }
  ShowPleaseWait("");
}

}  // namespace qv
