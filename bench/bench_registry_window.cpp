// The registry window's member list over a text registry of a million and of four
// million members: opening the list (model and view shown and painted), jumping to any
// row, rebuilding the list in place when the window becomes active, finding the next
// member that holds a text, finding past the whole registry, and sorting the registry
// for use frequency. Runs on the offscreen platform.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include <memory>
#include <random>
#include <vector>

#include "collection/database.h"
#include "registries/member_commands.h"
#include "registries/registry_kinds.h"
#include "registries/forms/registry_form.h"
#include "registry_generator.h"

namespace {

using qv::bench::TBenchRegistry;

// A registry of the size with its index built.
struct TIndexedRegistry {
  TBenchRegistry files;
  std::unique_ptr<qv::TTextRegistry> texts;
  std::vector<std::uint8_t> checked;
  explicit TIndexedRegistry(int count) : files(count) {
    texts = std::make_unique<qv::TTextRegistry>(qv::rkText, nullptr, "text");
    texts->Reindex();
    texts->SetSubset(0);
    checked.assign(static_cast<std::size_t>(count) + 1, 0);
  }
};

// The member list as the window builds it.
std::unique_ptr<QTableView> OpenList(qv::TRegistryModel& model) {
  auto view = std::make_unique<QTableView>();
  view->setModel(&model);
  view->horizontalHeader()->hide();
  view->horizontalHeader()->setStretchLastSection(true);
  view->verticalHeader()->hide();
  view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  view->verticalHeader()->setDefaultSectionSize(18);
  view->resize(400, 600);
  view->show();
  view->setCurrentIndex(model.index(0, 0));
  benchmark::DoNotOptimize(view->viewport()->grab());
  return view;
}

void BM_OpenMemberList(benchmark::State& state) {
  TIndexedRegistry registry(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    qv::TRegistryModel model(*registry.texts, registry.checked);
    auto view = OpenList(model);
    if (model.rowCount() != state.range(0)) state.SkipWithError("wrong row count");
  }
}

void BM_ScrollToAnyRow(benchmark::State& state) {
  TIndexedRegistry registry(static_cast<int>(state.range(0)));
  qv::TRegistryModel model(*registry.texts, registry.checked);
  auto view = OpenList(model);
  std::mt19937 random(7);
  std::uniform_int_distribution<int> row(0, model.rowCount() - 1);
  for (auto _ : state) {
    const QModelIndex at = model.index(row(random), 0);
    view->setCurrentIndex(at);
    view->scrollTo(at, QAbstractItemView::PositionAtTop);
    // Rendering the page reads the texts of every row it shows.
    benchmark::DoNotOptimize(view->viewport()->grab());
  }
}

// A registry window that becomes active rebuilds its list where it stood (the list part
// of its redisplay: model reset, current and top rows put back, the page painted).
void BM_RedisplayOnActivation(benchmark::State& state) {
  TIndexedRegistry registry(static_cast<int>(state.range(0)));
  qv::TRegistryModel model(*registry.texts, registry.checked);
  auto view = OpenList(model);
  const QModelIndex middle = model.index(model.rowCount() / 2, 0);
  view->setCurrentIndex(middle);
  view->scrollTo(middle, QAbstractItemView::PositionAtTop);
  for (auto _ : state) {
    const int top = view->indexAt(QPoint(1, 1)).row();
    const int current = view->currentIndex().row();
    model.Reload();
    view->setCurrentIndex(model.index(current, 0));
    view->scrollTo(model.index(top, 0), QAbstractItemView::PositionAtTop);
    benchmark::DoNotOptimize(view->viewport()->grab());
  }
  if (view->indexAt(QPoint(1, 1)).row() != middle.row()) state.SkipWithError("the list moved");
}

// "qqq" stands in about one name of 4,400.
void BM_FindNext(benchmark::State& state) {
  TIndexedRegistry registry(static_cast<int>(state.range(0)));
  std::mt19937 random(11);
  std::uniform_int_distribution<int> start(1, registry.texts->SubsetSize(0));
  for (auto _ : state) benchmark::DoNotOptimize(qv::FindNextMember(*registry.texts, "qqq", qv::frDown, start(random), true));
}

// A text in no member: the whole registry is read.
void BM_FindNextAbsent(benchmark::State& state) {
  TIndexedRegistry registry(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(qv::FindNextMember(*registry.texts, "#none#", qv::frDown, 0, true));
}

void BM_SortForFrequency(benchmark::State& state) {
  TIndexedRegistry registry(static_cast<int>(state.range(0)));
  qv::TDatabase db;
  for (auto _ : state)
    if (!qv::SortRegistry(db, *registry.texts, qv::smFrequency)) state.SkipWithError("sort failed");
}

#define QV_SIZES ->Arg(1000000)->Arg(4000000)->Unit(benchmark::kMillisecond)->UseRealTime()
BENCHMARK(BM_OpenMemberList) QV_SIZES->Iterations(3);
BENCHMARK(BM_ScrollToAnyRow) QV_SIZES->Iterations(200);
BENCHMARK(BM_RedisplayOnActivation) QV_SIZES->Iterations(50);
BENCHMARK(BM_FindNext) QV_SIZES->Iterations(200);
BENCHMARK(BM_FindNextAbsent) QV_SIZES->Iterations(3);
BENCHMARK(BM_SortForFrequency) QV_SIZES->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
