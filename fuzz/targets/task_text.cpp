// Fuzz target of the tasklist text reader: every line of the input is read as a task line.
// Reading ends and the description is never longer than its line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "collection/tasklist.h"
#include "fuzz/fuzz_target.h"

QV_FUZZ_TARGET(task_text) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::size_t at = 0;
  while (at <= bytes.size()) {
    const std::size_t end = std::min(bytes.find('\n', at), bytes.size());
    const std::string_view line = bytes.substr(at, end - at);
    double value = 0, time = 0;
    std::string description;
    qv::ReadTaskLine(line, value, time, description);
    QV_FUZZ_CHECK(description.size() <= line.size(), "description longer than its line");
    at = end + 1;
  }
  return 0;
}
