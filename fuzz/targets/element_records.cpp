// The element records and the other record files of the info and stats folders (queues,
// schedule, workload, retention, use statistics) replaced by the input, chosen by its
// first byte.
#include "fuzz/fuzz_support.h"

QV_FUZZ_TARGET(element_records) {
  using namespace qv::fuzz;
  TFuzzCollection& collection = TFuzzCollection::Instance();
  static const auto files = collection.FilesWhere([](const std::string& name) {
    if (name.starts_with("fuzz/stats/")) return !name.ends_with(".tim");
    return name.starts_with("fuzz/info/") && !name.ends_with("/contents.dat") && !name.ends_with("/compon.dat") &&
           !name.ends_with("/qv8opt.dat") && !name.ends_with("/RepetitionHist.dat");
  });
  collection.RunWithChosenFile(files, Bytes(data, size));
  return 0;
}
