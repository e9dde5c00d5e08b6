// The element window's core: the displayed element and its components, the element mode
// and the learning bar, and the learning cycle from question to answer, grade and next
// repetition. The form (element_window/forms/) shows this state through
// TElementWindowView and calls these operations; tests drive them without a window.
//
// The code is split by concern: element_window.cpp (the window's state and the display
// of an element), element_modes.cpp (element modes, the learning bar, the Esc procedure),
// learning_cycle.cpp (the learning cycle), navigation.cpp (tree moves and the element
// history), element_messages.cpp (posted messages and keys). The components of the
// displayed element live in the window's TComponentWindows (component_windows.h).
//
// Every public operation catches its own failure and reports it; nothing is thrown out.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "collection/records.h"
#include "element_window/component_host.h"
#include "element_window/component_windows.h"
#include "element_window/element_window_view.h"
#include "foundation/access_mode.h"
#include "foundation/clock.h"
#include "foundation/stopwatch.h"
#include "registries/component_data.h"
#include "scheduling/item_repetition.h"

namespace qv {

class TDatabase;
class TQueue;
class THistory;
class TElementScripts;
class TElementPlayers;
class TImageZoom;
class TElementTranslation;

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
// The main form's commands that the element window starts.
enum class TMainFormCommand : std::uint8_t {
  WarriorLayout,      // F5
  SaveDefaultLayout,  // Ctrl+Shift+F5
  FindTexts,          // Ctrl+S
  FindElements,       // Ctrl+F
  ReopenCollection,   // Ctrl+O
  Mercy,              // Ctrl+Y
  TransferElement,    // Ctrl+Shift+T
  TextRegistry,       // Ctrl+Alt+X
  FindWord,           // the lexicon
};

// The program's dialogs and windows that decide where BringWindowToFront goes.
enum class TProgramWindow : std::uint8_t {
  SpellCheck,      // the spell-check dialog
  Password,        // the password dialog
  TaskManager,     // the tasklist manager
  RepetitionSort,  // the repetition-sort dialog
  TextImport,      // the text-import dialog
  Options,         // the options window
  Plan,            // the plan window
  MessageBox,      // the program's message box
  CategoryWizard,  // the category wizard
};

struct TElWindServices {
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
  // The component number tags were switched on or off: the toolbar's button follows.
  std::function<void(bool)> numberTagsSwitched;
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
  // The current component is an HTML text that followed a link: its own document is
  // loaded again.
  std::function<bool()> reloadNavigatedHtml;
  // The last step of Esc outside this window (contents window, browsers, layouts).
  std::function<bool()> escapeToOtherWindow;

  // ---- Navigation ------------------------------------------------------------------------
  // The history browser (browser kind 19) with the program's shared browser parameters.
  std::function<void()> openHistoryBrowser;
  // The contents window: whether it is shown (neither minimized nor hidden); the element
  // selected in its tree; brought to front, restored; its browse-branch command on the
  // selected element.
  std::function<bool()> contentsWindowShown;
  std::function<void(std::int32_t)> selectInContents;
  std::function<void()> contentsToFront;
  std::function<void()> browseBranch;
  // The ancestors window in its normal state, filled for the element and selecting it.
  std::function<void(std::int32_t)> openAncestors;
  // Window layouts: the newest name of the layout history, a name put on the history,
  // saving and applying a layout by name, and the collection's default layout.
  std::function<std::string()> newestLayoutName;
  std::function<void(const std::string&)> pushLayoutName;
  std::function<void(const std::string&)> saveLayout;
  std::function<void(const std::string&)> applyLayout;
  std::function<void()> applyDefaultLayout;
  // The main form is hidden (the element window then carries its main menu).
  std::function<bool()> mainFormHidden;
  // Whether one of the program's dialogs or windows is open, and bringing it to front.
  std::function<bool(TProgramWindow)> programWindowOpen;
  std::function<void(TProgramWindow)> programWindowToFront;
  // The program's about picture (kAboutPicture) or background picture has become the
  // installed file: the about box shows it, or the background window shows it and comes up.
  std::function<void(int number, const std::string& installed)> showProgramPicture;

