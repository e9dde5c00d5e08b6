// What an open does between the header and the open collection: missing files made or
// converted, the repetition schedule rebuilt, the checks of the header's counters, the
// fonts offered once, the current category, the translation registry, and the question
// about statistics written with a later clock date.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "foundation/access_mode.h"
#include "collection/collection_options.h"
#include "collection/database.h"
#include "foundation/binary_records.h"
#include "foundation/clock.h"
#include "foundation/dates.h"
#include "foundation/message_boxes.h"
#include "foundation/queue.h"
#include "foundation/real48.h"
#include "platform/ini_file.h"
#include "registries/category_registry.h"
#include "registries/registry.h"
#include "scheduling/optimization_record.h"
#include "support/fixed_sources.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"

namespace qv {
namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

// Stands in for the services the database calls back into. Element descriptions are built from the
// number alone, and each category reported as current is appended to a list, so a test can check
// which ones an open announced and how often.
class TCheckServices final : public TDatabaseServices {
 public:
  std::string DescribeElement(TDatabase&, std::int32_t n) override { return "Element #" + std::to_string(n); }
  void ShowCurrentCategory(TDatabase&, std::int32_t category) override { shown.push_back(category); }
  std::vector<std::int32_t> shown;
};

// Gives each test a closed collection on disk in a temporary home. The tests change its files
// between opens, then call Open and look at the message boxes, the files and the database state.
// The clock, the access mode and the collection options live outside the fixture, so SetUp puts
// them in a known state before the first open.
class OpenChecksTest : public ::testing::Test {
 public:
  void SetUp() override {
    previousClock_ = InstallClock(&clock_);
    SetAccessMode(amFull);
    CollectionOptions() = TCollectionOptions{};
    db.InstallServices(&services);
    // A collection "study" whose text registry keeps a title.
    std::string path = Kno();
    db.SetSilentCreate(true);
    db.OpenCollection(path, true);
    ASSERT_TRUE(db.CollectionOpen());
    // The text goes in while the collection is open; the close that follows leaves the files on
    // disk for the tests to alter.
    db.GetRegistry(1)->AddText(u"A title");
    db.CloseCollection();
    // Boxes shown while the collection was created are dropped, so a test counts those of its own
    // opens.
    boxes.shown.clear();
  }
  // The collection is closed while the test clock is still installed. The former clock must then
  // be put back, because the installed pointer refers to a member that is destroyed with the
  // fixture.
  void TearDown() override {
    db.CloseCollection();
    InstallClock(previousClock_);
    SetAccessMode(amFull);
  }

  std::string Kno() const { return home.File("study.Kno"); }
  std::string File(const std::string& relative) const { return home.File("study/" + relative); }
  // The result tells whether a collection is open afterwards, not whether the open was free of
  // complaints: an open that showed fatal errors can still return true.
  bool Open() {
    std::string path = Kno();
    db.OpenCollection(path, true);
    return db.CollectionOpen();
  }
  // Changes the header on disk.
  void EditHeader(const std::function<void(DataRecord&)>& edit) {
    // Call this with the collection closed, since an open database holds its own copy of the
    // header. The file is replaced by the one edited record.
    const std::string bytes = test::ReadBytes(Kno());
    DataRecord header{};
    // A failed assertion here leaves this helper before anything is written, but the calling test
    // goes on.
    ASSERT_TRUE(ReadRecord(bytes, 0, header));
    edit(header);
    std::string out;
    AppendRecord(out, header);
    test::WriteBytes(Kno(), out);
  }
  // Element records: the root, then the given ones.
  // The records after the root's, each with a tree node (unlinked), as the files of a
  // collection always have one node per record.
  void WriteElements(const std::vector<TItemInfo>& records) {
    // The root's 47-byte record and its tree node are kept and the rest is cut off, so a second
    // call replaces the earlier records instead of adding to them. The record at index k becomes
    // element k + 2: index 0 is element 2.
    std::string out = test::ReadBytes(File("info/elinfo.dat")).substr(0, 47);
    std::string nodes = test::ReadBytes(File("info/contents.dat")).substr(0, sizeof(TContentsNode));
    for (const TItemInfo& r : records) {
      AppendRecord(out, r);
      TContentsNode node{};
      node.Parent = 1;  // under the root
      AppendRecord(nodes, node);
    }
    test::WriteBytes(File("info/elinfo.dat"), out);
    test::WriteBytes(File("info/contents.dat"), nodes);
  }
  // Packs the numbers as consecutive 32-bit values, the layout used here both to write a queue
  // file and to state the expected content of one.
  std::string Values(const std::vector<std::int32_t>& values) {
    std::string out;
    for (std::int32_t v : values) AppendRecord(out, v);
    return out;
  }

