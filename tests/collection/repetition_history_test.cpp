// The repetition history store: the 25-byte record, the file's nesting pair, appending
// repetitions, reading chains (merging, the 500-record bound, loops, links beyond the
// file), saving a history over an old chain, deleting and resetting histories, renumbering
// and hour codes. Failures part way through must leave element records and chains whole.
#include "collection/repetition_history.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/access_mode.h"
#include "collection/damage_checks.h"
#include "collection/database.h"
#include "foundation/damage_reports.h"
#include "foundation/folders.h"
#include "foundation/message_boxes.h"
#include "foundation/clock.h"
#include "foundation/dates.h"
#include "foundation/progress_box.h"
#include "scheduling/priority_queue.h"
#include "foundation/settings.h"
#include "support/file_size_limit.h"
#include "support/fixed_sources.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"

namespace qv {
namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

TRepetitionRecord Rec(std::int32_t el, std::uint8_t rep, std::uint8_t laps, std::int16_t day, std::uint8_t grade,
                      std::int32_t prev = 0, std::uint16_t interval = 0) {
  TRepetitionRecord r{};
  r.ElNo = el;
  r.Rep = rep;
  r.Laps = laps;
  r.Day = day;
  r.Grade = grade;
  r.PrevRecord = prev;
  r.Int = interval;
  r.AFactor = 2500;
  r.Hour = kUnknownHour;
  return r;
}

// A new collection "study" (today is collection day 1) with its record files.
class RepetitionHistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousClock_ = InstallClock(&clock);
    previousShift_ = Settings().midnightShift;
    Settings().midnightShift = 0;
    SetAccessMode(amFull);
    db.SetCollectionPath(home.File("study"));
    test::WriteBytes(home.File("study.Kno"), "");
    ASSERT_TRUE(db.OpenKnoHandle(home.File("study.Kno")));
    db.InitDataRecord();
    db.Header().Memorized = 1;
    db.CreateElementFile();
    db.CreateContentsFile();
  }
  void TearDown() override {
    InstallClock(previousClock_);
    Settings().midnightShift = previousShift_;
  }

  std::string HistPath() const { return home.File("study/info/RepetitionHist.dat"); }

  // Appends an element record; its number.
  std::int32_t AddElement(TElementStatus status, std::int32_t head = 0, std::uint8_t reps = 0,
                          std::uint8_t laps = 0, std::int16_t lastRep = 0) {
    TItemInfo r{};
    db.NewElementRecord(r, etItem);
    r.Status = status;
    r.HistoryHead = head;
    r.Repetitions = reps;
    r.Lapses = laps;
    r.LastRepetition = lastRep;
    r.Interval = 20;
    r.UFactor = 2000;
    r.AFactor = 3100;
    r.ForgettingIndex = 9;
    r.FirstGrade = 5;
    const std::int32_t n = db.GetElementCount() + 1;
    EXPECT_TRUE(db.WriteElementData(n, r));
    return n;
  }
  TItemInfo Element(std::int32_t n) {
    TItemInfo r{};
    db.ReadElementData(n, r);
    return r;
  }
  void WriteFile(const std::vector<TRepetitionRecord>& records) {
    std::string bytes;
    for (const auto& r : records) AppendRecord(bytes, r);
    test::WriteBytes(HistPath(), bytes);
  }
  std::vector<TRepetitionRecord> FileRecords() const {
    const std::string bytes = test::ReadBytes(HistPath());
    std::vector<TRepetitionRecord> out(bytes.size() / 25);
    for (std::size_t i = 0; i < out.size(); ++i) ReadRecord(bytes, 25 * i, out[i]);
    return out;
  }
  TElementHistory Read(std::int32_t n) {
    TElementHistory h;
    const bool opened = db.OpenHistoryFile();
    ReadElementHistory(db, n, h);
    db.CloseHistoryFile(opened);
    return h;
  }
  void Save(TElementHistory h) {
    const bool opened = db.OpenHistoryFile();
    SaveElementHistory(db, h);
    db.CloseHistoryFile(opened);
  }
  // (Rep, Day) pairs of a history, for compact comparisons.
  static std::vector<std::pair<int, int>> RepDays(const TElementHistory& h) {
    std::vector<std::pair<int, int>> out;
    for (const auto& r : h) out.emplace_back(r.Rep, r.Day);
    return out;
  }

  test::TTempHome home;
  test::TRecordingBoxes boxes;
  test::TTestClock clock{EncodeDate(2024, 3, 15) + EncodeTime(10, 0, 0, 0)};
  TDatabase db;

 private:
  TClock* previousClock_ = nullptr;
  std::uint8_t previousShift_ = 0;
};

