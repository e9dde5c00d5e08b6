// The statistics rows: their values on a collection learned over several days, the
// previewed grade counted before its commit and kept by it, the texts of the edge cases,
// the Subset row, and rows found by name wherever they stand.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "collection/subset_learn_rec.h"
#include "foundation/damage_reports.h"
#include "foundation/real48.h"
#include "statistics/statistics_fixture.h"
#include "statistics/statistics_rows.h"

namespace qv {
namespace {

using Rows = std::map<std::string, std::string>;

// Runs the same read-and-fill path as the statistics window and compares the result with texts
// worked out here from the element records. The expected Outstanding and Burden thus come from a
// second calculation, and a change in how the statistics count must agree with the records to
// pass.
class StatisticsRowsTest : public test::StatisticsCollection {
 protected:
  // Each call reads a fresh snapshot into a fresh table and copies the texts out, so maps taken
  // before, during and after a preview can be compared with each other. Rows the fill does not set
  // stay in the map as empty strings.
  Rows Show(std::uint8_t mode = lmOutstanding, const TListLearningState& list = {}) {
    TStatisticsTable table;
    FillStatisticsRows(table, ReadStatisticsSnapshot(db, mode, list));
    Rows rows;
    for (int row = 0; row < table.RowCount(); ++row) rows[table.Name(row)] = table.Value(row);
    return rows;
  }
  // The clock moves while the collection is closed, so that the open sees the new day. Day 1 is
  // kDayOne itself, hence day - 1. A failed ASSERT here leaves only this helper; the calling test
  // runs on.
  void Reopen(int day) {
    db.CloseCollection();
    clock.now = test::kDayOne + (day - 1);
    std::string path = home.File("study.Kno");
    db.OpenCollection(path, false);
    ASSERT_TRUE(db.CollectionOpen());
    db.CollectTodaysOutstanding(true);
  }
  // Only the listed rows are compared. A misspelled row name makes at() throw, which fails the
  // test instead of passing as an empty value.
  void Expect(const Rows& rows, const std::vector<std::pair<const char*, std::string>>& expected) {
    for (const auto& [name, value] : expected) EXPECT_EQ(rows.at(name), value) << "row " << name;
  }
  // Outstanding as the records say: due items "+" due topics.
  std::string DueText(int drill) {
    int items = 0, topics = 0;
    // Element 1 is skipped: a new collection already holds it, and it is neither memorized nor
    // pending.
    for (std::int32_t n = 2; n <= db.GetElementCount(); ++n) {
      const TItemInfo r = Record(n);
      // An element is due from the day its interval ends and stays due afterwards: repeated on day
      // 1 with interval 4, it counts on day 5 and on each later day until it is repeated.
      if (r.Status != esMemorized || r.LastRepetition + r.Interval > db.Today()) continue;
      ++(r.Type == etItem ? items : topics);
    }
    // The drill part appears only when it is above zero, so the text is "2+1 el." or "2+1+3 el.".
    return std::to_string(items) + "+" + std::to_string(topics) + (drill > 0 ? "+" + std::to_string(drill) : "") +
           " el.";
  }
  // Burden as the records say: the sums of 1 / interval of the memorized items and topics.
  std::string BurdenFromRecords() {
    double items = 0, topics = 0;
    for (std::int32_t n = 2; n <= db.GetElementCount(); ++n) {
      const TItemInfo r = Record(n);
      // An interval of 0 would make the sum infinite. Otherwise intervals of 4 and 2 give 0.25 +
      // 0.5 = 0.75 repetitions a day.
      if (r.Status != esMemorized || r.Interval == 0) continue;
      (r.Type == etItem ? items : topics) += 1.0 / r.Interval;
    }
    // Each part is tested after rounding to three decimals, so 0.0004 becomes "0" and not "0.000",
    // as the Burden row writes it.
    const auto part = [](double x) { return FixedText(x, 3) == "0.000" ? std::string("0") : FixedText(x, 3); };
    return part(items) + "+" + part(topics);
  }
};

TEST_F(StatisticsRowsTest, EveryRowHasItsNameOnceInItsFirstOrder) {
  TStatisticsTable table;
  ASSERT_EQ(table.RowCount(), 34);
  std::set<std::string> names;
  for (int row = 0; row < table.RowCount(); ++row) {
    EXPECT_LE(table.Name(row).size(), kStatisticsRowNameLength) << table.Name(row);
    names.insert(table.Name(row));
  }
  // The set drops duplicates, so 34 names in it prove that no two of the 34 rows share one. Lookup
  // by name depends on that.
  EXPECT_EQ(names.size(), 34u);
  EXPECT_EQ(table.Name(0), "Date");
  EXPECT_EQ(table.Name(19), "Alarm");
  EXPECT_EQ(table.Name(33), "A-Factor");
  // Every row but the three time rows is filled by the statistics.
  const Rows rows = Show();
  for (const std::string& name : names) {
    const bool timeRow = name == "Date" || name == "Alarm" || name == "Time";
    EXPECT_EQ(rows.at(name).empty(), timeRow) << name;
    EXPECT_EQ(StatisticsRowValue(ReadStatisticsSnapshot(db, 0, {}), name).has_value(), !timeRow) << name;
    EXPECT_FALSE(StatisticsRowDescription(name).empty()) << name;
  }
}

TEST_F(StatisticsRowsTest, NewCollection) {
  // Element 1 counts in Total but not in Memorized or Pending. With neither of those there is
  // nothing to take a share of, and the text is a bare "0%"; one pending item below turns it into
  // "0.0%".
  Expect(Show(), {{"First day", "15.03.2024"},
                  {"Day", "1"},
                  {"Total", "1 el."},
                  {"Memorized", "0 el. (0%)"},
                  {"Memorized items", "0 it."},
                  {"Memorized topics", "0 t."},
                  {"Memorized/Day", "0.0000 it/day"},
                  {"Pending", "0 el."},
                  {"Outstanding", "0+0 el."},
                  {"Burden", "0+0"},
                  {"Burden +/-", "No change"},
                  {"Speed", "N/A"},
                  {"Cost", "N/A"},
                  {"Daily cost", "N/A"},
                  {"Total time", "N/A"},
                  {"Rep count", "0"},
                  {"Completion", "today"},
                  {"Subset", "-"}});
  AddItem();
  // One item now waits and none has been memorized, so at a rate of 0 items a day the end is never
  // reached. Without pending items the same rate gave "today".
  Expect(Show(), {{"Pending", "1 el."}, {"Memorized", "0 el. (0.0%)"}, {"Completion", "never"}});
}

TEST_F(StatisticsRowsTest, CollectionLearnedOverDays) {
  GoToDay(1);
  const std::int32_t a = AddItem(), b = AddItem();
  AddItem();  // two items stay pending
  AddItem();
  const std::int32_t t = Add(etTopic);
  Grade(a, 5);
  Grade(b, 4);
  ASSERT_TRUE(db.CommitElement(t, 0, false));
  Rows rows = Show();
  // Total 6 is element 1, four items and the added topic; element 1 counts as a topic and is the
  // dismissed one. Memorized is 3 of 3 + 2 pending, 60.0%, and the items are 2 of those 3, 66.7%.
  // Memorized/Day leaves the topic out: 2 items in 1 day.
  Expect(rows, {{"Day", "1"},
                {"Total", "6 el."},
                {"Items+Topics", "4+2 el."},
                {"Memorized", "3 el. (60.0%)"},
                {"Memorized items", "2 it. (66.7%)"},
                {"Memorized topics", "1 t. (33.3%)"},
                {"Memorized/Day", "2.0000 it/day"},
                {"Pending", "2 el."},
                {"Dismissed", "1 el."},
                {"Outstanding", DueText(0)},
                {"Burden", BurdenFromRecords()},
                // Two pending items at two items a day: tomorrow.
                {"Completion", "16.03.2024"},
                // Two repetitions today, none failed.
                {"Measured FI", FixedText(Real48ToDouble(db.Header().MeasuredForgettingIndex), 2) + "% (0.0%)"},
                {"Lapses", FixedText(Real48ToDouble(db.Header().AverageLapses), 3) + " (0)"}});
  // If no record had an interval, both the row and BurdenFromRecords would say "0+0" and agree.
  // This makes sure that real burdens were compared.
  EXPECT_NE(rows.at("Burden"), "0+0");

  // The day A is due the collection is opened again: the day counters start over.
  const TItemInfo first = Record(a);
  const int due = first.LastRepetition + first.Interval;
  // A due day after day 1 is needed for the reopening to start a new day and for Memorized/Day to
  // be divided by more than 1.
  ASSERT_GT(due, 1);
  Reopen(due);
  rows = Show();
  Expect(rows, {{"Day", std::to_string(due)},
                {"Memorized/Day", FixedText(2.0 / due, 4) + " it/day"},
                {"Outstanding", DueText(0)},
                {"Burden +/-", "No change"},
                {"Lapses", FixedText(Real48ToDouble(db.Header().AverageLapses), 3) + " (0)"}});
  // The row always writes the index and "% ", and adds today's share in brackets only once there
  // are repetitions today. The text therefore ends in a space here.
  EXPECT_EQ(rows.at("Measured FI").back(), ' ') << "no repetitions today yet";

  // This is the day's only repetition and it fails, so today's share is 1 of 1, 100.0%. The item
  // also enters the final drill, hence DueText(1).
  Grade(a, 1);
  rows = Show();
  Expect(rows, {{"Outstanding", DueText(1)},
                {"Burden", BurdenFromRecords()},
                {"Measured FI", FixedText(Real48ToDouble(db.Header().MeasuredForgettingIndex), 2) + "% (100.0%)"},
                {"Lapses", FixedText(Real48ToDouble(db.Header().AverageLapses), 3) + " (1)"}});
  // The lapse shortened A's interval: today's burden grew, the topics' did not change.
  EXPECT_EQ(rows.at("Burden +/-").substr(rows.at("Burden +/-").size() - 2), "+0") << rows.at("Burden +/-");
  EXPECT_NE(rows.at("Burden +/-")[0], '-') << rows.at("Burden +/-");
  EXPECT_NE(rows.at("Burden +/-"), "No change");
}

// ---- The previewed grade -------------------------------------------------------------------------------

// The rows that count a repetition's preview: its commit leaves them as they were.
const std::vector<const char*> kRepetitionRows = {"Memorized",   "Pending",     "Dismissed", "Memorized/Day",
                                                  "Outstanding", "Retention",   "Measured FI", "Burden",
                                                  "Burden +/-",  "Lapses",      "Workload",  "Daily cost"};
// The rows that count the first grade of a new item. Its burden and today's repetition
// count are not part of the preview of a new item: they change at the commit.
const std::vector<const char*> kNewItemRows = {"Memorized",   "Pending",   "Dismissed", "Memorized/Day",
                                               "Outstanding", "Retention", "Lapses"};

TEST_F(StatisticsRowsTest, PreviewedGradeIsCountedBeforeTheCommitAndKeptByIt) {
  GoToDay(1);
  const std::int32_t a = AddItem(), b = AddItem(), c = AddItem();
  AddItem();
  Grade(a, 4);
  Grade(b, 4);
  const TItemInfo first = Record(a);
  // B was given the same grade on the same day as A, and the third case relies on B being due on
  // this day too.
  Reopen(first.LastRepetition + first.Interval);

  struct TCase {
    const char* name;
    std::int32_t element;
    std::uint8_t grade;
    // Rows that show another value during the preview than before it.
    std::vector<const char*> changed;
    // Rows the commit keeps as the preview showed them.
    const std::vector<const char*>& kept;
    // Rows that only the commit changes.
    std::vector<const char*> afterCommit;
  };
  // The cases run in this order on one collection and each one commits, so the later ones start
  // from what the earlier ones left: when B is previewed, C is memorized and A has already lapsed.
  const TCase cases[] = {
      {"a new item memorized", c, 5, {"Memorized", "Pending", "Memorized/Day"}, kNewItemRows, {"Memorized items"}},
      {"a due item forgotten", a, 1, {"Outstanding", "Measured FI", "Lapses", "Burden", "Burden +/-"},
       kRepetitionRows, {"Interval"}},
      {"a due item recalled", b, 5, {"Outstanding", "Measured FI", "Burden"}, kRepetitionRows, {"Interval"}},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.name);
    // Read again for each case, because the commit of the previous case has changed the rows.
    const Rows before = Show();
    PreviewGrade(k.element, k.grade);
    const Rows previewed = Show();
    for (const char* row : k.changed) EXPECT_NE(previewed.at(row), before.at(row)) << "row " << row;
    for (const char* row : k.afterCommit) EXPECT_EQ(previewed.at(row), before.at(row)) << "row " << row;

    CommitPreview(k.element);
    const Rows committed = Show();
    // The commit has to write into the collection just what the preview added on top of it, and
    // the preview has to go at the same time. If it stayed, a new item would be counted twice,
    // once from the records and once from the adjustments.
    for (const char* row : k.kept) EXPECT_EQ(committed.at(row), previewed.at(row)) << "row " << row;
    for (const char* row : k.afterCommit) EXPECT_NE(committed.at(row), before.at(row)) << "row " << row;
  }
  EXPECT_EQ(boxes.shown.size(), 0u) << boxes.LastText();
}

TEST_F(StatisticsRowsTest, NewItemPreviewMovesOneElementFromPendingToMemorized) {
  GoToDay(1);
  const std::int32_t a = AddItem();
  AddItem();
  Expect(Show(), {{"Memorized", "0 el. (0.0%)"}, {"Pending", "2 el."}, {"Outstanding", "0+0 el."}});
  PreviewGrade(a, 3);
  // The grade below 4 will also put the item into the final drill.
  Expect(Show(), {{"Memorized", "1 el. (50.0%)"},
                  {"Memorized items", "0 it."},
                  {"Pending", "1 el."},
                  {"Memorized/Day", "1.0000 it/day"},
                  {"Outstanding", "0+0+1 el."}});
  // Taking the preview back shows the collection as it is.
  ClearPendingRepetition(db);
  // The preview lives beside the collection and not in its records, so clearing it is enough to
  // bring all three rows back.
  Expect(Show(), {{"Memorized", "0 el. (0.0%)"}, {"Pending", "2 el."}, {"Outstanding", "0+0 el."}});
}

// ---- Texts of the edge cases -------------------------------------------------------------------------------

TEST(StatisticsRowTexts, EdgeCasesOfTheFormats) {
  // setUp is a plain function pointer, so the lambdas in the table cannot capture anything; each
  // one works only on the snapshot it is given.
  struct TCase {
    const char* what;
    void (*setUp)(TStatisticsSnapshot&);
    const char* row;
    const char* expected;
  };
  const TCase cases[] = {
      {"no burden change", [](TStatisticsSnapshot&) {}, "Burden +/-", "No change"},
      {"topic burden fell",
       [](TStatisticsSnapshot& s) {
         // Items rose by 1.5 - 1.25 = 0.25 and topics fell by 0.5 - 0.75 = -0.25. The minus sign
         // of the topic part takes the place of the "+" between the parts.
         s.itemBurden = 1.5;
         s.startItemBurden = 1.25;
         s.topicBurden = 0.5;
         s.startTopicBurden = 0.75;
       },
       "Burden +/-", "0.25000-0.25000"},
      {"item burden fell, topics unchanged",
       [](TStatisticsSnapshot& s) {
         s.itemBurden = 1;
         s.startItemBurden = 1.125;
       },
       "Burden +/-", "-0.12500+0"},
      {"a tiny change rounds to no change",
       [](TStatisticsSnapshot& s) { s.topicBurden = -0.000001; },
       "Burden +/-", "No change"},
      {"burden parts", [](TStatisticsSnapshot& s) { s.itemBurden = 0.0004; s.topicBurden = 2.5; }, "Burden",
       "0+2.500"},
      {"topic burden of the preview",
       [](TStatisticsSnapshot& s) {
         s.topicBurden = 1;
         s.adjustments.topicBurden = 0.25;
       },
       "Burden", "0+1.250"},
      {"over a year", [](TStatisticsSnapshot& s) { s.today = 400; }, "Day", "400 (1 y. 35 d.)"},
      {"exactly a year", [](TStatisticsSnapshot& s) { s.today = 365; }, "Day", "365"},
      {"share of memorized",
       [](TStatisticsSnapshot& s) {
         // The share is taken of memorized and pending together: 1 of 1 + 2 is 33.3%.
         s.memorized = 1;
         s.pendingCount = 2;
       },
       "Memorized", "1 el. (33.3%)"},
      {"whole share drops its decimal",
       [](TStatisticsSnapshot& s) {
         s.memorized = 4;
         s.memorizedItems = 2;
       },
       "Memorized items", "2 it. (50%)"},
      {"thousands", [](TStatisticsSnapshot& s) { s.repetitionCount = 1234567; }, "Rep count", "1,234,567"},
      {"completion in days",
       [](TStatisticsSnapshot& s) {
         // 15 March 18:00 plus 2 days is 17 March 18:00. The date shown is that of the nearest
         // midnight, 18 March, so the time of day matters here.
         s.now = EncodeDate(2024, 3, 15) + 0.75;
         s.completionDays = 2.0;
       },
       "Completion", "18.03.2024"},
      {"completion never", [](TStatisticsSnapshot& s) { s.completionDays = -1; }, "Completion", "never"},
      {"completion within a day", [](TStatisticsSnapshot& s) { s.completionDays = 0.99; }, "Completion", "today"},
      {"speed", [](TStatisticsSnapshot& s) {
         // 730 items in 365 days are 730 a year. The daily work is 100 repetitions of 6 seconds,
         // 10 minutes, and 730 / 10 gives 73.
         s.memorizedItems = 730;
         s.today = 365;
         s.itemBurden = 100;
         s.averageResponseTime = 6;  // 10 minutes a day
       },
       "Speed", "73 it/ann/min"},
      {"speed below one", [](TStatisticsSnapshot& s) {
         // One item a year over the same 10 minutes is 0.1, and a speed below one is shown as
         // "N/A".
         s.memorizedItems = 1;
         s.today = 365;
         s.itemBurden = 100;
         s.averageResponseTime = 6;
       },
       "Speed", "N/A"},
      {"cost", [](TStatisticsSnapshot& s) {
         // The total time is kept in days, so 1/24 is 60 minutes, shared among 10 items.
         s.memorizedItems = 10;
         s.totalRepetitionTime = 1.0 / 24;  // an hour
       },
       "Cost", "6.000 min/it."},
      {"daily cost", [](TStatisticsSnapshot& s) {
         s.memorizedItems = 10;
         s.today = 5;
         s.itemBurden = 20;
         s.averageResponseTime = 12;  // 4 minutes a day for 2 items a day
       },
       "Daily cost", "2.000 min/it."},
      {"today's forgetting index",
       [](TStatisticsSnapshot& s) {
         // The previewed repetition joins the divisor: 1 lapse in 3 + 1 repetitions is 25.0%.
         // Without it the share would be 33.3%.
         s.measuredForgettingIndex = 7.5;
         s.todayRepetitions = 3;
         s.todayLapses = 1;
         s.adjustments.todayRepetition = 1;
       },
       "Measured FI", "7.50% (25.0%)"},
      {"no repetitions today", [](TStatisticsSnapshot& s) { s.measuredForgettingIndex = 10; }, "Measured FI",
       "10.00% "},
      {"retention", [](TStatisticsSnapshot& s) { s.measuredForgettingIndex = 10; }, "Retention", "94.91%"},
      {"retention without forgetting", [](TStatisticsSnapshot&) {}, "Retention", "100.00%"},
      {"average FI", [](TStatisticsSnapshot& s) {
         s.averageForgettingIndex = 9.876;
         s.defaultForgettingIndex = 10;
       },
       "Average FI", "9.88% (10%)"},
      {"lapses with the preview", [](TStatisticsSnapshot& s) {
         s.averageLapses = 0.5;
         s.adjustments.averageLapses = 0.25;
         s.todayLapses = 2;
         s.adjustments.todayLapse = 1;
       },
       "Lapses", "0.750 (3)"},
      {"workload", [](TStatisticsSnapshot& s) {
         // 20 repetitions a day at 9 seconds each are 180 seconds.
         s.averageResponseTime = 9;
         s.itemBurden = 20;
       },
       "Workload", "3m 0sec"},
      {"total time", [](TStatisticsSnapshot& s) { s.totalRepetitionTime = 1.5; }, "Total time", "1d 12h 0m 0s"},
      {"next repetition", [](TStatisticsSnapshot& s) {
         // The averages are added before rounding: 10.4 + 4.2 = 14.6, day 15, which is 29 March
         // when day 1 is 15 March. Rounding each one first would give day 14.
         s.firstDay = 16145;  // 15 March 2024
         s.averageLastRepetition = 10.4;
         s.averageInterval = 4.2;
       },
       "Next Rep", "29.03.2024"},
      {"outstanding with the drill", [](TStatisticsSnapshot& s) {
         // The adjustments are added part by part: items 3 - 1 = 2, topics stay at 2, and the
         // drill 1 - 1 = 0 drops out of the text.
         s.outstandingItems = 3;
         s.outstandingTopics = 2;
         s.drillCount = 1;
         s.adjustments.drill = -1;
         s.adjustments.outstandingItems = -1;
       },
       "Outstanding", "2+2 el."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TStatisticsSnapshot s;
    // Set before setUp, so that a case which depends on the time of day can replace it.
    s.now = EncodeDate(2024, 3, 15) + 0.5;
    c.setUp(s);
    EXPECT_EQ(StatisticsRowValue(s, c.row).value_or("(none)"), c.expected);
  }
}

TEST(StatisticsRowTexts, RepetitionDayOutsideTheRangeIsReported) {
  test::TRecordingBoxes boxes;
  // Day 1 is the first day itself, so the date is the first day + day - 1.
  EXPECT_EQ(RepetitionDayToText(16145, 1), "15.03.2024");
  // A day before the first day (a repetition brought from an older collection) is a date
  // like any other, down to day number 0.
  EXPECT_EQ(RepetitionDayToText(16145, -3), "11.03.2024");
  // 16145 - 16144 - 1 = 0, the lowest day number that still has a date. One day earlier gives -1,
  // which is reported and shown as "-".
  EXPECT_EQ(RepetitionDayToText(16145, -16144), "01.01.1980");
  EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
  EXPECT_EQ(RepetitionDayToText(16145, -16145), "-");
  EXPECT_EQ(boxes.LastText(), "Wrong repetition day -16145");
  // In a collection whose damage was said (a header of random values), it is that damage
  // again: shown as "-" and not said at every update of the rows.
  boxes.shown.clear();
  SetCollectionDamaged(true);
  EXPECT_EQ(RepetitionDayToText(16145, 1000000000), "-");
  // The damage mark outlives this test, so it is taken back here; left on, it would silence the
  // warning for tests that run later in the same process.
  SetCollectionDamaged(false);
  EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
}

// The outstanding counts as the window shows them; without a collection "Error", said
// with the reason.
TEST(StatisticsRowTexts, OutstandingCountsJoinItemsTopicsAndDrill) {
  EXPECT_EQ(OutstandingCountText(12, 3, 2, TStatisticsAdjustments{}), "12+3+2");
  EXPECT_EQ(OutstandingCountText(12, 3, 0, TStatisticsAdjustments{}), "12+3");
  test::TRecordingBoxes boxes;
  TDatabase closed;
  EXPECT_EQ(OutstandingCountText(closed), "Error");
  // rfind with position 0 can match only at the start, so this checks that the message begins with
  // these words. The reason after them is checked separately.
  EXPECT_EQ(boxes.LastText().rfind("Error updating the outstanding count", 0), 0u) << boxes.LastText();
  EXPECT_NE(boxes.LastText().find("No outstanding queues"), std::string::npos) << boxes.LastText();
}

// ---- The Subset row ---------------------------------------------------------------------------------------------

TEST_F(StatisticsRowsTest, SubsetRowFollowsListAndSubsetLearning) {
  GoToDay(1);
  const TListLearningState list{true, 7, 12};
  EXPECT_EQ(SubsetLearningText(db, 0, {}), "-");
  EXPECT_EQ(SubsetLearningText(db, 6, list), "7/12 el.");
  EXPECT_EQ(SubsetLearningText(db, 1, list), "7/12 el.");

  // The record is shared and taken by reference, so what is set here is what SubsetLearningText
  // reads. The test has to empty it again at its end.
  TSubsetLearnRec& run = SubsetLearnRec();
  run.name = "Verbs";
  run.items = 4;
  run.topics = 1;
  run.dueList = std::make_unique<TQueue>();
  run.pendingList = std::make_unique<TQueue>();
  run.pendingList->AddElement(9, false);
  run.pendingList->AddElement(10, false);
  // In list learning the list is all there is to show.
  EXPECT_EQ(SubsetLearningText(db, 7, list), "7/12 el.");
  // The parts are the run's items, its topics and the size of its pending list: 4, 1 and 2. The
  // list state is passed here too, but in mode 3 the subset is shown.
  EXPECT_EQ(SubsetLearningText(db, 3, list), "4+1+2 (Verbs)");
  TPendingRepetition d;
  d.outstandingItems = -1;
  d.pending = -1;
  d.memorized = 1;
  SetPendingRepetition(db, d);
  // The preview takes one from the due items, 4 - 1 = 3, and one from the pending list, 2 - 1 = 1.
  // Its memorized count has no place in this row.
  EXPECT_EQ(SubsetLearningText(db, 3, {}), "3+1+1 (Verbs)");
  EXPECT_EQ(Show(3).at("Subset"), "3+1+1 (Verbs)");
  ClearPendingRepetition(db);
  run = TSubsetLearnRec{};
  EXPECT_EQ(Show(3).at("Subset"), "-");
}

// ---- Rows found by name ---------------------------------------------------------------------------------------

TEST_F(StatisticsRowsTest, MovedRowsKeepTheirValues) {
  GoToDay(1);
  AddItem();
  TStatisticsTable table;
  // Each row is looked up again just before its move, since an earlier move may have shifted it.
  // The table is filled only afterwards, which shows that values follow the names and not the
  // first positions.
  table.MoveRow(table.Find("Alarm"), 0);
  table.MoveRow(table.Find("Pending"), 33);
  table.MoveRow(table.Find("Total"), 5);
  EXPECT_EQ(table.Name(0), "Alarm");
  EXPECT_EQ(table.Name(33), "Pending");
  EXPECT_EQ(table.Name(5), "Total");
  FillStatisticsRows(table, ReadStatisticsSnapshot(db, 0, {}));
  EXPECT_EQ(table.Value(33), "1 el.");
  EXPECT_EQ(table.Value(5), "2 el.");
  EXPECT_EQ(table.Value(0), "") << "the Alarm row is the tick's";
  EXPECT_EQ(table.ValueOf("First day"), "15.03.2024");
  // Out-of-range moves change nothing.
  table.MoveRow(-1, 3);
  // Valid rows are 0 to 33, so 34 is the first target past the end.
  table.MoveRow(2, 34);
  EXPECT_EQ(table.Name(0), "Alarm");
  EXPECT_EQ(table.Find("No such row"), -1);
  EXPECT_FALSE(table.SetValue("No such row", "x"));
}

TEST(StatisticsRowHints, DescriptionNameAndValue) {
  // The hint is the description, a colon and the value. A name without a description stands in for
  // it, and an empty name gives the general text and drops the value.
  EXPECT_EQ(StatisticsRowHint("Pending", "3 el."), "Number of items that have not yet been memorized: 3 el.");
  EXPECT_EQ(StatisticsRowHint("Unknown", "x"), "Unknown: x");
  EXPECT_EQ(StatisticsRowHint("", "x"), "Statistics window displays most important parameters of the learning process");
}

TEST(StatisticsCellStyles, ColoursByRowName) {
  struct TCase {
    const char* row;
    const char* value;
    TCellPaint paint;
    std::uint32_t background;
    bool bold;
  };
  // The style depends on the value as well as the name: Alarm and Subset are coloured only while
  // they show something other than "-". Where the paint is not Colours, the background is expected
  // to be 0 and the text not bold.
  const TCase cases[] = {
      {"Outstanding", "1+0 el.", TCellPaint::Colours, 0x000080, true},
      {"Pending", "1 el.", TCellPaint::Colours, 0x00FFFF, false},
      {"Memorized items", "1 it.", TCellPaint::Colours, 0x0000FF, true},
      {"Memorized topics", "1 t.", TCellPaint::Colours, 0x00FF00, false},
      {"Alarm", "00:10:00 (12:00:00)", TCellPaint::Colours, 0xFFFF00, false},
      {"Alarm", "-", TCellPaint::Default, 0, false},
      {"Subset", "3+1+1 (Verbs)", TCellPaint::Colours, 0x000080, true},
      {"Subset", "-", TCellPaint::Default, 0, false},
      {"Burden", "0+0", TCellPaint::SystemWindow, 0, false},
      {"Total", "5 el.", TCellPaint::Default, 0, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.row) + " " + c.value);
    const TCellStyle style = StatisticsCellStyle(c.row, c.value);
    EXPECT_EQ(style.paint, c.paint);
    EXPECT_EQ(style.background, c.background);
    EXPECT_EQ(style.bold, c.bold);
  }
}

}  // namespace
}  // namespace qv
