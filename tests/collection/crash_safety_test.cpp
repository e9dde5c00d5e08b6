// Crash safety: a child process learns, adds (with texts), edits texts, deletes, moves,
// dismisses, drills and changes categories in a loop and is killed with SIGKILL, at
// random moments and at each store write boundary in turn.
// After every kill the collection must open without a message, with the element records,
// the knowledge tree, the queues, the schedule, the workload, the repetition history and
// the header's counters in agreement, and the next child goes on from what it left.
//
// QV_CRASH_RUNS raises the number of kills of each kind (random moments, store write
// boundaries) for longer runs; QV_CRASH_ELEMENTS the size of the collection imported into
// (10^5 for the run by hand). Only the program is killed here, never the power: the
// system's cache keeps every write, and the stores' syncs are left out (as in every test
// but the power-loss one).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "collection/collection_options.h"
#include "collection/commits.h"
#include "collection/database.h"
#include "collection/element_steps.h"
#include "collection/learning_queues.h"
#include "collection/repetition_history.h"
#include "exchange/category_hook.h"
#include "exchange/qa_text.h"
#include "foundation/access_mode.h"
#include "foundation/binary_records.h"
#include "foundation/clock.h"
#include "foundation/message_boxes.h"
#include "foundation/queue.h"
#include "foundation/random_source.h"
#include "foundation/reporting.h"
#include "foundation/settings.h"
#include "foundation/store_journal.h"
#include "foundation/strings.h"
#include "registries/category_registry.h"
#include "support/collection_agreement.h"
#include "support/fixed_sources.h"
#include "support/item_texts.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"

namespace qv {
namespace {

// A random source the test seeds, so that free element numbers are drawn and reused.
class TSeededRandom final : public TRandomSource {
 public:
  int Random(int range) override { return range > 0 ? static_cast<int>(engine() % static_cast<unsigned>(range)) : 0; }
  double RandomReal() override { return std::uniform_real_distribution<double>(0, 1)(engine); }
  std::mt19937 engine{7};
};

int NumberFromEnvironment(const char* name, int fallback) {
  const char* text = std::getenv(name);
  const int value = text ? std::atoi(text) : 0;
  return value > 0 ? value : fallback;
}

int RunsFromEnvironment(int fallback) { return NumberFromEnvironment("QV_CRASH_RUNS", fallback); }

class CrashSafetyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousClock_ = InstallClock(&clock_);
    InstallRandomSource(&random_);
    SetAccessMode(amFull);
    CollectionOptions() = TCollectionOptions{};
    Settings().level = 0;
    SetLearningStage(lsNone);
    SetLearningMode(lmOutstanding);
    path_ = home.File("study.Kno");
    db.SetSilentCreate(true);
    Open();
    ASSERT_TRUE(db.CollectionOpen());
    // A start: a few topics with items below them.
    for (int i = 0; i < 4; ++i) {
      const std::int32_t topic = db.AddElement(0, 1, etTopic, 0);
      for (int j = 0; j < 3; ++j) db.AddElement(0, topic, etItem, 0);
    }
    db.CloseCollection();
  }
  void TearDown() override {
    InstallStoreWriteProbe(nullptr);
    db.CloseCollection();
    InstallClock(previousClock_);
    InstallRandomSource(nullptr);
    SetLearningMode(lmNotLearning);
  }

  void Open() {
    std::string path = path_;
    db.OpenCollection(path, false);
  }
  void SetDay(int day) {
    clock_.now = test::kDayOne + (day - 1);
    db.ClearTodayCache();
  }
  std::string Info(const std::string& name) const { return home.File("study/info/" + name); }

  // A live element other than the root drawn at random whose record passes the test; 0
  // when none was drawn.
  template <typename Accept>
  std::int32_t Pick(std::mt19937& rng, Accept accept) {
    const std::int32_t count = db.GetElementCount();
    for (int draw = 0; draw < 30 && count > 1; ++draw) {
      const std::int32_t n = 2 + static_cast<std::int32_t>(rng() % static_cast<unsigned>(count - 1));
      TItemInfo record{};
      if (!db.ReadElementData(n, record) || record.Status == esDeleted) continue;
      if (accept(n, record)) return n;
    }
    return 0;
  }