  // Members are destroyed in reverse order, so the database goes first, while its services, the
  // clock, the boxes and the temporary home still exist. Keep it last.
  test::TTempHome home;
  test::TRecordingBoxes boxes;
  test::TTestClock clock_;
  TClock* previousClock_ = nullptr;
  TCheckServices services;
  TDatabase db;
};

TEST_F(OpenChecksTest, MissingFilesAreMadeOrConvertedFromTheirOlderForms) {
  fs::remove(File("info/workload.dat"));
  fs::remove(File("info/priority.sub"));
  fs::remove(File("info/elinfo.dat"));
  fs::remove(File("info/contents.dat"));
  // Two old element records (39 bytes) and one optional record holding a comment member.
  std::string items(78, '\0');
  // Offsets count from the start of a 39-byte record: byte 0 is the type, byte 1 the status and
  // byte 37 the postpone count.
  items[1] = 2;        // the root dismissed
  items[37] = 9;       // a postpone count, dropped by the conversion
  items[39 + 0] = 1;   // the second an item
  test::WriteBytes(File("info/iteminfo.dat"), items);
  // The s suffix keeps the zero bytes; a plain C string would end after the 7. The 20 filler bytes
  // make it visible if anything beyond the comment member were carried over.
  test::WriteBytes(File("info/optional.dat"), "\x07\0\0\0"s + std::string(20, 'x'));
  // Two old nodes (33 bytes): the second a child of the root.
  std::string nodes(66, '\0');
  // Old nodes keep the parent at byte 1 and the first child at byte 5. The second node starts at
  // byte 33, so its parent is at 34.
  nodes[5] = 2;  // the root's first child
  nodes[34] = 1;  // the child's parent
  nodes[29] = 'z';  // bytes 29-32 are not carried over
  test::WriteBytes(File("info/hierarch.dat"), nodes);

  ASSERT_TRUE(Open());
  EXPECT_EQ(test::ReadBytes(File("info/workload.dat")), "");
  // The priority queue is generated anew: both elements, in the order of their priorities.
  EXPECT_EQ(db.PriorityQueue()->Count(), 2);
  EXPECT_TRUE(db.PriorityQueue()->Contains(1) && db.PriorityQueue()->Contains(2));

  const std::string elements = test::ReadBytes(File("info/elinfo.dat"));
  // Two records of 47 bytes: the 39 old ones plus two 32-bit members, comment and template.
  ASSERT_EQ(elements.size(), 94u);
  EXPECT_EQ(elements.substr(0, 37), items.substr(0, 37));
  EXPECT_EQ(elements[37], 0);                              // postpones
  EXPECT_EQ(elements.substr(39, 8), "\x07\0\0\0\0\0\0\0"s);  // comment 7, template 0
  EXPECT_EQ(elements[47 + 0], 1);
  EXPECT_EQ(elements.substr(47 + 39, 8), std::string(8, '\0'));  // no optional record: comment 0
  EXPECT_FALSE(fs::exists(File("info/iteminfo.dat")));
  EXPECT_FALSE(fs::exists(File("info/optional.dat")));

  const std::string contents = test::ReadBytes(File("info/contents.dat"));
  // Two nodes of 37 bytes: 29 carried over and 8 zero bytes in place of the old last four. The
  // second node therefore starts at 37 here and at 33 in the old file.
  ASSERT_EQ(contents.size(), 74u);
  EXPECT_EQ(contents.substr(0, 29), nodes.substr(0, 29));
  EXPECT_EQ(contents.substr(29, 8), std::string(8, '\0'));
  EXPECT_EQ(contents.substr(37, 29), nodes.substr(33, 29));
  EXPECT_FALSE(fs::exists(File("info/hierarch.dat")));
  EXPECT_EQ(db.GetParent(2), 1);
}

TEST_F(OpenChecksTest, RepetitionScheduleIsRebuiltFromTheElementRecords) {
  std::vector<TItemInfo> records(6);
  for (TItemInfo& r : records) db.NewElementRecord(r, etItem);
  // The due day is the last repetition plus the interval: 1 + 4 = 5 here and 1 + 8 = 9 for element
  // 7.
  records[1].Status = esMemorized;  // element 3: next repetition on day 5
  records[1].LastRepetition = 1;
  records[1].Interval = 4;
  records[5].Status = esMemorized;  // element 7: on day 9
  records[5].LastRepetition = 1;
  records[5].Interval = 8;
  // Each memorized once, counted in the header's distributions.
  for (const std::size_t k : {1u, 5u}) {
    records[k].Repetitions = 1;
    records[k].FirstGrade = 4;
    // The factor is stored in thousandths, so the intervals 4 and 8 give 4000 and 8000. The 16-bit
    // member can hold this up to an interval of 65.
    records[k].UFactor = static_cast<std::uint16_t>(records[k].Interval * 1000);
  }
  WriteElements(records);
  // The workload counts each on its day.
  std::vector<TWorkloadRecord> days(9);
  // Days count from 1 and the vector from 0, so index 4 is day 5 and index 8 is day 9.
  days[4].Items = days[8].Items = 1;
  test::WriteBytes(File("info/workload.dat"),
                   std::string(reinterpret_cast<const char*>(days.data()), days.size() * sizeof(TWorkloadRecord)));
  EditHeader([](DataRecord& h) {
    // The total includes the root, which is not among the six items.
    h.Total = 7;
    h.Memorized = 2;
    h.Items = 6;
    h.MemorizedItems = 2;
    // The burden is the sum of the reciprocal intervals: 1/4 + 1/8 = 0.375.
    h.ItemBurden = *Real48FromDouble(0.375);
    h.ItemAFactorDistribution[ItemAFactorCategory(3.0) - 1] = 2;
    // Incrementing, unlike assigning 1, stays right even if both intervals fall into the same
    // category.
    ++h.ItemIntervalDistribution[ComputeIntervalCategory(4) - 1];
    ++h.ItemIntervalDistribution[ComputeIntervalCategory(8) - 1];
    h.ItemRepetitionsDistribution[0] = 2;
    h.ItemLapsesDistribution[0] = 2;
  });
  ASSERT_TRUE(Open());
  // The header, the workload and the element records have to agree for this to hold, so a change
  // to one of them above needs the matching change in the others.
  EXPECT_TRUE(boxes.Texts("MsgDialogFatalError").empty());
  // Position n holds the due day of element n, and 0 stands for an element without a scheduled
  // repetition.
  EXPECT_EQ(test::ReadBytes(File("info/repetitions.dat")), Values({0, 0, 5, 0, 0, 0, 9}));
  EXPECT_EQ(db.Schedule()->GetElement(7), 9);
}

TEST_F(OpenChecksTest, HeaderCountersAreCheckedAndTheOpenGoesOn) {
  // An edit also receives the fixture, because a case may need other files changed along with the
  // header.
  struct TCase {
    const char* name;
    std::function<void(OpenChecksTest&, DataRecord&)> edit;
    std::string message;
  };
  const std::string kno = home.File("study") + ".Kno";
  const std::vector<TCase> cases = {
      {"no total", [](OpenChecksTest&, DataRecord& h) { h.Total = 0; }, "KNO file is damaged!\r\nTotal=0\r\n" + kno},
      {"pending above total",
       [](OpenChecksTest& t, DataRecord& h) {
         // The pending queue gets three entries against a total of 2. Two records are added to the
         // root's so that the elements 1 to 3 named in the queue all exist.
         h.Total = 2;
         std::vector<TItemInfo> records(2);
         for (TItemInfo& r : records) t.db.NewElementRecord(r, etItem);
         t.WriteElements(records);
         test::WriteBytes(t.File("info/intact.dat"), t.Values({1, 2, 3}));
       },
       "Total is less than Pending\r\nTotal=2\r\nPending=3\r\n" + kno},
      {"memorized above total",
       [](OpenChecksTest&, DataRecord& h) {
         // A burden of 1 is neither zero nor above the 2 memorized, so the burden checks stay
         // quiet and the total check is the one that reports.
         h.Memorized = 2;
         h.ItemBurden = *Real48FromDouble(1);
       },
       "Total is less than Memorized\r\nTotal=1\r\nMemorized=2\r\n" + kno},
      {"burden above memorized",
       [](OpenChecksTest&, DataRecord& h) {
         // One memorized element does not exceed the total of 1, while the two burdens add up to
         // 1.25 and do exceed it.
         h.Memorized = 1;
         h.ItemBurden = *Real48FromDouble(1);
         h.TopicBurden = *Real48FromDouble(0.25);
       },
       "Burden greater than Memorized!\r\nMemorized=1\r\nBurden=1.25"},
      {"no burden",
       [](OpenChecksTest&, DataRecord& h) { h.Memorized = 1; },
       "Burden is zero in a collection with 1 memorized elements!"},
      // The lowest 32-bit value would wrap round at the next change of the count.
      {"memorized items below zero",
       [](OpenChecksTest&, DataRecord& h) { h.MemorizedItems = INT32_MIN; },
       "KNO file is damaged!\r\nMemorizedItems=-2147483648\r\n" + kno},
      {"slot counter below zero",
       [](OpenChecksTest&, DataRecord& h) { h.SlotCounter = -3; },
       "KNO file is damaged!\r\nSlotCounter=-3\r\n" + kno},
  };
  // The cases share one collection, so each must undo its changes before the next one runs.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    EditHeader([&](DataRecord& h) { c.edit(*this, h); });
    boxes.shown.clear();
    EXPECT_TRUE(Open());  // the fatal errors are passed (Cancel goes on)
    const std::vector<std::string> fatal = boxes.Texts("MsgDialogFatalError");
    // Exactly one fatal error shows that the case trips its own check and no other.
    ASSERT_EQ(fatal.size(), 1u);
    // The box adds text of its own around the message, so this searches for it. The line breaks on
    // both sides make sure that the whole message matches and not just a part of a longer one.
    EXPECT_NE(fatal[0].find("\r\n\r\n" + c.message + "\r\n"), std::string::npos) << fatal[0];
    // A counter below zero starts again from zero.
    EXPECT_GE(db.Header().MemorizedItems, 0);
    EXPECT_GE(db.Header().SlotCounter, 0);
    db.CloseCollection();
    fs::remove(File("info/intact.dat"));
    // These are the header members the cases change. A new case that touches another one has to
    // reset it here as well.
    EditHeader([](DataRecord& h) {
      h.Total = 1;
      h.Memorized = 0;
      h.ItemBurden = Real48{};
      h.TopicBurden = Real48{};
      h.MemorizedItems = 0;
      h.SlotCounter = 0;
    });
  }

