// Fuzz target of the repetition history's text forms: record lines, the history lines of
// the element text format and the pool entries that the older registry converter reads.
// Whatever the bytes, reading ends, allocates within bounds and never crashes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_target.h"
#include "collection/database.h"
#include "collection/format_upgrade.h"
#include "collection/history_text.h"
#include "foundation/string_lists.h"

QV_FUZZ_TARGET(history_text) {
  static qv::TDatabase* db = [] {
    auto* made = new qv::TDatabase;
    made->InitDataRecord();
    return made;
  }();
  const std::string text(reinterpret_cast<const char*>(data), size);

  qv::TRepetitionRecord record{};
  qv::TextToHistoryRecord(*db, text, record);

  qv::TStringList lines;
  std::size_t from = 0;
  while (from <= text.size() && lines.Count() < 4096) {
    std::size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    lines.Add(text.substr(from, end - from));
    from = end + 1;
  }
  qv::TElementHistory history;
  while (lines.Count() > 0) qv::ElementHistoryFromStrings(*db, lines, history);

  if (size >= 4) {
    std::int32_t position = 0;
    for (int i = 0; i < 4; ++i) position |= static_cast<std::int32_t>(data[i]) << (8 * i);
    qv::PoolEntryLength(text.substr(4), position);
  }
  return 0;
}
