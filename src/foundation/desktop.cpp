#include "foundation/desktop.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

extern char** environ;

namespace qv {

namespace {

// Programs started earlier that had not finished when we stopped waiting; reaped later
// so they do not linger as zombies.
std::vector<pid_t>& PendingChildren() {
  static std::vector<pid_t> pending;
  return pending;
}

void ReapFinished() {
  auto& pending = PendingChildren();
  pending.erase(std::remove_if(pending.begin(), pending.end(),
                               [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; }),
                pending.end());
}

int CodeOfErrno(int err) {
  switch (err) {
    case ENOENT: return kShellNoAssociation;
    case EACCES:
    case EPERM: return kShellAccessDenied;
    case ENOMEM:
    case EAGAIN: return kShellOutOfMemory;
    default: return kShellNoAssociation;
  }
}

// Starts the program (looked up on PATH unless it holds a '/') with the arguments.
// For xdg-open, which reports a failure by its exit code, waits a short while for that
// code; one still running after that counts as started and is reaped later.
int Spawn(const std::string& program, const std::vector<std::string>& arguments, const std::string& folder,
          bool waitForExitCode) {
  ReapFinished();
  std::vector<std::string> args;
  args.push_back(program);
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return kShellOutOfMemory;
  // The child must not read the program's input.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = 0;
  const int err = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) return CodeOfErrno(err);
  if (!waitForExitCode) {
    PendingChildren().push_back(pid);
    return kShellSuccess;
  }

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done < 0) return kShellSuccess;
    if (done == pid) {
      if (!WIFEXITED(status)) return kShellNoAssociation;
      switch (WEXITSTATUS(status)) {
        case 0: return kShellSuccess;
        case 2: return kShellFileNotFound;  // xdg-open: the file does not exist
        default: return kShellNoAssociation;  // no handler, the handler failed, or not started
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  PendingChildren().push_back(pid);
  return kShellSuccess;
}

TDesktop& FallbackDesktop() {
  static TDesktop fallback;
  return fallback;
}

TDesktop* installed = nullptr;

}  // namespace

int TDesktop::OpenDocument(const std::string& path) { return Spawn("xdg-open", {path}, "", true); }

int TDesktop::EditDocument(const std::string&) { return kShellNoAssociation; }

int TDesktop::OpenAddress(const std::string& url) { return Spawn("xdg-open", {url}, "", true); }

int TDesktop::RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& folder) {
  return Spawn(program, arguments, folder, false);
}

int TDesktop::SendMail(const std::string& address, const std::string& subject, const std::string& body,
                       const std::vector<std::string>& attachments) {
  std::vector<std::string> arguments = {"--utf8", "--subject", subject, "--body", body};
  for (const std::string& file : attachments) {
    arguments.push_back("--attach");
    arguments.push_back(file);
  }
  if (!address.empty()) arguments.push_back(address);
  return Spawn("xdg-email", arguments, "", true);
}

TDesktop& Desktop() { return installed ? *installed : FallbackDesktop(); }

TDesktop* InstallDesktop(TDesktop* desktop) {
  TDesktop* previous = installed;
  installed = desktop;
  return previous;
}

}  // namespace qv
