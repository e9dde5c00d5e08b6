// Subset and branch learning: a run over the elements of a subset file or of a branch of
// the knowledge tree, learned from its own two lists rather than from the collection's
// outstanding and pending queues. The due list holds the subset's memorized elements
// that are due (for a review: not yet repeated today), in subset order; the pending list
// its pending elements, in the order of the collection's pending queue. Elements leave
// the lists as they are committed, dismissed or taken out of the schedule, so that the
// run hands out each element once. The run's state lives in the program-wide
// SubsetLearnRec(), from which a run whose lists were freed is rebuilt on demand.
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_set>

#include "collection/subset_learn_rec.h"
#include "collection/collection_options.h"
#include "collection/database.h"
#include "collection/learning_queues.h"
#include "foundation/clock.h"
#include "foundation/cp1252.h"
#include "foundation/dates.h"
#include "foundation/message_boxes.h"
#include "foundation/progress_box.h"
#include "foundation/queue.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"

namespace qv {

namespace {

// Above this many elements the preparation shows a progress box, refreshed (and polled
// for a cancel request) at every this-many elements.
constexpr int kProgressStep = 400;
constexpr int kBranchNameLength = 60;

// One fewer due element of the type, never below none.
void CountOffDue(TSubsetLearnRec& run, TElementType type) {
  std::int32_t& count = type == etItem ? run.items : run.topics;
  if (count > 0) --count;
}

// The preparation itself; failures reach the caller, which names them.
void SplitSubset(TDatabase& db, const TQueue& all, TQueue& pending, TQueue& keys, TQueue& due) {
  TSubsetLearnRec& run = SubsetLearnRec();
  const bool review = run.kind == lkMaterialReview || run.kind == lkTopicReview;
  const bool topicsOnly = run.kind == lkTopicReview;
  const int count = all.Count();
  std::unique_ptr<TProgressBox> box;
  if (count > kProgressStep) {
    box = std::make_unique<TProgressBox>();
    box->Start("Preparing subset repetitions", count);
  }
  bool opened = false;
  db.OpenElementFile(opened);
  try {
    const std::int32_t today = db.Today();
    const std::int32_t elements = db.GetElementCount();
    const TQueue* pendingQueue = db.PendingQueue();
    // A subset file may name an element twice; the run takes it once.
    std::unordered_set<std::int32_t> seen;
    for (int i = 1; i <= count; ++i) {
      if (box && i % kProgressStep == 0) {
        box->ShowDone(i);
        if (box->Break()) break;
      }
      const std::int32_t n = all.GetElement(i);
      // A subset saved earlier may name elements the collection no longer has.
      if (n < 1 || n > elements || !seen.insert(n).second) continue;
      TItemInfo record{};
      if (!db.ReadElementData(n, record)) continue;
      // A topic review hands out no item at all, so its items stay out of both lists.
      if (topicsOnly && record.Type == etItem) continue;
      if (record.Status == esPending) {
        pending.AddElement(n, true);
        keys.AddElement(pendingQueue ? -pendingQueue->GetPosition(n) : 0, true);
      } else if (record.Status == esMemorized) {
        const bool isDue = review ? record.LastRepetition != today
                                  : today >= std::int32_t{record.LastRepetition} + record.Interval;
        if (!isDue) continue;
        due.AddElement(n, true);
        if (record.Type == etItem)
          ++run.items;
        else
          ++run.topics;
      }
    }
  } catch (...) {
    db.CloseElementFile(opened);
    throw;
  }
  db.CloseElementFile(opened);
  if (box) box->Finish();
  // Largest key first: pending elements missing from the pending queue (key 0), then the
  // others in pending-queue order.
  if (pending.Count() > 1) pending.SortQueue(keys);
}

// Makes the run's lists from the elements; true when something is to be learned.
bool FillRun(TDatabase& db, const TQueue& all) {
  TSubsetLearnRec& run = SubsetLearnRec();
  run.pendingList = std::make_unique<TQueue>();
  run.dueList = std::make_unique<TQueue>();
  TQueue keys;
  SplitSubset(db, all, *run.pendingList, keys, *run.dueList);
  return run.pendingList->Count() > 0 || run.dueList->Count() > 0;
}

}  // namespace

void TDatabaseServices::ReportNoMoreRepetitions(TDatabase&) {
  std::string text = LocalizedCaption(41);
  if (text.empty()) text = "Nothing more to learn";
  MessageBoxes().MsgDialogInformation(text);
}

bool TDatabase::StartSubsetLearning(std::uint8_t kind, const std::string& name, const std::string& subsetFile) {
  // The arguments may be the record's own fields (a run resumed), which freeing clears;
  // a run prepared again keeps its highlight text, which a browser sets on a new run.
  const std::string runName = name;
  const std::string file = subsetFile;
  const std::string marked = SubsetLearnRec().highlight;
  try {
    FreeBranchLearning();
    TSubsetLearnRec& run = SubsetLearnRec();
    run.kind = kind;
    run.subsetFile = file;
    run.name = runName;
    run.highlight = marked;
    run.date = FormatDateTime(ShortDateFormat(), Now());
    run.branch = 0;
    const TQueue all(file, false);
    if (!FillRun(*this, all)) {
      Hooks().ReportNoMoreRepetitions(*this);
      FreeBranchLearning();
      return false;
    }
    Hooks().RefreshStatistics(*this);
    return true;
  } catch (...) {
    ReportError("Error collecting subset elements");
    FreeBranchLearning();
    return false;
  }
}

bool TDatabase::StartBranchLearning(std::int32_t root) {
  try {
    TSubsetLearnRec& run = SubsetLearnRec();
    const std::uint8_t kind = run.kind;  // the caller's choice survives the freeing
    FreeBranchLearning();
    run.kind = kind;
    run.branch = root;
    // The run is named by the branch's title, every letter kept: messages and the
    // statistics show it as UTF-8.
    run.name = ShortenScreenString(WideToUtf8(GetTitleText(root)), kBranchNameLength);
    run.subsetFile.clear();
    run.date = FormatDateTime(ShortDateFormat(), Now());
    TQueue all;
    if (!CollectBranch(root, all)) {
      // The user cancelled the collection: no run starts on part of a branch.
      FreeBranchLearning();
      return false;
    }
    if (!FillRun(*this, all)) {
      Hooks().ReportNoMoreRepetitions(*this);
      FreeBranchLearning();
      return false;
    }
    Hooks().RefreshStatistics(*this);
    return true;
  } catch (...) {
    ReportError("Error collecting branch elements");
    FreeBranchLearning();
    return false;
  }
}

void TDatabase::PrepareSubsetRepetitions(const TQueue& all, TQueue& pending, TQueue& keys, TQueue& due) {
  try {
    SplitSubset(*this, all, pending, keys, due);
  } catch (...) {
    ReportError("Error collecting subset elements");
  }
}

std::int32_t TDatabase::GetNextSubsetRepetition() {
  try {
    TSubsetLearnRec& run = SubsetLearnRec();
    if (!IsSubsetLearningActive()) {
      const bool started =
          run.branch == 0 ? StartSubsetLearning(run.kind, run.name, run.subsetFile) : StartBranchLearning(run.branch);
      if (!started) return 0;
    }
    // An element deleted behind the run's back is dropped, never handed out.
    auto deletedHead = [this](TQueue& list) {
      const std::int32_t n = list.PeekFirst();
      if (!IsDeleted(n)) return false;
      RemoveFromSubsetLearning(n, GetElementType(n));
      return true;
    };
    while (true) {
      TQueue& due = *run.dueList;
      TQueue& pending = *run.pendingList;
      if (due.Count() > 0) {
        if (deletedHead(due)) continue;
        return due.PeekFirst();
      }
      if (pending.Count() > 0 && LearningStage() == lsOutstanding) {
        if (AskEnterPending() != idYes) return 0;  // the run stays for later
        SetLearningStage(lsNewMaterial);
      }
      if (pending.Count() > 0 && LearningStage() == lsNewMaterial) {
        if (deletedHead(pending)) continue;
        return pending.PeekFirst();
      }
      break;
    }
    ReportWarning("No more repetitions in the subset\r\nSubset: " + run.name);
    FreeBranchLearning();
    return 0;
  } catch (...) {
    ReportError("Error getting next subset repetition");
    return 0;
  }
}

bool TDatabase::IsSubsetLearningActive() {
  const TSubsetLearnRec& run = SubsetLearnRec();
  return run.dueList && run.pendingList;
}

bool TDatabase::InSubsetLearning(std::int32_t n) {
  const TSubsetLearnRec& run = SubsetLearnRec();
  return IsSubsetLearningActive() && (run.dueList->Contains(n) || run.pendingList->Contains(n));
}

void TDatabase::MoveToSubsetPending(std::int32_t n, TElementType type) {
  try {
    if (!InSubsetLearning(n)) return;
    TSubsetLearnRec& run = SubsetLearnRec();
    if (run.dueList->RemoveElement(n)) CountOffDue(run, type);
    run.pendingList->RemoveElement(n);
    run.pendingList->AddElement(n, true);
  } catch (const std::exception& e) {
    ReportException("Cannot move element to the subset's pending elements\r\n" + DescribeElement(n), &e);
  }
}

void TDatabase::RemoveFromSubsetLearning(std::int32_t n, TElementType type) {
  try {
    if (!IsSubsetLearningActive()) return;
    TSubsetLearnRec& run = SubsetLearnRec();
    run.pendingList->RemoveElement(n);
    if (run.dueList->RemoveElement(n)) CountOffDue(run, type);
  } catch (const std::exception& e) {
    ReportException("Cannot remove element from subset learning\r\n" + DescribeElement(n), &e);
  }
}

void TDatabase::FreeBranchLearning() {
  try {
    ClearRandomTest();
    TSubsetLearnRec& run = SubsetLearnRec();
    const bool hadLists = run.dueList || run.pendingList;
    run.dueList.reset();
    run.pendingList.reset();
    run.branch = 0;
    run.name.clear();
    run.date.clear();
    run.highlight.clear();
    run.kind = 0;
    run.items = 0;
    run.topics = 0;
    if (hadLists) Hooks().RefreshStatistics(*this);
  } catch (...) {
    ReportError("Error freeing branch learning memory");
  }
}

// ---- The interrupted run kept in the collection's options ------------------------------------------

void RestoreBranchLearningState() {
  const TCollectionOptions& o = CollectionOptions();
  TSubsetLearnRec& run = SubsetLearnRec();
  run.dueList.reset();
  run.pendingList.reset();
  run.items = 0;
  run.topics = 0;
  run.kind = IsRunKind(o.learningMode) ? o.learningMode : 0;
  run.branch = o.branchRoot > 0 ? o.branchRoot : 0;
  run.name = o.subsetTitle;
  run.date = o.subsetDate;
  run.subsetFile = o.subsetFile;
  run.highlight = o.highlightString;
}

void StoreBranchLearningState() {
  TCollectionOptions& o = CollectionOptions();
  const TSubsetLearnRec& run = SubsetLearnRec();
  o.branchRoot = run.branch;
  o.subsetTitle = run.name;
  o.subsetDate = run.date;
  o.subsetFile = run.subsetFile;
  o.highlightString = run.highlight;
  o.learningMode = run.kind;
}

}  // namespace qv
