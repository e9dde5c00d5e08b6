// Reindexing, renaming, merging, replacing and the text output of a registry.
#include <gtest/gtest.h>

#include "foundation/file_ops.h"
#include "foundation/queue.h"
#include "foundation/strings.h"
#include "registries/registry_kinds.h"
#include "registry_test_support.h"

namespace qv {
namespace {

using test::Users;
using test::ReadBytes;
using test::W;

class RegistryMaintenance : public test::RegistryTest {
 protected:
  std::vector<std::int32_t> Index(TRegistry& registry) {
    std::vector<std::int32_t> members;
    for (std::int32_t i = 1; i <= registry.SubsetSize(0); ++i) members.push_back(registry.GetSubsetMember(i));
    return members;
  }
  std::string Name(TRegistry& registry, std::int32_t member) { return registry.GetMemberRawText(member); }
  static void AddUser(TRegistry& registry, std::int32_t member, std::int32_t user) {
    registry.AddMemberUser(member, user);
  }
};

TEST_F(RegistryMaintenance, MergingMovesEveryUserToTheSurvivor) {
  TRegistry images(rkImage, "image");
  const std::int32_t keep = images.AddText(u"keep");
  const std::int32_t gone = images.AddText(u"gone");
  for (const std::int32_t user : {1, 2}) AddUser(images, keep, user);
  for (const std::int32_t user : {3, 2, 4}) AddUser(images, gone, user);
  ASSERT_EQ(images.RedirectMember(gone, keep), keep);
  EXPECT_EQ(Users(images, keep), (std::vector<std::int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(images.GetReferenceCount(keep), 5);
  EXPECT_EQ(Index(images), std::vector<std::int32_t>{keep});
  // The old number reaches the survivor: its text, and a user added through it.
  std::int32_t through = gone;
  EXPECT_EQ(images.GetMemberText(through), u"keep");
  EXPECT_EQ(through, keep);
  std::int32_t old = gone;
  images.AddMemberUser(old, 9);
  EXPECT_EQ(images.GetReferenceCount(keep), 6);
  EXPECT_EQ(Users(images, keep).back(), 9);
  // Merging into a member whose chain ends at the merged one would lose it: refused.
  EXPECT_EQ(images.RedirectMember(keep, gone), 0);
  EXPECT_EQ(images.GetReferenceCount(keep), 6);
}

// A member redirected to itself (a damaged chain) is merged like any other: its users
// move and its chain is mended.
TEST_F(RegistryMaintenance, AMemberThatIsItsOwnTargetIsMergedAndMended) {
  TRegistry images(rkImage, "image");
  const std::int32_t keep = images.AddText(u"keep");
  const std::int32_t loop = images.AddText(u"loop");
  std::int32_t m = loop;
  images.AddMemberUser(m, 7);
  images.SetRedirection(loop, loop, rdMerged);
  std::int32_t probe = loop;
  EXPECT_EQ(images.GetMemberText(probe), u"");
  EXPECT_TRUE(AnyShownContains("Circular registry redirection"));
  ASSERT_EQ(images.RedirectMember(loop, keep), keep);
  EXPECT_EQ(Users(images, keep), std::vector<std::int32_t>{7});
  probe = loop;
  EXPECT_EQ(images.GetMemberText(probe), u"keep");
  EXPECT_EQ(Index(images), std::vector<std::int32_t>{keep});
}

TEST_F(RegistryMaintenance, RenamingRewritesInPlaceOrAppendsAndKeepsTheIndexSorted) {
  TRegistry texts(rkText, "text");
  const std::int32_t a = texts.AddText(u"apple");
  const std::int32_t b = texts.AddText(u"banana");
  const auto poolSize = ReadBytes(RegFile("text.reg")).size();
  // Shorter: in place.
  EXPECT_EQ(texts.RenameMember(b, "ant", false), 1);
  EXPECT_EQ(ReadBytes(RegFile("text.reg")).size(), poolSize);
  EXPECT_EQ(Index(texts), (std::vector<std::int32_t>{b, a}));
  // Longer: appended, the old entry blanked; a byte 26 becomes a blank.
  EXPECT_EQ(texts.RenameMember(a, std::string("zebra\x1a crossing  \r\n"), false), 2);
  EXPECT_EQ(Name(texts, a), "zebra  crossing");
  EXPECT_GT(ReadBytes(RegFile("text.reg")).size(), poolSize);
  EXPECT_NE(ReadBytes(RegFile("text.reg")).find(std::string(11, '\2')), std::string::npos);
  // To another member's text: unique with the flag, shared without.
  EXPECT_GT(texts.RenameMember(a, "ant", true), 0);
  EXPECT_NE(Name(texts, a), "ant");
  EXPECT_EQ(Name(texts, a).rfind("ant", 0), 0u);
  // Nothing below full access.
  SetAccessMode(amRead);
  EXPECT_EQ(texts.RenameMember(a, "other", false), 0);
  SetAccessMode(amFull);
  EXPECT_EQ(texts.ReplaceInMember(b, W("ant"), 0, W("bee"), W("AN")), 1);
  EXPECT_EQ(Name(texts, b), "beet");
}

// The interactive rename: a conflict offers a merge; "keep the other object" merges
// the renamed member into the other one, "Cancel merger" takes a unique name.
TEST_F(RegistryMaintenance, RenamingToATakenNameOffersAMerge) {
  TRegistry sounds(rkSound, "sound");
  const std::int32_t bell = sounds.AddText(u"bell");
  const std::int32_t gong = sounds.AddText(u"gong");
  AddUser(sounds, bell, 5);
  boxes.inputs = {"gong"};
  boxes.choices = {'M', 'O'};
  EXPECT_TRUE(sounds.AskRenameMember(bell, true));
  EXPECT_EQ(Users(sounds, gong), std::vector<std::int32_t>{5});
  EXPECT_EQ(Index(sounds), std::vector<std::int32_t>{gong});

  const std::int32_t horn = sounds.AddText(u"horn");
  boxes.inputs = {"gong  "};
  boxes.choices = {'M', 'C'};
  EXPECT_TRUE(sounds.AskRenameMember(horn, true));
  EXPECT_EQ(Name(sounds, horn).rfind("gong", 0), 0u);
  EXPECT_NE(Name(sounds, horn), "gong");
  // Quitting, and the old name again, change nothing.
  boxes.inputs = {"gong"};
  boxes.choices = {'Q'};
  const std::string before = Name(sounds, horn);
  EXPECT_FALSE(sounds.AskRenameMember(horn, true));
  boxes.inputs = {before + "\r\n"};
  EXPECT_FALSE(sounds.AskRenameMember(horn, true));
  EXPECT_EQ(Name(sounds, horn), before);
}

// The names in the merge options stand as typed: an "&" in them is no key letter.
TEST_F(RegistryMaintenance, MergeOptionsShowTheNamesAmpersandsAsTyped) {
  TRegistry sounds(rkSound, "sound");
  sounds.AddText(u"salt & pepper");
  const std::int32_t bread = sounds.AddText(u"bread & butter");
  boxes.inputs = {"salt & pepper"};
  boxes.choices = {'M', 'C'};
  EXPECT_TRUE(sounds.AskRenameMember(bread, true));
  ASSERT_EQ(boxes.lastChoices.size(), 3u);
  EXPECT_EQ(boxes.lastChoices[0].caption, "Use &new \"bread && butter\" object");
  EXPECT_EQ(boxes.lastChoices[1].caption, "Use &previous \"salt && pepper\" object");
  EXPECT_EQ(boxes.lastChoices[2].caption, "&Cancel merger");
}

TEST_F(RegistryMaintenance, ReindexRebuildsALostIndexAndSkipsDeletedAndRedirected) {
  {
    TRegistry texts(rkText, "text");
    for (const char* name : {"delta", "alpha", "charlie", "bravo", "echo"}) texts.AddText(W(name));
    texts.DeleteMember(5, false);
    texts.RedirectMember(4, 2);
  }
  // The index file loses its entries.
  test::WriteBytes(RegFile("text.ptr"), test::Int32sBytes({1}));
  TRegistry texts(rkText, "text");
  boxes.shown.clear();
  texts.Reindex();
  EXPECT_EQ(Index(texts), (std::vector<std::int32_t>{2, 3, 1}));
  EXPECT_TRUE(AnyShownContains("Wrong size of registry index\r\nReported: 1\r\nFound: 3"));
  EXPECT_EQ(boxes.LastText(), "Registry checkup complete");
  EXPECT_EQ(ReadBytes(RegFile("text.ptr")), test::Int32sBytes({2, 3, 1}));
}

TEST_F(RegistryMaintenance, ReindexKeepsTheNameOrderOfMixedCase) {
  TRegistry texts(rkText, "text");
  for (const char* name : {"Banana", "apples", "Apple", "banana", "apple", "\xc3\xa9t\xc3\xa9", "zoo"})
    texts.AddText(Utf8ToWide(name));
  const std::vector<std::int32_t> inserted = Index(texts);
  texts.Reindex();
  EXPECT_EQ(Index(texts), inserted);
  std::vector<std::string> names;
  for (const std::int32_t m : Index(texts)) names.push_back(Name(texts, m));
  EXPECT_EQ(names, (std::vector<std::string>{"apple", "Apple", "apples", "banana", "Banana", "zoo",
                                             "\xc3\xa9t\xc3\xa9"}));
}

TEST_F(RegistryMaintenance, TheTextFileNumbersEntriesInIndexOrder) {
  TRegistry texts(rkText, "text");
  texts.AddText(W("second"));
  texts.AddText(W("first"));
  const std::string path = home.File("out.txt");
  ASSERT_TRUE(texts.WriteTextFile(path));
  EXPECT_EQ(ReadTextFile(path),
            "\xEF\xBB\xBF***** #1 Text (Pos=2)\r\nfirst\r\n*********************\r\n\r\n"
            "***** #2 Text (Pos=1)\r\nsecond\r\n*********************\r\n\r\n");
}

}  // namespace
}  // namespace qv
