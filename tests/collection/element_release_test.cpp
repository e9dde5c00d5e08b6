// Deleting an element releases what its component data holds in other files: its texts'
// members (with their files and lexicon words once no user is left), its task in the
// tasklist, its category's and tasklist's user lists. Each way the collection deletes
// (a childless element, an element with children that is emptied, a branch, the nodes
// of a branch as Execute Done deletes them) leaves registries that the repair's rebuild
// finds right.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "collection/element_data_fixture.h"
#include "foundation/file_ops.h"
#include "foundation/queue.h"
#include "foundation/strings.h"
#include "registries/member_files.h"
#include "registries/rich_members.h"
#include "registries/templates.h"
#include "support/registry_rebuild.h"

namespace qv {
namespace {

using test::ElementDataTest;

class ElementReleaseTest : public ElementDataTest {
 public:
  void SetUp() override {
    ElementDataTest::SetUp();
    feedLexicon_ = RegistrySwitches().FeedLexicon;
    RegistrySwitches().FeedLexicon = true;
  }
  void TearDown() override {
    RegistrySwitches().FeedLexicon = feedLexicon_;
    ElementDataTest::TearDown();
  }

  // What an element added by the user holds: an HTML question with its own file, a plain
  // answer, the current category; a task element also its task in the current tasklist.
  struct TItem {
    std::int32_t n = 0, question = 0, answer = 0, task = 0;
    std::string file;
  };
  TItem AddItem(std::int32_t parent, const std::string& word, TElementType type = etItem) {
    TItem item;
    TRegistry& texts = Registry(rkText);
    item.n = db.AddElement(CollectionOptions().currentCategory, parent, type, 0);
    EXPECT_GT(item.n, 0);
    item.question = texts.AddText(Utf8ToWide(word + " question"));
    EXPECT_TRUE(WriteHTMLToMember(db, texts, "<html><body>" + word + " question</body></html>", item.question));
    item.answer = texts.AddText(Utf8ToWide(word + " answer"));
    TComponentData data(db);
    TDisposeOnExit dispose(data);
    data.LoadElement(item.n);
    SetStandardLayout(data, 13);
    data.SetElementNumber(item.n);
    data.SetTextMember(1, item.question, false);
    data.SetTextMember(2, item.answer, false);
    data.SetModified();
    data.Save(item.n);
    if (type == etTask) {
      item.task = db.AddElementToTasklist(item.n, CollectionOptions().currentTasklist);
      EXPECT_GT(item.task, 0);
    }
    std::int32_t member = item.question;
    EXPECT_EQ(GetMemberFile(db, texts, member, 0, item.file, false), 0);
    EXPECT_TRUE(FileFound(item.file)) << item.file;
    return item;
  }
  bool InLexicon(const std::string& word) {
    std::int32_t found = 0;
    return Registry(rkLexicon).FindMember(word, found) && found > 0 && !Registry(rkLexicon).IsDeleted(found);
  }
  // The item's members, file, task and words are gone.
  void ExpectReleased(const TItem& item, const std::string& word) {
    SCOPED_TRACE(word);
    EXPECT_TRUE(Registry(rkText).IsDeleted(item.question));
    EXPECT_TRUE(Registry(rkText).IsDeleted(item.answer));
    EXPECT_FALSE(FileFound(item.file)) << item.file;
    if (item.task != 0) {
      EXPECT_FALSE(db.TaskExists(CollectionOptions().currentTasklist, item.task));
    }
    EXPECT_FALSE(InLexicon(word));
  }

