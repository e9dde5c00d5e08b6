// What is built on the repetition history store: the validation of damaged histories and
// their correction on disk, the rebuild of the whole file, the record text lines and the
// text backup (export, import, merge), and the measures drawn from histories.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/access_mode.h"
#include "foundation/current_path.h"
#include "collection/database.h"
#include "collection/history_measures.h"
#include "collection/history_text.h"
#include "collection/history_validation.h"
#include "collection/repetition_history.h"
#include "foundation/desktop.h"
#include "foundation/folders.h"
#include "foundation/real48.h"
#include "foundation/report_file.h"
#include "foundation/strings.h"
#include "foundation/settings.h"
#include "support/fixed_sources.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"

namespace qv {
namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

// Rep, Laps, Day, Grade, Int of a record: what the validation decides on.
using TShape = std::tuple<int, int, int, int, int>;

// Builds a record for a test. Value initialisation leaves the fields not named here at zero, among
// them PrevRecord, UFactor and FI, so a record starts with no link; WriteChains sets the links.
// Hour and Prior get fixed values because RecordLinesRoundTrip compares whole records byte by
// byte, and a text line carries neither field.
TRepetitionRecord Rec(std::int32_t el, std::uint8_t rep, std::uint8_t laps, std::int16_t day, std::uint8_t grade,
                      std::uint16_t interval = 0) {
  TRepetitionRecord r{};
  r.ElNo = el;
  r.Rep = rep;
  r.Laps = laps;
  r.Day = day;
  r.Grade = grade;
  r.Int = interval;
  r.AFactor = 2500;
  r.Hour = kUnknownHour;
  r.Prior = -1;
  return r;
}

// Keeps the order of the history but drops the element number, the link and the factors. Two
// histories with equal shapes can therefore still differ in those fields, and tests that care
// about them check them separately.
std::vector<TShape> Shapes(const TElementHistory& h) {
  std::vector<TShape> out;
  for (const auto& r : h) out.emplace_back(r.Rep, r.Laps, r.Day, r.Grade, r.Int);
  return out;
}

// Elements described as items, so that backups name them as the import reads them.
class TItemServices final : public TDatabaseServices {
 public:
  // The expected messages, backup headings and reports in the tests are built on this exact text,
  // so a change here breaks those string searches.
  std::string DescribeElement(TDatabase&, std::int32_t n) override { return "Item #" + std::to_string(n) + ": t"; }
};

// Stands in for the desktop so that no document is really opened. The import tests take the path
// of the report they read from the list kept here.
class TNoDesktop final : public TDesktop {
 public:
  int OpenDocument(const std::string& path) override {
    opened.push_back(path);
    return 0;
  }
  std::vector<std::string> opened;
};

// A collection "study" with record files; today is collection day 1.
class HistoryChecksTest : public ::testing::Test {
 protected:
  // Runs before each test. The clock and desktop are swapped in before the ASSERT, so TearDown has
  // the previous ones to put back even when opening fails and the test body is skipped.
  void SetUp() override {
    previousClock_ = InstallClock(&clock);
    previousDesktop_ = InstallDesktop(&desktop);
    SetAccessMode(amFull);
    SetRepairRunning(false);
    db.InstallServices(&services);
    db.SetCollectionPath(home.File("study"));
    SetOpenCollectionPath(home.File("study.Kno"));
    // The file is created empty first so that there is something on disk for OpenKnoHandle to
    // open.
    test::WriteBytes(home.File("study.Kno"), "");
    ASSERT_TRUE(db.OpenKnoHandle(home.File("study.Kno")));
    db.InitDataRecord();
    // Moves the start of the collection back by 300 days. The cached day number is cleared right
    // afterwards, because a value worked out from the old FirstDay would no longer fit.
    db.Header().FirstDay = static_cast<std::uint16_t>(db.Header().FirstDay - 300);
    db.ClearTodayCache();
    db.Header().Memorized = 1;
    db.CreateElementFile();
    db.CreateContentsFile();
  }
  // The clock and desktop are members of the fixture and die with it, so the global pointers must
  // go back to the previous objects here. The open path and the repair flag are global too and
  // would otherwise leak into the next test.
  void TearDown() override {
    SetOpenCollectionPath("");
    InstallDesktop(previousDesktop_);
    InstallClock(previousClock_);
    SetRepairRunning(false);
  }

  std::string HistPath() const { return home.File("study/info/RepetitionHist.dat"); }

