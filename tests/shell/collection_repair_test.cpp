// The repair run from the program: the ordinary collection closes, a copy of it is made
// before anything is written, the repair runs and the collection opens again. A repair
// that is cancelled or killed part way leaves the copy intact and says where it is.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>
#include <filesystem>
#include <memory>

#include "collection/damage_checks.h"
#include "collection/repair.h"
#include "foundation/file_ops.h"
#include "foundation/folders.h"
#include "foundation/progress_box.h"
#include "shell/collection_repair.h"
#include "shell_fixture.h"

namespace qv::test {
namespace {

// The repair's progress window: runs the hook at each poll of the box (the number of the
// poll given) and cancels when the hook says so.
class THookView final : public TProgressView {
 public:
  explicit THookView(std::function<bool(int)> hook) : hook_(std::move(hook)) {}
  bool PollCancel() override { return hook_(++polls_); }

 private:
  std::function<bool(int)> hook_;
  int polls_ = 0;
};

class CollectionRepairTest : public ShellTestBase {
 protected:
  void SetUp() override {
    ShellTestBase::SetUp();
    base = MakeCollection("study");
    std::string path = base + ".Kno";
    shell.SwitchCollection(path, false);
    ASSERT_TRUE(shell.Database().CollectionOpen());
    TDatabase& db = shell.Database();
    for (int i = 0; i < 120; ++i) db.AddElement(0, 1, etTopic, 0);
    shell.CloseCurrentCollection();
    // The header counts five elements too many: the repair has something to write.
    std::string kno = ReadBytes(base + ".Kno");
    DataRecord h{};
    std::memcpy(&h, kno.data(), sizeof h);
    h.Total += 5;
    std::memcpy(kno.data(), &h, sizeof h);
    WriteBytes(base + ".Kno", kno);
    damagedHeader = kno;
    path = base + ".Kno";
    shell.SwitchCollection(path, false);
    ASSERT_TRUE(shell.Database().CollectionOpen());
    boxes.shown.clear();
    RepairOptions() = TRepairOptions{};
  }
  void TearDown() override {
    InstallProgressViewFactory(previousFactory_);
    ShellTestBase::TearDown();
  }
  void InstallView(std::function<bool(int)> hook) {
    previousFactory_ = InstallProgressViewFactory([hook] { return std::make_unique<THookView>(hook); });
  }
  std::int32_t TotalOnDisk() const {
    DataRecord h{};
    std::memcpy(&h, ReadBytes(base + ".Kno").data(), sizeof h);
    return h.Total;
  }

  std::string base;
  std::string damagedHeader;
  TProgressViewFactory previousFactory_;
};

TEST_F(CollectionRepairTest, CopyIsMadeBeforeTheRepairWritesAndGoesWhenItEnds) {
  const std::string copy = base + "-BeforeRepair";
  bool seenCopy = false;
  InstallView([&](int) {
    // The repair runs (the marker names the copy): the copy is complete and holds the
    // collection as it was.
    if (!seenCopy && !InterruptedRepairBackup(base).empty()) {
      seenCopy = true;
      EXPECT_EQ(ReadBytes(copy + ".Kno"), damagedHeader);
      EXPECT_FALSE(ReadBytes(copy + "/info/elinfo.dat").empty());
      EXPECT_EQ(InterruptedRepairBackup(base), copy);
      EXPECT_EQ(ReadBytes(copy + "/info/elinfo.dat").size(), 121 * sizeof(TItemInfo));
    }
    return false;
  });
  windows.calls.clear();
  EXPECT_TRUE(RecoverCollection(shell));
  EXPECT_TRUE(seenCopy);
  // The windows step aside while the repair runs and come back when it ends.
  const auto at = [&](const std::string& call) {
    return std::find(windows.calls.begin(), windows.calls.end(), call) - windows.calls.begin();
  };
  EXPECT_EQ(windows.Count("MinimizeForRepair"), 1);
  EXPECT_EQ(windows.Count("RestoreAfterRepair"), 1);
  EXPECT_LT(at("MinimizeForRepair"), at("RestoreAfterRepair"));
  ASSERT_TRUE(shell.Database().CollectionOpen());
  EXPECT_EQ(shell.Database().Header().Total, 121);
  EXPECT_FALSE(DirectoryFound(copy));
  EXPECT_FALSE(FileFound(copy + ".Kno"));
  // The copy's folder is removed behind the user's back: nothing of it stays.
  WaitForBackgroundRemovals();
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(base).parent_path()))
    EXPECT_EQ(entry.path().filename().string().find("BeforeRepair"), std::string::npos) << entry.path();
  EXPECT_EQ(InterruptedRepairBackup(base), "");
  EXPECT_TRUE(FileFound(base + "/reports/Recover.txt"));
  EXPECT_NE(ReadBytes(base + "/reports/Recover.txt").find("Wrong deleted element count"), std::string::npos);
}

