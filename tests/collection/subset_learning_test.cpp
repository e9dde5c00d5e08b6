// Subset and branch learning: which elements of a subset become due or pending by the
// kind of run, the order of the pending list, which element comes next at each learning
// stage, a run resumed from its record, elements leaving the lists while the run runs,
// and deleted elements, which are never handed out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/store_journal.h"
#include "collection/subset_learn_rec.h"
#include "foundation/access_mode.h"
#include "collection/collection_options.h"
#include "collection/database.h"
#include "collection/learning_queues.h"
#include "foundation/clock.h"
#include "foundation/cp1252.h"
#include "foundation/dates.h"
#include "foundation/message_boxes.h"
#include "foundation/queue.h"
#include "foundation/strings.h"
#include "foundation/settings.h"
#include "support/fixed_sources.h"
#include "support/queue_entries.h"
#include "support/recording_boxes.h"
#include "support/script_titles.h"
#include "support/temp_home.h"

namespace qv {
namespace {

using Elements = std::vector<std::int32_t>;
using test::Entries;

constexpr int kToday = 5;
const std::string kNoMore = "No more repetitions in the subset\r\nSubset: ";

class TServices final : public TDatabaseServices {
 public:
  std::string DescribeElement(TDatabase&, std::int32_t n) override { return "Element #" + std::to_string(n); }
  std::string ElementTitle(TDatabase&, std::int32_t n) override { return "Title " + std::to_string(n); }
  void RefreshStatistics(TDatabase&) override { ++refreshes; }
  int refreshes = 0;
};

class SubsetLearningTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousClock_ = InstallClock(&clock_);
    SetAccessMode(amFull);
    CollectionOptions() = TCollectionOptions{};
    Settings().level = 0;
    Settings().interfaceLanguage = "None";
    SetLearningStage(lsNone);
    SetLearningMode(lmSubset);
    db.InstallServices(&services);
    std::string path = home.File("study.Kno");
    db.SetSilentCreate(true);
    db.OpenCollection(path, false);
    ASSERT_TRUE(db.CollectionOpen());
    // The collection was made on day 1; learning happens on a later day.
    clock_.now = test::kDayOne + (kToday - 1);
    db.ClearTodayCache();
    db.FreeBranchLearning();
    db.PendingQueue()->Clear(false);
  }
  void TearDown() override {
    db.FreeBranchLearning();
    db.CloseCollection();
    InstallClock(previousClock_);
    SetLearningStage(lsNone);
    SetLearningMode(lmNotLearning);
  }

  // A new element below the anchor with the learning state given straight in its record
  // (the lists of a run are made from the records alone).
  std::int32_t Add(TElementType type, TElementStatus status, int last = 0, int interval = 0, std::int32_t anchor = 1) {
    TStoreOperation operation;
    const std::int32_t n = db.AddElement(0, anchor, type, 0);
    EXPECT_GT(n, 0);
    TItemInfo record{};
    db.ReadElementData(n, record);
    record.Type = type;
    record.Status = status;
    record.LastRepetition = static_cast<std::int16_t>(last);
    record.Interval = static_cast<std::uint16_t>(interval);
    EXPECT_TRUE(db.WriteElementData(n, record));
    return n;
  }
  std::string SubsetFile(const Elements& elements) {
    TQueue subset;
    for (std::int32_t n : elements) subset.AddElement(n, true);
    const std::string file = home.File("capitals.sub");
    subset.SaveToFile(file);
    return file;
  }
  // A run whose due and pending lists are the given ones.
  void StartRun(const Elements& due, const Elements& pending) {
    for (std::int32_t n : pending) db.PendingQueue()->AddElement(n, false);
    Elements all = due;
    all.insert(all.end(), pending.begin(), pending.end());
    ASSERT_TRUE(db.StartSubsetLearning(lkSubsetLearning, "Capitals", SubsetFile(all)));
    ASSERT_EQ(Entries(run.dueList.get()), due);
    ASSERT_EQ(Entries(run.pendingList.get()), pending);
  }

  test::TTempHome home;
  test::TRecordingBoxes boxes;
  test::TTestClock clock_;
  TClock* previousClock_ = nullptr;
  TServices services;
  TDatabase db;
  TSubsetLearnRec& run = SubsetLearnRec();
};

