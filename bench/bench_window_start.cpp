// The window start: the program started as a process, as the user starts it, until the
// collection's element window and contents window are on the screen and painted, with a
// generated collection of a million and of ten million elements as the last one used. The
// program runs on a virtual X display of the benchmark's own (Xvfb, 1280x1024, no window
// manager) with a program folder of its own whose recent list names the collection, and
// without a saved window layout, so that the contents window shows beside the element
// window (as at the first start; a layout saved by a beginner's start keeps the element
// window alone, and the start would not show the tree). The program says when its first
// windows are painted (the line of the step "shown" on its
// error output under QUELVARON_START_TIMES, which start_times.h describes), and the time
// runs from the moment before the process is made until that line is read. Each start
// ends with a termination signal, which closes the collection as Exit does, and the next
// start waits for the program's end. The first start of each size is not timed: the timed
// ones find the collection's files in the system's cache (warm), as the start of a user who
// used the collection last time does.
//
// Reported: the median start (median_s), the fastest and the slowest, the open of the
// collection within it (open_median_s: from the step "collection opening" to "collection
// open"), and the processor time the program had taken by then, all its threads
// (cpu_median_s), which a busy machine changes less than the time on the clock. With QV_BENCH_STEPS set every start's steps are written to the error output,
// so that one can see where the time goes.
//
// Run: build/bench/bench_window_start (needs Xvfb; the collections are made under
// TMPDIR, and with QV_BENCH_KEEP naming a folder they are made there once and copied).
// QV_BENCH_STARTS sets the number of timed starts (5 by default); QV_BENCH_PROGRAM names
// another build of the program to start (an earlier one, for figures side by side).
// Target: under 0.4 s at a million elements and under 0.6 s at ten million.
//
// Before and after the HTML views drew in software, one session on the shared machine,
// three runs of each build interleaved (A B A B A B), five timed starts a run, the same
// kept collections; load 16-22 on 8 cores. Medians of the runs' medians, and the range of
// every start:
//                         a million elements          ten million
//   before               2.26 s (1.65-3.22 s)        3.80 s (2.31-4.62 s)
//   after                1.15 s (0.94-1.96 s)        3.20 s (2.30-5.60 s)
//   processor time       before 1.43 s, after 0.86 s  before 2.69 s, after 2.29 s
//   of it the open       0.40 s, 0.37 s               1.91 s, 1.97 s
// Before, the display's graphics driver (a software one on a machine without a graphics
// card) was loaded while the application was made (0.3-1.1 s on that machine) and composed
// the element window, which holds the HTML views' surface, at its first paint (0.3-0.7 s
// more before the contents window was painted). Where the rest goes, after (steps of
// QV_BENCH_STEPS at a million elements on the same machine): 0.35-0.6 s before the
// program's first step (loading and relocating the libraries, nearly half a million
// relocations of the HTML engine's alone; about 0.2 s on a quiet machine), 0.05-0.1 s
// the application, 0.1-0.2 s the splash window (the fonts), 0.05-0.1 s the main window's
// toolbars, 0.1 s the other windows, the open, 0.05-0.1 s the layout's showing of the
// windows and 0.1 s their first paints (the element window's picture is filled on fresh
// shared memory).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "collection_generator.h"
#include "foundation/start_times.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, int stdoutFd, int stderrFd) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> envp;
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (stdoutFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
  if (stderrFd >= 0) posix_spawn_file_actions_adddup2(&actions, stderrFd, 2);
  pid_t pid = -1;
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

std::string PathVariable() {
  const char* path = std::getenv("PATH");
  return std::string("PATH=") + (path ? path : "/usr/bin:/bin");
}

// The virtual display, started once and ended with the benchmark.
struct TDisplay {
  pid_t xvfb = -1;
  std::string name;
  TDisplay() {
    int fds[2];
    if (pipe(fds) != 0) return;
    xvfb = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                  "-noreset"},
                 {PathVariable()}, -1, -1);
    close(fds[1]);
    std::string number;
    char c = 0;
    while (xvfb > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) name = ":" + number;
  }
  ~TDisplay() {
    if (xvfb <= 0) return;
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
  }
};

TDisplay& Display() {
  static TDisplay display;
  return display;
}

// A program folder whose recent list names the collection, and the user's folders.
struct TProgramHome {
  qv::bench::TBenchHome home;
  std::string collection;
  fs::path layouts;
  std::vector<std::string> env;
  explicit TProgramHome(std::int32_t elements) {
    collection = qv::bench::FreshCollection(home.path, "start", elements);
    const fs::path program = home.path / "program";
    const fs::path user = home.path / "user";
    fs::create_directories(program / "bin");
    layouts = program / "bin" / "layout.ini";
    fs::create_directories(user);
    fs::create_directories(home.path / "runtime");
    fs::permissions(home.path / "runtime", fs::perms::owner_all);
    std::ofstream(program / "bin" / "quelvaron.ini")
        << "[System]\nShow tips=0\n[Systems]\nSystem1=" << qv::RemoveExtension(collection) << "\n";
    env = {PathVariable(),
           "DISPLAY=" + Display().name,
           "QT_QPA_PLATFORM=xcb",
           "QUELVARON_HOME=" + program.string(),
           "HOME=" + user.string(),
           "XDG_DATA_HOME=" + (user / "data").string(),
           "XDG_CONFIG_HOME=" + (user / "config").string(),
           "XDG_CACHE_HOME=" + (user / "cache").string(),
           "XDG_RUNTIME_DIR=" + (home.path / "runtime").string(),
           "BROWSER=true",
           "QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu",
           "LIBGL_ALWAYS_SOFTWARE=1",
           "QUELVARON_START_TIMES=1"};
  }
};

