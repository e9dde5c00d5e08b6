// The collection repair reading damaged stores: the input is cut at "\n--\n" into the
// element records, the tree, the pending queue, the priority queue, the schedule and the
// workload, which replace the collection's own (a missing part leaves its file as made).
// The repair must end, and a second repair of what it left must find nothing to mend in
// the tree and the queues. A component pointer beyond the component file is reported and
// left as it is (the file may be put back), so each repair reports it again.
#include <memory>
#include <string>

#include "collection/repair.h"
#include "foundation/folders.h"
#include "foundation/progress_box.h"
#include "fuzz/fuzz_support.h"

namespace {

// Counts the problems a repair reports and leaves as they are.
class TKeptProblems final : public qv::TProgressView {
 public:
  explicit TKeptProblems(std::int64_t& kept) : kept_(kept) {}
  void SetMessage(const std::string& text) override {
    if (text.rfind(" Wrong component pointer ", 0) == 0) ++kept_;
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

}  // namespace

QV_FUZZ_TARGET(repair) {
  using namespace qv::fuzz;
  TFuzzCollection& collection = TFuzzCollection::Instance();
  collection.Restore();
  static const char* const kFiles[] = {"info/elinfo.dat",   "info/contents.dat",    "info/intact.dat",
                                       "info/priority.sub", "info/repetitions.dat", "info/workload.dat"};
  const auto parts = SplitInput(Bytes(data, size), "\n--\n");
  for (std::size_t k = 0; k < parts.size() && k < std::size(kFiles); ++k)
    WriteFile(collection.Folder() / kFiles[k], parts[k]);
  if (RunRepair(collection.KnoPath()) < 0) return 0;
  const auto tree = ReadFile(collection.Folder() / "info/contents.dat");
  QV_FUZZ_CHECK(tree.size() <= size + (1 << 16), "the tree grew without bound");
  // What the first repair left is whole: a second finds nothing in the records it mended.
  const std::int64_t again = RunRepair(collection.KnoPath());
  QV_FUZZ_CHECK(again == 0, "a second repair found " + std::to_string(again) + " problems");
  return 0;
}
