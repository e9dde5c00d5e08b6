// Subset processing: one element operation applied to every element of a list (a branch
// of the knowledge tree, the elements of a browser). The run asks once for what only
// makes sense for the whole list, shows one progress box, hands each element to the
// operation, counts what was done and reports it. A cancel from the progress box ends
// the run; the elements it did not reach stay as they were.
//
// The parameters of the operations (ordinal, A-Factor, template, target...) are filled by
// the caller in the program-wide SubsetOperationState() before the run; each run resets
// the counters and the statistics but keeps the parameters.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "collection/records.h"
#include "scheduling/priority_placement.h"

namespace qv {

class TDatabase;
class TQueue;

// The element operations, by their byte codes.
enum TElementOperation : std::uint8_t {
  eoDismiss = 1,
  eoExecuteDone = 2,
  eoForget = 3,
  eoMakeItem = 4,
  eoMakeTopic = 5,
  eoUndismiss = 6,
  eoMemorize = 7,
  eoResetHistory = 8,
  eoSpreadPriority = 9,
  eoIncreasePriority = 10,
  eoDecreasePriority = 11,
  eoSetOrdinal = 12,
  eoPositionOrdinal = 13,
  eoPendingOrdinal = 14,
  eoDifficultyOrdinal = 15,
  eoSpreadOrdinals = 16,
  eoBlendOrdinals = 17,
  eoModifyOrdinals = 18,
  eoSetAFactor = 19,
  eoModifyAFactor = 20,
  eoApplyTemplate = 21,
  eoImposeTemplate = 22,
  eoDetachTemplate = 23,
  eoMergeTemplate = 24,
  eoAddTemplate = 25,
  eoSetTitle = 26,
  eoInsertPicture = 27,
  eoAddToDrill = 28,
  eoSetForgettingIndex = 29,
  eoMove = 30,
  eoReschedule = 31,
  eoStatistics = 32,
};

// The verb of the operation in questions, node dialogs and progress captions
// ("dismiss", "memorize", ...); "#modify#" for an unknown code.
std::string OperationVerb(std::uint8_t operation);

// What the statistics operation collects (zeroed at the start of every run).
struct TSubsetStatistics {
  std::int32_t items = 0;
  std::int32_t topics = 0;
  std::int32_t tasks = 0;
  std::int32_t memorized = 0;
  std::int32_t pending = 0;
  std::int32_t dismissed = 0;
  std::int32_t memorizedItems = 0;
  std::int32_t forgettingIndexCases = 0;
  std::int32_t firstOutcomes = 0;
  std::int32_t lastOutcomes = 0;
  double recallTotal = 0;
  double firstOutcomeTotal = 0;
  double lastOutcomeTotal = 0;
  double requestedForgettingIndexTotal = 0;
  double itemPostpones = 0;
  double topicPostpones = 0;
  double itemRepetitions = 0;
  double topicRepetitions = 0;
  double itemIntervals = 0;
  double topicIntervals = 0;
  double itemAFactors = 0;
  double topicAFactors = 0;
  std::int64_t itemTextSize = 0;
  std::int64_t topicTextSize = 0;
};

// The one record of the current subset operation: parameters set by the caller, counters
// kept by the run.
struct TSubsetOperationState {
  std::uint8_t operation = 0;
  // A range: the spread of ordinals, the difficulty ordinals.
  double low = 0;
  double high = 0;
  // Raised by every data change the operations make; the "conversions done".
  std::int32_t changeCounter = 0;
  // The elements dispatched so far (deleted ones are not counted).
  std::int32_t visited = 0;
  std::int32_t forgettingIndex = 0;  // 0 = the collection's default
  double aFactor = 1.1;
  double aFactorScale = 1.0;
  double ordinal = 100;
  double ordinalStep = 0;
  double blendWeight = 0.5;
  double itemBurden = 0;
  double topicBurden = 0;
  std::int32_t templateMember = 0;
  std::int32_t picture = 0;
  std::int32_t target = 0;
  std::int32_t targetCategory = 0;
  std::string title;  // UTF-8
  std::uint16_t progressInterval = 150;
  // The subset the ordinals are blended with (operation 17); freed after the run.
  std::unique_ptr<TQueue> blendSubset;
  TSubsetStatistics statistics;
  bool collectTextSizes = false;
  // The priority modification: its dialog's values (kept from one use to the next) and
  // the run's copies, the spread step and the index of the element being processed.
  double priorityChange = 100;
  double priorityMinimum = 0;
  double priorityMaximum = 100;
  double priorityStep = 0;
  std::int32_t priorityIndex = 0;
  // Where the elements reached so far go; they are moved together when the run ends, so
  // that each ends at its own place rather than pushed along by those moved after it.
  std::vector<TPriorityPlacement> priorityPlacements;
  // Set by an element operation that asks the run to stop (Cancel to "Execute done?").
  bool cancelRequested = false;
};

TSubsetOperationState& SubsetOperationState();

// Set while a subset run dispatches its elements: single-element operations send no
// per-element change notice then.
bool SubsetBatchFlag();

// What subset processing asks of the windows. Every default does nothing; a dialog that
// is not there counts as cancelled.
class TSubsetProcessingHooks {
 public:
  virtual ~TSubsetProcessingHooks() = default;
  // The element window: the element it shows (0 none), storing it before a run, going to
  // another element, reloading and reactivating its element afterwards.
  virtual std::int32_t DisplayedElement() { return 0; }
  virtual void StoreElement() {}
  virtual void GoToElement(std::int32_t) {}
  virtual void RequestReload() {}
  virtual void ActivateElement() {}
  // The element window removes every component of the element; inserts the image
  // member into the element.
  virtual void DeleteAllComponents(std::int32_t) {}
  virtual void InsertPicture(std::int32_t, std::int32_t) {}
  // The main window: an element changed; the open browsers are refilled.
  virtual void PostElementUpdate(std::int32_t) {}
  virtual void RefreshBrowsers() {}
  // The statistics window refreshes; the element data window shows the element.
  virtual void UpdateStatistics() {}
  virtual void ShowElementData(std::int32_t) {}
  // The contents window: its caption, and making an element visible.
  virtual void UpdateContentsCaption() {}
  virtual void MakeVisibleInContents(std::int32_t) {}
  // The priority dialog: the method (operation 9 spread, 10 increase, 11 decrease; it
  // comes in preset and goes out chosen), the change in percent and the limits; false
  // when cancelled.
  virtual bool AskModifyPriorities(std::uint8_t& /*operation*/, double& /*change*/, double& /*minimum*/,
                                   double& /*maximum*/) {
    return false;
  }
  // The Mercy rescheduling window over the list; the element count it keeps afterwards.
  virtual std::int32_t ShowMercyForm(TQueue&) { return 0; }
};

// Installs the hooks (not owned; nullptr restores the defaults); returns the previous.
TSubsetProcessingHooks* InstallSubsetProcessingHooks(TSubsetProcessingHooks* hooks);
TSubsetProcessingHooks& SubsetProcessingHooks();

// Runs the operation over the list's elements in list order.
void ProcessSubset(TDatabase& db, TQueue& list, std::uint8_t operation);
// One element at its 1-based position in the list.
void ProcessElement(TDatabase& db, std::int32_t position, std::int32_t n, std::uint8_t operation);

// The per-element operations that belong to subset processing.
// Done: a childless element (not the root), or one with components, is deleted (childless)
// or emptied of its components after "Execute done?"; Cancel stops the run.
void ExecuteDone(TDatabase& db, std::int32_t n);
// A pending element goes to the end of the pending queue; a memorized one is reset.
void ForgetElement(TDatabase& db, std::int32_t n, TElementStatus status);
// The title "[" + counter + "] " + the state's title, the counter raised first.
void SetNumberedTitle(TDatabase& db, std::int32_t n);
// Ordinal = (1 - w) x position + w x the element's position in the subset (its size + 1
// when absent), w the blend weight.
void BlendOrdinal(TDatabase& db, std::int32_t position, std::int32_t n, const TQueue& subset);

// The priority modification of a subset: the dialog once for the whole list (false when
// cancelled), then one element at a time, each noting where it goes; then the elements
// noted are moved together, and each that moved counts as a conversion.
bool PrepareModifyPriorities(std::int32_t count);
void ModifyElementPriority(std::int32_t n, TElementStatus status);
void PlaceModifiedPriorities();

// The statistics operation: one element added; the report of what was collected.
void AccumulateSubsetStatistics(TDatabase& db, std::int32_t n, const TItemInfo& record);
std::string SubsetStatisticsReport(TDatabase& db);

}  // namespace qv
