#include "foundation/strings.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include "foundation/cp1252.h"
#include "foundation/reporting.h"

namespace qv {

namespace {

std::int32_t gConversionErrorPosition = 0;

constexpr char UpChar(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
constexpr char LowChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
constexpr char16_t UpWide(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

// 0-based position of `find` in `text` from `from`, case-insensitive unless `matchCase`.
std::size_t FindIn(std::string_view text, std::string_view find, bool matchCase, std::size_t from = 0) {
  if (find.empty() || from > text.size() || find.size() > text.size() - from) return std::string_view::npos;
  if (matchCase) return text.find(find, from);
  const auto same = [](char a, char b) { return UpChar(a) == UpChar(b); };
  const auto it = std::search(text.begin() + from, text.end(), find.begin(), find.end(), same);
  return it == text.end() ? std::string_view::npos : static_cast<std::size_t>(it - text.begin());
}

std::size_t FindWide(std::u16string_view text, std::u16string_view find, bool matchCase, std::size_t from) {
  if (find.empty() || from > text.size() || find.size() > text.size() - from) return std::u16string_view::npos;
  if (matchCase) return text.find(find, from);
  const auto same = [](char16_t a, char16_t b) { return UpWide(a) == UpWide(b); };
  const auto it = std::search(text.begin() + from, text.end(), find.begin(), find.end(), same);
  return it == text.end() ? std::u16string_view::npos : static_cast<std::size_t>(it - text.begin());
}

bool StartsWithText(std::string_view text, std::string_view affix) {
  return affix.size() <= text.size() && SameText(text.substr(0, affix.size()), affix);
}

bool EndsWithText(std::string_view text, std::string_view affix) {
  return affix.size() <= text.size() && SameText(text.substr(text.size() - affix.size()), affix);
}

// A wide character belongs to a set of 8-bit characters when its Windows-1252 form does.
// Characters the code page lacks belong to no set (they must not pass for '?').
bool WideInChars(char16_t c, std::string_view chars) {
  char byte;
  return UnicodeToCp1252(c, byte) && chars.find(byte) != std::string_view::npos;
}

bool WideInShortening(char16_t c) { return WideInChars(c, kShorteningChars); }

// The characters trimmed off a typed answer and the expected one.
constexpr TCharSet kAnswerPunctuation{"\n\r !(),./?[\\]|"};

// Replaces `find` by `replacement` until the text holds it no more.
void ReplaceUntilGone(std::string& text, const std::string& find, const std::string& replacement) {
  while (!text.empty() && FindIn(text, find, true) != std::string::npos) ReplaceAll(text, find, replacement);
}

// Rounds the decimal digits of |value| to `decimals` places, halves away from zero, using
// the value's 15 significant digits. `intDigits` gets the integer digits without leading
// zeros (empty for 0), `fracDigits` exactly `decimals` digits.
void DecimalDigits(double value, int decimals, std::string& intDigits, std::string& fracDigits) {
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 14);
  const std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));  // d.ddddddddddddddde+XX
  std::string sig;
  sig += sci[0];
  sig.append(sci.substr(2, 14));
  int exponent = 0;
  std::from_chars(sci.data() + sci.find('e') + 1 + (sci[sci.find('e') + 1] == '+' ? 1 : 0), sci.data() + sci.size(),
                  exponent);
  const int intCount = exponent + 1;  // digits before the decimal point
  if (intCount <= 0) {
    intDigits.clear();
    fracDigits = std::string(static_cast<std::size_t>(-intCount), '0') + sig;
  } else if (intCount >= static_cast<int>(sig.size())) {
    intDigits = sig + std::string(static_cast<std::size_t>(intCount) - sig.size(), '0');
    fracDigits.clear();
  } else {
    intDigits = sig.substr(0, static_cast<std::size_t>(intCount));
    fracDigits = sig.substr(static_cast<std::size_t>(intCount));
  }
  bool roundUp = false;
  if (fracDigits.size() > static_cast<std::size_t>(decimals)) {
    roundUp = fracDigits[static_cast<std::size_t>(decimals)] >= '5';
    fracDigits.resize(static_cast<std::size_t>(decimals));
  }
  fracDigits.append(static_cast<std::size_t>(decimals) - fracDigits.size(), '0');
  if (roundUp) {
    std::string all = intDigits + fracDigits;
    int i = static_cast<int>(all.size()) - 1;
    while (i >= 0 && all[static_cast<std::size_t>(i)] == '9') all[static_cast<std::size_t>(i--)] = '0';
    if (i >= 0) {
      ++all[static_cast<std::size_t>(i)];
    } else {
      all.insert(all.begin(), '1');
    }
    const std::size_t split = all.size() - fracDigits.size();
    intDigits = all.substr(0, split);
    fracDigits = all.substr(split);
  }
  const std::size_t firstNonZero = intDigits.find_first_not_of('0');
  intDigits.erase(0, firstNonZero == std::string::npos ? intDigits.size() : firstNonZero);
}

// The layout of one section of a number picture.
struct TPicture {
  std::string_view text;
  int intPlaces = 0;     // digit placeholders before the decimal point
  int minInt = 0;        // of those, the ones from the first '0' on
  int decimals = 0;      // digit placeholders after the decimal point
  int minDecimals = 0;   // up to the last '0' after the decimal point
  bool thousands = false;
};

TPicture ParsePicture(std::string_view section) {
  TPicture p;
  p.text = section;
  bool afterPoint = false;
  bool zeroSeen = false;
  char quote = 0;
  for (char c : section) {
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '.' && !afterPoint) {
      afterPoint = true;
    } else if (c == ',' && !afterPoint) {
      p.thousands = true;
    } else if (c == '0' || c == '#') {
      if (afterPoint) {
        ++p.decimals;
        if (c == '0') p.minDecimals = p.decimals;
      } else {
        ++p.intPlaces;
        if (c == '0') zeroSeen = true;
        if (zeroSeen) ++p.minInt;
      }
    }
  }
  return p;
}

