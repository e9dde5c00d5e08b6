// The learning day on a collection of a million elements with about 100,000 items due
// today, and on one four times as large: opening it and collecting today's outstanding
// elements sorted by priority, then grading and committing items one by one in the order
// learning takes them (history, retention records, schedule, workload, statistics,
// element record, optimization record, header and the outstanding queues each time).
//
// The open benchmark reports the memory the open collection holds, per element, from the
// process's resident size; with QV_BENCH_COLD set each of its opens reads the files from
// the disk (dropped from the system's cache before it), else only the first does. The commit benchmark (at a million and ten million elements)
// reports the median, the 99th percentile and the slowest commit, the bytes the commits
// hand to the kernel per commit (write and pwrite calls, /proc/self/io), which must not
// grow with the collection, the bytes of the pages those writes mark for the disk
// (page_bytes_per_commit: what the disk is given, a page at least per place written; with
// QV_BENCH_PAGES set, file by file on the error output, and with QV_BENCH_PAGES=each
// every write), and the syncs per commit: each commit returns only once it is
// on the disk (the store journal's protocol), and the times include those syncs (one
// fdatasync of the journal per grade; the first grade after the open two, for the first
// changes of the session). It also tells which commit was the slowest and the syncs it
// asked for (a journal checkpoint would force every file written since the last one).
// The disk's part is told apart from the rest: each commit's time spent in its syncs
// (fdatasync and fsync calls of the thread that commits; files forced in the background
// are not waited for), the time outside them, and the processor time the commit took,
// with their medians and slowest. The disk's own sync, alone, is measured too: the floor
// under every commit's time.
// The last benchmark does the same for memorizing new material and repeating it, which
// move elements in the pending and priority queues.
//
// Bytes of pages a grade marks for the disk, 1,000 grades, one machine, one session, the
// collections dropped from the system's cache before each run (kept with QV_BENCH_KEEP):
//                       a million elements      ten million
//   before               246.7 KiB (6.3 KB)     354.8 KiB (6.3 KB)     (in write calls)
//   after                 12.6 KiB (2.6 KB)      14.2-14.4 KiB (2.6 KB)
// Before, the journal's entries landed in the large pages its room was written in (256 KB
// writes) and every commit's sync wrote such a page whole (231 KB a grade); reads with the
// system's read-ahead left element records in large pages too (up to 122 KB a grade at
// ten million). After: the journal's 6.3 KB, the element record's and the schedule's page
// (4 KB each), the rest a few hundred bytes. The commits' median time stayed with the
// disk's sync (one a grade; 4-6 ms a sync on that machine under load).
//
// The first commit after the open, three runs each, medians, one session on a machine
// that other builds kept busy (load 13-19 on 8 cores; a commit's median 3.9 ms, 3.2 ms of
// it the disk's sync):
//                                  a million elements      ten million
//   before: time (processor)        8.5 ms (2.0 ms)         23.8 ms (2.4 ms)
//   after                           3.7 ms (1.1 ms)         16.7 ms (1.3 ms)
//   after 3 s (QV_BENCH_SETTLE=3)                before 53.6 ms (2.7), after 5.2 ms (1.5)
// Before, the first commit wrote the journal's room (128 writes of a small page) and its
// sync forced that room and the file's new size with the entries. The room is now written
// when the journal is bound and forced in the background during the open. What is left of
// the first commit's sync is the open's own files (today's queues, forced in the
// background) still going to the disk when the grade comes right after the open.
// Now the open, and its sort, end once those files are on the disk. Ten million elements,
// three runs each, before and after side by side in one session (load 13-16 on 8 cores):
//   first commit           before 28.9, 16.0, 11.1 ms (median 16.0)
//                          after   1.2,  6.4,  2.7 ms (median 2.7)
//   open and sorted queue  before 1.02, 0.91 s; after 0.96, 1.03 s (the save step
//                          0.06 s before, 0.08 s after: the wait for the queues' forcing)
// The commits after the first took 0.7-4.0 ms (median) in both, as the shared disk allowed.
//
// Opening and sorting today's queue (median_s), three runs each, medians, one session on
// that busy machine; "earlier" is the build before the open's parallel reads and reads
// without read-ahead, "main" this one before the journal's room moved to the open and the
// element file's reads ahead of the collecting threads were kept to large files:
//                       earlier    main      now
//   a million, warm     0.312 s    0.253 s   0.212 s
//   a million, cold     0.249 s    0.320 s   0.353 s
//   ten million, warm   1.92 s     1.72 s    1.63 s
//   ten million, cold   3.16 s     2.55 s    2.65 s
// The runs of one column spread by up to a third (other builds shared the disk). A cold
// million still opens more slowly than earlier: its element records are read without the
// system's read-ahead, which would fill large pages that every grade's sync then writes
// whole; the reads ahead of the collecting threads neither helped nor hurt it there.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <time.h>
#include <malloc.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "collection/commits.h"
#include "collection/database.h"
#include "collection/learning_queues.h"
#include "collection_generator.h"
#include "foundation/queue.h"
#include "foundation/store_journal.h"
#include "platform/program_folder.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Nanoseconds the thread has spent in the syncs so far.
thread_local std::int64_t gSyncNanos = 0;

