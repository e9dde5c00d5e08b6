// Adding members (by text, reusing deleted records, empty placeholders) and deleting them.
#include <gtest/gtest.h>

#include "foundation/queue.h"
#include "registries/registry_kinds.h"
#include "registry_test_support.h"

namespace qv {
namespace {

using test::Int32sBytes;
using test::ReadBytes;
using test::RegEntryBytes;
using test::TMemberBytes;
using test::TRegistryImage;
using test::TScriptedRandom;
using test::W;
using test::WriteBytes;

// Checks how members come into being and go away: finding or adding by text, reusing deleted
// records, filling up with empty ones, and deleting with or without a question. Reuse depends on
// random tries, so the fixture installs a scripted random source whose queued values decide which
// records are tried, and puts the former one back afterwards. Deletion takes its answers from
// boxes.answers, which must be queued before the call. Results are checked through the registry's
// readers and through the raw 30-byte member records on disk.
class RegistryMembers : public test::RegistryTest {
 protected:
  void SetUp() override {
    test::RegistryTest::SetUp();
    previousRandom_ = InstallRandomSource(&random);
  }
  void TearDown() override {
    // Undone in the reverse order of SetUp, and while the scripted source still exists, so the
    // global never points to a destroyed object.
    InstallRandomSource(previousRandom_);
    test::RegistryTest::TearDown();
  }
  TScriptedRandom random;

