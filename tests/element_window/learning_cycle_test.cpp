// The learning cycle on a real collection: question, answer, grade, preview and commit of
// outstanding items, the final drill, new material, topics, cancelling a grade and
// leaving a graded element.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "platform/ini_file.h"
#include "browsing/element_search.h"
#include "foundation/queue.h"
#include "foundation/store_journal.h"
#include "foundation/strings.h"

#include "collection/history_text.h"
#include "collection/history_validation.h"
#include "element_window/element_window_fixture.h"
#include "scheduling/optimization_record.h"

namespace qv {
namespace {

using test::ElementWindowTest;

class LearningCycleTest : public ElementWindowTest {};

TEST_F(LearningCycleTest, NothingToLearnSaysSoAndDoesNotStartLearning) {
  window->LearnClick();
  EXPECT_EQ(boxes.LastText(), "Nothing more to learn");
  EXPECT_EQ(window->LearningMode(), 0);
  EXPECT_EQ(window->DisplayedElement(), 0);
}

TEST_F(LearningCycleTest, OutstandingItemFromQuestionToCommittedRepetition) {
  const std::int32_t n = AddItem(u"capital of France?", u"Paris");
  Memorize(n);
  GoToDay(2);
  const TItemInfo before = Record(n);
  const std::size_t historyBefore = HistoryRecords();

  window->LearnClick();
  ASSERT_EQ(window->DisplayedElement(), n);
  EXPECT_EQ(window->ElementMode(), emQuestion);
  EXPECT_EQ(view.page, TLearningBarPage::ShowAnswer);
  EXPECT_EQ(VisibleComponents(), std::vector<int>{1});

  window->ShowAnswerClick();
  EXPECT_EQ(window->ElementMode(), emAnswer);
  EXPECT_EQ(view.page, TLearningBarPage::Grade);
  EXPECT_EQ((VisibleComponents()), (std::vector<int>{1, 2}));

  // The grade is only previewed: nothing reaches the disk yet.
  window->GradeClick(4);
  EXPECT_EQ(window->ElementMode(), emGraded);
  EXPECT_EQ(view.page, TLearningBarPage::NextRepetition);
  EXPECT_EQ(view.comboIndex, 1);
  EXPECT_EQ(PendingRepetition(db).outstandingItems, -1);
  EXPECT_TRUE(PendingRepetition(db).itemRepetition);
  EXPECT_EQ(db.GetOutstandingCount(true), 0);
  EXPECT_EQ(Record(n).Repetitions, before.Repetitions);
  EXPECT_EQ(HistoryRecords(), historyBefore);

  window->NextRepetitionClick();
  const TItemInfo after = Record(n);
  EXPECT_EQ(after.Repetitions, before.Repetitions + 1);
  EXPECT_EQ(after.LastRepetition, 2);
  EXPECT_GT(after.Interval, 0);
  EXPECT_EQ(HistoryRecords(), historyBefore + 1);
  EXPECT_EQ(OnDisk("drill.dat").count(n), 0u);
  EXPECT_EQ(Held(db.OutstandingQueue()).count(n), 0u);
  EXPECT_EQ(PendingRepetition(db), TPendingRepetition{});
  EXPECT_EQ(CollectionOptions().repetitions, 1);
  // Nothing is left: learning ends with the notice.
  EXPECT_EQ(boxes.LastText(), "Nothing more to learn");
  EXPECT_EQ(window->LearningMode(), 0);
  EXPECT_EQ(window->SavedLearningMode(), 1);
  EXPECT_EQ(window->ElementMode(), emPresentation);
}

// The grade's commit (history, records, schedule, workload, header, the day's counters)
// is one store operation whose writes wait for its commit record: nothing is forced to
// the disk before that record, and its one sync is all the grade waits for.
TEST_F(LearningCycleTest, TheGradeOfTheCycleForcesNothingBeforeItsCommit) {
  const std::int32_t n = AddItem(u"first?", u"1");
  Memorize(n);
  GoToDay(2);
  // Opened anew: the grade is the first change of the files it writes.
  window.reset();
  db.CloseCollection();
  std::string path = home.File("study.Kno");
  db.OpenCollection(path, false);
  ASSERT_TRUE(db.CollectionOpen());
  window = std::make_unique<TElWind>(db, view);
  window->LearnClick();
  ASSERT_EQ(window->DisplayedElement(), n);
  window->ShowAnswerClick();
  window->GradeClick(4);
  // The syncs made so far at each step of the journal (a write, a commit record).
  std::vector<std::int64_t> syncsAtSteps;
  InstallStoreWriteProbe([&](std::int64_t) { syncsAtSteps.push_back(StoreJournalSyncCount()); });
  const std::int64_t syncs = StoreJournalSyncCount();
  window->StopButtonClick();
  InstallStoreWriteProbe(nullptr);
  ASSERT_FALSE(syncsAtSteps.empty());
  EXPECT_EQ(syncsAtSteps.front(), syncs);
  EXPECT_EQ(Record(n).LastRepetition, 2);
  EXPECT_EQ(CollectionOptions().repetitions, 1);
}

TEST_F(LearningCycleTest, FinalDrillRepeatsFailedItemsUncountedUntilRecalled) {
  const std::int32_t n = AddItem(u"q");
  Memorize(n);
  GoToDay(2);
  window->LearnClick();
  window->ShowAnswerClick();
  window->GradeClick(3);  // a pass, yet below 4: the item enters the final drill
  EXPECT_EQ(PendingRepetition(db).finalDrill, 1);
  window->NextRepetitionClick();
  EXPECT_EQ(OnDisk("drill.dat"), std::set<std::int32_t>{n});
  EXPECT_EQ(CollectionOptions().lapses, 0);

  // Outstanding queue empty, nothing pending: the drill follows without a question.
  EXPECT_EQ(window->LearningStage(), lsFinalDrill);
  EXPECT_EQ(window->DisplayedElement(), n);
  EXPECT_EQ(window->ElementMode(), emQuestion);
  EXPECT_TRUE(window->IsRepetitionUncounted());
  const TItemInfo committed = Record(n);
  const std::size_t history = HistoryRecords();

  window->ShowAnswerClick();
  window->GradeClick(2);
  window->NextRepetitionClick();  // still in the drill, the schedule untouched
  EXPECT_EQ(window->DisplayedElement(), n);
  EXPECT_EQ(OnDisk("drill.dat"), std::set<std::int32_t>{n});
  EXPECT_EQ(Record(n).Interval, committed.Interval);
  EXPECT_EQ(Record(n).Lapses, committed.Lapses);
  EXPECT_EQ(HistoryRecords(), history);
  EXPECT_EQ(CollectionOptions().repetitions, 1);

  window->ShowAnswerClick();
  window->GradeClick(5);
  EXPECT_EQ(PendingRepetition(db).finalDrill, -1);
  window->NextRepetitionClick();
  EXPECT_TRUE(OnDisk("drill.dat").empty());
  EXPECT_EQ(boxes.LastText(), "Nothing more to learn");
  EXPECT_EQ(window->LearningMode(), 0);
}

TEST_F(LearningCycleTest, SkipDrillKeepsFailedItemsOutOfTheDrill) {
  CollectionOptions().skipDrill = true;
  const std::int32_t n = AddItem(u"q");
  Memorize(n);
  GoToDay(2);
  window->LearnClick();
  window->ShowAnswerClick();
  window->GradeClick(1);
  EXPECT_EQ(PendingRepetition(db).finalDrill, 0);
  EXPECT_TRUE(PendingRepetition(db).lapse);
  window->NextRepetitionClick();
  EXPECT_TRUE(OnDisk("drill.dat").empty());
  EXPECT_EQ(Record(n).Lapses, 1);
  EXPECT_EQ(CollectionOptions().lapses, 1);
  // The day's counters are on disk when the repetition is committed.
  TIniFile options(db.CollectionFile("collection.ini"));
  EXPECT_EQ(options.ReadInteger("Stats", "Lapses", -1), 1);
  EXPECT_EQ(options.ReadInteger("Stats", "Repetitions", -1), 1);
}

TEST_F(LearningCycleTest, NewMaterialIsTakenWithoutAQuestionBelowAHundredMemorized) {
  const std::int32_t n = AddItem(u"new one");
  db.PendingQueue()->AddElement(n, false);  // as the contents window does for a new element
  window->LearnClick();
  EXPECT_EQ(boxes.Count("MsgDialogYesNoCancel"), 0);
  EXPECT_EQ(window->LearningStage(), lsNewMaterial);
  EXPECT_EQ(window->DisplayedElement(), n);
  window->ShowAnswerClick();
  window->GradeClick(5);
  EXPECT_EQ(PendingRepetition(db).memorized, 1);
  EXPECT_EQ(PendingRepetition(db).pending, -1);
  EXPECT_EQ(PendingRepetition(db).newElements, 1);
  window->NextRepetitionClick();
  EXPECT_EQ(Record(n).Status, esMemorized);
  EXPECT_EQ(OnDisk("intact.dat").count(n), 0u);
  EXPECT_EQ(CollectionOptions().maxOutstanding, 1);
}

// A new item's first graded repetition keeps the grade given, in its history (the history
// window and the text backup read it there) and in what follows from it: the A-Factor
// grows with the grade, a grade below 4 keeps the item in the final drill. Both ways a new
// item meets its first grade: learned as new material, and added (memorized at once, with
// no grade given) then graded in the final drill the same day.
TEST_F(LearningCycleTest, ANewItemsFirstGradedRepetitionKeepsTheGradeGiven) {
  for (const bool addedAndMemorized : {false, true}) {
    std::int32_t previousAFactor = 0;
    for (std::uint8_t grade = 0; grade <= 5; ++grade) {
      SCOPED_TRACE(std::string(addedAndMemorized ? "added, graded in the drill" : "new material") + ", grade " +
                   std::to_string(grade));
      const std::int32_t n = AddItem(u"question");
      TItemInfo memorized{};
      if (addedAndMemorized) {
        ASSERT_TRUE(db.CommitElement(n, -1, false));  // as adding an item from the element window does
        memorized = Record(n);
      } else {
        db.PendingQueue()->AddElement(n, false);
      }
      window->LearnClick();
      ASSERT_EQ(window->DisplayedElement(), n);
      EXPECT_EQ(window->LearningStage(), addedAndMemorized ? lsFinalDrill : lsNewMaterial);
      window->ShowAnswerClick();
      window->GradeClick(grade);
      window->NextRepetitionClick();
      const TItemInfo record = Record(n);
      ASSERT_EQ(record.Status, esMemorized);
      EXPECT_EQ(record.Repetitions, 1);
      EXPECT_EQ(record.Lapses, 0);
      EXPECT_GT(record.Interval, 0);
      if (addedAndMemorized) {
        EXPECT_EQ(record.Interval, memorized.Interval);  // a first interval does not depend on the grade
        if (grade == 4) {
          EXPECT_EQ(record.AFactor, memorized.AFactor);
        }
      }
      TElementHistory history;
      std::int32_t head = 0;
      {
        THistoryScope open(db);
        ReadCheckedElementHistory(db, n, history, head);
      }
      ASSERT_EQ(history.size(), 1u);
      EXPECT_EQ(history[0].Grade, grade);
      EXPECT_EQ(history[0].Rep, 1);
      EXPECT_EQ(history[0].AFactor, record.AFactor);
      TStringList lines;
      ElementHistoryToStrings(db, n, lines);
      ASSERT_EQ(lines.Count(), 1);
      EXPECT_NE(lines[0].find(" Grade=" + std::to_string(grade) + " "), std::string::npos) << lines[0];
      EXPECT_GT(record.AFactor, previousAFactor);
      previousAFactor = record.AFactor;
      EXPECT_EQ(OnDisk("drill.dat").count(n), grade < 4 ? 1u : 0u);
      if (addedAndMemorized && grade < 4) {
        // Drilled again, the item has its first grade: a later one changes nothing.
        ASSERT_EQ(window->DisplayedElement(), n);
        window->ShowAnswerClick();
        window->GradeClick(5);
        window->NextRepetitionClick();
        EXPECT_EQ(Record(n).AFactor, record.AFactor);
        TStringList again;
        ElementHistoryToStrings(db, n, again);
        EXPECT_EQ(again.Count(), 1);
        EXPECT_EQ(again[0], lines[0]);
      }
      window->StopLearning(true);
      db.CutDrills();
      db.DismissElement(n);  // out of the way of the next grade
    }
  }
}

// Six new items learned as new material, graded 5 down to 0, each through Show Answer, a
// grade and Next Repetition. Memorizing gives every grade the same first interval and no
// lapse: the interval comes from the first column of the O-Factor matrix in the row of no
// lapses, spread around it (here not at all), and a lapse is a failing grade of an item
// already repeated. What the grade decides is the A-Factor, 0.6 x (3 + 0.3 x (grade - 4)) +
// 0.4 x the A-Factor before, whether the item waits in the final drill (a grade below 4),
// and the day's lapses (a grade below 3). The first grade of the curve is the grade of the
// next repetition, so none is stored yet.
TEST_F(LearningCycleTest, FirstLearningOfNewItemsStoresWhatEachGradeGives) {
  struct TCase {
    std::uint8_t grade;
    std::uint16_t aFactor;  // thousandths
  };
  const TCase cases[] = {{5, 3180}, {4, 3000}, {3, 2820}, {2, 2640}, {1, 2460}, {0, 2280}};
  std::vector<std::int32_t> items;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    items.push_back(AddItem(u"question"));
    db.PendingQueue()->AddElement(items.back(), false);
  }
  GoToDay(5);
  const std::int32_t today = db.Today();
  const double firstInterval = db.OptimizationRecord().OFMatrix[0][0] / 1000.0;  // row 1, column 1
  const std::uint16_t expectedInterval = static_cast<std::uint16_t>(std::lround(firstInterval + 0.5));
  ASSERT_EQ(expectedInterval, 3);  // 2.484 days in a new collection, rounded after adding 0.5

