// HTML text helpers: marker cutting, HTML to text, references, escaping, peeling, colours.
#include "foundation/html_text.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <utility>

#include "foundation/cp1252.h"
#include "foundation/progress_box.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "foundation/system_info.h"

namespace qv {

namespace {

constexpr std::size_t npos = std::string::npos;

constexpr char Up(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
constexpr char Low(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool HasDoubleBlankAt(std::string_view s, std::size_t k) { return k + 1 < s.size() && s[k] == ' ' && s[k + 1] == ' '; }

// The line break of plain texts.
constexpr std::string_view kLineBreak = "\r\n";

}  // namespace

std::size_t FindTextFrom(std::string_view text, std::string_view find, std::size_t from, bool matchCase) {
  if (find.empty() || from > text.size() || find.size() > text.size() - from) return npos;
  if (matchCase) return text.find(find, from);
  const char first = Up(find[0]);
  const std::size_t last = text.size() - find.size();
  const char* data = text.data();
  for (std::size_t i = from; i <= last; ++i) {
    if (Up(data[i]) != first) continue;
    std::size_t k = 1;
    while (k < find.size() && Up(data[i + k]) == Up(find[k])) ++k;
    if (k == find.size()) return i;
  }
  return npos;
}

// ---- Cutting between markers ----------------------------------------------------------------

// The cut runs as one pass: the kept text is built in `out` while `text` is read from `i`
// on. The text that the double-blank rule looks at is `out` followed by the
// unread rest, so positions below out.size() lie in `out` and the others in the rest.
bool CutBetween(std::string& text, std::string& removed, std::string_view opener, std::string_view closer,
                std::string_view insert, bool repeat, bool toEnd) {
  TWaitCursor cursor;
  removed.clear();
  if (opener.empty()) return false;
  std::unique_ptr<TProgressBox> box;
  if (text.size() > 500000) {
    box = std::make_unique<TProgressBox>();
    box->Start("Processing tags", static_cast<std::int64_t>(text.size()));
  }
  std::string out;
  std::size_t i = 0;
  bool cut = false;
  std::size_t firstDouble = npos;  // start of the first double blank inside `out`
  const auto scanFrom = [&](std::size_t k) {
    if (firstDouble != npos) return;
    for (k = k > 0 ? k - 1 : 0; k + 1 < out.size(); ++k)
      if (HasDoubleBlankAt(out, k)) {
        firstDouble = k;
        return;
      }
  };
  const auto append = [&](std::string_view s) {
    const std::size_t old = out.size();
    out.append(s);
    scanFrom(old);
  };
  const auto at = [&](std::size_t k) -> char {
    if (k < out.size()) return out[k];
    const std::size_t j = i + (k - out.size());
    return j < text.size() ? text[j] : '\0';
  };
  for (;;) {
    const std::size_t p = FindTextFrom(text, opener, i);
    if (p == npos) break;
    if (box) {
      const std::size_t shown = out.size() + (p - i) + 1;
      if (shown % 33 == 0) {
        box->ShowDone(static_cast<std::int64_t>(shown));
        if (box->Break()) break;
      }
    }
    const std::size_t q = closer.empty() ? npos : FindTextFrom(text, closer, p + opener.size());
    std::size_t end = text.size();
    if (q != npos) end = q + closer.size();
    else if (!toEnd) break;
    if (out.empty()) out.reserve(text.size());
    append(std::string_view(text).substr(i, p - i));
    removed.append(text, p, end - p);
    const std::size_t c = out.size();
    append(insert);
    i = end;
    cut = true;
    if (out.empty() && i >= text.size()) break;
    // A double blank at the seam, when it is the text's first, loses one blank.
    for (;;) {
      // Within one character of the seam: a double blank that ends just before it, or
      // begins up to one character after it.
      if (firstDouble != npos && firstDouble + 2 < c) break;
      std::size_t s = npos;
      for (std::size_t k = c > 1 ? c - 2 : 0; k <= c + 1; ++k)
        if (at(k) == ' ' && at(k + 1) == ' ') {
          s = k;
          break;
        }
      if (s == npos) break;
      if (s < out.size()) {
        out.erase(s, 1);
        if (firstDouble != npos && firstDouble + 1 >= s) firstDouble = npos;
        scanFrom(s);
      } else {
        // The blank lies in the unread rest: the one or no character before it moves
        // one place on, over the deleted blank.
        const std::size_t j = i + (s - out.size());
        for (std::size_t k = j; k > i; --k) text[k] = text[k - 1];
        ++i;
      }
    }
    if (!repeat) break;
  }
  if (box) box->Finish();
  if (!cut) return false;
  out.append(text, i, npos);
  text.swap(out);
  return true;
}

bool RemoveTaggedText(std::string& text, std::string_view opener, std::string_view closer) {
  std::string removed;
  return CutBetween(text, removed, opener, closer, "", true, false);
}

bool RemoveReferenceTags(std::string& text) { return RemoveTaggedText(text, kReferenceOpener, kReferenceCloser); }

std::string RemoveBetweenNested(std::string_view text, std::string_view opener, std::string_view nestedOpener,
                                std::string_view closer) {
  std::string result(text);
  const std::size_t start = FindTextFrom(text, opener);
  if (start == npos || closer.empty()) return result;
  std::size_t scan = start + 1;
  int depth = 0;
  for (;;) {
    const std::size_t close = FindTextFrom(text, closer, scan);
    if (close == npos) return result;
    const std::size_t nested = nestedOpener.empty() ? npos : FindTextFrom(text, nestedOpener, scan);
    if (nested != npos && nested <= close) {
      ++depth;
      scan = nested + 1;
    } else if (depth == 0) {
      result.erase(start, close + closer.size() - start);
      return result;
    } else {
      --depth;
      scan = close + 1;
    }
  }
}

std::string RemoveAllBetween(std::string_view text, std::string_view opener, std::string_view nestedOpener,
                             std::string_view closer) {
  std::string result(text);
  while (FindTextFrom(result, opener) != npos) {
    std::string next = RemoveBetweenNested(result, opener, nestedOpener, closer);
    if (next.size() == result.size()) break;
    result.swap(next);
  }
  return result;
}

int ReplaceWithinTags(std::string& text, std::string_view tagOpener, std::string_view tagCloser,
                      std::string_view find, std::string_view replacement) {
  if (find.empty() || tagOpener.empty() || tagCloser.empty()) return 0;
  // Only a text holding the find text and the tag opener as written is worked on.
  if (text.find(find) == npos || text.find(tagOpener) == npos) return 0;
  std::string out;
  int count = 0;
  std::size_t i = 0;
  for (;;) {
    const std::size_t open = text.find(tagOpener, i);
    if (open == npos) break;
    const std::size_t close = text.find(tagCloser, open + tagOpener.size());
    if (close == npos) break;
    std::string tag = text.substr(open, close - open);
    count += ReplaceAll(tag, find, replacement);
    out.append(text, i, open - i);
    out += tag;
    i = close;
  }
  if (count == 0) return 0;
  out.append(text, i, npos);
  text.swap(out);
  return count;
}

// ---- HTML and plain text ---------------------------------------------------------------------

std::string DecodeCharEntities(std::string_view text, bool utf8) {
  if (text.find("&#") == npos) {
    if (!utf8) return std::string(text);
  }
  std::u16string wide;
  const bool readAsUtf8 = utf8 && DecodeUtf8(text, wide);
  const auto convert = [&](std::string_view part) -> std::u16string {
    if (readAsUtf8) {
      std::u16string w;
      DecodeUtf8(part, w);
      return w;
    }
    return Cp1252ToWide(part);
  };
  std::u16string result;
  result.reserve(text.size());
  std::size_t i = 0;
  for (;;) {
    const std::size_t amp = text.find("&#", i);
    const std::size_t semi = amp == npos ? npos : text.find(';', amp + 2);
    // A reference without its ";" is no reference: the text stays as it is.
    if (amp == npos || semi == npos) break;
    result += convert(text.substr(i, amp - i));
    std::string_view digits = text.substr(amp + 2, semi - amp - 2);
    // A hexadecimal reference ("&#xE9;") names its letter too.
    const bool hex = !digits.empty() && (digits[0] == 'x' || digits[0] == 'X');
    if (hex) digits.remove_prefix(1);
    std::uint32_t code = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
    const bool valid = !digits.empty() && error == std::errc() && end == digits.data() + digits.size() &&
                       code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
    if (!valid) code = '?';
    if (code > 0xFFFF) {
      code -= 0x10000;
      result.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
      result.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    } else {
      result.push_back(static_cast<char16_t>(code));
    }
    i = semi + 1;
  }
  result += convert(text.substr(i));
  return utf8 ? WideToUtf8(result) : WideToCp1252(result);
}

std::string DecodeLetterReferencesUtf8(std::string_view html) {
  std::u16string wide;
  const std::string text = DecodeUtf8(html, wide) ? std::string(html) : WideToUtf8(HtmlPageToWide(html));
  if (text.find("&#") == npos) return text;
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  for (std::size_t amp; (amp = text.find("&#", i)) != npos;) {
    const std::size_t semi = text.find(';', amp + 2);
    if (semi == npos) break;
    std::string_view digits = std::string_view(text).substr(amp + 2, semi - amp - 2);
    const bool hex = !digits.empty() && (digits[0] == 'x' || digits[0] == 'X');
    if (hex) digits.remove_prefix(1);
    std::uint32_t code = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
    const bool letter = !digits.empty() && error == std::errc() && end == digits.data() + digits.size() &&
                        code >= 160 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF) &&
                        code != 0xFFFE && code != 0xFFFF;
    out.append(text, i, amp - i);
    if (letter) {
      std::u16string one;
      if (code > 0xFFFF) {
        one.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
        one.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
      } else {
        one.push_back(static_cast<char16_t>(code));
      }
      out += WideToUtf8(one);
      i = semi + 1;
    } else {
      // Not a letter: the "&#" stays, the rest is read on.
      out.append("&#");
      i = amp + 2;
    }
  }
  out.append(text, i, npos);
  return out;
}

bool IsHtmlLineBlock(std::string_view name) {
  static constexpr std::string_view kBlocks[] = {
      "address", "article", "aside",  "blockquote", "caption", "center", "dd",     "details", "div",
      "dl",      "dt",      "fieldset", "figcaption", "figure", "footer", "form",  "h1",      "h2",
      "h3",      "h4",      "h5",     "h6",         "header",  "hr",     "li",     "main",    "nav",
      "ol",      "pre",     "section", "summary",   "table",   "tbody",  "tfoot",  "thead",   "tr",
      "ul"};
  for (std::string_view block : kBlocks)
    if (block.size() == name.size() && FindTextFrom(name, block) == 0) return true;
  return false;
}

namespace {

// A tag at `at` ("<", an optional "/", a name of letters and digits, then a blank, "/" or
// ">", and a closing ">"): its lower-case name, whether it closes, and the position after it.
// `close` keeps the last ">" found (npos once none is left), so that reading the tags of
// a text, front to back, looks at each character a few times only.
struct THtmlTag {
  std::string name;
  bool closing = false;
  std::size_t end = 0;
  std::size_t close = 0;
};
bool ReadHtmlTag(std::string_view text, std::size_t at, THtmlTag& tag) {
  if (at >= text.size() || text[at] != '<') return false;
  std::size_t name = at + 1;
  tag.closing = name < text.size() && text[name] == '/';
  if (tag.closing) ++name;
  std::size_t end = name;
  while (end < text.size() && ((text[end] >= 'a' && text[end] <= 'z') || (text[end] >= 'A' && text[end] <= 'Z') ||
                               (end > name && text[end] >= '0' && text[end] <= '9')))
    ++end;
  if (end == name || end >= text.size()) return false;
  const char after = text[end];
  if (after != '>' && after != '/' && after != ' ' && after != '\t' && after != '\r' && after != '\n') return false;
  if (tag.close != npos && tag.close < end) tag.close = text.find('>', end);
  if (tag.close == npos) return false;
  tag.name.clear();
  for (std::size_t k = name; k < end; ++k) tag.name.push_back(Low(text[k]));
  tag.end = tag.close + 1;
  return true;
}

bool IsBlankRun(std::string_view text) {
  for (char c : text)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  return true;
}

// The line ends of the HTML view as line breaks: a line break tag and the start of a
// paragraph each make one; the start or the end of another block (a division, as the view
// stores a line typed with Enter, a list item, a table row, a heading ...) ends the line
// unless it has just ended; blanks and source line breaks between such a block tag and the
// next tag are layout of the source and go. A line break of the source inside a text (the
// source wrapped across lines) is a blank, as the view shows it: with the blanks around it
// it becomes one blank, and none at the start or the end of a line; inside a <pre> block
// it stays a line break. A text that ends no line with a tag (a plain text with a stray
// "<" or "&amp;", as a mail's headers) keeps its line breaks as lines. Other tags stay
// for the tag removal.
std::string TagsToLineBreaks(std::string_view html) {
  std::string out;
  out.reserve(html.size());
  bool lineStart = true;        // nothing but line breaks since the last line end
  bool afterBlock = false;      // the last tag read ended or began a block
  int pre = 0;                  // depth of <pre> blocks around the text
  std::size_t i = 0;
  THtmlTag tag;
  const auto endsLine = [](const THtmlTag& t) {
    return t.name == "br" || t.name == "p" || IsHtmlLineBlock(t.name);
  };
  bool tagsEndLines = false;
  {
    THtmlTag scanned;  // a tag of its own: a tag remembers where it found the next ">"
    for (std::size_t k = html.find('<'); k != std::string_view::npos && !tagsEndLines; k = html.find('<', k + 1))
      tagsEndLines = ReadHtmlTag(html, k, scanned) && endsLine(scanned);
  }
  while (i < html.size()) {
    if (html[i] == '<' && ReadHtmlTag(html, i, tag)) {
      if (tag.name == "pre") pre = tag.closing ? std::max(0, pre - 1) : pre + 1;
      if (tag.name == "br" || (tag.name == "p" && !tag.closing)) {
        out += kLineBreak;
        lineStart = true;
        afterBlock = false;
      } else if (IsHtmlLineBlock(tag.name)) {
        if (!lineStart) out += kLineBreak;
        lineStart = true;
        afterBlock = true;
      } else {
        out.append(html, i, tag.end - i);
        afterBlock = false;
      }
      i = tag.end;
      continue;
    }
    // A run of text up to the next tag.
    std::size_t next = i + 1;
    while (next < html.size() && !(html[next] == '<' && ReadHtmlTag(html, next, tag))) ++next;
    std::string_view run = html.substr(i, next - i);
    i = next;
    const bool beforeLineEnd = next >= html.size() || (ReadHtmlTag(html, next, tag) && endsLine(tag));
    if (IsBlankRun(run)) {
      const bool beforeBlock = next < html.size() && beforeLineEnd && IsHtmlLineBlock(tag.name);
      if (afterBlock || beforeBlock) continue;
      if (pre > 0 || !tagsEndLines || run.find_first_of("\r\n") == std::string_view::npos) {
        out += run;
        if (run.find('\n') != std::string_view::npos) lineStart = true;
      } else if (!lineStart && !beforeLineEnd) {
        out += ' ';
      }
      continue;
    }
    if (pre > 0 || !tagsEndLines) {
      out += run;
      lineStart = run.back() == '\n';
      afterBlock = false;
      continue;
    }
    // Each source line break with the blanks around it becomes one blank; none is left at
    // the start of a line or before the tag that ends it.
    std::string text;
    for (std::size_t k = 0; k < run.size();) {
      if (run[k] != '\r' && run[k] != '\n') {
        text += run[k++];
        continue;
      }
      while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
      while (k < run.size() && (run[k] == ' ' || run[k] == '\t' || run[k] == '\r' || run[k] == '\n')) ++k;
      const bool atStart = text.empty() && lineStart;
      const bool atEnd = k == run.size() && beforeLineEnd;
      if (!atStart && !atEnd) text += ' ';
    }
    out += text;
    if (!text.empty()) lineStart = false;
    afterBlock = false;
  }
  return out;
}

// The named character references of HTML's Latin-1, Latin Extended-A, typographic and
// Greek sets, as numeric references the decoder reads.
void NamedReferencesToNumeric(std::string& text) {
  static const std::pair<std::string_view, std::uint16_t> kNamed[] = {
      {"OElig", 338},  {"oelig", 339},  {"Scaron", 352}, {"scaron", 353}, {"Yuml", 376},   {"fnof", 402},
      {"circ", 710},   {"tilde", 732},  {"ensp", 8194},  {"emsp", 8195},  {"thinsp", 8201}, {"zwnj", 8204},
      {"zwj", 8205},   {"lrm", 8206},   {"rlm", 8207},   {"ndash", 8211}, {"mdash", 8212}, {"lsquo", 8216},
      {"rsquo", 8217}, {"sbquo", 8218}, {"ldquo", 8220}, {"rdquo", 8221}, {"bdquo", 8222}, {"dagger", 8224},
      {"Dagger", 8225}, {"bull", 8226}, {"hellip", 8230}, {"permil", 8240}, {"prime", 8242}, {"Prime", 8243},
      {"lsaquo", 8249}, {"rsaquo", 8250}, {"oline", 8254}, {"euro", 8364}, {"trade", 8482}, {"larr", 8592},
      {"uarr", 8593},  {"rarr", 8594},  {"darr", 8595},  {"harr", 8596},  {"apos", 39},    {"minus", 8722},
      {"ne", 8800},    {"le", 8804},    {"ge", 8805},    {"infin", 8734}, {"asymp", 8776}, {"sigmaf", 962},
  };
  // Latin-1 from 160 on, in the order of their codes ("&nbsp;" is a blank, below).
  static const std::string_view kLatin1[] = {
      "",       "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",   "ordf",
      "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",   "acute",  "micro",
      "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave",
      "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",
      "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",
      "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute",
      "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave",
      "iacute", "icirc",  "iuml",   "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide",
      "oslash", "ugrave", "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};
  // Greek capitals from 913 (930 has no letter) and small letters from 945.
  static const std::string_view kGreek[] = {"alpha", "beta", "gamma", "delta",   "epsilon", "zeta", "eta", "theta",
                                            "iota",  "kappa", "lambda", "mu",    "nu",      "xi",   "omicron", "pi",
                                            "rho",   "",      "sigma", "tau",    "upsilon", "phi",  "chi", "psi",
                                            "omega"};
  // Latin Extended-A, from 256 on (the letters of Central and Northern European
  // languages: "&lstrok;", "&zacute;", "&ccaron;").
  static const std::string_view kLatinA[] = {
      "Amacr",  "amacr",  "Abreve", "abreve", "Aogon",  "aogon",  "Cacute", "cacute", "Ccirc",  "ccirc",  "Cdot",
      "cdot",   "Ccaron", "ccaron", "Dcaron", "dcaron", "Dstrok", "dstrok", "Emacr",  "emacr",  "",       "",
      "Edot",   "edot",   "Eogon",  "eogon",  "Ecaron", "ecaron", "Gcirc",  "gcirc",  "Gbreve", "gbreve", "Gdot",
      "gdot",   "Gcedil", "",       "Hcirc",  "hcirc",  "Hstrok", "hstrok", "Itilde", "itilde", "Imacr",  "imacr",
      "",       "",       "Iogon",  "iogon",  "Idot",   "imath",  "IJlig",  "ijlig",  "Jcirc",  "jcirc",  "Kcedil",
      "kcedil", "kgreen", "Lacute", "lacute", "Lcedil", "lcedil", "Lcaron", "lcaron", "Lmidot", "lmidot", "Lstrok",
      "lstrok", "Nacute", "nacute", "Ncedil", "ncedil", "Ncaron", "ncaron", "napos",  "ENG",    "eng",    "Omacr",
      "omacr",  "",       "",       "Odblac", "odblac", "OElig",  "oelig",  "Racute", "racute", "Rcedil", "rcedil",
      "Rcaron", "rcaron", "Sacute", "sacute", "Scirc",  "scirc",  "Scedil", "scedil", "Scaron", "scaron", "Tcedil",
      "tcedil", "Tcaron", "tcaron", "Tstrok", "tstrok", "Utilde", "utilde", "Umacr",  "umacr",  "Ubreve", "ubreve",
      "Uring",  "uring",  "Udblac", "udblac", "Uogon",  "uogon",  "Wcirc",  "wcirc",  "Ycirc",  "ycirc",  "Yuml",
      "Zacute", "zacute", "Zdot",   "zdot",   "Zcaron", "zcaron"};
  static_assert(std::size(kLatinA) == 0x17F - 0x100);
  // The code of a name in a table of consecutive codes from `first` on (0: not there).
  const auto inRun = [](std::string_view name, const auto& table, std::uint32_t first) -> std::uint32_t {
    for (std::size_t k = 0; k < std::size(table); ++k)
      if (!table[k].empty() && table[k] == name) return first + static_cast<std::uint32_t>(k);
    return 0;
  };
  const auto codeOf = [&inRun](std::string_view name) -> std::uint32_t {
    for (const auto& [n, code] : kNamed)
      if (n == name) return code;
    if (const std::uint32_t code = inRun(name, kLatin1, 160)) return code;
    if (const std::uint32_t code = inRun(name, kLatinA, 0x100)) return code;
    for (std::size_t k = 0; k < std::size(kGreek); ++k) {
      const std::string_view small = kGreek[k];
      if (small.empty() || small.size() != name.size()) continue;
      if (small == name) return static_cast<std::uint32_t>(945 + k);
      if (name[0] == small[0] - 'a' + 'A' && name.substr(1) == small.substr(1)) return static_cast<std::uint32_t>(913 + k);
    }
    return 0;
  };
  for (std::size_t at = text.find('&'); at != std::string::npos; at = text.find('&', at + 1)) {
    const std::size_t semi = text.find(';', at + 1);
    if (semi == std::string::npos || semi - at - 1 > 8) continue;
    const std::uint32_t code = codeOf(std::string_view(text).substr(at + 1, semi - at - 1));
    if (code != 0) text.replace(at, semi + 1 - at, "&#" + std::to_string(code) + ";");
  }
}

// Removes the character references the steps before did not know ("&name;" or "&#x41;"):
// a name of letters and digits closed by ";". A literal "&" with other text before the next
// ";" is the writer's own and stays, with everything after it.
void RemoveUnknownReferences(std::string& text) {
  constexpr std::size_t kLongestName = 32;
  const auto isNameChar = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  };
  for (std::size_t at = text.find('&'); at != std::string::npos; at = text.find('&', at)) {
    std::size_t end = at + 1;
    if (end < text.size() && text[end] == '#') ++end;
    const std::size_t nameStart = end;
    while (end < text.size() && end - nameStart <= kLongestName && isNameChar(text[end])) ++end;
    if (end == nameStart || end >= text.size() || text[end] != ';' || end - nameStart > kLongestName) {
      ++at;
      continue;
    }
    text.erase(at, end + 1 - at);
    // The blanks on both sides of a removed reference meet: one of them goes.
    if (at > 0 && at < text.size() && text[at - 1] == ' ' && text[at] == ' ') text.erase(at, 1);
  }
}

}  // namespace

std::string HtmlDeclaredCharset(std::string_view html) {
  // The declaration stands in the head: the search ends where the body begins.
  const std::size_t body = FindTextFrom(html, "<body");
  const std::string_view head = html.substr(0, body == npos ? std::min<std::size_t>(html.size(), 65536) : body);
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  for (std::size_t at = FindTextFrom(head, "<meta"); at != npos; at = FindTextFrom(head, "<meta", at + 5)) {
    const std::size_t end = head.find('>', at);
    if (end == npos) break;
    const std::string_view tag = head.substr(at, end - at);
    for (std::size_t c = FindTextFrom(tag, "charset"); c != npos; c = FindTextFrom(tag, "charset", c + 7)) {
      std::size_t i = c + 7;
      while (i < tag.size() && blank(tag[i])) ++i;
      if (i >= tag.size() || tag[i] != '=') continue;
      ++i;
      while (i < tag.size() && blank(tag[i])) ++i;
      if (i < tag.size() && (tag[i] == '"' || tag[i] == '\'')) ++i;
      const std::size_t from = i;
      while (i < tag.size() && !blank(tag[i]) && std::string_view("\"';/>").find(tag[i]) == npos) ++i;
      if (i > from) return std::string(tag.substr(from, i - from));
    }
  }
  return {};
}

bool ReadInDeclaredCharset(std::string_view html, std::u16string& wide) {
  const std::string charset = LowerCase(HtmlDeclaredCharset(html));
  // A page that declares UTF-8 (or UTF-16, which a page of bytes cannot be) and is not
  // valid UTF-8 is read in the code page, as ever.
  if (charset.empty() || charset.rfind("utf", 0) == 0 || charset.rfind("unicode", 0) == 0) return false;
  if (DecodeUtf8(html, wide)) return false;
  if (!DecodeNamedCharset(html, charset, wide)) return false;
  // Windows-1252 (and Latin-1, read as it) is how the page would be read anyway.
  return wide != Cp1252ToWide(html);
}

std::u16string HtmlPageToWide(std::string_view html) {
  std::u16string wide;
  if (DecodeUtf8(html, wide) || ReadInDeclaredCharset(html, wide)) return wide;
  return Cp1252ToWide(html);
}

std::string HtmlToPlainText(std::string_view html, bool utf8) {
  TWaitCursor cursor;
  // A page in a character set of its own is read in it, then as the UTF-8 text it is.
  if (std::u16string declared; ReadInDeclaredCharset(html, declared)) {
    const std::string text = HtmlToPlainText(WideToUtf8(declared), true);
    return utf8 ? text : Utf8ToCp1252(text);
  }
  std::string text = TagsToLineBreaks(html);
  RemoveTaggedText(text, "<", ">");
  for (int k = 0; k < 2; ++k) ReplaceAllEx(text, "\r\n\r\n\r\n", kLineBreak, frMatchCase);
  // References the steps below do not name are read as the letters they name.
  NamedReferencesToNumeric(text);
  ReplaceAll(text, "&amp;", "&");
  ReplaceAll(text, "&lt;", "<");
  ReplaceAll(text, "&gt;", ">");
  ReplaceAll(text, "&quot;", "\"");
  ReplaceAll(text, "&nbsp;", " ");
  text = DecodeCharEntities(text, utf8);
  RemoveUnknownReferences(text);
  return TrimChars(text, "\r\n");
}

std::string HtmlToText(std::string_view html) { return HtmlToPlainText(html, false); }
std::string HtmlToTextUtf8(std::string_view html) { return HtmlToPlainText(html, true); }

// HtmlToPlainText gives well-formed UTF-8 (an 8-bit text that is not UTF-8 is read in the
// code page), so that the decoding here never falls back to the code page.
std::u16string HtmlToWideText(std::string_view html) { return Utf8ToWide(HtmlToTextUtf8(html)); }
std::u16string HtmlToWideText(std::u16string_view html) { return HtmlToWideText(WideToUtf8(html)); }

std::u16string HtmlPageTitle(std::string_view page) {
  // The title is read in the character set the page declares, which its head names.
  std::u16string declared;
  const std::string inDeclared = ReadInDeclaredCharset(page, declared) ? WideToUtf8(declared) : std::string();
  const std::string_view html = inDeclared.empty() ? page : std::string_view(inDeclared);
  for (std::size_t at = FindTextFrom(html, "<title"); at != npos; at = FindTextFrom(html, "<title", at + 6)) {
    // "<titles>" or "<title-bar>" is another tag.
    const std::size_t after = at + 6;
    if (after < html.size() && html[after] != '>' && std::string_view(" \t\r\n/").find(html[after]) == npos)
      continue;
    const std::size_t open = html.find('>', after);
    if (open == npos) return {};
    const std::size_t close = FindTextFrom(html, "</title", open + 1);
    if (close == npos) return {};
    // White space runs together as a browser shows the title.
    std::string title = ReplaceLineBreaks(HtmlToTextUtf8(html.substr(open + 1, close - open - 1)), " ");
    std::replace(title.begin(), title.end(), '\t', ' ');
    title.erase(std::unique(title.begin(), title.end(), [](char a, char b) { return a == ' ' && b == ' '; }),
                title.end());
    return Utf8ToWide(title);
  }
  return {};
}

void HtmlEscape(std::string& text) {
  ReplaceAllEx(text, "&", "&amp;", frMatchCase);
  ReplaceAllEx(text, "<", "&lt;", frMatchCase);
  ReplaceAllEx(text, ">", "&gt;", frMatchCase);
}

void HtmlEscapeWide(std::u16string& text) {
  WideReplaceAllEx(text, u"&", u"&amp;", frMatchCase);
  WideReplaceAllEx(text, u"<", u"&lt;", frMatchCase);
  WideReplaceAllEx(text, u">", u"&gt;", frMatchCase);
}

bool HasHtmlMarkup(std::string_view text) {
  for (std::string_view mark : {"&#", "<", ">", "&lt;", "&gt;", "&amp;", "&nbsp;"})
    if (text.find(mark) != std::string_view::npos) return true;
  return false;
}

std::string WideToHtmlEntities(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint32_t c = text[i];
    if (c < 128) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    out += "&#" + std::to_string(c) + ";";
  }
  return out;
}

std::u16string EscapeHtmlText(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    switch (c) {
      case u'&': out += u"&amp;"; break;
      case u'<': out += u"&lt;"; break;
      case u'>': out += u"&gt;"; break;
      case u'"': out += u"&quot;"; break;
      case u'\r':
        if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        out += u"<br>";
        break;
      case u'\n': out += u"<br>"; break;
      default: out.push_back(c); break;
    }
  }
  return out;
}

