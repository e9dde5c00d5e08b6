// Filling an element set by a scan of every element record (the browser kinds All, Items,
// Memorized) and from a queue (Pending), on generated collections of a million and of
// three million elements, so that growth shows. Target: under 0.5 s for a full scan of
// a million elements.
#include <benchmark/benchmark.h>

#include <string>

#include "collection/database.h"
#include "collection/element_sets.h"
#include "collection_generator.h"

namespace {

qv::TDatabase& Opened(std::int32_t elements, const qv::bench::TGeneratedCollection** made = nullptr) {
  return qv::bench::OpenedGeneratedCollection(elements, "sets", {}, made);
}

void BM_FillOut(benchmark::State& state) {
  const auto elements = static_cast<std::int32_t>(state.range(0));
  const auto kind = static_cast<std::uint8_t>(state.range(1));
  const qv::bench::TGeneratedCollection* made = nullptr;
  qv::TDatabase& db = Opened(elements, &made);
  if (!db.CollectionOpen()) {
    state.SkipWithError("The collection did not open");
    return;
  }
  int found = 0;
  for (auto _ : state) {
    qv::TItems set(db, kind);
    set.FillOut(qv::DefaultBrowserParameters());
    found = set.Count();
  }
  const int expected = kind == qv::bkElements ? made->elements
                       : kind == qv::bkItems  ? made->items
                       : kind == qv::bkMemorized ? made->memorized
                                                 : made->pending;
  if (found != expected) state.SkipWithError("The set does not hold what it should");
  state.counters["found"] = found;
}
BENCHMARK(BM_FillOut)
    ->ArgsProduct({{1000000, 3000000}, {qv::bkElements, qv::bkItems, qv::bkMemorized, qv::bkPending}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
BENCHMARK_MAIN();
