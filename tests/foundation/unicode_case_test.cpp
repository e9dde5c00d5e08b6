// Letter case beyond ASCII: capitals in the scripts users study, and the folding of UTF-8
// bytes that searches ignoring case compare in.
#include "foundation/unicode_case.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

TEST(UnicodeCase, SmallLettersMeetTheirCapitalsAndTheLengthStays) {
  struct {
    const char* text;
    const char* folded;
  } const cases[] = {
      {"abc xyz 123", "ABC XYZ 123"},
      {"\u0142\u00f3d\u017a", "\u0141\u00d3D\u0179"},                        // Polish
      {"\u0141\u00f3d\u017a", "\u0141\u00d3D\u0179"},                        // the capitals stay
      {"stra\u00dfe \u00e4\u00f6\u00fc", "STRASSE \u00c4\u00d6\u00dc"},  // German: the sharp s in full
      {"\ufb03 \u1e96", "FFI H\u0331"},                                    // more letters in full, same length
      {"\u03b1\u03b8\u03ae\u03bd\u03b1 \u03c2", "\u0391\u0398\u0389\u039d\u0391 \u03a3"},  // Greek, final sigma
      {"\u043c\u043e\u0441\u043a\u0432\u0430 \u0451\u0436", "\u041c\u041e\u0421\u041a\u0412\u0410 \u0401\u0416"},  // Cyrillic
      {"\u010d\u0159\u017e \u0151\u0171 \u0219\u021b", "\u010c\u0158\u017d \u0150\u0170 \u0218\u021a"},  // Czech, Hungarian, Romanian
      {"\u1ea1\u1ec7 \uff41", "\u1ea0\u1ec6 \uff21"},                        // Vietnamese, full width
      {"\u6771\u4eac \U0001F600", "\u6771\u4eac \U0001F600"},                // no case
      {"\u0131\u017f", "\u0131\u017f"},                                       // capitals of another length: kept
      // Bytes that are no UTF-8: Windows-1252 letters.
      {"caf\xe9 \xff", "CAF\xc9 \x9f"},
  };
  for (const auto& c : cases) {
    const std::string folded = FoldUtf8Case(c.text);
    EXPECT_EQ(folded, c.folded) << c.text;
    EXPECT_EQ(folded.size(), std::string(c.text).size()) << c.text;
  }
  // A character cut off at the end of the bytes (a chunk of a larger file) does no harm.
  std::string cut = "\xc5";
  FoldUtf8Case(cut.data(), cut.size());
  EXPECT_EQ(cut, "\xc5");
  EXPECT_EQ(UnicodeUpper(U'\u00ff'), U'\u0178');
  EXPECT_EQ(UnicodeUpper(U'\u0561'), U'\u0531');  // Armenian
  // Scripts beyond the European alphabets: Georgian, Glagolitic, Cherokee, Deseret,
  // circled letters and Roman numerals; caseless letters stay.
  EXPECT_EQ(FoldUtf8Case("\u10d0 \u2c30 \uab70 \U00010428 \u24d0 \u2170 \u3042"),
            "\u1c90 \u2c00 \u13a0 \U00010400 \u24b6 \u2160 \u3042");
}

}  // namespace
}  // namespace qv
