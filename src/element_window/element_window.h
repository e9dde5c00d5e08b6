// The element window's core: the displayed element and its components, the element mode
// and the learning bar, and the learning cycle from question to answer, grade and next
// repetition. The form (element_window/forms/) shows this state through
// TElementWindowView and calls these operations; tests drive them without a window.
//
// The code is split by concern: element_window.cpp (the window's state and the display
// of an element), element_modes.cpp (element modes, the learning bar, the Esc procedure),
// learning_cycle.cpp (the learning cycle).
//
// Every public operation catches its own failure and reports it; nothing is thrown out.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "collection/records.h"
#include "element_window/component_host.h"
#include "element_window/element_window_view.h"
#include "foundation/clock.h"
#include "foundation/stopwatch.h"
#include "registries/component_data.h"
#include "scheduling/item_repetition.h"

namespace qv {

class TDatabase;
class TQueue;

// The element modes, and the display states of components.
enum TElementMode : std::uint8_t {
  emEditing = 0,
  emDragging = 1,
  emPresentation = 2,
  emQuestion = 3,
  emAnswer = 4,
  emQuestionAgain = 5,
  emAnswerAgain = 6,
  emGraded = 7,
};

// The learning modes of the element window.
enum TElWindLearningMode : std::uint8_t {
  lmNone = 0,
  lmOutstandingMaterial = 1,
  lmMidInterval = 2,
  lmSubsetLearning = 3,
  lmMaterialReview = 4,
  lmTopicReview = 5,
  lmListCounting = 6,
  lmListTest = 7,
  lmTestRepetition = 8,
};

// The element's modified flags.
constexpr std::uint8_t kModifiedParameters = 1;      // an element parameter (e.g. the background)
constexpr std::uint8_t kModifiedTemplate = 2;        // the template's components
constexpr std::uint8_t kModifiedOwn = 4;             // the element's own components
constexpr std::uint8_t kModifiedOwnDetach = 8;       // own change, template to be detached
constexpr std::uint8_t kModifiedTemplateSkip = 16;   // template change, source extras skipped
constexpr std::uint8_t kModifiedDetached = 32;       // template detached

// The template-flags byte of the element parameters (offset 5).
constexpr std::uint8_t kTemplateDeleteExtras = 1;
constexpr std::uint8_t kTemplateSkipSourceExtras = 2;
constexpr std::uint8_t kTemplateCheckSource = 4;
constexpr std::uint8_t kTemplateCheckTemplate = 8;

constexpr std::int8_t kNoGradeGiven = 6;

// What the element window asks of the other windows and of the main form. Each hook left
// empty does nothing (a query answers false), so the core runs without those windows.
struct TElWindServices {
  // The element history records the element left.
  std::function<void(std::int32_t)> addToHistory;
  // The element data window: shows the element; clears its repetition column; shows a
  // topic's previewed review (the record and the new interval).
  std::function<void(std::int32_t)> showElementData;
  std::function<void()> clearRepetitionData;
  std::function<void(const TItemInfo&, std::int32_t)> showTopicRepetitionData;
  // The statistics, analysis and workload windows refresh.
  std::function<void()> refreshStatistics;
  std::function<void()> refreshAnalysis;
  std::function<void()> refreshWorkload;
  // The main form is told the element changed.
  std::function<void(std::int32_t)> postElementUpdate;
  // The activity timeline registers a moment of use.
  std::function<void(TDateTime)> updateActivityBlock;
  // The contents window shows the element; the ancestors window follows it.
  std::function<void(std::int32_t)> makeVisibleInContents;
  std::function<void(std::int32_t)> showAncestors;
  // The dialogs of the element close (repetition history, translation, title editor).
  std::function<void()> closeElementDialogs;
  // The main form's stopwatch of repetition time runs while a question is shown.
  std::function<void()> startStopwatch;
  std::function<void()> stopStopwatch;
  // The interface caption of the number in the interface language; empty: English.
  std::function<std::string(int)> localizedCaption;
  // The interface is translated (Beginner or Basic level with a language chosen).
  std::function<bool()> usesTranslatedInterface;
  // Plays a sound registry member through the main form's player; false on failure.
  std::function<bool(std::int32_t)> playSoundMember;
  // Sound, video and script components.
  std::function<void()> openPlayers;
  std::function<void()> stopPlayers;
  std::function<void()> closePlayers;
  std::function<void()> terminateScripts;
  // A script waits for the grade (WAITGRADE); resumes it.
  std::function<void()> resumeScriptAfterGrade;
  // The leech check of the displayed element.
  std::function<void(std::int32_t)> checkLeech;
  // The Esc procedure's steps in other windows; each answers whether it applied.
  std::function<bool()> closeTextSearch;
  std::function<bool()> closeRepetitionHistory;
  std::function<bool()> backtrackWebPage;
  std::function<bool()> closeRegistryWindows;
  std::function<bool()> closeWorkload;
  std::function<bool()> removeTextSelections;
  std::function<bool()> endImageZoom;
  // The last step of Esc outside this window (contents window, browsers, layouts).
  std::function<bool()> escapeToOtherWindow;
};

class TElWind : public TComponentHost {
 public:
  TElWind(TDatabase& db, TElementWindowView& view);
  ~TElWind() override;
  TElWind(const TElWind&) = delete;
  TElWind& operator=(const TElWind&) = delete;

