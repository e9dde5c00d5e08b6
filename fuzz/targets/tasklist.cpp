// A file of the current tasklist replaced by the input, chosen by its first byte.
#include "fuzz/fuzz_support.h"

QV_FUZZ_TARGET(tasklist) {
  using namespace qv::fuzz;
  TFuzzCollection& collection = TFuzzCollection::Instance();
  static const auto files = collection.FilesWhere([](const std::string& name) {
    return name.starts_with("fuzz/tasks/");
  });
  collection.RunWithChosenFile(files, Bytes(data, size));
  return 0;
}
