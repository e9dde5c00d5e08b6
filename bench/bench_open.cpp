// The open of a collection of a million and of ten million elements (about a tenth of
// them due today, see DueCollection), and the first grade after it.
//
// BM_Open/<elements>/<cold>: the time of the open alone (TDatabase::OpenCollection: the
// header, the checks of an open, the queues, the registries, today's outstanding
// elements), five opens, their median, fastest and slowest. Warm (cold 0): the files are
// in the system's cache, as the untimed open before the first left them. Cold (cold 1):
// before each open the collection's own files are forced to the disk and dropped from the
// system's cache (posix_fadvise DONTNEED on each), nothing else of the machine's.
//
// BM_FirstGrade/<elements>/<way>: the first grade after the open, and the nine after it,
// as learning gives them; three opens, each followed by ten grades. Way 0: the core's
// commit of a grade (CommitItemGrade), on the queues the open collected and sorted, as
// the commit benchmark does. Way 1: the learning cycle's own grade in an element window
// (Learn, Show answer, Good, then Next repetition, timed: the commit of the grade and the
// move to the next item). The open before the grades is warm, as in BM_Open.
// first_ms is the median of the first grades, next_ms that of the grades after them;
// first_syncs and next_syncs the syncs each asked for (medians).
//
// Run by hand (never as a test):
//   QV_BENCH_KEEP=/tmp/<you>/keep build/bench/bench_open --benchmark_filter=BM_Open
// With QV_BENCH_KEEP the collections are made once there and used again (a collection of
// ten million elements takes a minute and about 1 GB); the grades change them, so that
// before/after runs are made on fresh copies of the same collection.
//
// Targets: the open no slower than before the reads without read-ahead, warm and cold;
// the first grade at ten million under 3 ms both ways; the bytes of pages a grade marks
// for the disk (bench_commit's page_bytes_per_commit) unchanged or lower.
//
// Before and after the open's reads in small pages, its schedule read in place, its
// forcing of the folders of the files it made and the learning cycle's grade in one store
// operation; one machine, one session, interleaved (before, after, three times each) on
// fresh copies of the same collections, medians of the runs' medians [their range], a
// machine shared with other builds (load 14-19 on 8 cores; the open at 10^6 from a
// later run of the same kind, once the small pages were asked for a read-ahead window
// at a time):
//                                  before                  after
//   open, 10^7, warm               1.40 s [1.24-1.51]      0.53 s [0.46-0.77]
//   open, 10^7, cold               2.49 s [1.79-2.53]      1.23 s [1.01-1.44]
//   open, 10^6, warm               0.052 s [0.051-0.059]   0.116 s [0.064-0.205]
//   open, 10^6, cold               0.163 s [0.129-0.183]   0.154 s [0.112-0.160]
//   first grade, core, 10^7        11.9 ms, 2 syncs        5.3 ms [3.2-8.0], 1 sync
//   first grade, core, 10^6        6.8 ms, 2 syncs         4.1 ms [3.7-8.0], 1 sync
//   first grade, cycle, 10^7       36.0 ms, 6 syncs        31.1 ms [25.6-31.6], 2 syncs
//   later grades, cycle, 10^7      17.0 ms, 5 syncs        16.3 ms, 2 syncs
//   bytes of pages a grade marks   391 KB (10^7), 25 KB    17.8 KB (10^7), 13.9 KB
//     (bench_commit)               (10^6)                  (10^6)
// The grades' times are the disk's syncs for the most part (a sync took 1-4 ms on that
// machine). The cycle's grade goes on to show the next item, whose element history is
// written whole with syncs of its own: that, not the commit, is most of its time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "collection/commits.h"
#include "collection/damage_checks.h"
#include "collection/database.h"
#include "collection/learning_queues.h"
#include "collection_generator.h"
#include "element_window/element_window.h"
#include "element_window/element_window_view.h"
#include "foundation/queue.h"
#include "foundation/store_journal.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The median, fastest and slowest of the times, in the unit's multiple of a second.
void ReportTimes(benchmark::State& state, const std::string& name, const std::vector<double>& times, double unit) {
  if (times.empty()) return;
  state.counters[name] = Median(times) * unit;
  state.counters[name + "_min"] = *std::min_element(times.begin(), times.end()) * unit;
  state.counters[name + "_max"] = *std::max_element(times.begin(), times.end()) * unit;
}

bool OpenSound(qv::TDatabase& db, const qv::bench::TGeneratedCollection& made) {
  std::string path = made.knoPath;
  db.OpenCollection(path, true);
  return db.CollectionOpen() && qv::DamageFound(db).empty();
}