  TDatabase& Database() const { return db_; }
  TElWindServices& Services() { return services_; }

  // ---- State -------------------------------------------------------------------------------
  std::int32_t DisplayedElement() const override { return displayed_; }
  std::uint8_t ElementMode() const override { return elementMode_; }
  std::uint8_t LearningMode() const;
  std::uint8_t LearningStage() const;
  std::uint8_t SavedLearningMode() const { return savedLearningMode_; }
  std::int8_t Grade() const { return grade_; }
  std::uint8_t ModifiedFlags() const override { return modified_; }
  bool DeactivationLocked() const { return deactivationLock_; }
  bool Activated() const { return activated_; }
  bool RepetitionDataShown() const { return repetitionDataShown_; }
  bool KeepReadPoint() const { return keepReadPoint_; }
  void SetKeepReadPoint(bool on) { keepReadPoint_ = on; }
  std::int32_t LastLoadedElement() const { return lastLoaded_; }
  std::int32_t TemplateUsed() const { return templateUsed_; }
  TLearningBarPage Page() const { return page_; }
  const TItemOptimizationData& RepetitionOutcome() const { return outcome_; }
  // The new interval of the previewed topic review (0 when none).
  std::int32_t TopicInterval() const { return topicInterval_; }
  // Seconds of the last question shown, at most a minute.
  double LastRepetitionTime() const { return lastRepetitionTime_; }
  bool SynchButtonDown() const { return synchButton_; }
  void SetSynchButton(bool down) { synchButton_ = down; }

  // ---- The component host ----------------------------------------------------------------------
  TComponentData& ComponentData() override { return *componentData_; }
  std::uint8_t CurrentComponent() const override { return currentComponent_; }
  void StoreCurrentComponent(std::uint8_t n) override { currentComponent_ = n; }
  bool InSourceView() const override { return sourceView_; }
  bool IsTemplateWindow() const override { return false; }
  std::u16string Caption() const override { return caption_; }
  void SetCaption(const std::u16string& caption) override;
  int ScrollX() const override { return view_.ScrollX(); }
  int ScrollY() const override { return view_.ScrollY(); }
  int PaintBoxWidth() const override { return view_.PaintBoxWidth(); }
  int PaintBoxHeight() const override { return view_.PaintBoxHeight(); }
  int ClientWidth() const override { return view_.ClientWidth(); }
  int ClientHeight() const override { return view_.ClientHeight(); }
  std::int32_t ScrollBoxColor() const override { return view_.ScrollBoxColor(); }
  void SetScrollBoxColor(std::int32_t color) override { view_.SetScrollBoxColor(color); }
  void RepaintScrollBox() override { view_.RepaintScrollBox(); }
  void ShowStatusText(const std::string& text) override { view_.SetTopicStatus(text); }
  void SetShadow(const TComponentRect& bounds, bool visible) override { view_.SetShadow(bounds, visible); }
  void SetComponentMenuOn(bool on) override { view_.SetComponentMenuOn(on); }
  bool IsActiveAndVisible() const override { return view_.IsActiveAndVisible(); }
  void FreezeDrawing(bool frozen) override { view_.FreezeDrawing(frozen); }
  void FocusDefaultButton() override { SetButtonFocus(); }
  void ShowAnswer() override { ShowAnswerClick(); }
  void PostGoToElement(std::int32_t element) override { view_.Post(UM_GOTOELEMENT, element); }
  void BringWindowToFront() override;

  // ---- The displayed element ------------------------------------------------------------------

  // Shows element n in element mode m; origin is recorded in the element history (0 none).
  void NewElement(std::int32_t n, std::uint8_t mode, std::int32_t origin);
  // NewElement(n, presentation, the displayed element).
  void GoToElement(std::int32_t n);
  // Loads and shows the displayed element's components.
  void ActivateElement(bool newElement);
  // Saves the displayed element before it is left.
  void StoreElement();
  // Writes the window's component data back, by the modified flags (full access only).
  void SaveElement() override;
  // Saves and shows the displayed element again, keeping the learning state and mode.
  void RefreshElement() override;
  // Adds modified flags; 0 clears them.
  void SetModified(std::uint8_t flags) override;
  // The type of the displayed element.
  virtual TElementType GetElementType();
  // With `forget` the next activation loads the components afresh.
  void RequestReload(bool forget);
  // Sets the lock and gives its earlier value; `changed` tells whether this call set it.
  bool LockDeactivation(bool on, bool& changed);
  void UnlockDeactivation(bool changed);
  // Freezes the window's drawing; `changed` tells whether this call froze it.
  void LockWindowUpdates(bool on, bool& changed);
  void RestoreWindowUpdates(bool changed);
  bool WindowUpdatesLocked() const { return updatesLocked_; }
  // The learning buttons of the "Display" page for the displayed element.
  void UpdateLearningButtons();
  // Arranges the window for the access mode and the user level.
  void ApplyAccessMode();
  void SetDefaultFocus() override;
  // The window's element (its component data) when it shows element n; nullptr otherwise.
  TComponentData* ComponentDataOf(std::int32_t n) { return n != 0 && n == displayed_ ? componentData_.get() : nullptr; }
  // The collection changed the template of element n: when it is shown, it is held.
  void SetHeldTemplate(std::int32_t n, std::int32_t member);

