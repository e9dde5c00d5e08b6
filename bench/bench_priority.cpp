// Priorities in a collection of a million elements: reading every element's priority one
// by one, and sorting a list of a million elements by priority.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "foundation/queue.h"
#include "scheduling/priority_queue.h"

namespace {

constexpr int kElements = 1000000;

// Element i's place in the priority queue: a scattered order of 1..kElements.
std::int32_t ElementAt(int position) {
  // 1000003 is prime, so multiplying by a unit modulo it permutes 1..1000002; the few
  // values above kElements are skipped by the caller.
  return static_cast<std::int32_t>((std::int64_t{position} * 7919) % 1000003);
}

// The priority queue of elements 1..kElements in a scattered order.
void FillPriorityQueue(qv::TQueue& queue) {
  int position = 0;
  for (int i = 1; position < kElements; ++i) {
    const std::int32_t element = ElementAt(i);
    if (element >= 1 && element <= kElements) queue.SetElement(++position, element);
  }
}

void BM_GetPriorityOfEveryElement(benchmark::State& state) {
  qv::TQueue queue;
  FillPriorityQueue(queue);
  qv::AttachPriorityQueue({&queue, nullptr, nullptr});
  for (auto _ : state) {
    double sum = 0;
    for (std::int32_t element = 1; element <= kElements; ++element) sum += qv::GetPriority(element);
    benchmark::DoNotOptimize(sum);
  }
  qv::DetachPriorityQueue();
  state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_GetPriorityOfEveryElement)->Unit(benchmark::kMillisecond);

void BM_SortByPriority(benchmark::State& state) {
  qv::TQueue priority;
  FillPriorityQueue(priority);
  qv::AttachPriorityQueue({&priority, nullptr, nullptr});
  qv::TQueue list;
  for (auto _ : state) {
    state.PauseTiming();
    list.Clear(false);
    for (int i = 1; i <= kElements; ++i) list.SetElement(i, i);
    state.ResumeTiming();
    list.SortByPriority();
    benchmark::DoNotOptimize(list.GetElement(1));
  }
  qv::DetachPriorityQueue();
  state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_SortByPriority)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
