// Member users: use counts, user lists and their limits, removal of unused members.
#include <gtest/gtest.h>

#include "foundation/queue.h"
#include "registries/registry_kinds.h"
#include "registry_test_support.h"

namespace qv {
namespace {

using test::Users;
using test::Int32sBytes;
using test::ReadBytes;
using test::WriteBytes;

// Exercises a member's use count and the linked list of users behind it, two records that can
// differ. Adding a user raises the count and, up to a limit, appends a node of two 32-bit integers
// to the list file: the user and the number of the node linked before it, 0 at the end. A walk
// thus runs from the newest user to the oldest, while the listing turns this round and drops
// repeats. Removing lowers the count and unlinks one matching node. The host's registry table
// points at local registries, so tests that fill it empty it before those go.
class MemberUsers : public test::RegistryTest {};

TEST_F(MemberUsers, UsersAreListedOnceOldestFirst) {
  TRegistry images(rkImage, "image");
  std::int32_t m = images.AddText(u"pic");
  for (const std::int32_t user : {10, 20, 10, 30}) {
    // AddMemberUser may change the number it is given, so it gets a copy and m stays usable.
    std::int32_t member = m;
    images.AddMemberUser(member, user);
  }
  // The repeated user 10 counts twice here but is listed once.
  EXPECT_EQ(images.GetReferenceCount(m), 4);
  EXPECT_EQ(Users(images, m), (std::vector<std::int32_t>{10, 20, 30}));
  // Nodes are appended and linked in front: 10, 20, 10, 30 with the head at node 4.
  EXPECT_EQ(ReadBytes(RegFile("image.lst")), Int32sBytes({10, 0, 20, 1, 10, 2, 30, 3}));
  // A user 0 counts the use only.
  images.AddMemberUser(m, 0);
  EXPECT_EQ(images.GetReferenceCount(m), 5);
  // Still four nodes of 8 bytes: no node was written for user 0.
  EXPECT_EQ(ReadBytes(RegFile("image.lst")).size(), 32u);
}

TEST_F(MemberUsers, AtMost499UsersAreRecordedWhileTheCountGoesOn) {
  TRegistry images(rkImage, "image");
  std::int32_t m = images.AddText(u"pic");
  bool wasClosed = false;
  // The files stay open over the whole loop; wasClosed carries what OpenFiles found to the
  // matching CloseFiles.
  images.OpenFiles(wasClosed);
  for (std::int32_t user = 1; user <= 501; ++user) {
    std::int32_t member = m;
    images.AddMemberUser(member, user);
  }
  images.CloseFiles(wasClosed);
  EXPECT_EQ(images.GetReferenceCount(m), 501);
  // Users 500 and 501 got no node, so the file ends at 499 * 8 = 3992 bytes.
  EXPECT_EQ(ReadBytes(RegFile("image.lst")).size(), 499u * 8);
  const auto users = Users(images, m);
  ASSERT_EQ(users.size(), 499u);
  EXPECT_EQ(users.front(), 1);
  EXPECT_EQ(users.back(), 499);
  // Removing a user without a node lowers the count only.
  images.RemoveMemberUser(m, 501);
  EXPECT_EQ(images.GetReferenceCount(m), 500);
  EXPECT_EQ(Users(images, m).size(), 499u);
  images.RemoveMemberUser(m, 250);
  // User 250 has a node, so count and list both shrink: 500 to 499 and 499 to 498.
  EXPECT_EQ(images.GetReferenceCount(m), 499);
  EXPECT_EQ(Users(images, m).size(), 498u);
}

TEST_F(MemberUsers, RemovingUnlinksTheFirstMatchingNode) {
  TRegistry images(rkImage, "image");
  std::int32_t m = images.AddText(u"pic");
  for (const std::int32_t user : {1, 2, 3, 2}) {
    std::int32_t member = m;
    images.AddMemberUser(member, user);
  }
  images.RemoveMemberUser(m, 2);  // the head (newest)
  // The order tells which 2 was unlinked: had the older node gone, the list would read 1, 3, 2.
  EXPECT_EQ(Users(images, m), (std::vector<std::int32_t>{1, 2, 3}));
  images.RemoveMemberUser(m, 1);  // the tail
  EXPECT_EQ(Users(images, m), (std::vector<std::int32_t>{2, 3}));
  images.RemoveMemberUser(m, 2);
  EXPECT_EQ(Users(images, m), (std::vector<std::int32_t>{3}));
  EXPECT_EQ(images.GetReferenceCount(m), 1);
}

TEST_F(MemberUsers, TheLastUserLeavingRemovesMembersByKind) {
  TTextRegistry texts(rkText, nullptr, "text");
  std::int32_t t = texts.FindOrAddText(u"word", 5);
  texts.RemoveMemberUser(t, 5);
  // A text member without users is deleted at once and without a question.
  EXPECT_TRUE(texts.IsDeleted(1));
  EXPECT_TRUE(boxes.shown.empty());

  TTemplateRegistry templates;
  std::int32_t p = templates.FindOrAddText(u"Item", 5);
  templates.RemoveMemberUser(p, 5);
  // A template stays in its registry with a count of 0.
  EXPECT_FALSE(templates.IsDeleted(1));
  EXPECT_EQ(templates.GetReferenceCount(1), 0);

  TFontRegistry fonts;
  std::int32_t f = fonts.FindOrAddText(u"Arial 10", 5);
  // A font is removed only after a question; No keeps it, though its count has already dropped.
  boxes.answers = {idNo};
  fonts.RemoveMemberUser(f, 5);
  ASSERT_EQ(boxes.Count("MsgDialogYesNo"), 1);
  EXPECT_EQ(boxes.LastText(), "Remove unused member from font registry?\r\nMember=Arial 10");
  EXPECT_FALSE(fonts.IsDeleted(1));
  f = 1;
  fonts.AddMemberUser(f, 6);
  // Quiet skips the question and deletes the font, so the number of dialogs stays at 1.
  RegistrySwitches().Quiet = true;
  fonts.RemoveMemberUser(f, 6);
  EXPECT_EQ(boxes.Count("MsgDialogYesNo"), 1);
  EXPECT_TRUE(fonts.IsDeleted(1));
}

TEST_F(MemberUsers, DeletedMembersAreWarnedAboutAndTheNumberBecomesZero) {
  TRegistry images(rkImage, "image");
  images.AddText(u"a");
  images.AddText(u"b");
  images.DeleteMember(1, false);
  std::int32_t m = 1;
  images.AddMemberUser(m, 7);
  EXPECT_EQ(m, 0);
  EXPECT_EQ(boxes.LastText(),
            "Warning! Use increment requested for a deleted member\r\n   Registry: image\r\n   Posit: 1\r\n"
            "   Used by: Element #7");
  // The refused call set m to 0, so the deleted member's number is put back before the removal is
  // tried.
  m = 1;
  images.RemoveMemberUser(m, 7);
  EXPECT_EQ(m, 0);
  EXPECT_EQ(boxes.LastText().rfind("Warning! Removing a reference to a deleted registry member\r\n", 0), 0u);
  EXPECT_EQ(images.GetReferenceCount(1), 0);
}

TEST_F(MemberUsers, ReferenceCountOfADeletedMemberIsZero) {
  TRegistry images(rkImage, "image");
  images.AddText(u"keep");
  std::int32_t m = images.FindOrAddText(u"gone", 3);
  images.DeleteMember(m, false);
  // The member was deleted while element 3 still used it, yet its count reads 0, as does the count
  // of member number 0.
  EXPECT_EQ(images.GetReferenceCount(m), 0);
  EXPECT_EQ(images.GetReferenceCount(0), 0);
}

TEST_F(MemberUsers, ACircularListStopsEveryWalk) {
  std::int32_t m = 0;
  {
    // The inner block ends this registry before its list file is overwritten; a new one then reads
    // the damaged list.
    TRegistry images(rkImage, "image");
    m = images.AddText(u"pic");
    for (const std::int32_t user : {1, 2}) {
      std::int32_t member = m;
      images.AddMemberUser(member, user);
    }
  }
  // Node 1 (user 1) points back at node 2 (user 2), the head.
  WriteBytes(RegFile("image.lst"), Int32sBytes({1, 2, 2, 1}));
  TRegistry images(rkImage, "image");
  // 1500 nodes are read, the last one holding user 1.
  EXPECT_EQ(Users(images, m), (std::vector<std::int32_t>{1, 2}));
  EXPECT_TRUE(AnyShownContains("Circular user list at Image #1: \"pic\""));
  boxes.shown.clear();
  images.RemoveMemberUser(m, 99);  // not in the list: the walk ends at its bound
  EXPECT_TRUE(AnyShownContains("Circular user list at "));
  // The count drops from 2 to 1 although user 99 was never found.
  EXPECT_EQ(images.GetReferenceCount(m), 1);
  host.deletedElements = {1, 2};
  bool single = false;
  EXPECT_EQ(images.GetFirstUser(m, single), 1);  // all deleted: the last node read
  EXPECT_TRUE(single);
}

TEST_F(MemberUsers, FirstUserSkipsDeletedElements) {
  TRegistry images(rkImage, "image");
  std::int32_t m = images.AddText(u"pic");
  for (const std::int32_t user : {1, 2, 3}) {
    std::int32_t member = m;
    images.AddMemberUser(member, user);
  }
  host.deletedElements = {3, 2};
  bool single = true;
  // The search starts at the newest user: 3 and 2 are deleted elements, so 1 is the first that
  // counts.
  EXPECT_EQ(images.GetFirstUser(m, single), 1);
  // The flag stays false although only one of the three users is left undeleted.
  EXPECT_FALSE(single);
  host.deletedElements = {};
  EXPECT_EQ(images.GetFirstUser(m, single), 3);
  std::int32_t unused = images.AddText(u"unused");
  EXPECT_EQ(images.GetFirstUser(unused, single), 0);
  EXPECT_EQ(boxes.LastText(), "Image registry access error!\r\n   Cannot get first element");
}

TEST_F(MemberUsers, MergedListHoldsTheSecondListsUsersBeforeTheFirsts) {
  TRegistry images(rkImage, "image");
  std::int32_t a = images.AddText(u"a");
  std::int32_t b = images.AddText(u"b");
  for (const std::int32_t user : {1, 2}) images.AddMemberUser(a, user);
  for (const std::int32_t user : {3, 4}) images.AddMemberUser(b, user);
  // These are node numbers, not users: a's users took nodes 1 and 2, b's took 3 and 4. They equal
  // the user numbers only because of the order of the calls.
  const std::int32_t headA = 2, headB = 4;
  // A 0 stands for an empty list, so merging with it gives the other head back.
  EXPECT_EQ(images.MergeUserLists(0, headB), headB);
  EXPECT_EQ(images.MergeUserLists(headA, 0), headA);
  // The second head leads the joined list, and b reaches a's users without a change to its own
  // entry.
  EXPECT_EQ(images.MergeUserLists(headA, headB), headB);
  // b's list now runs 4, 3, 2, 1: listed oldest first.
  EXPECT_EQ(Users(images, b), (std::vector<std::int32_t>{1, 2, 3, 4}));
}

TEST_F(MemberUsers, TranslationsListTheUsersOfTheirTextMember) {
  host.translation = "French";
  std::filesystem::create_directories(host.folder + "/translat");
  TTextRegistry texts(rkText, nullptr, "text");
  TTranslationRegistry translations;
  host.registries = {{rkText, &texts}};
  texts.FindOrAddText(u"dog", 11);
  texts.FindOrAddText(u"dog", 12);
  // "chien" becomes translation 1, the partner of text member 1, "dog". It has no users of its
  // own; the two listed come from the text registry.
  translations.AddText(u"chien");
  EXPECT_EQ(Users(translations, 1), (std::vector<std::int32_t>{11, 12}));
  host.registries.clear();
}

TEST_F(MemberUsers, ListedUsersAreElementTitlesOrTextsForTheLexicon) {
  TTextRegistry texts(rkText, nullptr, "text");
  TLexiconRegistry lexicon;
  host.registries = {{rkText, &texts}};
  std::int32_t text = texts.AddText(u"big dog");
  // A lexicon word's users are numbers of text members, not elements, so its lines show a text
  // with its number.
  std::int32_t word = lexicon.FindOrAddText(u"dog", text);
  std::int32_t gone = texts.AddText(u"dog days");
  lexicon.AddMemberUser(word, gone);
  // The text is deleted after the word recorded it, so the lexicon still holds the user and shows
  // a placeholder.
  texts.DeleteMember(gone, false);
  std::vector<TUserLine> lines;
  lexicon.ListUsers(word, lines, false);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, u"#1: big dog");
  EXPECT_EQ(lines[0].user, 1);
  EXPECT_EQ(lines[1].text, u"#2: #deleted#");
  std::int32_t image = texts.FindOrAddText(u"x", 42);
  texts.ListUsers(image, lines, false);
  // One line, not three: the call replaces what the vector held.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text, u"Title 42");
  EXPECT_EQ(lines[0].user, 42);
  host.registries.clear();
}

TEST_F(MemberUsers, PhoneticPartnersAreListedByTheirTexts) {
  TTwinRegistries pair("english");
  std::int32_t word = pair.Source()->AddText(u"read");
  std::int32_t sound = pair.Transcription()->AddText(u"ri:d");
  // The halves point at each other through their user lists: the word's user is the sound's number
  // and the sound's user is the word's.
  pair.Source()->AddMemberUser(word, sound);
  pair.Transcription()->AddMemberUser(sound, word);
  std::vector<TUserLine> lines;
  pair.ListPartnerUsers(1, word, lines);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text, u"ri:d");
  EXPECT_EQ(lines[0].user, sound);
  // The first argument picks the half that the member number belongs to, 1 for the source and 2
  // for the transcription; the texts come from the other half.
  pair.ListPartnerUsers(2, sound, lines);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text, u"read");
}

}  // namespace
}  // namespace qv
