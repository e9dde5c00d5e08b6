// Entry point of the test programs without windows: GoogleTest, with the check that fails a
// test writing a file of the open collection outside a store operation.
#include <gtest/gtest.h>

#include "support/stray_writes.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  qv::testing_support::FailOnStrayStoreWrites();
  return RUN_ALL_TESTS();
}
