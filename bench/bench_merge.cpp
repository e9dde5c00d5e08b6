// Merging one collection into another (File > Merge collection): the whole source written
// as element text into its transfer file, and the file's elements added to the
// destination with their tree and learning data. Both collections have the size given;
// a third of the items are memorized. The time covers the export, the switch of the
// collections and the import; each run works on freshly generated collections.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "collection/database.h"
#include "collection_generator.h"
#include "exchange/element_transfer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

void BM_MergeCollections(benchmark::State& state) {
  qv::bench::TBenchHome home;
  const std::int32_t elements = static_cast<std::int32_t>(state.range(0));
  std::int32_t imported = 0;
  int run = 0;
  for (auto _ : state) {
    ++run;
    qv::bench::TGeneratorOptions options;
    options.elements = elements;
    const std::string source = (home.path / ("source" + std::to_string(run) + ".Kno")).string();
    const std::string target = (home.path / ("target" + std::to_string(run) + ".Kno")).string();
    qv::bench::GenerateCollection(source, options);
    qv::bench::GenerateCollection(target, options);
    const std::string transfer = (home.path / "transfer.txt").string();

    const auto start = Clock::now();
    {
      qv::TDatabase db;
      std::string path = source;
      db.OpenCollection(path, true);
      if (!db.CollectionOpen() || !qv::ExportBranchAsText(db, 1, transfer, qv::TTextExportOptions{})) {
        state.SkipWithError("The source could not be written");
        break;
      }
      db.CloseCollection();
    }
    qv::TTransferCounts counts;
    {
      qv::TDatabase db;
      std::string path = target;
      db.OpenCollection(path, true);
      if (!db.CollectionOpen() || !qv::ImportTransferText(db, transfer, 1, counts)) {
        state.SkipWithError("The destination could not take the elements");
        break;
      }
      if (db.GetElementCount() < 2 * elements) state.SkipWithError("Elements are missing after the merge");
      db.CloseCollection();
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    imported = counts.imported;
    std::error_code ec;
    for (const auto& p : {source, target}) {
      fs::remove_all(p.substr(0, p.size() - 4), ec);
      fs::remove(p, ec);
    }
  }
  state.counters["elements_each"] = elements;
  state.counters["imported"] = imported;
}
BENCHMARK(BM_MergeCollections)
    ->Arg(100000)
    ->Arg(300000)
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
