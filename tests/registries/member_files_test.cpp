#include "registries/member_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "collection/element_data_fixture.h"
#include "collection/filespace.h"
#include "collection/collection_options.h"
#include "collection/collection_days.h"
#include "foundation/file_ops.h"
#include "foundation/system_info.h"
#include "registries/registry_host.h"
#include "registries/rich_members.h"
#include "registries/internalize_files.h"
#include "foundation/progress_box.h"
#include "support/recording_desktop.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

class MemberFiles : public test::ElementDataTest {
 protected:
  TRegistry& Texts() { return Registry(rkText); }
  // Every file under the collection's elements folder, relative to it.
  std::vector<std::string> FilespaceFiles() {
    std::vector<std::string> files;
    const fs::path root = db.CollectionFile("elements");
    std::error_code ec;
    if (!fs::exists(root, ec)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
      if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), root).generic_string());
    std::sort(files.begin(), files.end());
    return files;
  }
  std::string Outside(const std::string& name, const std::string& bytes) {
    const std::string path = home.File("outside/" + name);
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::string SlotFile(TRegistry& registry, std::int32_t member) {
    std::string path;
    std::int32_t m = member;
    return GetMemberFile(db, registry, m, fmSearch, path, false) == mfsFound ? path : "";
  }
};

// The element's text is edited again and again, as the HTML view saves it: each new text
// is a new member with its own file and the element leaves the old member, which goes
// with its file. The filespace holds the live file only, and the slots come back.
TEST_F(MemberFiles, EditingAnHtmlTextManyTimesLeavesOnlyTheLiveFile) {
  const std::int32_t element = Add();
  std::int32_t member = 0;
  for (int edit = 0; edit < 25; ++edit) {
    const std::u16string text = u"Version " + std::u16string(1, static_cast<char16_t>(u'A' + edit));
    std::int32_t next = Texts().AddText(text);
    ASSERT_GT(next, 0);
    ASSERT_TRUE(WriteHTMLToMember(db, Texts(), "<p><b>" + std::string(1, static_cast<char>('A' + edit)) + "</b></p>", next));
    Texts().AddMemberUser(next, element);
    if (member != 0) Texts().RemoveMemberUser(member, element);
    member = next;
  }
  const std::int32_t slot = Texts().GetFilespaceSlot(member);
  ASSERT_GT(slot, 0);
  EXPECT_EQ(FilespaceFiles(), std::vector<std::string>{FileSpacePath(slot) + ".htm"});
  EXPECT_EQ(ReadTextFile(SlotFile(Texts(), member)), "<p><b>Y</b></p>");
  // The slots of the dropped files were given back: no more than two were ever in use.
  EXPECT_LE(db.Header().SlotCounter, 3);
}

// A member that still has users keeps its slot with a deleted marker; one without users
// frees it. A slot with a companion and a link counts one file and is cleaned whole.
TEST_F(MemberFiles, DroppingAnObjectLeavesAMarkerOnlyWhileUsersRemain) {
  TRegistry& sounds = Registry(rkSound);
  RegistrySwitches().Quiet = true;
  std::int32_t used = ImportObject(db, sounds, Outside("a.wav", "RIFFdata"), "bell", true);
  const std::int32_t unused = ImportObject(db, sounds, Outside("b.wav", "RIFFmore"), "gong", true);
  RegistrySwitches().Quiet = false;
  ASSERT_GT(used, 0);
  ASSERT_GT(unused, 0);
  const std::int32_t usedSlot = sounds.GetFilespaceSlot(used);
  const std::int32_t unusedSlot = sounds.GetFilespaceSlot(unused);
  std::ofstream(db.GetSlotPath(unusedSlot, "par", stPrimary)) << "companion";
  EXPECT_TRUE(SlotFile(sounds, used).ends_with(std::to_string(usedSlot) + ".wav"));
  std::int32_t user = used;
  sounds.AddMemberUser(user, Add());

  sounds.DeleteMember(used, false);
  sounds.DeleteMember(unused, false);
  EXPECT_EQ(FilespaceFiles(), std::vector<std::string>{FileSpacePath(usedSlot) + ".del"});
  EXPECT_TRUE(db.IsSlotFree(unusedSlot));
  EXPECT_FALSE(db.IsSlotFree(usedSlot));
  // The deleted member's lookup gives the marker, and with `clear` the caller's member 0.
  std::string path;
  std::int32_t m = used;
  EXPECT_EQ(FindMemberFile(db, sounds, m, fmPrimary, path, true), mfsDeleted);
  EXPECT_TRUE(path.ends_with(".del"));
  EXPECT_EQ(m, 0);
}

