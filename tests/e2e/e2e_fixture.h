// The fixture of the end-to-end tests: the real program, started as a user starts it, on a
// virtual X display of its own, with a temporary program folder, driven by keys sent with
// xdotool. Each test ends the program and the display whatever happens, within its
// deadline, and then looks at what reached the disk.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "collection/database.h"
#include "collection/records.h"
#include "foundation/queue.h"
#include "exchange/qa_text.h"
#include "foundation/html_text.h"
#include "foundation/random_source.h"
#include "foundation/settings.h"
#include "foundation/strings.h"
#include "registries/component_data.h"
#include "registries/component_geometry.h"
#include "registries/component_texts.h"
#include "registries/registry.h"
#include "registries/templates.h"
#include "registries/rich_members.h"
#include "support/fixed_sources.h"
#include "support/temp_home.h"

extern char** environ;

namespace qv::e2e {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// How often a wait looks at its condition again.
inline constexpr auto kPoll = 50ms;

// Starts a program with the environment given; -1 when it could not start.
inline pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, int stdoutFd = -1) {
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
  pid_t pid = -1;
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Waits for the process until the deadline; its exit code, or -1 when it did not end
// (it is then still running) or died by a signal. The wait ends when the child ends: its
// process descriptor turns readable then.
inline int WaitUntil(pid_t pid, Clock::time_point deadline, bool* ended = nullptr) {
  const int exitFd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  int code = -1;
  for (;;) {
    int status = 0;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      if (ended) *ended = true;
      code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      break;
    }
    const auto now = Clock::now();
    if (r < 0 || now >= deadline) {
      if (ended) *ended = r < 0;
      break;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
    if (exitFd < 0) {
      // Without a process descriptor (a kernel before 5.3) the wait blocks until the child
      // ends, unless the deadline comes first.
      if (waitpid(pid, &status, 0) == pid) {
        if (ended) *ended = true;
        code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      } else if (ended) {
        *ended = true;
      }
      break;
    }
    pollfd exit{exitFd, POLLIN, 0};
    poll(&exit, 1, static_cast<int>(std::min<long long>(left, 1 << 30)));
  }
  if (exitFd >= 0) close(exitFd);
  return code;
}

inline void KillAndReap(pid_t& pid) {
  if (pid <= 0) return;
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  pid = -1;
}

class EndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Generous: on a busy machine the program takes many times as long as on a quiet one.
    deadline_ = Clock::now() + 300s;
    // A display of its own: Xvfb picks a free number and writes it to the pipe.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // -noreset: the display stays up when its last client goes (an xdotool call, a program
    // that ended), so that a program started right then still connects to it.
    xvfb_ = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                   "-noreset"},
                  BaseEnvironment(), -1);
    close(fds[1]);
    ASSERT_GT(xvfb_, 0) << "Xvfb cannot be started (scripts/setup-deps.sh installs it)";
    std::string number;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb gave no display number";
    display_ = ":" + number;
    fs::create_directories(home_.Path() / "user");
    fs::create_directories(home_.Path() / "runtime");
    fs::permissions(home_.Path() / "runtime", fs::perms::owner_all);
  }

  void TearDown() override {
    for (pid_t& other : others_) {
      kill(other, SIGCONT);
      KillAndReap(other);
    }
    if (program_ > 0) kill(program_, SIGCONT);
    KillAndReap(program_);
    KillAndReap(xvfb_);
    // The programs of the test wrote no file of a collection outside a store operation.
    if (fs::exists(StrayWriteLog())) ADD_FAILURE() << test::ReadBytes(StrayWriteLog());
  }

  // Where the programs log store writes made outside an operation.
  std::string StrayWriteLog() const { return home_.File("stray-writes.log"); }

  // What every child is given: the path, and nothing of the user's own folders.
  std::vector<std::string> BaseEnvironment() const {
    std::vector<std::string> env;
    if (const char* path = std::getenv("PATH")) env.push_back(std::string("PATH=") + path);
    return env;
  }

  std::vector<std::string> ProgramEnvironment() const {
    std::vector<std::string> env = BaseEnvironment();
    if (!pathPrefix_.empty()) env[0] = "PATH=" + pathPrefix_ + ":" + env[0].substr(5);
    const std::string user = (home_.Path() / "user").string();
    env.push_back("DISPLAY=" + display_);
    env.push_back("QT_QPA_PLATFORM=xcb");
    env.push_back("QUELVARON_HOME=" + ProgramFolder());
    env.push_back("HOME=" + user);
    env.push_back("XDG_DATA_HOME=" + user + "/data");
    env.push_back("XDG_CONFIG_HOME=" + user + "/config");
    env.push_back("XDG_CACHE_HOME=" + user + "/cache");
    env.push_back("XDG_RUNTIME_DIR=" + (home_.Path() / "runtime").string());
    // Addresses are handed to the desktop; here nothing may open a browser.
    env.push_back("BROWSER=true");
    // The virtual display has no graphics card: the HTML engine draws in software.
    env.push_back("QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu");
    env.push_back("LIBGL_ALWAYS_SOFTWARE=1");
    env.push_back("QUELVARON_STRAY_WRITES=" + StrayWriteLog());
    return env;
  }

  std::string ProgramFolder() const { return (home_.Path() / "program").string(); }
  std::string DefaultCollection() const {
    return ProgramFolder() + "/systems/" + kDefaultCollectionName + ".Kno";
  }

  // Starts the program. A program folder without settings is given some that keep the
  // question of the day from showing, unless the test starts the program as a new user
  // would (newUser_), with nothing in its folder.
  void StartProgram(const std::vector<std::string>& arguments = {}) {
    const std::string settings = ProgramFolder() + "/bin/quelvaron.ini";
    if (!newUser_ && !fs::exists(settings)) {
      fs::create_directories(ProgramFolder() + "/bin");
      test::WriteBytes(settings, "[System]\nShow tips=0\n");
    }
    std::vector<std::string> argv = {QV_PROGRAM_PATH};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    program_ = Spawn(argv, ProgramEnvironment());
    ASSERT_GT(program_, 0);
  }
  // Starts the program once more beside the one started first; ended with the test.
  pid_t StartAnother(const std::vector<std::string>& arguments = {}) {
    std::vector<std::string> argv = {QV_PROGRAM_PATH};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const pid_t pid = Spawn(argv, ProgramEnvironment());
    if (pid > 0) others_.push_back(pid);
    return pid;
  }
  // Waits for a program started with StartAnother to end; its exit code, -1 when it
  // did not end (or died by a signal).
  int WaitForAnotherEnd(pid_t pid, std::chrono::milliseconds timeout) {
    bool ended = false;
    const int rc = WaitUntil(pid, std::min(Clock::now() + timeout, deadline_), &ended);
    if (ended) std::erase(others_, pid);
    return ended ? rc : -1;
  }

  // Runs xdotool with the arguments on the test's display; its output. An xdotool that
  // has not ended after ten seconds is ended.
  std::string Xdotool(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {"xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    int fds[2];
    if (pipe(fds) != 0) return "";
    std::vector<std::string> env = BaseEnvironment();
    env.push_back("DISPLAY=" + display_);
    pid_t pid = Spawn(argv, env, fds[1]);
    close(fds[1]);
    const auto until = Clock::now() + 10s;
    std::string out;
    char buffer[256];
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
      pollfd readable{fds[0], POLLIN, 0};
      if (left <= 0 || poll(&readable, 1, static_cast<int>(left)) <= 0) break;
      const ssize_t got = read(fds[0], buffer, sizeof buffer);
      if (got <= 0) break;
      out.append(buffer, static_cast<std::size_t>(got));
    }
    close(fds[0]);
    if (pid > 0) {
      bool ended = false;
      WaitUntil(pid, until, &ended);
      if (!ended) KillAndReap(pid);
    }
    return out;
  }

  // ---- Waits: every step waits for the condition it needs, never for a fixed time ----

  // Looks at the condition every kPoll until it holds; false when the timeout (or the
  // test's deadline) came first.
  bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 15s) {
    const auto until = std::min(Clock::now() + timeout, deadline_);
    for (;;) {
      if (condition()) return true;
      if (Clock::now() >= until) return false;
      std::this_thread::sleep_for(kPoll);
    }
  }

  // The first visible (mapped) window whose title matches; "" when none shows up before
  // the timeout (or the test's deadline).
  std::string WaitForWindow(const std::string& title, std::chrono::milliseconds timeout = 30s) {
    std::string found;
    WaitFor([&] {
      found = Xdotool({"search", "--onlyvisible", "--name", title});
      return !found.empty();
    }, timeout);
    return found.substr(0, found.find('\n'));
  }

  // The next window whose title matches, other than the one given: a question that follows
  // another can be up before a poll would see the first one gone.
  std::string WaitForNextWindow(const std::string& title, const std::string& previous,
                                std::chrono::milliseconds timeout) {
    std::string found;
    WaitFor([&] {
      const std::string all = Xdotool({"search", "--onlyvisible", "--name", title});
      std::istringstream lines(all);
      for (std::string id; std::getline(lines, id);)
        if (!id.empty() && id != previous) {
          found = id;
          return true;
        }
      return false;
    }, timeout);
    return found;
  }

  // The titles of the visible windows and the one with the focus, for a failure's message.
  std::string VisibleWindows() {
    std::string titles;
    std::istringstream ids(Xdotool({"search", "--onlyvisible", "--name", ""}));
    for (std::string id; std::getline(ids, id);) {
      std::string name = Xdotool({"getwindowname", id});
      if (!name.empty() && name.back() == '\n') name.pop_back();
      if (!name.empty()) titles += "\"" + name + "\" ";
    }
    std::string focus = Xdotool({"getwindowfocus"});
    if (!focus.empty() && focus.back() == '\n') focus.pop_back();
    std::string focused = Xdotool({"getwindowname", focus});
    if (!focused.empty() && focused.back() == '\n') focused.pop_back();
    return "windows shown: " + titles + "; the focus in \"" + focused + "\"";
  }

  // True once no visible window's title matches (before the timeout).
  bool WaitForWindowGone(const std::string& title, std::chrono::milliseconds timeout) {
    return WaitFor([&] { return Xdotool({"search", "--onlyvisible", "--name", title}).empty(); }, timeout);
  }

  // Whether the program's thread is asleep: "S" in its /proc status (not running, not
  // waiting for the disk). False when it cannot be told.
  static bool ThreadAsleep(const std::string& statFile) {
    return ThreadState(statFile) == 'S';
  }
  // The thread's state letter in its /proc status; 0 when it cannot be read.
  static char ThreadState(const std::string& statFile) {
    std::ifstream in(statFile);
    std::string line;
    if (!std::getline(in, line)) return 0;
    const std::size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() ? line[close + 2] : 0;
  }
  // True when the program's main thread and its X event reader are both asleep, waiting
  // for input: every key and click sent before has been read and handled.
  bool ProgramAsleep(pid_t pid) const {
    // A program that has ended (a zombie not yet reaped) handles nothing more.
    const char state = ThreadState("/proc/" + std::to_string(pid) + "/stat");
    if (state == 'Z' || state == 'X') return true;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    bool main = false;
    for (const auto& task : fs::directory_iterator(tasks, error)) {
      const std::string tid = task.path().filename().string();
      std::ifstream commFile(task.path() / "comm");
      std::string comm;
      std::getline(commFile, comm);
      if (tid != std::to_string(pid) && comm.rfind("QXcb", 0) != 0) continue;
      if (!ThreadAsleep((task.path() / "stat").string())) return false;
      main = main || tid == std::to_string(pid);
    }
    return main;
  }
  // Waits until the program has taken what it was sent: asleep at four looks in a row
  // (the first look may come before the X server has handed the input on).
  bool WaitForProgramIdle(std::chrono::milliseconds timeout = 20s) {
    if (program_ <= 0) return true;
    int asleep = 0;
    return WaitFor([&] {
      asleep = ProgramAsleep(program_) ? asleep + 1 : 0;
      return asleep >= 4;
    }, timeout);
  }

  // The window is mapped and holds the input focus, and the program has taken the
  // focus change: keys go to it from now on, as when the user types.
  bool Focus(const std::string& window) {
    if (window.empty()) return false;
    // The focus counts once the program has taken it and still holds it afterwards: a
    // window the program shows or activates meanwhile may take it back.
    return WaitFor([&] {
      Xdotool({"windowfocus", "--sync", window});
      WaitForProgramIdle();
      const std::string now = Xdotool({"getwindowfocus"});
      return now.substr(0, now.find('\n')) == window;
    }, 20s);
  }
  void Keys(const std::string& keys) {
    Xdotool({"key", "--delay", "80", keys});
    WaitForProgramIdle();
  }
  void Type(const std::string& text) {
    Xdotool({"type", "--delay", "30", text});
    WaitForProgramIdle();
  }
  void Click(int x, int y) {
    // No --sync: it waits for the pointer to move, which it never does when it is there already.
    Xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "1"});
    WaitForProgramIdle();
  }
  // Waits until the file exists and its bytes satisfy the condition.
  bool WaitForFile(const std::string& path, const std::function<bool(const std::string&)>& holds,
                   std::chrono::milliseconds timeout = 15s) {
    return WaitFor([&] { return fs::exists(path) && holds(test::ReadBytes(path)); }, timeout);
  }

  // Where a window lies on the display; all zero when it cannot be told.
  struct TGeometry {
    int x = 0, y = 0, width = 0, height = 0;
  };
  TGeometry Geometry(const std::string& window) {
    TGeometry g;
    const std::string out = Xdotool({"getwindowgeometry", window});
    std::sscanf(out.c_str() + std::min(out.size(), out.find("Position:")), "Position: %d,%d", &g.x, &g.y);
    std::sscanf(out.c_str() + std::min(out.size(), out.find("Geometry:")), "Geometry: %dx%d", &g.width, &g.height);
    return g;
  }
  // Clicks at a point given in fractions of the window's size (negative: pixels from its
  // right or bottom edge).
  void ClickIn(const std::string& window, double fx, double fy) {
    const TGeometry g = Geometry(window);
    const int x = fx < 0 ? g.x + g.width + static_cast<int>(fx) : fx < 1 ? g.x + static_cast<int>(fx * g.width) : g.x + static_cast<int>(fx);
    const int y = fy < 0 ? g.y + g.height + static_cast<int>(fy) : fy < 1 ? g.y + static_cast<int>(fy * g.height) : g.y + static_cast<int>(fy);
    Click(x, y);
  }
  // Alt+A in the element window and the question typed right after it: the new item's
  // window (its caption names its parent), "" when none appeared.
  std::string AddItemAndTypeQuestion(const std::string& window, const std::string& question);
  // The Contents button of the element window: the contents window, "" when none came.
  std::string OpenContents(const std::string& window);
  bool GradeGoodThenQuit(const std::string& window, const std::function<void()>& grade);

  // The user level the program starts at (written to its settings file before the start).
  void StartAtLevel(int level) {
    fs::create_directories(ProgramFolder() + "/bin");
    test::WriteBytes(ProgramFolder() + "/bin/quelvaron.ini", "[Quelvaron]\nLevel=" + std::to_string(level) + "\n");
  }

  // Saves a picture of the display.
  bool Screenshot(const std::string& file) {
    std::vector<std::string> env = BaseEnvironment();
    env.push_back("DISPLAY=" + display_);
    env.push_back("XDG_RUNTIME_DIR=" + (home_.Path() / "runtime").string());
    pid_t pid = Spawn({QV_SCREEN_GRAB_PATH, file}, env);
    return pid > 0 && WaitUntil(pid, Clock::now() + 15s) == 0;
  }

  // Waits for the program to end by itself; its exit code, or -1 when it had to be
  // killed at the deadline.
  int WaitForProgramEnd(std::chrono::milliseconds timeout) {
    bool ended = false;
    const int rc = WaitUntil(program_, std::min(Clock::now() + timeout, deadline_), &ended);
    if (ended) program_ = -1;
    else KillAndReap(program_);
    return ended ? rc : -1;
  }

  test::TTempHome home_;
  bool newUser_ = false;  // StartProgram leaves the program folder empty
  std::string display_;
  std::string pathPrefix_;  // put before PATH for the program
  pid_t xvfb_ = -1;
  pid_t program_ = -1;
  std::vector<pid_t> others_;  // more programs started beside program_
  Clock::time_point deadline_;
};

// Points of the element window, in fractions of its size: the standard item's question
// fills the upper part, its answer the lower; the learning bar's first button (Learn,
// Show Answer, Next Repetition) lies at the bottom-left corner, the Contents button at
// the top-left below the menu bar (values of 1 and more are pixels from the left or
// top, negative ones from the right or bottom).
// The element window of the default collection: its title ends with the collection's name,
// as the contents window's does after the folder's path, which holds a slash.
inline constexpr const char* kElementWindow = "^[^/]*ABC of Quelvaron 2006$";
inline constexpr double kQuestionX = 0.5, kQuestionY = 0.28, kAnswerY = 0.70;
inline constexpr double kLearnX = 45, kLearnY = -16;
inline constexpr double kContentsX = 40, kContentsY = 34;

// The items of the collection that are not deleted.
std::vector<std::int32_t> Items(TDatabase& db);
// The question and answer texts of an item.
std::pair<std::u16string, std::u16string> QuestionAndAnswer(TDatabase& db, std::int32_t item);
// The text of component 1 of the element as stored: its HTML file or its text.
std::string StoredText(TDatabase& db, std::int32_t n);

}  // namespace qv::e2e
