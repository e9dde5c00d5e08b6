// The statistics reports on a small collection, line by line as they are laid out, and
// the element data window's rows.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "collection/collection_days.h"
#include "foundation/desktop.h"
#include "foundation/strings.h"
#include "scheduling/priority_queue.h"
#include "collection/use_statistics.h"
#include "statistics/analysis.h"
#include "statistics/element_data.h"
#include "statistics/reports.h"
#include "statistics_fixture.h"
#include "support/file_size_limit.h"

namespace qv::test {
namespace {

// Passing 0 to rfind lets a match begin only at the first character, so a text that merely
// contains the start further on gives false.
bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }
// The length is compared first because the sizes are unsigned: with a text shorter than the
// ending, the subtraction would wrap to a huge position and compare would throw std::out_of_range.
bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Splits at CRLF pairs and keeps empty lines, so the result holds one entry more than there are
// breaks. "a\r\nb" breaks at 1, the search resumes at 3 and gives "a", "b"; a text ending in CRLF
// gives a last empty entry, and an empty text gives one empty line. A lone "\n" stays inside its
// line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (;;) {
    const auto at = text.find("\r\n", from);
    lines.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) return lines;
    from = at + 2;
  }
}

// Takes the place of the desktop during an export: it records each path it is asked to open and
// reports success, so the tests can check what would be shown without starting a viewer.
class TOpenedFiles final : public TDesktop {
 public:
  int OpenDocument(const std::string& path) override {
    opened.push_back(path);
    return kShellSuccess;
  }
  std::vector<std::string> opened;
};

using Reports = StatisticsCollection;

TEST_F(Reports, CollectionStatisticsTextLineByLine) {
  TStatisticsTable table;
  table.SetValue("Memorized", "12");
  table.SetValue("Pending", "3");
  table.MoveRow(table.Find("Pending"), 0);  // a moved row stands at its new place
  const std::vector<std::string> lines = Lines(CollectionStatisticsText(db, table));
  // Two heading lines, one line per table row and three closing lines. The sum also shows that the
  // text has no trailing line break, since Lines would count one as an extra empty entry.
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(2 + table.RowCount() + 3));
  EXPECT_EQ(lines[0], "COLLECTION STATISTICS");
  EXPECT_EQ(lines[1], "Collection       " + db.CollectionPath());
  // Labels are padded to 17 columns: "Pending" has 7 characters and is followed by 10 spaces
  // before its value.
  EXPECT_EQ(lines[2], "Pending          3");
  for (int row = 0; row < table.RowCount(); ++row)
    EXPECT_EQ(lines[static_cast<std::size_t>(2 + row)], ReportLabel(table.Name(row)) + table.Value(row));
  const std::size_t end = lines.size();
  // The number of entries depends on what a new collection registers, so only the 17-column label
  // and the closing word are compared.
  EXPECT_EQ(lines[end - 3].substr(0, 17), "Text Registry    ");
  EXPECT_TRUE(EndsWith(lines[end - 3], " entries"));
  EXPECT_EQ(lines[end - 2].substr(0, 17), "Lexicon          ");
  EXPECT_TRUE(EndsWith(lines[end - 2], " words"));
  EXPECT_EQ(lines[end - 1], "FI Cases         0");
  // A name that already fills the 17 columns comes back unchanged, with no space added.
  EXPECT_EQ(ReportLabel("Seventeen chars!!"), "Seventeen chars!!");
}

