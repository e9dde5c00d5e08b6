// Registry files: creation, reading files written elsewhere, writing bytes another
// program reads, opening failures, field readers and writers, and destruction.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "foundation/last_resort_box.h"
#include "foundation/reporting.h"
#include "registries/registry.h"
#include "registries/registry_kinds.h"
#include "registry_test_support.h"

namespace qv {
namespace {

using test::Int32sBytes;
using test::ReadBytes;
using test::RegEntryBytes;
using test::TMemberBytes;
using test::TRegistryImage;
using test::W;
using test::WriteBytes;

// Checks that a registry and its files agree: the bytes it writes, what it makes of files laid
// down beforehand, and how it answers a missing file or a bad member number. A typical case writes
// files through TRegistryImage or adds texts, acts on a registry object, then compares raw bytes
// on disk or the boxes recorded in boxes.shown. Some objects live in an inner block because
// destruction also works on the files. The access mode and the rebuilding switch are global, so
// they are set before the call they are meant to affect.
class RegistryFiles : public test::RegistryTest {};

TEST_F(RegistryFiles, NewRegistryCreatesItsEmptyFiles) {
  {
    TTextRegistry texts(rkText, nullptr, "text");
    EXPECT_EQ(texts.GetMemberCount(), 0);
    for (const char* ext : {".mem", ".reg", ".lst", ".ptr", ".rtf"}) {
      EXPECT_TRUE(Exists(RegFile(std::string("text") + ext))) << ext;
      EXPECT_EQ(ReadBytes(RegFile(std::string("text") + ext)), "") << ext;
    }
    texts.AddText(u"x");  // keeps the files at destruction
  }
  TFontRegistry fonts;
  EXPECT_TRUE(Exists(RegFile("font.dat")));
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(RegistryFiles, AddedMembersAreWrittenByteForByte) {
  {
    TTextRegistry texts(rkText, nullptr, "text");
    EXPECT_EQ(texts.AddText(u"beta"), 1);
    // The user number 77 goes to the list file. AddText takes no user, which is why beta keeps use
    // count 0 and alpha gets 1.
    EXPECT_EQ(texts.FindOrAddText(u"Alpha", 77), 2);
  }
  TMemberBytes beta{.useCount = 0, .format = 3, .textPos = 1, .textLen = 10};
  // An entry takes its text plus 6 bytes and positions count from 1: beta has 4 + 6 = 10 bytes at
  // position 1, so Alpha starts at 11 with 5 + 6 = 11 bytes.
  TMemberBytes alpha{.useCount = 1, .format = 3, .textPos = 11, .textLen = 11, .firstUser = 1};
  EXPECT_EQ(ReadBytes(RegFile("text.mem")), beta.Bytes() + alpha.Bytes());
  EXPECT_EQ(ReadBytes(RegFile("text.reg")), RegEntryBytes("beta", 1) + RegEntryBytes("Alpha", 2));
  // One user record: the user 77, then 0 because no further user follows. The firstUser value 1 in
  // alpha's record points here, counting from 1.
  EXPECT_EQ(ReadBytes(RegFile("text.lst")), Int32sBytes({77, 0}));
  // Member numbers in name order, not in order of adding: Alpha (2) stands before beta (1).
  EXPECT_EQ(ReadBytes(RegFile("text.ptr")), Int32sBytes({2, 1}));
}

TEST_F(RegistryFiles, ReadsFilesWrittenByAnotherProgram) {
  TRegistryImage image;
  // Each member is given as stored bytes, format and use count. The second text is in the Windows
  // code page and the third in UTF-8, so one pool mixes both encodings.
  image.members = {{"Zebra", 3, 2}, {"\xE9t\xE9", 0, 1}, {"caf\xC3\xA9", 3, 0}};
  image.index = {3, 1, 2};  // café, Zebra, été (É sorts after Z)
  image.Write(RegFile("comment"));
  TTextRegistry comments(rkComment, nullptr, "comment");
  ASSERT_EQ(comments.GetMemberCount(), 3);
  ASSERT_EQ(comments.SubsetSize(0), 3);
  std::int32_t m = 2;
  EXPECT_EQ(comments.GetMemberText(m), u"\u00E9t\u00E9");  // format 0: the Windows code page
  m = 3;
  EXPECT_EQ(comments.GetMemberText(m), u"caf\u00E9");  // format 3: UTF-8
  EXPECT_EQ(comments.GetMemberFormat(2), 0);
  EXPECT_EQ(comments.GetReferenceCount(1), 2);
  // Zebra's entry takes 5 + 6 = 11 bytes from position 1, so the second entry starts at 12; its
  // three stored bytes give the length 3 + 6 = 9.
  EXPECT_EQ(comments.GetTextPosition(2), 12);
  EXPECT_EQ(comments.GetTextLength(2), 9);
  std::int32_t found = 0;
  // The search takes the stored bytes and gives back the member number, not the place in the
  // index: Zebra is second in the index but member 1.
  EXPECT_TRUE(comments.FindMember("Zebra", found));
  EXPECT_EQ(found, 1);
  EXPECT_TRUE(comments.FindMember("\xE9t\xE9", found));
  EXPECT_EQ(found, 2);
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(RegistryFiles, RebuildingRegistryUsesPrefixedFilesAndPlainDescriptions) {
  TRegistryImage image;
  image.members = {{"kept"}};
  image.index = {1};
  image.Write(RegFile("text"));
  // The switch must be set before the registry is created, because the base name and the files are
  // chosen then.
  RegistrySwitches().Rebuilding = true;
  TTextRegistry texts(rkText, nullptr, "text");
  EXPECT_EQ(texts.BaseName(), "Rtext");
  EXPECT_EQ(texts.GetMemberCount(), 0);
  EXPECT_EQ(texts.AddText(u"new"), 1);
  EXPECT_TRUE(Exists(RegFile("Rtext.mem")));
  // The files without the prefix keep their old content, so a rebuild can fill its own set without
  // touching the one it replaces.
  EXPECT_EQ(ReadBytes(RegFile("text.reg")), RegEntryBytes("kept", 1));
  // The description drops the R that the rebuild put before the name: Rtext is shown as Text.
  EXPECT_EQ(texts.DescribeMember(1), "Text #1: \"new\"");
}

TEST_F(RegistryFiles, DescriptionDropsALeadingROfAnyBaseName) {
  TRegistry rivers(rkImage, "rivers");
  rivers.AddText(u"Nile");
  EXPECT_EQ(rivers.DescribeMember(1), "Ivers #1: \"Nile\"");
}

TEST_F(RegistryFiles, MissingPoolStartsEmptyInFullModeAndNothingIsCreatedInReadMode) {
  TRegistryImage image;
  image.members = {{"one"}, {"two"}};
  image.index = {1, 2};
  image.Write(RegFile("image"));
  // The member and index files still describe two members, but the pool holding their texts is
  // gone.
  std::filesystem::remove(RegFile("image.reg"));
  {
    SetAccessMode(amRead);
    TImageRegistry images;
    EXPECT_FALSE(Exists(RegFile("image.reg")));
    // The count is still 2 although the opening failed, while a field read gives the neutral 0.
    EXPECT_EQ(images.GetMemberCount(), 2);
    EXPECT_EQ(images.GetMemberFormat(1), 0);
    ASSERT_EQ(boxes.Count("MsgDialogFatalError"), 1);
    EXPECT_NE(boxes.Texts("MsgDialogFatalError")[0].find("Cannot open registry files\r\nRegistry=" + RegFile("image")),
              std::string::npos);
    EXPECT_FALSE(images.FilesOpen());
  }
  // The read-mode object is destroyed before the mode changes, so the next one starts afresh with
  // full access.
  SetAccessMode(amFull);
  TImageRegistry images;
  // Without the pool the old records have no texts to point to, so full access empties the member
  // and index files too instead of keeping two nameless members.
  EXPECT_EQ(images.GetMemberCount(), 0);
  EXPECT_EQ(ReadBytes(RegFile("image.mem")), "");
  EXPECT_EQ(ReadBytes(RegFile("image.ptr")), "");
  EXPECT_TRUE(Exists(RegFile("image.reg")));
}

TEST_F(RegistryFiles, MemberFileOpenFailureIsFatal) {
  TSoundRegistry sounds;
  sounds.AddText(u"bell");
  // The files are opened again for the next call, so a member file removed in between makes that
  // call fail. Even full access does not recreate it here; the read gives 0 after the fatal box.
  std::filesystem::remove(RegFile("sound.mem"));
  boxes.shown.clear();
  EXPECT_EQ(sounds.GetMemberFormat(1), 0);
  ASSERT_EQ(boxes.Count("MsgDialogFatalError"), 1);
  EXPECT_NE(boxes.shown[0].text.find("Error accessing file\r\n" + RegFile("sound.mem")), std::string::npos);
  EXPECT_FALSE(sounds.FilesOpen());
}

TEST_F(RegistryFiles, MemberNumberOutOfRangeIsReportedOnceAndBecomesZero) {
  TRegistry styles(rkStyle, "style");
  styles.AddText(u"a.css");
  std::int32_t n = 5;
  // True means the number was bad. The argument is then set to 0, the number that field readers
  // and writers accept without any effect.
  EXPECT_TRUE(styles.CheckPosition(n));
  EXPECT_EQ(n, 0);
  EXPECT_EQ(host.modifiedBits, 4);
  ASSERT_EQ(boxes.Count("MsgDialogError"), 1);
  EXPECT_EQ(boxes.LastText(),
            "Style registry access error!\r\n   Accessing registry member that does not exist\r\n"
            "   Position=5\r\n   Highest position=1");
  n = -1;
  EXPECT_TRUE(styles.CheckPosition(n));
  EXPECT_EQ(n, 0);
  n = 1;
  EXPECT_FALSE(styles.CheckPosition(n));
}

TEST_F(RegistryFiles, AnErrorThatCannotBeReportedEndsInTheSystemsFatalErrorBox) {
  // The progress box of a running operation that fails while taking the report.
  class TFailingReceiver final : public TProgressReceiver {
   public:
    // Throwing here makes the ordinary way of reporting fail, which leaves the last-resort box as
    // the way out.
    void ReportMessage(const std::string&, bool) override { throw std::runtime_error("no room"); }
  } failing;
  std::vector<std::pair<std::string, std::string>> shown;
  const TLastResortBox previousBox = InstallLastResortBox(
      [&](const std::string& msg, const std::string& caption) { shown.emplace_back(msg, caption); });
  TProgressReceiver* previous = CurrentProgressBox();
  SetCurrentProgressBox(&failing);
  TRegistry styles(rkStyle, "style");
  ReportRegistryError(styles, "Cannot read");
  // Both globals are put back before the test ends: the receiver and the list captured by the
  // lambda are locals, and destroying the registry must not report through them.
  SetCurrentProgressBox(previous);
  InstallLastResortBox(previousBox);
  // The box carries a fixed text rather than the original message, and the exception does not
  // reach the caller.
  EXPECT_EQ(shown, (std::vector<std::pair<std::string, std::string>>{{"Fatal error!", "Quit Quelvaron!"}}));
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(RegistryFiles, MemberZeroReadsNeutralAndWritesNothing) {
  TRegistry scripts(rkScript, "script");
  scripts.AddText(u"run");
  const std::string before = ReadBytes(RegFile("script.mem"));
  EXPECT_EQ(scripts.GetMemberFormat(0), 0);
  EXPECT_EQ(scripts.GetFilespaceSlot(0), 0);
  EXPECT_EQ(scripts.GetSlotData(0), 0);
  EXPECT_EQ(scripts.GetTextPosition(0), 0);
  EXPECT_EQ(scripts.GetTextLength(0), 0);
  EXPECT_TRUE(scripts.IsDeleted(0));
  scripts.SetMemberFormat(0, 5);
  scripts.SetFilespaceSlot(0, 5);
  scripts.SetSlotData(0, 5);
  // The target and type are nonzero, so a write that went through would show in the byte
  // comparison below.
  scripts.SetRedirection(0, 1, 1);
  EXPECT_EQ(ReadBytes(RegFile("script.mem")), before);
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(RegistryFiles, FieldWritersChangeOneFieldAndSlotsNeedFullAccess) {
  TRegistry videos(rkVideo, "video");
  videos.AddText(u"clip");
  videos.SetMemberFormat(1, 4);
  videos.SetFilespaceSlot(1, 99);
  videos.SetSlotData(1, 1234);
  // A redirection of 0, 0 leaves the record as an ordinary member, so it adds nothing to the
  // expected bytes.
  videos.SetRedirection(1, 0, 0);
  TMemberBytes expected{.format = 4, .textPos = 1, .textLen = 10, .slot = 99, .slotData = 1234};
  EXPECT_EQ(ReadBytes(RegFile("video.mem")), expected.Bytes());
  // Below full access both slot writers do nothing, and the values read back are the earlier ones.
  SetAccessMode(amLearn);
  videos.SetFilespaceSlot(1, 5);
  videos.SetSlotData(1, 5);
  EXPECT_EQ(videos.GetFilespaceSlot(1), 99);
  EXPECT_EQ(videos.GetSlotData(1), 1234);
}

TEST_F(RegistryFiles, SlotOfADeletedMemberIsZeroOrMinusOneForTemplates) {
  TRegistryImage image;
  image.members = {{"gone"}, {"live"}};
  image.index = {2};
  for (const char* base : {"template", "image"}) image.Write(RegFile(base));
  // Member 1 deleted: text position 0, slot left at 8.
  TMemberBytes deleted{.slot = 8};
  TMemberBytes live{.format = 3, .textPos = 11, .textLen = 10, .slot = 9};
  // Replaces the member files just written, so that record 1 counts as deleted while the pool and
  // index stay. The live text starts at 11 because the entry of "gone" takes 4 + 6 = 10 bytes.
  for (const char* base : {"template", "image"}) WriteBytes(RegFile(std::string(base) + ".mem"), deleted.Bytes() + live.Bytes());
  TTemplateRegistry templates;
  TImageRegistry images;
  // The 8 left in the record is not handed out for a deleted member. Callers see -1 from templates
  // and 0 from other kinds such as images.
  EXPECT_EQ(templates.GetFilespaceSlot(1), -1);
  EXPECT_EQ(images.GetFilespaceSlot(1), 0);
  EXPECT_EQ(templates.GetFilespaceSlot(2), 9);
  EXPECT_EQ(images.GetFilespaceSlot(2), 9);
}

TEST_F(RegistryFiles, EmptyIndexDeletesTheFilesOnlyWhenNoLiveMemberRemains) {
  {
    // No member is ever added, so destruction finds both the index and the member file empty and
    // removes the files.
    TRegistry binaries(rkBinary, "program");
    EXPECT_TRUE(Exists(RegFile("program.mem")));
  }
  EXPECT_FALSE(Exists(RegFile("program.mem")));
  EXPECT_FALSE(Exists(RegFile("program.ptr")));

  // An index lost while the member file still holds members: the files stay.
  TRegistryImage image;
  image.members = {{"a"}, {"b"}};
  image.index = {};
  image.Write(RegFile("program"));
  { TRegistry binaries(rkBinary, "program"); }
  EXPECT_TRUE(Exists(RegFile("program.mem")));
  EXPECT_TRUE(Exists(RegFile("program.reg")));
  ASSERT_EQ(boxes.Count("MsgDialogError"), 1);
  // A match at position 0 tests the start of the message: the index reports 0 entries while two
  // live members are found.
  EXPECT_EQ(boxes.LastText().rfind("Wrong size of registry index\r\nReported: 0\r\nFound: 2", 0), 0u);
}

TEST_F(RegistryFiles, ClosingWritesTheMainIndexOnlyInFullAccess) {
  TRegistry images(rkImage, "image");
  bool wasClosed = false;
  // The flag comes back true when this call did the opening. Passing it to CloseFiles lets the
  // outermost pair do the real closing, so inner calls such as AddText leave the files open.
  images.OpenFiles(wasClosed);
  ASSERT_TRUE(wasClosed);
  images.AddText(u"b");
  images.AddText(u"a");
  EXPECT_EQ(ReadBytes(RegFile("image.ptr")), "");  // inside the outermost pair nothing is saved
  SetAccessMode(amLearn);
  images.CloseFiles(wasClosed);
  EXPECT_EQ(ReadBytes(RegFile("image.ptr")), "");
  // Pool entries are written as members are added; the index alone waits for the outermost close.
  EXPECT_EQ(ReadBytes(RegFile("image.reg")), RegEntryBytes("b", 1) + RegEntryBytes("a", 2));
  SetAccessMode(amFull);
  // The unsaved index survives the close in the lower mode, and the next outermost pair with full
  // access writes it: a (2) before b (1).
  images.OpenFiles(wasClosed);
  images.CloseFiles(wasClosed);
  EXPECT_EQ(ReadBytes(RegFile("image.ptr")), Int32sBytes({2, 1}));
  const auto written = std::filesystem::last_write_time(RegFile("image.ptr"));
  // Setting the file time back an hour makes a rewrite visible even if it would store the same
  // bytes. The time stays, so an unchanged index is not written again.
  std::filesystem::last_write_time(RegFile("image.ptr"), written - std::chrono::hours(1));
  images.OpenFiles(wasClosed);
  images.CloseFiles(wasClosed);
  EXPECT_EQ(std::filesystem::last_write_time(RegFile("image.ptr")), written - std::chrono::hours(1));
  // In read access no subset file is written.
  images.OpenFiles(wasClosed);
  images.AddText(u"c");
  SetAccessMode(amRead);
  images.CloseFiles(wasClosed);
  EXPECT_EQ(ReadBytes(RegFile("image.ptr")), Int32sBytes({2, 1}));
  SetAccessMode(amFull);
}

TEST_F(RegistryFiles, ChangesOnDiskAreSeenAtTheNextOpening) {
  TRegistry images(rkImage, "image");
  images.AddText(u"a");
  // A second object on the same files adds member 2 while the first still holds a count of 1 in
  // memory.
  TRegistry again(rkImage, "image");
  again.AddText(u"b");
  bool wasClosed = false;
  images.OpenFiles(wasClosed);  // the first object reads the files anew
  EXPECT_EQ(images.GetMemberCount(), 2);
  std::int32_t m = 2;
  EXPECT_EQ(images.GetMemberText(m), u"b");
  images.CloseFiles(wasClosed);
}

TEST_F(RegistryFiles, FilesWhoseNamesDifferInCaseAreFound) {
  TRegistryImage image;
  image.members = {{"Upper"}};
  image.index = {1};
  image.Write(RegFile("SOUND"));
  TSoundRegistry sounds;
  EXPECT_EQ(sounds.GetMemberCount(), 1);
  std::int32_t m = 1;
  EXPECT_EQ(sounds.GetMemberText(m), u"Upper");
  // The registry took over the upper-case files instead of creating a second set under its own
  // spelling.
  EXPECT_FALSE(Exists(RegFile("sound.mem")));
}

}  // namespace
}  // namespace qv
