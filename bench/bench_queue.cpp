// Element-number lists of a million entries: building one without duplicates, draining it
// from the front, and asking whether elements are in it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "foundation/queue.h"

namespace {

constexpr int kElements = 1000000;

// Distinct element numbers in a scattered order.
std::int32_t Element(int i) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(i) * 2654435761u); }

void Fill(qv::TQueue& queue) {
  for (int i = 1; i <= kElements; ++i) queue.AddElement(Element(i), false);
}

void BM_BuildWithoutDuplicates(benchmark::State& state) {
  for (auto _ : state) {
    qv::TQueue queue;
    Fill(queue);
    benchmark::DoNotOptimize(queue.Count());
  }
  state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_BuildWithoutDuplicates)->Unit(benchmark::kMillisecond);

void BM_DrainWithTakeFirst(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto queue = std::make_unique<qv::TQueue>();
    Fill(*queue);
    state.ResumeTiming();
    std::int64_t sum = 0;
    while (queue->Count() > 0) sum += queue->TakeFirst();
    benchmark::DoNotOptimize(sum);
    state.PauseTiming();
    queue.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_DrainWithTakeFirst)->Unit(benchmark::kMillisecond);

// A million questions, half of them about elements that are in the list.
void BM_Contains(benchmark::State& state) {
  qv::TQueue queue;
  Fill(queue);
  for (auto _ : state) {
    int found = 0;
    for (int i = 1; i <= kElements; ++i) found += queue.Contains(Element(i % 2 ? i : kElements + i));
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_Contains)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
