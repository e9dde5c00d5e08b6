// Retention records: the 12-byte day records of Ret.dat and BackRet.dat, counting item
// repetitions and topic reviews on their day and on the day before them, the queries, the
// rebuild from the repetition histories and the subset of elements repeated on a day.
#include "scheduling/retention_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/access_mode.h"
#include "collection/database.h"
#include "collection/repetition_history.h"
#include "foundation/clock.h"
#include "foundation/dates.h"
#include "foundation/queue.h"
#include "scheduling/priority_queue.h"
#include "support/fixed_sources.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"

namespace qv {
namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

// Arguments follow the order of the six 16-bit counters in the file, so an expected record reads
// like its bytes: the third argument, grade 4, is the counter at offset 4.
TRetentionRecord Day(std::uint16_t first, std::uint16_t g5, std::uint16_t g4, std::uint16_t g3, std::uint16_t failed,
                     std::uint16_t topics) {
  return TRetentionRecord{first, g5, g4, g3, failed, topics};
}

// Compares the raw bytes, so a count that landed in the wrong counter fails just as a wrong number
// does.
bool Same(const TRetentionRecord& a, const TRetentionRecord& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Builds one history record. prev is the 1-based number of the element's earlier record in the
// history file, and 0 ends the chain; fields that are not set here stay zero.
TRepetitionRecord Rec(std::int32_t el, std::uint8_t rep, std::uint8_t laps, std::int16_t day, std::uint16_t interval,
                      std::uint8_t grade, std::int32_t prev) {
  TRepetitionRecord r{};
  r.ElNo = el;
  r.Rep = rep;
  r.Laps = laps;
  r.Day = day;
  r.Int = interval;
  r.Grade = grade;
  r.PrevRecord = prev;
  r.Hour = kUnknownHour;
  return r;
}

// A new collection "study" with empty retention files.
class RetentionRecordsTest : public ::testing::Test {
 protected:
  // The order matters: the .Kno file must exist before its handle is opened, and the header is set
  // up before the element file is created. Element 1 is then the root, so the first element a test
  // adds is number 2. Both retention files start empty rather than absent, because counting into
  // an absent file reports an error.
  void SetUp() override {
    previousClock_ = InstallClock(&clock_);
    SetAccessMode(amFull);
    db.SetCollectionPath(home.File("study"));
    test::WriteBytes(home.File("study.Kno"), "");
    ASSERT_TRUE(db.OpenKnoHandle(home.File("study.Kno")));
    db.InitDataRecord();
    db.Header().Memorized = 1;
    db.CreateElementFile();
    test::WriteBytes(Ret(), "");
    test::WriteBytes(BackRet(), "");
  }
  // The installed clock is a member of this fixture, so the earlier one must be back before the
  // fixture is destroyed.
  void TearDown() override { InstallClock(previousClock_); }

  std::string Ret() const { return home.File("study/info/Ret.dat"); }
  std::string BackRet() const { return home.File("study/info/BackRet.dat"); }

  // The record of the day as the file holds it (zeros beyond the end).
  TRetentionRecord OnDisk(const std::string& path, int day) const {
    // Days count from 1, so day 100 begins at byte 12 x 99 = 1188. The zeroed record is what
    // remains when the file ends before that.
    TRetentionRecord r{};
    ReadRecord(test::ReadBytes(path), 12 * (day - 1), r);
    return r;
  }
  // Appends an element record. head is the number of its newest history record, 0 for none.
  // Interval 10 and U-Factor 2000 (2.0) are the same for each element, so the interval before its
  // last repetition works out as 10 / 2 = 5 days.
  std::int32_t AddElement(TElementType type, TElementStatus status, std::int32_t head = 0, std::uint8_t reps = 0,
                          std::uint8_t laps = 0, std::int16_t lastRep = 0) {
    TItemInfo r{};
    db.NewElementRecord(r, type);
    r.Status = status;
    r.HistoryHead = head;
    r.Repetitions = reps;
    r.Lapses = laps;
    r.LastRepetition = lastRep;
    r.Interval = 10;
    r.UFactor = 2000;
    r.FirstGrade = 4;
    const std::int32_t n = db.GetElementCount() + 1;
    EXPECT_TRUE(db.WriteElementData(n, r));
    return n;
  }
  // Replaces the whole history file. The position in the list, counted from 1, is the record
  // number that a history head or a prev argument refers to.
  void WriteHistory(const std::vector<TRepetitionRecord>& records) {
    std::string bytes;
    for (const auto& r : records) AppendRecord(bytes, r);
    test::WriteBytes(home.File("study/info/RepetitionHist.dat"), bytes);
  }
  // Decodes a subset file, a plain run of 4-byte little-endian element numbers, keeping their
  // order so that tests check that too.
  std::vector<std::int32_t> Subset(const std::string& path) const {
    const std::string bytes = test::ReadBytes(path);
    std::vector<std::int32_t> out;
    for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) out.push_back(LoadLE<std::int32_t>(bytes.data() + i));
    return out;
  }

  test::TTempHome home;
  test::TRecordingBoxes boxes;
  TDatabase db;

 private:
  // Time stands still at noon of one day, so results cannot depend on when the tests run.
  test::TTestClock clock_{EncodeDate(2024, 3, 15) + 0.5};
  TClock* previousClock_ = nullptr;
};

TEST_F(RetentionRecordsTest, RepetitionsCountOnTheirDayAndOnTheDayBefore) {
  struct TCase {
    const char* what;
    std::int32_t day, previous;
    bool first, topic;
    std::uint8_t grade;
    int retDay, backDay;  // 0: the file stays empty
    TRetentionRecord ret, back;
  };
  // A repetition counts in Ret.dat on its own day and in BackRet.dat on the day of the repetition
  // before it: day 100 after day 93 gives records 100 and 93. A first memorization, or a previous
  // day equal to the day itself, leaves BackRet.dat alone. Grade 6 adds to no counter, yet both
  // files still grow to their day; 255 on an item does not touch them.
  const TCase cases[] = {
      {"first memorization", 3, 3, true, false, 4, 3, 0, Day(1, 0, 0, 0, 0, 0), {}},
      {"grade 4 after 7 days", 100, 93, false, false, 4, 100, 93, Day(0, 0, 1, 0, 0, 0), Day(0, 0, 1, 0, 0, 0)},
      {"grade 5", 4, 2, false, false, 5, 4, 2, Day(0, 1, 0, 0, 0, 0), Day(0, 1, 0, 0, 0, 0)},
      {"grade 3", 4, 2, false, false, 3, 4, 2, Day(0, 0, 0, 1, 0, 0), Day(0, 0, 0, 1, 0, 0)},
      {"failed with interval 0", 6, 6, false, false, 1, 6, 0, Day(0, 0, 0, 0, 1, 0), {}},
      {"no grade", 6, 2, false, false, 6, 6, 2, {}, {}},
      {"topic grade on an item counts nothing", 6, 2, false, false, 255, 0, 0, {}, {}},
      {"topic review", 50, 40, false, true, 255, 50, 40, Day(0, 0, 0, 0, 0, 1), Day(0, 0, 0, 0, 0, 1)},
      {"days before the first", 0, -5, false, true, 255, 0, 0, {}, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Emptying both files for each case lets the sizes below tell which day was written.
    test::WriteBytes(Ret(), "");
    test::WriteBytes(BackRet(), "");
    if (c.topic)
      RecordTopicRetention(db, c.day, c.previous);
    else
      RecordItemRetention(db, c.day, c.previous, c.first, c.grade);
    const std::string ret = test::ReadBytes(Ret());
    const std::string back = test::ReadBytes(BackRet());
    // A file ends with the last day written, so day 4 in an empty file means exactly 48 bytes.
    EXPECT_EQ(ret.size(), 12u * c.retDay);
    EXPECT_EQ(back.size(), 12u * c.backDay);
    if (c.retDay) {
      EXPECT_TRUE(Same(OnDisk(Ret(), c.retDay), c.ret));
      EXPECT_EQ(ret.substr(0, 12u * (c.retDay - 1)), std::string(12u * (c.retDay - 1), '\0'));
    }
    if (c.backDay) {
      EXPECT_TRUE(Same(OnDisk(BackRet(), c.backDay), c.back));
    }
  }
  EXPECT_TRUE(boxes.shown.empty());

  // Byte by byte: a grade-4 repetition of day 100 lands at offset 4 of both records.
  test::WriteBytes(Ret(), "");
  test::WriteBytes(BackRet(), "");
  // The second identical call must add to the stored record instead of replacing it, hence the 2
  // in the low byte of the grade-4 counter.
  RecordItemRetention(db, 100, 93, false, 4);
  RecordItemRetention(db, 100, 93, false, 4);
  EXPECT_EQ(test::ReadBytes(Ret()).substr(12 * 99), "\0\0\0\0\x02\0\0\0\0\0\0\0"s);
  EXPECT_EQ(test::ReadBytes(BackRet()).substr(12 * 92), "\0\0\0\0\x02\0\0\0\0\0\0\0"s);

  // Without its file a count is reported and the other file is not the worse for it.
  fs::remove(Ret());
  RecordItemRetention(db, 100, 93, false, 4);
  // rfind with start 0 tests for a prefix only; the rest of the message is left open. Counting
  // does not create the absent file either.
  EXPECT_EQ(boxes.LastText().rfind("Error updating retention record\r\n", 0), 0u);
  EXPECT_FALSE(fs::exists(Ret()));
}

TEST_F(RetentionRecordsTest, WritingADayBeyondTheEndGrowsTheFileWithZeros) {
  // Ten full records of nonzero bytes, so that damage to existing days would show.
  std::string ten(120, '\x01');
  test::WriteBytes(Ret(), ten);
  TRecordFile file(12);
  ASSERT_TRUE(file.Open(Ret(), false));
  ASSERT_TRUE(WriteRetentionRecord(file, 500, Day(1, 2, 3, 4, 5, 6)));
  TRetentionRecord r{};
  ASSERT_TRUE(ReadRetentionRecord(file, 500, r));
  EXPECT_TRUE(Same(r, Day(1, 2, 3, 4, 5, 6)));
  // r still holds day 500 here, so the read has to overwrite it with zeros rather than leave it as
  // it was.
  ASSERT_TRUE(ReadRetentionRecord(file, 501, r));  // beyond the end: zeros
  EXPECT_TRUE(Same(r, {}));
  // Day 0 succeeds without writing; the size check below would catch a stray record.
  EXPECT_TRUE(WriteRetentionRecord(file, 0, Day(1, 1, 1, 1, 1, 1)));  // nothing for day 0
  file.Close();
  const std::string bytes = test::ReadBytes(Ret());
  ASSERT_EQ(bytes.size(), 500u * 12);
  EXPECT_EQ(bytes.substr(0, 120), ten);
  // Days 11 to 499 are the gap: 489 records between the ten old ones and the new one.
  EXPECT_EQ(bytes.substr(120, 489 * 12), std::string(489 * 12, '\0'));
  EXPECT_EQ(bytes.substr(499 * 12), "\x01\0\x02\0\x03\0\x04\0\x05\0\x06\0"s);
}

TEST_F(RetentionRecordsTest, RetentionOfADay) {
  std::string ret(24, '\0');
  WriteRecord(ret, 0, Day(2, 3, 1, 0, 1, 4));  // day 1
  WriteRecord(ret, 12, Day(0, 0, 0, 0, 0, 3));  // day 2: topics only
  test::WriteBytes(Ret(), ret);
  std::string back;
  WriteRecord(back, 0, Day(0, 1, 0, 0, 1, 0));
  test::WriteBytes(BackRet(), back);

  struct TCase {
    bool back;
    int day;
    double retention;
    int items, all;
  };
  // Retention is the passed share of graded repetitions: day 1 has 3 + 1 + 0 passed and 1 failed,
  // so 4 / 5 = 0.8 over 5 items. First memorizations and topics enter only the last number, 2 + 5
  // + 4 = 11. With no graded items the result is -0.01, also beyond the end of the file, while day
  // 0 gives -1.
  const TCase cases[] = {{false, 1, 0.8, 5, 11}, {false, 2, -0.01, 0, 3}, {false, 9, -0.01, 0, 0},
                         {true, 1, 0.5, 2, 2},    {false, 0, -1, 0, 0}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.back) + " day " + std::to_string(c.day));
    // The sevens are values no case expects, so an output left unset is noticed.
    double retention = 7;
    std::int32_t items = 7, all = 7;
    GetRetentionOfDay(db, c.back, c.day, retention, items, all);
    EXPECT_DOUBLE_EQ(retention, c.retention);
    EXPECT_EQ(items, c.items);
    EXPECT_EQ(all, c.all);
  }
  // New items are the first counter of the Ret.dat record, the one that retention leaves out.
  EXPECT_EQ(GetNewItemsOfDay(db, 1), 2);
  EXPECT_EQ(GetNewItemsOfDay(db, 0), 0);
  EXPECT_EQ(GetNewItemsOfDay(db, 50), 0);

