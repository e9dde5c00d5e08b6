// The lines of the ancestors window: the path from the root of the knowledge tree down to
// an element, indented by depth, and a last line for the element's first child.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scheduling/postpone.h"

namespace qv {

class TDatabase;

struct TAncestorLine {
  std::u16string text;
  // The element the line stands for (the element itself on the "[childless]" line).
  std::int32_t element = 0;
};

// One line per ancestor from the root (depth d: 4 x d dots, then the title), the
// element's own line (its index in `selected`), then "... [first child] ..." with the first
// child's title, or "... [childless]". Empty for element 0. Paths deeper than 63 levels
// end at that depth (the dots would not fit).
std::vector<TAncestorLine> AncestorLines(TDatabase& db, std::int32_t n, int& selected);

// The postponing of the branch from the ancestors window: its "Default" settings with
// scope branch, Priority off, Skip items on, Dilute off and no subset file forced.
TPostponeData AncestorPostponeData(TDatabase& db, std::int32_t branch);

}  // namespace qv
