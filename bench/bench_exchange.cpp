// Exchange formats on generated collections: the whole collection exported as element
// text and as XML (the generator's items carry a question and an answer), and a text
// export of 100,000 elements imported as new elements. The peak resident size after
// each run is reported, so that a writer or reader that holds the whole file shows.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "collection/database.h"
#include "collection_generator.h"
#include "exchange/element_transfer.h"
#include "exchange/xml_exchange.h"
#include "foundation/queue.h"

namespace {

namespace fs = std::filesystem;

double PeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

void BM_ExportText(benchmark::State& state) {
  qv::TDatabase& db = qv::bench::OpenedGeneratedCollection(static_cast<std::int32_t>(state.range(0)), "exchange");
  qv::bench::TBenchHome home;
  const std::string file = (home.path / "branch.txt").string();
  for (auto _ : state)
    if (!qv::ExportBranchAsText(db, 1, file, qv::TTextExportOptions{1, 1, 1, 1})) state.SkipWithError("not written");
  state.counters["file_MB"] = fs::file_size(file) / 1e6;
  state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(BM_ExportText)->Arg(100000)->Arg(1000000)->Arg(2000000)->Unit(benchmark::kSecond)->Iterations(1);

void BM_ExportXml(benchmark::State& state) {
  const std::int32_t elements = static_cast<std::int32_t>(state.range(0));
  qv::TDatabase& db = qv::bench::OpenedGeneratedCollection(elements, "exchange");
  qv::bench::TBenchHome home;
  const std::string file = (home.path / "all.xml").string();
  qv::TQueue list;
  for (std::int32_t n = 1; n <= db.GetElementCount(); ++n) list.AddElement(n, false);
  for (auto _ : state)
    if (!qv::WriteXmlCollection(db, list, file)) state.SkipWithError("not written");
  state.counters["file_MB"] = fs::file_size(file) / 1e6;
  state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(BM_ExportXml)->Arg(1000000)->Arg(2000000)->Unit(benchmark::kSecond)->Iterations(1);

void BM_ImportText(benchmark::State& state) {
  const std::int32_t elements = static_cast<std::int32_t>(state.range(0));
  qv::bench::TBenchHome home;
  const std::string file = (home.path / "import.txt").string();
  {
    auto source = qv::bench::OpenFreshCollection(home, "source", elements);
    if (!source || !qv::ExportBranchAsText(*source, 1, file, qv::TTextExportOptions{1, 1, 1, 1})) {
      state.SkipWithError("no source");
      return;
    }
  }
  for (auto _ : state) {
    state.PauseTiming();
    auto target = qv::bench::OpenFreshCollection(home, "target", 1000);
    state.ResumeTiming();
    qv::TTransferCounts counts;
    if (!target || !qv::ImportCollectionText(*target, file, qv::timText, 1, counts)) state.SkipWithError("not read");
    state.counters["imported"] = counts.imported;
  }
  state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(BM_ImportText)->Arg(100000)->Arg(300000)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
