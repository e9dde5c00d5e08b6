// The XML element format: the input is read as a document and imported into the fuzz
// collection, plainly and as learning data. Reading ends, expands no entity, and adds no
// more elements than the input has element nodes.
#include <string>

#include "collection/database.h"
#include "exchange/xml_exchange.h"
#include "fuzz/fuzz_support.h"

QV_FUZZ_TARGET(xml_import) {
  using namespace qv::fuzz;
  const std::string input(Bytes(data, size));
  std::size_t nodes = 0;
  for (std::size_t at = input.find("<QuelvaronElement"); at != std::string::npos;
       at = input.find("<QuelvaronElement", at + 1))
    ++nodes;

  qv::TDatabase db;
  const std::filesystem::path file = TFuzzCollection::Instance().OpenWithInputFile(db, "import.xml", input);
  if (file.empty()) return 0;
  const std::int32_t before = db.GetElementCount();
  qv::TXmlImportCounts counts;
  qv::ImportXmlCollection(db, file.string(), false, qv::xtuAll, 1, counts);
  QV_FUZZ_CHECK(counts.added <= static_cast<std::int32_t>(nodes), "more elements added than element nodes");
  QV_FUZZ_CHECK(db.GetElementCount() <= before + static_cast<std::int32_t>(nodes), "the collection grew beyond the nodes");
  qv::ImportXmlCollection(db, file.string(), true, qv::xtuAll, 1, counts);
  QV_FUZZ_CHECK(db.GetElementCount() <= before + 2 * static_cast<std::int32_t>(nodes), "learning import grew too much");
  db.CloseCollection();
  return 0;
}
