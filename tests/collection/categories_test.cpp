// Categories and tasklists in the collection: an element's category and task with the
// registries' use counts, clearing the references of a deleted category or tasklist,
// mending a category's root and hook, new hooks when the hook is full ("Children Limit"),
// the current tasklist, creating tasklists, moving a task and the task wrappers.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "collection/element_data_fixture.h"
#include "foundation/access_mode.h"
#include "foundation/progress_box.h"
#include "foundation/queue.h"

namespace qv {
namespace {

using test::ElementDataTest;

// Records the captions of the progress boxes started.
class TCaptionView final : public TProgressView {
 public:
  // Keeps a reference to the given vector, not a copy, so the captions stay readable in the test
  // after the progress box has gone.
  explicit TCaptionView(std::vector<std::string>& captions) : captions_(captions) {}
  void SetCaption(const std::string& caption) override { captions_.push_back(caption); }

 private:
  std::vector<std::string>& captions_;
};

// Fixture for the category and tasklist tests. On top of the base fixture's collection it swaps in
// a progress view that logs captions, and its helpers build categories, tasklists and element
// trees of a known shape.
class CategoriesTest : public ElementDataTest {
 public:
  void SetUp() override {
    ElementDataTest::SetUp();
    // The factory's lambda captures this fixture, so it must not stay installed longer than the
    // fixture lives. The factory it replaces is kept for TearDown.
    previousFactory_ = InstallProgressViewFactory([this] { return std::make_unique<TCaptionView>(captions); });
  }
  void TearDown() override {
    // Restored before the base class tears down, so a progress box started from then on no longer
    // writes to this fixture's captions.
    InstallProgressViewFactory(previousFactory_);
    ElementDataTest::TearDown();
  }

  // Both casts are unchecked: they rely on the registry stored under each kind having that
  // concrete type.
  TCategoryRegistry& Categories() { return static_cast<TCategoryRegistry&>(Registry(rkCategory)); }
  TTasklistRegistry& Tasklists() { return static_cast<TTasklistRegistry&>(Registry(rkTasklist)); }
  // A category of the name whose root and hook are the element; no templates.
  std::int32_t NewCategory(const std::string& name, std::int32_t root) {
    TCategoryRecord record{};
    InitCategoryRecord(record);
    record.Root = root;
    record.Hook = root;
    record.ItemTemplate = record.TopicTemplate = record.TaskTemplate = 0;
    // The member number is known only once the category has been added, so the record is then
    // written a second time with its own number in Category. A record that does not name its own
    // member gives no defaults to new elements.
    const std::int32_t member = Categories().AddCategory(record, name, false);
    record.Category = member;
    Categories().WriteCategory(member, record);
    return member;
  }
  TCategoryRecord CategoryRecord(std::int32_t member) {
    TCategoryRecord record{};
    Categories().ReadCategory(member, record);
    return record;
  }
  // Adds a tasklist tied to the category and returns its member number; 0 as the category means
  // none. It does not make the tasklist current.
  std::int32_t NewTasklist(const std::string& name, std::int32_t category) {
    TTasklistRecord record{};
    InitTasklistRecord(record);
    record.Category = category;
    return Tasklists().AddTasklist(record, name, false);
  }
  // The children of the element in their order in the tree. Several tests compare the whole list
  // or take its last entry as the newest child.
  std::vector<std::int32_t> Children(std::int32_t n) {
    TQueue queue;
    db.CollectChildren(n, queue);
    std::vector<std::int32_t> children;
    // Queue positions run from 1 to Count(), unlike the vector's.
    for (int i = 1; i <= queue.Count(); ++i) children.push_back(queue.GetElement(i));
    return children;
  }
  // Adds children until the element has `count` of them; the last one added.
  std::int32_t FillChildren(std::int32_t n, int count) {
    // Stays 0 if the element already has enough children, so the result names an element only when
    // something was added.
    std::int32_t last = 0;
    while (db.GetChildrenCount(n) < count) last = Add(n);
    return last;
  }
  // Counts the steps from the element up to the root: with root, folder, hook in a chain, the hook
  // gives 2 and the root itself 0. The climb also ends at element 1 or 0, so a root that is not an
  // ancestor cannot make it loop.
  std::int32_t Depth(std::int32_t n, std::int32_t root) {
    std::int32_t depth = 0;
    for (; n != root && n > 1; n = db.GetParent(n)) ++depth;
    return depth;
  }

  // Captions in the order the boxes were started, one for each SetCaption call. Tests compare the
  // whole list, which also proves that no further progress box was started.
  std::vector<std::string> captions;