  window->LearnClick();
  std::set<std::int32_t> drilled;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const TCase& k = cases[i];
    SCOPED_TRACE("grade " + std::to_string(k.grade));
    ASSERT_EQ(window->LearningStage(), lsNewMaterial);
    ASSERT_EQ(window->DisplayedElement(), items[i]);
    const std::uint16_t lapsesBefore = CollectionOptions().lapses;
    const std::uint16_t repetitionsBefore = CollectionOptions().repetitions;
    window->ShowAnswerClick();
    window->GradeClick(k.grade);
    EXPECT_EQ(window->RepetitionOutcome().NewLapses, 0);
    EXPECT_EQ(window->RepetitionOutcome().NewRepetitions, 1);
    window->NextRepetitionClick();

    const TItemInfo record = Record(items[i]);
    EXPECT_EQ(record.Status, esMemorized);
    EXPECT_EQ(record.Repetitions, 1);
    EXPECT_EQ(record.Lapses, 0);
    EXPECT_EQ(record.FirstGrade, 6);
    EXPECT_EQ(record.AFactor, k.aFactor);
    EXPECT_EQ(record.Interval, expectedInterval);
    EXPECT_EQ(record.UFactor, expectedInterval * 1000);  // the U-Factor of a first interval is the interval
    EXPECT_EQ(record.LastRepetition, today);
    if (k.grade < 4) drilled.insert(items[i]);
    EXPECT_EQ(OnDisk("drill.dat"), drilled);
    EXPECT_EQ(CollectionOptions().lapses - lapsesBefore, k.grade < 3 ? 1 : 0);
    EXPECT_EQ(CollectionOptions().repetitions - repetitionsBefore, 1);
    TElementHistory history;
    std::int32_t head = 0;
    {
      THistoryScope open(db);
      ReadCheckedElementHistory(db, items[i], history, head);
    }
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].Grade, k.grade);
    EXPECT_EQ(history[0].Laps, 0);
  }
  // All six fall due together, on the day the first interval gives.
  std::int32_t dueItems = 0, dueTopics = 0;
  EXPECT_EQ(db.GetWorkload(today + expectedInterval, dueItems, dueTopics), 6);
  // The new material done, the items failed or merely passed are drilled the same day.
  EXPECT_EQ(window->LearningStage(), lsFinalDrill);
  EXPECT_TRUE(drilled.count(window->DisplayedElement()));
}

