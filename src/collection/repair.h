// The collection repair: the checkup of a collection's element records, knowledge tree,
// learning queues, workload schedule, header statistics and repetition history, with
// each problem found written to the progress box and to reports/Recover.txt.
//
// The repair runs on a TRDatabase, a collection object of its own opened on the
// collection after the program closed its ordinary one. Before that object opens (and
// so before anything is written), the whole collection is copied beside itself; a marker
// in the collection's info folder names that copy until the repair has run to its end,
// so that an interrupted repair is told at the next open, with the copy left intact.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "collection/database.h"
#include "collection/records.h"

namespace qv {

class TComponentData;
class TProgressBox;
class TQueue;
class TRegistry;

// The options of the "Repair Options" dialog, program-wide. The phases not listed are
// not offered by the program.
struct TRepairOptions {
  bool basic = true;         // element records, tree, queues, schedule, distributions
  bool registries = false;   // rebuild the registries and the component file, compare them
  bool tasklists = false;    // check the tasks of task elements while registering them
  bool filespace = false;    // the filespace: slots, member files, empty-slot list
  bool lexicon = false;      // build the lexicon anew from the texts
  bool translation = false;  // rebuild the translation registry, list missing translations
  bool history = false;      // the repetition history check and rebuild
  bool backup = false;       // keep the copy made before the repair
  // The question of an open that found damage promised the copy: it is kept whatever the
  // dialog says (set by the program around that repair, not by the dialog).
  bool copyPromised = false;
};
TRepairOptions& RepairOptions();
// The dialog's presets: the basic checkup always; lexicon, registries, translation and
// history after an upgrade; filespace and tasklists off.
void PresetRepairOptions(bool afterUpgrade);

struct TRebuiltRegistries;

// The element flags of the repair.
enum TRepairFlag : std::int32_t {
  rfVisited = 1,
  rfDeleted = 2,
  rfPending = 4,
  rfMemorized = 8,
  rfDismissed = 16,
  rfInPriorityQueue = 32,
  rfInPendingQueue = 64,
  rfAttaching = 128,
};

class TRDatabase final : public TDatabase {
 public:
  TRDatabase();
  ~TRDatabase() override;

  // The problem sink: an error line of the progress box and the report (up to 3000).
  void ReportProblem(const std::string& text) override;
  // From the saving of the distributions to the end of the basic checkup: the element
  // check counts the header's statistics and the workload anew.
  bool RecountingStatistics() const override { return recounting_; }

  bool TestElementFlag(std::int32_t n, std::int32_t mask);
  void SetElementFlag(std::int32_t n, std::int32_t mask);
  void ClearElementFlag(std::int32_t n, std::int32_t mask);

  // The element record count, compared with the tree and the header's Total.
  std::int32_t CountElements();
  // Units of work of the chosen phases for the progress box.
  std::int64_t EstimateWork();
  void ReportFilespaceChange();

  // Runs the chosen phases on the open collection with the progress box; the report
  // file is open. Gives false when the repair was cancelled.
  bool RunPhases(TProgressBox& box);

  // ---- Element records and header counters ----
  void RecoverElements();
  void RecoverElement(std::int32_t n);
  // The element check over runs of records read on several threads (repair_runs.cpp): a
  // record in which RecoverElement would find nothing to say or mend is counted there,
  // every other one goes to RecoverElement, in the order of the numbers. False, with
  // nothing done, where the runs cannot be read: the caller checks record by record.
  bool RecoverElementsInRuns();
  void VerifyCounters();
  void ReportCorrection(const std::string& label, double oldValue, double newValue);

  // ---- Knowledge tree ----
  void RecoverContents();
  void ExtendContentsFile();
  void CutContentsFile();
  // The last pass over the tree: links and counts of every node as its place gives them.
  void VerifyTreeCounts();
  void RecoverContentsElement(std::int32_t e);
  void VerifyChildList(std::int32_t e);
  // Whether the tree as it stands is whole (repair_runs.cpp): every node that is not
  // deleted hangs under the root by links and counts that agree, so that the walk, the
  // orphan pass and the count pass would find nothing to say or mend. Checked on several
  // threads over the records the tree file's batch holds; when whole, every node reached
  // is flagged visited, as the walk would have.
  bool TreeFoundWhole();
  std::int32_t CountBranchDescendants(std::int32_t e);
  void SetBranchCount(std::int32_t e, std::int32_t d);
  void AddOrphans();
  void AttachOrphan(std::int32_t p, std::int32_t n);
  void AddRecoveryElement();