 private:
  TProgressViewFactory previousFactory_;
};

// ---- An element's category --------------------------------------------------------------------------

TEST_F(CategoriesTest, ElementsJoinAndLeaveCategoriesWithTheirUses) {
  const std::int32_t current = CollectionOptions().currentCategory;
  // Number 0 means no category, yet it has a name to show: that of the collection. The first
  // category carries the same name, so both read "study".
  EXPECT_EQ(db.GetCategoryName(0), "study");
  EXPECT_EQ(GetCurrentCategoryName(db), "study");
  const std::int32_t geo = NewCategory("Geo", 1);
  EXPECT_EQ(db.GetCategoryName(geo), "Geo");

  const std::int32_t a = Add();
  EXPECT_EQ(db.GetCategory(a), 0);
  db.SetCategory(a, geo);
  EXPECT_EQ(db.GetCategory(a), geo);
  EXPECT_EQ(Uses(rkCategory, geo), 1);

  // The element window's data takes the category without a second use.
  TComponentData shown(db);
  shown.LoadElement(a);
  // Registers the local data as that of the element on display. The pointer must be cleared before
  // the local object goes out of scope.
  services.shownElement = a;
  services.shown = &shown;
  db.SetCategory(a, current);
  EXPECT_EQ(shown.Parameters().Category, current);
  // The move releases the old category's use and takes one of the new: geo goes from 1 to 0 and
  // the current category from 0 to 1. The count is 1 although both the record and the window's
  // data name the category.
  EXPECT_EQ(Uses(rkCategory, geo), 0);
  EXPECT_EQ(Uses(rkCategory, current), 1);
  services.shown = nullptr;
  shown.DisposeComponents();

  // A child added under the element takes its category.
  const std::int32_t child = Add(a);
  EXPECT_EQ(db.GetCategory(child), current);
  EXPECT_EQ(Uses(rkCategory, current), 2);
  // Setting 0 gives back one use without taking another. The child keeps its own, so the count
  // falls from 2 to 1.
  db.SetCategory(a, 0);
  EXPECT_EQ(db.GetCategory(a), 0);
  EXPECT_EQ(Uses(rkCategory, current), 1);
  EXPECT_TRUE(boxes.shown.empty()) << ::testing::PrintToString(boxes.Texts());
}

TEST_F(CategoriesTest, NewElementsOfTheCurrentCategoryTakeItsDefaults) {
  const std::int32_t current = CollectionOptions().currentCategory;
  TCategoryRecord record = CategoryRecord(current);
  record.ForgettingIndex = 7;
  record.Ordinal = 4.5;
  // Only a record that names its own member gives its defaults.
  Categories().WriteCategory(current, record);
  // The 7 just written is passed over and the element gets 10, because the record does not name
  // its own member yet.
  EXPECT_EQ(Record(db.AddElement(current, 1, etTopic, 0)).ForgettingIndex, 10);
  record.Category = current;
  Categories().WriteCategory(current, record);
  const std::int32_t n = db.AddElement(current, 1, etTopic, 0);
  EXPECT_EQ(db.GetCategory(n), current);
  const TItemInfo added = Record(n);
  // With Category set, the same call now yields the record's 7. The ordinal is stored as a Real48,
  // and 4.5 survives the conversion exactly.
  EXPECT_EQ(added.ForgettingIndex, 7);
  EXPECT_DOUBLE_EQ(Real48ToDouble(added.Ordinal), 4.5);
}

TEST_F(CategoriesTest, DeletedCategoryLeavesItsElements) {
  const std::int32_t geo = NewCategory("Geo", 1);
  std::vector<std::int32_t> members;
  for (int i = 0; i < 3; ++i) {
    members.push_back(Add());
    db.SetCategory(members.back(), geo);
  }
  // An element of another category, to show that clearing geo touches only geo's users.
  const std::int32_t outsider = Add();
  db.SetCategory(outsider, CollectionOptions().currentCategory);
  db.RemoveCategoryReferences(geo);
  for (std::int32_t n : members) EXPECT_EQ(db.GetCategory(n), 0);
  EXPECT_EQ(db.GetCategory(outsider), CollectionOptions().currentCategory);
  EXPECT_EQ(Uses(rkCategory, geo), 0);
  // The caption holds the category's name, and the list has one entry: three elements are cleared
  // under a single progress box.
  EXPECT_EQ(captions, std::vector<std::string>{"Removing Geo category references"});
  // Without users nothing starts.
  db.RemoveCategoryReferences(geo);
  // The use count is 0 by now, so the call returns without a progress box and the list keeps its
  // one caption.
  EXPECT_EQ(captions.size(), 1u);
}

TEST_F(CategoriesTest, CategoryOfManyElementsIsClearedByAScanOfAllElements) {
  const std::int32_t geo = NewCategory("Geo", 1);
  // Past 500 uses the user list stops growing: the later elements are found by the scan.
  std::vector<std::int32_t> members;
  for (int i = 0; i < 505; ++i) members.push_back(Add());
  for (std::int32_t n : members) db.SetCategory(n, geo);
  // Guards the premise of the test: with 500 uses or fewer the scan would not be needed and the
  // checks below would pass without exercising it.
  ASSERT_EQ(Uses(rkCategory, geo), 505);
  db.RemoveCategoryReferences(geo);
  EXPECT_EQ(Uses(rkCategory, geo), 0);
  // The first member lies within the first 500 uses and the last one beyond them, so the two
  // checks cover both ways of finding a user.
  EXPECT_EQ(db.GetCategory(members.front()), 0);
  EXPECT_EQ(db.GetCategory(members.back()), 0);
}

// ---- Checking a category -----------------------------------------------------------------------------

TEST_F(CategoriesTest, VerifyCategoryMendsRootAndHook) {
  const std::int32_t geo = NewCategory("Geo", 1);
  // The tree for the cases: a has the children a1 and a2, b has none, and gone and gone2 are
  // deleted elements whose numbers are still used as references.
  const std::int32_t a = Add();
  const std::int32_t a1 = Add(a);
  const std::int32_t a2 = Add(a);
  const std::int32_t b = Add();
  const std::int32_t gone = Add();
  const std::int32_t gone2 = Add();
  db.DeleteElement(gone);
  db.DeleteElement(gone2);

  struct Case {
    std::int32_t root;
    std::int32_t hook;
    std::int32_t expectedRoot;
    std::int32_t expectedHook;
    std::string note;  // empty: nothing to mend
  };
  // Each row gives the root and hook before and after. A hook equal to its root is valid. If both
  // are missing, both become element 1, and 0 counts as missing. If only the root is missing, it
  // is taken from the hook's parent: hook a1 gives root a. If only the hook is missing, it is
  // looked for under the root. A hook outside the root's branch falls back to the root, as b does
  // under a; so does a hook above its root, as in the last row.
  const Case cases[] = {
      {a, a1, a, a1, ""},
      {a, a, a, a, ""},
      {gone, gone2, 1, 1, "Root and hook have been deleted"},
      {0, 0, 1, 1, "Root and hook have been deleted"},
      {gone, a1, a, a1, "Root does not exist"},
      {gone, 1, 1, 1, "Root does not exist"},
      {a, gone, a, a2, "Hook does not exist"},   // the root's last child
      {b, gone, b, b, "Hook does not exist"},    // a root without children
      {a, b, a, a, "Hook not a child of root"},
      {a1, a, a1, a1, "Hook not a child of root"},
  };
  for (const Case& c : cases) {
    TCategoryRecord record{};
    InitCategoryRecord(record);
    // With no templates set, the note can come only from the root and hook.
    record.ItemTemplate = record.TopicTemplate = record.TaskTemplate = 0;
    record.Category = geo;
    record.Root = c.root;
    record.Hook = c.hook;
    // Cleared for each case, so that LastText() cannot return the box of an earlier row.
    boxes.shown.clear();
    // The result is true only if nothing had to be mended. The record is corrected in place,
    // whatever the result.
    EXPECT_EQ(db.VerifyCategory(record, true), c.note.empty()) << c.root << " " << c.hook;
    EXPECT_EQ(record.Root, c.expectedRoot) << c.root << " " << c.hook;
    EXPECT_EQ(record.Hook, c.expectedHook) << c.root << " " << c.hook;
    if (c.note.empty()) {
      EXPECT_TRUE(boxes.shown.empty());
    } else {
      // The box shows the settings after mending, hence the expected root and hook and not the
      // ones passed in.
      EXPECT_EQ(boxes.LastText(), "Category verification:\r\n" + c.note + "!\r\n\r\nNew category settings:\r\n" +
                                      "Category: Geo\r\nRoot: Element #" + std::to_string(c.expectedRoot) +
                                      "\r\nHook: Element #" + std::to_string(c.expectedHook));
    }
  }
  // Without the report flag nothing is shown.
  TCategoryRecord record{};
  InitCategoryRecord(record);
  record.ItemTemplate = record.TopicTemplate = record.TaskTemplate = 0;
  record.Root = gone;
  record.Hook = gone2;
  boxes.shown.clear();
  // The result still tells that something was mended; the flag only decides whether the user sees
  // it.
  EXPECT_FALSE(db.VerifyCategory(record, false));
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(CategoriesTest, VerifyCategoryReplacesADeletedTaskTemplate) {
  auto& templates = static_cast<TTemplateRegistry&>(Registry(rkTemplate));
  const std::int32_t task = templates.StandardTemplate(6);
  ASSERT_GT(task, 0) << "the collection's template registry makes the standard templates";
  TCategoryRecord record{};
  InitCategoryRecord(record);
  // Three past the member count, so the number refers to no template in the registry.
  record.TaskTemplate = templates.GetMemberCount() + 3;
  // Valid topic and item templates leave the task template as the only thing to replace.
  record.TopicTemplate = templates.StandardTemplate(11);
  record.ItemTemplate = templates.StandardTemplate(13);
  record.Category = CollectionOptions().currentCategory;
  // A replaced template alone is enough for a false result. The root and hook were fine, so the
  // box has an empty line where their note would stand.
  EXPECT_FALSE(db.VerifyCategory(record, true));
  EXPECT_EQ(record.TaskTemplate, task);
  EXPECT_EQ(boxes.LastText(), "Category verification:\r\n\r\nMissing task template replaced with \"Task\"!\r\n\r\n"
                              "New category settings:\r\nCategory: study\r\nRoot: Element #1\r\nHook: Element #1");
}

// ---- New hooks --------------------------------------------------------------------------------------

TEST_F(CategoriesTest, FullHookGetsANewOneAtTheSameDepth) {
  // A limit of 5 lets a hook fill up with a handful of elements.
  CollectionOptions().childrenLimit = 5;
  const std::int32_t root = Add();
  const std::int32_t geo = NewCategory("Geo", root);

  // A hook with room stays.
  const std::int32_t folder = Add(root);
  // Root, folder and hook form a chain, so the hook lies at depth 2. The new hooks below must lie
  // at that depth too.
  const std::int32_t hook = Add(folder);
  FillChildren(hook, 4);
  TCategoryRecord record = CategoryRecord(geo);
  record.Hook = hook;
  // Four children are below the limit of 5: the result is false and the record is left as it was.
  // When a new hook is made, the result is true and record.Hook names it.
  EXPECT_FALSE(db.StartNewCategoryHook(record));
  EXPECT_EQ(record.Hook, hook);

  // Full, with room beside it: a sibling folder.
  FillChildren(hook, 5);
  EXPECT_TRUE(db.StartNewCategoryHook(record));
  EXPECT_EQ(db.GetParent(record.Hook), folder);
  EXPECT_EQ(Children(folder).back(), record.Hook);
  // The numbers give the path from the category's root: the folder is the root's first child and
  // the new hook is the folder's second, which makes [1.2].
  EXPECT_EQ(db.GetTitleText(record.Hook), u"[1.2] Geo");
  EXPECT_EQ(Record(record.Hook).Status, esDismissed);
  EXPECT_EQ(db.GetCategory(record.Hook), geo);

  // Full, and its parent full: a new chain of the same depth under the first folder with room.
  FillChildren(folder, 5);
  const std::int32_t full = Children(folder).back();
  FillChildren(full, 5);
  // The folder and its last child now both have 5 children, so no sibling can be added. The root
  // has only the folder below it and still has room.
  record.Hook = full;
  // Dropped so that the comparison below sees only the calls made for this new hook.
  services.calls.clear();
  EXPECT_TRUE(db.StartNewCategoryHook(record));
  // The new hook is as deep as the full one: one new folder under the root and the hook inside it.
  // That folder is the root's second child, hence the titles [2] and [2.1].
  EXPECT_EQ(Depth(record.Hook, root), 2);
  const std::int32_t chain = db.GetParent(record.Hook);
  EXPECT_EQ(db.GetParent(chain), root);
  EXPECT_EQ(db.GetTitleText(chain), u"[2] Geo");
  EXPECT_EQ(db.GetTitleText(record.Hook), u"[2.1] Geo");
  // The order matters in this comparison: the root's branch is collapsed first and rebuilt after
  // the change.
  EXPECT_EQ(services.calls, (std::vector<std::string>{"collapse " + std::to_string(root),
                                                      "rebuild " + std::to_string(root)}));
}

TEST_F(CategoriesTest, FullRootMovesItsChildrenIntoAFolder) {
  CollectionOptions().childrenLimit = 5;
  const std::int32_t root = Add();
  const std::int32_t geo = NewCategory("Geo", root);
  // The root and its last child, the hook, are both filled to the limit, so neither a sibling nor
  // a new folder fits under the root until its children have moved.
  FillChildren(root, 5);
  // Taken before the call, as the expected content and order of the first folder.
  const std::vector<std::int32_t> old = Children(root);
  const std::int32_t hook = old.back();
  db.SetTitleText(hook, u"My hook");
  FillChildren(hook, 5);
  TCategoryRecord record = CategoryRecord(geo);
  record.Hook = hook;
  EXPECT_TRUE(db.StartNewCategoryHook(record));

  const std::vector<std::int32_t> top = Children(root);
  // An assertion, since the checks below index both entries. The root goes from five children to
  // two: the folder with the old ones and the folder for the new hook.
  ASSERT_EQ(top.size(), 2u);
  EXPECT_EQ(Children(top[0]), old) << "the root's children move in order into the first folder";
  EXPECT_EQ(db.GetTitleText(top[0]), u"[1] Geo");
  EXPECT_EQ(db.GetTitleText(top[1]), u"[2] Geo");
  EXPECT_EQ(db.GetTitleText(old[0]), u"[1.1] Geo") << "default titles are renewed";
  EXPECT_EQ(db.GetTitleText(hook), u"My hook") << "a user's title stays";
  EXPECT_EQ(db.GetParent(record.Hook), top[1]);
  // The old hook has moved from depth 1 to 2 along with its siblings, and the new hook is placed
  // at that same new depth.
  EXPECT_EQ(Depth(record.Hook, root), Depth(hook, root));
  EXPECT_EQ(db.GetTitleText(record.Hook), u"[2.1] Geo");
}

// A collection named with letters that Windows-1252 cannot hold names its first category
// after itself whole, and the folders of a new hook, the default titles and tasklist 0
// show them; the 8-bit names give "?" for each, as they always did.
TEST_F(CategoriesTest, ACollectionNamedInJapaneseNamesItsFirstCategoryWhole) {
  // The fixture has a collection open already. Its tasklist is released before the collection
  // closes, and the options and cache are reset so that nothing of it carries over to the new one.
  db.FreeCurrentTasklist();
  db.CloseCollection();
  CollectionOptions() = TCollectionOptions{};
  CategoryCache() = TCategoryCache{};
  // The path is UTF-8, three bytes for each of the two letters. The dot ends the last escape, as
  // it is not a hex digit.
  std::string path = home.File("\xE6\x97\xA5\xE6\x9C\xAC.Kno");  // 日本
  db.SetSilentCreate(true);
  db.OpenCollection(path, true);
  ASSERT_TRUE(db.CollectionOpen()) << ::testing::PrintToString(boxes.Texts());
  const std::int32_t first = CollectionOptions().currentCategory;
  ASSERT_GT(first, 0);
  EXPECT_EQ(db.CategoryTitle(0), u"日本");
  EXPECT_EQ(Text(rkCategory, first), u"日本");
  // The 8-bit name has one question mark per letter, not per byte: two letters give two.
  EXPECT_EQ(db.GetCategoryName(0), "??");
  EXPECT_EQ(db.TasklistTitle(0), u"日本");

  // Set only after the new collection is open, since the options were replaced above.
  CollectionOptions().childrenLimit = 5;
  const std::int32_t root = Add();
  TCategoryRecord record = CategoryRecord(first);
  // Moves the category from its first root to a fresh element that is both root and hook, so five
  // children are enough to make it full.
  record.Root = record.Hook = root;
  Categories().WriteCategory(first, record);
  FillChildren(root, 5);
  EXPECT_TRUE(db.StartNewCategoryHook(record));
  const std::vector<std::int32_t> top = Children(root);
  ASSERT_EQ(top.size(), 2u);
  EXPECT_EQ(db.GetTitleText(top[0]), u"[1] 日本");
  EXPECT_EQ(db.GetTitleText(top[1]), u"[2] 日本");
  EXPECT_TRUE(boxes.shown.empty()) << ::testing::PrintToString(boxes.Texts());
}

TEST_F(CategoriesTest, UpdateCategoryRecordWritesWhatChanged) {
  CollectionOptions().childrenLimit = 5;
  const std::int32_t root = Add();
  const std::int32_t geo = NewCategory("Geo", root);
  TCategoryRecord record = CategoryRecord(geo);
  // The hook has no children yet, so the stored hook stays the root.
  db.UpdateCategoryRecord(geo, record);
  EXPECT_EQ(CategoryRecord(geo).Hook, root);
  FillChildren(root, 5);
  db.UpdateCategoryRecord(geo, record);
  // Now that the root is full, the same call finds a new hook. It goes both into the caller's
  // record and into the registry, and the two must agree.
  EXPECT_NE(record.Hook, root);
  EXPECT_EQ(CategoryRecord(geo).Hook, record.Hook);
  EXPECT_TRUE(boxes.shown.empty()) << ::testing::PrintToString(boxes.Texts());
}

TEST_F(CategoriesTest, TransplantKeepsCategoriesConsistent) {
  const std::int32_t branch = Add();
  const std::int32_t geo = NewCategory("Geo", branch);
  const std::int32_t elsewhere = Add();
  // Added before the three geo elements and given no category, so it is the first child to move.
  const std::int32_t below = Add(branch);
  std::vector<std::int32_t> moved;
  for (int i = 0; i < 3; ++i) {
    moved.push_back(Add(branch));
    db.SetCategory(moved.back(), geo);
  }
  // Two of the three move out of the category's branch and lose its category (the
  // current category's root is element 1, so they take the current category).
  db.Transplant(branch, elsewhere, 3, true);
  const std::vector<std::int32_t> target = Children(elsewhere);
  EXPECT_EQ(target, (std::vector<std::int32_t>{below, moved[0], moved[1]}));
  EXPECT_EQ(db.GetCategory(below), 0) << "an element without a category keeps none";
  EXPECT_EQ(db.GetCategory(moved[0]), CollectionOptions().currentCategory);
  EXPECT_EQ(db.GetCategory(moved[2]), geo);
  EXPECT_EQ(captions, std::vector<std::string>{"Transplanting elements"});
  // Within the category's branch the category stays.
  const std::int32_t inner = Add(branch);
  // The move and the category check are two calls. The new parent is still under geo's root, so
  // the check changes nothing.
  db.MoveElement(moved[2], inner, 0);
  db.FixCategoryAfterMove(moved[2], 0);
  EXPECT_EQ(db.GetCategory(moved[2]), geo);
}

// ---- The current tasklist --------------------------------------------------------------------------------

TEST_F(CategoriesTest, CurrentTasklistIsHeldAndADeletedOneGivesWay) {
  const std::int32_t tasks = CollectionOptions().currentTasklist;
  ASSERT_NE(db.CurrentTasklist(), nullptr);
  // The base name is the path without an extension: the tasklist's name inside the collection's
  // tasks folder.
  EXPECT_EQ(db.CurrentTasklist()->BaseName(), home.File("study/tasks/Tasks"));
  EXPECT_EQ(GetCurrentTasklistName(db), "Tasks");
  EXPECT_EQ(db.GetTasklistName(0), "study");

  const std::int32_t geo = NewCategory("Geo", 1);
  const std::int32_t errands = NewTasklist("Errands", geo);
  // A copy, because the call takes the number by reference and may replace it, as it does at the
  // end of this test.
  std::int32_t tasklist = errands;
  db.CheckCurrentTasklist(tasklist, true);
  EXPECT_EQ(CollectionOptions().currentTasklist, errands);
  EXPECT_EQ(db.CurrentTasklist()->BaseName(), home.File("study/tasks/Errands"));
  EXPECT_EQ(CategoryCache().tasklistCategory, geo);
  EXPECT_EQ(services.calls, std::vector<std::string>{"tasklist box"});

  // A deleted category of the tasklist is cleared.
  Categories().DeleteMember(geo, false);
  tasklist = errands;
  db.CheckCurrentTasklist(tasklist, false);
  TTasklistRecord record{};
  db.ReadCurrentTasklistRecord(record);
  EXPECT_EQ(record.Category, 0);
  EXPECT_EQ(CategoryCache().tasklistCategory, 0);

  // A deleted tasklist gives way to the first one.
  tasklist = tasks;
  // Makes another tasklist current before errands is deleted, so the next check asks for a
  // tasklist that is already gone.
  db.CheckCurrentTasklist(tasklist, false);
  Tasklists().DeleteMember(errands, false);
  tasklist = errands;
  boxes.shown.clear();
  db.CheckCurrentTasklist(tasklist, false);
  // The caller's variable is changed to the first remaining tasklist, and the option is set to the
  // same number.
  EXPECT_EQ(tasklist, Tasklists().GetSubsetMember(1));
  EXPECT_EQ(CollectionOptions().currentTasklist, tasklist);
  EXPECT_EQ(boxes.LastText(), "Current tasklist is marked as deleted\r\nChoosing new tasklist: \r\n\"" +
                                  db.GetTasklistName(tasklist) + "\"");
}

TEST_F(CategoriesTest, TasklistNamesUnfitForFilesAreRenamed) {
  // Names as an older collection may hold them, written past the registry's own check.
  for (const std::string& name : {std::string("Home:Work"), std::string("a/b")}) {
    // Added under a valid name first, because the unfit one can be set only through the base
    // class's RenameMember, which the qualified call below selects.
    const std::int32_t member = NewTasklist("Placeholder", 0);
    Tasklists().TMemberRecordRegistry::RenameMember(member, name, false);
    std::int32_t tasklist = member;
    boxes.shown.clear();
    // Read access renames nothing and does not turn itself into full access.
    SetAccessMode(amRead);
    db.CheckCurrentTasklist(tasklist, false);
    EXPECT_EQ(AccessMode(), amRead);
    EXPECT_EQ(db.GetTasklistName(member), name);
    // Under read access the name stays as it is, so no file can be opened for it and there is no
    // current tasklist.
    EXPECT_EQ(db.CurrentTasklist(), nullptr);
    SetAccessMode(amFull);
    db.CheckCurrentTasklist(tasklist, false);
    const std::string renamed = db.GetTasklistName(member);
    // Only the first 12 characters, the length of "Invalid Name", are compared, since the second
    // pass of the loop gets a longer name.
    EXPECT_EQ(renamed.substr(0, 12), "Invalid Name") << name;
    EXPECT_EQ(boxes.LastText(), "Tasklist registry renamed\r\nOld name: \"" + name + "\"\r\nNew name: \"" + renamed + "\"");
    ASSERT_NE(db.CurrentTasklist(), nullptr);
    // The tasklist opens under its new name, so its files are named after that and not after the
    // old one.
    EXPECT_EQ(db.CurrentTasklist()->BaseName(), home.File("study/tasks/" + renamed));
  }
  EXPECT_NE(db.GetTasklistName(CollectionOptions().currentTasklist), "Invalid Name")
      << "the second renaming found the name taken";
}

TEST_F(CategoriesTest, CreateTasklistMakesItCurrent) {
  db.CreateTasklist("Reading");
  EXPECT_EQ(GetCurrentTasklistName(db), "Reading");
  ASSERT_NE(db.CurrentTasklist(), nullptr);
  // The tasklist's file exists at once, before any task has been added.
  EXPECT_TRUE(std::filesystem::exists(home.File("study/tasks/Reading.dat")));
  EXPECT_EQ(services.calls, std::vector<std::string>{"tasklist box"});
  // A name unfit for a file is refused.
  const std::int32_t current = CollectionOptions().currentTasklist;
  db.CreateTasklist("../Escape");
  EXPECT_EQ(CollectionOptions().currentTasklist, current);
  // Taken as a path from the tasks folder, the name would lead one level up, into the collection's
  // own folder. No file may appear there.
  EXPECT_FALSE(std::filesystem::exists(home.File("study/Escape.dat")));
  EXPECT_EQ(boxes.shown.back().text, "Error creating new tasklist: ../Escape\r\nNo tasklist added");
}

// ---- Tasks of elements ---------------------------------------------------------------------------------

TEST_F(CategoriesTest, ElementTasksKeepTheUseCounts) {
  const std::int32_t tasks = CollectionOptions().currentTasklist;
  // An element of the task type that has no task yet; the task itself comes with
  // AddElementToTasklist.
  const std::int32_t n = Add(1, etTask);
  db.SetTitleText(n, u"Call home");
  const std::int32_t title = db.GetTitle(n);
  // The starting point for the later checks: the title's text has one use, that of the element.
  ASSERT_EQ(Uses(rkText, title), 1);

  // The element window's data follows without a second use.
  TComponentData shown(db);
  shown.LoadElement(n);
  services.shownElement = n;
  services.shown = &shown;
  const std::int32_t task = db.AddElementToTasklist(n, tasks);
  EXPECT_EQ(task, 1);
  EXPECT_EQ(shown.Parameters().Task, task);
  EXPECT_EQ(shown.Parameters().Tasklist, tasks);
  std::int32_t readTask = 0;
  std::int32_t readList = 0;
  db.GetTaskData(n, readTask, readList);
  EXPECT_EQ(readTask, task);
  EXPECT_EQ(readList, tasks);
  EXPECT_EQ(Uses(rkTasklist, tasks), 1);
  // The task refers to the same text member as the title instead of holding a copy, which is why
  // deleting the task must give back a use of that text.
  EXPECT_EQ(db.GetTaskDescriptionMember(tasks, task), title) << "the description is the title";
  EXPECT_EQ(db.GetTaskDescription(tasks, task), u"Call home");
  TTaskRecord record{};
  ASSERT_TRUE(db.ReadTask(tasks, task, record));
  EXPECT_EQ(record.Element, n);
  // The defaults of a new task: value 0.1 and time 0.
  EXPECT_DOUBLE_EQ(record.Value, 0.1);
  EXPECT_DOUBLE_EQ(record.Time, 0);

  db.DeleteElementTask(n);
  EXPECT_EQ(shown.Parameters().Task, 0);
  EXPECT_EQ(shown.Parameters().Tasklist, 0);
  // Detached before its components are disposed of, so that the later calls do not update data
  // that is no longer valid.
  services.shown = nullptr;
  shown.DisposeComponents();
  db.GetTaskData(n, readTask, readList);
  EXPECT_EQ(readTask, 0);
  EXPECT_EQ(readList, 0);
  EXPECT_EQ(Uses(rkTasklist, tasks), 0);
  EXPECT_EQ(Uses(rkText, title), 1) << "the title keeps its own use only";
  EXPECT_FALSE(db.TaskExists(tasks, task));

  // An element completed: no task, dismissed, a topic.
  const std::int32_t second = db.AddElementToTasklist(n, tasks);
  EXPECT_EQ(second, 2) << "task numbers are never reused";
  // Completing also gives back the task's uses of the tasklist and the title, as deleting did, and
  // changes the element's type and status on top.
  db.CompleteElementTask(n, tasks, second);
  EXPECT_EQ(Record(n).Type, etTopic);
  EXPECT_EQ(Record(n).Status, esDismissed);
  EXPECT_EQ(Uses(rkTasklist, tasks), 0);
  EXPECT_EQ(Uses(rkText, title), 1);
  EXPECT_TRUE(boxes.shown.empty()) << ::testing::PrintToString(boxes.Texts());
}

TEST_F(CategoriesTest, MovedTaskKeepsItsRecordAndTheElementItsNewCategory) {
  const std::int32_t tasks = CollectionOptions().currentTasklist;
  const std::int32_t branch = Add();
  const std::int32_t geo = NewCategory("Geo", branch);
  const std::int32_t errands = NewTasklist("Errands", geo);
  const std::int32_t n = Add(1, etTask);
  db.SetTitleText(n, u"Buy milk");
  const std::int32_t title = db.GetTitle(n);
  // Not const: the move below writes the task's number in the new tasklist into this variable.
  std::int32_t task = db.AddElementToTasklist(n, tasks);
  TTaskRecord record{};
  db.ReadTask(tasks, task, record);
  // Values other than the defaults of 0.1 and 0, so a task created afresh in the new tasklist
  // could not pass for a moved one.
  record.Value = 42;
  record.Time = 2.5;
  // Works because tasks is the current tasklist; a task of another one could not be written
  // through this object.
  db.CurrentTasklist()->WriteTask(task, record);
  const std::int32_t textUses = Uses(rkText, title);

  ASSERT_TRUE(db.ChangeTasklistAffiliation(n, tasks, task, errands));
  // Errands was empty, so the moved task is its number 1. It had the same number in the old
  // tasklist, where it must no longer exist.
  EXPECT_EQ(task, 1);
  EXPECT_EQ(CollectionOptions().currentTasklist, tasks) << "the current tasklist comes back";
  TTaskRecord moved{};
  ASSERT_TRUE(db.ReadTask(errands, task, moved));
  EXPECT_EQ(moved.Element, n);
  EXPECT_DOUBLE_EQ(moved.Value, 42);
  EXPECT_DOUBLE_EQ(moved.Time, 2.5);
  EXPECT_DOUBLE_EQ(moved.Added, record.Added);
  EXPECT_EQ(db.GetTaskDescription(errands, task), u"Buy milk");
  EXPECT_FALSE(db.TaskExists(tasks, 1));
  std::int32_t readTask = 0;
  std::int32_t readList = 0;
  db.GetTaskData(n, readTask, readList);
  EXPECT_EQ(readTask, task);
  EXPECT_EQ(readList, errands);
  EXPECT_EQ(db.GetCategory(n), geo);
  EXPECT_EQ(db.GetParent(n), branch) << "the element goes into the new category's branch";
  EXPECT_EQ(Uses(rkTasklist, tasks), 0);
  EXPECT_EQ(Uses(rkTasklist, errands), 1);
  // The old task's use of the text is given back and the new one takes its own, so the total is
  // unchanged.
  EXPECT_EQ(Uses(rkText, title), textUses);
  // Searched for and not compared with the whole list, as the move may make other calls too.
  EXPECT_NE(std::find(services.calls.begin(), services.calls.end(),
                      "move " + std::to_string(n) + " to category " + std::to_string(geo)),
            services.calls.end());
  EXPECT_TRUE(boxes.shown.empty()) << ::testing::PrintToString(boxes.Texts());
}

TEST_F(CategoriesTest, DeletedTasklistCompletesTheTasksOfItsElements) {
  const std::int32_t errands = NewTasklist("Errands", 0);
  std::vector<std::int32_t> elements;
  for (int i = 0; i < 3; ++i) {
    elements.push_back(Add(1, etTask));
    db.AddElementToTasklist(elements.back(), errands);
  }
  const std::int32_t other = Add(1, etTask);
  // A task in another tasklist, to show that only the users of errands are completed.
  db.AddElementToTasklist(other, CollectionOptions().currentTasklist);
  db.RemoveTasklistReferences(errands);
  for (std::int32_t n : elements) {
    EXPECT_EQ(Record(n).Type, etTopic);
    EXPECT_EQ(Record(n).Status, esDismissed);
  }
  EXPECT_EQ(Record(other).Type, etTask);
  // Each of the three elements gave back its use, so nothing refers to the tasklist any more.
  EXPECT_EQ(Uses(rkTasklist, errands), 0);
  EXPECT_EQ(captions, std::vector<std::string>{"Removing Errands tasklist references"});
}

TEST_F(CategoriesTest, TaskWrappersOpenTheTasklistForOneOperation) {
  // Never made current in this test, so each wrapper has to reach a tasklist other than the one
  // held open.
  const std::int32_t errands = NewTasklist("Errands", 0);
  const std::int32_t n = Add(1, etTask);
  db.SetTitleText(n, u"Post");
  const std::int32_t task = db.AddElementToTasklist(n, errands);
  EXPECT_TRUE(db.TaskExists(errands, task));
  EXPECT_FALSE(db.TaskExists(errands, task + 1));
  // A task missing from the list's order is appended to it.
  TTasklist list(db, home.File("study/tasks/Errands"));
  // Takes the task out of the order only; its record stays in the tasklist.
  list.Order().RemoveElement(task);
  // False means that the task was missing and has just been appended, so the same call right after
  // it finds the task and gives true.
  EXPECT_FALSE(db.EnsureTaskListed(errands, task));
  EXPECT_TRUE(db.EnsureTaskListed(errands, task));
  // No tasklist or no task: no description.
  EXPECT_EQ(db.GetTaskDescriptionMember(0, task), 0);
  EXPECT_EQ(db.GetTaskDescriptionMember(errands, 0), 0);
  // A number that leads to no text gives this fixed wording instead of an empty string.
  EXPECT_EQ(db.GetTaskDescription(errands, 0), u"#Wrong description#");
  EXPECT_EQ(db.GetTaskDescription(errands, task), u"Post");
  db.DeleteTask(errands, task);
  EXPECT_FALSE(db.TaskExists(errands, task));
  // Asking for a deleted task gives 0, as for no task at all, and shows no message box.
  EXPECT_EQ(db.GetTaskDescriptionMember(errands, task), 0);
  EXPECT_TRUE(boxes.shown.empty()) << ::testing::PrintToString(boxes.Texts());
}

}  // namespace
}  // namespace qv
