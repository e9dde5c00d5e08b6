// Postponing: the settings of postpone.ini (stored, listed, deleted, read back from a
// damaged file), the rules that combine branch settings, the computation for one element
// as a table of cases, runs over queues (by priority, simulated, empty), the dialog's
// field rules, and the daily auto-postpone after breaks of 3, 11 and 40 days.
#include "foundation/store_journal.h"
#include "scheduling/postpone.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "collection/collection_days.h"
#include "collection/collection_options.h"
#include "collection/database.h"
#include "foundation/access_mode.h"
#include "foundation/progress_box.h"
#include "foundation/queue.h"
#include "foundation/real48.h"
#include "foundation/store_journal.h"
#include "foundation/strings.h"
#include "platform/ini_file.h"
#include "scheduling/postpone_dialog.h"
#include "scheduling/priority_queue.h"
#include "support/fixed_sources.h"
#include "scheduling/open_collection_fixture.h"
#include "support/queue_entries.h"
#include "support/script_titles.h"
#include "support/stray_writes.h"

namespace qv {
namespace {

using test::Fill;

using Elements = std::vector<std::int32_t>;

class PostponeTest : public test::OpenCollectionTest {
 protected:
  void SetUp() override {
    PostponeDefaults() = TPostponeData{};
    OpenCollectionTest::SetUp();
  }
  template <typename F>
  void Change(std::int32_t n, F change) {
    TStoreOperation operation;
    TItemInfo r{};
    ASSERT_TRUE(db.ReadElementData(n, r));
    change(r);
    ASSERT_TRUE(db.WriteElementData(n, r));
  }
};

// ---- postpone.ini ----------------------------------------------------------------------------

TEST_F(PostponeTest, SettingsNeverStoredAreTheDefaultsWithTheCallersScope) {
  TPostponeData d;
  d.ScopeKind = 2;
  d.ByPriority = false;
  d.ScopeFile = "x.sub";
  d.Dilute = true;
  d.ItemDelay = 99;
  LoadPostponeData(db, d, 12, "Default");
  EXPECT_EQ(d.BranchElement, 12);
  EXPECT_EQ(d.ScopeKind, 2);
  EXPECT_FALSE(d.ByPriority);
  EXPECT_EQ(d.ScopeFile, "x.sub");
  EXPECT_TRUE(d.Dilute);
  EXPECT_EQ(d.ItemDelay, 20);
  EXPECT_DOUBLE_EQ(d.TopicSkipAF, 1.01);
  EXPECT_TRUE(boxes.shown.empty());
}

// Restoring the defaults keeps only the branch, the scope, the method, the file and Dilute:
// a run's second-pass mark and a simulation's flag go back to their defaults with the rest.
TEST_F(PostponeTest, RestoringTheDefaultsKeepsTheScopeAndNothingOfARun) {
  TPostponeData d;
  d.BranchElement = 7;
  d.ScopeKind = 1;
  d.ByPriority = false;
  d.ScopeFile = "x.sub";
  d.Dilute = true;
  d.PriorityPass = true;
  d.SimulateOnly = true;
  d.SubBranchUse = 3;
  RestorePostponeDefaults(d);
  EXPECT_EQ(d.BranchElement, 7);
  EXPECT_EQ(d.ScopeKind, 1);
  EXPECT_FALSE(d.ByPriority);
  EXPECT_EQ(d.ScopeFile, "x.sub");
  EXPECT_TRUE(d.Dilute);
  EXPECT_FALSE(d.PriorityPass);
  EXPECT_FALSE(d.SimulateOnly);
  EXPECT_EQ(d.SubBranchUse, 1);
}

TEST_F(PostponeTest, StoringListingAndDeletingNamedSettings) {
  const std::int32_t branch = db.AddElement(0, 1, etTopic, 0);
  db.SetTitleText(branch, u"Chemistry");
  TPostponeData d;
  d.BranchElement = branch;
  d.TopicSkipAF = 1.049;
  d.ItemDelay = 70;
  d.SubBranchUse = 3;
  SavePostponeData(db, d, "Default");
  SavePostponeData(db, d, "Exams");
  TStringList list;
  LoadPostponeBranchList(db, list);
  char entry[32];
  std::snprintf(entry, sizeof entry, "%07d (Chemistry)", branch);
  EXPECT_EQ(list.Lines(), std::vector<std::string>{entry});
  EXPECT_EQ(PostponeSettingsNames(db, branch), (std::vector<std::string>{"Default", "Exams"}));
  TIniFile ini(PostponeIniPath(db));
  EXPECT_EQ(ini.ReadInteger("#" + std::to_string(branch) + ": Exams", "Topic skip AF", 0), 1049);

  TPostponeData back;
  LoadPostponeData(db, back, branch, "Exams");
  EXPECT_DOUBLE_EQ(back.TopicSkipAF, 1.049);
  EXPECT_EQ(back.ItemDelay, 70);
  EXPECT_EQ(back.SubBranchUse, 3);
  EXPECT_EQ(PostponeBranchListText(db), std::string("Settings found for branches:\r\n\r\n") + entry);

  DeletePostponeSettings(db, branch, "Exams");
  list.Clear();
  LoadPostponeBranchList(db, list);
  EXPECT_EQ(list.Count(), 1);
  DeletePostponeSettings(db, branch, "Default");
  list.Clear();
  LoadPostponeBranchList(db, list);
  EXPECT_EQ(list.Count(), 0);
  TIniFile after(PostponeIniPath(db));
  EXPECT_FALSE(after.SectionExists(std::to_string(branch) + " Settings"));
  EXPECT_EQ(PostponeBranchListText(db), "No settings defined");
}

// A branch's title goes into postpone.ini with every letter: the branch list, the
// message that lists it, and the branch named beside its settings.
TEST_F(PostponeTest, SettingsOfABranchNameItsTitleWithEveryLetter) {
  const std::int32_t branch = db.AddElement(0, 1, etTopic, 0);
  char number[16];
  std::snprintf(number, sizeof number, "%07d", branch);
  for (const std::u16string& title : test::TitlesInScripts()) {
    const std::string utf8 = WideToUtf8(title);
    SCOPED_TRACE(utf8);
    db.SetTitleText(branch, title);
    TPostponeData d;
    d.BranchElement = branch;
    SavePostponeData(db, d, "Exams");
    TStringList list;
    LoadPostponeBranchList(db, list);
    const std::string entry = std::string(number) + " (" + utf8 + ")";
    EXPECT_EQ(list.Lines(), std::vector<std::string>{entry});
    EXPECT_EQ(PostponeBranchListText(db), "Settings found for branches:\r\n\r\n" + entry);
    TIniFile ini(PostponeIniPath(db));
    EXPECT_EQ(ini.ReadString("#" + std::to_string(branch) + ": Exams", "Branch", ""), utf8);
  }
}

TEST_F(PostponeTest, ADamagedFileFallsBackToTheDefaultsAndLosesNothingElse) {
  {
    std::ofstream file(PostponeIniPath(db), std::ios::binary);
    file << "[#1: Default]\r\nItem delay=abc\r\nTopic delay=70\r\nItem max interval=90000\r\nItem min interval=4\r\n"
            "[#1: Other]\r\nItem delay=33\r\n[#1: Short]\r\nTopic delay=-5\r\n";
  }
  struct Case {
    const char* name;
    bool reported;
    std::uint16_t itemDelay, topicDelay, itemMax, itemMin;
  } cases[] = {
      // Text in a number keeps the default; the value out of range ends the reading there.
      {"Default", true, 20, 70, 50, 1},
      {"Other", false, 33, 50, 50, 1},   // missing keys: defaults
      {"Short", true, 20, 50, 50, 1},    // a negative value
      {"Missing", false, 20, 50, 50, 1},
  };
  for (const Case& c : cases) {
    boxes.shown.clear();
    TPostponeData d;
    LoadPostponeData(db, d, 1, c.name);
    EXPECT_EQ(!boxes.shown.empty(), c.reported) << c.name;
    if (c.reported) { EXPECT_EQ(boxes.LastText(), "Error loading postpone settings from postpone.ini"); }
    EXPECT_EQ(d.ItemDelay, c.itemDelay) << c.name;
    EXPECT_EQ(d.TopicDelay, c.topicDelay) << c.name;
    EXPECT_EQ(d.ItemMaxInterval, c.itemMax) << c.name;
    EXPECT_EQ(d.ItemMinInterval, c.itemMin) << c.name;
  }
  // Storing new settings keeps the other sections.
  TPostponeData d;
  SavePostponeData(db, d, "New");
  TPostponeData other;
  LoadPostponeData(db, other, 1, "Other");
  EXPECT_EQ(other.ItemDelay, 33);
}

TEST_F(PostponeTest, BranchSettingsCombineAsTheSubBranchRuleSays) {
  const std::int32_t branch = db.AddElement(0, 1, etTopic, 0);
  const std::int32_t inside = db.AddElement(0, branch, etItem, 0);
  const std::int32_t outside = db.AddElement(0, 1, etItem, 0);
  TPostponeData sub;
  sub.BranchElement = branch;
  sub.ItemDelay = 80;
  sub.ItemSkipFI = 3;
  sub.SkipTopics = true;
  SavePostponeData(db, sub, "Default");
  LoadBranchPostponeData(db, 1);
  ASSERT_EQ(BranchPostponeList().size(), 1u);

  struct Case {
    std::uint8_t use;
    std::int32_t element;
    std::uint16_t itemDelay;
    std::uint8_t skipFI;
    bool skipTopics;
  } cases[] = {
      {0, inside, 80, 3, true},    // respected: copied
      {0, outside, 20, 5, false},  // not in the branch
      {1, inside, 20, 5, false},   // ignored
      {2, inside, 20, 5, true},    // conservative: smaller delay, larger FI, skip set
      {3, inside, 80, 3, false},   // liberal: larger delay, smaller FI, skip cleared
  };
  for (const Case& c : cases) {
    TPostponeData w;
    w.SubBranchUse = c.use;
    AdjustPostponeData(db, c.element, w);
    EXPECT_EQ(w.ItemDelay, c.itemDelay) << int(c.use);
    EXPECT_EQ(w.ItemSkipFI, c.skipFI) << int(c.use);
    EXPECT_EQ(w.SkipTopics, c.skipTopics) << int(c.use);
  }
}

// ---- One element -----------------------------------------------------------------------------

TEST_F(PostponeTest, TheIncreaseOfOneElementAsATable) {
  const std::int32_t item = Memorized(etItem, 10);
  const std::int32_t topic = Memorized(etTopic, 10);
  // A long priority queue, so that the percentages are met closely.
  for (int i = 0; i < 400; ++i) db.AddElement(0, 1, etTopic, 0);
  Later(10);
  struct Case {
    const char* what;
    std::int32_t n;
    double priority;
    std::uint8_t fi;
    std::uint16_t aFactor;
    bool skipItems;
    bool postponed;
    std::int32_t increase;
    int itemsSkipped, topicsSkipped;
  } cases[] = {
      {"lowest priority doubles 2 to 4", item, 100, 10, 0, false, true, 4, 0, 0},
      {"priority 25 keeps 2", item, 25, 10, 0, false, true, 2, 0, 0},
      {"top priority: 1 day", item, 0, 10, 0, false, true, 1, 0, 0},
      {"forgetting index below 5", item, 100, 4, 0, false, false, 0, 1, 0},
      {"items skipped, not counted", item, 100, 10, 0, true, false, 0, 0, 0},
      {"topic: 10 x 1.5 = 5, doubled, within 3..100", topic, 100, 0, 2000, false, true, 10, 0, 0},
      {"topic at the skip A-Factor", topic, 100, 0, 1050, false, false, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SetPriority(c.n, c.priority);
    Change(c.n, [&](TItemInfo& r) {
      r.ForgettingIndex = c.fi;
      if (c.aFactor) r.AFactor = c.aFactor;
    });
    ResetPostponeStatistics(db);
    TPostponeData w;
    w.SimulateOnly = true;  // no dispersal
    w.SkipItems = c.skipItems;
    double factor = 0;
    std::int32_t increase = 0, current = 0;
    EXPECT_EQ(ComputePostpone(db, c.n, w, factor, increase, current), c.postponed) << c.what;
    EXPECT_EQ(current, 10) << c.what;
    EXPECT_EQ(PostponeStatistics().itemsSkipped, c.itemsSkipped) << c.what;
    EXPECT_EQ(PostponeStatistics().topicsSkipped, c.topicsSkipped) << c.what;
    if (!c.postponed) continue;
    EXPECT_EQ(increase, c.increase) << c.what;
    EXPECT_DOUBLE_EQ(factor, (10.0 + c.increase) / 10) << c.what;
  }
  TPostponeData d;
  EXPECT_EQ(PriorityIntervalIncrease(etItem, d, 50), 1 + 24);  // 1 + round(49 x 0.5), ties to even
  EXPECT_EQ(PriorityIntervalIncrease(etTopic, d, 100), 100);
}

// ---- Runs ------------------------------------------------------------------------------------

TEST_F(PostponeTest, RunsOverEmptyAndNothingDueCollections) {
  TPostponeData d;
  d.ByPriority = false;
  ExecutePostpone(db, d);
  EXPECT_EQ(boxes.LastText(), "Elements postponed: 0\r\n");
  const std::int32_t n = Memorized(etItem, 30);
  Later(5);  // not due
  ExecutePostpone(db, d);
  EXPECT_EQ(boxes.LastText(), "Elements postponed: 0\r\n");
  EXPECT_EQ(+Record(n).Interval, 30);
  EXPECT_FALSE(std::filesystem::exists(Subset("postponed.sub")));  // an empty list leaves no file
}

TEST_F(PostponeTest, SimulatingChangesNoElementButWritesTheList) {
  // Every file a run writes, the list of the postponed elements too, belongs to its
  // operation.
  std::vector<std::string> stray;
  InstallStrayWriteHook([&stray](const std::string& path) { stray.push_back(path); });
  Elements items;
  for (int i = 0; i < 4; ++i) items.push_back(Memorized(etItem, 5));
  Later(6);
  db.CollectTodaysOutstanding(true);
  TPostponeData d;
  d.ByPriority = false;
  d.SimulateOnly = true;
  ExecutePostpone(db, d);
  EXPECT_EQ(boxes.LastText().rfind("Elements to postpone: 4\r\nAverage delay interval: ", 0), 0u) << boxes.LastText();
  for (std::int32_t n : items) EXPECT_EQ(+Record(n).Interval, 5);
  TQueue postponed(Subset("postponed.sub"));
  EXPECT_EQ(postponed.Count(), 4);
  EXPECT_EQ(PostponeStatistics().postponed, 0);  // zeroed after a simulated report

  d.SimulateOnly = false;
  ExecutePostpone(db, d);
  EXPECT_EQ(boxes.LastText().rfind("Elements postponed: 4\r\n", 0), 0u);
  for (std::int32_t n : items) {
    EXPECT_GT(+Record(n).Interval, 6) << n;
    EXPECT_FALSE(db.IsOutstanding(n)) << n;
  }
  testing_support::RestoreStrayWriteCheck();
  EXPECT_EQ(stray, std::vector<std::string>{});
}

TEST_F(PostponeTest, ByPriorityTheTopElementsAreLeftAndASecondPassFillsUp) {
  Elements items;
  for (int i = 0; i < 6; ++i) items.push_back(Memorized(etItem, 5));
  // Priorities: items[0] the highest ... items[5] the lowest.
  Fill(*db.PriorityQueue(), {items[0], items[1], items[2], items[3], items[4], items[5], 1});
  Later(6);
  TQueue queue;
  for (std::int32_t n : items) queue.AddElement(n, false);
  TPostponeData d;
  d.PriorityLimit = 6;
  RunPostpone(db, queue, d);  // no more than the limit: nothing
  EXPECT_EQ(PostponeStatistics().postponed, 0);

  // The lowest three are skipped by their forgetting index in the first pass, which
  // then goes on to the highest until only the limit is left unpostponed; the second
  // pass, which ignores the skip conditions, takes the lowest of the skipped.
  d.PriorityLimit = 2;
  for (int i = 0; i < 6; ++i) Change(items[i], [&](TItemInfo& r) { r.ForgettingIndex = i >= 3 ? 4 : 10; });
  TQueue again;
  for (std::int32_t n : items) again.AddElement(n, false);
  RunPostpone(db, again, d);
  EXPECT_EQ(PostponeStatistics().postponed, 4);
  EXPECT_EQ(PostponeStatistics().itemsSkipped, 3);
  EXPECT_EQ(test::Entries(TQueue(Subset("postponed.sub"))), (Elements{items[2], items[1], items[0], items[5]}));
  for (int i = 0; i < 6; ++i) EXPECT_EQ(+Record(items[i]).Interval > 5, i != 3 && i != 4) << i;
  // The second pass's increase: 1 + round(49 x 5/6) = 42 days on the 6 since the repetition.
  EXPECT_EQ(+Record(items[5]).Interval, 48);
}

// A run looks at every entry of its list in turn: the elements due today or earlier are
// postponed, each once however often it is listed, and the others are left as they are;
// today's queues are refilled after it, on one thread or on several.
TEST_F(PostponeTest, ARunPostponesExactlyTheElementsDueEachOnce) {
  const std::int32_t today5 = Memorized(etItem, 5);    // due exactly on the run's day
  const std::int32_t overdue = Memorized(etItem, 2);   // due three days before it
  const std::int32_t topic = Memorized(etTopic, 4);    // due the day before it
  const std::int32_t later = Memorized(etItem, 9);     // due after it
  const std::int32_t pending = db.AddElement(0, 1, etItem, 0);
  const std::int32_t deleted = Memorized(etItem, 3);
  Later(5);
  db.DeleteElement(deleted);
  const std::int32_t day = db.Today();
  for (const std::size_t part : {std::size_t{1} << 16, std::size_t{1}}) {
    SCOPED_TRACE("parts of " + std::to_string(part));
    const std::size_t before = RecordPassPart();
    RecordPassPart() = part;
    const Elements listed{later, today5, pending, overdue, deleted, today5, topic, overdue};
    std::vector<TItemInfo> old;
    for (const std::int32_t n : {today5, overdue, topic, later, pending}) old.push_back(Record(n));
    TQueue list;
    for (const std::int32_t n : listed) list.AddElement(n, true);
    TPostponeData d;
    d.ByPriority = false;
    RunPostpone(db, list, d);
    RecordPassPart() = before;
    EXPECT_EQ(PostponeStatistics().postponed, 3);
    std::vector<std::int32_t> postponed = test::Entries(TQueue(Subset("postponed.sub")));
    EXPECT_EQ(postponed, (Elements{today5, overdue, topic}));
    for (const std::int32_t n : {today5, overdue, topic}) {
      EXPECT_GT(Record(n).LastRepetition + Record(n).Interval, day) << n;
      EXPECT_FALSE(db.IsOutstanding(n)) << n;
    }
    EXPECT_EQ(Record(later).Interval, old[3].Interval);
    EXPECT_EQ(Record(pending).Status, esPending);
    // Due again for the second round.
    for (const std::int32_t n : {today5, overdue, topic}) db.RescheduleElement(n, day);
  }
}

// The pass shows its progress and looks whether the user cancelled at every 15th place of
// its list, whether an element due stands there or not (none does at the 30th and 45th
// here): cancelled at the third look, it has postponed the elements due before the 45th
// place and none from there on.
TEST_F(PostponeTest, ACancelStopsThePassAtTheFifteenthPlaceItWasAskedAt) {
  class TCancelAtThirdLook final : public TProgressView {
   public:
    explicit TCancelAtThirdLook(int& looks) : looks_(looks) {}
    bool PollCancel() override { return ++looks_ == 3; }

   private:
    int& looks_;
  };
  int looks = 0;
  const TProgressViewFactory previous =
      InstallProgressViewFactory([&looks] { return std::make_unique<TCancelAtThirdLook>(looks); });
  const std::int32_t notDue = Memorized(etItem, 50);
  std::map<int, std::int32_t> due;
  for (const int place : {1, 14, 16, 46, 59}) due[place] = Memorized(etItem, 5);
  Later(5);
  TQueue list;
  for (int place = 1; place <= 60; ++place) list.AddElement(due.count(place) ? due[place] : notDue, true);
  TPostponeData d;
  d.ByPriority = false;
  RunPostpone(db, list, d);
  InstallProgressViewFactory(previous);
  EXPECT_EQ(looks, 3);
  EXPECT_EQ(test::Entries(TQueue(Subset("postponed.sub"))), (Elements{due[1], due[14], due[16]}));
  for (const auto& [place, n] : due) EXPECT_EQ(db.IsOutstanding(n), place >= 45) << "place " << place;
}

// ---- The dialog's fields -----------------------------------------------------------------------

TEST_F(PostponeTest, DialogFieldsAreClampedAndUnreadableTextKeepsTheField) {
  struct Case {
    const char* range;
    bool firstMethod;
    const char* itemDelay;
    std::uint16_t limit;
    std::uint16_t delay;
  } cases[] = {
      {"0", true, "1", 1, 1},        {"25000", true, "7", 20000, 400}, {"abc", true, "abc", 50, 20},
      {"300", false, "1.5", 50, 50},
  };
  for (const Case& c : cases) {
    TPostponeData d;
    TPostponeFields f = PostponeFieldsOf(d);
    f.range = c.range;
    f.firstMethod = c.firstMethod;
    f.itemDelay = c.itemDelay;
    ReadPostponeFields(f, d);
    EXPECT_EQ(d.PriorityLimit, c.limit) << c.range;
    EXPECT_EQ(d.ItemDelay, c.delay) << c.itemDelay;
  }
  TPostponeData d;
  d.SkipItems = d.SkipTopics = true;
  const TPostponeFields f = PostponeFieldsOf(d);
  EXPECT_FALSE(f.skipItems);
  EXPECT_EQ(f.itemDelay, "1.2");
  EXPECT_EQ(f.topicSkipAF, "1.05");
  d.Dilute = true;
  EXPECT_EQ(PostponeDialogCaption(d), "Dilute the learning process");
  EXPECT_EQ(PostponeButtonCaption(d), "Dilute");
}

TEST_F(PostponeTest, ThePostponeCommandAsksAndStoresLastUsed) {
  const std::int32_t n = Memorized(etItem, 5);
  Later(6);
  TPostponeData d;
  d.ByPriority = false;
  boxes.answers = {idNo};
  EXPECT_FALSE(RunPostponeCommand(db, d, false));
  EXPECT_EQ(+Record(n).Interval, 5);
  EXPECT_TRUE(PostponeSettingsNames(db, 1).empty());
  boxes.answers = {idYes};
  EXPECT_TRUE(RunPostponeCommand(db, d, false));
  EXPECT_GT(+Record(n).Interval, 6);
  EXPECT_EQ(PostponeSettingsNames(db, 1), std::vector<std::string>{"Last used"});
  // Diluting asks twice.
  d.Dilute = true;
  boxes.answers = {idYes, idNo};
  EXPECT_FALSE(RunPostponeCommand(db, d, false));
}

// ---- Auto-postpone after a break -----------------------------------------------------------------

// The header file's date is the collection's last use.
void SetLastUse(const std::string& kno, TDateTime when) {
  const double seconds = (when - 25569.0) * 86400.0;
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm local{};
  localtime_r(&t, &local);
  const auto sys = std::chrono::system_clock::from_time_t(t - local.tm_gmtoff);
  std::filesystem::last_write_time(kno, std::chrono::file_clock::from_sys(sys));
}

class AutoPostponeTest : public PostponeTest, public ::testing::WithParamInterface<int> {};

TEST_P(AutoPostponeTest, ABreakPostponesOrWarnsAndSwitchesOff) {
  const int breakDays = GetParam();
  // 60 items due on day 5; the default settings spare the 50 of the highest priority.
  Elements items;
  for (int i = 0; i < 60; ++i) items.push_back(Memorized(etItem, 4));
  Fill(*db.PriorityQueue(), [&] {
    Elements order = items;
    order.push_back(1);
    return order;
  }());
  const std::int32_t dayOne = db.Today();
  // Used daily for four days; nothing is due, nothing is postponed, each day counts once.
  for (int day = 1; day <= 4; ++day) {
    db.CloseCollection();
    SetLastUse(home.File("study.Kno"), clock.now);
    Later(1);
    Open();
    AutoPostponeAndSort(db, false);
    EXPECT_EQ(CollectionOptions().lastAutoPostpone, db.Today());
    AutoPostponeAndSort(db, false);  // a second opening of the day does nothing
  }
  EXPECT_TRUE(boxes.shown.empty());
  const std::int32_t lastDay = db.Today();
  ASSERT_EQ(lastDay, dayOne + 4);
  const double burden = Real48ToDouble(db.Header().ItemBurden);
  // The break.
  db.CloseCollection();
  SetLastUse(home.File("study.Kno"), clock.now);
  Later(breakDays);
  Open();
  const std::int32_t due = db.GetOutstandingCount(false);
  EXPECT_EQ(due, 60);
  AutoPostponeAndSort(db, false);
  TIniFile ini(home.File("study/collection.ini"));
  if (breakDays <= 10) {
    EXPECT_EQ(CollectionOptions().lastAutoPostpone, db.Today());
    EXPECT_TRUE(CollectionOptions().autoPostpone);
    // The ten of the lowest priority.
    for (int i = 0; i < 60; ++i) EXPECT_EQ(+Record(items[i]).Interval > 4, i >= 50) << i;
    EXPECT_EQ(db.GetOutstandingCount(false), 50);
    EXPECT_LT(Real48ToDouble(db.Header().ItemBurden), burden);
    TQueue postponed(Subset("postponed.sub"));
    EXPECT_EQ(postponed.Count(), 10);
  } else {
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.LastText(), "Your last used this collection " + std::to_string(breakDays) + " days ago\r\n" +
                                    "Your last completed learning day was " +
                                    std::to_string(db.Today() - db.Header().LastDayOfRepetitions) + " days ago\r\n" +
                                    "Auto-postpone has been turned off to protect your data");
    EXPECT_FALSE(CollectionOptions().autoPostpone);
    EXPECT_FALSE(ini.ReadBool("Learning", "Auto-postpone", true));
    EXPECT_EQ(CollectionOptions().lastAutoPostpone, lastDay);
    for (std::int32_t n : items) EXPECT_EQ(+Record(n).Interval, 4) << n;
    EXPECT_EQ(db.GetOutstandingCount(false), 60);
    EXPECT_DOUBLE_EQ(Real48ToDouble(db.Header().ItemBurden), burden);
    // Switched on again from the menu, the break is not checked: the leftovers go.
    CollectionOptions().autoPostpone = true;
    AutoPostponeAndSort(db, true);
    EXPECT_EQ(db.GetOutstandingCount(false), 50);
  }
}

INSTANTIATE_TEST_SUITE_P(Breaks, AutoPostponeTest, ::testing::Values(3, 11, 40));

// The break is the time passed since the last use, not the count of dates between: ten
// days and thirteen hours across ten dates is a break, as the date warning says.
TEST_F(PostponeTest, TheBreakIsTheTimePassedSinceTheLastUse) {
  struct TCase {
    TDateTime lastUse, now;
    const char* days;  // in the warning; nullptr: no break
  };
  const auto at = [](int day, int hour, int minute) { return EncodeDate(2024, 3, day) + (hour + minute / 60.0) / 24; };
  const TCase cases[] = {
      {at(20, 3, 8), at(30, 16, 8), "11"},   // 10 days 13 hours, ten dates apart
      {at(20, 10, 0), at(30, 10, 30), "10"},  // just over ten days
      {at(19, 23, 0), at(30, 1, 0), "10"},    // 10 days 2 hours, eleven dates apart
      {at(20, 10, 0), at(30, 9, 59), nullptr},  // just under ten days
      {at(20, 10, 0), at(23, 10, 0), nullptr},
  };
  for (const TCase& c : cases) {
    const std::string name = FormatDateTime("dd.mm hh:nn", c.lastUse) + " -> " + FormatDateTime("dd.mm hh:nn", c.now);
    db.CloseCollection();
    SetLastUse(home.File("study.Kno"), c.lastUse);
    clock.now = c.now;
    Open();
    db.ClearTodayCache();
    ASSERT_NEAR(db.KnoTime(), c.lastUse, 2.0 / 86400) << name;  // to the second
    CollectionOptions().autoPostpone = true;
    CollectionOptions().lastAutoPostpone = 0;
    boxes.shown.clear();
    AutoPostponeAndSort(db, false);
    if (c.days == nullptr) {
      EXPECT_TRUE(boxes.shown.empty()) << name << ": " << boxes.LastText();
      EXPECT_TRUE(CollectionOptions().autoPostpone) << name;
      EXPECT_EQ(CollectionOptions().lastAutoPostpone, db.Today()) << name;
    } else {
      ASSERT_EQ(boxes.shown.size(), 1u) << name;
      EXPECT_EQ(boxes.LastText().rfind(std::string("Your last used this collection ") + c.days + " days ago\r\n", 0), 0u)
          << name << ": " << boxes.LastText();
      EXPECT_FALSE(CollectionOptions().autoPostpone) << name;
      EXPECT_EQ(CollectionOptions().lastAutoPostpone, 0) << name;
    }
  }
}

TEST_F(PostponeTest, AutoPostponeLeavesTenOrFewerAndTodaysRepetitions) {
  // The collection's own default settings postpone by parameters.
  TPostponeData settings;
  settings.ByPriority = false;
  SavePostponeData(db, settings, "Default");
  Elements overdue, today;
  for (int i = 0; i < 8; ++i) overdue.push_back(Memorized(etItem, 2));
  for (int i = 0; i < 8; ++i) today.push_back(Memorized(etItem, 3));
  Later(3);
  db.CollectTodaysOutstanding(true);
  ASSERT_EQ(db.GetOutstandingCount(false), 16);
  AutoPostpone(db, true);  // 16 outstanding, but only 8 of past days
  EXPECT_EQ(CollectionOptions().lastAutoPostpone, db.Today());
  for (std::int32_t n : overdue) EXPECT_EQ(+Record(n).Interval, 2);
  // A day later the 16 of past days go; those due today stay.
  Elements dueToday;
  for (int i = 0; i < 8; ++i) dueToday.push_back(Memorized(etItem, 1));
  Later(1);
  db.CollectTodaysOutstanding(true);
  AutoPostpone(db, true);
  for (std::int32_t n : overdue) EXPECT_GT(+Record(n).Interval, 2) << n;
  for (std::int32_t n : today) EXPECT_GT(+Record(n).Interval, 3) << n;
  for (std::int32_t n : dueToday) EXPECT_EQ(+Record(n).Interval, 1) << n;
}

TEST_F(PostponeTest, AutoPostponeInReadAccessChangesNothing) {
  TPostponeData settings;
  settings.ByPriority = false;
  SavePostponeData(db, settings, "Default");
  Elements overdue;
  for (int i = 0; i < 20; ++i) overdue.push_back(Memorized(etItem, 1));
  Later(3);
  db.CollectTodaysOutstanding(true);
  ASSERT_EQ(db.GetOutstandingCount(false), 20);
  const auto bytes = [&](const std::string& name) {
    std::ifstream file(home.File("study/info/" + name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
  };
  const std::string records = bytes("elinfo.dat");
  const std::string workload = bytes("workload.dat");

  SetAccessMode(amRead);
  AutoPostponeAndSort(db, true);
  EXPECT_TRUE(bytes("elinfo.dat") == records) << "element records rewritten";
  EXPECT_TRUE(bytes("workload.dat") == workload) << "workload rewritten";
  EXPECT_FALSE(std::filesystem::exists(Subset("postponed.sub")));
  EXPECT_EQ(db.GetOutstandingCount(false), 20);
  EXPECT_NE(CollectionOptions().lastAutoPostpone, db.Today());

  // The same collection in full access has them postponed.
  SetAccessMode(amFull);
  AutoPostponeAndSort(db, true);
  EXPECT_EQ(CollectionOptions().lastAutoPostpone, db.Today());
  for (std::int32_t n : overdue) EXPECT_GT(+Record(n).Interval, 1) << n;
}

}  // namespace
}  // namespace qv
