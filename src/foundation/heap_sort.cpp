#include "foundation/heap_sort.h"

#include <cstdint>
#include <utility>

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

// Positions of two arrays in memory.
struct TArrayItems {
  std::int32_t* values;
  std::int32_t* keys;
  std::int32_t Key(int i) const { return keys[i - 1]; }
  void Swap(int i, int j) const {
    std::swap(values[i - 1], values[j - 1]);
    std::swap(keys[i - 1], keys[j - 1]);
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

void HeapSortArrays(std::int32_t* values, std::int32_t* keys, int n) { HeapSort(TArrayItems{values, keys}, n); }

}  // namespace qv
