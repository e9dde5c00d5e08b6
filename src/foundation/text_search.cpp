// Text search helpers and the replacement outside HTML tags.
#include "foundation/text_search.h"

#include <cstring>

#include <array>
#include <stdexcept>
#include <vector>

#include "foundation/file_ops.h"
#include "foundation/html_text.h"
#include "foundation/reporting.h"

namespace qv {

namespace {

// The upper case of the 256 Windows-1252 codes.
const std::array<unsigned char, 256>& UpperTable() {
  static const std::array<unsigned char, 256> table = [] {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c) t[c] = static_cast<unsigned char>(c);
    for (int c = 'a'; c <= 'z'; ++c) t[c] = static_cast<unsigned char>(c - 32);
    for (int c = 0xE0; c <= 0xFE; ++c)
      if (c != 0xF7) t[c] = static_cast<unsigned char>(c - 32);
    t[0x9A] = 0x8A;
    t[0x9C] = 0x8C;
    t[0x9E] = 0x8E;
    t[0xFF] = 0x9F;
    return t;
  }();
  return table;
}

}  // namespace

bool IsWordCharacter(char c) {
  const auto b = static_cast<unsigned char>(c);
  return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '_' || b >= 127;
}

std::int64_t SearchTextBuffer(std::string_view buffer, std::int64_t s, std::int64_t l, std::string_view text,
                              TFindOptions options) {
  const std::int64_t n = static_cast<std::int64_t>(buffer.size());
  const auto len = static_cast<std::int64_t>(text.size());
  if (n <= 0 || len == 0) return -1;
  const bool down = (options & frDown) != 0;
  const bool matchCase = (options & frMatchCase) != 0;
  const bool wholeWord = (options & frWholeWord) != 0;
  const auto& up = UpperTable();
  std::string folded(text);
  if (!matchCase)
    for (char& c : folded) c = static_cast<char>(up[static_cast<unsigned char>(c)]);
  std::int64_t count = 0;
  int direction = 1;
  if (down) {
    s += l;
    count = n - s - len;
    if (count < 0 || s + count > n) return -1;
  } else {
    direction = -1;
    s -= len;
    count = s;
  }
  if (s < 0 || s > n) return -1;
  std::int64_t cand = s;
  const auto isWord = [&](std::int64_t k) { return k >= 0 && k < n && IsWordCharacter(buffer[k]); };
  while (count >= 0) {
    if (wholeWord) {
      if (direction > 0) {
        while (isWord(cand) && count >= 0) ++cand, --count;
        while (cand < n && !isWord(cand) && count >= 0) ++cand, --count;
      } else {
        while (cand >= 0 && !isWord(cand) && count >= 0) --cand, --count;
        while (isWord(cand - 1) && count >= 0) --cand, --count;
      }
      if (count < 0) return -1;
    }
    if (cand < 0 || cand + len > n) return -1;
    std::int64_t k = 0;
    for (; k < len; ++k) {
      unsigned char c = static_cast<unsigned char>(buffer[cand + k]);
      if (!matchCase) c = up[c];
      if (c != static_cast<unsigned char>(folded[k])) break;
    }
    if (k == len && (!wholeWord || count == 0 || !isWord(cand + len))) return cand;
    cand += direction;
    --count;
  }
  return -1;
}

std::uint16_t FindStringInText(std::string_view search, std::string_view text, TFindOptions options) {
  try {
    const std::string buffer = " " + std::string(text);
    const std::int64_t start = (options & frDown) != 0 ? 0 : static_cast<std::int64_t>(buffer.size());
    const std::int64_t hit = SearchTextBuffer(buffer, start, 0, search, options);
    if (hit < 0) return 0;
    if (hit > 65535) throw std::out_of_range("Position " + std::to_string(hit) + " beyond 65535");
    return static_cast<std::uint16_t>(hit);
  } catch (const std::exception& e) {
    ReportException("Error searching for a string", &e);
    return 0;
  }
}

