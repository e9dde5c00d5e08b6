// The element text format: every block of the input is read, with its repetition history
// and its last repetition turned into the fuzz collection's days, as the import reads
// them; one input in 256 (every input in the replay test) is then imported into the
// collection as a text export (both passes: elements, then components). Reading ends,
// and the import adds no more elements than the input has element blocks, each with at
// most 100 components.
#include <sstream>
#include <string>

#include "collection/database.h"
#include "collection/history_text.h"
#include "exchange/element_transfer.h"
#include "foundation/string_lists.h"
#include "fuzz/fuzz_support.h"
#include "registries/component_data.h"

QV_FUZZ_TARGET(element_transfer) {
  using namespace qv::fuzz;
  const std::string input(Bytes(data, size));
  TFuzzCollection& collection = TFuzzCollection::Instance();
  // The readings of dates need the collection's first day: the collection kept open.
  qv::TDatabase& db = collection.OpenShared();
  std::istringstream in(input);
  qv::TTransferredElement element;
  std::string fault;
  std::size_t blocks = 0;
  while (qv::ReadElementBlock(in, element, fault)) {
    ++blocks;
    QV_FUZZ_CHECK(element.lines.size() <= input.size(), "more lines than bytes");
    qv::TItemInfo record = element.record;
    (void)qv::ImportedLastDay(db, element, record, 1);
    if (element.historyAt == std::string::npos) continue;
    qv::TStringList lines;
    for (std::size_t k = element.historyAt + 1; k < element.lines.size(); ++k) {
      if (element.lines[k].find("End RepHist #") != std::string::npos) break;
      lines.Add(element.lines[k]);
    }
    const std::size_t count = static_cast<std::size_t>(lines.Count());
    qv::TElementHistory history;
    qv::ElementHistoryFromStrings(db, lines, history);
    QV_FUZZ_CHECK(history.size() <= count, "more repetitions than history lines");
  }

#ifndef QV_FUZZ_REPLAY
  if (!TFuzzCollection::WholeCycle(input)) return 0;
#endif
  // The import goes into the kept-open collection, which the readings above left as made,
  // and closes it afterwards: the next run opens it restored, so that what one import
  // added never meets the next.
  qv::TDatabase& target = db;
  const std::filesystem::path file = ScratchFolder() / "transfer.txt";
  WriteFile(file, input);
  const std::int32_t before = target.GetElementCount();
  qv::TTransferCounts counts;
  qv::ImportCollectionText(target, file.string(), qv::timText, 1, counts);
  QV_FUZZ_CHECK(counts.imported <= static_cast<std::int32_t>(blocks), "more elements imported than blocks read");
  QV_FUZZ_CHECK(target.GetElementCount() <= before + static_cast<std::int32_t>(blocks),
                "the collection grew beyond the blocks");
  for (std::int32_t n = before + 1; n <= target.GetElementCount(); ++n) {
    qv::TComponentData components(target);
    components.LoadElement(n);
    QV_FUZZ_CHECK(components.ComponentCount() <= 100, "more than 100 components");
    components.DisposeComponents();
  }
  target.FreeCurrentTasklist();
  target.CloseCollection();
  return 0;
}
