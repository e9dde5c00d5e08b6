// The learning cycle: the next element for the learning mode, the repetition of an item
// (question, answer, grade) or a topic (review), the preview of the outcome, its commit,
// the day's counters, and the end of learning.
#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "browsing/element_search.h"
#include "collection/subset_learn_rec.h"
#include "foundation/access_mode.h"
#include "collection/collection_options.h"
#include "collection/database.h"
#include "collection/distributions.h"
#include "collection/learning_queues.h"
#include "collection/pending_repetition.h"
#include "element_window/component_controls.h"
#include "element_window/component_windows.h"
#include "element_window/element_window.h"
#include "collection/commits.h"
#include "foundation/clock.h"
#include "foundation/queue.h"
#include "foundation/random_source.h"
#include "foundation/real48.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "registries/component_data.h"
#include "scheduling/topic_intervals.h"

namespace qv {

namespace {

constexpr int kListDraws = 50;
constexpr std::uint16_t kMaxTimedRepetitions = 60000;

std::uint16_t ClampInterval(std::int64_t days) {
  return static_cast<std::uint16_t>(std::clamp<std::int64_t>(days, 0, 65535));
}

void Store(Real48& target, double value) {
  if (auto stored = Real48FromDouble(value)) target = *stored;
}

// The run's highlight text becomes the text that the search highlights of the elements
// mark while the run goes on; true when that changed the text marked.
bool MarkRunHighlight() {
  const std::string& highlight = SubsetLearnRec().highlight;
  if (highlight.empty()) return false;
  TSearchState& search = SearchState();
  const std::u16string before = search.wideSearchText;
  search.searchText = highlight.substr(0, kMaxSearchText);
  search.wideSearchText = Utf8ToWide(search.searchText);
  return search.wideSearchText != before;
}

// The HTML texts of the element shown mark the search text anew (a read-only one never
// does, as when it loads): an element that stays shown is not loaded again.
void MarkShownHighlights(TElWind& w) {
  const std::u16string& text = SearchState().wideSearchText;
  if (text.empty() || w.DisplayedElement() == 0) return;
  const TComponentData& data = w.ComponentData();
  for (int k = 1; k <= data.ComponentCount(); ++k) {
    if (data.GetComponentType(k) != ctHTML || data.GetReadOnly(k)) continue;
    if (TComponentControl* control = w.Components().Control(k)) control->HighlightHtmlText(text, false);
  }
}

}  // namespace

// ---- Starting ------------------------------------------------------------------------------------------

void TElWind::StartLearning(std::uint8_t stage) {
  try {
    TSubsetLearnRec& run = SubsetLearnRec();
    if (run.kind != 0) {
      if (run.kind == LearningMode()) {
        ResumeRun(run.kind);
        return;
      }
      const char* kind = run.kind == lkMaterialReview ? "material review"
                         : run.kind == lkTopicReview  ? "topic review"
                                                      : "subset learning";
      const int answer = AskYesNoCancel(std::string("Resume ") + kind + "?" + "\r\n" + "Subset: " + run.name +
                                        "\r\n" + "Date: " + run.date);
      if (answer == idYes) {
        ResumeRun(run.kind);
        return;
      }
    }
    // Declining (or having nothing to resume) discards the interrupted learning.
    db_.FreeBranchLearning();
    if (db_.CanLearn()) {
      SetLearning(lmOutstandingMaterial, stage);
      SetUpRepetitions();
      GoToNextRepetition();
    } else {
      ReportNoMoreRepetitions();
    }
  } catch (const std::exception& e) {
    ReportException("Error starting learning", &e);
  }
}

void TElWind::ResumeRun(std::uint8_t mode) {
  if (mode == lkMaterialReview)
    ResumeMaterialReview();
  else if (mode == lkTopicReview)
    ResumeTopicReview();
  else
    ResumeSubsetLearning();
}

void TElWind::SetUpRepetitions() {
  try {
    BringWindowToFront();
    synchButton_ = false;
    view_.SetButtonDown(TElWindButton::SynchButton, false);
  } catch (const std::exception& e) {
    ReportException("Error setting up repetitions", &e);
  }
}

void TElWind::ResumeSubsetLearning() {
  const bool marked = MarkRunHighlight();
  const std::int32_t shown = displayed_;
  SetLearning(lmSubsetLearning, lsOutstanding);
  SetUpRepetitions();
  GoToNextRepetition();
  // A run that starts at the element shown (the one left shown when the program ended)
  // shows it without loading it again.
  if (marked && displayed_ == shown) MarkShownHighlights(*this);
}

void TElWind::ResumeMaterialReview() {
  const bool marked = MarkRunHighlight();
  const std::int32_t shown = displayed_;
  SetLearning(lmMaterialReview, lsOutstanding);
  SetUpRepetitions();
  GoToNextRepetition();
  // A run that starts at the element shown (the one left shown when the program ended)
  // shows it without loading it again.
  if (marked && displayed_ == shown) MarkShownHighlights(*this);
}

void TElWind::ResumeTopicReview() {
  const bool marked = MarkRunHighlight();
  const std::int32_t shown = displayed_;
  SetLearning(lmTopicReview, lsOutstanding);
  SetUpRepetitions();
  GoToNextRepetition();
  // A run that starts at the element shown (the one left shown when the program ended)
  // shows it without loading it again.
  if (marked && displayed_ == shown) MarkShownHighlights(*this);
}

void TElWind::StartMidIntervalRepetition() {
  if (displayed_ == 0 || AccessMode() == amRead) return;
  SetLearning(lmMidInterval, lsOutstanding);
  SetUpRepetitions();
  SetElementMode(emQuestionAgain);
}

void TElWind::SetElementList(std::unique_ptr<TQueue> list) { elementList_ = std::move(list); }

void TElWind::StartListLearning(bool counting) {
  if (elementList_ && elementList_->Count() == 0) {
    ReportWarning("OK");
    StopLearning(true);
    db_.FreeBranchLearning();
    SetElementMode(emPresentation);
    return;
  }
  SetUpRepetitions();
  SetLearning(counting ? lmListCounting : lmListTest, lsNewMaterial);
  GoToNextRepetition();
}

void TElWind::GoToNextListElement() {
  const std::int32_t n = NextListElement();
  if (n != 0) GoToElement(n);
}

void TElWind::StartTestRepetition() {
  if (AccessMode() == amRead || displayed_ == 0) return;
  SetLearning(lmTestRepetition, LearningStage());
  EnterForRepetition(displayed_);
}

// ---- The next element ------------------------------------------------------------------------------

std::int32_t TElWind::NextListElement() {
  if (!elementList_) return db_.GetRandomElement(displayed_);
  std::int32_t n = 0;
  for (int draw = 0; draw < kListDraws && elementList_->Count() > 0; ++draw) {
    const int position = RandomSource().Random(elementList_->Count()) + 1;
    const std::int32_t candidate = elementList_->GetElement(position);
    if (candidate == displayed_ && elementList_->Count() > 1) continue;
    elementList_->DeleteAt(position);
    if (candidate == displayed_) continue;
    n = candidate;
    break;
  }
  if (services_.refreshStatistics) services_.refreshStatistics();
  return n;
}

void TElWind::GoToNextRepetition() {
  keepReadPoint_ = false;
  view_.SetHourglass(true);
  try {
    CommitPendingRepetition(false);
    std::int32_t n = 0;
    switch (LearningMode()) {
      case lmNone: SetElementMode(emPresentation); break;
      case lmOutstandingMaterial:
        n = db_.GetNextRepetition();
        if (n == 0) {
          StopLearning(true);
          SetElementMode(emPresentation);
          if (services_.showElementData) services_.showElementData(displayed_);
          ReportNoMoreRepetitions();
        }
        break;
      case lmMidInterval:
      case lmTestRepetition:
        SetElementMode(emPresentation);
        StopLearning(false);
        break;
      case lmSubsetLearning:
      case lmMaterialReview:
      case lmTopicReview:
        n = db_.GetNextSubsetRepetition();
        if (n == 0) {
          SetElementMode(emPresentation);
          StopLearning(true);
        }
        break;
      default:
        n = NextListElement();
        if (n == 0) {
          ReportWarning("OK");
          StopLearning(true);
          db_.FreeBranchLearning();
          SetElementMode(emPresentation);
        }
        break;
    }
    if (n != 0) EnterForRepetition(n);
  } catch (const std::exception& e) {
    ReportException("Error going to the next repetition", &e);
  }
  view_.SetHourglass(false);
}

void TElWind::EnterForRepetition(std::int32_t n) {
  grade_ = kNoGradeGiven;
  NewElement(n, db_.GetElementType(n) == etItem ? emQuestion : emGraded, displayed_);
}

// ---- Commit ------------------------------------------------------------------------------------------------

bool TElWind::CommitPendingRepetition(bool flag) {
  if (displayed_ == 0 || page_ != TLearningBarPage::NextRepetition || grade_ < 0) return false;
  ExecuteRepetition(flag);
  SetElementMode(emPresentation);
  return true;
}

void TElWind::ExecuteRepetition(bool flag) {
  const std::int32_t n = displayed_;
  if (n == 0) return;
  view_.SetHourglass(true);
  try {
    // The repetition and the day's counters it changes are one store operation, on the
    // disk before the window goes on.
    TElementType type = etItem;
    {
      TRepetitionCommit commit(db_);
      const TPendingRepetition deltas = PendingRepetition(db_);
      const bool uncounted = IsRepetitionUncounted();
      type = db_.GetElementType(n);
      // New material joins the day's scheduled repetitions with its repetition: a topic's
      // review that is dropped adds nothing.
      if (type == etItem || flag) CollectionOptions().maxOutstanding += deltas.newElements;
      TQueue* drill = db_.DrillQueue();
      if (type == etItem) {
        // An item memorized today without a grade takes its first grade in the final drill.
        if (uncounted && LearningStage() == lsFinalDrill && grade_ >= 0)
          TakeFirstGrade(db_, n, static_cast<std::uint8_t>(grade_));
        if (!uncounted) {
          db_.CommitItemOptimizationData(n, outcome_, false);
          const std::uint8_t mode = LearningMode();
          if (mode == lmOutstandingMaterial || mode == lmSubsetLearning) {
            TCollectionOptions& options = CollectionOptions();
            if (grade_ < 3 && options.lapses < 65535) ++options.lapses;
            if (options.repetitions < 65535) ++options.repetitions;
          }
        }
        if (drill) {
          drill->RemoveElement(n);
          if (grade_ < 4 && !CollectionOptions().skipDrill) drill->AddElement(n, false);
        }
      } else if (flag) {
        if (!uncounted) {
          TItemInfo record{};
          db_.ReadElementData(n, record);
          // The review stores the interval its preview drew and showed; without a preview
          // the collection draws one.
          db_.CommitTopicRepetition(n, topicInterval_ > 0 ? topicInterval_ : -1, record, false);
        }
        if (drill) drill->RemoveElement(n);
      }
      // The day's counters (repetitions, lapses, new material) reach the collection's options
      // file with the repetition, so a program that does not end normally keeps them.
      db_.WriteDayStatistics();
    }
    ResetRepetitionData(false);
    if (type == etItem) UpdateRepetitionCounters();
    if (services_.postElementUpdate) services_.postElementUpdate(n);
    if (services_.refreshAnalysis) services_.refreshAnalysis();
    if (services_.refreshWorkload) services_.refreshWorkload();
    if (services_.updateActivityBlock) services_.updateActivityBlock(Now());
    ShowPage(TLearningBarPage::Display);
  } catch (const std::exception& e) {
    ReportException("Error executing repetition", &e);
  }
  view_.SetHourglass(false);
}

// ---- Preview ------------------------------------------------------------------------------------------------

void TElWind::ComputeItemRepetition(bool uncounted) {
  try {
    const std::int32_t n = displayed_;
    if (!uncounted) db_.ComputeRepetitionResults(n, static_cast<std::uint8_t>(grade_), false, outcome_);
    repetitionDataShown_ = true;
    TPendingRepetition d;
    const TQueue* drill = db_.DrillQueue();
    const bool inDrill = drill && drill->Contains(n);
    if (grade_ >= 4 && inDrill) d.finalDrill = -1;
    if (grade_ < 4 && !CollectionOptions().skipDrill && !inDrill) d.finalDrill = 1;
    if (!uncounted) {
      TItemInfo record{};
      db_.ReadElementData(n, record);
      // The commit counts the repetition and the lapse of the day in these modes only, a
      // first repetition as well as a later one; the preview counts what it will.
      const std::uint8_t mode = LearningMode();
      const bool countsDay = mode == lmOutstandingMaterial || mode == lmSubsetLearning;
      if (record.Repetitions == 0) {
        d.memorized = 1;
        d.pending = -1;
        d.newElements = 1;
        // A memorized item adds 1 / its first interval to the burden.
        d.itemBurdenChange = db_.GetBurdenChange(0, ClampInterval(outcome_.NewInterval));
        d.lapse = countsDay && grade_ < 3;
        d.itemRepetition = countsDay;
      } else {
        const std::int32_t today = db_.Today();
        if (today >= record.LastRepetition + record.Interval) d.outstandingItems = -1;
        d.measuredForgettingIndex = NewMeasuredForgettingIndex(db_, grade_ >= 3);
        // The commit takes the item out of the burden with its scheduled interval, which
        // differs from the used one when the repetition is early or late.
        d.itemBurdenChange = db_.GetBurdenChange(record.Interval, ClampInterval(outcome_.NewInterval));
        d.lapse = countsDay && grade_ < 3;
        d.itemRepetition = countsDay;
        d.lapsesAverageChange = db_.GetLapsesAverageChange(outcome_.Lapses, outcome_.NewLapses);
        const std::int32_t memorized = db_.Header().Memorized;
        if (memorized > 0)
          d.categoryChange = static_cast<double>(outcome_.NewRepetitions - outcome_.Repetitions) / memorized;
      }
    }
    SetPendingRepetition(db_, d);
    view_.SetGradeComboIndex(5 - grade_);
    if (services_.refreshStatistics) services_.refreshStatistics();
  } catch (const std::exception& e) {
    ReportException("Error computing item repetition data", &e);
  }
}

void TElWind::ComputeTopicRepetition(bool uncounted, const TItemInfo& record) {
  try {
    const std::int32_t n = displayed_;
    repetitionDataShown_ = true;
    TPendingRepetition d;
    if (const TQueue* drill = db_.DrillQueue(); drill && drill->Contains(n)) d.finalDrill = -1;
    topicInterval_ = ComputeTopicInterval(record, LearningMode());
    if (!uncounted) {
      if (record.Repetitions == 0) {
        d.pending = -1;
        d.newElements = 1;
      } else {
        if (db_.Today() >= record.LastRepetition + record.Interval) d.outstandingTopics = -1;
        d.topicBurdenChange = db_.GetBurdenChange(record.Interval, ClampInterval(topicInterval_));
      }
    }
    SetPendingRepetition(db_, d);
    view_.SetGradeComboIndex(5 - grade_);
    if (services_.refreshStatistics) services_.refreshStatistics();
    if (services_.showTopicRepetitionData) services_.showTopicRepetitionData(record, topicInterval_);
  } catch (const std::exception& e) {
    ReportException("Error computing topic repetition data", &e);
  }
}

void TElWind::ResetRepetitionData(bool refreshStatistics) {
  try {
    ClearPendingRepetition(db_);
    topicInterval_ = 0;
    if (repetitionDataShown_) {
      repetitionDataShown_ = false;
      if (services_.clearRepetitionData) services_.clearRepetitionData();
      if (refreshStatistics && services_.refreshStatistics) services_.refreshStatistics();
    }
  } catch (const std::exception& e) {
    ReportException("Error resetting repetition data", &e);
  }
}

void TElWind::UpdateRepetitionCounters() {
  const std::uint8_t mode = LearningMode();
  if (mode != lmOutstandingMaterial && mode != lmSubsetLearning) return;
  try {
    DataRecord& h = db_.Header();
    const double t = lastRepetitionTime_ / (24.0 * 3600);  // days
    const std::uint16_t timed = static_cast<std::uint16_t>(h.RepetitionCounter & 0xFFFF);
    const double average = Real48ToDouble(h.AverageRepetitionTime);
    Store(h.AverageRepetitionTime, (average * timed + t * 3600 * 24) / (timed + 1.0));
    if (timed < kMaxTimedRepetitions) h.RepetitionCounter = (h.RepetitionCounter & 0xFFFF0000u) | (timed + 1u);
    const double repetitions = Real48ToDouble(h.AverageRepetitions);
    const double lapses = Real48ToDouble(h.AverageLapses);
    if (h.RepetitionsEstimate == 0 && h.MemorizedItems >= 1)
      h.RepetitionsEstimate =
          static_cast<std::int32_t>(std::nearbyint((repetitions + repetitions / 2 * lapses) * h.MemorizedItems));
    ++h.RepetitionsEstimate;
    constexpr double kFifteenSeconds = 15.0 / (24 * 3600);
    if (h.TimeEstimate == 0 && h.MemorizedItems > 50) {
      h.TimeEstimate = (repetitions + repetitions * lapses / 2) * h.MemorizedItems * kFifteenSeconds;
      h.RepetitionsEstimate = static_cast<std::int32_t>(std::nearbyint(h.TimeEstimate / kFifteenSeconds));
    }
    h.TimeEstimate += t;
    if (services_.refreshStatistics) services_.refreshStatistics();
  } catch (const std::exception& e) {
    ReportException("Error updating repetition counters", &e);
  }
}

// ---- Ending ---------------------------------------------------------------------------------------------------

void TElWind::StopLearning(bool freeBranch) {
  const std::uint8_t mode = LearningMode();
  if (freeBranch && mode >= lmSubsetLearning && mode <= lmTopicReview) db_.FreeBranchLearning();
  savedLearningMode_ = mode;
  SetLearning(lmNone, lsNone);
}

void TElWind::RestoreSavedLearningMode() {
  if (LearningMode() == lmNone && savedLearningMode_ != lmOutstandingMaterial)
    qv::SetLearningMode(savedLearningMode_);
}

void TElWind::ReportNoMoreRepetitions() { ReportWarning(CaptionText(41)); }

bool TElWind::IsRepetitionUncounted() {
  const std::uint8_t mode = LearningMode();
  if (mode == lmNone || mode == lmListTest || mode == lmTestRepetition) return true;
  if (LearningStage() == lsFinalDrill) return true;
  if (mode == lmListCounting) return !db_.IsPending(displayed_);
  return false;
}

void TElWind::EndLearningAtStop() {
  if (services_.showElementData) services_.showElementData(displayed_);
  if (LearningMode() == lmOutstandingMaterial && LearningStage() == lsNewMaterial && displayed_ != 0 &&
      db_.GetElementType(displayed_) == etItem && db_.StartFinalDrill()) {
    GoToNextRepetition();
    return;
  }
  StopLearning(false);
  SetElementMode(emPresentation);
}

void TElWind::ContinueRepetitions() {
  const std::uint8_t mode = LearningMode();
  if (mode == lmNone || mode == lmMidInterval || mode == lmTestRepetition) return;
  const bool translated = services_.usesTranslatedInterface && services_.usesTranslatedInterface();
  const std::string question = translated ? CaptionText(27) + "?" : "Continue repetitions?";
  if (AskYesNoCancel(question) == idYes) {
    GoToNextRepetition();
    return;
  }
  SetElementMode(emPresentation);
  StopLearning(false);
}

}  // namespace qv