// ---- Simplifying stored HTML --------------------------------------------------------------------

std::string HtmlBodyContent(std::string_view html) {
  constexpr std::size_t npos = std::string::npos;
  std::size_t body = FindTextFrom(html, "<body");
  // "<body" begins a body tag only when the name ends there.
  while (body != npos && body + 5 < html.size() && html[body + 5] != '>' && html[body + 5] != ' ' &&
         html[body + 5] != '\t' && html[body + 5] != '\r' && html[body + 5] != '\n')
    body = FindTextFrom(html, "<body", body + 5);
  if (body == npos) return std::string(html);
  const std::size_t open = html.find('>', body);
  if (open == npos) return {};
  const std::size_t close = FindTextFrom(html, "</body", open + 1);
  return std::string(html.substr(open + 1, close == npos ? npos : close - open - 1));
}

bool NormalizeBodyTag(std::string& html) {
  static constexpr std::string_view kMarker = "[xxxBodyxxx]";
  std::string removed;
  if (!CutBetween(html, removed, "<BODY contentEditable=false style", ">", kMarker, false, false) &&
      !CutBetween(html, removed, "<BODY contentEditable=true style", ">", kMarker, false, false))
    return false;
  std::string body = "<BODY>";
  if (FindTextFrom(removed, "DIRECTION: rtl") != npos) body = "<BODY style=\"DIRECTION: rtl\">";
  else if (FindTextFrom(removed, "DIRECTION: ltr") != npos) body = "<BODY style=\"DIRECTION: ltr\">";
  ReplaceAll(html, kMarker, body);
  return true;
}

