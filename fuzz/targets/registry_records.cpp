// A file of registry member records (.mem, .dat, .ptr, .lst of the registry folder)
// replaced by the input, chosen by its first byte: text lengths and positions read from
// these records must never make the open write or allocate without bound.
#include "fuzz/fuzz_support.h"

QV_FUZZ_TARGET(registry_records) {
  using namespace qv::fuzz;
  TFuzzCollection& collection = TFuzzCollection::Instance();
  static const auto files = collection.FilesWhere([](const std::string& name) {
    return name.starts_with("fuzz/registry/") && !name.ends_with(".reg") && !name.ends_with(".rtf");
  });
  collection.RunWithChosenFile(files, Bytes(data, size));
  return 0;
}
