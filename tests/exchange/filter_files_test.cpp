// Filter files: the sections and words of a filter, the replacements, cuts and delimited
// passages applied to texts, and a filter applied to a whole collection.
#include "exchange/filter_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "collection/collection_options.h"
#include "collection/database.h"
#include "foundation/access_mode.h"
#include "foundation/random_source.h"
#include "foundation/strings.h"
#include "registries/category_registry.h"
#include "registries/component_data.h"
#include "registries/registry.h"
#include "support/collection_services.h"
#include "support/fixed_sources.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"
#include "exchange_collection.h"

namespace qv {
namespace {

struct TFilterCase {
  const char* filter;
  const char* text;
  const char* result;
  const char* comments;
};

TEST(FilterFiles, FiltersChangeTexts) {
  const std::vector<TFilterCase> cases = {
      // A section header in lower case starts its section; a tab becomes a blank.
      {"[replace]\n#9 #32\n", "a\tb\tc", "a b c", ""},
      {"[REPLACE]\ncolour color\n", "colour and colour", "color and color", ""},
      // A replacement whose target holds its source stops at the text it produced.
      {"[REPLACE]\na aa\n", "a", "aa", ""},
      // ... or at an occurrence made across a target's end; until then every one is replaced.
      {"[REPLACE]\nab xa\n", "abbab", "xabab", ""},
      {"[REPLACE]\nab b\n", "aab", "ab", ""},
      {"[REPLACE]\naa b\n", "aaaa aa", "bb b", ""},
      {"[CUT]\njunk\n", "junk text junk", "text", ""},
      {"[CUT]\n'see also' COMMENT\n", "x see also y", "x  y", "see also"},
      // Delimited passages, compared without regard to case.
      {"[DELIMITERS]\n[ ]\n", "keep [drop] this [AND] that", "keep this that", ""},
      {"[DELIMITERS]\n<!-- --> COMMENT\n", "text<!-- note -->more", "textmore", "note"},
      {"[DELIMITERS]\n<!-- -->\n", "open <!-- never closed", "open <!-- never closed", ""},
      // REVERSE turns the second word into the first.
      {"[OPTIONS]\nreverse\n[REPLACE]\ncolour color\n", "color", "colour", ""},
      // Lines before the first header are includes: they change nothing.
      {"word\n", "word", "word", ""},
  };
  for (const TFilterCase& c : cases) {
    TReplaceFilter filter;
    ReadFilterText(filter, c.filter);
    std::string text = c.text, comments;
    const bool changed = ApplyFilterToString(filter, text, false, comments);
    EXPECT_EQ(text, c.result) << c.filter;
    EXPECT_EQ(comments, c.comments) << c.filter;
    EXPECT_EQ(changed, std::string(c.text) != c.result) << c.filter;
  }
  // With the delimiter flag an opening word without its closing word cuts to the end.
  TReplaceFilter filter;
  ReadFilterText(filter, "[DELIMITERS]\n<!-- -->\n");
  std::string text = "open <!-- never closed", comments;
  EXPECT_TRUE(ApplyFilterToString(filter, text, true, comments));
  EXPECT_EQ(text, "open");
}

TEST(FilterFiles, ReplacementsThatFeedOneAnotherStopAtTheLimitAndLeaveTheTextAsItWas) {
  test::TRecordingBoxes boxes;
  // "a" to "bb", "b" to "cc", ... "j" to "kk": the text doubles at every entry.
  std::string chain = "[REPLACE]\n";
  for (char c = 'a'; c <= 'j'; ++c) chain += std::string(1, c) + " " + std::string(2, static_cast<char>(c + 1)) + "\n";
  TReplaceFilter filter;
  ReadFilterText(filter, chain);
  const std::string original(4096, 'a');
  std::string text = original, comments;
  EXPECT_FALSE(ApplyFilterToString(filter, text, false, comments));
  EXPECT_EQ(text, original);
  EXPECT_NE(boxes.LastText().find("longer than"), std::string::npos);
  // Within the limit the same filter does its work.
  text = "a";
  EXPECT_TRUE(ApplyFilterToString(filter, text, false, comments));
  EXPECT_EQ(text, std::string(1024, 'k'));
}

TEST(FilterFiles, TheTableHoldsAtMost130ReplacementsAndTheSectionCarriesOver) {
  test::TRecordingBoxes boxes;
  std::string text = "[REPLACE]\n";
  for (int i = 0; i < 131; ++i) text += "s" + std::to_string(i) + " t" + std::to_string(i) + "\n";
  TReplaceFilter filter;
  ReadFilterText(filter, text);
  EXPECT_EQ(filter.replacements.size(), 130u);
  EXPECT_NE(boxes.LastText().find("Too many filter strings"), std::string::npos);
  // The next filter's lines before any header belong to [REPLACE].
  ReadFilterText(filter, "x y\n");
  ASSERT_EQ(filter.replacements.size(), 1u);
  EXPECT_EQ(filter.replacements[0].target, "y");
  ReadFilterText(filter, "[REPLACE]\na b\nb c\n");
  EXPECT_NE(boxes.LastText().find("Futile conversion"), std::string::npos);
  EXPECT_EQ(ModifiedMembersText(0), "Nothing changed");
  EXPECT_EQ(ModifiedMembersText(1), "1 registry member has been modified");
  EXPECT_EQ(ModifiedMembersText(3), "3 registry members have been modified");
}

TEST(FilterFiles, AFilterChangesTitlesAndTextsOfTheCollection) {
  test::TExchangeCollection collection;
  TDatabase& db = collection.db;
  ASSERT_TRUE(db.CollectionOpen());
  const std::int32_t n = db.AddElement(0, 1, etTopic, 0);
  db.SetTitleText(n, u"The colour of night");
  {
    TComponentData& data = db.ComponentData();
    TDisposeOnExit dispose(data);
    data.DisposeComponents();
    data.SetElementNumber(n);
    data.NewComponent(1, ctText);
    data.SetTextMember(1, db.GetRegistry(rkText)->AddText(u"colour <!-- a remark --> here"), false);
    data.Save(n);
  }
  TReplaceFilter filter;
  ReadFilterText(filter, "[REPLACE]\ncolour color\n[DELIMITERS]\n<!-- --> COMMENT\n");
  EXPECT_EQ(ApplyFilterToCollection(db, filter), 2);
  EXPECT_EQ(db.GetTitleText(n), u"The color of night");
  TComponentData data(db);
  TDisposeOnExit dispose(data);
  ASSERT_TRUE(data.LoadElement(n));
  std::int32_t member = data.GetTextMember(1);
  EXPECT_EQ(db.GetRegistry(rkText)->GetMemberText(member), u"color here");
  EXPECT_NE(WideToUtf8(db.GetCommentText(n)).find("<T1>a remark</T1>"), std::string::npos);
  EXPECT_EQ(ApplyFilterToCollection(db, filter), 0);
}

// A registry window's filter: every member of the shown subset once, even one whose new
// text sorts it further on, where the walk meets it again.
TEST(FilterFiles, AFilterChangesEachMemberOfARegistryOnce) {
  test::TExchangeCollection collection;
  TDatabase& db = collection.db;
  ASSERT_TRUE(db.CollectionOpen());
  TRegistry& texts = *db.GetRegistry(rkText);
  std::vector<std::int32_t> members;
  for (const char16_t* text : {u"apple", u"banana", u"cherry", u"date"}) members.push_back(texts.AddText(text));
  TReplaceFilter filter;
  ReadFilterText(filter, "[REPLACE]\nbanana zbanana\ncherry kirsche\n");
  texts.SetSubset(0);
  EXPECT_EQ(ApplyFilterToRegistry(db, texts, filter), 2);
  EXPECT_EQ(collection.boxes.LastText(), "2 registry members have been modified");
  std::vector<std::u16string> names;
  for (std::int32_t m : members) names.push_back(texts.GetMemberText(m));
  EXPECT_EQ(names, (std::vector<std::u16string>{u"apple", u"zbanana", u"kirsche", u"date"}));
  // The members in name order (the collection's own texts left out).
  std::vector<std::int32_t> order;
  for (std::int32_t i = 1; i <= texts.SubsetSize(0); ++i)
    if (std::find(members.begin(), members.end(), texts.GetSubsetMember(i)) != members.end())
      order.push_back(texts.GetSubsetMember(i));
  EXPECT_EQ(order, (std::vector<std::int32_t>{members[0], members[3], members[2], members[1]}));
  EXPECT_EQ(ApplyFilterToRegistry(db, texts, filter), 1);  // zbanana holds "banana" still
  EXPECT_EQ(ApplyFilterToRegistry(db, texts, TReplaceFilter{}), 0);
  EXPECT_EQ(collection.boxes.LastText(), "Nothing changed");
}

// The registry filter goes over the current subset in name order; a member that moves
// on being renamed does not make the next one be skipped, and deleted members are left.
TEST(FilterFiles, AFilterChangesEveryMemberOfARegistrysSubset) {
  test::TExchangeCollection collection;
  TDatabase& db = collection.db;
  ASSERT_TRUE(db.CollectionOpen());
  TRegistry& comments = *db.GetRegistry(rkComment);
  std::vector<std::int32_t> members;
  for (const char16_t* text : {u"a colour", u"b colour", u"c plain", u"d colour", u"e deleted colour"})
    members.push_back(comments.AddText(text));
  comments.DeleteMember(members[4], false);
  comments.SetSubset(0);
  TReplaceFilter filter;
  // "a colour" becomes "z hue", which moves it behind every other member.
  ReadFilterText(filter, "[REPLACE]\ncolour hue\n'a hue' 'z hue'\n");
  EXPECT_EQ(ApplyFilterToRegistry(db, comments, filter), 3);
  std::vector<std::string> names;
  for (std::int32_t i = 1; i <= comments.SubsetSize(0); ++i) {
    std::int32_t m = comments.GetSubsetMember(i);
    names.push_back(comments.GetMemberShortText(m));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"b hue", "c plain", "d hue", "z hue"}));
  EXPECT_EQ(ApplyFilterToRegistry(db, comments, filter), 0);
}

}  // namespace
}  // namespace qv
