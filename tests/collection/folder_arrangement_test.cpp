// Arranging a branch in folders: the level arithmetic, the folders made and their titles,
// a second arrangement replacing the first one's folders, and the two ways of moving
// children that have branches of their own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "collection/collection_options.h"
#include "collection/database.h"
#include "collection/folder_arrangement.h"
#include "foundation/access_mode.h"
#include "foundation/cp1252.h"
#include "foundation/queue.h"
#include "support/recording_boxes.h"
#include "support/shown_progress.h"
#include "support/temp_home.h"

namespace qv {
namespace {

TEST(FolderLevels, LevelsAndFoldersPerFolder) {
  struct Case {
    std::int32_t n, perFolder, levels, foldersPerFolder;
  } cases[] = {
      {70, 70, 1, 0},      // fits: no folders
      {71, 70, 2, 2},      // one more than a folder holds
      {250, 70, 2, 4},     // 4 folders of 70
      {4900, 70, 2, 70},   // exactly 70 x 70
      {10000, 70, 3, 12},  // 12 folders of 12 folders
      {10000, 100, 2, 100},
      {6, 5, 2, 2},
  };
  for (const Case& c : cases) {
    const std::int32_t levels = ComputeFolderLevelCount(c.n, c.perFolder);
    EXPECT_EQ(levels, c.levels) << c.n << "/" << c.perFolder;
    EXPECT_EQ(ComputeFoldersPerFolder(c.n, levels, c.perFolder), c.foldersPerFolder) << c.n << "/" << c.perFolder;
  }
}

class FolderArrangementTest : public ::testing::Test {
 public:
  void SetUp() override {
    SetAccessMode(amFull);
    CollectionOptions() = TCollectionOptions{};
    db.SetSilentCreate(true);
    std::string path = home.File("folders.Kno");
    db.OpenCollection(path, false);
    ASSERT_TRUE(db.CollectionOpen());
    root = Add(1, "Geography");
  }
  void TearDown() override { db.CloseCollection(); }

  std::int32_t Add(std::int32_t parent, const std::string& title) {
    const std::int32_t n = db.AddElement(0, parent, etTopic, 0);
    EXPECT_GT(n, 0);
    db.SetTitleText(n, Cp1252ToWide(title));
    return n;
  }
  std::vector<std::int32_t> Children(std::int32_t n) {
    TQueue queue;
    db.CollectChildren(n, queue);
    std::vector<std::int32_t> list;
    for (int i = 1; i <= queue.Count(); ++i) list.push_back(queue.GetElement(i));
    return list;
  }
  std::string Title(std::int32_t n) { return WideToCp1252(db.GetTitleText(n)); }