// What the statistics add while a grade is previewed is what the commit then changes: the
// burden (with the scheduled interval, also for a late repetition, and for a first one)
// and the day's repetitions and lapses.
TEST_F(LearningCycleTest, PreviewedBurdenAndDayCountsAreWhatTheCommitChanges) {
  struct TCase {
    const char* name;
    bool firstRepetition;
    std::uint8_t grade;
  };
  const TCase cases[] = {{"a new item", true, 5}, {"a new item failed", true, 1},
                         {"a late item", false, 4}, {"a late item forgotten", false, 2}};
  int day = 1;
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.name);
    const std::int32_t n = AddItem(u"question");
    if (k.firstRepetition) {
      db.PendingQueue()->AddElement(n, false);
    } else {
      Memorize(n);  // due the next day, repeated five days late
      day += 6;
    }
    GoToDay(day);
    const double burden = Real48ToDouble(db.Header().ItemBurden);
    const TCollectionOptions options = CollectionOptions();
    window->LearnClick();
    ASSERT_EQ(window->DisplayedElement(), n);
    window->ShowAnswerClick();
    window->GradeClick(k.grade);
    const TPendingRepetition preview = PendingRepetition(db);
    window->NextRepetitionClick();
    ASSERT_EQ(Record(n).Status, esMemorized);
    EXPECT_NEAR(Real48ToDouble(db.Header().ItemBurden) - burden, preview.itemBurdenChange, 1e-9);
    EXPECT_EQ(CollectionOptions().repetitions - options.repetitions, preview.itemRepetition ? 1 : 0);
    EXPECT_EQ(CollectionOptions().lapses - options.lapses, preview.lapse ? 1 : 0);
    EXPECT_TRUE(preview.itemRepetition);
    window->StopLearning(true);
    db.CutDrills();
    db.DismissElement(n);  // out of the way of the next case
  }
}