TEST_F(MemberFiles, TwoObjectFilesInASlotAreReportedAndKept) {
  TRegistry& sounds = Registry(rkSound);
  RegistrySwitches().Quiet = true;
  const std::int32_t member = ImportObject(db, sounds, Outside("a.wav", "RIFF"), "", true);
  RegistrySwitches().Quiet = false;
  const std::int32_t slot = sounds.GetFilespaceSlot(member);
  std::ofstream(db.GetSlotPath(slot, "mp3", stPrimary)) << "ID3";
  sounds.DeleteMember(member, false);
  EXPECT_NE(boxes.LastText().find("Multiple files at filespace slot:"), std::string::npos);
  EXPECT_EQ(FilespaceFiles().size(), 2u);
}

// An OLE object's file is the slot's base path, or the one object file that its import
// left there: a stray file beside it is never taken for the object's.
TEST_F(MemberFiles, AnOleObjectIsFoundAsItsOwnFileOnly) {
  TRegistry& oles = Registry(rkOLE);
  RegistrySwitches().Quiet = true;
  const std::int32_t member = AddObject(db, oles, Outside("sheet.ods", "PK.."), "", true, 0);
  RegistrySwitches().Quiet = false;
  ASSERT_GT(member, 0);
  const std::int32_t slot = oles.GetFilespaceSlot(member);
  const std::string imported = db.GetSlotPath(slot, "ods", stPrimary);
  EXPECT_EQ(SlotFile(oles, member), imported);
  // A second file at the slot makes the object's file unknown, not the other file.
  std::ofstream(db.GetSlotPath(slot, "txt", stPrimary)) << "stray";
  std::string path;
  std::int32_t m = member;
  EXPECT_EQ(GetMemberFile(db, oles, m, fmPrimary, path, false), mfsMissing) << path;
  // An object stored at the base path itself is that file.
  std::ofstream(db.GetSlotPath(slot, "", stPrimary)) << "object";
  EXPECT_EQ(SlotFile(oles, member), db.GetSlotPath(slot, "", stPrimary));
}

// A link file stands for a file outside the collection; a link to a missing file gives
// status 2 with the target as the path.
TEST_F(MemberFiles, LinkedMembersReachTheOutsideFile) {
  TRegistry& images = Registry(rkImage);
  RegistrySwitches().Quiet = true;
  const std::string picture = Outside("photo.png", "\x89PNG....");
  const std::int32_t member = LinkExternalFile(db, images, picture);
  RegistrySwitches().Quiet = false;
  ASSERT_GT(member, 0);
  EXPECT_EQ(images.GetMemberFormat(member), 5);
  EXPECT_TRUE(IsLinkedMember(db, images, member));
  EXPECT_TRUE(IsExternalMember(db, images, member));
  EXPECT_EQ(SlotFile(images, member), picture);
  fs::remove(picture);
  std::string path;
  std::int32_t m = member;
  EXPECT_EQ(GetMemberFile(db, images, m, fmSearch, path, false), mfsMissing);
  EXPECT_EQ(path, picture);
  // Deleting the member takes the link file with it, never the outside file's place.
  images.DeleteMember(member, false);
  EXPECT_TRUE(FilespaceFiles().empty());
}

TEST_F(MemberFiles, ReplacingAMemberFileKeepsOneFileAndFollowsTheFormat) {
  TRegistry& images = Registry(rkImage);
  RegistrySwitches().Quiet = true;
  const std::int32_t member = ImportRegistryFile(db, images, Outside("p.gif", "GIF89a"), "", false, true, 0);
  RegistrySwitches().Quiet = false;
  ASSERT_GT(member, 0);
  EXPECT_EQ(images.GetMemberFormat(member), 1);
  const std::int32_t slot = images.GetFilespaceSlot(member);
  // A work file or a file no picture format names is refused: the picture stays.
  for (const char* name : {"trimmed.jpg.tmp", "notes.txt"}) {
    SCOPED_TRACE(name);
    boxes.shown.clear();
    EXPECT_FALSE(ReplaceMemberFile(db, images, member, Outside(name, "JFIF")));
    EXPECT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(FilespaceFiles(), std::vector<std::string>{FileSpacePath(slot) + ".gif"});
    EXPECT_EQ(images.GetMemberFormat(member), 1);
  }
  ASSERT_TRUE(ReplaceMemberFile(db, images, member, Outside("q.JPEG", "JFIF")));
  EXPECT_EQ(FilespaceFiles(), std::vector<std::string>{FileSpacePath(slot) + ".jpg"});
  EXPECT_EQ(images.GetMemberFormat(member), 2);
  EXPECT_EQ(ReadTextFile(SlotFile(images, member)), "JFIF");
  ASSERT_TRUE(WriteMemberFile(db, images, "JFIF2", member));
  EXPECT_EQ(ReadTextFile(SlotFile(images, member)), "JFIF2");
}