using test::TFileSizeLimit;

TEST_F(RepetitionHistoryTest, RecordIsTheTwentyFiveBytesOfTheFile) {
  const std::string bytes = "\x07\x00\x00\x00"s   // ElNo 7
                            "\x03\x01"s           // Rep 3, Laps 1
                            "\x0C\x00"s           // Int 12
                            "\xFE\xFF"s           // Day -2
                            "\x04"s               // Grade 4
                            "\xC4\x09"s           // AFactor 2500
                            "\x02\x00\x00\x00"s   // PrevRecord 2
                            "\x0A"s               // FI 10
                            "\x60\xEA"s           // UFactor 60000
                            "\xFF\xFF\xFF\xFF"s   // Prior -1
                            "\x99"s;              // Hour 153
  ASSERT_EQ(bytes.size(), 25u);
  TRepetitionRecord r{};
  ASSERT_TRUE(ReadRecord(bytes, 0, r));
  EXPECT_EQ(+r.ElNo, 7);
  EXPECT_EQ(+r.Rep, 3);
  EXPECT_EQ(+r.Laps, 1);
  EXPECT_EQ(+r.Int, 12);
  EXPECT_EQ(+r.Day, -2);
  EXPECT_EQ(+r.Grade, 4);
  EXPECT_EQ(+r.AFactor, 2500);
  EXPECT_EQ(+r.PrevRecord, 2);
  EXPECT_EQ(+r.FI, 10);
  EXPECT_EQ(+r.UFactor, 60000);
  EXPECT_EQ(+r.Prior, -1);
  EXPECT_EQ(+r.Hour, 153);

  // Appended as it is, after two records already there: position 3.
  WriteFile({Rec(1, 1, 0, 1, 5), Rec(1, 2, 0, 2, 5, 1)});
  std::int32_t head = 2;
  ASSERT_TRUE(AppendHistoryRecord(db, r, head));
  EXPECT_EQ(head, 3);
  EXPECT_EQ(test::ReadBytes(HistPath()).substr(50), bytes);
  EXPECT_FALSE(db.HistoryFile().IsOpen());
}

TEST_F(RepetitionHistoryTest, PairNestsAndMakesAMissingFile) {
  ASSERT_FALSE(fs::exists(HistPath()));
  const bool outer = db.OpenHistoryFile();
  EXPECT_TRUE(outer);
  EXPECT_TRUE(fs::exists(HistPath()));
  EXPECT_EQ(fs::file_size(HistPath()), 0u);
  const bool inner = OpenRepetitionHistory(db);
  EXPECT_FALSE(inner);
  CloseRepetitionHistory(db, inner);
  EXPECT_TRUE(db.HistoryFile().IsOpen());
  db.CloseHistoryFile(outer);
  EXPECT_FALSE(db.HistoryFile().IsOpen());

  // A file that cannot be opened is reported and stays closed.
  fs::create_directory(HistPath() + "x");
  fs::remove(HistPath());
  fs::rename(HistPath() + "x", HistPath());  // a folder in its place
  EXPECT_FALSE(db.OpenHistoryFile());
  EXPECT_FALSE(db.HistoryFile().IsOpen());
  EXPECT_EQ(boxes.LastText().rfind("Cannot open RepetitionHist.dat\r\n", 0), 0u);
}