  // One step of the child's work, chosen at random. Before it changes anything the step
  // names the elements it is to change (`Begin`); what they hold once it returned is told
  // to the parent (`Acknowledge`).
  void Step(std::mt19937& rng) {
    changed_.clear();
    switch (rng() % 19) {
      case 0:
      case 1:
      case 2: {  // an item below a topic (or the root)
        const std::int32_t topic = Pick(rng, [](std::int32_t, const TItemInfo& r) { return r.Type == etTopic; });
        // Last child of the topic, or just before it.
        const auto position = static_cast<std::uint8_t>(topic != 0 && rng() % 3 == 0 ? 2 : 0);
        Begin({}, true);
        Changed(db.AddElement(0, topic ? topic : 1, etItem, position));
        break;
      }
      case 3:
        Begin({}, true);
        Changed(db.AddElement(0, 1, etTopic, 0));
        break;
      case 4:
      case 5: {  // memorizing
        const std::int32_t n = Pick(rng, [](std::int32_t, const TItemInfo& r) { return r.Status == esPending; });
        if (!n) break;
        Begin({n}, false);
        db.CommitElement(n, -1, false);
        Changed(n);
        break;
      }
      case 6:
      case 7: {  // a repetition of the first outstanding item
        const std::int32_t n = db.OutstandingItems() ? db.OutstandingItems()->PeekFirst() : 0;
        if (!n) break;
        Begin({n}, false);
        CommitItemGrade(db, n, static_cast<std::uint8_t>(rng() % 6));
        Changed(n);
        break;
      }
      case 8: {  // deleting a leaf
        const std::int32_t n = Pick(rng, [&](std::int32_t x, const TItemInfo&) { return !db.HasChildren(x); });
        if (!n) break;
        Begin({n}, false);
        db.DeleteElement(n);
        Changed(n);
        break;
      }
      case 9:
      case 10: {  // moving an element, with its branch, elsewhere
        const std::int32_t a = Pick(rng, [](std::int32_t, const TItemInfo&) { return true; });
        const std::int32_t t = Pick(rng, [&](std::int32_t x, const TItemInfo&) { return x != a && !db.IsDescendant(x, a); });
        if (!a || !t) break;
        const auto position = static_cast<std::uint8_t>(rng() % 2);
        Begin({a}, false);
        db.MoveElement(a, t, position);
        Changed(a);
        break;
      }
      case 12: {  // an item added with its texts, title and pending entry in one operation
        Begin({}, true);
        TStoreOperation operation;
        const std::int32_t n = db.AddElement(0, 1, etItem, 0);
        if (n <= 0) break;
        if (TQueue* pending = db.PendingQueue()) pending->AddElement(n, false);
        test::StoreItemTexts(db, n, static_cast<unsigned>(rng()));
        Changed(n);
        break;
      }
      case 13: {  // an item's texts edited and stored
        const std::int32_t n = Pick(rng, [](std::int32_t, const TItemInfo& r) { return r.Type == etItem; });
        if (!n) break;
        Begin({n}, false);
        {
          TStoreOperation operation;
          test::StoreItemTexts(db, n, static_cast<unsigned>(rng()));
        }
        Changed(n);
        break;
      }
      case 14: {  // a memorized element put at the end of the final drill
        const std::int32_t n = Pick(rng, [](std::int32_t, const TItemInfo& r) { return r.Status == esMemorized; });
        TQueue* drill = db.DrillQueue();
        if (!n || !drill) break;
        Begin({n}, false);
        {
          TStoreOperation operation;
          drill->RemoveElement(n);
          drill->AddElement(n, false);
        }
        Changed(n);
        break;
      }
      case 15: {  // an element given the current category, or none (the category's uses change)
        const std::int32_t category = CollectionOptions().currentCategory;
        const std::int32_t n = Pick(rng, [](std::int32_t, const TItemInfo&) { return true; });
        if (!n || category <= 0) break;
        const std::int32_t chosen = rng() % 2 ? category : 0;
        Begin({n}, false);
        db.SetCategory(n, chosen);
        Changed(n);
        break;
      }
      case 16: {  // the text member that is an item's title renamed in the text registry
        const std::int32_t n = Pick(rng, [](std::int32_t, const TItemInfo& r) { return r.Type == etItem && r.Title > 0; });
        if (!n) break;
        const auto seed = static_cast<unsigned>(rng());
        Begin({n}, false);
        {
          TStoreOperation operation;
          test::RenameOwnTitle(db, n, seed);
        }
        Changed(n);
        break;
      }
      case 17:  // "Randomize pending queue": the queue's file replaced whole
        if (!db.PendingQueue()) break;
        Begin({}, false);
        db.PendingQueue()->Shuffle();
        break;
      default: {  // dismissing
        const std::int32_t n = Pick(rng, [](std::int32_t, const TItemInfo& r) { return r.Status != esDismissed; });
        if (!n) break;
        Begin({n}, false);
        db.DismissElement(n);
        Changed(n);
        break;
      }
    }
    Acknowledge();
  }