  // ---- Commands of the window that the messages and keys start -----------------------------
  // Each is the command of its own window part (players, scripts, translation, OLE, reading,
  // references, the clipboard, filters, Done, the plan); left empty, the message or key does
  // nothing.
  // Starts component n (plays, runs or opens it).
  std::function<void(int)> startComponent;
  // Enables the autoplay timer and the untranslate timer.
  std::function<void()> enableAutoplay;
  std::function<void()> enableUntranslate;
  // Loads the script of the filespace slot and runs it; false when it cannot be loaded.
  std::function<bool(std::int32_t)> runScriptSlot;
  // Transliterates the next words of component n.
  std::function<void(int)> transliterateNextWords;
  // Activates the OLE object of component n in place; false when that failed.
  std::function<bool(int)> activateOle;
  // Selects the displayed element's read point.
  std::function<void()> selectReadPoint;
  // The main form's Plan command.
  std::function<void()> showPlan;
  // Main-form commands that keys of an edited HTML view reach.
  std::function<void(TMainFormCommand)> mainCommand;
  // The View source and Filter commands of the current component, and Done.
  std::function<void()> viewSource;
  std::function<void()> filterSource;
  std::function<void()> done;
  // Marks the mail reference data in component n.
  std::function<void(int)> markMail;
  // True when the element's background image (its own or the collection's default) is
  // shown in arrangement 1: the canvas is then repainted after the focus is set.
  std::function<bool()> tiledBackground;
  // The clipboard: paste by its format, copy all texts of the element, the component's
  // Copy command.
  std::function<void()> pasteFromClipboard;
  std::function<void()> copyAllTexts;
  std::function<void()> copyComponent;
  // The stylesheet editor, modal, on a stylesheet file and the name of its style member
  // ("Default stylesheet" for the default one).
  std::function<void(const std::string& name, const std::string& file)> editStylesheet;
};

// The five tree moves of the navigation bar (HomeB, PElementB, ParentB, NElementB, EndB).
enum class TNavigationMove : std::uint8_t { First, Previous, Parent, Next, Last };

struct TTemplateMenuState;

class TElWind : public TComponentHost {
 public:
  TElWind(TDatabase& db, TElementWindowView& view) : TElWind(db, view, true) {}
  ~TElWind() override;
  TElWind(const TElWind&) = delete;
  TElWind& operator=(const TElWind&) = delete;

  TDatabase& Database() const { return db_; }
  TElWindServices& Services() { return services_; }
  // Interface caption `number` in the interface language, else its English text.
  std::string CaptionText(int number) const;

  // ---- State -------------------------------------------------------------------------------
  std::int32_t DisplayedElement() const override { return displayed_; }
  // The element the priority dialog and the rescheduling commands act on: the displayed
  // one, or a new child the window does not show while a command has it in that dialog.
  std::int32_t ScheduledElement() const {
    return dialogElement_ != 0 && displayed_ == dialogHost_ ? dialogElement_ : displayed_;
  }
  // `n` stands for the element while the window shows `host` (0: no such child).
  void SetDialogElement(std::int32_t n, std::int32_t host = 0) {
    dialogElement_ = n;
    dialogHost_ = host;
  }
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
  // A command finished in another window (a member or an element picked for a link): the
  // activation that brings the user back keeps the selection where the command left it
  // instead of jumping to the read-point. Entering another element forgets it.
  void KeepSelectionAtReturn() { keepSelectionAtReturn_ = true; }
  // Set by the text search (and Ctrl+F in an edited HTML view): the next go-to-read-point
  // leaves an HTML view's selection and scroll position where the search put them, and
  // clears it.
  bool TextSearchFlag() const { return textSearchFlag_; }
  void SetTextSearchFlag(bool on) { textSearchFlag_ = on; }
  std::int32_t LastLoadedElement() const { return components_->LastLoadedElement(); }
  std::int32_t TemplateUsed() const { return components_->Template(); }
  TLearningBarPage Page() const { return page_; }
  const TItemOptimizationData& RepetitionOutcome() const { return outcome_; }
  // The new interval of the previewed topic review (0 when none).
  std::int32_t TopicInterval() const { return topicInterval_; }
  // Seconds of the last question shown, at most a minute.
  double LastRepetitionTime() const { return lastRepetitionTime_; }
  bool SynchButtonDown() const { return synchButton_; }
  // The HTML reference text of the last extract (reading.h); cleared when another element
  // is displayed.
  const std::string& ReferenceText() const { return referenceText_; }
  void SetReferenceText(const std::string& text) { referenceText_ = text; }
  // The source-link button of the navigation bar: its hint, and whether it can be clicked.
  void SetSourceLinkButton(const std::string& hint, bool enabled) {
    view_.SetButtonHint(TElWindButton::Hyperlink, hint);
    view_.SetButtonEnabled(TElWindButton::Hyperlink, enabled);
  }
  void SetSynchButton(bool down) {
    synchButton_ = down;
    view_.SetButtonDown(TElWindButton::SynchButton, down);
  }
  // The platform's notice sound (not an error).
  void Beep() { view_.Beep(false); }