  // ---- Registries: rebuild, comparison, lexicon (repair_registries.cpp) ----
  void RecoverRegistries();
  void RebuildRegistries();
  void RebuildRegistry(TRegistry& old, TRegistry& rebuilt);
  void TransferTextFormat(std::int32_t i, TRegistry& old, std::int32_t slotData, std::int32_t slot, TRegistry& rebuilt);
  void CompareRegistries();
  void CompareRegistry(TRegistry& rebuilt, TRegistry& old);
  void CompareUserLists(TRegistry& rebuilt, std::int32_t i, const TQueue& oldUsers, const TQueue& newUsers);
  void RebuildLexicon();
  void ReportRegistrySize(const std::string& name, std::int64_t reported, bool asProblem, std::int64_t found);
  // The second registry set, beside the collection's own ("R"-prefixed files).
  void DeleteRebuiltRegistryFiles();
  void CreateRebuiltRegistries();
  void FreeRebuiltRegistries();
  void SwapRegistrySets();
  // 1 installs the rebuilt set in the collection, 0 the collection's own.
  void SelectRegistrySet(bool rebuilt);
  void CopyRebuiltRegistries();
  bool RebuiltSetActive() const { return rebuiltActive_; }
  // The collection's own registry of the kind, also while the rebuilt set is installed.
  TRegistry* OwnRegistry(std::uint8_t kind);

  // ---- Component registration into the rebuilt registries (repair_components.cpp) ----
  void RegisterAllComponents();
  // Dismisses the empty elements the registration found, in runs whose records are
  // written together.
  void DismissEmptyElements();
  void RegisterTaskDescriptions();
  void RegisterComponents(std::int32_t n, TComponentData& own, TComponentData& merged);
  void MarkFormattedTexts(std::int32_t n, const TComponentData& data);
  void CheckEmptyElement(std::int32_t n, TItemInfo& record);
  void VerifyTaskReferences(std::int32_t n, TItemInfo& record, TComponentData& own);
  void VerifyElementCategory(std::int32_t n, TComponentData& own);
  void TransferTemplates();
  void ReplaceComponentFile();
  std::int32_t EmptyElements() const { return emptyElements_; }

  // ---- Filespace (repair_filespace.cpp) ----
  void RecoverFilespace();
  void VerifyAllFilespace();
  void VerifyRegistryFilespace(TRegistry& registry);
  // One slot of the slot map: the kind and member using it and where its file was
  // found (0 nowhere, 1 primary, 2 secondary only, 3 both).
  struct TSlotRecord {
    std::uint8_t kind = 0;
    std::int32_t member = 0;
    std::uint8_t where = 0;
  };
  void MakeSlotRecord(TSlotRecord& record, TRegistry& registry, std::int32_t i);
  bool IsSlotUsed(std::int32_t slot);
  void ClaimSlot(TRegistry& registry, std::int32_t i, std::int32_t slot);
  void ClaimMissingSlot(TRegistry& registry, std::int32_t i, std::int32_t slot);
  // Moves the member of `record` to a new slot; `keeper` is the member keeping the slot.
  void ResolveSlotConflict(std::int32_t slot, TSlotRecord record, const TSlotRecord& keeper);
  void InspectSlots();
  void MoveStrayFiles(const std::string& basePath);
  void VerifyEmptySlots();
  void RemoveEmptyDirectories();

  // ---- Priority queue, schedule and distributions ----
  void SaveDistributions();
  void RestoreDistributions();
  void VerifyPriorityQueue();
  void RecoverSchedule();
  void VerifyWorkload();
  void VerifyPendingQueue();
  void VerifyElementLists();
  void VerifyDistributions();
  void VerifyLastDay();

  std::int32_t ElementCount() const { return elementCount_; }
  std::int32_t ProblemCount() const { return problemCount_; }
  std::int32_t RecoveryBranch() const { return recoveryBranch_; }
  bool Cancelled() const { return cancelled_; }
  // False once the repair is cancelled or a write to the collection failed (which cancels it).
  bool Going();
  void SetCancelled() { cancelled_ = true; }
  std::int64_t ProgressPosition() const { return progressPosition_; }

 private:
  // Polls the box (when there is one); a cancel request sets Cancelled.
  bool PollCancel();
  void ShowText(const std::string& text);
  void ShowPosition();
  std::string DateText(std::int32_t day);
  std::string Describe(std::int32_t n) { return DescribeElement(n); }
  bool ValidLink(std::int32_t n) const { return n >= 0 && n <= elementCount_; }
  void MarkNodeDeleted(std::int32_t n);

