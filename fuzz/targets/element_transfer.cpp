// The element text format: every block of the input is read, and the input is imported
// into the fuzz collection as a text export (both passes: elements, then components).
// Reading ends, and the import adds no more elements than the input has element blocks,
// each with at most 100 components.
#include <sstream>
#include <string>

#include "collection/database.h"
#include "exchange/element_transfer.h"
#include "fuzz/fuzz_support.h"
#include "registries/component_data.h"

QV_FUZZ_TARGET(element_transfer) {
  using namespace qv::fuzz;
  const std::string input(Bytes(data, size));
  std::istringstream in(input);
  qv::TTransferredElement element;
  std::string fault;
  std::size_t blocks = 0;
  while (qv::ReadElementBlock(in, element, fault)) {
    ++blocks;
    QV_FUZZ_CHECK(element.lines.size() <= input.size(), "more lines than bytes");
  }

  qv::TDatabase db;
  const std::filesystem::path file = TFuzzCollection::Instance().OpenWithInputFile(db, "transfer.txt", input);
  if (file.empty()) return 0;
  const std::int32_t before = db.GetElementCount();
  qv::TTransferCounts counts;
  qv::ImportCollectionText(db, file.string(), qv::timText, 1, counts);
  QV_FUZZ_CHECK(counts.imported <= static_cast<std::int32_t>(blocks), "more elements imported than blocks read");
  QV_FUZZ_CHECK(db.GetElementCount() <= before + static_cast<std::int32_t>(blocks), "the collection grew beyond the blocks");
  for (std::int32_t n = before + 1; n <= db.GetElementCount(); ++n) {
    qv::TComponentData components(db);
    components.LoadElement(n);
    QV_FUZZ_CHECK(components.ComponentCount() <= 100, "more than 100 components");
    components.DisposeComponents();
  }
  db.CloseCollection();
  return 0;
}