bool ConvertFontsToClasses(std::string& html) {
  static constexpr std::string_view kTags[][2] = {
      {"<FONT style=\"BACKGROUND-COLOR: #7be1e1\">", "<FONT class=extract>"},
      {"<FONT color=#008080>", "<FONT class=extract>"},
      {"<FONT face=Arial color=#008080>", "<FONT class=extract>"},
      {"<FONT style=\"BACKGROUND-COLOR: #dfbdbd\">", "<FONT class=clozed>"},
      {"<FONT color=#800000 size=4>", "<FONT class=clozed>"},
      {"<FONT color=#800000>", "<FONT class=clozed>"},
      {"<FONT face=Arial color=#800000 size=4>", "<FONT class=clozed>"},
      {"<FONT style=\"BACKGROUND-COLOR: #ffff00\" face=Arial color=#ff0000 size=4>", "<FONT class=cloze>"},
      {"<FONT face=Arial color=#ff0000 size=5>", "<FONT class=cloze>"},
      {"<FONT style=\"BACKGROUND-COLOR: #ffb0ff\" color=#d9006c size=2>", "<FONT class=reference>"},
      {"<SPAN style=\"BACKGROUND-COLOR: #ddeeff\">", "<SPAN class=headers>"},
      {"<SPAN style=\"BACKGROUND-COLOR: #86c2ff\">", "<SPAN class=headers>"},
  };
  static constexpr std::string_view kAttributes[][2] = {
      {"style=\"BACKGROUND-COLOR: #7be1e1\"", "class=extract"},
      {"style=\"BACKGROUND-COLOR: #dfbdbd\"", "class=clozed"},
      {"style=\"BACKGROUND-COLOR: #ffff00\"", "class=cloze"},
  };
  bool changed = false;
  for (const auto& [tag, replacement] : kTags) changed = ReplaceAll(html, tag, replacement) > 0 || changed;
  for (const auto& [attribute, replacement] : kAttributes)
    changed = ReplaceWithinTags(html, "<FONT ", ">", attribute, replacement) > 0 || changed;
  return changed;
}

