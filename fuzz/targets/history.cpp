// The repetition history replaced by the input; an item is graded (a history record appended).
#include "fuzz/fuzz_support.h"

QV_FUZZ_TARGET(history) {
  using namespace qv::fuzz;
  TFuzzCollection& collection = TFuzzCollection::Instance();
  collection.RunWithFile("fuzz/info/RepetitionHist.dat", Bytes(data, size));
  return 0;
}