  // ---- Element modes and the learning bar (element_modes.cpp) ---------------------------------

  void SetElementMode(std::uint8_t mode) override;
  void SetButtonFocus();
  void ShowAnswerClick();
  void ShowAnswerCancelClick();
  // The grade buttons Bright 5 ... Null 0.
  void GradeClick(std::uint8_t grade);
  void CancelAtGradeClick();
  void NextRepetitionClick();
  void StopButtonClick();
  void RepetitionCancelClick();
  // Alt+G: only while the "Next Repetition" page shows.
  void InvCancelGradeClick();
  void GradeComboChange(int index);
  void LearnClick();
  void CancelGrade();
  void GradeTypedAnswer(std::uint8_t grade);
  void RepetitionFeedback();
  // The posted second part of the feedback (UM_REPETITIONFEEDBACK).
  void HandleRepetitionFeedback();
  // Editing (Ctrl+E) and dragging need full access; Presentation is the Esc procedure.
  void MIEditingmodeClick();
  void MIDraggingmodeClick();
  void MIPresentationmodeClick();
  void ExecuteEscProcedure();

  // ---- The learning cycle (learning_cycle.cpp) ----------------------------------------------

  void StartLearning(std::uint8_t stage);
  void SetUpRepetitions();
  void GoToNextRepetition();
  void EnterForRepetition(std::int32_t n);
  bool CommitPendingRepetition(bool flag);
  void ExecuteRepetition(bool flag);
  void ComputeItemRepetition(bool uncounted);
  void ComputeTopicRepetition(bool uncounted, const TItemInfo& record);
  void ResetRepetitionData(bool refreshStatistics);
  void UpdateRepetitionCounters();
  void StopLearning(bool freeBranch);
  void RestoreSavedLearningMode();
  void ReportNoMoreRepetitions();
  void StartMidIntervalRepetition();
  void ResumeSubsetLearning();
  void ResumeMaterialReview();
  void ResumeTopicReview();
  // The element list of a browser or random test for list learning (nullptr: none, then
  // random elements of the collection are drawn).
  void SetElementList(std::unique_ptr<TQueue> list);
  const TQueue* ElementList() const { return elementList_.get(); }
  void StartListLearning(bool counting);
  void GoToNextListElement();
  void StartTestRepetition();
  bool IsRepetitionUncounted();
  void EndLearningAtStop();
  // UM_CONTINUEREPETITIONS.
  void ContinueRepetitions();

 private:
  // The components of the displayed element, loaded into the component data.
  void LoadElementComponents();
  void DestroyComponents();
  void SetComponentStates(std::uint8_t mode);
  bool HasAnswerComponent() const;
  void ShowPage(TLearningBarPage page);
  void SetLearningState(std::uint8_t& mode);
  void GradeFeedback(int flashes);
  void SoundFeedback();
  std::string CaptionText(int number) const;
  std::int32_t NextListElement();
  void SetLearning(std::uint8_t mode, std::uint8_t stage);
  void StartRepetitionWatch();
  void StopRepetitionWatch();
  void ResumeRun(std::uint8_t mode);

  TDatabase& db_;
  TElementWindowView& view_;
  TElWindServices services_;
  std::unique_ptr<TComponentData> componentData_;
  std::unique_ptr<TQueue> elementList_;
  TItemOptimizationData outcome_{};
  TStopWatch repetitionWatch_;
  std::u16string caption_;

  std::int32_t displayed_ = 0;
  std::int32_t lastLoaded_ = 0;
  std::int32_t templateUsed_ = 0;
  std::int32_t topicInterval_ = 0;
  double lastRepetitionTime_ = 0;
  TLearningBarPage page_ = TLearningBarPage::Display;
  std::int8_t grade_ = kNoGradeGiven;
  std::uint8_t elementMode_ = emPresentation;
  std::uint8_t savedLearningMode_ = 0;
  std::uint8_t modified_ = 0;
  std::uint8_t currentComponent_ = 0;
  bool repetitionDataShown_ = false;
  bool updatesLocked_ = false;
  bool deactivationLock_ = false;
  bool activated_ = false;
  bool activating_ = false;
  bool keepReadPoint_ = false;
  bool sourceView_ = false;
  bool linkCursor_ = false;
  bool synchButton_ = true;
};

}  // namespace qv
