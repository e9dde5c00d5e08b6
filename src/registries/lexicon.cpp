// The lexicon's words: taking words off texts, feeding them in and out, and the text file
// export.
#include "registries/lexicon.h"

#include <memory>
#include <stdexcept>

#include "foundation/cp1252.h"
#include "foundation/file_ops.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "registries/registry.h"
#include "registries/registry_internal.h"

namespace qv {

using registry_detail::Num;
using registry_detail::TFilesBracket;
using registry_detail::TScopedProgress;

// Splits texts into words and keeps the lexicon's word members in step with the text members that
// use them. Adding and removing both strip words off a private copy of the text with ExtractWord
// until it is empty, so they cut a text at the same places and removal finds the words that adding
// stored. This character test sets those places: "don't" gives "don" and "t". The export goes the
// other way, from the live members to a text file.
bool IsLexiconWordChar(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' || c >= 127;
}

// Three scans share one index. For "  cats, dogs" the word starts at 2 and ends at 6, the
// separators behind it run to 8, and erasing 8 characters leaves "dogs". Dropping the trailing
// separators lets callers loop until the text is empty.
void ExtractWord(std::u16string& text, std::u16string& word) {
  word.clear();
  std::size_t i = 0;
  while (i < text.size() && !IsLexiconWordChar(text[i])) ++i;
  const std::size_t start = i;
  while (i < text.size() && IsLexiconWordChar(text[i])) ++i;
  word.assign(text, start, i - start);
  while (i < text.size() && !IsLexiconWordChar(text[i])) ++i;
  text.erase(0, i);
}

void AddLexiconWords(TRegistry& lexicon, std::u16string text, std::int32_t textMember, std::int32_t textCount) {
  // The loop eats up text, so the error message needs this copy.
  const std::u16string original = text;
  try {
    std::unique_ptr<TScopedProgress> progress;
    const auto length = static_cast<std::int64_t>(text.size());
    // A progress box appears for texts over 15000 characters; shorter ones run without one and
    // cannot be cancelled.
    if (length > 15000) {
      progress = std::make_unique<TScopedProgress>(
          "Lexicon (" + Num(textMember) + " of " + Num(textCount) + ")=" + WideToCp1252(text.substr(0, 50)), length);
    }
    TFilesBracket files(lexicon);
    std::int64_t done = 0;
    std::u16string word;
    while (!text.empty()) {
      ExtractWord(text, word);
      // A text of separators alone, such as "...", gives no word and ends the loop here.
      if (word.empty()) break;
      if (progress) {
        done += static_cast<std::int64_t>(word.size());
        if (done % 150 == 0) progress->Box().ShowDone(done);
        // Words added before a cancel stay in the lexicon.
        if (progress->Box().Break()) break;
      }
      lexicon.FindOrAddText(word, textMember);
    }
  } catch (const std::exception&) {
    ReportRegistryError(lexicon, "Cannot add to lexicon\r\n" + WideToCp1252(original));
  }
}

// A word that stands twice in the text is looked up and released twice, matching the two
// registrations made by AddLexiconWords. Words that the lexicon does not hold are passed over.
void RemoveLexiconWords(TRegistry& lexicon, std::u16string text, std::int32_t textMember) {
  const std::u16string original = text;
  try {
    TFilesBracket files(lexicon);
    std::u16string word;
    while (!text.empty()) {
      ExtractWord(text, word);
      if (word.empty()) break;
      std::int32_t member = 0;
      // Words are stored in UTF-8, which the search reads back whatever the letters.
      if (lexicon.FindMember(WideToUtf8(word), member) && member > 0)
        lexicon.RemoveMemberUser(member, textMember);
    }
  } catch (const std::exception&) {
    ReportRegistryError(lexicon, "Cannot remove from lexicon\r\n" + WideToCp1252(original));
  }
}

// The whole export is built in memory and written once at the end. A cancel breaks the loop, so
// the part gathered so far is still written and the result is true.
bool WriteLexiconFile(TRegistry& lexicon, const std::string& path) {
  try {
    TFilesBracket files(lexicon);
    const std::int32_t count = lexicon.GetMemberCount();
    TScopedProgress progress("Exporting lexicon to " + path, count);
    std::string out;
    for (std::int32_t m = 1; m <= count; ++m) {
      if (m % 50 == 0) {
        progress.Box().ShowDone(m);
        if (progress.Box().Break()) {
          out += "\r\nLexicon export interrupted\r\n";
          break;
        }
      }
      if (lexicon.IsDeleted(m)) continue;
      // The lookup gets a copy of the number, which keeps the loop counter out of its reach.
      std::int32_t member = m;
      out += "Q: \r\nA: " + WideToCp1252(lexicon.GetMemberText(member)) + "\r\n\r\n";
    }
    // A failed write is turned into an exception so that it takes the same report and false result
    // as other failures.
    if (!WriteStringToTextFile(path, out)) throw std::runtime_error("Cannot write " + path);
    return true;
  } catch (const std::exception& e) {
    ReportException("Cannot save the lexicon text file", &e);
    return false;
  }
}

}  // namespace qv
