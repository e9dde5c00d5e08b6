// The filespace: slot numbers to folders, slot paths in both storages, the allocation,
// release and reuse of slots through emptyslots.dat and the header's slot counter, the
// rebuild of the empty-slot file, copying files in, and the relinking of imported HTML.
#include "collection/filespace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/access_mode.h"
#include "collection/collection_options.h"
#include "collection/database.h"
#include "foundation/progress_box.h"
#include "foundation/queue.h"
#include "registries/registry_records.h"
#include "support/queue_entries.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using test::Entries;

// The services the filespace asks for: registries' secondary-storage sizes and the
// renumbering lists of an import.
class TFilespaceServices final : public TDatabaseServices {
 public:
  std::string DescribeElement(TDatabase&, std::int32_t n) override { return "Element #" + std::to_string(n); }

  std::int64_t RegistrySecondaryStorageSize(TDatabase&, std::uint8_t kind) override {
    asked.push_back(kind);
    return sizes.count(kind) ? sizes[kind] : 0;
  }
  void GetImportRenumbering(const TQueue*& e, const TQueue*& s, const TQueue*& h) override {
    e = elements.get();
    s = slots.get();
    h = htmlSlots.get();
  }

  std::map<std::uint8_t, std::int64_t> sizes;
  std::vector<std::uint8_t> asked;
  std::unique_ptr<TQueue> elements;
  std::unique_ptr<TQueue> slots;
  std::unique_ptr<TQueue> htmlSlots;
};

// A progress window that asks to cancel at the given poll and keeps its caption.
class TCancellingView final : public TProgressView {
 public:
  TCancellingView(int cancelAtPoll, std::string* caption) : cancelAtPoll_(cancelAtPoll), caption_(caption) {}
  void SetCaption(const std::string& caption) override { *caption_ = caption; }
  bool PollCancel() override { return ++polls_ == cancelAtPoll_; }

 private:
  int cancelAtPoll_;
  int polls_ = 0;
  std::string* caption_;
};

std::vector<std::int32_t> Numbers(const std::string& bytes) {
  std::vector<std::int32_t> numbers(bytes.size() / 4);
  if (!numbers.empty()) std::memcpy(numbers.data(), bytes.data(), numbers.size() * 4);
  return numbers;
}

std::unique_ptr<TQueue> ListOf(const std::vector<std::int32_t>& values) {
  auto queue = std::make_unique<TQueue>();
  for (std::int32_t v : values) queue->AddElement(v, true);
  return queue;
}

// A new collection "study" with its header file open and its record files made; the
// secondary storage is the folder "second".
class FilespaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAccessMode(amFull);
    previousSecondary_ = CollectionOptions().secondaryStorage;
    CollectionOptions().secondaryStorage = home.File("second");
    db.SetCollectionPath(home.File("study"));
    test::WriteBytes(Kno(), "");
    ASSERT_TRUE(db.OpenKnoHandle(Kno()));
    db.InitDataRecord();
    db.CreateElementFile();
    ASSERT_TRUE(db.WriteDataRecord(false));
    db.InstallServices(&services);
  }
  void TearDown() override {
    CollectionOptions().secondaryStorage = previousSecondary_;
    SetAccessMode(amFull);
  }

  std::string Kno() const { return home.File("study.Kno"); }
  std::string EmptySlotsFile() const { return home.File("study/info/emptyslots.dat"); }
  std::vector<std::int32_t> EmptySlotsOnDisk() const { return Numbers(test::ReadBytes(EmptySlotsFile())); }
  std::int32_t CounterOnDisk() const {
    const std::string header = test::ReadBytes(Kno());
    std::int32_t counter = 0;
    std::memcpy(&counter, header.data() + 8, 4);
    return counter;
  }
  // Writes a file of the slot under a storage root ("study" or "second").
  void PutSlotFile(const std::string& root, std::int32_t slot, const std::string& ext, const std::string& bytes = "x") {
    std::string rel = FileSpacePath(slot);
    std::replace(rel.begin(), rel.end(), '\\', '/');
    const fs::path path = home.Path() / root / "elements" / (rel + ext);
    fs::create_directories(path.parent_path());
    test::WriteBytes(path.string(), bytes);
  }
  std::string Primary(const std::string& rel) const { return home.File("study/elements/" + rel); }
  std::string Secondary(const std::string& rel) const { return home.File("second/elements/" + rel); }

  test::TTempHome home;
  test::TRecordingBoxes boxes;
  TFilespaceServices services;
  TDatabase db;

 private:
  std::string previousSecondary_;
};

