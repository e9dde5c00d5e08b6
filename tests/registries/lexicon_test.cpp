/*
 * Checks how texts are cut into words and how the lexicon registry follows the text registry. The
 * first test calls the word splitter directly. The fixture turns lexicon feeding on, so that
 * adding or deleting a text member changes the word members and their reference counts, which the
 * tests then read back through lookups by word and through the exported file. The switch has to be
 * set before a text is added, because the tests expect nothing to be fed while it is off.
 */
#include "registries/lexicon.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "collection/element_data_fixture.h"
#include "foundation/file_ops.h"
#include "foundation/strings.h"
#include "registries/registry_host.h"

namespace qv {
namespace {

TEST(LexiconWords, WordsAreTakenOffTheFront) {
  struct TCase {
    std::u16string text;
    std::vector<std::u16string> words;
  } cases[] = {
      {u"don't stop-here 12x", {u"don", u"t", u"stop", u"here", u"12x"}},
      {u" ,;- ()", {}},
      {u"caf\u00e9 na\u00efve_x \u00c5ngstr\u00f6m", {u"caf\u00e9", u"na\u00efve_x", u"\u00c5ngstr\u00f6m"}},
      {u"\u043c\u0438\u0440\u2014\u03b1\u03b2", {u"\u043c\u0438\u0440\u2014\u03b1\u03b2"}},  // all above 255
      {u"a\x7f" u"b", {u"a\x7f" u"b"}},
  };
  for (const TCase& c : cases) {
    std::u16string text = c.text;
    std::vector<std::u16string> words;
    std::u16string word;
    // Each call takes one word off the front of the text, and an empty word ends the loop. Text
    // made only of separators therefore gives no words but must still be used up.
    for (;;) {
      ExtractWord(text, word);
      if (word.empty()) break;
      words.push_back(word);
    }
    EXPECT_EQ(words, c.words);
    EXPECT_TRUE(text.empty());
  }
}

class Lexicon : public test::ElementDataTest {
 protected:
  void SetUp() override {
    test::ElementDataTest::SetUp();
    RegistrySwitches().FeedLexicon = true;
  }
  // The switch is not part of the fixture object, so it is put back here or it would stay on for
  // later tests.
  void TearDown() override {
    RegistrySwitches().FeedLexicon = false;
    test::ElementDataTest::TearDown();
  }
  TRegistry& Words() { return Registry(rkLexicon); }
  // Member numbers start at 1 and deleted members still occupy theirs, so they are skipped one by
  // one.
  std::vector<std::u16string> AllWords() {
    std::vector<std::u16string> words;
    for (std::int32_t m = 1; m <= Words().GetMemberCount(); ++m)
      if (!Words().IsDeleted(m)) words.push_back(Text(rkLexicon, m));
    std::sort(words.begin(), words.end());
    return words;
  }
  // Gives 0 for a word that is not found, which lets the tests check absence by comparing with 0.
  std::int32_t Word(const std::u16string& word) {
    std::int32_t member = 0;
    return Words().FindMember(WideToUtf8(word), member) ? member : 0;
  }
};

// Texts in several languages feed their words in, UTF-8 and accents kept; deleting a
// text takes its words back out, and the export writes what is left.
TEST_F(Lexicon, TextsFeedTheirWordsAndTheExportWritesThem) {
  const std::int32_t before = Words().GetMemberCount();
  const std::int32_t french = Registry(rkText).AddText(u"L'\u00e9t\u00e9 \u00e0 Paris, l'\u00e9t\u00e9!");
  const std::int32_t german = Registry(rkText).AddText(u"Gr\u00fc\u00dfe aus K\u00f6ln");
  const std::int32_t russian = Registry(rkText).AddText(u"\u041f\u0440\u0438\u0432\u0435\u0442 Paris");
  // One failed add, returning 0, makes the whole product 0.
  ASSERT_GT(french * german * russian, 0);
  const std::int32_t summer = Word(u"\u00e9t\u00e9");
  ASSERT_GT(summer, 0);
  // Twice in one text: two uses, one listed user.
  EXPECT_EQ(Words().GetReferenceCount(summer), 2);
  EXPECT_EQ(Words().GetReferenceCount(Word(u"Paris")), 2);
  EXPECT_GT(Word(u"Gr\u00fc\u00dfe"), 0);
  EXPECT_GT(Word(u"\u041f\u0440\u0438\u0432\u0435\u0442"), 0);

  Registry(rkText).DeleteMember(german, false);
  EXPECT_EQ(Word(u"K\u00f6ln"), 0);
  Registry(rkText).DeleteMember(russian, false);
  // Paris had one use from the French text and one from the Russian, so deleting the Russian text
  // takes 2 down to 1.
  EXPECT_EQ(Words().GetReferenceCount(Word(u"Paris")), 1);

  const std::string path = home.File("lexicon.txt");
  ASSERT_TRUE(WriteLexiconFile(Words(), path));
  const std::string file = ReadTextFile(path);
  // The export writes é as the single byte E9, not as the UTF-8 pair C3 A9.
  EXPECT_NE(file.find("Q: \r\nA: \xe9t\xe9\r\n\r\n"), std::string::npos);
  EXPECT_NE(file.find("A: Paris\r\n"), std::string::npos);
  EXPECT_EQ(file.find("K\xf6ln"), std::string::npos);
  // Every live word once, three lines each.
  std::size_t entries = 0;
  for (std::size_t at = file.find("Q: "); at != std::string::npos; at = file.find("Q: ", at + 1)) ++entries;
  EXPECT_EQ(entries, AllWords().size());
  EXPECT_GT(Words().GetMemberCount(), before);
}

TEST_F(Lexicon, WithTheOptionOffNothingIsFed) {
  RegistrySwitches().FeedLexicon = false;
  const std::int32_t count = Words().GetMemberCount();
  const std::int32_t text = Registry(rkText).AddText(u"quiet words here");
  Registry(rkText).DeleteMember(text, false);
  EXPECT_EQ(Words().GetMemberCount(), count);
  // An empty lexicon exports an empty file.
  const std::string path = home.File("empty.txt");
  // The export is compared with an empty file only if the lexicon held no members at the start.
  if (count == 0) {
    ASSERT_TRUE(WriteLexiconFile(Words(), path));
    EXPECT_EQ(ReadTextFile(path), "");
  }
}

}  // namespace
}  // namespace qv