TEST_F(LearningCycleTest, ItemWithoutAnswerComponentGoesStraightToGrading) {
  const std::int32_t n = AddItem(u"just a question", u"");
  Memorize(n);
  GoToDay(2);
  window->LearnClick();
  EXPECT_EQ(window->ElementMode(), emAnswer);
  EXPECT_EQ(view.page, TLearningBarPage::Grade);
}

TEST_F(LearningCycleTest, CancelTakesTheGradeBackWithoutWriting) {
  const std::int32_t n = AddItem(u"q");
  Memorize(n);
  GoToDay(2);
  const std::size_t history = HistoryRecords();
  window->LearnClick();
  window->ShowAnswerClick();
  window->GradeClick(2);
  window->RepetitionCancelClick();
  EXPECT_EQ(window->ElementMode(), emAnswerAgain);
  EXPECT_EQ(view.page, TLearningBarPage::Grade);
  EXPECT_EQ(PendingRepetition(db), TPendingRepetition{});
  EXPECT_FALSE(window->RepetitionDataShown());
  EXPECT_EQ(window->LearningMode(), 1);
  // Leaving now commits nothing: no grade is pending.
  window->GoToElement(1);
  EXPECT_EQ(HistoryRecords(), history);
  EXPECT_EQ(Record(n).LastRepetition, 1);
}

