// Power loss: a run of operations (adds, adds and edits of texts, memorizing, grades, drill
// and category changes, a text member renamed, deletes, moves, dismissals, an addition in
// steps, a queue's file replaced whole) and the close is logged at the level of the file
// system calls, with the journal emptied by a checkpoint every few operations,
// and the states a power loss can leave at random points of the log are built: what a sync
// forced, plus a random subset of the rest, the journal's last writes possibly torn. Each
// state must open without a message, with every store in agreement, and hold every
// operation that had returned before the cut (and the one in progress either whole or not
// at all). A power loss during some of those opens (their replay of the journal) must
// leave a state that opens to the same.
//
// QV_POWER_LOSS_STATES raises the number of states (at least 1,000 by default).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "collection/collection_options.h"
#include "collection/commits.h"
#include "collection/database.h"
#include "collection/element_steps.h"
#include "collection/learning_queues.h"
#include "foundation/access_mode.h"
#include "foundation/clock.h"
#include "foundation/queue.h"
#include "foundation/random_source.h"
#include "foundation/settings.h"
#include "foundation/store_journal.h"
#include "file_system_log.h"
#include "support/collection_agreement.h"
#include "support/fixed_sources.h"
#include "support/item_texts.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

class TSeededRandom final : public TRandomSource {
 public:
  int Random(int range) override { return range > 0 ? static_cast<int>(engine() % static_cast<unsigned>(range)) : 0; }
  double RandomReal() override { return std::uniform_real_distribution<double>(0, 1)(engine); }
  std::mt19937 engine{11};
};

// What an operation leaves that the user relies on: every element record and place in the
// tree, the repetition history and the elements waiting to be memorized.
std::string Fingerprint(TDatabase& db, const std::string& info) {
  std::string print = std::to_string(db.GetElementCount()) + ";";
  for (std::int32_t n = 1; n <= db.GetElementCount(); ++n) {
    TItemInfo record{};
    if (db.ReadElementData(n, record)) print.append(reinterpret_cast<const char*>(&record), sizeof record);
    print += std::to_string(db.GetParent(n)) + ",";
  }
  std::vector<std::int32_t> pending;
  if (TQueue* queue = db.PendingQueue())
    for (std::int32_t i = 1; i <= queue->Count(); ++i) pending.push_back(queue->GetElement(i));
  std::sort(pending.begin(), pending.end());
  for (std::int32_t n : pending) print += std::to_string(n) + ",";
  // The final drill in its order, and the texts of the elements that have components.
  print += ";";
  if (TQueue* drill = db.DrillQueue())
    for (std::int32_t i = 1; i <= drill->Count(); ++i) print += std::to_string(drill->GetElement(i)) + ",";
  for (std::int32_t n = 1; n <= db.GetElementCount(); ++n) {
    TItemInfo record{};
    if (!db.ReadElementData(n, record) || record.Status == esDeleted || record.ComponentPosition < 0) continue;
    const std::u16string texts = test::ItemTexts(db, n);
    print += std::to_string(n) + ":" + std::string(texts.begin(), texts.end()) + ";";
  }
  return print + ";" + test::ReadBytes(info + "/RepetitionHist.dat");
}

class PowerLossTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The syncs are what the log is about (the other tests run without them).
    SetStoreSyncs(true);
    previousClock_ = InstallClock(&clock_);
    InstallRandomSource(&random_);
    SetAccessMode(amFull);
    CollectionOptions() = TCollectionOptions{};
    Settings().level = 0;
    SetLearningStage(lsNone);
    SetLearningMode(lmOutstanding);
    db.SetSilentCreate(true);
    // A start: topics with items below them, half of the items memorized a month ago.
    Open(home.File("study.Kno"));
    ASSERT_TRUE(db.CollectionOpen());
    for (int i = 0; i < 4; ++i) {
      const std::int32_t topic = db.AddElement(0, 1, etTopic, 0);
      for (int j = 0; j < 4; ++j) {
        const std::int32_t item = db.AddElement(0, topic, etItem, 0);
        if (j % 2 == 0) db.CommitElement(item, -1, false);
      }
    }
    db.CloseCollection();
    clock_.now = test::kDayOne + 40;
    db.ClearTodayCache();
  }
  void TearDown() override {
    db.CloseCollection();
    SetStoreJournalCheckpointSize(0);
    InstallClock(previousClock_);
    InstallRandomSource(nullptr);
    SetLearningMode(lmNotLearning);
  }

  void Open(const std::string& kno) {
    std::string path = kno;
    db.OpenCollection(path, false);
  }

  std::int32_t Pick(std::mt19937& rng, bool (*accept)(const TItemInfo&)) {
    const std::int32_t count = db.GetElementCount();
    for (int draw = 0; draw < 30 && count > 1; ++draw) {
      const std::int32_t n = 2 + static_cast<std::int32_t>(rng() % static_cast<unsigned>(count - 1));
      TItemInfo record{};
      if (db.ReadElementData(n, record) && record.Status != esDeleted && accept(record)) return n;
    }
    return 0;
  }

  // One operation as the user starts it, drawn at random; `stepDone` runs after each step
  // of a command in steps but the last (each step is done for the user).
  void Operation(std::mt19937& rng, const std::function<void()>& stepDone) {
    switch (rng() % 16) {
      case 0:
      case 1: {
        const std::int32_t n = db.OutstandingItems() ? db.OutstandingItems()->PeekFirst() : 0;
        if (n) {
          CommitItemGrade(db, n, static_cast<std::uint8_t>(rng() % 6));
          break;
        }
        [[fallthrough]];
      }
      case 2: {
        const std::int32_t topic = Pick(rng, [](const TItemInfo& r) { return r.Type == etTopic; });
        db.AddElement(0, topic ? topic : 1, etItem, 0);
        break;
      }
      case 3: {
        const std::int32_t n = Pick(rng, [](const TItemInfo& r) { return r.Status == esPending; });
        if (n) db.CommitElement(n, -1, false);
        break;
      }
      case 4: {
        const std::int32_t n = Pick(rng, [](const TItemInfo&) { return true; });
        if (n && !db.HasChildren(n)) db.DeleteElement(n);
        break;
      }
      case 5: {
        const std::int32_t a = Pick(rng, [](const TItemInfo&) { return true; });
        const std::int32_t t = Pick(rng, [](const TItemInfo& r) { return r.Type == etTopic; });
        if (a && t && a != t && !db.IsDescendant(t, a)) db.MoveElement(a, t, 0);
        break;
      }
      case 6: {
        const std::int32_t n = Pick(rng, [](const TItemInfo& r) { return r.Status != esDismissed; });
        if (n) db.DismissElement(n);
        break;
      }
      case 7: {  // an addition in steps: each step is an operation of its own
        TElementSteps steps(db, 2, false);
        for (int i = 0; i < 4; ++i) {
          if (i == 2) {
            steps.EndStep();
            stepDone();
          }
          steps.Next();
          db.AddElement(0, 1, etItem, 0);
        }
        break;
      }
      case 8:  // "Randomize pending queue": the queue's file replaced whole
      case 9:
        if (db.PendingQueue()) db.PendingQueue()->Shuffle();
        break;
      case 11: {  // an item added with its texts, title and pending entry, as the element window adds one
        TStoreOperation operation;
        const std::int32_t n = db.AddElement(0, 1, etItem, 0);
        if (n <= 0) break;
        if (TQueue* pending = db.PendingQueue()) pending->AddElement(n, false);
        test::StoreItemTexts(db, n, static_cast<unsigned>(rng()));
        break;
      }
      case 12: {  // an item's texts edited
        const std::int32_t n = Pick(rng, [](const TItemInfo& r) { return r.Type == etItem; });
        if (n) {
          TStoreOperation operation;
          test::StoreItemTexts(db, n, static_cast<unsigned>(rng()));
        }
        break;
      }
      case 13: {  // a memorized element put at the end of the final drill
        const std::int32_t n = Pick(rng, [](const TItemInfo& r) { return r.Status == esMemorized; });
        if (TQueue* drill = db.DrillQueue(); n && drill) {
          TStoreOperation operation;
          drill->RemoveElement(n);
          drill->AddElement(n, false);
        }
        break;
      }
      case 14: {  // an element given the current category, or none (the category's uses change)
        const std::int32_t n = Pick(rng, [](const TItemInfo&) { return true; });
        const std::int32_t category = CollectionOptions().currentCategory;
        if (n && category > 0) db.SetCategory(n, rng() % 2 ? category : 0);
        break;
      }
      case 15: {  // the text member that is an item's title renamed in the text registry
        const std::int32_t n = Pick(rng, [](const TItemInfo& r) { return r.Type == etItem && r.Title > 0; });
        if (n) {
          TStoreOperation operation;
          test::RenameOwnTitle(db, n, static_cast<unsigned>(rng()));
        }
        break;
      }
      default:
        db.AddElement(0, 1, etTopic, 0);
        break;
    }
  }

  test::TTempHome home;
  TDatabase db;
  test::TTestClock clock_;
  TSeededRandom random_;
  TClock* previousClock_ = nullptr;
};

