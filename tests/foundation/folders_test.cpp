/*
 * Exercises the folder and file helpers against a real directory tree: making, deleting,
 * measuring, copying and moving folders, comparing paths, copying HTML pages and installing fonts.
 * The fixture builds a work folder inside a temporary home, and tests turn relative names into
 * absolute ones below it. Questions to the user are scripted by filling boxes.answers before a
 * call, and the messages are then read back from boxes.shown, which keeps growing until a test
 * clears it. Progress views, excluded folders, the repair flag and the open collection are
 * settings outside the fixture object, so TearDown resets them for the next test.
 */
#include "foundation/folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/current_path.h"
#include "foundation/progress_box.h"
#include "foundation/strings.h"
#include "platform/program_folder.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// A progress window that shows nothing and reports Cancel at the first poll when told so.
class TCancellingView final : public TProgressView {
 public:
  explicit TCancellingView(bool cancel) : cancel_(cancel) {}
  void SetCaption(const std::string& caption) override { captions.push_back(caption); }
  bool PollCancel() override { return cancel_; }
  // Static because the factory hands the view over as a unique_ptr and the test keeps no pointer
  // to it. The captions therefore outlive the view, and SetUp has to clear them between tests.
  static inline std::vector<std::string> captions;

 private:
  bool cancel_;
};

class FoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = (home.Path() / "work").string();
    fs::create_directories(root);
    TCancellingView::captions.clear();
  }
  // Runs even when an ASSERT has ended a test early, so an excluded folder or an open collection
  // cannot leak into the next test and change which questions are asked there.
  void TearDown() override {
    InstallProgressViewFactory({});
    FreeExcludedFolders();
    SetRepairRunning(false);
    SetOpenCollectionPath("");
  }
  std::string P(const std::string& relative) const { return root + "/" + relative; }
  // Creates the parent folders too, so a test can lay out a deep tree by naming its files.
  void Write(const std::string& relative, const std::string& bytes) {
    fs::create_directories(fs::path(P(relative)).parent_path());
    test::WriteBytes(P(relative), bytes);
  }
  // The factory stays installed until TearDown, so one call covers all later copies in the same
  // test. Each view gets its own copy of the flag.
  void CancelProgress(bool cancel) {
    InstallProgressViewFactory([cancel] { return std::make_unique<TCancellingView>(cancel); });
  }

  // The work folder lies one level below the home, which gives tests a parent folder they can name
  // without leaving the temporary tree.
  test::TTempHome home;
  test::TRecordingBoxes boxes;
  std::string root;
};

TEST_F(FoldersTest, MakeDirectoryAcceptsRootsAndReusesOrErasesExistingFolders) {
  // An empty path and the root succeed at once, even with asking and erasing switched on. The
  // check for an empty box list further down covers these calls too, since nothing clears the list
  // in between.
  EXPECT_TRUE(MakeDirectory("", false, false));
  EXPECT_TRUE(MakeDirectory("/", true, true));

  EXPECT_TRUE(MakeDirectory(P("new/"), false, false));
  EXPECT_TRUE(fs::is_directory(P("new")));
  Write("new/keep.txt", "x");
  EXPECT_TRUE(MakeDirectory(P("new"), false, false));  // reused silently
  EXPECT_TRUE(boxes.shown.empty());

  // The second argument turns the question on. No and Cancel both make the call fail and leave the
  // contents alone.
  for (int answer : {idNo, idCancel}) {
    boxes.answers = {answer};
    EXPECT_FALSE(MakeDirectory(P("new"), true, false));
  }
  EXPECT_EQ(boxes.LastText(), "Directory already exists\r\nPath=" + P("new") + "\r\nDo you want to reuse it?");
  EXPECT_TRUE(fs::exists(P("new/keep.txt")));

  // The third argument changes the question from reuse to erase. After Yes the folder exists again
  // but is empty, so true here means a fresh folder.
  boxes.answers = {idYes};
  EXPECT_TRUE(MakeDirectory(P("new"), true, true));
  EXPECT_EQ(boxes.LastText(), "Directory already exists\r\nPath=" + P("new") + "\r\nDo you want to erase it?");
  EXPECT_TRUE(fs::is_directory(P("new")));
  EXPECT_FALSE(fs::exists(P("new/keep.txt")));
}

