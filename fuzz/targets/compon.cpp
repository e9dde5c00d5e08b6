// The component file (compon.dat) replaced by the input: the open's check of the stores,
// then every element reads its components and their texts.
#include "fuzz/fuzz_support.h"

QV_FUZZ_TARGET(compon) {
  using namespace qv::fuzz;
  TFuzzCollection::Instance().RunReaders("fuzz/info/compon.dat", Bytes(data, size), [](qv::TDatabase& db) {
    TFuzzCollection::CheckStores(db);
    TFuzzCollection::ReadElements(db);
  });
  return 0;
}
