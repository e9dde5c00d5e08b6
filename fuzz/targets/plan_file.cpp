// A plan file read into the plan table, recomputed, written and read again.
#include <string>

#include "fuzz/fuzz_support.h"
#include "plan_sleep/plan.h"

QV_FUZZ_TARGET(plan_file) {
  using namespace qv;
  using namespace qv::fuzz;
  const auto folder = ScratchFolder();
  const std::string path = (folder / "plan.txt").string();
  WriteFile(path, Bytes(data, size));
  TPlan plan;
  plan.LoadPlan(path);
  QV_FUZZ_CHECK(plan.RowCount() <= 53, "more rows than a plan file holds");
  // NaN is the one value unequal to itself, so the comparison fails just for it; infinities and
  // negative lengths pass.
  QV_FUZZ_CHECK(plan.dayLength == plan.dayLength, "a day length that is not a number");
  const std::string again = (folder / "again.txt").string();
  plan.WritePlanFile(again, true);
  TPlan reread;
  reread.LoadPlan(again);
  // The bound is one-sided: the table read back may end at an earlier row, but not at a later one.
  QV_FUZZ_CHECK(reread.lastActivityRow <= plan.lastActivityRow, "a saved plan that grew");
  return 0;
}