TEST_F(FoldersTest, MakeDirectoryAsksAboutAnObstructingFileAndReportsFailures) {
  Write("block", "file");
  // One refusal yields two boxes: first the question about the file, then the error saying why no
  // directory was made.
  boxes.answers = {idNo};
  EXPECT_FALSE(MakeDirectory(P("block"), false, false));
  ASSERT_EQ(boxes.shown.size(), 2u);
  EXPECT_EQ(boxes.shown[0].text, "Delete obstructing file:\r\n" + P("block"));
  EXPECT_EQ(boxes.shown[0].kind, "MsgDialogYesNo");  // a plain Yes/No question
  EXPECT_EQ(boxes.shown[1].text, "Cannot create directory\r\nFile already exists:\r\n" + P("block"));
  EXPECT_TRUE(fs::is_regular_file(P("block")));

  boxes.answers = {idYes};
  EXPECT_TRUE(MakeDirectory(P("block"), false, false));
  EXPECT_TRUE(fs::is_directory(P("block")));

  boxes.shown.clear();
  // MakeDirectory creates a single level. With the parent missing it fails and leaves no partial
  // path behind; CreateDirectoryPath is the call that fills in parents.
  EXPECT_FALSE(MakeDirectory(P("missing/child"), false, false));
  EXPECT_EQ(boxes.LastText(), "Cannot create directory\r\nInvalid destination\r\nPath not found\r\nPath: " +
                                  P("missing/child"));
  EXPECT_FALSE(fs::exists(P("missing")));
}

TEST_F(FoldersTest, CreateDirectoryPathMakesEveryMissingFolder) {
  EXPECT_TRUE(CreateDirectoryPath(P("a/b/c")));
  EXPECT_TRUE(fs::is_directory(P("a/b/c")));
  EXPECT_TRUE(CreateDirectoryPath(P("a/b/c/")));  // all there already
  EXPECT_TRUE(boxes.shown.empty());

  // A file sits where the first folder of the path should be. Answering No stops the whole path
  // there, so nothing below it is attempted.
  Write("f", "x");
  boxes.answers = {idNo};
  EXPECT_FALSE(CreateDirectoryPath(P("f/g/h")));
  EXPECT_FALSE(fs::exists(P("f/g")));
}

TEST_F(FoldersTest, DirectoryFound) {
  Write("d/file", "x");
  fs::create_directory_symlink(P("d"), P("link"));
  // The empty path and the root count as found, and a link to a folder counts as a folder. An
  // existing plain file does not.
  const struct {
    std::string path;
    bool found;
  } cases[] = {{"", true}, {"/", true}, {P("d"), true}, {P("d/"), true}, {P("link"), true},
               {P("d/file"), false}, {P("none"), false}};
  for (const auto& c : cases) EXPECT_EQ(DirectoryFound(c.path), c.found) << c.path;
}

