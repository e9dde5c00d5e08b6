// The tips file of the question of the day: every tip taken from the top until none is
// left, the file written back between takes as the dialog does, and read again.
#include <string>

#include "fuzz/fuzz_support.h"
#include "shell/question_of_the_day.h"

QV_FUZZ_TARGET(tips) {
  using namespace qv::fuzz;
  const std::string path = (ScratchFolder() / "tips.txt").string();
  WriteFile(path, Bytes(data, size));
  qv::TTipsList tips = qv::TTipsList::ReadFile(path);
  QV_FUZZ_CHECK(tips.Lines().size() <= size + 1, "more lines than bytes");
  // Each take removes at least the lines it scanned: the list empties in as many takes
  // as it had lines (and the three of the tip appended after the first).
  const std::size_t lines = tips.Lines().size() + 3;
  std::size_t takes = 0;
  while (!tips.Lines().empty()) {
    const std::size_t before = tips.Lines().size();
    const qv::TTip tip = tips.Take(true);
    QV_FUZZ_CHECK(tips.Lines().size() < before || tip.Empty(), "a tip taken without a line leaving the list");
    if (tip.Empty()) break;
    QV_FUZZ_CHECK(++takes <= lines, "more tips than lines");
    if (takes == 1) {
      tips.Append(tip);
      tips.WriteFile(path);
      tips = qv::TTipsList::ReadFile(path);
    }
  }
  return 0;
}