  TProgressBox* box_ = nullptr;
  std::int32_t elementCount_ = 0;
  std::int32_t workloadDays_ = 0;
  std::int64_t progressPosition_ = 0;
  std::int32_t slotsAtStart_ = 0;
  std::int32_t recoveryBranch_ = 0;
  std::int32_t itemCount_ = 0;
  std::int32_t pendingCount_ = 0;
  std::int32_t memorizedCount_ = 0;
  std::int32_t memorizedItemCount_ = 0;
  std::int32_t dismissedCount_ = 0;
  std::int32_t deletedCount_ = 0;
  std::int32_t problemCount_ = 0;
  bool cancelled_ = false;
  std::int32_t treeWeight_ = 0;
  std::int32_t scheduleWeight_ = 0;
  std::vector<std::int32_t> flags_;
  // Which elements a queue holds, marked once for the element check: a look-up in a
  // queue of millions costs far more than a mark. A queue that holds an element twice
  // (or one beyond the element count) is asked itself.
  class TQueueMarks {
   public:
    void Mark(TQueue* queue, std::int32_t elements);
    void Clear();
    bool Present() const { return queue_ != nullptr; }
    bool Contains(std::int32_t n) const;
    // The marks of the elements the queue holds (index: element number); nullptr when the
    // queue is asked itself.
    const std::vector<bool>* Marks() const { return marked_ ? &in_ : nullptr; }
    void Add(std::int32_t n);
    void Remove(std::int32_t n);

   private:
    TQueue* queue_ = nullptr;
    bool marked_ = false;
    std::vector<bool> in_;
  };
  TQueueMarks pendingMarks_;
  TQueueMarks outstandingMarks_;
  TQueueMarks outstandingItemMarks_;
  TQueueMarks outstandingTopicMarks_;
  std::vector<std::int32_t> itemsPerDay_;
  std::vector<std::int32_t> topicsPerDay_;
  // The seven distribution tables of the header, saved before the element check.
  struct TSavedDistributions {
    std::uint16_t itemAFactor[20];
    std::uint16_t topicAFactor[20];
    std::uint16_t itemRepetitions[20];
    std::uint16_t topicRepetitions[20];
    std::uint16_t itemInterval[13];
    std::uint16_t topicInterval[13];
    std::uint16_t itemLapses[15];
  } saved_{};
  static_assert(sizeof(TSavedDistributions) == 242);
  // The header's values that the element check rebuilds, as they were.
  DataRecord keptHeader_{};
  bool recounting_ = false;
  // The registry phase: the second set, which set is installed, marks of texts whose
  // formatting may go (1 per text member), elements found without components.
  std::shared_ptr<TRebuiltRegistries> rebuilt_;
  bool rebuiltActive_ = false;
  std::vector<std::uint8_t> textMarks_;
  std::int32_t emptyElements_ = 0;
  // Empty elements the registration found, dismissed together at its end.
  std::vector<std::int32_t> dismissals_;
  // The filespace phase: the slot map (slot s at s-1) and the texts made formatless.
  std::vector<TSlotRecord> slotMap_;
  std::int32_t rtfCleared_ = 0;
  std::int32_t htmlCleared_ = 0;
};

// The longest children list the tree check follows; one longer is reported as possibly
// circular.
constexpr std::int32_t kMostChildren = 500;
// Counts one more memorized element on the day (a day before the first is not counted).
void CountOnDay(std::vector<std::int32_t>& perDay, std::int32_t day);

// How the element and tree checks go over the records they find whole: on several
// threads, in runs of elements between two polls of the progress box. Tests turn the
// runs off to compare the two ways, or make them small to have many runs and threads.
struct TRepairRuns {
  bool allowed = true;
  std::int32_t elementsPerThread = 1 << 16;  // fewer: fewer threads
  std::int32_t runElements = 1 << 20;
};
TRepairRuns& RepairRuns();

// ---- The copy made before a repair, and the marker of a repair under way ----------------

// The marker file of a repair under way in the collection's info folder.
std::string RepairMarkerPath(const std::string& collectionPath);
// Removes a file of the collection that the repair wrote (a rebuilt registry's file, a new
// component or history file) with the removal in the store journal, as a replacement is:
// the journal's entries of the file then never name a file that is not there, which its
// replay refuses. False when there was no such file or it stays.
bool RemoveWrittenFile(const std::string& path);
// Copies the closed collection (header file and folder) beside itself, as
// <path>-BeforeRepair (numbered when that exists), and writes the marker naming it.
// The path of the copy; "" (reported) when it could not be made: the repair must not run.
std::string BackUpBeforeRepair(const std::string& knoPath);
// The repair ran to its end: the marker goes, and with it the copy unless it is kept.
void EndRepairBackup(const std::string& collectionPath, const std::string& backup, bool keepCopy);
// The copy named by the marker of a repair that did not end; "" when none.
std::string InterruptedRepairBackup(const std::string& collectionPath);
// Tells the user, once, that the last repair of the open collection was interrupted and
// where the copy made before it is kept; false when there was nothing to tell.
bool ReportInterruptedRepair(const std::string& collectionPath);
// The text of that message.
std::string InterruptedRepairText(const std::string& backup);

}  // namespace qv