  // Few elements reported in many records: a warning.
  std::vector<TItemInfo> many(100);
  for (TItemInfo& r : many) db.NewElementRecord(r, etItem);
  // With the root this makes 101 records against a reported total of 9.
  WriteElements(many);
  EditHeader([](DataRecord& h) { h.Total = 9; });
  boxes.shown.clear();
  ASSERT_TRUE(Open());
  EXPECT_EQ(boxes.Count("MsgDialogInformation"), 1);
  EXPECT_EQ(boxes.LastText(), "Warning! Only 9 element reported in\r\na collection with 101 element records!");
}

TEST_F(OpenChecksTest, FontsOfTheCollectionAreOfferedOnce) {
  fs::create_directories(File("font"));
  test::WriteBytes(File("font/a.ttf"), "font a");
  // The leading underscore marks a font that has already been offered.
  test::WriteBytes(File("font/_b.ttf"), "offered before");
  // The answer is No, yet the file is renamed below: the mark records the offer, not an
  // installation.
  boxes.answers = {idNo};
  ASSERT_TRUE(Open());
  ASSERT_EQ(boxes.Count("MsgDialogYesNo"), 1);
  EXPECT_EQ(boxes.LastText(), "Install font a.ttf?\r\n" + File("font/a.ttf"));
  EXPECT_FALSE(fs::exists(File("font/a.ttf")));
  EXPECT_EQ(test::ReadBytes(File("font/_a.ttf")), "font a");
  EXPECT_EQ(test::ReadBytes(File("font/_b.ttf")), "offered before");
  db.CloseCollection();
  boxes.shown.clear();
  ASSERT_TRUE(Open());
  EXPECT_EQ(boxes.Count("MsgDialogYesNo"), 0);
}