// Half the knowledge tree is gone: the open says so once and offers the repair. No leaves
// the collection as it is; Yes runs the repair, which copies the collection before it
// writes anything.
TEST_F(CollectionRepairTest, DamageFoundAtTheOpenIsRepairedOnlyWhenTheUserAgrees) {
  shell.CloseCurrentCollection();
  const std::string copy = base + "-BeforeRepair";
  const std::string nodes = ReadBytes(base + "/info/contents.dat").substr(0, 60 * sizeof(TContentsNode));
  WriteBytes(base + "/info/contents.dat", nodes);
  windows.runRepair = [this] {
    PresetRepairOptions(false);
    return RecoverCollection(shell);
  };
  InstallView([&](int) {
    if (!InterruptedRepairBackup(base).empty()) { EXPECT_EQ(ReadBytes(copy + ".Kno"), damagedHeader); }
    return false;
  });
  for (const int answer : {idNo, idYes}) {
    SCOPED_TRACE(answer == idYes ? "yes" : "no");
    boxes.shown.clear();
    boxes.answers = {answer};
    std::string path = base + ".Kno";
    shell.SwitchCollection(path, false);
    ASSERT_TRUE(shell.Database().CollectionOpen());
    ASSERT_EQ(boxes.Count("MsgDialogYesNo"), 1);
    const std::string question = boxes.Texts("MsgDialogYesNo")[0];
    EXPECT_NE(question.find("info/contents.dat holds 60 tree nodes for 121 element records"), std::string::npos)
        << question;
    shell.AfterCollectionOpened();
    EXPECT_EQ(windows.Count("RunRepair"), answer == idYes ? 1 : 0);
    if (answer == idNo) {
      shell.CloseCurrentCollection();
      EXPECT_EQ(ReadBytes(base + ".Kno"), damagedHeader);
      EXPECT_EQ(ReadBytes(base + "/info/contents.dat"), nodes);
    }
  }
  // Repaired and open again, in full access, with nothing more to say.
  ASSERT_TRUE(shell.Database().CollectionOpen());
  EXPECT_TRUE(DamageFound(shell.Database()).empty()) << ::testing::PrintToString(DamageFound(shell.Database()));
  EXPECT_EQ(shell.Database().GetNodeCount(), shell.Database().GetElementCount());
  EXPECT_EQ(AccessMode(), amFull);
}

