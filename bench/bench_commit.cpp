// The learning day on a collection of a million elements with about 100,000 items due
// today: opening it and collecting today's outstanding elements sorted by priority, then
// grading and committing items one by one (history, retention records, schedule,
// workload, statistics, element record, optimization record and header each time).
// The commit benchmark reports the median commit time beside the mean.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "collection/commits.h"
#include "collection/database.h"
#include "collection/learning_queues.h"
#include "collection_generator.h"
#include "foundation/queue.h"
#include "platform/program_folder.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// With every third item memorized and 133 days of use, 100,496 items are due today.
const qv::bench::TGeneratedCollection& Collection() {
  static qv::bench::TBenchHome home;
  static const qv::bench::TGeneratedCollection made = [] {
    qv::bench::TGeneratorOptions options;
    options.age = 133;
    const auto generated = qv::bench::GenerateCollection((home.path / "million.Kno").string(), options);
    // The generator leaves the header's distributions empty; the commits take elements
    // out of them and put them back, so every category gets a count with room both ways
    // (a 16-bit count cannot hold 300,000 memorized items in one category anyway).
    qv::TDatabase db;
    std::string path = generated.knoPath;
    db.OpenCollection(path, true);
    qv::DataRecord& h = db.Header();
    for (auto* distribution : {std::begin(h.ItemAFactorDistribution), std::begin(h.ItemRepetitionsDistribution),
                               std::begin(h.TopicAFactorDistribution), std::begin(h.TopicRepetitionsDistribution)})
      std::fill(distribution, distribution + 20, std::uint16_t{30000});
    for (auto* distribution : {std::begin(h.ItemIntervalDistribution), std::begin(h.TopicIntervalDistribution)})
      std::fill(distribution, distribution + 13, std::uint16_t{30000});
    std::fill(std::begin(h.ItemLapsesDistribution), std::end(h.ItemLapsesDistribution), std::uint16_t{30000});
    db.CloseCollection();
    return generated;
  }();
  return made;
}

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

void BM_OpenAndSortOutstanding(benchmark::State& state) {
  const auto& made = Collection();
  int due = 0;
  for (auto _ : state) {
    qv::TDatabase db;
    const auto start = Clock::now();
    std::string path = made.knoPath;
    db.OpenCollection(path, true);
    db.CollectTodaysOutstanding(true);
    db.OutstandingQueue()->SortByPriority();
    state.SetIterationTime(Seconds(start));
    due = db.OutstandingQueue()->Count();
    if (!db.CollectionOpen() || due == 0) state.SkipWithError("No outstanding elements");
    db.CloseCollection();
  }
  state.counters["outstanding"] = due;
  state.counters["elements"] = made.elements;
}
BENCHMARK(BM_OpenAndSortOutstanding)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GradeAndCommit(benchmark::State& state) {
  const auto& made = Collection();
  qv::TDatabase db;
  std::string path = made.knoPath;
  db.OpenCollection(path, true);
  db.CollectTodaysOutstanding(true);
  db.OutstandingQueue()->SortByPriority();
  qv::SetLearningMode(qv::lmOutstanding);
  std::vector<double> times;
  times.reserve(static_cast<std::size_t>(state.max_iterations));
  for (auto _ : state) {
    const std::int32_t n = db.OutstandingItems()->PeekFirst();
    if (n == 0) {
      state.SkipWithError("No outstanding item left");
      break;
    }
    const auto start = Clock::now();
    qv::CommitItemGrade(db, n, 4);
    const double seconds = Seconds(start);
    state.SetIterationTime(seconds);
    times.push_back(seconds);
    if (db.OutstandingItems()->PeekFirst() == n) {
      state.SkipWithError("The item stayed outstanding");
      break;
    }
  }
  qv::SetLearningMode(qv::lmNotLearning);
  db.CloseCollection();
  if (!times.empty()) {
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2] * 1e3;
    state.counters["max_ms"] = times.back() * 1e3;
  }
}
BENCHMARK(BM_GradeAndCommit)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(1000);

}  // namespace

BENCHMARK_MAIN();
