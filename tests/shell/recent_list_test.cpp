// The recent list in the settings file: newest first, every collection once, at most 11
// entries, no gaps; unchanged while the settings file is read-only; the File menu items.
#include "shell/recent_list.h"

#include <sys/stat.h>

#include "shell_fixture.h"

namespace qv {
namespace {

using Strings = std::vector<std::string>;

class RecentListTest : public test::ShellTestBase {
 protected:
  void SetUp() override {
    ShellTestBase::SetUp();
    OpenSettingsFile();
  }
};

TEST_F(RecentListTest, AddKeepsNewestFirstWithoutRepeats) {
  struct TCase {
    const char* what;
    Strings before;
    std::string added;
    Strings after;
  };
  Strings eleven;
  for (int i = 1; i <= 11; ++i) eleven.push_back("/c/" + std::to_string(i));
  Strings twelve{"/c/new"};
  twelve.insert(twelve.end(), eleven.begin(), eleven.begin() + 10);
  Strings fifthFirst{"/c/5", "/c/1", "/c/2", "/c/3", "/c/4", "/c/6", "/c/7", "/c/8", "/c/9", "/c/10", "/c/11"};
  const TCase cases[] = {
      {"into an empty list, without its extension", {}, "/c/A.Kno", {"/c/A"}},
      {"a known entry moves to the head", {"/c/A", "/c/B", "/c/C"}, "/c/C", {"/c/C", "/c/A", "/c/B"}},
      {"letter case does not make another entry", {"/c/A", "/c/B"}, "/C/b.kno", {"/C/b", "/c/A"}},
      {"a full list drops its oldest", eleven, "/c/new", twelve},
      {"a full list keeps its eleventh when the entry was in it", eleven, "/c/5", fifthFirst},
      {"gaps and repeats of a damaged list go",
       {"/c/A", "", "", "/c/B", "/c/A", "", "/c/B"},
       "/c/X",
       {"/c/X", "/c/A", "/c/B"}},
  };
  for (const TCase& c : cases) {
    SetStoredList(c.before);
    AddToPickList(c.added);
    EXPECT_EQ(StoredList(), c.after) << c.what;
  }
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(RecentListTest, DropFirstMovesTheRestUpWithoutGaps) {
  SetStoredList({"/c/A", "", "/c/B", "", "/c/C"});
  DropFirstPickListEntry();
  EXPECT_EQ(StoredList(), (Strings{"/c/B", "/c/C"}));
  RemoveFromPickList("/c/c.kno");
  EXPECT_EQ(StoredList(), (Strings{"/c/B"}));
  DropFirstPickListEntry();
  DropFirstPickListEntry();  // an empty list stays empty
  EXPECT_EQ(StoredList(), Strings{});
}

TEST_F(RecentListTest, ReadOnlySettingsKeepTheList) {
  SetStoredList({"/c/A", "/c/B"});
  const std::string bytes = test::ReadBytes(SettingsFilePath());
  ASSERT_EQ(::chmod(SettingsFilePath().c_str(), 0444), 0);
  OpenSettingsFile();
  ASSERT_TRUE(SettingsReadOnly());
  AddToPickList("/c/C");
  DropFirstPickListEntry();
  EXPECT_EQ(ReadPickList(), (Strings{"/c/A", "/c/B"}));
  EXPECT_EQ(test::ReadBytes(SettingsFilePath()), bytes);
  EXPECT_TRUE(boxes.shown.empty());
  ::chmod(SettingsFilePath().c_str(), 0644);
}

TEST_F(RecentListTest, MenuItemsFollowTheListAndTheLevel) {
  Strings entries;
  for (int i = 1; i <= 10; ++i) entries.push_back("/Data/Sets/c" + std::to_string(i));
  entries[0] = "/Data/Sets/A very long collection name that goes past the limit of the menu";
  std::string accented;
  for (int i = 0; i < 30; ++i) accented += "\xC3\xA9";
  entries[2] = "/tmp/a2/x" + accented + "/ABC";  // a UTF-8 folder longer than the room for it
  SetStoredList(entries);
  std::vector<TPickListItem> shown;
  InstallPickListMenu([&](const std::vector<TPickListItem>& items) { shown = items; });
  Settings().level = 1;
  UpdatePickListMenu();
  ASSERT_EQ(shown.size(), 11u);
  EXPECT_EQ(shown[1].caption, " &2 c2 \t /data/sets/");
  EXPECT_EQ(shown[1].hint, "Open collection /Data/Sets/c2.kno");
  EXPECT_EQ(shown[9].caption, "1&0 c10 \t /data/sets/");
  EXPECT_EQ(shown[2].caption, " &3 ABC \t /tmp/a2/x\xC3\xA9 ...");  // cut between letters
  EXPECT_TRUE(shown[9].visible);
  EXPECT_FALSE(shown[10].visible);  // no eleventh entry
  const std::string longName = shown[0].caption.substr(4, shown[0].caption.find(" \t") - 4);
  EXPECT_LE(longName.size(), 38u);
  // Both shortened and lower-cased captions lead back to their entries.
  EXPECT_EQ(PickListPathFromCaption(shown[0].caption), entries[0]);
  EXPECT_EQ(PickListPathFromCaption(shown[9].caption), entries[9]);

  Settings().level = 0;  // Beginner: no recent collections in the menu
  UpdatePickListMenu();
  for (const TPickListItem& item : shown) EXPECT_FALSE(item.visible);
  InstallPickListMenu(nullptr);
}

// The File menu offers the other collections: the open one, which heads the list on disk,
// is left out and the others are numbered from 1.
TEST_F(RecentListTest, TheMenuLeavesTheOpenCollectionOut) {
  SetStoredList({"/c/A", "/c/B", "/c/C"});
  std::vector<TPickListItem> shown;
  InstallPickListMenu([&](const std::vector<TPickListItem>& items) { shown = items; });
  Settings().level = 2;
  SetPickListOpenCollection("/C/a.Kno");
  ASSERT_EQ(shown.size(), 11u);
  EXPECT_EQ(shown[0].caption, " &1 B \t /c/");
  EXPECT_EQ(shown[1].caption, " &2 C \t /c/");
  EXPECT_FALSE(shown[2].visible);
  // The item's number leads to the entry it shows (the caption names no collection here).
  EXPECT_EQ(PickListPathFromCaption(shown[1].caption), "/c/C");
  EXPECT_EQ(ReadPickList(), (Strings{"/c/A", "/c/B", "/c/C"}));
  SetPickListOpenCollection("");
  EXPECT_EQ(shown[0].caption, " &1 A \t /c/");
  InstallPickListMenu(nullptr);
}

TEST_F(RecentListTest, CaptionOfAnExistingCollectionNamesItDirectly) {
  const std::string path = MakeCollection("Study");
  EXPECT_TRUE(CollectionHeaderExists(path));
  EXPECT_TRUE(CollectionHeaderExists(path + ".kno"));
  EXPECT_FALSE(CollectionHeaderExists(path + "x"));
  // The entry number 3 names another collection: the caption's own path wins.
  SetStoredList({"/c/A", "/c/B", "/c/C"});
  EXPECT_EQ(PickListPathFromCaption(" &3 Study \t " + home.Path().string() + "/"), path);
}

}  // namespace
}  // namespace qv
