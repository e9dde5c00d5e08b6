// Entry point of the window tests that need a real display with a window manager (the
// activation passing from window to window, windows placed on a screen of 1280 x 1024):
// a virtual X display of its own (Xvfb) with openbox on it, the application on that display
// (xcb), then GoogleTest. The display and the window manager end with the program.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/stray_writes.h"

extern char** environ;

namespace {

pid_t Spawn(const std::vector<std::string>& argv, int keepFd = -1) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  if (keepFd < 0) posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

void End(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

}  // namespace

int main(int argc, char** argv) {
  // Listing the tests needs no display.
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]) == "--gtest_list_tests") {
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
      QApplication app(argc, argv);
      ::testing::InitGoogleTest(&argc, argv);
      return RUN_ALL_TESTS();
    }
  // Xvfb picks a free display number and writes it to the pipe.
  int fds[2];
  if (pipe(fds) != 0) return 1;
  const pid_t xvfb = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24", "-nolisten",
                            "tcp", "-noreset"},
                           fds[1]);
  close(fds[1]);
  if (xvfb <= 0) {
    std::fprintf(stderr, "Xvfb cannot be started (scripts/setup-deps.sh installs it)\n");
    return 1;
  }
  std::string number;
  char c = 0;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) {
    End(xvfb);
    return 1;
  }
  setenv("DISPLAY", (":" + number).c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  // The virtual display has no graphics card: the HTML engine draws in software, without
  // its sandbox (which cannot start for root, who runs CI).
  setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
  setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu", 1);
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  // The window manager says it manages the display by running its start-up command.
  char folder[] = "/tmp/qv-wm-XXXXXX";
  if (mkdtemp(folder) == nullptr) {
    End(xvfb);
    return 1;
  }
  const std::string ready = std::string(folder) + "/ready";
  const pid_t wm = Spawn({"openbox", "--sm-disable", "--startup", "touch " + ready});
  if (wm <= 0) {
    std::fprintf(stderr, "openbox cannot be started (scripts/setup-deps.sh installs it)\n");
    End(xvfb);
    return 1;
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!std::filesystem::exists(ready) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::filesystem::remove_all(folder);

  int rc = 1;
  {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // A test that writes a file of the open collection outside a store operation fails.
    qv::testing_support::FailOnStrayStoreWrites();
    rc = RUN_ALL_TESTS();
  }
  End(wm);
  End(xvfb);
  return rc;
}
