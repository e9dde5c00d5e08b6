// The browser's core: captions, cell texts and colours, sorting (by key, by header with
// its reversal, cancelled), the selection commands, child lists and subset operations,
// and the title search.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "branch_fixture.h"
#include "support/script_titles.h"
#include "support/search_cases.h"
#include "browsing/browser_grid.h"
#include "collection/collection_days.h"
#include "collection/element_filter.h"
#include "collection/learning_parameters.h"
#include "foundation/strings.h"

namespace qv::test {
namespace {

class BrowserGridTest : public BranchCollectionTest {
 public:
  // Elements 2.. under the root: a pending item, a memorized item (interval 30), a
  // dismissed topic, a memorized item with 3 lapses (interval 5), a pending topic.
  void SetUp() override {
    BranchCollectionTest::SetUp();
    pending = Add(etItem, esPending);
    memorized = Add(etItem, esMemorized, 1, 2, 30);
    dismissed = Add(etTopic, esDismissed);
    lapsed = Add(etItem, esMemorized, 1, 3, 5);
    TItemInfo r = Record(lapsed);
    r.Lapses = 3;
    r.Postpones = 7;
    StoreRecord(lapsed, r);
    topic = Add(etTopic, esPending);
    db.SetTitleText(pending, u"Delta");
    db.SetTitleText(memorized, u"alpha");
    db.SetTitleText(dismissed, u"Charlie");
    db.SetTitleText(lapsed, u"Bravo");
    db.SetTitleText(topic, u"Echo");
  }
  std::unique_ptr<TBrowserGrid> Grid(std::uint8_t kind = bkElements) {
    auto grid = std::make_unique<TBrowserGrid>(db, kind);
    grid->FillOut(DefaultBrowserParameters());
    return grid;
  }
  static Elements List(TBrowserGrid& grid) { return Entries(grid.Items().Elements()); }
  std::int32_t pending = 0, memorized = 0, dismissed = 0, lapsed = 0, topic = 0;
};

TEST_F(BrowserGridTest, CaptionsSayTheKindAndTheCount) {
  TBrowserParameters p;
  EXPECT_EQ(BrowserCaption(db, bkMemorized, p, 0, false), "Memorized items (no elements)");
  EXPECT_EQ(BrowserCaption(db, bkElements, p, 12, false), "Elements (12 elements)");
  EXPECT_EQ(BrowserCaption(db, bkSubset, p, 3, true), "Search (3)");
  EXPECT_EQ(BrowserCaption(db, bkRange, p, 0, true), "Unknown");
  EXPECT_EQ(BrowserCaption(db, bkTasks, p, 3, false), "Unknown (3 elements)");
  EXPECT_EQ(BrowserCaption(db, 20, p, 0, false), "Unknown (no elements)");
  p.dayFrom = p.dayTo = 3;
  EXPECT_EQ(BrowserKindCaption(db, bkOutstanding, p, false).rfind("Elements scheduled on ", 0), 0u);
  p.dayTo = 4;
  EXPECT_EQ(BrowserKindCaption(db, bkOutstanding, p, false).rfind("Outstanding: ", 0), 0u);
}

TEST_F(BrowserGridTest, CellsShowTheRecordByStatusAndType) {
  auto grid = Grid();
  const int p = grid->RowOf(pending), m = grid->RowOf(memorized), d = grid->RowOf(dismissed), l = grid->RowOf(lapsed);
  struct Case {
    int row;
    const char* header;
    std::string text;
  };
  const Case cases[] = {
      {p, "Reps", "-"},     {m, "Reps", "0"},        {d, "Reps", ""},      {p, "Intrv", "-"},
      {m, "Intrv", "30"},   {d, "Intrv", ""},        {d, "Laps", "-"},     {l, "Laps", "3"},
      {l, "Post", "7"},     {m, "Title", "alpha"},   {d, "Type", "Topic"}, {m, "Type", "Item"},
      {p, "NextRep", "-"},  {d, "NextRep", ""},      {p, "LastRep", "-"},  {m, "ElNo", std::to_string(memorized)},
      {m, "No", std::to_string(m)}, {m, "AF", "3"},  {p, "Dif", "-"},
  };
  for (const Case& c : cases) EXPECT_EQ(grid->CellText(c.row, c.header), c.text) << c.header << " row " << c.row;
  EXPECT_EQ(TBrowserGrid::CellLook("NextRep", "").colour, TCellColour::Yellow);
  EXPECT_EQ(TBrowserGrid::CellLook("Reps", "-").colour, TCellColour::Aqua);
  EXPECT_EQ(TBrowserGrid::CellLook("Laps", "-").colour, TCellColour::Lime);
  EXPECT_EQ(TBrowserGrid::CellLook("LastRep", "[d: x]").colour, TCellColour::Yellow);
  // A priority takes its percentage's colour: white from about 29.3 up, reddish towards 0
  // (the difficulty's 30-80 scale would paint 100 red and 0.529 white).
  for (const auto& [priority, rgb] : {std::pair{"100", 0xFFFFFFu}, std::pair{"29.3", 0xFFFFFFu},
                                      std::pair{"0", 0xFF6C6Cu}, std::pair{"0.529", 0xFF6D6Du}}) {
    const TCellLook look = TBrowserGrid::CellLook("Prior", priority);
    EXPECT_EQ(look.colour, TCellColour::Scale) << priority;
    EXPECT_EQ(look.rgb, rgb) << priority;
  }
  // A deleted element: "..." everywhere but its number; invert leaves it unselected.
  db.DeleteElement(dismissed);
  EXPECT_EQ(grid->CellText(d, "Title"), "...");
  EXPECT_EQ(grid->CellText(d, "ElNo"), std::to_string(dismissed));
  grid->ClearSelection();
  grid->InvertSelection();
  EXPECT_EQ(grid->MarkText(d), "-");
  EXPECT_EQ(grid->MarkText(m), "+");
  EXPECT_EQ(ColumnHint("Title", "alpha"), "Element title: \"alpha\"");
  EXPECT_EQ(ColumnHint("Mystery", ""), "Mystery");
}

// The title cell, which the browser shows and its hint names, holds the title with every
// letter.
TEST_F(BrowserGridTest, TheTitleCellKeepsEveryLetter) {
  for (const std::u16string& title : TitlesInScripts()) {
    SCOPED_TRACE(WideToUtf8(title));
    db.SetTitleText(memorized, title);
    auto grid = Grid();
    EXPECT_EQ(grid->CellText(grid->RowOf(memorized), "Title"), WideToUtf8(title));
  }
}

TEST_F(BrowserGridTest, HeaderClicksSortDescendingThenAscendingAndClearTheSelection) {
  auto grid = Grid();
  grid->SelectAll();
  ASSERT_TRUE(grid->SortByHeader("Intrv"));
  EXPECT_EQ(grid->ElementAt(1), memorized);
  EXPECT_EQ(grid->ElementAt(2), lapsed);
  EXPECT_EQ(grid->SelectedCount(), 0);
  ASSERT_TRUE(grid->SortByHeader("Intrv"));
  EXPECT_EQ(grid->ElementAt(grid->Count()), memorized);
  ASSERT_TRUE(grid->SortByHeader("Title"));  // the registry's name order, first first
  std::vector<std::string> titles;
  for (int row = 1; row <= grid->Count(); ++row) titles.push_back(grid->CellText(row, "Title"));
  const std::vector<std::string> sorted = {"alpha", "Bravo", "Charlie", "Delta", "Echo"};
  EXPECT_TRUE(std::search(titles.begin(), titles.end(), sorted.begin(), sorted.end()) != titles.end());
  // Menu sorts never reverse; the element number sorts largest first.
  ASSERT_TRUE(grid->Sort(0, false));
  EXPECT_EQ(grid->ElementAt(1), topic);
  EXPECT_FALSE(grid->SortByHeader("Sel"));
  EXPECT_FALSE(grid->SortByHeader("No"));
}

TEST_F(BrowserGridTest, ACancelledSortLeavesTheListAndTheSelection) {
  // Enough elements for the key computation to poll its progress box.
  for (int i = 0; i < 1100; ++i) Add(etItem, esPending);
  auto grid = Grid();
  grid->SetMark(2, true);
  const Elements before = List(*grid);
  cancelAtPoll = 1;
  EXPECT_FALSE(grid->Sort(scPriority, false));
  EXPECT_EQ(List(*grid), before);
  EXPECT_EQ(grid->MarkText(2), "+");
  cancelAtPoll = 0;
  EXPECT_TRUE(grid->Sort(scPriority, false));
  EXPECT_NE(List(*grid), before);
}

TEST_F(BrowserGridTest, ALongListSortsInTreeOrderAsTheTreeOrdinalsDo) {
  // A tree of 2100 elements, nested three deep, added in an order unlike the tree's.
  std::vector<std::int32_t> parents{1};
  for (int i = 0; i < 2100; ++i) {
    const std::int32_t anchor = parents[static_cast<std::size_t>(i * 7919) % parents.size()];
    const std::int32_t n = Add(i % 3 == 0 ? etTopic : etItem, esPending, anchor);
    if (i % 3 == 0) parents.push_back(n);
  }
  auto grid = Grid();
  ASSERT_GT(grid->Count(), 2000);
  grid->Randomize();
  ASSERT_TRUE(grid->Sort(scTreeOrder, false));  // the walk of the whole tree
  const Elements walked = List(*grid);
  EXPECT_EQ(walked.front(), 1);
  // Every 40th element, sorted by the tree ordinals themselves, keeps that order.
  TQueue sample;
  for (std::size_t i = walked.size() - 1; i > 0; i -= std::min<std::size_t>(i, 40)) sample.AddElement(walked[i], true);
  TQueue keys;
  ASSERT_TRUE(db.ComputeSortKeys(sample, keys, scTreeOrder));
  sample.SortQueue(keys);
  Elements expected;
  for (std::int32_t n : walked)
    if (sample.Contains(n)) expected.push_back(n);
  EXPECT_EQ(Entries(sample), expected);
}

TEST_F(BrowserGridTest, SelectionCommandsMarkRowsAndElements) {
  auto grid = Grid();
  EXPECT_EQ(grid->MarkText(1), "");  // not filled yet
  grid->Toggle(1);
  EXPECT_EQ(grid->MarkText(1), "+");
  grid->Toggle(1);
  EXPECT_EQ(grid->MarkText(1), "-");
  grid->SelectRows(2, 99, true);
  EXPECT_EQ(grid->SelectedCount(), grid->Count() - 1);
  grid->ClearSelection();
  grid->SelectElements(memorized, lapsed, true);
  EXPECT_EQ(grid->SelectedElements(), (Elements{memorized, dismissed, lapsed}));
  // Unselect by a subset file: subtract, then intersect.
  std::string folder;
  ASSERT_TRUE(GetSubsetsFolder(db, folder));
  TQueue file;
  file.AddElement(dismissed, false);
  file.SaveToFile(folder + "/one.sub");
  ASSERT_TRUE(grid->UnselectBySubset(folder + "/one.sub", false));
  EXPECT_EQ(grid->SelectedElements(), (Elements{memorized, lapsed}));
  file.AddElement(lapsed, false);
  file.SaveToFile(folder + "/two.sub");
  ASSERT_TRUE(grid->UnselectBySubset(folder + "/two.sub", true));
  EXPECT_EQ(grid->SelectedElements(), Elements{lapsed});
  // "Save selection" with nothing selected writes an empty file.
  grid->ClearSelection();
  ASSERT_TRUE(grid->SaveSelection(folder + "/none.sub"));
  EXPECT_TRUE(std::filesystem::exists(folder + "/none.sub"));
  EXPECT_EQ(std::filesystem::file_size(folder + "/none.sub"), 0u);
}

// A selected row filled again after its element was deleted (Del in the browser) reads
// "..." in its selection cell too: it is no longer selected, Invert leaves it so, and
// Select all selects it like any row.
TEST_F(BrowserGridTest, ARowOfADeletedElementReadsDotsInItsSelectionCell) {
  auto grid = Grid();
  grid->SelectAll();
  const int row = grid->RowOf(dismissed);
  ASSERT_EQ(grid->CellText(row, "Sel"), "+");
  db.DeleteElement(dismissed);
  grid->ClearFillMarker(row);
  EXPECT_EQ(grid->CellText(row, "Sel"), "...");
  const Elements selected = grid->SelectedElements();
  EXPECT_EQ(std::count(selected.begin(), selected.end(), dismissed), 0);
  grid->InvertSelection();
  EXPECT_EQ(grid->MarkText(row), "...");
  grid->SelectAll();
  EXPECT_EQ(grid->MarkText(row), "+");
}

TEST_F(BrowserGridTest, ChildListsAndSubsetOperations) {
  auto drill = Grid(bkDrill);
  EXPECT_EQ(drill->ChildRefusal(bkPending), "No pending elements");
  auto grid = Grid();
  EXPECT_EQ(grid->ChildRefusal(bkPending), "");
  std::string folder;
  ASSERT_TRUE(GetSubsetsFolder(db, folder));
  const std::string child = folder + "/last_child.sub";
  ASSERT_TRUE(grid->BuildChildSubset(child, bkPending));
  EXPECT_EQ(Entries(TQueue(child)), (Elements{pending, topic}));
  ASSERT_TRUE(grid->BuildChildSubset(child, bkItems));
  EXPECT_EQ(Entries(TQueue(child)), (Elements{pending, memorized, lapsed}));
  grid->SetMark(grid->RowOf(lapsed), true);
  ASSERT_TRUE(grid->BuildChildSubset(child, bkSubset));
  EXPECT_EQ(Entries(TQueue(child)), Elements{lapsed});
  EXPECT_EQ(grid->SelectedCount(), 0);  // the child clears the selection
  // Subtract a file; then intersect with a file holding none of the list's elements:
  // the empty result deletes results.sub.
  TQueue other;
  other.AddElement(memorized, false);
  other.SaveToFile(folder + "/other.sub");
  const std::string result = grid->SubsetOperation(1, folder + "/other.sub", 1.0);
  const Elements rest = Entries(TQueue(result));
  EXPECT_EQ(std::count(rest.begin(), rest.end(), memorized), 0);
  EXPECT_EQ(static_cast<int>(rest.size()), grid->Count() - 1);
  other.Clear(false);
  other.AddElement(99999, false);
  other.SaveToFile(folder + "/other.sub");
  EXPECT_EQ(grid->SubsetOperation(2, folder + "/other.sub", 1.0), result);
  EXPECT_FALSE(std::filesystem::exists(result));
}

TEST_F(BrowserGridTest, TheListReplacesTheFinalDrillQueueOnDisk) {
  auto grid = Grid(bkItems);
  TQueue* drill = db.DrillQueue();
  ASSERT_NE(drill, nullptr);
  ReplaceQueueWithList(*drill, grid->Items().Elements());
  EXPECT_EQ(Entries(*drill), (Elements{pending, memorized, lapsed}));
  EXPECT_EQ(Entries(TQueue(drill->FileName())), (Elements{pending, memorized, lapsed}));
}

TEST_F(BrowserGridTest, TheTitleSearchFindsRowsAndMarksThemAll) {
  auto grid = Grid();
  ASSERT_TRUE(grid->Sort(scTitle, false));
  const int bravo = grid->RowOf(lapsed);
  EXPECT_EQ(grid->FindTitle("bravo", 0, frDown), bravo);
  EXPECT_EQ(grid->FindTitle("bravo", bravo, frDown), 0);
  EXPECT_EQ(grid->FindTitle("bravo", grid->Count() + 1, 0), bravo);  // upwards
  EXPECT_EQ(grid->FindTitle("bravo", 0, frDown | frMatchCase), 0);
  EXPECT_EQ(grid->FindAllTitles("a", 0, "Elements"), 4);  // alpha, Bravo, Charlie, Delta
  EXPECT_EQ(grid->SelectedCount(), 4);
}

}  // namespace
}  // namespace qv::test

