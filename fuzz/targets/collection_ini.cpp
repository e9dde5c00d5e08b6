// The options file collection.ini replaced by the input.
#include "fuzz/fuzz_support.h"

QV_FUZZ_TARGET(collection_ini) {
  using namespace qv::fuzz;
  TFuzzCollection& collection = TFuzzCollection::Instance();
  collection.RunWithFile("fuzz/collection.ini", Bytes(data, size));
  return 0;
}
