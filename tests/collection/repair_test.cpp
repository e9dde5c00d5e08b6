// The collection repair on small collections damaged by the test itself: after the
// repair every collection opens without a message, its stores agree with each other,
// every element that was still readable keeps its title and learning data, and the
// report names each correction. An undamaged collection comes out unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "collection/collection_options.h"
#include "collection/commits.h"
#include "collection/database.h"
#include "collection/filespace.h"
#include "collection/learning_queues.h"
#include "collection/repair.h"
#include "collection/records.h"
#include "collection/repetition_history.h"
#include "foundation/access_mode.h"
#include "foundation/binary_records.h"
#include "foundation/file_ops.h"
#include "foundation/folders.h"
#include "foundation/progress_box.h"
#include "foundation/queue.h"
#include "foundation/random_source.h"
#include "foundation/store_journal.h"
#include "foundation/strings.h"
#include "registries/component_data.h"
#include "registries/member_files.h"
#include "registries/registry_host.h"
#include "registries/registry.h"
#include "registries/registry_kinds.h"
#include "registries/rich_members.h"
#include "registries/template_registry.h"
#include "registries/twin_recovery.h"
#include "support/collection_agreement.h"
#include "support/fixed_sources.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"

namespace qv {
namespace {

// The progress window of the repair: records the lines shown and cancels at a poll.
class TRecordingView final : public TProgressView {
 public:
  explicit TRecordingView(std::vector<std::string>& lines, int cancelAtPoll)
      : lines_(lines), cancelAtPoll_(cancelAtPoll) {}
  void SetMessage(const std::string& text) override { lines_.push_back(text); }
  bool PollCancel() override { return cancelAtPoll_ > 0 && ++polls_ >= cancelAtPoll_; }

 private:
  std::vector<std::string>& lines_;
  int cancelAtPoll_;
  int polls_ = 0;
};

using test::ReadRecords;
using test::WriteRecords;

std::vector<std::int32_t> ReadList(const std::string& path) { return ReadRecords<std::int32_t>(path); }

class RepairTest : public ::testing::Test {
 public:
  void SetUp() override {
    previousClock_ = InstallClock(&clock_);
    InstallRandomSource(&random_);
    SetAccessMode(amFull);
    CollectionOptions() = TCollectionOptions{};
    RepairOptions() = TRepairOptions{};
    SetLearningStage(lsNone);
    SetLearningMode(lmNotLearning);
    path_ = home.File("study.Kno");
    db.SetSilentCreate(true);
    Open();
    ASSERT_TRUE(db.CollectionOpen());
    // Three topics with three items each, every element titled; two items and a topic
    // memorized, one item repeated on the next day.
    for (int i = 0; i < 3; ++i) {
      const std::int32_t topic = db.AddElement(0, 1, etTopic, 0);
      db.SetTitleText(topic, u"Topic " + Utf8ToWide(std::to_string(i)));
      GiveText(topic, u"Topic " + Utf8ToWide(std::to_string(i)));
      topics.push_back(topic);
      db.PendingQueue()->AddElement(topic, false);
      for (int j = 0; j < 3; ++j) {
        const std::int32_t item = db.AddElement(0, topic, etItem, 0);
        db.SetTitleText(item, u"Item " + Utf8ToWide(std::to_string(i) + "." + std::to_string(j)));
        GiveText(item, u"Item " + Utf8ToWide(std::to_string(i) + "." + std::to_string(j)));
        items.push_back(item);
        db.PendingQueue()->AddElement(item, false);
      }
    }
    db.CommitElement(items[0], -1, false);
    db.CommitElement(items[4], -1, false);
    db.CommitElement(topics[1], -1, false);
    db.CloseCollection();
    SetDay(2);
    Open();
    if (db.OutstandingItems() && db.OutstandingItems()->Count() > 0)
      CommitItemGrade(db, db.OutstandingItems()->PeekFirst(), 4);
    titles = Titles();
    db.CloseCollection();
    before = Snapshot();
  }
  void TearDown() override {
    db.CloseCollection();
    SetRepairRunning(false);
    InstallClock(previousClock_);
    InstallRandomSource(nullptr);
  }

  void Open() {
    std::string path = path_;
    db.OpenCollection(path, false);
  }
  // One more stored Text component of the element, holding the text.
  void GiveText(std::int32_t n, const std::u16string& text) {
    TComponentData data(db);
    data.LoadElement(n);
    data.NewComponent(data.ComponentCount() + 1, ctText);
    data.SetTextMember(data.ComponentCount(), db.GetRegistry(rkText)->AddText(text), false);
    data.Save(n);
    data.DisposeComponents();
  }
  void SetDay(int day) {
    clock_.now = test::kDayOne + (day - 1);
    db.ClearTodayCache();
  }
  std::string Info(const std::string& name) const { return home.File("study/info/" + name); }

  std::map<std::int32_t, std::u16string> Titles() {
    std::map<std::int32_t, std::u16string> result;
    for (std::int32_t n = 1; n <= db.GetElementCount(); ++n)
      if (!db.IsDeleted(n)) result[n] = db.GetTitleText(n);
    return result;
  }

  // What a user sees of the collection: records, tree, queues.
  std::map<std::string, std::string> Snapshot() const {
    std::map<std::string, std::string> files;
    for (const char* name : {"elinfo.dat", "contents.dat", "repetitions.dat", "intact.dat", "priority.sub",
                             "workload.dat", "RepetitionHist.dat"})
      files[name] = test::ReadBytes(Info(name));
    return files;
  }

  // Runs the repair on the closed collection; the lines of the progress box come back,
  // and the number of problems it reported.
  std::vector<std::string> Repair(int cancelAtPoll = 0, bool* completed = nullptr, std::int64_t* errors = nullptr) {
    std::vector<std::string> lines;
    test::TRecordingBoxes boxes;
    SetRepairRunning(true);
    {
      TRDatabase repair;
      if (services) repair.InstallServices(services);
      std::string path = path_;
      repair.OpenCollection(path, false);
      EXPECT_TRUE(repair.CollectionOpen());
      // The header checks of an ordinary open are the repair's to mend, never fatal in it.
      EXPECT_EQ(boxes.Count("MsgDialogFatalError"), 0) << ::testing::PrintToString(boxes.Texts());
      TProgressBox box(std::make_unique<TRecordingView>(lines, cancelAtPoll));
      const bool done = repair.RunPhases(box);
      if (completed) *completed = done;
      if (errors) *errors = box.Errors();
      box.Finish();
      repair.CloseCollection();
      shownInRepair = boxes.Texts();
    }
    SetRepairRunning(false);
    return lines;
  }