TEST_F(Reports, DetailsReportSections) {
  GoToDay(3);
  const std::int32_t n = AddItem();
  Grade(n, 4);
  TStatisticsTable table;
  TDetailsSources s;
  // The time of day is the fraction of a day added to the date: 14.5 / 24 is 14:30, as the Time
  // line below shows.
  s.now = EncodeDate(2026, 3, 7) + 14.5 / 24;
  std::string text = "quoted";
  // The report is appended to the text passed in: "quoted" stays on top and an empty line parts it
  // from the first section.
  BuildDetailsReport(text, s);  // no collection: only three sections
  std::vector<std::string> lines = Lines(text);
  const std::string rule(20, '-');
  EXPECT_EQ(lines[0], "quoted");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], rule + "DETAILS" + rule);
  EXPECT_EQ(lines[4], "Time: Mar 07, 2026, 14:30");
  EXPECT_EQ(lines[5], rule + "ELEMENT CONTENT");
  EXPECT_EQ(text.find("COLLECTION STATISTICS"), std::string::npos);
  EXPECT_NE(text.find("\r\n" + rule + "SYSTEM DATA\r\n"), std::string::npos);

  s.db = &db;
  s.table = &table;
  s.elementWindow = true;
  s.displayed = n;
  s.caption = "Question";
  // The blanks and line breaks around the text must be trimmed, since the report is expected to
  // show just "What is it?" directly under its heading.
  s.elementTexts = "  \r\nWhat is it?\r\n ";
  text.clear();
  BuildDetailsReport(text, s);
  lines = Lines(text);
  const TItemInfo r = Record(n);
  std::size_t at = 0;
  while (at < lines.size() && lines[at] != rule + "ELEMENT DATA") ++at;
  ASSERT_LT(at + 17, lines.size());
  // Pointers, sizes and factors are taken from the stored record, so the test checks the layout
  // and not the learning algorithm. Factors are stored in thousandths, so a stored 2500 reads
  // "2.5". Today and LastDate agree because the item was graded on day 3 and the clock has not
  // moved since.
  const std::vector<std::string> expected = {"Element: " + std::to_string(n) + ": Question",
                                             "Type: Item",
                                             "ComponentPtr: " + std::to_string(r.ComponentPosition),
                                             "MaxCompSize: " + std::to_string(r.ComponentLength),
                                             "Reps: 1",
                                             "Laps: 0",
                                             "Interval: " + std::to_string(r.Interval),
                                             "AFactor: " + FormatFloat("0.###", r.AFactor / 1000.0),
                                             "UFactor: " + FormatFloat("0.###", r.UFactor / 1000.0),
                                             "Postpones: 0",
                                             "FI: " + std::to_string(r.ForgettingIndex),
                                             "ComPtr: 0",
                                             "TempPtr: " + std::to_string(r.Template),
                                             "RepHist: " + std::to_string(r.HistoryHead),
                                             "LastRep: 3",
                                             "Today: " + RepetitionDayToText(db, 3),
                                             "LastDate: " + RepetitionDayToText(db, 3),
                                             rule + "ELEMENT CONTENT",
                                             "What is it?"};
  for (std::size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(lines[at + 1 + k], expected[k]) << k;
  EXPECT_NE(text.find(rule + "COLLECTION STATISTICS\r\n"), std::string::npos);
  EXPECT_NE(text.find(rule + "WORKLOAD DATA\r\n"), std::string::npos);

  // Element 0: the Element line only.
  s.displayed = 0;
  // Without this the new report would be added after the previous one, because BuildDetailsReport
  // appends.
  text.clear();
  BuildDetailsReport(text, s);
  EXPECT_NE(text.find("Element: 0: Question\r\n" + rule + "ELEMENT CONTENT"), std::string::npos);
}

