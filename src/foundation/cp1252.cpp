/*
 * Converts text between Windows-1252, UTF-16 and UTF-8. Single characters go through
 * Cp1252ToUnicode and UnicodeToCp1252, which share one table for the bytes 0x80 to 0x9F, and the
 * string functions loop over them. UTF-8 input passes through one strict decoder; DecodeUtf8 gives
 * up at the first malformed sequence, while Utf8ToCp1252 writes '?' and goes on.
 */
#include "foundation/cp1252.h"

#include "foundation/strings.h"

#include <array>

namespace qv {

namespace {

// Characters of the bytes 0x80..0x9F; the rest of the code page equals Latin-1.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80..87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88..8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98..9F
};

// Decodes one UTF-8 sequence at `i`; advances `i` past it. False for a malformed sequence
// (then `i` has moved past its first byte only).
bool NextUtf8(std::string_view text, std::size_t& i, char32_t& ch) {
  const auto lead = static_cast<unsigned char>(text[i++]);
  if (lead < 0x80) {
    ch = lead;
    return true;
  }
  int extra = 0;
  char32_t min = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1, min = 0x80, ch = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2, min = 0x800, ch = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3, min = 0x10000, ch = lead & 0x07;
  } else {
    return false;
  }
  // A sequence cut off by the end of the text is malformed; checking first keeps the loop inside
  // the view.
  if (text.size() - i < static_cast<std::size_t>(extra)) return false;
  for (int k = 0; k < extra; ++k) {
    const auto b = static_cast<unsigned char>(text[i + k]);
    if ((b & 0xC0) != 0x80) return false;
    ch = (ch << 6) | (b & 0x3F);
  }
  // Refuses overlong forms, surrogates and values beyond Unicode: E0 80 80 decodes to 0, below the
  // minimum 0x800.
  if (ch < min || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return false;
  i += extra;
  return true;
}

}  // namespace

char16_t Cp1252ToUnicode(unsigned char byte) {
  return byte >= 0x80 && byte <= 0x9F ? kHigh[byte - 0x80] : static_cast<char16_t>(byte);
}

bool UnicodeToCp1252(char32_t ch, char& byte) {
  if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF)) {
    byte = static_cast<char>(ch);
    return true;
  }
  // U+20AC stands at index 0 and gives byte 0x80. U+0081 maps to itself through the table, but
  // U+0080 is not in it and becomes '?'.
  for (std::size_t k = 0; k < kHigh.size(); ++k) {
    if (kHigh[k] == ch) {
      byte = static_cast<char>(0x80 + k);
      return true;
    }
  }
  byte = '?';
  return false;
}

std::u16string Cp1252ToWide(std::string_view text) {
  std::u16string wide;
  wide.reserve(text.size());
  for (char c : text) wide += Cp1252ToUnicode(static_cast<unsigned char>(c));
  return wide;
}

std::string WideToCp1252(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    // A surrogate pair is one character beyond the code page: one '?'.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) ++i;
    char byte;
    UnicodeToCp1252(u, byte);
    out += byte;
  }
  return out;
}

std::string Cp1252ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  for (char c : text) AppendUtf8(out, Cp1252ToUnicode(static_cast<unsigned char>(c)));
  return out;
}

std::string ScreenTextToCp1252(std::string_view text) {
  std::u16string wide;
  // Text that is not valid UTF-8 is returned unchanged, as if already in the code page.
  return DecodeUtf8(text, wide) ? WideToCp1252(wide) : std::string(text);
}

std::string Utf8ToCp1252(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    char32_t ch = 0;
    char byte = '?';
    // A failed decode advances one byte, so FF 41 gives "?A".
    if (NextUtf8(text, i, ch)) UnicodeToCp1252(ch, byte);
    out += byte;
  }
  return out;
}

bool DecodeUtf8(std::string_view text, std::u16string& wide) {
  wide.clear();
  wide.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    char32_t ch = 0;
    // On failure `wide` keeps the characters decoded so far.
    if (!NextUtf8(text, i, ch)) return false;
    if (ch >= 0x10000) {
      // U+1F600 leaves 0xF600, which splits into D83D and DE00.
      ch -= 0x10000;
      wide += static_cast<char16_t>(0xD800 + (ch >> 10));
      wide += static_cast<char16_t>(0xDC00 + (ch & 0x3FF));
    } else {
      wide += static_cast<char16_t>(ch);
    }
  }
  return true;
}

}  // namespace qv