struct TStart {
  bool shown = false;
  double seconds = 0;       // from before the process was made until "shown"
  double openSeconds = -1;  // the open of the collection within it
  double cpuSeconds = -1;   // the program's processor time until "shown"
  std::string steps;        // the program's lines of the start
};

// The milliseconds of a line "start-up <ms> ms: <step>" when its step is `step`; -1 else.
double StepTime(const std::string& line, const std::string& step) {
  double ms = 0;
  char rest[256] = {};
  if (std::sscanf(line.c_str(), "start-up %lf ms: %255[^\n]", &ms, rest) != 2) return -1;
  return step == rest ? ms : -1;
}

// The processor time of the process so far, all its threads; -1 when it cannot be read.
double ProcessorSeconds(pid_t pid) {
  // utime is field 14, stime field 15.
  const std::vector<std::string> fields = qv::ProcessStatusFields(std::to_string(pid));
  if (fields.size() < 13) return -1;
  const unsigned long long user = std::stoull(fields[14 - 3]), system = std::stoull(fields[15 - 3]);
  return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Starts the program, waits for its first windows, ends it with a termination signal and
// waits for its end (reading its error output all along, so that it never blocks).
TStart StartOnce(const TProgramHome& home) {
  TStart start;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return start;
  std::error_code ec;
  fs::remove(home.layouts, ec);
  const auto begun = Clock::now();
  const char* other = std::getenv("QV_BENCH_PROGRAM");
  const pid_t pid = Spawn({other && *other ? other : QV_PROGRAM_PATH}, home.env, -1, fds[1]);
  close(fds[1]);
  if (pid <= 0) {
    close(fds[0]);
    return start;
  }
  const auto until = begun + std::chrono::seconds(120);
  std::string pending;
  double opening = -1;
  bool ended = false;
  bool signalled = false;
  char buffer[4096];
  while (!ended) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0) break;
    pollfd readable{fds[0], POLLIN, 0};
    if (poll(&readable, 1, static_cast<int>(left)) <= 0) break;
    const ssize_t got = read(fds[0], buffer, sizeof buffer);
    if (got <= 0) {
      ended = true;
      break;
    }
    const auto now = Clock::now();
    pending.append(buffer, static_cast<std::size_t>(got));
    for (std::size_t eol; (eol = pending.find('\n')) != std::string::npos;) {
      const std::string line = pending.substr(0, eol);
      pending.erase(0, eol + 1);
      if (line.rfind("start-up ", 0) != 0 || start.shown) continue;
      start.steps += line + "\n";
      if (const double ms = StepTime(line, "collection opening"); ms >= 0) opening = ms;
      if (const double ms = StepTime(line, "collection open"); ms >= 0 && opening >= 0)
        start.openSeconds = (ms - opening) / 1000;
      if (StepTime(line, "shown") >= 0) {
        start.shown = true;
        start.seconds = std::chrono::duration<double>(now - begun).count();
        start.cpuSeconds = ProcessorSeconds(pid);
      }
    }
    if (start.shown && !signalled) {
      kill(pid, SIGTERM);
      signalled = true;
    }
  }
  close(fds[0]);
  // The program closes the collection at the signal; one that does not end is killed.
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    if (!signalled) {
      kill(pid, SIGTERM);
      signalled = true;
    }
    poll(nullptr, 0, 20);
  }
  return start;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int TimedStarts() {
  const char* starts = std::getenv("QV_BENCH_STARTS");
  const int n = starts && *starts ? std::atoi(starts) : 5;
  return std::max(n, 1);
}

void BM_WindowStart(benchmark::State& state) {
  if (Display().name.empty()) {
    state.SkipWithError("Xvfb did not start");
    return;
  }
  const auto elements = static_cast<std::int32_t>(state.range(0));
  TProgramHome home(elements);
  const bool steps = std::getenv("QV_BENCH_STEPS") != nullptr;
  // The first start lays out the windows for the first time: not timed.
  const TStart first = StartOnce(home);
  if (!first.shown) {
    state.SkipWithError("The program did not show its windows");
    return;
  }
  if (steps) std::fprintf(stderr, "untimed first start:\n%s", first.steps.c_str());
  std::vector<double> times, opens, cpu;
  for (auto _ : state) {
    for (int i = 0; i < TimedStarts(); ++i) {
      const TStart start = StartOnce(home);
      if (!start.shown) {
        state.SkipWithError("The program did not show its windows");
        return;
      }
      if (steps) std::fprintf(stderr, "start %d (%.3f s):\n%s", i + 1, start.seconds, start.steps.c_str());
      times.push_back(start.seconds);
      if (start.openSeconds >= 0) opens.push_back(start.openSeconds);
      if (start.cpuSeconds >= 0) cpu.push_back(start.cpuSeconds);
    }
    state.SetIterationTime(Median(times));
  }
  state.counters["elements"] = elements;
  state.counters["starts"] = static_cast<double>(times.size());
  state.counters["median_s"] = Median(times);
  state.counters["fastest_s"] = *std::min_element(times.begin(), times.end());
  state.counters["slowest_s"] = *std::max_element(times.begin(), times.end());
  if (!opens.empty()) state.counters["open_median_s"] = Median(opens);
  if (!cpu.empty()) state.counters["cpu_median_s"] = Median(cpu);
}
BENCHMARK(BM_WindowStart)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
