// Element filters: which elements pass a filter, and named filters in filter.ini.
#include "collection/element_filter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "foundation/access_mode.h"
#include "collection/element_data_fixture.h"
#include "foundation/dates.h"
#include "foundation/real48.h"
#include "platform/ini_file.h"
#include "scheduling/priority_queue.h"

namespace qv {
namespace {

using test::ElementDataTest;

// Compares raw bytes, so every field counts, and so would any padding. Two doubles must match bit
// for bit: a bound that comes back from text as a neighbouring value fails here even where
// EXPECT_DOUBLE_EQ would accept it.
bool SameRecord(const TFilterRecord& a, const TFilterRecord& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The current filter and the leech filter belong to the program, not to the collection, so a new
// collection for each test does not reset them. They are put back to their defaults on both sides
// of a test, which keeps an accepted or edited filter from reaching the next one.
class ElementFilterTest : public ElementDataTest {
 public:
  void SetUp() override {
    ElementDataTest::SetUp();
    SetDefaultFilters();
  }
  void TearDown() override {
    SetDefaultFilters();
    ElementDataTest::TearDown();
  }
  // The path lies inside the open collection's own folder, so each test starts without a
  // filter.ini until it saves or writes one.
  std::string Ini() { return FilterFilePath(db); }
};

// A memorized item that passes the default current filter.
TItemInfo MemorizedItem() {
  // The values are picked for the tables below: interval 150 lies inside the default 100..1000,
  // and the factors are thousandths, so 2500 means an A-Factor of 2.5. A test changes only the
  // field it is about.
  TItemInfo r{};
  r.Type = etItem;
  r.Status = esMemorized;
  r.Repetitions = 4;
  r.Lapses = 1;
  r.Interval = 150;
  r.LastRepetition = 20;
  r.AFactor = 2500;
  r.UFactor = 2000;
  r.Postpones = 0;
  // Zero means that the element has no forgetting index of its own and the collection's default
  // applies.
  r.ForgettingIndex = 0;
  // The ordinal is kept as a Real48, hence the conversion. 7 lies just above the maximum of 6.5
  // that two of the cases set.
  r.Ordinal = *Real48FromDouble(7);
  return r;
}

// Starts from the default current filter, drops its interval range and widens both sets to the
// three ordinary types and statuses. A case built on it then turns on just the range it is about,
// so another criterion does not decide the verdict.
TFilterRecord NothingSwitchedOn() {
  TFilterRecord f = DefaultCurrentFilter();
  f.UseInt = false;
  f.Types = kTypeTopic | kTypeItem | kTypeTask;
  f.Statuses = kStatusPending | kStatusMemorized | kStatusDismissed;
  return f;
}

TEST_F(ElementFilterTest, DefaultsOfTheTwoProgramWideFilters) {
  const TFilterRecord current = CurrentFilter();
  EXPECT_EQ(current.IntMin, 100);
  EXPECT_EQ(current.IntMax, 1000);
  EXPECT_EQ(current.Types, kTypeTopic | kTypeItem);
  EXPECT_EQ(current.Statuses, kStatusMemorized);
  EXPECT_TRUE(current.UseInt);
  EXPECT_FALSE(current.UseLap || current.UsePriority || current.UseAF || current.UseOrd || current.UsePost);
  const TFilterRecord leech = LeechFilter();
  EXPECT_EQ(leech.LapMin, 5);
  EXPECT_EQ(leech.LapMax, 100);
  EXPECT_EQ(leech.IntMin, 0);
  EXPECT_EQ(leech.IntMax, 60);
  EXPECT_DOUBLE_EQ(leech.PriorityMax, 50);
  EXPECT_DOUBLE_EQ(leech.AFMax, 5.0);
  EXPECT_EQ(leech.Types, kTypeItem);
  EXPECT_TRUE(leech.UseLap && leech.UseInt);
  EXPECT_FALSE(leech.UsePriority);
}

// Each row edits a copy of a base filter and a copy of the memorized item, then checks the verdict
// of ElementQualifies. Two real elements are needed because priority is not set in the record: it
// is looked up by element number.
TEST_F(ElementFilterTest, WhichElementsQualify) {
  const std::int32_t high = Add(1, etItem);
  const std::int32_t low = Add(1, etItem);
  // Priority runs from 0, the highest, to 100, the lowest, so a range of 0..50 takes the first
  // element and leaves out the second.
  SetPriority(high, 0);
  SetPriority(low, 100);
  // Must be set before the cases run: the item's own index is 0, so the case with bounds 10..10
  // passes only through this default.
  db.Header().DefaultForgettingIndex = 10;

  using TEdit = std::function<void(TItemInfo&)>;
  using TFilterEdit = std::function<void(TFilterRecord&)>;
  // countLapse asks for the verdict as if the element had just lapsed once more.
  struct TCase {
    const char* name;
    TFilterRecord base;
    TFilterEdit filter;
    TEdit element;
    bool countLapse;
    bool qualifies;
    std::int32_t n = 0;  // 0: the high-priority element
  };
  const TFilterRecord current = DefaultCurrentFilter();
  const TFilterRecord leech = DefaultLeechFilter();
  const TFilterRecord open = NothingSwitchedOn();
  // A generic lambda, so the same object serves as the empty edit for filters and for elements.
  const auto none = [](auto&) {};
  // Bounds are inclusive: interval 1000 passes and 99 fails. For A-Factors, 1.1 + 0.1 is slightly
  // more than 1.2 and 1.2 - 1e-12 slightly less, yet 1200 passes both, so the comparison has to
  // absorb rounding while still refusing 1199. With countLapse, 4 lapses count as 5 and reach the
  // leech minimum, and the stored 200 days do not fail the 60-day maximum. Next repetition is a
  // signed sum: -5 + 10 = 5.
  const TCase cases[] = {
      {"interval inside the default range", current, none, none, false, true},
      {"interval at the upper bound", current, none, [](TItemInfo& r) { r.Interval = 1000; }, false, true},
      {"interval below the range", current, none, [](TItemInfo& r) { r.Interval = 99; }, false, false},
      {"a pending element", current, none, [](TItemInfo& r) { r.Status = esPending; }, false, false},
      {"a task", current, none, [](TItemInfo& r) { r.Type = etTask; }, false, false},
      {"no range on: any interval", open, none, [](TItemInfo& r) { r.Interval = 3; }, false, true},
      {"no range on: a type outside the set", open, [](TFilterRecord& f) { f.Types = kTypeTopic; }, none, false,
       false},
      {"neutral never passes", open, [](TFilterRecord& f) { f.Types = 0xFF; },
       [](TItemInfo& r) { r.Type = etNeutral; }, false, false},
      {"deleted never passes", open, [](TFilterRecord& f) { f.Statuses = 0xFF; },
       [](TItemInfo& r) { r.Status = esDeleted; }, false, false},
      // Bounds of 1.2 that carry rounding errors of their own, either way.
      {"A-Factor 1.200 against bounds of 1.2", open,
       [](TFilterRecord& f) { f.UseAF = true, f.AFMin = 1.1 + 0.1, f.AFMax = 1.2 - 1e-12; },
       [](TItemInfo& r) { r.AFactor = 1200; }, false, true},
      {"A-Factor 1.199 against a minimum of 1.2", open, [](TFilterRecord& f) { f.UseAF = true, f.AFMin = 1.2; },
       [](TItemInfo& r) { r.AFactor = 1199; }, false, false},
      {"U-Factor 1.000 against a minimum of 1.0", open, [](TFilterRecord& f) { f.UseUF = true, f.UFMin = 1.0; },
       [](TItemInfo& r) { r.UFactor = 1000; }, false, true},
      {"U-Factor 0.999 against a minimum of 1.0", open, [](TFilterRecord& f) { f.UseUF = true, f.UFMin = 1.0; },
       [](TItemInfo& r) { r.UFactor = 999; }, false, false},
      {"4 lapses, 200 days: a leech after one more lapse", leech, none,
       [](TItemInfo& r) { r.Lapses = 4, r.Interval = 200; }, true, true},
      {"4 lapses, 200 days: no leech as it stands", leech, none,
       [](TItemInfo& r) { r.Lapses = 4, r.Interval = 200; }, false, false},
      {"5 lapses, 60 days: a leech", leech, none, [](TItemInfo& r) { r.Lapses = 5, r.Interval = 60; }, false, true},
      {"high priority within 0..50", open, [](TFilterRecord& f) { f.UsePriority = true, f.PriorityMax = 50; }, none,
       false, true},
      {"low priority outside 0..50", open, [](TFilterRecord& f) { f.UsePriority = true, f.PriorityMax = 50; }, none,
       false, false, low},
      {"the default forgetting index stands in for 0", open,
       [](TFilterRecord& f) { f.UseFI = true, f.FIMin = 10, f.FIMax = 10; }, none, false, true},
      {"an own forgetting index outside the range", open,
       [](TFilterRecord& f) { f.UseFI = true, f.FIMin = 3, f.FIMax = 10; },
       [](TItemInfo& r) { r.ForgettingIndex = 15; }, false, false},
      {"a negative last repetition day is read signed", open,
       [](TFilterRecord& f) { f.UseLastRep = true, f.LastRepMin = -10, f.LastRepMax = 0; },
       [](TItemInfo& r) { r.LastRepetition = -5; }, false, true},
      {"next repetition = last repetition + interval", open,
       [](TFilterRecord& f) { f.UseNextRep = true, f.NextRepMin = 5, f.NextRepMax = 5; },
       [](TItemInfo& r) { r.LastRepetition = -5, r.Interval = 10; }, false, true},
      {"next repetition outside the range", open,
       [](TFilterRecord& f) { f.UseNextRep = true, f.NextRepMin = 6, f.NextRepMax = 100; },
       [](TItemInfo& r) { r.LastRepetition = -5, r.Interval = 10; }, false, false},
      {"repetitions above the maximum", open, [](TFilterRecord& f) { f.UseRep = true, f.RepMax = 3; }, none, false,
       false},
      {"postpones within the range", open, [](TFilterRecord& f) { f.UsePost = true, f.PostMin = 2, f.PostMax = 2; },
       [](TItemInfo& r) { r.Postpones = 2; }, false, true},
      {"ordinal above the maximum", open, [](TFilterRecord& f) { f.UseOrd = true, f.OrdMin = 0, f.OrdMax = 6.5; },
       none, false, false},
      {"one failing range of several fails", open,
       [](TFilterRecord& f) { f.UseRep = true, f.UseOrd = true, f.OrdMax = 6.5; }, none, false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TFilterRecord filter = c.base;
    c.filter(filter);
    TItemInfo record = MemorizedItem();
    // Only this local record is edited; the stored element stays as Add made it. The verdict
    // therefore has to come from the record passed in, not from a fresh read of the collection.
    c.element(record);
    // The snapshot shows that testing an element leaves the caller's filter as it was.
    const TFilterRecord filterBefore = filter;
    EXPECT_EQ(ElementQualifies(db, c.n == 0 ? high : c.n, record, filter, c.countLapse), c.qualifies);
    EXPECT_TRUE(SameRecord(filter, filterBefore));
  }
  // A failure inside the test also yields false, so a row expecting false could pass for the wrong
  // reason. No message box means that the verdicts came from the comparisons.
  EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
}

// Lapses are counted in a byte: 255 is the last value that fits, and one more would be 256. The
// overflow has to end in a message and a false result, not wrap round to 0 lapses.
TEST_F(ElementFilterTest, AFailureInsideTheTestIsReportedAndDoesNotQualify) {
  const std::int32_t n = Add(1, etItem);
  TItemInfo record = MemorizedItem();
  record.Lapses = 255;
  record.Interval = 30;
  TFilterRecord leeches = DefaultLeechFilter();
  // Raised from the default of 100 so that 255 lapses are in range. The first call then passes,
  // and the second can fail only on the added lapse.
  leeches.LapMax = 255;
  // Without counting a lapse the element is a plain leech.
  EXPECT_TRUE(ElementQualifies(db, n, record, leeches, false));
  EXPECT_TRUE(boxes.shown.empty());
  // One more lapse does not fit the count: reported, and not taken as a leech.
  EXPECT_FALSE(ElementQualifies(db, n, record, leeches, true));
  ASSERT_EQ(boxes.Count("MsgDialogError"), 1);
  // rfind with position 0 looks for the text at the very start, so this tests a prefix and leaves
  // the rest of the message free.
  EXPECT_EQ(boxes.LastText().rfind("Cannot qualify filtered item", 0), 0u) << boxes.LastText();
}

// Gives many fields values unlike the defaults, saves them, checks the text in the file and reads
// it back. Bounds are chosen to survive storage: factors with at most three decimals and whole
// ordinals.
TEST_F(ElementFilterTest, FiltersRoundTripThroughFilterIni) {
  TFilterRecord saved = DefaultLeechFilter();
  saved.PriorityMin = 12.5;
  saved.PriorityMax = 87.25;
  saved.RepMin = 2;
  saved.LastRepMin = -3;
  saved.LastRepMax = 400;
  saved.NextRepMax = 65535;
  saved.IntMin = 7;
  saved.OrdMin = 10;
  saved.OrdMax = 2500;
  saved.AFMin = 1.23;
  saved.UFMax = 12.5;
  saved.FIMin = 4;
  saved.PostMax = 200;
  saved.Types = kTypeItem | kTypeTask;
  saved.Statuses = kStatusPending | kStatusDismissed;
  saved.UsePriority = saved.UseRep = saved.UseLastRep = saved.UseNextRep = saved.UseAF = saved.UseUF = true;
  saved.UseFI = saved.UsePost = saved.UseOrd = true;
  saved.UseInt = false;
  ASSERT_TRUE(SaveFilter(Ini(), "Mine", saved));
  EXPECT_EQ(Ini(), home.File("study/filter.ini"));

  TIniFile ini(Ini());
  // Checks the order of the keys as well as their names. Maximum comes before minimum in each pair
  // except the ordinal's, where OrdMin is first.
  EXPECT_EQ(ini.ReadSection("Mine"),
            (std::vector<std::string>{"PriorityMax", "PriorityMin", "RepMax",     "RepMin",     "LapMax",  "LapMin",
                                      "LastRepMax",  "LastRepMin",  "NextRepMax", "NextRepMin", "IntMax",  "IntMin",
                                      "OrdMin",      "OrdMax",      "AFMax",      "AFMin",      "UFMax",   "UFMin",
                                      "FIMax",       "FIMin",       "PostMax",    "PostMin",    "Types",   "Statuses",
                                      "UsePriority", "UseRep",      "UseLap",     "UseInt",     "UseLastRep",
                                      "UseNextRep",  "UseAF",       "UseUF",      "UseFI",      "UsePost", "UseOrd"}));
  EXPECT_EQ(ini.ReadString("Mine", "AFMin", ""), "1230") << "A-Factors as thousandths";
  EXPECT_EQ(ini.ReadString("Mine", "UFMax", ""), "12500");
  // A set is written as its bit mask in decimal; the item and task bits together make 6.
  EXPECT_EQ(ini.ReadString("Mine", "Types", ""), "6");
  EXPECT_EQ(ini.ReadString("Mine", "UseInt", ""), "0");
  EXPECT_EQ(ini.ReadString("Mine", "UseAF", ""), "1");

  // Starts from the other default filter, so a key that was not read back would show: IntMin, for
  // one, would stay 100 instead of 7.
  TFilterRecord read = DefaultCurrentFilter();
  EXPECT_TRUE(ReadFilter(Ini(), "Mine", read));
  EXPECT_TRUE(SameRecord(read, saved));
  EXPECT_EQ(FilterNames(Ini()), std::vector<std::string>{"Mine"});

  // The ordinal is kept as a whole number.
  saved.OrdMax = 2500.4;
  ASSERT_TRUE(SaveFilter(Ini(), "Mine", saved));
  ASSERT_TRUE(ReadFilter(Ini(), "Mine", read));
  EXPECT_DOUBLE_EQ(read.OrdMax, 2500);
  EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
}

// ReadFilter lays the file's values over the record it is given. A missing file, section or key
// counts as success and leaves the fields alone, while a value that does not fit its field stops
// the reading with a message.
TEST_F(ElementFilterTest, MissingKeysChangeNothingAndAValueOutOfRangeEndsTheReading) {
  const TFilterRecord start = DefaultCurrentFilter();
  TFilterRecord f = start;
  EXPECT_TRUE(ReadFilter(Ini(), "Last used", f)) << "no filter.ini yet";
  EXPECT_TRUE(SameRecord(f, start));

  test::WriteBytes(Ini(), "[Part]\r\nRepMax=9\r\nUseLap=1\r\n");
  EXPECT_TRUE(ReadFilter(Ini(), "Part", f));
  TFilterRecord expected = start;
  expected.RepMax = 9;
  expected.UseLap = true;
  EXPECT_TRUE(SameRecord(f, expected));

  struct TCase {
    const char* name;
    const char* bytes;
  };
  // 70000 exceeds the 65535 that 16 bits can hold, and a set cannot be -1. Each bad value has a
  // good key before it and another after it, to show where the reading stops.
  const TCase cases[] = {
      {"an interval beyond 16 bits", "[Bad]\r\nRepMax=9\r\nIntMax=70000\r\nOrdMax=5\r\n"},
      {"a negative set", "[Bad]\r\nRepMax=9\r\nTypes=-1\r\nUseAF=1\r\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.shown.clear();
    test::WriteBytes(Ini(), c.bytes);
    // A failed read does not roll back, so RepMax would still be 9 from the case before without
    // this reset.
    f = start;
    EXPECT_FALSE(ReadFilter(Ini(), "Bad", f));
    ASSERT_EQ(boxes.Count("MsgDialogError"), 1);
    EXPECT_EQ(boxes.LastText().rfind("Cannot read filter from \"Bad\"", 0), 0u) << boxes.LastText();
    EXPECT_EQ(f.RepMax, 9) << "read before the failure";
    EXPECT_EQ(f.IntMax, start.IntMax);
    EXPECT_EQ(f.Types, start.Types);
    EXPECT_DOUBLE_EQ(f.OrdMax, start.OrdMax) << "not read after the failure";
    EXPECT_FALSE(f.UseAF);
  }
}

// The second argument selects the filter: 0 is the current one, stored under the given name and
// again as "Last used"; 1 is the leech filter, stored under "Leech" whatever name is passed.
TEST_F(ElementFilterTest, AcceptingTheDialogStoresTheFilterAndMakesItCurrent) {
  TFilterRecord chosen = DefaultCurrentFilter();
  chosen.IntMin = 5;
  AcceptFilter(Ini(), 0, "Long ones", chosen);
  EXPECT_TRUE(SameRecord(CurrentFilter(), chosen));
  EXPECT_EQ(FilterNames(Ini()), (std::vector<std::string>{"Long ones", "Last used"}));
  EXPECT_TRUE(SameRecord(FilterForDialog(Ini(), 0), chosen));

  TFilterRecord leech = DefaultLeechFilter();
  leech.LapMin = 3;
  AcceptFilter(Ini(), 1, "ignored", leech);
  EXPECT_TRUE(SameRecord(LeechFilter(), leech));
  EXPECT_TRUE(TIniFile(Ini()).SectionExists("Leech"));
  EXPECT_FALSE(TIniFile(Ini()).SectionExists("ignored"));
  TFilterRecord fromFile = DefaultLeechFilter();
  ASSERT_TRUE(ReadFilter(Ini(), "Leech", fromFile));
  EXPECT_EQ(fromFile.LapMin, 3);

  // In read access neither the file nor the filters change.
  SetAccessMode(amRead);
  TFilterRecord other = chosen;
  other.IntMin = 77;
  // The whole file is compared by bytes, so even a rewrite that changed only its layout would
  // show.
  const std::string before = test::ReadBytes(Ini());
  AcceptFilter(Ini(), 0, "Other", other);
  EXPECT_EQ(test::ReadBytes(Ini()), before);
  EXPECT_EQ(CurrentFilter().IntMin, 5);
  // Full access has to be back before "Last used" is deleted below.
  SetAccessMode(amFull);

  // Without "Last used" the dialog starts from the filter in memory.
  ASSERT_TRUE(DeleteFilter(Ini(), "Last used"));
  // Changes only the filter in memory. With "Last used" gone there is nothing in the file to
  // override it, so the dialog must show 42.
  CurrentFilter().IntMin = 42;
  EXPECT_EQ(FilterForDialog(Ini(), 0).IntMin, 42);
  EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
}

// Each entry holds the check mark, the minimum text and the maximum text. Text that is no number
// falls back to a default of its own field and side: "abc" as the longest interval gives 10000,
// "bad" as the largest A-Factor gives 10. "1.5" is no whole number, so the shortest interval
// becomes 0.
TEST_F(ElementFilterTest, DialogEntriesAreReadWithDefaultsForWhatIsNoNumber) {
  TFilterEntries e;
  e.Priority = {true, "-5", "150"};
  e.Rep = {true, "2", "x"};
  e.Lap = {true, "", "7"};
  e.Int = {true, "1.5", "abc"};
  e.Ord = {true, "oops", "12.5"};
  e.AF = {true, "1,5", "bad"};
  e.UF = {true, "?", "2,25"};
  e.FI = {true, "300", ""};
  e.Post = {true, "-", "9"};
  e.LastRep = {true, "Mar 20, 2024", "Apr 1, 2024"};
  // Left unchecked on purpose: its texts are not taken over, so "garbage" causes neither a message
  // nor a change.
  e.NextRep = {false, "Mar 20, 2024", "garbage"};
  e.Item = e.Task = true;
  e.Memorized = e.Dismissed = true;

  TFilterRecord f = DefaultCurrentFilter();
  // A marker value that shows whether the unchecked criterion was left alone.
  f.NextRepMin = 77;
  ASSERT_TRUE(ReadFilterEntries(db, e, f));
  EXPECT_DOUBLE_EQ(f.PriorityMin, 0) << "below 0 becomes 0";
  EXPECT_DOUBLE_EQ(f.PriorityMax, 100) << "above 100 becomes 100";
  EXPECT_EQ(f.RepMin, 2);
  EXPECT_EQ(f.RepMax, 100);
  EXPECT_EQ(f.LapMin, 0);
  EXPECT_EQ(f.LapMax, 7);
  EXPECT_EQ(f.IntMin, 0);
  EXPECT_EQ(f.IntMax, 10000);
  EXPECT_DOUBLE_EQ(f.OrdMin, 0);
  EXPECT_DOUBLE_EQ(f.OrdMax, 12.5);
  EXPECT_DOUBLE_EQ(f.AFMin, 1.5) << "a decimal comma is accepted";
  EXPECT_DOUBLE_EQ(f.AFMax, 10.0);
  EXPECT_DOUBLE_EQ(f.UFMin, 1.0);
  EXPECT_DOUBLE_EQ(f.UFMax, 2.25);
  // 300 - 256 = 44, so an entry too large for a byte is neither clamped, as a priority is, nor
  // replaced by the default.
  EXPECT_EQ(f.FIMin, 300 % 256) << "byte fields keep the low 8 bits";
  EXPECT_EQ(f.FIMax, 20);
  EXPECT_EQ(f.PostMin, 0);
  EXPECT_EQ(f.PostMax, 9);
  // Dates are stored as the collection's own day numbers, so the expected value goes through the
  // same conversion.
  EXPECT_EQ(f.LastRepMin, db.WordDate(EncodeDate(2024, 3, 20)));
  EXPECT_EQ(f.LastRepMax, db.WordDate(EncodeDate(2024, 4, 1)));
  EXPECT_FALSE(f.UseNextRep);
  EXPECT_EQ(f.NextRepMin, 77) << "an unchecked criterion keeps its values";
  EXPECT_EQ(f.Types, kTypeItem | kTypeTask);
  EXPECT_EQ(f.Statuses, kStatusMemorized | kStatusDismissed);
  EXPECT_TRUE(f.UsePriority && f.UseRep && f.UseLap && f.UseInt && f.UseOrd && f.UseAF && f.UseUF && f.UseFI &&
              f.UsePost && f.UseLastRep);
  EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
}

// Shows a filter as dialog texts and reads them back. Factors are shown with two decimals, so the
// bounds here need no more than that; a third decimal would be lost on the way.
TEST_F(ElementFilterTest, ShownEntriesReadBackToTheSameFilter) {
  TFilterRecord f = DefaultLeechFilter();
  f.UsePriority = f.UseAF = f.UseUF = f.UseLastRep = f.UseNextRep = f.UseOrd = true;
  f.PriorityMin = 12.5;
  f.AFMin = 1.23;
  f.UFMax = 7.5;
  f.LastRepMin = db.WordDate(EncodeDate(2024, 3, 20));
  f.NextRepMax = static_cast<std::uint16_t>(db.WordDate(EncodeDate(2025, 1, 2)));
  f.OrdMax = 4321;
  const TFilterEntries e = ShowFilterEntries(db, f);
  EXPECT_EQ(e.Priority.Min, "12.5");
  EXPECT_EQ(e.AF.Min, "1.23");
  EXPECT_EQ(e.UF.Max, "7.50");
  EXPECT_EQ(e.LastRep.Min, "Mar 20, 2024");
  EXPECT_EQ(e.Ord.Max, "4321");
  EXPECT_TRUE(e.Lap.Checked);
  EXPECT_EQ(e.Lap.Min, "5");
  EXPECT_FALSE(e.Rep.Checked);
  EXPECT_EQ(e.Rep.Min, "") << "unchecked criteria show nothing";
  EXPECT_TRUE(e.Item && e.Memorized);
  EXPECT_FALSE(e.Topic || e.Task || e.Pending || e.Dismissed);

  // Unchecked criteria are shown as empty texts and skipped when read, so their bounds cannot come
  // back through the entries. Repetitions, postpones and forgetting index are copied by hand
  // first, as SameRecord compares the unused bounds too.
  TFilterRecord back = DefaultCurrentFilter();
  back.RepMin = f.RepMin, back.RepMax = f.RepMax;  // unchecked values are not in the entries
  back.PostMin = f.PostMin, back.PostMax = f.PostMax;
  back.FIMin = f.FIMin, back.FIMax = f.FIMax;
  ASSERT_TRUE(ReadFilterEntries(db, e, back));
  EXPECT_TRUE(SameRecord(back, f));
}

}  // namespace
}  // namespace qv
