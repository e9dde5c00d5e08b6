// Letter case beyond ASCII (see unicode_case.h).
#include "foundation/unicode_case.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace qv {

namespace {

// Maps letters to capitals and folds UTF-8 bytes in place without changing their number.
// FoldUtf8Case walks the bytes and lets DecodeOne find each character; it then tries the table of
// several-letter capitals, and after that UnicodeUpper, which searches the table of runs. Bytes
// that DecodeOne refuses go one at a time through the Windows-1252 mapping, so mixed or damaged
// text is folded too. The run table must stay sorted by first code point, without overlaps,
// because UnicodeUpper finds the run by binary search.
struct TCaseRun {
  char32_t first;
  char32_t last;
  std::int32_t offset;
  std::uint32_t step;
};
// The text must have exactly as many UTF-8 bytes as the character it replaces, because
// FoldUtf8Case copies that many without measuring it.
struct TSpecialUpper {
  char32_t ch;
  const char* upper;  // UTF-8
};

// Generated from the Unicode Character Database 14.0.0: every character above ASCII whose
// upper case is one other character, as runs (first, last, offset to the capital, step:
// 1 for every code point of the run, 2 for every second one).
constexpr TCaseRun kCaseRuns[] = {
    {0xB5, 0xB5, 743, 1}, {0xE0, 0xF6, -32, 1}, {0xF8, 0xFE, -32, 1}, {0xFF, 0xFF, 121, 1}, {0x101, 0x12F, -1, 2},
    {0x131, 0x131, -232, 1}, {0x133, 0x137, -1, 2}, {0x13A, 0x148, -1, 2}, {0x14B, 0x177, -1, 2},
    {0x17A, 0x17E, -1, 2}, {0x17F, 0x17F, -300, 1}, {0x180, 0x180, 195, 1}, {0x183, 0x185, -1, 2},
    {0x188, 0x188, -1, 1}, {0x18C, 0x18C, -1, 1}, {0x192, 0x192, -1, 1}, {0x195, 0x195, 97, 1}, {0x199, 0x199, -1, 1},
    {0x19A, 0x19A, 163, 1}, {0x19E, 0x19E, 130, 1}, {0x1A1, 0x1A5, -1, 2}, {0x1A8, 0x1A8, -1, 1},
    {0x1AD, 0x1AD, -1, 1}, {0x1B0, 0x1B0, -1, 1}, {0x1B4, 0x1B6, -1, 2}, {0x1B9, 0x1B9, -1, 1}, {0x1BD, 0x1BD, -1, 1},
    {0x1BF, 0x1BF, 56, 1}, {0x1C5, 0x1C5, -1, 1}, {0x1C6, 0x1C6, -2, 1}, {0x1C8, 0x1C8, -1, 1}, {0x1C9, 0x1C9, -2, 1},
    {0x1CB, 0x1CB, -1, 1}, {0x1CC, 0x1CC, -2, 1}, {0x1CE, 0x1DC, -1, 2}, {0x1DD, 0x1DD, -79, 1},
    {0x1DF, 0x1EF, -1, 2}, {0x1F2, 0x1F2, -1, 1}, {0x1F3, 0x1F3, -2, 1}, {0x1F5, 0x1F5, -1, 1}, {0x1F9, 0x21F, -1, 2},
    {0x223, 0x233, -1, 2}, {0x23C, 0x23C, -1, 1}, {0x23F, 0x240, 10815, 1}, {0x242, 0x242, -1, 1},
    {0x247, 0x24F, -1, 2}, {0x250, 0x250, 10783, 1}, {0x251, 0x251, 10780, 1}, {0x252, 0x252, 10782, 1},
    {0x253, 0x253, -210, 1}, {0x254, 0x254, -206, 1}, {0x256, 0x257, -205, 1}, {0x259, 0x259, -202, 1},
    {0x25B, 0x25B, -203, 1}, {0x25C, 0x25C, 42319, 1}, {0x260, 0x260, -205, 1}, {0x261, 0x261, 42315, 1},
    {0x263, 0x263, -207, 1}, {0x265, 0x265, 42280, 1}, {0x266, 0x266, 42308, 1}, {0x268, 0x268, -209, 1},
    {0x269, 0x269, -211, 1}, {0x26A, 0x26A, 42308, 1}, {0x26B, 0x26B, 10743, 1}, {0x26C, 0x26C, 42305, 1},
    {0x26F, 0x26F, -211, 1}, {0x271, 0x271, 10749, 1}, {0x272, 0x272, -213, 1}, {0x275, 0x275, -214, 1},
    {0x27D, 0x27D, 10727, 1}, {0x280, 0x280, -218, 1}, {0x282, 0x282, 42307, 1}, {0x283, 0x283, -218, 1},
    {0x287, 0x287, 42282, 1}, {0x288, 0x288, -218, 1}, {0x289, 0x289, -69, 1}, {0x28A, 0x28B, -217, 1},
    {0x28C, 0x28C, -71, 1}, {0x292, 0x292, -219, 1}, {0x29D, 0x29D, 42261, 1}, {0x29E, 0x29E, 42258, 1},
    {0x345, 0x345, 84, 1}, {0x371, 0x373, -1, 2}, {0x377, 0x377, -1, 1}, {0x37B, 0x37D, 130, 1},
    {0x3AC, 0x3AC, -38, 1}, {0x3AD, 0x3AF, -37, 1}, {0x3B1, 0x3C1, -32, 1}, {0x3C2, 0x3C2, -31, 1},
    {0x3C3, 0x3CB, -32, 1}, {0x3CC, 0x3CC, -64, 1}, {0x3CD, 0x3CE, -63, 1}, {0x3D0, 0x3D0, -62, 1},
    {0x3D1, 0x3D1, -57, 1}, {0x3D5, 0x3D5, -47, 1}, {0x3D6, 0x3D6, -54, 1}, {0x3D7, 0x3D7, -8, 1},
    {0x3D9, 0x3EF, -1, 2}, {0x3F0, 0x3F0, -86, 1}, {0x3F1, 0x3F1, -80, 1}, {0x3F2, 0x3F2, 7, 1},
    {0x3F3, 0x3F3, -116, 1}, {0x3F5, 0x3F5, -96, 1}, {0x3F8, 0x3F8, -1, 1}, {0x3FB, 0x3FB, -1, 1},
    {0x430, 0x44F, -32, 1}, {0x450, 0x45F, -80, 1}, {0x461, 0x481, -1, 2}, {0x48B, 0x4BF, -1, 2},
    {0x4C2, 0x4CE, -1, 2}, {0x4CF, 0x4CF, -15, 1}, {0x4D1, 0x52F, -1, 2}, {0x561, 0x586, -48, 1},
    {0x10D0, 0x10FA, 3008, 1}, {0x10FD, 0x10FF, 3008, 1}, {0x13F8, 0x13FD, -8, 1}, {0x1C80, 0x1C80, -6254, 1},
    {0x1C81, 0x1C81, -6253, 1}, {0x1C82, 0x1C82, -6244, 1}, {0x1C83, 0x1C84, -6242, 1}, {0x1C85, 0x1C85, -6243, 1},
    {0x1C86, 0x1C86, -6236, 1}, {0x1C87, 0x1C87, -6181, 1}, {0x1C88, 0x1C88, 35266, 1}, {0x1D79, 0x1D79, 35332, 1},
    {0x1D7D, 0x1D7D, 3814, 1}, {0x1D8E, 0x1D8E, 35384, 1}, {0x1E01, 0x1E95, -1, 2}, {0x1E9B, 0x1E9B, -59, 1},
    {0x1EA1, 0x1EFF, -1, 2}, {0x1F00, 0x1F07, 8, 1}, {0x1F10, 0x1F15, 8, 1}, {0x1F20, 0x1F27, 8, 1},
    {0x1F30, 0x1F37, 8, 1}, {0x1F40, 0x1F45, 8, 1}, {0x1F51, 0x1F57, 8, 2}, {0x1F60, 0x1F67, 8, 1},
    {0x1F70, 0x1F71, 74, 1}, {0x1F72, 0x1F75, 86, 1}, {0x1F76, 0x1F77, 100, 1}, {0x1F78, 0x1F79, 128, 1},
    {0x1F7A, 0x1F7B, 112, 1}, {0x1F7C, 0x1F7D, 126, 1}, {0x1FB0, 0x1FB1, 8, 1}, {0x1FBE, 0x1FBE, -7205, 1},
    {0x1FD0, 0x1FD1, 8, 1}, {0x1FE0, 0x1FE1, 8, 1}, {0x1FE5, 0x1FE5, 7, 1}, {0x214E, 0x214E, -28, 1},
    {0x2170, 0x217F, -16, 1}, {0x2184, 0x2184, -1, 1}, {0x24D0, 0x24E9, -26, 1}, {0x2C30, 0x2C5F, -48, 1},
    {0x2C61, 0x2C61, -1, 1}, {0x2C65, 0x2C65, -10795, 1}, {0x2C66, 0x2C66, -10792, 1}, {0x2C68, 0x2C6C, -1, 2},
    {0x2C73, 0x2C73, -1, 1}, {0x2C76, 0x2C76, -1, 1}, {0x2C81, 0x2CE3, -1, 2}, {0x2CEC, 0x2CEE, -1, 2},
    {0x2CF3, 0x2CF3, -1, 1}, {0x2D00, 0x2D25, -7264, 1}, {0x2D27, 0x2D27, -7264, 1}, {0x2D2D, 0x2D2D, -7264, 1},
    {0xA641, 0xA66D, -1, 2}, {0xA681, 0xA69B, -1, 2}, {0xA723, 0xA72F, -1, 2}, {0xA733, 0xA76F, -1, 2},
    {0xA77A, 0xA77C, -1, 2}, {0xA77F, 0xA787, -1, 2}, {0xA78C, 0xA78C, -1, 1}, {0xA791, 0xA793, -1, 2},
    {0xA794, 0xA794, 48, 1}, {0xA797, 0xA7A9, -1, 2}, {0xA7B5, 0xA7C3, -1, 2}, {0xA7C8, 0xA7CA, -1, 2},
    {0xA7D1, 0xA7D1, -1, 1}, {0xA7D7, 0xA7D9, -1, 2}, {0xA7F6, 0xA7F6, -1, 1}, {0xAB53, 0xAB53, -928, 1},
    {0xAB70, 0xABBF, -38864, 1}, {0xFF41, 0xFF5A, -32, 1}, {0x10428, 0x1044F, -40, 1}, {0x104D8, 0x104FB, -40, 1},
    {0x10597, 0x105A1, -39, 1}, {0x105A3, 0x105B1, -39, 1}, {0x105B3, 0x105B9, -39, 1}, {0x105BB, 0x105BC, -39, 1},
    {0x10CC0, 0x10CF2, -64, 1}, {0x118C0, 0x118DF, -32, 1}, {0x16E60, 0x16E7F, -32, 1}, {0x1E922, 0x1E943, -34, 1},
};
// Characters whose upper case is several characters of the same UTF-8 length.
constexpr TSpecialUpper kSpecialUppers[] = {
    {0xDF, "\x53\x53"},
    {0x1E96, "\x48\xCC\xB1"},
    {0x1E97, "\x54\xCC\x88"},
    {0x1E98, "\x57\xCC\x8A"},
    {0x1E99, "\x59\xCC\x8A"},
    {0x1E9A, "\x41\xCA\xBE"},
    {0xFB03, "\x46\x46\x49"},
    {0xFB04, "\x46\x46\x4C"},
};

// The full upper case of the character when it is several characters ("SS" for the sharp
// s), else nullptr.
const char* SpecialUpper(char32_t ch) {
  for (const TSpecialUpper& s : kSpecialUppers)
    if (s.ch == ch) return s.upper;
  return nullptr;
}

// The capital of a Windows-1252 byte.
unsigned char Cp1252Upper(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
  // In this range the capitals lie 32 below the small letters. 0xF7 is the division sign, whose
  // counterpart 0xD7 is the multiplication sign, so it is left out; the sharp s at 0xDF lies
  // outside the range and stays.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 32);
  switch (c) {
    // These four letters have capitals that do not lie 32 below them.
    case 0x9A: return 0x8A;
    case 0x9C: return 0x8C;
    case 0x9E: return 0x8E;
    case 0xFF: return 0x9F;
    default: return c;
  }
}

// The length of the UTF-8 form of a code point.
std::size_t Utf8Length(char32_t ch) { return ch < 0x80 ? 1 : ch < 0x800 ? 2 : ch < 0x10000 ? 3 : 4; }

// The well-formed UTF-8 character at the start of `p` (at most `size` bytes): its code
// point and length; 0 when the bytes start none.
std::size_t DecodeOne(const unsigned char* p, std::size_t size, char32_t& ch) {
  // At least one byte must be there: this read comes before any look at the size.
  const unsigned char b = p[0];
  std::size_t length = 0;
  if (b < 0x80) {
    ch = b;
    return 1;
  }
  // 0x80 to 0xBF only continue a character, 0xC0 and 0xC1 could start only overlong forms, and
  // bytes above 0xF4 would lead beyond U+10FFFF. From here on a refusal may leave a partial value
  // in ch, so callers must test the length first.
  if (b >= 0xC2 && b <= 0xDF) length = 2, ch = b & 0x1F;
  else if (b >= 0xE0 && b <= 0xEF) length = 3, ch = b & 0x0F;
  else if (b >= 0xF0 && b <= 0xF4) length = 4, ch = b & 0x07;
  else return 0;
  // A character cut off by the end of the text is refused before its missing bytes are read.
  if (length > size) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((p[k] & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: for C3 A9, 0x03 shifted by six plus 0x29 gives 0xE9.
    ch = (ch << 6) | (p[k] & 0x3F);
  }
  // No overlong forms, surrogates or values beyond U+10FFFF.
  if (Utf8Length(ch) != length || (ch >= 0xD800 && ch <= 0xDFFF) || ch > 0x10FFFF) return 0;
  return length;
}

}  // namespace

char32_t UnicodeUpper(char32_t ch) {
  if (ch < 0x80) return ch >= 'a' && ch <= 'z' ? ch - 32 : ch;
  // The last run that starts at or before the character.
  const auto* run = std::upper_bound(std::begin(kCaseRuns), std::end(kCaseRuns), ch,
                                     [](char32_t c, const TCaseRun& r) { return c < r.first; });
  // The character lies before the first run, so there is no run to step back to.
  if (run == std::begin(kCaseRuns)) return ch;
  --run;
  // The run found may end before the character, or the character may fall between its steps.
  // U+0102 lies in the run from U+0101 with step 2, but its distance of 1 is odd: it is itself a
  // capital and stays, while U+0103 maps to it.
  if (ch > run->last || (ch - run->first) % run->step != 0) return ch;
  // The sum is signed because most offsets are negative: the final sigma U+03C2 with -31 gives
  // U+03A3.
  return static_cast<char32_t>(static_cast<std::int32_t>(ch) + run->offset);
}

void FoldUtf8Case(char* bytes, std::size_t size) {
  auto* p = reinterpret_cast<unsigned char*>(bytes);
  std::size_t i = 0;
  while (i < size) {
    if (p[i] < 0x80) {
      p[i] = Cp1252Upper(p[i]);
      ++i;
      continue;
    }
    char32_t ch = 0;
    const std::size_t length = DecodeOne(p + i, size - i, ch);
    if (length == 0) {
      // Just one byte is consumed, so decoding can start again at the very next one. In E9 74 the
      // first byte asks for continuation bytes that do not follow; it becomes C9, and 74 is then
      // folded as an ordinary "t".
      p[i] = Cp1252Upper(p[i]);
      ++i;
      continue;
    }
    // This must come before UnicodeUpper, which knows single capitals only and would leave the
    // sharp s as it is. The copy takes the bytes of the character and leaves out the terminating
    // zero.
    if (const char* full = SpecialUpper(ch)) {
      // Generated so that the UTF-8 forms have the same length.
      std::memcpy(p + i, full, length);
      i += length;
      continue;
    }
    const char32_t upper = UnicodeUpper(ch);
    // A capital of another length would overwrite the next character or leave stray bytes behind:
    // U+023F takes two bytes, its capital U+2C7E three.
    if (upper != ch && Utf8Length(upper) == length) {
      // Same length: the lead byte keeps its marker, each byte takes its share of bits.
      char32_t rest = upper;
      // Filled from the last byte back, since that one holds the lowest six bits. For U+00C9 the
      // last byte becomes 0x89 and 3 remains, which the marker 0xC0 turns into the lead byte 0xC3.
      for (std::size_t k = length - 1; k > 0; --k) {
        p[i + k] = static_cast<unsigned char>(0x80 | (rest & 0x3F));
        rest >>= 6;
      }
      const unsigned char marker = length == 2 ? 0xC0 : length == 3 ? 0xE0 : 0xF0;
      p[i] = static_cast<unsigned char>(marker | rest);
    }
    // Unchanged characters are passed over whole as well. Otherwise their continuation bytes would
    // be taken for Windows-1252 letters: in D0 9A the second byte would become 8A, which is
    // another Cyrillic letter.
    i += length;
  }
}

std::string FoldUtf8Case(std::string_view text) {
  std::string folded(text);
  FoldUtf8Case(folded.data(), folded.size());
  return folded;
}

}  // namespace qv