// A video of an old collection named .mpeg is found under the .mpg name; a member whose
// .mpg is there keeps it, whatever .mpeg file lies beside it.
TEST_F(MemberFiles, AnOldMpegNameIsTakenOnlyWhereTheMpgIsMissing) {
  TRegistry& videos = Registry(rkVideo);
  RegistrySwitches().Quiet = true;
  const std::int32_t kept = ImportRegistryFile(db, videos, Outside("a.mpg", "the member's own video"), "", false, true, 0);
  const std::int32_t old = ImportRegistryFile(db, videos, Outside("b.mpg", "replaced"), "", false, true, 0);
  RegistrySwitches().Quiet = false;
  ASSERT_GT(kept, 0);
  ASSERT_GT(old, 0);
  const std::string keptFile = SlotFile(videos, kept);
  ASSERT_EQ(fs::path(keptFile).extension(), ".mpg");
  const std::string keptMpeg = fs::path(keptFile).replace_extension(".mpeg").string();
  std::ofstream(keptMpeg, std::ios::binary) << "stray";
  // The other member's file as an old collection named it.
  const std::string oldFile = SlotFile(videos, old);
  const std::string oldMpeg = fs::path(oldFile).replace_extension(".mpeg").string();
  fs::rename(oldFile, oldMpeg);
  std::ofstream(oldMpeg, std::ios::binary) << "the old video";

  SlotFile(videos, kept);
  EXPECT_EQ(ReadTextFile(keptFile), "the member's own video");
  EXPECT_EQ(ReadTextFile(keptMpeg), "stray");
  EXPECT_EQ(SlotFile(videos, old), oldFile);
  EXPECT_EQ(ReadTextFile(oldFile), "the old video");
  EXPECT_FALSE(fs::exists(oldMpeg));
}

// ---- Import ------------------------------------------------------------------------------------------

// A file imported without a name is offered, and named, by its path; a name given stays;
// a cancelled name imports nothing.
TEST_F(MemberFiles, AFileImportedWithoutANameIsNamedByItsPath) {
  TRegistry& sounds = Registry(rkSound);
  const std::string song = Outside("music/song.wav", "RIFF");
  const std::string other = Outside("music/other.wav", "RIFF");
  auto name = [&](std::int32_t m) { return sounds.GetMemberRawText(m); };
  boxes.inputs = {"Chorus", "Verse", "\x1b"};
  const std::int32_t offered = ImportRegistryFile(db, sounds, song, "", false, true, 0);
  const std::int32_t named = ImportObject(db, sounds, song, "Verse", true);
  EXPECT_EQ(ImportObject(db, sounds, other, "", true), 0);
  ASSERT_EQ(boxes.proposals, (std::vector<std::string>{song, "Verse", other}));
  EXPECT_EQ(boxes.shown.at(0).link, "New registry member name");
  EXPECT_EQ(name(offered), "Chorus");
  EXPECT_EQ(name(named), "Verse");
  RegistrySwitches().Quiet = true;
  const std::int32_t quiet = ImportObject(db, sounds, other, "", true);
  RegistrySwitches().Quiet = false;
  EXPECT_EQ(name(quiet), other);
}

// A member added with a new slot under a name another member has already is a new member
// with a unique name: the first keeps its slot and its file (the same file imported again
// after it changed, or another file of the same path name).
TEST_F(MemberFiles, ANewSlotUnderATakenNameNeverTakesOverTheOtherMember) {
  const std::string sheet = Outside("sheet.ods", "PK first");
  struct {
    const char* way;
    TRegistryKind kind;
    std::function<std::int32_t(const std::string& bytes)> add;
    std::string name;
  } const rows[] = {
      {"OLE import", rkOLE,
       [&](const std::string& bytes) {
         Outside("sheet.ods", bytes);
         return AddObject(db, Registry(rkOLE), sheet, "", true, 0);
       },
       sheet},
      {"New slot", rkScript,
       [&](const std::string& bytes) {
         const std::int32_t m = AddMemberWithNewSlot(db, Registry(rkScript), "data");
         return m > 0 && WriteMemberFile(db, Registry(rkScript), bytes, m) ? m : 0;
       },
       "data"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.way);
    TRegistry& registry = Registry(row.kind);
    const std::int32_t first = row.add("PK first");
    const std::int32_t second = row.add("PK second");
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    EXPECT_NE(first, second);
    EXPECT_NE(registry.GetFilespaceSlot(first), registry.GetFilespaceSlot(second));
    EXPECT_EQ(ReadTextFile(SlotFile(registry, first)), "PK first");
    EXPECT_EQ(ReadTextFile(SlotFile(registry, second)), "PK second");
    std::int32_t m = first;
    EXPECT_EQ(registry.GetMemberRawText(m), row.name);
    m = second;
    EXPECT_EQ(registry.GetMemberRawText(m).rfind(row.name, 0), 0u);
  }
}

