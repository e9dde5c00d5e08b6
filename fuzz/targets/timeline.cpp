// A timeline file loaded, its circadian approximation and use times computed, a moment
// of activity added and the timeline saved and loaded again.
#include <string>

#include "foundation/clock.h"
#include "fuzz/fuzz_support.h"
#include "plan_sleep/activity_timeline.h"
#include "plan_sleep/circadian.h"
#include "plan_sleep/use_time.h"

QV_FUZZ_TARGET(timeline) {
  using namespace qv;
  using namespace qv::fuzz;
  const auto folder = ScratchFolder();
  const std::string path = (folder / "fuzz.tim").string();
  WriteFile(path, Bytes(data, size));
  ResetTimeline();
  LoadTimeline(path);
  // What the timeline window computes from the blocks read.
  ComputeCircadianData();
  for (std::size_t day = 1; day <= Timeline().Timeline.size() && day < 65536; ++day)
    QV_FUZZ_CHECK(GetUseTime(static_cast<std::uint16_t>(day)) >= -1e9, "a use time out of range");
  CircadianData().clear();
  UpdateActivityBlock(Now());
  CommitActivityBlock();
  const std::string saved = (folder / "saved.tim").string();
  SaveTimeline(saved);
  LoadTimeline(saved);
  QV_FUZZ_CHECK(TreeSize(saved) <= size + (1u << 20), "a saved timeline much larger than its file");
  ResetTimeline();
  return 0;
}
