/*
 * Checks the file functions against real files: searches by mask, copies, moves, whole-file
 * writes, path and name handling, locks, encoded text and the opening of documents. A test puts
 * files into a temporary home folder, calls the function, then compares the return value, the disk
 * and the message boxes recorded. Questions are answered from a queue filled beforehand, so the
 * order of calls inside a test matters. A fake progress view and a fake desktop stand in for the
 * user's cancel and for started programs, and both report through state the test reads afterwards.
 */
#include "foundation/file_ops.h"

#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <thread>

#include "foundation/progress_box.h"
#include "foundation/reporting.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::WriteBytes;

// GoogleTest builds a new fixture for each test, so files and recorded boxes do not carry over
// from one test to the next.
class FileOps : public ::testing::Test {
 protected:
  // This only forms a path; the tests also use it to name files that must not exist.
  std::string P(const std::string& name) const { return home.File(name); }
  // The names in the folder, so a test can tell that nothing else appeared on disk.
  std::vector<std::string> Listing() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(home.Path())) names.push_back(e.path().filename().string());
    // Directory iteration has no promised order, so the names are sorted. The order is by byte
    // value: ".hidden" comes before "B.TXT", and that before "a.txt". Hidden names are included,
    // which lets a forgotten temporary file show up.
    std::sort(names.begin(), names.end());
    return names;
  }
  // Only the owner's write bit is taken away; the other permissions stay as they were.
  static void MakeReadOnly(const std::string& path) { fs::permissions(path, fs::perms::owner_write, fs::perm_options::remove); }

  test::TTempHome home;
  test::TRecordingBoxes boxes;
};

TEST_F(FileOps, SearchesFindPlainVisibleFilesByMask) {
  WriteBytes(P("a.txt"), "12345");
  WriteBytes(P("B.TXT"), "1");
  WriteBytes(P(".hidden.txt"), "123");
  WriteBytes(P("noext"), "");
  fs::create_directory(P("sub"));
  fs::create_directory(P(".git"));

  struct Case {
    std::string mask;
    bool found;
    std::uint16_t count;
  };
  // The dot in a mask does not demand a dot in the name: "*.*" finds a.txt, B.TXT and noext, which
  // makes 3, and "noext.*" finds noext. Hidden files and folders do not count, not even when they
  // are named exactly.
  const Case cases[] = {
      {"a.txt", true, 1},        {".hidden.txt", false, 0}, {"sub", false, 0},
      {"*.txt", true, 2},        {"*.TxT", true, 2},        {"?.txt", true, 2},
      {"noext.*", true, 1},      {"*.*", true, 3},          {"missing*", false, 0},
      {"missing.txt", false, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FileFound(P(c.mask)), c.found) << c.mask;
    EXPECT_EQ(CountFiles(P(c.mask)), c.count) << c.mask;
  }
  std::vector<std::string> list;
  CountFiles(P("*.txt"), &list);
  // The list holds full paths in byte order, so the capital B comes first, and FirstFileMatching
  // below gives that same first entry.
  EXPECT_EQ(list, (std::vector<std::string>{P("B.TXT"), P("a.txt")}));
  EXPECT_EQ(FirstFileMatching(P("*.txt")), P("B.TXT"));
  EXPECT_EQ(FirstFileMatching(P("*.none")), "");
  // There is no file "a", so the first file that completes the name is taken. For "zz" nothing
  // fits and the path comes back as it was asked.
  EXPECT_EQ(ExistingFileOrFirstMatch(P("a")), P("a.txt"));
  EXPECT_EQ(ExistingFileOrFirstMatch(P("zz")), P("zz"));

  // The size search sees hidden files too; a folder has no size.
  EXPECT_EQ(FileSizeOf(P(".hidden.txt")), 3u);
  EXPECT_EQ(FileSizeOf(P("a*")), 5u);
  EXPECT_EQ(FileSizeOf(P("sub")), 0u);
  EXPECT_EQ(FileSizeOf(P("missing")), 0u);
  // A file whose name holds a wildcard has its own size, not that of the first file the
  // name matches ("noext.*" matches the empty "noext" too).
  WriteBytes(P("noext.*"), "twelve bytes");
  EXPECT_EQ(FileSizeOf(P("noext.*")), 12u);
  fs::remove(P("noext.*"));

  std::vector<std::string> folders;
  // The hidden folder .git is left out of the count. The names come back bare here, unlike the
  // full paths from CountFiles.
  EXPECT_EQ(CountDirectories(P("*"), &folders), 1);
  EXPECT_EQ(folders, std::vector<std::string>{"sub"});
  EXPECT_TRUE(FileHasAttributes(P("sub"), faDirectory));
  EXPECT_TRUE(FileHasAttributes(P(".hidden.txt"), faHidden | faArchive));
  EXPECT_FALSE(FileHasAttributes(P("a.txt"), faHidden));
  // A missing file answers false even when no attribute is asked for.
  EXPECT_FALSE(FileHasAttributes(P("missing"), 0));
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(FileOps, CopyReportsAMissingSourceAndLeavesTheTarget) {
  WriteBytes(P("target"), "old");
  EXPECT_FALSE(CopyOneFile(P("missing"), P("target")));
  // The assertion guards the indexing below: with no box shown, shown[0] would read past the end.
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].kind, "MsgDialogError");
  EXPECT_EQ(boxes.shown[0].text, "Cannot open " + P("missing"));
  EXPECT_EQ(ReadBytes(P("target")), "old");

  // The block copy alone reports the same and creates nothing.
  EXPECT_FALSE(CopyFileBlocks(P("missing"), P("new")));
  EXPECT_EQ(boxes.LastText(), "Cannot open " + P("missing"));
  // The listing proves that the failed block copy did not leave an empty "new" behind.
  EXPECT_EQ(Listing(), std::vector<std::string>{"target"});
}

