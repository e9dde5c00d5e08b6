// Advancing the reviews of the whole tree on generated collections of one and ten million
// elements: every memorized element with an interval above 30 days gets a random one up
// to 30 days (the contents window's Advance on the root). Target: under 5 s at a million
// elements. The run counts the syncs it asked for, which must grow with its steps, not
// with the elements it moves; any message it reports goes to the error output, and a
// collection the generator made must give none. Each run starts from a freshly generated
// collection.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "collection/database.h"
#include "collection/collection_days.h"
#include "foundation/queue.h"
#include "foundation/store_journal.h"
#include "scheduling/advance.h"
#include "collection_generator.h"

namespace {

void BM_AdvanceWholeTree(benchmark::State& state) {
  static qv::bench::TBenchHome home;
  const auto elements = static_cast<std::int32_t>(state.range(0));
  qv::TAdvanceTotals totals;
  std::int64_t syncs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto db = qv::bench::OpenFreshCollection(home, "advance", elements);
    if (!db) {
      state.SkipWithError("The collection did not open");
      return;
    }
    // The branch file the contents window writes for the root.
    qv::TQueue branch;
    std::string folder;
    if (!db->CollectBranch(1, branch) || !qv::GetSubsetsFolder(*db, folder)) {
      state.SkipWithError("No branch to advance");
      return;
    }
    branch.SaveToFile(folder + "/advance.sub");
    const std::int64_t syncsBefore = qv::StoreJournalSyncCount();
    state.ResumeTiming();
    totals = qv::AdvanceElements(*db, qv::kAdvanceAll, 30);
    state.PauseTiming();
    syncs = qv::StoreJournalSyncCount() - syncsBefore;
    db->CloseCollection();
    state.ResumeTiming();
  }
  state.counters["advanced"] = totals.advanced;
  state.counters["syncs"] = static_cast<double>(syncs);
}
BENCHMARK(BM_AdvanceWholeTree)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