std::string RenderPicture(const TPicture& p, std::string intDigits, std::string fracDigits, bool minus) {
  while (static_cast<int>(fracDigits.size()) > p.minDecimals && fracDigits.back() == '0') fracDigits.pop_back();
  if (static_cast<int>(intDigits.size()) < p.minInt) intDigits.insert(0, p.minInt - intDigits.size(), '0');
  const int length = static_cast<int>(intDigits.size());
  std::string out;
  if (minus) out += '-';
  auto emitDigit = [&](int j) {
    out += intDigits[static_cast<std::size_t>(j)];
    const int rest = length - 1 - j;
    if (p.thousands && rest > 0 && rest % 3 == 0) out += kThousandSeparator;
  };
  int placeholder = 0;  // integer placeholders met so far
  std::size_t fracIndex = 0;
  bool afterPoint = false;
  char quote = 0;
  for (char c : p.text) {
    if (quote) {
      if (c == quote) {
        quote = 0;
      } else {
        out += c;
      }
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '.' && !afterPoint) {
      afterPoint = true;
      if (p.intPlaces == 0) {
        for (int j = 0; j < length; ++j) emitDigit(j);
      }
      if (!fracDigits.empty()) out += kDecimalSeparator;
    } else if (c == ',') {
      // Only a flag for grouping.
    } else if (c == '0' || c == '#') {
      if (afterPoint) {
        if (fracIndex < fracDigits.size()) out += fracDigits[fracIndex];
        ++fracIndex;
      } else {
        if (placeholder == 0) {
          for (int j = 0; j < length - p.intPlaces; ++j) emitDigit(j);
        }
        const int j = length - p.intPlaces + placeholder;
        if (j >= 0) emitDigit(j);
        ++placeholder;
      }
    } else {
      out += c;
    }
  }
  return out;
}

// Splits a number picture into its sections at ';' outside quotes.
std::vector<std::string_view> PictureSections(std::string_view format) {
  std::vector<std::string_view> sections;
  std::size_t start = 0;
  char quote = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == ';' && sections.size() < 2) {
      sections.push_back(format.substr(start, i - start));
      start = i + 1;
    }
  }
  sections.push_back(format.substr(start));
  return sections;
}

}  // namespace