  // What an element holds that a user relies on: its record, its place in the tree, its
  // category, title and texts, and whether the pending queue and the final drill hold it;
  // "deleted" for a deleted element.
  std::string Fact(std::int32_t n) {
    TItemInfo record{};
    if (!db.ReadElementData(n, record)) return "unreadable";
    if (record.Status == esDeleted) return "deleted";
    // The last repetition of an element not memorized reads 0 while no element is
    // memorized: a fact of the collection, not of the element.
    if (record.Status != esMemorized) record.LastRepetition = 0;
    std::string fact;
    for (const auto byte : std::string(reinterpret_cast<const char*>(&record), sizeof record))
      fact += std::to_string(static_cast<unsigned char>(byte)) + ".";
    fact += " parent " + std::to_string(db.GetParent(n)) + " category " + std::to_string(db.GetCategory(n));
    fact += " title " + WideToUtf8(db.GetTitleText(n)) + " texts " + WideToUtf8(test::ItemTexts(db, n));
    fact += db.PendingQueue() && db.PendingQueue()->Contains(n) ? " pending" : "";
    fact += db.DrillQueue() && db.DrillQueue()->Contains(n) ? " drill" : "";
    return fact;
  }

  // The child's reports, each line written whole with one call, so that a kill leaves
  // whole lines: "B <adds> <n>...", a step begun that is to change the elements named
  // (adds 1: and a new one); then, once it returned, "F <n> <fact>" for each element it
  // changed and "E", in one write.
  void Begin(std::initializer_list<std::int32_t> elements, bool adds) {
    if (reportFd_ < 0) return;
    std::string line = "B " + std::to_string(adds ? 1 : 0);
    for (std::int32_t n : elements) line += " " + std::to_string(n);
    line += "\n";
    (void)!::write(reportFd_, line.data(), line.size());
  }
  void Changed(std::int32_t n) {
    if (n > 0) changed_.push_back(n);
  }
  void Acknowledge() {
    if (reportFd_ < 0) return;
    std::string lines;
    for (std::int32_t n : changed_) lines += "F " + std::to_string(n) + " " + Fact(n) + "\n";
    lines += "E\n";
    (void)!::write(reportFd_, lines.data(), lines.size());
  }

  // Checks the open collection against what the last child acknowledged: every element's
  // last acknowledged fact holds, but for the elements of a step it began and did not
  // finish (and, for an unfinished add, one element acknowledged deleted, whose number
  // the add may have taken again). The number of facts checked.
  int CheckAcknowledged() {
    std::ifstream in(reportPath_);
    std::map<std::int32_t, std::string> facts;
    std::map<std::int32_t, std::string> step;
    std::set<std::int32_t> unfinished;
    bool unfinishedAdds = false;
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("B ", 0) == 0) {
        std::istringstream words(line.substr(2));
        int adds = 0;
        words >> adds;
        unfinishedAdds = adds != 0;
        unfinished.clear();
        step.clear();
        for (std::int32_t n = 0; words >> n;) unfinished.insert(n);
      } else if (line.rfind("F ", 0) == 0) {
        const std::size_t space = line.find(' ', 2);
        step[std::stoi(line.substr(2, space - 2))] = line.substr(space + 1);
      } else if (line == "E") {
        for (const auto& [n, fact] : step) facts[n] = fact;
        step.clear();
        unfinished.clear();
        unfinishedAdds = false;
      }
    }
    int reused = 0;
    for (const auto& [n, fact] : facts) {
      if (unfinished.count(n)) continue;
      const std::string now = Fact(n);
      if (now != fact && unfinishedAdds && fact == "deleted" && ++reused == 1) continue;
      EXPECT_EQ(now, fact) << "element " << n << " lost what a returned step left";
    }
    return static_cast<int>(facts.size());
  }

  // Runs a child that opens the collection and works `steps` steps (without end when
  // negative), killed at the store write boundary `boundary` (0: none) or by the parent
  // `killAfterMs` after the end of its open (negative: not). True when the child was
  // killed, false when it finished its steps.
  bool RunChild(unsigned seed, int steps, std::int64_t boundary, int killAfterMs) {
    // The child tells the end of its open through the pipe (the kill's moment is counted
    // from there: a large collection takes a while to open), and its steps in the report.
    int opened[2] = {-1, -1};
    EXPECT_EQ(::pipe(opened), 0);
    const int report = ::open(reportPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0600);
    EXPECT_GE(report, 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(opened[0]);
      test::TRecordingBoxes childBoxes;
      Open();
      if (!db.CollectionOpen()) ::_exit(2);
      reportFd_ = report;
      // A store write outside an operation would not be all or nothing: the child stops.
      InstallStrayWriteHook([](const std::string& path) {
        ::fprintf(stderr, "child: %s written outside a store operation\n", path.c_str());
        ::_exit(4);
      });
      (void)!::write(opened[1], "o", 1);
      // The boundaries are counted from the end of the open.
      if (boundary > 0)
        InstallStoreWriteProbe([boundary, first = std::int64_t{0}](std::int64_t at) mutable {
          if (first == 0) first = at;
          if (at - first + 1 == boundary) ::raise(SIGKILL);
        });
      std::mt19937 rng(seed);
      for (int step = 0; steps < 0 || step < steps; ++step) {
        Step(rng);
        // An error the work itself met means the stores disagreed before the kill.
        if (childBoxes.Count("MsgDialogError") + childBoxes.Count("MsgDialogFatalError") > 0) {
          for (const std::string& text : childBoxes.Texts()) ::fprintf(stderr, "child: %s\n", text.c_str());
          ::_exit(3);
        }
      }
      db.CloseCollection();
      ::_exit(0);
    }
    EXPECT_GT(pid, 0);
    ::close(opened[1]);
    ::close(report);
    char byte = 0;
    const bool open = ::read(opened[0], &byte, 1) == 1;
    ::close(opened[0]);
    if (killAfterMs >= 0 && open) {
      ::usleep(static_cast<useconds_t>(killAfterMs) * 1000);
      ::kill(pid, SIGKILL);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    EXPECT_TRUE(killed || (WIFEXITED(status) && WEXITSTATUS(status) == 0))
        << "the child ended with status " << status << " (seed " << seed << ")";
    return killed;
  }

  // Reopens the collection: no message, and every store agrees with the element records.
  void CheckReopened(const std::string& where) {
    SCOPED_TRACE(where);
    {
      test::TRecordingBoxes boxes;
      Open();
      ASSERT_TRUE(db.CollectionOpen());
      EXPECT_EQ(boxes.shown.size(), 0u) << (boxes.shown.empty() ? "" : boxes.shown.front().text);
      CheckAgreement();
      acknowledged_ += CheckAcknowledged();
      EXPECT_EQ(boxes.shown.size(), 0u) << (boxes.shown.empty() ? "" : boxes.shown.front().text);
    }
    db.CloseCollection();
  }

  void CheckAgreement() { test::CheckCollectionAgreement(db, home.File("study/info")); }
  bool RunKilledAt(std::int64_t boundary, const std::function<void(TDatabase&)>& work);
  void KillAtEachStoreWrite(const std::function<void(TDatabase&)>& work, const std::vector<std::int32_t>& totals,
                            int runs = 0);

  test::TTempHome home;
  TDatabase db;
  test::TTestClock clock_;
  TSeededRandom random_;
  TClock* previousClock_ = nullptr;
  std::string path_;
  // The child's report of its steps (see Begin), and the facts checked from such reports.
  std::string reportPath_ = home.File("steps.txt");
  int reportFd_ = -1;
  std::vector<std::int32_t> changed_;
  int acknowledged_ = 0;
};