TEST_F(PowerLossTest, EveryStateAPowerLossLeavesOpensWithEveryReturnedOperation) {
  const char* wanted = std::getenv("QV_POWER_LOSS_STATES");
  const int states = std::max(1000, wanted ? std::atoi(wanted) : 0);
  const std::string root = home.File("study");
  const std::string info = root + "/info";
  Open(root + ".Kno");
  ASSERT_TRUE(db.CollectionOpen());

  // The run: after each operation returns, where the log stood and what the user has.
  test::TFileSystemLog log;
  std::vector<std::size_t> returned;
  std::vector<std::string> prints{Fingerprint(db, info)};
  // QV_POWER_LOSS_SEED draws other states (the run names the states it checks by number).
  const char* seed = std::getenv("QV_POWER_LOSS_SEED");
  std::mt19937 rng(seed ? static_cast<unsigned>(std::atoi(seed)) : 46u);
  // Checkpoints in the run, not only at the close.
  SetStoreJournalCheckpointSize(16 * 1024);
  log.Start(root);
  {
    test::TRecordingBoxes boxes;
    const auto done = [&] {
      returned.push_back(log.Steps().size());
      prints.push_back(Fingerprint(db, info));
    };
    for (int i = 0; i < 40; ++i) {
      Operation(rng, done);
      done();
    }
    db.CloseCollection();
    EXPECT_EQ(boxes.shown.size(), 0u) << boxes.LastText();
  }
  log.Stop();
  // The states are opened without waiting for the disk (as in the other tests): nothing
  // is cut short any more.
  SetStoreSyncs(false);
  ASSERT_EQ(log.UnknownFiles(), 0) << "a change was made by a call the log did not see";
  const std::size_t total = log.Steps().size();
  ASSERT_GT(total, 100u);

  // The states are written where they cost least: in memory when the system offers a
  // folder there (each state is written and opened whole, a thousand times).
  std::error_code error;
  const std::string crash = fs::is_directory("/dev/shm", error)
                                ? "/dev/shm/qv-power-loss-" + std::to_string(::getpid())
                                : home.File("crash");
  // Files replaced by a rename are few in the log: a quarter of the cuts fall just after one.
  std::vector<std::size_t> renames;
  for (std::size_t i = 0; i < total; ++i)
    if (log.Steps()[i].kind == test::TFileSystemStep::kRename) renames.push_back(i);
  ASSERT_FALSE(renames.empty());
  int checked = 0;
  for (int state = 0; state < states && !HasFailure(); ++state) {
    const std::size_t cut = state % 4 == 3 ? std::min(total, renames[rng() % renames.size()] + 1 + rng() % 20)
                                           : rng() % (total + 1);
    // Some states keep nothing unforced, some everything (a kill), most a random part.
    const double keep = state % 10 == 0 ? 0.0 : state % 10 == 1 ? 1.0 : std::uniform_real_distribution<double>(0, 1)(rng);
    const test::TDiskState disk = log.CrashState(cut, keep, rng, "undo.jnl");
    fs::remove_all(crash);
    test::TFileSystemLog::Materialize(disk, root, crash + "/study");
    SCOPED_TRACE("state " + std::to_string(state) + ": cut at step " + std::to_string(cut) + " of " +
                 std::to_string(total) + ", keeping " + std::to_string(keep));
    // The operations that had returned before the cut, and the one then in progress.
    const std::size_t done = static_cast<std::size_t>(std::upper_bound(returned.begin(), returned.end(), cut) - returned.begin());
    {
      test::TRecordingBoxes boxes;
      // Every fifth open is logged too, with its syncs (the log keeps them from the disk).
      const bool logOpen = state % 5 == 4;
      test::TFileSystemLog openLog;
      if (logOpen) {
        SetStoreSyncs(true);
        openLog.Start(crash + "/study");
      }
      Open(crash + "/study.Kno");
      if (logOpen) {
        openLog.Stop();
        SetStoreSyncs(false);
      }
      ASSERT_TRUE(db.CollectionOpen());
      EXPECT_EQ(boxes.shown.size(), 0u) << boxes.LastText();
      const std::string print = Fingerprint(db, crash + "/study/info");
      EXPECT_TRUE(print == prints[done] || (done + 1 < prints.size() && print == prints[done + 1]))
          << "the collection holds neither what " << done << " returned operations left nor the next one";
      test::CheckCollectionAgreement(db, crash + "/study/info");
      EXPECT_EQ(boxes.shown.size(), 0u) << boxes.LastText();
      db.CloseCollection();
      if (logOpen) {
        // The power lost during that open: the next one comes to the same collection.
        const std::size_t openCut = rng() % (openLog.Steps().size() + 1);
        const test::TDiskState again =
            openLog.CrashState(openCut, std::uniform_real_distribution<double>(0, 1)(rng), rng, "undo.jnl");
        fs::remove_all(crash + "/again");
        test::TFileSystemLog::Materialize(again, crash + "/study", crash + "/again/study");
        SCOPED_TRACE("the open cut at step " + std::to_string(openCut) + " of " + std::to_string(openLog.Steps().size()));
        Open(crash + "/again/study.Kno");
        ASSERT_TRUE(db.CollectionOpen());
        EXPECT_EQ(Fingerprint(db, crash + "/again/study/info"), print);
        test::CheckCollectionAgreement(db, crash + "/again/study/info");
        EXPECT_EQ(boxes.shown.size(), 0u) << boxes.LastText();
        db.CloseCollection();
      }
    }
    ++checked;
  }
  fs::remove_all(crash, error);
  EXPECT_EQ(checked, states);
}

