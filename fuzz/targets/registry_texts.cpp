// A registry's member texts (the name pool .reg, the .rtf pool) replaced by the input,
// chosen by its first byte. Read on the kept-open collection: the open's check of the
// pools' last texts, the first members' names and RTF documents, a name search, every
// element's title and component texts. One input in 256 goes through the whole open, work
// and close.
#include "fuzz/fuzz_support.h"
#include "fuzz/targets/registry_reading.h"

QV_FUZZ_TARGET(registry_texts) {
  using namespace qv::fuzz;
  static const auto files = TFuzzCollection::Instance().FilesWhere([](const std::string& name) {
    return name.starts_with("fuzz/registry/") && (name.ends_with(".reg") || name.ends_with(".rtf"));
  });
  RunRegistryReaders(files, Bytes(data, size));
  return 0;
}