  // What a repair left: the lines of its progress box, the files a user sees of the
  // collection, and its header.
  struct TRepairOutcome {
    std::vector<std::string> lines;
    std::map<std::string, std::string> files;
    DataRecord header{};
  };
  // The repair of the closed collection as it stands, made twice from the same files:
  // checking each record on its own, then in runs of five elements on several threads.
  std::pair<TRepairOutcome, TRepairOutcome> RepairBothWays(const TRepairOptions& options) {
    namespace fs = std::filesystem;
    const fs::path aside = home.File("both-ways");
    fs::remove_all(aside);
    fs::create_directories(aside);
    fs::copy(home.File("study"), aside / "study", fs::copy_options::recursive);
    fs::copy_file(home.File("study.Kno"), aside / "study.Kno");
    const auto run = [&](TRepairRuns runs) {
      fs::remove_all(home.File("study"));
      fs::copy(aside / "study", home.File("study"), fs::copy_options::recursive);
      fs::copy_file(aside / "study.Kno", home.File("study.Kno"), fs::copy_options::overwrite_existing);
      RepairOptions() = options;
      RepairRuns() = runs;
      TRepairOutcome outcome;
      outcome.lines = Repair();
      RepairRuns() = TRepairRuns{};
      outcome.files = Snapshot();
      std::memcpy(&outcome.header, test::ReadBytes(home.File("study.Kno")).data(), sizeof outcome.header);
      return outcome;
    };
    TRepairOutcome one = run(TRepairRuns{false});
    TRepairOutcome runs = run(TRepairRuns{true, 2, 5});
    return {std::move(one), std::move(runs)};
  }
  // The same lines and files, and the same header but for its averages and burdens: sums
  // in one way, running averages kept at six bytes in the other, they agree to far more
  // than the report shows.
  static void ExpectSameOutcome(TRepairOutcome runs, const TRepairOutcome& one) {
    // The first line or byte that differs, rather than the whole of both.
    const auto firstDifference = [](const auto& a, const auto& b) {
      std::size_t k = 0;
      while (k < a.size() && k < b.size() && a[k] == b[k]) ++k;
      return k;
    };
    const std::size_t line = firstDifference(runs.lines, one.lines);
    EXPECT_EQ(runs.lines.size(), one.lines.size());
    if (line < std::min(runs.lines.size(), one.lines.size()))
      ADD_FAILURE() << "line " << line << ": " << runs.lines[line] << "\n  one by one: " << one.lines[line];
    for (const auto& [name, bytes] : one.files) {
      const std::string& other = runs.files[name];
      if (other != bytes)
        ADD_FAILURE() << name << " differs from byte " << firstDifference(other, bytes) << " (sizes " << other.size()
                      << ", " << bytes.size() << ")";
    }
    for (Real48 DataRecord::*field :
         {&DataRecord::ItemBurden, &DataRecord::TopicBurden, &DataRecord::AverageRepetitions, &DataRecord::AverageLapses,
          &DataRecord::AverageInterval, &DataRecord::AverageLastRepetition, &DataRecord::AverageAFactor,
          &DataRecord::AverageForgettingIndex}) {
      const double a = Real48ToDouble(runs.header.*field);
      const double b = Real48ToDouble(one.header.*field);
      EXPECT_NEAR(a, b, 1e-9 * std::max(1.0, std::abs(b)));
      runs.header.*field = one.header.*field;
    }
    EXPECT_EQ(std::memcmp(&runs.header, &one.header, sizeof one.header), 0);
  }

  // The collection opens without a message and its stores agree; every pending element
  // waits in the pending queue.
  void CheckRepaired() {
    test::TRecordingBoxes boxes;
    Open();
    ASSERT_TRUE(db.CollectionOpen());
    EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.front().text;
    test::CheckCollectionAgreement(db, home.File("study/info"));
    std::set<std::int32_t> pending;
    for (std::int32_t n = 1; n <= db.GetElementCount(); ++n)
      if (db.IsPending(n)) pending.insert(n);
    const auto queue = ReadList(Info("intact.dat"));
    EXPECT_EQ(std::set<std::int32_t>(queue.begin(), queue.end()), pending);
    EXPECT_EQ(queue.size(), pending.size());
    EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.front().text;
  }

