// The raw scan of a registry's name-and-text pool (<base>.reg) for a phrase: the input is
// the pool; each reported member must stand behind a hit, and no more members can be
// reported than entries fit into the pool.
#include <string>

#include "browsing/element_search.h"
#include "fuzz/fuzz_support.h"

QV_FUZZ_TARGET(pool_scan) {
  using namespace qv;
  using namespace qv::fuzz;
  const std::string path = (ScratchFolder() / "text.reg").string();
  WriteFile(path, Bytes(data, size));
  for (const char* phrase : {"A", "ab", "zebra"}) {
    for (const bool caseSensitive : {false, true}) {
      std::size_t found = 0;
      std::string folded = phrase;
      if (!caseSensitive) FoldSearchBytes(folded);
      ScanPool(path, folded, caseSensitive, nullptr, [&](std::int32_t) { ++found; }, 64);
      QV_FUZZ_CHECK(found <= size / (folded.size() + 6), "more hits than entries fit into the pool");
    }
  }
  return 0;
}