  // ---- The component host ----------------------------------------------------------------------
  TComponentData& ComponentData() override { return *componentData_; }
  std::uint8_t CurrentComponent() const override { return currentComponent_; }
  void StoreCurrentComponent(std::uint8_t n) override { currentComponent_ = n; }
  bool InSourceView() const override { return sourceView_; }
  bool IsTemplateWindow() const override { return false; }
  // The window shows components that its editing commands work on: the displayed
  // element's (a template window: the edited template's).
  virtual bool ShowsComponents() const { return displayed_ != 0; }
  // The state of the template commands of the element menu (component_commands.cpp).
  virtual void UpdateTemplateMenu(TTemplateMenuState& state);
  std::u16string Caption() const override { return caption_; }
  void SetCaption(const std::u16string& caption) override;
  void NumberTagsSwitched(bool on) override {
    if (services_.numberTagsSwitched) services_.numberTagsSwitched(on);
  }
  int ScrollX() const override { return view_.ScrollX(); }
  int ScrollY() const override { return view_.ScrollY(); }
  int PaintBoxWidth() const override { return view_.PaintBoxWidth(); }
  int PaintBoxHeight() const override { return view_.PaintBoxHeight(); }
  int ClientWidth() const override { return view_.ClientWidth(); }
  int ClientHeight() const override { return view_.ClientHeight(); }
  std::int32_t ScrollBoxColor() const override { return view_.ScrollBoxColor(); }
  std::int32_t ScrollBoxRgb() const override { return view_.ScrollBoxRgb(); }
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
  bool ElementMenuAllowed() const override;
  bool MainMenuHidden() const override;
  void ShowElementMenu(int x, int y) override { view_.ShowElementMenu(x, y); }
  void StopPlayers() override;
  void StopScripts() override;
  void PlayComponent(int n, bool rewind) override;
  TElementPlayers& Players() { return *players_; }
  TImageZoom& ImageZoom() { return *imageZoom_; }
  // A trim drag over an image takes the mouse move.
  bool TakeMouseMove(int n, int x, int y, std::uint8_t shift) override;
  // Storing an edited text adjusts the element's title; deleting the last component
  // dismisses the element.
  void AdjustTitle(int n) override;
  bool TitleFollowsComponent(int n) override { return n > 0 && TitleComponent() == n; }
  void DismissElement() override;
  void ShowComponentMenu(int n, int x, int y) override;
  // A script component's click runs or stops its script; other players start.
  void ActivateComponent(int n) override;
  void RequestOleActivation(int n) override { view_.PostMessage(UM_ACTIVATEOLE, n, displayed_); }
  // Takes back the object openings still waiting (Insert OLE object asks after its choice).
  void DropOleActivations() { view_.RemovePendingMessages(UM_ACTIVATEOLE); }
  // The middle-click translation, then the multiple-choice test, the hit test and the
  // drag-and-match exercise.
  bool TakeImageClick(int n, TMouseButtonCode button, int x, int y, std::uint8_t shift) override;
  bool TakeComponentClick(int n, TMouseButtonCode button, int x, int y, std::uint8_t shift) override;

