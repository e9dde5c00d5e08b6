// The test programs fail a test in which a file of the open collection is written outside
// a store operation: every command that writes runs in one.
#pragma once

namespace qv::testing_support {

// Installs the check for the whole run of the test program; the call stack of each such
// write goes to the standard error, to find the command that made it.
void FailOnStrayStoreWrites();
// Puts back the check as the test program's main left it, after a test installed its own
// hook.
void RestoreStrayWriteCheck();

}  // namespace qv::testing_support