// ---- Slot arithmetic -----------------------------------------------------------------------------

TEST(FilespaceLevelsTest, SlotNumbersMapToTheirFolders) {
  EXPECT_EQ(LevelCapacity(-1), 0);
  EXPECT_EQ(LevelCapacity(0), 10);
  EXPECT_EQ(LevelCapacity(4), 8100000);
  EXPECT_EQ(LevelLimit(-1), 0);
  EXPECT_EQ(LevelLimit(2), 9310);
  EXPECT_EQ(LevelLimit(4), 8379310);
  EXPECT_EQ(FileSpaceCapacity(), 8379310);

  const struct {
    std::int32_t slot;
    int levels;
    const char* path;
  } cases[] = {
      {1, 0, "1"},
      {10, 0, "10"},
      {11, 1, "1\\11"},
      {20, 1, "1\\20"},
      {21, 1, "2\\21"},
      {310, 1, "30\\310"},
      {311, 2, "1\\1\\311"},
      {9310, 2, "30\\30\\9310"},
      {9311, 3, "1\\1\\1\\9311"},
      {12345, 3, "1\\11\\4\\12345"},
      {279310, 3, "30\\30\\30\\279310"},
      {279311, 4, "1\\1\\1\\1\\279311"},
      {8379310, 4, "30\\30\\30\\30\\8379310"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.slot);
    EXPECT_EQ(GetFileSpaceLevels(c.slot).levels, c.levels);
    EXPECT_EQ(FileSpacePath(c.slot), c.path);
  }
}

TEST(FilespaceLevelsTest, NoFolderHoldsMoreThanTenSlotsOrThirtyFolders) {
  // Every slot of the first three depths, and a stretch of the fourth and fifth.
  std::map<std::string, int> slotsPerFolder;
  std::map<std::string, std::set<int>> subfolders;
  auto visit = [&](std::int32_t n) {
    const TFileSpaceLevels lv = GetFileSpaceLevels(n);
    std::string folder;
    for (int d = 0; d < lv.levels; ++d) {
      const int index = lv.index[static_cast<std::size_t>(d)];
      ASSERT_GE(index, 1);
      ASSERT_LE(index, 30);
      subfolders[folder].insert(index);
      folder += std::to_string(index) + "/";
    }
    for (int d = lv.levels; d < kFileSpaceMaxLevel; ++d) ASSERT_EQ(lv.index[static_cast<std::size_t>(d)], 0);
    ++slotsPerFolder[folder];
  };
  for (std::int32_t n = 1; n <= 20000; ++n) visit(n);
  for (std::int32_t n = 279000; n <= 281000; ++n) visit(n);
  for (std::int32_t n = 8378000; n <= 8379310; ++n) visit(n);
  for (const auto& [folder, count] : slotsPerFolder) EXPECT_LE(count, 10) << folder;
  for (const auto& [folder, set] : subfolders) EXPECT_LE(set.size(), 30u) << folder;
  // Slots of a full leaf folder share it, in order: 311..320 lie in 1/1/.
  EXPECT_EQ(slotsPerFolder["1/1/"], 10);
}