TEST_F(CrashSafetyTest, KilledAtRandomMomentsTheCollectionReopensInAgreement) {
  const int runs = RunsFromEnvironment(30);
  const int elements = NumberFromEnvironment("QV_CRASH_ELEMENTS", 0);
  if (elements > 0) {
    // Topics of 50 items each, a third of the items memorized.
    Open();
    ASSERT_TRUE(db.CollectionOpen());
    for (std::int32_t topic = 0; db.GetElementCount() < elements;) {
      if (topic == 0 || db.GetChildrenCount(topic) >= 50) topic = db.AddElement(0, 1, etTopic, 0);
      const std::int32_t n = db.AddElement(0, topic, etItem, 0);
      if (n % 3 == 0) db.CommitElement(n, -1, false);
    }
    db.CloseCollection();
  }
  std::mt19937 rng(2026);
  int killed = 0;
  for (int run = 0; run < runs && !HasFailure(); ++run) {
    SetDay(1 + run / 3);
    random_.engine.seed(rng());
    if (RunChild(rng(), -1, 0, 5 + static_cast<int>(rng() % 60))) ++killed;
    CheckReopened("random kill " + std::to_string(run));
  }
  EXPECT_EQ(killed, runs);
  Open();
  std::printf("%d kills at random moments on %d elements: %d acknowledged facts checked, %s\n", killed,
              db.GetElementCount(), acknowledged_, HasFailure() ? "FAILED" : "all kept and in agreement");
  db.CloseCollection();
}

TEST_F(CrashSafetyTest, KilledAtEachStoreWriteTheCollectionReopensInAgreement) {
  // Each child of a round is killed one store write later than the one before (counted
  // from the end of its open), until a child finishes its steps; each goes on from what
  // the one before left. The next round draws other steps on the next day.
  const int kills = RunsFromEnvironment(40);
  int done = 0;
  for (unsigned round = 0; done < kills && !HasFailure() && round <= static_cast<unsigned>(kills); ++round) {
    SetDay(1 + static_cast<int>(round));
    for (std::int64_t boundary = 1; done < kills && !HasFailure(); ++boundary) {
      random_.engine.seed(round);
      const bool killed = RunChild(round, 6, boundary, -1);
      CheckReopened("round " + std::to_string(round) + ", store write " + std::to_string(boundary));
      if (!killed) {
        EXPECT_GT(boundary, 1) << "the child's steps passed no store write boundary";
        break;
      }
      ++done;
    }
  }
  EXPECT_EQ(done, kills);
}