// Yes to the repair that the open offers for the damage it found: the repair runs before
// any element of the damaged collection is shown, keeps the copy the question promised and
// names it, and the collection it leaves opens in full access, shows an element it has,
// and takes a new element. No error or fatal box comes on the way.
TEST_F(CollectionRepairTest, YesToTheRepairOfferedAtTheOpenKeepsTheCopyAndLeavesAWorkingCollection) {
  shell.CloseCurrentCollection();
  std::filesystem::create_directories(home.File("bin"));  // the program's settings are written
  // The header counts its elements right again: each case has one damaged file.
  DataRecord h{};
  std::memcpy(&h, damagedHeader.data(), sizeof h);
  h.Total -= 5;
  std::string header = damagedHeader;
  std::memcpy(header.data(), &h, sizeof h);
  WriteBytes(base + ".Kno", header);
  const std::string pristine = home.File("pristine");
  std::filesystem::copy(base, pristine, std::filesystem::copy_options::recursive);
  const std::string copy = base + "-BeforeRepair";
  struct TCase {
    const char* file;
    std::function<std::string(const std::string&)> damage;
  };
  const std::vector<TCase> cases = {
      {"info/elinfo.dat", [](const std::string& b) { return b.substr(0, b.size() / 2); }},
      {"info/contents.dat", [](const std::string& b) { return std::string(b.size(), '\0'); }},
  };
  windows.runRepair = [this] {
    // The dialog, as it shows: the copy is not asked to be kept there.
    PresetRepairOptions(false);
    RepairOptions().backup = false;
    return RecoverCollection(shell);
  };
  InstallView([](int) { return false; });
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.file);
    std::filesystem::remove_all(base);
    std::filesystem::remove_all(copy);
    std::filesystem::remove(copy + ".Kno");
    std::filesystem::copy(pristine, base, std::filesystem::copy_options::recursive);
    WriteBytes(base + ".Kno", header);
    const std::string damaged = c.damage(ReadBytes(base + "/" + c.file));
    WriteBytes(base + "/" + c.file, damaged);
    windows.historyElement = 121;  // the last element shown, which the repair may remove
    windows.calls.clear();
    boxes.shown.clear();
    boxes.answers = {idYes};
    std::string path = base + ".Kno";
    shell.SwitchCollection(path, false);
    ASSERT_TRUE(shell.Database().CollectionOpen());
    shell.AfterCollectionOpened();
    // The repair opened the collection again: its own message shows it.
    ASSERT_TRUE(shell.Database().CollectionOpen());
    shell.AfterCollectionOpened();
    EXPECT_EQ(windows.Count("RunRepair"), 1);
    EXPECT_EQ(boxes.Count("MsgDialogYesNo"), 1);
    EXPECT_EQ(boxes.Count("MsgDialogFatalError"), 0) << ::testing::PrintToString(boxes.Texts());
    EXPECT_EQ(boxes.Count("MsgDialogError"), 0) << ::testing::PrintToString(boxes.Texts());
    // The copy holds the collection as it was, and the report says where it is.
    EXPECT_EQ(ReadBytes(copy + "/" + c.file), damaged);
    EXPECT_TRUE(FileFound(copy + ".Kno"));
    EXPECT_NE(ReadBytes(base + "/reports/Recover.txt").find(copy), std::string::npos);
    TDatabase& db = shell.Database();
    EXPECT_TRUE(DamageFound(db).empty()) << ::testing::PrintToString(DamageFound(db));
    EXPECT_EQ(AccessMode(), amFull);
    // Only elements the collection has are shown, and nothing is shown before the repair.
    std::vector<std::int32_t> shown;
    for (const std::string& call : windows.calls)
      if (call.rfind("GoToElement ", 0) == 0) shown.push_back(std::stoi(call.substr(12)));
    ASSERT_EQ(shown.size(), 1u) << ::testing::PrintToString(windows.calls);
    EXPECT_GE(shown[0], 1);
    EXPECT_LE(shown[0], db.GetElementCount());
    EXPECT_FALSE(db.IsDeleted(shown[0]));
    const std::int32_t added = db.AddElement(0, 1, etItem, 0);
    EXPECT_GT(added, 0);
    EXPECT_FALSE(db.IsDeleted(added));
    shell.CloseCurrentCollection();
  }
}

TEST_F(CollectionRepairTest, KeptCopyIsNamedInTheReport) {
  RepairOptions().backup = true;
  InstallView([](int) { return false; });
  EXPECT_TRUE(RecoverCollection(shell));
  EXPECT_EQ(ReadBytes(base + "-BeforeRepair.Kno"), damagedHeader);
  EXPECT_NE(ReadBytes(base + "/reports/Recover.txt").find(base + "-BeforeRepair"), std::string::npos);
}

// The count of the records, the repair's first check, already reports into the report:
// its problems come under the report's heading, not before it.
TEST_F(CollectionRepairTest, ReportOpensWithItsHeadingBeforeTheFirstProblem) {
  RepairOptions().backup = true;
  InstallView([](int) { return false; });
  EXPECT_TRUE(RecoverCollection(shell));
  const std::string report = ReadBytes(base + "/reports/Recover.txt");
  EXPECT_EQ(report.rfind("Quelvaron Report", 0), 0u) << report.substr(0, 200);
  EXPECT_NE(report.find("Number of elements in elinfo.dat is less than reported as Total"), std::string::npos);
}

TEST_F(CollectionRepairTest, CancelledRepairKeepsTheCopyAndSaysWhere) {
  // The copy's own progress box is left alone: the cancel comes while the repair runs.
  InstallView([this](int) { return !InterruptedRepairBackup(base).empty(); });
  EXPECT_FALSE(RecoverCollection(shell));
  ASSERT_TRUE(shell.Database().CollectionOpen());
  const std::string copy = base + "-BeforeRepair";
  EXPECT_EQ(ReadBytes(copy + ".Kno"), damagedHeader);
  const auto texts = boxes.Texts();
  EXPECT_EQ(std::count(texts.begin(), texts.end(), InterruptedRepairText(copy)), 1) << ::testing::PrintToString(texts);
}

