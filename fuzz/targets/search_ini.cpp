// The search definitions of a collection (search.ini): the list of names read, every
// definition loaded into the search state, one saved and read back.
#include <string>

#include "browsing/element_search.h"
#include "fuzz/fuzz_support.h"

QV_FUZZ_TARGET(search_ini) {
  using namespace qv;
  using namespace qv::fuzz;
  const std::string path = (ScratchFolder() / "search.ini").string();
  WriteFile(path, Bytes(data, size));
  for (const std::string& name : ReadSearchDefinitionList(path)) {
    SearchState() = TSearchState{};
    LoadSearchDefinition(path, name);
    QV_FUZZ_CHECK(SearchState().searchText.size() <= kMaxSearchText, "a search text longer than 120 bytes");
  }
  SearchState() = TSearchState{};
  SearchState().searchText = "fuzz";
  SearchState().must.Add("a");
  if (SaveSearchDefinition(path, "Fuzz")) {
    SearchState() = TSearchState{};
    LoadSearchDefinition(path, "Fuzz");
    QV_FUZZ_CHECK(SearchState().searchText == "fuzz" && SearchState().must.Count() == 1,
                  "a saved definition not read back");
  }
  return 0;
}
