// The optimization record replaced by the input. On the collection kept open: the record
// read from the file as the open reads it, then the repetition of every item computed
// with it, two grades an item and every grade in turn (what a grade shows before its
// commit); afterwards the record is read again from the bytes the collection held, so
// that it holds them as before. The whole open, work and close grades an item (the
// record updated and written).
#include <algorithm>
#include <cstdint>
#include <string>

#include "collection/database.h"
#include "fuzz/fuzz_support.h"
#include "scheduling/item_repetition.h"
#include "scheduling/optimization_record.h"

namespace {

using namespace qv;

void ComputeWithRecord(TDatabase& db, const std::string& path) {
  const std::string held(reinterpret_cast<const char*>(&db.OptimizationRecord()), OptimizationRecordSize());
  db.ReadOptimizationRecord();
  SetTemporaryOptimizationRecord();
  {
    TElementFileScope elementFile(db);
    const std::int32_t count = std::min<std::int32_t>(db.GetElementCount(), 64);
    // Two grades an item, each grade in turn.
    std::uint8_t grade = 0;
    for (std::int32_t n = 2; n <= count; ++n) {
      if (!db.IsItem(n)) continue;
      for (int i = 0; i < 2; ++i, grade = static_cast<std::uint8_t>((grade + 1) % 6)) {
        TItemOptimizationData data;
        db.ComputeRepetitionResults(n, grade, false, data);
      }
    }
  }
  fuzz::WriteFile(path, held);
  db.ReadOptimizationRecord();
  SetTemporaryOptimizationRecord();
}

}  // namespace

QV_FUZZ_TARGET(optimization) {
  using namespace qv::fuzz;
  TFuzzCollection& collection = TFuzzCollection::Instance();
  static const std::string path = (FuzzHome() / "fuzz/info/qv8opt.dat").string();
  collection.RunReaders("fuzz/info/qv8opt.dat", Bytes(data, size),
                        [](qv::TDatabase& db) { ComputeWithRecord(db, path); });
  return 0;
}