TEST_F(FoldersTest, DeleteDirectoryTreeRefusesRootsAndProtectedFolders) {
  // These spellings must be recognised as roots before any deletion starts, including the root
  // padded with blanks and a dotted path that leads to the parent.
  for (const char* path : {".", "..", "/", "", " / ", "./.."}) {
    boxes.shown.clear();
    EXPECT_FALSE(DeleteDirectoryTree(path, false)) << path;
    EXPECT_EQ(boxes.LastText(), "Cannot delete root directory!!!") << path;
  }

  // The home folder and what holds it, the program folder, and top-level folders.
  const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  Write("users/me/notes.txt", "mine");
  // HOME points into the temporary tree, so the rule about the home folder and its ancestors can
  // be tried on throwaway folders.
  setenv("HOME", P("users/me").c_str(), 1);
  // The path with dots shows that it is resolved before the check: users/me/../../.. goes up
  // through users and work to the temporary home, which holds HOME and is refused. The top-level
  // folder is refused with a message for its position alone.
  for (const std::string& path : {P("users/me"), P("users/me/"), P("users"), root, home.Path().string(),
                                  P("users/me/../../.."), std::string("/qv-no-such-top-level-folder")}) {
    boxes.shown.clear();
    EXPECT_FALSE(DeleteDirectoryTree(path, false)) << path;
    // rfind with position 0 tests for a prefix, so the reason that follows the first line of the
    // message is left open.
    EXPECT_EQ(boxes.LastText().rfind("Cannot delete directory tree\r\n", 0), 0u) << path;
  }
  setenv("HOME", savedHome.c_str(), 1);
  EXPECT_TRUE(fs::exists(P("users/me/notes.txt")));
  EXPECT_TRUE(fs::exists(ProgramFolder()));
}

TEST_F(FoldersTest, DeleteDirectoryTreeTakesReadOnlyEntriesButNeverFollowsLinks) {
  Write("outside/precious.txt", "keep me");
  Write("tree/a.txt", "a");
  Write("tree/.hidden", "h");
  Write("tree/sub/deep/b.txt", "b");
  fs::create_directory_symlink(P("outside"), P("tree/sub/to-outside"));
  fs::create_symlink(P("outside/precious.txt"), P("tree/file-link"));
  // On POSIX systems removing an entry needs write permission on its folder, not on the file. The
  // two folders with mode 0500 are therefore the real obstacle for an ordinary user, and the
  // deletion has to make them writable first.
  chmod(P("tree/a.txt").c_str(), 0444);
  chmod(P("tree/sub/deep").c_str(), 0500);
  chmod(P("tree/sub").c_str(), 0500);

  EXPECT_TRUE(DeleteDirectoryTree(P("tree"), false));
  EXPECT_FALSE(fs::exists(P("tree")));
  EXPECT_EQ(test::ReadBytes(P("outside/precious.txt")), "keep me");
  EXPECT_TRUE(boxes.shown.empty());

  // A link named as the tree: the link goes, the folder it names stays whole.
  fs::create_directory_symlink(P("outside"), P("alias"));
  EXPECT_TRUE(DeleteDirectoryTree(P("alias"), false));
  // is_symlink looks at the link itself, whereas exists would follow it to the outside folder,
  // which is still there.
  EXPECT_FALSE(fs::is_symlink(P("alias")));
  EXPECT_EQ(test::ReadBytes(P("outside/precious.txt")), "keep me");

  // A missing folder: false without a message.
  EXPECT_FALSE(DeleteDirectoryTree(P("never"), false));
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(FoldersTest, DeleteDirectoryTreeAsksFirstAndAboutTheOpenCollection) {
  Write("coll/elements/1.htm", "x");
  Write("other/x", "x");
  // The collection file coll.Kno goes with the folder coll beside it, so deleting anything in that
  // folder counts as touching the open collection.
  SetOpenCollectionPath(P("coll.Kno"));

  boxes.answers = {idNo};
  EXPECT_FALSE(DeleteDirectoryTree(P("other"), true));
  EXPECT_EQ(boxes.LastText(), "Erase directory?\r\n   " + P("other"));
  EXPECT_TRUE(fs::exists(P("other/x")));

  boxes.shown.clear();
  // No to the overlap question ends the call, so the usual erase question is not asked and a
  // single box remains.
  boxes.answers = {idNo};
  EXPECT_FALSE(DeleteDirectoryTree(P("coll/elements"), true));
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, "Delete directory that overlaps with the current collection?\r\n   \r\n   Collection=" +
                                     P("coll") + ".Kno\r\n   Directory=" + P("coll/elements"));
  EXPECT_EQ(boxes.shown[0].kind, "MsgDialogYesNo");

  boxes.shown.clear();
  // Two answers are needed because the overlap question comes first and the ordinary erase
  // question follows it.
  boxes.answers = {idYes, idYes};
  EXPECT_TRUE(DeleteDirectoryTree(P("coll/elements"), true));
  ASSERT_EQ(boxes.shown.size(), 2u);
  EXPECT_EQ(boxes.shown[1].text, "Erase directory?\r\n   " + P("coll/elements"));
  EXPECT_FALSE(fs::exists(P("coll/elements")));

  // During a repair every deleted folder is announced.
  SetRepairRunning(true);
  boxes.shown.clear();
  // The second argument is false, so nothing is asked, yet the repair flag still brings up the
  // warning. The deletion goes ahead.
  EXPECT_TRUE(DeleteDirectoryTree(P("other"), false));
  EXPECT_EQ(boxes.LastText(), "Warning! Deleting directory\r\n   " + P("other"));
}

