// Branch learning: learning a childless element offers its parent's branch, the same root
// resumes its run as it is, a branch with nothing to learn starts nothing, the menu's
// learning goes to the side that opened it, and an interrupted run survives the closing
// of the collection through its options and resumes from them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browsing/branch_fixture.h"
#include "browsing/branch_learning.h"
#include "browsing/branch_operations.h"
#include "collection/subset_learn_rec.h"
#include "collection/collection_options.h"
#include "foundation/message_boxes.h"

namespace qv::test {
namespace {

class TLearningWindows final : public TBranchLearningWindows {
 public:
  void GoToElement(std::int32_t n) override { calls.push_back("go " + std::to_string(n)); }
  void ResumeSubsetLearning() override { calls.push_back("learn"); }
  void ResumeMaterialReview() override { calls.push_back("review"); }
  void ResumeTopicReview() override { calls.push_back("topics"); }
  void CloseContents() override { calls.push_back("close"); }
  void BrowserLearn(std::uint8_t kind) override { calls.push_back("browser " + std::to_string(kind)); }
  std::vector<std::string> calls;
};

class BranchLearningTest : public BranchCollectionTest {
 protected:
  void SetUp() override {
    BranchCollectionTest::SetUp();
    BranchOperationState() = TBranchOperationState{};
    InstallBranchLearningWindows(&windows);
    // root > branch > (due item, pending topic, leaf)
    branch = Add(etTopic, esDismissed);
    due = Add(etItem, esMemorized, branch, 1, 2);
    pending = Add(etTopic, esPending, branch);
    leaf = Add(etTopic, esDismissed, branch);
    boxes.shown.clear();
  }
  void TearDown() override {
    InstallBranchLearningWindows(nullptr);
    BranchCollectionTest::TearDown();
  }

  TLearningWindows windows;
  TSubsetLearnRec& run = SubsetLearnRec();
  std::int32_t branch = 0, due = 0, pending = 0, leaf = 0;
};

TEST_F(BranchLearningTest, AChildlessElementOffersItsParentsBranch) {
  boxes.answers = {idNo};
  LearnBranch(db, leaf, lkSubsetLearning);
  EXPECT_EQ(boxes.shown.at(0).text, "Do you want to learn branch elements?\r\nBranch: " + Title(branch));
  EXPECT_FALSE(db.IsSubsetLearningActive());
  EXPECT_EQ(windows.calls, std::vector<std::string>{"go " + std::to_string(leaf)});

  boxes.answers = {idYes};
  windows.calls.clear();
  LearnBranch(db, leaf, lkSubsetLearning);
  ASSERT_TRUE(db.IsSubsetLearningActive());
  EXPECT_EQ(run.branch, branch);
  EXPECT_EQ(Entries(run.dueList.get()), Elements{due});
  EXPECT_EQ(Entries(run.pendingList.get()), Elements{pending});
  EXPECT_EQ(windows.calls, (std::vector<std::string>{"go " + std::to_string(leaf), "learn", "close"}));
}

TEST_F(BranchLearningTest, TheSameRootResumesItsRunWithoutPreparingItAgain) {
  LearnBranch(db, branch, lkSubsetLearning);
  ASSERT_TRUE(db.IsSubsetLearningActive());
  const TQueue* dueList = run.dueList.get();
  // A new pending element of the branch is not taken in by a resumed run.
  const std::int32_t later = Add(etTopic, esPending, branch);
  windows.calls.clear();
  LearnBranch(db, branch, lkMaterialReview);
  EXPECT_EQ(run.dueList.get(), dueList);
  EXPECT_FALSE(run.pendingList->Contains(later));
  EXPECT_EQ(run.kind, lkMaterialReview);
  EXPECT_EQ(windows.calls, (std::vector<std::string>{"go " + std::to_string(branch), "review", "close"}));
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(BranchLearningTest, ABranchWithNothingToLearnStartsNothing) {
  const std::int32_t empty = Add(etTopic, esDismissed);
  Add(etTopic, esDismissed, empty);
  LearnBranch(db, empty, lkTopicReview);
  EXPECT_FALSE(db.IsSubsetLearningActive());
  EXPECT_EQ(services.nothingToLearn, 1);
  EXPECT_EQ(windows.calls, std::vector<std::string>{"go " + std::to_string(empty)});
}

TEST_F(BranchLearningTest, TheMenuLearnsTheSideThatOpenedIt) {
  struct TSelected final : TBranchWindows {
    std::int32_t n = 0;
    std::int32_t SelectedElement() override { return n; }
  } selected;
  selected.n = branch;
  InstallBranchWindows(&selected);
  SetProcessSource(psBrowser);
  LearnFromMenu(db, lkTopicReview);
  EXPECT_EQ(windows.calls, std::vector<std::string>{"browser 5"});
  EXPECT_FALSE(db.IsSubsetLearningActive());
  SetProcessSource(psContents);
  LearnFromMenu(db, lkTopicReview);
  EXPECT_EQ(windows.calls.back(), "close");
  // Topic review: the due item is not to be repeated.
  EXPECT_TRUE(run.dueList->Count() == 0);
  EXPECT_EQ(Entries(run.pendingList.get()), Elements{pending});
  InstallBranchWindows(nullptr);
}

TEST_F(BranchLearningTest, AnInterruptedRunResumesAfterTheCollectionIsOpenedAgain) {
  // A memorized item as the collection commits it, due two days later, so that the
  // reopened collection keeps its days.
  const std::int32_t committed = AddMemorized(etItem, branch);
  clock_.now += 2;
  db.ClearTodayCache();
  LearnBranch(db, branch, lkSubsetLearning);
  EXPECT_EQ(Entries(run.dueList.get()), (Elements{due, committed}));
  ASSERT_TRUE(db.IsSubsetLearningActive());
  const std::string name = run.name;
  const std::string date = run.date;
  EXPECT_EQ(name, Title(branch));
  EXPECT_EQ(date, FormatDateTime(ShortDateFormat(), clock_.now));

  // Closing: the run goes into the options and the options into collection.ini.
  db.CloseCollection();
  CollectionOptions() = TCollectionOptions{};
  std::string path = home.File("study.Kno");
  db.OpenCollection(path, false);
  ASSERT_TRUE(db.CollectionOpen());
  EXPECT_EQ(CollectionOptions().branchRoot, branch);
  EXPECT_EQ(CollectionOptions().learningMode, lkSubsetLearning);

  // Opening gave the run back to the learning record, without its lists.
  EXPECT_FALSE(db.IsSubsetLearningActive());
  EXPECT_EQ(run.branch, branch);
  EXPECT_EQ(run.name, name);
  EXPECT_EQ(ResumeQuestion(), "Resume subset learning?\r\nSubset: " + name + "\r\nDate: " + date);
  // The lists are prepared again from the branch root when the run resumes.
  SetLearningStage(lsOutstanding);
  EXPECT_EQ(db.GetNextSubsetRepetition(), due);
  EXPECT_EQ(Entries(run.pendingList.get()), Elements{pending});

  // A run that ended leaves nothing to resume.
  db.FreeBranchLearning();
  StoreBranchLearningState();
  EXPECT_EQ(CollectionOptions().branchRoot, 0);
  EXPECT_EQ(CollectionOptions().learningMode, 0);
  RestoreBranchLearningState();
  EXPECT_FALSE(InterruptedRunKept());
  EXPECT_EQ(ResumeQuestion(), "");
}

}  // namespace
}  // namespace qv::test