 private:
  TRandomSource* previousRandom_ = nullptr;
};

TEST_F(RegistryMembers, TextsAreFoundOrAddedExactly) {
  TTextRegistry texts(rkText, nullptr, "text");
  // Empty text is not stored; 0 stands for no member.
  EXPECT_EQ(texts.AddText(u""), 0);
  EXPECT_EQ(texts.FindOrAddText(u"Hello", 5), 1);
  EXPECT_EQ(texts.FindOrAddText(u"Hello", 6), 1);
  EXPECT_EQ(texts.GetReferenceCount(1), 2);
  // The comparison is exact, so a difference in case alone makes a new member.
  EXPECT_EQ(texts.FindOrAddText(u"hello", 7), 2);
  EXPECT_EQ(texts.AddText(u"Hello \r\n"), 1);  // stored without its trailing blanks
  EXPECT_EQ(texts.GetMemberFormat(1), mfUtf8Text);
  // A text the Windows code page cannot hold is not confused with question marks.
  const std::int32_t marks = texts.AddText(u"???");
  EXPECT_NE(texts.AddText(u"\u043C\u0438\u0440"), marks);
  std::int32_t m = texts.AddText(u"\u043C\u0438\u0440");
  EXPECT_EQ(texts.GetMemberText(m), u"\u043C\u0438\u0440");
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(RegistryMembers, OnlyTheTextRegistryMarksNewMembersUtf8) {
  TRegistry images(rkImage, "image");
  EXPECT_EQ(images.AddText(u"\u00E9t\u00E9.png"), 1);
  EXPECT_EQ(images.GetMemberFormat(1), 0);
  // The pool holds UTF-8 even though the format is 0, which in a text registry would mean the
  // Windows code page.
  EXPECT_EQ(ReadBytes(RegFile("image.reg")), RegEntryBytes("\xC3\xA9t\xC3\xA9.png", 1));
  // The format byte of a picture is no text format: the UTF-8 name reads back as written.
  std::int32_t m = 1;
  EXPECT_EQ(images.GetMemberText(m), u"\u00E9t\u00E9.png");
}

TEST_F(RegistryMembers, ControlBytesOfATextAreStoredAsBlanks) {
  TRegistry images(rkImage, "image");
  images.AddText(u"a\u001Ab");
  EXPECT_EQ(ReadBytes(RegFile("image.reg")), RegEntryBytes("a b", 1));
}

TEST_F(RegistryMembers, DeletedRecordsAreReusedWhenARandomTryFindsOne) {
  TRegistry sounds(rkSound, "sound");
  for (const char16_t* name : {u"a", u"b", u"c", u"d"}) sounds.AddText(name);
  sounds.DeleteMember(2, false);
  // Tries land on records round(r * 3) + 1: 4 (live), then 2 (deleted).
  random.reals = {0.99, 0.4};
  EXPECT_EQ(sounds.AddText(u"e"), 2);
  // The count stays at 4 because the text took over record 2 instead of a new one.
  EXPECT_EQ(sounds.GetMemberCount(), 4);
  EXPECT_EQ(sounds.GetReferenceCount(2), 0);
  // Ten misses append.
  sounds.DeleteMember(3, false);
  // Ten values of 0.0 each lead to record 1, which is live. Record 3 is free but never tried, so
  // the text is appended as member 5.
  random.reals = std::deque<double>(10, 0.0);
  EXPECT_EQ(sounds.AddText(u"f"), 5);
  EXPECT_TRUE(random.reals.empty());
}

// A member deleted while elements still use it keeps their references: its record is not
// given to a new text, which they would show as theirs.
TEST_F(RegistryMembers, ADeletedMemberStillInUseIsNotReused) {
  TRegistry sounds(rkSound, "sound");
  sounds.AddText(u"a");
  std::int32_t used = sounds.FindOrAddText(u"b", 7);
  ASSERT_EQ(used, 2);
  // The member has user 7, so deletion asks first; without a yes it would stay.
  boxes.answers = {idYes};
  sounds.DeleteMember(used, true);
  ASSERT_TRUE(sounds.IsDeleted(used));
  // Every try lands on the deleted record: round(1.0 * 1) + 1 = 2.
  random.reals = std::deque<double>(10, 1.0);
  EXPECT_EQ(sounds.AddText(u"c"), 3);
  EXPECT_TRUE(sounds.IsDeleted(used));
  // The deleted record still holds its user.
  TMemberBytes kept{.useCount = 1, .textPos = 0, .textLen = 7, .firstUser = 1};
  // Bytes 30 to 59 are the second record. The length 7 is the one-letter text plus 6 and stays
  // after deletion, as do the use count and the start of the user list.
  EXPECT_EQ(ReadBytes(RegFile("sound.mem")).substr(30, 30), kept.Bytes());
}

TEST_F(RegistryMembers, ARebuildingRegistryAlwaysAppends) {
  RegistrySwitches().Rebuilding = true;
  TRegistry sounds(rkSound, "sound");
  sounds.AddText(u"a");
  sounds.AddText(u"b");
  sounds.DeleteMember(1, false);
  // A try with 0.0 would find the deleted record 1. Both values are still queued at the end, which
  // shows that no try was made.
  random.reals = {0.0, 0.0};
  EXPECT_EQ(sounds.AddText(u"c"), 3);
  EXPECT_EQ(random.reals.size(), 2u);
}

TEST_F(RegistryMembers, NothingIsAddedBelowFullAccess) {
  TRegistry sounds(rkSound, "sound");
  sounds.AddText(u"kept");
  SetAccessMode(amLearn);
  EXPECT_EQ(sounds.AddText(u"new"), 0);
  EXPECT_EQ(sounds.FindOrAddText(u"kept", 3), 1);  // an existing text still gets its user
  SetAccessMode(amFull);
  EXPECT_EQ(sounds.GetMemberCount(), 1);
  EXPECT_EQ(sounds.GetReferenceCount(1), 1);
  // The refused text left no trace in the index, although the call for the existing text did add a
  // user.
  EXPECT_EQ(ReadBytes(RegFile("sound.ptr")), Int32sBytes({1}));
}

TEST_F(RegistryMembers, AddMemberWithSlotSetsTheSlotOfANewOrExistingMember) {
  TRegistry videos(rkVideo, "video");
  EXPECT_EQ(videos.AddMemberWithSlot("clip.avi", 12), 1);
  // The same name gives the same member, and its slot 12 is overwritten by 13.
  EXPECT_EQ(videos.AddMemberWithSlot("clip.avi", 13), 1);
  EXPECT_EQ(videos.GetFilespaceSlot(1), 13);
  EXPECT_EQ(videos.AddMemberWithSlot("", 14), 0);
}

TEST_F(RegistryMembers, FillOutAppendsEmptyMembers) {
  host.translation = "Polish";
  std::filesystem::create_directories(host.folder + "/translat");
  TTranslationRegistry translations;
  EXPECT_TRUE(translations.FillOut(0));
  EXPECT_TRUE(translations.FillOut(60));
  EXPECT_EQ(translations.GetMemberCount(), 60);
  // An empty member is 30 zero bytes. Its text position is therefore 0, which is also the mark of
  // a deleted member, so these records can be reused.
  EXPECT_EQ(ReadBytes(host.folder + "/translat/Polish.mem"), std::string(60 * 30, '\0'));
  // The argument is the count to reach, not the number to add, so a second call with 60 changes
  // nothing.
  EXPECT_TRUE(translations.FillOut(60));
  EXPECT_EQ(translations.GetMemberCount(), 60);
  // Empty members are free for reuse.
  random.reals = {0.5};
  const std::int32_t m = translations.AddText(u"tak");
  EXPECT_EQ(m, 31);  // round(0.5 * 59) + 1, halves to even: 30 + 1
  translations.AddText(u"keep");  // keeps the files at destruction
}

TEST_F(RegistryMembers, DeletingAMemberBlanksItsNameAndKeepsItsUsers) {
  TRegistry images(rkImage, "image");
  images.AddText(u"first");
  std::int32_t m = images.FindOrAddText(u"second", 9);
  ASSERT_EQ(m, 2);
  images.SetFilespaceSlot(m, 44);
  images.SetSlotData(m, 3);
  // Answering no must leave the member whole; the same call with yes below then does the deletion.
  boxes.answers = {idNo};
  images.DeleteMember(m, true);
  ASSERT_EQ(boxes.Count("MsgDialogYesNo"), 1);
  EXPECT_EQ(boxes.LastText(), "Deleted member has 1 user(s)\r\nMember=second\r\nDelete anyway?");
  EXPECT_FALSE(images.IsDeleted(m));

  boxes.answers = {idYes};
  images.DeleteMember(m, true);
  EXPECT_TRUE(images.IsDeleted(m));
  EXPECT_EQ(host.droppedFiles, 1);
  // The whole entry is overwritten in place with bytes of value 2: six letters plus 6 gives 12.
  // The pool does not shrink, so the positions of other entries stay valid.
  EXPECT_EQ(ReadBytes(RegFile("image.reg")), RegEntryBytes("first", 1) + std::string(12, '\2'));
  // Text position, format and slot data cleared; use count, user list and entry length stay.
  TMemberBytes expected{.useCount = 1, .textPos = 0, .textLen = 12, .firstUser = 1};
  EXPECT_EQ(ReadBytes(RegFile("image.mem")).substr(30), expected.Bytes());
  EXPECT_EQ(ReadBytes(RegFile("image.ptr")), Int32sBytes({1}));
}

TEST_F(RegistryMembers, LexiconMembersAreDeletedWithoutAQuestion) {
  TLexiconRegistry lexicon;
  std::int32_t m = lexicon.FindOrAddText(u"word", 3);
  lexicon.DeleteMember(m, true);
  EXPECT_EQ(boxes.Count("MsgDialogYesNo"), 0);
  EXPECT_TRUE(lexicon.IsDeleted(m));
}

TEST_F(RegistryMembers, DeletingIsRefusedBelowFullAccessAndForTheLastCategory) {
  TCategoryRegistry categories;  // holds its default category
  SetAccessMode(amLearn);
  // Below full access the call returns without a box; the refusal with a message belongs to full
  // access.
  categories.DeleteMember(1, false);
  EXPECT_FALSE(categories.IsDeleted(1));
  EXPECT_TRUE(boxes.shown.empty());
  SetAccessMode(amFull);
  categories.DeleteMember(1, false);
  EXPECT_FALSE(categories.IsDeleted(1));
  EXPECT_EQ(boxes.LastText(), "Cannot delete the default category");
  // With a second category present, the first is no longer the last one and may go.
  categories.AddText(u"Second");
  categories.DeleteMember(1, false);
  EXPECT_TRUE(categories.IsDeleted(1));
}

TEST_F(RegistryMembers, DeletingATextDeletesItsTranslation) {
  host.translation = "German";
  std::filesystem::create_directories(host.folder + "/translat");
  TTextRegistry texts(rkText, nullptr, "text");
  TTranslationRegistry translations;
  // Deleting a text reaches the translation registry through this table of the host, so both must
  // be entered before the deletion.
  host.registries = {{rkText, &texts}, {rkTranslation, &translations}};
  texts.AddText(u"dog");
  texts.AddText(u"cat");
  translations.FillOut(2);
  // Text and translation belong together by member number. The value 0.0 leads to round(0.0 * 1) +
  // 1 = 1, which puts Hund in the record that matches dog.
  random.reals = {0.0};
  ASSERT_EQ(translations.AddText(u"Hund"), 1);
  translations.AddText(u"Katze");
  texts.DeleteMember(1, false);
  EXPECT_TRUE(translations.IsDeleted(1));
  EXPECT_FALSE(translations.IsDeleted(3));
  // The table holds pointers to local registries, so it is emptied before they are destroyed.
  host.registries.clear();
}

TEST_F(RegistryMembers, DeletingARedirectedMemberChangesNothing) {
  TRegistry images(rkImage, "image");
  images.AddText(u"target");
  images.AddText(u"merged");
  images.SetRedirection(2, 1, rdMerged);
  const std::string before = ReadBytes(RegFile("image.mem"));
  // The number 2 leads on to its target 1. Since the two differ, the call reports the mismatch and
  // stops, which keeps the target from being deleted by way of a merged member.
  images.DeleteMember(2, false);
  EXPECT_EQ(ReadBytes(RegFile("image.mem")), before);
  EXPECT_FALSE(images.IsDeleted(1));
  EXPECT_EQ(boxes.LastText(), "Deleted member position mismatch:\r\n   Original position: 2\r\n   Deleted position: 1");
}

}  // namespace
}  // namespace qv