TEST_F(FoldersTest, DeleteIfEmptyRemovesOnlyFoldersWithoutFiles) {
  // One file three levels down keeps the whole chain of folders above it.
  Write("full/a/b/file.txt", "x");
  DeleteIfEmpty(P("full"));
  EXPECT_TRUE(fs::exists(P("full/a/b/file.txt")));

  fs::create_directories(P("empty/a/b"));
  fs::create_directories(P("empty/c"));
  // A hidden file does not count as content here: the folder holding it is removed and the file
  // goes with it. DirectoryTreeSize, by contrast, does count hidden files.
  Write("empty/c/.only-hidden", "h");
  DeleteIfEmpty(P("empty"));
  EXPECT_FALSE(fs::exists(P("empty")));

  // Branches are judged separately. The drop branch goes although its sibling holds a file, and
  // mixed itself stays because of that file.
  Write("mixed/keep/file", "x");
  fs::create_directories(P("mixed/drop/deeper"));
  DeleteIfEmpty(P("mixed"));
  EXPECT_TRUE(fs::exists(P("mixed/keep/file")));
  EXPECT_FALSE(fs::exists(P("mixed/drop")));
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(FoldersTest, TreeSizeCountsHiddenFilesButNotExcludedFoldersOrLinks) {
  Write("t/a", std::string(100, 'a'));
  Write("t/.h", std::string(20, 'h'));
  Write("t/sub/b", std::string(3, 'b'));
  Write("t/temp/big", std::string(1000, 't'));
  Write("elsewhere/huge", std::string(5000, 'x'));
  fs::create_directory_symlink(P("elsewhere"), P("t/link"));
  // 100 + 20 + 3 + 1000 = 1123. The 5000 bytes behind the link are left out.
  EXPECT_EQ(DirectoryTreeSize(P("t")), 1123u);

  // The list has to be created before a folder is added to it. With temp excluded, 1123 - 1000
  // leaves 123.
  CreateExcludedFolders();
  AddExcludedFolder(P("T/TEMP"));  // letter case ignored
  EXPECT_EQ(DirectoryTreeSize(P("t")), 123u);
  // Excluding applies to the starting folder as well, and a trailing slash does not hide the
  // match. A missing folder also measures 0, without a message.
  EXPECT_EQ(DirectoryTreeSize(P("t/temp/")), 0u);
  EXPECT_EQ(DirectoryTreeSize(P("t/missing")), 0u);
  EXPECT_TRUE(boxes.shown.empty());
  FreeExcludedFolders();
  // Freeing leaves a null list, and IsExcludedPath must cope with that by answering false.
  EXPECT_EQ(ExcludedFolders(), nullptr);
  EXPECT_FALSE(IsExcludedPath(P("t/temp")));
}

TEST_F(FoldersTest, CopyDirectoryTreeCopiesAllButExcludedFolders) {
  Write("src/a.txt", "alpha");
  Write("src/.hidden", "hidden");
  // A file made of zero bytes shows that contents are copied by length and not cut at the first
  // zero.
  Write("src/sub/deep/b.bin", std::string(1000, '\0'));
  Write("src/temp/scratch", "scratch");
  CreateExcludedFolders();
  AddExcludedFolder(P("src/temp"));

  EXPECT_TRUE(CopyDirectoryTree(P("src"), P("dst"), false));
  EXPECT_EQ(test::ReadBytes(P("dst/a.txt")), "alpha");
  EXPECT_EQ(test::ReadBytes(P("dst/.hidden")), "hidden");
  EXPECT_EQ(test::ReadBytes(P("dst/sub/deep/b.bin")), std::string(1000, '\0'));
  EXPECT_FALSE(fs::exists(P("dst/temp")));
  EXPECT_TRUE(boxes.shown.empty());

  // Clearing first drops what the target held.
  Write("dst/stale", "old");
  // The third argument empties the target before copying. Without it, files that are only in the
  // target would stay beside the copied ones.
  EXPECT_TRUE(CopyDirectoryTree(P("src"), P("dst"), true));
  EXPECT_FALSE(fs::exists(P("dst/stale")));
  EXPECT_TRUE(fs::exists(P("dst/a.txt")));
}

TEST_F(FoldersTest, CopyDirectoryTreeRefusesLongAndOverlappingTargets) {
  Write("src/a.txt", "alpha");
  // Grows by 41 characters a turn until it has at least 300. The length check has to come before
  // any folder is made, as the target must not exist afterwards.
  std::string longTarget = root;
  while (longTarget.size() < 300) longTarget += "/" + std::string(40, 'x');
  EXPECT_FALSE(CopyDirectoryTree(P("src"), longTarget, false));
  EXPECT_EQ(boxes.LastText(), "Path too long\r\n" + longTarget);
  EXPECT_FALSE(fs::exists(longTarget));

  // The target lies inside the source, is the source, or holds it. With clearing on, the last two
  // would wipe the source before a byte was copied, so the overlap must be noticed first.
  for (const std::string& target : {P("src/inner"), P("src"), root}) {
    boxes.shown.clear();
    EXPECT_FALSE(CopyDirectoryTree(P("src"), target, true)) << target;
    EXPECT_EQ(boxes.LastText(), "Error copying " + P("src") + " to " + target);
  }
  EXPECT_FALSE(fs::exists(P("src/inner")));
  EXPECT_EQ(test::ReadBytes(P("src/a.txt")), "alpha");
}

TEST_F(FoldersTest, CancelledCopyRemovesOnlyATargetItMade) {
  Write("src/a.txt", "alpha");
  CancelProgress(true);
  EXPECT_FALSE(CopyDirectoryTree(P("src"), P("fresh"), false));
  EXPECT_FALSE(fs::exists(P("fresh")));
  // The view reports Cancel at the first poll, but its caption is already set by then. The 5 bytes
  // are the size of alpha.
  ASSERT_FALSE(TCancellingView::captions.empty());
  EXPECT_EQ(TCancellingView::captions[0], "Copying 5 bytes to " + ShortenMiddle(P("fresh"), 45));

  // This target existed before the copy, so a cancel must leave it and its contents in place.
  Write("kept/mine.txt", "mine");
  EXPECT_FALSE(CopyDirectoryTree(P("src"), P("kept"), false));
  EXPECT_EQ(test::ReadBytes(P("kept/mine.txt")), "mine");
}

TEST_F(FoldersTest, CopyIntoAnObstructedFolderAsksForEachFile) {
  Write("src/a.txt", "alpha");
  Write("src/b.txt", "beta");
  Write("dst", "a file in the way");
  // Keep the file; go on after the first file that fails, stop at the second.
  boxes.answers = {idNo, idYes, idNo};
  EXPECT_FALSE(CopyDirectoryTree(P("src"), P("dst"), false));
  const std::string question = "Continue copying the directory?\r\nFrom: " + P("src") + "\r\nTo: " + P("dst");
  std::vector<std::string> asked;
  // Other messages may stand between the questions, so the boxes are filtered by text instead of
  // being checked by position.
  for (const auto& shown : boxes.shown)
    if (shown.text == question) asked.push_back(shown.text);
  EXPECT_EQ(asked.size(), 2u) << boxes.LastText();
  EXPECT_EQ(test::ReadBytes(P("dst")), "a file in the way");
}

TEST_F(FoldersTest, MoveDirectoryTreeReplacesTheTargetAndRemovesTheSource) {
  Write("src/a.txt", "alpha");
  Write("src/sub/b.txt", "beta");
  // The old file in the target disappears, which shows that a move replaces the target and does
  // not merge into it.
  Write("dst/old.txt", "old");
  EXPECT_TRUE(MoveDirectoryTree(P("src"), P("dst")));
  EXPECT_FALSE(fs::exists(P("src")));
  EXPECT_FALSE(fs::exists(P("dst/old.txt")));
  EXPECT_EQ(test::ReadBytes(P("dst/a.txt")), "alpha");
  EXPECT_EQ(test::ReadBytes(P("dst/sub/b.txt")), "beta");
  EXPECT_TRUE(boxes.shown.empty());

  // A target inside the source would be deleted with the source's files.
  EXPECT_FALSE(MoveDirectoryTree(P("dst"), P("dst/sub/inner")));
  EXPECT_EQ(test::ReadBytes(P("dst/sub/b.txt")), "beta");
  EXPECT_EQ(boxes.LastText().rfind("Cannot rename " + P("dst") + " to " + P("dst/sub/inner"), 0), 0u);
}

TEST_F(FoldersTest, CollectTreeFilesListsMatchesWithSizes) {
  Write("c/one.txt", "12345");
  Write("c/two.TXT", "12");
  Write("c/skip.bin", "1234567");
  Write("c/sub/three.txt", "123");
  Write("c/.hiddendir/four.txt", "1");
  std::vector<TTreeFile> files;
  // The result is the total size of the matches: 5 + 2 + 3 = 10. The mask ignores letter case, so
  // two.TXT counts, while the byte inside the hidden folder does not.
  EXPECT_EQ(CollectTreeFiles(P("c/*.txt"), files), 10);
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0].path, P("c/one.txt"));
  EXPECT_EQ(files[0].size, 5u);
  // Files of a folder come before those of its subfolders, so the nested file is last.
  EXPECT_EQ(files[2].path, P("c/sub/three.txt"));
}