TEST_F(CrashSafetyTest, ABatchedRescheduleKilledAtEachStoreWriteLeavesOldOrNewRecords) {
  // Every item memorized on day 1, then all of them rescheduled in one batch of record
  // writes on day 30: a kill at any store write leaves the collection in agreement, with
  // either every old interval or every new one.
  SetDay(1);
  Open();
  ASSERT_TRUE(db.CollectionOpen());
  std::vector<std::int32_t> items;
  for (std::int32_t n = 2; n <= db.GetElementCount(); ++n)
    if (db.GetElementStatus(n) == esPending) {
      db.CommitElement(n, -1, false);
      items.push_back(n);
    }
  ASSERT_GE(items.size(), 10u);
  db.CloseCollection();
  SetDay(30);
  const auto intervals = [&] {
    std::vector<int> values;
    Open();
    for (std::int32_t n : items) {
      TItemInfo r{};
      db.ReadElementData(n, r);
      values.push_back(r.Interval);
      values.push_back(r.LastRepetition);
    }
    db.CloseCollection();
    return values;
  };
  const std::vector<int> before = intervals();
  bool finished = false;
  for (std::int64_t boundary = 1; !finished && !HasFailure() && boundary < 200; ++boundary) {
    finished = RunKilledAt(boundary, [&items](TDatabase& d) {
      TStoreOperation operation;
      TRecordBatch batch(d);
      for (std::int32_t n : items) d.RescheduleElement(n, 45);
    });
    CheckReopened("store write " + std::to_string(boundary));
    const std::vector<int> now = intervals();
    bool allNew = true;
    for (std::size_t i = 0; i < items.size(); ++i) allNew = allNew && now[2 * i] == 45 - before[2 * i + 1];
    if (finished) {
      EXPECT_GT(boundary, 2) << "the batch passed fewer store writes than expected";
      for (std::size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(now[2 * i], 45 - before[2 * i + 1]) << "item #" << items[i];
    } else {
      // Killed after its commit record, the batch is whole.
      EXPECT_TRUE(now == before || allNew) << "killed at store write " << boundary;
    }
  }
  EXPECT_TRUE(finished);
}

TEST_F(CrashSafetyTest, ABatchChangingAFewBytesOfManyRecordsKilledAtEachStoreWriteLeavesOldOrNewRecords) {
  // A batch journals only the bytes of each record that it changed: fields apart (the
  // unused bytes, the U-Factor and the postpones) of many neighbouring records, rewritten
  // in one range after the commit. A kill at any store write, the range's write included,
  // leaves every record as it was or every record changed, byte for byte.
  Open();
  ASSERT_TRUE(db.CollectionOpen());
  const std::int32_t topic = db.AddElement(0, 1, etTopic, 0);
  for (int i = 0; i < 60; ++i) db.AddElement(0, topic, etItem, 0);
  const std::int32_t count = db.GetElementCount();
  db.CloseCollection();
  const auto change = [](TItemInfo& r) {
    r.Unused19[0] = 0x5A;
    r.UFactor = 1234;
    r.Postpones = 7;
  };
  const auto records = [&] {
    std::string bytes;
    Open();
    for (std::int32_t n = 1; n <= count; ++n) {
      TItemInfo r{};
      db.ReadElementData(n, r);
      bytes.append(reinterpret_cast<const char*>(&r), sizeof r);
    }
    db.CloseCollection();
    return bytes;
  };
  const std::string before = records();
  std::string after = before;
  for (std::int32_t n = 1; n <= count; ++n) {
    TItemInfo r{};
    std::memcpy(&r, after.data() + (n - 1) * sizeof r, sizeof r);
    change(r);
    std::memcpy(after.data() + (n - 1) * sizeof r, &r, sizeof r);
  }
  ASSERT_NE(before, after);
  bool finished = false;
  for (std::int64_t boundary = 1; !finished && !HasFailure() && boundary < 200; ++boundary) {
    finished = RunKilledAt(boundary, [&](TDatabase& d) {
      TStoreOperation operation;
      TRecordBatch batch(d);
      for (std::int32_t n = 1; n <= count; ++n) {
        TItemInfo r{};
        d.ReadElementData(n, r);
        change(r);
        d.WriteElementData(n, r);
      }
    });
    CheckReopened("store write " + std::to_string(boundary));
    const std::string now = records();
    if (finished) EXPECT_TRUE(now == after) << "the finished batch";
    else EXPECT_TRUE(now == before || now == after) << "killed at store write " << boundary;
  }
  EXPECT_TRUE(finished);
}

// Runs the work in a child that opens the collection and is killed at the store write
// `boundary` (counted from the end of the open); true when it finished instead, closing
// the collection, with no message shown.
bool CrashSafetyTest::RunKilledAt(std::int64_t boundary, const std::function<void(TDatabase&)>& work) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    test::TRecordingBoxes childBoxes;
    Open();
    if (!db.CollectionOpen()) ::_exit(2);
    InstallStoreWriteProbe([boundary, first = std::int64_t{0}](std::int64_t at) mutable {
      if (first == 0) first = at;
      if (at - first + 1 == boundary) ::raise(SIGKILL);
    });
    work(db);
    InstallStoreWriteProbe(nullptr);
    db.CloseCollection();
    ::_exit(childBoxes.shown.empty() ? 0 : 3);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  const bool finished = WIFEXITED(status);
  if (finished) { EXPECT_EQ(WEXITSTATUS(status), 0); }
  return finished;
}

