// Subsets and the name index: the name order, the search over indexes written by
// another program, subset files and their numbering.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "foundation/queue.h"
#include "foundation/strings.h"
#include "registries/name_order.h"
#include "registries/registry_kinds.h"
#include "registry_test_support.h"

namespace qv {
namespace {

using test::Int32sBytes;
using test::ReadBytes;
using test::TRegistryImage;
using test::W;
using test::WriteBytes;

class RegistrySubsets : public test::RegistryTest {};

TEST(NameOrder, CaseInsensitiveFirstThenTheGreaterExactTextFirst) {
  struct TCase {
    std::u16string a, b;
    int order;  // sign of CompareMemberNames(a, b)
  };
  const TCase cases[] = {
      {u"apple", u"Apple", -1},          // equal upper forms: the greater (lower-case) first
      {u"Apple", u"apples", -1},         // APPLE before APPLES
      {u"Banana", u"apple", 1},
      {u"Zebra", u"\u00E9clair", -1},    // É (U+00C9) after Z
      {u"\u00E9clair", u"\u00C9clair", -1},
      {u"\u0161ip", u"\u0160IP", -1},    // š upper-cases to Š
      {u"\u044F", u"\u042F", -1},        // я / Я
      {u"a_b", u"aZ", 1},                // '_' (0x5F) after 'Z' (0x5A)
      {u"same", u"same", 0},
      {u"", u"a", -1},
  };
  for (const auto& c : cases) {
    const int order = CompareMemberNames(c.a, c.b);
    EXPECT_EQ((order > 0) - (order < 0), c.order);
    EXPECT_EQ(CompareMemberNames(c.b, c.a), -order);
  }
}

// An index written by another program in name order, with case variants and letters
// beyond ASCII.
class SearchOfAForeignIndex : public RegistrySubsets {
 protected:
  void SetUp() override {
    RegistrySubsets::SetUp();
    TRegistryImage image;
    // Member numbers in storage order differ from the name order.
    image.members = {{"cherry"}, {"Apple"}, {"banana"}, {"apple"}, {"\xC3\x89" "clair"},
                     {"Banana"}, {"apples"}, {"\xC3\xA9" "clair"}, {"Zebra"}};
    image.index = {4, 2, 7, 3, 6, 1, 9, 8, 5};  // apple Apple apples banana Banana cherry Zebra éclair Éclair
    image.Write(RegFile("text"));
  }
};

TEST_F(SearchOfAForeignIndex, FindsEveryMemberAndTheInsertionIndexOfMissingNames) {
  TTextRegistry texts(rkText, nullptr, "text");
  struct TCase {
    std::string text;  // 8-bit (UTF-8 here)
    bool found;
    std::int32_t index;
  };
  const TCase cases[] = {
      {"apple", true, 1},   {"Apple", true, 2},   {"apples", true, 3},    {"banana", true, 4},
      {"Banana", true, 5},  {"cherry", true, 6},  {"Zebra", true, 7},     {"\xC3\xA9" "clair", true, 8},
      {"\xC3\x89" "clair", true, 9},
      {"aardvark", false, 1}, {"APPLE", false, 3},  {"Apples", false, 4},  {"date", false, 7},
      {"zz", false, 8},     {"\xC3\xBF", false, 10},  // ÿ upper-cases to Ÿ (U+0178), after É
      {"apple  \r\n", true, 1},                       // trailing blanks and line breaks are cut
  };
  for (const auto& c : cases) {
    std::int32_t index = -1;
    EXPECT_EQ(texts.SearchSubset(c.text, index), c.found) << c.text;
    EXPECT_EQ(index, c.index) << c.text;
  }
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(SearchOfAForeignIndex, NewMembersAreInsertedWhereTheIndexExpectsThem) {
  {
    TTextRegistry texts(rkText, nullptr, "text");
    EXPECT_EQ(texts.AddText(u"Apples"), 10);
    EXPECT_EQ(texts.AddText(u"banana"), 3);  // present already
    EXPECT_EQ(texts.AddText(u"\u00FF"), 11);
  }
  EXPECT_EQ(ReadBytes(RegFile("text.ptr")), Int32sBytes({4, 2, 7, 10, 3, 6, 1, 9, 8, 5, 11}));
}

TEST_F(RegistrySubsets, SearchInAnEmptySubsetGivesIndexOne) {
  TRegistry images(rkImage, "image");
  std::int32_t index = 0;
  EXPECT_FALSE(images.SearchSubset("anything", index));
  EXPECT_EQ(index, 1);
}

TEST_F(RegistrySubsets, CaseVariantsAreFoundOnlyExactly) {
  TRegistry images(rkImage, "image");
  images.AddText(u"apple");
  std::int32_t index = 0;
  EXPECT_FALSE(images.SearchSubset("Apple", index));
  EXPECT_EQ(index, 2);
  TRegistry sounds(rkSound, "sound");
  sounds.AddText(u"Apple");
  EXPECT_FALSE(sounds.SearchSubset("apple", index));
  EXPECT_EQ(index, 1);
}

TEST_F(RegistrySubsets, FindMemberTriesTheUtf8FormOfA8BitText) {
  TTextRegistry texts(rkText, nullptr, "text");
  // Stored as UTF-8 "Ã©" (C3 83 C2 A9). Its 8-bit form C3 A9 reads as UTF-8 "é" first.
  const std::int32_t m = texts.AddText(u"\u00C3\u00A9");
  std::int32_t member = 0;
  EXPECT_TRUE(texts.FindMember("\xC3\xA9", member));
  EXPECT_EQ(member, m);
  EXPECT_FALSE(texts.FindMember("\xFF", member));  // ÿ: after Ã
  EXPECT_EQ(member, 0);  // the insertion index lies past the end
}

TEST_F(RegistrySubsets, ManyNamesInRandomOrderKeepTheIndexSortedAndFindable) {
  std::mt19937 random(7);
  const std::u16string letters = u"aAbBeE\u00E9\u00C9zZ _\u0161\u0160";
  std::vector<std::u16string> names;
  for (int i = 0; i < 3000; ++i) {
    std::u16string name;
    const int length = 1 + static_cast<int>(random() % 6);
    for (int k = 0; k < length; ++k) name += letters[random() % letters.size()];
    if (name.front() == u' ' || name.back() == u' ') continue;  // blanks at the end are cut
    names.push_back(name);
  }
  TTextRegistry texts(rkText, nullptr, "text");
  bool wasClosed = false;
  texts.OpenFiles(wasClosed);
  for (const auto& name : names) ASSERT_GT(texts.AddText(name), 0);
  std::vector<std::u16string> indexed;
  for (std::int32_t i = 1; i <= texts.SubsetSize(0); ++i) {
    std::int32_t m = texts.GetSubsetMember(i);
    indexed.push_back(texts.GetMemberText(m));
  }
  for (std::size_t i = 1; i < indexed.size(); ++i) EXPECT_LT(CompareMemberNames(indexed[i - 1], indexed[i]), 0);
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  EXPECT_EQ(indexed.size(), names.size());
  for (const auto& name : names) {
    std::int32_t member = 0;
    std::int32_t m = 0;
    ASSERT_TRUE(texts.FindMember(WideToUtf8(name), member));
    m = member;
    EXPECT_EQ(texts.GetMemberText(m), name);
  }
  texts.CloseFiles(wasClosed);
}

TEST_F(RegistrySubsets, SubsetFilesAreNamedAndLoadedLazily) {
  TRegistry images(rkImage, "image");
  EXPECT_EQ(images.SubsetFileName(0), RegFile("image.ptr"));
  EXPECT_EQ(images.SubsetFileName(3), RegFile("image.su3"));
  EXPECT_FALSE(images.SubsetLoaded(2));
  WriteBytes(RegFile("image.su2"), Int32sBytes({5, 6, 7}));
  images.SetSubset(2);
  EXPECT_EQ(images.CurrentSubsetNo(), 2);
  EXPECT_EQ(images.SubsetSize(2), 3);
  EXPECT_EQ(images.GetSubsetMember(2), 6);
  EXPECT_EQ(images.GetSubsetMember(4), 0);  // past the size the spare entries read 0
  EXPECT_EQ(images.GetSubsetIndex(7), 3);
  EXPECT_EQ(images.GetSubsetIndex(8), 0);
  // A loaded subset is not read again until it is reloaded.
  WriteBytes(RegFile("image.su2"), Int32sBytes({9}));
  images.SetSubset(0);
  images.SetSubset(2);
  EXPECT_EQ(images.SubsetSize(2), 3);
  images.ReloadSubset(2);
  EXPECT_EQ(images.SubsetSize(2), 1);
  // A missing subset file is created empty, except in read access.
  images.SetSubset(4);
  EXPECT_TRUE(Exists(RegFile("image.su4")));
  SetAccessMode(amRead);
  images.SetSubset(5);
  EXPECT_FALSE(Exists(RegFile("image.su5")));
  EXPECT_EQ(images.SubsetSize(5), 0);
}

TEST_F(RegistrySubsets, NextSubsetNumberStopsAtFive) {
  TRegistry images(rkImage, "image");
  int k = 0;
  EXPECT_TRUE(images.NextSubsetNo(k));
  EXPECT_EQ(k, 1);
  images.SetSubset(5);
  EXPECT_FALSE(images.NextSubsetNo(k));
  EXPECT_EQ(boxes.Count("MsgDialogInformation"), 1);
  EXPECT_EQ(boxes.LastText(), "Last registry subset in use");
}

TEST_F(RegistrySubsets, DeletingASubsetMovesTheFollowingOnesDown) {
  TRegistry images(rkImage, "image");
  images.AddText(u"x");
  for (int k = 1; k <= 5; ++k) WriteBytes(RegFile("image.su" + std::to_string(k)), Int32sBytes(std::vector<std::int32_t>(k, k)));
  images.SetSubset(3);  // loaded: moves with its file
  images.SetSubset(0);
  images.DeleteSubset(2);
  EXPECT_EQ(ReadBytes(RegFile("image.su1")), Int32sBytes({1}));
  EXPECT_EQ(ReadBytes(RegFile("image.su2")), Int32sBytes({3, 3, 3}));
  EXPECT_EQ(ReadBytes(RegFile("image.su3")), Int32sBytes({4, 4, 4, 4}));
  EXPECT_EQ(ReadBytes(RegFile("image.su4")), Int32sBytes({5, 5, 5, 5, 5}));
  EXPECT_FALSE(Exists(RegFile("image.su5")));
  EXPECT_TRUE(images.SubsetLoaded(2));
  EXPECT_FALSE(images.SubsetLoaded(3));
  EXPECT_EQ(images.SubsetSize(2), 3);
  images.SetSubset(2);
  EXPECT_EQ(images.GetSubsetMember(3), 3);
  images.SetSubset(0);
  images.DeleteSubset(4);
  EXPECT_FALSE(Exists(RegFile("image.su4")));
  // Subset 0 is never deleted.
  SetDebuggingOption(true);
  images.DeleteSubset(0);
  EXPECT_TRUE(Exists(RegFile("image.ptr")));
  EXPECT_TRUE(AnyShownContains("Deleting SubsetNo=1 at DeleteSubset"));
}

TEST_F(RegistrySubsets, MembersUsedByTheElementsOfASubsetFile) {
  TRegistry images(rkImage, "image");
  std::int32_t a = images.AddText(u"a");
  std::int32_t b = images.AddText(u"b");
  std::int32_t c = images.AddText(u"c");
  images.AddMemberUser(a, 10);
  images.AddMemberUser(b, 20);
  images.AddMemberUser(b, 30);
  images.AddMemberUser(c, 40);
  const std::string elements = home.File("elements.sub");
  WriteBytes(elements, Int32sBytes({30, 40, 99}));
  images.SelectMembersUsedBy(elements, 1);
  EXPECT_EQ(ReadBytes(RegFile("image.su1")), Int32sBytes({b, c}));
  WriteBytes(elements, Int32sBytes({99}));
  images.SelectMembersUsedBy(elements, 1);
  EXPECT_FALSE(Exists(RegFile("image.su1")));  // an empty result deletes the file
}

}  // namespace
}  // namespace qv