bool PeelHtml(std::string& html) {
  const std::string before = html;
  try {
    NormalizeBodyTag(html);
    RemoveTaggedText(html, "<LINK href=\"", ">");
    RemoveTaggedText(html, "<LINK disabled href=\"", ">");
    ConvertFontsToClasses(html);
    if (html.find("<HEAD></HEAD>") != npos && html.find("<HTML>") != npos && html.find("<BODY>") != npos) {
      const std::size_t from = html.find("<HTML>");
      const std::size_t body = html.find("<BODY>", from);
      if (body != npos) html.erase(from, body + 6 - from);
      ReplaceAll(html, "</BODY>", "");
      ReplaceAll(html, "</HTML>", "");
    }
    static const TCharSet kEdges("\r\n ");
    for (bool again = true; again;) {
      again = TrimCharSet(html, kEdges, true, true);
      for (std::string_view affix : {"<P>", "</P>", "<BR>"}) again = TrimAffix(html, affix, true, true) || again;
    }
  } catch (const std::exception& e) {
    ReportException("Error peeling HTML tags", &e);
  }
  return html != before;
}

std::string TrimHtmlEdges(std::string_view html) {
  std::string text = TrimChars(html, "\r\n ");
  std::size_t left = 0;
  while (left < text.size()) {
    const char c = text[left];
    if (c == ' ' || c == '\r' || c == '\n') {
      ++left;
    } else if (c == '<') {
      const std::size_t close = text.find('>', left);
      if (close == npos) break;
      left = close + 1;
    } else {
      break;
    }
  }
  std::size_t right = text.size();
  while (right > left) {
    const char c = text[right - 1];
    if (c == ' ' || c == '\r' || c == '\n') {
      --right;
    } else if (c == '>') {
      const std::size_t open = text.rfind('<', right - 1);
      if (open == npos || open < left) break;
      right = open;
    } else {
      break;
    }
  }
  return text.substr(left, right - left);
}