TEST_F(LearningCycleTest, GradeComboRecomputesTheOutcomeForTheChosenGrade) {
  const std::int32_t n = AddItem(u"q");
  Memorize(n);
  GoToDay(2);
  window->LearnClick();
  window->ShowAnswerClick();
  window->GradeClick(5);
  const std::int32_t bright = window->RepetitionOutcome().NewInterval;
  window->GradeComboChange(3);  // "Fail"
  EXPECT_EQ(window->Grade(), 2);
  EXPECT_EQ(window->ElementMode(), emGraded);
  EXPECT_TRUE(PendingRepetition(db).lapse);
  EXPECT_LT(window->RepetitionOutcome().NewInterval, bright);
}

TEST_F(LearningCycleTest, LeavingAGradedItemCommitsItsGradeButDropsATopicsReview) {
  const std::int32_t item = AddItem(u"q");
  const std::int32_t topic = AddTopic();
  Memorize(item);
  Memorize(topic);
  GoToDay(2);
  window->LearnClick();
  ASSERT_EQ(window->DisplayedElement(), item);
  window->ShowAnswerClick();
  window->GradeClick(4);
  window->GoToElement(1);
  EXPECT_EQ(Record(item).LastRepetition, 2);
  EXPECT_EQ(window->ElementMode(), emPresentation);

  // The topic opens graded; navigating away drops its review.
  window->EnterForRepetition(topic);
  EXPECT_EQ(window->ElementMode(), emGraded);
  EXPECT_EQ(window->Grade(), 4);
  EXPECT_EQ(view.page, TLearningBarPage::NextRepetition);
  EXPECT_GT(window->TopicInterval(), 0);
  window->GoToElement(1);
  EXPECT_EQ(Record(topic).LastRepetition, 1);

  // Stop commits it.
  window->EnterForRepetition(topic);
  window->StopButtonClick();
  EXPECT_EQ(Record(topic).LastRepetition, 2);
  EXPECT_EQ(window->ElementMode(), emPresentation);

  // A new topic's dropped review adds nothing to the day's scheduled repetitions; its
  // committed one adds itself once.
  const std::int32_t fresh = AddTopic();
  db.PendingQueue()->AddElement(fresh, false);
  const std::int32_t scheduled = CollectionOptions().maxOutstanding;
  window->LearnClick();
  ASSERT_EQ(window->DisplayedElement(), fresh);
  ASSERT_EQ(PendingRepetition(db).newElements, 1);
  window->GoToElement(1);
  EXPECT_EQ(CollectionOptions().maxOutstanding, scheduled);
  window->LearnClick();
  ASSERT_EQ(window->DisplayedElement(), fresh);
  window->StopButtonClick();
  EXPECT_EQ(CollectionOptions().maxOutstanding, scheduled + 1);
}

