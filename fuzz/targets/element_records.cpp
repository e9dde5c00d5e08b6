// The element records and the other record files of the info and stats folders (queues,
// schedule, workload, retention, use statistics) replaced by the input, chosen by its
// first byte. Each file is read by what reads it at the open and in use: the element
// records by the check of the stores, every element's reading and the collection of the
// day's outstanding elements; the schedule loaded into the collection's own and collected
// from; the workload by the day's, the month's and the last day's counts; the priority
// and empty-slot queues loaded as the open loads them; the retention records day by day;
// a use statistics series as the open updates it (in memory). The element records are then
// edited: an element added, moved and deleted, a branch deleted.
#include <algorithm>
#include <string>

#include "collection/database.h"
#include "collection/records.h"
#include "foundation/queue.h"
#include "collection/damage_checks.h"
#include "fuzz/fuzz_support.h"
#include "scheduling/retention_records.h"

namespace {

using namespace qv;
using namespace qv::fuzz;

// Today's outstanding elements collected from the schedule, the element records and the
// workload, as the open collects them, into queues of their own; the header's last day of
// repetitions that the collection moves goes back.
void CollectOutstanding(TDatabase& db) {
  const DataRecord header = db.Header();
  TQueue all, items, topics;
  db.CollectOutstanding(&all, items, topics, header.LastDayOfRepetitions, db.Today());
  db.Header() = header;
}

// The collection's schedule loaded from the input and collected from; then loaded again
// from what it held before (written to its file, raw entries as the file keeps them), so
// that the collection holds it as before.
void ReadSchedule(TDatabase& db) {
  TQueue* schedule = db.Schedule();
  if (!schedule) return;
  const std::string held(reinterpret_cast<const char*>(schedule->Array().Slots()),
                         static_cast<std::size_t>(schedule->Count()) * sizeof(std::int32_t));
  schedule->Reload();
  for (int n = 1; n <= std::min(schedule->Count(), 64); ++n) schedule->GetElement(n);
  CollectOutstanding(db);
  WriteFile(schedule->FileName(), held);
  schedule->Reload();
}

void ReadWorkload(TDatabase& db) {
  TWorkloadFileScope workloadFile(db);
  std::int32_t items = 0, topics = 0;
  for (std::int32_t day = 1; day <= 64; ++day) db.GetWorkload(day, items, topics);
  db.GetLastWorkloadDay();
  std::uint8_t days = 0;
  int year = 0, month = 0, dayOfMonth = 0;
  db.DecodeDay(db.Today(), year, month, dayOfMonth);
  db.GetMonthlyWorkload(year, month, items, topics, days);
  CollectOutstanding(db);
}

void ReadRetention(TDatabase& db, bool back) {
  double retention = 0;
  std::int32_t itemRepetitions = 0, allRepetitions = 0;
  for (std::int32_t day = 1; day <= 16; ++day) {
    GetRetentionOfDay(db, back, day, retention, itemRepetitions, allRepetitions);
    GetNewItemsOfDay(db, day);
  }
}

// A series as the open's update of the use statistics reads it, changed in memory only.
void ReadStatisticsSeries(TDatabase& db, const std::string& path, const std::string& name) {
  const std::int32_t today = db.Today();
  if (today < 1) return;
  TQueue series(path, false);
  db.CheckLastOpenDate(series, name, today);
  // Another value than the input's, which may be the largest there is.
  series.SetElement(today, series.GetElement(today) ^ 1);
  db.FillStatisticsGaps(series, today);
}

// The edits of the element and contents windows on the damaged records: an element added,
// moved under another and back, deleted, and a branch deleted. (The header's counters the
// edits change are the collection's own, checked at the open and kept in range since.)
void EditElements(TDatabase& db) {
  const std::int32_t count = std::min<std::int32_t>(std::max(db.GetElementCount(), 0), 16);
  const std::int32_t added = db.AddElement(-1, 1, etItem, 0);
  if (count >= 3) {
    db.MoveElement(2, count, 0);
    db.MoveElement(2, 1, 0);
  }
  if (added > 0) db.DeleteElement(added);
  if (count >= 2) db.DeleteBranch(count);
  const DataRecord& h = db.Header();
  QV_FUZZ_CHECK(h.Total >= 0 && h.Memorized >= 0 && h.Items >= 0 && h.MemorizedItems >= 0,
                "a header counter below zero after the edits");
}

}  // namespace

QV_FUZZ_TARGET(element_records) {
  TFuzzCollection& collection = TFuzzCollection::Instance();
  static const auto files = collection.FilesWhere([](const std::string& name) {
    if (name.starts_with("fuzz/stats/")) return !name.ends_with(".tim");
    return name.starts_with("fuzz/info/") && !name.ends_with("/contents.dat") && !name.ends_with("/compon.dat") &&
           !name.ends_with("/qv8opt.dat") && !name.ends_with("/RepetitionHist.dat");
  });
  const std::string_view input = Bytes(data, size);
  if (files.empty() || input.empty()) return 0;
  const std::string& chosen = files[static_cast<std::uint8_t>(input[0]) % files.size()];
  const std::string file = chosen.substr(chosen.rfind('/') + 1);
  const std::string path = (FuzzHome() / chosen).string();
  collection.RunReadersOnChosenFile(files, input, [&](TDatabase& db) {
    if (file == "elinfo.dat") {
      TFuzzCollection::CheckStores(db, qv::scRecordFiles | qv::scHistory);
      TElementFileScope elementFile(db);
      TFuzzCollection::ReadElements(db);
      const DataRecord header = db.Header();
      db.VerifyDataRecord();
      db.Header() = header;
      CollectOutstanding(db);
      EditElements(db);
    } else if (file == "repetitions.dat") {
      ReadSchedule(db);
    } else if (file == "workload.dat") {
      ReadWorkload(db);
    } else if (file == "Ret.dat" || file == "BackRet.dat") {
      ReadRetention(db, file == "BackRet.dat");
    } else if (chosen.starts_with("fuzz/stats/")) {
      ReadStatisticsSeries(db, path, file.substr(0, file.size() - 4));
    } else {
      // The priority queue keeps its removals as holes, the empty slots do not.
      TQueue queue(path, false, file == "priority.sub");
      queue.PrepareSearches();
      for (int position = 1; position <= std::min(queue.Count(), 64); ++position)
        queue.GetPosition(queue.GetElement(position));
    }
  });
  return 0;
}
