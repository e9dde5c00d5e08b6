// The category and tasklist registries: their record files byte for byte, the default
// members of new registries, reading and writing records with the cached current
// records, deletion and renaming rules, and tasklist names that become file names.
#include "registries/category_registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <vector>

#include "collection/collection_options.h"
#include "foundation/file_ops.h"
#include "registries/registry_kinds.h"
#include "registry_test_support.h"

namespace qv {
namespace {

using test::Int32sBytes;
using test::PutLE32;
using test::ReadBytes;
using test::RegEntryBytes;
using test::WriteBytes;

// Records what the registries ask of the collection and the main window.
struct TRecordingCategoryServices : TCategoryServices {
  // Tests compare this list whole, so they check the order of the calls and the absence of others
  // as well as their presence.
  std::vector<std::string> calls;
  std::map<std::int32_t, std::int32_t> parents;  // the knowledge tree below element 1

  // Climbs from the element through its parents until it meets the branch, so an element counts as
  // its own descendant. An element without an entry in the map has parent 0, which ends the climb.
  // With parents 8→7→5→1, element 8 is found under branch 5. Branch 1 holds everything, even
  // elements not in the map. The map must have no cycle, or the loop would not end.
  bool IsDescendant(std::int32_t element, std::int32_t branch) override {
    for (std::int32_t e = element; e != 0; e = parents.count(e) ? parents[e] : 0) {
      if (e == branch) return true;
    }
    return branch == 1;
  }
  void RemoveCategoryReferences(std::int32_t category) override {
    calls.push_back("RemoveCategoryReferences " + std::to_string(category));
  }
  void RemoveTasklistReferences(std::int32_t tasklist) override {
    calls.push_back("RemoveTasklistReferences " + std::to_string(tasklist));
  }
  void FillCategoryCombo() override { calls.push_back("FillCategoryCombo"); }
  void FillTasklistCombo() override { calls.push_back("FillTasklistCombo"); }
  void ReleaseCurrentTasklist() override { calls.push_back("ReleaseCurrentTasklist"); }
  void CheckCurrentTasklist() override { calls.push_back("CheckCurrentTasklist"); }
};

// Random whole numbers from a fixed value.
struct TFixedRandom : TRandomSource {
  int value = 0;
  // The remainder keeps a draw within 0 to range - 1, and a range of 0 or less gives 0 rather than
  // a division by zero. With the initial value of 0, each draw gives 0.
  int Random(int range) override { return range > 0 ? value % range : 0; }
  double RandomReal() override { return 0.0; }
};

// Copies the bytes of the double as they lie in memory, so the comparisons with file contents are
// exact to the bit, with no rounding through text.
std::string DoubleBytes(double value) {
  std::string b(8, '\0');
  std::memcpy(b.data(), &value, 8);
  return b;
}

// A category record as another program writes it.
std::string CategoryBytes(std::int32_t root, std::int32_t hook, std::int32_t item, std::int32_t topic,
                          std::int32_t task, std::uint8_t autoApply, std::uint8_t forgettingIndex, double ordinal) {
  // Six 32-bit numbers, two single bytes, an 8-byte double and nine zero bytes make 24 + 2 + 8 + 9
  // = 43 bytes, with no padding. The sixth number and the nine bytes at the end are zero in every
  // record built here.
  std::string b;
  for (const std::int32_t v : {root, hook, item, topic, task, 0}) PutLE32(b, v);
  b += static_cast<char>(autoApply);
  b += static_cast<char>(forgettingIndex);
  b += DoubleBytes(ordinal);
  b += std::string(9, '\0');
  return b;
}

// A record takes 4 + 4 + 8 + 8 + 4 + 1 = 29 bytes, without padding. The 32-bit number before the
// last byte is zero in every record built here.
std::string TasklistBytes(std::int32_t category, std::int32_t archive, double value, double time,
                          std::uint8_t autoEvaluate) {
  std::string b;
  PutLE32(b, category);
  PutLE32(b, archive);
  b += DoubleBytes(value) + DoubleBytes(time);
  PutLE32(b, 0);
  b += static_cast<char>(autoEvaluate);
  return b;
}

// Gives each test empty options and caches, recording services, a fixed random source and a tasks
// folder. Options, caches, services and random source are all reached through functions outside
// the fixture, so they must be set up before a test constructs its first registry.
class CategoryRegistries : public test::RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    CollectionOptions() = TCollectionOptions{};
    CategoryCache() = TCategoryCache{};
    // Installing returns the pointer that was installed before, which is kept so that TearDown can
    // put it back.
    previousServices_ = InstallCategoryServices(&services);
    previousRandom_ = InstallRandomSource(&random);
    // Tests write tasklist files straight into this folder, so it must exist before their bodies
    // run.
    std::filesystem::create_directories(host.folder + "/tasks");
  }
  // The installed pointers lead to members of this fixture, which is destroyed after each test.
  // They must be replaced here, or later code would reach objects that no longer exist.
  void TearDown() override {
    InstallRandomSource(previousRandom_);
    InstallCategoryServices(previousServices_);
    CollectionOptions() = TCollectionOptions{};
    RegistryTest::TearDown();
  }