// The thread's processor time in seconds.
double ThreadSeconds() {
  timespec now {};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

template <class F>
int TimedSync(const char* name, int fd) {
  static const auto real = reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
  const auto start = Clock::now();
  const int result = real(fd);
  gSyncNanos += std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
  return result;
}

}  // namespace

// The program's syncs come here first: they are timed, then made.
extern "C" int fdatasync(int fd) { return TimedSync<int (*)(int)>("fdatasync", fd); }
extern "C" int fsync(int fd) { return TimedSync<int (*)(int)>("fsync", fd); }

namespace {

// With QV_BENCH_PAGES set, the commit benchmark tells, per file, the writes its commits
// made and the bytes of the pages they marked for the disk (taken around each pwrite).
struct TFilePages {
  double writes = 0;
  double bytes = 0;
  double dirtied = 0;
};
bool gCountPages = false;
std::map<std::string, TFilePages> gFilePages;

double DirtiedNow() {
  char text[1024];
  const int fd = ::open("/proc/self/io", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  const ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  text[n > 0 ? n : 0] = '\0';
  const char* at = std::strstr(text, "write_bytes:");
  return at ? std::atof(at + 12) : 0;
}

}  // namespace

extern "C" ssize_t pwrite64(int fd, const void* data, size_t length, off_t offset) {
  static const auto real = reinterpret_cast<ssize_t (*)(int, const void*, size_t, off_t)>(::dlsym(RTLD_NEXT, "pwrite64"));
  if (!gCountPages) return real(fd, data, length, offset);
  const double before = DirtiedNow();
  const ssize_t result = real(fd, data, length, offset);
  const double after = DirtiedNow();
  char link[64], path[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = ::readlink(link, path, sizeof path - 1);
  path[n > 0 ? n : 0] = '\0';
  // The name without its folders, for a table that reads the same at every size.
  const char* name = std::strrchr(path, '/');
  TFilePages& file = gFilePages[name ? name + 1 : path];
  file.writes += 1;
  file.bytes += static_cast<double>(length);
  file.dirtied += after - before;
  // QV_BENCH_PAGES=each tells every write too: where it was and what it marked.
  static const bool each = std::strcmp(std::getenv("QV_BENCH_PAGES"), "each") == 0;
  if (each)
    std::fprintf(stderr, "write %s at %lld, %zu bytes: %.0f bytes of pages\n", path, static_cast<long long>(offset),
                 length, after - before);
  return result;
}
extern "C" ssize_t pwrite(int fd, const void* data, size_t length, off_t offset) {
  return pwrite64(fd, data, length, offset);
}

namespace {

// The moment on the monotonic clock, in seconds (steady_clock is that clock here).
double MonotonicSeconds(Clock::time_point at) { return std::chrono::duration<double>(at.time_since_epoch()).count(); }

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// The process's resident size in bytes.
double ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  long long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE));
}

// A figure of /proc/self/io: "wchar:" the bytes passed to write calls by the process so
// far, "write_bytes:" those of the pages its writes marked for the disk (a page already
// marked is not counted again; one written to the disk and written to again is). The
// second is what the disk is given: a write of a few bytes into a large page of the
// system's cache marks the whole page.
double ProcessIo(const char* key) {
  std::ifstream io("/proc/self/io");
  std::string name;
  long long value = 0;
  while (io >> name >> value)
    if (name == key) return static_cast<double>(value);
  return 0;
}
double BytesWritten() { return ProcessIo("wchar:"); }
double BytesDirtied() { return ProcessIo("write_bytes:"); }

