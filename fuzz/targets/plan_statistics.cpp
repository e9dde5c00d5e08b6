// A month statistics file read, a day merged into it, written as a month file and as
// part of a year file.
#include <string>

#include "fuzz/fuzz_support.h"
#include "plan_sleep/plan_reports.h"

QV_FUZZ_TARGET(plan_statistics) {
  using namespace qv;
  using namespace qv::fuzz;
  const auto folder = ScratchFolder();
  const std::string path = (folder / "2026 Dec.csv").string();
  WriteFile(path, Bytes(data, size));
  TPlanStatistics month;
  ReadMonthlyStatistics(path, 2026, 12, month);
  QV_FUZZ_CHECK(month.Titles.size() <= 31, "more columns than days in the month");
  MergeDayTotals(month, {{"Reading", 45, "<li> 45 Reading"}}, "11.Dec.26");
  const std::string text = FormatStatisticsFile(month, false);
  QV_FUZZ_CHECK(text.size() <= 4 * size + 4096, "a statistics file much larger than its source");
  TPlanStatistics year;
  MergeMonthIntoYear(year, month);
  const std::string yearText = FormatStatisticsFile(year, true);
  QV_FUZZ_CHECK(yearText.find("=====,MONTHLY TOTALS") != std::string::npos, "a year file without its totals");
  return 0;
}
