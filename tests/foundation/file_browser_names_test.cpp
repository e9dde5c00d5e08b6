// What OK in the file browser does with the typed name.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/file_browser_names.h"
#include "foundation/message_boxes.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"

namespace qv {
namespace {

// The temporary stream is destroyed at the end of the statement, which flushes and closes the
// file, so the single byte is on disk before the next line runs. The parent folder has to exist
// already, since an ofstream creates none and a failed open is silent here.
void Touch(const std::string& path) { std::ofstream(path) << "x"; }

TEST(FileBrowserNames, TypedNamesGiveTheirOutcome) {
  test::TTempHome home;
  const std::string folder = home.Path().string();
  Touch(home.File("notes.txt"));
  Touch(home.File("study.kno"));
  Touch(home.File("song.mp3"));
  std::filesystem::create_directories(home.File("sub"));
  using O = TBrowserNameOutcome;
  // One row is one press of OK in the same prepared folder. "study" and "song" are completed from
  // their kind with no default extension given, while "notes" needs the "txt" of its row to reach
  // notes.txt.
  struct Case {
    std::string typed;
    TFileKind kind;
    bool mustExist;
    std::string extension;
    O::TAction action;
    std::string result;  // "" for none; the folder or mask otherwise
  } cases[] = {
      {"..", fkText, true, "", O::kUp, ""},
      {"*.txt", fkText, true, "", O::kMask, "*.txt"},
      {"study", fkCollection, true, "", O::kClose, folder + "/study.kno"},
      {"sub", fkText, true, "", O::kFolder, folder + "/sub"},
      {"notes.txt", fkText, true, "", O::kClose, folder + "/notes.txt"},
      {"notes", fkText, true, "txt", O::kClose, folder + "/notes.txt"},
      {"song", fkSound, true, "", O::kClose, folder + "/song.mp3"},
      {"missing", fkText, true, "txt", O::kStay, ""},
      {"report", fkText, false, "txt", O::kClose, folder + "/report.txt"},
      {"[sub]", fkText, true, "", O::kFolder, folder + "/sub"},
  };
  for (const Case& c : cases) {
    TBrowserNameRequest request;
    request.folder = folder;
    request.typed = c.typed;
    request.kind = c.kind;
    request.mustExist = c.mustExist;
    request.defaultExtension = c.extension;
    const TBrowserNameOutcome out = DecideBrowserName(request);
    EXPECT_EQ(out.action, c.action) << c.typed;
    // Only the field that belongs to the expected action is compared. For kUp and kStay both sides
    // are empty, so there the check of the action above decides alone.
    const std::string got = c.action == O::kClose ? out.result : c.action == O::kMask ? out.mask : c.action == O::kFolder ? out.folder : "";
    EXPECT_EQ(got, c.result) << c.typed;
  }
}

// Several files at once: a bare name leaves the choice to the selection; a path typed with
// its folder names the file there, or, when that file is missing, only moves the browser.
TEST(FileBrowserNames, APathTypedForSeveralFilesNamesTheFileInItsFolder) {
  test::TTempHome home;
  // The folder has to come first, because Touch cannot create "sub/wanted.txt" without it.
  std::filesystem::create_directories(home.File("sub"));
  Touch(home.File("sub/wanted.txt"));
  using O = TBrowserNameOutcome;
  struct Case {
    std::string typed;
    O::TAction action;
    std::string folder, typedFile;
  } cases[] = {
      {"wanted.txt", O::kClose, "", ""},
      {home.File("sub/wanted.txt"), O::kClose, home.File("sub"), home.File("sub/wanted.txt")},
      {"sub/wanted.txt", O::kClose, home.File("sub"), home.File("sub/wanted.txt")},
      {home.File("sub/missing.txt"), O::kFolder, home.File("sub"), ""},
  };
  for (const Case& c : cases) {
    TBrowserNameRequest request;
    request.folder = home.Path().string();
    request.typed = c.typed;
    request.multiple = true;
    const TBrowserNameOutcome out = DecideBrowserName(request);
    EXPECT_EQ(out.action, c.action) << c.typed;
    EXPECT_EQ(out.folder, c.folder) << c.typed;
    EXPECT_EQ(out.typedFile, c.typedFile) << c.typed;
    if (c.action == O::kClose) {
      // On a close the typed text comes back unchanged, even when it is a path. An empty typedFile
      // is what tells the caller that the selection decides.
      EXPECT_EQ(out.result, c.typed);
    }
  }
}

TEST(FileBrowserNames, AMissingFolderIsMadeOnlyAfterYes) {
  test::TTempHome home;
  const std::string folder = home.Path().string();
  test::TRecordingBoxes boxes;
  // The answers are used up in order: the first call gets No and must leave the disk alone, the
  // second gets Yes for the very same request.
  boxes.answers = {idNo, idYes};
  // The fields are filled by position, so a change of their order in the struct changes this
  // request.
  TBrowserNameRequest request{folder, "new/a.txt", fkText, false, false, "txt"};
  EXPECT_EQ(DecideBrowserName(request).action, TBrowserNameOutcome::kStay);
  EXPECT_FALSE(std::filesystem::exists(home.File("new")));
  const TBrowserNameOutcome made = DecideBrowserName(request);
  EXPECT_TRUE(std::filesystem::is_directory(home.File("new")));
  EXPECT_EQ(made.action, TBrowserNameOutcome::kClose);
  EXPECT_EQ(made.result, folder + "/new/a.txt");
  // Two boxes for two calls: after Yes the folder is made without a further message. The assertion
  // stops the test before shown[0] could be read from an empty list.
  ASSERT_EQ(boxes.shown.size(), 2u);
  EXPECT_NE(boxes.shown[0].text.find("Path does not exist"), std::string::npos);
}

TEST(FileBrowserNames, ATextAboveTheLimitGetsTheWarning) {
  const std::string text = TooLargeToPreviewText("/a/b.txt", 80000, kAutomaticPreviewLimit);
  // Searching backwards from position 0 can match only at the start, so this is a test for the
  // beginning of the text. What stands between this part and the key hints is not compared.
  EXPECT_EQ(text.rfind("Warning! File too large to preview!\r\nFile: /a/b.txt\r\n", 0), 0u) << text;
  EXPECT_NE(text.find("Press F5 to preview\r\nPress F3 to open"), std::string::npos);
}

}  // namespace
}  // namespace qv
