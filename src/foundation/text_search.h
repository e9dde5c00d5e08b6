// Searching and replacing in texts: a search in a character buffer from a selection,
// forwards or backwards, with the find dialog's options (down, match case, whole word);
// a search in a plain text that gives the position; a replace-all that never searches a
// replacement again; and the replacement of a text by another in HTML code that leaves
// the markup alone (a match may run across tags, which keep their places).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/strings.h"

namespace qv {

// Word characters: digits, A-Z, a-z, "_" and every code of 127 or above.
bool IsWordCharacter(char c);

// The walk of every search from a selection over a text of n characters, for a search
// text of `length` characters: the candidates from after the selection (down) or from
// `length` before its start (up), one character at a time. With whole word each
// candidate first moves to the start of the next word in the search direction (down:
// past the rest of the word it stands in, then past the delimiters; up: past delimiters,
// then back to the first character of the word), the very first candidate too, so that
// down a word that begins exactly at the start is passed over. A candidate where
// `matchesAt` holds is the hit when whole word is off, when it is the last candidate, or
// when the character after it is a delimiter. The 0-based hit, or -1.
template <class IsWord, class MatchesAt>
std::int64_t WalkTextSearch(std::int64_t n, std::int64_t s, std::int64_t l, std::int64_t length, TFindOptions options,
                            IsWord isWord, MatchesAt matchesAt) {
  if (n <= 0 || length <= 0) return -1;
  const bool wholeWord = (options & frWholeWord) != 0;
  std::int64_t count = 0;
  int direction = 1;
  if ((options & frDown) != 0) {
    s += l;
    count = n - s - length;
    if (count < 0 || s + count > n) return -1;
  } else {
    direction = -1;
    s -= length;
    count = s;
  }
  if (s < 0 || s > n) return -1;
  const auto word = [&](std::int64_t k) { return k >= 0 && k < n && isWord(k); };
  std::int64_t cand = s;
  while (count >= 0) {
    if (wholeWord) {
      if (direction > 0) {
        while (word(cand) && count >= 0) ++cand, --count;
        while (cand < n && !word(cand) && count >= 0) ++cand, --count;
      } else {
        while (cand >= 0 && !word(cand) && count >= 0) --cand, --count;
        while (word(cand - 1) && count >= 0) --cand, --count;
      }
      if (count < 0) return -1;
    }
    if (cand < 0 || cand + length > n) return -1;
    if (matchesAt(cand) && (!wholeWord || count == 0 || !word(cand + length))) return cand;
    cand += direction;
    --count;
  }
  return -1;
}

// The 0-based position of the hit in the buffer, or -1: WalkTextSearch over its bytes.
std::int64_t SearchTextBuffer(std::string_view buffer, std::int64_t selStart, std::int64_t selLength,
                              std::string_view text, TFindOptions options);
// The 1-based position of the text in `text` (0 when absent); a blank is put in front so
// that a word at the very start counts as a whole word. A position beyond 65,535 is
// reported ("Error searching for a string") and gives 0.
std::uint16_t FindStringInText(std::string_view search, std::string_view text, TFindOptions options);
// The search text in the letter case every search that ignores case compares in
// (FoldUtf8Case: the full Unicode upper case, of the same length).
std::string FoldSearchText(std::string_view search);
// Whether the text holds the folded search text in any letter case: a quick test that
// every hit of FindStringInText passes (whatever its options), for scans of many texts.
bool MayContainFolded(std::string_view text, std::string_view folded);
// The same test prepared once for a scan of many texts: the search text is folded once
// and each text is folded into one reused buffer.
class TFoldedSearch {
 public:
  explicit TFoldedSearch(std::string_view search);
  bool MayContain(std::string_view text) const;

 private:
  std::string folded_;
  mutable std::string scratch_;
};
// The search of an edit control: from the selection (start, length) on; a hit becomes
// the selection. False for an empty text or search text, or when nothing is found.
bool FindTextInText(std::string_view text, std::string_view search, TFindOptions options, std::int64_t& selStart,
                    std::int64_t& selLength);
// Whether `find` occurs at position p of the text (match case and whole word from the
// options).
bool OccursAt(std::u16string_view text, std::u16string_view find, TFindOptions options, std::size_t p);
// The positions of every occurrence from the start, none overlapping another.
std::vector<std::size_t> FindAllInText(std::u16string_view text, std::u16string_view find, TFindOptions options);
// Replaces every occurrence from the start; the search goes on after each replacement.
// True when anything was replaced.
bool ReplaceAllInText(std::u16string& text, std::u16string_view find, std::u16string_view replacement,
                      TFindOptions options);

// Replaces `find` by `replacement` in the text outside the tags of the HTML code (both
// escaped as the code writes them first). False on a failure (reported: "Error replacing
// texts in an HTML string"), `result` then unchanged.
bool HtmlReplaceInString(std::string_view html, std::string_view find, std::string_view replacement,
                         TFindOptions options, std::string& result);
// The same on a whole file, which is replaced whole (never half written) and only when
// the replacement ran to its end. False on a failure (reported).
bool HtmlReplaceInFile(const std::string& path, std::string_view find, std::string_view replacement,
                       TFindOptions options);

}  // namespace qv
