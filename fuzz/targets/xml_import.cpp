// The XML element format: the input is read as a document, as the import reads it first;
// one input in 256 (every input in the replay test) is then imported into the fuzz
// collection, plainly and as learning data. Reading ends, expands no entity, finds no
// more element nodes than the input spells out, and the import adds no more elements
// than the document has element nodes.
#include <string>

#include "collection/database.h"
#include "exchange/xml_exchange.h"
#include "fuzz/fuzz_support.h"

QV_FUZZ_TARGET(xml_import) {
  using namespace qv::fuzz;
  const std::string input(Bytes(data, size));
  std::size_t spelled = 0;
  for (std::size_t at = input.find("<QuelvaronElement"); at != std::string::npos;
       at = input.find("<QuelvaronElement", at + 1))
    ++spelled;
  const std::filesystem::path file = ScratchFolder() / "import.xml";
  WriteFile(file, input);
  const std::int64_t nodes = qv::CountXmlElementNodes(file.string());
  // In an 8-bit encoding every element node is spelled out in the input; a document in
  // UTF-16 or UTF-32 (which spells its tags with zero bytes) still takes 19 bytes or more
  // per node ("<QuelvaronElement/>").
  const std::size_t most = input.find('\0') == std::string::npos ? spelled : size / 19;
  QV_FUZZ_CHECK(nodes <= static_cast<std::int64_t>(most),
                std::to_string(nodes) + " element nodes read from an input that spells out " + std::to_string(most));

#ifndef QV_FUZZ_REPLAY
  if (!TFuzzCollection::WholeCycle(input)) return 0;
#endif
  if (nodes <= 0) return 0;
  // The import starts from the made collection, which is closed again afterwards, so that
  // what one import added never meets the next. The opening restores the program folder,
  // scratch files included: the input is written again.
  qv::TDatabase& db = TFuzzCollection::Instance().OpenShared();
  WriteFile(file, input);
  const std::int32_t before = db.GetElementCount();
  qv::TXmlImportCounts counts;
  qv::ImportXmlCollection(db, file.string(), false, qv::xtuAll, 1, counts);
  QV_FUZZ_CHECK(counts.added <= nodes, "more elements added than element nodes");
  QV_FUZZ_CHECK(db.GetElementCount() <= before + nodes, "the collection grew beyond the nodes");
  qv::ImportXmlCollection(db, file.string(), true, qv::xtuAll, 1, counts);
  QV_FUZZ_CHECK(db.GetElementCount() <= before + 2 * nodes, "learning import grew too much");
  db.FreeCurrentTasklist();
  db.CloseCollection();
  return 0;
}
