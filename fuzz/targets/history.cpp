// The repetition history replaced by the input. On the collection kept open: the open's
// check of the stores, then every element's history read and validated (in memory, as a
// read that may not write it back), searched by day and inspected, and the per-priority
// forgetting index computed from the histories (the header it fills is put back). The
// whole open, work and close grades an item (a history record appended).
#include <algorithm>
#include <cstdint>

#include "collection/database.h"
#include "collection/history_measures.h"
#include "collection/history_validation.h"
#include "collection/records.h"
#include "collection/repetition_history.h"
#include "foundation/access_mode.h"
#include "collection/damage_checks.h"
#include "fuzz/fuzz_support.h"

namespace {

void ReadHistories(qv::TDatabase& db) {
  // A history found wrong is corrected in memory only, as in a collection open for reading.
  const qv::TAccessMode access = qv::AccessMode();
  qv::SetAccessMode(qv::amRead);
  qv::THistoryScope historyFile(db);
  qv::TElementFileScope elementFile(db);
  const std::int32_t count = std::min<std::int32_t>(db.GetElementCount(), 64);
  const std::int16_t today = db.Today();
  for (std::int32_t n = 1; n <= count; ++n) {
    qv::TElementHistory history;
    qv::ReadElementHistory(db, n, history);
    qv::ValidateElementHistory(db, history, n);
    std::int32_t graded = 0;
    double first = 0, last = 0;
    qv::InspectElementHistory(db, n, graded, first, 1, last);
    int kind = 0;
    qv::HistoryRepetitionOnDay(history, today, kind);
  }
  const qv::DataRecord header = db.Header();
  qv::ComputePriorityForgettingIndex(db, 1);
  db.Header() = header;
  qv::SetAccessMode(access);
}

}  // namespace

QV_FUZZ_TARGET(history) {
  using namespace qv::fuzz;
  TFuzzCollection::Instance().RunReaders("fuzz/info/RepetitionHist.dat", Bytes(data, size), [](qv::TDatabase& db) {
    TFuzzCollection::CheckStores(db, qv::scHistory);
    ReadHistories(db);
  });
  return 0;
}