  // ---- Translations and transcriptions (translation.cpp) ------------------------------------

  TElementTranslation& Translation() { return *translation_; }
  bool IsShowingAlternative(int n) const override;
  void ClearAlternative(int n) override;
  void HideTranslationWindow() override;
  // Translation or transcription on mouse move.
  void PresentationMouseMove(int n, int x, int y) override;
  // Ctrl+click on a Text, Spell or RTF component opens the translation editor.
  void CtrlClickComponent(int n) override;
  // Shift+click on an image, sound or video: its file opens in the desktop's editor.
  void EditComponentFile(int n) override;
  void StartElementDrag() override {
    if (displayed_ != 0) view_.DragElement(displayed_);
  }
  void StartComponentDrag(int n) override {
    if (displayed_ != 0) view_.DragComponent(displayed_, n);
  }

  // ---- Scripts and tests (element_tests.cpp) -------------------------------------------------

  TElementScripts& Scripts();
  // The multiple-choice mark of component n: 0 none, 1 wrong, 2 correct.
  std::uint8_t GetMCTestMark(int n);
  // Stores the mark; wrong and correct are evaluated at once as a click would be.
  void SetMCTestMark(int n, std::uint8_t mark);
  // The test part of a click on component n; true when it was a response.
  bool EvaluateMCTest(int n);
  bool AllCorrectChosen();
  void RevealMCTestMark(int n);
  // The hit test and the start of a label's drag; (x, y) in the component's control.
  bool MouseDownTest(int n, std::uint8_t type, int y, int x);
  // A label dropped at (x, y) of the component area while an exercise runs.
  void DropLabel(int label, int x, int y);
  bool PointOnComponent(int x, int y, int n);
  void SetComponentTransparent(int n, bool on);
  // A new member of the registry kind (HTML 1, Script 7, Stylesheet 8, OLE 15) with a
  // slot of its own, named by the user; false when cancelled or it failed.
  bool AddNewSlot(std::uint8_t kind, std::int32_t& member);
  // Where the window starts a label's drag (the form installs it); the label component
  // and the grab point of its control.
  std::function<void(int, int, int)> startLabelDrag;
  // The template imposed on the element's own data and given back after a removal, and
  // the main window's component ClipBox (component_commands.cpp).
  void ImposeTemplate() override;
  void RestoreTemplate(std::int32_t templateMember, std::uint8_t flags) override;
  // The modified flags of a layout change of component n: with a template the user says
  // first whether the change goes to this element alone or to every element using it.
  std::uint8_t ChangeScopeFlags(int n) override;
  // The modified flags of a component added to the element: with a template, this element
  // alone leaves the template and owns its whole layout; else the template gains it.
  std::uint8_t NewComponentScopeFlags() override;
  // "What do you want to change?": true for this element alone (also when there is no
  // template to ask about), false for the template.
  bool AskTemplateScope();
  bool ClipBoxHolds(std::int32_t element, int n) const override;
  void ClearClipBox() override;
  // The source view flag alone (SetSourceView in component_commands.h shows the change).
  void SetSourceViewFlag(bool on) { sourceView_ = on; }

  // ---- Filtering texts and stylesheets (text_filtering.cpp) -----------------------------------

  // The Filter command (F6): the current RTF or HTML component (else the first HTML one)
  // goes through the RTF or the HTML filter with the options the user chooses.
  void FilterSource();
  // The option dialogs; false when cancelled.
  bool ChooseRTFFilterOptions();
  bool ChooseHTMLFilterOptions();
  void FilterRTFComponent(int n);
  void FilterHTMLComponent(int n);
  void FilterHTMLFile(int n);
  // The style member of an HTML component (0: the default stylesheet); setting it marks
  // the element modified. Other components have none.
  std::int32_t GetComponentStyle(int n);
  void SetComponentStyle(int n, std::int32_t member);
  // Text > Style of the component menu.
  void NewStyle();
  void EditStyle();
  void DefaultStyle();
  // Link style: the style registry window asks for a member, which becomes the current
  // HTML component's style.
  void LinkStyle();
  // Opens the stylesheet editor on the style member, then shows the element again.
  void EditStylesheet(std::int32_t member);