TEST_F(MemberFiles, EveryFileKindGoesToItsRegistryInItsWay) {
  RegistrySwitches().Quiet = true;
  const std::int32_t plain = AddObject(db, Texts(), Outside("note.txt", "caf\xc3\xa9 au lait\r\n"), "", true, 0);
  EXPECT_EQ(Text(rkText, plain), u"caf\u00e9 au lait");
  EXPECT_EQ(Texts().GetMemberFormat(plain), mfUtf8Text);
  const std::int32_t other = AddObject(db, Texts(), Outside("note.dat", "plain words"), "", true, 0);
  EXPECT_EQ(Texts().GetMemberFormat(other), mfAnsiText);
  const std::int32_t html = AddObject(db, Texts(), Outside("page.HTML", "<html><body><p>Hello page</p></body></html>"),
                                      "", true, 0);
  ASSERT_GT(html, 0);
  EXPECT_EQ(Texts().GetMemberFormat(html), mfHtml);
  EXPECT_EQ(Text(rkText, html), u"Hello page");
  const std::int32_t rtf = AddObject(db, Texts(), Outside("doc.rtf", "{\\rtf1\\ansi Rich words\\par}"), "", true, 0);
  ASSERT_GT(rtf, 0);
  EXPECT_EQ(Texts().GetMemberFormat(rtf), mfRtf);

  TRegistry& binaries = Registry(rkBinary);
  const std::int32_t song = ImportObject(db, binaries, Outside("song.Mp3", "ID3"), "", true);
  const std::int32_t tool = ImportObject(db, binaries, Outside("tool.exe", "MZ"), "", true);
  EXPECT_TRUE(IsSafe(binaries, song));
  EXPECT_FALSE(IsSafe(binaries, tool));
  const std::int32_t ole = AddObject(db, Registry(rkOLE), Outside("sheet.ods", "PK.."), "", true, 0);
  EXPECT_GT(ole, 0);
  const std::string oleFile = SlotFile(Registry(rkOLE), ole);
  EXPECT_EQ(ReadTextFile(oleFile), "PK..");
  Registry(rkOLE).DeleteMember(ole, false);
  EXPECT_FALSE(fs::exists(oleFile));
  RegistrySwitches().Quiet = false;

  // An unsafe program asks before it runs; Yes marks it safe, and the question is not
  // asked again. A safe member opens at once (a program file still meets the desktop's
  // own question before it starts).
  test::TRecordingDesktop desktop;
  const auto verifyQuestions = [&] {
    return std::count_if(boxes.shown.begin(), boxes.shown.end(), [](const auto& shown) {
      return shown.text.find("This binary file has not been verified as secure:") != std::string::npos;
    });
  };
  boxes.answers = {idNo};
  RunBinaryMember(db, binaries, tool);
  EXPECT_FALSE(IsSafe(binaries, tool));
  EXPECT_EQ(verifyQuestions(), 1);
  boxes.answers = {idYes};
  RunBinaryMember(db, binaries, tool);
  EXPECT_TRUE(IsSafe(binaries, tool));
  RunBinaryMember(db, binaries, tool);
  EXPECT_EQ(verifyQuestions(), 2);
  RunBinaryMember(db, binaries, song);
  EXPECT_EQ(verifyQuestions(), 2);
  EXPECT_EQ(desktop.documents, std::vector<std::string>{SlotFile(binaries, song)});
}

// The folder of the last import of each kind is where the next file choice starts, in
// this session and the next; files from the collection's temp folder do not count.
TEST_F(MemberFiles, ImportFoldersAreKeptBetweenSessions) {
  TRegistry& images = Registry(rkImage);
  RegistrySwitches().Quiet = true;  // no name questions
  EXPECT_EQ(GetImportFolder(db, images), db.CollectionPath());
  const std::string picture = Outside("pictures/p.gif", "GIF89a");
  ASSERT_GT(ImportRegistryFile(db, images, picture, "", false, true, 0), 0);
  const std::string folder = fs::path(picture).parent_path().string();
  EXPECT_EQ(GetImportFolder(db, images), folder);
  EXPECT_EQ(GetImportFolder(db, Registry(rkSound)), db.CollectionPath());  // each kind its own
  std::string temp;
  GetTempFolder(db, temp);
  const std::string tempFile = temp + "/t.gif";
  std::ofstream(tempFile, std::ios::binary) << "GIF89a";
  ASSERT_GT(ImportRegistryFile(db, images, tempFile, "", false, true, 0), 0);
  EXPECT_EQ(GetImportFolder(db, images), folder);
  RegistrySwitches().Quiet = false;

  std::string path = home.File("study.Kno");
  db.CloseCollection();
  CollectionOptions() = TCollectionOptions{};
  db.OpenCollection(path, true);
  ASSERT_TRUE(db.CollectionOpen());
  EXPECT_EQ(GetImportFolder(db, Registry(rkImage)), folder);
}