TEST_F(SubsetLearningTest, TheKindOfRunDecidesWhatIsDueAndPending) {
  // Today is day 5. Items i1 (due), i2 (due later), i3 (repeated today); topics t1 (due
  // later) and t2 (due); pending p1, p2 in the pending queue as p2, p1, and p3 outside it;
  // a dismissed and a deleted element.
  const std::int32_t i1 = Add(etItem, esMemorized, 1, 2);
  const std::int32_t i2 = Add(etItem, esMemorized, 4, 10);
  const std::int32_t i3 = Add(etItem, esMemorized, kToday, 3);
  const std::int32_t t1 = Add(etTopic, esMemorized, 2, 10);
  const std::int32_t t2 = Add(etTopic, esMemorized, 1, 1);
  const std::int32_t p1 = Add(etItem, esPending);
  const std::int32_t p2 = Add(etTopic, esPending);
  const std::int32_t p3 = Add(etTopic, esPending);
  const std::int32_t d = Add(etTopic, esDismissed);
  const std::int32_t x = Add(etItem, esDeleted);
  db.PendingQueue()->AddElement(p2, false);
  db.PendingQueue()->AddElement(p1, false);
  // The subset's own order, with an element named twice and one the collection lacks.
  const std::string file = SubsetFile({t2, x, p1, i1, d, i2, p3, t1, p2, i3, 9999, i1});

  struct TCase {
    std::uint8_t kind;
    Elements due;
    int items;
    int topics;
    Elements pending;
  };
  const std::vector<TCase> cases{
      {lkSubsetLearning, {t2, i1}, 1, 1, {p3, p2, p1}},
      {lkMaterialReview, {t2, i1, i2, t1}, 2, 2, {p3, p2, p1}},
      {lkTopicReview, {t2, t1}, 0, 2, {p3, p2}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(int{c.kind});
    ASSERT_TRUE(db.StartSubsetLearning(c.kind, "Capitals", file));
    EXPECT_TRUE(db.IsSubsetLearningActive());
    EXPECT_EQ(Entries(run.dueList.get()), c.due);
    EXPECT_EQ(run.items, c.items);
    EXPECT_EQ(run.topics, c.topics);
    EXPECT_EQ(Entries(run.pendingList.get()), c.pending);
    EXPECT_EQ(run.kind, c.kind);
    EXPECT_EQ(run.name, "Capitals");
    EXPECT_EQ(run.subsetFile, file);
    EXPECT_EQ(run.date, "19.03.2024");
    EXPECT_EQ(run.branch, 0);
  }
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(SubsetLearningTest, NothingToLearnEndsAtOnce) {
  const std::int32_t d = Add(etTopic, esDismissed);
  const std::int32_t x = Add(etItem, esDeleted);
  const std::int32_t later = Add(etItem, esMemorized, 4, 10);
  for (const std::string& file : {SubsetFile({d, x, later}), home.File("missing.sub")}) {
    boxes.shown.clear();
    services.refreshes = 0;
    EXPECT_FALSE(db.StartSubsetLearning(lkSubsetLearning, "Capitals", file));
    EXPECT_FALSE(db.IsSubsetLearningActive());
    EXPECT_EQ(run.name, "");
    EXPECT_EQ(run.kind, 0);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].kind, "MsgDialogInformation");
    EXPECT_EQ(boxes.shown[0].text, "Nothing more to learn");
    EXPECT_EQ(services.refreshes, 1);  // the lists made for nothing were freed
  }
  // With no run the element window learns nothing: a request restarts the empty record.
  boxes.shown.clear();
  EXPECT_EQ(db.GetNextSubsetRepetition(), 0);
  EXPECT_EQ(boxes.LastText(), "Nothing more to learn");
}