TEST_F(FoldersTest, PathComparisons) {
  // Overlap holds in either direction, whereas ancestor asks whether a is b's ancestor and so
  // depends on the order. Dotted parts are resolved first: /x/a/../coll becomes /x/coll. The root
  // is an ancestor of /x but does not overlap with it.
  const struct {
    std::string a, b;
    bool overlap, ancestor;
  } cases[] = {
      {"/x/coll", "/x/coll/elements", true, true},
      {"/x/coll/elements/", "/X/COLL", true, false},
      {"/x/coll", "/x/collection", false, false},  // a common beginning is no overlap
      {"/a/x", "/b/a/x", false, false},
      {"/x/a/../coll", "/x/coll/y", true, true},
      {"/", "/x", false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PathsOverlap(c.a, c.b), c.overlap) << c.a << " " << c.b;
    EXPECT_EQ(IsSameOrAncestorPath(c.a, c.b, false), c.ancestor) << c.a << " " << c.b;
  }
  // The last argument decides whether equal paths count. Letter case and a trailing slash make no
  // difference to equality.
  EXPECT_TRUE(IsSameOrAncestorPath("/x/y/", "/X/Y", true));
  EXPECT_FALSE(IsSameOrAncestorPath("/x/y/", "/X/Y", false));
}

TEST_F(FoldersTest, CopyHtmlFileRenamesThePictureFolder) {
  Write("page.htm", "<img src=\"page_files/a.png\"><img src=\"PAGE_FILES/b.png\">");
  Write("page_files/a.png", "png");
  // The picture folder is named after the page, page.htm with page_files, so copying the page
  // means copying that folder and rewriting its name in the links, whatever their letter case. The
  // source page stays as it was.
  EXPECT_TRUE(CopyHtmlFile(P("page.htm"), P("copy.htm")));
  EXPECT_EQ(test::ReadBytes(P("copy.htm")), "<img src=\"copy_files/a.png\"><img src=\"copy_files/b.png\">");
  EXPECT_EQ(test::ReadBytes(P("copy_files/a.png")), "png");
  EXPECT_EQ(test::ReadBytes(P("page.htm")), "<img src=\"page_files/a.png\"><img src=\"PAGE_FILES/b.png\">");
}