  // ---- The components' windows ------------------------------------------------------------------

  // The controls and editors of the displayed element's components.
  TComponentWindows& Components() { return *components_; }
  // A link followed in an HTML component: an internal one (an element, a registry
  // member, a filespace file) is posted to this window; true when it was internal.
  bool FollowInternalLink(const std::string& target);
  // Loads the displayed element's components (a requested reload is served when they are
  // loaded already); frees them all.
  void LoadElementComponents() { components_->LoadElementComponents(); }
  void DestroyComponents() { components_->DestroyComponents(); }
  // The central switch of one component's state (editor, control, visibility).
  void SetComponentState(int n, std::uint8_t state) { components_->SetComponentState(n, state); }
  // Stores what the open editors hold into the component data.
  void SaveEditors() { components_->SaveEditors(); }

  // The window's mouse and keyboard on the components. `n` is the component under the
  // mouse (0: the window, its scroll box or its paint box); (x, y) is relative to it.
  void FormMouseDown(int n, TMouseButton button, int x, int y, std::uint8_t shift);
  void FormMouseMove(int n, int x, int y, std::uint8_t shift);
  // A click on the selection shadow, at (x, y) of the paint box: a click on the window.
  // (A move over the shadow is a move over no component and does nothing.)
  void ShadowMouseDown(TMouseButton button, int x, int y, std::uint8_t shift);
  // Ctrl+Alt+arrows: components being dragged move one pixel.
  void DragUpClick();
  void DragDownClick();
  void DragLeftClick();
  void DragRightClick();
  // "&Next component" (Ctrl+T) and "&Previous component".
  void Tab1Click();
  void ShiftTab1Click();

  // ---- The displayed element ------------------------------------------------------------------

  // Shows element n in element mode m; origin is recorded in the element history (0 none).
  void NewElement(std::int32_t n, std::uint8_t mode, std::int32_t origin);
  // NewElement(n, presentation, the displayed element).
  void GoToElement(std::int32_t n);
  // Loads and shows the displayed element's components.
  void ActivateElement(bool newElement);
  // Saves the displayed element before it is left.
  void StoreElement();
  // Stores the displayed element and lets it go: the window shows no element, so that
  // the next collection's element of the same number is entered afresh and the number
  // is not taken into that collection's history.
  void StoreAndReleaseElement();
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
  // A component's file has gone to another program (or been converted): when the program
  // is next activated the element is activated again, its components are reloaded with
  // force, it is refreshed and its modified flags are cleared (ServePendingReload).
  void SetPendingReload() { pendingReload_ = true; }
  bool PendingReload() const { return pendingReload_; }
  void ServePendingReload();
  // Sets the lock and gives its earlier value; `changed` tells whether this call set it.
  bool LockDeactivation(bool on, bool& changed);
  void UnlockDeactivation(bool changed);
  // Freezes the window's drawing; `changed` tells whether this call froze it.
  void LockWindowUpdates(bool on, bool& changed);
  void RestoreWindowUpdates(bool changed);
  bool WindowUpdatesLocked() const { return components_->UpdatesLocked(); }
  // The learning buttons of the "Display" page for the displayed element.
  void UpdateLearningButtons();
  // InstantTranslation and InstantTranscription: enabled when the collection has the
  // registry, down while the mouse-move option is on.
  void UpdateTranslationButtons();
  // Arranges the window for the access mode and the user level.
  void ApplyAccessMode();
  // Stores what was edited under full access and takes every component out of editing when
  // the window leaves full access.
  void LeaveEditingWithoutFullAccess(TAccessMode access);
  // Converts a window rectangle's top and height between the window and its scroll box,
  // so that a saved layout keeps the element's contents in place whichever bars show:
  // direction +1 takes the bars away (the caption unless "Hide Navigation" is on, the
  // menu, the navigation bar; the learning bar from the height only), -1 adds them back.
  void AdjustWindowCoordinates(std::int8_t direction, int& top, int& height);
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
  // The editors stored, component n (when it is being edited) leaves editing as at Esc:
  // the element goes to presentation if it was edited or dragged as a whole. False when n
  // was not being edited.
  bool LeaveComponentEditing(int n);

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

