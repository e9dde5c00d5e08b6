/*
 * Starts other programs and turns what becomes of them into shell-style result codes. Spawn starts
 * a program and may wait for its exit code; RunForOutput captures what one prints. TDesktop's
 * default methods and the wallpaper routine build argument lists for these two. Children still
 * running when a helper stops waiting go into one shared list, which the next start clears of
 * finished ones. That list and the installed desktop pointer have no lock, so callers must not use
 * them from several threads at once.
 */
#include "foundation/desktop.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cerrno>
#include <chrono>
#include <thread>

#include "foundation/strings.h"
#include "foundation/wallpaper.h"

extern char** environ;

namespace qv {

namespace {

// Programs started earlier that had not finished when we stopped waiting; reaped later
// so they do not linger as zombies.
std::vector<pid_t>& PendingChildren() {
  static std::vector<pid_t> pending;
  return pending;
}

// With WNOHANG, waitpid returns 0 for a child still running, which stays listed. Its pid means it
// was reaped just now, -1 that there is nothing left to wait for; both leave the list, since the
// system may give the pid to another process.
void ReapFinished() {
  auto& pending = PendingChildren();
  pending.erase(std::remove_if(pending.begin(), pending.end(),
                               [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; }),
                pending.end());
}

// Each code is below 33, so callers see a failure. ENOENT comes from starting the program, not
// from opening the document, hence no association rather than file not found.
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
  // The pointers refer to the strings inside args, so args must be complete before this loop and
  // unchanged until the spawn; growing it could move the strings. The null pointer ends the list.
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

  // The steady clock keeps a change of the system time from stretching or cutting the wait. The
  // caller is blocked meanwhile.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    // The exit code can no longer be had, for instance because SIGCHLD is ignored and the system
    // reaped the child itself. The program did start, so this counts as success.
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

// Runs the program (looked up on PATH) and returns what it wrote to its output, trimmed;
// empty when it cannot start, fails, or has not finished within two seconds.
std::string RunForOutput(const std::string& program, const std::vector<std::string>& arguments) {
  ReapFinished();
  int pipeEnds[2];
  // O_CLOEXEC keeps these two descriptors out of the started program; the dup2 below gives it a
  // copy of the write end as its output, and that copy does not carry the flag.
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) return {};
  std::vector<std::string> args{program};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) {
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    return {};
  }
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int err = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end must go, or read would not see the end of the output: that comes once
  // no write end is open.
  close(pipeEnds[1]);
  if (err != 0) {
    close(pipeEnds[0]);
    return {};
  }
  std::string output;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd fd{pipeEnds[0], POLLIN, 0};
    if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[512];
    const ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
    if (got <= 0) break;
    // Beyond 4096 bytes the output is still read but dropped, so the child does not block on a
    // full pipe. The test precedes the append, so the text can reach 4095 + 512 = 4607 bytes.
    if (output.size() < 4096) output.append(buffer, static_cast<std::size_t>(got));
  }
  close(pipeEnds[0]);
  int status = 0;
  pid_t done = 0;
  // The end of the output is not the end of the program, so the exit code is awaited within the
  // same two seconds. waitpid runs at least once, even when the deadline has passed.
  while ((done = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (done != pid) {
    // Still running (or not yet reaped): reaped later; its answer does not count.
    PendingChildren().push_back(pid);
    return {};
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  while (!output.empty() && (output.back() == '\n' || output.back() == '\r' || output.back() == ' ')) output.pop_back();
  return output;
}

TDesktop& FallbackDesktop() {
  static TDesktop fallback;
  return fallback;
}

TDesktop* installed = nullptr;

}  // namespace

int TDesktop::OpenDocument(const std::string& path) { return Spawn("xdg-open", {path}, "", true); }

// The first query turns the path into a type such as text/plain, the second asks for that type's
// default handler. An empty answer also stands for a failed or late xdg-mime, so false means that
// no handler could be confirmed.
bool TDesktop::HasHandlerFor(const std::string& path) {
  const std::string type = RunForOutput("xdg-mime", {"query", "filetype", path});
  if (type.empty()) return false;
  return !RunForOutput("xdg-mime", {"query", "default", type}).empty();
}

int TDesktop::EditDocument(const std::string&) { return kShellNoAssociation; }

int TDesktop::OpenAddress(const std::string& url) { return Spawn("xdg-open", {url}, "", true); }

int TDesktop::RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& folder) {
  return Spawn(program, arguments, folder, false);
}

