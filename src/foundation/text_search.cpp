// Text search helpers and the replacement outside HTML tags.
#include "foundation/text_search.h"

#include <cstring>

#include <array>
#include <stdexcept>
#include <vector>

#include "foundation/file_ops.h"
#include "foundation/html_text.h"
#include "foundation/reporting.h"
#include "foundation/unicode_case.h"

namespace qv {

// Finds and replaces text in two families that share the option flags but not their rules. The
// byte searches fold both sides with FoldUtf8Case and hand two callbacks to WalkTextSearch, which
// decides the order of the candidates; folding keeps lengths, so a position in the folded copy is
// one in the original. The UTF-16 functions build on each other: OccursAt tests one position,
// FindAllInText collects the hits, ReplaceAllInText splices them. The HTML replacement makes a
// single pass with partial matches in progress, and its file variant writes the result back only
// if it differs.
bool IsWordCharacter(char c) {
  const auto b = static_cast<unsigned char>(c);
  return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '_' || b >= 127;
}

std::int64_t SearchTextBuffer(std::string_view buffer, std::int64_t s, std::int64_t l, std::string_view text,
                              TFindOptions options) {
  const std::int64_t n = static_cast<std::int64_t>(buffer.size());
  const auto len = static_cast<std::int64_t>(text.size());
  if (n <= 0 || len == 0) return -1;
  const bool matchCase = (options & frMatchCase) != 0;
  // Without match case both sides are compared in their folded forms, which keep every
  // position.
  const std::string folded = matchCase ? std::string(text) : FoldUtf8Case(text);
  const std::string foldedBuffer = matchCase ? std::string() : FoldUtf8Case(buffer);
  const std::string_view compared = matchCase ? buffer : std::string_view(foldedBuffer);
  // Word borders are judged on the original bytes, the match on the folded ones. The walk checks
  // that a candidate fits in the buffer before it calls matchesAt, so substr never starts past the
  // end.
  return WalkTextSearch(
      n, s, l, len, options, [&](std::int64_t k) { return IsWordCharacter(buffer[static_cast<std::size_t>(k)]); },
      [&](std::int64_t k) { return compared.substr(static_cast<std::size_t>(k), folded.size()) == folded; });
}

std::uint16_t FindStringInText(std::string_view search, std::string_view text, TFindOptions options) {
  try {
    // The blank shifts the text by one, so the 0-based hit in the buffer is already the 1-based
    // position in the text: "cat" in "a cat" is found at 3.
    const std::string buffer = " " + std::string(text);
    // Upwards the walk starts at the end and so finds the last occurrence first.
    const std::int64_t start = (options & frDown) != 0 ? 0 : static_cast<std::int64_t>(buffer.size());
    const std::int64_t hit = SearchTextBuffer(buffer, start, 0, search, options);
    if (hit < 0) return 0;
    // A larger hit would wrap in the cast to 16 bits; the throw ends in the handler below.
    if (hit > 65535) throw std::out_of_range("Position " + std::to_string(hit) + " beyond 65535");
    return static_cast<std::uint16_t>(hit);
  } catch (const std::exception& e) {
    ReportException("Error searching for a string", &e);
    return 0;
  }
}

std::string FoldSearchText(std::string_view search) { return FoldUtf8Case(search); }

TFoldedSearch::TFoldedSearch(std::string_view search) : folded_(FoldSearchText(search)) {}

// Although const, this overwrites scratch_, so two threads must not call it on the same object at
// once.
bool TFoldedSearch::MayContain(std::string_view text) const {
  if (folded_.empty()) return true;
  if (text.size() < folded_.size()) return false;
  scratch_.assign(text);
  FoldUtf8Case(scratch_.data(), scratch_.size());
  return scratch_.find(folded_) != std::string::npos;
}

bool MayContainFolded(std::string_view text, std::string_view folded) {
  if (folded.empty()) return true;
  if (text.size() < folded.size()) return false;
  return FoldUtf8Case(text).find(folded) != std::string::npos;
}

// The selection is both start and result: after a hit, the same call goes on behind it (down) or
// before it (up). Without a hit it stays as it was.
bool FindTextInText(std::string_view text, std::string_view search, TFindOptions options, std::int64_t& selStart,
                    std::int64_t& selLength) {
  if (search.empty() || text.empty()) return false;
  const std::int64_t hit = SearchTextBuffer(text, selStart, selLength, search, options);
  if (hit < 0) return false;
  selStart = hit;
  selLength = static_cast<std::int64_t>(search.size());
  return true;
}

bool OccursAt(std::u16string_view text, std::u16string_view find, TFindOptions options, std::size_t p) {
  // The test of p comes before the subtraction, which would wrap for a p beyond the end.
  if (find.empty() || p > text.size() || find.size() > text.size() - p) return false;
  const bool matchCase = (options & frMatchCase) != 0;
  // Letter by letter in UTF-16: a character of the basic plane becomes its capital.
  const auto fold = [](char16_t c) {
    if (c >= 0xD800 && c <= 0xDFFF) return c;
    // This mapping is one to one, unlike FoldUtf8Case: here the sharp s does not match "SS", while
    // the dotless i does match "I".
    const char32_t up = UnicodeUpper(c);
    return up <= 0xFFFF ? static_cast<char16_t>(up) : c;
  };
  for (std::size_t k = 0; k < find.size(); ++k) {
    const char16_t a = text[p + k], b = find[k];
    if (matchCase ? a != b : fold(a) != fold(b)) return false;
  }
  if ((options & frWholeWord) == 0) return true;
  const auto isWord = [&](std::size_t k) {
    // The test for 127 and above must precede the cast, which drops the high byte: U+0120 would
    // turn into a blank.
    return k < text.size() && (text[k] >= 127 || IsWordCharacter(static_cast<char>(text[k])));
  };
  return (p == 0 || !isWord(p - 1)) && !isWord(p + find.size());
}

std::vector<std::size_t> FindAllInText(std::u16string_view text, std::u16string_view find, TFindOptions options) {
  std::vector<std::size_t> hits;
  if (find.empty()) return hits;
  for (std::size_t p = 0; p + find.size() <= text.size();) {
    if (OccursAt(text, find, options, p)) {
      hits.push_back(p);
      // Skipping the whole hit keeps hits apart and ascending, as ReplaceAllInText needs: "aa" in
      // "aaa" gives only position 0.
      p += find.size();
    } else {
      ++p;
    }
  }
  return hits;
}

bool ReplaceAllInText(std::u16string& text, std::u16string_view find, std::u16string_view replacement,
                      TFindOptions options) {
  const std::vector<std::size_t> hits = FindAllInText(text, find, options);
  if (hits.empty()) return false;
  std::u16string out;
  std::size_t from = 0;
  for (std::size_t p : hits) {
    out.append(text, from, p - from);
    out.append(replacement);
    from = p + find.size();
  }
  out.append(text, from, std::u16string::npos);
  text.swap(out);
  return true;
}

// ---- Replacing outside HTML tags -----------------------------------------------------------------

namespace {

// A candidate that has matched so far. Its pending text grows in step with the output and takes in
// tags met on the way, so a completed match can swap its whole stretch at once.
struct TMatchRecord {
  std::size_t start = 0;  // position in the output of the first matched character
  std::size_t matched = 0;
  std::string pending;  // what the matched part of the output becomes
};

constexpr std::size_t kMaxMatches = 255;

}  // namespace

bool HtmlReplaceInString(std::string_view html, std::string_view find, std::string_view replacement,
                         TFindOptions options, std::string& result) {
  try {
    std::string f(find), r(replacement);
    HtmlEscape(f);
    HtmlEscape(r);
    if (f.empty()) {
      result.assign(html);
      return true;
    }
    const bool matchCase = (options & frMatchCase) != 0;
    const auto fold = [&](char c) { return !matchCase && c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    const char first = fold(f[0]);
    // The part of the replacement longer than the search text; it has no matched character to pair
    // with and follows the last one.
    const std::string_view beyond = r.size() > f.size() ? std::string_view(r).substr(f.size()) : std::string_view();
    std::string out;
    out.reserve(html.size());
    std::vector<TMatchRecord> matches;
    bool inTag = false;
    for (const char c : html) {
      if (c == '<') inTag = true;
      if (inTag) {
        out.push_back(c);
        for (TMatchRecord& m : matches) m.pending.push_back(c);
      } else {
        out.push_back(c);
        const char fc = fold(c);
        if (fc == first) {
          if (matches.size() >= kMaxMatches) throw std::runtime_error("More than 255 matches in progress");
          // The record starts with nothing matched, because the loop below also runs for this
          // character and counts it.
          matches.push_back(TMatchRecord{out.size() - 1, 0, {}});
        }
        // Running from the newest record down lets erase(k) shift only records already handled.
        for (std::size_t k = matches.size(); k-- > 0;) {
          TMatchRecord& m = matches[k];
          const std::size_t index = m.matched++;
          if (fold(f[index]) != fc) {
            matches.erase(matches.begin() + static_cast<std::ptrdiff_t>(k));
            continue;
          }
          if (index < r.size()) m.pending.push_back(r[index]);
          if (m.matched == f.size()) {
            // With "ab" by "xyz", "a<b>b" has pending "x<b>y" here; the output is cut back to the
            // start and becomes "x<b>yz". The minimum matters when an earlier replacement
            // shortened the output below this start: resize would otherwise pad with zero
            // characters.
            const std::size_t start = std::min(m.start, out.size());
            out.resize(start);
            out += m.pending;
            out += beyond;
            // The other matches in progress go on from where they began: overlapping
            // occurrences are each replaced ("aaa" with "aa" by "b" gives "bb").
            matches.erase(matches.begin() + static_cast<std::ptrdiff_t>(k));
          }
        }
      }
      if (c == '>') inTag = false;
    }
    result.swap(out);
    return true;
  } catch (const std::exception& e) {
    ReportException("Error replacing texts in an HTML string", &e);
    return false;
  }
}

bool HtmlReplaceInFile(const std::string& path, std::string_view find, std::string_view replacement,
                       TFindOptions options) {
  try {
    if (!FileFound(path)) throw std::runtime_error("File not found");
    const std::string html = ReadTextFile(path);
    std::string result;
    // The inner call has already reported its failure, so this returns without throwing, which
    // would report it twice.
    if (!HtmlReplaceInString(html, find, replacement, options, result)) return false;
    // True therefore means no failure, not that something was replaced; an unchanged file is not
    // written.
    if (result == html) return true;
    std::string failure;
    if (!ReplaceWholeFile(path, result, failure)) throw std::runtime_error(failure);
    return true;
  } catch (const std::exception& e) {
    ReportException("Error replacing texts in an HTML file\r\n" + path, &e);
    return false;
  }
}

}  // namespace qv