TEST_F(CollectionRepairTest, RepairKilledPartWayLeavesTheCopyAndTheNextOpenSaysSo) {
  // The lock of the header file would be shared with the child: the parent lets go first.
  shell.CloseCurrentCollection();
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::string path = base + ".Kno";
    shell.SwitchCollection(path, false);
    InstallView([this](int) {
      if (!InterruptedRepairBackup(base).empty()) ::raise(SIGKILL);
      return false;
    });
    RecoverCollection(shell);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the repair ran to its end before it was killed";
  const std::string copy = base + "-BeforeRepair";
  EXPECT_EQ(ReadBytes(copy + ".Kno"), damagedHeader);
  // The next start of the program opens the collection.
  std::string path = base + ".Kno";
  shell.SwitchCollection(path, false);
  ASSERT_TRUE(shell.Database().CollectionOpen());
  boxes.shown.clear();
  shell.AfterCollectionOpened();
  auto texts = boxes.Texts();
  EXPECT_EQ(std::count(texts.begin(), texts.end(), InterruptedRepairText(copy)), 1) << ::testing::PrintToString(texts);
  // Said once: the next open does not say it again, and the copy stays.
  boxes.shown.clear();
  shell.AfterCollectionOpened();
  texts = boxes.Texts();
  EXPECT_EQ(std::count(texts.begin(), texts.end(), InterruptedRepairText(copy)), 0);
  EXPECT_TRUE(FileFound(copy + ".Kno"));
}

// An older collection: opened, converted and then completed by the repair, which the
// program runs with the upgrade's options until the collection is of the current format.
TEST_F(CollectionRepairTest, UpgradeOfAnOlderCollectionIsCompletedByTheRepair) {
  shell.CloseCurrentCollection();
  std::string kno = ReadBytes(base + ".Kno").substr(0, kOldDataRecordSize);
  kno[12] = 14;
  WriteBytes(base + ".Kno", kno);
  boxes.answers = {idYes};
  boxes.choices = {'C'};
  windows.runRepair = [this] {
    PresetRepairOptions(true);
    return RecoverCollection(shell);
  };
  std::string path = base + ".Kno";
  shell.SwitchCollection(path, false);
  ASSERT_TRUE(shell.Database().CollectionOpen());
  ASSERT_TRUE(shell.Database().OldFormat());
  InstallView([](int) { return false; });
  shell.AfterCollectionOpened();
  EXPECT_EQ(windows.Count("RunRepair"), 1);
  ASSERT_TRUE(shell.Database().CollectionOpen());
  EXPECT_FALSE(shell.Database().OldFormat());
  const std::string header = ReadBytes(base + ".Kno");
  EXPECT_EQ(header.size(), kDataRecordSize);
  EXPECT_EQ(header[12], kCurrentFormatVersion);
  EXPECT_EQ(shell.Database().Header().Total, 121);
  const std::string report = ReadBytes(base + "/reports/Recover.txt");
  EXPECT_NE(report.find("Wrong deleted element count"), std::string::npos) << report;
  EXPECT_NE(report.find("Verifying repetition history"), std::string::npos) << report;
  EXPECT_FALSE(FileFound(base + "-BeforeRepair.Kno"));
}

// "Verify rep. history": the history's check is one more step of the repair's report, not a
// report of its own inside it.
TEST_F(CollectionRepairTest, HistoryCheckIsPartOfTheOneReport) {
  RepairOptions().history = true;
  InstallView([](int) { return false; });
  EXPECT_TRUE(RecoverCollection(shell));
  const std::string report = ReadBytes(base + "/reports/Recover.txt");
  const auto occurrences = [&report](const std::string& text) {
    int count = 0;
    for (std::size_t at = report.find(text); at != std::string::npos; at = report.find(text, at + 1)) ++count;
    return count;
  };
  EXPECT_EQ(occurrences("Verifying repetition history"), 1) << report;
  EXPECT_EQ(occurrences("Quelvaron Report"), 1) << report;
  EXPECT_EQ(occurrences("Process completed"), 1) << report;
}

}  // namespace
}  // namespace qv::test
