// Whether any HTML text of a collection takes its base font from a font member: asked
// when a font member loses its last counted use (an HTML text's link is not counted), and
// answered by reading every element's components once. Collections of a million and two
// million elements, none linking the member: the whole search. Target: under 5 s at a
// million elements.
#include <benchmark/benchmark.h>

#include "collection/database.h"
#include "collection_generator.h"
#include "registries/component_copies.h"

namespace {

void BM_HtmlLinksFontSearch(benchmark::State& state) {
  qv::TDatabase& db = qv::bench::OpenedGeneratedCollection(static_cast<std::int32_t>(state.range(0)), "fonts");
  for (auto _ : state) {
    if (qv::HtmlComponentLinksFont(db, 1)) state.SkipWithError("No element links the font");
  }
  state.counters["elements"] = static_cast<double>(db.GetElementCount());
}
BENCHMARK(BM_HtmlLinksFontSearch)->Arg(1000000)->Arg(2000000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
