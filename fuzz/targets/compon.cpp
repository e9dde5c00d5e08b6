// The component file (compon.dat) replaced by the input: every element reads its
// components and their texts, as a run of reads does. (The open's check of the stores
// does not read this file; the whole cycle still runs it.)
#include "fuzz/fuzz_support.h"

QV_FUZZ_TARGET(compon) {
  using namespace qv::fuzz;
  TFuzzCollection::Instance().RunReaders("fuzz/info/compon.dat", Bytes(data, size), [](qv::TDatabase& db) {
    TFuzzCollection::ReadElements(db, true);
  });
  return 0;
}