TEST_F(OpenChecksTest, DeletedCurrentCategoryGivesWayToTheFirstCategory) {
  ASSERT_TRUE(Open());
  // The cast is unchecked and relies on registry 16 being the category registry.
  auto* categories = static_cast<TCategoryRegistry*>(db.GetRegistry(16));
  ASSERT_EQ(CollectionOptions().currentCategory, 1);  // the default category, named "study"
  TCategoryRecord record{};
  InitCategoryRecord(record);
  // A distinctive value, so the last check can tell that the cached category was loaded from
  // Alpha's record.
  record.ForgettingIndex = 7;
  const std::int32_t alpha = categories->AddCategory(record, "Alpha", false);
  ASSERT_GT(alpha, 1);
  categories->DeleteMember(1, false);
  // Deletion marks the member and keeps its number, which is how the stored current category can
  // still point to it at the next open.
  ASSERT_TRUE(categories->IsDeleted(1));
  db.CloseCollection();
  boxes.shown.clear();
  // The first open may have announced a category too; clearing the list leaves the announcement of
  // the second one.
  services.shown.clear();

  ASSERT_TRUE(Open());
  EXPECT_EQ(boxes.LastText(), "Current category is marked as deleted\r\nChoosing new category: \r\n\"Alpha\"");
  EXPECT_EQ(CollectionOptions().currentCategory, alpha);
  EXPECT_EQ(services.shown, std::vector<std::int32_t>{alpha});
  EXPECT_EQ(CategoryCache().currentCategory.ForgettingIndex, 7);
}

