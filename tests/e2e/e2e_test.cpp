// The real program, started as a user starts it: on a virtual X display of its own, with a
// temporary program folder, driven by keys sent with xdotool. Each test ends the program
// and the display whatever happens, within its deadline, and then looks at what reached
// the disk.
#include <fcntl.h>
#include <poll.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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

namespace qv {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// How often a wait looks at its condition again.
constexpr auto kPoll = 50ms;

// Starts a program with the environment given; -1 when it could not start.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, int stdoutFd = -1) {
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
// (it is then still running) or died by a signal.
int WaitUntil(pid_t pid, Clock::time_point deadline, bool* ended = nullptr) {
  for (;;) {
    int status = 0;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      if (ended) *ended = true;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    if (r < 0 || Clock::now() >= deadline) {
      if (ended) *ended = r < 0;
      return -1;
    }
    std::this_thread::sleep_for(kPoll);
  }
}

void KillAndReap(pid_t& pid) {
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
constexpr const char* kElementWindow = "^[^/]*ABC of Quelvaron 2006$";
constexpr double kQuestionX = 0.5, kQuestionY = 0.28, kAnswerY = 0.70;
constexpr double kLearnX = 45, kLearnY = -16;
constexpr double kContentsX = 40, kContentsY = 34;

std::string EndToEndTest::AddItemAndTypeQuestion(const std::string& elementWindow, const std::string& question) {
  Focus(elementWindow);
  // Alt+A (Edit: "Add a new &item") and the question typed at once, as a user types on a
  // busy machine: the program is held while they are sent, so that it meets them all
  // before it has even made the item and its question's HTML editor (the first of the
  // session). Every key reaches the question.
  if (kill(program_, SIGSTOP) != 0) return "";
  Xdotool({"key", "alt+a"});
  Xdotool({"type", "--delay", "30", question});
  kill(program_, SIGCONT);
  WaitForProgramIdle();
  // The window shows the new item (its caption names its parent); it is the window the
  // keys went to, not one made anew.
  return WaitForWindow("^Child: ABC of Quelvaron 2006", 10s);
}

// The items of the collection that are not deleted.
std::vector<std::int32_t> Items(TDatabase& db) {
  std::vector<std::int32_t> items;
  for (std::int32_t n = 1; n <= db.GetElementCount(); ++n)
    if (!db.IsDeleted(n) && db.GetElementType(n) == etItem) items.push_back(n);
  return items;
}

TEST_F(EndToEndTest, FirstStartAddAnItemLearnItGradeItAndQuit) {
  newUser_ = true;
  StartProgram();
  // First start with an empty program folder: the default collection is made without a
  // question and shown.
  std::string window = WaitForWindow(kElementWindow);
  ASSERT_FALSE(window.empty()) << "the element window did not appear";
  EXPECT_TRUE(fs::exists(DefaultCollection()));
  // A new user is told how to begin: the question of the day shows the first of the tips,
  // how to add an item.
  const std::string tips = WaitForWindow("^Question of the Day$", 30s);
  ASSERT_FALSE(tips.empty()) << "nothing showed a new user how to begin";
  EXPECT_NE(test::ReadBytes(ProgramFolder() + "/bin/tips.txt").find("Q: How do I add my first item"), std::string::npos);
  if (const char* screens = std::getenv("QV_SCREENSHOT_DIR")) {
    EXPECT_TRUE(Screenshot(std::string(screens) + "/program_first_start.png"));
  }
  Focus(tips);
  Keys("Escape");  // its Close
  ASSERT_TRUE(WaitForWindowGone("^Question of the Day$", 10s)) << "Esc did not close the question of the day";

  const std::string first = window;
  window = AddItemAndTypeQuestion(window, "Capital of France");
  ASSERT_FALSE(window.empty()) << "Alt+A added no item";
  EXPECT_EQ(window, first) << "the element window was made again for its first HTML component";
  if (const char* screens = std::getenv("QV_SCREENSHOT_DIR"))
    Screenshot(std::string(screens) + "/program_first_item_typed.png");
  ClickIn(window, kQuestionX, kAnswerY);
  Type("Paris");
  // Learn, the first button of the learning bar at the window's bottom-left corner, then
  // Show Answer in its place.
  ClickIn(window, kLearnX, kLearnY);
  ClickIn(window, kLearnX, kLearnY);
  Keys("4");       // grade Good
  Keys("Return");  // Next Repetition: the grade is committed
  if (const char* screens = std::getenv("QV_SCREENSHOT_DIR"))
    Screenshot(std::string(screens) + "/program_after_repetition.png");
  // The cycle ends with its one element.
  const std::string box = WaitForWindow("^Information$", 30s);
  ASSERT_FALSE(box.empty()) << "the end of learning was not reported";
  Focus(box);
  Keys("Return");  // the box's OK
  EXPECT_TRUE(WaitForWindowGone("^Information$", 5s)) << "Enter did not close the box";
  Focus(window);
  Keys("alt+F4");  // File: "E&xit"
  EXPECT_EQ(WaitForProgramEnd(20s), 0);

  // The settings file was written at the end, and the collection holds the item.
  const std::string settings = test::ReadBytes(ProgramFolder() + "/bin/quelvaron.ini");
  EXPECT_NE(settings.find("[Systems]"), std::string::npos) << settings;
  EXPECT_NE(settings.find(std::string("System1=") + ProgramFolder() + "/systems/" + kDefaultCollectionName),
            std::string::npos)
      << settings;
  // The session's work went into the collection's activity timeline.
  const std::string timeline = ProgramFolder() + "/systems/" + kDefaultCollectionName + "/stats/time.tim";
  EXPECT_GE(test::ReadBytes(timeline).size(), 12u) << "no time block in " << timeline;
  TDatabase db;
  std::string path = DefaultCollection();
  db.OpenCollection(path, false);
  ASSERT_TRUE(db.CollectionOpen());
  const std::vector<std::int32_t> items = Items(db);
  ASSERT_EQ(items.size(), 1u);
  TItemInfo record{};
  ASSERT_TRUE(db.ReadElementData(items[0], record));
  EXPECT_EQ(record.Status, esMemorized);
  // Memorized when it was added: its one repetition. Adding also put it in the final
  // drill, which is what Learn offered; a drill repetition is not counted, and its Good
  // took the item out of the drill.
  EXPECT_EQ(record.Repetitions, 1);
  EXPECT_EQ(record.Lapses, 0);
  ASSERT_NE(db.DrillQueue(), nullptr);
  EXPECT_FALSE(db.DrillQueue()->Contains(items[0])) << "the grade did not reach the final drill";
  // What was typed is the item's question and answer.
  TComponentData own(db), templ(db), merged(db);
  db.MergeComponentData(items[0], own, templ, merged);
  TRegistry* texts = db.GetRegistry(rkText);
  ASSERT_NE(texts, nullptr);
  std::int32_t question = merged.GetTextMember(1), answer = merged.GetTextMember(2);
  EXPECT_GT(question, 0);
  EXPECT_GT(answer, 0);
  if (question > 0) { EXPECT_EQ(texts->GetMemberText(question), u"Capital of France"); }
  if (answer > 0) { EXPECT_EQ(texts->GetMemberText(answer), u"Paris"); }
  own.DisposeComponents();
  templ.DisposeComponents();
  merged.DisposeComponents();
  db.CloseCollection();
}

TEST_F(EndToEndTest, WebAddressOnTheCommandLineEndsWithoutAnyCollection) {
  // The desktop's opener, as the program finds it: it notes the address it is given.
  const std::string opened = home_.File("opened.txt");
  fs::create_directories(home_.Path() / "desktop");
  const std::string opener = (home_.Path() / "desktop" / "xdg-open").string();
  test::WriteBytes(opener, "#!/bin/sh\nprintf '%s' \"$1\" > '" + opened + "'\n");
  fs::permissions(opener, fs::perms::owner_all);
  pathPrefix_ = (home_.Path() / "desktop").string();
  StartProgram({"HTTPS://example.org/quelvaron"});
  EXPECT_EQ(WaitForProgramEnd(20s), 0);
  EXPECT_EQ(test::ReadBytes(opened), "HTTPS://example.org/quelvaron");
  EXPECT_FALSE(fs::exists(ProgramFolder() + "/systems"));
  // Nothing is written on the way out: no recent list.
  EXPECT_EQ(test::ReadBytes(ProgramFolder() + "/bin/quelvaron.ini").find("System1="), std::string::npos);
}

TEST_F(EndToEndTest, MissingCollectionOnTheCommandLineIsReportedNotCreated) {
  const std::string missing = (home_.Path() / "elsewhere" / "Missing.Kno").string();
  StartProgram({missing});
  // The error box shows before anything else opens.
  const std::string box = WaitForWindow("^Error!$", 15s);
  EXPECT_FALSE(box.empty()) << "no message reported the missing collection";
  if (const char* screens = std::getenv("QV_SCREENSHOT_DIR"))
    Screenshot(std::string(screens) + "/program_missing_collection.png");
  EXPECT_FALSE(fs::exists(missing));
  EXPECT_FALSE(fs::exists(home_.Path() / "elsewhere" / "Missing"));
  // The end of the session while the box is open: the box goes, and the program ends as
  // File > Exit ends it, its lock removed, without opening another collection first.
  ASSERT_FALSE(box.empty());
  kill(program_, SIGTERM);
  EXPECT_EQ(WaitForProgramEnd(10s), 0) << "the program went on running after SIGTERM under its error box";
  EXPECT_FALSE(fs::exists(ProgramFolder() + "/bin/quelvaron.lock"));
  EXPECT_FALSE(fs::exists(DefaultCollection())) << "another collection was opened after the end of the session";
}


// The question and answer texts of an item.
std::pair<std::u16string, std::u16string> QuestionAndAnswer(TDatabase& db, std::int32_t item) {
  TComponentData own(db), templ(db), merged(db);
  db.MergeComponentData(item, own, templ, merged);
  TRegistry* texts = db.GetRegistry(rkText);
  std::pair<std::u16string, std::u16string> result;
  if (texts != nullptr) {
    if (std::int32_t q = merged.GetTextMember(1); q > 0) result.first = texts->GetMemberText(q);
    if (std::int32_t a = merged.GetTextMember(2); a > 0) result.second = texts->GetMemberText(a);
  }
  own.DisposeComponents();
  templ.DisposeComponents();
  merged.DisposeComponents();
  return result;
}

TEST_F(EndToEndTest, TypedTextSurvivesNextComponentAndAltAAddsAnItemFromInsideAText) {
  StartAtLevel(3);  // Professional
  StartProgram();
  std::string window = WaitForWindow(kElementWindow);
  ASSERT_FALSE(window.empty()) << "the element window did not appear";
  window = AddItemAndTypeQuestion(window, "Capital of Italy");
  ASSERT_FALSE(window.empty()) << "Alt+A added no item";
  // The next component: the question is saved on the way, without any error.
  Keys("ctrl+t");
  EXPECT_TRUE(WaitForWindow("^Error!$", 6s).empty()) << "moving on from the question reported an error";
  ClickIn(window, kQuestionX, kAnswerY);
  Type("Rome");
  // With the caret in the answer, Alt+A adds the next item; it types no "a".
  Keys("alt+a");
  EXPECT_TRUE(WaitForWindow("^Error!$", 4s).empty()) << "leaving the item reported an error";
  if (const char* screens = std::getenv("QV_SCREENSHOT_DIR"))
    Screenshot(std::string(screens) + "/program_second_item.png");
  Focus(WaitForWindow(kElementWindow, 5s));
  Keys("alt+F4");
  EXPECT_EQ(WaitForProgramEnd(20s), 0);

  TDatabase db;
  std::string path = DefaultCollection();
  db.OpenCollection(path, false);
  ASSERT_TRUE(db.CollectionOpen());
  const std::vector<std::int32_t> items = Items(db);
  ASSERT_EQ(items.size(), 2u) << "Alt+A in the answer added no second item";
  const auto [question, answer] = QuestionAndAnswer(db, items[0]);
  EXPECT_EQ(question, u"Capital of Italy");
  EXPECT_EQ(answer, u"Rome");
  db.CloseCollection();
}



// Alt+T opens the title editor with the keyboard in it: what is typed then becomes the
// title, and the question stays as it was.
TEST_F(EndToEndTest, TheTitleEditorTakesTheKeyboard) {
  StartAtLevel(3);  // Professional
  StartProgram();
  std::string window = WaitForWindow(kElementWindow);
  ASSERT_FALSE(window.empty()) << "the element window did not appear";
  window = AddItemAndTypeQuestion(window, "Capital of France");
  ASSERT_FALSE(window.empty()) << "Alt+A added no item";
  Keys("alt+t");
  // The question of the choice of titles, when there is one, is answered with its first
  // choice: Edit current title.
  if (!WaitForWindow("^Which title", 3s).empty()) Keys("Return");
  ASSERT_FALSE(WaitForWindow("^Title$", 10s).empty()) << "Alt+T opened no title editor";
  Keys("ctrl+a");
  Type("Paris");
  Keys("Return");
  ASSERT_TRUE(WaitForWindowGone("^Title$", 10s));
  Focus(WaitForWindow(kElementWindow, 5s));
  Keys("alt+F4");
  EXPECT_EQ(WaitForProgramEnd(20s), 0);

  TDatabase db;
  std::string path = DefaultCollection();
  db.OpenCollection(path, false);
  ASSERT_TRUE(db.CollectionOpen());
  const std::vector<std::int32_t> items = Items(db);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(db.GetTitleText(items[0]), u"Paris");
  EXPECT_EQ(QuestionAndAnswer(db, items[0]).first, u"Capital of France");
  db.CloseCollection();
}

// Ctrl+K in an edited text asks for a web address; cancelled, the words selected stay,
// still selected: the next command key, Alt+T, marks them as the title (a lost selection
// would have opened the title editor instead).
TEST_F(EndToEndTest, CtrlKCancelledLeavesTheSelectedWordsInTheText) {
  StartAtLevel(3);  // Professional
  StartProgram();
  std::string window = WaitForWindow(kElementWindow);
  ASSERT_FALSE(window.empty()) << "the element window did not appear";
  window = AddItemAndTypeQuestion(window, "Capital of Italy");
  ASSERT_FALSE(window.empty()) << "Alt+A added no item";
  Keys("shift+Home");
  Keys("ctrl+k");
  ASSERT_FALSE(WaitForWindow("^World Wide Web Address$", 10s).empty()) << "Ctrl+K asked for no web address";
  Keys("Escape");
  ASSERT_TRUE(WaitForWindowGone("^World Wide Web Address$", 10s));
  Keys("alt+t");
  const bool asked = !WaitForWindow("^(Edit title|Choices)$", 4s).empty();
  EXPECT_FALSE(asked) << "the selection was lost: Alt+T asked for a title";
  if (asked) Keys("Escape");
  Focus(WaitForWindow(kElementWindow, 5s));
  Keys("ctrl+t");
  EXPECT_TRUE(WaitForWindow("^Error!$", 4s).empty()) << "moving on from the question reported an error";
  Keys("alt+F4");
  EXPECT_EQ(WaitForProgramEnd(20s), 0);

  TDatabase db;
  std::string path = DefaultCollection();
  db.OpenCollection(path, false);
  ASSERT_TRUE(db.CollectionOpen());
  const std::vector<std::int32_t> items = Items(db);
  ASSERT_EQ(items.size(), 1u);
  const std::u16string question = QuestionAndAnswer(db, items[0]).first;
  EXPECT_NE(question.find(u"Capital of Italy"), std::u16string::npos) << WideToUtf8(question);
  EXPECT_EQ(db.GetTitleText(items[0]), u"Capital of Italy");
  db.CloseCollection();
}

TEST_F(EndToEndTest, NewCollectionItemBackupCopyMergeAndDeleteFromTheFileMenu) {
  deadline_ = Clock::now() + 340s;
  StartAtLevel(3);  // Professional: every item of the File menu is shown
  StartProgram();
  const std::string systems = ProgramFolder() + "/systems";
  const std::string settingsFile = ProgramFolder() + "/bin/quelvaron.ini";
  auto settings = [&] { return test::ReadBytes(settingsFile); };
  // The value of a key of the settings file ("" when missing).
  auto setting = [&](const std::string& key) {
    const std::string text = settings();
    const std::size_t at = text.find("\n" + key + "=");
    if (at == std::string::npos) return std::string();
    std::string value = text.substr(at + key.size() + 2);
    value = value.substr(0, value.find_first_of("\r\n"));
    return value;
  };
  auto waitFor = [&](const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    return WaitFor(condition, timeout);
  };
  // The collection file dialog that the keys open takes the typed path and Enter.
  auto chooseFile = [&](const std::vector<std::string>& keys, const std::string& path) {
    for (const auto& k : keys) Keys(k);
    const std::string dialog = WaitForWindow("^Quelvaron collection$", 10s);
    if (dialog.empty()) return false;
    Focus(dialog);
    Keys("ctrl+a");
    Type(path);
    Keys("Return");
    return true;
  };
  std::string window = WaitForWindow(kElementWindow);
  ASSERT_FALSE(window.empty()) << "the element window did not appear";
  Focus(window);

  // File > New collection: the first item of the File menu.
  ASSERT_TRUE(chooseFile({"alt+f", "Return"}, systems + "/Fresh")) << "New collection asked for no file";
  ASSERT_TRUE(waitFor([&] { return fs::is_regular_file(systems + "/Fresh.Kno"); }, 15s)) << "no new collection";
  EXPECT_TRUE(fs::is_directory(systems + "/Fresh/info"));
  // The open collection heads the recent list, the one it replaced follows.
  EXPECT_TRUE(waitFor([&] {
    return setting("System1") == systems + "/Fresh" && setting("System2") == systems + "/ABC of Quelvaron 2006";
  }, 5s)) << settings();

  // An item in it: its window names the new collection's root.
  Focus(window);
  Keys("alt+a");
  std::string item = WaitForWindow("^Child: Fresh", 10s);
  ASSERT_FALSE(item.empty()) << "Alt+A added no item to the new collection";
  EXPECT_EQ(item, window) << "the element window was made again";
  window = item;
  Focus(item);
  // Alt+A leaves the new question being edited: the keys typed reach it, also while its
  // editor is still being made on a busy machine. A click would wait for nothing: on a busy
  // machine it can come before the question's page is there to take it.
  Type("Capital of Spain");

  // Quick backup (Shift+F12): the first choice, backup at the proposed place.
  Keys("shift+F12");
  std::string dialog = WaitForWindow("^Choices$", 10s);
  ASSERT_FALSE(dialog.empty()) << "Shift+F12 offered no backup";
  Focus(dialog);
  Keys("Return");
  std::string backup;
  ASSERT_TRUE(waitFor([&] {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(systems + "/backup", ec))
      if (e.path().extension() == ".Kno") backup = e.path().string();
    return !backup.empty() && fs::is_directory(backup.substr(0, backup.size() - 4) + "/info");
  }, 20s)) << "no backup was made";
  EXPECT_EQ(fs::path(backup).filename().string().rfind("Fresh (", 0), 0u) << backup;
  // The backup joins the recent list behind the open collection.
  EXPECT_TRUE(waitFor([&] { return setting("System2") == backup.substr(0, backup.size() - 4); }, 5s))
      << settings();

  // File > Copy collection.
  Focus(window);
  ASSERT_TRUE(chooseFile({"alt+f", "c"}, systems + "/FreshCopy")) << "Copy collection asked for no file";
  ASSERT_TRUE(waitFor([&] { return fs::is_regular_file(systems + "/FreshCopy.Kno") && setting("System2") == systems + "/FreshCopy"; }, 20s))
      << settings();
  EXPECT_TRUE(fs::is_regular_file(systems + "/FreshCopy/info/elinfo.dat"));
  EXPECT_TRUE(fs::is_regular_file(systems + "/Fresh.Kno")) << "the copy touched the source";

  // Merge collection (File, M) into the default collection.
  Focus(window);
  ASSERT_TRUE(chooseFile({"alt+f", "m"}, DefaultCollection())) << "Merge collection asked for no destination";
  dialog = WaitForWindow("^Question$", 10s);
  ASSERT_FALSE(dialog.empty()) << "the transfer was not confirmed first";
  Focus(dialog);
  Keys("Return");  // Yes
  // Integrate the files into the destination: Yes (the first question gone, the second up).
  dialog = WaitForNextWindow("^Question$", dialog, 10s);
  ASSERT_FALSE(dialog.empty()) << "the transfer did not ask how to place the files";
  Focus(dialog);
  Keys("Return");  // Yes
  EXPECT_TRUE(waitFor([&] { return fs::is_regular_file(systems + "/Fresh/temp/transfer.txt"); }, 10s));
  // The destination opens at the head of the recent list, the source behind it.
  EXPECT_TRUE(waitFor([&] { return setting("System2") == systems + "/Fresh"; }, 10s))
      << "the destination was not opened in place of the source\n" << settings();
  WaitForProgramIdle();

  // Reopen collection (Ctrl+O): the known list is empty, so the copy is browsed for and
  // becomes a known collection; then File > Delete collection deletes it after two Yes.
  Focus(window);
  ASSERT_TRUE(chooseFile({"ctrl+o"}, systems + "/FreshCopy.Kno")) << "Reopen collection offered no choice";
  EXPECT_TRUE(waitFor([&] { return setting("Collection #1") == systems + "/FreshCopy.Kno"; }, 10s))
      << settings();
  WaitForProgramIdle();
  Focus(window);
  Keys("alt+f");
  Keys("d");
  dialog = WaitForWindow("^Question$", 10s);
  ASSERT_FALSE(dialog.empty()) << "Delete collection asked nothing";
  // Both questions have No as their default: the user moves to Yes first.
  Focus(dialog);
  Keys("Left");
  Keys("Return");
  dialog = WaitForNextWindow("^Question$", dialog, 10s);
  ASSERT_FALSE(dialog.empty()) << "Delete collection asked only once";
  Focus(dialog);
  Keys("Left");
  Keys("Return");
  ASSERT_TRUE(waitFor([&] { return !fs::exists(systems + "/FreshCopy.Kno") && !fs::exists(systems + "/FreshCopy"); }, 15s))
      << "the copy was not deleted";
  EXPECT_TRUE(fs::is_regular_file(systems + "/Fresh.Kno"));
  EXPECT_TRUE(fs::is_regular_file(backup));
  WaitForProgramIdle();
  if (const char* screens = std::getenv("QV_SCREENSHOT_DIR"))
    Screenshot(std::string(screens) + "/program_collection_files.png");
  Focus(window);
  Keys("alt+F4");
  EXPECT_EQ(WaitForProgramEnd(20s), 0);
  EXPECT_EQ(settings().find("FreshCopy\n"), std::string::npos) << "the deleted copy stayed in the recent list";

  // The default collection holds the merged branch: the new collection's root and its item.
  TDatabase db;
  std::string path = DefaultCollection();
  db.OpenCollection(path, false);
  ASSERT_TRUE(db.CollectionOpen());
  std::int32_t root = 0;
  for (std::int32_t n = 2; n <= db.GetElementCount(); ++n)
    if (!db.IsDeleted(n) && db.GetTitleText(n) == u"Fresh") root = n;
  ASSERT_NE(root, 0) << "nothing was merged";
  std::vector<std::int32_t> items;
  for (std::int32_t n : Items(db))
    if (db.GetParent(n) == root) items.push_back(n);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(QuestionAndAnswer(db, items[0]).first, u"Capital of Spain");
  db.CloseCollection();
}

std::string EndToEndTest::OpenContents(const std::string& window) {
  // The display gives the focus late: it is waited for.
  Focus(window);
  // On a busy machine the first click can reach the window before it takes input: the
  // button is clicked again while no contents window has come up.
  std::string contents;
  for (int attempt = 0; attempt < 3 && contents.empty(); ++attempt) {
    ClickIn(window, kContentsX, kContentsY);
    contents = WaitForWindow("^Contents: ", 8s);
  }
  return contents;
}

TEST_F(EndToEndTest, ExitEndsTheProgramWithTheContentsWindowOpen) {
  StartProgram();
  const std::string window = WaitForWindow(kElementWindow);
  ASSERT_FALSE(window.empty()) << "the element window did not appear";
  ASSERT_FALSE(OpenContents(window).empty()) << "the Contents button opened no contents window";
  Focus(window);
  Keys("alt+F4");  // File: "E&xit"
  EXPECT_EQ(WaitForProgramEnd(20s), 0) << "the program went on running after Exit";
}

// "Hide element toolbar" (Tools > Options, Access) takes the element window's frame, menu
// bar and navigation bar away, and the collection keeps it for the next start. Every
// command stays within reach by its key: the options come back by Ctrl+Alt+O at once and
// after a restart, and the toolbar is shown again from them, all by keys alone.
TEST_F(EndToEndTest, TheElementToolbarHiddenByKeysComesBackByKeysAlsoAfterARestart) {
  const std::string ini = ProgramFolder() + "/systems/" + kDefaultCollectionName + "/collection.ini";
  // Ctrl+Alt+O (Tools: "&Options"), the Access page (Alt+C), from "Full access" (Alt+F)
  // on to "Hide element toolbar" (Tab), ticked or cleared (space), OK (Alt+O).
  const auto switchToolbar = [&](const std::string& window) {
    if (!Focus(window)) return std::string("the element window took no keys");
    Keys("ctrl+alt+o");
    const std::string options = WaitForWindow("^Options$", 15s);
    if (options.empty()) return std::string("Ctrl+Alt+O opened no options");
    if (!Focus(options)) return std::string("the options took no keys");
    Keys("alt+c");
    Keys("alt+f");
    Keys("Tab");
    Keys("space");
    Keys("alt+o");
    if (!WaitForWindowGone("^Options$", 15s)) return std::string("OK left the options open");
    return std::string();
  };
  const auto hideNavigation = [&] {
    const std::string text = test::ReadBytes(ini);
    return text.find("Hide Navigation=1") != std::string::npos   ? 1
           : text.find("Hide Navigation=0") != std::string::npos ? 0
                                                                 : -1;
  };
  // On, and the program ended by its key (File: "E&xit", Alt+F4).
  StartAtLevel(3);  // Professional: Tools > Options is shown
  StartProgram();
  std::string window = WaitForWindow(kElementWindow);
  ASSERT_FALSE(window.empty()) << "the element window did not appear";
  ASSERT_EQ(switchToolbar(window), "") << "switching the toolbar off";
  // With the toolbar hidden the options come back by their key.
  ASSERT_TRUE(Focus(window));
  Keys("ctrl+alt+o");
  ASSERT_FALSE(WaitForWindow("^Options$", 15s).empty()) << "Ctrl+Alt+O opened no options with the toolbar hidden";
  Keys("Escape");
  ASSERT_TRUE(WaitForWindowGone("^Options$", 15s)) << "Esc left the options open";
  ASSERT_TRUE(Focus(window));
  Keys("alt+F4");
  ASSERT_EQ(WaitForProgramEnd(30s), 0) << "Alt+F4 did not end the program with the toolbar hidden";
  EXPECT_EQ(hideNavigation(), 1) << test::ReadBytes(ini);
  // The next start keeps it hidden; the options switch it back on.
  StartProgram();
  window = WaitForWindow(kElementWindow);
  ASSERT_FALSE(window.empty()) << "the element window did not appear at the next start";
  ASSERT_EQ(switchToolbar(window), "") << "switching the toolbar on at the next start";
  ASSERT_TRUE(Focus(window));
  Keys("alt+F4");
  ASSERT_EQ(WaitForProgramEnd(30s), 0);
  EXPECT_EQ(hideNavigation(), 0) << test::ReadBytes(ini);
}

// The end of the session: a signal closes the program as File > Exit does, asking
// nothing, with the contents window open, a search done and the search dialog waiting
// for an answer. A second signal during that close ends the program at once, and the
// collection still opens whole.
struct TSignalCase {
  int signal;
  bool twice;
};

class SignalEndTest : public EndToEndTest, public ::testing::WithParamInterface<TSignalCase> {};

TEST_P(SignalEndTest, ASignalClosesTheCollectionAsExitDoes) {
  const TSignalCase given = GetParam();
  StartProgram();
  const std::string window = WaitForWindow(kElementWindow);
  ASSERT_FALSE(window.empty()) << "the element window did not appear";
  ASSERT_FALSE(OpenContents(window).empty()) << "the Contents button opened no contents window";
  // A search, and the search dialog once more, left waiting.
  for (int search = 0; search < 2; ++search) {
    Focus(window);
    Keys("ctrl+f");
    const std::string find = WaitForWindow("^Find elements$", 10s);
    ASSERT_FALSE(find.empty()) << "Ctrl+F opened no search";
    Focus(find);
    if (search == 1) break;
    Type("Quelvaron");
    Keys("Return");
    ASSERT_TRUE(WaitForWindowGone("^Find elements$", 10s));
    // A box that reports the result is answered; a browser of the result stays.
    if (const std::string box = WaitForWindow("^Information$", 2s); !box.empty()) {
      Focus(box);
      Keys("Return");
    }
  }
  const std::string collection = ProgramFolder() + "/systems/" + kDefaultCollectionName;
  const std::string lock = ProgramFolder() + "/bin/quelvaron.lock";
  const std::string journal = collection + "/info/undo.jnl";
  const std::string settingsFile = ProgramFolder() + "/bin/quelvaron.ini";
  const std::string layouts = ProgramFolder() + "/bin/layout.ini";
  ASSERT_TRUE(fs::exists(lock));
  ASSERT_TRUE(fs::exists(journal)) << "the open collection has no journal";
  // The open collection is in the recent list on disk from its open, so that a start after
  // a crash opens it again.
  EXPECT_NE(test::ReadBytes(settingsFile).find("System1=" + collection), std::string::npos)
      << "the open collection is not in the recent list";
  // The time of the signal as the file system tells times: a file's time comes from a
  // clock that may stand a few milliseconds behind the one of the program.
  const std::string probe = home_.File("signal-sent");
  test::WriteBytes(probe, "sent");
  const auto sent = fs::last_write_time(probe);

  kill(program_, given.signal);
  if (given.twice) kill(program_, given.signal);
  bool ended = false;
  const int rc = WaitUntil(program_, Clock::now() + 5s, &ended);
  if (ended) program_ = -1;
  ASSERT_TRUE(ended) << "the program went on running 5 s after the signal";
  // A second signal ends the program at once, but removes the lock as the close does.
  EXPECT_FALSE(fs::exists(lock)) << "the program's lock was left";
  if (!given.twice) {
    EXPECT_EQ(rc, 0);
    EXPECT_FALSE(fs::exists(journal)) << "the collection was not closed";
    EXPECT_NE(test::ReadBytes(settingsFile).find("System1=" + collection), std::string::npos)
        << test::ReadBytes(settingsFile);
    // The layout "Last used" is listed, and the element window's place under its name
    // (in the collection's options at this user level).
    ASSERT_TRUE(fs::exists(layouts));
    EXPECT_GE(fs::last_write_time(layouts), sent) << "the window layout was not written";
    EXPECT_NE(test::ReadBytes(layouts).find("=Last used"), std::string::npos) << test::ReadBytes(layouts);
    const std::string places = test::ReadBytes(collection + "/collection.ini") + test::ReadBytes(settingsFile);
    EXPECT_NE(places.find("Element state="), std::string::npos) << places;
  }
  TDatabase db;
  std::string path = DefaultCollection();
  db.OpenCollection(path, false);
  ASSERT_TRUE(db.CollectionOpen()) << "the collection does not open after the end";
  EXPECT_GE(db.GetElementCount(), 1);
  db.CloseCollection();
  // The end of the desktop session (not Ctrl+C in a terminal) starts the program at the
  // next logon, once: the start removes the autostart entry again. A second signal that
  // comes before the program heard the first ends it at once, without that step.
  const std::string nextLogon = home_.File("user/config/autostart/quelvaron-next-logon.desktop");
  if (!given.twice) {
    EXPECT_EQ(fs::exists(nextLogon), given.signal != SIGINT);
  }
  if (given.signal == SIGHUP) {
    StartProgram();
    ASSERT_FALSE(WaitForWindow(kElementWindow).empty()) << "the element window did not appear";
    EXPECT_FALSE(fs::exists(nextLogon)) << "the start at the next logon would be repeated";
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalEndTest,
                         ::testing::Values(TSignalCase{SIGTERM, false}, TSignalCase{SIGINT, false},
                                           TSignalCase{SIGHUP, false}, TSignalCase{SIGTERM, true}),
                         [](const ::testing::TestParamInfo<TSignalCase>& info) {
                           const std::string name = info.param.signal == SIGTERM  ? "Term"
                                                    : info.param.signal == SIGINT ? "Int"
                                                                                  : "Hup";
                           return name + (info.param.twice ? "Twice" : "");
                         });

// A later start hands its command line to the program that runs in the same program
// folder and ends at once: a collection path is opened there, no argument brings the
// program to the front. When the running program does not answer, the later start says
// so and ends.
TEST_F(EndToEndTest, ASecondStartHandsItsCommandLineToTheRunningProgram) {
  deadline_ = Clock::now() + 300s;
  const std::string other = ProgramFolder() + "/systems/Other.Kno";
  {
    TDatabase db;
    std::string path = other;
    db.SetSilentCreate(true);
    db.OpenCollection(path, false);
    ASSERT_TRUE(db.CollectionOpen());
    db.CloseCollection();
  }
  StartProgram();
  const std::string window = WaitForWindow(kElementWindow, 30s);
  ASSERT_FALSE(window.empty()) << "the element window did not appear";

  pid_t later = StartAnother({other});
  ASSERT_GT(later, 0);
  EXPECT_EQ(WaitForAnotherEnd(later, 15s), 0) << "the second start did not end";
  EXPECT_FALSE(WaitForWindow("^Other", 20s).empty()) << "the running program did not open the collection";
  EXPECT_TRUE(WaitForWindow(kElementWindow, 1s).empty());

  later = StartAnother();
  ASSERT_GT(later, 0);
  EXPECT_EQ(WaitForAnotherEnd(later, 15s), 0) << "a start without an argument did not end";
  EXPECT_FALSE(WaitForWindow("^Other", 5s).empty()) << "the running program lost its collection";

  // The running program stopped: it cannot answer.
  ASSERT_EQ(kill(program_, SIGSTOP), 0);
  const pid_t first = program_;
  program_ = later = StartAnother();
  ASSERT_GT(later, 0);
  const std::string box = WaitForWindow("^Error!$", 30s);
  EXPECT_FALSE(box.empty()) << "the second start did not say that the first one does not answer";
  if (!box.empty()) {
    Focus(box);
    Keys("Return");
  }
  program_ = first;
  EXPECT_EQ(WaitForAnotherEnd(later, 15s), 1) << "the second start did not end after its message";
  kill(program_, SIGCONT);

  Focus(WaitForWindow("^Other", 10s));
  Keys("alt+F4");
  EXPECT_EQ(WaitForProgramEnd(20s), 0);
}

TEST_F(EndToEndTest, AfterAFatalErrorAtOpenTheNextStartDoesNotOpenThatCollection) {
  deadline_ = Clock::now() + 300s;
  // A default collection whose header says it holds no element: opening it is fatal.
  {
    TDatabase db;
    std::string path = DefaultCollection();
    db.SetSilentCreate(true);
    db.OpenCollection(path, false);
    ASSERT_TRUE(db.CollectionOpen());
    db.CloseCollection();
  }
  std::string header = test::ReadBytes(DefaultCollection());
  ASSERT_GE(header.size(), 4u);
  header.replace(0, 4, 4, '\0');  // Total = 0
  test::WriteBytes(DefaultCollection(), header);

  StartProgram();
  const std::string fatal = WaitForWindow("^Fatal Error!!!$", 20s);
  ASSERT_FALSE(fatal.empty()) << "the damaged header was not reported";
  Focus(fatal);
  Keys("Return");  // Abort, the default
  ASSERT_GE(WaitForProgramEnd(20s), 0) << "Abort did not end the program";

  // The end of the last run is reported. The damaged collection is the only one: the start
  // asks whether to open it again. Yes opens it, and meets the same error.
  auto reportedAndAsked = [this](const char* answer) {
    const std::string report = WaitForWindow("^Error!$", 20s);
    ASSERT_FALSE(report.empty()) << "the fatal end of the last run was not reported";
    Focus(report);
    Keys("Return");
    const std::string question = WaitForWindow("^Question$", 20s);
    ASSERT_FALSE(question.empty()) << "the start did not ask whether to open the collection again";
    Focus(question);
    Keys(answer);
  };
  StartProgram();
  reportedAndAsked("alt+y");
  ASSERT_FALSE(HasFatalFailure());
  const std::string again = WaitForWindow("^Fatal Error!!!$", 20s);
  ASSERT_FALSE(again.empty()) << "Yes did not open the collection again";
  Focus(again);
  Keys("Return");
  ASSERT_GE(WaitForProgramEnd(20s), 0) << "Abort did not end the program";

  // Esc answers No: the damaged collection is not opened again.
  StartProgram();
  reportedAndAsked("Escape");
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_TRUE(WaitForWindow("^Fatal Error!!!$", 6s).empty()) << "the next start opened the damaged collection again";
  EXPECT_TRUE(WaitForWindow(kElementWindow, 1s).empty());
  KillAndReap(program_);
  EXPECT_EQ(test::ReadBytes(DefaultCollection()), header) << "the damaged header was written";
}

TEST_F(EndToEndTest, AReadOnlyCollectionOpensAndASecondStartHandsOverToIt) {
  deadline_ = Clock::now() + 300s;
  // Two collections: the default one and "Other", the most recent.
  const std::string other = ProgramFolder() + "/systems/Other.Kno";
  for (std::string path : {DefaultCollection(), other}) {
    TDatabase db;
    db.SetSilentCreate(true);
    db.OpenCollection(path, false);
    ASSERT_TRUE(db.CollectionOpen());
    db.CloseCollection();
  }
  fs::create_directories(ProgramFolder() + "/bin");
  test::WriteBytes(ProgramFolder() + "/bin/quelvaron.ini",
                   "[Systems]\nSystem1=" + ProgramFolder() + "/systems/Other\nSystem2=" + ProgramFolder() +
                       "/systems/" + kDefaultCollectionName + "\n");
  // "Other" cannot be written: it opens to be read, never reported as locked.
  fs::permissions(other, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  StartProgram();
  // The open says once, in an information box, which file may not be written.
  const std::string said = WaitForWindow("^Information$", 20s);
  ASSERT_FALSE(said.empty()) << "the read-only open was not said";
  Focus(said);
  Keys("Return");
  EXPECT_TRUE(WaitForWindowGone("^Information$", 5s)) << "Enter did not close the box";
  const std::string window = WaitForWindow("^Other", 20s);
  EXPECT_FALSE(window.empty()) << "the read-only collection did not open";
  EXPECT_TRUE(WaitForWindow("^Error!$", 2s).empty()) << "the read-only collection was reported";

  // A second start in the same folder hands over to the first and ends at once; the
  // first program keeps its collection.
  const pid_t later = StartAnother();
  ASSERT_GT(later, 0);
  EXPECT_EQ(WaitForAnotherEnd(later, 20s), 0) << "the second start did not end";
  EXPECT_TRUE(WaitForWindow("^Question$", 1s).empty());
  EXPECT_FALSE(WaitForWindow("^Other", 2s).empty()) << "the first program lost its window";
  KillAndReap(program_);
}

// The learning commands of the element window run from their keys: each opens its dialog,
// Cancel changes nothing, and what OK accepts reaches the collection's files, which are
// read while the program runs (they are written at every change).
TEST_F(EndToEndTest, LearningCommandsGoThroughTheirDialogs) {
  StartProgram();
  std::string window = WaitForWindow(kElementWindow);
  ASSERT_FALSE(window.empty()) << "the element window did not appear";
  Focus(window);
  Keys("alt+a");  // a new item, element 2
  window = WaitForWindow("^Child: ABC of Quelvaron 2006", 10s);
  ASSERT_FALSE(window.empty()) << "Alt+A added no item";
  Focus(window);
  Keys("Escape");  // out of editing: the keys go to the element window
  const std::string info = ProgramFolder() + "/systems/" + kDefaultCollectionName + "/info/";
  // Element 2's record as it is on disk now.
  auto record = [&] {
    TItemInfo r{};
    const std::string bytes = test::ReadBytes(info + "elinfo.dat");
    if (bytes.size() >= 2 * sizeof r) std::memcpy(&r, bytes.data() + sizeof r, sizeof r);
    return r;
  };
  auto queue = [&](const std::string& name) {
    const std::string bytes = test::ReadBytes(info + name);
    std::vector<std::int32_t> entries(bytes.size() / 4);
    if (!entries.empty()) std::memcpy(entries.data(), bytes.data(), entries.size() * 4);
    return entries;
  };
  // Runs a command by its key and waits for its dialog; false when none came.
  auto open = [&](const std::string& key, const std::string& title, std::string& dialog) {
    Focus(window);
    Keys(key);
    dialog = WaitForWindow(title, 10s);
    if (dialog.empty()) return false;
    Focus(dialog);
    return true;
  };
  std::string dialog;
  const std::string before = test::ReadBytes(info + "elinfo.dat");

  // Ctrl+J (Reschedule) and Ctrl+M (Memorize) cancelled in the interval dialog.
  ASSERT_TRUE(open("ctrl+j", "^Interval \\[1..10000\\]$", dialog)) << "Ctrl+J opened no interval dialog";
  Keys("Escape");
  ASSERT_TRUE(WaitForWindowGone("^Interval", 5s));
  ASSERT_TRUE(open("ctrl+m", "^Interval \\[1..730\\]$", dialog)) << "Ctrl+M opened no interval dialog";
  Keys("Escape");
  ASSERT_TRUE(WaitForWindowGone("^Interval", 5s));
  EXPECT_EQ(test::ReadBytes(info + "elinfo.dat"), before) << "a cancelled interval dialog changed the record";

  // Memorize with a first interval of 12 days: typed (its date shows as it is typed), one
  // Enter takes it.
  ASSERT_TRUE(open("ctrl+m", "^Interval \\[1..730\\]$", dialog));
  Keys("ctrl+a");
  Type("12");
  Keys("Return");
  ASSERT_TRUE(WaitForWindowGone("^Interval", 5s));
  EXPECT_TRUE(WaitFor([&] { return record().Status == esMemorized && record().Interval == 12; }, 10s));
  EXPECT_EQ(record().Status, esMemorized);
  EXPECT_EQ(record().Interval, 12);

  // The priority dialog: Cancel keeps the order, OK at 100 percent puts the item last.
  const std::vector<std::int32_t> priorities = queue("priority.sub");
  ASSERT_TRUE(open("alt+p", "^Element Priority$", dialog)) << "Alt+P opened no priority dialog";
  Keys("Escape");
  ASSERT_TRUE(WaitForWindowGone("^Element Priority$", 5s));
  EXPECT_EQ(queue("priority.sub"), priorities);
  ASSERT_TRUE(open("alt+p", "^Element Priority$", dialog));
  Keys("ctrl+a");
  Type("100");
  Keys("Return");
  ASSERT_TRUE(WaitForWindowGone("^Element Priority$", 5s));
  ASSERT_FALSE(queue("priority.sub").empty());
  EXPECT_EQ(queue("priority.sub").back(), 2);

  // Reset: the question, then the pending-queue dialog; its Cancel leaves the item
  // memorized, its OK puts it into the pending queue.
  ASSERT_TRUE(open("ctrl+r", "^Question$", dialog)) << "Ctrl+R asked nothing";
  Keys("Return");  // Yes
  ASSERT_FALSE((dialog = WaitForWindow("^Pending queue$", 10s)).empty()) << "no pending-queue dialog";
  Focus(dialog);
  Keys("Escape");
  ASSERT_TRUE(WaitForWindowGone("^Pending queue$", 5s));
  EXPECT_EQ(record().Status, esMemorized);
  ASSERT_TRUE(open("ctrl+r", "^Question$", dialog));
  Keys("Return");
  ASSERT_FALSE((dialog = WaitForWindow("^Pending queue$", 10s)).empty());
  Focus(dialog);
  Keys("Return");
  ASSERT_TRUE(WaitForWindowGone("^Pending queue$", 5s));
  EXPECT_TRUE(WaitFor([&] { return record().Status == esPending; }, 10s));
  EXPECT_EQ(record().Status, esPending);
  EXPECT_EQ(queue("intact.dat"), std::vector<std::int32_t>{2});

  Focus(window);
  Keys("alt+F4");
  EXPECT_EQ(WaitForProgramEnd(20s), 0);
  TDatabase db;
  std::string path = DefaultCollection();
  db.OpenCollection(path, false);
  ASSERT_TRUE(db.CollectionOpen());
  TItemInfo r{};
  ASSERT_TRUE(db.ReadElementData(2, r));
  EXPECT_EQ(r.Status, esPending);
  EXPECT_EQ(db.PendingQueue()->GetPosition(2), 1);
  EXPECT_EQ(db.PriorityQueue()->GetPosition(2), db.PriorityQueue()->Count());
  db.CloseCollection();
}

TEST_F(EndToEndTest, PostponeBranchOpensThePostponeDialogAndCloseWritesNothing) {
  StartProgram();
  const std::string window = WaitForWindow(kElementWindow);
  ASSERT_FALSE(window.empty()) << "the element window did not appear";
  Focus(window);
  Keys("ctrl+alt+p");  // Postpone branch
  std::string dialog = WaitForWindow("^Question$", 10s);
  ASSERT_FALSE(dialog.empty()) << "Ctrl+Alt+P asked nothing";
  Focus(dialog);
  Keys("Return");  // Yes: this branch
  dialog = WaitForWindow("^Postpone outstanding elements$", 10s);
  ASSERT_FALSE(dialog.empty()) << "no postpone dialog";
  Focus(dialog);
  Keys("Escape");
  ASSERT_TRUE(WaitForWindowGone("^Postpone outstanding elements$", 5s));
  const std::string folder = ProgramFolder() + "/systems/" + kDefaultCollectionName;
  EXPECT_FALSE(std::filesystem::exists(folder + "/postpone.ini")) << "Close wrote settings";
  Focus(window);
  Keys("alt+F4");
  EXPECT_EQ(WaitForProgramEnd(20s), 0);
}

// Grades the shown item Good with `grade`, then Next Repetition, until the end of learning
// is reported; a busy machine may lose a click while the item is shown, so it is tried
// up to three times (grading a graded item again changes nothing). Then closes the report
// and quits the program. False when the report never came.
bool EndToEndTest::GradeGoodThenQuit(const std::string& window, const std::function<void()>& grade) {
  std::string box;
  for (int attempt = 0; attempt < 3 && box.empty(); ++attempt) {
    Focus(window);
    grade();
    Keys("Return");
    box = WaitForWindow("^Information$", 6s);
  }
  if (box.empty()) return false;
  Focus(box);
  Keys("Return");
  Focus(window);
  Keys("alt+F4");
  EXPECT_EQ(WaitForProgramEnd(20s), 0);
  return true;
}

// The default collection made before the program starts, with one item made by `make`
// and put into the final drill, which is what Learn then offers. The item's number.
std::int32_t MakeDrillItem(const std::string& path, const std::function<std::int32_t(TDatabase&)>& make) {
  TDatabase db;
  std::string file = path;
  db.SetSilentCreate(true);
  db.OpenCollection(file, false);
  EXPECT_TRUE(db.CollectionOpen());
  const std::int32_t n = make(db);
  EXPECT_GT(n, 0);
  EXPECT_TRUE(db.CommitElement(n, -1, false));
  db.CloseCollection();
  return n;
}

// Whether the element is still in the final drill (a grade below Good keeps it there).
bool InDrill(const std::string& path, std::int32_t n) {
  TDatabase db;
  std::string file = path;
  db.OpenCollection(file, false);
  EXPECT_TRUE(db.CollectionOpen());
  const bool in = db.DrillQueue() != nullptr && db.DrillQueue()->Contains(n);
  db.CloseCollection();
  return in;
}

// A multiple-choice item imported from question-and-answer text: its question and two
// choices stacked over the window. Learn shows it; a click on the wrong choice grades it
// Fail, one on the correct choice Good, which takes it out of the final drill.
TEST_F(EndToEndTest, AMultipleChoiceItemIsGradedByAClickOnTheCorrectChoice) {
  deadline_ = Clock::now() + 300s;
  test::TZeroRandom zero;  // the correct answer stays the first choice
  InstallRandomSource(&zero);
  const std::int32_t item = MakeDrillItem(DefaultCollection(), [](TDatabase& db) {
    TQAItemTexts texts;
    texts.question = "Largest planet";
    texts.answers[0] = "Jupiter";
    texts.answers[1] = "Mars";
    return AddQAItem(db, 1, texts, TQAImportChoices{});
  });
  InstallRandomSource(nullptr);
  StartProgram();
  const std::string window = WaitForWindow(kElementWindow);
  ASSERT_FALSE(window.empty()) << "the element window did not appear";
  Focus(window);
  Keys("Return");  // Learn, the default button: the item's question and its choices
  // The choices lie at 36-64 % and 68-96 % of the component area; the first is correct.
  // The wrong one grades Fail: after Next Repetition the drill shows the item again (a
  // click that graded nothing would leave the grade page's Pass to Enter, which ends it).
  ClickIn(window, 0.5, 0.80);
  if (const char* screens = std::getenv("QV_SCREENSHOT_DIR"))
    Screenshot(std::string(screens) + "/program_multiple_choice.png");
  Keys("Return");  // Next Repetition
  EXPECT_TRUE(WaitForWindow("^Information$", 3s).empty()) << "the wrong choice did not grade the item Fail";
  // The correct choice: Good.
  EXPECT_TRUE(GradeGoodThenQuit(window, [&] { ClickIn(window, 0.5, 0.5); }));
  EXPECT_FALSE(InDrill(DefaultCollection(), item)) << "the correct choice did not grade the item Good";
}

// A hit-area item: a picture and a script button whose script sets up the hit test. In
// the repetition the user runs the script and clicks outside the hit area (Fail), then
// again inside (Good).
TEST_F(EndToEndTest, AHitAreaItemIsGradedByAClickInsideItsArea) {
  deadline_ = Clock::now() + 300s;
  const std::int32_t item = MakeDrillItem(DefaultCollection(), [](TDatabase& db) {
    const std::int32_t n = db.AddElement(0, 1, etItem, 0);
    TRegistry* scripts = db.GetRegistry(rkScript);
    const std::int32_t slot = db.AllocateSlot(false);
    db.MakeSlotFolder(slot);
    test::WriteBytes(db.GetSlotPath(slot, "scr", 0), "HITTEST 1 [(0,0)(1000,0)(0,1000)]\r\n");
    const std::int32_t member = scripts->AddMemberWithSlot("Hit test", slot);
    TComponentData data(db);
    data.SetElementNumber(n);
    TElementParameters parameters = data.Parameters();
    parameters.Scaled = 1;
    data.SetParameters(parameters);
    data.NewComponent(1, ctImage);
    PlaceComponentPercent(data, 1, 2, 4, 60, 80);
    data.NewComponent(2, ctScript);
    PlaceComponentPercent(data, 2, 70, 4, 25, 10);
    data.SetScriptMember(2, member);
    data.SetPlayButtonText(2, "Start");
    data.SetModified();
    data.Save(n);
    data.DisposeComponents();
    return n;
  });
  StartProgram();
  const std::string window = WaitForWindow(kElementWindow);
  ASSERT_FALSE(window.empty()) << "the element window did not appear";
  Focus(window);
  Keys("Return");  // Learn, the default button
  ClickIn(window, 0.82, 0.12);  // the script button: the hit test is set up
  // Outside the hit area (the picture's bottom-right corner): Fail, and the drill shows
  // the item again.
  ClickIn(window, 0.58, 0.80);
  Keys("Return");
  EXPECT_TRUE(WaitForWindow("^Information$", 3s).empty()) << "the click outside did not grade the item Fail";
  // The script again, then inside, near the picture's top-left corner: Good.
  EXPECT_TRUE(GradeGoodThenQuit(window, [&] {
    ClickIn(window, 0.82, 0.12);
    if (const char* screens = std::getenv("QV_SCREENSHOT_DIR"))
      Screenshot(std::string(screens) + "/program_hit_area.png");
    ClickIn(window, 0.10, 0.20);
  }));
  EXPECT_FALSE(InDrill(DefaultCollection(), item)) << "the click inside the hit area did not grade the item Good";
}

// The text of component 1 of the element as stored: its HTML file or its text.
std::string StoredText(TDatabase& db, std::int32_t n) {
  TComponentData data(db);
  std::string text;
  if (data.LoadElement(n) && data.ComponentCount() >= 1) text = GetComponentHTML(data, 1);
  data.DisposeComponents();
  return text;
}

TEST_F(EndToEndTest, AnArticleIsPastedExtractedClozedLearnedAndDone) {
  deadline_ = Clock::now() + 300s;
  StartAtLevel(3);  // Professional
  StartProgram();
  std::string window = WaitForWindow(kElementWindow);
  ASSERT_FALSE(window.empty()) << "the element window did not appear";
  // The article on the display's clipboard (xclip serves it until the display ends).
  const std::string article = "Water boils at one hundred degrees. Ice melts at zero degrees.";
  test::WriteBytes(home_.File("article.txt"), article);
  {
    std::vector<std::string> env = BaseEnvironment();
    env.push_back("DISPLAY=" + display_);
    const pid_t clip = Spawn({"xclip", "-selection", "clipboard", "-i", home_.File("article.txt")}, env);
    ASSERT_GT(clip, 0) << "xclip cannot be started (scripts/setup-deps.sh installs it)";
    ASSERT_EQ(WaitUntil(clip, Clock::now() + 10s), 0);
  }
  Focus(window);
  Keys("ctrl+alt+n");  // Add a new article: the clipboard's text
  window = WaitForWindow("^Water boils", 15s);
  ASSERT_FALSE(window.empty()) << "Ctrl+Alt+N pasted no article";
  Focus(window);
  Keys("ctrl+e");  // editing: the caret goes into the text
  // Selects `length` characters from `start` of the article's text, with the keyboard.
  const auto select = [&](int start, int length) {
    ClickIn(window, 0.5, 0.5);
    Keys("ctrl+Home");
    if (start > 0) Xdotool({"key", "--delay", "20", "--repeat", std::to_string(start), "Right"});
    Xdotool({"key", "--delay", "20", "--repeat", std::to_string(length), "shift+Right"});
    WaitForProgramIdle();
  };
  select(0, 35);  // "Water boils at one hundred degrees."
  Keys("alt+x");
  select(36, 26);  // "Ice melts at zero degrees."
  Keys("alt+x");
  select(15, 11);  // "one hundred"
  Keys("alt+z");
  if (const char* screens = std::getenv("QV_SCREENSHOT_DIR"))
    Screenshot(std::string(screens) + "/program_article_read.png");
  EXPECT_TRUE(WaitForWindow("^Error!$", 1s).empty()) << "reading the article reported an error";

  // Learn: the new cloze is what the cycle offers; Show Answer, Good.
  Focus(window);
  Keys("Escape");
  ClickIn(window, kLearnX, kLearnY);
  ClickIn(window, kLearnX, kLearnY);
  Keys("4");
  Keys("Return");
  if (const std::string box = WaitForWindow("^Information$", 30s); !box.empty()) {
    Focus(box);
    Keys("Return");
  }
  // Back at the article: Done with no option checked; the article has children, so it
  // is emptied and dismissed after the question.
  Focus(window);
  Keys("alt+Left");  // back to the article
  window = WaitForWindow("^Water boils at one hundred degrees. Ice", 10s);
  ASSERT_FALSE(window.empty()) << "the article is not shown again";
  Focus(window);
  Keys("ctrl+shift+Return");
  std::string dialog = WaitForWindow("^Select$", 10s);
  if (const char* screens = std::getenv("QV_SCREENSHOT_DIR"))
    Screenshot(std::string(screens) + "/program_article_done.png");
  ASSERT_FALSE(dialog.empty()) << "Done showed no options";
  Focus(dialog);
  Keys("Return");
  if (const std::string question = WaitForWindow("^Question$", 10s); !question.empty()) {
    Focus(question);
    Keys("Return");  // Yes: ignore the element in learning
  }
  Focus(window);
  Keys("alt+F4");
  EXPECT_EQ(WaitForProgramEnd(20s), 0);

  TDatabase db;
  std::string path = DefaultCollection();
  db.OpenCollection(path, false);
  ASSERT_TRUE(db.CollectionOpen());
  std::int32_t source = 0;
  for (std::int32_t n = 1; n <= db.GetElementCount() && source == 0; ++n)
    if (!db.IsDeleted(n) && db.GetElementType(n) == etTopic && db.GetChildrenCount(n) == 3) source = n;
  ASSERT_NE(source, 0) << "no article with three children";
  std::vector<std::int32_t> children;
  for (std::int32_t c = db.GetFirstChild(source); c > 0 && db.GetParent(c) == source; c = db.GetNextSibling(c))
    children.push_back(c);
  ASSERT_EQ(children.size(), 3u);
  // Two memorized extracts holding their passages, then the memorized cloze.
  EXPECT_EQ(db.GetElementType(children[0]), etTopic);
  EXPECT_NE(StoredText(db, children[0]).find("Water boils at one hundred degrees."), std::string::npos)
      << StoredText(db, children[0]);
  EXPECT_EQ(StoredText(db, children[0]).find("Ice"), std::string::npos);
  EXPECT_EQ(db.GetElementType(children[1]), etTopic);
  EXPECT_NE(StoredText(db, children[1]).find("Ice melts at zero degrees."), std::string::npos);
  EXPECT_EQ(db.GetElementType(children[2]), etItem);
  const std::string question = StoredText(db, children[2]);
  EXPECT_NE(question.find("[...]"), std::string::npos) << question;
  EXPECT_EQ(question.find("one hundred"), std::string::npos) << question;
  TItemInfo record{};
  for (std::int32_t c : children) {
    ASSERT_TRUE(db.ReadElementData(c, record));
    EXPECT_EQ(record.Status, esMemorized) << c;
    EXPECT_FALSE(db.PendingQueue()->Contains(c)) << c;
  }
  // The cloze was learned: its first repetition and the grade's.
  ASSERT_TRUE(db.ReadElementData(children[2], record));
  EXPECT_GE(record.Repetitions, 1);
  EXPECT_NE(record.HistoryHead, 0);
  // Done: the article is dismissed without components, its closing repetition recorded.
  ASSERT_TRUE(db.ReadElementData(source, record));
  EXPECT_EQ(record.Status, esDismissed);
  EXPECT_EQ(record.ComponentPosition == -1 || StoredText(db, source).empty(), true);
  EXPECT_NE(record.HistoryHead, 0);
  db.CloseCollection();
}

// Questions and answers in several scripts go out through File > Export > Q&A text and
// come back through File > Import > Q&A text as new items with the same texts; the
// finished export says what it wrote (the test's desktop has no program for text files,
// so no opening is attempted and no error shows).
TEST_F(EndToEndTest, QuestionsAndAnswersBeyondAsciiGoOutAsQAndATextAndComeBack) {
  deadline_ = Clock::now() + 150s;
  // Items as the element window stores them: HTML components whose members are named by
  // their plain text and hold their documents (letters beyond ASCII as character
  // references, as the window saves them), in Polish, German, Greek, Russian and
  // Japanese.
  struct TPair {
    std::string question, answer;        // the documents' bodies
    std::u16string plainQuestion, plainAnswer;
  };
  const std::vector<TPair> pairs = {
      {"&#321;&#243;d&#378; liegt in?", "Polen &#8212; <b>d&#378;wi&#281;k</b>", u"\u0141\u00f3d\u017a liegt in?",
       u"Polen \u2014 d\u017awi\u0119k"},
      {"Die Stra&#223;e", "&#220;bung &amp; <i>Fu&#223;</i>", u"Die Stra\u00dfe", u"\u00dcbung & Fu\u00df"},
      {"&#931;&#959;&#966;&#943;&#945;", "&#963;&#959;&#966;&#943;&#945;", u"\u03a3\u03bf\u03c6\u03af\u03b1",
       u"\u03c3\u03bf\u03c6\u03af\u03b1"},
      {"&#1050;&#1090;&#1086; &#1101;&#1090;&#1086;?", "&#1052;&#1086;&#1089;&#1082;&#1074;&#1072;",
       u"\u041a\u0442\u043e \u044d\u0442\u043e?", u"\u041c\u043e\u0441\u043a\u0432\u0430"},
      {"&#26481;&#20140;&#12399;&#65311;", "&#12354;&#12426;&#12364;&#12392;&#12358;", u"\u6771\u4eac\u306f\uff1f",
       u"\u3042\u308a\u304c\u3068\u3046"},
  };
  {
    // The collection keeps the user level it was made at: Professional, as the program's.
    const std::uint8_t level = Settings().level;
    Settings().level = 3;
    TDatabase db;
    std::string path = DefaultCollection();
    db.SetSilentCreate(true);
    db.OpenCollection(path, false);
    ASSERT_TRUE(db.CollectionOpen());
    TRegistry* texts = db.GetRegistry(rkText);
    ASSERT_NE(texts, nullptr);
    const auto document = [&](const std::string& body, const std::u16string& plain) {
      const std::int32_t member = texts->AddText(plain);
      EXPECT_TRUE(WriteHTMLToMember(db, *texts, "<html><head></head><body>" + body + "</body></html>", member));
      return member;
    };
    for (const TPair& pair : pairs) {
      const std::int32_t n = db.AddElement(0, 1, etItem, 0);
      ASSERT_GT(n, 0);
      TComponentData data(db);
      SetStandardLayout(data, 13);
      data.SetElementNumber(n);
      data.SetTextMember(1, document(pair.question, pair.plainQuestion), false);
      data.SetTextMember(2, document(pair.answer, pair.plainAnswer), false);
      data.SetModified();
      data.Save(n);
      data.DisposeComponents();
      db.SetTitleText(n, pair.plainQuestion);
    }
    db.CloseCollection();
    Settings().level = level;
  }
  StartAtLevel(3);  // Professional: the Import and Export menus are shown
  StartProgram();
  const std::string window = WaitForWindow(kElementWindow);
  ASSERT_FALSE(window.empty()) << "the element window did not appear";
  const std::string file = home_.File("export_qa.txt");
  // Keys that open the text file browser, then the path typed into it and Enter.
  auto chooseTextFile = [&](const std::string& path) {
    const std::string dialog = WaitForWindow("^Text files$", 10s);
    if (dialog.empty()) return false;
    Focus(dialog);
    Type(path);
    Keys("Return");
    return true;
  };
  Focus(window);
  Keys("alt+f");
  Keys("e");
  Keys("q");  // File > Export > Q&A text
  std::string dialog = WaitForWindow("^Select$", 10s);
  ASSERT_FALSE(dialog.empty()) << "the export options were not shown";
  if (const char* screens = std::getenv("QV_SCREENSHOT_DIR"))
    Screenshot(std::string(screens) + "/program_qa_export_options.png");
  Focus(dialog);
  Keys("Return");  // the options as they are
  ASSERT_TRUE(chooseTextFile(file)) << "the export asked for no file";
  // The export reports what it wrote, as information, not as an error.
  dialog = WaitForWindow("^Information$", 15s);
  EXPECT_TRUE(WaitForWindow("^Error!$", 1s).empty()) << "the finished export showed an error";
  ASSERT_FALSE(dialog.empty()) << "the finished export said nothing";
  if (const char* screens = std::getenv("QV_SCREENSHOT_DIR"))
    Screenshot(std::string(screens) + "/program_qa_exported.png");
  Focus(dialog);
  Keys("Return");
  ASSERT_TRUE(fs::is_regular_file(file));

  // File > Import > Q&A text (the Import menu's second item) of the same file; "i" also
  // marks Installation, so it highlights Import, whose menu then opens with its first item
  // chosen once the program is idle.
  Focus(window);
  Keys("alt+f");
  Keys("i");
  WaitForProgramIdle();
  Keys("Down");
  Keys("Return");
  ASSERT_TRUE(chooseTextFile(file)) << "the import asked for no file";
  dialog = WaitForWindow("^Import Text$", 10s);
  ASSERT_FALSE(dialog.empty()) << "the import dialog did not show";
  Focus(dialog);
  Keys("Return");  // OK, with "Decode UTF-8" ticked as it comes
  EXPECT_TRUE(WaitForWindowGone("^Import Text$", 15s));
  EXPECT_TRUE(WaitForWindow("^Error!$", 1s).empty()) << "the import reported an error";
  Focus(window);
  Keys("alt+F4");
  EXPECT_EQ(WaitForProgramEnd(20s), 0);

  // The collection holds each pair twice: as made and as imported. The imported ones are
  // HTML components holding HTML documents again, their members named by the letters
  // themselves (no markup, no character references), and their titles the questions.
  TDatabase db;
  std::string path = DefaultCollection();
  db.OpenCollection(path, false);
  ASSERT_TRUE(db.CollectionOpen());
  const std::vector<std::int32_t> items = Items(db);
  ASSERT_EQ(items.size(), 2 * pairs.size()) << test::ReadBytes(file);
  TRegistry* texts = db.GetRegistry(rkText);
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const std::int32_t imported = items[i + pairs.size()];
    EXPECT_EQ(QuestionAndAnswer(db, imported), QuestionAndAnswer(db, items[i]));
    EXPECT_EQ(QuestionAndAnswer(db, imported), std::make_pair(pairs[i].plainQuestion, pairs[i].plainAnswer));
    EXPECT_EQ(db.GetTitleText(imported), pairs[i].plainQuestion);
    TComponentData data(db);
    ASSERT_TRUE(data.LoadElement(imported));
    for (int k = 1; k <= 2 && k <= data.ComponentCount(); ++k) {
      EXPECT_EQ(data.GetComponentType(k), ctHTML);
      EXPECT_EQ(texts->GetMemberFormat(data.GetTextMember(k)), mfHtml);
    }
    data.DisposeComponents();
  }
  db.CloseCollection();
}

// A UTF-8 page imported by Edit > Add to category > HTML file (Ctrl+Alt+H) is titled by
// its own title; an extract of its paragraph (Alt+X) and a cloze in it (Alt+Z) are
// titled with every Czech and Greek letter, as the collection on disk shows after the
// program has ended.
TEST_F(EndToEndTest, AUtf8PageImportedThenExtractedAndClozedKeepsEveryLetterOfItsTitles) {
  deadline_ = Clock::now() + 300s;
  const std::string heading = "\xC5\x98" "eck\xC3\xA1 abeceda \xE2\x80\x93 "
                              "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCF\x8C "
                              "\xCE\xB1\xCE\xBB\xCF\x86\xCE\xAC\xCE\xB2\xCE\xB7\xCF\x84\xCE\xBF";
  const std::string omega = "\xCE\xA9 \xCF\x89";
  const std::string paragraph = "The letter " + omega + " (omega) ends the alphabet";
  const std::string page = home_.File("greek.htm");
  // The letters in bold: the passage the extract takes is HTML.
  test::WriteBytes(page, "<html><head><meta charset=\"utf-8\"><title>Greek alphabet</title></head><body><h1>" +
                             heading + "</h1><p>The letter <b>" + omega +
                             "</b> (omega) ends the alphabet</p></body></html>");
  StartAtLevel(3);  // Professional
  StartProgram();
  std::string window = WaitForWindow(kElementWindow);
  ASSERT_FALSE(window.empty()) << "the element window did not appear";
  Focus(window);
  Keys("ctrl+alt+h");  // Edit > Add to category > HTML file
  const std::string dialog = WaitForWindow("^Text files$", 15s);
  ASSERT_FALSE(dialog.empty()) << "Ctrl+Alt+H asked for no file";
  Focus(dialog);
  Type(page);
  Keys("Return");
  // The article is titled by the page's title.
  window = WaitForWindow("^Greek alphabet", 30s);
  ASSERT_FALSE(window.empty()) << "the imported page is not titled by its own title";
  Focus(window);
  Keys("ctrl+e");  // editing: the caret goes into the text
  ClickIn(window, 0.5, 0.5);
  // The paragraph, the document's last line, and Alt+X.
  Keys("ctrl+End");
  Keys("shift+Home");
  Keys("alt+x");
  // Its last word, and Alt+Z: the cloze's question begins with the heading.
  Keys("ctrl+End");
  Keys("ctrl+shift+Left");
  Keys("alt+z");
  if (const char* screens = std::getenv("QV_SCREENSHOT_DIR"))
    Screenshot(std::string(screens) + "/program_utf8_page_read.png");
  EXPECT_TRUE(WaitForWindow("^Error!$", 1s).empty()) << "reading the page reported an error";
  Focus(window);
  Keys("Escape");
  Keys("alt+F4");
  EXPECT_EQ(WaitForProgramEnd(20s), 0);

  TDatabase db;
  std::string path = DefaultCollection();
  db.OpenCollection(path, false);
  ASSERT_TRUE(db.CollectionOpen());
  std::int32_t article = 0;
  for (std::int32_t n = 1; n <= db.GetElementCount() && article == 0; ++n)
    if (!db.IsDeleted(n) && db.GetTitleText(n) == u"Greek alphabet") article = n;
  ASSERT_NE(article, 0) << "no article titled by the page";
  std::vector<std::int32_t> children;
  for (std::int32_t c = db.GetFirstChild(article); c > 0 && db.GetParent(c) == article; c = db.GetNextSibling(c))
    children.push_back(c);
  ASSERT_EQ(children.size(), 2u);
  EXPECT_EQ(db.GetElementType(children[0]), etTopic);
  EXPECT_EQ(WideToUtf8(db.GetTitleText(children[0])), paragraph);
  EXPECT_NE(WideToUtf8(HtmlToWideText(StoredText(db, children[0]))).find(paragraph), std::string::npos)
      << StoredText(db, children[0]);
  EXPECT_EQ(db.GetElementType(children[1]), etItem);
  EXPECT_EQ(WideToUtf8(db.GetTitleText(children[1])), heading);
  db.CloseCollection();
}

}  // namespace
}  // namespace qv
