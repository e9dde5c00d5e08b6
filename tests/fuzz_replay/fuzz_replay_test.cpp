// Every input of the fuzz corpus (fuzz/corpus/<target>/) runs through its target: the
// damaged files that once crashed a reader, overflowed a count or made it write without
// bound, and a few sound seeds. A target's own checks fail the test here.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"

namespace qv::fuzz {

namespace {

namespace fs = std::filesystem;

std::map<std::string, TFuzzBody>& Targets() {
  static std::map<std::string, TFuzzBody> targets;
  return targets;
}

std::string gInput;

}  // namespace

bool RegisterTarget(const char* name, TFuzzBody body) {
  Targets()[name] = body;
  return true;
}

void CheckFailed(const char* target, const std::string& what, const char* file, int line) {
  ADD_FAILURE_AT(file, line) << target << " on " << gInput << ": " << what;
}

namespace {

std::vector<std::string> TargetNames() {
  std::vector<std::string> names;
  for (const auto& [name, body] : Targets()) names.push_back(name);
  return names;
}

class FuzzReplay : public ::testing::TestWithParam<std::string> {};

TEST_P(FuzzReplay, EveryCorpusInputRunsThroughItsTarget) {
  const std::string& name = GetParam();
  const fs::path folder = fs::path(QV_FUZZ_CORPUS) / name;
  std::vector<fs::path> inputs;
  if (fs::is_directory(folder))
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
      if (entry.is_regular_file()) inputs.push_back(entry.path());
  std::sort(inputs.begin(), inputs.end());
  ASSERT_FALSE(inputs.empty()) << "no corpus for the target " << name << " in " << folder;
  for (const fs::path& input : inputs) {
    gInput = input.filename().string();
    SCOPED_TRACE(gInput);
    const std::string bytes = ReadFile(input);
    BeginRun(name.c_str());
    Targets().at(name)(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    EndRun();
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, ::testing::ValuesIn(TargetNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// Every folder of the corpus belongs to a target of fuzz/targets/.
TEST(FuzzCorpus, EveryCorpusFolderBelongsToATarget) {
  for (const fs::directory_entry& entry : fs::directory_iterator(QV_FUZZ_CORPUS))
    EXPECT_TRUE(Targets().count(entry.path().filename().string())) << entry.path();
}

}  // namespace
}  // namespace qv::fuzz