TEST_F(OpenChecksTest, TranslationRegistryFollowsTheSettingAndTheAccess) {
  struct TCase {
    const char* setting;
    int mode;
    bool created;
    std::string warning;
  };
  const TCase cases[] = {
      {"NONE", amFull, false, ""},
      {"none", amFull, false, ""},
      {"French", amFull, true, ""},
      {"French", amLearn, false, "Cannot find translation registry\r\n" + File("translat/French.reg")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.setting) + " " + std::to_string(c.mode));
    {
      // The inner block ends the life of the ini object before the open reads the same file.
      TIniFile ini(File("collection.ini"));
      ini.WriteString("Language", "System Translation", c.setting);
      // The mode is set in the collection's own file, from which the open takes it, so the
      // learning mode of the last case does not come from SetUp.
      ini.WriteInteger("Access", "Mode", c.mode);
    }
    boxes.shown.clear();
    ASSERT_TRUE(Open());
    EXPECT_EQ(db.GetRegistry(11) != nullptr, c.created);
    EXPECT_EQ(fs::exists(File("translat/French.mem")), c.created);
    if (c.warning.empty()) {
      EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
    } else {
      EXPECT_EQ(boxes.LastText(), c.warning);
      // When the registry cannot be found, the setting in memory falls back to no translation and
      // the collection still opens.
      EXPECT_EQ(CollectionOptions().systemTranslation, "NONE");
    }
    db.CloseCollection();
  }
}

TEST_F(OpenChecksTest, StatisticsFromALaterDateAreCutOnlyWithConsent) {
  ASSERT_TRUE(Open());
  // The test clock's date, 15 March 2024, is day 1 of the collection, so day 3 is the 17th named
  // in the question below.
  ASSERT_EQ(db.Today(), 1);
  TQueue series;
  for (int day = 1; day <= 2; ++day) series.AddElement(day, true);
  db.CheckLastOpenDate(series, "fi", 1);  // up to tomorrow: nothing to ask
  EXPECT_TRUE(boxes.shown.empty());

  series.AddElement(3, true);
  // The answers are used in order: No for the next check and Yes for the one after it.
  boxes.answers = {idNo, idYes};
  db.CheckLastOpenDate(series, "fi", 1);
  ASSERT_EQ(boxes.Count("MsgDialogYesNo"), 1);
  EXPECT_EQ(boxes.LastText(),
            "This collection has already been opened with a later date!\r\n"
            "Do you want to delete use statistics from future dates?\r\nCollection: study\r\nToday: " +
                FormatDateTime("c (ddd)", EncodeDate(2024, 3, 15)) + "\r\nOpened on: " +
                FormatDateTime("c (ddd)", EncodeDate(2024, 3, 17)));
  // After No the series keeps all its days, and the same check asks again on the next call.
  EXPECT_EQ(series.Count(), 3);
  db.CheckLastOpenDate(series, "fi", 1);
  // After Yes everything later than today goes, including day 2, which raised no question while it
  // was the last day.
  EXPECT_EQ(series.Count(), 1);
  EXPECT_EQ(series.GetElement(1), 1);

  // The answer holds for the rest of the run.
  for (int day = 2; day <= 6; ++day) series.AddElement(day, true);
  db.CheckLastOpenDate(series, "time", 1);
  EXPECT_EQ(boxes.Count("MsgDialogYesNo"), 2);
  EXPECT_EQ(series.Count(), 1);
}

}  // namespace
}  // namespace qv
