// A fresh collection "study" in a temporary program folder for the tests of subset
// processing, branch operations and branch learning: the change counter of the element
// operations is the subset operation's, the windows are recording fakes, and elements are
// added with their learning state written straight into their records.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/store_journal.h"
#include "collection/subset_learn_rec.h"
#include "foundation/access_mode.h"
#include "collection/collection_options.h"
#include "collection/database.h"
#include "collection/learning_queues.h"
#include "collection/subset_processing.h"
#include "foundation/clock.h"
#include "foundation/cp1252.h"
#include "foundation/dates.h"
#include "foundation/progress_box.h"
#include "foundation/queue.h"
#include "foundation/real48.h"
#include "scheduling/priority_queue.h"
#include "foundation/settings.h"
#include "support/fixed_sources.h"
#include "support/queue_entries.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"

namespace qv::test {

using Elements = std::vector<std::int32_t>;

constexpr int kBranchToday = 5;

class TBranchServices final : public TDatabaseServices {
 public:
  std::string DescribeElement(TDatabase&, std::int32_t n) override { return "Element #" + std::to_string(n); }
  std::int32_t* ChangeCounter() override { return &SubsetOperationState().changeCounter; }
  void ReportNoMoreRepetitions(TDatabase&) override { ++nothingToLearn; }
  int nothingToLearn = 0;
};

// A progress window that asks to cancel at the given poll (0: never).
class TCancelAtPollView final : public TProgressView {
 public:
  explicit TCancelAtPollView(int cancelAt, std::vector<std::string>* captions) : cancelAt_(cancelAt), captions_(captions) {}
  void SetCaption(const std::string& caption) override { captions_->push_back(caption); }
  bool PollCancel() override { return ++polls_ == cancelAt_; }

 private:
  int cancelAt_;
  int polls_ = 0;
  std::vector<std::string>* captions_;
};

class BranchCollectionTest : public ::testing::Test {
 public:
  void SetUp() override {
    previousClock_ = InstallClock(&clock_);
    SetAccessMode(amFull);
    CollectionOptions() = TCollectionOptions{};
    CollectionOptions().skipDrill = true;
    Settings().level = 0;
    Settings().interfaceLanguage = "None";
    SetLearningStage(lsNone);
    SetLearningMode(lmNotLearning);
    SubsetOperationState().blendSubset.reset();
    SubsetOperationState() = TSubsetOperationState{};
    previousFactory_ = InstallProgressViewFactory([this] { return std::make_unique<TCancelAtPollView>(cancelAtPoll, &captions); });
    db.InstallServices(&services);
    std::string path = home.File("study.Kno");
    db.SetSilentCreate(true);
    db.OpenCollection(path, false);
    ASSERT_TRUE(db.CollectionOpen());
    clock_.now = kDayOne + (kBranchToday - 1);
    db.ClearTodayCache();
    db.FreeBranchLearning();
    db.PendingQueue()->Clear(false);
    boxes.shown.clear();
    captions.clear();
  }
  void TearDown() override {
    db.FreeBranchLearning();
    db.CloseCollection();
    InstallProgressViewFactory(previousFactory_);
    InstallClock(previousClock_);
    SetLearningStage(lsNone);
    SetLearningMode(lmNotLearning);
    SetAccessMode(amFull);
  }

  // A new element under the anchor with the learning state written into its record; a
  // pending element is put at the end of the pending queue.
  std::int32_t Add(TElementType type, TElementStatus status, std::int32_t anchor = 1, int last = 0, int interval = 0) {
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
    if (status == esPending) db.PendingQueue()->AddElement(n, false);
    return n;
  }
  // A memorized element due today, scheduled as the collection schedules it.
  std::int32_t AddMemorized(TElementType type, std::int32_t anchor = 1) {
    const std::int32_t n = Add(type, esPending, anchor);
    EXPECT_TRUE(db.CommitElement(n, 1, true));
    return n;
  }
  // Writes the element's record in one store operation, as a command does.
  bool StoreRecord(std::int32_t n, const TItemInfo& record) {
    TStoreOperation operation;
    return db.WriteElementData(n, record);
  }
  TItemInfo Record(std::int32_t n) {
    TItemInfo record{};
    db.ReadElementData(n, record);
    return record;
  }
  TElementStatus Status(std::int32_t n) { return Record(n).Status; }
  double Ordinal(std::int32_t n) { return Real48ToDouble(Record(n).Ordinal); }
  std::string Title(std::int32_t n) { return WideToCp1252(db.GetTitleText(n)); }
  static TQueue* List(const Elements& elements, std::unique_ptr<TQueue>& holder) {
    holder = std::make_unique<TQueue>();
    for (std::int32_t n : elements) holder->AddElement(n, true);
    return holder.get();
  }

  TTempHome home;
  TRecordingBoxes boxes;
  TTestClock clock_;
  TBranchServices services;
  TDatabase db;
  int cancelAtPoll = 0;
  std::vector<std::string> captions;

 private:
  TClock* previousClock_ = nullptr;
  TProgressViewFactory previousFactory_;
};

}  // namespace qv::test
