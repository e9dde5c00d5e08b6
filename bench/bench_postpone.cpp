// Postponing on generated collections of one, three and ten million elements: every
// outstanding repetition of the whole tree postponed by parameters (the auto-postpone's
// and the Postpone dialog's run), and the same run simulated. Target: under 2 s at a
// million elements. Each real run starts from a freshly generated collection.
//
// QV_MAKE_COLLECTION=<path.Kno> QV_MAKE_ELEMENTS=<n> bench_postpone makes such a collection
// at the path and ends, for trying the postpone at the start of the program by hand.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

#include "collection/database.h"
#include "scheduling/postpone.h"
#include "collection_generator.h"

namespace {

void BM_PostponeAllOutstanding(benchmark::State& state) {
  static qv::bench::TBenchHome home;
  const auto elements = static_cast<std::int32_t>(state.range(0));
  const bool simulate = state.range(1) != 0;
  std::int32_t postponed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto db = qv::bench::OpenFreshCollection(home, "postpone", elements);
    if (!db) {
      state.SkipWithError("The collection did not open");
      return;
    }
    qv::TPostponeData data;
    data.ByPriority = false;
    data.SimulateOnly = simulate;
    state.ResumeTiming();
    qv::ExecutePostpone(*db, data);
    state.PauseTiming();
    postponed = qv::PostponeStatistics().postponed;
    db->CloseCollection();
    state.ResumeTiming();
  }
  state.counters["postponed"] = postponed;
}
BENCHMARK(BM_PostponeAllOutstanding)
    ->ArgsProduct({{1000000, 3000000, 10000000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  if (const char* path = std::getenv("QV_MAKE_COLLECTION")) {
    qv::bench::TGeneratorOptions options;
    if (const char* elements = std::getenv("QV_MAKE_ELEMENTS")) options.elements = std::atoi(elements);
    try {
      qv::bench::GenerateCollection(path, options);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      return 1;
    }
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
