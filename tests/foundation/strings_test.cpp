/*
 * Checks the string helpers by running tables of inputs against exact results. Many helpers take
 * the text by reference and shorten or rewrite it, so their loops work on a copy of the table's
 * text and check both the return value and what is left. The number conversions also leave an
 * error position in shared state, which has to be read before another conversion replaces it.
 * Narrow literals hold code-page bytes or UTF-8, written as hex escapes, and wide ones hold
 * UTF-16.
 */
#include "foundation/strings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/recording_boxes.h"

namespace qv {
namespace {

// Each call takes one token off the front together with its delimiter. For "'x,y',z" the quoted
// call returns x,y and leaves ",z", so the next call yields an empty token and the third yields z.
TEST(StringsTest, ExtractTokenCutsFieldsQuotesAndLineEnds) {
  struct Case {
    std::string text;
    char delimiter;
    std::vector<std::string> tokens;  // taken one after the other until the text is empty
  };
  const Case cases[] = {
      {"a,,b", ',', {"a", "", "b"}},                 // commas keep empty fields
      {"  a b", ' ', {"a", "b"}},                    // other delimiters are skipped in front
      {"'x,y',z", ',', {"x,y", "", "z"}},            // the comma after a quoted token stays
      {"'x,y", ',', {"'x", "y"}},                    // no closing quote: the quote stays
      {"Name = Big cat \r\n", '=', {"Name ", " Big cat"}},
      {"", ',', {}},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    // The limit of 10 ends the loop if a call should fail to shorten the text; the longest list
    // expected has three tokens.
    std::vector<std::string> tokens;
    while (!text.empty() && tokens.size() < 10) tokens.push_back(ExtractToken(text, c.delimiter));
    EXPECT_EQ(tokens, c.tokens) << c.text;
  }
  std::string text = "'x,y',z";
  EXPECT_EQ(ExtractToken(text, ","), "x,y");
  EXPECT_EQ(text, ",z");
}

TEST(StringsTest, ExtractUntilCharsSkipsSeparatorsOnBothSides) {
  std::string text = ";/London;;Paris/";
  const TCharSet separators("/;");
  EXPECT_EQ(ExtractUntilChars(text, separators), "London");
  EXPECT_EQ(text, "Paris/");
  EXPECT_EQ(ExtractUntilChars(text, separators), "Paris");
  EXPECT_EQ(text, "");
  EXPECT_EQ(ExtractUntilChars(text, separators), "");
}

TEST(StringsTest, SplitAtTextAndSplitAtLastText) {
  std::string text = "Subject: RE: hello";
  EXPECT_EQ(SplitAtText(text, ": ", false), "Subject");
  EXPECT_EQ(text, "RE: hello");
  text = "xxABCyy";
  EXPECT_EQ(SplitAtText(text, "abc", true), "xxABCyy");  // absent with match case
  EXPECT_EQ(text, "");
  text = "xxABCyy";
  EXPECT_EQ(SplitAtText(text, "abc", false), "xx");
  EXPECT_EQ(text, "yy");

  struct Case {
    std::string text, separator, result, left;
  };
  // The roles are swapped against SplitAtText: the part after the last separator is returned and
  // the part before it stays in the text. When the separator is absent or either part would be
  // empty, the text is unchanged.
  const Case cases[] = {
      {"a.b.c", ".", "c", "a.b"},
      {"abc", ".", "", "abc"},      // separator absent: text left alone
      {"a.", ".", "", "a."},        // empty part after it
      {".a", ".", "", ".a"},        // empty part before it
      {"x--y--z", "--", "z", "x--y"},
  };
  for (const Case& c : cases) {
    std::string t = c.text;
    EXPECT_EQ(SplitAtLastText(t, c.separator, true), c.result) << c.text;
    EXPECT_EQ(t, c.left) << c.text;
  }
}

TEST(StringsTest, ReplaceAllIsOneLeftToRightPass) {
  struct Case {
    std::string text, find, replacement;
    TFindOptions options;
    std::string expected;
    int count;
  };
  // The scan resumes behind each replacement, so "aaa" grows to six letters in three replacements
  // and does not loop for ever. In "aabb" the match at index 1 is removed, and the "ab" formed by
  // the outer letters survives.
  const Case cases[] = {
      {"aaa", "a", "aa", 0, "aaaaaa", 3},          // the replacement holds the find text
      {"aabb", "ab", "", 0, "ab", 1},              // what the deletion joins is not rescanned
      {"Abc abc", "ABC", "x", 0, "x x", 2},        // case-insensitive by default
      {"Abc abc", "abc", "x", frMatchCase, "Abc x", 1},
      {"abc", "", "x", 0, "abc", 0},               // empty find text replaces nothing
      {"\xC9t\xE9", "\xE9", "e", 0, "\xC9te", 1},  // only a..z fold: É and é differ
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(ReplaceAllEx(text, c.find, c.replacement, c.options), c.count) << c.text;
    EXPECT_EQ(text, c.expected) << c.text;
  }
  std::string text = "one ONE one";
  ReplaceFirst(text, "one", "1");
  EXPECT_EQ(text, "1 ONE one");
}

TEST(StringsTest, WideReplaceAllFoldsAsciiOnlyAndNeverMatchesForeignLettersAsQuestionMarks) {
  std::u16string text = u"Stra\u00DFe STRASSE strasse";
  EXPECT_EQ(WideReplaceAll(text, u"strasse", u"road"), 2);
  EXPECT_EQ(text, u"Stra\u00DFe road road");
  // Neither ideograph exists in a Western code page. Comparing through such a conversion would
  // turn both into '?' and give three replacements, not one.
  text = u"\u65E5\u672C?";
  EXPECT_EQ(WideReplaceAll(text, u"?", u"!"), 1);
  EXPECT_EQ(text, u"\u65E5\u672C!");
  EXPECT_EQ(WideReplaceAllEx(text, u"", u"x", frMatchCase), 0);
}

TEST(StringsTest, TrimAffixAndTrimCharSet) {
  struct Case {
    std::string text, affix;
    bool left, right;
    std::string expected;
    bool deleted;
  };
  // Affixes are removed repeatedly and without regard to case: "wwwxwww" loses three letters on
  // each side. The two flags choose the ends, and the return value tells whether anything was
  // removed.
  const Case cases[] = {
      {"wwwxwww", "w", true, true, "x", true},
      {"W", "w", true, true, "", true},          // as long as the text and equal: emptied
      {"ab", "abc", true, true, "ab", false},
      {"www.site.com", "WWW.", true, false, "site.com", true},
      {"site.com.", ".", true, false, "site.com.", false},
      {"abc", "", true, true, "abc", false},     // empty affix changes nothing
      {"", "w", true, true, "", false},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(TrimAffix(text, c.affix, c.left, c.right), c.deleted) << c.text;
    EXPECT_EQ(text, c.expected) << c.text;
  }
  std::string text = "--a-b--";
  EXPECT_TRUE(TrimCharSet(text, TCharSet("-"), false, true));
  EXPECT_EQ(text, "--a-b");
  EXPECT_FALSE(TrimCharSet(text, TCharSet("x"), true, true));

  // A character outside the code page is not trimmed as though it were '?'.
  std::u16string wide = u"? \u4E2D?\u00E9 ";
  TrimWideChars(wide, "? ", true, true);
  EXPECT_EQ(wide, u"\u4E2D?\u00E9");
}

TEST(StringsTest, ShortenStringCutsAtWholeWords) {
  std::string sentence;
  while (sentence.size() < 200) sentence += "quick brown fox jumps ";
  const std::u16string text(sentence.begin(), sentence.end());
  const std::u16string shortened = ShortenString(text, 50);
  ASSERT_LE(shortened.size(), 50u);
  // The result includes the four characters of " ...", so at most 46 of the 50 are text. The lower
  // bound is half the maximum, because the search for a word end does not go back further.
  ASSERT_GE(shortened.size(), 25u);
  ASSERT_EQ(shortened.substr(shortened.size() - 4), u" ...");
  const std::u16string kept = shortened.substr(0, shortened.size() - 4);
  EXPECT_EQ(text.substr(0, kept.size()), kept);
  EXPECT_EQ(text[kept.size()], u' ');  // the cut falls at the end of a whole word
  EXPECT_NE(kept.back(), u' ');

  EXPECT_EQ(ShortenString(u"short", 3), u"short");  // a maximum below 10 counts as 10
  // The maximum becomes 10 and there is no space to cut at, so the cut falls at half of it: five
  // letters plus " ..." make nine characters.
  EXPECT_EQ(ShortenString(u"abcdefghijklmnop", 3), u"abcde ...");  // never below half the maximum
  // Trailing and leading separators are dropped before anything is cut.
  EXPECT_EQ(ShortenString(u"\r\n  abcdefghij  \r\n", 10), u"abcdefghij");
  EXPECT_EQ(ShortenAnsiString("caf\xE9 caf\xE9 caf\xE9 caf\xE9", 14), "caf\xE9 caf\xE9 ...");

  EXPECT_EQ(ShortenMiddle("abcdefghijklmnopqrstuvwxyz", 10), "a...uvwxyz");
  EXPECT_EQ(ShortenMiddle("/home/user/file.txt", 63), "/home/user/file.txt");
  // A UTF-8 path counts and keeps whole letters; a code-page text counts bytes.
  const struct {
    // Some literals are broken after an escape because a hex escape swallows every hex digit
    // behind it; in one piece, the c, d, e and f would join the byte.
    const char* text;
    int length;
    const char* expected;
  } middles[] = {
      {"\xC3\xA9\xC3\xA9" "cdefghijklmnopqrstuvw\xC3\xBCz", 10, "\xC3\xA9...tuvw\xC3\xBCz"},
      {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80" "abcdefghijklmnop", 10, "\xF0\x9F\x98\x80...klmnop"},
      {"\xE9\xE9" "cdefghijklmnopqrstuvwxyz", 10, "\xE9...uvwxyz"},
  };
  // The results are 1 + 3 + 6 = 10 units long. In valid UTF-8 é and ü count once each, while
  // \xE9\xE9 is not valid UTF-8 and is counted byte by byte.
  for (const auto& c : middles) EXPECT_EQ(ShortenMiddle(c.text, c.length), c.expected) << c.text;
}

TEST(StringsTest, OneLineTexts) {
  EXPECT_EQ(ReplaceLineBreaks("\r\n a\r\nb \r\n", " | "), "a | b");
  // Every kind of line break counts once; LF alone is one too.
  EXPECT_EQ(ReplaceLineBreaks("one\ntwo\r\nthree\rfour\n\nfive", "|"), "one|two|three|four||five");
  EXPECT_EQ(OneLineText("line one\nline two"), "line one line two");
  EXPECT_EQ(OneLineText("  line one\r\n\r\nline   two \r\n"), "line one line two");
  EXPECT_EQ(OneLineWideText(u"\r\n Title\r\nsecond\r\n"), u"Title.. second");
  const std::string shortened = OneLineText(std::string(120, 'x'));
  EXPECT_LE(shortened.size(), 90u);
  EXPECT_EQ(shortened.substr(shortened.size() - 4), " ...");
}

TEST(StringsTest, SameTextNormalizedJudgesTypedAnswers) {
  struct Case {
    std::string typed, expected;
    bool same;
  };
  // The expected text may list alternatives divided by "/" or ";", and matching one of them is
  // enough. Spacing is evened out, but case counts, and an empty answer does not match.
  const Case cases[] = {
      {"Paris", "London/Paris", true},
      {"a , b", "a,b", true},
      {"(Paris)", "Paris", true},           // punctuation at the edges of an alternative
      {"Paris", "London; Paris ", true},
      {"x  y", "x y", true},
      {"paris", "Paris", false},            // exact case
      {"Rome", "London/Paris", false},
      {"", "Paris", false},
  };
  for (const Case& c : cases) EXPECT_EQ(SameTextNormalized(c.typed, c.expected), c.same) << c.typed;
  EXPECT_TRUE(SameTrimmed("Paris!", "  Paris?"));
  EXPECT_FALSE(SameTrimmed("", ""));
}

TEST(StringsTest, ContainsWordNeedsBoundariesOnBothSides) {
  const TCharSet boundaries(" ,.");
  struct Case {
    std::string word, text;
    bool contains;
  };
  // A failed occurrence must not end the search: in "cab ab" the first ab follows a c, but the
  // second one counts. The ends of the text serve as boundaries.
  const Case cases[] = {
      {"ab", "x ab, y", true}, {"ab", "ab", true},   {"ab", "cab ab", true}, {"ab", "abc", false},
      {"ab", "abab", false},   {"ab", "abab ", false}, {"ab", "", false},     {"", "ab", false},
  };
  for (const Case& c : cases) EXPECT_EQ(ContainsWord(c.word, c.text, boundaries), c.contains) << c.text;
}

TEST(StringsTest, NumberConversionsSetTheErrorPosition) {
  EXPECT_EQ(TextToInt("#123."), 123);
  EXPECT_EQ(ConversionErrorPosition(), 0);
  EXPECT_EQ(TextToInt("-5"), 5);  // the minus sign is trimmed
  // A result of 0 is ambiguous, so the error position decides: 0 means the text was read, and here
  // 3 is the place of the a, counted from 1.
  EXPECT_EQ(TextToInt("12a3"), 0);
  EXPECT_EQ(ConversionErrorPosition(), 3);
  EXPECT_EQ(TextToInt("abc"), 0);
  EXPECT_NE(ConversionErrorPosition(), 0);
  EXPECT_EQ(TextToInt("99999999999"), 0);
  EXPECT_NE(ConversionErrorPosition(), 0);

  struct Case {
    std::string text;
    bool reads;
    double value;
  };
  const Case cases[] = {
      {"1.5", true, 1.5}, {"1,5", true, 1.5}, {" -2e3", true, -2000}, {"3.", true, 3},
      {"1,5.2", false, 0}, {"", false, 0},    {"12 ", false, 0},      {"1e", false, 0},
  };
  for (const Case& c : cases) {
    // Both start at -1, so a successful call has to write them; after a failure only the position
    // is checked, not the value.
    double value = -1;
    std::int32_t position = -1;
    EXPECT_EQ(TextToFloat(c.text, value, position), c.reads) << c.text;
    EXPECT_EQ(position == 0, c.reads) << c.text;
    EXPECT_EQ(ConversionErrorPosition(), position);
    if (c.reads) {
      EXPECT_DOUBLE_EQ(value, c.value) << c.text;
    }
  }
}

TEST(StringsTest, RoundingAndNumberPictures) {
  // An exact half goes to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. FormatFloat below
  // rounds halves away from zero, so neither can replace the other.
  EXPECT_EQ(RoundHalfEven(2.5), 2);
  EXPECT_EQ(RoundHalfEven(3.5), 4);
  EXPECT_EQ(RoundHalfEven(-2.5), -2);
  EXPECT_EQ(RoundHalfEven(-3.5), -4);
  EXPECT_EQ(RoundHalfEven(2.4999), 2);

  struct Case {
    std::string format;
    double value;
    std::string expected;
  };
  // A 0 in the picture forces a digit and # shows one only when needed, so 7 in "000" gives 007,
  // and 2 in "0.###" drops the point as well. Semicolons separate the pictures for positive,
  // negative and zero values; -5 prints as (5) because the second picture replaces the minus sign.
  // A negative value that rounds to zero loses its minus.
  const Case cases[] = {
      {"0.###", 1.5, "1.5"},
      {"0.###", 2, "2"},
      {"0.###", -0.0001, "0"},
      {"###,###,##0.##", 1234567.891, "1,234,567.89"},
      {"###,###,##0.##", 10, "10"},
      {"0.##", 0.005, "0.01"},              // halves go away from zero here
      {"0", 2.5, "3"},
      {"0.00", -1.5, "-1.50"},
      {"000", 7, "007"},
      {"#,##0 \"bytes\"", 1234, "1,234 bytes"},
      {"0;(0);zero", -5, "(5)"},
      {"0;(0);zero", 0, "zero"},
      {"0.######", 0.1234567, "0.123457"},
      {"", 0.1, "0.1"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatFloat(c.format, c.value), c.expected) << c.format;
}

TEST(StringsTest, WideAndCodePageConversions) {
  EXPECT_EQ(Utf8ToWide("Caf\xC3\xA9"), u"Caf\u00E9");
  EXPECT_EQ(Utf8ToWide("Caf\xE9"), u"Caf\u00E9");  // not UTF-8: read as Windows-1252
  EXPECT_EQ(Utf8ToWide(""), u"");
  // U+1F600 is two UTF-16 units, and the pair must become one four-byte sequence.
  EXPECT_EQ(WideToUtf8(u"\u20AC\U0001F600"), "\xE2\x82\xAC\xF0\x9F\x98\x80");

  EXPECT_EQ(AnsiToWideCodePage("\xCF\xF0\xE8", 1251), u"\u041F\u0440\u0438");
  EXPECT_EQ(AnsiToWideCodePage("\x80", 0), u"\u20AC");
  EXPECT_EQ(AnsiToWideCodePage(std::string(12000, 'a'), 1250).size(), 10000u);
  EXPECT_EQ(AnsiToWideCodePage("abc", 12345), u"");
}

TEST(StringsTest, SmallTextHelpers) {
  EXPECT_EQ(CapitalizeFirst("hELLO wORLD"), "Hello world");
  EXPECT_EQ(CapitalizeFirst(""), "");
  EXPECT_EQ(AddHttpPrefix("www.site.com"), "http://www.site.com");
  EXPECT_EQ(AddHttpPrefix("see http://x"), "see http://x");
  EXPECT_EQ(AddHttpPrefix("https://x"), "https://x");
  EXPECT_EQ(AddHttpPrefix(""), "");
  EXPECT_EQ(Spaces(-3), "");
  EXPECT_EQ(Spaces(300).size(), 255u);
  EXPECT_EQ(CharString(3, '='), "===");
  EXPECT_EQ(ReverseString("abc"), "cba");
  // Positions count from 1: the search starts at the c in place 3, so it misses the b in place 2
  // and finds the one in place 4.
  EXPECT_EQ(PosText("B", "abcb", false, 3), 4u);
  EXPECT_EQ(Trim(" \t x y \r\n"), "x y");
}

TEST(StringsTest, ExtractMailAddress) {
  // A Reply-To address wins over a mailto address that stands earlier.
  EXPECT_EQ(ExtractMailAddress("From x [MailTo:a@b.org] then Reply-To: <r@s.org> end"), "r@s.org");
  EXPECT_EQ(ExtractMailAddress("---[mailto:a@b.org](Mon)"), "a@b.org");
  EXPECT_EQ(ExtractMailAddress("[mailto:a@b.org and more"), "a@b.org");
  EXPECT_EQ(ExtractMailAddress("no address"), "");
  EXPECT_EQ(ExtractMailAddress("[mailto:" + std::string(81, 'a') + "]"), "");
}

}  // namespace
}  // namespace qv
