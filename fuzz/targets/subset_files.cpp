// Subset file arithmetic on any two subset files and a key file (the input cut at "||").
#include <string>

#include "foundation/subset_files.h"
#include "fuzz/fuzz_support.h"

QV_FUZZ_TARGET(subset_files) {
  using namespace qv;
  using namespace qv::fuzz;
  // A missing second part gives an empty second subset, while a missing third makes the first
  // subset's own bytes serve as the key file.
  const auto parts = SplitInput(Bytes(data, size), "||");
  const auto folder = ScratchFolder();
  const std::string first = (folder / "first.dat").string(), second = (folder / "second.dat").string();
  const std::string keys = (folder / "keys.dat").string(), result = (folder / "result.dat").string();
  WriteFile(first, parts[0]);
  WriteFile(second, parts.size() > 1 ? parts[1] : std::string_view{});
  WriteFile(keys, parts.size() > 2 ? parts[2] : parts[0]);
  // All the combining operations write to the same result file, so each size check has to come
  // before the next operation.
  SubtractSubsetFiles(first, second, result);
  QV_FUZZ_CHECK(TreeSize(result) <= TreeSize(first), "a difference larger than its first subset");
  IntersectSubsetFiles(first, second, result);
  QV_FUZZ_CHECK(TreeSize(result) <= TreeSize(first), "an intersection larger than its first subset");
  AddSubsetFiles(first, second, result);
  QV_FUZZ_CHECK(TreeSize(result) <= TreeSize(first) + TreeSize(second), "a sum larger than both subsets");
  IntersperseSubsetFiles(first, second, result, 1.5);
  // The sort is given first.dat itself and no result file, so it stands after the checks that
  // measure first.dat.
  SortSubsetFile(first, keys);
  return 0;
}
