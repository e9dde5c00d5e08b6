/*
 * Turns an element's path to the root into indented lines for display, and adapts a branch's
 * postpone settings to a fixed scope and switches.
 */
#include "browsing/ancestors.h"

#include "collection/database.h"
#include "foundation/queue.h"
#include "foundation/reporting.h"
#include "scheduling/postpone_dialog.h"

namespace qv {

std::vector<TAncestorLine> AncestorLines(TDatabase& db, std::int32_t n, int& selected) {
  std::vector<TAncestorLine> lines;
  selected = -1;
  if (n <= 0) return lines;
  TQueue path;
  db.GetAncestorPath(n, path);
  // The path runs from the element (position 1) to the root (the last position).
  constexpr int kDeepest = 63;
  std::u16string dots;
  // Position falls as depth grows: in a path of 3, position 3 gets no dots and position 1, the
  // element, gets 8.
  for (int position = path.Count(), depth = 0; position >= 1 && depth <= kDeepest; --position, ++depth) {
    dots.assign(static_cast<std::size_t>(depth) * 4, u'.');
    const std::int32_t e = path.GetElement(position);
    lines.push_back({dots + db.GetTitleText(e), e});
  }
  if (lines.empty()) return lines;
  selected = static_cast<int>(lines.size()) - 1;
  // Depth 63 is still written, so 64 lines fit; on a longer path the last line is an ancestor, and
  // `selected` points to it.
  if (lines.back().element != n) return lines;  // cut short: no child line
  const std::int32_t child = db.HasChildren(n) ? db.GetFirstChild(n) : 0;
  if (child > 0) {
    lines.push_back({dots + u"... [first child] ..." + db.GetTitleText(child), child});
  } else {
    lines.push_back({dots + u"... [childless]", n});
  }
  return lines;
}

TPostponeData AncestorPostponeData(TDatabase& db, std::int32_t branch) {
  TPostponeData data = BranchPostponeData(db, branch, false);
  data.ScopeKind = 1;
  data.ByPriority = false;
  data.SkipItems = true;
  data.Dilute = false;
  data.ScopeFile.clear();
  return data;
}

}  // namespace qv