// A picture or a sound imported from the user's own folder: after No to leaving it where
// it is, the question whether to delete it has No as its default, so that Enter (or Esc)
// keeps the user's file; only a Yes deletes it.
TEST_F(MemberFiles, EnterAtTheQuestionWhetherToDeleteTheImportedFileKeepsIt) {
  RegistrySwitches().Quiet = true;  // no name questions
  const struct {
    TRegistryKind kind;
    const char* name;
    const char* bytes;
    int answer;  // to "Do you want to delete this file"
    bool kept;
  } cases[] = {
      {rkImage, "flag_de.png", "\x89PNG....", test::TRecordingBoxes::kEnter, true},
      {rkSound, "Brot.wav", "RIFFdata", test::TRecordingBoxes::kEnter, true},
      {rkImage, "flag_pl.png", "\x89PNG....", idCancel, true},
      {rkImage, "flag_fr.png", "\x89PNG....", idYes, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = Outside(c.name, c.bytes);
    boxes.shown.clear();
    boxes.answers = {idNo, c.answer};
    EXPECT_GT(ImportChosenRegistryFile(db, Registry(c.kind), file, false), 0);
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[1].text, "Do you want to delete this file:\r\n" + file);
    EXPECT_EQ(fs::exists(file), c.kept);
  }
  RegistrySwitches().Quiet = false;
}

// A script is saved one command a line, without leading blanks or empty lines; as a new
// member it is named after the old one; a deleted member's script is not overwritten.
TEST_F(MemberFiles, ScriptsAreSavedAsTheirMembersFiles) {
  TRegistry& scripts = Registry(rkScript);
  std::int32_t member = scripts.AddMemberWithSlot("Greeting", db.AllocateSlot(true));
  ASSERT_GT(member, 0);
  const std::vector<std::string> lines = {"  Show 1", "", "   ", "Wait 2  "};
  ASSERT_TRUE(SaveScript(db, scripts, lines, member, false));
  EXPECT_EQ(ReadTextFile(SlotFile(scripts, member)), "Show 1\r\nWait 2  \r\n");

  const std::int32_t old = member;
  boxes.inputs = {"New Greeting"};
  ASSERT_TRUE(SaveScript(db, scripts, {"Hide 1"}, member, true));
  EXPECT_NE(member, old);
  EXPECT_EQ(scripts.GetMemberShortText(member), "New Greeting");
  EXPECT_EQ(ReadTextFile(SlotFile(scripts, member)), "Hide 1\r\n");
  EXPECT_EQ(ReadTextFile(SlotFile(scripts, old)), "Show 1\r\nWait 2  \r\n");

  scripts.DeleteMember(old, false);
  std::int32_t deleted = old;
  EXPECT_FALSE(SaveScript(db, scripts, {"Show 2"}, deleted, false));
  EXPECT_NE(boxes.LastText().find("Overwriting deleted script"), std::string::npos);
}

