// The knowledge tree (contents.dat) replaced by the input.
#include "fuzz/fuzz_support.h"

QV_FUZZ_TARGET(tree) {
  using namespace qv::fuzz;
  TFuzzCollection& collection = TFuzzCollection::Instance();
  collection.RunWithFile("fuzz/info/contents.dat", Bytes(data, size));
  return 0;
}
