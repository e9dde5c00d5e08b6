// The element browser and the text search on generated collections of a million and two
// million elements, every element titled in the text registry (a rare word in one title
// of a thousand, a common one in one of ten). Targets at a million elements: a browser
// of all elements opens (list filled, last-browser files written, the first screen of
// rows computed) under 300 ms; a sort by any column under 1.5 s; a text search for a
// word over all texts under 3 s.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "browsing/browser_grid.h"
#include "browsing/element_search.h"
#include "collection/database.h"
#include "collection/learning_parameters.h"
#include "collection_generator.h"
#include "foundation/binary_records.h"
#include "foundation/settings.h"
#include "registries/registry.h"
#include "registries/registry_kinds.h"

namespace {

const char* const kWords[] = {"lorem", "ipsum", "dolor", "sit", "amet", "consectetur", "adipiscing", "elit"};

// Gives every element a title of its own, added to the text registry with the element as
// its user; the element records are patched with their title members in one write.
void TitleEveryElement(const qv::bench::TGeneratedCollection& made) {
  std::vector<std::int32_t> titles(static_cast<std::size_t>(made.elements) + 1, 0);
  {
    qv::TDatabase db;
    std::string path = made.knoPath;
    db.OpenCollection(path, true);
    qv::TRegistry* texts = db.GetRegistry(qv::rkText);
    bool wasClosed = false;
    texts->OpenFiles(wasClosed);
    for (std::int32_t k = 1; k <= made.elements; ++k) {
      std::string title = "Element " + std::to_string(k) + " " + kWords[k % 8] + " " + kWords[(k / 8) % 8];
      if (k % 10 == 0) title += " frequent";
      if (k % 1000 == 0) title += " zebra";
      std::u16string wide(title.begin(), title.end());
      titles[static_cast<std::size_t>(k)] = texts->FindOrAddText(wide, k);
    }
    texts->CloseFiles(wasClosed);
    db.CloseCollection();
  }
  const std::string elinfo = qv::RemoveExtension(made.knoPath) + "/info/elinfo.dat";
  std::string bytes = qv::ReadTextFile(elinfo);
  for (std::int32_t k = 1; k <= made.elements; ++k)
    std::memcpy(bytes.data() + static_cast<std::size_t>(k - 1) * sizeof(qv::TItemInfo) + offsetof(qv::TItemInfo, Title),
                &titles[static_cast<std::size_t>(k)], sizeof(std::int32_t));
  std::string failure;
  qv::ReplaceWholeFile(elinfo, bytes, failure);
}

qv::TDatabase& Opened(std::int32_t elements) {
  return qv::bench::OpenedGeneratedCollection(elements, "b", TitleEveryElement);
}

void BM_OpenAllBrowser(benchmark::State& state) {
  qv::TDatabase& db = Opened(static_cast<std::int32_t>(state.range(0)));
  int count = 0;
  for (auto _ : state) {
    qv::TBrowserGrid grid(db, qv::bkElements);
    grid.FillOut(qv::DefaultBrowserParameters());
    qv::SaveLastBrowserFiles(grid);
    // The first screen of rows, every column.
    for (int row = 1; row <= 40; ++row)
      for (const qv::TBrowserColumn& column : qv::Settings().browserColumns)
        benchmark::DoNotOptimize(grid.CellText(row, column.name));
    count = grid.Count();
  }
  if (count != state.range(0)) state.SkipWithError("The browser does not hold every element");
}
BENCHMARK(BM_OpenAllBrowser)->Arg(1000000)->Arg(2000000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SortBrowser(benchmark::State& state) {
  qv::TDatabase& db = Opened(static_cast<std::int32_t>(state.range(0)));
  const auto key = static_cast<std::uint8_t>(state.range(1));
  qv::TBrowserGrid grid(db, qv::bkElements);
  grid.FillOut(qv::DefaultBrowserParameters());
  for (auto _ : state) {
    state.PauseTiming();
    grid.Items().Elements().Shuffle();
    state.ResumeTiming();
    if (!grid.Sort(key, false)) state.SkipWithError("The sort did not run");
  }
}
BENCHMARK(BM_SortBrowser)
    ->ArgsProduct({{1000000, 2000000},
                   {0, qv::scOrdinal, qv::scInterval, qv::scRepetitions, qv::scLapses, qv::scLastRepetition,
                    qv::scNextRepetition, qv::scTitle, qv::scDifficulty, qv::scPriority, qv::scForgettingIndex,
                    qv::scPostpones, qv::scDelay, qv::scImage, qv::scTreeOrder, qv::scAFactor, qv::scUFactor}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

void BM_TextSearch(benchmark::State& state) {
  qv::TDatabase& db = Opened(static_cast<std::int32_t>(state.range(0)));
  const std::u16string word = state.range(1) == 0 ? u"zebra" : u"frequent";
  std::int64_t found = 0;
  for (auto _ : state) {
    qv::SearchState() = qv::TSearchState{};
    qv::TakeSimpleFindValues(word, false, state.range(2) != 0);
    if (!qv::RunTextSearch(db)) state.SkipWithError("The search did not run");
    found = qv::SearchState().foundCount;
  }
  state.counters["found"] = static_cast<double>(found);
  const std::int64_t expected = state.range(0) / (state.range(1) == 0 ? 1000 : 10);
  if (found != expected) state.SkipWithError("The search did not find every text");
}
BENCHMARK(BM_TextSearch)
    ->ArgsProduct({{1000000, 2000000}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
BENCHMARK_MAIN();