  // ---- Learning commands on the displayed element (learning_commands.cpp) -------------------

  // The dialogs and windows the learning and element commands open (element_command_windows.h).
  struct TElementCommandWindows& CommandWindows();
  // The learning bar's Remember, Forget and Dismiss buttons.
  void CommitClick();
  void ResetButtonClick();
  void DismissClick();
  // The "Learning" submenu.
  void MIModifyPriorityClick();
  void MIIncreasePriorityClick();
  void MIDecreasePriorityClick();
  void MIDrillClick();
  void MIForceRepetitionClick();
  void MIJumpIntervalClick();
  void MILaterTodayClick();
  void MIRememberClick();
  void MIResetClick();
  void MIDismissClick();
  void MILearnBranchClick();
  void MIPostponeClick();
  void MIShowRepetitionHistoryClick();
  void MIResetRepHistClick();
  // Double click on the date panel: the repetition history window.
  void DatePanelDblClick() { MIShowRepetitionHistoryClick(); }
  // Asks "Delete repetition history for " the element and deletes it on Yes.
  void DeleteRepetitionHistory(std::int32_t n);
  void MIEditParamtersClick();
  bool MemorizeElement(bool askInterval);
  // Proposes and lets the user change the first interval of the element (0: the displayed
  // one); true on OK.
  bool DetermineFirstInterval(std::int32_t& interval, TElementType type, std::int32_t element = 0);
  bool ForgetElement(bool askPosition, bool confirm);
  // days -1: asked, proposing the due day; 0: today.
  void RescheduleElement(std::int32_t days, bool scalePriority);
  void SetNextRepetition(std::int32_t days);
  void ExecuteMidIntervalRepetition(std::int32_t days, bool scalePriority);
  // Execute repetition (the menu, and UM_EXECUTEREPETITION for element n).
  void ForceRepetition();
  void HandleExecuteRepetition(std::int32_t n);
  bool DismissDisplayed();
  bool DismissElement(std::int32_t n, bool ask);
  bool DismissTask();
  // False when the element is not outstanding or the shift is cancelled.
  bool ShiftOutstandingPosition(std::int32_t n);
  void ChangePriority(int direction);
  bool EditPriority();
  bool EditElementParameters();
  // Leech handling: the check after a question is shown, and the posted decisions.
  void CheckLeech();
  void ShowLeechAlert();
  void HandleLeechForget(bool ask);
  void HandleLeechPostpone(bool ask);
  // name "learn" or "postpone".
  void AskBranchCommand(const std::string& name);

  // ---- Element creation and element commands (element_commands.cpp) --------------------------

