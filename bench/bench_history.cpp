// The whole repetition history of a generated collection: validating every element's
// history and exporting it as the text backup. Every memorized item (a third of the
// items) gets the history its record describes, two repetitions; the sizes are a million
// elements and twice that, so that growth shows.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>

#include "collection/database.h"
#include "collection/history_text.h"
#include "collection/history_validation.h"
#include "collection/repetition_history.h"
#include "collection_generator.h"
#include "foundation/binary_records.h"
#include "foundation/file_ops.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// Writes the histories straight into the generated files: records of one element follow
// each other, linked backwards, and the element record points at its latest one.
void AddHistories(const std::string& knoPath) {
  const std::string info = qv::RemoveExtension(knoPath) + "/info/";
  std::string elinfo = qv::ReadTextFile(info + "elinfo.dat");
  std::string history;
  std::int32_t position = 0;
  for (std::size_t i = 0; i * sizeof(qv::TItemInfo) < elinfo.size(); ++i) {
    qv::TItemInfo record{};
    qv::ReadRecord(elinfo, i * sizeof record, record);
    if (record.Status != qv::esMemorized) continue;
    const auto element = static_cast<std::int32_t>(i + 1);
    // Memorized on the day before the last repetition's interval, as the record says.
    std::int32_t previous = 0;
    const std::uint16_t firstInterval = 3;
    for (int k = 0; k < 2; ++k) {
      qv::TRepetitionRecord r{};
      r.ElNo = element;
      r.Rep = static_cast<std::uint8_t>(k + 1);
      r.Int = k == 0 ? 0 : firstInterval;
      r.Day = static_cast<std::int16_t>(k == 0 ? record.LastRepetition - firstInterval : record.LastRepetition);
      r.Grade = 4;
      r.AFactor = 3000;
      r.PrevRecord = previous;
      r.FI = 10;
      r.UFactor = 2000;
      r.Prior = element;
      r.Hour = 60;
      qv::AppendRecord(history, r);
      previous = ++position;
    }
    record.HistoryHead = previous;
    std::memcpy(elinfo.data() + i * sizeof record, &record, sizeof record);
  }
  std::string failure;
  qv::ReplaceWholeFile(info + "elinfo.dat", elinfo, failure);
  qv::ReplaceWholeFile(info + "RepetitionHist.dat", history, failure);
}

const qv::bench::TGeneratedCollection& Collection(std::int32_t elements) {
  static qv::bench::TBenchHome home;
  static std::map<std::int32_t, qv::bench::TGeneratedCollection> made;
  auto it = made.find(elements);
  if (it == made.end()) {
    qv::bench::TGeneratorOptions options;
    options.elements = elements;
    const auto generated =
        qv::bench::GenerateCollection((home.path / ("h" + std::to_string(elements) + ".Kno")).string(), options);
    AddHistories(generated.knoPath);
    it = made.emplace(elements, generated).first;
  }
  return it->second;
}

void BM_ValidateWholeHistory(benchmark::State& state) {
  const auto& made = Collection(static_cast<std::int32_t>(state.range(0)));
  qv::TDatabase db;
  std::string path = made.knoPath;
  db.OpenCollection(path, true);
  std::int64_t records = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    records = 0;
    qv::THistoryScope history(db);
    qv::TElementFileScope elements(db);
    const std::int32_t count = db.GetElementCount();
    for (std::int32_t n = 1; n <= count; ++n) {
      qv::TItemInfo info{};
      if (!db.ReadElementData(n, info) || info.HistoryHead == 0) continue;
      qv::TElementHistory h;
      std::int32_t head = info.HistoryHead;
      qv::ReadCheckedElementHistory(db, n, h, head);
      records += static_cast<std::int64_t>(h.size());
    }
    state.SetIterationTime(Seconds(start));
  }
  db.CloseCollection();
  state.counters["records"] = static_cast<double>(records);
}
BENCHMARK(BM_ValidateWholeHistory)->Arg(1000000)->Arg(2000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ExportWholeHistory(benchmark::State& state) {
  const auto& made = Collection(static_cast<std::int32_t>(state.range(0)));
  qv::TDatabase db;
  std::string path = made.knoPath;
  db.OpenCollection(path, true);
  const std::string file = qv::RemoveExtension(made.knoPath) + "-history.txt";
  std::int64_t exported = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    exported = qv::WriteRepetitionHistoryBackup(db, file);
    state.SetIterationTime(Seconds(start));
  }
  db.CloseCollection();
  state.counters["records"] = static_cast<double>(exported);
  state.counters["MB"] = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
}
BENCHMARK(BM_ExportWholeHistory)->Arg(1000000)->Arg(2000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