 private:
  bool feedLexicon_ = false;
};

TEST_F(ElementReleaseTest, EveryWayOfDeletingReleasesTheComponentsAndTheRebuildFindsNothing) {
  const std::int32_t category = CollectionOptions().currentCategory;
  const std::int32_t tasklist = CollectionOptions().currentTasklist;
  const std::int32_t categoryUses = Uses(rkCategory, category);
  const std::int32_t tasklistUses = Uses(rkTasklist, tasklist);
  struct TWay {
    const char* name;
    // Deletes the element (and what hangs below it) the way the command does.
    std::function<void(TDatabase&, std::int32_t)> remove;
    TElementType type;  // the type of the element deleted
    int children;       // its children, each a task of its own
  };
  const TWay ways[] = {
      {"childless item", [](TDatabase& d, std::int32_t n) { d.DeleteElement(n); }, etItem, 0},
      {"childless task", [](TDatabase& d, std::int32_t n) { d.DeleteElement(n); }, etTask, 0},
      {"element with children, emptied", [](TDatabase& d, std::int32_t n) { d.DeleteElement(n); }, etItem, 1},
      {"branch", [](TDatabase& d, std::int32_t n) { d.DeleteBranch(n); }, etTask, 2},
      {"branch nodes, quietly (Execute Done)",
       [](TDatabase& d, std::int32_t n) {
         TQuietRegistries quiet;
         d.DeleteBranchNodes(n, nullptr);
       },
       etItem, 1},
  };
  // Words of letters only, one set a way, so that each way's words are its own.
  char letter = 'a';
  for (const TWay& way : ways) {
    SCOPED_TRACE(way.name);
    // The rebuild of the way before opened the collection again, with its own options.
    RegistrySwitches().FeedLexicon = true;
    const std::string word = std::string("qqq") + letter++;
    const TItem top = AddItem(1, word, way.type);
    std::vector<std::pair<TItem, std::string>> children;
    for (int c = 0; c < way.children; ++c) {
      const std::string childWord = word + static_cast<char>('x' + c);
      children.emplace_back(AddItem(top.n, childWord, etTask), childWord);
    }
    ASSERT_TRUE(InLexicon(word));
    ASSERT_EQ(Uses(rkCategory, category), categoryUses + 1 + way.children);
    ASSERT_EQ(Uses(rkTasklist, tasklist), tasklistUses + (way.type == etTask) + way.children);

    way.remove(db, top.n);
    ExpectReleased(top, word);
    const bool emptied = way.children > 0 && !db.IsDeleted(top.n);
    if (emptied) {
      // The element stays as an empty topic with its children whole.
      EXPECT_FALSE(db.HasComponents(top.n));
      for (const auto& [child, childWord] : children) EXPECT_TRUE(InLexicon(childWord));
      EXPECT_EQ(Uses(rkCategory, category), categoryUses + way.children);
      db.DeleteBranch(top.n);
    }
    for (const auto& [child, childWord] : children) ExpectReleased(child, childWord);
    EXPECT_EQ(Uses(rkCategory, category), categoryUses);
    EXPECT_EQ(Uses(rkTasklist, tasklist), tasklistUses);
    EXPECT_EQ(test::RegistryRebuildFindings(db), "");
  }
  EXPECT_TRUE(boxes.shown.empty()) << ::testing::PrintToString(boxes.Texts());
}

// A text that another element still uses keeps its member and file; the deleted element
// only leaves its user list.
TEST_F(ElementReleaseTest, ASharedTextStaysWithItsOtherUser) {
  const TItem kept = AddItem(1, "shared");
  const std::int32_t n = db.AddElement(CollectionOptions().currentCategory, 1, etItem, 0);
  {
    TComponentData data(db);
    TDisposeOnExit dispose(data);
    data.LoadElement(n);
    SetStandardLayout(data, 13);
    data.SetElementNumber(n);
    data.SetTextMember(1, kept.question, false);
    data.SetModified();
    data.Save(n);
  }
  ASSERT_EQ(Uses(rkText, kept.question), 2);
  db.DeleteElement(n);
  EXPECT_EQ(Uses(rkText, kept.question), 1);
  EXPECT_FALSE(Registry(rkText).IsDeleted(kept.question));
  EXPECT_TRUE(FileFound(kept.file));
  TQueue users;
  Registry(rkText).GetNoOfUser(kept.question, users, false);
  EXPECT_EQ(users.Count(), 1);
  EXPECT_EQ(users.GetElement(1), kept.n);
  EXPECT_EQ(test::RegistryRebuildFindings(db), "");
}

// A task element's description is its title's member: the element uses it as its title
// and through its task, and the rebuild counts both uses as the commands do.
TEST_F(ElementReleaseTest, ATaskDescribedByItsOwnTitleIsCountedAsTheCommandsCountIt) {
  const std::int32_t n = db.AddElement(CollectionOptions().currentCategory, 1, etTask, 0);
  ASSERT_GT(n, 0);
  const std::int32_t title = db.SetTitleText(n, u"errand to the post office");
  ASSERT_GT(title, 0);
  const std::int32_t task = db.AddElementToTasklist(n, CollectionOptions().currentTasklist);
  ASSERT_GT(task, 0);
  ASSERT_EQ(db.GetTaskDescriptionMember(CollectionOptions().currentTasklist, task), title);
  const std::int32_t uses = Uses(rkText, title);
  EXPECT_EQ(test::RegistryRebuildFindings(db), "");
  EXPECT_EQ(Uses(rkText, title), uses);
  // Its deletion releases every use: the member goes with its last user.
  db.DeleteElement(n);
  EXPECT_TRUE(Registry(rkText).IsDeleted(title));
  EXPECT_EQ(test::RegistryRebuildFindings(db), "");
  EXPECT_TRUE(boxes.shown.empty()) << ::testing::PrintToString(boxes.Texts());
}

}  // namespace
}  // namespace qv
