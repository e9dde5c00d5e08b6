// A temporary program folder for one test: QUELVARON_HOME points at a fresh folder that
// is removed afterwards, so no test touches the user's own files.
#pragma once

#include <filesystem>
#include <string>

namespace qv::test {

class TTempHome {
 public:
  TTempHome();
  ~TTempHome();
  TTempHome(const TTempHome&) = delete;
  TTempHome& operator=(const TTempHome&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // A path inside the folder.
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// Reads a whole file as bytes ("" when missing); writes bytes to a file.
std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);

}  // namespace qv::test