TEST_F(Reports, ExportWritesTheTextAndRemembersTheFolder) {
  TOpenedFiles desktop;
  // The recording desktop is a local object, so the previous one is put back after each export;
  // otherwise the program would keep a pointer to an object that ends with this test.
  TDesktop* previous = InstallDesktop(&desktop);
  TStatisticsTable table;
  const std::string folder = home.File("reports/new");
  std::string offered, proposed;
  // With no remembered folder the export has to fall back on the collection's own folder, which is
  // checked below.
  Settings().reportPath.clear();
  // The callback plays the file dialog: it receives the folder and name to offer and returns the
  // chosen path. The choice has no extension here and the export adds ".txt"; an empty string
  // means cancelled.
  const std::string file = ExportStatisticsReport(db, table, EncodeDate(2026, 3, 7), [&](const std::string& in, const std::string& name) {
    offered = in;
    proposed = name;
    return folder + "/weekly";
  });
  InstallDesktop(previous);
  // The first report is offered in the collection's folder, under its name and the date.
  EXPECT_EQ(offered, db.CollectionPath());
  EXPECT_EQ(proposed, "study_Mar_07_2026");
  EXPECT_EQ(file, folder + "/weekly.txt");
  EXPECT_EQ(Settings().reportPath, folder);
  // Opened in binary so that the CRLF breaks are compared exactly as written. The file holds the
  // report text plus one closing break.
  std::ifstream in(file, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  EXPECT_EQ(content.str(), CollectionStatisticsText(db, table) + "\r\n");
  EXPECT_EQ(desktop.opened, std::vector<std::string>{file});
  // Cancelled: nothing written; the remembered folder is offered.
  EXPECT_EQ(ExportStatisticsReport(db, table, 0, [&](const std::string& in, const std::string&) {
              offered = in;
              return std::string();
            }),
            "");
  EXPECT_EQ(offered, folder);
  // A file that cannot be created stops the export with its message: nothing is opened.
  std::filesystem::create_directories(folder + "/taken.txt");
  previous = InstallDesktop(&desktop);
  // A directory already has this name, so the file cannot be created. The chosen path ends in
  // ".txt" and does not get the extension a second time.
  EXPECT_EQ(ExportStatisticsReport(db, table, 0, [&](const std::string&, const std::string&) { return folder + "/taken.txt"; }),
            "");
  InstallDesktop(previous);
  EXPECT_EQ(desktop.opened.size(), 1u);
  EXPECT_EQ(boxes.LastText().rfind("Cannot create file \"" + folder + "/taken.txt\".", 0), 0u) << boxes.LastText();
  // A file that fills up while written: reported, and what was written is still shown.
  previous = InstallDesktop(&desktop);
  std::string partial;
  {
    // The limit lets only 16 bytes into a file. It lives in its own block so that it is lifted
    // again before the checks and the rest of the test run.
    test::TFileSizeLimit limit(16);
    partial = ExportStatisticsReport(db, table, 0, [&](const std::string&, const std::string&) { return folder + "/full"; });
  }
  InstallDesktop(previous);
  EXPECT_EQ(partial, folder + "/full.txt");
  EXPECT_EQ(boxes.LastText(), "Cannot write statistics to a file");
  EXPECT_EQ(std::filesystem::file_size(partial), 16u);
  EXPECT_EQ(desktop.opened, (std::vector<std::string>{file, partial}));
}

TEST_F(Reports, UseSeriesAreReadFromTheCollectionsFiles) {
  // Writes a series file the way the reader expects it: bare 32-bit values one after another, with
  // no header or count.
  auto write = [&](const std::string& name, const std::vector<std::int32_t>& values) {
    std::ofstream out(StatisticsSeriesPath(db, name), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(values.data()), static_cast<std::streamsize>(values.size() * 4));
  };
  write("itemreps", {4, -2, 9});
  write("topicreps", {1});
  // The reader puts a 0 in front, so the first stored value stands at index 1. A file that does
  // not exist gives the leading 0 alone.
  EXPECT_EQ(ReadUseSeries(db, "itemreps"), (TSeries{0, 4, -2, 9}));
  EXPECT_EQ(ReadUseSeries(db, "missing"), TSeries{0});
  // The "reps" series has no file of its own here; it adds item and topic repetitions index by
  // index. 4 + 1 gives 5, and where the shorter topic series has ended, -2 and 9 pass through
  // unchanged.
  EXPECT_EQ(DeriveUseSeries("reps", [&](const std::string& name) { return ReadUseSeries(db, name); }),
            (TSeries{0, 5, -2, 9}));
  // Reading writes nothing back.
  EXPECT_EQ(std::filesystem::file_size(StatisticsSeriesPath(db, "topicreps")), 4u);
}

using ElementDataRows = StatisticsCollection;

TEST_F(ElementDataRows, PendingAndMemorizedItems) {
  GoToDay(5);
  const std::int32_t first = AddItem();
  const std::int32_t second = AddItem();
  TElementData data(db);
  data.ShowElementData(second, false);
  TStatisticsTable& t = data.Table();
  // Both new items wait in the pending queue and this one is second: place 2 of 2 is 100.0%.
  EXPECT_EQ(t.ValueOf("Next repetition"), "Pending: 2 (100.0%)");
  EXPECT_EQ(t.ValueOf("Interval"), "-");
  EXPECT_EQ(t.ValueOf("A-Factor"), "-");
  EXPECT_EQ(t.ValueOf("U-Factor"), "-");
  EXPECT_EQ(t.ValueOf("Delay"), "- No postp.");
  EXPECT_EQ(t.ValueOf("Type"), "Pending Item");
  // A pending item was never repeated, so a day found in LastRepetition is shown in brackets as
  // the day it was added, and 0 as a dash.
  EXPECT_EQ(t.ValueOf("Last repetition"), Record(second).LastRepetition == 0
                                              ? std::string("-")
                                              : "[add: " + RepetitionDayToText(db, Record(second).LastRepetition) + "]");
  EXPECT_EQ(data.Caption(), "Element #" + std::to_string(second));

  // A grade below 4 sends the item to the final drill even though it now counts as memorized,
  // hence both the "(Drill)" mark and the "Memorized Item" type below.
  Grade(first, 2);  // memorized today, then in the final drill
  data.ShowElementData(first, false);
  EXPECT_EQ(t.ValueOf("Last repetition"), RepetitionDayToText(db, 5) + " (today) (Drill)");
  EXPECT_EQ(t.ValueOf("Type"), "Memorized Item");
  EXPECT_TRUE(StartsWith(t.ValueOf("Next repetition"), RepetitionDayToText(db, 5 + Record(first).Interval) + " ("));
  EXPECT_EQ(t.ValueOf("Forgetting index"), std::to_string(Record(first).ForgettingIndex) + "%");
  EXPECT_EQ(ElementDataCellColour("Type", t.ValueOf("Type")), 0x00FFFFu);

  // A moved row keeps its value.
  const std::string type = t.ValueOf("Type");
  // The table is filled again after the move to show that values are stored by row name and not by
  // a fixed position.
  t.MoveRow(t.Find("Type"), 0);
  data.ShowElementData(first, false);
  EXPECT_EQ(t.Name(0), "Type");
  EXPECT_EQ(t.Value(0), type);
}

TEST_F(ElementDataRows, EditsOfForgettingIndexAndAFactor) {
  GoToDay(2);
  const std::int32_t n = AddItem();
  Grade(n, 4);
  TElementData data(db);
  data.ShowElementData(n, false);
  data.EditElementData("Forgetting index", "15");
  EXPECT_EQ(Record(n).ForgettingIndex, 15);
  data.EditElementData("Forgetting index", "21");  // out of range: ignored
  EXPECT_EQ(Record(n).ForgettingIndex, 15);
  // The word "default" stores 0, and the row then shows the collection's default index in place of
  // the item's own.
  data.EditElementData("Forgetting index", "default");
  EXPECT_EQ(Record(n).ForgettingIndex, 0);
  EXPECT_EQ(data.Table().ValueOf("Forgetting index"),
            "Default (" + std::to_string(db.Header().DefaultForgettingIndex) + "%)");
  const std::uint16_t before = Record(n).AFactor;
  // The first two lie just outside the accepted range, whose edges 1.06 and 6.29 are tried below.
  // The others are not numbers here: a decimal comma is refused too.
  for (const char* refused : {"1.05", "6.3", "abc", "2,5"}) {
    data.EditElementData("A-Factor", refused);
    EXPECT_EQ(Record(n).AFactor, before) << refused;
  }
  data.EditElementData("A-Factor", "1.06");
  // Factors are stored as whole thousandths, so 1.06 becomes 1060.
  EXPECT_EQ(Record(n).AFactor, 1060);
  data.EditElementData("A-Factor", "6.29");
  EXPECT_EQ(Record(n).AFactor, 6290);
  EXPECT_EQ(data.Table().ValueOf("A-Factor"), "6.290");
  data.EditElementData("Priority", "5");  // stores nothing
  EXPECT_EQ(Record(n).AFactor, 6290);
  EXPECT_EQ(ElementDifficultyText(db, AddItem()), "Element not memorized");
  EXPECT_TRUE(StartsWith(ElementDifficultyText(db, n), "ELEMENT DIFFICULTY\r\n\r\nInterval: "));
}

TEST_F(ElementDataRows, ItemPreviewWithoutEstimates) {
  TElementData data(db);
  // Only some of the fields are filled in; the rows that rest on the estimates left out are
  // expected to show a dash.
  TItemOptimizationData d;
  d.NewRepetitions = 1;
  d.RepetitionCategory = 1;
  d.UsedInterval = 0;
  d.NewInterval = 4;
  d.OptimumInterval = 4;
  d.NextRepetition = 5;
  d.AFactor = 2.5;
  d.NewAFactor = 2.6;
  d.NewUFactor = 4;
  data.ShowItemRepetitionData(d);
  TStatisticsTable& p = data.Preview();
  EXPECT_EQ(p.Name(0), "Repetitions");
  EXPECT_EQ(p.Value(0), "1:0 (cat. 1.0)");
  // A change is written as old->new: the used interval 0 and the new interval 4 here, the
  // A-Factors 2.5 and 2.6 with three decimals in row 7.
  EXPECT_EQ(p.Value(1), "0->4 day(s)");
  EXPECT_EQ(p.Value(5), "-");
  EXPECT_EQ(p.Value(6), "-");
  EXPECT_EQ(p.Value(7), "2.500->2.600");
  EXPECT_EQ(p.Value(8), "4.000");
  EXPECT_EQ(p.Value(9), "-");
  EXPECT_EQ(p.Value(10), "- (0)");
  data.ClearRepetitionData();
  EXPECT_EQ(p.Value(7), "");
  // A row without a hint of its own gets its name back, and an empty name gets the description of
  // the whole window.
  EXPECT_EQ(ElementDataRowHint("New Priority"), "New Priority");
  EXPECT_EQ(ElementDataRowHint(""), "Element Data window displays item and repetition parameters");
}

}  // namespace
}  // namespace qv::test
