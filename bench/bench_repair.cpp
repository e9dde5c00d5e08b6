// The collection repair (the basic checkup) of the generator's collections through the
// program's own path: the copy made before the repair, the repair's collection object,
// every check of the element records, the tree, the queues, the schedule and the
// distributions, and the reopen. The progress box is a counting window: "updates" is the
// number of times it showed how far the work had come. A second benchmark cancels the
// repair at its 20th poll of the box and measures how soon it stops.
//
// "problems" counts the corrections in the report: the generator leaves the header's
// averages and distributions empty, which the repair fills (17 corrections). With
// QV_KEEP_REPORT=<file> the report of the last run is kept there; QV_REPAIR_ONE_BY_ONE=1
// checks every record on its own instead of in runs on several threads.
//
// BM_RepairAllPhases is the repair with every option of the dialog ticked. The generator's
// elements have no components: the registration finds every one of them empty and
// dismisses it (each dismissal writes the element's record, two repetitions of its
// history, the queues and the statistics), the heaviest case of that phase. With
// QV_KEEP_COLLECTION=<folder> the repaired collection of the last run is copied there
// (header file and folder), to compare the files two builds leave byte for byte.
//
// Run by hand: build/bench/bench_repair, or one size with --benchmark_filter (the ten
// million elements take about 2 GB of disk, most of it the copy made before the repair;
// with QV_BENCH_KEEP the generated collection is kept between runs, see
// collection_generator.h). Targets at a million elements: the basic checkup under 10 s,
// the repair with every option under 10 s.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "collection/repair.h"
#include "collection_generator.h"
#include "foundation/desktop.h"
#include "foundation/file_ops.h"
#include "foundation/folders.h"
#include "foundation/progress_box.h"
#include "foundation/store_journal.h"
#include "shell/collection_repair.h"
#include "shell/program_shell.h"

namespace {

qv::bench::TBenchHome& Home() {
  static qv::bench::TBenchHome home;
  return home;
}

// One generated collection of each size (a copy of the kept one with QV_BENCH_KEEP).
const std::string& Made(std::int32_t elements) {
  static std::map<std::int32_t, std::string> made;
  auto it = made.find(elements);
  if (it == made.end()) it = made.emplace(elements, qv::bench::FreshCollection(Home().path, "c", elements)).first;
  return it->second;
}

// The report is opened by nobody.
class TQuietDesktop final : public qv::TDesktop {
 public:
  int OpenDocument(const std::string&) override { return qv::kShellSuccess; }
};

struct TCounts {
  std::int64_t updates = 0;
  std::int64_t polls = 0;
  std::int64_t cancelAt = 0;
};

// Polls are counted from the start of the repair itself (the copy before it has a box of
// its own).
class TCountingView final : public qv::TProgressView {
 public:
  TCountingView(TCounts& counts, std::string collection) : counts_(counts), collection_(std::move(collection)) {}
  void SetBar(double) override { ++counts_.updates; }
  bool PollCancel() override {
    if (counts_.cancelAt == 0 || qv::InterruptedRepairBackup(collection_).empty()) return false;
    return ++counts_.polls >= counts_.cancelAt;
  }

 private:
  TCounts& counts_;
  std::string collection_;
};

void RunRepair(benchmark::State& state, std::int64_t cancelAt, bool allPhases = false) {
  const std::string& knoPath = Made(static_cast<std::int32_t>(state.range(0)));
  TQuietDesktop desktop;
  qv::TDesktop* previousDesktop = qv::InstallDesktop(&desktop);
  TCounts counts;
  const std::string collection = qv::RemoveExtension(knoPath);
  std::filesystem::create_directories(Home().path / "bin");
  auto previousFactory = qv::InstallProgressViewFactory(
      [&counts, collection] { return std::make_unique<TCountingView>(counts, collection); });
  qv::TProgramShell shell;
  std::string path = knoPath;
  shell.SwitchCollection(path, false);
  qv::RepairOptions() = qv::TRepairOptions{};
  // QV_REPAIR_ONE_BY_ONE=1 checks every record on its own, to compare with the runs.
  const char* oneByOne = std::getenv("QV_REPAIR_ONE_BY_ONE");
  qv::RepairRuns().allowed = oneByOne == nullptr || std::string(oneByOne) != "1";
  if (allPhases) {
    qv::TRepairOptions& options = qv::RepairOptions();
    options.registries = options.tasklists = options.filespace = options.lexicon = options.history = true;
  }
  const std::string report = qv::RemoveExtension(knoPath) + "/reports/Recover.txt";
  bool completed = false;
  const std::int64_t syncsBefore = qv::StoreJournalSyncCount();
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(report);
    counts = TCounts{};
    counts.cancelAt = cancelAt;
    state.ResumeTiming();
    completed = qv::RecoverCollection(shell);
  }
  state.counters["updates"] = static_cast<double>(counts.updates);
  state.counters["polls"] = static_cast<double>(counts.polls);
  // The syncs of the stores the repair asked for (the copy before it included).
  state.counters["syncs"] = static_cast<double>(qv::StoreJournalSyncCount() - syncsBefore);
  // The generator's collection is whole: the repair should find nothing to mend.
  const std::string text = qv::ReadTextFile(report);
  if (const char* keep = std::getenv("QV_KEEP_REPORT")) {
    std::string failure;
    qv::ReplaceWholeFile(keep, text, failure);
  }
  std::int64_t problems = 0;
  for (std::size_t at = text.find("ERROR #"); at != std::string::npos; at = text.find("ERROR #", at + 1)) ++problems;
  state.counters["problems"] = static_cast<double>(problems);
  state.counters["completed"] = completed ? 1 : 0;
  shell.Database().CloseCollection();
  if (const char* keep = std::getenv("QV_KEEP_COLLECTION")) {
    namespace fs = std::filesystem;
    const fs::path to(keep);
    fs::remove_all(to);
    fs::create_directories(to);
    fs::copy(collection, to / fs::path(collection).filename(), fs::copy_options::recursive);
    fs::copy_file(knoPath, to / fs::path(knoPath).filename());
  }
  qv::WaitForBackgroundRemovals();
  // A cancelled repair keeps its copy; the next run makes its own.
  for (int k = 1; k < 100; ++k) {
    const std::string copy = qv::RemoveExtension(knoPath) + "-BeforeRepair" + (k > 1 ? std::to_string(k) : "");
    std::filesystem::remove_all(copy);
    std::filesystem::remove(copy + ".Kno");
  }
  qv::InstallProgressViewFactory(previousFactory);
  qv::InstallDesktop(previousDesktop);
}

void BM_RepairCollection(benchmark::State& state) { RunRepair(state, 0); }
void BM_RepairCancelled(benchmark::State& state) { RunRepair(state, 20); }
// Every phase the dialog offers: registries rebuilt and compared, components registered,
// tasklists, filespace, lexicon and repetition history.
void BM_RepairAllPhases(benchmark::State& state) { RunRepair(state, 0, true); }

BENCHMARK(BM_RepairCollection)->Arg(1000000)->Arg(3000000)->Arg(10000000)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_RepairAllPhases)->Arg(100000)->Arg(1000000)->Arg(4000000)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_RepairCancelled)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