TEST_F(SubsetLearningTest, NextElementByLearningStage) {
  const std::int32_t a = Add(etItem, esMemorized, 1, 1);
  const std::int32_t p = Add(etItem, esPending);
  db.Header().Memorized = 500;  // enough for the question on new material

  struct TCase {
    std::string name;
    TLearningStage stage;
    std::vector<int> answers;
    std::int32_t next;
    TLearningStage stageAfter;
    bool activeAfter;
    std::vector<std::string> shown;
  };
  const std::string question = "Do you want to learn new material?\r\nSubset: Capitals";
  const std::vector<TCase> cases{
      {"yes to new material", lsOutstanding, {idYes}, p, lsNewMaterial, true, {question}},
      // No ends the run's repetitions for now without freeing it; so does Cancel.
      {"no to new material", lsOutstanding, {idNo}, 0, lsOutstanding, true, {question}},
      {"cancel", lsOutstanding, {idCancel}, 0, lsOutstanding, true, {question}},
      {"new material stage", lsNewMaterial, {}, p, lsNewMaterial, true, {}},
      {"no stage", lsNone, {}, 0, lsNone, false, {kNoMore + "Capitals"}},
      {"final drill stage", lsFinalDrill, {}, 0, lsFinalDrill, false, {kNoMore + "Capitals"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    StartRun({a}, {p});
    // The due element comes first, whatever the stage.
    SetLearningStage(c.stage);
    EXPECT_EQ(db.GetNextSubsetRepetition(), a);
    db.RemoveFromSubsetLearning(a, etItem);
    EXPECT_EQ(run.items, 0);

    boxes.shown.clear();
    boxes.answers.assign(c.answers.begin(), c.answers.end());
    EXPECT_EQ(db.GetNextSubsetRepetition(), c.next);
    EXPECT_EQ(LearningStage(), c.stageAfter);
    EXPECT_EQ(db.IsSubsetLearningActive(), c.activeAfter);
    EXPECT_EQ(boxes.Texts(), c.shown);
  }

  // Once the pending element is memorized too, the run ends with the subset's name.
  StartRun({a}, {p});
  SetLearningStage(lsNewMaterial);
  db.RemoveFromSubsetLearning(a, etItem);
  db.RemoveFromPendingQueue(p, etItem);
  boxes.shown.clear();
  EXPECT_EQ(db.GetNextSubsetRepetition(), 0);
  EXPECT_EQ(boxes.LastText(), kNoMore + "Capitals");
  EXPECT_FALSE(db.IsSubsetLearningActive());
  EXPECT_EQ(run.name, "");
}

TEST_F(SubsetLearningTest, DeletedElementsAreNeverHandedOut) {
  const std::int32_t a = Add(etItem, esMemorized, 1, 1);
  const std::int32_t b = Add(etTopic, esMemorized, 1, 1);
  const std::int32_t p = Add(etItem, esPending);
  const std::int32_t q = Add(etItem, esPending);
  StartRun({a, b}, {p, q});
  SetLearningStage(lsNewMaterial);
  // Deleted behind the run's back: the lists drop them as they come to the head.
  ASSERT_TRUE(db.SetElementStatus(a, esDeleted));
  ASSERT_TRUE(db.SetElementStatus(p, esDeleted));
  EXPECT_EQ(db.GetNextSubsetRepetition(), b);
  EXPECT_FALSE(db.InSubsetLearning(a));
  db.RemoveFromSubsetLearning(b, etTopic);
  EXPECT_EQ(db.GetNextSubsetRepetition(), q);
  EXPECT_EQ(Entries(run.pendingList.get()), Elements{q});
  EXPECT_EQ(run.topics, 0);

  // Deleted the ordinary way, an element leaves the run with its record.
  db.DeleteElement(q);
  EXPECT_FALSE(db.InSubsetLearning(q));
  EXPECT_EQ(db.GetNextSubsetRepetition(), 0);
  EXPECT_FALSE(db.IsSubsetLearningActive());
}

TEST_F(SubsetLearningTest, ListsFollowTheElementsDuringTheRun) {
  const std::int32_t a = Add(etItem, esMemorized, 1, 1);
  const std::int32_t t = Add(etTopic, esMemorized, 1, 1);
  const std::int32_t p = Add(etItem, esPending);
  const std::int32_t outside = Add(etItem, esMemorized, 1, 1);
  StartRun({a, t}, {p});
  ASSERT_EQ(run.items, 1);
  ASSERT_EQ(run.topics, 1);

  // An element outside the run changes nothing.
  db.RemoveFromSubsetLearning(outside, etItem);
  db.MoveToSubsetPending(outside, etItem);
  EXPECT_FALSE(db.InSubsetLearning(outside));
  EXPECT_EQ(Entries(run.dueList.get()), (Elements{a, t}));
  EXPECT_EQ(Entries(run.pendingList.get()), Elements{p});

  // Forgotten: the item moves from the due list to the end of the pending list.
  db.MoveToSubsetPending(a, etItem);
  EXPECT_EQ(Entries(run.dueList.get()), Elements{t});
  EXPECT_EQ(Entries(run.pendingList.get()), (Elements{p, a}));
  EXPECT_EQ(run.items, 0);
  // A pending element forgotten again goes to the end once more.
  db.MoveToSubsetPending(p, etItem);
  EXPECT_EQ(Entries(run.pendingList.get()), (Elements{a, p}));
  EXPECT_TRUE(db.InSubsetLearning(a));

  // Taken out of the schedule: the topic leaves the due list and its count.
  db.RemoveFromSubsetLearning(t, etTopic);
  EXPECT_EQ(Entries(run.dueList.get()), Elements{});
  EXPECT_EQ(run.topics, 0);
  EXPECT_FALSE(db.InSubsetLearning(t));

  // Without an active run nothing is held.
  db.FreeBranchLearning();
  EXPECT_FALSE(db.InSubsetLearning(a));
  db.MoveToSubsetPending(a, etItem);
  db.RemoveFromSubsetLearning(a, etItem);
  EXPECT_FALSE(db.IsSubsetLearningActive());
  EXPECT_TRUE(boxes.shown.empty());
}

// A branch run is named by the branch's title with every letter, which the message that
// ends the run names; a long title is cut between characters, never inside one.
TEST_F(SubsetLearningTest, ABranchRunIsNamedByItsTitleWithEveryLetter) {
  std::vector<std::u16string> titles = test::TitlesInScripts();
  std::u16string longTitle;
  while (longTitle.size() < 80) longTitle += u"\u010d\u00e1\u0161 \U0001F600 ";
  titles.push_back(longTitle);
  for (const std::u16string& title : titles) {
    SCOPED_TRACE(WideToUtf8(title));
    const std::int32_t branch = Add(etTopic, esDismissed);
    Add(etItem, esMemorized, 1, 1, branch);
    {
      TStoreOperation operation;
      db.SetTitleText(branch, title);
    }
    ASSERT_TRUE(db.StartBranchLearning(branch));
    std::u16string wide;
    ASSERT_TRUE(DecodeUtf8(run.name, wide)) << run.name;
    if (title != longTitle) EXPECT_EQ(wide, title);
    else EXPECT_EQ(wide, ShortenString(title, 60));
    db.FreeBranchLearning();
  }
}

TEST_F(SubsetLearningTest, BranchRunsAndResumedRuns) {
  // 1 ( geo ( c1 ( c2 ) ), other )
  const std::int32_t geo = Add(etTopic, esDismissed);
  const std::int32_t c1 = Add(etItem, esMemorized, 1, 1, geo);
  const std::int32_t c2 = Add(etItem, esPending, 0, 0, c1);
  const std::int32_t other = Add(etItem, esMemorized, 1, 1);
  const std::string title = "Geography of the world: capitals, rivers, mountains and other features";
  db.SetTitleText(geo, Cp1252ToWide(title));
  db.PendingQueue()->AddElement(c2, false);

  run.kind = lkMaterialReview;  // the caller's kind stays
  ASSERT_TRUE(db.StartBranchLearning(geo));
  EXPECT_EQ(Entries(run.dueList.get()), Elements{c1});
  EXPECT_EQ(Entries(run.pendingList.get()), Elements{c2});
  EXPECT_EQ(run.kind, lkMaterialReview);
  EXPECT_EQ(run.branch, geo);
  EXPECT_EQ(run.subsetFile, "");
  EXPECT_EQ(run.name, ShortenAnsiString(title, 60));
  EXPECT_LE(run.name.size(), 60u);
  EXPECT_EQ(run.name.rfind("Geography of the world", 0), 0u);

  // Interrupted: the record stays, the lists go. The next request rebuilds the run from
  // the branch, as the elements are now (c1 was repeated today meanwhile).
  run.dueList.reset();
  run.pendingList.reset();
  TItemInfo record{};
  db.ReadElementData(c1, record);
  record.LastRepetition = kToday;
  {
    TStoreOperation operation;
    ASSERT_TRUE(db.WriteElementData(c1, record));
  }
  SetLearningStage(lsNewMaterial);
  EXPECT_EQ(db.GetNextSubsetRepetition(), c2);
  EXPECT_TRUE(db.IsSubsetLearningActive());
  EXPECT_EQ(Entries(run.dueList.get()), Elements{});
  EXPECT_EQ(run.branch, geo);

  // A subset run resumes from its file in the same way.
  const std::string file = SubsetFile({other, c1});
  ASSERT_TRUE(db.StartSubsetLearning(lkSubsetLearning, "Capitals", file));
  run.dueList.reset();
  run.pendingList.reset();
  EXPECT_EQ(db.GetNextSubsetRepetition(), other);
  EXPECT_EQ(run.name, "Capitals");
  EXPECT_EQ(run.subsetFile, file);
  EXPECT_EQ(Entries(run.dueList.get()), Elements{other});
  EXPECT_TRUE(boxes.shown.empty());
}

// A subset run keeps its highlight text when its lists are prepared again (the run freed
// in between) and across the close and open of the collection ("Highlight string" of
// section "Learning").
TEST_F(SubsetLearningTest, TheHighlightTextStaysWithItsRun) {
  const std::int32_t due = Add(etItem, esMemorized, 1, 1);
  const std::string file = SubsetFile({due});
  ASSERT_TRUE(db.StartSubsetLearning(lkSubsetLearning, "Capitals", file));
  run.highlight = "Łódź";  // as a browser's learning sets it
  run.dueList.reset();
  run.pendingList.reset();
  EXPECT_EQ(db.GetNextSubsetRepetition(), due);
  EXPECT_EQ(run.highlight, "Łódź");

  db.CloseCollection();
  run = TSubsetLearnRec{};
  CollectionOptions() = TCollectionOptions{};
  std::string path = home.File("study.Kno");
  db.OpenCollection(path, false);
  ASSERT_TRUE(db.CollectionOpen());
  EXPECT_EQ(CollectionOptions().highlightString, "Łódź");
  EXPECT_EQ(run.highlight, "Łódź");
  EXPECT_EQ(run.subsetFile, file);

}

}  // namespace
}  // namespace qv
