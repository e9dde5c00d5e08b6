// The element filters of a collection (filter.ini): every saved filter read, one saved.
#include <string>

#include "collection/element_filter.h"
#include "fuzz/fuzz_support.h"

// Puts the input in a scratch file, reads each filter listed there, then saves the first dialog
// filter into that same file and requires it to be found again.
QV_FUZZ_TARGET(filter_ini) {
  using namespace qv;
  using namespace qv::fuzz;
  const std::string path = (ScratchFolder() / "filter.ini").string();
  WriteFile(path, Bytes(data, size));
  for (const std::string& name : FilterNames(path)) {
    TFilterRecord filter = DefaultCurrentFilter();
    ReadFilter(path, name, filter);
  }
  TFilterRecord dialog = FilterForDialog(path, 0);
  TFilterRecord leech = FilterForDialog(path, 1);
  if (SaveFilter(path, "Fuzz", dialog)) {
    TFilterRecord back = DefaultLeechFilter();
    // Reached only when the save reports success; the check is that the read succeeds, and the
    // fields of back and dialog are not compared.
    QV_FUZZ_CHECK(ReadFilter(path, "Fuzz", back), "a saved filter not read back");
  }
  (void)leech;
  return 0;
}
