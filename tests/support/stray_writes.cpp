#include "support/stray_writes.h"

#include <execinfo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <set>
#include <string>

#include "foundation/store_journal.h"

namespace qv::testing_support {

namespace {

bool gFailing = false;
// The files already told in the test under way: a command that writes many times outside
// an operation fails its test once a file, with one call stack.
std::string gTest;
std::set<std::string> gTold;

// The test under way ("" outside any).
std::string CurrentTest() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return info ? std::string(info->test_suite_name()) + "." + info->name() : std::string();
}

}  // namespace

void RestoreStrayWriteCheck() {
  if (gFailing)
    FailOnStrayStoreWrites();
  else
    InstallStrayWriteHook(nullptr);
}

void FailOnStrayStoreWrites() {
  gFailing = true;
  InstallStrayWriteHook([](const std::string& path) {
    const std::string test = CurrentTest();
    if (test != gTest) {
      gTest = test;
      gTold.clear();
    }
    if (!gTold.insert(path).second) return;
    ADD_FAILURE() << "A file of the collection was written outside a store operation: " << path;
    void* frames[48];
    const int count = ::backtrace(frames, 48);
    ::backtrace_symbols_fd(frames, count, STDERR_FILENO);
  });
}

}  // namespace qv::testing_support