// ---- Case --------------------------------------------------------------------------------

std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpChar(c);
  return out;
}

std::string LowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = LowChar(c);
  return out;
}

std::u16string WideUpperCase(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) c = UpWide(c);
  return out;
}

bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return UpChar(x) == UpChar(y); });
}

std::size_t PosText(std::string_view find, std::string_view text, bool matchCase, std::size_t from) {
  if (from < 1) from = 1;
  const std::size_t at = FindIn(text, find, matchCase, from - 1);
  return at == std::string_view::npos ? 0 : at + 1;
}

// ---- Tokens and splitting -----------------------------------------------------------------

std::string ExtractToken(std::string& text, char delimiter) {
  if (text.empty()) return {};
  if (delimiter != ',') {
    const std::size_t first = text.find_first_not_of(delimiter);
    text.erase(0, first == std::string::npos ? text.size() : first);
  }
  const std::size_t last = text.find_last_not_of("\r\n ");
  text.erase(last == std::string::npos ? 0 : last + 1);
  std::string token;
  if (!text.empty() && text[0] == '\'') {
    const std::size_t close = text.find('\'', 1);
    if (close != std::string::npos) {
      // The delimiter after a quoted token stays in the text.
      token = text.substr(1, close - 1);
      text.erase(0, close + 1);
      return token;
    }
  }
  const std::size_t at = text.find(delimiter);
  if (at == std::string::npos) {
    token.swap(text);
    text.clear();
  } else {
    token = text.substr(0, at);
    text.erase(0, at + 1);
  }
  return token;
}

std::string ExtractUntilChars(std::string& text, const TCharSet& chars) {
  std::size_t i = 0;
  while (i < text.size() && chars.Contains(text[i])) ++i;
  const std::size_t start = i;
  while (i < text.size() && !chars.Contains(text[i])) ++i;
  std::string token = text.substr(start, i - start);
  while (i < text.size() && chars.Contains(text[i])) ++i;
  text.erase(0, i);
  return token;
}

std::string SplitAtText(std::string& text, std::string_view separator, bool matchCase) {
  const std::size_t at = FindIn(text, separator, matchCase);
  std::string before;
  if (at == std::string::npos) {
    before.swap(text);
    text.clear();
  } else {
    before = text.substr(0, at);
    text.erase(0, at + separator.size());
  }
  return before;
}

std::string SplitAtLastText(std::string& text, std::string_view separator, bool matchCase) {
  if (separator.empty() || separator.size() > text.size()) return {};
  std::size_t at = std::string::npos;
  for (std::size_t i = text.size() - separator.size() + 1; i-- > 0;) {
    if (matchCase ? text.compare(i, separator.size(), separator) == 0
                  : SameText(std::string_view(text).substr(i, separator.size()), separator)) {
      at = i;
      break;
    }
  }
  if (at == std::string::npos || at == 0 || at + separator.size() == text.size()) return {};
  std::string after = text.substr(at + separator.size());
  text.erase(at);
  return after;
}

std::string ReverseString(std::string_view text) { return std::string(text.rbegin(), text.rend()); }

// ---- Replacing -------------------------------------------------------------------------------

std::int32_t ReplaceAllEx(std::string& text, std::string_view find, std::string_view replacement,
                          TFindOptions options) {
  if (find.empty()) return 0;
  const bool matchCase = (options & frMatchCase) != 0;
  std::string result;
  std::int32_t count = 0;
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = FindIn(text, find, matchCase, from);
    if (at == std::string::npos) break;
    result.append(text, from, at - from);
    result.append(replacement);
    from = at + find.size();
    ++count;
  }
  if (count > 0) {
    result.append(text, from, std::string::npos);
    text.swap(result);
  }
  return count;
}

std::int32_t ReplaceAll(std::string& text, std::string_view find, std::string_view replacement) {
  return ReplaceAllEx(text, find, replacement, 0);
}

void ReplaceFirst(std::string& text, std::string_view find, std::string_view replacement) {
  const std::size_t at = FindIn(text, find, false);
  if (at != std::string::npos) text.replace(at, find.size(), replacement);
}