  static bool Names(const std::vector<std::string>& lines, const std::string& text) {
    for (const auto& line : lines)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

  test::TTempHome home;
  test::TTestClock clock_;
  test::TZeroRandom random_;
  TClock* previousClock_ = nullptr;
  TDatabase db;
  std::string path_;
  std::vector<std::int32_t> topics, items;
  std::map<std::int32_t, std::u16string> titles;
  std::map<std::string, std::string> before;
  // Elements whose titles were lost with the damage.
  std::set<std::int32_t> unreadable;
  // Members and slots a damage case made, by name, for its checks after the repair.
  std::map<std::string, std::int32_t> made;
  // What the repair's collection is given to describe its elements (none: by number),
  // and the message boxes the last repair showed.
  TDatabaseServices* services = nullptr;
  std::vector<std::string> shownInRepair;
};

// Elements described with their titles, as the program's windows describe them.
class TTitledServices final : public TDatabaseServices {
 public:
  std::string DescribeElement(TDatabase& db, std::int32_t n) override {
    return "Element #" + std::to_string(n) + ": " + WideToUtf8(db.GetTitleText(n));
  }
};

TEST_F(RepairTest, UndamagedCollectionIsLeftAsItWas) {
  std::int64_t errors = -1;
  const auto lines = Repair(0, nullptr, &errors);
  EXPECT_EQ(errors, 0) << lines.back();
  EXPECT_EQ(Snapshot(), before);
  CheckRepaired();
  EXPECT_EQ(Titles(), titles);
}

struct TDamageCase {
  const char* name;
  std::function<void(RepairTest&)> damage;
  std::vector<const char*> reported;
  TRepairOptions options{};
  // The phonetic pair named "phon" is checked too, after the collection's repair.
  bool twins = false;
  // What the repaired collection (open) must show beyond the common checks.
  std::function<void(RepairTest&)> after = nullptr;
};

TRepairOptions With(bool TRepairOptions::*option) {
  TRepairOptions o;
  o.*option = true;
  return o;
}

// The phonetic pair of the program, made or opened while the collection is open.
void CheckTwins(RepairTest& t, std::vector<std::string>& lines, std::int64_t* errors) {
  std::int64_t count = 0;
  TProgressViewFactory previous = InstallProgressViewFactory([&] { return std::make_unique<TRecordingView>(lines, 0); });
  t.Open();
  {
    TTwinRegistries pair("phon");
    test::TRecordingBoxes boxes;
    const auto before = lines.size();
    RecoverTwinRegistry(pair, 1);
    for (std::size_t k = before; k < lines.size(); ++k)
      if (lines[k].find("Cannot find") != std::string::npos) ++count;
  }
  t.db.CloseCollection();
  InstallProgressViewFactory(previous);
  if (errors) *errors += count;
}

class RepairDamageTest : public RepairTest, public ::testing::WithParamInterface<int> {};

TRepairOptions WithRegistriesAndFilespace() {
  TRepairOptions o;
  o.registries = o.filespace = true;
  return o;
}

// A member of the registry holding a copy of a file made outside the collection.
std::int32_t ImportMade(RepairTest& t, std::uint8_t kind, const std::string& name, const std::string& bytes) {
  const std::string path = t.home.File("outside/" + name);
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  test::WriteBytes(path, bytes);
  TQuietRegistries quiet;
  const std::int32_t member = ImportRegistryFile(t.db, *t.db.GetRegistry(kind), path, "", false, true, 0);
  EXPECT_GT(member, 0) << name;
  return member;
}

// The member's file in the primary storage; "" when it has none.
std::string PrimaryFile(RepairTest& t, std::uint8_t kind, std::int32_t member) {
  std::string path;
  return MemberFile(t.db, *t.db.GetRegistry(kind), member, stPrimary, path) == 0 ? path : "";
}

// Moves the member's file into the slot and makes the member name it.
void MoveIntoSlot(RepairTest& t, std::uint8_t kind, std::int32_t member, std::int32_t slot) {
  const std::string from = PrimaryFile(t, kind, member);
  ASSERT_FALSE(from.empty());
  const std::string to = t.db.GetSlotPath(slot, ExtractExtension(from), stPrimary);
  std::filesystem::create_directories(std::filesystem::path(to).parent_path());
  std::filesystem::rename(from, to);
  t.db.GetRegistry(kind)->SetFilespaceSlot(member, slot);
}

// Both members keep a file of their own with what it held.
void ExpectOwnFiles(RepairTest& t, std::uint8_t kindA, const char* a, const std::string& bytesA, std::uint8_t kindB,
                    const char* b, const std::string& bytesB) {
  const std::string fileA = PrimaryFile(t, kindA, t.made.at(a));
  const std::string fileB = PrimaryFile(t, kindB, t.made.at(b));
  ASSERT_FALSE(fileA.empty()) << a << " lost its file";
  ASSERT_FALSE(fileB.empty()) << b << " lost its file";
  EXPECT_NE(fileA, fileB);
  EXPECT_EQ(test::ReadBytes(fileA), bytesA);
  EXPECT_EQ(test::ReadBytes(fileB), bytesB);
  EXPECT_NE(t.db.GetRegistry(kindA)->GetFilespaceSlot(t.made.at(a)),
            t.db.GetRegistry(kindB)->GetFilespaceSlot(t.made.at(b)));
}

// The last topic leaves the root's list and loses its parent link: the repair finds it
// with its items and puts it under a new "Recovered" branch.
void CutOutLastTopic(RepairTest& t) {
  auto nodes = ReadRecords<TContentsNode>(t.Info("contents.dat"));
  const std::int32_t cut = t.topics[2], before = t.topics[1];
  nodes[0].LastChild = before;
  nodes[before - 1].NextSibling = 0;
  nodes[cut - 1].Parent = nodes[cut - 1].PreviousSibling = 0;
  WriteRecords(t.Info("contents.dat"), nodes);
}

const std::string kGif = "GIF89a picture";
const std::string kOtherGif = "GIF89a another picture";
const std::string kScript = "Beep";

const std::vector<TDamageCase>& DamageCases() {
  static const std::vector<TDamageCase> cases = {
      {"truncated element file",
       [](RepairTest& t) {
         std::string bytes = test::ReadBytes(t.Info("elinfo.dat"));
         test::WriteBytes(t.Info("elinfo.dat"), bytes.substr(0, bytes.size() - sizeof(TItemInfo) - 20));
       },
       {"Different number of elements in contents.dat and elinfo.dat", "Invalid"}},
      {"element file cut past the siblings of a deleted element",
       [](RepairTest& t) {
         // The deleted item's node keeps links to its former siblings, whose records go.
         t.Open();
         t.db.DeleteElement(t.items[6]);
         t.db.CloseCollection();
         std::string bytes = test::ReadBytes(t.Info("elinfo.dat"));
         test::WriteBytes(t.Info("elinfo.dat"), bytes.substr(0, sizeof(TItemInfo) * static_cast<std::size_t>(t.items[6])));
       },
       {"Contents nodes without element records removed"}},
      {"header with wrong counters",
       [](RepairTest& t) {
         std::string kno = test::ReadBytes(t.home.File("study.Kno"));
         DataRecord h{};
         std::memcpy(&h, kno.data(), sizeof h);
         h.Total += 5;
         h.Memorized = 7;
         h.Items = 1;
         h.ItemAFactorDistribution[3] += 4;
         std::memcpy(kno.data(), &h, sizeof h);
         test::WriteBytes(t.home.File("study.Kno"), kno);
       },
       {"Wrong deleted element count", "Wrong item count", "Memorized has been corrected from 7",
        "A-Factor distribution discrepancy in category 4"}},
      {"header whose burden is above its memorized count",
       [](RepairTest& t) {
         std::string kno = test::ReadBytes(t.home.File("study.Kno"));
         DataRecord h{};
         std::memcpy(&h, kno.data(), sizeof h);
         h.Memorized = 1;
         StoreReal48(h.ItemBurden, 5.0);
         std::memcpy(kno.data(), &h, sizeof h);
         test::WriteBytes(t.home.File("study.Kno"), kno);
       },
       {"Memorized has been corrected from 1", "Item Burden has been corrected from 5"}},
      {"memorized item with one repetition and a U-Factor below 1",
       [](RepairTest& t) {
         auto records = ReadRecords<TItemInfo>(t.Info("elinfo.dat"));
         TItemInfo& r = records[static_cast<std::size_t>(t.items[0] - 1)];
         ASSERT_EQ(r.Status, esMemorized);
         r.Repetitions = 1;
         r.UFactor = 500;
         WriteRecords(t.Info("elinfo.dat"), records);
       },
       {"U-Factor less than 1.00: 0.500", "Interval vs. U-Factor mismatch: 1.400"}},
      {"tree with a cycle",
       [](RepairTest& t) {
         auto nodes = ReadRecords<TContentsNode>(t.Info("contents.dat"));
         // The last item of the second topic points back at the first.
         const std::int32_t last = t.items[5], first = t.items[3];
         nodes[last - 1].NextSibling = first;
         // An item of the first topic has that topic as its child.
         nodes[t.items[1] - 1].FirstChild = nodes[t.items[1] - 1].LastChild = t.topics[0];
         nodes[t.items[1] - 1].Children = 1;
         WriteRecords(t.Info("contents.dat"), nodes);
       },
       {"Invalid last child's sibling. Child=", "Circular link! First child of #"}},
      {"orphan branch",
       [](RepairTest& t) {
         auto nodes = ReadRecords<TContentsNode>(t.Info("contents.dat"));
         // The second topic is cut out of the root's list, its items below it.
         nodes[t.topics[0] - 1].NextSibling = t.topics[2];
         nodes[t.topics[2] - 1].PreviousSibling = t.topics[0];
         WriteRecords(t.Info("contents.dat"), nodes);
       },
       {"is missing from Contents", "Wrong descendant count at"}},
      {"node pointing past the end",
       [](RepairTest& t) {
         auto nodes = ReadRecords<TContentsNode>(t.Info("contents.dat"));
         nodes[t.items[7] - 1].NextSibling = 9999;
         nodes[t.topics[0] - 1].FirstChild = 7777;
         WriteRecords(t.Info("contents.dat"), nodes);
       },
       {"Invalid next sibling", "Invalid first child. Branch="}},
      {"deleted element left in a children list",
       [](RepairTest& t) {
         t.Open();
         t.db.DeleteElement(t.items[4]);
         t.db.CloseCollection();
         // The deleted item goes back between its former siblings, its node still marked.
         auto nodes = ReadRecords<TContentsNode>(t.Info("contents.dat"));
         const std::int32_t d = t.items[4], before = t.items[3], after = t.items[5];
         nodes[d - 1].Parent = t.topics[1];
         nodes[d - 1].PreviousSibling = before;
         nodes[d - 1].NextSibling = after;
         nodes[before - 1].NextSibling = d;
         nodes[after - 1].PreviousSibling = d;
         WriteRecords(t.Info("contents.dat"), nodes);
       },
       {"Deleted element found in the Contents #"}},
      {"deleted element first in the root's list",
       [](RepairTest& t) {
         t.Open();
         t.db.DeleteElement(t.items[8]);
         t.db.CloseCollection();
         auto nodes = ReadRecords<TContentsNode>(t.Info("contents.dat"));
         const std::int32_t d = t.items[8], first = t.topics[0];
         nodes[d - 1].Parent = 1;
         nodes[d - 1].NextSibling = first;
         nodes[first - 1].PreviousSibling = d;
         nodes[0].FirstChild = d;
         WriteRecords(t.Info("contents.dat"), nodes);
       },
       {"Deleted element found in the Contents #"}},
      {"schedule and queues that disagree with the records",
       [](RepairTest& t) {
         auto schedule = ReadList(t.Info("repetitions.dat"));
         schedule[t.items[4] - 1] = 0;
         schedule[t.items[2] - 1] = 40;
         WriteRecords(t.Info("repetitions.dat"), schedule);
         auto workload = ReadRecords<TWorkloadRecord>(t.Info("workload.dat"));
         workload.back().Items += 3;
         WriteRecords(t.Info("workload.dat"), workload);
         auto pending = ReadList(t.Info("intact.dat"));
         pending.erase(pending.begin());
         WriteRecords(t.Info("intact.dat"), pending);
         auto priority = ReadList(t.Info("priority.sub"));
         priority.push_back(priority.front());
         priority.erase(priority.begin() + 1);
         WriteRecords(t.Info("priority.sub"), priority);
       },
       {"Wrong date of the next repetition at item #", "Wrong item count on", "Element missing from the pending queue",
        "Extra copy of Element #", "missing from the priority queue"}},
      {"deleted element still queued",
       [](RepairTest& t) {
         t.Open();
         t.db.DeleteElement(t.items[8]);
         t.db.CloseCollection();
         auto pending = ReadList(t.Info("intact.dat"));
         pending.push_back(t.items[8]);
         WriteRecords(t.Info("intact.dat"), pending);
         auto priority = ReadList(t.Info("priority.sub"));
         priority.push_back(t.items[8]);
         WriteRecords(t.Info("priority.sub"), priority);
       },
       {"Deleted Element #", "Deleted/Memorized element #"}},
      {"root record marked deleted, with an orphan for the Recovered branch",
       [](RepairTest& t) {
         auto records = ReadRecords<TItemInfo>(t.Info("elinfo.dat"));
         records[0].Status = esDeleted;
         WriteRecords(t.Info("elinfo.dat"), records);
         CutOutLastTopic(t);
       },
       {"Root element marked as deleted #1", "Adding the item as the first child of Recovery branch"},
       TRepairOptions{},
       false,
       [](RepairTest& t) {
         TItemInfo root{};
         ASSERT_TRUE(t.db.ReadElementData(1, root));
         EXPECT_EQ(root.Status, esDismissed);
         EXPECT_EQ(root.Type, etTopic);
         // The "Recovered" branch is an element of its own, not the root taken over.
         EXPECT_EQ(t.db.GetTitleText(t.db.GetElementCount()), u"Recovered");
       }},
      {"orphan without a recorded parent",
       [](RepairTest& t) { CutOutLastTopic(t); },
       {"Adding the item as the first child of Recovery branch"},
       TRepairOptions{},
       false,
       [](RepairTest& t) {
         // The new branch waits in the pending queue; the orphan keeps its items below it.
         const std::int32_t branch = t.db.GetElementCount();
         EXPECT_EQ(t.db.GetTitleText(branch), u"Recovered");
         EXPECT_TRUE(t.db.PendingQueue()->Contains(branch));
         TContentsNode node{};
         ASSERT_TRUE(t.db.ReadNode(t.topics[2], node));
         EXPECT_EQ(node.Parent, branch);
         EXPECT_EQ(node.Children, 3);
       }},
      {"branch left out of a list whose links and counts agree without it",
       [](RepairTest& t) {
         // The last topic still names the root as its parent, but the root's list and
         // counts no longer hold it: only a count of the whole tree shows it is missing.
         auto nodes = ReadRecords<TContentsNode>(t.Info("contents.dat"));
         const std::int32_t cut = t.topics[2], before = t.topics[1];
         nodes[0].LastChild = before;
         nodes[0].Children -= 1;
         nodes[0].Descendants -= nodes[cut - 1].Descendants + 1;
         nodes[before - 1].NextSibling = 0;
         nodes[cut - 1].PreviousSibling = 0;
         WriteRecords(t.Info("contents.dat"), nodes);
       },
       {"is missing from Contents"}},
      {"repetition date beyond the last element",
       [](RepairTest& t) {
         auto schedule = ReadList(t.Info("repetitions.dat"));
         schedule.resize(t.items.back() + 2, 0);
         schedule[t.items.back()] = 5;  // the element after the last
         WriteRecords(t.Info("repetitions.dat"), schedule);
         CutOutLastTopic(t);
       },
       {"Repetition dates of elements without records removed"},
       TRepairOptions{},
       false,
       [](RepairTest& t) {
         // The branch added at that number has no date of its own.
         EXPECT_EQ(t.db.GetTitleText(t.items.back() + 1), u"Recovered");
         EXPECT_EQ(t.db.Schedule()->GetElement(t.items.back() + 1), 0);
       }},
      {"registry index lost",
       [](RepairTest& t) { std::filesystem::remove(t.home.File("study/registry/text.ptr")); },
       {"Changed registry size"},
       With(&TRepairOptions::registries),
       false,
       [](RepairTest& t) {
         // Every title is found by its name again.
         TRegistry& texts = *t.db.GetRegistry(rkText);
         for (const auto& [n, title] : t.titles) {
           std::int32_t member = 0;
           EXPECT_TRUE(texts.FindMember(WideToUtf8(title), member)) << WideToUtf8(title);
         }
       }},
      {"member file cut short",
       [](RepairTest& t) {
         t.Open();
         const std::int32_t last = t.db.GetRegistry(rkText)->GetMemberCount();
         for (std::int32_t n = 1; n <= t.db.GetElementCount(); ++n) {
           TItemInfo record{};
           t.db.ReadElementData(n, record);
           if (record.Title == last) t.unreadable.insert(n);
         }
         t.db.CloseCollection();
         // The last member record loses its second half.
         const std::string mem = t.home.File("study/registry/text.mem");
         std::filesystem::resize_file(mem, std::filesystem::file_size(mem) - 15);
       },
       {"Wrong title pointer", "Changed registry size"},
       With(&TRepairOptions::registries)},
      {"member file missing from the filespace",
       [](RepairTest& t) {
         t.Open();
         TRegistry& texts = *t.db.GetRegistry(rkText);
         const std::int32_t page = texts.AddText(u"A page");
         ASSERT_TRUE(WriteHTMLToMember(t.db, texts, "<html><body>A page</body></html>", page));
         t.GiveText(t.topics[2], u"A page");
         std::string path;
         ASSERT_EQ(MemberFile(t.db, texts, page, 0, path), 0);
         t.db.CloseCollection();
         std::filesystem::remove(path);
       },
       {"Slot files missing"},
       With(&TRepairOptions::filespace),
       false,
       [](RepairTest& t) {
         // The text without its document keeps its plain text.
         TRegistry& texts = *t.db.GetRegistry(rkText);
         std::int32_t page = 0;
         ASSERT_TRUE(texts.FindMember("A page", page));
         EXPECT_EQ(texts.GetMemberFormat(page), mfUtf8Text);
       }},
      {"twin registry out of step",
       [](RepairTest& t) {
         t.Open();
         {
           TTwinRegistries pair("phon");
           pair.AddPair("read", "ri:d");
           pair.AddPair("reed", "ri:d");
           // The word "reed" drops out of the users of its transcription.
           std::int32_t index = 0;
           ASSERT_TRUE(pair.Transcription()->SearchSubset("ri:d", index));
           std::int32_t sound = pair.Transcription()->GetSubsetMember(index);
           ASSERT_TRUE(pair.Source()->SearchSubset("reed", index));
           const std::int32_t word = pair.Source()->GetSubsetMember(index);
           pair.Transcription()->RemoveMemberUser(sound, word);
         }
         t.db.CloseCollection();
       },
       {"Cannot find Phon1 #2: \"reed\" among users of Phon2 #1"},
       TRepairOptions{},
       true},
      {"duplicate member names",
       [](RepairTest& t) {
         t.Open();
         TRegistry& texts = *t.db.GetRegistry(rkText);
         // A second member holding the text of the first topic's title, used by an item.
         std::int32_t index = 0;
         ASSERT_TRUE(texts.SearchSubset("Topic 1", index));
         const std::int32_t twin = texts.AddItem(index, "Topic 1", 0);
         ASSERT_GT(twin, 0);
         t.made["twin"] = twin;
         TComponentData data(t.db);
         data.LoadElement(t.items[2]);
         data.NewComponent(data.ComponentCount() + 1, ctText);
         data.SetTextMember(data.ComponentCount(), twin, false);
         data.Save(t.items[2]);
         data.DisposeComponents();
         t.db.CloseCollection();
       },
       {"Duplicate member name: \"Topic 1\""},
       With(&TRepairOptions::registries),
       false,
       [](RepairTest& t) {
         // The second member keeps its number and its users under a name of its own.
         TRegistry& texts = *t.db.GetRegistry(rkText);
         std::int32_t member = 0;
         ASSERT_TRUE(texts.FindMember("!Topic 1", member));
         EXPECT_EQ(member, t.made.at("twin"));
         ASSERT_TRUE(texts.FindMember("Topic 1", member));
         EXPECT_NE(member, t.made.at("twin"));
         EXPECT_EQ(texts.GetReferenceCount(t.made.at("twin")), 1);
       }},
      {"HTML base font uncounted",
       [](RepairTest& t) {
         t.Open();
         // An HTML text takes a font as its base font, its use left uncounted.
         TRegistry& fonts = *t.db.GetRegistry(rkFont);
         const std::int32_t font = fonts.AddText(u"Verdana 10, Black");
         t.made["font"] = font;
         TComponentData data(t.db);
         data.LoadElement(t.items[2]);
         const int n = data.ComponentCount() + 1;
         data.NewComponent(n, ctHTML);
         data.SetTextMember(n, t.db.GetRegistry(rkText)->AddText(u"<p>page</p>"), false);
         StoreLE<std::uint16_t>(data.GetComponentRecord(n) + 15, static_cast<std::uint16_t>(font));
         data.Save(t.items[2]);
         data.DisposeComponents();
         ASSERT_EQ(fonts.GetReferenceCount(font), 0);
         t.db.CloseCollection();
       },
       {},
       With(&TRepairOptions::registries),
       false,
       [](RepairTest& t) {
         TRegistry& fonts = *t.db.GetRegistry(rkFont);
         const std::int32_t font = t.made.at("font");
         ASSERT_FALSE(fonts.IsDeleted(font));
         EXPECT_EQ(fonts.GetReferenceCount(font), 1);
         TQueue users;
         fonts.GetNoOfUser(font, users, false);
         EXPECT_EQ(users.Count(), 1);
         EXPECT_EQ(users.GetElement(1), t.items[2]);
       }},
      {"redirected template",
       [](RepairTest& t) {
         t.Open();
         auto& templates = static_cast<TTemplateRegistry&>(*t.db.GetRegistry(rkTemplate));
         auto make = [&](const std::string& name) {
           TComponentData data(t.db);
           data.NewComponent(1, ctText);
           data.SetTextMember(1, t.db.GetRegistry(rkText)->AddText(u"layout " + Utf8ToWide(name)), false);
           const std::int32_t member = templates.AddTemplate(name, 0, true, data);
           data.DisposeComponents();
           return member;
         };
         const std::int32_t merged = make("Merged layout");
         const std::int32_t kept = make("Kept layout");
         ASSERT_GT(merged, 0);
         ASSERT_GT(kept, 0);
         t.db.SetTemplate(t.items[1], merged);
         // The template is merged into another: the element's record still names it.
         ASSERT_EQ(templates.RedirectMember(merged, kept), kept);
         t.made["kept"] = kept;
         t.db.CloseCollection();
       },
       {"Warning: Template redirected at"},
       With(&TRepairOptions::registries),
       false,
       [](RepairTest& t) {
         TItemInfo record{};
         ASSERT_TRUE(t.db.ReadElementData(t.items[1], record));
         EXPECT_EQ(record.Template, t.made.at("kept"));
       }},
      {"redirected title",
       [](RepairTest& t) {
         t.Open();
         TRegistry& texts = *t.db.GetRegistry(rkText);
         TItemInfo record{};
         ASSERT_TRUE(t.db.ReadElementData(t.items[2], record));
         ASSERT_GT(record.Title, 0);
         // The title's text is merged into another member: the element's record still names
         // the merged one.
         const std::int32_t kept = texts.AddText(u"Merged into this title");
         ASSERT_EQ(texts.RedirectMember(record.Title, kept), kept);
         t.made["kept"] = kept;
         t.titles[t.items[2]] = u"Merged into this title";
         t.db.CloseCollection();
       },
       {},
       With(&TRepairOptions::registries),
       false,
       [](RepairTest& t) {
         TItemInfo record{};
         ASSERT_TRUE(t.db.ReadElementData(t.items[2], record));
         EXPECT_EQ(record.Title, t.made.at("kept"));
       }},
      {"filespace: files of two registries at one slot",
       [](RepairTest& t) {
         t.Open();
         t.made["picture"] = ImportMade(t, rkImage, "picture.gif", kGif);
         t.made["script"] = ImportMade(t, rkScript, "script.scr", kScript);
         MoveIntoSlot(t, rkScript, t.made["script"], t.db.GetRegistry(rkImage)->GetFilespaceSlot(t.made["picture"]));
         t.db.CloseCollection();
       },
       {"Moving file "},
       With(&TRepairOptions::filespace),
       false,
       [](RepairTest& t) { ExpectOwnFiles(t, rkImage, "picture", kGif, rkScript, "script", kScript); }},
      {"filespace: two members naming one file",
       [](RepairTest& t) {
         t.Open();
         t.made["first"] = ImportMade(t, rkImage, "first.gif", kGif);
         t.made["second"] = ImportMade(t, rkImage, "second.gif", kOtherGif);
         TRegistry& images = *t.db.GetRegistry(rkImage);
         std::filesystem::remove(PrimaryFile(t, rkImage, t.made["second"]));
         images.SetFilespaceSlot(t.made["second"], images.GetFilespaceSlot(t.made["first"]));
         t.db.CloseCollection();
       },
       {"Copying file "},
       With(&TRepairOptions::filespace),
       false,
       // The member that moves takes a copy; the other keeps the file.
       [](RepairTest& t) { ExpectOwnFiles(t, rkImage, "first", kGif, rkImage, "second", kGif); }},
      {"filespace: slot beyond the filespace",
       [](RepairTest& t) {
         t.Open();
         t.made["picture"] = ImportMade(t, rkImage, "picture.gif", kGif);
         t.made["beyond"] = t.db.Header().SlotCounter + 3;
         MoveIntoSlot(t, rkImage, t.made["picture"], t.made["beyond"]);
         t.db.CloseCollection();
       },
       {"Slot beyond file space"},
       WithRegistriesAndFilespace(),
       false,
       [](RepairTest& t) {
         EXPECT_GE(t.db.Header().SlotCounter, t.made.at("beyond"));
         EXPECT_EQ(test::ReadBytes(PrimaryFile(t, rkImage, t.made.at("picture"))), kGif);
       }},
      {"filespace: used slot on the empty-slot list",
       [](RepairTest& t) {
         t.Open();
         t.made["picture"] = ImportMade(t, rkImage, "picture.gif", kGif);
         t.made["slot"] = t.db.GetRegistry(rkImage)->GetFilespaceSlot(t.made["picture"]);
         t.db.EmptySlots()->AddElement(t.made["slot"], false);
         t.db.EmptySlots()->Save();
         t.db.CloseCollection();
       },
       {"Used slot placed on empty slot list #"},
       With(&TRepairOptions::filespace),
       false,
       [](RepairTest& t) {
         EXPECT_FALSE(t.db.EmptySlots()->Contains(t.made.at("slot")));
         EXPECT_EQ(test::ReadBytes(PrimaryFile(t, rkImage, t.made.at("picture"))), kGif);
       }},
      {"filespace: stray file at an unused slot",
       [](RepairTest& t) {
         t.Open();
         t.made["slot"] = t.db.AllocateSlot(true);
         const std::string stray = t.db.GetSlotPath(t.made["slot"], "gif", stPrimary);
         std::filesystem::create_directories(std::filesystem::path(stray).parent_path());
         test::WriteBytes(stray, kGif);
         t.db.CloseCollection();
       },
       {"Transferring stray file "},
       With(&TRepairOptions::filespace),
       false,
       [](RepairTest& t) {
         // The file is kept aside and the slot is free again.
         const std::string stray = t.db.GetSlotPath(t.made.at("slot"), "gif", stPrimary);
         EXPECT_FALSE(std::filesystem::exists(stray));
         EXPECT_EQ(test::ReadBytes(t.home.File("study/recover/" + std::filesystem::path(stray).filename().string())),
                   kGif);
         EXPECT_TRUE(t.db.EmptySlots()->Contains(t.made.at("slot")));
       }},
  };
  return cases;
}

TEST_P(RepairDamageTest, RepairedCollectionOpensAndKeepsWhatWasReadable) {
  const TDamageCase& c = DamageCases()[static_cast<std::size_t>(GetParam())];
  SCOPED_TRACE(c.name);
  c.damage(*this);
  const std::int32_t readable = static_cast<std::int32_t>(ReadRecords<TItemInfo>(Info("elinfo.dat")).size());
  const auto recordsBefore = ReadRecords<TItemInfo>(Info("elinfo.dat"));
  RepairOptions() = c.options;
  auto lines = Repair();
  if (c.twins) CheckTwins(*this, lines, nullptr);
  for (const char* text : c.reported)
    EXPECT_TRUE(Names(lines, text)) << "no report of: " << text << "\n" << ::testing::PrintToString(lines);
  CheckRepaired();
  if (c.after) c.after(*this);
  // Every element still readable keeps its title and its learning data.
  const auto after = Titles();
  const auto records = ReadRecords<TItemInfo>(Info("elinfo.dat"));
  for (const auto& [n, title] : titles) {
    if (n > readable || recordsBefore[static_cast<std::size_t>(n - 1)].Status == esDeleted || unreadable.count(n))
      continue;
    ASSERT_TRUE(after.count(n)) << "element " << n << " lost";
    EXPECT_EQ(after.at(n), title) << "title of " << n;
    const TItemInfo& was = recordsBefore[static_cast<std::size_t>(n - 1)];
    const TItemInfo& is = records[static_cast<std::size_t>(n - 1)];
    EXPECT_EQ(is.Status, was.Status) << "element " << n;
    EXPECT_EQ(is.Interval, was.Interval) << "element " << n;
    EXPECT_EQ(is.LastRepetition, was.LastRepetition) << "element " << n;
    EXPECT_EQ(is.Repetitions, was.Repetitions) << "element " << n;
    EXPECT_EQ(is.HistoryHead, was.HistoryHead) << "element " << n;
  }
  // A second repair finds nothing left to mend.
  db.CloseCollection();
  std::int64_t errors = -1;
  auto again = Repair(0, nullptr, &errors);
  if (c.twins) CheckTwins(*this, again, &errors);
  EXPECT_EQ(errors, 0) << ::testing::PrintToString(again);
}

// The checks that count whole records in runs on several threads leave to the checks of
// one record at a time exactly the records those would find fault with: the progress box
// says the same, in the same order, and the files and the header come out the same.
TEST_P(RepairDamageTest, RunsOnSeveralThreadsFindWhatTheChecksOfEachRecordFind) {
  const TDamageCase& c = DamageCases()[static_cast<std::size_t>(GetParam())];
  SCOPED_TRACE(c.name);
  c.damage(*this);
  const auto [one, runs] = RepairBothWays(c.options);
  ExpectSameOutcome(runs, one);
}

INSTANTIATE_TEST_SUITE_P(Damage, RepairDamageTest, ::testing::Range(0, static_cast<int>(DamageCases().size())));

// Element records, tree nodes and repetition dates damaged at random, a few at a time in
// a collection of some hundred elements: the two ways of the element and tree checks
// agree on every round.
TEST_F(RepairTest, RunsAgreeWithTheChecksOfEachRecordOnRandomDamage) {
  Open();
  ASSERT_TRUE(db.CollectionOpen());
  for (int t = 0; t < 30; ++t) {
    const std::int32_t topic = db.AddElement(0, t % 4 == 0 ? 1 : topics[static_cast<std::size_t>(t % 3)], etTopic, 0);
    db.PendingQueue()->AddElement(topic, false);
    for (int j = 0; j < 10; ++j) {
      const std::int32_t item = db.AddElement(0, topic, etItem, 0);
      db.PendingQueue()->AddElement(item, false);
      if ((t + j) % 3 == 0) db.CommitElement(item, -1, false);
    }
    if (t % 2 == 0) db.CommitElement(topic, -1, false);
  }
  db.CloseCollection();
  namespace fs = std::filesystem;
  const fs::path pristine = home.File("pristine");
  fs::create_directories(pristine);
  fs::copy(home.File("study"), pristine / "study", fs::copy_options::recursive);
  fs::copy_file(home.File("study.Kno"), pristine / "study.Kno");
  std::mt19937 random(20261215);
  const auto pick = [&random](std::initializer_list<std::int64_t> values) {
    return *(values.begin() + std::uniform_int_distribution<std::size_t>(0, values.size() - 1)(random));
  };
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    fs::remove_all(home.File("study"));
    fs::copy(pristine / "study", home.File("study"), fs::copy_options::recursive);
    fs::copy_file(pristine / "study.Kno", home.File("study.Kno"), fs::copy_options::overwrite_existing);
    auto records = ReadRecords<TItemInfo>(Info("elinfo.dat"));
    auto nodes = ReadRecords<TContentsNode>(Info("contents.dat"));
    auto dates = ReadRecords<std::int32_t>(Info("repetitions.dat"));
    const auto count = static_cast<std::int32_t>(records.size());
    const auto element = [&] { return static_cast<std::int32_t>(pick({0, 1, 2, count, count + 3, -1})) == 2
                                          ? std::uniform_int_distribution<std::int32_t>(1, count)(random)
                                          : static_cast<std::int32_t>(pick({0, 1, count, count + 3, -1})); };
    for (int k = 0, damages = std::uniform_int_distribution<int>(1, 6)(random); k < damages; ++k) {
      // The first few elements come before any memorized one, where records read otherwise.
      const auto n = std::uniform_int_distribution<std::size_t>(0, k == 0 ? 4 : records.size() - 1)(random);
      TItemInfo& r = records[n];
      TContentsNode& node = nodes[n];
      switch (k == 0 ? 19 : std::uniform_int_distribution<int>(0, 19)(random)) {
        case 0: r.Type = static_cast<TElementType>(pick({0, 1, 2, 4})); break;
        case 1: r.Status = static_cast<TElementStatus>(pick({0, 1, 2, 3, 5})); break;
        case 2: r.Interval = static_cast<std::uint16_t>(pick({0, 1, 7, 60, 25000})); break;
        case 3: r.Repetitions = static_cast<std::uint8_t>(pick({0, 1, 4})); r.Lapses = static_cast<std::uint8_t>(pick({0, 2})); break;
        case 4: r.LastRepetition = static_cast<std::int16_t>(pick({0, 1, 3, 9000, -5})); break;
        case 5: r.AFactor = static_cast<std::uint16_t>(pick({900, 1100, 1250, 3000})); break;
        case 6: r.UFactor = static_cast<std::uint16_t>(pick({500, 1000, 3000, 61000})); break;
        case 7: r.Title = static_cast<std::int32_t>(pick({-2, -1, 0, 999999})); break;
        case 8: r.ComponentPosition = static_cast<std::int32_t>(pick({-1, 0, 1 << 30})); break;
        case 9: r.ComponentLength = static_cast<std::uint16_t>(pick({0, 5, 50000})); break;
        case 10: r.FirstGrade = static_cast<std::uint8_t>(pick({0, 3, kNoGrade})); break;
        case 11: node.Deleted = static_cast<std::uint8_t>(node.Deleted == 0 ? 1 : 0); break;
        case 12: node.Parent = element(); break;
        case 13: node.FirstChild = element(); break;
        case 14: node.LastChild = element(); break;
        case 15: node.PreviousSibling = element(); break;
        case 16: node.NextSibling = element(); break;
        case 17: node.Children += static_cast<std::int32_t>(pick({-1, 1, 600})); break;
        case 18: node.Descendants += static_cast<std::int32_t>(pick({-1, 1, -100000})); break;
        default:
          if (n < dates.size())
            dates[n] = static_cast<std::int32_t>(pick({0, 1, 2, 40000, r.LastRepetition + std::int64_t{r.Interval}}));
          break;
      }
    }
    WriteRecords(Info("elinfo.dat"), records);
    WriteRecords(Info("contents.dat"), nodes);
    WriteRecords(Info("repetitions.dat"), dates);
    const auto [one, runs] = RepairBothWays(TRepairOptions{});
    ExpectSameOutcome(runs, one);
  }
}

// An element file cut to half its records: the elements without records leave every list
// the collection keeps of elements (the final drill, today's outstanding queues, the
// pending and priority queues, the element history), and so does an element found
// deleted. The element added next at a freed number starts with none of their entries.
TEST_F(RepairTest, ElementsARepairRemovesLeaveEveryQueue) {
  Open();
  ASSERT_TRUE(db.CollectionOpen());
  const std::int32_t count = db.GetElementCount();
  const std::int32_t kept = count / 2;
  ASSERT_GE(kept, 5);
  // items[0] is memorized and stays; items[2] is deleted below; the others named are cut.
  const std::int32_t stays = items[0], deleted = items[2];
  ASSERT_LE(stays, kept);
  ASSERT_LE(deleted, kept);
  db.DeleteBranch(deleted);
  ASSERT_TRUE(db.IsDeleted(deleted));
  std::vector<std::int32_t> cut;
  for (std::int32_t n = kept + 1; n <= count; ++n) cut.push_back(n);
  // The lists as a damaged collection may hold them.
  for (TQueue* list : {db.DrillQueue(), db.OutstandingQueue(), db.OutstandingItems()}) {
    for (std::int32_t n : cut)
      if (!list->Contains(n)) list->AddElement(n, false);
    list->AddElement(deleted, false);
    list->Save();
  }
  if (!db.DrillQueue()->Contains(stays)) db.DrillQueue()->AddElement(stays, false);
  db.DrillQueue()->Save();
  const std::vector<std::int32_t> drillKeeps = [&] {
    std::vector<std::int32_t> keep;
    for (int i = 1; i <= db.DrillQueue()->Count(); ++i) {
      const std::int32_t n = db.DrillQueue()->GetElement(i);
      if (n <= kept && n != deleted) keep.push_back(n);
    }
    return keep;
  }();
  db.CloseCollection();
  TQueue history(Info("history.sub"));
  for (std::int32_t n : {cut.back(), stays, deleted, cut.front()}) history.AddElement(n, false);
  history.Save();
  std::string bytes = test::ReadBytes(Info("elinfo.dat"));
  test::WriteBytes(Info("elinfo.dat"), bytes.substr(0, std::size_t{sizeof(TItemInfo)} * static_cast<std::size_t>(kept)));

  // With the history checked too: the removed elements' repetition records go as well.
  RepairOptions().history = true;
  const auto lines = Repair();
  EXPECT_TRUE(Names(lines, "found in the final drill")) << ::testing::PrintToString(lines);
  CheckRepaired();
  ASSERT_EQ(db.GetElementCount(), kept);
  const auto gone = [&](std::int32_t n) { return n < 1 || n > kept || n == deleted; };
  const struct {
    const char* name;
    std::vector<std::int32_t> entries;
  } lists[] = {
      {"drill.dat", ReadList(Info("drill.dat"))},
      {"Outstanding.sub", ReadList(Info("Outstanding.sub"))},
      {"OutstandingItems.sub", ReadList(Info("OutstandingItems.sub"))},
      {"OutstandingTopics.sub", ReadList(Info("OutstandingTopics.sub"))},
      {"intact.dat", ReadList(Info("intact.dat"))},
      {"priority.sub", ReadList(Info("priority.sub"))},
      {"history.sub", ReadList(Info("history.sub"))},
  };
  for (const auto& list : lists)
    for (std::int32_t n : list.entries)
      // The history keeps deleted elements: going back passes over them.
      EXPECT_FALSE(list.name == std::string("history.sub") ? n < 1 || n > kept : gone(n))
          << "element " << n << " in " << list.name;
  EXPECT_EQ(ReadList(Info("drill.dat")), drillKeeps);
  const auto historyLeft = ReadList(Info("history.sub"));
  EXPECT_NE(std::find(historyLeft.begin(), historyLeft.end(), stays), historyLeft.end());

  // The next element takes the first freed number with no entry of the one removed.
  const std::int32_t added = db.AddElement(0, 1, etItem, 0);
  EXPECT_EQ(added, kept + 1);
  db.PendingQueue()->AddElement(added, false);
  EXPECT_FALSE(db.DrillQueue()->Contains(added));
  EXPECT_FALSE(db.OutstandingQueue()->Contains(added));
  EXPECT_FALSE(db.OutstandingItems()->Contains(added));
  db.CloseCollection();
  std::int64_t errors = -1;
  const auto again = Repair(0, nullptr, &errors);
  EXPECT_EQ(errors, 0) << ::testing::PrintToString(again);
}

// A memorized topic without components or comment (a folder the arrangement made and
// the user remembered) is dismissed by the registration of a full repair, after the basic
// checkup counted it. The dismissal takes it out of the header's counts, the workload and
// the distributions at once: the repair that follows finds nothing, and the counts are
// those of the collection without it.
TEST_F(RepairTest, EmptyElementDismissedByAFullRepairLeavesNothingForTheNextOne) {
  Open();
  ASSERT_TRUE(db.CollectionOpen());
  const std::int32_t folder = db.AddElement(0, 1, etTopic, 0);
  db.SetTitleText(folder, u"Folder");
  db.PendingQueue()->AddElement(folder, false);
  db.CommitElement(folder, -1, false);
  ASSERT_EQ(db.GetElementStatus(folder), esMemorized);
  const std::int32_t memorized = db.Header().Memorized;
  db.CloseCollection();

  // Every phase but the history's (which the fixture's repetitions leave alone).
  TRepairOptions full;
  full.registries = full.filespace = full.lexicon = full.tasklists = true;
  RepairOptions() = full;
  std::int64_t errors = -1;
  const auto lines = Repair(0, nullptr, &errors);
  EXPECT_EQ(errors, 0) << ::testing::PrintToString(lines);
  Open();
  ASSERT_TRUE(db.CollectionOpen());
  EXPECT_EQ(db.GetElementStatus(folder), esDismissed);
  EXPECT_EQ(db.Header().Memorized, memorized - 1);
  db.CloseCollection();

  RepairOptions() = TRepairOptions{};
  const auto again = Repair(0, nullptr, &errors);
  EXPECT_EQ(errors, 0) << ::testing::PrintToString(again);
  for (const char* text : {"has been corrected", "Wrong topic count", "distribution discrepancy"})
    EXPECT_FALSE(Names(again, text)) << text << ": " << ::testing::PrintToString(again);
  CheckRepaired();
}

// The registration of a full repair dismisses every empty element it finds, pending or
// memorized, each with its history, the queues and the counts changed as one dismissal
// changes them; the dismissals cost syncs of the stores by the run, not by the element:
// ten times as many empty elements take no more syncs.
TEST_F(RepairTest, EmptyElementsAreDismissedWithoutASyncEach) {
  std::int64_t syncs[2] = {0, 0};
  const int counts[2] = {12, 120};
  for (int round = 0; round < 2; ++round) {
    Open();
    ASSERT_TRUE(db.CollectionOpen());
    std::vector<std::int32_t> empty;
    std::set<std::int32_t> memorizedEmpty;
    for (int k = 0; k < counts[round]; ++k) {
      const std::int32_t n = db.AddElement(0, 1, k % 2 == 0 ? etTopic : etItem, 0);
      db.SetTitleText(n, u"Empty " + Utf8ToWide(std::to_string(k)));
      db.PendingQueue()->AddElement(n, false);
      if (k % 3 == 0) {
        db.CommitElement(n, -1, false);
        ASSERT_EQ(db.GetElementStatus(n), esMemorized);
        memorizedEmpty.insert(n);
      }
      empty.push_back(n);
    }
    const std::int32_t memorized = db.Header().Memorized;
    db.CloseCollection();

    TRepairOptions full;
    full.registries = full.filespace = full.lexicon = full.tasklists = true;
    RepairOptions() = full;
    const std::int64_t before = StoreJournalSyncCount();
    std::int64_t errors = -1;
    const auto lines = Repair(0, nullptr, &errors);
    syncs[round] = StoreJournalSyncCount() - before;
    EXPECT_EQ(errors, 0) << ::testing::PrintToString(lines);

    Open();
    ASSERT_TRUE(db.CollectionOpen());
    auto historyFile = std::make_unique<THistoryScope>(db);
    for (const std::int32_t n : empty) {
      EXPECT_EQ(db.GetElementStatus(n), esDismissed) << n;
      EXPECT_FALSE(db.PendingQueue()->Contains(n)) << n;
      // A memorized element keeps its history.
      TElementHistory history;
      ReadElementHistory(db, n, history);
      if (memorizedEmpty.count(n) != 0) {
        EXPECT_FALSE(history.empty()) << n;
      }
    }
    EXPECT_EQ(db.Header().Memorized, memorized - static_cast<std::int32_t>(memorizedEmpty.size()));
    historyFile.reset();
    db.CloseCollection();
    RepairOptions() = TRepairOptions{};
    const auto again = Repair(0, nullptr, &errors);
    EXPECT_EQ(errors, 0) << ::testing::PrintToString(again);
    CheckRepaired();
    db.CloseCollection();
  }
  EXPECT_LE(syncs[1], syncs[0] + 4) << syncs[0] << " syncs for " << counts[0] << " empty elements";
}

// A title pointer past the text registry is one fault: one line names it, and reading the
// title for the element's description adds no failure of its own.
TEST_F(RepairTest, TitlePointerPastTheTextsIsOneLine) {
  TTitledServices titled;
  services = &titled;
  auto records = ReadRecords<TItemInfo>(Info("elinfo.dat"));
  records[static_cast<std::size_t>(items[1] - 1)].Title = 999999;
  WriteRecords(Info("elinfo.dat"), records);
  std::int64_t errors = -1;
  const auto lines = Repair(0, nullptr, &errors);
  EXPECT_TRUE(Names(lines, "Wrong title pointer at Element #" + std::to_string(items[1]) + ": "))
      << ::testing::PrintToString(lines);
  EXPECT_TRUE(Names(lines, "Value=999999")) << ::testing::PrintToString(lines);
  EXPECT_EQ(errors, 1) << ::testing::PrintToString(lines);
  EXPECT_TRUE(shownInRepair.empty()) << ::testing::PrintToString(shownInRepair);
  EXPECT_EQ(ReadRecords<TItemInfo>(Info("elinfo.dat"))[static_cast<std::size_t>(items[1] - 1)].Title, 0);
}

TEST_F(RepairTest, CancelledRepairKeepsTheHeaderStatistics) {
  std::string kno = test::ReadBytes(home.File("study.Kno"));
  DataRecord h{};
  std::memcpy(&h, kno.data(), sizeof h);
  h.Items = 1;
  std::memcpy(kno.data(), &h, sizeof h);
  test::WriteBytes(home.File("study.Kno"), kno);
  bool completed = true;
  Repair(1, &completed);
  EXPECT_FALSE(completed);
  DataRecord after{};
  std::memcpy(&after, test::ReadBytes(home.File("study.Kno")).data(), sizeof after);
  EXPECT_EQ(std::memcmp(after.ItemAFactorDistribution, h.ItemAFactorDistribution, sizeof h.ItemAFactorDistribution), 0);
  EXPECT_EQ(after.Memorized, h.Memorized);
  EXPECT_EQ(Real48ToDouble(after.ItemBurden), Real48ToDouble(h.ItemBurden));
}

// Past 3000 problems the box shows no more lines, yet its error count, which the report's
// closing line gives, goes on counting them.
TEST_F(RepairTest, ProblemsPastTheLineLimitAreStillCounted) {
  std::string records = test::ReadBytes(Info("elinfo.dat"));
  records += std::string(3200 * sizeof(TItemInfo), '\xFF');
  test::WriteBytes(Info("elinfo.dat"), records);
  std::int64_t errors = 0;
  const std::vector<std::string> lines = Repair(0, nullptr, &errors);
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) { return line.find("Too many errors!!!") != std::string::npos; }),
            1);
  EXPECT_GT(errors, 3100);
}

}  // namespace
}  // namespace qv