// The seconds each step of the last OpenAndSort took: open, collect, sort, save.
double gSteps[4] = {};

void OpenAndSort(qv::TDatabase& db, const qv::bench::TGeneratedCollection& made) {
  std::string path = made.knoPath;
  auto at = Clock::now();
  const auto step = [&at](int k) {
    gSteps[k] = Seconds(at);
    at = Clock::now();
  };
  db.OpenCollection(path, true);
  step(0);
  db.CollectTodaysOutstanding(true);
  step(1);
  db.OutstandingQueue()->SortByPriority();
  step(2);
  // The program saves the queues once they are sorted, and its sort at the open ends
  // when they are on the disk.
  db.SaveQueues();
  qv::WaitForBackgroundForces();
  step(3);
}

void BM_OpenAndSortOutstanding(benchmark::State& state) {
  const auto& made = qv::bench::DueCollection(static_cast<std::int32_t>(state.range(0)));
  int due = 0;
  double memory = 0;
  // With QV_BENCH_COLD set, every open reads the collection from the disk (its files are
  // dropped from the system's cache first); without it the first open is cold and the
  // others warm.
  const bool cold = std::getenv("QV_BENCH_COLD") != nullptr;
  std::vector<double> times;
  for (auto _ : state) {
    if (cold) qv::bench::DropFromCache(made.knoPath);
    ::malloc_trim(0);
    const double before = ResidentBytes();
    auto db = std::make_unique<qv::TDatabase>();
    const auto start = Clock::now();
    OpenAndSort(*db, made);
    times.push_back(Seconds(start));
    state.SetIterationTime(times.back());
    memory = std::max(memory, ResidentBytes() - before);
    due = db->OutstandingQueue()->Count();
    if (!db->CollectionOpen() || due == 0) state.SkipWithError("No outstanding elements");
    db->CloseCollection();
  }
  std::sort(times.begin(), times.end());
  if (!times.empty()) state.counters["median_s"] = times[times.size() / 2];
  state.counters["outstanding"] = due;
  state.counters["open_s"] = gSteps[0];
  state.counters["collect_s"] = gSteps[1];
  state.counters["sort_s"] = gSteps[2];
  state.counters["save_s"] = gSteps[3];
  state.counters["elements"] = made.elements;
  state.counters["memory_bytes_per_element"] = memory / made.elements;
}
BENCHMARK(BM_OpenAndSortOutstanding)
    ->Arg(1000000)
    ->Arg(4000000)
    ->Arg(10000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_GradeAndCommit(benchmark::State& state) {
  const auto& made = qv::bench::DueCollection(static_cast<std::int32_t>(state.range(0)));
  qv::TDatabase db;
  OpenAndSort(db, made);
  // With QV_BENCH_SETTLE naming a number of seconds, the run waits that long before the
  // first grade, as a user who reads the first question does: the queues the open saved
  // after sorting reach the disk meanwhile, and the first commit's sync does not queue
  // behind them.
  if (const char* settle = std::getenv("QV_BENCH_SETTLE")) ::sleep(static_cast<unsigned>(std::atoi(settle)));
  // With QV_BENCH_CHECKPOINT naming a size in bytes, the journal is emptied by a
  // checkpoint whenever a commit leaves it larger (the program's bound is 16 MB, reached
  // after thousands of grades): what such a commit costs shows as the slowest.
  if (const char* bound = std::getenv("QV_BENCH_CHECKPOINT")) qv::SetStoreJournalCheckpointSize(std::atoll(bound));
  qv::SetLearningMode(qv::lmOutstanding);
  std::vector<double> times, syncTimes, ownTimes, cpuTimes;
  times.reserve(static_cast<std::size_t>(state.max_iterations));
  // The slowest commit: which one it was and the syncs it asked for (a checkpoint forces
  // every file written since the last one).
  double slowest = -1;
  double slowestAt = 0;
  double slowestSyncs = 0;
  double firstSyncs = 0;
  const double writtenBefore = BytesWritten();
  const double dirtiedBefore = BytesDirtied();
  const std::int64_t syncsBefore = qv::StoreJournalSyncCount();
  gFilePages.clear();
  gCountPages = std::getenv("QV_BENCH_PAGES") != nullptr;
  for (auto _ : state) {
    // Learning takes the head of the outstanding queue; every element due is an item.
    const std::int32_t n = db.OutstandingQueue()->PeekFirst();
    if (n == 0) {
      state.SkipWithError("No outstanding item left");
      break;
    }
    const std::int64_t syncsAtStart = qv::StoreJournalSyncCount();
    const std::int64_t syncNanosAtStart = gSyncNanos;
    const double cpuAtStart = ThreadSeconds();
    const auto start = Clock::now();
    qv::CommitItemGrade(db, n, 4);
    const double seconds = Seconds(start);
    const double cpuSeconds = ThreadSeconds() - cpuAtStart;
    cpuTimes.push_back(cpuSeconds);
    const double syncSeconds = static_cast<double>(gSyncNanos - syncNanosAtStart) * 1e-9;
    syncTimes.push_back(syncSeconds);
    ownTimes.push_back(seconds - syncSeconds);
    state.SetIterationTime(seconds);
    if (times.empty()) firstSyncs = static_cast<double>(qv::StoreJournalSyncCount() - syncsAtStart);
    // With QV_BENCH_TRACE set, each commit's time and syncs go to the error output, with
    // the moment it began on the monotonic clock (to find it in a system trace).
    if (std::getenv("QV_BENCH_TRACE"))
      std::fprintf(stderr, "commit %zu %.3f ms %lld syncs %.3f ms in them %.3f ms processor at %.6f\n",
                   times.size() + 1, seconds * 1e3,
                   static_cast<long long>(qv::StoreJournalSyncCount() - syncsAtStart), syncSeconds * 1e3,
                   cpuSeconds * 1e3, MonotonicSeconds(start));
    if (seconds > slowest) {
      slowest = seconds;
      slowestAt = static_cast<double>(times.size() + 1);
      slowestSyncs = static_cast<double>(qv::StoreJournalSyncCount() - syncsAtStart);
    }
    times.push_back(seconds);
    if (db.OutstandingQueue()->PeekFirst() == n) {
      state.SkipWithError("The item stayed outstanding");
      break;
    }
  }
  const double written = BytesWritten() - writtenBefore;
  const double dirtied = BytesDirtied() - dirtiedBefore;
  gCountPages = false;
  const double syncs = static_cast<double>(qv::StoreJournalSyncCount() - syncsBefore);
  qv::SetLearningMode(qv::lmNotLearning);
  if (!times.empty())
    for (const auto& [name, file] : gFilePages)
      std::fprintf(stderr, "%d elements: %-24s %6.2f writes %8.0f bytes %8.0f bytes of pages per commit\n",
                   made.elements, name.c_str(), file.writes / static_cast<double>(times.size()),
                   file.bytes / static_cast<double>(times.size()), file.dirtied / static_cast<double>(times.size()));
  qv::SetStoreJournalCheckpointSize(0);
  db.CloseCollection();
  if (!times.empty()) {
    state.counters["bytes_written_per_commit"] = written / static_cast<double>(times.size());
    state.counters["page_bytes_per_commit"] = dirtied / static_cast<double>(times.size());
    state.counters["syncs_per_commit"] = syncs / static_cast<double>(times.size());
    state.counters["first_ms"] = times.front() * 1e3;
    state.counters["first_commit_syncs"] = firstSyncs;
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2] * 1e3;
    state.counters["p99_ms"] = times[times.size() * 99 / 100] * 1e3;
    state.counters["max_ms"] = times.back() * 1e3;
    state.counters["max_commit_number"] = slowestAt;
    state.counters["max_commit_syncs"] = slowestSyncs;
    std::sort(syncTimes.begin(), syncTimes.end());
    std::sort(ownTimes.begin(), ownTimes.end());
    std::sort(cpuTimes.begin(), cpuTimes.end());
    state.counters["cpu_median_ms"] = cpuTimes[cpuTimes.size() / 2] * 1e3;
    state.counters["cpu_max_ms"] = cpuTimes.back() * 1e3;
    state.counters["sync_median_ms"] = syncTimes[syncTimes.size() / 2] * 1e3;
    state.counters["sync_max_ms"] = syncTimes.back() * 1e3;
    state.counters["own_median_ms"] = ownTimes[ownTimes.size() / 2] * 1e3;
    state.counters["own_max_ms"] = ownTimes.back() * 1e3;
  }
  state.counters["elements"] = made.elements;
}
BENCHMARK(BM_GradeAndCommit)
    ->Arg(1000000)
    ->Arg(4000000)
    ->Arg(10000000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(1000);

// What the disk alone gives: 1,000 appends of a commit's size (5.6 KB) to a file in the
// folder the collections are in, each forced with fdatasync, which is all a commit must
// wait for. Its median and slowest are the floor under the commits' figures: a commit
// cannot return sooner than one such sync, and a slow one of the disk (or a stall of the
// machine) shows in both alike.
void BM_DiskSyncAlone(benchmark::State& state) {
  const char* keep = std::getenv("QV_BENCH_KEEP");
  static qv::bench::TBenchHome home;
  const fs::path file = (keep && *keep ? fs::path(keep) : home.path) / "sync-alone.dat";
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    state.SkipWithError("The file could not be made");
    return;
  }
  // Room written ahead, as the journal keeps it, so that the appends allocate nothing.
  const std::string zeros(std::size_t{1} << 20, '\0');
  for (off_t at = 0; at < (off_t{16} << 20); at += static_cast<off_t>(zeros.size()))
    if (::pwrite(fd, zeros.data(), zeros.size(), at) != static_cast<ssize_t>(zeros.size())) state.SkipWithError("No room");
  ::fdatasync(fd);
  const std::string entry(5600, 'x');
  off_t at = 0;
  std::vector<double> times;
  times.reserve(static_cast<std::size_t>(state.max_iterations));
  for (auto _ : state) {
    const auto start = Clock::now();
    if (::pwrite(fd, entry.data(), entry.size(), at) != static_cast<ssize_t>(entry.size()) || ::fdatasync(fd) != 0) {
      state.SkipWithError("The write or its sync failed");
      break;
    }
    at += static_cast<off_t>(entry.size());
    times.push_back(Seconds(start));
    state.SetIterationTime(times.back());
  }
  ::close(fd);
  fs::remove(file);
  if (!times.empty()) {
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2] * 1e3;
    state.counters["p99_ms"] = times[times.size() * 99 / 100] * 1e3;
    state.counters["max_ms"] = times.back() * 1e3;
  }
}
BENCHMARK(BM_DiskSyncAlone)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(1000);