  // Appends an item by writing at one past the current count, and returns that number. The status
  // lets tests add deleted or memorized elements; the head normally stays 0 until WriteChains sets
  // it.
  std::int32_t AddElement(TElementStatus status, std::int32_t head = 0) {
    TItemInfo r{};
    db.NewElementRecord(r, etItem);
    r.Status = status;
    r.HistoryHead = head;
    const std::int32_t n = db.GetElementCount() + 1;
    EXPECT_TRUE(db.WriteElementData(n, r));
    return n;
  }
  // Writes the records as the history file and links each record to the one before it of
  // the same element; heads of the elements point at their last record.
  void WriteChains(std::vector<TRepetitionRecord> records) {
    // Maps an element to the one-based position of its latest record so far. Looking up an element
    // for the first time yields 0, which is also the link value that ends a chain. For records of
    // a, b, a the links become 0, 0, 1 and the heads are a = 3 and b = 2.
    std::map<std::int32_t, std::int32_t> last;
    std::string bytes;
    for (std::size_t i = 0; i < records.size(); ++i) {
      // The link must be taken before the map is updated on the next line; the other way round
      // each record would point at itself.
      records[i].PrevRecord = last[records[i].ElNo];
      last[records[i].ElNo] = static_cast<std::int32_t>(i + 1);
      AppendRecord(bytes, records[i]);
    }
    test::WriteBytes(HistPath(), bytes);
    for (const auto& [el, head] : last) {
      TItemInfo info{};
      // Records may name elements that the collection does not have. Their bytes are still written
      // to the file, but there is no element whose head could be set.
      if (el < 1 || el > db.GetElementCount() || !db.ReadElementData(el, info)) continue;
      info.HistoryHead = head;
      db.WriteElementData(el, info);
    }
  }
  // Reads an element's history through the validating path. The head is passed as a variable of
  // its own because the correction may change it, and the caller can compare the result with the
  // head saved in the element.
  TElementHistory Checked(std::int32_t n, std::int32_t* head = nullptr) {
    TElementHistory h;
    THistoryScope scope(db);
    TItemInfo info{};
    db.ReadElementData(n, info);
    std::int32_t h0 = info.HistoryHead;
    ReadCheckedElementHistory(db, n, h, h0);
    if (head) *head = h0;
    return h;
  }
  // Reads through ReadElementHistory instead of the checked read, so that a test can see what a
  // correction has left on disk.
  TElementHistory Stored(std::int32_t n) {
    TElementHistory h;
    THistoryScope scope(db);
    ReadElementHistory(db, n, h);
    return h;
  }

  // Members are destroyed in reverse order of declaration: the database goes first, while its
  // services and the temporary folder still exist. Keep home ahead of db and services ahead of db.
  test::TTempHome home;
  test::TRecordingBoxes boxes;
  test::TTestClock clock;
  TNoDesktop desktop;
  TItemServices services;
  TDatabase db;

