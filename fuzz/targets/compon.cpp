// The component file (compon.dat) replaced by the input; every element reads its components.
#include "fuzz/fuzz_support.h"

QV_FUZZ_TARGET(compon) {
  using namespace qv::fuzz;
  TFuzzCollection& collection = TFuzzCollection::Instance();
  collection.RunWithFile("fuzz/info/compon.dat", Bytes(data, size));
  return 0;
}