TEST_F(FoldersTest, RefuseLargeFileAsksAboutTheFileOrItsPictures) {
  Write("big.txt", std::string(100, 'x'));
  Write("small.htm", "<p>");
  Write("small_files/pic.png", std::string(80, 'p'));

  // True means the file is refused. The limit itself is still allowed: 100 bytes against 100
  // raises no question, against 99 it does.
  EXPECT_FALSE(RefuseLargeFile(P("big.txt"), 100));
  EXPECT_TRUE(boxes.shown.empty());
  boxes.answers = {idNo, idYes};
  EXPECT_TRUE(RefuseLargeFile(P("big.txt"), 99));
  EXPECT_EQ(boxes.LastText(), "Warning! File size is 100 bytes\r\nContinue?\r\nFilename: " + P("big.txt"));
  EXPECT_FALSE(RefuseLargeFile(P("big.txt"), 99));

  boxes.answers = {idNo};
  // The page has 3 bytes and passes the limit of 50; the 80 bytes in its picture folder are what
  // raise the question.
  EXPECT_TRUE(RefuseLargeFile(P("small.htm"), 50));
  EXPECT_EQ(boxes.LastText(),
            "Warning! Associated HTML files size is 80 bytes\r\nContinue?\r\nDirectory: " + P("small_files"));
}

