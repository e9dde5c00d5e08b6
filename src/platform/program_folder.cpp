/*
 * Resolves the program folder from the environment once, on first use, and keeps the answer until
 * the reset, so a changed variable goes unnoticed in between.
 */
#include "platform/program_folder.h"

#include <cstdlib>
#include <optional>

namespace qv {

namespace {

std::optional<std::string> gFolder;

// The size test keeps "/" whole; "/data//" becomes "/data".
std::string StripTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string FindProgramFolder() {
  // A variable that is set but empty counts as unset.
  if (const char* home = std::getenv("QUELVARON_HOME"); home && *home) return StripTrailingSlash(home);
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
    return StripTrailingSlash(data) + "/quelvaron";
  const char* user = std::getenv("HOME");
  return StripTrailingSlash(user && *user ? user : ".") + "/.local/share/quelvaron";
}

}  // namespace

std::string ProgramFolder() {
  if (!gFolder) gFolder = FindProgramFolder();
  return *gFolder;
}

std::string ProgramBinFolder() { return ProgramFolder() + "/bin"; }

void ResetProgramFolder() { gFolder.reset(); }

}  // namespace qv
