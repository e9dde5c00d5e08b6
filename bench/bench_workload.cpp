// Opening the workload calendar and its graph on large collections: the daily table
// (five month panels), the monthly table (two bands of six years) and the graph of
// half a year of days, each read afresh from the collection's files as the windows do on
// opening.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "collection/database.h"
#include "foundation/dates.h"
#include "scheduling/graph.h"
#include "scheduling/graphic_workload.h"
#include "scheduling/workload_tables.h"
#include "collection_generator.h"

namespace {

struct TOpenCollection {
  qv::bench::TBenchHome home;
  qv::TDatabase db;
  explicit TOpenCollection(std::int32_t elements) {
    qv::bench::TGeneratorOptions options;
    options.elements = elements;
    const std::string path = (home.path / "big.Kno").string();
    qv::bench::GenerateCollection(path, options);
    std::string open = path;
    db.OpenCollection(open, false);
  }
};

TOpenCollection& Collection(std::int32_t elements) {
  static std::unique_ptr<TOpenCollection> made;
  static std::int32_t size = 0;
  if (size != elements) {
    made.reset();
    made = std::make_unique<TOpenCollection>(elements);
    size = elements;
  }
  return *made;
}

void BM_OpenWorkloadCalendar(benchmark::State& state) {
  TOpenCollection& c = Collection(static_cast<std::int32_t>(state.range(0)));
  int year = 0, month = 0, day = 0;
  qv::DecodeDate(qv::Today(), year, month, day);
  for (auto _ : state) {
    qv::TWorkloadGrid daily, monthly;
    daily.SetSize(20, qv::kWorkloadRows);
    monthly.SetSize(24, qv::kWorkloadRows);
    {
      qv::TWorkloadFileScope scope(c.db);
      for (int p = 1; p <= 5; ++p) {
        const int m = month + p - 1;
        qv::FillDailyPanel(c.db, daily, p, (m - 1) % 12 + 1, year + (m - 1) / 12, qv::wtWorkload, "c, ddd");
      }
      for (int p = 1; p <= 12; ++p) qv::FillMonthlyPanel(c.db, monthly, p, year + p - 1, qv::wtWorkload, 6);
    }
    benchmark::DoNotOptimize(daily.Text(2, qv::kSumRow));
  }
}
BENCHMARK(BM_OpenWorkloadCalendar)->Arg(1000000)->Arg(3000000)->Unit(benchmark::kMillisecond);

void BM_OpenGraphicWorkload(benchmark::State& state) {
  TOpenCollection& c = Collection(static_cast<std::int32_t>(state.range(0)));
  for (auto _ : state) {
    auto graph = std::make_unique<qv::TGraph>();
    qv::TGraphicWorkload workload;
    workload.SetUpGraph(c.db, *graph);
    workload.PrepareGraph(c.db, *graph, 1);
    benchmark::DoNotOptimize(graph->YMax);
  }
}
BENCHMARK(BM_OpenGraphicWorkload)->Arg(1000000)->Arg(3000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