  std::string TaskFile(const std::string& name) const { return host.folder + "/tasks/" + name; }
  static std::string Name(TRegistry& registry, std::int32_t n) { return registry.GetMemberRawText(n); }
  // Returns the member numbers in the order of the main index, which is subset 0, with positions
  // counted from 1. It leaves subset 0 selected in the registry. A result of {2, 1} means that
  // member 2 sorts before member 1.
  static std::vector<std::int32_t> MainIndex(TRegistry& registry) {
    std::vector<std::int32_t> members;
    registry.SetSubset(0);
    for (std::int32_t i = 1; i <= registry.SubsetSize(0); ++i) members.push_back(registry.GetSubsetMember(i));
    return members;
  }

  // As fixture members, these outlive the registries that the tests create as local variables, so
  // a registry's destructor can still call them.
  TRecordingCategoryServices services;
  TFixedRandom random;

 private:
  TCategoryServices* previousServices_ = nullptr;
  TRandomSource* previousRandom_ = nullptr;
};

// ---- Record files ------------------------------------------------------------------------------

TEST_F(CategoryRegistries, RecordsHaveTheirStoredLayout) {
  TCategoryRecord category;
  InitCategoryRecord(category);
  // Compares the whole object in memory with the file layout, so a padding byte or a field out of
  // order in the structure makes the test fail.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&category), sizeof category),
            CategoryBytes(1, 1, 13, 11, 6, 1, 0, 0.0));
  // Must be set before InitTasklistRecord, which takes both the category and the archive category
  // from the current category; hence the two 4s expected below.
  CollectionOptions().currentCategory = 4;
  TTasklistRecord tasklist;
  InitTasklistRecord(tasklist);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&tasklist), sizeof tasklist), TasklistBytes(4, 4, 100.0, 1.0, 0));
}