TEST_F(FoldersTest, InstallFontCopiesIntoTheUserFontsOnce) {
  const char* old = std::getenv("XDG_DATA_HOME");
  // Copied into a string because setenv may invalidate the pointer from getenv. Afterwards old
  // serves merely to tell an unset variable from an empty one.
  const std::string saved = old ? old : "";
  setenv("XDG_DATA_HOME", P("data").c_str(), 1);
  Write("Nice.ttf", "font");
  InstallFont(P("Nice.ttf"));
  EXPECT_EQ(test::ReadBytes(P("data/fonts/Nice.ttf")), "font");
  EXPECT_TRUE(boxes.shown.empty());
  // Same name, different bytes: the installed font must keep its first contents, and the user gets
  // a message instead.
  Write("Nice.ttf", "other font");
  InstallFont(P("Nice.ttf"));
  EXPECT_EQ(test::ReadBytes(P("data/fonts/Nice.ttf")), "font");
  EXPECT_EQ(boxes.LastText(), "Font file already exists. If necessary, use:\r\nControl Panel : Fonts : File : Install New Font");
  if (old) setenv("XDG_DATA_HOME", saved.c_str(), 1);
  else unsetenv("XDG_DATA_HOME");
}

TEST_F(FoldersTest, InitProgramFoldersMakesTheBinFolder) {
  // Removes the program folder first, so InitProgramFolders has to manage without it.
  fs::remove_all(ProgramFolder());
  InitProgramFolders();
  EXPECT_TRUE(fs::is_directory(ProgramBinFolder()));
}

}  // namespace
}  // namespace qv
