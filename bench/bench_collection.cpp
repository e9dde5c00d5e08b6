// Opening and closing a collection of a million elements (a balanced tree of topics and
// items, a third of the items memorized): the open reads the header, checks and loads
// the queues, creates the registries and runs the checks of an open; the close writes
// the header, the options and the queues back. Reported beside the times: the size of
// the collection on disk per element.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "collection/damage_checks.h"
#include "collection/database.h"
#include "collection_generator.h"
#include "foundation/queue.h"
#include "platform/program_folder.h"

namespace {

namespace fs = std::filesystem;

const qv::bench::TGeneratedCollection& Collection() {
  static qv::bench::TBenchHome home;
  static const qv::bench::TGeneratedCollection made =
      qv::bench::GenerateCollection((home.path / "million.Kno").string(), qv::bench::TGeneratorOptions{});
  return made;
}

void Report(benchmark::State& state, const qv::bench::TGeneratedCollection& made) {
  const double bytes = static_cast<double>(qv::bench::CollectionBytes(made.knoPath));
  state.counters["elements"] = made.elements;
  state.counters["memorized"] = made.memorized;
  state.counters["MB_on_disk"] = bytes / 1e6;
  state.counters["bytes_per_element"] = bytes / made.elements;
}

void BM_OpenAndClose(benchmark::State& state) {
  const auto& made = Collection();
  for (auto _ : state) {
    qv::TDatabase db;
    std::string path = made.knoPath;
    db.OpenCollection(path, true);
    if (!db.CollectionOpen() || db.PriorityQueue()->Count() != made.elements ||
        db.PendingQueue()->Count() != made.pending) {
      state.SkipWithError("The collection did not open whole");
      break;
    }
    db.CloseCollection();
  }
  Report(state, made);
}
BENCHMARK(BM_OpenAndClose)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Open(benchmark::State& state) {
  const auto& made = Collection();
  for (auto _ : state) {
    qv::TDatabase db;
    std::string path = made.knoPath;
    db.OpenCollection(path, true);
    state.PauseTiming();
    // A sound collection's open, not one that found damage and stopped short of writing.
    if (!db.CollectionOpen() || !qv::DamageFound(db).empty()) {
      state.SkipWithError("The collection did not open sound");
      break;
    }
    db.CloseCollection();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Close(benchmark::State& state) {
  const auto& made = Collection();
  for (auto _ : state) {
    state.PauseTiming();
    qv::TDatabase db;
    std::string path = made.knoPath;
    db.OpenCollection(path, true);
    state.ResumeTiming();
    db.CloseCollection();
  }
}
BENCHMARK(BM_Close)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
