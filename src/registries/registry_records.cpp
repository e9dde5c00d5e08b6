/*
 * Builds, checks and cleans the entries of a registry's name pool, and gives the registry kinds
 * their names. The functions share one rule: a text holds no byte 0 or 1. CleanRegText establishes
 * it, BuildRegEntry relies on it without checking, and RegEntryDamage reads a breach of it as
 * damage.
 */
#include "registries/registry_records.h"

#include <algorithm>

#include "foundation/binary_records.h"
#include "foundation/cp1252.h"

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
  // For the text "ab" and member 258 the entry is a, b, 0, 2, 1, 0, 0, 1: eight bytes, the text
  // length plus 6.
  entry += '\0';
  char number[4];
  StoreLE<std::int32_t>(number, member);
  entry.append(number, 4);
  entry += '\1';
  return entry;
}

std::string RegEntryDamage(std::string_view entry, std::int32_t member, bool utf8) {
  if (entry.size() < static_cast<std::size_t>(kRegEntryOverhead)) return "its entry is cut short";
  const std::string_view text = entry.substr(0, entry.size() - kRegEntryOverhead);
  const std::string_view end = entry.substr(text.size());
  // A text never holds the bytes that end an entry: they are made blanks when it is stored.
  if (text.find('\0') != std::string_view::npos || text.find('\1') != std::string_view::npos)
    return "its text runs into another entry";
  if (end[0] != '\0' || LoadLE<std::int32_t>(end.data() + 1) != member || end[5] != '\1')
    return "its entry ends as no entry of it does";
  // Bytes below 0x80 alone are valid UTF-8, so the text is decoded only when it holds a higher
  // one.
  if (utf8 && std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
    std::u16string wide;
    if (!DecodeUtf8(text, wide)) return "its text is not UTF-8";
  }
  return "";
}

std::string CleanRegText(std::string_view text) {
  std::string clean(text);
  for (char& c : clean) {
    // The blanks are put in before the end is trimmed, so such a byte at the end goes too:
    // "A\1\r\n" becomes "A".
    if (c == '\0' || c == '\1' || c == '\x1a') c = ' ';
  }
  while (!clean.empty() && (clean.back() == ' ' || clean.back() == '\r' || clean.back() == '\n')) clean.pop_back();
  return clean;
}

}  // namespace qv