// The repair's check of a member's slot: a slot shared by two files gives the member a
// new slot with its file; a missing file is reported; a slot beyond the filespace is
// replaced by a new one when it holds no file.
TEST_F(MemberFiles, TheRepairsSlotCheckMovesStrayFilesAndReportsMissingOnes) {
  TRegistry& images = Registry(rkImage);
  RegistrySwitches().Quiet = true;
  const std::int32_t picture = ImportRegistryFile(db, images, Outside("a.gif", "GIF89a"), "", false, true, 0);
  const std::int32_t lost = ImportRegistryFile(db, images, Outside("b.gif", "GIF89a"), "", false, true, 0);
  RegistrySwitches().Quiet = false;
  ASSERT_GT(picture, 0);
  ASSERT_GT(lost, 0);
  const std::string file = SlotFile(images, picture);
  const std::string stray = RemoveExtension(file) + ".txt";
  std::ofstream(stray) << "stray";

  std::int32_t slot = images.GetFilespaceSlot(picture);
  const std::int32_t old = slot;
  CheckMemberSlot(db, images, picture, slot);
  ASSERT_NE(slot, old);
  ASSERT_GT(slot, 0);
  EXPECT_FALSE(fs::exists(file));
  EXPECT_TRUE(fs::exists(stray));
  EXPECT_EQ(ReadTextFile(db.GetSlotPath(slot, "gif", stPrimary)), "GIF89a");
  EXPECT_NE(boxes.LastText().find("Stray files at filespace slot #" + std::to_string(old)), std::string::npos);

  fs::remove(SlotFile(images, lost));
  slot = images.GetFilespaceSlot(lost);
  const std::int32_t lostSlot = slot;
  CheckMemberSlot(db, images, lost, slot);
  EXPECT_EQ(slot, lostSlot);  // outside a repair the slot stays
  EXPECT_EQ(boxes.LastText().rfind("Missing filespace slot #" + std::to_string(lostSlot) + " at:", 0), 0u);

  const std::int32_t beyond = db.Header().SlotCounter + 50;
  images.SetFilespaceSlot(lost, beyond);
  slot = beyond;
  CheckMemberSlot(db, images, lost, slot);
  EXPECT_LE(slot, db.Header().SlotCounter);
  EXPECT_NE(slot, beyond);
  bool reported = false;
  for (const std::string& text : boxes.Texts())
    if (text.rfind("Slot beyond file space", 0) == 0) reported = true;
  EXPECT_TRUE(reported);
}

// Files that cannot be imported give a clear message and leave the registry and the
// filespace as they were.
TEST_F(MemberFiles, BadFilesAreRefusedWithAMessageAndNothingHalfWritten) {
  TRegistry& images = Registry(rkImage);
  const std::int32_t textsBefore = Texts().SubsetSize(0);
  const std::string unreadable = Outside("locked.png", "\x89PNG");
  fs::permissions(unreadable, fs::perms::none);
  const bool rootReads = static_cast<bool>(std::ifstream(unreadable));
  struct TCase {
    std::string file;
    std::string message;
  } cases[] = {
      {Outside("empty.png", ""), "File is empty: "},
      {home.File("outside/missing.png"), "Import file does not exist "},
      {home.File("outside"), "Import file does not exist "},
  };
  for (const TCase& c : cases) {
    boxes.shown.clear();
    EXPECT_EQ(ImportRegistryFile(db, images, c.file, "", false, true, 0), 0) << c.file;
    EXPECT_NE(boxes.LastText().find(c.message), std::string::npos) << boxes.LastText();
  }
  if (!rootReads) {
    boxes.shown.clear();
    EXPECT_EQ(ImportRegistryFile(db, images, unreadable, "", false, true, 0), 0);
    EXPECT_NE(boxes.LastText().find("Error processing file: "), std::string::npos);
  }
  // Misleading extensions: the content decides, before anything is written.
  struct TMisleading {
    TRegistryKind kind;
    std::string name, bytes, message;
  } misleading[] = {
      {rkText, "photo.txt", std::string("\x89PNG\r\n\x1a\n\0\0IHDR", 14), "This is not a text file:"},
      {rkText, "doc.rtf", "plain words", "This is not an RTF document:"},
      {rkImage, "pic.gif", "\x89PNG\r\n", "does not match its extension"},
      {rkImage, "notes.png", "hello", "This is not a picture:"},
  };
  for (const TMisleading& c : misleading) {
    boxes.shown.clear();
    EXPECT_EQ(ImportRegistryFile(db, Registry(c.kind), Outside(c.name, c.bytes), "", false, true, 0), 0) << c.name;
    EXPECT_NE(boxes.LastText().find(c.message), std::string::npos) << boxes.LastText();
  }
  // A registry without files refuses every file.
  EXPECT_FALSE(CheckImportFile(db, Registry(rkStyle), Outside("s.css", "p{}")));
  // A text file of blanks only, and a "text" file that is a picture, under the consent
  // question for a large file answered No.
  RegistrySwitches().Quiet = true;
  EXPECT_EQ(AddObject(db, Texts(), Outside("blank.txt", "  \r\n "), "", true, 0), 0);
  RegistrySwitches().Quiet = false;
  boxes.answers = {idNo};
  EXPECT_EQ(AddObject(db, Texts(), Outside("huge.txt", std::string(200001, 'x')), "", true, 0), 0);
  EXPECT_NE(boxes.LastText().find("Warning! File size is "), std::string::npos);
  // Cancelling the unique name imports nothing.
  boxes.inputs = {"\x1b"};
  EXPECT_EQ(ImportObject(db, images, Outside("photo.gif", "GIF89a"), "", true), 0);
  EXPECT_EQ(images.SubsetSize(0), 0);
  EXPECT_EQ(Texts().SubsetSize(0), textsBefore);
  EXPECT_TRUE(FilespaceFiles().empty());
  // A huge text consented to becomes one member.
  boxes.answers = {idYes};
  const std::int32_t big = AddObject(db, Texts(), Outside("big.txt", std::string(300000, 'y')), "", true, 0);
  ASSERT_GT(big, 0);
  EXPECT_EQ(Text(rkText, big).size(), 300000u);
}