TEST_F(CategoryRegistries, CategoryRecordsRoundTripThroughCategoryDat) {
  TCategoryRegistry categories;
  // A new registry already holds its default category as member 1, so this text becomes member 2.
  categories.AddText(u"Second");
  // Written by hand, as another program would: member 2's record at offset 43.
  WriteBytes(RegFile("category.dat"),
             CategoryBytes(1, 1, 13, 11, 6, 0, 0, 0.0) + CategoryBytes(7, 9, 21, 22, 23, 2, 85, 1.5));
  // The number is passed by reference because a read sets it to 0 when the member cannot be used.
  // Here it must stay 2.
  std::int32_t n = 2;
  TCategoryRecord record;
  categories.ReadCategory(n, record);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(record.Root, 7);
  EXPECT_EQ(record.Hook, 9);
  EXPECT_EQ(record.ItemTemplate, 21);
  EXPECT_EQ(record.TopicTemplate, 22);
  EXPECT_EQ(record.TaskTemplate, 23);
  EXPECT_EQ(record.AutoApply, 2);
  EXPECT_EQ(record.ForgettingIndex, 85);
  EXPECT_EQ(record.Ordinal, 1.5);

  // Only two fields change. The expected file shows that the write leaves member 1's 43 bytes and
  // the other fields of member 2 as they were.
  record.Hook = 12;
  record.Ordinal = -3.25;
  categories.WriteCategory(2, record);
  EXPECT_EQ(ReadBytes(RegFile("category.dat")),
            CategoryBytes(1, 1, 13, 11, 6, 0, 0, 0.0) + CategoryBytes(7, 12, 21, 22, 23, 2, 85, -3.25));
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(CategoryRegistries, TasklistRecordsRoundTripThroughTasklistDat) {
  TTasklistRegistry tasklists;
  // Member 1 is the default tasklist that the constructor added; its record is laid down by hand
  // so that each field has a value unlike the default.
  WriteBytes(RegFile("tasklist.dat"), TasklistBytes(3, 5, 42.5, 0.25, 1));
  std::int32_t n = 1;
  TTasklistRecord record;
  tasklists.ReadTasklist(n, record);
  EXPECT_EQ(record.Category, 3);
  EXPECT_EQ(record.ArchiveCategory, 5);
  EXPECT_EQ(record.Value, 42.5);
  EXPECT_EQ(record.Time, 0.25);
  EXPECT_EQ(record.AutoEvaluate, 1);
  record.Value = 7.0;
  tasklists.WriteTasklist(1, record);
  EXPECT_EQ(ReadBytes(RegFile("tasklist.dat")), TasklistBytes(3, 5, 7.0, 0.25, 1));
}

// ---- New registries ----------------------------------------------------------------------------

TEST_F(CategoryRegistries, NewRegistriesHoldTheDefaultCategoryAndTasklist) {
  // Starting from 0 proves that the 1s checked below were set by the constructors.
  CollectionOptions().currentCategory = 0;
  CollectionOptions().currentTasklist = 0;
  {
    // The inner block destroys these registries before the same files are opened again below.
    TCategoryRegistry categories;
    ASSERT_EQ(categories.SubsetSize(0), 1);
    EXPECT_EQ(Name(categories, 1), "coll");  // named after the collection
    EXPECT_EQ(CollectionOptions().currentCategory, 1);
    // The first category of a new collection has AutoApply 0, whereas InitCategoryRecord gives 1.
    // The record in the file must agree with the cached one.
    EXPECT_EQ(CategoryCache().currentCategory.AutoApply, 0);
    EXPECT_EQ(ReadBytes(RegFile("category.dat")), CategoryBytes(1, 1, 13, 11, 6, 0, 0, 0.0));

    TTasklistRegistry tasklists;
    ASSERT_EQ(tasklists.SubsetSize(0), 1);
    EXPECT_EQ(Name(tasklists, 1), "Tasks");
    EXPECT_EQ(CollectionOptions().currentTasklist, 1);
    // Its record is the default one that the next opening of the files appends.
    std::int32_t n = 1;
    TTasklistRecord record;
    tasklists.ReadTasklist(n, record);
    EXPECT_EQ(ReadBytes(RegFile("tasklist.dat")), TasklistBytes(1, 1, 100.0, 1.0, 0));
  }
  // Opened again, the registries add nothing.
  TCategoryRegistry categories;
  TTasklistRegistry tasklists;
  EXPECT_EQ(categories.GetMemberCount(), 1);
  EXPECT_EQ(tasklists.GetMemberCount(), 1);
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(CategoryRegistries, RebuiltRegistriesGetNoDefaults) {
  // Must be set before the registries are constructed, since the constructors choose the base name
  // and decide whether to add the default members.
  RegistrySwitches().Rebuilding = true;
  TCategoryRegistry categories;
  TTasklistRegistry tasklists;
  EXPECT_EQ(categories.BaseName(), "Rcategory");
  EXPECT_EQ(categories.GetMemberCount(), 0);
  EXPECT_EQ(tasklists.GetMemberCount(), 0);
}

TEST_F(CategoryRegistries, AMissingCategoryDatGetsADefaultRecordPerMember) {
  TCategoryRegistry categories;
  categories.AddText(u"b");
  categories.AddText(u"c");
  // The three members stay in the registry while their records are lost. Reading member 3 creates
  // the file anew with three records, 3 × 43 = 129 bytes. Member 1 also gets the plain defaults,
  // with AutoApply 1 instead of the 0 it had when the registry was new.
  std::filesystem::remove(RegFile("category.dat"));
  std::int32_t n = 3;
  TCategoryRecord record;
  categories.ReadCategory(n, record);
  const std::string defaults = CategoryBytes(1, 1, 13, 11, 6, 1, 0, 0.0);
  EXPECT_EQ(ReadBytes(RegFile("category.dat")), defaults + defaults + defaults);
  EXPECT_TRUE(boxes.shown.empty());
}

// ---- Reading and writing -----------------------------------------------------------------------

TEST_F(CategoryRegistries, UnusableNumbersReadAsDefaults) {
  TCategoryRegistry categories;
  categories.AddText(u"b");
  TCategoryRecord changed;
  InitCategoryRecord(changed);
  // A stored value unlike the default, so that returning the deleted member's old record would
  // show in the comparison below.
  changed.Root = 8;
  categories.WriteCategory(2, changed);
  TCategoryRecord defaults;
  InitCategoryRecord(defaults);

  struct TCase {
    std::int32_t n;
    std::string message;  // "" for none
  };
  categories.DeleteMember(2, false);
  // The three ways a number can be unusable: 0 stands for no category and is quiet, 2 was deleted
  // just above, and 9 lies beyond the two members. The last two show a message.
  const TCase cases[] = {
      {0, ""},
      {2, "Category #2 has been deleted"},
      {9, "Category registry access error!\r\n   Accessing registry member that does not exist"},
  };
  for (const auto& c : cases) {
    boxes.shown.clear();
    std::int32_t n = c.n;
    TCategoryRecord record;
    // Fills the record with a pattern so that a field which the read leaves unset differs from the
    // defaults in the memcmp.
    std::memset(&record, 0xAB, sizeof record);
    categories.ReadCategory(n, record);
    // The caller's number becomes 0, which is how it learns that the record holds defaults and not
    // a member's data.
    EXPECT_EQ(n, 0) << c.n;
    EXPECT_EQ(std::memcmp(&record, &defaults, sizeof record), 0) << c.n;
    if (c.message.empty()) {
      EXPECT_TRUE(boxes.shown.empty()) << c.n;
    } else {
      EXPECT_EQ(boxes.LastText().substr(0, c.message.size()), c.message) << c.n;
    }
  }
}

TEST_F(CategoryRegistries, WritingTheCurrentCategoryUpdatesTheCachedRecordsAtOnce) {
  TCategoryRegistry categories;
  categories.AddText(u"b");
  CollectionOptions().currentCategory = 2;
  // Category 2 is both the current category and the tasklist's category, so a single write has to
  // refresh two cached records.
  CategoryCache().tasklistCategory = 2;
  TCategoryRecord record;
  InitCategoryRecord(record);
  record.Hook = 33;
  categories.WriteCategory(2, record);
  EXPECT_EQ(CategoryCache().currentCategory.Hook, 33);
  EXPECT_EQ(CategoryCache().tasklistCategoryRecord.Hook, 33);
  // Another category leaves the caches alone.
  record.Hook = 44;
  categories.WriteCategory(1, record);
  EXPECT_EQ(CategoryCache().currentCategory.Hook, 33);
}

TEST_F(CategoryRegistries, AFailedWriteLeavesTheCachedRecordsAsTheyWere) {
  TCategoryRegistry categories;
  CollectionOptions().currentCategory = 1;
  // This value is set in memory only, as a mark: if the failed write touched the cache, it would
  // become 77.
  CategoryCache().currentCategory.Hook = 5;
  // A folder in the place of category.dat: the record file cannot be opened.
  std::filesystem::remove(RegFile("category.dat"));
  // The file has to be removed first, because a folder cannot be created under a name that a file
  // holds.
  std::filesystem::create_directory(RegFile("category.dat"));
  TCategoryRecord record;
  InitCategoryRecord(record);
  record.Hook = 77;
  categories.WriteCategory(1, record);
  EXPECT_EQ(CategoryCache().currentCategory.Hook, 5);
  EXPECT_TRUE(AnyShownContains("Cannot open \\registry\\category.dat"));
  EXPECT_EQ(boxes.LastText(), "Error writing category\r\nPosition=1\r\nHook=Element #77");
  // Reads give the defaults.
  std::int32_t n = 1;
  // The record still holds Hook 77 from the failed write, so the 1 checked below must come from
  // the defaults that the read fills in.
  categories.ReadCategory(n, record);
  EXPECT_EQ(record.Hook, 1);
}

TEST_F(CategoryRegistries, ContainsElementFollowsTheKnowledgeTreeBelowTheRoot) {
  TCategoryRegistry categories;
  TCategoryRecord record;
  InitCategoryRecord(record);
  record.Root = 5;
  categories.WriteCategory(1, record);
  // Makes the chain 8→7→5→1, with 9 directly below 1. The category's root is 5, so 5 and 8 belong
  // to it, while the climb from 9 passes 1 and ends without meeting 5.
  services.parents = {{5, 1}, {7, 5}, {8, 7}, {9, 1}};
  EXPECT_TRUE(categories.ContainsElement(5, 1));
  EXPECT_TRUE(categories.ContainsElement(8, 1));
  EXPECT_FALSE(categories.ContainsElement(9, 1));
}

TEST_F(CategoryRegistries, AddingAsksForTheNameAndMakesItUnique) {
  TCategoryRegistry categories;
  TCategoryRecord record;
  InitCategoryRecord(record);
  record.Root = 3;
  boxes.inputs = {"Biology  "};
  // With true as the last argument the user is asked, and the answer replaces the proposal. The
  // blanks at the end of "Biology  " are dropped before the name is stored.
  const std::int32_t m = categories.AddCategory(record, "Proposal", true);
  ASSERT_EQ(m, 2);
  EXPECT_EQ(Name(categories, m), "Biology");
  EXPECT_EQ(boxes.shown.front().text, "Unique name:");
  EXPECT_EQ(boxes.shown.front().link, "New registry member name");
  // A taken name gains a character; cancelling adds nothing.
  EXPECT_EQ(Name(categories, categories.AddCategory(record, "Biology", false)), "Biology!");
  // The escape character stands for a cancelled box. The call then returns 0, and the count below
  // stays at the default category plus the two added.
  boxes.inputs = {"\x1b"};
  EXPECT_EQ(categories.AddCategory(record, "Chemistry", true), 0);
  EXPECT_EQ(categories.GetMemberCount(), 3);
  std::int32_t n = 2;
  categories.ReadCategory(n, record);
  EXPECT_EQ(record.Root, 3);
}

// ---- Deleting ------------------------------------------------------------------------------------

TEST_F(CategoryRegistries, TheOnlyCategoryCannotBeDeleted) {
  TCategoryRegistry categories;
  categories.DeleteMember(1, false);
  EXPECT_EQ(boxes.LastText(), "Cannot delete the default category");
  EXPECT_FALSE(categories.IsDeleted(1));
  EXPECT_TRUE(services.calls.empty());  // no element lost its category

  categories.AddText(u"Other");
  // A second category now exists, so only the access mode can stop this deletion. It too must be
  // refused before any element loses its category.
  SetAccessMode(amLearn);
  categories.DeleteMember(1, false);
  EXPECT_TRUE(services.calls.empty());
  SetAccessMode(amFull);
  categories.DeleteMember(1, false);
  EXPECT_TRUE(categories.IsDeleted(1));
  // References to the category are removed first and the combo is filled afterwards, each once;
  // the two refused attempts left nothing in the list.
  EXPECT_EQ(services.calls, (std::vector<std::string>{"RemoveCategoryReferences 1", "FillCategoryCombo"}));
}

TEST_F(CategoryRegistries, DeletingATasklistRemovesItsReferencesAndItsFiles) {
  TTasklistRegistry tasklists;
  const std::int32_t m = tasklists.AddTasklist(TTasklistRecord{}, "Reading", false);
  ASSERT_EQ(m, 2);
  // Tasks.dat belongs to the other tasklist and must survive, which shows that only files with the
  // deleted member's name are removed.
  for (const char* file : {"Reading.dat", "Reading.ptr", "Reading.txt", "Tasks.dat"}) WriteBytes(TaskFile(file), "x");

  tasklists.DeleteMember(1, false);  // the current tasklist
  EXPECT_EQ(boxes.Count("MsgDialogInformation"), 1);
  EXPECT_EQ(boxes.LastText(), "Cannot delete current tasklist");
  EXPECT_FALSE(tasklists.IsDeleted(1));
  EXPECT_TRUE(services.calls.empty());

  tasklists.DeleteMember(m, false);
  EXPECT_TRUE(tasklists.IsDeleted(m));
  EXPECT_EQ(services.calls, (std::vector<std::string>{"RemoveTasklistReferences 2", "FillTasklistCombo"}));
  for (const char* file : {"Reading.dat", "Reading.ptr", "Reading.txt"}) EXPECT_FALSE(Exists(TaskFile(file))) << file;
  EXPECT_TRUE(Exists(TaskFile("Tasks.dat")));
}

TEST_F(CategoryRegistries, ATasklistKeptByTheUserKeepsItsFiles) {
  TTasklistRegistry tasklists;
  std::int32_t m = tasklists.AddTasklist(TTasklistRecord{}, "Reading", false);
  tasklists.AddMemberUser(m, 40);  // a reference that the collection did not clear
  WriteBytes(TaskFile("Reading.dat"), "x");
  // Passing true to DeleteMember lets it ask about the member still in use. The answer no must
  // keep both the member and its files, so the files may go only after the deletion is certain.
  boxes.answers = {idNo};
  tasklists.DeleteMember(m, true);
  EXPECT_EQ(boxes.Count("MsgDialogYesNo"), 1);
  EXPECT_FALSE(tasklists.IsDeleted(m));
  EXPECT_TRUE(Exists(TaskFile("Reading.dat")));
}

// ---- Renaming ------------------------------------------------------------------------------------

TEST_F(CategoryRegistries, RenamingTheTasklistMovesItsDatAndPtrFiles) {
  TTasklistRegistry tasklists;
  // A second name gives the index an order to check: "My list" sorts before "Zoology", while "Zz
  // list" sorts after it.
  tasklists.AddText(u"Zoology");
  // Each file holds its own old name, so its contents tell after the renaming which file was moved
  // where.
  for (const char* file : {"Tasks.dat", "Tasks.ptr", "Tasks.txt"}) WriteBytes(TaskFile(file), file);

  // The name is stored as "My list", with only its first letter a capital. The result is the
  // member's position in the main index, not its number.
  const std::int32_t index = tasklists.RenameMember(1, "MY LIST", false);
  EXPECT_EQ(Name(tasklists, 1), "My list");
  EXPECT_EQ(index, 1);
  EXPECT_EQ(MainIndex(tasklists), (std::vector<std::int32_t>{1, 2}));
  EXPECT_EQ(ReadBytes(TaskFile("My list.dat")), "Tasks.dat");
  EXPECT_EQ(ReadBytes(TaskFile("My list.ptr")), "Tasks.ptr");
  EXPECT_FALSE(Exists(TaskFile("Tasks.dat")));
  EXPECT_FALSE(Exists(TaskFile("Tasks.ptr")));
  EXPECT_TRUE(Exists(TaskFile("Tasks.txt")));
  // The current tasklist is released before its files are moved and checked again afterwards, so
  // the order of these two calls matters.
  EXPECT_EQ(services.calls, (std::vector<std::string>{"ReleaseCurrentTasklist", "CheckCurrentTasklist"}));
  // The longer name went to the end of the pool; the old entry was blanked.
  EXPECT_EQ(ReadBytes(RegFile("tasklist.reg")),
            std::string(11, '\2') + RegEntryBytes("Zoology", 2) + RegEntryBytes("My list", 1));

  // A name as long as the old one is written in place, and the member moves in the index.
  services.calls.clear();
  // "My list" and "zz list" both have seven letters, so the pool keeps its size and order. Only
  // the index changes, putting the member at position 2.
  EXPECT_EQ(tasklists.RenameMember(1, "zz list", false), 2);
  EXPECT_EQ(MainIndex(tasklists), (std::vector<std::int32_t>{2, 1}));
  EXPECT_EQ(ReadBytes(RegFile("tasklist.reg")),
            std::string(11, '\2') + RegEntryBytes("Zoology", 2) + RegEntryBytes("Zz list", 1));
  EXPECT_TRUE(Exists(TaskFile("Zz list.dat")));
  // The pointer file holds the member numbers in index order, the same as MainIndex returned
  // above.
  EXPECT_EQ(ReadBytes(RegFile("tasklist.ptr")), Int32sBytes({2, 1}));
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(CategoryRegistries, RenamingToATakenNameMakesItUnique) {
  TCategoryRegistry categories;
  categories.AddText(u"Physics");
  // Member 2 already has this name, so member 1 becomes "Physics!", which sorts just after
  // "Physics" and therefore stands at position 2.
  EXPECT_EQ(categories.RenameMember(1, "Physics", false), 2);
  EXPECT_EQ(Name(categories, 1), "Physics!");
  EXPECT_EQ(MainIndex(categories), (std::vector<std::int32_t>{2, 1}));
  EXPECT_EQ(services.calls, (std::vector<std::string>{"FillCategoryCombo"}));
  SetAccessMode(amLearn);
  // In this access mode renaming is refused: the result is 0, which is no valid position, and the
  // name stays.
  EXPECT_EQ(categories.RenameMember(1, "Other", false), 0);
  EXPECT_EQ(Name(categories, 1), "Physics!");
}

// ---- Tasklist names become file names ------------------------------------------------------------

TEST_F(CategoryRegistries, UnsafeTasklistNamesAreRefused) {
  TTasklistRegistry tasklists;
  WriteBytes(TaskFile("Tasks.dat"), "x");
  // Each name is tried both for a new tasklist and for renaming, since either way it would become
  // part of a path. The list has the empty name, the two dot names, both kinds of slash, a control
  // character and a colon.
  for (const std::string name : {"", "..", ".", "../evil", "a/b", "a\\b", "tab\there", "x:y"}) {
    boxes.shown.clear();
    EXPECT_EQ(tasklists.AddTasklist(TTasklistRecord{}, name, false), 0) << name;
    // The first 22 characters are exactly the fixed part of the message; what follows it is not
    // compared.
    EXPECT_EQ(boxes.LastText().substr(0, 22), "Invalid tasklist name:") << name;
    boxes.shown.clear();
    EXPECT_EQ(tasklists.RenameMember(1, name, false), 0) << name;
    EXPECT_EQ(boxes.LastText().substr(0, 22), "Invalid tasklist name:") << name;
  }
  EXPECT_EQ(tasklists.GetMemberCount(), 1);
  EXPECT_EQ(Name(tasklists, 1), "Tasks");
  EXPECT_TRUE(Exists(TaskFile("Tasks.dat")));
  EXPECT_EQ(std::filesystem::directory_iterator(host.folder + "/tasks")->path().filename(), "Tasks.dat");
}

TEST_F(CategoryRegistries, UniqueTasklistNamesGainOnlyFileNameCharacters) {
  TTasklistRegistry tasklists;
  TCategoryRegistry categories;
  // With this draw the full range gives "/", which a file name may not hold.
  random.value = '/' - '!';
  // The draw is 47 - 33 = 14, which counted from "!" gives "/". For a tasklist the character must
  // come from a narrower choice, so the name gains one character that is valid in a file name.
  const std::int32_t t = tasklists.AddTasklist(TTasklistRecord{}, "Tasks", false);
  ASSERT_NE(t, 0);
  const std::string name = Name(tasklists, t);
  EXPECT_EQ(name.substr(0, 5), "Tasks");
  EXPECT_EQ(name.size(), 6u);
  EXPECT_TRUE(IsValidFileName(name)) << name;
  // A category name does not become a file name, so the same draw may give it the "/".
  EXPECT_EQ(Name(categories, categories.AddCategory(TCategoryRecord{}, "coll", false)), "coll/");
}

}  // namespace
}  // namespace qv
