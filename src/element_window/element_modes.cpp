// Element modes and the learning bar: which page shows in which mode, the grade buttons
// and the grade combo, the repetition feedback, the mode commands and the Esc procedure.
#include <exception>
#include <string>

#include "foundation/access_mode.h"
#include "collection/collection_options.h"
#include "collection/database.h"
#include "collection/learning_queues.h"
#include "element_window/element_window.h"
#include "element_window/translation.h"
#include "foundation/reporting.h"

namespace qv {

namespace {

bool IsQuestionMode(std::uint8_t mode) { return mode == emQuestion || mode == emQuestionAgain; }

}  // namespace

std::string TElWind::CaptionText(int number) const {
  if (services_.localizedCaption) {
    std::string text = services_.localizedCaption(number);
    if (!text.empty()) return text;
  }
  switch (number) {
    case 18: return "Title";
    case 26: return "Cancel";
    case 27: return "Continue repetitions";
    case 28: return "Bright";
    case 31: return "Fail";
    case 41: return "Nothing more to learn";
    case 43: return "Cancel grade";
    default: return "";
  }
}

void TElWind::ShowPage(TLearningBarPage page) {
  page_ = page;
  view_.ShowPage(page);
}

void TElWind::StartRepetitionWatch() {
  repetitionWatch_.Restart();
  if (services_.startStopwatch) services_.startStopwatch();
}

void TElWind::StopRepetitionWatch() {
  if (repetitionWatch_.Running()) {
    repetitionWatch_.Stop();
    // A repetition counts at most a minute, however long the question stood.
    constexpr double kMinute = 1.0 / (24 * 60);
    const double days = repetitionWatch_.Elapsed();
    lastRepetitionTime_ = (days < kMinute ? days : kMinute) * 24 * 3600;
  }
  if (services_.stopStopwatch) services_.stopStopwatch();
}

// ---- SetElementMode ------------------------------------------------------------------------------

void TElWind::SetElementMode(std::uint8_t mode) {
  try {
    bool changed = false;
    LockWindowUpdates(true, changed);
    try {
      if (AccessMode() == amRead) mode = emPresentation;
      if (mode < emQuestion)
        ShowPage(TLearningBarPage::Display);
      else
        SetLearningState(mode);
      // The repetition pending belongs to the program's element window: a template
      // window leaves it alone.
      if (mode != emGraded && !IsTemplateWindow()) ResetRepetitionData(true);
      const bool numberTags = components_->NumberTagsOn();
      elementMode_ = mode;
      if (numberTags) {
        // Switching the number tags off gives every component the mode and the window its
        // title back.
        components_->SetNumberTags(false);
      } else {
        SetComponentStates(mode);
      }
      view_.SetPartVisible(TElWindPart::SpellResult, false);
      if (mode > emDragging && !view_.TopicStatusIsRed()) view_.SetTopicStatus("");
      if (IsQuestionMode(mode))
        StartRepetitionWatch();
      else
        StopRepetitionWatch();
      elementMode_ = mode;
    } catch (...) {
      RestoreWindowUpdates(changed);
      throw;
    }
    RestoreWindowUpdates(changed);
    if (IsQuestionMode(mode) && LearningStage() == lsOutstanding && services_.checkLeech && displayed_ != 0 &&
        db_.PassesElementFilter(displayed_, CollectionOptions().huntSemiLeeches))
      services_.checkLeech(displayed_);
    SetDefaultFocus();
  } catch (const std::exception& e) {
    ReportException("Cannot set element mode", &e);
  }
}

void TElWind::SetLearningState(std::uint8_t& mode) {
  try {
    // Without an answer component there is nothing to show: the grading starts at once.
    if (IsQuestionMode(mode) && !HasAnswerComponent()) ++mode;
    switch (mode) {
      case emAnswer:
      case emAnswerAgain: ShowPage(TLearningBarPage::Grade); break;
      case emGraded: ShowPage(TLearningBarPage::NextRepetition); break;
      default: ShowPage(TLearningBarPage::ShowAnswer); break;
    }
    if (mode != emGraded) return;
    TItemInfo record{};
    db_.ReadElementData(displayed_, record);
    if (record.Type == etItem) {
      view_.SetRepetitionCancelCaption(CaptionText(43), "Cancel the just provided grade (Alt+G)");
      view_.SetPartVisible(TElWindPart::GradeCombo, true);
      ComputeItemRepetition(IsRepetitionUncounted());
      RepetitionFeedback();
    } else {
      grade_ = 4;
      view_.SetRepetitionCancelCaption(CaptionText(26), "Cancel current topic repetition (Alt+G)");
      view_.SetPartVisible(TElWindPart::GradeCombo, false);
      ComputeTopicRepetition(IsRepetitionUncounted(), record);
    }
  } catch (const std::exception& e) {
    ReportException("Cannot set learning state", &e);
  }
}

void TElWind::SetButtonFocus() {
  if (!view_.IsActiveAndVisible()) return;
  try {
    auto focus = [this](TElWindButton button) {
      if (!view_.CanFocusButton(button)) return false;
      view_.FocusButton(button);
      return true;
    };
    switch (page_) {
      case TLearningBarPage::NextRepetition: focus(TElWindButton::NextRepetition); break;
      case TLearningBarPage::ShowAnswer: focus(TElWindButton::ShowAnswer); break;
      case TLearningBarPage::Grade:
        if (!focus(TElWindButton::Pass)) focus(TElWindButton::CancelAtGrade);
        break;
      case TLearningBarPage::Display:
        if (!focus(TElWindButton::Learn)) focus(TElWindButton::AddNew);
        break;
    }
  } catch (const std::exception& e) {
    ReportException("Cannot set button focus", &e);
  }
}

// ---- The learning bar's buttons ---------------------------------------------------------------------

void TElWind::ShowAnswerClick() {
  SetElementMode(elementMode_ == emQuestion ? emAnswer : emAnswerAgain);
  if (services_.refreshStatistics) services_.refreshStatistics();
}

void TElWind::ShowAnswerCancelClick() { SetElementMode(emPresentation); }

void TElWind::GradeClick(std::uint8_t grade) {
  if (grade > 5) return;
  grade_ = static_cast<std::int8_t>(grade);
  SetElementMode(emGraded);
}

void TElWind::CancelAtGradeClick() { SetElementMode(emQuestionAgain); }

void TElWind::NextRepetitionClick() {
  ExecuteRepetition(true);
  GoToNextRepetition();
}

void TElWind::StopButtonClick() {
  ExecuteRepetition(true);
  EndLearningAtStop();
}

void TElWind::RepetitionCancelClick() { CancelGrade(); }

void TElWind::InvCancelGradeClick() {
  if (page_ == TLearningBarPage::NextRepetition) CancelGrade();
}

void TElWind::GradeComboChange(int index) {
  if (index < 0 || index > 5) return;
  grade_ = static_cast<std::int8_t>(5 - index);
  CancelGrade();
  SetElementMode(emGraded);
}

void TElWind::LearnClick() { StartLearning(lsOutstanding); }

void TElWind::CancelGrade() {
  if (GetElementType() != etItem) {
    StopLearning(false);
    SetElementMode(emPresentation);
    return;
  }
  ShowPage(TLearningBarPage::Grade);
  SetElementMode(emAnswerAgain);
}

void TElWind::GradeTypedAnswer(std::uint8_t grade) {
  if (grade > 5) return;
  grade_ = static_cast<std::int8_t>(grade);
  if (page_ != TLearningBarPage::Display)
    SetElementMode(emGraded);
  else
    RepetitionFeedback();
  SetComponentStates(emPresentation);
  // The user sees every correct and wrong response.
  for (int n = 1; n <= componentData_->ComponentCount(); ++n)
    if (GetMCTestMark(n) != 0) RevealMCTestMark(n);
  if (page_ == TLearningBarPage::NextRepetition && view_.CanFocusButton(TElWindButton::NextRepetition))
    view_.FocusButton(TElWindButton::NextRepetition);
}

// ---- Feedback ------------------------------------------------------------------------------------------

void TElWind::RepetitionFeedback() {
  try {
    GradeFeedback(1);
    view_.Post(UM_REPETITIONFEEDBACK, displayed_);
  } catch (const std::exception& e) {
    ReportException("Error generating repetition feedback", &e);
  }
}

void TElWind::HandleRepetitionFeedback() {
  SoundFeedback();
  GradeFeedback(7);
  if (services_.resumeScriptAfterGrade) services_.resumeScriptAfterGrade();
}

void TElWind::SoundFeedback() {
  const TCollectionOptions& options = CollectionOptions();
  const bool failed = grade_ < 3;
  if (options.soundMode == 1) {
    view_.Beep(failed);
  } else if (options.soundMode == 2) {
    if (services_.closePlayers) services_.closePlayers();
    // The player reports its own failure ("Cannot play sound #"); member 0 plays nothing.
    const std::int32_t member = failed ? options.failureSound : options.successSound;
    if (services_.playSoundMember) services_.playSoundMember(member);
  }
}

void TElWind::GradeFeedback(int flashes) {
  if (CollectionOptions().soundMode == 0 && LearningMode() != lmNone) return;
  const bool success = grade_ >= 3;
  view_.Flash(flashes, success ? 0.05 : 0.09);
  view_.SetTopicStatus(CaptionText(success ? 28 : 31) + "!");
}

// ---- Mode commands ------------------------------------------------------------------------------------

void TElWind::MIEditingmodeClick() {
  if (AccessMode() == amFull) SetElementMode(emEditing);
}

void TElWind::MIDraggingmodeClick() {
  if (AccessMode() == amFull) SetElementMode(emDragging);
}

void TElWind::MIPresentationmodeClick() { ExecuteEscProcedure(); }

bool TElWind::LeaveComponentEditing(int n) {
  components_->SaveEditors();
  if (n < 1 || n > componentData_->ComponentCount() || componentData_->GetDisplayState(n) != emEditing) return false;
  components_->SetComponentState(n, emPresentation);
  if (elementMode_ < emPresentation) SetElementMode(emPresentation);
  SetDefaultFocus();
  return true;
}

void TElWind::ExecuteEscProcedure() {
  auto applies = [](const std::function<bool()>& step) { return step && step(); };
  // A step that fails is said in its own words and ends the procedure.
  auto appliesOrSays = [](const std::function<bool()>& step, const char* failure) {
    if (!step) return false;
    try {
      return step();
    } catch (const std::exception& e) {
      ReportException(failure, &e);
      return true;
    }
  };
  try {
    if (applies(services_.closeTextSearch)) {
      BringWindowToFront();
      return;
    }
    if (applies(services_.closeRepetitionHistory)) return;
    if (!ShowsComponents()) return;
    view_.SetPartVisible(TElWindPart::SpellResult, false);
    // A translation or transcription on show gives way to the component's own text.
    translation_->UntranslateAll(true);
    if (appliesOrSays(services_.backtrackWebPage, "Error backtracking web pages")) return;
    // The editors are stored; the component being edited leaves editing, and that is all
    // this Esc does: what else is edited or dragged goes at the next one.
    try {
      if (LeaveComponentEditing(currentComponent_)) return;
    } catch (const std::exception& e) {
      ReportException("Error switching editing focus", &e);
      return;
    }
    // Components being edited or dragged go back to presentation.
    bool editing = false;
    for (int i = 1; i <= componentData_->ComponentCount(); ++i)
      if (componentData_->GetDisplayState(i) <= emDragging) editing = true;
    if (editing) {
      try {
        for (int i = 1; i <= componentData_->ComponentCount(); ++i)
          if (componentData_->GetDisplayState(i) <= emDragging) components_->SetComponentState(i, emPresentation);
        // A component edited or dragged on its own while the question was shown ends that
        // repetition as the page's Cancel does. A grade already given is never dropped
        // this way: the grading pages keep their mode, and the next Esc goes on from there.
        if (elementMode_ < emPresentation || elementMode_ == emQuestion || elementMode_ == emQuestionAgain)
          SetElementMode(emPresentation);
        SetDefaultFocus();
      } catch (const std::exception& e) {
        ReportException("Error terminating editing mode", &e);
      }
      return;
    }
    // The rest of the procedure is the program's element window's: learning, players,
    // the other windows.
    if (displayed_ == 0) {
      if (elementMode_ <= emDragging) SetElementMode(emPresentation);
      return;
    }
    if (applies(services_.closeRegistryWindows)) return;
    applies(services_.closeWorkload);
    if (elementMode_ == emPresentation) {
      if (services_.terminateScripts) services_.terminateScripts();
      if (services_.closePlayers) services_.closePlayers();
    }
    if (appliesOrSays(services_.removeTextSelections, "Error removing text selections")) return;
    if (applies(services_.endImageZoom)) return;
    switch (page_) {
      case TLearningBarPage::ShowAnswer: EndLearningAtStop(); return;
      case TLearningBarPage::Grade: SetElementMode(emQuestionAgain); return;
      case TLearningBarPage::NextRepetition:
        if (LearningStage() == lsFinalDrill)
          CancelGrade();
        else
          StopButtonClick();
        return;
      case TLearningBarPage::Display: break;
    }
    if (sourceView_) {
      sourceView_ = false;
      RequestReload(true);
      ActivateElement(false);
      return;
    }
    if (elementMode_ <= emDragging) {
      SetElementMode(emPresentation);
      return;
    }
    if (applies(services_.escapeToOtherWindow)) return;
    if (LearningMode() != lmNone) {
      StopLearning(false);
      return;
    }
    // An HTML text that followed a link (and cannot go back) shows its own document again.
    if (applies(services_.reloadNavigatedHtml)) return;
    const std::int32_t defaultElement = CollectionOptions().defaultElement;
    if (defaultElement != 0 && defaultElement != displayed_) GoToElement(defaultElement);
  } catch (const std::exception& e) {
    ReportException("Error executing Esc procedure", &e);
  }
}

}  // namespace qv
