// The task record of an element that was made a task, as a test reads it back.
#pragma once

#include <cstdint>
#include <optional>

#include "collection/database.h"
#include "collection/tasklist.h"

namespace qv::test {

// The record of the element's task in its tasklist; none when it has no task there.
inline std::optional<TTaskRecord> TaskRecordOf(TDatabase& db, std::int32_t element) {
  std::int32_t task = 0, list = 0;
  db.GetTaskData(element, task, list);
  TTasklist* tasks = db.OpenTasklist(list);
  if (tasks == nullptr) return std::nullopt;
  TTaskRecord record{};
  const bool read = tasks->ReadTask(task, record);
  db.CloseTasklist(tasks);
  if (!read) return std::nullopt;
  return record;
}

}  // namespace qv::test