TEST_F(RepetitionHistoryTest, AppendRepetitionStoresItsValuesAndLinksTheChain) {
  const std::int32_t n = AddElement(esMemorized);
  TQueue priority;
  priority.AddElement(9, false);
  priority.AddElement(n, false);
  AttachPriorityQueue({&priority, nullptr, nullptr});

  struct TCase {
    double uFactor, fi, aFactor;
    std::int32_t day;
    std::uint16_t ufExpected;
    std::uint8_t fiExpected;
    std::uint16_t afExpected;
    std::uint8_t hourExpected;
  };
  const TCase cases[] = {
      {75, 0.4, 2.5, 1, 60000, 0, 2500, 60},  // today (10:00): hour code 60
      {1.8, 96, 1.3, 5, 1800, 0, 1300, 255},  // another day: hour not known
      {3.25, 95.4, 6.8, -3, 3250, 95, 6800, 255},
      {2.5, 12.5, 2.0, 1, 2500, 12, 2000, 60},  // 12.5 rounds to the even 12
  };
  std::int32_t head = 0;
  std::int32_t expectedPrev = 0;
  std::uint8_t rep = 1;
  for (const TCase& c : cases) {
    AppendRepetitionRecord(db, n, rep, 0, head, c.uFactor, c.fi, c.aFactor, 4, 2, c.day, 7);
    ASSERT_EQ(head, rep);
    const TRepetitionRecord r = FileRecords().back();
    EXPECT_EQ(+r.ElNo, n);
    EXPECT_EQ(+r.Rep, rep);
    EXPECT_EQ(+r.Int, 7);
    EXPECT_EQ(+r.Day, c.day);
    EXPECT_EQ(+r.UFactor, c.ufExpected);
    EXPECT_EQ(+r.FI, c.fiExpected);
    EXPECT_EQ(+r.AFactor, c.afExpected);
    EXPECT_EQ(+r.Hour, c.hourExpected);
    EXPECT_EQ(+r.Prior, 2);
    EXPECT_EQ(+r.PrevRecord, expectedPrev);
    expectedPrev = head;
    ++rep;
  }
  DetachPriorityQueue();
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(RepetitionHistoryTest, RepetitionOfAnElementWithoutHistoryRecordsItsLastRepetitionFirst) {
  WriteFile({Rec(9, 1, 0, 1, 5)});  // another element's record at position 1
  const std::int32_t n = AddElement(esMemorized, 0, 2, 0, 30);
  std::int32_t head = 0;
  AppendRepetitionRecord(db, n, 3, 0, head, 2.0, 10, 2.5, 4, 0, 50, 20);
  const auto records = FileRecords();
  ASSERT_EQ(records.size(), 3u);
  const TRepetitionRecord last = records[1];
  EXPECT_EQ(+last.ElNo, n);
  EXPECT_EQ(+last.Rep, 2);
  EXPECT_EQ(+last.Day, 30);
  EXPECT_EQ(+last.Int, 10);  // 20 days / U-Factor 2.0
  EXPECT_EQ(+last.Grade, kNoGrade);
  EXPECT_EQ(+last.AFactor, 3100);
  EXPECT_EQ(+last.FI, 9);
  EXPECT_EQ(+last.UFactor, 0);
  EXPECT_EQ(+last.Prior, -1);
  EXPECT_EQ(+last.Hour, kUnknownHour);
  EXPECT_EQ(+last.PrevRecord, 0);
  EXPECT_EQ(+records[2].Rep, 3);
  EXPECT_EQ(+records[2].PrevRecord, 2);
  EXPECT_EQ(head, 3);

  // A memorized element's first repetition has nothing before it to record.
  const std::int32_t fresh = AddElement(esPending);
  std::int32_t freshHead = 0;
  AppendRepetitionRecord(db, fresh, 1, 0, freshHead, 1, 10, 2.5, 5, 0, 1, 0);
  EXPECT_EQ(freshHead, 4);
  EXPECT_EQ(FileRecords().size(), 4u);
}

TEST_F(RepetitionHistoryTest, RefusedOrFailedAppendLeavesHeadAndFileAsTheyWere) {
  const std::int32_t n = AddElement(esMemorized);
  WriteFile({Rec(n, 1, 0, 1, 5)});
  struct TCase {
    const char* what;
    double aFactor;
    std::int32_t day;
  };
  for (const TCase& c : {TCase{"day beyond 16 bits", 2.5, 40000}, TCase{"A-Factor beyond 16 bits", 70, 5}}) {
    SCOPED_TRACE(c.what);
    std::int32_t head = 1;
    boxes.shown.clear();
    AppendRepetitionRecord(db, n, 2, 0, head, 2, 10, c.aFactor, 4, 0, c.day, 4);
    EXPECT_EQ(head, 1);
    EXPECT_EQ(FileRecords().size(), 1u);
    EXPECT_EQ(boxes.LastText().rfind("Cannot access repetition history data\r\n", 0), 0u);
  }

  // The disk refuses to grow: nothing is linked to a record that is not there.
  std::int32_t head = 1;
  {
    TFileSizeLimit limit(fs::file_size(HistPath()));
    AppendRepetitionRecord(db, n, 2, 0, head, 2, 10, 2.5, 4, 0, 5, 4);
  }
  EXPECT_EQ(head, 1);
  EXPECT_EQ(FileRecords().size(), 1u);
  EXPECT_EQ(boxes.LastText().rfind("Cannot access repetition history data\r\n", 0), 0u);
}

TEST_F(RepetitionHistoryTest, ReadingMergesTheCurrentStateAndDuplicates) {
  // Without a head: nothing, or the memorized element's current state alone.
  const std::int32_t pending = AddElement(esPending);
  EXPECT_TRUE(Read(pending).empty());
  const std::int32_t fresh = AddElement(esMemorized, 0, 1, 0, 8);
  const TElementHistory alone = Read(fresh);
  ASSERT_EQ(alone.size(), 1u);
  EXPECT_EQ(+alone[0].Grade, 5);  // first grade of a first repetition
  EXPECT_EQ(+alone[0].Day, 8);
  EXPECT_EQ(+alone[0].UFactor, 2000);
  EXPECT_EQ(+alone[0].Int, 0);

  // Chain 1 <- 2 <- 3 <- 4: records 2 and 3 are one repetition a day apart; record 4 is the
  // element record's last repetition a day off, with no grade.
  const std::int32_t n = AddElement(esMemorized, 4, 3, 0, 31);
  WriteFile({Rec(n, 1, 0, 1, 5), Rec(n, 2, 0, 10, 4, 1), Rec(n, 2, 0, 11, 3, 2), Rec(n, 3, 0, 30, 255, 3)});
  HistoryCounts() = {};
  const TElementHistory h = Read(n);
  EXPECT_EQ(RepDays(h), (std::vector<std::pair<int, int>>{{1, 1}, {2, 11}, {3, 30}}));
  EXPECT_EQ(+h[1].Grade, 3);      // the later record is read first and kept
  EXPECT_EQ(+h[2].Grade, kNoGrade);  // took the current-state record's grade
  EXPECT_EQ(HistoryCounts().read, 4);

  // Used-position marks are set while they exist.
  HistoryUsedMarks().assign(4, 0);
  Read(n);
  EXPECT_EQ(HistoryUsedMarks(), (std::vector<std::uint8_t>{1, 1, 1, 1}));
  HistoryUsedMarks().clear();
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(RepetitionHistoryTest, ReadingStopsAtItsBoundAtLoopsAndAtLinksBeyondTheFile) {
  // 600 records: the latest 500 are read, and the current state joins them.
  const std::int32_t n = AddElement(esMemorized, 600, 200, 0, 2000);
  std::vector<TRepetitionRecord> chain;
  for (int i = 1; i <= 600; ++i)
    chain.push_back(Rec(n, static_cast<std::uint8_t>(i % 200), static_cast<std::uint8_t>(i / 200),
                        static_cast<std::int16_t>(3 * i), 4, i - 1));
  WriteFile(chain);
  TElementHistory h = Read(n);
  ASSERT_EQ(h.size(), 501u);
  EXPECT_EQ(+h.front().Day, 3 * 101);
  EXPECT_EQ(+h[499].Day, 1800);
  EXPECT_EQ(+h.back().Day, 2000);

  // A chain that loops back on itself ends at the bound with what it holds.
  const std::int32_t looped = AddElement(esDismissed, 2);
  WriteFile({Rec(looped, 1, 0, 1, 5, 2), Rec(looped, 2, 0, 5, 4, 1)});
  EXPECT_EQ(RepDays(Read(looped)), (std::vector<std::pair<int, int>>{{1, 1}, {2, 5}}));
  EXPECT_TRUE(boxes.shown.empty());

  // A head beyond the file is no history; a current progress box hears of it.
  TProgressBox box;
  SetCurrentProgressBox(&box);
  const std::int32_t stale = AddElement(esDismissed, 9);
  EXPECT_TRUE(Read(stale).empty());
  SetCurrentProgressBox(nullptr);
  EXPECT_EQ(box.Errors(), 1);

  // A link beyond the file is damage: the read ends there, without the current state, and
  // the question that offers the repair names the record (in a repair, the error says it).
  const std::int32_t broken = AddElement(esMemorized, 2, 4, 0, 40);
  WriteFile({Rec(broken, 1, 0, 1, 5), Rec(broken, 3, 0, 20, 4, 7)});
  SetRepairRunning(true);
  h = Read(broken);
  SetRepairRunning(false);
  EXPECT_EQ(RepDays(h), (std::vector<std::pair<int, int>>{{3, 20}}));
  EXPECT_EQ(boxes.LastText(), "Repetition history pointer beyond the file size\r\nElement #" + std::to_string(broken) +
                                  "\r\nPointer=7\r\nFile size=2");
  boxes.shown.clear();
  boxes.answers = {idNo};
  h = Read(broken);
  EXPECT_EQ(RepDays(h), (std::vector<std::pair<int, int>>{{3, 20}}));
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].kind, "MsgDialogYesNo");
  EXPECT_NE(boxes.LastText().find("info/RepetitionHist.dat: repetition record 2 of Element #" + std::to_string(broken) +
                                  " links to record 7 of 2"),
            std::string::npos)
      << boxes.LastText();
  ClearDamage(db);
  SetCollectionDamaged(false);
  SetAccessMode(amFull);
}

