// A fresh collection "study" in a temporary program folder with a clock the test moves
// from day to day, and the steps of learning as the element window takes them: memorize,
// preview a grade (the collection's repetition preview set as the element window sets
// it), commit the previewed grade, or take the preview back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "foundation/access_mode.h"
#include "collection/collection_options.h"
#include "collection/database.h"
#include "collection/distributions.h"
#include "collection/learning_queues.h"
#include "collection/pending_repetition.h"
#include "foundation/clock.h"
#include "foundation/dates.h"
#include "foundation/queue.h"
#include "foundation/random_source.h"
#include "scheduling/item_repetition.h"
#include "foundation/settings.h"
#include "support/fixed_sources.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"

namespace qv::test {

class TStatisticsServicesStub final : public TDatabaseServices {
 public:
  std::string DescribeElement(TDatabase&, std::int32_t n) override { return "Element #" + std::to_string(n); }
  std::int32_t* ChangeCounter() override { return &counter; }
  std::int32_t counter = 0;
};

class StatisticsCollection : public ::testing::Test {
 protected:
  void SetUp() override {
    previousClock_ = InstallClock(&clock);
    previousRandom_ = InstallRandomSource(&random_);
    SetAccessMode(amFull);
    CollectionOptions() = TCollectionOptions{};
    Settings().midnightShift = 0;
    Settings().alarmTime = 0;
    SetLearningStage(lsNone);
    SetLearningMode(lmOutstanding);
    db.InstallServices(&services_);
    std::string path = home.File("study.Kno");
    db.SetSilentCreate(true);
    db.OpenCollection(path, false);
    ASSERT_TRUE(db.CollectionOpen());
  }
  void TearDown() override {
    ClearPendingRepetition(db);
    db.CloseCollection();
    InstallClock(previousClock_);
    InstallRandomSource(previousRandom_);
    SetLearningMode(lmNotLearning);
    SetAccessMode(amFull);
  }

  // The clock at 10:00 of the collection day; today's outstanding elements collected.
  void GoToDay(int day) {
    clock.now = kDayOne + (day - 1);
    db.ClearTodayCache();
    db.CollectTodaysOutstanding(true);
  }
  std::int32_t AddItem() { return Add(etItem); }
  std::int32_t Add(TElementType type) {
    // A new element waits in the pending queue, as the element window appends it.
    const std::int32_t n = db.AddElement(0, 1, type, 0);
    EXPECT_GT(n, 0);
    if (TQueue* pending = db.PendingQueue()) pending->AddElement(n, false);
    return n;
  }
  TItemInfo Record(std::int32_t n) {
    TItemInfo record{};
    db.ReadElementData(n, record);
    return record;
  }

  // The element window's preview of grading the item: the algorithm's outcome and the
  // changes the commit will make to the collection's figures.
  void PreviewGrade(std::int32_t n, std::uint8_t grade) {
    grade_ = grade;
    db.ComputeRepetitionResults(n, grade, false, outcome_);
    const TItemInfo record = Record(n);
    TPendingRepetition d;
    const TQueue* drill = db.DrillQueue();
    const bool inDrill = drill && drill->Contains(n);
    if (grade >= 4 && inDrill) d.finalDrill = -1;
    if (grade < 4 && !CollectionOptions().skipDrill && !inDrill) d.finalDrill = 1;
    if (record.Repetitions == 0 && record.Status != esMemorized) {
      d.memorized = 1;
      d.pending = -1;
      d.newElements = 1;
    } else {
      if (db.Today() >= record.LastRepetition + record.Interval) d.outstandingItems = -1;
      d.measuredForgettingIndex = NewMeasuredForgettingIndex(db, grade >= 3);
      d.itemBurdenChange = db.GetBurdenChange(record.Interval, static_cast<std::uint16_t>(outcome_.NewInterval));
      d.lapse = grade < 3;
      d.itemRepetition = true;
      d.lapsesAverageChange = db.GetLapsesAverageChange(outcome_.Lapses, outcome_.NewLapses);
    }
    SetPendingRepetition(db, d);
  }
  // The commit of the previewed grade, as the element window makes it in outstanding
  // learning: the repetition, today's counters, the final drill, the preview cleared.
  void CommitPreview(std::int32_t n) {
    const TPendingRepetition deltas = PendingRepetition(db);
    CollectionOptions().maxOutstanding += deltas.newElements;
    db.CommitItemOptimizationData(n, outcome_, false);
    TCollectionOptions& options = CollectionOptions();
    if (grade_ < 3) ++options.lapses;
    ++options.repetitions;
    if (TQueue* drill = db.DrillQueue()) {
      drill->RemoveElement(n);
      if (grade_ < 4 && !options.skipDrill) drill->AddElement(n, false);
    }
    ClearPendingRepetition(db);
  }
  void Grade(std::int32_t n, std::uint8_t grade) {
    PreviewGrade(n, grade);
    CommitPreview(n);
  }

  TTempHome home;
  TRecordingBoxes boxes;
  TDatabase db;
  TTestClock clock;

 private:
  TStatisticsServicesStub services_;
  TZeroRandom random_;
  TClock* previousClock_ = nullptr;
  TRandomSource* previousRandom_ = nullptr;
  TItemOptimizationData outcome_;
  std::uint8_t grade_ = 0;
};

}  // namespace qv::test