namespace {

// Skips blanks and whole leading tags from `at`; the tags go to `tags` when given.
std::size_t SkipLeadingTags(std::string_view html, std::size_t at, std::string* tags) {
  const auto blanks = [&] {
    while (at < html.size() && html[at] == ' ') ++at;
  };
  blanks();
  while (at < html.size() && html[at] == '<') {
    const std::size_t close = html.find('>', at);
    if (close == npos) break;
    if (tags) tags->append(html.substr(at, close + 1 - at));
    at = close + 1;
    blanks();
  }
  return at;
}

}  // namespace

std::string TakeLeadingTags(std::string& html) {
  std::string tags;
  html.erase(0, SkipLeadingTags(html, 0, &tags));
  return tags;
}

std::string CommonLeadingText(std::string& a, std::string& b) {
  std::string common;
  std::size_t i = 0, j = 0;
  for (;;) {
    i = SkipLeadingTags(a, i, nullptr);
    j = SkipLeadingTags(b, j, nullptr);
    if (i >= a.size() || j >= b.size() || Up(a[i]) != Up(b[j])) break;
    common.push_back(a[i]);
    ++i;
    ++j;
  }
  a.erase(0, i);
  b.erase(0, j);
  return common;
}

std::string ExtractImgTag(std::string_view html) {
  std::string text(html);
  std::erase(text, '\r');
  std::erase(text, '\n');
  std::string part;
  if (const std::size_t img = FindTextFrom(text, "<img"); img != npos) {
    const std::size_t close = text.find('>', img + 4);
    part = text.substr(img + 4, close == npos ? npos : close - img - 4);
  }
  std::string attribute;
  while (!part.empty()) {
    attribute = ExtractToken(part, ' ');
    if (attribute.size() >= 4 && SameText(attribute.substr(0, 4), "SRC=")) break;
  }
  return "<img " + attribute + ">";
}

// ---- Colours ----------------------------------------------------------------------------------------

std::string ColorToHtmlHex(TColor color) {
  if (color < 0 || color > 0xFFFFFF) throw std::out_of_range("Not an RGB colour: " + std::to_string(color));
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const unsigned parts[3] = {static_cast<unsigned>(color) & 0xFF, (static_cast<unsigned>(color) >> 8) & 0xFF,
                             (static_cast<unsigned>(color) >> 16) & 0xFF};
  std::string hex;
  for (unsigned v : parts) {
    hex.push_back(kDigits[v >> 4]);
    hex.push_back(kDigits[v & 15]);
  }
  return hex;
}

TColor HtmlHexToColor(std::string_view hex) {
  const auto byte = [&](std::size_t at) -> unsigned {
    unsigned v = 0;
    const std::string_view digits = at + 2 <= hex.size() ? hex.substr(at, 2) : std::string_view();
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), v, 16);
    if (digits.size() != 2 || error != std::errc() || end != digits.data() + 2)
      throw std::invalid_argument("'" + std::string(hex) + "' is not a valid colour");
    return v;
  };
  return static_cast<TColor>(byte(0) | (byte(2) << 8) | (byte(4) << 16));
}

}  // namespace qv
