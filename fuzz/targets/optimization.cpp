// The optimization record replaced by the input; an item is graded (the record updated).
#include "fuzz/fuzz_support.h"

QV_FUZZ_TARGET(optimization) {
  using namespace qv::fuzz;
  TFuzzCollection& collection = TFuzzCollection::Instance();
  collection.RunWithFile("fuzz/info/qv8opt.dat", Bytes(data, size));
  return 0;
}
