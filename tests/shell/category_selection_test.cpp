// The Tools toolbar's category and tasklist boxes on a fresh collection: the choices they
// offer, a category that is gone, and making a category or a tasklist current.
#include "shell/category_selection.h"

#include <gtest/gtest.h>

#include "collection/collection_options.h"
#include "collection/database.h"
#include "foundation/access_mode.h"
#include "registries/category_registry.h"
#include "registries/registry_kinds.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"

namespace qv {
namespace {

// Access mode, options and category cache are reached through global accessors and outlive a test,
// so the constructor resets them before it opens the collection; otherwise one test's current
// category could show up in the next.
struct CategorySelectionTest : ::testing::Test {
  CategorySelectionTest() {
    SetAccessMode(amFull);
    CollectionOptions() = TCollectionOptions{};
    CategoryCache() = TCategoryCache{};
    db.SetSilentCreate(true);
    std::string path = home.File("study.Kno");
    db.OpenCollection(path, true);
  }
  ~CategorySelectionTest() override {
    db.FreeCurrentTasklist();
    db.CloseCollection();
  }
  // The cast is unchecked: it relies on the registry kept under rkCategory being a
  // TCategoryRegistry.
  TCategoryRegistry& Categories() { return static_cast<TCategoryRegistry&>(*db.GetRegistry(rkCategory)); }
  // A category whose root and hook are a new folder under the collection's root.
  std::int32_t NewCategory(const std::string& name, std::int32_t& hook) {
    // The new folder's number goes back to the caller through hook, so a test can add elements
    // below it.
    hook = db.AddElement(0, 1, etTopic, 0);
    TCategoryRecord record{};
    InitCategoryRecord(record);
    record.Root = record.Hook = hook;
    record.ItemTemplate = record.TopicTemplate = record.TaskTemplate = 0;
    const std::int32_t member = Categories().AddCategory(record, name, false);
    // The member number is known only once AddCategory returns, so the record is completed with it
    // and written a second time.
    record.Category = member;
    Categories().WriteCategory(member, record);
    return member;
  }

  // Members are destroyed in reverse order, so db goes before the boxes and the temporary folder
  // that holds its files.
  test::TTempHome home;
  test::TRecordingBoxes boxes;
  TDatabase db;
};

TEST_F(CategorySelectionTest, TheBoxesListTheLiveMembersAndShowTheCurrentOnes) {
  std::int32_t hook = 0;
  const std::int32_t zoology = NewCategory("Zoology", hook);
  const std::int32_t botany = NewCategory("Botany", hook);
  // Botany's number is kept after the deletion, to look for it in the list and to ask for it as
  // the current category below.
  Categories().DeleteMember(botany, false);
  const TRegistryChoices categories = CategoryChoices(db, zoology);
  ASSERT_FALSE(categories.items.empty());
  EXPECT_EQ(categories.items.back().text, "Zoology");
  EXPECT_EQ(categories.items.back().member, zoology);
  for (const TRegistryChoice& c : categories.items) EXPECT_NE(c.member, botany) << "deleted members are left out";
  EXPECT_EQ(categories.shown, "Zoology");
  EXPECT_EQ(categories.selected, zoology);

  // A member that is no longer a category, and none.
  const struct {
    // The member asked for and the start of the text expected for it; Botany's entry stops before
    // the number, which the test does not fix.
    std::int32_t member;
    const char* shown;
  } gone[] = {{botany, "#deleted category# (Pos="}, {99, "#deleted category# (Pos=99)"}, {0, "None"}};
  for (const auto& g : gone) {
    const TRegistryChoices c = CategoryChoices(db, g.member);
    EXPECT_EQ(c.selected, 0) << g.member;
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(c.shown.rfind(g.shown, 0), 0u) << c.shown;
  }

  const TRegistryChoices tasklists = TasklistChoices(db);
  ASSERT_EQ(tasklists.items.size(), 1u);
  EXPECT_EQ(tasklists.shown, "Tasks");
  EXPECT_EQ(tasklists.selected, CollectionOptions().currentTasklist);
}

TEST_F(CategorySelectionTest, SelectingACategoryMakesItCurrentAndGoesToTheEndOfItsHook) {
  std::int32_t hook = 0;
  const std::int32_t history = NewCategory("History", hook);
  const std::int32_t first = db.AddElement(0, hook, etItem, 0);
  // With two items under the hook, the expected result differs from both the hook and its first
  // child.
  const std::int32_t last = db.AddElement(0, hook, etItem, 0);
  ASSERT_GT(first, 0);
  EXPECT_EQ(SelectCategory(db, history), last);
  EXPECT_EQ(CollectionOptions().currentCategory, history);
  EXPECT_EQ(CategoryCache().currentCategory.Hook, hook);
  // A member that is not a category changes nothing.
  EXPECT_EQ(SelectCategory(db, 77), 0);
  EXPECT_EQ(CollectionOptions().currentCategory, history);
}

TEST_F(CategorySelectionTest, SelectingATasklistMakesItCurrent) {
  TTasklistRecord record{};
  InitTasklistRecord(record);
  auto& tasklists = static_cast<TTasklistRegistry&>(*db.GetRegistry(rkTasklist));
  const std::int32_t errands = tasklists.AddTasklist(record, "Errands", false);
  ASSERT_GT(errands, 0);
  EXPECT_TRUE(SelectTasklist(db, errands));
  EXPECT_EQ(CollectionOptions().currentTasklist, errands);
  ASSERT_NE(db.CurrentTasklist(), nullptr);
  EXPECT_EQ(TasklistChoices(db).shown, "Errands");
  // No tasklist has number 55, so the call reports false and Errands stays current.
  EXPECT_FALSE(SelectTasklist(db, 55));
  EXPECT_EQ(CollectionOptions().currentTasklist, errands);
}

}  // namespace
}  // namespace qv