// A command that adds or deletes many elements writes them in steps, each one all or
// nothing: a child killed at each store write in turn (each starting from the same
// collection) leaves the collection in agreement, with a whole number of steps done.
// `totals` are the element totals a kill may leave, the last one that of the finished
// command. With `runs`, a command of many store writes is killed at about that many of
// them, evenly spread, instead of at each.
void CrashSafetyTest::KillAtEachStoreWrite(const std::function<void(TDatabase&)>& work,
                                           const std::vector<std::int32_t>& totals, int runs) {
  namespace fs = std::filesystem;
  const std::string saved = home.File("saved");
  fs::create_directories(saved);
  fs::copy(home.File("study"), saved + "/study", fs::copy_options::recursive);
  fs::copy_file(path_, saved + "/study.Kno");
  std::int64_t stride = 1;
  if (runs > 0) {
    // The command's store writes, counted on a copy (the runs below start from the saved one).
    std::int64_t first = 0;
    std::int64_t last = 0;
    Open();
    InstallStoreWriteProbe([&](std::int64_t at) {
      if (first == 0) first = at;
      last = at;
    });
    work(db);
    InstallStoreWriteProbe(nullptr);
    db.CloseCollection();
    stride = std::max<std::int64_t>(1, (last - first + 1) / runs);
  }
  std::set<std::int32_t> seen;
  bool finished = false;
  for (std::int64_t boundary = 1; !finished && !HasFailure() && boundary < 2000 * stride; boundary += stride) {
    fs::remove_all(home.File("study"));
    fs::copy(saved + "/study", home.File("study"), fs::copy_options::recursive);
    fs::copy_file(saved + "/study.Kno", path_, fs::copy_options::overwrite_existing);
    finished = RunKilledAt(boundary, work);
    CheckReopened("store write " + std::to_string(boundary));
    Open();
    const std::int32_t total = db.Header().Total;
    db.CloseCollection();
    EXPECT_NE(std::find(totals.begin(), totals.end(), total), totals.end())
        << "killed at store write " << boundary << " with " << total << " elements";
    if (finished) { EXPECT_EQ(total, totals.back()); }
    seen.insert(total);
  }
  EXPECT_TRUE(finished);
  // Every step was reached by some kill.
  EXPECT_EQ(seen, std::set<std::int32_t>(totals.begin(), totals.end()));
}

TEST_F(CrashSafetyTest, AddingInStepsKilledAtEachStoreWriteLeavesWholeSteps) {
  Open();
  ASSERT_TRUE(db.CollectionOpen());
  const std::int32_t before = db.Header().Total;
  db.CloseCollection();
  KillAtEachStoreWrite(
      [](TDatabase& d) {
        TElementSteps steps(d, 4, false);
        for (int i = 0; i < 10; ++i) {
          steps.Next();
          const std::int32_t n = d.AddElement(0, 1, etItem, 0);
          if (i % 2 == 0) d.CommitElement(n, -1, false);
        }
      },
      {before, before + 4, before + 8, before + 10});
}

TEST_F(CrashSafetyTest, DeletingABranchKilledAtEachStoreWriteLeavesAllOrNothing) {
  Open();
  ASSERT_TRUE(db.CollectionOpen());
  // A topic with a topic below it, items in both, some memorized.
  const std::int32_t topic = db.AddElement(0, 1, etTopic, 0);
  const std::int32_t inner = db.AddElement(0, topic, etTopic, 0);
  for (int i = 0; i < 20; ++i) {
    const std::int32_t n = db.AddElement(0, i < 10 ? topic : inner, etItem, 0);
    if (i % 3 == 0) db.CommitElement(n, -1, false);
  }
  const std::int32_t before = db.Header().Total;
  db.CloseCollection();
  KillAtEachStoreWrite([topic](TDatabase& d) { d.DeleteBranch(topic); }, {before, before - 22});
}