std::int32_t WideReplaceAllEx(std::u16string& text, std::u16string_view find, std::u16string_view replacement,
                              TFindOptions options) {
  if (find.empty()) return 0;
  const bool matchCase = (options & frMatchCase) != 0;
  std::u16string result;
  std::int32_t count = 0;
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = FindWide(text, find, matchCase, from);
    if (at == std::u16string::npos) break;
    result.append(text, from, at - from);
    result.append(replacement);
    from = at + find.size();
    ++count;
  }
  if (count > 0) {
    result.append(text, from, std::u16string::npos);
    text.swap(result);
  }
  return count;
}

std::int32_t WideReplaceAll(std::u16string& text, std::u16string_view find, std::u16string_view replacement) {
  return WideReplaceAllEx(text, find, replacement, 0);
}

// ---- Trimming and padding ------------------------------------------------------------------

bool TrimCharSet(std::string& text, const TCharSet& chars, bool left, bool right) {
  const std::size_t before = text.size();
  if (left) {
    std::size_t i = 0;
    while (i < text.size() && chars.Contains(text[i])) ++i;
    text.erase(0, i);
  }
  if (right) {
    std::size_t n = text.size();
    while (n > 0 && chars.Contains(text[n - 1])) --n;
    text.erase(n);
  }
  return text.size() != before;
}

void TrimWideChars(std::u16string& text, std::string_view chars, bool left, bool right) {
  if (left) {
    std::size_t i = 0;
    while (i < text.size() && WideInChars(text[i], chars)) ++i;
    text.erase(0, i);
  }
  if (right) {
    std::size_t n = text.size();
    while (n > 0 && WideInChars(text[n - 1], chars)) --n;
    text.erase(n);
  }
}

bool TrimAffix(std::string& text, std::string_view affix, bool left, bool right) {
  if (text.empty()) return false;
  const std::size_t before = text.size();
  if (affix.size() < text.size()) {
    if (affix.empty()) return false;
    if (left) {
      while (StartsWithText(text, affix)) text.erase(0, affix.size());
    }
    if (right) {
      while (EndsWithText(text, affix)) text.erase(text.size() - affix.size());
    }
  } else if (SameText(text, affix)) {
    text.clear();
  }
  return text.size() != before;
}

std::string Trim(std::string_view text) {
  std::size_t first = 0;
  std::size_t last = text.size();
  const auto blankOrControl = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (first < last && blankOrControl(text[first])) ++first;
  while (last > first && blankOrControl(text[last - 1])) --last;
  return std::string(text.substr(first, last - first));
}

std::string TrimChars(std::string_view text, std::string_view chars) {
  const std::size_t first = text.find_first_not_of(chars);
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(chars);
  return std::string(text.substr(first, last - first + 1));
}

std::string Spaces(int count) { return CharString(count, ' '); }

std::string CharString(int count, char ch) {
  return count <= 0 ? std::string() : std::string(static_cast<std::size_t>(std::min(count, 255)), ch);
}

void SwapStrings(std::string& a, std::string& b) { a.swap(b); }

std::string CapitalizeFirst(std::string_view text) {
  std::string out = LowerCase(text);
  if (!out.empty()) out[0] = UpChar(out[0]);
  return out;
}

std::string AddHttpPrefix(std::string_view text) {
  if (text.empty() || text.find("http://") != std::string_view::npos ||
      text.find("https://") != std::string_view::npos) {
    return std::string(text);
  }
  return "http://" + std::string(text);
}

// ---- Line breaks and shortening --------------------------------------------------------------

std::string ReplaceLineBreaks(std::string_view text, std::string_view separator) {
  const std::string trimmed = TrimChars(text, "\r\n ");
  std::string out;
  out.reserve(trimmed.size());
  for (std::size_t i = 0; i < trimmed.size(); ++i) {
    const char c = trimmed[i];
    if (c == '\r' || c == '\n') {
      out.append(separator);
      if (c == '\r' && i + 1 < trimmed.size() && trimmed[i + 1] == '\n') ++i;
    } else {
      out += c;
    }
  }
  return out;
}

