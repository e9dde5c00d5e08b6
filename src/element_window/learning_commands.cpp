// Learning commands on the displayed element: Remember, Forget, Reschedule, Execute
// repetition, Later today, Add to drill, Dismiss (of elements and tasks), the priority
// commands, the leech decisions, the branch commands and the repetition history.
//
// Every command first commits a graded repetition that is still pending, so that no grade
// is lost: an item's grade, and a topic's review too (the flag a learning command passes).
// Dialogs are reached through TElementCommandWindows; an absent one counts as cancelled.
#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "collection/subset_learn_rec.h"
#include "element_window/command_store.h"
#include "foundation/access_mode.h"
#include "collection/collection_options.h"
#include "collection/commits.h"
#include "collection/database.h"
#include "collection/learning_queues.h"
#include "element_window/element_command_windows.h"
#include "element_window/element_window.h"
#include "foundation/clock.h"
#include "foundation/cp1252.h"
#include "foundation/dates.h"
#include "foundation/queue.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "registries/category_registry.h"
#include "registries/registry.h"
#include "scheduling/item_repetition.h"
#include "scheduling/optimization_record.h"
#include "scheduling/priority_queue.h"
#include "scheduling/topic_intervals.h"
#include "foundation/store_journal.h"

namespace qv {

namespace {

// Days. Remember and Execute repetition both offer and accept a first interval of 1 to 730.
constexpr std::int32_t kMaxFirstInterval = 730;
// Days. Reschedule accepts a longer wait than a first interval may have.
constexpr std::int32_t kMaxRescheduleDays = 10000;
// Days, used when the command windows supply no leech interval of their own.
constexpr std::int32_t kDefaultLeechPostpone = 50;

// The interval offered to an element not yet memorized: the first interval, spread by 0.7
// of it either way, so that elements rescheduled together do not all fall on one day.
std::int32_t ProposedFirstRescheduleInterval(TDatabase& db) {
  constexpr double kSpread = 0.7;
  const TOptimizationRecord* working = WorkingOptimizationRecord();
  // The matrix holds thousandths, so an entry of 4000 means 4 days. A working optimization record,
  // when there is one, takes precedence over the collection's own.
  const double first = (working ? *working : db.OptimizationRecord()).OFMatrix[0][0] / 1000.0;
  return std::max<std::int32_t>(1, ProposedFirstInterval(first, kSpread));
}

}  // namespace

// The set is made at the first call, so the reference is always valid. Its callbacks may still be
// empty, which is why callers test each one before using it.
TElementCommandWindows& TElWind::CommandWindows() {
  if (!commandWindows_) commandWindows_ = std::make_shared<TElementCommandWindows>();
  return *commandWindows_;
}

// ---- The learning bar's buttons ------------------------------------------------------------------

void TElWind::CommitClick() {
  if (AccessMode() == amRead) return;
  // No interval is asked here: MemorizeElement hands -1 on to CommitElement.
  MemorizeElement(false);
  UpdateLearningButtons();
}

void TElWind::ResetButtonClick() {
  TStoreOperation operation;
  if (AccessMode() == amRead) return;
  ForgetElement(false, true);
  UpdateLearningButtons();
}

void TElWind::DismissClick() {
  if (AccessMode() == amRead) return;
  CommitPendingRepetition(true);
  DismissDisplayed();
  UpdateLearningButtons();
}

// ---- The "Learning" submenu ----------------------------------------------------------------------

void TElWind::MIRememberClick() {
  if (AccessMode() == amRead) return;
  // Unlike the button, the menu command asks for the first interval and afterwards restores the
  // saved learning mode, also when the dialog was cancelled.
  MemorizeElement(true);
  UpdateLearningButtons();
  RestoreSavedLearningMode();
}

void TElWind::MIResetClick() {
  if (AccessMode() == amRead) return;
  // Both questions may come: first whether to forget at all, then the place in the pending queue.
  ForgetElement(true, true);
  UpdateLearningButtons();
  RestoreSavedLearningMode();
}

void TElWind::MIDismissClick() {
  if (AccessMode() == amRead) return;
  CommitPendingRepetition(true);
  DismissDisplayed();
  UpdateLearningButtons();
  RestoreSavedLearningMode();
}

void TElWind::MIJumpIntervalClick() {
  if (AccessMode() == amRead) return;
  // When the commit returns true, the element data are shown anew before the interval question
  // appears.
  if (CommitPendingRepetition(true) && services_.showElementData) services_.showElementData(displayed_);
  // -1 makes RescheduleElement ask for the days; true lets the priority follow the change of
  // interval.
  RescheduleElement(-1, true);
  EndLearningAtStop();
  RestoreSavedLearningMode();
}

void TElWind::MIForceRepetitionClick() { ForceRepetition(); }

void TElWind::HandleExecuteRepetition(std::int32_t n) {
  // The request names its element. If the window shows another one by now, ForceRepetition would
  // repeat the wrong element, since it works on displayed_.
  if (n != displayed_) {
    ReportError("Element changed while executing mid-interval repetition");
    return;
  }
  ForceRepetition();
}

void TElWind::ForceRepetition() {
  if (AccessMode() == amRead || displayed_ == 0) return;
  if (CommitPendingRepetition(true) && services_.showElementData) services_.showElementData(displayed_);
  ExecuteMidIntervalRepetition(-1, true);
  RestoreSavedLearningMode();
}

// The priority commands write the priority queue: in read access they do nothing.
void TElWind::MIModifyPriorityClick() {
  if (AccessMode() == amRead) return;
  CommitPendingRepetition(true);
  EditPriority();
}

void TElWind::MIIncreasePriorityClick() {
  if (AccessMode() == amRead) return;
  CommitPendingRepetition(true);
  ChangePriority(+1);
}

void TElWind::MIDecreasePriorityClick() {
  if (AccessMode() == amRead) return;
  CommitPendingRepetition(true);
  ChangePriority(-1);
}

void TElWind::MILearnBranchClick() { AskBranchCommand("learn"); }
void TElWind::MIPostponeClick() { AskBranchCommand("postpone"); }

void TElWind::MIShowRepetitionHistoryClick() {
  if (displayed_ == 0) return;
  if (CommandWindows().showRepetitionHistory) CommandWindows().showRepetitionHistory();
}

void TElWind::MIResetRepHistClick() { DeleteRepetitionHistory(displayed_); }

void TElWind::DeleteRepetitionHistory(std::int32_t n) {
  // The menu passes displayed_, which is 0 when no element is shown.
  if (n == 0) return;
  if (AskYesNo("Delete repetition history for " + db_.DescribeElement(n)) != idYes) return;
  db_.DeleteElementHistory(n);
}

void TElWind::MIEditParamtersClick() {
  EditElementParameters();
  RestoreSavedLearningMode();
}

// ---- Remember -------------------------------------------------------------------------------------------

bool TElWind::MemorizeElement(bool askInterval) {
  const std::int32_t n = displayed_;
  if (n == 0) return false;
  try {
    if (CommitPendingRepetition(true) && services_.showElementData) services_.showElementData(n);
    // The interval is asked before anything changes, so that a cancel leaves a memorized
    // element's learning data as they were.
    std::int32_t interval = -1;
    if (askInterval) {
      TUpdateLockScope unfrozen(*this, false);
      if (!DetermineFirstInterval(interval, db_.GetElementType(n))) return false;
    }
    // Forgetting and memorizing anew are one store operation.
    TStoreOperation operation;
    // A memorized element starts its learning afresh.
    if (db_.IsMemorized(n) && !ForgetElement(false, false)) return false;
    // The interval is 1 to 730 when it was asked for, otherwise usually -1. An element that was
    // memorized has been forgotten by now, so it is committed as a fresh one.
    const bool done = db_.CommitElement(n, interval, false);
    if (done && services_.clearRepetitionData) services_.clearRepetitionData();
    view_.SetPartVisible(TElWindPart::SpellResult, false);
    return done;
  } catch (const std::exception& e) {
    ReportException("Error memorizing " + db_.DescribeElement(n), &e);
  }
  return false;
}

// The interval is both input and result. A value of 0 or less is replaced by a proposal, computed
// for an item and 1 day for other types; a positive one is offered as it is. False means the user
// cancelled or there is no dialog, and the caller must then change nothing.
bool TElWind::DetermineFirstInterval(std::int32_t& interval, TElementType type, std::int32_t element) {
  try {
    if (interval <= 0) {
      if (type == etItem) {
        // The interval of a fresh item: a memorized one is forgotten before it is memorized.
        TItemOptimizationData outcome;
        // Element 0 stands for the displayed one.
        ComputeFreshRepetitionResults(db_, element != 0 ? element : displayed_, 4, outcome);
        interval = outcome.NewInterval;
      } else {
        interval = 1;
      }
    }
    // The offer is brought into the range the dialog accepts: a computed 900 is shown as 730.
    std::int32_t days = std::clamp(interval, 1, kMaxFirstInterval);
    const auto& ask = CommandWindows().getInterval;
    if (!ask || !ask(days, 1, kMaxFirstInterval)) return false;
    // Clamped once more, so that no interval outside 1 to 730 leaves here, whatever the dialog
    // wrote into days.
    interval = std::clamp(days, 1, kMaxFirstInterval);
    return true;
  } catch (const std::exception& e) {
    ReportException("Error determining first interval", &e);
  }
  // An error is reported but does not count as a cancel: the caller goes on with the interval as
  // it stood, which can still be -1, the value used when nothing is asked.
  return true;
}

// ---- Forget ---------------------------------------------------------------------------------------------

bool TElWind::ForgetElement(bool askPosition, bool confirm) {
  const std::int32_t n = displayed_;
  if (n == 0) return false;
  try {
    if (CommitPendingRepetition(true) && services_.showElementData) services_.showElementData(n);
    TItemInfo record{};
    // Read after the commit, because the pending grade may have changed the record, and the status
    // found here selects the branch below.
    db_.ReadElementData(n, record);
    const bool translated = services_.usesTranslatedInterface && services_.usesTranslatedInterface();
    // Only a memorized element is asked about, and only when the translated interface is not in
    // use. No and Cancel both end the command here, before anything is forgotten.
    if (confirm && !translated && record.Status == esMemorized &&
        AskYesNoCancel("Forget this element?\r\n\r\n" + db_.DescribeElement(n)) != idYes)
      return false;
    // Unless a position is asked for, this value matters only to ResetElement; the pending and
    // dismissed cases then call AddElement without a position.
    std::int32_t position = LearningMode() != lmNone ? 100 : 0;
    TQueue* pending = db_.PendingQueue();
    if (askPosition) {
      position = pending ? pending->GetPosition(n) : 0;
      // An element not yet in the queue is offered the place after the last: with 12 elements
      // waiting, 13.
      if (position == 0 && pending) position = pending->Count() + 1;
      const auto& ask = CommandWindows().askPendingPosition;
      // Asked before the store operation opens, so a cancel leaves status and queues untouched.
      if (!ask || !ask(n, position)) return false;
    }
    // The status and the queues change in one store operation.
    TStoreOperation operation;
    bool changed = false;
    switch (record.Status) {
      // ResetElement does the whole change for a memorized element; the other two cases below
      // handle the queue and the status step by step.
      case esMemorized: changed = db_.ResetElement(n, position); break;
      case esPending:
      case esDismissed:
        if (pending) {
          // Taken out first, so that putting it back further down cannot leave it in the queue
          // twice.
          if (record.Status == esPending) pending->RemoveElement(n);
          if (db_.IsSubsetLearningActive()) db_.MoveToSubsetPending(n, record.Type);
        }
        if (!db_.SetPendingStatus(n)) throw std::runtime_error("Cannot write the element record");
        // The queue gets the element only after its status was written; a failed write has already
        // left through the exception.
        if (pending) {
          if (askPosition)
            pending->MoveTo(n, position);
          else
            pending->AddElement(n, false);
        }
        // With the bulk update flag set this notice is left out.
        if (!BulkUpdateFlag() && services_.postElementUpdate) services_.postElementUpdate(n);
        changed = true;
        break;
      // Any other status is only reported; changed stays false, so AfterForget is skipped and the
      // caller learns that nothing was done.
      default: ReportBug("Forgetting deleted item"); break;
    }
    if (changed) AfterForget();
    return changed;
  } catch (const std::exception& e) {
    ReportException("Error resetting element", &e);
  }
  return false;
}

// Runs while ForgetElement's store operation is still open, and only after a change. The
// statistics and the element data are therefore shown with the new status, and the spelling result
// of the last answer is hidden.
void TElWind::AfterForget() {
  SetElementMode(emPresentation);
  if (services_.refreshStatistics) services_.refreshStatistics();
  if (services_.showElementData) services_.showElementData(displayed_);
  view_.SetPartVisible(TElWindPart::SpellResult, false);
}

// ---- Reschedule and Execute repetition ----------------------------------------------------------------

void TElWind::RescheduleElement(std::int32_t days, bool scalePriority) {
  // SetNextRepetition below asks ScheduledElement as well, so the day, the A-Factor and the
  // priority go to the same element.
  const std::int32_t n = ScheduledElement();
  if (n == 0) return;
  try {
    TItemInfo record{};
    db_.ReadElementData(n, record);
    // -1 means the user is asked. A memorized element is offered the days left until it is due:
    // last repetition on day 1000, interval 30, today 1010 gives 20. On day 1040 the result would
    // be -10, so 1 is offered. Other values of days are taken as they are; 0 means today.
    if (days == -1) {
      std::int32_t proposal = record.Status == esMemorized
                                  ? std::max<std::int32_t>(1, record.LastRepetition + record.Interval - db_.Today())
                                  : ProposedFirstRescheduleInterval(db_);
      proposal = std::min(proposal, kMaxRescheduleDays);
      const auto& ask = CommandWindows().getInterval;
      // A cancel leaves here before anything is written.
      if (!ask || !ask(proposal, 1, kMaxRescheduleDays)) return;
      days = std::clamp(proposal, 1, kMaxRescheduleDays);
    }
    // The new day, a topic's A-Factor and the priority are written together.
    TStoreOperation operation;
    SetNextRepetition(days);
    if (record.Type == etTopic) {
      // The A-Factor is stored in thousandths: 1200 is 1.2. The record was read before the new day
      // was set, so record.Interval is still the old interval that days is compared with, here and
      // in ScalePriority.
      double aFactor = record.AFactor / 1000.0;
      AdjustTopicAFactor(aFactor, record.Interval, days, false);
      db_.SetAFactor(n, aFactor);
    }
    if (scalePriority) ScalePriority(n, record.Interval, days, false, false);
  } catch (const std::exception& e) {
    ReportException("Error rescheduling " + db_.DescribeElement(n), &e);
  }
}

// Counts from today, so 0 makes the element due now. The sum is held within 1 to 65535: today
// 60000 and 10000 days would be 70000 and becomes 65535, where a 16-bit number would wrap round to
// an early day.
void TElWind::SetNextRepetition(std::int32_t days) {
  const std::int32_t n = ScheduledElement();
  if (n == 0) return;
  try {
    // The next repetition day is a 16-bit day number.
    const std::int32_t day = std::clamp<std::int32_t>(db_.Today() + days, 1, 65535);
    // The queues are saved straight after the change, and the update notice follows once both are
    // done.
    db_.RescheduleElement(n, day);
    db_.SaveQueues();
    if (services_.postElementUpdate) services_.postElementUpdate(n);
  } catch (const std::exception& e) {
    ReportException("Error setting the next repetition of " + db_.DescribeElement(n), &e);
  }
}

// Takes one of three ways. An element already repeated today is only rescheduled; an item starts a
// repetition that needs a grade, so days is not used; other types are repeated at once with days
// as the next interval, asked for when it is -1.
void TElWind::ExecuteMidIntervalRepetition(std::int32_t days, bool scalePriority) {
  const std::int32_t n = displayed_;
  if (n == 0) return;
  try {
    TItemInfo record{};
    db_.ReadElementData(n, record);
    // No second repetition is recorded for the same day. The -1 is passed on, so RescheduleElement
    // asks its own question with its wider range.
    if (record.LastRepetition == db_.Today()) {
      RescheduleElement(days, scalePriority);
      return;
    }
    if (record.Type == etItem) {
      StartMidIntervalRepetition();
    } else {
      if (days == -1) {
        // The present interval is the offer, brought into 1 to 730: an element with interval 0 is
        // offered 1.
        std::int32_t proposal = std::clamp<std::int32_t>(record.Interval, 1, kMaxFirstInterval);
        const auto& ask = CommandWindows().getInterval;
        if (!ask || !ask(proposal, 1, kMaxFirstInterval)) return;
        days = std::clamp(proposal, 1, kMaxFirstInterval);
      }
      db_.ForceRepetition(n, days, false);
    }
    ResetRepetitionData(false);
    if (services_.postElementUpdate) services_.postElementUpdate(n);
    if (services_.refreshAnalysis) services_.refreshAnalysis();
    if (services_.refreshWorkload) services_.refreshWorkload();
  } catch (const std::exception& e) {
    ReportException("Error executing mid-interval repetition", &e);
  }
}

// ---- Later today and the outstanding position --------------------------------------------------------

void TElWind::MILaterTodayClick() {
  const std::int32_t n = displayed_;
  if (n == 0) return;
  try {
    // Noted before the commit below, so that it tells the state in which the command was given.
    const bool inRepetition = page_ != TLearningBarPage::Display;
    // A topic under review is put off to later today, not reviewed: only an item's grade
    // is committed here.
    CommitPendingRepetition(false);
    const TQueue* outstanding = db_.OutstandingQueue();
    if (outstanding && outstanding->Contains(n)) {
      // A cancelled shift ends the command.
      if (!ShiftOutstandingPosition(n)) return;
      // Called from within a repetition, the element also leaves the subset being learned;
      // StartLearning then carries on.
      if (inRepetition) db_.RemoveFromSubsetLearning(n, db_.GetElementType(n));
      StartLearning(1);
      return;
    }
    TItemInfo record{};
    db_.ReadElementData(n, record);
    // Outside the outstanding queue and already repeated today, the element is left alone and the
    // user is pointed to the drill.
    if (record.LastRepetition == db_.Today()) {
      ReportWarning("Element has been reviewed already\r\nUse Ctrl+Shift+D instead (Add to Drill)");
      return;
    }
    // Zero days makes the element due today without a dialog, and false leaves its priority as it
    // is. This has to come before the shift, which refuses an element that is not in the
    // outstanding queue.
    RescheduleElement(0, false);
    ShiftOutstandingPosition(n);
  } catch (const std::exception& e) {
    ReportException("Error postponing the repetition until later today", &e);
  }
}

// False means the order of the queue is unchanged: the element was not in it, or the user
// cancelled. MILaterTodayClick relies on this to stop before learning moves on.
bool TElWind::ShiftOutstandingPosition(std::int32_t n) {
  TQueue* outstanding = db_.OutstandingQueue();
  if (!outstanding || !outstanding->Contains(n)) {
    ReportError("Element not in the outstanding queue\r\nCannot shift its outstanding position");
    return false;
  }
  // The last place is offered. As the queue holds n, its count is at least 1 and the range 1 to
  // Count is never empty.
  int position = outstanding->Count();
  if (!GetIntValue("Shift to which position in the outstanding queue?", position, 1, outstanding->Count())) return false;
  outstanding->MoveTo(n, position);
  db_.SaveQueues();
  return true;
}

// ---- Add to drill and priority -------------------------------------------------------------------------

void TElWind::MIDrillClick() {
  if (AccessMode() == amRead) return;
  CommitPendingRepetition(true);
  const std::int32_t n = displayed_;
  if (n == 0) {
    ReportError("ElementNo=0 at MIDrillClick");
    return;
  }
  if (TQueue* drill = db_.DrillQueue()) {
    // Removing first prevents a second entry for an element already in the drill; it is then added
    // anew.
    drill->RemoveElement(n);
    drill->AddElement(n, false);
  }
  view_.Flash(6, 0.05);
  if (services_.refreshStatistics) services_.refreshStatistics();
  if (services_.showElementData) services_.showElementData(n);
}

void TElWind::ChangePriority(int direction) {
  if (displayed_ == 0) return;
  // Only the sign counts: above 0 is one step up, anything else, 0 included, one step down.
  db_.ChangePriority(displayed_, direction > 0 ? +1 : -1);
  if (services_.showElementData) services_.showElementData(displayed_);
}

bool TElWind::EditPriority() {
  if (displayed_ == 0) return false;
  try {
    const auto& dialog = CommandWindows().editPriority;
    bool changed = false;
    // The value that LockDeactivation leaves in changed must go to the matching
    // UnlockDeactivation, so the two calls stay a pair around the dialog.
    LockDeactivation(true, changed);
    const bool ok = dialog && dialog(displayed_);
    UnlockDeactivation(changed);
    if (ok && services_.showElementData) services_.showElementData(displayed_);
    return ok;
  } catch (const std::exception& e) {
    ReportException("Error editing priority", &e);
  }
  return false;
}

// ---- Element parameters -----------------------------------------------------------------------------------

bool TElWind::EditElementParameters() {
  const std::int32_t n = displayed_;
  if (AccessMode() == amRead || n == 0) return false;
  try {
    // The element is saved before the dialog so that it works on stored data, and once more after
    // it closes.
    SaveElement();
    CommitPendingRepetition(true);
    std::int32_t task = 0;
    std::int32_t tasklist = 0;
    db_.GetTaskData(n, task, tasklist);
    // The element's own tasklist is current while the dialog is open.
    const std::int32_t previous = CollectionOptions().currentTasklist;
    // Nothing is switched for an element without a tasklist (0) or one whose tasklist is current
    // already, and then nothing needs switching back.
    const bool switched = tasklist != 0 && tasklist != previous;
    if (switched) db_.CheckCurrentTasklist(tasklist, false);
    const auto& dialog = CommandWindows().editElementParameters;
    bool locked = false;
    LockDeactivation(true, locked);
    // The second argument tells the dialog whether the element is a task.
    const bool ok = dialog && dialog(n, db_.GetElementType(n) == etTask);
    UnlockDeactivation(locked);
    SaveElement();
    if (switched) {
      // The former tasklist returns whether the dialog was accepted or cancelled. The call gets a
      // copy because previous is const.
      std::int32_t back = previous;
      db_.CheckCurrentTasklist(back, false);
    }
    SetDefaultFocus();
    return ok;
  } catch (const std::exception& e) {
    ReportException("Error editing element parameters", &e);
  }
  return false;
}

// ---- Dismiss ----------------------------------------------------------------------------------------------

bool TElWind::DismissDisplayed() {
  const std::int32_t n = displayed_;
  if (n == 0) return false;
  try {
    if (services_.updateActivityBlock) services_.updateActivityBlock(Now());
    TElementParameters parameters = componentData_->Parameters();
    // Any one of the three fields counts as a read-point. The scroll position alone does not, but
    // it is cleared together with them.
    if (parameters.ReadPointStart != 0 || parameters.ReadPointLength != 0 || parameters.ReadPointComponent != 0) {
      // The read-point goes whatever the answer to the dismissal's question; it is stored
      // before that question is asked (a store operation never waits for the user).
      TCommandStore store(*this);
      parameters.ReadPointStart = 0;
      parameters.ReadPointLength = 0;
      parameters.ReadPointComponent = 0;
      parameters.ReadPointScrollTop = 0;
      componentData_->SetParameters(parameters);
      SetModified(kModifiedParameters);
    }
    SetElementMode(emPresentation);
    TItemInfo record{};
    db_.ReadElementData(n, record);
    // A task has its own question and its own way of being completed, so the steps below are not
    // for it.
    if (record.Type == etTask) return DismissTask();
    // Nothing is left to dismiss, so the button is disabled and no question is asked. A read-point
    // has been cleared by then all the same.
    if (record.Status == esDismissed) {
      view_.SetButtonEnabled(TElWindButton::Dismiss, false);
      return false;
    }
    ResetRepetitionData(true);
    return DismissElement(n, true);
  } catch (const std::exception& e) {
    ReportException("Error dismissing " + db_.DescribeElement(n), &e);
  }
  return false;
}

// Works on any element, not just the displayed one. With ask false there is neither a question nor
// the closing warning.
bool TElWind::DismissElement(std::int32_t n, bool ask) {
  try {
    const bool translated = services_.usesTranslatedInterface && services_.usesTranslatedInterface();
    if (ask && !translated &&
        AskYesNoCancel("Ignore this element in learning?\r\n\r\n" + db_.DescribeElement(n)) != idYes)
      return false;
    if (!db_.DismissElement(n)) return false;
    // The repetition data belong to the element on display, so dismissing another one leaves them
    // alone.
    if (n == displayed_ && services_.clearRepetitionData) services_.clearRepetitionData();
    if (services_.postElementUpdate) services_.postElementUpdate(n);
    // Comes after the dismissal and does not undo it; the result is true either way.
    if (ask && !db_.HasChildren(n)) ReportWarning("Warning! Dismissing childless element");
    return true;
  } catch (const std::exception& e) {
    ReportException("Error dismissing element " + db_.DescribeElement(n), &e);
  }
  return false;
}

bool TElWind::DismissTask() {
  const std::int32_t n = displayed_;
  const std::string caption = WideToUtf8(caption_);  // the task named whole in the messages
  try {
    std::int32_t task = 0;
    std::int32_t tasklist = 0;
    db_.GetTaskData(n, task, tasklist);
    TTasklistRecord list{};
    InitTasklistRecord(list);
    std::int32_t member = tasklist;
    // Without a tasklist, or with a registry of another type, the record stays as
    // InitTasklistRecord set it and the archive category is taken from there.
    if (auto* registry = dynamic_cast<TTasklistRegistry*>(db_.GetRegistry(rkTasklist)); registry && member != 0)
      registry->ReadTasklist(member, list);
    const std::int32_t archive = list.ArchiveCategory;
    char choice = 0;
    // Moving to the archive is offered only when the tasklist names an archive category; otherwise
    // a plain yes or no question decides, and yes counts as D.
    if (archive != 0) {
      const std::string message = "What do you want to do with:\r\nTask: \"" + caption + "\"\r\n" + "Tasklist \"" +
                                  WideToUtf8(db_.TasklistTitle(tasklist)) + "\"\r\n" + "Archive: \"" +
                                  WideToUtf8(db_.CategoryTitle(archive)) + "\"";
      choice = MessageBoxes().Choices(message, {{'A', "Dismiss and move to the &archive"},
                                                {'D', "&Dismiss the task"},
                                                {'C', "Cancel this operation"}});
    } else if (AskYesNoCancel("Do you want to remove the task from the list?") == idYes) {
      choice = 'D';
    }
    // Cancel, No and a closed box all end here, before anything is written; choice is still 0 when
    // the plain question was not answered with yes.
    if (choice != 'A' && choice != 'D') return false;
    db_.CompleteElementTask(n, tasklist, task);
    // The task is completed first and then moved. Without an installed moveToCategory it is
    // dismissed where it is.
    if (choice == 'A' && CommandWindows().moveToCategory) CommandWindows().moveToCategory(n, archive);
    if (services_.postElementUpdate) services_.postElementUpdate(n);
    return true;
  } catch (const std::exception& e) {
    ReportException("Error dismissing task: " + caption, &e);
  }
  return false;
}

// ---- Leeches ----------------------------------------------------------------------------------------------

void TElWind::CheckLeech() {
  const std::int32_t n = displayed_;
  if (n == 0) return;
  // Mode 1 only alerts, 2 proposes forgetting and 3 postponing; other values do nothing. The
  // element filter is applied in modes 2 and 3 but not to the alert.
  const std::uint8_t mode = CollectionOptions().leechMode;
  if (mode == 1) {
    // Posted instead of handled on the spot, so that the code that found the leech finishes first.
    view_.Post(UM_LEECHALERT, n);
  } else if ((mode == 2 || mode == 3) && db_.PassesElementFilter(n, false)) {
    // WParam 1: the handler asks the user how to handle the leech.
    view_.PostMessage(mode == 2 ? UM_LEECHFORGET : UM_LEECHPOSTPONE, 1, n);
  }
}

void TElWind::ShowLeechAlert() {
  const auto& dialog = CommandWindows().showLeechAlert;
  if (!dialog) return;
  TUpdateLockScope unfrozen(*this, false);
  dialog();
}

void TElWind::HandleLeechForget(bool ask) {
  const std::int32_t n = displayed_;
  if (n == 0) return;
  try {
    SetElementMode(emAnswerAgain);
    // Without a question the leech is forgotten.
    char choice = 'F';
    if (ask)
      choice = MessageBoxes().Choices("How do you want to handle this leech?",
                                      {{'F', "&Forget for now (i.e. place in the pending queue)"},
                                       {'D', "&Dismiss (i.e. forget for good)"},
                                       {'R', "Make a &repetition"},
                                       {'C', "Cancel auto-forget mode"}});
    switch (choice) {
      case 'C':
        // Leaving the mode takes a second confirmation and needs the mode to be still on. It goes
        // back to mode 1, so leeches are still announced, and the setting for semi-leeches is
        // written back unchanged.
        if (CollectionOptions().leechMode == 2 && AskYesNo("Cancel auto-forget mode?") == idYes) {
          StoreLeechOptions(db_, 1, CollectionOptions().huntSemiLeeches);
          SetElementMode(emQuestionAgain);
        }
        return;
      case 'D': DismissDisplayed(); break;
      // The position in the pending queue is asked for, but there is no second confirmation: the
      // choice in the box was one.
      case 'F': ForgetElement(true, false); break;
      // A repetition and a closed box both end here: the element stays on display and learning
      // does not move on.
      default: {
        // The question again, without a second alert for the same leech.
        const auto check = std::exchange(services_.checkLeech, nullptr);
        SetElementMode(emQuestionAgain);
        services_.checkLeech = check;
        return;
      }
    }
    if (services_.postElementUpdate) services_.postElementUpdate(n);
    // Reached after Dismiss and Forget only; the other choices have returned. Outside learning the
    // window stays where it is.
    if (LearningMode() != lmNone) GoToNextRepetition();
  } catch (const std::exception& e) {
    ReportException("Error handling a leech", &e);
  }
}

void TElWind::HandleLeechPostpone(bool ask) {
  const std::int32_t n = displayed_;
  if (n == 0) return;
  try {
    const auto& windows = CommandWindows();
    const std::int32_t interval = windows.leechPostponeInterval ? windows.leechPostponeInterval() : kDefaultLeechPostpone;
    // The interval is dispersed, with half of it as the width, and rounded to whole days: for 50
    // days the call is made with 50 and 25.
    std::int32_t postponement =
        static_cast<std::int32_t>(std::nearbyint(DisperseInterval(interval, interval / 2.0)));
    // A result under 10 days is given up for the plain interval: from 50 days, a dispersed 7
    // becomes 50 again while 12 stays.
    if (postponement < 10) postponement = interval;
    char choice = 'P';
    // Only S comes round again: the answer is shown and the same box returns with the same date.
    // With ask false the loop is not entered and P stands.
    while (ask) {
      const std::string date = FormatDateTime("ddddd", db_.DayToDate(db_.Today() + postponement));
      choice = MessageBoxes().Choices("How do you want to handle this leech?",
                                      {{'P', "&Postpone until " + date},
                                       {'S', "&Show answer first"},
                                       {'R', "&Continue with repetitions"},
                                       {'C', "Cancel auto-postpone mode"}});
      if (choice != 'S') break;
      SetElementMode(emAnswerAgain);
    }
    switch (choice) {
      case 'R': SetElementMode(emAnswerAgain); break;
      case 'C':
        // As in HandleLeechForget, the way back leads to mode 1, here from mode 3.
        if (CollectionOptions().leechMode == 3 && AskYesNo("Cancel auto-postpone mode?") == idYes) {
          StoreLeechOptions(db_, 1, CollectionOptions().huntSemiLeeches);
          SetElementMode(emQuestionAgain);
        }
        break;
      case 'P': {
        SetElementMode(emPresentation);
        {
          // Forgotten and put off to its day in one store operation.
          TStoreOperation operation;
          // Forgetting has to come first. It makes the element pending, and the reschedule after
          // it gives it a day; in the other order the day would be lost again.
          ForgetElement(false, false);
          db_.RescheduleElement(n, std::clamp<std::int32_t>(db_.Today() + postponement, 1, 65535));
          db_.SaveQueues();
        }
        if (services_.postElementUpdate) services_.postElementUpdate(n);
        RestoreSavedLearningMode();
        // The leech is out of the way: learning goes on with the next element due.
        if (LearningMode() != lmNone) GoToNextRepetition();
        break;
      }
      // A box closed without a choice changes nothing.
      default: break;
    }
  } catch (const std::exception& e) {
    ReportException("Error postponing a leech", &e);
  }
}

// ---- Branch commands ---------------------------------------------------------------------------------------

void TElWind::AskBranchCommand(const std::string& name) {
  std::int32_t root = displayed_;
  if (root == 0) return;
  try {
    // An element without children is no branch, so its parent is offered instead. Element 1 is the
    // top and is kept even when it has no children.
    if (root != 1 && !db_.HasChildren(root)) root = db_.GetParent(root);
    for (;;) {
      // Yes takes the branch, No climbs to the parent and asks again, Cancel ends the command.
      // From element 40 under 12 under 1, two times No leads to 1; a third No has nowhere to go
      // and ends it too.
      const int answer = AskYesNoCancel("Do you want to " + name + " this branch:" + "\r\n" + "Branch=" +
                                        WideToUtf8(db_.GetTitleText(root)) + "?");
      if (answer == idYes) break;
      if (answer != idNo || root == 1) return;
      root = db_.GetParent(root);
    }
    auto& windows = CommandWindows();
    if (windows.makeVisible) windows.makeVisible(root);
    // Any name other than "learn" selects the postpone command.
    const auto& command = name == "learn" ? windows.learnBranch : windows.postponeBranch;
    if (command) command(root);
    BringWindowToFront();
  } catch (const std::exception& e) {
    ReportException("Error running the branch command", &e);
  }
}

}  // namespace qv
