// The registry window's work on a subset without the window: random picks that give up,
// deleting unused members with the answer All, the UTF-8 codes of a name, the caption,
// and replace-all that re-examines the index a renamed member left.
#include <gtest/gtest.h>

#include <deque>

#include "foundation/message_boxes.h"
#include "foundation/settings.h"
#include "registries/member_commands.h"
#include "registries/registry_kinds.h"
#include "registry_test_support.h"
#include "support/search_cases.h"

namespace qv {
namespace {

class MemberCommands : public test::RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    texts = std::make_unique<TTextRegistry>(rkText, nullptr, "text");
    host.registries[rkText] = texts.get();
    texts->SetSubset(0);
  }
  void TearDown() override {
    texts.reset();
    RegistryTest::TearDown();
  }
  std::function<double()> Draws(std::deque<double> values) {
    return [values]() mutable {
      const double v = values.empty() ? 0.0 : values.front();
      if (!values.empty()) values.pop_front();
      return v;
    };
  }
  std::unique_ptr<TTextRegistry> texts;
};

TEST_F(MemberCommands, RandomPickNeedsTwoMembersAndSkipsTheCurrentOne) {
  texts->AddText(u"only");
  EXPECT_EQ(RandomPick(*texts, 1, Draws({0.0})), 0);
  texts->AddText(u"second");
  // Index 1 is current: draws of it are rejected until another one comes.
  EXPECT_EQ(RandomPick(*texts, 1, Draws({0.1, 0.2, 0.7})), 2);
  // Every draw lands on the current member: it gives up after 80 draws.
  int draws = 0;
  EXPECT_EQ(RandomPick(*texts, 1, [&] { ++draws; return 0.0; }), 0);
  EXPECT_EQ(draws, 80);
}

TEST_F(MemberCommands, DeleteUnusedWithAllDeletesEveryFollowingUnusedMember) {
  std::int32_t used = texts->AddText(u"used");
  texts->AddMemberUser(used, 5);
  texts->AddText(u"one");
  texts->AddText(u"two");
  texts->AddText(u"three");
  boxes.answers = {idNo, idAll};
  EXPECT_EQ(DeleteUnusedMembers(*texts, "DeleteUnusedMembers-text"), 2);
  EXPECT_EQ(texts->SubsetSize(0), 2);  // "used" and the member answered No
  EXPECT_EQ(boxes.Count("ConfirmYesNoCancelAll"), 2);
}

TEST_F(MemberCommands, Utf8CodesNameEveryByte) {
  const std::int32_t m = texts->AddText(u"a \u00e9");
  EXPECT_EQ(Utf8CodesText(*texts, m),
            "Name: \"a \xe9\"\r\nUTF-8 Name: \"a \xc3\xa9\"\r\n\r\nUTF-8 Codes:\r\na=97 Space=32 \xc3=195 \xa9=169");
}

TEST_F(MemberCommands, CaptionNamesTheSubsetAndItsSize) {
  texts->AddText(u"x");
  EXPECT_EQ(RegistryCaption(*texts), "Text Registry (1 members)");
}

TEST_F(MemberCommands, CaptionOfATranslatedInterfaceShowsTheCountAlone) {
  texts->AddText(u"x");
  const TProgramSettings saved = Settings();
  struct Case {
    std::uint8_t level;
    const char* language;
    const char* caption;
  } cases[] = {{1, "german", "Text Registry (1)"},
               {1, "English", "Text Registry (1 members)"},
               {3, "german", "Text Registry (1 members)"}};
  for (const Case& c : cases) {
    Settings().level = c.level;
    Settings().interfaceLanguage = c.language;
    EXPECT_EQ(RegistryCaption(*texts), c.caption) << c.language << " at level " << int(c.level);
  }
  Settings() = saved;
}

TEST_F(MemberCommands, ReplaceAllReachesAMemberThatMovedIntoTheIndexJustLeft) {
  // "cat a" becomes "x a" and moves behind "cat b", which takes index 1: that index is
  // examined again, so both are replaced.
  texts->AddText(u"cat a");
  texts->AddText(u"cat b");
  EXPECT_EQ(ReplaceInAllMembers(*texts, u"cat", u"x", frDown, 1), 2);
  std::int32_t first = texts->GetSubsetMember(1);
  std::int32_t second = texts->GetSubsetMember(2);
  EXPECT_EQ(texts->GetMemberShortText(first), "x a");
  EXPECT_EQ(texts->GetMemberShortText(second), "x b");
  EXPECT_EQ(boxes.LastText(), "2 substitutions done");
}

// The registry's search ignores case with the full Unicode mapping: each search of the
// table reaches the member holding its text exactly when the table says so, and its
// selection into a subset agrees.
TEST_F(MemberCommands, SearchesIgnoringCaseFoldWithTheFullUnicodeMapping) {
  for (const test::TCaseSearch& c : test::kCaseSearches) texts->AddText(Utf8ToWide(c.text));
  for (const test::TCaseSearch& c : test::kCaseSearches) {
    SCOPED_TRACE(std::string(c.search) + " in " + c.text);
    bool reached = false;
    int hits = 0;
    for (std::int32_t i = FindNextMember(*texts, c.search, frDown, 0, true); i > 0;
         i = FindNextMember(*texts, c.search, frDown, i, true)) {
      ++hits;
      std::int32_t member = texts->GetSubsetMember(i);
      if (texts->GetMemberText(member) == Utf8ToWide(c.text)) reached = true;
    }
    EXPECT_EQ(reached, c.found);
    texts->SetSubset(0);
    EXPECT_EQ(SelectContaining(*texts, c.search, frDown, 1), hits);
    texts->SetSubset(0);
  }
}

// Find all searches the text pool when the current subset holds at least total / d
// members, d = n^2.5 + 1 at most 400 for a text of n characters.
TEST(FindAllChoice, ShortTextsInLargeSubsetsGoToTheTextPool) {
  struct Case {
    std::int32_t total, current;
    std::size_t length;
    bool pool;
  } cases[] = {
      {100000, 6029, 3, true},    // 100000 / 16.59 = 6028.3
      {100000, 6028, 3, false},
      {100000, 100000, 40, true}, // the main subset: always
      {100000, 250, 40, true},    // d is at most 400: 250 = 100000 / 400
      {100000, 249, 40, false},
      {100000, 50000, 1, true},   // d = 2
      {100000, 49999, 1, false},
      {10, 10, 0, true},          // an empty text: d = 1
      {0, 0, 3, true},            // an empty registry
  };
  for (const Case& c : cases)
    EXPECT_EQ(FindAllScansPool(c.total, c.current, c.length), c.pool) << c.total << " " << c.current << " " << c.length;
}

}  // namespace
}  // namespace qv
