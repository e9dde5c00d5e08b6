#include "support/temp_home.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "foundation/store_journal.h"
#include "platform/program_folder.h"

namespace qv::test {

TTempHome::TTempHome() {
  std::random_device rd;
  path_ = std::filesystem::temp_directory_path() / ("qv-test-" + std::to_string(rd()) + std::to_string(rd()));
  std::filesystem::create_directories(path_);
  setenv("QUELVARON_HOME", path_.c_str(), 1);
  // The desktop's folders of the user (program registration, launchers) lie inside too:
  // a test never writes into the real user's desktop entries.
  for (const char* name : {"XDG_DATA_HOME", "XDG_DESKTOP_DIR", "XDG_CONFIG_HOME"}) {
    const char* old = std::getenv(name);
    savedEnvironment_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
  }
  setenv("XDG_DATA_HOME", (path_ / "xdg-data").c_str(), 1);
  setenv("XDG_DESKTOP_DIR", (path_ / "Desktop").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (path_ / "xdg-config").c_str(), 1);
  ResetProgramFolder();
  // The tests' collections are thrown away: their stores do not wait for the disk. The
  // power-loss test, which logs the syncs, turns them on (and the program never off).
  SetStoreSyncs(false);
}

TTempHome::~TTempHome() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
  unsetenv("QUELVARON_HOME");
  for (const auto& [name, value] : savedEnvironment_) {
    if (value) setenv(name.c_str(), value->c_str(), 1);
    else unsetenv(name.c_str());
  }
  ResetProgramFolder();
  SetStoreSyncs(true);
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace qv::test