 private:
  TClock* previousClock_ = nullptr;
  TDesktop* previousDesktop_ = nullptr;
};

// ---- Validation ----------------------------------------------------------------------------------

TEST_F(HistoryChecksTest, DamagedHistoriesAreCorrected) {
  // The validation works on a history in memory, so element 5 needs no record in the collection.
  // It only has to differ from the foreign numbers 9 and 11.
  const std::int32_t el = 5;
  struct TCase {
    const char* name;
    TElementHistory history;
    std::vector<TShape> corrected;
    bool error;
    const char* message;  // a part of a message that must have been shown; "" none
  };
  // Records are listed in the order they are read. In these cases the result is true exactly when
  // the corrected list differs from the input. Two records with the same Rep on one day count as
  // duplicates, and the one with grade 6, meaning no grade, goes. With the same Rep a day apart,
  // as on 100 and 101, day 100 stays whichever comes first. A zero interval is filled from the
  // days: 130 - 120 = 10.
  const std::vector<TCase> cases = {
      {"clean", {Rec(el, 1, 0, 100, 4), Rec(el, 2, 0, 110, 4, 10)}, {{1, 0, 100, 4, 0}, {2, 0, 110, 4, 10}}, false, ""},
      {"one record is never changed", {Rec(el, 7, 2, 90, 6)}, {{7, 2, 90, 6, 0}}, false, ""},
      {"out of order, days apart: swapped",
       {Rec(el, 2, 0, 120, 4, 20), Rec(el, 1, 0, 100, 5)},
       {{1, 0, 100, 5, 0}, {2, 0, 120, 4, 20}},
       true,
       ""},
      {"out of order, same day: the better succession wins",
       {Rec(el, 3, 0, 120, 4, 10), Rec(el, 2, 0, 120, 4, 10), Rec(el, 1, 0, 100, 4)},
       {{1, 0, 100, 4, 0}, {2, 0, 120, 4, 10}, {3, 0, 120, 4, 10}},
       true,
       ""},
      {"duplicate without a grade goes",
       {Rec(el, 3, 0, 100, 6, 5), Rec(el, 3, 0, 100, 4, 5)},
       {{3, 0, 100, 4, 5}},
       true,
       ""},
      {"duplicate with a grade: the later goes",
       {Rec(el, 3, 0, 100, 4, 5), Rec(el, 3, 0, 100, 6, 5)},
       {{3, 0, 100, 4, 5}},
       true,
       ""},
      {"foreign records go",
       {Rec(el, 1, 0, 100, 4), Rec(9, 2, 0, 105, 3, 5), Rec(el, 2, 0, 110, 4, 10), Rec(11, 1, 0, 111, 3)},
       {{1, 0, 100, 4, 0}, {2, 0, 110, 4, 10}},
       true,
       "Wrong element in repetition history\r\nFound: Item #9: t\r\nExpected: Item #5: t"},
      {"one foreign record: empty", {Rec(9, 1, 0, 100, 4)}, {}, true, "Wrong element"},
      {"backward reschedule: the later day goes",
       {Rec(el, 3, 0, 100, 4, 10), Rec(el, 3, 0, 101, 4, 10)},
       {{3, 0, 100, 4, 10}},
       true,
       "Ignoring record of backwardly rescheduled repetition\r\nFrom "},
      {"backward reschedule recorded later first",
       {Rec(el, 1, 0, 80, 4), Rec(el, 3, 0, 101, 4, 10), Rec(el, 3, 0, 100, 4, 10)},
       {{1, 0, 80, 4, 0}, {3, 0, 100, 4, 10}},
       true,
       "Ignoring record of backwardly rescheduled"},
      {"zero interval filled in",
       {Rec(el, 3, 0, 120, 4, 10), Rec(el, 4, 0, 130, 4, 0)},
       {{3, 0, 120, 4, 10}, {4, 0, 130, 4, 10}},
       true,
       "Interval changed from zero to 10\r\nRepetition date="},
      {"a first repetition keeps its zero interval",
       {Rec(el, 3, 0, 120, 4, 10), Rec(el, 1, 0, 130, 4, 0)},
       {{3, 0, 120, 4, 10}, {1, 0, 130, 4, 0}},
       false,
       ""},
  };
  for (const TCase& c : cases) {
    // Messages pile up over the cases, so without this a text shown by an earlier case could
    // satisfy a later one.
    boxes.shown.clear();
    // Validation corrects the history in place, while the cases are const, so it works on a copy.
    TElementHistory h = c.history;
    EXPECT_EQ(ValidateElementHistory(db, h, el), c.error) << c.name;
    EXPECT_EQ(Shapes(h), c.corrected) << c.name;
    // An empty message only skips the search; it does not check that no box was shown.
    if (*c.message) {
      bool found = false;
      for (const std::string& text : boxes.Texts()) found = found || text.find(c.message) != std::string::npos;
      EXPECT_TRUE(found) << c.name << ::testing::PrintToString(boxes.Texts());
    }
  }
}

TEST_F(HistoryChecksTest, SuccessionScoresFollowTheirTables) {
  // The first argument is the later record and the second the one before it; either may be null. A
  // record with nothing before it scores 0.5 with Rep 1 but 1.0 with Rep 0. The backward pair at
  // the end comes to (0 + 1 + 3.9 + 0.7) / 12 = 5.6 / 12, about 0.467.
  const TRepetitionRecord first = Rec(1, 1, 0, 100, 4);
  const TRepetitionRecord second = Rec(1, 2, 0, 110, 4, 10);
  EXPECT_DOUBLE_EQ(SuccessionScore(nullptr, &first), 1.0);
  EXPECT_DOUBLE_EQ(SuccessionScore(&first, nullptr), 0.5);
  TRepetitionRecord fresh = first;
  fresh.Rep = 0;
  EXPECT_DOUBLE_EQ(SuccessionScore(&fresh, nullptr), 1.0);
  // In order, interval met, next repetition, same lapses: every part at its top.
  EXPECT_DOUBLE_EQ(SuccessionScore(&second, &first), 1.0);
  // Backwards: 10 days earlier (0), interval off (0), repetition number back to 1 without
  // lapses (0.65 and s2 0.5), lapses equal (0.7).
  EXPECT_DOUBLE_EQ(SuccessionScore(&first, &second), (0 + 2 * 0.5 + 6 * 0.65 + 0.7) / 12);
}

TEST_F(HistoryChecksTest, ReadingWritesTheCorrectedHistoryBackOutsideARepair) {
  const std::int32_t a = AddElement(esPending);
  const std::int32_t b = AddElement(esPending);
  // a's chain holds one of b's records; b's chain is out of order.
  WriteChains({Rec(a, 1, 0, 100, 4), Rec(b, 3, 0, 100, 4, 10), Rec(b, 1, 0, 50, 4)});
  {
    // The foreign record is linked into a's chain by hand.
    std::string bytes = test::ReadBytes(HistPath());
    // The file holds the records as raw structs, so a link can be changed by reading the first
    // record, editing it and copying it back over the same bytes. Links count from 1: PrevRecord 2
    // makes a's chain run from record 1 into record 2, which belongs to b.
    TRepetitionRecord r{};
    ReadRecord(bytes, 0, r);
    r.PrevRecord = 2;
    std::memcpy(bytes.data(), &r, sizeof r);
    test::WriteBytes(HistPath(), bytes);
  }
  // Taken after the hand-made link, so that the comparison below sees only what the checked read
  // does to the file.
  const std::string before = test::ReadBytes(HistPath());

  SetRepairRunning(true);
  EXPECT_EQ(Shapes(Checked(b)), (std::vector<TShape>{{1, 0, 50, 4, 0}, {3, 0, 100, 4, 10}}));
  EXPECT_NE(boxes.LastText().find("Errors found in repetition history\r\n   Item #" + std::to_string(b)), std::string::npos);
  EXPECT_EQ(test::ReadBytes(HistPath()), before);  // a repair only reports
  SetRepairRunning(false);

  // Starts at a value no head can have, so the comparison below also proves that Checked filled it
  // in. The head handed back and the head saved in the element must agree, or the caller would go
  // on with a stale one.
  std::int32_t head = -1;
  EXPECT_EQ(Shapes(Checked(b, &head)), (std::vector<TShape>{{1, 0, 50, 4, 0}, {3, 0, 100, 4, 10}}));
  EXPECT_NE(boxes.LastText().find("Updating erroneous repetition history"), std::string::npos);
  TItemInfo info{};
  db.ReadElementData(b, info);
  EXPECT_EQ(head, info.HistoryHead);
  EXPECT_EQ(Shapes(Stored(b)), (std::vector<TShape>{{1, 0, 50, 4, 0}, {3, 0, 100, 4, 10}}));

  // a: the foreign record goes; the rest is saved over a's chain.
  EXPECT_EQ(Shapes(Checked(a)), (std::vector<TShape>{{1, 0, 100, 4, 0}}));
  EXPECT_EQ(Shapes(Stored(a)), (std::vector<TShape>{{1, 0, 100, 4, 0}}));
  // a's chain ran through one of b's records, so saving a must not overwrite or free that record.
  // Reading b once more proves that its history came through.
  EXPECT_EQ(Shapes(Stored(b)), (std::vector<TShape>{{1, 0, 50, 4, 0}, {3, 0, 100, 4, 10}}));
}

TEST_F(HistoryChecksTest, AHistoryLeftEmptyIsDeletedOnDisk) {
  const std::int32_t a = AddElement(esPending);
  WriteChains({Rec(a, 1, 0, 100, 4)});
  // Changing one byte is enough because ElNo comes first in the record with its low byte first,
  // and its higher bytes are zero for a small element number.
  std::string bytes = test::ReadBytes(HistPath());
  bytes[0] = 9;  // the only record now names element 9
  test::WriteBytes(HistPath(), bytes);
  std::int32_t head = -1;
  EXPECT_TRUE(Checked(a, &head).empty());
  // With its only record foreign, nothing is left of the history. Both the head handed back and
  // the one saved in the element must become 0, or the element would still point at a record that
  // is not its own.
  EXPECT_EQ(head, 0);
  TItemInfo info{};
  db.ReadElementData(a, info);
  EXPECT_EQ(info.HistoryHead, 0);
}

TEST_F(HistoryChecksTest, AChainThatLoopsReadsOnceAndIsRewrittenWhole) {
  const std::int32_t a = AddElement(esPending);
  // Head 3 -> 2 -> 1 -> 3 ...: the chain loops; its last record lacks its interval.
  WriteChains({Rec(a, 1, 0, 100, 4), Rec(a, 2, 0, 110, 4, 10), Rec(a, 3, 0, 130, 4, 0)});
  std::string bytes = test::ReadBytes(HistPath());
  TRepetitionRecord r{};
  ReadRecord(bytes, 0, r);
  // Closes the loop: from head 3 the links go to 2, then 1, then back to 3. Reading has to stop
  // there with each record taken once.
  r.PrevRecord = 3;
  std::memcpy(bytes.data(), &r, sizeof r);
  test::WriteBytes(HistPath(), bytes);

  // The missing interval of the third record is filled from the days: 130 - 110 = 20. This
  // correction is an error found, so the history is written back, and the loop goes with it.
  EXPECT_EQ(Shapes(Checked(a)), (std::vector<TShape>{{1, 0, 100, 4, 0}, {2, 0, 110, 4, 10}, {3, 0, 130, 4, 20}}));
  // Written back as a chain that ends.
  bytes = test::ReadBytes(HistPath());
  ReadRecord(bytes, 0, r);
  EXPECT_EQ(r.PrevRecord, 0);
  EXPECT_EQ(Shapes(Stored(a)), (std::vector<TShape>{{1, 0, 100, 4, 0}, {2, 0, 110, 4, 10}, {3, 0, 130, 4, 20}}));
}

TEST_F(HistoryChecksTest, ReadAccessGetsTheCorrectionWithoutAWrite) {
  const std::int32_t a = AddElement(esPending);
  // The later repetition is stored first, so the read has something to correct. With read access
  // the caller still gets the sorted history, but the file must stay byte for byte the same.
  WriteChains({Rec(a, 2, 0, 120, 4, 20), Rec(a, 1, 0, 100, 4)});
  const std::string before = test::ReadBytes(HistPath());
  SetAccessMode(amRead);
  EXPECT_EQ(Shapes(Checked(a)), (std::vector<TShape>{{1, 0, 100, 4, 0}, {2, 0, 120, 4, 20}}));
  SetAccessMode(amFull);
  EXPECT_EQ(test::ReadBytes(HistPath()), before);
}

TEST_F(HistoryChecksTest, RebuildWritesCompactChainsAndKeepsStrays) {
  const std::int32_t a = AddElement(esPending);
  const std::int32_t b = AddElement(esPending);
  const std::int32_t gone = AddElement(esDeleted);
  // These become records 1 to 3, with a's repetitions in the wrong order, so the rebuild has to
  // sort a's chain as well as compact the file.
  WriteChains({Rec(a, 2, 0, 120, 4, 20), Rec(b, 1, 0, 90, 4), Rec(a, 1, 0, 100, 4)});
  // Two records no chain reaches: one of b, one of a deleted element; and a freed one.
  std::string bytes = test::ReadBytes(HistPath());
  // Appended after the heads were set, so no chain leads to these. With them the file holds six
  // records of 25 bytes, 150 in all, of which the three chained ones stay, 75 bytes.
  AppendRecord(bytes, Rec(b, 2, 0, 95, 3, 5));
  AppendRecord(bytes, Rec(gone, 1, 0, 10, 3));
  AppendRecord(bytes, TRepetitionRecord{});
  test::WriteBytes(HistPath(), bytes);

  bool cancelled = false;
  SetRepairRunning(true);  // the repair runs the rebuild, its messages going to its report
  ASSERT_TRUE(OpenReportFile("Repair", false));
  RebuildRepetitionHistory(db, cancelled);
  // The report is closed before it is read below, so that its whole text is in the file.
  CloseReportFile(false);
  SetRepairRunning(false);
  EXPECT_FALSE(cancelled);
  EXPECT_EQ(fs::file_size(HistPath()), 3u * 25);
  EXPECT_FALSE(fs::exists(home.File("study/info/NewRepHist.dat")));
  EXPECT_EQ(Shapes(Stored(a)), (std::vector<TShape>{{1, 0, 100, 4, 0}, {2, 0, 120, 4, 20}}));
  // The rebuild does not join b's stray second repetition to its chain. It goes to the text file
  // of strays instead, from where it can still be recovered.
  EXPECT_EQ(Shapes(Stored(b)), (std::vector<TShape>{{1, 0, 90, 4, 0}}));
  const std::string strays = test::ReadBytes(home.File("study/reports/StrayRepetitions.txt"));
  EXPECT_EQ(strays.rfind("Repetition history backup\r\n", 0), 0u);
  EXPECT_NE(strays.find("\r\n=============== Stray repetition positions ====================\r\n"), std::string::npos);
  EXPECT_NE(strays.find("Stray Item #" + std::to_string(b) + ": t\r\nRep=2 "), std::string::npos);
  // The deleted element's record is left out of the strays file; only the repair report mentions
  // it.
  EXPECT_EQ(strays.find("Item #" + std::to_string(gone)), std::string::npos);
  const std::string report = test::ReadBytes(home.File("study/reports/Repair.txt"));
  EXPECT_NE(report.find("Non-empty repetition history of Item #" + std::to_string(gone)), std::string::npos);
  EXPECT_NE(report.find("Stray repetition history record\r\n   Item #" + std::to_string(b)), std::string::npos);
  EXPECT_NE(report.find("Repetition history compressed from 150 bytes to 75 bytes"), std::string::npos) << report;
}

// ---- Text forms ------------------------------------------------------------------------------------

TEST_F(HistoryChecksTest, RecordLinesRoundTrip) {
  const std::int32_t a = AddElement(esPending);
  TRepetitionRecord r = Rec(a, 3, 2, 200, 4, 12);
  r.AFactor = 2500;
  // The factors are stored in thousandths and written as decimals, 1833 as 1.833 and 2500 as 2.5,
  // while FI is written as it is.
  r.UFactor = 1833;
  r.FI = 10;
  const std::string line = HistoryRecordToText(db, r);
  EXPECT_EQ(line, "Rep=3 Date=" + FormatDateTime("dd.mm.yy", db.DayToDate(200)) +
                      " Int=12 Grade=4 Laps=2 ElNo=" + std::to_string(a) + " AFactor=2.5 UFactor=1.833 FI=10");
  TRepetitionRecord back{};
  EXPECT_TRUE(TextToHistoryRecord(db, line, back));
  // Compares whole records, so the fields that the line does not carry, such as Hour, Prior and
  // PrevRecord, must come back with the same values that Rec gives them.
  EXPECT_EQ(std::memcmp(&back, &r, sizeof r), 0) << HistoryRecordToText(db, back);

  // A whole history through the element text format's lines.
  WriteChains({Rec(a, 1, 0, 100, 5), Rec(a, 2, 0, 110, 255, 10), r});
  TStringList lines;
  ElementHistoryToStrings(db, a, lines);
  ASSERT_EQ(lines.Count(), 3);
  // Grade 255 is written as a question mark and comes back as 6, as the shapes below show, so this
  // grade does not survive the round trip unchanged.
  EXPECT_NE(lines[1].find("Grade=? "), std::string::npos);
  lines.Add("End RepHist #1");
  lines.Add("next");
  TElementHistory h;
  ElementHistoryFromStrings(db, lines, h);
  // Reading takes its lines out of the list up to and including the end line. Only "next" is left,
  // ready for whatever reads the element text after this.
  EXPECT_EQ(lines.Count(), 1);
  EXPECT_EQ(Shapes(h), (std::vector<TShape>{{1, 0, 100, 5, 0}, {2, 0, 110, 6, 10}, {3, 2, 200, 4, 12}}));
  EXPECT_EQ(h[2].UFactor, 1833);

  // Fields that hold no number.
  EXPECT_TRUE(TextToHistoryRecord(db, "Rep=2 Date=0 Int=3 Grade=x Laps=0 ElNo=4 AFactor=1.2 UFactor=? FI=-", back));
  // A grade that cannot be read becomes 6, no grade, and a factor that cannot be read becomes 0.
  // Neither makes the line fail.
  EXPECT_EQ(back.Grade, 6);
  EXPECT_EQ(back.UFactor, 0);
  EXPECT_EQ(back.AFactor, 1200);
  EXPECT_EQ(back.Day, 0);
  boxes.shown.clear();
  // Rep is a single byte, so 300 does not fit. The line is refused with a message instead of being
  // cut down to a wrong number.
  EXPECT_FALSE(TextToHistoryRecord(db, "Rep=300 Date=0", back));
  EXPECT_NE(boxes.LastText().find("Error converting text to repetition history record"), std::string::npos);
  // An end line at the very start means an empty history: h loses the three records it still held,
  // and the line after the end line is left alone.
  TStringList head{"End RepHist #7", "Rep=1 Date=0 Int=0"};
  ElementHistoryFromStrings(db, head, h);
  EXPECT_TRUE(h.empty());
  EXPECT_EQ(head.Count(), 1);
}

TEST_F(HistoryChecksTest, BackupExportsEveryChainAndStraysAndMergesBackUnchanged) {
  const std::int32_t a = AddElement(esPending);
  const std::int32_t b = AddElement(esPending);
  WriteChains({Rec(a, 1, 0, 100, 4), Rec(b, 1, 0, 90, 5), Rec(a, 2, 0, 110, 3, 10)});
  std::string bytes = test::ReadBytes(HistPath());
  AppendRecord(bytes, Rec(b, 2, 0, 99, 4, 9));  // reached by no chain
  test::WriteBytes(HistPath(), bytes);
  const std::string file = home.File("backup.txt");
  // The count takes in the stray record: two of a, one of b in its chain and one outside it.
  EXPECT_EQ(WriteRepetitionHistoryBackup(db, file), 4);
  const std::string text = test::ReadBytes(file);
  EXPECT_EQ(text.rfind("Repetition history backup\r\nCollection=" + home.File("study") + "\r\nDate=", 0), 0u);
  EXPECT_NE(text.find("\r\n\r\nItem #" + std::to_string(a) + ": t\r\nRep=2 "), std::string::npos);  // latest first
  EXPECT_NE(text.find("\r\n" + StrayRepetitionsBanner() + "\r\n\r\n\r\nStray Item #" + std::to_string(b) + ": t\r\nRep=2 "),
            std::string::npos);

  // Merged back into the collection it came from: nothing is added, the stray record
  // joins its element's chain.
  const std::string history = test::ReadBytes(HistPath());
  THistoryImportCounts counts;
  ASSERT_TRUE(ImportRepetitionHistory(db, file, counts));
  // Counts the records read from the file, not the ones added. The four equal records already
  // stored do not double, so each element ends with two.
  EXPECT_EQ(counts.imported, 4);
  EXPECT_EQ(Shapes(Stored(a)), (std::vector<TShape>{{1, 0, 100, 4, 0}, {2, 0, 110, 3, 10}}));
  EXPECT_EQ(Shapes(Stored(b)), (std::vector<TShape>{{1, 0, 90, 5, 0}, {2, 0, 99, 4, 9}}));
  ASSERT_EQ(desktop.opened.size(), 1u);
  const std::string report = test::ReadBytes(desktop.opened[0]);
  EXPECT_NE(report.find("Records imported from file: 4"), std::string::npos);
}

TEST_F(HistoryChecksTest, ImportReportsBadLinesAndTakesTheGoodOnes) {
  const std::int32_t a = AddElement(esPending);
  const std::int32_t gone = AddElement(esDeleted);
  WriteChains({Rec(a, 1, 0, 100, 4)});
  // The placeholders stand for the date of day 110 and the two element numbers, filled in below.
  // The Rep=2 line comes before any item heading and is reported as abandoned, yet it still joins
  // a's history. The Rep=4 line stands under a's heading but names the deleted element, so it is
  // refused for its ownership.
  std::string text = "Repetition history backup\r\nCollection=" + home.File("study") + "\r\nDate=x\r\n\r\n"
                     "Rep=2 Date={D} Int=10 Grade=4 Laps=0 ElNo={A} AFactor=2.5 UFactor=0 FI=0\r\n"
                     "garbage\r\n"
                     "Item #{A}: first\r\n"
                     "Rep=3 Date={D} Int=10 Grade=5 Laps=0 ElNo={A} AFactor=2.6 UFactor=0 FI=0\r\n"
                     "Rep=4 Date={D} Int=0 Grade=5 Laps=0 ElNo={G} AFactor=2.6 UFactor=0 FI=0\r\n"
                     "not a record\r\n"
                     "Item #99: missing\r\n"
                     "Rep=1 Date={D} Int=0 Grade=5 Laps=0 ElNo=99 AFactor=2.6 UFactor=0 FI=0\r\n"
                     "\r\n"
                     "Item #{G}: deleted\r\n"
                     "Rep=1 Date={D} Int=0 Grade=5 Laps=0 ElNo={G} AFactor=2.6 UFactor=0 FI=0\r\n";
  ReplaceAll(text, "{D}", FormatDateTime("dd.mm.yy", db.DayToDate(110)));
  ReplaceAll(text, "{A}", std::to_string(a));
  ReplaceAll(text, "{G}", std::to_string(gone));
  test::WriteBytes(home.File("in.txt"), text);
  THistoryImportCounts counts;
  ASSERT_TRUE(ImportRepetitionHistory(db, home.File("in.txt"), counts));
  const std::string report = test::ReadBytes(desktop.opened.at(0));
  // The s suffix is needed: the list must hold one type, and plain literals would not mix with the
  // strings built by concatenation.
  for (const std::string& expected :
       {"Abandoned repetition record!\r\n   Item #" + std::to_string(a), "Stray line: garbage"s,
        "Incorrect line: not a record"s, "Wrong repetition history record ownership"s, "Element #99 not found"s,
        "Ignoring deleted element #" + std::to_string(gone) + " repetition 1"})
    EXPECT_NE(report.find(expected), std::string::npos) << expected << "\n" << report;
  // The good records join the history in their order.
  EXPECT_EQ(Shapes(Stored(a)), (std::vector<TShape>{{1, 0, 100, 4, 0}, {2, 0, 110, 4, 10}, {3, 0, 110, 5, 10}}));

  // A file of another collection, or without the header line, asks first; No ends it.
  test::WriteBytes(home.File("other.txt"), "Something\r\nCollection=/elsewhere\r\nDate=\r\n");
  boxes.answers = {idNo};
  EXPECT_FALSE(ImportRepetitionHistory(db, home.File("other.txt"), counts));
  EXPECT_EQ(boxes.LastText(), "Wrong repetition history backup header\r\nContinue?");
  // The answers are used up in order: Yes passes the header question, then No stops at the
  // collection mismatch. That the last text is the second question proves the import went on after
  // the first.
  boxes.answers = {idYes, idNo};
  EXPECT_FALSE(ImportRepetitionHistory(db, home.File("other.txt"), counts));
  EXPECT_EQ(boxes.LastText(), "Source collection mismatch!\r\nCurrent=" + home.File("study") +
                                  "\r\nSource=/elsewhere\r\nContinue?");
}

// ---- Measures ---------------------------------------------------------------------------------------

TEST_F(HistoryChecksTest, MeasuresOfAHistory) {
  const std::int32_t a = AddElement(esPending);
  WriteChains({Rec(a, 1, 0, 10, 4), Rec(a, 2, 0, 20, 2, 10), Rec(a, 1, 1, 30, 5, 10), Rec(a, 2, 1, 40, 6, 10)});
  THistoryScope scope(db);
  std::int32_t count = 0;
  double first = 0, last = 0;
  // Counts graded repetitions from day 15 on: grade 2 on day 20 and grade 5 on day 30. Day 10 is
  // too early and grade 6 on day 40 is no grade. One of the two was passed, which gives 0.5, and
  // the latest of them was passed, so last is 1.0.
  EXPECT_DOUBLE_EQ(InspectElementHistory(db, a, count, first, 15, last), 0.5);
  EXPECT_EQ(count, 2);
  EXPECT_DOUBLE_EQ(last, 1.0);
  EXPECT_DOUBLE_EQ(first, 0.0);  // the lapse (Rep 1, Laps 1) came after the first review
  // From day 50 on there is nothing to count, and the result is 0 instead of a division by zero.
  EXPECT_DOUBLE_EQ(InspectElementHistory(db, a, count, first, 50, last), 0.0);
  EXPECT_EQ(count, 0);

  int kind = -1;
  EXPECT_TRUE(FindHistoryRepetitionOnDay(db, a, 20, kind));
  EXPECT_EQ(kind, 1);
  EXPECT_FALSE(FindHistoryRepetitionOnDay(db, a, 21, kind));
  EXPECT_EQ(kind, 0);
  // There is no record for day 45, but the one on day 60 has an interval of 15, and 60 - 15 = 45.
  // The repetition is inferred from that, and kind 2 tells it from one recorded on the day itself,
  // kind 1.
  TElementHistory gap{Rec(a, 3, 0, 60, 4, 15)};
  EXPECT_NE(HistoryRepetitionOnDay(gap, 45, kind), nullptr);
  EXPECT_EQ(kind, 2);
}

TEST_F(HistoryChecksTest, PriorityForgettingIndexCountsGradedMemorizedElements) {
  const std::int32_t a = AddElement(esMemorized);
  const std::int32_t b = AddElement(esMemorized);
  for (std::int32_t n : {a, b}) {
    TItemInfo info{};
    db.ReadElementData(n, info);
    info.LastRepetition = 40;
    info.Repetitions = 4;
    info.Interval = 10;
    db.WriteElementData(n, info);
  }
  WriteChains({Rec(a, 1, 0, 10, 4), Rec(a, 2, 0, 20, 2, 10), Rec(a, 3, 0, 30, 5, 10), Rec(b, 4, 0, 40, 255, 10)});
  // Takes repetitions from day 15 on. For a that leaves grades 2 and 5, one failed of two, so its
  // index is 50; counting day 10 as well would give one of three.
  ComputePriorityForgettingIndex(db, 15);
  // Which priority level a falls into does not matter here, only that exactly one level holds
  // anything.
  int levels = 0;
  for (const TPriorityForgettingIndex& level : db.Header().PriorityForgettingIndex) {
    if (level.Count == 0) continue;
    ++levels;
    EXPECT_EQ(level.Count, 1);  // b has no graded repetition
    EXPECT_DOUBLE_EQ(Real48ToDouble(level.Sum), 50.0);
  }
  EXPECT_EQ(levels, 1);
}

TEST(HistoryGuessTest, FirstIntervalFactorAndGuessedSequence) {
  double factor = 0;
  std::int32_t first = 0;
  // The results fit interval = first * factor^(repetitions - 1): 10 * 3^2 = 90, and 1 * factor^3 =
  // 5 gives the cube root of 5. With a single repetition the exponent is 0, so the first interval
  // is the whole 100 and the factor has to be a default, 1.5.
  ComputeFirstIntervalAndFactor(90, 3, factor, first);
  EXPECT_EQ(first, 10);
  EXPECT_DOUBLE_EQ(factor, 3.0);
  ComputeFirstIntervalAndFactor(5, 4, factor, first);
  EXPECT_EQ(first, 1);
  EXPECT_NEAR(factor, std::cbrt(5.0), 1e-12);
  ComputeFirstIntervalAndFactor(100, 1, factor, first);
  EXPECT_EQ(first, 100);
  EXPECT_DOUBLE_EQ(factor, 1.5);

  // The interval is passed by reference and may come back changed, as the 500 that returns as 400
  // shows. It is therefore set again before the next two calls. The factor still holds the 1.5
  // left by the last call above.
  std::int32_t interval = 40, lastInterval = -1, firstInterval = 0;
  EXPECT_TRUE(GuessRepetitionSequence(100, 120, 2, interval, lastInterval, firstInterval, factor, 0, 0, 4));
  EXPECT_EQ(firstInterval, 1);
  EXPECT_EQ(lastInterval, 3);
  interval = 40;
  EXPECT_FALSE(GuessRepetitionSequence(100, 112, 2, interval, lastInterval, firstInterval, factor, 0, 0, 4));
  interval = 500;
  GuessRepetitionSequence(100, 200, 2, interval, lastInterval, firstInterval, factor, 0, 0, 4);
  EXPECT_EQ(interval, 400);
  // This test has no fixture, so the recorder is created here, before the call that shows a
  // message. In that call the new last day, 100, lies before the old one, 120, and the guess is
  // refused.
  test::TRecordingBoxes boxes;
  EXPECT_FALSE(GuessRepetitionSequence(120, 100, 2, interval, lastInterval, firstInterval, factor, 0, 0, 4));
  EXPECT_EQ(boxes.LastText(), "New last repetitions is the same as old last repetition");
}

}  // namespace
}  // namespace qv
