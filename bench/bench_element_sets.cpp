// Filling an element set by a scan of every element record (the browser kinds All, Items,
// Memorized) and from a queue (Pending), on generated collections of a million and of
// three million elements, so that growth shows. Target: under 0.5 s for a full scan of
// a million elements.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

#include "collection/database.h"
#include "collection/element_sets.h"
#include "collection_generator.h"

namespace {

struct TOpened {
  qv::bench::TGeneratedCollection made;
  std::unique_ptr<qv::TDatabase> db;
};

qv::TDatabase& Opened(std::int32_t elements, const qv::bench::TGeneratedCollection** made = nullptr) {
  static qv::bench::TBenchHome home;
  static std::map<std::int32_t, TOpened> collections;
  auto it = collections.find(elements);
  if (it == collections.end()) {
    for (auto& [size, opened] : collections) opened.db->CloseCollection();
    collections.clear();
    qv::bench::TGeneratorOptions options;
    options.elements = elements;
    TOpened opened;
    opened.made = qv::bench::GenerateCollection((home.path / ("sets" + std::to_string(elements) + ".Kno")).string(), options);
    opened.db = std::make_unique<qv::TDatabase>();
    std::string path = opened.made.knoPath;
    opened.db->OpenCollection(path, true);
    it = collections.emplace(elements, std::move(opened)).first;
  }
  if (made) *made = &it->second.made;
  return *it->second.db;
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
