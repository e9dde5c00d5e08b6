// What is written about plans: the HTML export, the delays report, the activity totals,
// the monthly and yearly statistics files, the archive, and the option codes that the
// activity options dialog writes.
#include "plan_sleep/plan_reports.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "collection/collection_days.h"
#include "foundation/clock.h"
#include "foundation/dates.h"
#include "foundation/desktop.h"
#include "foundation/folders.h"
#include "plan_sleep/plan.h"
#include "plan_sleep/plan_file_fixture.h"
#include "support/fixed_sources.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"

namespace qv {
namespace {

// Stands in for the desktop so that a report opened by the code under test lands in a list instead
// of starting a viewer. The return value is 33 whatever the path, so a caller sees the same result
// for every document.
class TNoDesktop final : public TDesktop {
 public:
  int OpenDocument(const std::string& path) override {
    opened.push_back(path);
    return 33;
  }
  std::vector<std::string> opened;
};

// The fixture installs pointers to its own clock and desktop members, so they must be put back
// before those members are destroyed. TearDown runs before the fixture's destructor and keeps that
// order.
class PlanReportsTest : public ::testing::Test {
 public:
  void SetUp() override {
    previousClock_ = InstallClock(&clock);
    previousDesktop_ = InstallDesktop(&desktop);
    InitProgramFolders();
    GetPlansFolder(plans);
  }
  void TearDown() override {
    InstallDesktop(previousDesktop_);
    InstallClock(previousClock_);
  }
  // Saves the rows under the name of the day that the test clock shows, then loads them.
  // LoadPlanRows does no more than call LoadPlan, so the name and path are set here for the
  // reports that are built from the plan.
  TPlan Load(const std::string& hours, const std::vector<std::string>& rows) {
    const std::string path = PlanPathOfName("Dec 11, 2026, Fri");
    TPlan plan = test::LoadPlanRows(path, hours, rows);
    plan.planName = "Dec 11, 2026, Fri";
    plan.currentPlanPath = path;
    return plan;
  }

  test::TTempHome home;
  test::TRecordingBoxes boxes;
  test::TTestClock clock{EncodeDate(2026, 12, 11) + EncodeTime(20, 0, 0, 0)};
  TNoDesktop desktop;
  std::string plans;