namespace qv::test {
namespace {

// The browser's title search ignores case with the full Unicode mapping, letters beyond
// the code page included.
TEST_F(BrowserGridTest, TheTitleSearchFoldsLettersWithTheFullUnicodeMapping) {
  for (const TCaseSearch& c : kCaseSearches) {
    SCOPED_TRACE(std::string(c.search) + " in " + c.text);
    db.SetTitleText(topic, Utf8ToWide(c.text));
    auto grid = Grid();
    const int row = grid->RowOf(topic);
    EXPECT_EQ(grid->FindTitle(c.search, 0, frDown), c.found ? row : 0);
    EXPECT_EQ(grid->FindAllTitles(c.search, frDown, "Elements"), c.found ? 1 : 0);
  }
}

TEST_F(BrowserGridTest, SortingForReviewKeepsTheElementsAndWritesReviewSub) {
  auto grid = Grid();
  grid->SelectAll();
  const Elements before = List(*grid);
  std::string folder;
  ASSERT_TRUE(GetSubsetsFolder(db, folder));
  const std::string file = folder + "/review.sub";
  ASSERT_TRUE(grid->SortForReview(file));
  Elements after = List(*grid);
  TQueue saved(file);
  EXPECT_EQ(Entries(saved), after);
  std::sort(after.begin(), after.end());
  Elements sorted = before;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(after, sorted);
  EXPECT_TRUE(grid->SelectedElements().empty());
}

}  // namespace
}  // namespace qv::test
