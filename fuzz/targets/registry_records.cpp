// A file of registry member records (.mem, .dat, .ptr, .lst of the registry folder)
// replaced by the input, chosen by its first byte: text lengths and positions read from
// these records must never make the open write or allocate without bound. Read on the
// kept-open collection: the open's check of the registries, the first members of every
// registry with their users and records, a name search, every element's title and
// component texts. One input in 256 goes through the whole open, work and close.
#include "fuzz/fuzz_support.h"
#include "fuzz/targets/registry_reading.h"

QV_FUZZ_TARGET(registry_records) {
  using namespace qv::fuzz;
  static const auto files = TFuzzCollection::Instance().FilesWhere([](const std::string& name) {
    return name.starts_with("fuzz/registry/") && !name.ends_with(".reg") && !name.ends_with(".rtf");
  });
  RunRegistryReaders(files, Bytes(data, size));
  return 0;
}