void BM_Open(benchmark::State& state) {
  const auto& made = qv::bench::DueCollection(static_cast<std::int32_t>(state.range(0)));
  const bool cold = state.range(1) != 0;
  if (!cold) {
    qv::TDatabase db;
    OpenSound(db, made);
    db.CloseCollection();
  }
  std::vector<double> times;
  for (auto _ : state) {
    if (cold) qv::bench::DropFromCache(made.knoPath);
    auto db = std::make_unique<qv::TDatabase>();
    const auto start = Clock::now();
    std::string path = made.knoPath;
    db->OpenCollection(path, true);
    times.push_back(Seconds(start));
    state.SetIterationTime(times.back());
    if (!db->CollectionOpen() || !qv::DamageFound(*db).empty()) {
      state.SkipWithError("The collection did not open sound");
      break;
    }
    db->CloseCollection();
  }
  ReportTimes(state, "open_s", times, 1);
  state.counters["elements"] = made.elements;
}
BENCHMARK(BM_Open)
    ->ArgsProduct({{1000000, 10000000}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// An element window with nothing on screen: the learning cycle runs as in the program.
class TQuietView final : public qv::TElementWindowView {
 public:
  void ShowPage(qv::TLearningBarPage) override {}
  void SetPartVisible(qv::TElWindPart, bool) override {}
  void SetButtonEnabled(qv::TElWindButton, bool) override {}
  void SetButtonVisible(qv::TElWindButton, bool) override {}
  void SetButtonHint(qv::TElWindButton, const std::string&) override {}
  void SetDefaultButton(qv::TElWindButton) override {}
  bool CanFocusButton(qv::TElWindButton) override { return true; }
  void FocusButton(qv::TElWindButton) override {}
  void SetRepetitionCancelCaption(const std::string&, const std::string&) override {}
  void SetGradeComboIndex(int) override {}
  void SetTopicStatus(const std::string&) override {}
  bool TopicStatusIsRed() override { return false; }
  void Flash(int, double) override {}
  void Beep(bool) override {}
  void FreezeDrawing(bool) override {}
  void SetHourglass(bool) override {}
  void SetCaption(const std::u16string&) override {}
  bool IsActiveAndVisible() override { return true; }
  void RestoreIfMinimized() override {}
  void BringToFront() override {}
  bool FocusComponent(int) override { return false; }
  void Post(qv::TElWindMessage, std::int32_t) override {}
  int ScrollX() override { return 0; }
  int ScrollY() override { return 0; }
  int PaintBoxWidth() override { return 800; }
  int PaintBoxHeight() override { return 600; }
  int ClientWidth() override { return 800; }
  int ClientHeight() override { return 600; }
  std::int32_t ScrollBoxColor() override { return 0xFFFFFF; }
  void SetScrollBoxColor(std::int32_t) override {}
  void RepaintScrollBox() override {}
  void SetShadow(const qv::TComponentRect&, bool) override {}
  void SetComponentMenuOn(bool) override {}
};

constexpr int kGradesAfterOpen = 10;

// Ten grades after the open through the core's commit; their times.
bool CoreGrades(qv::TDatabase& db, std::vector<double>& times, std::vector<double>& syncs) {
  // The program sorts today's queue at the open and saves the queues; its sort ends once
  // they are on the disk.
  db.OutstandingQueue()->SortByPriority();
  db.SaveQueues();
  qv::WaitForBackgroundForces();
  qv::SetLearningMode(qv::lmOutstanding);
  bool graded = true;
  for (int k = 0; k < kGradesAfterOpen && graded; ++k) {
    const std::int32_t n = db.OutstandingQueue()->PeekFirst();
    const std::int64_t syncsBefore = qv::StoreJournalSyncCount();
    const auto start = Clock::now();
    if (n != 0) qv::CommitItemGrade(db, n, 4);
    times.push_back(Seconds(start));
    syncs.push_back(static_cast<double>(qv::StoreJournalSyncCount() - syncsBefore));
    graded = n != 0 && db.OutstandingQueue()->PeekFirst() != n;
  }
  qv::SetLearningMode(qv::lmNotLearning);
  return graded;
}

// Ten grades after the open in the learning cycle of an element window; their times.
bool CycleGrades(qv::TDatabase& db, std::vector<double>& times, std::vector<double>& syncs) {
  TQuietView view;
  qv::TElWind window(db, view);
  window.LearnClick();
  bool graded = true;
  for (int k = 0; k < kGradesAfterOpen && graded; ++k) {
    const std::int32_t n = window.DisplayedElement();
    window.ShowAnswerClick();
    window.GradeClick(4);
    const std::int64_t syncsBefore = qv::StoreJournalSyncCount();
    const auto start = Clock::now();
    window.NextRepetitionClick();
    times.push_back(Seconds(start));
    syncs.push_back(static_cast<double>(qv::StoreJournalSyncCount() - syncsBefore));
    qv::TItemInfo record{};
    graded = n != 0 && db.ReadElementData(n, record) && record.LastRepetition == db.Today();
  }
  window.StopButtonClick();
  return graded;
}

void BM_FirstGrade(benchmark::State& state) {
  const auto& made = qv::bench::DueCollection(static_cast<std::int32_t>(state.range(0)));
  const bool cycle = state.range(1) != 0;
  {
    qv::TDatabase db;
    OpenSound(db, made);
    db.CloseCollection();
  }
  std::vector<double> first, next, firstSyncs, nextSyncs;
  for (auto _ : state) {
    state.PauseTiming();
    auto db = std::make_unique<qv::TDatabase>();
    if (!OpenSound(*db, made)) {
      state.SkipWithError("The collection did not open sound");
      break;
    }
    std::vector<double> times, syncs;
    const bool graded = cycle ? CycleGrades(*db, times, syncs) : CoreGrades(*db, times, syncs);
    db->CloseCollection();
    state.ResumeTiming();
    if (!graded || times.empty()) {
      state.SkipWithError("An item was not graded");
      break;
    }
    state.SetIterationTime(times.front());
    first.push_back(times.front());
    next.insert(next.end(), times.begin() + 1, times.end());
    firstSyncs.push_back(syncs.front());
    nextSyncs.insert(nextSyncs.end(), syncs.begin() + 1, syncs.end());
  }
  ReportTimes(state, "first_ms", first, 1e3);
  state.counters["next_ms"] = Median(next) * 1e3;
  state.counters["first_syncs"] = Median(firstSyncs);
  state.counters["next_syncs"] = Median(nextSyncs);
  state.counters["elements"] = made.elements;
}
BENCHMARK(BM_FirstGrade)
    ->ArgsProduct({{1000000, 10000000}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