  // type 0 topic, 1 item, 2 task; categorySource 0 the current category, 1 the current
  // tasklist's. The new element's number, 0 when none.
  std::int32_t AppendElement(std::uint8_t type, std::uint8_t categorySource, bool commit, bool applyTemplate);
  // Shows an element just added in the tree with the layout a new element of its type gets
  // from Edit > Add a new item: the current category's template for the type, else the
  // standard "Item" layout (question and answer) for an item and "Article" for a topic.
  void ShowNewElement(std::int32_t n);
  std::int32_t AddNewElement(std::uint8_t type, bool commit);
  // The learning bar's "Add new": a new item at priority 13 %.
  void AddNewClick();
  std::int32_t AppendEmptyArticle(std::uint8_t categorySource, std::uint8_t type);
  void CreateReadingTemplate();
  std::int32_t AddTextTopic(std::uint8_t type, std::uint8_t categorySource);
  void PasteArticleClick();
  void CopyElement(std::int32_t source, std::int32_t destination, bool keepTask);
  void MIDuplicateClick();
  void DeleteElement(bool ask);
  void DeleteCurrentElement();
  void MIDeleteClick();
  // The removal of element n by number (the task manager).
  void RemoveElement(std::int32_t n, bool ask);
  void MISwapClick();
  void MIMoveElementClick();
  // The contents window's answer to the move: the element goes under the target.
  void MoveElementTo(std::int32_t element, std::int32_t target);
  void MIItemClick();
  void MITopicClick();
  void MITaskClick();
  virtual void SetElementType(TElementType type, bool confirm);
  void AdjustTitle();
  void SetElementTitle(const std::u16string& title);
  // The title choice of MITitleClick without an HTML selection.
  void ChooseTitle();
  // The component whose text the title follows (0 none): the one found when the element
  // was loaded or after a component went, until a title command chooses another.
  std::uint8_t TitleComponent();
  void SetTitleComponent(std::uint8_t n) override;
  // The component's text (its text member's), or the element's title when it has none.
  std::u16string GetComponentText(int n);
  // The reading-time estimate of the displayed element in minutes: its texts from the
  // read-point on, at 1000 characters a minute (all its texts without a read-point).
  double ReadingTimeEstimate();
  // A task's description changed: when the window shows the element and its first
  // component is a text that still reads the old description, it takes the new one.
  void FollowTaskDescription(std::int32_t n, const std::u16string& before, const std::u16string& after);

  // ---- Navigation and element history (navigation.cpp) ------------------------------------------

  // The tree moves; the "Go to" menu calls it with the matching move.
  void NavigationButtonClick(TNavigationMove move);
  // The element a tree move goes to from the displayed element; 0 when there is none.
  std::int32_t NavigationTarget(TNavigationMove move);
  void BackButtonClick();
  void ForwardButtonClick();
  void HistoryButtonClick();
  void AddToHistory(std::int32_t element);
  void UpdateHistoryButtons();
  // The collection's element history (created on the open collection's "info/history.sub"
  // when first asked for); nullptr without a collection.
  THistory* History();
  // Puts the history's order back and lets it go (the collection closes).
  void CloseHistory();
  // Contents (Alt+C): `makeVisible` selects the displayed element in the contents tree.
  void ContentsClick();
  void ShowInContents(bool makeVisible);
  // "&Ancestor": the ancestors window for the displayed element.
  void MIPathClick();
  void SynchButtonClick(bool down);
  // "Browse branch" (Ctrl+Enter).
  void MIBrowseBranchClick();
  void RestoreCaptionAndMenu();
  void HideNavigation();
  void ApplyLevelToNavigationBar();

  // ---- Window messages and keyboard (element_messages.cpp) --------------------------------------

  // A posted message arrives: each handler checks that its element is still displayed and
  // its component in range. False for a message that is not the window's.
  bool HandleMessage(TElWindMessage message, std::int32_t wParam, std::int32_t lParam);
  bool HandleMessage(TElWindMessage message, std::int32_t element) { return HandleMessage(message, 0, element); }
  // The window's own keys (the form's and the learning bar's, except the Cancel buttons of
  // the "Show Answer" and "Next Repetition" pages and Stop): `key` a virtual key code
  // (letters and digits as their upper-case characters), `shift` the TShiftKey bits. True
  // when the key was taken.
  bool KeyDown(std::uint16_t key, std::uint8_t shift);
  // The keys of the element menu's "Go to" items held with Alt (and "&Ancestor",
  // Ctrl+Shift+A), of "Browse branch" (Ctrl+Enter) and of the Contents button (Alt+C),
  // heard by the window itself while its menu is closed, whoever carries the main menu.
  // True when the key was taken.
  bool MenuKeyDown(std::uint16_t key, std::uint8_t shift);
  // E, Q and A: components go to editing (full access only).
  void EditAllTextComponents();
  void EditFirstComponent(bool answer);

 protected:
  // `programWindow`: the program's element window, whose scroll box is the program's
  // reference of scaled coordinates and which starts the learning state afresh. Another
  // window (the template window) keeps both to itself.
  TElWind(TDatabase& db, TElementWindowView& view, bool programWindow);
  TElementWindowView& View() { return view_; }