TEST(FilespaceLevelsTest, SlotBeyondTheCapacityIsReportedAndHasNoFolders) {
  test::TRecordingBoxes boxes;
  const TFileSpaceLevels lv = GetFileSpaceLevels(8379311);
  EXPECT_EQ(lv.levels, 0);
  EXPECT_EQ(lv.index, (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
  EXPECT_EQ(FileSpacePath(8379311), "8379311");
  ASSERT_FALSE(boxes.shown.empty());
  EXPECT_EQ(boxes.shown.front().text.rfind("Error generating filespace levels", 0), 0u);
}

TEST(FilespaceLevelsTest, RelativePathClimbsTheFoldersOfTheFirstSlot) {
  EXPECT_EQ(FileSpaceRelativePath(12345, 5), "../../../5");
  EXPECT_EQ(FileSpaceRelativePath(5, 12345), "1\\11\\4\\12345");
  EXPECT_EQ(FileSpaceRelativePath(11, 311), "../1\\1\\311");
}

// ---- Paths -----------------------------------------------------------------------------------------

TEST_F(FilespaceTest, SlotPathsInEachStorage) {
  EXPECT_EQ(db.GetSlotPath(12345, "htm", stPrimary), Primary("1/11/4/12345.htm"));
  EXPECT_EQ(db.GetSlotPath(12345, "htm", 1), Primary("1/11/4/12345.htm"));
  EXPECT_EQ(db.GetSlotPath(12, "", stPrimary), Primary("1/12"));
  EXPECT_EQ(db.GetSlotPath(12, "jpg", stSecondary), Secondary("1/12.jpg"));
  EXPECT_EQ(db.GetSlotPath(0, "jpg", stPrimary), "");
  EXPECT_EQ(db.GetSlotPath(12, "jpg", 4), "");

  // The search: nothing anywhere gives the secondary path with the extension.
  EXPECT_EQ(db.GetSlotPath(12, "jpg", stSearch), Secondary("1/12.jpg"));
  // A shortcut in primary storage stands for the file.
  PutSlotFile("study", 12, ".lnk");
  EXPECT_EQ(db.GetSlotPath(12, "jpg", stSearch), Primary("1/12.lnk"));
  // A secondary file comes after the primary shortcut, before the secondary shortcut.
  PutSlotFile("second", 13, ".lnk");
  PutSlotFile("second", 13, ".jpg");
  EXPECT_EQ(db.GetSlotPath(13, "jpg", stSearch), Secondary("1/13.jpg"));
  PutSlotFile("study", 13, ".jpg");
  EXPECT_EQ(db.GetSlotPath(13, "jpg", stSearch), Primary("1/13.jpg"));

  // Without secondary storage both roots are the collection folder.
  CollectionOptions().secondaryStorage.clear();
  EXPECT_EQ(db.GetSlotPath(12, "jpg", stSecondary), Primary("1/12.jpg"));
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(FilespaceTest, SlotFilesAreFoundWhateverTheCaseOfTheirNames) {
  fs::create_directories(home.Path() / "study" / "Elements" / "1");
  test::WriteBytes(home.File("study/Elements/1/12.HTM"), "page");
  EXPECT_EQ(db.GetSlotPath(12, "htm", stPrimary), home.File("study/Elements/1/12.HTM"));
  EXPECT_EQ(db.GetSlotPath(12, "htm", stSearch), home.File("study/Elements/1/12.HTM"));
  EXPECT_EQ(GetSlotFileName(db, 12, stPrimary), home.File("study/Elements/1/12.HTM"));
  // New folders go into the existing elements folder, not beside it.
  EXPECT_TRUE(db.MakeSlotFolder(400));
  EXPECT_TRUE(fs::is_directory(home.Path() / "study" / "Elements" / "1" / "9"));
  EXPECT_FALSE(fs::exists(home.Path() / "study" / "elements"));
}

TEST_F(FilespaceTest, SlotFileNameSkipsTheSideFile) {
  PutSlotFile("study", 5, ".par");
  EXPECT_EQ(GetSlotFileName(db, 5, stPrimary), Primary("5.*"));
  PutSlotFile("study", 5, ".htm");
  EXPECT_EQ(GetSlotFileName(db, 5, stPrimary), Primary("5.htm"));
  PutSlotFile("second", 6, ".mp3");
  EXPECT_EQ(GetSlotFileName(db, 6, stSearch), Secondary("6.mp3"));
}

TEST_F(FilespaceTest, TempFilePathMakesTheTempFolder) {
  EXPECT_EQ(TempFilePath(db, "clip"), home.File("study/temp/clip.tmp"));
  EXPECT_TRUE(fs::is_directory(home.File("study/temp")));
}

// ---- Allocation, release and reuse -------------------------------------------------------------------

TEST_F(FilespaceTest, SlotsAreAllocatedFreedAndReusedLastFreedFirst) {
  db.ReadEmptySlots();
  // A new collection: the list holds the next new slot in reserve.
  ASSERT_NE(db.EmptySlots(), nullptr);
  EXPECT_EQ(EmptySlotsOnDisk(), (std::vector<std::int32_t>{1}));
  EXPECT_EQ(db.Header().SlotCounter, 1);

  // Taking the one entry with commit leaves the next new number in the list.
  EXPECT_EQ(db.AllocateSlot(true), 1);
  EXPECT_EQ(db.AllocateSlot(true), 2);
  EXPECT_EQ(db.AllocateSlot(true), 3);
  EXPECT_EQ(EmptySlotsOnDisk(), (std::vector<std::int32_t>{4}));
  EXPECT_EQ(db.Header().SlotCounter, 4);
  EXPECT_TRUE(fs::is_directory(Primary("")));
  for (std::int32_t slot : {1, 2, 3}) {
    EXPECT_FALSE(db.IsSlotFree(slot));
    PutSlotFile("study", slot, ".htm");
  }
  EXPECT_TRUE(db.IsSlotFree(4));    // on the list
  EXPECT_TRUE(db.IsSlotFree(500));  // above the counter

  // A slot with a file stays in use; once its files are gone it goes to the end.
  db.FreeSlot(2);
  EXPECT_EQ(Entries(*db.EmptySlots()), (std::vector<std::int32_t>{4}));
  fs::remove(Primary("2.htm"));
  fs::remove(Primary("1.htm"));
  db.FreeSlot(2);
  db.FreeSlot(1);
  db.FreeSlot(1);  // already listed: not twice
  EXPECT_EQ(EmptySlotsOnDisk(), (std::vector<std::int32_t>{4, 2, 1}));
  EXPECT_EQ(db.AllocateSlot(true), 1);
  EXPECT_EQ(db.AllocateSlot(true), 2);
  EXPECT_EQ(EmptySlotsOnDisk(), (std::vector<std::int32_t>{4}));

  // Without commit neither the list file nor the header is written.
  const std::int32_t counterOnDisk = CounterOnDisk();
  EXPECT_EQ(db.AllocateSlot(false), 4);
  EXPECT_EQ(db.EmptySlots()->Count(), 0);
  EXPECT_EQ(EmptySlotsOnDisk(), (std::vector<std::int32_t>{4}));
  // With the list empty the counter gives the slot, and with commit the header is written.
  EXPECT_EQ(db.AllocateSlot(false), 5);
  EXPECT_EQ(CounterOnDisk(), counterOnDisk);
  EXPECT_EQ(db.AllocateSlot(true), 6);
  EXPECT_EQ(CounterOnDisk(), 6);
  // Filling out an empty list reserves the next number without writing the header.
  db.FillOutEmptySlots();
  EXPECT_EQ(EmptySlotsOnDisk(), (std::vector<std::int32_t>{7}));
  EXPECT_EQ(CounterOnDisk(), 6);
  db.FillOutEmptySlots();
  EXPECT_EQ(EmptySlotsOnDisk(), (std::vector<std::int32_t>{7}));
  EXPECT_EQ(db.Header().SlotCounter, 7);
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(FilespaceTest, SlotWithAnyFileLeftIsNotReleased) {
  db.Header().SlotCounter = 20;
  db.ReadEmptySlots();  // every slot vacant: 1..20, the list not empty
  db.EmptySlots()->Clear(true);
  const struct {
    const char* what;
    std::int32_t slot;
    const char* root;
    const char* file;  // extension with its dot ("" none)
  } kept[] = {
      {"deleted-member marker", 11, "study", ".del"},
      {"file in secondary storage", 12, "second", ".jpg"},
      {"file without an extension", 13, "study", ""},
      {"upper-case extension", 14, "study", ".HTM"},
      {"side file", 15, "study", ".par"},
  };
  for (const auto& c : kept) {
    PutSlotFile(c.root, c.slot, c.file);
    db.FreeSlot(c.slot);
    EXPECT_FALSE(db.EmptySlots()->Contains(c.slot)) << c.what;
  }
  // A vacant slot is released; 0 and slots the counter never handed out are not.
  db.FreeSlot(16);
  db.FreeSlot(0);
  db.FreeSlot(21);
  EXPECT_EQ(Entries(*db.EmptySlots()), (std::vector<std::int32_t>{16}));
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(FilespaceTest, ListedSlotAboveAStaleCounterRaisesTheCounter) {
  // The list was filled out but the header was not written before the program ended:
  // the reserved number lies above the counter.
  db.Header().SlotCounter = 8;
  test::WriteBytes(home.File("study/info/emptyslots.dat"), std::string("\x09\0\0\0", 4));
  db.ReadEmptySlots();
  EXPECT_EQ(db.AllocateSlot(true), 9);
  EXPECT_EQ(db.Header().SlotCounter, 10);
  EXPECT_EQ(CounterOnDisk(), 10);
  EXPECT_EQ(EmptySlotsOnDisk(), (std::vector<std::int32_t>{10}));
  EXPECT_EQ(db.AllocateSlot(true), 10);
  EXPECT_EQ(db.AllocateSlot(true), 11);
}

TEST_F(FilespaceTest, RebuildFindsTheVacantSlotsOnDisk) {
  db.Header().SlotCounter = 15;
  for (std::int32_t slot = 1; slot <= 15; ++slot)
    if (slot != 3 && slot != 7 && slot != 12 && slot != 14) PutSlotFile("study", slot, ".jpg");
  PutSlotFile("study", 12, ".del");
  PutSlotFile("second", 14, ".htm");
  test::WriteBytes(EmptySlotsFile(), std::string("\x02\0\0\0", 4));  // stale
  db.ReadEmptySlots();
  ASSERT_NE(db.EmptySlots(), nullptr);
  EXPECT_EQ(Entries(*db.EmptySlots()), (std::vector<std::int32_t>{2}));  // the file is trusted

  // Deleting the file has it rebuilt at the next open; the rebuild holds no list.
  fs::remove(EmptySlotsFile());
  db.ReadEmptySlots();
  EXPECT_EQ(EmptySlotsOnDisk(), (std::vector<std::int32_t>{3, 7}));
  EXPECT_EQ(Entries(*db.EmptySlots()), (std::vector<std::int32_t>{3, 7}));
  db.RebuildEmptySlots();
  EXPECT_EQ(db.EmptySlots(), nullptr);

  // With every slot in use the list is filled out with the next new slot.
  PutSlotFile("study", 3, ".jpg");
  PutSlotFile("study", 7, ".jpg");
  db.RebuildEmptySlots();
  EXPECT_EQ(EmptySlotsOnDisk(), (std::vector<std::int32_t>{16}));
  EXPECT_EQ(db.Header().SlotCounter, 16);
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(FilespaceTest, CancelledRebuildKeepsTheSlotsFoundSoFar) {
  std::string caption;
  const auto previous = InstallProgressViewFactory([&] { return std::make_unique<TCancellingView>(2, &caption); });
  db.Header().SlotCounter = 1500;  // no slot has a file
  db.RebuildEmptySlots();
  InstallProgressViewFactory(previous);
  EXPECT_EQ(caption, "Creating empty filespace slot collection");
  // Polled at slots 100 and 200; cancelled at the second poll, before slot 200.
  const std::vector<std::int32_t> saved = EmptySlotsOnDisk();
  ASSERT_EQ(saved.size(), 199u);
  EXPECT_EQ(saved.front(), 1);
  EXPECT_EQ(saved.back(), 199);
  EXPECT_EQ(db.Header().SlotCounter, 1500);
}

// ---- Copying files in ------------------------------------------------------------------------------------

TEST_F(FilespaceTest, CopiedFilesTakeTheSlotNameAndANormalisedExtension) {
  db.ReadEmptySlots();
  const struct {
    const char* source;
    const char* stored;
  } cases[] = {
      {"photo.JPEG", "1.jpg"}, {"page.Html", "2.htm"}, {"clip.MPG", "3.MPG"},
      {"movie.mpeg", "4.mpg"}, {"notes.txt", "5.txt"}, {"README", "6"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    const std::string source = home.File(c.source);
    test::WriteBytes(source, std::string("bytes of ") + c.source);
    EXPECT_TRUE(db.CopyToFilespace(source, 0));
    EXPECT_EQ(test::ReadBytes(Primary(c.stored)), std::string("bytes of ") + c.source);
  }
  // Into a given slot, replacing the file of that name.
  test::WriteBytes(home.File("new.jpg"), "new picture");
  EXPECT_TRUE(db.CopyToFilespace(home.File("new.jpg"), 1));
  EXPECT_EQ(test::ReadBytes(Primary("1.jpg")), "new picture");
  // Deep slots get their folders.
  test::WriteBytes(home.File("deep.gif"), "deep");
  EXPECT_TRUE(db.CopyToFilespace(home.File("deep.gif"), 12345));
  EXPECT_EQ(test::ReadBytes(Primary("1/11/4/12345.gif")), "deep");
  EXPECT_TRUE(boxes.shown.empty());

  test::WriteBytes(home.File("stored.png"), "png");
  const std::int32_t slot = db.StoreInFilespace(home.File("stored.png"));
  EXPECT_EQ(slot, 7);
  EXPECT_EQ(test::ReadBytes(Primary("7.png")), "png");
}

TEST_F(FilespaceTest, FailedCopyIsReportedAndStoresNothing) {
  db.ReadEmptySlots();
  const std::string missing = home.File("missing.jpg");
  // Into an allocated slot: the slot stays allocated.
  EXPECT_FALSE(db.CopyToFilespace(missing, 0));
  EXPECT_EQ(boxes.LastText(), "Cannot copy to filespace \r\n" + missing);
  EXPECT_FALSE(db.IsSlotFree(1));
  EXPECT_FALSE(fs::exists(Primary("1.jpg")));

  // Storing: no slot comes back and the allocated one returns to the list.
  boxes.shown.clear();
  EXPECT_EQ(db.StoreInFilespace(missing), 0);
  EXPECT_EQ(boxes.LastText(), "Cannot copy to filespace \r\n" + missing);
  EXPECT_TRUE(db.IsSlotFree(2));
  EXPECT_EQ(db.AllocateSlot(true), 2);
  EXPECT_FALSE(fs::exists(Primary("2.jpg")));
}

// ---- Secondary storage size ------------------------------------------------------------------------

TEST_F(FilespaceTest, SecondaryStorageSizeSumsTheRegistriesInOrder) {
  services.sizes = {{rkText, 100}, {rkImage, 3'000'000'000LL}, {rkBinary, 5}};
  EXPECT_EQ(SecondaryStorageSize(db), 3'000'000'105LL);
  EXPECT_EQ(services.asked, (std::vector<std::uint8_t>{rkText, rkOLE, rkImage, rkSound, rkVideo, rkScript, rkBinary}));

  // A registry whose statistics fail ends the sum.
  services.asked.clear();
  services.sizes[rkSound] = -1;
  EXPECT_EQ(SecondaryStorageSize(db), -1);
  EXPECT_EQ(services.asked, (std::vector<std::uint8_t>{rkText, rkOLE, rkImage, rkSound}));

  // Without installed services the collection's own registries are counted: nothing
  // lies in secondary storage.
  db.InstallServices(nullptr);
  EXPECT_EQ(SecondaryStorageSize(db), 0);
}

// ---- Relinking imported HTML ------------------------------------------------------------------------

class RelinkTest : public FilespaceTest {
 protected:
  void SetUp() override {
    FilespaceTest::SetUp();
    // Old slot 1 became 21, old 2 is unmapped, old 3 became 23; old element 5 became
    // 105, old 6 is unmapped.
    services.slots = ListOf({21, 0, 23});
    services.elements = ListOf({0, 0, 0, 0, 105, 0});
  }
};

TEST_F(RelinkTest, LinksFollowTheRenumberingLists) {
  const std::string before =
      "<p><a href=\"QuelvaronSlotFile=(1)\">picture</a>, "
      "<A HREF=\"quelvaronslotfile=(3)\">sound</A>, "
      "<a href=\"QuelvaronSlotFile=(2)\">unmapped</a>, "
      "<a href=\"QuelvaronSlotFile=(9)\">beyond</a></p>"
      "<a href=\"QuelvaronElementNo=(5)\">5</a> "
      "<a href=\"QuelvaronElementNo=(5)\">see here</A> "
      "<a href=\"QuelvaronElementNo=(6)\">6</a> "
      "<a href=\"QuelvaronElementNo=(6)\">gone</a> "
      "<a href=\"QuelvaronElementNo=(77)\">77</a>.";
  const std::string after =
      "<p><a href=\"QuelvaronSlotFile=(21)\">picture</a>, "
      "<a href=\"QuelvaronSlotFile=(23)\">sound</A>, "
      "unmapped</a>, "
      "beyond</a></p>"
      "<a href=\"QuelvaronElementNo=(105)\">105</a> "
      "<a href=\"QuelvaronElementNo=(105)\">see here</a> "
      "(unavailable) "
      "gone "
      "(unavailable).";
  PutSlotFile("study", 21, ".htm", before);
  PutSlotFile("study", 23, ".htm", "<a href=\"QuelvaronElementNo=(5)\">5</a>");
  PutSlotFile("study", 24, ".htm", "<a href=\"QuelvaronElementNo=(5)\">5</a>");
  services.htmlSlots = ListOf({21, 23});
  db.RelinkImportedHtml();
  EXPECT_EQ(test::ReadBytes(Primary("2/21.htm")), after);
  EXPECT_EQ(test::ReadBytes(Primary("2/23.htm")), "<a href=\"QuelvaronElementNo=(105)\">105</a>");
  // Only the listed files are touched.
  EXPECT_EQ(test::ReadBytes(Primary("2/24.htm")), "<a href=\"QuelvaronElementNo=(5)\">5</a>");
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(RelinkTest, DamagedLinkDoesNotSwallowTheTextAfterIt) {
  const std::string before =
      "<a href=\"QuelvaronSlotFile=(1\">broken</a> text <a href=\"QuelvaronSlotFile=(1)\">ok</a>";
  PutSlotFile("study", 21, ".htm", before);
  db.RelinkHtmlFile(Primary("2/21.htm"));
  EXPECT_EQ(test::ReadBytes(Primary("2/21.htm")),
            "<a href=\"QuelvaronSlotFile=(1\">broken</a> text <a href=\"QuelvaronSlotFile=(21)\">ok</a>");
}

TEST_F(RelinkTest, FilesOutsideTheElementsFolderAreLeftAlone) {
  const std::string html = "<a href=\"QuelvaronSlotFile=(1)\">x</a>";
  const std::string outside = home.File("import/page.htm");
  fs::create_directories(home.Path() / "import");
  test::WriteBytes(outside, html);
  // Named directly, through "..", or through a link placed in the elements folder.
  db.RelinkHtmlFile(outside);
  db.RelinkHtmlFile(Primary("../../import/page.htm"));
  fs::create_directories(Primary(""));
  fs::create_symlink(outside, Primary("30.htm"));
  db.RelinkHtmlFile(Primary("30.htm"));
  EXPECT_EQ(test::ReadBytes(outside), html);
  // A missing slot file is not made.
  db.RelinkHtmlFile(Primary("4.htm"));
  EXPECT_FALSE(fs::exists(Primary("4.htm")));
  // Without the renumbering lists nothing is rewritten.
  PutSlotFile("study", 5, ".htm", html);
  services.elements.reset();
  db.RelinkHtmlFile(Primary("5.htm"));
  EXPECT_EQ(test::ReadBytes(Primary("5.htm")), html);
  EXPECT_TRUE(boxes.shown.empty());
}

}  // namespace
}  // namespace qv
