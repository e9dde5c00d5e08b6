// Splitting articles: cutting an HTML text at its split marks (1 MB and 8 MB), and the
// whole split of a 1 MB article into memorized topics (100 and 1,000 portions) in
// generated collections of a million and two million elements. Target: a 1 MB article
// splits in under 1 s.
#include <benchmark/benchmark.h>

#include <string>

#include "collection/database.h"
#include "collection_generator.h"
#include "element_window/reading.h"
#include "foundation/cp1252.h"
#include "registries/component_data.h"
#include "registries/component_texts.h"
#include "registries/registry_kinds.h"

namespace {

// An article of about `bytes` bytes with `portions` portions between split marks.
std::string MakeArticle(std::size_t bytes, int portions) {
  const std::size_t each = bytes / static_cast<std::size_t>(portions);
  std::string html;
  for (int k = 0; k < portions; ++k) {
    if (k > 0) html += "###SplitMark###";
    html += "<h2>Section " + std::to_string(k) + "</h2>";
    const std::size_t end = html.size() + each;
    while (html.size() < end) html += "<p>The river carries <b>silt</b> and water to the sea, day after day.</p>\r\n";
  }
  return html;
}

void BM_SplitAtMarks(benchmark::State& state) {
  const std::string html = MakeArticle(static_cast<std::size_t>(state.range(0)), 1000);
  for (auto _ : state) benchmark::DoNotOptimize(qv::SplitAtMarks(html));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(html.size()));
}
BENCHMARK(BM_SplitAtMarks)->Arg(1 << 20)->Arg(8 << 20)->Unit(benchmark::kMillisecond);

// The split of a 1 MB article (range 1: portions) appended to a collection of range 0
// elements; every iteration splits a fresh article of its own.
void BM_SplitArticle(benchmark::State& state) {
  static qv::bench::TBenchHome home;
  qv::TDatabase& db = qv::bench::OpenedGeneratedCollection(static_cast<std::int32_t>(state.range(0)), "reading");
  const std::string html = MakeArticle(1 << 20, static_cast<int>(state.range(1)));
  for (auto _ : state) {
    state.PauseTiming();
    const std::int32_t article = db.AddElement(0, 1, qv::etTopic, 0);
    {
      qv::TComponentData data(db);
      qv::TDisposeOnExit dispose(data);
      data.SetElementNumber(article);
      data.NewComponent(1, qv::ctHTML);
      qv::SetComponentText(data, 1, qv::Cp1252ToWide(html));
      data.SetModified();
      data.Save(article);
    }
    state.ResumeTiming();
    const auto children = qv::MakeSplitPortions(db, {article, 0, u"Article"}, 1, html, "");
    benchmark::DoNotOptimize(children.size());
  }
}
BENCHMARK(BM_SplitArticle)
    ->Args({1000000, 100})
    ->Args({1000000, 1000})
    ->Args({2000000, 100})
    ->Args({2000000, 1000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
