// Subset processing: the run over a list of elements, the per-element dispatch, the
// operations that belong to it (Done, forgetting, numbered titles, blended ordinals), the
// priority modification of a subset and the statistics of a subset.
#include "collection/subset_processing.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <string>

#include "collection/collection_options.h"
#include "collection/database.h"
#include "collection/history_measures.h"
#include "collection/repetition_history.h"
#include "foundation/clock.h"
#include "foundation/cp1252.h"
#include "foundation/dates.h"
#include "foundation/message_boxes.h"
#include "foundation/progress_box.h"
#include "foundation/queue.h"
#include "foundation/real48.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "registries/registry_host.h"
#include "scheduling/priority_queue.h"
#include "scheduling/topic_intervals.h"
#include "collection/element_steps.h"

namespace qv {

namespace {

TSubsetProcessingHooks gDefaultHooks;
// Points to an installed object or to gDefaultHooks, never to null: InstallSubsetProcessingHooks
// turns a null argument into the default, so the pointer is followed without a test.
TSubsetProcessingHooks* gHooks = &gDefaultHooks;
bool gBatch = false;
// The progress box of the run in progress; nullptr between runs.
TProgressBox* gRunBox = nullptr;

// Indexed by operation code minus one, so the order of the texts must follow the codes.
// OperationVerb checks against 32, the length of this table; a new verb needs that bound raised
// with it.
const char* const kVerbs[] = {
    "dismiss",
    "execute Done on",
    "forget",
    "turn item",
    "turn topic",
    "stop ignoring",
    "memorize",
    "reset repetition history among",
    "spread priority within a specified range for",
    "increase priority among",
    "decrease priority among",
    "change ordinals for",
    "set position ordinals for",
    "set pending ordinals for",
    "set difficulty ordinals for",
    "spread ordinals within a specified range for",
    "blend ordinals with a subset for",
    "modify ordinals for",
    "change the topic A-Factors for",
    "modify the topic A-Factors for",
    "apply a template to elements among",
    "impose template on elements among",
    "detach templates from elements among",
    "merge a template with elements among",
    "add a template to elements among",
    "set title for elements among",
    "insert a picture to elements among",
    "add to final drill",
    "change the forgetting index for",
    "move",
    "reschedule",
    "collect learning statistics for",
};

std::string Num(long long n) { return std::to_string(n); }

void RaiseCounter() { ++SubsetOperationState().changeCounter; }

// How often the progress box is refreshed: often for the slow operations, rarely for the
// quick ones.
std::uint16_t ProgressInterval(std::uint8_t operation) {
  // The interval counts visited elements, not list positions: at 150 the first refresh comes with
  // the 150th element that exists, and a shorter list shows no progress from ProcessElement. Each
  // refresh also updates the statistics, so a small interval costs time.
  switch (operation) {
    case eoMergeTemplate:
    case eoAddTemplate:
    case eoInsertPicture: return 1;
    case eoExecuteDone:
    case eoSetTitle: return 3;
    case eoSpreadPriority: return 20;
    case eoStatistics: return 33;
    default: return 150;
  }
}

// The state of a run that must be undone whatever happens: the batch flag, the record
// files, the current progress box.
class TRunScope {
 public:
  // The previous box is saved in the initializer list, before the new one is made current; the
  // destructor needs it to put the outer state back. The history file is opened on request only,
  // as the statistics alone read it here.
  TRunScope(TDatabase& db, TProgressBox& box, bool withHistory)
      : db_(db), previousBox_(CurrentProgressBox()), withHistory_(withHistory) {
    SetCurrentProgressBox(&box);
    gRunBox = &box;
    gBatch = true;
    db_.OpenElementFile(elementOpened_);
    if (withHistory_) historyOpened_ = db_.OpenHistoryFile();
  }
  ~TRunScope() {
    // Undone in the reverse of the order of opening. The flags filled in at opening go back to the
    // matching close calls, and the history file is touched only if this scope asked for it.
    if (withHistory_) db_.CloseHistoryFile(historyOpened_);
    db_.CloseElementFile(elementOpened_);
    gBatch = false;
    gRunBox = nullptr;
    SetCurrentProgressBox(previousBox_);
  }
  // A copy would run the destructor a second time, closing the files twice and clearing the batch
  // flag during the run.
  TRunScope(const TRunScope&) = delete;
  TRunScope& operator=(const TRunScope&) = delete;