// A grade whose commit sync failed (an error of the device, the syncs after it working)
// is said to be undone: the states a power loss leaves at any point after the command
// returned never hold it, while every grade acknowledged before it is kept; a power loss
// during the failing command leaves the collection as before it or as after it.
TEST_F(PowerLossTest, AGradeWhoseCommitSyncFailedIsAbsentAfterEveryPowerLoss) {
  const std::string root = home.File("study");
  const std::string info = root + "/info";
  Open(root + ".Kno");
  ASSERT_TRUE(db.CollectionOpen());
  test::TFileSystemLog log;
  std::vector<std::string> prints;
  log.Start(root);
  std::size_t failingFrom = 0, failingReturned = 0;
  {
    test::TRecordingBoxes boxes;
    for (int i = 0; i < 3; ++i) {
      const std::int32_t n = db.OutstandingItems() ? db.OutstandingItems()->PeekFirst() : 0;
      ASSERT_GT(n, 0);
      FailStoreSyncsFrom(0, EIO);
      CommitItemGrade(db, n, 4);
    }
    // A grade costs one sync: its commit's.
    ASSERT_EQ(StoreSyncsCounted(), 1);
    prints.push_back(Fingerprint(db, info));
    const std::int32_t n = db.OutstandingItems() ? db.OutstandingItems()->PeekFirst() : 0;
    ASSERT_GT(n, 0);
    failingFrom = log.Steps().size();
    FailStoreSyncsFrom(1, EIO, true);
    CommitItemGrade(db, n, 4);
    const TStoreWriteFailure failure = StoreWriteFailure();
    FailStoreSyncsFrom(0, EIO);
    failingReturned = log.Steps().size();
    ASSERT_EQ(failure.error, EIO);
    ASSERT_TRUE(failure.commandUndone);
    ASSERT_FALSE(failure.commitUnknown);
    db.CloseCollection();
    ClearStoreWriteFailure();
  }
  log.Stop();
  SetStoreSyncs(false);
  ASSERT_EQ(log.UnknownFiles(), 0);
  const std::size_t total = log.Steps().size();
  const std::string crash = home.File("crash");
  std::mt19937 rng(7);
  for (int state = 0; state < 300 && !HasFailure(); ++state) {
    const std::size_t cut = failingFrom + rng() % (total - failingFrom + 1);
    const double keep = state % 10 == 0 ? 0.0 : state % 10 == 1 ? 1.0 : std::uniform_real_distribution<double>(0, 1)(rng);
    const test::TDiskState disk = log.CrashState(cut, keep, rng, "undo.jnl");
    fs::remove_all(crash);
    test::TFileSystemLog::Materialize(disk, root, crash + "/study");
    SCOPED_TRACE("state " + std::to_string(state) + ": cut at step " + std::to_string(cut) + " of " +
                 std::to_string(total) + ", keeping " + std::to_string(keep));
    test::TRecordingBoxes boxes;
    Open(crash + "/study.Kno");
    ASSERT_TRUE(db.CollectionOpen());
    EXPECT_EQ(boxes.shown.size(), 0u) << boxes.LastText();
    const std::string print = Fingerprint(db, crash + "/study/info");
    if (cut >= failingReturned) {
      EXPECT_EQ(print, prints[0]) << "the grade said to be undone was found stored";
    }
    test::CheckCollectionAgreement(db, crash + "/study/info");
    db.CloseCollection();
  }
}

}  // namespace
}  // namespace qv