TEST_F(CrashSafetyTest, DeletingABranchOfSeveralStepsKilledAtEachStoreWriteLeavesWholeSteps) {
  // The nodes and records of each step of 1,000 elements wait in memory and are written
  // together at the step's end: a kill anywhere leaves no step, the first, or both.
  Open();
  ASSERT_TRUE(db.CollectionOpen());
  const std::int32_t topic = db.AddElement(0, 1, etTopic, 0);
  const std::int32_t inner = db.AddElement(0, topic, etTopic, 0);
  for (int i = 0; i < 1099; ++i) {
    const std::int32_t n = db.AddElement(0, i % 2 == 0 ? topic : inner, etItem, 0);
    if (i % 7 == 0) db.CommitElement(n, -1, false);
  }
  const std::int32_t before = db.Header().Total;
  db.CloseCollection();
  KillAtEachStoreWrite([topic](TDatabase& d) { d.DeleteBranch(topic); }, {before, before - 1000, before - 1101}, 40);
}

TEST_F(CrashSafetyTest, ArrangingInFoldersKilledAtEachStoreWriteLeavesTheOldOrTheNewTree) {
  // 25 children in folders of 5: five folders; the moves wait in memory until the end.
  Open();
  ASSERT_TRUE(db.CollectionOpen());
  const std::int32_t topic = db.AddElement(0, 1, etTopic, 0);
  for (int i = 0; i < 25; ++i) {
    const std::int32_t n = db.AddElement(0, topic, etItem, 0);
    if (i % 4 == 0) db.CommitElement(n, -1, false);
  }
  const std::int32_t before = db.Header().Total;
  db.CloseCollection();
  KillAtEachStoreWrite([topic](TDatabase& d) { d.ArrangeInFolders(topic, 5, false); }, {before, before + 5});
  Open();
  EXPECT_EQ(db.GetChildrenCount(topic), 5);
  for (std::int32_t folder = db.GetFirstChild(topic); folder != 0; folder = db.GetNextSibling(folder))
    EXPECT_EQ(db.GetChildrenCount(folder), 5) << "folder #" << folder;
  db.CloseCollection();
}

TEST_F(CrashSafetyTest, ARecordLeftWithoutATreeNodeIsDeletedAtOpenAndAddingGoesOn) {
  // What an addition killed between its record and its tree node left before the
  // journal was kept: one record more than there are nodes.
  const std::string elements = Info("elinfo.dat");
  std::string bytes = test::ReadBytes(elements);
  const std::int32_t orphan = static_cast<std::int32_t>(bytes.size() / sizeof(TItemInfo)) + 1;
  bytes += bytes.substr(sizeof(TItemInfo) * 2, sizeof(TItemInfo));
  test::WriteBytes(elements, bytes);
  {
    test::TRecordingBoxes boxes;
    Open();
    ASSERT_TRUE(db.CollectionOpen());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].text.find("#" + std::to_string(orphan)), std::string::npos) << boxes.shown[0].text;
    EXPECT_TRUE(db.IsDeleted(orphan));
    CheckAgreement();
    for (int i = 0; i < 3; ++i) EXPECT_GT(db.AddElement(0, 1, etItem, 0), 0);
    EXPECT_EQ(boxes.shown.size(), 1u) << boxes.LastText();
    db.CloseCollection();
  }
  CheckReopened("after the mended open");
}