 private:
  TDatabase& db_;
  TProgressReceiver* previousBox_;
  bool withHistory_;
  bool elementOpened_ = false;
  bool historyOpened_ = false;
};

// The whole must not be 0; the report tests it before each call. A part of 1 in a whole of 8 gives
// 12.50.
std::string Percent(double part, double whole) { return FormatFloat("0.00", part / whole * 100); }

}  // namespace

std::string OperationVerb(std::uint8_t operation) {
  if (operation >= 1 && operation <= 32) return kVerbs[operation - 1];
  return "#modify#";
}

// One state serves all runs and outlives them. The parameters of an operation (target, title,
// template and so on) are set here before the run, and the counters stay readable after it until
// the next run clears them.
TSubsetOperationState& SubsetOperationState() {
  static TSubsetOperationState state;
  return state;
}

// True only while a TRunScope lives, so it is false during the questions asked before a run and
// again when the windows are refreshed after it.
bool SubsetBatchFlag() { return gBatch; }

// Only the pointer is kept: the caller owns the hooks and must keep them alive until others are
// installed. When the defaults were in force the result is null, and passing that null back
// restores them, so a caller can save and restore without a special case.
TSubsetProcessingHooks* InstallSubsetProcessingHooks(TSubsetProcessingHooks* hooks) {
  TSubsetProcessingHooks* previous = gHooks == &gDefaultHooks ? nullptr : gHooks;
  gHooks = hooks ? hooks : &gDefaultHooks;
  return previous;
}

TSubsetProcessingHooks& SubsetProcessingHooks() { return *gHooks; }

// ---- The run ------------------------------------------------------------------------------------------

void ProcessSubset(TDatabase& db, TQueue& list, std::uint8_t operation) {
  TSubsetOperationState& s = SubsetOperationState();
  TSubsetProcessingHooks& hooks = SubsetProcessingHooks();
  try {
    const std::int32_t count = list.Count();
    if (count == 0) {
      ReportWarning("There are no elements to process");
      return;
    }
    // PrepareModifyPriorities takes the operation from the state and offers it for change, so it
    // has to be stored before that call.
    s.operation = operation;
    // Cleared because the state outlives a run: a flag left by an earlier cancelled run would stop
    // this one after its first element.
    s.cancelRequested = false;
    // The form takes the whole list at once, so there is no loop, no progress box and no closing
    // report for this operation.
    if (operation == eoReschedule) {
      s.changeCounter = hooks.ShowMercyForm(list);
      return;
    }
    if (operation == eoSpreadOrdinals) {
      s.low = 1;
      s.high = count;
      if (!InputRange(s.low, s.high, 0, 0, 1000000)) return;
      // Dividing by the count leaves the last element one step below the upper end. Four elements
      // from 0 to 100 have a step of 25 and get 0, 25, 50 and 75.
      s.ordinalStep = (s.high - s.low) / count;
    }
    // The test relies on the three priority operations having consecutive codes. The user may
    // switch among them in the dialog, so the operation is read back from the state; otherwise the
    // loop and the final placing would follow the old choice.
    if (operation >= eoSpreadPriority && operation <= eoDecreasePriority) {
      if (!PrepareModifyPriorities(count)) return;
      operation = s.operation;
    }
    if (operation == eoStatistics)
      // Yes skips the text sizes; No (and Esc) collects them.
      s.collectTextSizes = AskYesNo("Skip text size statistics?\r\nThis can speed up this operation 20 times") != idYes;

    // Cleared only after the questions, so that a run refused there leaves the previous results in
    // place. The priority sequence is not reset here, since PrepareModifyPriorities has already
    // done it.
    s.visited = 0;
    s.changeCounter = 0;
    s.itemBurden = 0;
    s.topicBurden = 0;
    s.statistics = TSubsetStatistics{};
    s.progressInterval = ProgressInterval(operation);

    hooks.StoreElement();
    {
      // The order of declaration matters: the scope holds the address of the box and must be
      // destroyed before it, and the steps are destroyed before the scope closes the files.
      TProgressBox box;
      TRunScope run(db, box, operation == eoStatistics);
      box.Start(OperationVerb(operation) + " elements in the selected node", count);
      // The elements change in steps of one store operation each.
      TElementSteps steps(db, 1000, false);
      for (std::int32_t position = 1; position <= count; ++position) {
        steps.Next();
        ProcessElement(db, position, list.GetElement(position), operation);
        // A stop takes effect after the current element. What was done so far stays done, and the
        // refreshing and the report below still run.
        if (s.cancelRequested || box.Break()) break;
      }
      // The loop has only collected the new priorities; they are placed here in one go. This
      // happens after a stop as well, for the elements reached by then. It must stay inside the
      // block, while the batch scope is still open.
      if (operation >= eoSpreadPriority && operation <= eoDecreasePriority) PlaceModifiedPriorities();
      box.Finish();
    }
    // Asked after the loop, because Done goes to the elements it handles and the displayed one may
    // have changed.
    const std::int32_t displayed = hooks.DisplayedElement();
    hooks.UpdateStatistics();
    hooks.ShowElementData(displayed);

    if ((operation >= eoDismiss && operation <= eoMemorize) || operation == eoSetTitle || operation == eoMove)
      hooks.UpdateContentsCaption();
    // The run may have deleted the displayed element; the window then moves to element 1. For that
    // reason the next line asks for the displayed element again instead of using the saved number.
    if (displayed > 0 && db.IsDeleted(displayed)) hooks.GoToElement(1);
    hooks.MakeVisibleInContents(hooks.DisplayedElement());
    hooks.RefreshBrowsers();

    if (operation >= 1 && operation <= 29)
      ReportWarning(Num(s.changeCounter) + " conversion(s) done");
    else if (operation == eoMove)
      ReportWarning(Num(s.changeCounter) + " element(s) moved");
    else if (operation == eoStatistics)
      ReportWarning(SubsetStatisticsReport(db));
    else
      ReportWarning(Num(s.changeCounter) + " element(s) found among " + Num(s.visited));

    if (operation == eoBlendOrdinals) s.blendSubset.reset();
    hooks.RequestReload();
    hooks.ActivateElement();
  } catch (const std::exception& e) {
    ReportException("Error processing an element subset", &e);
  } catch (...) {
    ReportError("Error processing an element subset");
  }
  // Reached after an exception too, so a failed blend does not hold its subset until the next one.
  if (operation == eoBlendOrdinals) s.blendSubset.reset();
}

void ProcessElement(TDatabase& db, std::int32_t position, std::int32_t n, std::uint8_t operation) {
  TSubsetOperationState& s = SubsetOperationState();
  TSubsetProcessingHooks& hooks = SubsetProcessingHooks();
  try {
    TItemInfo record{};
    // A number the collection does not have is treated as a deleted element.
    if (n < 1 || n > db.GetElementCount()) return;
    if (!db.ReadElementData(n, record) || record.Status == esDeleted) return;
    // Only existing elements are counted. Spread ordinals take their index from this count, so a
    // deleted element leaves no gap: if the second of three is deleted, the third gets low plus
    // one step, not two.
    ++s.visited;
    // Outside a run there is no box, and an interval still at 0 would make the remainder a
    // division by zero.
    if (gRunBox && s.progressInterval > 0 && s.visited % s.progressInterval == 0) {
      gRunBox->ShowDone(s.visited);
      if (operation == eoSetTitle)
        gRunBox->ShowText(WideToUtf8(db.GetTitleText(n)));
      else
        gRunBox->ShowCount("Burden", RoundHalfEven(s.itemBurden + s.topicBurden));
      hooks.UpdateStatistics();
    }
    const TElementStatus status = record.Status;
    const bool task = record.Type == etTask;
    switch (operation) {
      case eoDismiss:
        if (status == esPending || status == esMemorized) db.DismissElement(n);
        break;
      case eoExecuteDone: ExecuteDone(db, n); break;
      case eoForget: ForgetElement(db, n, status); break;
      case eoMakeItem:
        if (!task) db.MakeItem(n);
        break;
      case eoMakeTopic:
        if (!task) db.MakeTopic(n);
        break;
      case eoUndismiss:
        if (status == esDismissed) db.UndismissElement(n);
        break;
      case eoMemorize:
        if (status == esPending || status == esDismissed) db.CommitElement(n, -1, true);
        break;
      case eoResetHistory: db.DeleteElementHistory(n); break;
      case eoSpreadPriority:
      case eoIncreasePriority:
      case eoDecreasePriority: ModifyElementPriority(n, status); break;
      case eoSetOrdinal: db.SetOrdinal(n, s.ordinal); break;
      case eoPositionOrdinal: db.SetOrdinal(n, n); break;
      case eoPendingOrdinal: {
        const TQueue* pending = db.PendingQueue();
        const int p = pending ? pending->GetPosition(n) : 0;
        // Positions start at 1 and 0 means absent, so an element outside the pending queue keeps
        // its ordinal.
        if (p > 0) db.SetOrdinal(n, p);
        break;
      }
      // A linear map of the difficulty onto the chosen range: with low 0 and high 100, a
      // difficulty of 0.25 gives ordinal 25.
      case eoDifficultyOrdinal: db.SetOrdinal(n, s.low + (s.high - s.low) * db.EstimateDifficulty(record)); break;
      case eoSpreadOrdinals: db.SetOrdinal(n, s.low + (s.visited - 1) * s.ordinalStep); break;
      case eoBlendOrdinals:
        if (s.blendSubset) BlendOrdinal(db, position, n, *s.blendSubset);
        break;
      case eoSetAFactor:
        if (record.Type == etTopic) db.SetAFactor(n, s.aFactor);
        break;
      case eoModifyAFactor:
        if (record.Type == etTopic) db.ScaleAFactor(n, s.aFactorScale);
        break;
      case eoApplyTemplate: db.SetTemplate(n, s.templateMember); break;
      case eoImposeTemplate:
      case eoMergeTemplate:
      case eoAddTemplate: db.ApplyTemplateOperation(n, s.templateMember, operation); break;
      case eoDetachTemplate: db.SetTemplate(n, 0); break;
      case eoSetTitle: SetNumberedTitle(db, n); break;
      case eoInsertPicture: hooks.InsertPicture(n, s.picture); break;
      case eoAddToDrill:
        if (TQueue* drill = db.DrillQueue()) drill->AddElement(n, false);
        RaiseCounter();
        break;
      case eoSetForgettingIndex:
        db.SetForgettingIndex(n, static_cast<std::uint8_t>(s.forgettingIndex));
        break;
      case eoMove:
        // The target itself stays where it is, as does an element for which the descendant test
        // holds. The check stands before the counter, so neither is reported as moved.
        if (n == s.target || db.IsDescendant(s.target, n)) break;
        RaiseCounter();
        db.MoveElement(n, s.target, 0);
        if (s.targetCategory != 0) db.SetCategory(n, s.targetCategory);
        break;
      case eoStatistics: AccumulateSubsetStatistics(db, n, record); break;
      default: break;
    }
  } catch (...) {
    // The failure ends the operation on this element only; the caller's loop goes on with the next
    // one.
    ReportError("Error in element operation at #" + Num(n));
  }
}

// ---- The operations of the run ------------------------------------------------------------------

void ExecuteDone(TDatabase& db, std::int32_t n) {
  TSubsetProcessingHooks& hooks = SubsetProcessingHooks();
  try {
    hooks.GoToElement(n);
    const bool children = db.HasChildren(n);
    const bool components = db.HasComponents(n);
    if (!((!children && n != 1) || components)) return;
    const int answer = AskYesNoCancel("Execute done?\r\n" + db.DescribeElement(n));
    // No passes over this element alone. Any answer other than Yes or No ends the run through
    // cancelRequested, which ProcessSubset tests as soon as this element returns.
    if (answer == idNo) return;
    if (answer != idYes) {
      SubsetOperationState().cancelRequested = true;
      return;
    }
    TRegistrySwitches& switches = RegistrySwitches();
    // The former value is saved and put back on both the normal and the failing path, so a caller
    // that was already quiet stays so.
    const bool quiet = switches.Quiet;
    switches.Quiet = true;
    try {
      // A childless element is deleted whole. One with children loses its components only, because
      // the children still need their parent.
      if (!children)
        db.DeleteBranchNodes(n, nullptr);
      else
        hooks.DeleteAllComponents(n);
    } catch (...) {
      switches.Quiet = quiet;
      throw;
    }
    switches.Quiet = quiet;
    hooks.PostElementUpdate(n);
  } catch (...) {
    ReportError("Error executing Done on " + db.DescribeElement(n));
  }
}

void ForgetElement(TDatabase& db, std::int32_t n, TElementStatus status) {
  if (status == esPending) {
    // Taken out before it is added, so that it does not stand in the queue twice. The status comes
    // from the caller and must be the present one: it alone decides between requeuing and a reset.
    if (TQueue* pending = db.PendingQueue()) {
      pending->RemoveElement(n);
      pending->AddElement(n, false);
    }
    RaiseCounter();
  } else if (status == esMemorized) {
    db.ResetElement(n, 0);
  }
}

void SetNumberedTitle(TDatabase& db, std::int32_t n) {
  TSubsetOperationState& s = SubsetOperationState();
  // Raised before use, so the numbers start at 1: the title "Intro" gives "[1] Intro", then "[2]
  // Intro". The same counter supplies the total in the closing report.
  RaiseCounter();
  db.SetTitleText(n, Utf8ToWide("[" + Num(s.changeCounter) + "] " + s.title));
}

void BlendOrdinal(TDatabase& db, std::int32_t position, std::int32_t n, const TQueue& subset) {
  try {
    int p = subset.GetPosition(n);
    // An element missing from the subset ranks just behind its last one. At position 10, with a
    // subset of 4 and a weight of 0.25, it gets 0.75 * 10 + 0.25 * 5 = 8.75.
    if (p == 0) p = subset.Count() + 1;
    const double w = SubsetOperationState().blendWeight;
    db.SetOrdinal(n, (1 - w) * position + w * p);
  } catch (...) {
    ReportError("Error setting blended ordinal");
  }
}

// ---- Priorities of a subset ------------------------------------------------------------------------

bool PrepareModifyPriorities(std::int32_t count) {
  TSubsetOperationState& s = SubsetOperationState();
  // The dialog works on copies, so that a cancel leaves the stored settings as they were.
  double change = s.priorityChange;
  double minimum = s.priorityMinimum;
  double maximum = s.priorityMaximum;
  std::uint8_t operation = s.operation;
  if (!SubsetProcessingHooks().AskModifyPriorities(operation, change, minimum, maximum)) return false;
  s.operation = operation;
  s.priorityChange = change;
  s.priorityMinimum = minimum;
  s.priorityMaximum = maximum;
  // Dividing by one fewer than the count makes the sequence include both ends: five elements from
  // 10 to 30 have a step of 5 and aim at 10, 15, 20, 25 and 30. A single element takes the
  // minimum, without a division by zero.
  s.priorityStep = count <= 1 ? 0 : (maximum - minimum) / (count - 1);
  s.priorityIndex = 0;
  s.priorityPlacements.clear();
  return true;
}

void ModifyElementPriority(std::int32_t n, TElementStatus status) {
  TSubsetOperationState& s = SubsetOperationState();
  if (status == esDeleted) return;
  // Every element that is not deleted has its place in a spread's sequence, a dismissed
  // one too, although it keeps its own priority.
  ++s.priorityIndex;
  if (status == esDismissed) return;
  const double p = GetPriority(n);
  double c = p;
  switch (s.operation) {
    case eoSpreadPriority: c = (s.priorityIndex - 1) * s.priorityStep + s.priorityMinimum; break;
    case eoIncreasePriority:
      // The change is a percentage of the present value, and a smaller value is a higher priority.
      // At 50 percent, 40 becomes 20, or 30 when the minimum is 30. With that minimum a present 20
      // is first lifted to 30, and the next line then keeps it at 20, so an increase never lowers
      // a priority.
      c = std::max(std::min(p * s.priorityChange / 100, s.priorityMaximum), s.priorityMinimum);
      c = std::min(c, p);
      break;
    case eoDecreasePriority:
      // The mirror case: at 150 percent, 40 becomes 60, or 50 when the maximum is 50. A present 70
      // would be cut to 50, but the next line keeps it at 70.
      c = std::max(std::min(p * s.priorityChange / 100, s.priorityMaximum), s.priorityMinimum);
      c = std::max(c, p);
      break;
    default: return;
  }
  const TQueue* queue = CollectionPriorityQueue();
  const int length = queue ? queue->Count() : 0;
  if (length == 0) return;
  // Priorities are read from the queue as it was before the run: nothing moves until the
  // run ends.
  const bool keepPlace = std::abs(c - p) < 100.0 / length;
  // The element that keeps its place still holds its order among the others, and the next
  // element of a spread takes this one's place in the sequence.
  if (keepPlace) --s.priorityIndex;
  s.priorityPlacements.push_back({n, c, keepPlace});
}

void PlaceModifiedPriorities() {
  TSubsetOperationState& s = SubsetOperationState();
  // Taken out of the state before placing, so no stale placements remain if that fails. The clear
  // is needed because a moved-from vector has no guaranteed content.
  const std::vector<TPriorityPlacement> placements = std::move(s.priorityPlacements);
  s.priorityPlacements.clear();
  s.changeCounter += PlacePriorities(placements);
}

// ---- Statistics of a subset -------------------------------------------------------------------------

void AccumulateSubsetStatistics(TDatabase& db, std::int32_t n, const TItemInfo& r) {
  TSubsetOperationState& s = SubsetOperationState();
  TSubsetStatistics& t = s.statistics;
  if (r.Type == etItem) ++t.items;
  else if (r.Type == etTopic) ++t.topics;
  else if (r.Type == etTask) ++t.tasks;
  if (r.Status == esMemorized) ++t.memorized;
  else if (r.Status == esPending) ++t.pending;
  else if (r.Status == esDismissed) ++t.dismissed;
  if (r.Type == etItem) {
    t.itemPostpones += r.Postpones;
    t.itemRepetitions += r.Repetitions;
    t.itemIntervals += r.Interval;
    // The record keeps the A-Factor in thousandths: 2500 counts as 2.5.
    t.itemAFactors += r.AFactor / 1000.0;
  } else if (r.Type == etTopic) {
    t.topicPostpones += r.Postpones;
    t.topicRepetitions += r.Repetitions;
    t.topicIntervals += r.Interval;
    t.topicAFactors += r.AFactor / 1000.0;
  }
  if (s.collectTextSizes && r.ComponentLength > 46) {
    // Both sizes are added whatever the element's type, so the topic total also takes what is
    // returned in the first one for items and tasks.
    std::int64_t other = 0, item = 0;
    db.GetTextSizes(n, r.Type, other, item);
    t.itemTextSize += item;
    t.topicTextSize += other;
  }
  if (r.Status != esMemorized) return;
  // An interval of 0 adds nothing rather than an infinite burden.
  const double burden = r.Interval > 0 ? 1.0 / r.Interval : 0;
  // The burden is the expected repetitions a day: an interval of 10 days adds 0.1. Memorized
  // elements that are not items, tasks included, go to the topic side.
  if (r.Type == etItem)
    s.itemBurden += burden;
  else
    s.topicBurden += burden;
  if (r.Type != etItem) return;
  ++t.memorizedItems;
  // An element's own index of 0 stands for the collection's default.
  t.requestedForgettingIndexTotal += r.ForgettingIndex != 0 ? r.ForgettingIndex : db.Header().DefaultForgettingIndex;
  std::int32_t count = 0;
  // Minus 1 marks an outcome that does not exist. An outcome of 0 is valid and has to be counted,
  // hence the tests for >= 0 below.
  double first = -1, last = -1;
  const double recalled = InspectElementHistory(db, n, count, first, 0, last);
  if (count > 0) {
    // Weighted by the number of cases, so that an item with a long history counts for more than
    // one with a short one. With no cases the returned value is not used.
    t.recallTotal += count * recalled;
    t.forgettingIndexCases += count;
  }
  if (first >= 0) {
    ++t.firstOutcomes;
    t.firstOutcomeTotal += first;
  }
  if (last >= 0) {
    ++t.lastOutcomes;
    t.lastOutcomeTotal += last;
  }
}

// Formats what the last run left in the state, so it must be called before another run clears it.
// After a stopped run the totals cover only the elements visited.
std::string SubsetStatisticsReport(TDatabase& db) {
  const TSubsetOperationState& s = SubsetOperationState();
  const TSubsetStatistics& t = s.statistics;
  const DataRecord& h = db.Header();
  std::string out;
  auto line = [&out](const std::string& text) {
    if (!out.empty()) out += "\r\n";
    out += text;
  };
  // An average over no elements is shown as a dash instead of dividing by zero.
  auto average = [](double sum, std::int32_t count, const char* format) {
    return count > 0 ? FormatFloat(format, sum / count) : std::string("-");
  };
  out = "SUBSET STATISTICS (" + FormatDateTime("mmm dd, yyyy", Now()) + ")";
  line(db.CollectionPath());
  line("");
  line("Elements: " + Num(t.items + t.topics + t.tasks));
  line("Items: " + Num(t.items));
  line("Topics: " + Num(t.topics));
  if (t.tasks > 0) line("Tasks: " + Num(t.tasks));
  line("Memorized: " + Num(t.memorized));
  if (t.pending > 0) line("Pending: " + Num(t.pending));
  if (t.dismissed > 0) line("Dismissed: " + Num(t.dismissed));
  line("");
  line(h.Items > 0 ? "Items: " + Percent(t.items, h.Items) + "% of all items" : "Items: none");
  const std::int32_t allTopics = h.Total - h.Items;
  line(allTopics >= 1 ? "Topics: " + Percent(t.topics, allTopics) + "% of all topics" : "Topics: none");
  line("Memorized: " + (h.Memorized > 0 ? Percent(t.memorized, h.Memorized) : FormatFloat("0.00", 100)) +
       "% of all memorized");
  // The header stores the burdens as 6-byte Pascal reals, which must be converted before any
  // arithmetic.
  const double itemBurden = Real48ToDouble(h.ItemBurden);
  const double topicBurden = Real48ToDouble(h.TopicBurden);
  std::string burden = "Burden: " + FormatFloat("0.### elements/day", s.itemBurden + s.topicBurden);
  // Without a noticeable burden in the whole collection the share is left out, as the division
  // would be by zero or give a meaningless figure.
  if (itemBurden + topicBurden > 0.0001)
    burden += FormatFloat(" (0.##%)", (s.itemBurden + s.topicBurden) / (itemBurden + topicBurden) * 100);
  line(burden);
  std::string items = "Item Burden: " + FormatFloat("0.### items/day", s.itemBurden);
  if (itemBurden > 0.0001) items += FormatFloat(" (0.##%)", s.itemBurden / itemBurden * 100);
  line(items);
  std::string topics = "Topic Burden: " + FormatFloat("0.### topic/day", s.topicBurden);
  if (topicBurden > 0.0001) topics += FormatFloat(" (0.##%)", s.topicBurden / topicBurden * 100);
  line(topics);
  line("Item Repetitions: " + average(t.itemRepetitions, t.items, "0.###"));
  line("Topic Repetitions: " + average(t.topicRepetitions, t.topics, "0.###"));
  line("Item Interval: " + average(t.itemIntervals, t.items, "0.###"));
  line("Topic Interval: " + average(t.topicIntervals, t.topics, "0.###"));
  line("Item A-Factor: " + average(t.itemAFactors, t.items, "0.###"));
  line("Topic A-Factor: " + average(t.topicAFactors, t.topics, "0.###"));
  if (t.items > 0) line("Average item postpones: " + FormatFloat("##0.###", t.itemPostpones / t.items));
  if (t.topics > 0) line("Average topic postpones: " + FormatFloat("##0.###", t.topicPostpones / t.topics));
  line("Total postpones: " + FormatFloat("0", t.itemPostpones) + " + " + FormatFloat("0", t.topicPostpones));
  line("");
  // The value is computed before this is called, so the flag cannot prevent a division by zero;
  // each caller guards its own division and passes the same condition here.
  auto percent = [](double value, bool known) { return known ? FormatFloat("#0.##", value) + "%" : std::string("-"); };
  line("Requested forgetting index: " +
       percent(t.memorizedItems > 0 ? t.requestedForgettingIndexTotal / t.memorizedItems : 0, t.memorizedItems > 0));
  const bool cases = t.forgettingIndexCases > 0;
  // Ten cases recalled at 0.9 and two at 0.5 total 10 over 12 cases, a recall of 83.33 percent, so
  // the measured index is 16.67.
  const double measured = cases ? 100 - t.recallTotal / t.forgettingIndexCases * 100 : 0;
  line("Measured forgetting index: " + percent(measured, cases));
  line("First repetition f. index: " +
       percent(t.firstOutcomes > 0 ? 100 - t.firstOutcomeTotal / t.firstOutcomes * 100 : 0, t.firstOutcomes > 0));
  line("Last repetition f. index: " +
       percent(t.lastOutcomes > 0 ? 100 - t.lastOutcomeTotal / t.lastOutcomes * 100 : 0, t.lastOutcomes > 0));
  line("Forgetting index cases: " + Num(t.forgettingIndexCases));
  // Derived from the measured index, not summed separately, so it is unknown whenever that index
  // is.
  line("RETENTION: " + percent(cases ? RetentionFromForgettingIndex(measured) : 0, cases));
  // Left out when the user skipped the sizes, since zeros here would look like a measured result.
  if (s.collectTextSizes) {
    line("");
    line("Item text size: " + FormatByteSize(static_cast<std::uint64_t>(t.itemTextSize)));
    line("Topic text size: " + FormatByteSize(static_cast<std::uint64_t>(t.topicTextSize)));
    line("Total text size: " + FormatByteSize(static_cast<std::uint64_t>(t.itemTextSize + t.topicTextSize)));
  }
  return out;
}

}  // namespace qv
