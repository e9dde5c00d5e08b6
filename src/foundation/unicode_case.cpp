// Letter case beyond ASCII (see unicode_case.h).
#include "foundation/unicode_case.h"


namespace qv {

namespace {

// In a run where capitals and small letters alternate, the capital of a small letter.
// `capitalsEven`: the capitals stand at even code points.
char32_t Alternating(char32_t ch, bool capitalsEven) {
  const bool even = (ch % 2) == 0;
  return even == capitalsEven ? ch : ch - 1;
}

// The capital of a Windows-1252 byte.
unsigned char Cp1252Upper(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 32);
  switch (c) {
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
  const unsigned char b = p[0];
  std::size_t length = 0;
  if (b < 0x80) {
    ch = b;
    return 1;
  }
  if (b >= 0xC2 && b <= 0xDF) length = 2, ch = b & 0x1F;
  else if (b >= 0xE0 && b <= 0xEF) length = 3, ch = b & 0x0F;
  else if (b >= 0xF0 && b <= 0xF4) length = 4, ch = b & 0x07;
  else return 0;
  if (length > size) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((p[k] & 0xC0) != 0x80) return 0;
    ch = (ch << 6) | (p[k] & 0x3F);
  }
  // No overlong forms, surrogates or values beyond U+10FFFF.
  if (Utf8Length(ch) != length || (ch >= 0xD800 && ch <= 0xDFFF) || ch > 0x10FFFF) return 0;
  return length;
}

}  // namespace

char32_t UnicodeUpper(char32_t ch) {
  if (ch < 0x80) return ch >= 'a' && ch <= 'z' ? ch - 32 : ch;
  // Latin-1 Supplement.
  if (ch >= 0xE0 && ch <= 0xFE && ch != 0xF7) return ch - 0x20;
  if (ch == 0xFF) return 0x178;
  if (ch == 0xB5) return 0x39C;
  // Latin Extended-A: Polish, Czech, Hungarian, Turkish, Baltic ...
  if (ch >= 0x100 && ch <= 0x12F) return Alternating(ch, true);
  if (ch >= 0x132 && ch <= 0x137) return Alternating(ch, true);
  if (ch >= 0x139 && ch <= 0x148) return Alternating(ch, false);
  if (ch >= 0x14A && ch <= 0x177) return Alternating(ch, true);
  if (ch >= 0x179 && ch <= 0x17E) return Alternating(ch, false);
  // Latin Extended-B: the runs of pairs (Romanian, Pinyin tones, Croatian digraphs).
  if (ch >= 0x1CD && ch <= 0x1DC) return Alternating(ch, false);
  if (ch >= 0x1DE && ch <= 0x1EF) return Alternating(ch, true);
  if (ch >= 0x1F8 && ch <= 0x21F) return Alternating(ch, true);
  if (ch >= 0x222 && ch <= 0x233) return Alternating(ch, true);
  if (ch >= 0x246 && ch <= 0x24F) return Alternating(ch, true);
  // Greek.
  if (ch >= 0x3B1 && ch <= 0x3CB && ch != 0x3C2) return ch - 0x20;
  switch (ch) {
    case 0x3C2: return 0x3A3;  // final sigma
    case 0x3AC: return 0x386;
    case 0x3AD: return 0x388;
    case 0x3AE: return 0x389;
    case 0x3AF: return 0x38A;
    case 0x3CC: return 0x38C;
    case 0x3CD: return 0x38E;
    case 0x3CE: return 0x38F;
    default: break;
  }
  if (ch >= 0x3D8 && ch <= 0x3EF) return Alternating(ch, true);
  // Cyrillic.
  if (ch >= 0x430 && ch <= 0x44F) return ch - 0x20;
  if (ch >= 0x450 && ch <= 0x45F) return ch - 0x50;
  if (ch >= 0x460 && ch <= 0x481) return Alternating(ch, true);
  if (ch >= 0x48A && ch <= 0x4BF) return Alternating(ch, true);
  if (ch >= 0x4C1 && ch <= 0x4CE) return Alternating(ch, false);
  if (ch == 0x4CF) return 0x4C0;
  if (ch >= 0x4D0 && ch <= 0x52F) return Alternating(ch, true);
  // Armenian.
  if (ch >= 0x561 && ch <= 0x586) return ch - 0x30;
  // Latin Extended Additional (Vietnamese, Welsh).
  if (ch >= 0x1E00 && ch <= 0x1E95) return Alternating(ch, true);
  if (ch >= 0x1EA0 && ch <= 0x1EFF) return Alternating(ch, true);
  // Full-width Latin letters.
  if (ch >= 0xFF41 && ch <= 0xFF5A) return ch - 0x20;
  return ch;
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
      p[i] = Cp1252Upper(p[i]);
      ++i;
      continue;
    }
    const char32_t upper = UnicodeUpper(ch);
    if (upper != ch && Utf8Length(upper) == length) {
      // Same length: the lead byte keeps its marker, each byte takes its share of bits.
      char32_t rest = upper;
      for (std::size_t k = length - 1; k > 0; --k) {
        p[i + k] = static_cast<unsigned char>(0x80 | (rest & 0x3F));
        rest >>= 6;
      }
      const unsigned char marker = length == 2 ? 0xC0 : length == 3 ? 0xE0 : 0xF0;
      p[i] = static_cast<unsigned char>(marker | rest);
    }
    i += length;
  }
}

std::string FoldUtf8Case(std::string_view text) {
  std::string folded(text);
  FoldUtf8Case(folded.data(), folded.size());
  return folded;
}

}  // namespace qv