  test::TTempHome home;
  test::TRecordingBoxes boxes;
  TDatabase db;
  std::int32_t root = 0;
};

TEST_F(FolderArrangementTest, TwoHundredFiftyChildrenGoIntoFourTitledFolders) {
  std::vector<std::int32_t> children;
  for (int i = 0; i < 250; ++i) children.push_back(Add(root, "Child " + std::to_string(i)));
  db.ArrangeInFolders(root, 70, false);

  const std::vector<std::int32_t> folders = Children(root);
  ASSERT_EQ(folders.size(), 4u);
  const int sizes[] = {70, 70, 70, 40};
  std::vector<std::int32_t> order;
  for (std::size_t i = 0; i < folders.size(); ++i) {
    EXPECT_EQ(Title(folders[i]), "[" + std::to_string(i + 1) + "] Geography");
    EXPECT_TRUE(db.IsDismissed(folders[i]));
    const std::vector<std::int32_t> inFolder = Children(folders[i]);
    EXPECT_EQ(static_cast<int>(inFolder.size()), sizes[i]);
    order.insert(order.end(), inFolder.begin(), inFolder.end());
  }
  EXPECT_EQ(order, children) << "the children keep their order";
  EXPECT_EQ(db.GetDescendantCount(root), 254);
}

TEST_F(FolderArrangementTest, TenThousandChildrenMakeThreeLevels) {
  for (int i = 0; i < 10000; ++i) db.AddElement(0, root, etTopic, 0);
  db.ArrangeInFolders(root, 70, false);

  const std::vector<std::int32_t> top = Children(root);
  ASSERT_EQ(top.size(), 12u);
  EXPECT_EQ(Title(top[0]), "[1] Geography");
  EXPECT_EQ(Title(top[11]), "[12] Geography");
  const std::vector<std::int32_t> second = Children(top[2]);
  ASSERT_EQ(second.size(), 12u);
  EXPECT_EQ(Title(second[1]), "[3.2] Geography");
  EXPECT_EQ(Children(second[1]).size(), 70u);
  // 10000 = 142 full leaves and 60 in the 143rd; the leaves after it are gone.
  const std::vector<std::int32_t> last = Children(top[11]);
  EXPECT_EQ(last.size(), 11u);
  EXPECT_EQ(Children(last.back()).size(), 60u);
  EXPECT_EQ(db.GetDescendantCount(root), 10000 + 12 + 143);
}

TEST_F(FolderArrangementTest, ArrangingAgainReplacesTheFoldersAndKeepsUserTitles) {
  for (int i = 0; i < 30; ++i) Add(root, "Child " + std::to_string(i));
  db.ArrangeInFolders(root, 10, false);
  ASSERT_EQ(Children(root).size(), 3u);
  const std::int32_t firstFolder = Children(root)[0];

  db.ArrangeInFolders(root, 20, false);
  const std::vector<std::int32_t> folders = Children(root);
  ASSERT_EQ(folders.size(), 2u);
  EXPECT_TRUE(db.IsDeleted(firstFolder)) << "the earlier folders were emptied and deleted";
  EXPECT_EQ(Children(folders[0]).size(), 20u);
  EXPECT_EQ(Children(folders[1]).size(), 10u);
  EXPECT_EQ(db.GetDescendantCount(root), 32);

  // Folders the user titled are no placeholders: they are arranged like any other child.
  const std::vector<std::int32_t> kept = folders;
  for (std::int32_t folder : kept) db.SetTitleText(folder, u"Kept");
  db.ArrangeInFolders(root, 30, false);
  ASSERT_EQ(Children(root).size(), 2u);
  EXPECT_EQ(Title(Children(root)[0]), "[1] Geography");
  const std::vector<std::int32_t> first = Children(Children(root)[0]);
  ASSERT_GE(first.size(), 2u);
  EXPECT_EQ(first[0], kept[0]);
  EXPECT_EQ(Title(kept[0]), "Kept");
  EXPECT_FALSE(db.IsDeleted(kept[1]));
}

TEST_F(FolderArrangementTest, BoxesShowTheTitlesOfALargeBranchWithAllTheirLetters) {
  // Letters the Windows code page lacks, in the folders' name and in a title renamed.
  db.SetTitleText(root, u"Łódź");
  for (int i = 0; i < 1001; ++i) db.AddElement(0, root, etTopic, 0);
  db.ArrangeInFolders(root, 100, false);
  ASSERT_EQ(Children(root).size(), 11u);
  ASSERT_EQ(db.GetTitleText(Children(root)[0]), u"[1] Łódź");
  // A default title that the renaming replaces (the first child of a folder is titled
  // without a word on the box).
  db.SetTitleText(Children(Children(root)[0])[1], u"Child: 東京");

  test::TShownProgressTexts shown;
  db.ArrangeInFolders(root, 100, false);
  // More than 1000 elements: the folders found dispensable are named on their box; more
  // than 50 descendants: the renaming box names the titles it replaces.
  EXPECT_TRUE(shown.Showed(" [1] Łódź")) << ::testing::PrintToString(shown.texts);
  EXPECT_TRUE(shown.Showed(" Child: 東京")) << ::testing::PrintToString(shown.texts);
}

TEST_F(FolderArrangementTest, WholeBranchesKeepTheirSubtreesAndFlatteningDoesNot) {
  struct Case {
    bool whole;
    int topLevelUnderFolders;
  } cases[] = {{true, 8}, {false, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.whole);
    const std::int32_t branch = Add(1, "Branch");
    std::vector<std::int32_t> parents;
    for (int i = 0; i < 8; ++i) {
      const std::int32_t p = Add(branch, "Parent " + std::to_string(i));
      Add(p, "Leaf " + std::to_string(i));
      parents.push_back(p);
    }
    db.ArrangeInFolders(branch, 5, c.whole);
    int underFolders = 0;
    for (std::int32_t folder : Children(branch)) underFolders += static_cast<int>(Children(folder).size());
    EXPECT_EQ(underFolders, c.topLevelUnderFolders);
    EXPECT_EQ(db.HasChildren(parents[0]), c.whole);
  }
}

}  // namespace
}  // namespace qv