TEST_F(RepetitionHistoryTest, SavingReusesTheOldChainLatestFirst) {
  const std::int32_t n = AddElement(esDismissed, 5);
  const std::int32_t other = AddElement(esDismissed, 6);
  // Chain of n: 1 <- 2 <- 3 <- 4 <- 5; record 6 belongs to the other element.
  WriteFile({Rec(n, 1, 0, 1, 5), Rec(n, 2, 0, 3, 4, 1), Rec(n, 3, 0, 9, 4, 2), Rec(n, 4, 0, 20, 4, 3),
             Rec(n, 5, 0, 50, 4, 4), Rec(other, 1, 0, 2, 5)});

  // Three records over a chain of five: positions 5, 4, 3 rewritten, 2 and 1 freed.
  Save({Rec(n, 1, 0, 2, 3), Rec(n, 2, 0, 6, 4, 0, 4), Rec(n, 3, 0, 15, 5, 0, 9)});
  auto f = FileRecords();
  ASSERT_EQ(f.size(), 6u);
  EXPECT_EQ(+f[4].Day, 15);
  EXPECT_EQ(+f[4].PrevRecord, 4);
  EXPECT_EQ(+f[3].Day, 6);
  EXPECT_EQ(+f[3].PrevRecord, 3);
  EXPECT_EQ(+f[2].Day, 2);
  EXPECT_EQ(+f[2].PrevRecord, 0);
  for (int i : {0, 1}) {
    EXPECT_EQ(+f[i].ElNo, 0);
    EXPECT_EQ(+f[i].PrevRecord, 0);
    EXPECT_EQ(+f[i].Rep, i + 1);  // freed records keep the rest
  }
  EXPECT_EQ(Element(n).HistoryHead, 5);
  EXPECT_EQ(RepDays(Read(n)), (std::vector<std::pair<int, int>>{{1, 2}, {2, 6}, {3, 15}}));

  // Five records over that chain of three: 5, 4, 3 reused, 7 and 8 appended, the later
  // repetition at the lower position, the earliest ending the chain.
  Save({Rec(n, 1, 0, 1, 5), Rec(n, 2, 0, 2, 5, 0, 1), Rec(n, 3, 0, 4, 5, 0, 2), Rec(n, 4, 0, 8, 5, 0, 4),
        Rec(n, 5, 0, 16, 5, 0, 8)});
  f = FileRecords();
  ASSERT_EQ(f.size(), 8u);
  EXPECT_EQ(+f[2].Day, 4);
  EXPECT_EQ(+f[2].PrevRecord, 7);
  EXPECT_EQ(+f[6].Day, 2);
  EXPECT_EQ(+f[6].PrevRecord, 8);
  EXPECT_EQ(+f[7].Day, 1);
  EXPECT_EQ(+f[7].PrevRecord, 0);
  EXPECT_EQ(+f[5].ElNo, other);  // untouched
  EXPECT_EQ(Element(n).HistoryHead, 5);
  EXPECT_EQ(RepDays(Read(n)), (std::vector<std::pair<int, int>>{{1, 1}, {2, 2}, {3, 4}, {4, 8}, {5, 16}}));
  EXPECT_TRUE(boxes.shown.empty());

  // An element without history gets the whole chain appended and its head written.
  const std::int32_t fresh = AddElement(esDismissed);
  HistoryCounts() = {};
  Save({Rec(fresh, 1, 0, 1, 5), Rec(fresh, 2, 0, 3, 5)});
  EXPECT_EQ(Element(fresh).HistoryHead, 9);
  EXPECT_EQ(+FileRecords()[8].PrevRecord, 10);
  EXPECT_EQ(HistoryCounts().written, 2);
  EXPECT_EQ(RepDays(Read(fresh)), (std::vector<std::pair<int, int>>{{1, 1}, {2, 3}}));
}

