// Merging one tasklist into another: every task of the source moves, with its record, to
// the target through the collection's change of tasklist affiliation.
#pragma once

#include <cstdint>

namespace qv {

class TDatabase;
class TProgressBox;

struct TTasklistMerge {
  std::int32_t moved = 0;    // tasks now on the target
  std::int32_t dropped = 0;  // tasks removed without a move (deleted or foreign elements)
  bool cancelled = false;    // the progress box was cancelled; the rest stays on the source
  bool emptied = false;      // the source ended without tasks
};

// Moves the tasks of `source`, first in its order first, to `target` until the source is
// empty or the box is cancelled. A task whose element is deleted is removed with the
// report line "Warning! Skipping deleted element #"; a task whose element names another
// task or tasklist in its own data is removed with "Error! Wrong element associated with
// the task!". The lines go to the report file "Merging tasklists", opened with the
// desktop's handler at the end. Nothing happens when source and target are the same.
TTasklistMerge MergeTasklists(TDatabase& db, std::int32_t source, std::int32_t target, TProgressBox* box = nullptr);

}  // namespace qv