std::string OneLineText(std::string_view text) {
  std::string line = ReplaceLineBreaks(ShortenAnsiString(text, 90), " ");
  ReplaceUntilGone(line, "  ", " ");
  return line;
}

std::u16string OneLineWideText(std::u16string_view text) {
  std::u16string line = ShortenString(text, 90);
  TrimWideChars(line, " \r\n", true, true);
  std::u16string out;
  out.reserve(line.size() + 16);
  for (char16_t c : line) {
    if (c == u'\n') {
      out += u".. ";
    } else if (c != u'\r') {
      out += c;
    }
  }
  return out;
}

std::u16string ShortenString(std::u16string_view text, int maxLength) {
  std::u16string work;
  try {
    const std::size_t n = static_cast<std::size_t>(std::max(maxLength, 10));
    if (text.size() <= n) return std::u16string(text);
    work = text.substr(0, n + 1000);
    while (!work.empty() && WideInShortening(work.back())) work.pop_back();
    if (work.size() <= n) return work;
    std::size_t first = 0;
    while (first < work.size() && WideInShortening(work[first])) ++first;
    work.erase(0, first);
    if (work.size() <= n) return work;
    work.resize(n - 4);
    // The partial last word goes, then the separators before it.
    while (!work.empty() && !WideInShortening(work.back()) && work.size() > n / 2) work.pop_back();
    while (!work.empty() && WideInShortening(work.back()) && work.size() > n / 2) work.pop_back();
    work += u" ...";
  } catch (...) {
    ReportError("Error at ShortenString");
  }
  return work;
}

std::string ShortenAnsiString(std::string_view text, int maxLength) {
  return WideToCp1252(ShortenString(Cp1252ToWide(text), maxLength));
}

std::string ShortenScreenString(std::string_view text, int maxLength) {
  std::u16string wide;
  if (!DecodeUtf8(text, wide)) return ShortenAnsiString(text, maxLength);
  return WideToUtf8(ShortenString(wide, maxLength));
}

std::string DoubleAmpersands(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == '&') out += '&';
    out += c;
  }
  return out;
}

std::string ShortenMiddle(std::string_view text, int length) {
  // The callers pass at least 6; below that there is no room for the points and a head.
  const std::size_t n = static_cast<std::size_t>(std::max(length, 6));
  const std::size_t head = (n - 3) / 3 - 1;  // the part kept before the points
  std::u16string wide;
  if (DecodeUtf8(text, wide)) {
    // A UTF-8 text (a path) counts and cuts whole letters, never the bytes of one.
    std::u32string letters;
    for (std::size_t i = 0; i < wide.size(); ++i) {
      const char16_t c = wide[i];
      if (c >= 0xD800 && c < 0xDC00 && i + 1 < wide.size())
        letters += static_cast<char32_t>(0x10000 + ((c - 0xD800) << 10) + (wide[++i] - 0xDC00));
      else
        letters += static_cast<char32_t>(c);
    }
    if (letters.size() <= n) return std::string(text);
    const std::u32string kept = letters.substr(0, head) + U"..." + letters.substr(head + letters.size() - n + 3);
    std::u16string out;
    for (const char32_t c : kept) {
      if (c >= 0x10000) {
        out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
        out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
      } else {
        out += static_cast<char16_t>(c);
      }
    }
    return WideToUtf8(out);
  }
  if (text.size() <= n) return std::string(text);
  const std::size_t removed = text.size() - n + 3;
  return std::string(text.substr(0, head)) + "..." + std::string(text.substr(head + removed));
}

// ---- Comparison and search -------------------------------------------------------------------

bool SameTrimmed(std::string_view a, std::string_view b) {
  if (a.empty()) return false;
  std::string x(a), y(b);
  TrimCharSet(x, kAnswerPunctuation, true, true);
  TrimCharSet(y, kAnswerPunctuation, true, true);
  return x == y;
}

