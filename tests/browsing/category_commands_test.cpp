// The contents window's category commands: the hook and the root of the current category
// (asked first, the record written only on Yes) and a branch turned into a category.
#include "browsing/category_commands.h"

#include <gtest/gtest.h>

#include "browsing/branch_fixture.h"
#include "registries/category_registry.h"
#include "registries/registry_records.h"
#include "foundation/strings.h"
#include "support/script_titles.h"

namespace qv::test {
namespace {

class CategoryCommandsTest : public BranchCollectionTest {
 public:
  TCategoryRecord Current() {
    std::int32_t n = CollectionOptions().currentCategory;
    TCategoryRecord record{};
    Categories().ReadCategory(n, record);
    return record;
  }
  TCategoryRegistry& Categories() { return static_cast<TCategoryRegistry&>(*db.GetRegistry(rkCategory)); }
};

TEST_F(CategoryCommandsTest, HookAndRootChangeOnlyAfterYes) {
  const auto top = Add(etTopic, esDismissed);
  const auto below = Add(etTopic, esDismissed, top);
  db.SetTitleText(top, u"Top");
  db.SetTitleText(below, u"Below");
  const TCategoryRecord before = Current();
  ASSERT_EQ(before.Root, 1);

  boxes.answers = {idNo};
  EXPECT_FALSE(MakeCategoryHook(db, below));
  EXPECT_EQ(Current().Hook, before.Hook);
  EXPECT_NE(boxes.LastText().find("Change hook?\r\nBranch: \""), std::string::npos);
  EXPECT_NE(boxes.LastText().find("New Hook: \"Below\""), std::string::npos);

  boxes.answers = {idYes};
  EXPECT_TRUE(MakeCategoryHook(db, below));
  EXPECT_EQ(Current().Hook, below);
  EXPECT_EQ(Current().Root, 1);  // the hook lies under the root: the root stays
  EXPECT_FALSE(MakeCategoryHook(db, below));
  EXPECT_EQ(boxes.LastText(), "No change");

  // A root that the hook does not lie under takes the hook with it.
  const auto aside = Add(etTopic, esDismissed);
  boxes.answers = {idYes};
  EXPECT_TRUE(MakeCategoryRoot(db, aside));
  EXPECT_EQ(Current().Root, aside);
  EXPECT_EQ(Current().Hook, aside);
  EXPECT_FALSE(MakeCategoryRoot(db, aside));
  EXPECT_EQ(boxes.LastText(), "OK");
  // A hook outside the root's branch becomes its own root; a root above the hook keeps it.
  boxes.answers = {idYes, idYes};
  EXPECT_TRUE(MakeCategoryHook(db, below));
  EXPECT_EQ(Current().Root, below);
  EXPECT_TRUE(MakeCategoryRoot(db, top));
  EXPECT_EQ(Current().Root, top);
  EXPECT_EQ(Current().Hook, below);
}

TEST_F(CategoryCommandsTest, ABranchBecomesTheCurrentCategory) {
  const auto branch = Add(etTopic, esPending);
  db.SetTitleText(branch, u"Birds of the northern forests");
  const std::int32_t before = CollectionOptions().currentCategory;
  boxes.inputs = {"\x1b"};
  EXPECT_EQ(ConvertToCategory(db, branch), 0);
  EXPECT_EQ(CollectionOptions().currentCategory, before);
  EXPECT_EQ(db.GetCategory(branch), 0);

  boxes.inputs = {"Birds"};
  const std::int32_t category = ConvertToCategory(db, branch);
  ASSERT_GT(category, 0);
  EXPECT_EQ(db.GetCategoryName(category), "Birds");
  EXPECT_EQ(CollectionOptions().currentCategory, category);
  EXPECT_EQ(db.GetCategory(branch), category);
  EXPECT_EQ(Status(branch), esDismissed);
  const TCategoryRecord record = Current();
  EXPECT_EQ(record.Root, branch);
  EXPECT_EQ(record.Hook, branch);
  EXPECT_EQ(record.AutoApply, 1);
  EXPECT_EQ(record.ForgettingIndex, 10);
  EXPECT_EQ(record.Ordinal, 100);
}

// The name box offers the branch's title with every letter, whatever the category's
// name may then hold.
TEST_F(CategoryCommandsTest, ABranchMadeACategoryOffersItsTitleWhole) {
  const auto branch = Add(etTopic, esPending);
  for (const std::u16string& title : TitlesInScripts()) {
    SCOPED_TRACE(WideToUtf8(title));
    db.SetTitleText(branch, title);
    boxes.proposals.clear();
    boxes.inputs = {"\x1b"};
    EXPECT_EQ(ConvertToCategory(db, branch), 0);
    EXPECT_EQ(boxes.proposals, std::vector<std::string>{WideToUtf8(title)});
  }
}

}  // namespace
}  // namespace qv::test