TEST_F(RepetitionHistoryTest, SavingOverADamagedChainKeepsOtherElementsAndEnds) {
  // n's chain 3 -> 2 -> 1 -> 3 loops back; the save must not free what it just wrote.
  const std::int32_t n = AddElement(esDismissed, 3);
  WriteFile({Rec(n, 1, 0, 1, 5, 3), Rec(n, 2, 0, 3, 5, 1), Rec(n, 3, 0, 9, 5, 2)});
  Save({Rec(n, 1, 0, 1, 5), Rec(n, 2, 0, 3, 5, 0, 2), Rec(n, 3, 0, 9, 5, 0, 6), Rec(n, 4, 0, 20, 5, 0, 11)});
  EXPECT_EQ(RepDays(Read(n)), (std::vector<std::pair<int, int>>{{1, 1}, {2, 3}, {3, 9}, {4, 20}}));
  EXPECT_EQ(FileRecords().size(), 4u);
  EXPECT_TRUE(boxes.shown.empty());

  // m's chain runs into the other element's record: reported and left alone.
  const std::int32_t other = AddElement(esDismissed, 1);
  const std::int32_t m = AddElement(esDismissed, 2);
  WriteFile({Rec(other, 1, 0, 1, 5), Rec(m, 2, 0, 3, 5, 1)});
  Save({Rec(m, 1, 0, 1, 5), Rec(m, 2, 0, 3, 5)});
  EXPECT_EQ(boxes.LastText(), "Erroneous repetition history record found\r\n   Writing Element #" + std::to_string(m) +
                                  "\r\n   Overwriting Element #" + std::to_string(other));
  EXPECT_EQ(+FileRecords()[0].ElNo, other);
  EXPECT_EQ(RepDays(Read(m)), (std::vector<std::pair<int, int>>{{1, 1}, {2, 3}}));

  // A record of another element that no chain of its own reaches is said and overwritten,
  // the walk going on from its link: the saved history takes the three old positions.
  const std::int32_t gone = AddElement(esDismissed);
  const std::int32_t k = AddElement(esDismissed, 3);
  WriteFile({Rec(k, 1, 0, 1, 5), Rec(gone, 1, 0, 2, 5, 1), Rec(k, 3, 0, 9, 5, 2)});
  Save({Rec(k, 1, 0, 1, 5), Rec(k, 2, 0, 5, 5, 0, 4), Rec(k, 3, 0, 9, 5, 0, 4)});
  EXPECT_EQ(boxes.LastText(), "Erroneous repetition history record found\r\n   Writing Element #" + std::to_string(k) +
                                  "\r\n   Overwriting Element #" + std::to_string(gone));
  const auto written = FileRecords();
  ASSERT_EQ(written.size(), 3u);
  EXPECT_EQ(+written[1].ElNo, k);
  EXPECT_EQ(+written[1].Day, 5);
  EXPECT_EQ(Element(k).HistoryHead, 3);
  EXPECT_EQ(RepDays(Read(k)), (std::vector<std::pair<int, int>>{{1, 1}, {2, 5}, {3, 9}}));

  // A head beyond the file is replaced by the new chain's.
  const std::int32_t stale = AddElement(esDismissed, 40);
  Save({Rec(stale, 1, 0, 7, 5)});
  EXPECT_EQ(Element(stale).HistoryHead, 4);
  EXPECT_EQ(RepDays(Read(stale)), (std::vector<std::pair<int, int>>{{1, 7}}));

  // Nothing to save.
  Save({});
  EXPECT_EQ(boxes.LastText(), "Cannot save empty element history");
  Save({Rec(0, 1, 0, 7, 5)});
  EXPECT_EQ(boxes.LastText(), "ElementNo=0 in SaveElementHistory");
}

