// A registry's member texts (the name pool .reg, the .rtf pool) replaced by the input,
// chosen by its first byte.
#include "fuzz/fuzz_support.h"

QV_FUZZ_TARGET(registry_texts) {
  using namespace qv::fuzz;
  TFuzzCollection& collection = TFuzzCollection::Instance();
  static const auto files = collection.FilesWhere([](const std::string& name) {
    return name.starts_with("fuzz/registry/") && (name.ends_with(".reg") || name.ends_with(".rtf"));
  });
  collection.RunWithChosenFile(files, Bytes(data, size));
  return 0;
}