TEST_F(MemberFiles, AWebSourceIsImportedOnce) {
  TRegistry& images = Registry(rkImage);
  RegistrySwitches().Quiet = true;
  const std::string name = "logo (source=http://example.org/logo.gif)";
  const std::int32_t first = ImportObject(db, images, Outside("logo.gif", "GIF89a"), name, true);
  const std::int32_t again = ImportObject(db, images, Outside("logo2.gif", "GIF89a"), name, true);
  RegistrySwitches().Quiet = false;
  EXPECT_EQ(first, again);
  EXPECT_EQ(FilespaceFiles().size(), 1u);
}

// ---- Statistics --------------------------------------------------------------------------------------

TEST_F(MemberFiles, StatisticsCountMembersTextsAndFiles) {
  TRegistryStatistics empty;
  ASSERT_TRUE(CollectStatistics(db, Registry(rkImage), empty));
  EXPECT_EQ(empty.members[0] + empty.primaryFiles[0] + empty.primarySize, 0u);
  RegistrySwitches().Quiet = true;
  const std::int32_t gif = ImportObject(db, Registry(rkImage), Outside("a.gif", "GIF89a"), "", true);
  Registry(rkImage).SetMemberFormat(gif, 1);
  const std::int32_t html = AddObject(db, Texts(), Outside("p.htm", "<p>Hello</p>"), "", true, 0);
  RegistrySwitches().Quiet = false;
  TRegistryStatistics images;
  ASSERT_TRUE(CollectStatistics(db, Registry(rkImage), images));
  EXPECT_EQ(images.members[1], 1u);
  EXPECT_EQ(images.primaryFiles[1], 1u);
  EXPECT_EQ(images.primarySize, 6u);
  EXPECT_EQ(images.secondarySize, 0u);
  TRegistryStatistics texts;
  ASSERT_TRUE(CollectStatistics(db, Texts(), texts));
  EXPECT_EQ(texts.primaryFiles[1], 1u);  // the RTF pool
  EXPECT_EQ(texts.members[mfHtml], 1u);
  EXPECT_EQ(texts.primaryFiles[mfHtml], 1u);
  std::int32_t m = html;
  EXPECT_EQ(texts.primarySizes[mfHtml], FileSizeOf(SlotFile(Texts(), m)));
  EXPECT_EQ(SecondaryStorageSize(db), 0);
}

// A converter standing in for the windows' picture decoders: it writes a small JPEG-shaped
// file (or fails), and counts its calls.
class TFakePictureConverter final : public TSystemServices {
 public:
  TFakePictureConverter() : previous_(InstallSystemServices(this)) {}
  ~TFakePictureConverter() override { InstallSystemServices(previous_); }
  bool ConvertPicture(const std::string& source, const std::string& target) override {
    ++calls;
    if (fail) {
      std::ofstream(target, std::ios::binary) << "half";
      return false;
    }
    std::ofstream(target, std::ios::binary) << "\xFF\xD8\xFF\xE0 from " << source;
    return true;
  }
  int calls = 0;
  bool fail = false;

 private:
  TSystemServices* previous_;
};

