// The subset file of the translation export: raw element numbers, any of them out of the
// collection, exported with every selection. The collection stays open from run to run.
#include <string>

#include "collection/database.h"
#include "exchange/translation_export.h"
#include "fuzz/fuzz_support.h"

QV_FUZZ_TARGET(translation_subset) {
  using namespace qv::fuzz;
  qv::TDatabase& db = TFuzzCollection::Instance().OpenShared();
  const std::filesystem::path folder = ScratchFolder();
  qv::TTranslationExportOptions options;
  options.elements = qv::teSubset;
  options.subsetFile = (folder / "subset.lst").string();
  std::string_view input = Bytes(data, size);
  // The first byte chooses the sorting, the selection and the switches.
  if (!input.empty()) {
    const auto choice = static_cast<std::uint8_t>(input[0]);
    options.sorting = choice % 3;
    options.selection = static_cast<std::uint8_t>((choice / 3) % 4);
    options.notDuplicated = (choice & 0x40) != 0;
    options.context = (choice & 0x80) != 0;
    input.remove_prefix(1);
  }
  WriteFile(options.subsetFile, input);
  const std::filesystem::path out = folder / "translation.txt";
  qv::ExportTranslation(db, options, out.string());
  QV_FUZZ_CHECK(TreeSize(out) <= (1u << 22), "an export far larger than the collection");
  return 0;
}