 private:
  // Deletes the pictures the download dialog fetched for the displayed element, which is
  // being left.
  void LeaveDownloadedImages();

  // ---- State of the learning and element commands -------------------------------------------

  std::u16string FirstTitleText(std::uint8_t& component);
  std::int32_t AddChildElement(std::int32_t category, std::int32_t parent, TElementType type);
  bool TakeCategory(std::uint8_t categorySource, std::int32_t& category, struct TCategoryRecord& record);
  void AfterForget();
  std::shared_ptr<struct TElementCommandWindows> commandWindows_;
  std::uint8_t titleComponent_ = 0;
  std::int32_t titleElement_ = 0;
  std::int32_t readingTemplateElement_ = 0;

  // ---- State of navigation and the window messages -------------------------------------------

  void EnterFromHistory(std::int32_t n);
  // Steps back (or forward) through the history to the first element neither displayed nor
  // deleted, and displays it.
  void StepThroughHistory(bool back);
  void LastChildMoved(std::int32_t n);
  void OpenRegistryLink(std::uint8_t kind, std::int32_t member);
  void OpenSlotLink(std::int32_t slot);
  void OpenComponentFile(int n);
  std::unique_ptr<THistory> history_;
  std::string historyFile_;
  bool navigationShown_ = true;
  // The access mode the window last applied: what was edited under full access is stored
  // when the window leaves it.
  TAccessMode appliedAccess_ = amFull;

  // Every component whose state differs from the mode is switched to it.
  void SetComponentStates(std::uint8_t mode);
  bool HasAnswerComponent() const;
  void ShowPage(TLearningBarPage page);
  void SetLearningState(std::uint8_t& mode);
  void GradeFeedback(int flashes);
  void SoundFeedback();
  std::int32_t NextListElement();
  void SetLearning(std::uint8_t mode, std::uint8_t stage);
  void StartRepetitionWatch();
  void StopRepetitionWatch();
  void ResumeRun(std::uint8_t mode);

  TDatabase& db_;
  TElementWindowView& view_;
  TElWindServices services_;
  std::unique_ptr<TComponentData> componentData_;
  // After the component data: the controls go before the data they show.
  std::unique_ptr<TComponentWindows> components_;
  // The scroll box's size for scaled coordinates, and the one installed before.
  class TViewMetrics;
  std::unique_ptr<TViewMetrics> metrics_;
  TScrollBoxMetrics* previousMetrics_ = nullptr;
  bool watchesHtmlLoads_ = false;  // installed as the watch of the views' waits for their documents
  std::unique_ptr<TQueue> elementList_;
  std::unique_ptr<TElementScripts> scripts_;
  void InstallScripts();
  // After the scripts: the players take over the start of sound and video components.
  std::unique_ptr<TElementPlayers> players_;
  std::unique_ptr<TImageZoom> imageZoom_;
  std::unique_ptr<TElementTranslation> translation_;
  void ScriptsElementChanged();
  TItemOptimizationData outcome_{};
  TStopWatch repetitionWatch_;
  std::u16string caption_;

  std::int32_t displayed_ = 0;
  std::int32_t topicInterval_ = 0;
  double lastRepetitionTime_ = 0;
  TLearningBarPage page_ = TLearningBarPage::Display;
  std::int8_t grade_ = kNoGradeGiven;
  std::uint8_t elementMode_ = emPresentation;
  std::uint8_t savedLearningMode_ = 0;
  std::uint8_t modified_ = 0;
  std::uint8_t currentComponent_ = 0;
  bool repetitionDataShown_ = false;
  bool deactivationLock_ = false;
  bool activated_ = false;
  bool pendingReload_ = false;
  bool activating_ = false;
  bool keepReadPoint_ = false;
  std::int32_t dialogElement_ = 0;
  std::int32_t dialogHost_ = 0;
  bool keepSelectionAtReturn_ = false;
  bool textSearchFlag_ = false;
  bool sourceView_ = false;
  bool linkCursor_ = false;
  bool synchButton_ = true;
  std::string referenceText_;
};

}  // namespace qv
