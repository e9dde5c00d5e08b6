// Registry maintenance at scale: rebuilding the main index of a text registry whose index
// was lost (Reindex), and collecting the registry's statistics, at a million members and
// at four million. The registry files are written directly, as a collection of that size
// holds them: member records, their names in the pool, no user lists.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "collection/database.h"
#include "foundation/access_mode.h"
#include "foundation/message_boxes.h"
#include "registries/member_files.h"
#include "registries/registry_host.h"
#include "registries/registry_kinds.h"
#include "registry_generator.h"

namespace {

using qv::bench::TBenchRegistry;

void BM_Reindex(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  TBenchRegistry bench(count);
  for (auto _ : state) {
    state.PauseTiming();
    // The index is lost again before every round.
    std::ofstream((bench.folder / "registry" / "text.ptr").string(), std::ios::binary);
    auto texts = std::make_unique<qv::TTextRegistry>(qv::rkText, nullptr, "text");
    state.ResumeTiming();
    texts->Reindex();
    state.PauseTiming();
    if (texts->SubsetSize(0) != count) state.SkipWithError("wrong index size");
    texts.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * count);
}

void BM_CollectStatistics(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  TBenchRegistry bench(count);
  qv::TTextRegistry texts(qv::rkText, nullptr, "text");
  qv::TDatabase db;
  for (auto _ : state) {
    qv::TRegistryStatistics statistics;
    if (!qv::CollectStatistics(db, texts, statistics)) state.SkipWithError("cancelled");
    if (statistics.members[qv::mfUtf8Text] != static_cast<std::uint32_t>(count)) state.SkipWithError("wrong count");
    benchmark::DoNotOptimize(statistics);
  }
  state.SetItemsProcessed(state.iterations() * count);
}

BENCHMARK(BM_Reindex)->Arg(1000000)->Arg(4000000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CollectStatistics)->Arg(1000000)->Arg(4000000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