bool SameTextNormalized(std::string_view typed, std::string_view expected) {
  static constexpr char kNormalising[] = {'/', '\\', '|', ' ', '\r', '\n', ',', '(', ')', '[', ']', '.', '!', '?'};
  std::string a(typed), b(expected);
  for (char c : kNormalising) {
    const std::string single(1, c);
    for (std::string* t : {&a, &b}) {
      ReplaceUntilGone(*t, single + c, single);
      ReplaceUntilGone(*t, " " + single, single);
      ReplaceUntilGone(*t, single + " ", single);
    }
  }
  if (a == b) return true;
  static constexpr TCharSet kAlternativeSeparators{"/;\\|"};
  while (!b.empty()) {
    if (SameTrimmed(a, ExtractUntilChars(b, kAlternativeSeparators))) return true;
  }
  return false;
}

bool ContainsWord(std::string_view word, std::string_view text, const TCharSet& boundaries) {
  std::size_t at = 0;
  try {
    if (word.empty()) return false;
    // Every occurrence is judged by its real neighbours in the text, so a word glued to
    // the end of an earlier occurrence (as "ab" in "abab") does not count as a word.
    for (at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
      const bool boundaryBefore = at == 0 || boundaries.Contains(text[at - 1]);
      const std::size_t end = at + word.size();
      const bool boundaryAfter = end == text.size() || boundaries.Contains(text[end]);
      if (boundaryBefore && boundaryAfter) return true;
    }
  } catch (const std::exception& e) {
    ReportException("Error searching for word \"" + std::string(word) + "\" in text:\r\n" +
                        std::string(text.substr(std::min(at, text.size()))),
                    &e);
  }
  return false;
}

// ---- Conversions -------------------------------------------------------------------------------

std::int32_t ConversionErrorPosition() { return gConversionErrorPosition; }
void SetConversionErrorPosition(std::int32_t position) { gConversionErrorPosition = position; }

std::int32_t ReadInteger(std::string_view text, std::int32_t& value) {
  value = 0;
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i >= text.size()) return static_cast<std::int32_t>(i + 1);
  long long magnitude = 0;
  const long long limit = negative ? 2147483648LL : 2147483647LL;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return static_cast<std::int32_t>(i + 1);
    magnitude = magnitude * 10 + (c - '0');
    if (magnitude > limit) return static_cast<std::int32_t>(i + 1);
  }
  value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
  return 0;
}

std::int32_t ReadReal(std::string_view text, double& value) {
  value = 0;
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const std::size_t start = i;
  const auto digitsFrom = [&](std::size_t k) {
    while (k < text.size() && text[k] >= '0' && text[k] <= '9') ++k;
    return k;
  };
  std::size_t end = digitsFrom(i);
  std::size_t digits = end - i;
  if (end < text.size() && text[end] == '.') {
    const std::size_t fracEnd = digitsFrom(end + 1);
    digits += fracEnd - end - 1;
    end = fracEnd;
  }
  if (digits == 0) return static_cast<std::int32_t>(end + 1);
  if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
    std::size_t k = end + 1;
    if (k < text.size() && (text[k] == '+' || text[k] == '-')) ++k;
    const std::size_t expEnd = digitsFrom(k);
    if (expEnd == k) return static_cast<std::int32_t>(expEnd + 1);
    end = expEnd;
  }
  if (end < text.size()) return static_cast<std::int32_t>(end + 1);
  // The exponent's '+' is not part of what from_chars reads.
  std::string body(text.substr(start, end - start));
  const std::size_t plus = body.find("+");
  if (plus != std::string::npos) body.erase(plus, 1);
  double magnitude = 0;
  const auto res = std::from_chars(body.data(), body.data() + body.size(), magnitude);
  if (res.ec != std::errc() || res.ptr != body.data() + body.size()) return static_cast<std::int32_t>(start + 1);
  value = negative ? -magnitude : magnitude;
  return 0;
}

std::optional<std::int32_t> WholeNumberOf(std::string_view text) {
  const std::string trimmed = Trim(text);
  std::int32_t value = 0;
  if (trimmed.empty() || ReadInteger(trimmed, value) != 0) return std::nullopt;
  return value;
}

