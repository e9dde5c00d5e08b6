// The element text of a transfer between collections: every block of the input is read,
// and the input is imported into the fuzz collection as a transfer file. Reading ends,
// keeps at most 100 components per element, and the import adds no more elements than the
// input has element blocks.
#include <sstream>
#include <string>

#include "collection/database.h"
#include "exchange/element_transfer.h"
#include "fuzz/fuzz_support.h"

QV_FUZZ_TARGET(element_transfer) {
  using namespace qv::fuzz;
  const std::string input(Bytes(data, size));
  std::istringstream in(input);
  qv::TTransferredElement element;
  std::string fault;
  std::size_t blocks = 0;
  while (qv::ReadElementBlock(in, element, fault)) {
    ++blocks;
    QV_FUZZ_CHECK(element.components.size() <= 100, "more than 100 components kept");
  }

  TFuzzCollection& collection = TFuzzCollection::Instance();
  collection.Restore();
  const std::filesystem::path file = ScratchFolder() / "transfer.txt";
  WriteFile(file, input);
  qv::TDatabase db;
  std::string path = collection.KnoPath().string();
  db.OpenCollection(path, false);
  if (!db.CollectionOpen()) return 0;
  const std::int32_t before = db.GetElementCount();
  qv::TTransferCounts counts;
  qv::ImportTransferText(db, file.string(), 1, counts);
  QV_FUZZ_CHECK(counts.imported <= static_cast<std::int32_t>(blocks), "more elements imported than blocks read");
  QV_FUZZ_CHECK(db.GetElementCount() <= before + static_cast<std::int32_t>(blocks), "the collection grew beyond the blocks");
  db.CloseCollection();
  return 0;
}