 private:
  TClock* previousClock_ = nullptr;
  TDesktop* previousDesktop_ = nullptr;
};

// With Hours=2 the plan ends at 10:00. Mail takes 08:00 to 09:00 and Nothing takes no time, so
// Write starts at 09:00 and gets 60 of its 120 minutes, which leaves none for Late. Write has no
// fixed start and is listed with a dot where the fixed rows have a dash.
TEST_F(PlanReportsTest, TheExportListsRowsAndHoldsBackARowWithoutTime) {
  // The fixed last row gets no time; the fixed row "Nothing" asked for none.
  TPlan plan = Load("2", {"60 08:00 Mail & <news>", "0 09:00 Nothing", "120 - Write", "30 10:00 Late"});
  const std::string path = PlanReportPath(plan, "");
  ASSERT_TRUE(ExportPlanHtml(plan, path));
  const std::string html = test::ReadBytes(path);
  EXPECT_NE(html.find("<title>Quelvaron Schedule: Dec 11, 2026, Fri</title>"), std::string::npos);
  EXPECT_NE(html.find("<li>08:00 - Mail &amp; &lt;news&gt;<i><font size=\"1\"> (60 min; "), std::string::npos) << html;
  EXPECT_NE(html.find("<li>09:00 . Write"), std::string::npos) << html;
  EXPECT_EQ(html.find("Nothing"), std::string::npos) << "a row without time in the middle is left out";
  const std::size_t late = html.find("<li>10:00 - Late</li>");
  ASSERT_NE(late, std::string::npos) << html;
  EXPECT_LT(html.find("Write"), late) << "the last row without time comes at the end";
  // Comparing the whole list also proves that the export opened its file exactly once.
  EXPECT_EQ(desktop.opened, std::vector<std::string>{path});
}

// A row's actual length runs to the start of the next one: Read has 08:00 to 08:45, Work 08:45 to
// 09:25, Chat 09:25 to 09:45. The sums keep the kinds apart, so Chat's 20 extra minutes are not
// added to Read's delay of 15.
TEST_F(PlanReportsTest, TheDelaysReportSortsAndSums) {
  // Requested 30 got 45; requested 0 got 20 (extra); requested 60 got 40 (lost 20).
  TPlan plan = Load("16", {"30 08:00 Read", "60 08:45 Work", "0 09:25 Chat", "30 09:45 Done"});
  // Done has no following row to end it, so its length is set to the requested 30, which gives it
  // no difference to report.
  plan.SetCellValue(pcActLen, 4, 0, 30);  // the last row as requested
  const std::string path = PlanReportPath(plan, "Delay ");
  ASSERT_TRUE(WriteDelaysReport(plan, path));
  const std::string html = test::ReadBytes(path);
  EXPECT_NE(html.find("<li><b>20 min. EXTRA</b>: Chat <i>(0->20 min.)</i></li>"), std::string::npos) << html;
  EXPECT_NE(html.find("<li><b>15 min.</b>: Read <i>(30->45 min.)</i></li>"), std::string::npos) << html;
  EXPECT_NE(html.find("<li><b>-20 min.</b>: Work <i>(60->40 min.)</i></li>"), std::string::npos) << html;
  // Rows run from the largest gain to the largest loss: 20, 15, -20. The search is case-sensitive,
  // so the "Extras" line of the sums cannot be taken for the EXTRA row.
  EXPECT_LT(html.find("EXTRA"), html.find("15 min."));
  EXPECT_LT(html.find("15 min."), html.find("-20 min."));
  EXPECT_NE(html.find("<b>Delayed: </b>00:15 hours <br>"), std::string::npos) << html;
  EXPECT_NE(html.find("<b>Extras: </b>00:20 hours <br>"), std::string::npos) << html;
  EXPECT_NE(html.find("<b>Lost: </b>00:20 hours <br>"), std::string::npos) << html;
}

// Names are merged without regard to case under the first spelling met: Reading 45 and reading 30
// give 75. A part after "++" becomes an activity of its own with the minutes written behind it,
// and Work still keeps its 60.
TEST_F(PlanReportsTest, TotalsByActivityName) {
  TPlan plan = Load("16", {"45 08:00 Reading 45 novel", "30 08:45 reading", "0 09:15 Lunch", "40 09:15 Gym A 40",
                           "25 09:55 Gym a 40", "60 10:20 Work 60 ++Email 15 ++Phone: 10", "10 11:20 End"});
  plan.SetCellValue(pcActLen, 3, 0, 0);
  TTotals totals = CollectTotals(plan);
  SortTotals(totals);
  // Matches the spelling exactly, so it also shows which spelling was kept. The pointer refers
  // into totals and stays valid while that list is unchanged.
  auto find = [&totals](const std::string& name) -> const TActivityRec* {
    for (const TActivityRec& entry : totals)
      if (entry.ActivityName == name) return &entry;
    return nullptr;
  };
  ASSERT_NE(find("Reading"), nullptr);
  EXPECT_EQ(find("Reading")->Minutes, 75);
  EXPECT_EQ(find("Reading")->Items, "<li> 45 Reading 45 novel<li> 30 reading");
  EXPECT_EQ(find("Lunch"), nullptr);
  ASSERT_NE(find("Gym"), nullptr);
  EXPECT_EQ(find("Gym")->Minutes, 40 + 25) << "\"Gym A 40\" counts 40, \"Gym a 40\" its ActLen";
  EXPECT_EQ(find("Work")->Minutes, 60);
  EXPECT_EQ(find("Email")->Minutes, 15);
  EXPECT_EQ(find("Phone")->Minutes, 10);
  for (std::size_t i = 1; i < totals.size(); ++i) EXPECT_GE(totals[i - 1].Minutes, totals[i].Minutes);

  const std::string path = PlanReportPath(plan, "Totals ");
  ASSERT_TRUE(WriteTotalsHtml(plan, totals, path));
  EXPECT_NE(test::ReadBytes(path).find("<li> Reading 75 min. (01:15) <font size=\"1\"><ul> <li> 45 Reading 45 novel"),
            std::string::npos);
}

// The line of 5 December is replaced, not added to, and Swim gains a column with 0 on the older
// days. The missing 3rd and 4th become zero lines that count in the averages: Reading is (45 + 15
// + 0 + 0 + 10) / 5 = 14.
TEST_F(PlanReportsTest, MonthFilesGainTheDayAndKeepTheirOtherDays) {
  const std::string folder = StatisticsFolder("2026");
  ASSERT_FALSE(folder.empty());
  const std::string path = folder + "/2026 Dec.csv";
  const std::string before = "Date,Reading,Gym,\r\nAverage,30.00,20.00,\r\n\r\n01.Dec.26,45,20,\r\n02.Dec.26,15,0,\r\n05.Dec.26,30,40,\r\n";
  test::WriteBytes(path, before);
  TTotals day = {{"Gym", 50, ""}, {"Swim", 25, ""}, {"reading", 10, ""}};
  ASSERT_TRUE(UpdateMonthlyStatistics("Dec 05, 2026, Sat", day));
  const std::string after = test::ReadBytes(path);
  EXPECT_EQ(after,
            "Date,Reading,Gym,Swim,\r\n"
            "Average,14.00,14.00,5.00,\r\n"
            "\r\n"
            "01.Dec.26,45,20,0,\r\n"
            "02.Dec.26,15,0,0,\r\n"
            ",0,0,0,\r\n"
            ",0,0,0,\r\n"
            "05.Dec.26,10,50,25,\r\n");
  // Checked before the second update, while the backup still has to hold the text from before the
  // first one.
  EXPECT_EQ(test::ReadBytes(folder + "/backup/2026 Dec.csv"), before);
  // The same day counted again changes nothing.
  ASSERT_TRUE(UpdateMonthlyStatistics("Dec 05, 2026, Sat", day));
  EXPECT_EQ(test::ReadBytes(path), after);

  // A name without a date yields an empty year, so the update fails and the message quotes
  // nothing.
  EXPECT_FALSE(UpdateMonthlyStatistics("Template", day));
  EXPECT_EQ(boxes.LastText(), "Cannot determine the year: \"\"");
}

// The top average counts the filled-in days: (30 + 90 + 0 + 0 + 200) / 5 = 64. May's own average
// does not, and stays at 200 minutes, or 3.3 h. Run has no minutes on any day and gets no column
// in the heading.
TEST_F(PlanReportsTest, TheYearFileSummarizesTheMonths) {
  const std::string folder = StatisticsFolder("2026");
  test::WriteBytes(folder + "/2026 Mar.csv", "Date,Read,\r\n01.Mar.26,30,\r\n02.Mar.26,90,\r\n");
  test::WriteBytes(folder + "/2026 May.csv", "Date,Read,Run,\r\n03.May.26,200,0,\r\n");
  ASSERT_TRUE(UpdateAnnualStatistics("Dec 11, 2026, Fri"));
  const std::string year = test::ReadBytes(folder + "/2026 Year Totals.csv");
  EXPECT_EQ(year,
            "Date,Read,\r\n"
            "Average,64.00,\r\n"
            "\r\n"
            "=====,MONTHLY AVERAGES\r\n"
            ",-,-,\r\n"
            ",-,-,\r\n"
            "Mar,60 m,-,\r\n"
            ",-,-,\r\n"
            "May,3.3 h,-,\r\n"
            "\r\n"
            "=====,MONTHLY TOTALS\r\n"
            ",-,-,\r\n"
            ",-,-,\r\n"
            "Mar,2.0 h,-,\r\n"
            ",-,-,\r\n"
            "May,3.3 h,-,\r\n"
            "\r\n"
            "01.Mar.26,30,\r\n"
            "02.Mar.26,90,\r\n"
            ",0,\r\n"  // the days of May before its first line
            ",0,\r\n"
            "03.May.26,200,\r\n");
  EXPECT_EQ(desktop.opened.back(), folder + "/2026 Year Totals.csv");
}

// A dated plan goes to a folder by year and month, an undated one to Backup under the first three
// letters of its name.
TEST_F(PlanReportsTest, ArchivingMovesThePlanAndNamesTheNextOne) {
  struct Case {
    const char* name;
    const char* folder;
  } cases[] = {{"Dec 11, 2026, Fri", "archive/2026/Dec"}, {"Template", "archive/Backup/Tem"}};
  for (const Case& c : cases) {
    const std::string path = PlanPathOfName(c.name);
    test::WriteBytes(path, "[Length]\r\nHours=16\r\n");
    const std::string next = ArchivePlanFile(c.name, path);
    EXPECT_TRUE(std::filesystem::exists(plans + "/" + c.folder + "/" + c.name + ".txt")) << c.name;
    EXPECT_FALSE(std::filesystem::exists(path)) << c.name;
    EXPECT_EQ(next, "noname") << "neither today's nor yesterday's plan exists";
  }
  // Written after the loop, because yesterday's plan would otherwise be returned there in place of
  // "noname".
  test::WriteBytes(PlanPathOfName("Dec 10, 2026, Thu"), "[Length]\r\nHours=16\r\n");
  const std::string path = PlanPathOfName("Old");
  test::WriteBytes(path, "");
  EXPECT_EQ(ArchivePlanFile("Old", path), "Dec 10, 2026, Thu");
}

// With a limit of 60, Gym keeps 45, Swimming's 90 is cut to 60 and the unreadable "x" becomes 60.
// Empty rows are dropped, and a line break is stored as the byte A9, which loading leaves as it
// is.
TEST(ActivityOptions, ComposeAndLoadOptionCodes) {
  TActivityOptions options;
  options.rows = {{"Gym", "45"}, {"Swimming", "90"}, {"Cycling\r\nhills", "x"}, {"", ""}, {"", ""}, {"", ""}, {"", ""}};
  options.byDay = true;
  const std::string code = ComposeOptions(options, 60);
  EXPECT_EQ(code, "{#D: 45 Gym | 60 Swimming | 60 Cycling\xA9hills}");
  const TActivityOptions back = LoadOptions(code, 60, "60");
  EXPECT_TRUE(back.byDay);
  EXPECT_EQ(back.rows[0].activity, "Gym");
  EXPECT_EQ(back.rows[1].length, "60");
  EXPECT_EQ(back.rows[2].activity, "Cycling\xA9hills");
  EXPECT_EQ(back.rows[3].activity, "");

  // A single activity is written as plain text without braces, and its length of 30 is not kept.
  TActivityOptions single;
  single.rows = {{"Reading", "30"}};
  EXPECT_EQ(ComposeOptions(single, 60), "Reading");
  EXPECT_EQ(ComposeOptions(TActivityOptions{}, 60), "");
  EXPECT_EQ(LoadOptions("Walk", 30, "30").rows[0].activity, "Walk");
}

}  // namespace
}  // namespace qv