  // A missing file gives nothing back.
  fs::remove(BackRet());
  double retention = 7;
  std::int32_t items = 7, all = 7;
  // Unlike day 0, which sets -1 and zeros, a file that cannot be read leaves the three outputs as
  // the caller had them.
  GetRetentionOfDay(db, true, 1, retention, items, all);
  EXPECT_EQ(retention, 7);
  EXPECT_EQ(items, 7);
  EXPECT_TRUE(boxes.shown.empty());

  // Clearing a day touches only its own file and never grows it.
  DeleteRetentionOfDay(db, false, 1);
  // Day 5 lies past the two records in the file, so this call must change nothing.
  DeleteRetentionOfDay(db, false, 5);
  EXPECT_EQ(test::ReadBytes(Ret()), std::string(12, '\0') + ret.substr(12));
}

TEST_F(RetentionRecordsTest, RecordRepetitionAppendsToTheHistoryAndCounts) {
  const std::int32_t n = AddElement(etItem, esPending);
  const std::int32_t topic = AddElement(etTopic, esPending);
  TQueue priority;
  // The topic goes in first so that the item stands at position 2, the value its history record is
  // expected to hold in Prior.
  priority.AddElement(topic, false);
  priority.AddElement(n, false);
  AttachPriorityQueue({&priority, nullptr, nullptr});
  // The head is passed in and updated: each call appends a record and leaves its number here. The
  // item's three calls give 1, 2 and 3, and the topic's record becomes number 4.
  std::int32_t head = 0;
  RecordRepetition(db, n, 1, 0, false, head, 1.0, 10, 2.5, 4, 3, 0);
  // Grade 5 on day 8 after an interval of 5 counts on day 8 in Ret.dat and on day 3 in
  // BackRet.dat.
  RecordRepetition(db, n, 2, 0, false, head, 2.0, 10, 2.5, 5, 8, 5);
  RecordRepetition(db, n, 3, 0, true, head, 2.0, 10, 2.5, 2, 9, 1);  // history only
  std::int32_t topicHead = 0;
  RecordRepetition(db, topic, 1, 0, false, topicHead, 1.0, 10, 1.5, 255, 8, 0);
  // The attached queue is a local of this test, so it must be detached before it goes out of
  // scope.
  DetachPriorityQueue();

  EXPECT_EQ(head, 3);
  EXPECT_EQ(topicHead, 4);
  TItemInfo info{};
  // Reading the history starts from the head in the stored element record, which RecordRepetition
  // did not update, so it has to be written first.
  db.ReadElementData(n, info);
  info.HistoryHead = head;  // as the commit writes it
  db.WriteElementData(n, info);
  TElementHistory h;
  const bool opened = db.OpenHistoryFile();
  ReadElementHistory(db, n, h);
  db.CloseHistoryFile(opened);
  ASSERT_EQ(h.size(), 3u);
  EXPECT_EQ(+h[1].Prior, 2);
  EXPECT_EQ(+h[2].Day, 9);
  EXPECT_TRUE(Same(OnDisk(Ret(), 3), Day(1, 0, 0, 0, 0, 0)));
  EXPECT_TRUE(Same(OnDisk(Ret(), 8), Day(0, 1, 0, 0, 0, 1)));
  EXPECT_TRUE(Same(OnDisk(BackRet(), 3), Day(0, 1, 0, 0, 0, 0)));
  EXPECT_EQ(test::ReadBytes(Ret()).size(), 8u * 12);  // day 9 was not counted
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(RetentionRecordsTest, MissingFileIsRebuiltFromTheHistories) {
  // Item: memorized on day 2, grade 5 on day 7, a lapse on day 20 (no grade recorded),
  // and its element record's last repetition on day 30 (merged as the current state).
  const std::int32_t item = AddElement(etItem, esMemorized, 3, 2, 1, 30);
  // The last repetition is the day its history already holds, and day 5 must still count one topic
  // review, not two.
  const std::int32_t topic = AddElement(etTopic, esMemorized, 4, 1, 0, 5);
  // Its history has a first memorization on day 2, the same day as the item's. The expected count
  // of 1 there shows that deleted elements are passed over.
  const std::int32_t gone = AddElement(etItem, esDeleted, 5);
  WriteHistory({Rec(item, 1, 0, 2, 0, 4, 0), Rec(item, 2, 0, 7, 5, 5, 1), Rec(item, 1, 1, 20, 13, 255, 2),
                Rec(topic, 1, 0, 5, 0, 255, 0), Rec(gone, 1, 0, 2, 0, 4, 0)});
  test::WriteBytes(Ret(), "kept until the rebuild");
  // One absent file is enough to rebuild both: the old text in Ret.dat is replaced as well.
  fs::remove(BackRet());
  // Read access writes no file.
  SetAccessMode(amRead);
  VerifyRetentionData(db);
  EXPECT_EQ(test::ReadBytes(Ret()), "kept until the rebuild");
  EXPECT_FALSE(fs::exists(BackRet()));
  SetAccessMode(amFull);
  VerifyRetentionData(db);

  EXPECT_TRUE(Same(OnDisk(Ret(), 2), Day(1, 0, 0, 0, 0, 0)));
  EXPECT_TRUE(Same(OnDisk(Ret(), 5), Day(0, 0, 0, 0, 0, 1)));
  EXPECT_TRUE(Same(OnDisk(Ret(), 7), Day(0, 1, 0, 0, 0, 0)));
  EXPECT_TRUE(Same(OnDisk(Ret(), 20), Day(0, 0, 0, 0, 1, 0)));  // counted as a failure (kind 2)
  // Current state: 2 repetitions, interval 10 / U-Factor 2: previous day 25.
  EXPECT_TRUE(Same(OnDisk(Ret(), 30), Day(0, 0, 0, 0, 0, 0)));
  EXPECT_TRUE(Same(OnDisk(BackRet(), 2), Day(0, 1, 0, 0, 0, 0)));
  // The lapse on day 20 had an interval of 13, so its failure falls on 20 - 13 = day 7.
  EXPECT_TRUE(Same(OnDisk(BackRet(), 7), Day(0, 0, 0, 0, 1, 0)));
  EXPECT_TRUE(Same(OnDisk(BackRet(), 25), Day(0, 0, 0, 0, 0, 0)));
  // The record of day 30 is all zeros, but the file still reaches it: the current state extends
  // the file without adding to a counter.
  EXPECT_EQ(test::ReadBytes(Ret()).size(), 30u * 12);
  EXPECT_FALSE(fs::exists(Ret() + ".tmp"));
  EXPECT_TRUE(boxes.shown.empty());

  // With both files present nothing is rebuilt.
  test::WriteBytes(BackRet(), "x");
  VerifyRetentionData(db);
  EXPECT_EQ(test::ReadBytes(BackRet()), "x");
}

TEST_F(RetentionRecordsTest, ElementsWithRecordsThatCannotBeCountedEndThere) {
  const std::int32_t n = AddElement(etItem, esMemorized);
  struct TCase {
    const char* what;
    TElementHistory history;
    std::uint8_t version;
    std::string message;
    int retDays;
  };
  // In the first case the foreign record ends the count, so the valid one on day 9 is not reached
  // and the file stops at day 2. In the second, day 4 with an interval of 6 leads back to day -2,
  // and day 4 itself is not counted either. Format version 14 stops at the same place without a
  // message.
  const TCase cases[] = {
      {"another element", {Rec(n, 1, 0, 2, 0, 4, 0), Rec(9, 2, 0, 4, 2, 4, 0), Rec(n, 3, 0, 9, 5, 4, 0)}, 15,
       "Element number mismatch in repetition history\r\nHistory of Element #" + std::to_string(n) +
           "\r\nRecord of Element #9",
       2},
      {"before the first day", {Rec(n, 1, 0, 2, 0, 4, 0), Rec(n, 2, 0, 4, 6, 4, 0)}, 15,
       "Date from before the first day found\r\n   Element #" + std::to_string(n) + "\r\n   " +
           FormatDateTime("ddddd", db.DayToDate(-2)),
       2},
      {"older format: silently", {Rec(n, 1, 0, 2, 0, 4, 0), Rec(9, 2, 0, 4, 2, 4, 0)}, 14, "", 2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    test::WriteBytes(Ret(), "");
    boxes.shown.clear();
    db.Header().FormatVersion = c.version;
    CollectElementRetention(db, n, c.history, etItem);
    EXPECT_EQ(test::ReadBytes(Ret()).size(), 12u * c.retDays);
    EXPECT_EQ(boxes.LastText(), c.message);
  }

  struct TKind {
    std::uint8_t rep, laps, kind;
  };
  // With grade 255 the kind is derived from the counters: a repetition number of 0 or 1 together
  // with at least one lapse means a failure, kind 2; otherwise it is kind 4.
  for (const TKind k : {TKind{1, 1, 2}, TKind{0, 3, 2}, TKind{2, 1, 4}, TKind{1, 0, 4}, TKind{5, 0, 4}}) {
    const TElementHistory h{Rec(n, k.rep, k.laps, 4, 1, 255, 0)};
    EXPECT_EQ(HistoryGradeKind(h, 0), k.kind) << +k.rep << "/" << +k.laps;
  }
}

TEST_F(RetentionRecordsTest, ElementsRepeatedOnADay) {
  const int D = 20;
  const std::int32_t firstItem = AddElement(etItem, esMemorized, 0, 1, 0, D);
  const std::int32_t laterItem = AddElement(etItem, esMemorized, 2, 3, 0, 40);
  const std::int32_t topic = AddElement(etTopic, esMemorized, 0, 4, 0, D);
  AddElement(etItem, esMemorized, 0, 2, 0, D - 1);  // repeated before D only
  // Its interval would lead back 10 / 2 = 5 days, right to D, yet it is not expected in a subset:
  // the current state alone does not place an earlier repetition.
  AddElement(etItem, esMemorized, 0, 2, 0, D + 5);  // repeated after D, no history
  AddElement(etItem, esDeleted, 0, 1, 0, D);
  // laterItem: memorized on D, repeated on 30, as its history tells. inferred: only its
  // repetition of day 32 is recorded, 12 days after D.
  const std::int32_t inferred = AddElement(etItem, esMemorized, 3, 3, 0, 50);
  WriteHistory(
      {Rec(laterItem, 1, 0, D, 0, 4, 0), Rec(laterItem, 2, 0, 30, 10, 4, 1), Rec(inferred, 3, 0, 32, 12, 4, 0)});

  struct TCase {
    std::uint8_t kind;
    std::vector<std::int32_t> expected;
  };
  // Kinds 0 and 4 take items and topics, 1 items only, 2 topics only. Kind 5 takes the items whose
  // first repetition fell on D, which leaves out inferred: its recorded repetition of day 32 is
  // already the third. The lists are in order of element number.
  const TCase cases[] = {
      {0, {firstItem, laterItem, topic, inferred}}, {4, {firstItem, laterItem, topic, inferred}},
      {1, {firstItem, laterItem, inferred}},        {2, {topic}},
      {5, {firstItem, laterItem}},                  {7, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(+c.kind);
    std::string path = home.File("study/subsets/day.sub");
    fs::create_directories(home.File("study/subsets"));
    CollectRepetitionsOfDay(db, D, path, c.kind);
    EXPECT_EQ(path, home.File("study/subsets/day.sub"));
    EXPECT_EQ(Subset(path), c.expected);
    // Kind 7 finds nothing and must still leave a file, an empty one.
    EXPECT_TRUE(fs::exists(path));
  }
  EXPECT_TRUE(boxes.shown.empty());
}

}  // namespace
}  // namespace qv