TEST_F(RepetitionHistoryTest, SaveThatCannotGrowTheFileLeavesTheOldChainWhole) {
  const std::int32_t n = AddElement(esDismissed, 3);
  WriteFile({Rec(n, 1, 0, 1, 5), Rec(n, 2, 0, 3, 5, 1), Rec(n, 3, 0, 9, 5, 2)});
  const std::string before = test::ReadBytes(HistPath());
  {
    TFileSizeLimit limit(before.size());
    Save({Rec(n, 1, 0, 1, 4), Rec(n, 2, 0, 3, 4), Rec(n, 3, 0, 9, 4), Rec(n, 4, 0, 20, 4), Rec(n, 5, 0, 40, 4)});
  }
  EXPECT_EQ(boxes.LastText().rfind("Error saving repetition history\r\nElement #" + std::to_string(n), 0), 0u);
  EXPECT_EQ(test::ReadBytes(HistPath()), before);
  EXPECT_EQ(Element(n).HistoryHead, 3);
}

TEST_F(RepetitionHistoryTest, DeletingAHistoryZeroesTheChainAndClearsTheHead) {
  struct TCounter : TDatabaseServices {
    std::int32_t counter = 0;
    std::string DescribeElement(TDatabase&, std::int32_t n) override { return "Item #" + std::to_string(n); }
    std::int32_t* ChangeCounter() override { return &counter; }
  } services;
  db.InstallServices(&services);
  const std::int32_t other = AddElement(esDismissed, 1);
  const std::int32_t n = AddElement(esMemorized, 4, 3);
  WriteFile({Rec(other, 1, 0, 1, 5), Rec(n, 1, 0, 1, 5), Rec(n, 2, 0, 2, 5, 2), Rec(n, 3, 0, 4, 5, 3)});
  db.DeleteElementHistory(n);
  EXPECT_EQ(Element(n).HistoryHead, 0);
  EXPECT_EQ(services.counter, 1);
  const auto f = FileRecords();
  EXPECT_EQ(+f[0].ElNo, other);
  EXPECT_EQ(test::ReadBytes(HistPath()).substr(25), std::string(75, '\0'));

  // Nothing to do for an element without history.
  db.DeleteElementHistory(n);
  EXPECT_EQ(services.counter, 1);

  // A chain into another element's record stops there, reported; the head keeps it.
  WriteFile({Rec(other, 1, 0, 1, 5), Rec(n, 1, 0, 3, 5, 1)});
  std::int32_t head = 2;
  DeleteHistoryChain(db, n, head);
  EXPECT_EQ(head, 1);
  EXPECT_EQ(boxes.LastText(), "Wrong repetition history record found\r\n   Writing Item #" + std::to_string(n) +
                                  "\r\n   Overwriting Item #" + std::to_string(other));
  EXPECT_EQ(+FileRecords()[0].ElNo, other);

  // A chain that loops back ends without a report.
  WriteFile({Rec(n, 1, 0, 1, 5, 2), Rec(n, 2, 0, 3, 5, 1)});
  boxes.shown.clear();
  head = 2;
  DeleteHistoryChain(db, n, head);
  EXPECT_EQ(head, 0);
  EXPECT_EQ(test::ReadBytes(HistPath()), std::string(50, '\0'));
  EXPECT_TRUE(boxes.shown.empty());
  db.InstallServices(nullptr);
}