TEST_F(FileOps, CopyEdgeCases) {
  WriteBytes(P("empty"), "");
  WriteBytes(P("target"), "old content");
  EXPECT_TRUE(CopyOneFile(P("empty"), P("target")));  // an empty source empties the target
  EXPECT_EQ(ReadBytes(P("target")), "");

  WriteBytes(P(".hidden"), "secret");
  EXPECT_TRUE(CopyOneFile(P(".hidden"), P("copy")));
  EXPECT_EQ(ReadBytes(P("copy")), "secret");

  // Source and target are the same file, so the copy is refused with an information box rather
  // than an error, and the result is still false.
  EXPECT_FALSE(CopyOneFile(P("copy"), P("copy")));
  EXPECT_EQ(boxes.shown.back().kind, "MsgDialogInformation");
  EXPECT_EQ(boxes.shown.back().text, "Cannot copy file onto itself\r\n" + P("copy"));

  // A folder as the target receives the file under the source's name, with its date.
  fs::create_directory(P("dir"));
  // The date is moved back 48 hours so that a copy merely stamped with the current time could not
  // pass for one that keeps the date.
  const auto stamp = fs::last_write_time(P("copy")) - std::chrono::hours(48);
  fs::last_write_time(P("copy"), stamp);
  EXPECT_TRUE(CopyOneFile(P("copy"), P("dir")));
  EXPECT_EQ(ReadBytes(P("dir/copy")), "secret");
  EXPECT_EQ(fs::last_write_time(P("dir/copy")), stamp);

  // A copy replacing a private file keeps its permissions; no temporary file is left.
  fs::permissions(P("target"), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_TRUE(CopyOneFile(P("copy"), P("target")));
  // The mask keeps just the read, write and execute bits of owner, group and others, so special
  // mode bits cannot disturb the comparison.
  EXPECT_EQ(fs::status(P("target")).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(Listing(), (std::vector<std::string>{".hidden", "copy", "dir", "empty", "target"}));
}

// The copy sets up room for the file as it stands, up to one block of 300000 bytes: every
// size around that bound is copied whole, byte for byte.
TEST_F(FileOps, CopyIsWholeForEverySizeAroundTheBlock) {
  // 299999 and 300000 bytes fit one block, 300001 needs a second block for a single byte, and
  // 600001 a third one.
  for (const std::size_t size : {1u, 2u, 299999u, 300000u, 300001u, 600000u, 600001u}) {
    std::string data(size, '\0');
    // The pattern repeats every 253 bytes, and 300000 is not a multiple of 253 (195 remain). A
    // block written twice or at the wrong place therefore shows as a difference.
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>(i * 13 % 253);
    WriteBytes(P("source"), data);
    // The old target is longer than the smallest sources, so bytes left over from it would be
    // noticed.
    WriteBytes(P("target"), "old content, longer than one byte");
    EXPECT_TRUE(CopyOneFile(P("source"), P("target"))) << size;
    // The comparison sits inside EXPECT_TRUE so that a failure does not print hundreds of
    // thousands of bytes.
    EXPECT_TRUE(ReadBytes(P("target")) == data) << size;
  }
  EXPECT_TRUE(boxes.shown.empty());
}

// A progress window that records what it is told and cancels at the poll chosen.
class TFakeView final : public TProgressView {
 public:
  // The box owns the view and destroys it, so the counter and the messages live in the test and
  // are only pointed to. They must outlive the box.
  TFakeView(int cancelAtPoll, int* polls, std::vector<std::string>* messages)
      : cancelAt_(cancelAtPoll), polls_(polls), messages_(messages) {}
  void SetMessage(const std::string& text) override { messages_->push_back(text); }
  // The counter goes up before it is compared, so polls are numbered from 1 and a cancelAtPoll of
  // 0 never cancels when the counter starts at 0.
  bool PollCancel() override { return ++*polls_ == cancelAt_; }

 private:
  int cancelAt_;
  int* polls_;
  std::vector<std::string>* messages_;
};

TEST_F(FileOps, BlockCopyShowsTheRunningTotalFromTheSecondBlockAndCanBeCancelled) {
  // 700000 bytes make blocks of 300000, 300000 and 100000. The first passes silently, so the box
  // hears of the copy twice.
  std::string data(700000, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 % 251);
  WriteBytes(P("big"), data);

  int polls = 0;
  std::vector<std::string> messages;
  {
    TProgressBox box(std::make_unique<TFakeView>(0, &polls, &messages));
    // This copy is not given the box, and the counts below confirm that it neither polls nor sends
    // messages although a box exists.
    EXPECT_TRUE(CopyOneFile(P("big"), P("copy")));
    EXPECT_TRUE(CopyFileWithProgress(P("big"), P("copy2"), &box));
  }
  EXPECT_EQ(ReadBytes(P("copy2")), data);
  EXPECT_EQ(polls, 2);  // after 600000 and after 700000 bytes
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_NE(messages[0].find(P("copy2") + " (600 kB)"), std::string::npos) << messages[0];
  EXPECT_NE(messages[1].find(P("copy2") + " (700 kB)"), std::string::npos) << messages[1];

  // Cancelled after the second block: false, and the old target is still whole.
  WriteBytes(P("target"), "old");
  // The counter is shared by both views. Left at 2, the next poll would make it 3, and the cancel
  // at poll 1 would never happen.
  polls = 0;
  {
    TProgressBox box(std::make_unique<TFakeView>(1, &polls, &messages));
    EXPECT_FALSE(CopyFileWithProgress(P("big"), P("target"), &box));
  }
  EXPECT_EQ(polls, 1);
  EXPECT_EQ(ReadBytes(P("target")), "old");
  EXPECT_EQ(Listing(), (std::vector<std::string>{"big", "copy", "copy2", "target"}));
}

// A file of 64 MB or more is copied in parts on several threads: every byte lands at its
// place (the parts' bounds fall inside the blocks), and a cancel at the first poll
// leaves the old target whole and no temporary file.
TEST_F(FileOps, LargeFileCopiedInPartsIsWholeAndCanBeCancelled) {
  // The size is 67121209 bytes, just above the bound for copying in parts. Divided by 8 it leaves
  // 1, so the last word below is cut to a single byte.
  std::string data((std::size_t{64} << 20) + 12345, '\0');
  for (std::size_t i = 0; i < data.size(); i += 8) {
    // The multiplier is odd, so different offsets give different 64-bit words, and a part that
    // lands at the wrong offset cannot look right.
    const std::uint64_t word = i * 0x9E3779B97F4A7C15ull;
    std::memcpy(data.data() + i, &word, std::min<std::size_t>(8, data.size() - i));
  }
  WriteBytes(P("large"), data);
  WriteBytes(P("target"), "old");
  EXPECT_TRUE(CopyOneFile(P("large"), P("copy")));
  // As above, the plain comparison keeps 64 MB out of a failure message.
  EXPECT_TRUE(ReadBytes(P("copy")) == data);
  int polls = 0;
  std::vector<std::string> messages;
  {
    TProgressBox box(std::make_unique<TFakeView>(1, &polls, &messages));
    EXPECT_FALSE(CopyFileWithProgress(P("large"), P("target"), &box));
  }
  // After the cancel nobody polls again, even with several threads at work.
  EXPECT_EQ(polls, 1);
  EXPECT_EQ(ReadBytes(P("target")), "old");
  EXPECT_EQ(Listing(), (std::vector<std::string>{"copy", "large", "target"}));
}

TEST_F(FileOps, MoveRenamesOrRaisesForAReadOnlySource) {
  WriteBytes(P("a"), "A");
  MoveOneFile(P("a"), P("b"));
  EXPECT_FALSE(fs::exists(P("a")));
  EXPECT_EQ(ReadBytes(P("b")), "A");

  MakeReadOnly(P("b"));
  try {
    // The target folder does not exist, so the move cannot succeed. The exception names the
    // source, which must still be there with its content.
    MoveOneFile(P("b"), P("no/such/folder/b"));
    FAIL() << "no EFCantMove";
  } catch (const EFCantMove& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot move file " + P("b"));
  }
  EXPECT_EQ(ReadBytes(P("b")), "A");
}

TEST_F(FileOps, WholeFileWritesReplaceAtOnceAndRefuseBadInput) {
  // The length of 10 is needed because a plain literal would end at the first zero byte. It takes
  // in the written zero and the literal's own terminator, so the text ends in two zeros that must
  // survive writing and reading.
  ASSERT_TRUE(WriteStringToTextFile(P("t.txt"), std::string("one\r\ntwo\0", 10)));
  EXPECT_EQ(ReadTextFile(P("t.txt")), std::string("one\r\ntwo\0", 10));
  // The new text is shorter than the old one, so a write that did not replace the whole file would
  // leave a tail behind.
  ASSERT_TRUE(WriteStringToTextFile(P("t.txt"), "new"));
  EXPECT_EQ(ReadTextFile(P("t.txt")), "new");
  EXPECT_EQ(ReadTextFile(P("missing.txt")), "");
  EXPECT_TRUE(boxes.shown.empty());

  // An empty path: the message, and nothing changes on disk.
  const auto before = Listing();
  EXPECT_FALSE(WriteStringToTextFile("", "text"));
  EXPECT_EQ(boxes.LastText(), "WriteStringToTextFile error\r\nFile=\r\nText=text");
  // A read-only file is not replaced.
  MakeReadOnly(P("t.txt"));
  // Under POSIX, renaming over a file asks for no write permission on that file, so the refusal of
  // a read-only target must hold whichever way the text reaches the disk.
  EXPECT_FALSE(WriteStringToTextFile(P("t.txt"), "other"));
  EXPECT_EQ(boxes.LastText().rfind("Error writing to file:\r\n" + P("t.txt") + "\r\n", 0), 0u) << boxes.LastText();
  EXPECT_EQ(ReadTextFile(P("t.txt")), "new");
  // A folder in the way: reported, nothing left behind.
  fs::create_directory(P("d"));
  EXPECT_FALSE(WriteStringToTextFile(P("d"), "x"));
  // The three errors are the empty path, the read-only file and the folder in the way.
  EXPECT_EQ(boxes.Count("MsgDialogError"), 3);
  EXPECT_EQ(Listing(), (std::vector<std::string>{"d", "t.txt"}));
  // A folder as the target is an error here, whereas CopyOneFile puts the file inside it.
  EXPECT_TRUE(fs::is_empty(P("d")));
}

TEST_F(FileOps, PathArithmetic) {
  struct Case {
    std::string path, parent;
    bool root;
    std::string extension, withoutExtension, bareName;
  };
  // These paths need not exist; only their text counts. A dot in a folder name starts no
  // extension, as "/a/b.c/d.txt" shows, and of several dots the last one decides, so "y.tar.gz"
  // keeps "y.tar". A trailing slash leaves the bare name empty.
  const Case cases[] = {
      {"/a/b/", "/a", false, "", "/a/b/", ""},
      {"/a/b.c/d.txt", "/a/b.c", false, "txt", "/a/b.c/d", "d"},
      {"/a", "/", false, "", "/a", "a"},
      {"abc", "", false, "", "abc", "abc"},
      {"/", "/", true, "", "/", ""},
      {"x/y.tar.gz", "x", false, "gz", "x/y.tar", "y.tar"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParentDirectory(c.path), c.parent) << c.path;
    EXPECT_EQ(IsRootPath(c.path), c.root) << c.path;
    EXPECT_EQ(ExtractExtension(c.path), c.extension) << c.path;
    EXPECT_EQ(RemoveExtension(c.path), c.withoutExtension) << c.path;
    EXPECT_EQ(FileNameWithoutExtension(c.path), c.bareName) << c.path;
  }
  // Blanks around the path are ignored and ".." is worked out first: "/a/.." ends at the root,
  // while "/a/b/.." ends at "/a" and is not one.
  for (const char* root : {"", ".", "..", " / ", "./..", "/a/..", "//"}) EXPECT_TRUE(IsRootPath(root)) << root;
  EXPECT_FALSE(IsRootPath("/a/b/.."));

  EXPECT_EQ(AddTrailingBackslash("/a"), "/a/");
  // An empty path stays empty, since a slash added to it would name the root of the file system.
  EXPECT_EQ(AddTrailingBackslash(""), "");
  EXPECT_EQ(RemoveTrailingBackslash("/a/"), "/a");
  EXPECT_EQ(HtmlFilesFolder("/w/page.htm"), "/w/page_files");
  // The collection folder keeps its case: the file system tells cases apart.
  EXPECT_EQ(CollectionFolderOfElementFile("/home/u/My Coll/Elements/1/23.jpg"), "/home/u/My Coll");
  // Without an Elements folder in the path there is nothing to cut off, and the path comes back
  // whole.
  EXPECT_EQ(CollectionFolderOfElementFile("/home/u/x.jpg"), "/home/u/x.jpg");
  EXPECT_EQ(NumberFromFileName("/e/1/12345.jpg"), 12345);
  EXPECT_EQ(NumberFromFileName("/e/1/abc.jpg"), 0);
  std::string relative = "notes/x.txt";
  // The argument is changed in place and completed from the current folder of the process, not
  // from the test's home.
  ExpandRelativePath(relative);
  EXPECT_EQ(relative, fs::current_path().string() + "/notes/x.txt");
  EXPECT_TRUE(IsDocumentExtension("a.Html"));
  EXPECT_FALSE(IsDocumentExtension("a.exe"));
  EXPECT_FALSE(IsDocumentExtension("noext"));
}

// Collections copied from a disk that ignores case keep their files under other letter
// cases: each missing component is found ignoring the case of a to z, with or without the
// folder listings an open or a close keeps.
TEST_F(FileOps, PathsAreResolvedIgnoringCaseAndKeptListingsFollowTheFolder) {
  fs::create_directories(P("Coll/REGISTRY"));
  WriteBytes(P("Coll/REGISTRY/Text.REG"), "t");
  WriteBytes(P("Coll/info.dat"), "i");
  const std::string base = P("Coll");
  struct Case {
    std::string relative, found;
  };
  const Case cases[] = {
      {"registry/text.reg", base + "/REGISTRY/Text.REG"},
      {"REGISTRY/Text.REG", base + "/REGISTRY/Text.REG"},
      {"Info.DAT", base + "/info.dat"},
      {"registry/missing.reg", base + "/REGISTRY/missing.reg"},  // the folder found, the file kept as asked
      {"nofolder/text.reg", base + "/nofolder/text.reg"},
      {"registry/tëxt.reg", base + "/REGISTRY/tëxt.reg"},  // letters beyond a to z keep their case
  };
  for (int kept = 0; kept < 2; ++kept) {
    std::optional<TFolderListingScope> scope;
    // The first pass runs without a scope and the second with one. The optional ends the scope
    // together with its pass.
    if (kept) scope.emplace();
    for (const Case& c : cases) EXPECT_EQ(ResolvePathCase(base, c.relative), c.found) << c.relative << " kept " << kept;
  }
  EXPECT_EQ(FolderEntryIgnoringCase(P("Coll"), "."), "");
  EXPECT_EQ(FolderEntryIgnoringCase(P("nofolder"), "x"), "");

  // Files made, renamed and removed while a scope keeps the listing are seen at once,
  // however soon after the folder was read.
  TFolderListingScope scope;
  // This lookup comes first on purpose: it reads the folder while the name is still absent, so the
  // later lookups show whether a kept listing is refreshed. The files are changed directly on
  // disk, without telling the functions under test.
  EXPECT_EQ(FolderEntryIgnoringCase(P("Coll/REGISTRY"), "new.lst"), "");
  WriteBytes(P("Coll/REGISTRY/NEW.lst"), "n");
  EXPECT_EQ(FolderEntryIgnoringCase(P("Coll/REGISTRY"), "new.lst"), "NEW.lst");
  fs::rename(P("Coll/REGISTRY/NEW.lst"), P("Coll/REGISTRY/New.Lst"));
  EXPECT_EQ(FolderEntryIgnoringCase(P("Coll/REGISTRY"), "new.lst"), "New.Lst");
  fs::remove(P("Coll/REGISTRY/New.Lst"));
  EXPECT_EQ(FolderEntryIgnoringCase(P("Coll/REGISTRY"), "new.lst"), "");
  WriteBytes(P("Coll/REGISTRY/a.tmp"), "");
  WriteBytes(P("Coll/REGISTRY/B.TMP"), "");
  EXPECT_EQ(CountFiles(P("Coll/REGISTRY/*.tmp")), 2);
  DeleteMatchingFiles(P("Coll/REGISTRY/*.TMP"));
  // Both temporary files are gone whatever their case, and the one left is Text.REG.
  EXPECT_EQ(CountFiles(P("Coll/REGISTRY/*.*")), 1);
  EXPECT_EQ(ResolvePathCase(base, "registry/TEXT.reg"), base + "/REGISTRY/Text.REG");
}

TEST_F(FileOps, FileNamesFromUserTextsAreCheckedAndMended) {
  for (const char* bad : {"", ".", "..", "a/b", "a:b", "a\"b", "a<b", "a>b", "a\\b", "a|b", "tab\there"})
    EXPECT_FALSE(IsValidFileName(bad)) << bad;
  // A lone byte above 127 is accepted, although it is not valid UTF-8.
  for (const char* good : {"Notes", "a..b", "caf\xe9", ".profile"}) EXPECT_TRUE(IsValidFileName(good)) << good;
  for (std::string name : {"", "..", "x/../y", "a|b\n"}) {
    // Mending keeps the length, so "a|b\n" still has 4 characters afterwards. Only the empty name
    // grows: it is given a name of 6 characters.
    const std::size_t length = name.empty() ? 6 : name.size();
    ValidFileName(name);
    EXPECT_TRUE(IsValidFileName(name)) << name;
    EXPECT_EQ(name.size(), length);
  }
}

TEST_F(FileOps, ReadOnlyQuestionsAndDeletion) {
  // A missing file counts as read-only, yet its deletion is agreed to without a question.
  EXPECT_TRUE(FileIsReadOnly(P("missing")));
  EXPECT_TRUE(ConfirmDeleteReadOnly(P("missing")));
  EXPECT_TRUE(boxes.shown.empty());

  WriteBytes(P("r"), "x");
  MakeReadOnly(P("r"));
  boxes.answers = {idNo, idYes};
  EXPECT_FALSE(ConfirmDeleteReadOnly(P("r")));
  EXPECT_TRUE(FileIsReadOnly(P("r")));
  EXPECT_TRUE(ConfirmDeleteReadOnly(P("r")));
  // Yes also removes the read-only mark, while No left it in place.
  EXPECT_FALSE(FileIsReadOnly(P("r")));
  ASSERT_EQ(boxes.shown.size(), 2u);
  EXPECT_EQ(boxes.shown[0].kind, "MsgDialogYesNoCancelDefaultNo");
  EXPECT_EQ(boxes.shown[0].text, "File is marked as read-only\r\n" + P("r") + "\r\nDelete anyway?");

  WriteBytes(P("1.tmp"), "");
  WriteBytes(P("2.TMP"), "");
  WriteBytes(P(".3.tmp"), "");
  DeleteMatchingFiles(P("*.tmp"));
  // The mask ignores case and passes over hidden files, so 2.TMP is deleted and .3.tmp stays.
  EXPECT_EQ(Listing(), (std::vector<std::string>{".3.tmp", "r"}));
  EXPECT_TRUE(RemoveFile(P("r")));
  // The file is already gone, and a removal that removes nothing answers false.
  EXPECT_FALSE(RemoveFile(P("r")));
}

TEST_F(FileOps, OverwriteQuestionDescribesBothFiles) {
  EXPECT_TRUE(ConfirmOverwrite(P("coll.Kno")));  // missing: no question
  EXPECT_TRUE(boxes.shown.empty());

  WriteBytes(P("coll.Kno"), std::string(950, 'k'));
  WriteBytes(P("other.txt"), std::string(12000, 'o'));
  boxes.answers = {idNo, idYes};
  EXPECT_FALSE(ConfirmOverwrite(P("coll.Kno")));
  const std::string& asked = boxes.shown.back().text;
  EXPECT_EQ(asked.rfind("Overwrite learning material?\r\n\r\n" + P("coll") + "\r\nDate: ", 0), 0u) << asked;
  // A collection is named without its extension and without a size; for another kind of file, 950
  // bytes would appear as a size.
  EXPECT_EQ(asked.find("bytes"), std::string::npos);

  // With a second path the question also describes the file that replaces the first. The 12000
  // bytes of other.txt are shown as "12 kB".
  EXPECT_TRUE(ConfirmOverwrite(P("other.txt"), P("coll.Kno")));
  const std::string& both = boxes.shown.back().text;
  EXPECT_EQ(both.rfind("Overwrite file?\r\n\r\n" + P("other.txt") + "\r\n12 kB\r\nDate: ", 0), 0u) << both;
  EXPECT_NE(both.find("\r\n   with\r\n\r\n" + P("coll") + "\r\nDate: "), std::string::npos) << both;
}

TEST_F(FileOps, SizesAndCreatability) {
  WriteBytes(P("set.SUB"), std::string(400, '\0'));
  WriteBytes(P("f.bin"), std::string(9999, 'x'));
  // A .SUB file is measured in elements of 4 bytes, so 400 bytes make 100. For f.bin, 9999 bytes
  // are still written out in bytes.
  EXPECT_EQ(FileSizeText(P("set.SUB")), "100 elements");
  EXPECT_EQ(FileSizeText(P("f.bin")), "9999 bytes");
  EXPECT_EQ(FileSizeText(P("missing")), "");

  EXPECT_TRUE(IsFileCreatable(P("f.bin")));
  EXPECT_TRUE(IsFileCreatable(P("new.txt")));
  // Asking whether a file can be created must not leave one behind.
  EXPECT_FALSE(fs::exists(P("new.txt")));
  EXPECT_FALSE(IsFileCreatable(P("no/such/x.txt")));
  EXPECT_EQ(boxes.LastText().rfind("Such file cannot be created\r\n" + P("no/such/x.txt"), 0), 0u);

  EXPECT_NE(DriveKind(P("f.bin")), dkUnknown);
  EXPECT_TRUE(DriveUsable(P("not/yet/made")));  // the file system of the nearest folder
  EXPECT_FALSE(DriveUsable(""));
  EXPECT_TRUE(EnoughDiskSpace(P("f.bin"), 1));
  // No disk has this many bytes free, so the refusal does not depend on the machine.
  EXPECT_FALSE(EnoughDiskSpace(P("f.bin"), INT64_MAX));
  EXPECT_EQ(boxes.LastText().rfind("Not enough disk space at drive /", 0), 0u) << boxes.LastText();
}

TEST_F(FileOps, LockIsExclusiveUntilUnlocked) {
  WriteBytes(P("header"), "h");
  const int first = LockFileExclusive(P("header"));
  ASSERT_GE(first, 0);
  // The second lock is refused although the same process holds the first. POSIX record locks alone
  // belong to the process and would not refuse it.
  EXPECT_EQ(LockFileExclusive(P("header")), -1);
  EXPECT_EQ(boxes.LastText(), "File access denied\r\n" + P("header"));
  UnlockFileHandle(first);
  const int again = LockFileExclusive(P("header"));
  EXPECT_GE(again, 0);
  UnlockFileHandle(again);
  // The -1 of a failed lock may be handed back without harm or message, so the one box counted
  // below is that of the refused lock.
  UnlockFileHandle(-1);
  EXPECT_EQ(boxes.shown.size(), 1u);
}

TEST_F(FileOps, IndentedBlocksAndTokens) {
  std::ostringstream out;
  // Begin indents the lines after it by two blanks, and End steps back before it is written
  // itself, so a pair lines up. Lines end in CR LF.
  WriteIndentedBlocks(out, {"Begin", "a", "Begin", "b", "End", "End"});
  EXPECT_EQ(out.str(), "Begin\r\n  a\r\n  Begin\r\n    b\r\n  End\r\nEnd\r\n");

  // Tokens are compared without regard to case, and a match shows no box.
  EXPECT_FALSE(TokenMismatch("begin", "Begin"));
  EXPECT_TRUE(TokenMismatch("Item", "Begin"));
  EXPECT_EQ(boxes.LastText(), "Wrong token found in the parsed text file\r\n   Expected=Begin\r\n   Found=Item");
}

TEST_F(FileOps, EncodedLines) {
  struct Case {
    std::string bytes;
    std::uint8_t encoding;
    std::u16string line;
    std::int32_t consumed;
  };
  // Lengths are given because the UTF-16 texts contain zero bytes. The consumed count covers the
  // mark, the text and the line end: in the first row 2 + 2 + 2 = 6 bytes, with B left for the
  // next call. A byte or unit of value 2 becomes CR LF inside the line. A UTF-8 mark is dropped
  // only when the encoding is teUtf8; read as teAnsi it stays as three letters.
  const Case cases[] = {
      {std::string("\xFF\xFE" "A\0\r\0B\0", 8), teUtf16LE, u"A", 6},
      {std::string("\xFE\xFF\0A\0\r", 6), teUtf16BE, u"A", 6},
      {std::string("\0A\0\x02\0C\0\n\0B", 10), teUtf16BE, u"A\r\nC", 8},  // LF alone ends a line
      {std::string("A\0\r\0\n\0B\0", 8), teUtf16LE, u"A", 6},           // CR LF: one line end
      {"y\x02z\xE9\rrest", teAnsi, u"y\r\nz\u00E9", 5},
      {"x\ny", teAnsi, u"x", 2},
      {"\n", teAnsi, u"", 1},
      {"\xEF\xBB\xBFhi\r\n", teUtf8, u"hi", 7},
      {"\xEF\xBB\xBFhi\r\n", teAnsi, u"\u00EF\u00BB\u00BFhi", 7},
      {std::string("A", 1), teUtf16LE, u"A", 1},  // an odd last byte
      {"abc\rdef", 9, u"", 7},                   // unknown encoding: consumed, nothing kept
  };
  for (const auto& c : cases) {
    std::istringstream in(c.bytes);
    std::int32_t bytes = -1;
    // Both outputs start with wrong values, so a call that leaves one of them untouched fails. For
    // the unknown encoding the line must really be emptied.
    std::u16string line = u"stale";
    ReadEncodedLine(in, c.encoding, bytes, line);
    EXPECT_EQ(line, c.line) << c.bytes;
    EXPECT_EQ(bytes, c.consumed) << c.bytes;
  }
}

TEST_F(FileOps, EncodingMarksAndLinkFiles) {
  // Two of the three bytes of the UTF-8 mark are not enough, and such a file, like an empty one,
  // counts as teAnsi without a message.
  const std::pair<std::string, std::uint8_t> marks[] = {
      {"\xEF\xBB\xBFx", teUtf8}, {"\xFF\xFEx", teUtf16LE}, {"\xFE\xFF", teUtf16BE}, {"\xEF\xBB", teAnsi}, {"", teAnsi}};
  for (const auto& [bytes, encoding] : marks) {
    WriteBytes(P("m"), bytes);
    EXPECT_EQ(DetectTextEncoding(P("m")), encoding) << bytes;
  }
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_EQ(DetectTextEncoding(P("missing")), teAnsi);
  EXPECT_EQ(boxes.LastText(), "Error determining text encoding\r\nFile: " + P("missing"));

  WriteBytes(P("pic.Lnk"), "C:\\pictures\\a.jpg\r\nsecond line\r\n");
  // Only the first line counts, without its line end, and the extension is recognised in any case.
  // The .jpg below is no link and gives an empty path.
  EXPECT_EQ(ReadLinkedPath(P("pic.Lnk")), "C:\\pictures\\a.jpg");
  EXPECT_EQ(ReadLinkedPath(P("pic.jpg")), "");
  // The box about the missing link file is expected with the option on. It is switched off again
  // straight after the call, since the setting is not part of the fixture.
  SetDebuggingOption(true);
  EXPECT_EQ(ReadLinkedPath(P("gone.lnk")), "");
  SetDebuggingOption(false);
  EXPECT_NE(boxes.LastText().find("Link file missing\r\n" + P("gone.lnk")), std::string::npos);
  EXPECT_EQ(TipsFileName(), home.Path().string() + "/bin/tips.txt");
}

// A desktop that records what it is asked and answers with the codes it is given.
class TRecordingDesktop final : public TDesktop {
 public:
  // The object installs itself and puts the earlier desktop back when it is destroyed, so later
  // tests do not reach a dead object.
  TRecordingDesktop() : previous_(InstallDesktop(this)) {}
  ~TRecordingDesktop() override { InstallDesktop(previous_); }
  int OpenDocument(const std::string& path) override { return Log("open " + path, openCode); }
  int EditDocument(const std::string& path) override { return Log("edit " + path, editCode); }
  int OpenAddress(const std::string& url) override { return Log("address " + url, kShellSuccess); }
  int RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string&) override {
    // Only the program and its first argument are logged; the folder is ignored.
    return Log("run " + program + (args.empty() ? "" : " " + args[0]), kShellSuccess);
  }
  std::vector<std::string> calls;
  int openCode = kShellSuccess;
  int editCode = kShellNoAssociation;

 private:
  int Log(const std::string& call, int code) {
    calls.push_back(call);
    return code;
  }
  TDesktop* previous_;
};

TEST_F(FileOps, DesktopOpensDocumentsAndAsksBeforeAnythingElse) {
  TRecordingDesktop desktop;
  WriteBytes(P("notes.txt"), "n");
  WriteBytes(P("tool.sh"), "#!/bin/sh\n");
  // The execute bit is set so that tool.sh can be treated as a program and not as a plain text.
  fs::permissions(P("tool.sh"), fs::perms::owner_exec, fs::perm_options::add);
  WriteBytes(P("app.desktop"), "[Desktop Entry]\n");

  struct Case {
    std::string what;
    int (*call)(const std::string&);
    std::string file;
    std::deque<int> answers;
    std::string expectedCall;  // "" when nothing may happen
    int questions;
  };
  const Case cases[] = {
      {"plain document", ShellOpenFile, P("notes.txt"), {}, "open " + P("notes.txt"), 0},
      {"edit falls back to open", ShellEditFile, P("notes.txt"), {}, "open " + P("notes.txt"), 0},
      {"launcher declined", ShellOpenFile, P("app.desktop"), {idNo}, "", 1},
      {"launcher agreed", ShellOpenFile, P("app.desktop"), {idYes}, "open " + P("app.desktop"), 1},
      {"program declined", ShellRunFile, P("tool.sh"), {idNo}, "", 1},
      {"program agreed", ShellRunFile, P("tool.sh"), {idYes}, "run " + P("tool.sh"), 1},
      {"web address", ShellOpenFile, "https://example.org/a", {}, "address https://example.org/a", 0},
      {"other address declined", ShellOpenFile, "file:///etc/passwd", {idNo}, "", 1},
  };
  for (const auto& c : cases) {
    desktop.calls.clear();
    boxes.shown.clear();
    boxes.answers = c.answers;
    const int code = c.call(c.file);
    // Only the last call is compared, because an edit without an editor first logs "edit" and then
    // "open".
    EXPECT_EQ(desktop.calls.empty() ? "" : desktop.calls.back(), c.expectedCall) << c.what;
    EXPECT_EQ(static_cast<int>(boxes.shown.size()), c.questions) << c.what;  // no error box
    // Codes above 32 mean success, as with the Windows ShellExecute function, so a declined
    // question has to give a code of 32 or less.
    EXPECT_EQ(code > 32, !c.expectedCall.empty()) << c.what;
  }
  // Edit with an editor the desktop has: no fallback.
  desktop.calls.clear();
  desktop.editCode = kShellSuccess;
  EXPECT_GT(ShellEditFile(P("notes.txt")), 32);
  EXPECT_EQ(desktop.calls, std::vector<std::string>{"edit " + P("notes.txt")});

  // Failures are reported with the shell's texts.
  boxes.shown.clear();
  EXPECT_EQ(ShellOpenFile(P("missing.txt")), 2);
  EXPECT_EQ(boxes.LastText(), "File not found: " + P("missing.txt"));
  desktop.openCode = kShellNoAssociation;
  EXPECT_EQ(ShellOpenFile(P("notes.txt")), 31);
  // No program for the file: reported once, with the file.
  EXPECT_EQ(boxes.LastText(), "No association: " + P("notes.txt"));
  // The list was cleared before the two failing calls, so each of them showed exactly one box.
  EXPECT_EQ(boxes.shown.size(), 2u);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

TEST_F(FileOps, FallbackDesktopPassesArgumentsWithoutAShell) {
  // One argument with blanks and a semicolon reaches the program whole, in the folder given.
  const std::string name = "a b; touch injected";
  // No recording desktop is installed here, so this starts the real touch program.
  ASSERT_GT(Desktop().RunProgram("touch", {name}, home.Path().string()), 32);
  // The program runs on its own after the call returns, so the test waits for the file, at most
  // 200 times 10 ms, or about 2 seconds.
  for (int i = 0; i < 200 && !fs::exists(P(name)); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(fs::exists(P(name)));
  // Had a shell read the argument, it would have split it at the semicolon and a second touch
  // would have made this file.
  EXPECT_FALSE(fs::exists(P("injected")));
  EXPECT_EQ(Desktop().RunProgram("/no/such/program", {}, ""), kShellNoAssociation);
}

}  // namespace
}  // namespace qv
