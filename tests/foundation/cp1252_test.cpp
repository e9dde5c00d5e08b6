/*
 * Checks conversion between Windows-1252 bytes, UTF-8 and UTF-16 in both directions. All 256 bytes
 * must survive a round trip, while characters the code page lacks turn into question marks. The
 * UTF-8 decoder is tested apart, since it refuses malformed input instead of replacing it.
 */
#include "foundation/cp1252.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

TEST(Cp1252Test, EveryByteSurvivesARoundTrip) {
  std::string all;
  // Includes zero and bytes such as 0x81 that have no character of their own; these map to the
  // control code of the same number, so nothing is lost.
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
  EXPECT_EQ(WideToCp1252(Cp1252ToWide(all)), all);
  std::u16string wide;
  ASSERT_TRUE(DecodeUtf8(Cp1252ToUtf8(all), wide));
  EXPECT_EQ(wide, Cp1252ToWide(all));
}

TEST(Cp1252Test, TheUpperHalfMapsToItsCharacters) {
  struct Case {
    unsigned char byte;
    char16_t unicode;
    std::string utf8;
  };
  const Case cases[] = {
      {0x80, 0x20AC, "\xE2\x82\xAC"}, {0x81, 0x0081, "\xC2\x81"}, {0x8D, 0x008D, "\xC2\x8D"},
      {0x9D, 0x009D, "\xC2\x9D"},     {0x9F, 0x0178, "\xC5\xB8"}, {0xA0, 0x00A0, "\xC2\xA0"},
      {0xE9, 0x00E9, "\xC3\xA9"},     {0x41, 0x0041, "A"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cp1252ToUnicode(c.byte), c.unicode) << int(c.byte);
    EXPECT_EQ(Cp1252ToUtf8(std::string(1, static_cast<char>(c.byte))), c.utf8) << int(c.byte);
  }
}

TEST(Cp1252Test, ForeignAndMalformedCharactersBecomeQuestionMarks) {
  EXPECT_EQ(Utf8ToCp1252("a\xE6\x97\xA5" "b"), "a?b");      // a character outside the code page
  EXPECT_EQ(Utf8ToCp1252("\xF0\x9F\x98\x80"), "?");          // one '?' for a four-byte character
  EXPECT_EQ(Utf8ToCp1252("x\xC3"), "x?");                    // cut sequence
  // Neither byte can belong to a valid sequence, so each gives its own mark, unlike the whole
  // emoji above.
  EXPECT_EQ(Utf8ToCp1252("\xC0\xAF"), "??");                 // overlong form
  EXPECT_EQ(WideToCp1252(u"\U0001F600x\u0100"), "?x?");
  char byte = 0;
  EXPECT_FALSE(UnicodeToCp1252(0x0100, byte));
  // The output is set on failure too, so a caller may store it without looking at the result.
  EXPECT_EQ(byte, '?');
}

TEST(Cp1252Test, DecodeUtf8IsStrict) {
  std::u16string wide;
  EXPECT_TRUE(DecodeUtf8("\xF0\x9F\x98\x80", wide));
  EXPECT_EQ(wide, u"\U0001F600");
  EXPECT_FALSE(DecodeUtf8("\xED\xA0\x80", wide));   // an encoded surrogate
  EXPECT_FALSE(DecodeUtf8("\xE0\x80\xAF", wide));   // overlong
  EXPECT_FALSE(DecodeUtf8("\xF4\x90\x80\x80", wide));  // beyond U+10FFFF
  EXPECT_FALSE(DecodeUtf8("caf\xE9", wide));
}

}  // namespace
}  // namespace qv
