// The header file of a collection replaced by the input, then opened, graded and moved in.
#include "fuzz/fuzz_support.h"

QV_FUZZ_TARGET(header) {
  using namespace qv::fuzz;
  TFuzzCollection& collection = TFuzzCollection::Instance();
  collection.RunWithFile("fuzz.Kno", Bytes(data, size));
  return 0;
}