// Memorizing new material and reviewing it again: each step memorizes the head of the
// pending queue (a hole in intact.dat) and then repeats it now with a much longer
// interval, which moves it far down the priority queue (priority.sub). The bytes written
// per step must not grow with the queues either.
void BM_MemorizeAndRepeat(benchmark::State& state) {
  const auto& made = qv::bench::DueCollection(static_cast<std::int32_t>(state.range(0)));
  qv::TDatabase db;
  std::string path = made.knoPath;
  db.OpenCollection(path, true);
  std::vector<double> times;
  times.reserve(static_cast<std::size_t>(state.max_iterations));
  const double writtenBefore = BytesWritten();
  for (auto _ : state) {
    const std::int32_t n = db.PendingQueue()->PeekFirst();
    if (n == 0) {
      state.SkipWithError("No pending element left");
      break;
    }
    const auto start = Clock::now();
    if (!db.CommitElement(n, 0, false)) {
      state.SkipWithError("The element was not memorized");
      break;
    }
    db.ForceRepetition(n, 400, false);
    const double seconds = Seconds(start);
    state.SetIterationTime(seconds);
    times.push_back(seconds);
  }
  const double written = BytesWritten() - writtenBefore;
  db.CloseCollection();
  if (!times.empty()) {
    state.counters["bytes_written_per_step"] = written / static_cast<double>(times.size());
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2] * 1e3;
    state.counters["max_ms"] = times.back() * 1e3;
  }
  state.counters["elements"] = made.elements;
}
BENCHMARK(BM_MemorizeAndRepeat)
    ->Arg(1000000)
    ->Arg(4000000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(1000);

}  // namespace

BENCHMARK_MAIN();