TEST_F(RepetitionHistoryTest, ResetClearsEveryHeadThenErasesTheFile) {
  const std::int32_t kept = AddElement(esDeleted, 1);
  const std::int32_t a = AddElement(esMemorized, 2);
  const std::int32_t b = AddElement(esDismissed, 3);
  WriteFile({Rec(kept, 1, 0, 1, 5), Rec(a, 1, 0, 1, 5), Rec(b, 1, 0, 1, 5)});
  db.ResetRepetitionHistory();
  EXPECT_FALSE(fs::exists(HistPath()));
  EXPECT_EQ(Element(kept).HistoryHead, 1);  // a deleted record is left alone
  EXPECT_EQ(Element(a).HistoryHead, 0);
  EXPECT_EQ(Element(b).HistoryHead, 0);
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(RepetitionHistoryTest, CancelledResetKeepsTheFileForTheHeadsNotYetCleared) {
  struct TCancellingView final : TProgressView {
    bool PollCancel() override { return true; }
  };
  auto previous = InstallProgressViewFactory([] { return std::make_unique<TCancellingView>(); });
  std::vector<TRepetitionRecord> records;
  for (std::int32_t i = 1; i <= 250; ++i) {
    const std::int32_t n = AddElement(esDismissed, i);
    records.push_back(Rec(n, 1, 0, 1, 5));
  }
  WriteFile(records);
  db.ResetRepetitionHistory();
  InstallProgressViewFactory(previous);
  EXPECT_EQ(FileRecords().size(), 250u);
  EXPECT_EQ(Element(2).HistoryHead, 0);    // cleared before the cancel at element 200
  EXPECT_EQ(Element(251).HistoryHead, 250);  // its history still there
  EXPECT_EQ(RepDays(Read(251)), (std::vector<std::pair<int, int>>{{1, 1}}));
}

TEST_F(RepetitionHistoryTest, RenumberingChangesOnlyTheExpectedElement) {
  TElementHistory h{Rec(4, 1, 0, 1, 5), Rec(4, 2, 0, 3, 5), Rec(5, 3, 0, 9, 5)};
  RenumberElementHistory(h, 4, 4);
  EXPECT_EQ(+h[0].ElNo, 4);
  EXPECT_TRUE(boxes.shown.empty());
  RenumberElementHistory(h, 4, 12);
  EXPECT_EQ(+h[0].ElNo, 12);
  EXPECT_EQ(+h[1].ElNo, 12);
  EXPECT_EQ(+h[2].ElNo, 5);
  EXPECT_EQ(boxes.LastText(),
            "Wrong repetition history\r\nElement expected: 4\r\nElement found: 5\r\nRenumbering to: 12");
}

TEST_F(RepetitionHistoryTest, HourCodes) {
  struct TCase {
    int hour, minute;
    std::uint8_t dayStart, code;
  };
  const TCase cases[] = {
      {1, 30, 3, 153},   // after midnight, still the previous collection day
      {12, 5, 3, 72},    {0, 0, 0, 0},    {23, 59, 0, 143}, {3, 0, 3, 18},
      {18, 59, 19, 255},  // 42:59 would not fit: not known
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.hour) + ":" + std::to_string(c.minute));
    EXPECT_EQ(HourCodeOf(c.hour + c.minute / 60.0, c.dayStart), c.code);
    clock.now = EncodeDate(2024, 3, 15) + EncodeTime(c.hour, c.minute, 0, 0);
    Settings().midnightShift = c.dayStart;
    EXPECT_EQ(CurrentHourCode(), c.code);
  }
  EXPECT_DOUBLE_EQ(HourCodeToHours(153), 25.5);
  EXPECT_DOUBLE_EQ(HourCodeToHours(255), 0);
}

}  // namespace
}  // namespace qv
