#include "support/stray_writes.h"

#include <execinfo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "foundation/store_journal.h"

namespace qv::testing_support {

namespace {
bool gFailing = false;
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
    ADD_FAILURE() << "A file of the collection was written outside a store operation: " << path;
    void* frames[48];
    const int count = ::backtrace(frames, 48);
    ::backtrace_symbols_fd(frames, count, STDERR_FILENO);
  });
}

}  // namespace qv::testing_support
