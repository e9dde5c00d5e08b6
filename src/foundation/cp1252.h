// Windows-1252, the code page of the program's 8-bit texts, and its conversions to and
// from Unicode (UTF-8 and UTF-16). All 256 bytes map: the five bytes the code page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the control characters U+0081 etc.,
// so a Windows-1252 text survives a round trip unchanged. A character the code page does
// not have becomes '?'.
#pragma once

#include <string>
#include <string_view>

namespace qv {

// The Unicode character of one Windows-1252 byte.
char16_t Cp1252ToUnicode(unsigned char byte);
// The Windows-1252 byte of a Unicode character; false (and '?') when the code page lacks it.
bool UnicodeToCp1252(char32_t ch, char& byte);

std::u16string Cp1252ToWide(std::string_view text);
// Each character that the code page lacks (a surrogate pair counts as one) becomes '?'.
std::string WideToCp1252(std::u16string_view text);
std::string Cp1252ToUtf8(std::string_view text);
// Each character that the code page lacks, and each malformed UTF-8 sequence, becomes '?'.
std::string Utf8ToCp1252(std::string_view text);
// A screen text (UTF-8 when it is well-formed UTF-8, else Windows-1252) in Windows-1252,
// for a place that shows only the code page.
std::string ScreenTextToCp1252(std::string_view text);

// Strict UTF-8 decoding (no overlong forms, surrogates or values above U+10FFFF);
// false when `text` is not valid UTF-8, and `wide` then holds nothing useful.
bool DecodeUtf8(std::string_view text, std::u16string& wide);

}  // namespace qv