int TDesktop::SendMail(const std::string& address, const std::string& subject, const std::string& body,
                       const std::vector<std::string>& attachments) {
  return Spawn("xdg-email", MailProgramArguments(MailRecipients(address), subject, body, attachments), "", true);
}

std::string PercentEncode(const std::string& text, const char* alsoKept) {
  static const char* const hex = "0123456789ABCDEF";
  std::string out;
  // Works on bytes, so a UTF-8 letter becomes several escapes: é is C3 A9 and gives %C3%A9. The
  // unsigned type keeps c >> 4 within 0..15.
  for (unsigned char c : text) {
    // strchr also finds the terminating zero, so a zero byte is ruled out first and becomes %00.
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~' || (c != 0 && std::strchr(alsoKept, c) != nullptr);
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string PercentDecode(const std::string& text) {
  std::string out;
  const auto hex = [](char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must be present and hexadecimal: %41 gives 4 * 16 + 1 = 65, an A, while %4G is
    // copied as it is. Decoded characters are not read again, so %2541 becomes %41.
    if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

namespace {

// The file address of a path: its bytes percent-encoded, "/" kept.
std::string FileUri(const std::string& path) { return "file://" + PercentEncode(path, "/"); }

}  // namespace

int SetDesktopWallpaper(const std::string& path) {
  const std::string uri = FileUri(path);
  // The desktop portal asks the desktop to take the picture (it may ask the user).
  const std::string handle =
      RunForOutput("gdbus", {"call", "--session", "--dest", "org.freedesktop.portal.Desktop", "--object-path",
                             "/org/freedesktop/portal/desktop", "--method",
                             "org.freedesktop.portal.Wallpaper.SetWallpaperURI", "", uri,
                             "{'show-preview': <false>, 'set-on': <'background'>}"});
  // A request path in the answer shows that the portal accepted the call, not that the picture is
  // already set.
  if (handle.find("/request/") != std::string::npos) return kShellSuccess;
  // Without a portal, the desktop's own background setting.
  const int code = Spawn("gsettings", {"set", "org.gnome.desktop.background", "picture-uri", uri}, "", true);
  // The setting for the dark style follows only when the first one worked, and its own result is
  // ignored.
  if (code > 32) Spawn("gsettings", {"set", "org.gnome.desktop.background", "picture-uri-dark", uri}, "", true);
  return code > 32 ? kShellSuccess : kShellNoAssociation;
}

std::vector<std::string> MailRecipients(const std::string& addresses) {
  std::vector<std::string> list;
  std::string piece;
  auto flush = [&] {
    const std::string trimmed = Trim(piece);
    if (!trimmed.empty()) list.push_back(trimmed);
    piece.clear();
  };
  for (char c : addresses) {
    if (c == ',' || c == ';') flush();
    else piece += c;
  }
  // The last piece has no separator after it, so it is added here.
  flush();
  return list;
}

std::vector<std::string> MailProgramArguments(const std::vector<std::string>& recipients, const std::string& subject,
                                              const std::string& body, const std::vector<std::string>& files) {
  std::vector<std::string> args{"--utf8"};
  if (!subject.empty()) args.insert(args.end(), {"--subject", subject});
  if (!body.empty()) args.insert(args.end(), {"--body", body});
  for (const std::string& file : files) args.insert(args.end(), {"--attach", file});
  // Recipients come last, each one argument: nothing in them is read as an option.
  for (const std::string& r : recipients)
    if (!r.empty() && r[0] != '-') args.push_back(r);
  return args;
}

TDesktop& Desktop() { return installed ? *installed : FallbackDesktop(); }

// The caller keeps ownership, so a desktop must be replaced here before it is destroyed. Passing
// the returned pointer back restores the earlier state, with nullptr standing for the fallback.
TDesktop* InstallDesktop(TDesktop* desktop) {
  TDesktop* previous = installed;
  installed = desktop;
  return previous;
}

}  // namespace qv
