// Mercy rescheduling on generated collections of one, three and ten million elements:
// the plan over the outstanding workload and the run that spreads every outstanding
// repetition over 30 days, ordered by the criteria (mode 0) or kept in sequence (mode 2).
// Target: under 2 s at a million elements. Each run starts from a freshly generated collection.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "collection/database.h"
#include "scheduling/mercy_reschedule.h"
#include "collection_generator.h"

namespace {

void BM_MercyOutstanding(benchmark::State& state) {
  static qv::bench::TBenchHome home;
  const auto elements = static_cast<std::int32_t>(state.range(0));
  const auto mode = static_cast<std::uint8_t>(state.range(1));
  std::int32_t moved = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto db = qv::bench::OpenFreshCollection(home, "mercy", elements);
    if (!db) {
      state.SkipWithError("The collection did not open");
      return;
    }
    state.ResumeTiming();
    qv::TMercyPlan plan;
    plan.period = plan.gather = 30;
    qv::TMercyPlanner(*db, nullptr).Plan(plan);
    moved = qv::RunMercy(*db, plan, nullptr, qv::TMercyWeights{5, 1, 10, 6, 8, mode});
    state.PauseTiming();
    db->CloseCollection();
    state.ResumeTiming();
  }
  state.counters["rescheduled"] = moved;
}
BENCHMARK(BM_MercyOutstanding)
    ->ArgsProduct({{1000000, 3000000, 10000000}, {0, 2}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
BENCHMARK_MAIN();