// A topic's review stores the next repetition its preview showed: the interval is drawn
// once, when the topic opens graded, not again when Next Repetition or Stop commits it. The
// program's own generator (seeded, so the run repeats) spreads the interval, and a long
// interval gives the spread room.
TEST_F(LearningCycleTest, ATopicsReviewStoresThePreviewedNextRepetition) {
  InstallRandomSource(nullptr);
  Randomize(20240315);
  struct TCase {
    const char* name;
    bool stop;
  };
  const TCase cases[] = {{"Next Repetition", false}, {"Stop", true}};
  int day = 1;
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.name);
    const std::int32_t topic = AddTopic();
    ASSERT_TRUE(db.CommitElement(topic, 300, false));
    db.CutDrills();
    day += 300;
    GoToDay(day);
    window->LearnClick();
    ASSERT_EQ(window->DisplayedElement(), topic);
    ASSERT_EQ(window->ElementMode(), emGraded);
    const std::int32_t previewed = window->TopicInterval();
    ASSERT_GT(previewed, 300);
    if (k.stop)
      window->StopButtonClick();
    else
      window->NextRepetitionClick();
    const TItemInfo after = Record(topic);
    EXPECT_EQ(after.LastRepetition, db.Today());
    EXPECT_EQ(after.Interval, previewed);
    window->StopLearning(true);
    db.DismissElement(topic);  // out of the way of the next case
  }
}

TEST_F(LearningCycleTest, CancelOnATopicsReviewEndsLearning) {
  const std::int32_t topic = AddTopic();
  Memorize(topic);
  GoToDay(2);
  window->LearnClick();
  ASSERT_EQ(window->DisplayedElement(), topic);
  ASSERT_EQ(window->ElementMode(), emGraded);
  window->RepetitionCancelClick();
  EXPECT_EQ(window->LearningMode(), 0);
  EXPECT_EQ(window->ElementMode(), emPresentation);
  EXPECT_EQ(Record(topic).LastRepetition, 1);
}

