// The collection repair reading damaged stores: the input is cut at "\n--\n" into the
// element records, the tree, the pending queue, the priority queue, the schedule and the
// workload, which replace the collection's own (a missing part leaves its file as made).
// Every input is read on the collection kept open: the open's check of the stores, the
// element records with their titles and components, the tree's nodes, the queues read
// from their files and the workload of the first days. One input in 256 (every input in
// the replay test) is then repaired: the repair must end, and a second repair of what it
// left must find nothing to mend in the tree and the queues. The replay test also runs
// the whole open, work and close over the damaged stores. A component pointer beyond the
// component file (the file may be put back) and a deleted tree node whose links are not
// zero are reported and left as they are, so each repair reports them again.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "collection/database.h"
#include "collection/repair.h"
#include "foundation/folders.h"
#include "foundation/progress_box.h"
#include "foundation/queue.h"
#include "collection/damage_checks.h"
#include "fuzz/fuzz_support.h"
#include "registries/component_data.h"
#include "registries/registry.h"

namespace {

using qv::fuzz::TFuzzCollection;

const char* const kFiles[] = {"info/elinfo.dat",   "info/contents.dat",    "info/intact.dat",
                              "info/priority.sub", "info/repetitions.dat", "info/workload.dat"};

// Counts the problems a repair reports and leaves as they are.
class TKeptProblems final : public qv::TProgressView {
 public:
  explicit TKeptProblems(std::int64_t& kept) : kept_(kept) {}
  void SetMessage(const std::string& text) override {
    // A component pointer beyond the component file (the file may be put back), and a
    // deleted tree node whose links are not zero, which the repair leaves as it is.
    if (text.rfind(" Wrong component pointer ", 0) == 0 ||
        text.rfind(" Non-zero components of a deleted Contents element #", 0) == 0)
      ++kept_;
  }

 private:
  std::int64_t& kept_;
};

// The problems the repair mended (reported, less those it leaves); -1 when the collection
// did not open.
std::int64_t RunRepair(const std::filesystem::path& kno) {
  qv::SetRepairRunning(true);
  std::int64_t errors = -1;
  {
    qv::TRDatabase repair;
    std::string path = kno.string();
    repair.OpenCollection(path, false);
    if (repair.CollectionOpen()) {
      std::int64_t kept = 0;
      qv::TProgressBox box(std::make_unique<TKeptProblems>(kept));
      repair.RunPhases(box);
      errors = box.Errors() - kept;
      box.Finish();
      repair.CloseCollection();
    }
  }
  qv::SetRepairRunning(false);
  return errors;
}

// What the repair reads, read on the open collection without writing: the open's check
// of the stores, every element's record, title and components with their texts, the
// tree's nodes, the queues from their files (as the open loads them, holes dropped from
// the pending and the priority queue) and the workload of the first days.
void ReadDamagedStores(qv::TDatabase& db) {
  TFuzzCollection::CheckStores(db, qv::scRecordFiles | qv::scHistory);
  qv::TElementFileScope elementFile(db);
  qv::TContentsFileScope contentsFile(db);
  qv::TWorkloadFileScope workloadFile(db);
  const std::int32_t elements = std::min<std::int32_t>(db.GetElementCount(), 64);
  for (std::int32_t n = 1; n <= elements; ++n) {
    qv::TItemInfo record{};
    db.ReadElementData(n, record);
    // The root's title is made at its first reading: one it lacks is not read, as that
    // would write it.
    if (n > 1 || record.Title != 0) db.GetTitleText(n);
    if (record.ComponentPosition < 0) continue;
    qv::TComponentData data(db);
    if (data.LoadElement(n)) {
      for (int i = 1; i <= data.ComponentCount(); ++i) {
        std::int32_t member = data.GetTextMember(i);
        if (member > 0) db.GetRegistry(qv::rkText)->GetMemberText(member);
      }
    }
    data.DisposeComponents();
  }
  const std::int32_t nodes = std::min<std::int32_t>(db.GetNodeCount(), 64);
  for (std::int32_t n = 1; n <= nodes; ++n) {
    qv::TContentsNode node{};
    db.ReadNode(n, node);
  }
  for (const auto& [name, holes] : {std::pair{"info/intact.dat", true}, std::pair{"info/priority.sub", true},
                                    std::pair{"info/repetitions.dat", false}}) {
    const std::string path = (TFuzzCollection::Instance().Folder() / name).string();
    qv::TQueue queue(path, false, holes);
    std::error_code ec;
    QV_FUZZ_CHECK(static_cast<std::uintmax_t>(queue.Count()) <= std::filesystem::file_size(path, ec) / 4 || ec,
                  std::string(name) + " read with " + std::to_string(queue.Count()) + " entries");
    if (queue.Count() > 0) queue.GetPosition(queue.PeekFirst());
  }
  for (std::int32_t day = 1; day <= 64; ++day) {
    std::int32_t items = 0, topics = 0;
    if (db.GetWorkload(day, items, topics) < 0) break;
  }
}

}  // namespace

QV_FUZZ_TARGET(repair) {
  using namespace qv::fuzz;
  TFuzzCollection& collection = TFuzzCollection::Instance();
  const std::string_view input = Bytes(data, size);
  const auto parts = SplitInput(input, "\n--\n");
  std::vector<std::pair<std::string, std::string_view>> files;
  for (std::size_t k = 0; k < parts.size() && k < std::size(kFiles); ++k)
    files.emplace_back(std::string("fuzz/") + kFiles[k], parts[k]);
#ifdef QV_FUZZ_REPLAY
  // Both the reading on the kept-open collection and the whole open, work and close.
  collection.RunReadersOver(files, input, ReadDamagedStores);
#else
  // The whole cycle is the repair's alone: the ordinary open of damaged stores is fuzzed by
  // the targets of those files.
  static qv::TDatabase& shared = collection.OpenShared();
  if (!TFuzzCollection::WholeCycle(input)) {
    collection.RunReadersOver(files, input, ReadDamagedStores);
    return 0;
  }
  // The repair opens the collection by itself: the kept-open one is closed, and the next
  // run opens it restored.
  if (shared.CollectionOpen()) {
    shared.FreeCurrentTasklist();
    shared.CloseCollection();
  }
#endif
  collection.Restore();
  for (const auto& [relative, bytes] : files) WriteFile(FuzzHome() / relative, bytes);
  if (RunRepair(collection.KnoPath()) < 0) return 0;
  const auto tree = ReadFile(collection.Folder() / "info/contents.dat");
  QV_FUZZ_CHECK(tree.size() <= size + (1 << 16), "the tree grew without bound");
  // What the first repair left is whole: a second finds nothing in the records it mended.
  const std::int64_t again = RunRepair(collection.KnoPath());
  QV_FUZZ_CHECK(again == 0, "a second repair found " + std::to_string(again) + " problems");
  return 0;
}
