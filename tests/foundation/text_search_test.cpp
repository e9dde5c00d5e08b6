#include "foundation/text_search.h"

#include <gtest/gtest.h>

#include "foundation/file_ops.h"
#include "support/recording_boxes.h"
#include "support/search_cases.h"
#include "support/temp_home.h"

namespace qv {
namespace {

TEST(TextSearch, FindStringInText) {
  struct {
    std::string search, text;
    TFindOptions options;
    int position;
  } const cases[] = {
      {"cat", "the cat", frDown, 5},
      {"cat", "concatenate", frDown | frWholeWord, 0},
      {"cat", "cat food", frDown | frWholeWord, 1},
      {"cat", "a cat_x cat", frDown | frWholeWord, 9},
      {"CAT", "the cat", frDown, 5},
      {"CAT", "the cat", frDown | frMatchCase, 0},
      {"abc", "abcabc", 0, 4},
      {"caf\xC9", "un caf\xE9", frDown, 4},
      {"x", "", frDown, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.search + " in " + c.text);
    EXPECT_EQ(FindStringInText(c.search, c.text, c.options), c.position);
    // The quick test of a scan never passes over a hit.
    if (c.position > 0) { EXPECT_TRUE(MayContainFolded(c.text, FoldSearchText(c.search))); }
  }
  EXPECT_FALSE(MayContainFolded("concatenate", FoldSearchText("dog")));
  EXPECT_FALSE(MayContainFolded("ca", FoldSearchText("cat")));
  EXPECT_TRUE(MayContainFolded("un CAF\xC9", FoldSearchText("caf\xE9")));
}

// Every search that ignores case, in UTF-8 texts: the text found, its place the one the
// search gives (the folding keeps every position), the quick tests of scans agreeing,
// and the edit control's search selecting the letters found.
TEST(TextSearch, IgnoringCaseFoldsWithTheFullUnicodeMapping) {
  for (const test::TCaseSearch& c : test::kCaseSearches) {
    SCOPED_TRACE(std::string(c.search) + " in " + c.text);
    const std::string text = std::string("x ") + c.text;
    EXPECT_EQ(FindStringInText(c.search, text, frDown) > 0, c.found);
    EXPECT_EQ(MayContainFolded(text, FoldSearchText(c.search)), c.found);
    EXPECT_EQ(TFoldedSearch(c.search).MayContain(text), c.found);
    std::int64_t start = 0, length = 0;
    EXPECT_EQ(FindTextInText(text, c.search, frDown, start, length), c.found);
    if (c.found) {
      const std::string hit = text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(length));
      EXPECT_EQ(FoldSearchText(hit), FoldSearchText(c.search));
    }
    // Match case finds only the same letters.
    EXPECT_EQ(FindStringInText(c.search, text, frDown | frMatchCase) > 0, text.find(c.search) != std::string::npos);
  }
  // The letter-by-letter search of the replace commands: capitals beyond Latin-1.
  EXPECT_EQ(FindAllInText(u"łódź ŁÓDŹ", u"Łódź", 0),
            (std::vector<std::size_t>{0, 5}));
  EXPECT_EQ(FindAllInText(u"σοφίας", u"ΣΟΦΊΑΣ", 0),
            (std::vector<std::size_t>{0}));
}

// The prepared quick test answers as the plain one: letters in either case, accented
// letters, signs without a case, the letter at the very end, texts too short.
TEST(TextSearch, PreparedQuickTestAnswersAsThePlainOne) {
  const std::pair<std::string, std::string> cases[] = {
      {"cat", "the CaT"},   {"cat", "the ca"},     {"\xE9t\xE9", "\xC9T\xC9 x"}, {"#none#", "a #NONE# b"},
      {"#none#", "#non"},   {"x", "abcx"},         {"x", "abc"},          {"ab", "aab"},
      {"\xFF", "\x9F"},     {"", "anything"},      {"dog", "concatenate"}, {"long text", "short"},
  };
  for (const auto& [search, text] : cases) {
    SCOPED_TRACE(search + " in " + text);
    EXPECT_EQ(TFoldedSearch(search).MayContain(text), MayContainFolded(text, FoldSearchText(search)));
  }
  EXPECT_TRUE(TFoldedSearch("cat").MayContain("the CaT"));
  EXPECT_FALSE(TFoldedSearch("cat").MayContain("the ca"));
}

TEST(TextSearch, BufferSearchFromTheSelection) {
  const std::string text = "one two one two";
  std::int64_t start = 0, length = 3;  // "one" selected
  ASSERT_TRUE(FindTextInText(text, "one", frDown, start, length));
  EXPECT_EQ(start, 8);
  EXPECT_FALSE(FindTextInText(text, "one", frDown, start, length));
  ASSERT_TRUE(FindTextInText(text, "two", 0, start, length));  // up from the selection
  EXPECT_EQ(start, 4);
  EXPECT_FALSE(FindTextInText(text, "", frDown, start, length));
  // Selections beyond the buffer end give no hit and read nothing past it.
  EXPECT_EQ(SearchTextBuffer(text, 100, 5, "one", frDown), -1);
  EXPECT_EQ(SearchTextBuffer(text, -5, 0, "one", 0), -1);
  EXPECT_EQ(SearchTextBuffer("ab", 0, 0, "abc", frDown), -1);
}

TEST(TextSearch, ReplaceAllNeverSearchesAReplacementAgain) {
  std::u16string text = u"aXa";
  EXPECT_TRUE(ReplaceAllInText(text, u"a", u"aa", 0));
  EXPECT_EQ(text, u"aaXaa");
  text = u"aaaa";
  EXPECT_TRUE(ReplaceAllInText(text, u"aa", u"a", 0));
  EXPECT_EQ(text, u"aa");
  text = u"Cat cat concat";
  EXPECT_TRUE(ReplaceAllInText(text, u"cat", u"dog", frWholeWord));
  EXPECT_EQ(text, u"dog dog concat");
  EXPECT_FALSE(ReplaceAllInText(text, u"cat", u"x", frWholeWord | frMatchCase));
}

TEST(TextSearch, HtmlReplaceOutsideTags) {
  struct {
    std::string html, find, replacement;
    TFindOptions options;
    std::string result;
  } const cases[] = {
      {"the <b>c</b>at", "cat", "dog", 0, "the <b>d</b>og"},
      {"<a title=cat>cat</a>", "cat", "dog", 0, "<a title=cat>dog</a>"},
      {"cat", "cat", "lion", 0, "lion"},
      {"lion", "lion", "cat", 0, "cat"},
      {"R&amp;D lab", "R&D", "research", 0, "research lab"},
      {"CAT", "cat", "dog", 0, "dog"},
      {"CAT", "cat", "dog", frMatchCase, "CAT"},
      {"<i>xyz</i>", "q", "r", 0, "<i>xyz</i>"},
      // Overlapping occurrences are each replaced, the later one from where it began in
      // the text built so far; a longer replacement adds its tail after each.
      {"aaa", "aa", "b", 0, "bb"},
      {"aXaXa", "aXa", "b", 0, "bXb"},
      {"aaa", "aa", "xyz", 0, "xxyz"},
      {"a<i>a</i>a", "aa", "b", 0, "b<i>b</i>"},
      {"x <b unclosed tag cat", "cat", "dog", 0, "x <b unclosed tag cat"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.html);
    std::string result = "unchanged";
    EXPECT_TRUE(HtmlReplaceInString(c.html, c.find, c.replacement, c.options, result));
    EXPECT_EQ(result, c.result);
  }
}

TEST(TextSearch, TooManyPartialMatchesFailWithoutChangingTheResult) {
  test::TRecordingBoxes boxes;
  std::string result = "kept";
  EXPECT_FALSE(HtmlReplaceInString(std::string(300, 'a'), std::string(300, 'a') + "b", "x", 0, result));
  EXPECT_EQ(result, "kept");
  EXPECT_EQ(boxes.Count("MsgDialogError"), 1);
}

TEST(TextSearch, HtmlReplaceInAFile) {
  test::TTempHome home;
  test::TRecordingBoxes boxes;
  const std::string path = home.File("t.htm");
  ASSERT_TRUE(WriteStringToTextFile(path, "<p class=cat>a cat</p>"));
  EXPECT_TRUE(HtmlReplaceInFile(path, "cat", "dog", 0));
  EXPECT_EQ(ReadTextFile(path), "<p class=cat>a dog</p>");
  EXPECT_FALSE(HtmlReplaceInFile(home.File("missing.htm"), "cat", "dog", 0));
  EXPECT_FALSE(std::filesystem::exists(home.File("missing.htm")));
}

}  // namespace
}  // namespace qv
