// The preview of a collection file from its header: the open collection from memory, a
// file too short to read, a missing file, a collection without its folders, and one that
// another program holds.
#include "registries/collection_preview.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "collection/database.h"
#include "foundation/file_ops.h"
#include "foundation/folders.h"
#include "registries/registry.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

class CollectionPreviewTest : public ::testing::Test {
 protected:
  std::string Make(const std::string& name) {
    std::string path = home.File(name + ".Kno");
    TDatabase made;
    made.SetSilentCreate(true);
    made.OpenCollection(path, false);
    made.GetRegistry(1)->AddText(u"A title");
    made.CloseCollection();
    return home.File(name + ".Kno");
  }
  test::TTempHome home;
  test::TRecordingBoxes boxes;
  TDatabase db;
};

TEST_F(CollectionPreviewTest, StatesFollowTheFileAndTheOpenCollection) {
  const std::string good = Make("Good");
  TCollectionPreview p = CollectionPreview(db, good);
  EXPECT_EQ(p.state, TPreviewState::Normal);
  EXPECT_FALSE(p.problem);
  EXPECT_EQ(p.text.rfind("Name=Good\r\nTotal=1\r\n", 0), 0u) << p.text;
  EXPECT_NE(p.text.find("Version=15"), std::string::npos) << p.text;

  // Held by another program (its lock): in use, a problem.
  {
    const int fd = ::open(good.c_str(), O_RDONLY);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    TDatabase other;  // stands for the other program: the lock is on another open file
    p = CollectionPreview(other, good);
    ::close(fd);
  }
  EXPECT_EQ(p.state, TPreviewState::InUse);
  EXPECT_TRUE(p.problem);
  EXPECT_NE(p.text.find("Collection IN USE: "), std::string::npos);

  // The open collection comes from memory and says so.
  std::string path = good;
  db.OpenCollection(path, true);
  ASSERT_TRUE(db.CollectionOpen());
  p = CollectionPreview(db, RemoveExtension(good) + ".kno");
  EXPECT_EQ(p.state, TPreviewState::CurrentlyOpened);
  EXPECT_NE(p.text.find("CURRENTLY OPENED"), std::string::npos);
  db.CloseCollection();

  // Without its folder: all fields, flagged, a problem.
  DeleteDirectoryTree(RemoveExtension(good), false);
  p = CollectionPreview(db, good);
  EXPECT_TRUE(p.missingFolders);
  EXPECT_TRUE(p.problem);
  EXPECT_NE(p.text.find("MISSING FOLDERS!!!\r\nTotal=1"), std::string::npos) << p.text;

  // Too short to read, and missing.
  test::WriteBytes(home.File("Short.Kno"), std::string(500, '\0'));
  p = CollectionPreview(db, home.File("Short.Kno"));
  EXPECT_EQ(p.state, TPreviewState::OldFormat);
  EXPECT_EQ(p.text.rfind("CANNOT READ from old file format", 0), 0u);
  EXPECT_FALSE(p.problem);
  // Of an old format and held by another program: the old format's colour, yet a problem.
  const std::string old = home.File("Old.Kno");
  test::WriteBytes(old, std::string(700, '\0'));
  {
    const int fd = ::open(old.c_str(), O_RDONLY);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    TDatabase other;
    p = CollectionPreview(other, old);
    ::close(fd);
  }
  EXPECT_EQ(p.state, TPreviewState::OldFormat);
  EXPECT_TRUE(p.problem);
  EXPECT_EQ(p.text, "OLD DATA FORMAT!\r\n" + old + "\r\nCollection IN USE: \r\n" + old + "\r\n");
  p = CollectionPreview(db, home.File("none.Kno"));
  EXPECT_EQ(p.state, TPreviewState::NotFound);
  EXPECT_TRUE(p.problem);
  EXPECT_EQ(p.text.rfind("FILE NOT FOUND!", 0), 0u);
}

}  // namespace
}  // namespace qv
