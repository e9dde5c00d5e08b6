// The contents tree on collections of a million elements: (a) expanding a node with
// 100,000 children and reading the titles and icons of the rows a window shows, and (b)
// finding an element deep in the tree: its path from the root, the restore of every
// ancestor on the way and the titles of the nodes the selection shows.
//
// The generator has no option for one wide node, so the wide collection is the
// generator's million elements with a fan-out of 100,000: the root and elements 2 to 10
// each have 100,000 children (element 10 one less). The deep collection is the
// generator's default (fan-out 10, seven levels).
#include <benchmark/benchmark.h>

#include <string>

#include "browsing/contents_tree.h"
#include "collection/database.h"
#include "collection_generator.h"

namespace {

// Rows a contents window of ordinary height shows at once.
constexpr int kVisibleRows = 40;

// One collection open at a time: the collection object's optimization memory is
// program-wide.
struct TOpenCollection {
  qv::TDatabase db;
  explicit TOpenCollection(const qv::bench::TGeneratedCollection& made) {
    std::string path = made.knoPath;
    db.OpenCollection(path, false);
  }
  ~TOpenCollection() { db.CloseCollection(); }
};

qv::bench::TBenchHome& Home() {
  static qv::bench::TBenchHome home;
  return home;
}

const qv::bench::TGeneratedCollection& Wide() {
  static const qv::bench::TGeneratedCollection made = qv::bench::GenerateCollection(
      (Home().path / "wide.Kno").string(), qv::bench::TGeneratorOptions{1000000, 100000});
  return made;
}

const qv::bench::TGeneratedCollection& Deep() {
  static const qv::bench::TGeneratedCollection made =
      qv::bench::GenerateCollection((Home().path / "deep.Kno").string(), qv::bench::TGeneratorOptions{});
  return made;
}

// What the view asks when a node is expanded: the row count, then title and icon of the
// rows on screen.
std::size_t ShowRows(qv::TContentsTree& tree, qv::TContentsTreeNode* node) {
  std::size_t shown = 0;
  const std::size_t rows = node->children.size();
  for (std::size_t i = 0; i < rows && i < kVisibleRows; ++i) {
    tree.EnsureText(&node->children[i]);
    shown += node->children[i].data.title.size();
  }
  return shown;
}

void BM_ExpandNodeWith100000Children(benchmark::State& state) {
  TOpenCollection open(Wide());
  if (!open.db.CollectionOpen()) {
    state.SkipWithError("The collection did not open");
    return;
  }
  qv::TContentsTree tree(open.db);
  tree.ReloadTree();
  for (auto _ : state) {
    state.PauseTiming();
    tree.UnrestoreNode(2);
    qv::TContentsTreeNode* node = tree.FindNode(2);
    state.ResumeTiming();
    tree.RestoreNode(node);
    benchmark::DoNotOptimize(ShowRows(tree, node));
    if (node->children.size() != 100000) {
      state.SkipWithError("The node did not get its 100,000 children");
      break;
    }
  }
  state.counters["children"] = 100000;
}
BENCHMARK(BM_ExpandNodeWith100000Children)->Unit(benchmark::kMillisecond)->Iterations(10);

// Finding an element from a freshly loaded tree: the ancestors are restored on the way.
void Find(benchmark::State& state, const qv::bench::TGeneratedCollection& made, std::int32_t element,
          std::int64_t expectedDepth) {
  TOpenCollection open(made);
  if (!open.db.CollectionOpen()) {
    state.SkipWithError("The collection did not open");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    qv::TContentsTree tree(open.db);
    tree.ReloadTree();
    state.ResumeTiming();
    qv::TContentsTreeNode* node = tree.RevealElement(element);
    std::int64_t depth = 0;
    for (qv::TContentsTreeNode* n = node; n; n = n->parent, ++depth) tree.EnsureText(n);
    if (!node || node->data.element != element || depth != expectedDepth) {
      state.SkipWithError("The element was not found at its depth");
      break;
    }
    state.PauseTiming();
    tree.Clear();
    state.ResumeTiming();
  }
}

void BM_FindDeepElement(benchmark::State& state) {
  // Element 1,000,000 lies seven levels down with fan-out 10.
  Find(state, Deep(), 1000000, 7);
}
BENCHMARK(BM_FindDeepElement)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_FindElementUnderTwoWideNodes(benchmark::State& state) {
  // Element 999,999 lies under element 10, a child of the root: both have ~100,000
  // children, and both are restored on the way.
  Find(state, Wide(), 999999, 3);
}
BENCHMARK(BM_FindElementUnderTwoWideNodes)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