// A BMP picture becomes a JPEG before it enters the image registry: the user is asked
// when the compression is offered (No keeps the bitmap), a JPEG already beside it is kept
// unless the user agrees to overwrite it, and the JPEG made for the import is deleted
// afterwards, the member named by its path. A conversion that fails imports the bitmap
// and leaves no partial file.
TEST_F(MemberFiles, BitmapsAreCompressedToJpegOnImportAsTheUserChooses) {
  TFakePictureConverter converter;
  TQuietRegistries quiet;  // no name questions: the file's path names the member
  struct TCase {
    const char* name;
    bool offer;
    std::vector<int> answers;
    bool jpegBeside;
    bool fail;
    std::uint8_t format;  // of the member: 2 JPEG, 0 BMP
    int conversions;
  } cases[] = {
      {"yes", true, {idYes}, false, false, 2, 1},
      {"no", true, {idNo}, false, false, 0, 0},
      {"cancel", true, {idCancel}, false, false, 0, 0},
      {"silent", false, {}, false, false, 2, 1},
      {"kept", false, {}, true, false, 0, 0},
      {"overwrite", true, {idYes, idYes}, true, false, 2, 1},
      {"refused", true, {idYes, idNo}, true, false, 0, 0},
      {"broken", false, {}, false, true, 0, 1},
  };
  TRegistry& images = Registry(rkImage);
  for (const TCase& c : cases) {
    converter.calls = 0;
    converter.fail = c.fail;
    boxes.answers.assign(c.answers.begin(), c.answers.end());
    const std::string bitmap = Outside(std::string(c.name) + ".BMP", std::string("BM") + c.name);
    const std::string jpeg = home.File("outside/" + std::string(c.name) + ".jpg");
    if (c.jpegBeside) std::ofstream(jpeg, std::ios::binary) << "\xFF\xD8\xFF mine";
    const std::int32_t member = ImportRegistryFile(db, images, bitmap, "", c.offer, true, 0);
    ASSERT_GT(member, 0) << c.name << ": " << boxes.LastText();
    EXPECT_EQ(converter.calls, c.conversions) << c.name;
    EXPECT_EQ(images.GetMemberFormat(member), c.format) << c.name;
    // Named by the path of the file imported: the JPEG made in the bitmap's place.
    std::int32_t named = member;
    EXPECT_EQ(images.GetMemberLineUtf8(named), c.format == 2 ? jpeg : bitmap) << c.name;
    const std::string stored = ReadTextFile(SlotFile(images, member));
    EXPECT_EQ(stored.rfind(c.format == 2 ? "\xFF\xD8\xFF\xE0 from " : "BM", 0), 0u) << c.name << ": " << stored;
    // The bitmap stays where it was; a JPEG beside it is there only when it was there
    // before and was not overwritten.
    EXPECT_TRUE(FileFound(bitmap)) << c.name;
    const bool keptOwnJpeg = c.jpegBeside && c.conversions == 0;
    EXPECT_EQ(FileFound(jpeg), keptOwnJpeg) << c.name;
    if (keptOwnJpeg) { EXPECT_EQ(ReadTextFile(jpeg), "\xFF\xD8\xFF mine") << c.name; }
    EXPECT_TRUE(boxes.answers.empty()) << c.name;
  }
  // Other pictures and other registries are never converted.
  converter.calls = 0;
  EXPECT_GT(ImportRegistryFile(db, images, Outside("p.gif", "GIF89a"), "", true, true, 0), 0);
  EXPECT_GT(ImportRegistryFile(db, Registry(rkBinary), Outside("b.bmp", "BMbinary"), "", true, true, 0), 0);
  EXPECT_EQ(converter.calls, 0);
}

// Internalizing: linked pictures get a copy of their outside file in a slot of their
// own and keep showing after the outside file is gone; a missing outside file is
// reported and the member left as it was; text registries have no files to internalize.
TEST_F(MemberFiles, InternalizingCopiesLinkedFilesIntoTheFilespace) {
  TRegistry& images = Registry(rkImage);
  RegistrySwitches().Quiet = true;
  const std::string picture = Outside("photo.png", "\x89PNG....");
  const std::string gone = Outside("gone.gif", "GIF89a");
  const std::int32_t linked = LinkExternalFile(db, images, picture);
  const std::int32_t missing = LinkExternalFile(db, images, gone);
  const std::int32_t own = ImportRegistryFile(db, images, Outside("own.gif", "GIF89a"), "own", false, true, 0);
  RegistrySwitches().Quiet = false;
  ASSERT_GT(linked, 0);
  ASSERT_GT(missing, 0);
  ASSERT_GT(own, 0);
  fs::remove(gone);
  const std::int32_t missingSlot = images.GetFilespaceSlot(missing);
  TProgressBox box;
  EXPECT_EQ(InternalizeFiles(db, images, false, box), 1);
  EXPECT_FALSE(IsExternalMember(db, images, linked));
  const std::string copy = SlotFile(images, linked);
  ASSERT_FALSE(copy.empty());
  EXPECT_NE(copy, picture);
  fs::remove(picture);
  EXPECT_EQ(SlotFile(images, linked), copy);
  EXPECT_EQ(images.GetMemberFormat(linked), 5);
  EXPECT_EQ(images.GetFilespaceSlot(missing), missingSlot);
  EXPECT_GE(box.Errors(), 1);
  // A second run finds nothing left to move.
  TProgressBox again;
  EXPECT_EQ(InternalizeFiles(db, images, false, again), 0);
  TProgressBox texts;
  EXPECT_EQ(InternalizeFiles(db, Texts(), false, texts), -1);
}

}  // namespace
}  // namespace qv