TEST_F(LearningCycleTest, WhichRepetitionsCount) {
  const std::int32_t pending = AddItem(u"p");
  const std::int32_t memorized = AddItem(u"m");
  Memorize(memorized);
  window->GoToElement(pending);
  struct Case {
    std::uint8_t mode;
    TLearningStage stage;
    std::int32_t element;
    bool uncounted;
  } cases[] = {
      {0, lsNone, pending, true},         {1, lsOutstanding, pending, false},
      {1, lsFinalDrill, pending, true},   {3, lsNewMaterial, pending, false},
      {6, lsNewMaterial, pending, false}, {6, lsNewMaterial, memorized, true},
      {7, lsNewMaterial, pending, true},  {8, lsOutstanding, pending, true},
  };
  for (const Case& c : cases) {
    window->GoToElement(c.element);
    SetLearningMode(c.mode);
    SetLearningStage(c.stage);
    EXPECT_EQ(window->IsRepetitionUncounted(), c.uncounted) << int(c.mode) << " " << int(c.stage) << " " << c.element;
  }
}

TEST_F(LearningCycleTest, DecliningToResumeAnInterruptedSubsetDiscardsIt) {
  SubsetLearnRec().kind = lkSubsetLearning;
  SubsetLearnRec().name = "chapter";
  SubsetLearnRec().date = "15.03.24";
  boxes.answers.push_back(idNo);
  window->LearnClick();
  ASSERT_EQ(boxes.Count("MsgDialogYesNoCancel"), 1);
  EXPECT_EQ(boxes.shown.front().text, "Resume subset learning?\r\nSubset: chapter\r\nDate: 15.03.24");
  EXPECT_EQ(SubsetLearnRec().kind, 0);
  EXPECT_EQ(boxes.LastText(), "Nothing more to learn");
}

// An interrupted run with a highlight text, resumed, makes that text the one that the
// elements' search highlights mark; a run without one leaves the last search text.
TEST_F(LearningCycleTest, AResumedRunHighlightsItsTextInTheElements) {
  const std::int32_t a = AddItem(u"Paris is the capital");
  TQueue subset;
  subset.AddElement(a, true);
  const std::string file = home.File("learn.sub");
  subset.SaveToFile(file);
  const TSearchState saved = SearchState();
  for (const char* highlight : {"Paris", ""}) {
    SCOPED_TRACE(highlight);
    SearchState().searchText = "river";
    SearchState().wideSearchText = u"river";
    SubsetLearnRec().kind = lkSubsetLearning;
    SubsetLearnRec().name = "capitals";
    SubsetLearnRec().subsetFile = file;
    SubsetLearnRec().highlight = highlight;
    boxes.answers = {idYes, idYes};  // resume, then go on with the pending elements
    window->LearnClick();
    const std::string expected = *highlight ? highlight : "river";
    EXPECT_EQ(SearchState().searchText, expected);
    EXPECT_EQ(SearchState().wideSearchText, Utf8ToWide(expected));
    window->StopLearning(true);
    db.FreeBranchLearning();
  }
  SearchState() = saved;
}

TEST_F(LearningCycleTest, ListLearningCountsOnlyPendingElementsAndEndsWithOK) {
  const std::int32_t a = AddItem(u"a");
  auto list = std::make_unique<TQueue>();
  list->AddElement(a, false);
  window->SetElementList(std::move(list));
  window->StartListLearning(true);
  ASSERT_EQ(window->DisplayedElement(), a);
  EXPECT_EQ(window->LearningMode(), 6);
  EXPECT_FALSE(window->IsRepetitionUncounted());
  window->ShowAnswerClick();
  window->GradeClick(4);
  window->NextRepetitionClick();
  EXPECT_EQ(Record(a).Status, esMemorized);
  EXPECT_EQ(boxes.LastText(), "OK");
  EXPECT_EQ(window->LearningMode(), 0);
}

}  // namespace
}  // namespace qv
