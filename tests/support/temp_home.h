// A temporary program folder for one test: QUELVARON_HOME points at a fresh folder that
// is removed afterwards, so no test touches the user's own files.
#pragma once

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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
  std::vector<std::pair<std::string, std::optional<std::string>>> savedEnvironment_;
};

// Reads a whole file as bytes ("" when missing); writes bytes to a file.
std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);

// A file of fixed-size records (a trailing part record left out), and back.
template <typename T>
std::vector<T> ReadRecords(const std::string& path) {
  const std::string bytes = ReadBytes(path);
  std::vector<T> records(bytes.size() / sizeof(T));
  if (!records.empty()) std::memcpy(records.data(), bytes.data(), records.size() * sizeof(T));
  return records;
}
template <typename T>
void WriteRecords(const std::string& path, const std::vector<T>& records) {
  WriteBytes(path, std::string(reinterpret_cast<const char*>(records.data()), records.size() * sizeof(T)));
}

}  // namespace qv::test
