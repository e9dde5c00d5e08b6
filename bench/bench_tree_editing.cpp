// Editing the knowledge tree of large collections: (a) moving a branch of about 100,000
// elements under another element and back, with the contents tree reading again only the
// children of the two parents; (b) deleting such a branch; (c) arranging 10,000 children
// of one element in folders of 70.
//
// The generator's tree is laid out level by level with a fan-out of 10, the last level
// filled from the left, so element 2 (the first child of the root) holds about 111,000
// elements at 10^6 and 1,111,000 at 3 x 10^6 (the whole partial last level lies below
// it). For (c) the fan-out is 10,000: element 2 has 10,000 children.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "browsing/contents_tree.h"
#include "collection/database.h"
#include "collection_generator.h"

namespace {

qv::bench::TBenchHome& Home() {
  static qv::bench::TBenchHome home;
  return home;
}

// A fresh copy of a generated collection for each run that changes it.
std::unique_ptr<qv::TDatabase> Fresh(const std::string& name, std::int32_t elements, std::int32_t fanout) {
  qv::bench::TGeneratorOptions options;
  options.elements = elements;
  options.fanout = fanout;
  const qv::bench::TGeneratedCollection made =
      qv::bench::GenerateCollection((Home().path / (name + ".Kno")).string(), options);
  auto db = std::make_unique<qv::TDatabase>();
  std::string path = made.knoPath;
  db->OpenCollection(path, true);
  if (!db->CollectionOpen()) return nullptr;
  return db;
}

void BM_MoveBranchWithContentsRefresh(benchmark::State& state) {
  qv::TDatabase& db = qv::bench::OpenedGeneratedCollection(static_cast<std::int32_t>(state.range(0)), "move");
  if (!db.CollectionOpen()) {
    state.SkipWithError("The collection did not open");
    return;
  }
  const std::int32_t branch = 2;
  const std::int32_t size = db.GetDescendantCount(branch) + 1;
  // The window shows the root's children and the target's children.
  qv::TContentsTree tree(db);
  tree.ReloadTree();
  tree.RestoreNode(tree.FindNode(3));
  for (auto _ : state) {
    // The collection stays open between runs: the branch goes back and forth.
    const bool under3 = db.GetParent(branch) == 3;
    const bool moved = under3 ? db.MoveElement(branch, 4, 1) : db.MoveElement(branch, 3, 0);
    if (!moved) {
      state.SkipWithError("The branch did not move");
      break;
    }
    tree.RebuildChildren(1);
    tree.RebuildChildren(3);
    benchmark::DoNotOptimize(tree.LoadedCount());
  }
  state.counters["branch"] = size;
  state.counters["loaded nodes"] = static_cast<double>(tree.LoadedCount());
}
BENCHMARK(BM_MoveBranchWithContentsRefresh)->Arg(1000000)->Arg(3000000)->Unit(benchmark::kMillisecond);

void BM_DeleteBranch(benchmark::State& state) {
  std::int32_t size = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<qv::TDatabase> db = Fresh("delete", static_cast<std::int32_t>(state.range(0)), 10);
    if (!db) {
      state.SkipWithError("The collection did not open");
      break;
    }
    size = db->GetDescendantCount(2) + 1;
    qv::TContentsTree tree(*db);
    tree.ReloadTree();
    state.ResumeTiming();
    db->DeleteBranch(2);
    tree.RebuildChildren(1);
    state.PauseTiming();
    if (!db->IsDeleted(2)) state.SkipWithError("The branch was not deleted");
    db->CloseCollection();
    db.reset();
    state.ResumeTiming();
  }
  state.counters["branch"] = size;
}
BENCHMARK(BM_DeleteBranch)->Arg(1000000)->Arg(3000000)->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_ArrangeTenThousandChildrenInFolders(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<qv::TDatabase> db = Fresh("arrange", static_cast<std::int32_t>(state.range(0)), 10000);
    if (!db || db->GetChildrenCount(2) != 10000) {
      state.SkipWithError("The collection did not open with 10,000 children under #2");
      break;
    }
    state.ResumeTiming();
    db->ArrangeInFolders(2, 70, false);
    state.PauseTiming();
    if (db->GetChildrenCount(2) != 12) state.SkipWithError("Not 12 folders");
    db->CloseCollection();
    db.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ArrangeTenThousandChildrenInFolders)->Arg(1000000)->Arg(3000000)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