// A Q&A import into a category whose root is full: the first item's hook renews the
// category's branch (the root's folders move one level down and every folder below is
// titled anew: thousands of them in a large collection), then the items come in, one step
// each. Killed at random moments, the collection reopens in agreement, every title in its
// registry, and the folders' titles all old or all new.
TEST_F(CrashSafetyTest, AQAImportThatRenamesTheCategorysFoldersKilledAtRandomLeavesOldOrNewTitles) {
  namespace fs = std::filesystem;
  const int elements = NumberFromEnvironment("QV_CRASH_ELEMENTS", 1500);
  const int kills = RunsFromEnvironment(12);
  // Four levels of full folders below the category's root hold limit^4 items.
  std::int32_t limit = 2;
  while ((limit + 1) * (limit + 1) * (limit + 1) * (limit + 1) <= elements) ++limit;
  const auto loadCategory = [this] {
    std::int32_t current = CollectionOptions().currentCategory;
    static_cast<TCategoryRegistry&>(*db.GetRegistry(rkCategory)).ReadCategory(current, CategoryCache().currentCategory);
  };
  Open();
  ASSERT_TRUE(db.CollectionOpen());
  CollectionOptions().childrenLimit = static_cast<std::uint16_t>(limit);
  const std::int32_t root = db.AddElement(0, 1, etTopic, 0);
  TCategoryRegistry& categories = static_cast<TCategoryRegistry&>(*db.GetRegistry(rkCategory));
  TCategoryRecord record{};
  InitCategoryRecord(record);
  record.Root = record.Hook = root;
  record.ItemTemplate = record.TopicTemplate = record.TaskTemplate = 0;
  record.Category = categories.AddCategory(record, "c", false);
  categories.WriteCategory(record.Category, record);
  CollectionOptions().currentCategory = record.Category;
  CategoryCache().currentCategory = record;
  for (std::int32_t i = 0; i < limit * limit * limit * limit; ++i) db.AddElement(0, CurrentCategoryHook(db), etItem, 0);
  db.CloseCollection();

  const std::string qa = home.File("five.txt");
  test::WriteBytes(qa, "Q: one\r\nA: 1\r\n\r\nQ: two\r\nA: 2\r\n\r\nQ: three\r\nA: 3\r\n\r\n"
                       "Q: four\r\nA: 4\r\n\r\nQ: five\r\nA: 5\r\n");
  // The titles of the topics there before the import.
  std::int32_t count = 0;
  const auto titles = [&] {
    std::vector<std::u16string> all;
    for (std::int32_t n = 2; n <= count; ++n)
      all.push_back(db.GetElementType(n) == etTopic ? db.GetTitleText(n) : std::u16string());
    return all;
  };
  Open();
  count = db.GetElementCount();
  const std::vector<std::u16string> before = titles();
  db.CloseCollection();
  const std::string saved = home.File("saved");
  fs::create_directories(saved);
  fs::copy(home.File("study"), saved + "/study", fs::copy_options::recursive);
  fs::copy_file(path_, saved + "/study.Kno");
  const auto restore = [&] {
    fs::remove_all(home.File("study"));
    fs::copy(saved + "/study", home.File("study"), fs::copy_options::recursive);
    fs::copy_file(saved + "/study.Kno", path_, fs::copy_options::overwrite_existing);
  };
  // The import run whole (killed after `delay` ms when not negative); how long it took.
  const auto import = [&](int delay) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
      test::TRecordingBoxes childBoxes;
      Open();
      if (!db.CollectionOpen()) ::_exit(2);
      loadCategory();
      TQAImportChoices choices;
      choices.decodeUtf8 = false;
      const int added = ImportQAText(db, qa, choices);
      db.CloseCollection();
      ::_exit(added == 5 && childBoxes.shown.empty() ? 0 : 3);
    }
    if (delay >= 0) {
      ::usleep(static_cast<useconds_t>(delay) * 1000);
      ::kill(pid, SIGKILL);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << "status " << status;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  };
  const double whole = import(-1);
  Open();
  const std::vector<std::u16string> after = titles();
  // A folder above the old ones, a chain of three down to the new hook, and the items.
  EXPECT_EQ(db.GetElementCount(), count + 5 + 5);
  db.CloseCollection();
  std::size_t renamed = 0;
  for (std::size_t i = 0; i < before.size(); ++i) renamed += before[i] != after[i];
  EXPECT_GE(renamed, static_cast<std::size_t>(limit * limit)) << "the import renamed the branch's folders";

  std::mt19937 rng(46);
  int oldTitles = 0;
  for (int kill = 0; kill < kills && !HasFailure(); ++kill) {
    restore();
    import(static_cast<int>(rng() % static_cast<unsigned>(whole + 1)));
    test::TRecordingBoxes boxes;
    Open();
    ASSERT_TRUE(db.CollectionOpen());
    CheckAgreement();
    const std::vector<std::u16string> now = titles();
    EXPECT_TRUE(now == before || now == after) << "kill " << kill << ": the folders' titles are mixed or lost";
    oldTitles += now == before;
    if ((kill + 1) % 25 == 0) std::fprintf(stderr, "%d kills, %d left the old titles\n", kill + 1, oldTitles);
    EXPECT_EQ(boxes.shown.size(), 0u) << "kill " << kill << ": " << boxes.LastText();
    db.CloseCollection();
  }
  std::printf("%d kills during an import renaming %zu folders (%d elements, %.0f ms): %d left the old titles\n", kills,
              renamed, count, whole, oldTitles);
}

// Abort in the fatal error box ends the program at once, the collection not closed: a
// command under way is undone at the next open, one that ended is kept, and the open says
// nothing of it.
TEST_F(CrashSafetyTest, AbortInTheFatalErrorBoxLeavesTheCollectionAsBeforeOrAfterTheCommand) {
  Open();
  ASSERT_TRUE(db.CollectionOpen());
  const std::int32_t before = db.Header().Total;
  db.CloseCollection();
  for (const bool inCommand : {true, false}) {
    SCOPED_TRACE(inCommand ? "inside the command" : "after the command");
    const pid_t pid = ::fork();
    if (pid == 0) {
      test::TRecordingBoxes childBoxes;
      Open();
      if (!db.CollectionOpen()) ::_exit(2);
      {
        TStoreOperation operation;
        const std::int32_t n = db.AddElement(0, 1, etItem, 0);
        db.SetTitleText(n, u"Added before the fatal error");
        childBoxes.answers = {idNo};  // Abort
        if (inCommand) FatalError("Something failed in the command");
      }
      FatalError("Something failed after the command");
      ::_exit(3);  // not reached: Abort ends the process
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    CheckReopened("after the Abort");
    Open();
    EXPECT_EQ(db.Header().Total, inCommand ? before : before + 1);
    db.CloseCollection();
  }
}

}  // namespace
}  // namespace qv