std::optional<double> NumberOf(std::string_view text) {
  const std::string trimmed = Trim(text);
  double value = 0;
  if (trimmed.empty() || ReadReal(trimmed, value) != 0 || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::int32_t TextToInt(std::string_view text) {
  static constexpr TCharSet kNumberEdges = TCharSet(" #-.").AddRange('A', 'Z').AddRange('a', 'z');
  std::string core(text);
  TrimCharSet(core, kNumberEdges, true, true);
  std::int32_t value = 0;
  gConversionErrorPosition = ReadInteger(core, value);
  return gConversionErrorPosition == 0 ? value : 0;
}

bool TextToFloat(std::string_view text, double& value, std::int32_t& errorPos) {
  errorPos = ReadReal(text, value);
  if (errorPos != 0) {
    std::string dotted(text);
    std::replace(dotted.begin(), dotted.end(), ',', '.');
    errorPos = ReadReal(dotted, value);
  }
  gConversionErrorPosition = errorPos;
  return errorPos == 0;
}

bool TextToFloat(std::string_view text, double& value) {
  std::int32_t errorPos = 0;
  return TextToFloat(text, value, errorPos);
}

std::string IntToStr(long long value) { return std::to_string(value); }

std::int64_t RoundHalfEven(double x) {
  if (std::isnan(x)) return 0;
  if (x >= 9.2233720368547748e18) return std::numeric_limits<std::int64_t>::max();
  if (x <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
  // The processor's rounding to the nearest, a half to the even neighbour: its default
  // mode, which the program never changes. Without branches on the fraction, which a
  // run over millions of values could not foresee.
  return static_cast<std::int64_t>(std::nearbyint(x));
}

std::string FormatFloat(std::string_view format, double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  if (format.empty()) {
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    return std::string(buf, res.ptr);
  }
  const std::vector<std::string_view> sections = PictureSections(format);
  TPicture picture = ParsePicture(sections[0]);
  std::string intDigits, fracDigits;
  DecimalDigits(value, picture.decimals, intDigits, fracDigits);
  const bool zero = intDigits.empty() && fracDigits.find_first_not_of('0') == std::string::npos;
  bool minus = value < 0 && !zero;
  const std::string_view* chosen = nullptr;
  if (zero && sections.size() > 2 && !sections[2].empty()) {
    chosen = &sections[2];
  } else if (minus && sections.size() > 1 && !sections[1].empty()) {
    chosen = &sections[1];
    minus = false;  // the negative section writes its own sign
  }
  if (chosen) {
    picture = ParsePicture(*chosen);
    DecimalDigits(value, picture.decimals, intDigits, fracDigits);
  }
  return RenderPicture(picture, intDigits, fracDigits, minus);
}

std::u16string Utf8ToWide(std::string_view text) {
  std::u16string wide;
  if (DecodeUtf8(text, wide) && !wide.empty()) return wide;
  return Cp1252ToWide(text);
}

void AppendUtf8(std::string& out, char32_t ch) {
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (ch >> 18));
    out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
}

std::string WideToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t ch = text[i];
    if (ch >= 0xD800 && ch <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      ch = 0x10000 + ((ch - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (ch >= 0xD800 && ch <= 0xDFFF) {
      ch = 0xFFFD;  // a lone surrogate has no UTF-8 form
    }
    AppendUtf8(out, ch);
  }
  return out;
}

namespace {

std::string IconvCodePageName(int codePage) {
  if (codePage == 65001) return "UTF-8";
  if (codePage == 20127) return "ASCII";
  if (codePage >= 28591 && codePage <= 28606) return "ISO-8859-" + std::to_string(codePage - 28590);
  if (codePage == 20866) return "KOI8-R";
  if (codePage == 21866) return "KOI8-U";
  if (codePage == 54936) return "GB18030";
  if (codePage == 51932) return "EUC-JP";
  if (codePage == 949) return "UHC";
  if (codePage == 950) return "BIG5";
  if (codePage == 936) return "GBK";
  if (codePage == 1361) return "JOHAB";
  if (codePage == 10000) return "MACINTOSH";
  return "CP" + std::to_string(codePage);
}

}  // namespace

TCodePageDecoder::~TCodePageDecoder() {
  if (handle_) iconv_close(static_cast<iconv_t>(handle_));
}

bool TCodePageDecoder::Open(int codePage) {
  if (codePage == codePage_) return handle_ != nullptr;
  if (handle_) iconv_close(static_cast<iconv_t>(handle_));
  handle_ = nullptr;
  codePage_ = codePage;
  iconv_t cd = iconv_open("UTF-16LE", IconvCodePageName(codePage).c_str());
  if (cd != reinterpret_cast<iconv_t>(-1)) handle_ = cd;
  return handle_ != nullptr;
}

namespace {

// Decodes the whole text through an open converter to UTF-16LE; each byte the converter
// cannot read becomes one U+FFFD.
std::u16string IconvDecode(iconv_t cd, std::string_view text) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);  // a fresh start for stateful code pages
  std::u16string wide;
  std::string in(text);
  char* inPtr = in.data();
  std::size_t inLeft = in.size();
  std::vector<char> buffer(in.size() * 4 + 16);
  const auto take = [&](std::size_t produced) {
    for (std::size_t k = 0; k + 1 < produced; k += 2)
      wide += static_cast<char16_t>(static_cast<unsigned char>(buffer[k]) |
                                    (static_cast<unsigned char>(buffer[k + 1]) << 8));
  };
  while (inLeft > 0) {
    char* outPtr = buffer.data();
    std::size_t outLeft = buffer.size();
    const std::size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    take(buffer.size() - outLeft);
    if (rc != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) continue;
    // A byte the code page cannot read (or a cut sequence at the end): one replacement
    // character, and on with the next byte.
    wide += u'\uFFFD';
    ++inPtr;
    --inLeft;
  }
  // Code pages that combine characters (1255, 1258) hold the last one back until the end.
  char* outPtr = buffer.data();
  std::size_t outLeft = buffer.size();
  iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
  take(buffer.size() - outLeft);
  return wide;
}

}  // namespace

std::u16string TCodePageDecoder::Decode(std::string_view text, int codePage) {
  if (codePage == 0 || codePage == 1252) return Cp1252ToWide(text);
  if (!Open(codePage)) return {};
  return IconvDecode(static_cast<iconv_t>(handle_), text);
}

bool DecodeNamedCharset(std::string_view text, std::string_view charset, std::u16string& wide) {
  wide.clear();
  std::string name;
  for (const char c : charset) {
    // A name is letters, digits and a few marks; anything else names no character set.
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
          std::string_view("-_.:").find(c) != std::string_view::npos))
      return false;
    name += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  if (name.empty() || name.size() > 40) return false;
  // Pages that name Latin-1 or ASCII are read as Windows-1252, as browsers read them.
  if (name == "WINDOWS-1252" || name == "CP1252" || name == "ISO-8859-1" || name == "ISO8859-1" ||
      name == "LATIN1" || name == "L1" || name == "US-ASCII" || name == "ASCII" || name == "X-CP1252") {
    wide = Cp1252ToWide(text);
    return true;
  }
  const iconv_t cd = iconv_open("UTF-16LE", name.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  wide = IconvDecode(cd, text);
  iconv_close(cd);
  return true;
}

std::u16string AnsiToWideCodePage(std::string_view text, int codePage) {
  TCodePageDecoder decoder;
  return decoder.Decode(text.substr(0, std::min<std::size_t>(text.size(), 10000)), codePage);
}

std::string ExtractMailAddress(std::string_view text) {
  std::string address;
  std::string rest(text);
  const std::size_t mailto = UpperCase(rest).find("[MAILTO:");
  if (mailto != std::string::npos) {
    rest.erase(0, mailto + 8);
    address = ExtractToken(rest, rest.find(']') != std::string::npos ? ']' : ' ');
  }
  const std::size_t replyTo = rest.find("Reply-To: <");
  if (replyTo != std::string::npos) {
    rest.erase(0, replyTo + 11);
    address = ExtractToken(rest, rest.find('>') != std::string::npos ? '>' : ' ');
  }
  if (address.size() > 80) address.clear();
  return address;
}

std::vector<std::string> SplitAt(std::string_view text, char delimiter) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find(delimiter, start);
    fields.emplace_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return fields;
    start = at + 1;
  }
}

}  // namespace qv
