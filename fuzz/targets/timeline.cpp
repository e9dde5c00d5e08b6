// A timeline file loaded, a moment of activity added and the timeline saved and loaded
// again.
#include <string>

#include "foundation/clock.h"
#include "fuzz/fuzz_support.h"
#include "plan_sleep/activity_timeline.h"

QV_FUZZ_TARGET(timeline) {
  using namespace qv;
  using namespace qv::fuzz;
  const auto folder = ScratchFolder();
  const std::string path = (folder / "fuzz.tim").string();
  WriteFile(path, Bytes(data, size));
  ResetTimeline();
  LoadTimeline(path);
  UpdateActivityBlock(Now());
  CommitActivityBlock();
  const std::string saved = (folder / "saved.tim").string();
  SaveTimeline(saved);
  LoadTimeline(saved);
  QV_FUZZ_CHECK(TreeSize(saved) <= size + (1u << 20), "a saved timeline much larger than its file");
  ResetTimeline();
  return 0;
}