std::string FoldSearchText(std::string_view search) {
  const auto& up = UpperTable();
  std::string folded(search);
  for (char& c : folded) c = static_cast<char>(up[static_cast<unsigned char>(c)]);
  return folded;
}

TFoldedSearch::TFoldedSearch(std::string_view search) : folded_(FoldSearchText(search)) {
  if (folded_.empty()) return;
  const auto& up = UpperTable();
  int count = 0;
  for (int b = 0; b < 256; ++b) {
    if (up[static_cast<unsigned char>(b)] != static_cast<unsigned char>(folded_[0])) continue;
    if (count < 2) first_[count] = static_cast<unsigned char>(b);
    ++count;
  }
  variants_ = count <= 2 ? count : 0;
}

bool TFoldedSearch::MayContain(std::string_view text) const {
  if (variants_ == 0) return MayContainFolded(text, folded_);
  if (text.size() < folded_.size()) return false;
  const auto& up = UpperTable();
  const std::size_t last = text.size() - folded_.size();
  const char* data = text.data();
  // Each candidate start is the nearer of the two letters' next occurrences.
  std::size_t from = 0;
  while (from <= last) {
    const std::size_t span = last - from + 1;
    const void* a = std::memchr(data + from, first_[0], span);
    const void* b = variants_ == 2 ? std::memchr(data + from, first_[1], span) : nullptr;
    const char* hit = static_cast<const char*>(a);
    if (!hit || (b && static_cast<const char*>(b) < hit)) hit = static_cast<const char*>(b);
    if (!hit) return false;
    const std::size_t p = static_cast<std::size_t>(hit - data);
    std::size_t k = 1;
    while (k < folded_.size() && up[static_cast<unsigned char>(text[p + k])] == static_cast<unsigned char>(folded_[k])) ++k;
    if (k == folded_.size()) return true;
    from = p + 1;
  }
  return false;
}

bool MayContainFolded(std::string_view text, std::string_view folded) {
  if (folded.empty()) return true;
  if (text.size() < folded.size()) return false;
  const auto& up = UpperTable();
  const auto first = static_cast<unsigned char>(folded[0]);
  const std::size_t last = text.size() - folded.size();
  for (std::size_t p = 0; p <= last; ++p) {
    if (up[static_cast<unsigned char>(text[p])] != first) continue;
    std::size_t k = 1;
    while (k < folded.size() && up[static_cast<unsigned char>(text[p + k])] == static_cast<unsigned char>(folded[k])) ++k;
    if (k == folded.size()) return true;
  }
  return false;
}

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
  if (find.empty() || p > text.size() || find.size() > text.size() - p) return false;
  const bool matchCase = (options & frMatchCase) != 0;
  const auto fold = [](char16_t c) { return c < 256 ? static_cast<char16_t>(UpperTable()[c]) : c; };
  for (std::size_t k = 0; k < find.size(); ++k) {
    const char16_t a = text[p + k], b = find[k];
    if (matchCase ? a != b : fold(a) != fold(b)) return false;
  }
  if ((options & frWholeWord) == 0) return true;
  const auto isWord = [&](std::size_t k) {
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
          matches.push_back(TMatchRecord{out.size() - 1, 0, {}});
        }
        for (std::size_t k = matches.size(); k-- > 0;) {
          TMatchRecord& m = matches[k];
          const std::size_t index = m.matched++;
          if (fold(f[index]) != fc) {
            matches.erase(matches.begin() + static_cast<std::ptrdiff_t>(k));
            continue;
          }
          if (index < r.size()) m.pending.push_back(r[index]);
          if (m.matched == f.size()) {
            const std::size_t start = std::min(m.start, out.size());
            out.resize(start);
            out += m.pending;
            out += beyond;
            // Every other match in progress began inside the replaced text: it is gone
            // with it, so no text is replaced twice.
            matches.clear();
            break;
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
    if (!HtmlReplaceInString(html, find, replacement, options, result)) return false;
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
