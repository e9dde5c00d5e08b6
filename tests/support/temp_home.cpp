#include "support/temp_home.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/program_folder.h"

namespace qv::test {

TTempHome::TTempHome() {
  std::random_device rd;
  path_ = std::filesystem::temp_directory_path() / ("qv-test-" + std::to_string(rd()) + std::to_string(rd()));
  std::filesystem::create_directories(path_);
  setenv("QUELVARON_HOME", path_.c_str(), 1);
  ResetProgramFolder();
}

TTempHome::~TTempHome() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
  unsetenv("QUELVARON_HOME");
  ResetProgramFolder();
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
