#include "registries/registry_records.h"

#include "foundation/binary_records.h"

namespace qv {

std::string RegistryKindName(int kind) {
  static const char* const kNames[] = {"none",     "text",     "font",
                                       "lexicon",  "image",    "sound",
                                       "video",    "script",   "style",
                                       "binary",   "template", "translation",
                                       "phonetic source", "phonetic transcription", "comment",
                                       "OLE",      "category", "tasklist"};
  if (kind < 0 || kind > 17) return "wrong name";
  return kNames[kind];
}

std::string BuildRegEntry(std::string_view text, std::int32_t member) {
  std::string entry(text);
  entry += '\0';
  char number[4];
  StoreLE<std::int32_t>(number, member);
  entry.append(number, 4);
  entry += '\1';
  return entry;
}

std::string CleanRegText(std::string_view text) {
  std::string clean(text);
  for (char& c : clean) {
    if (c == '\0' || c == '\1' || c == '\x1a') c = ' ';
  }
  while (!clean.empty() && (clean.back() == ' ' || clean.back() == '\r' || clean.back() == '\n')) clean.pop_back();
  return clean;
}

}  // namespace qv
