// What the element window shows, seen from its core (TElWind): the learning bar's pages
// and buttons, the grade feedback, focus requests, the frozen drawing, the caption, the
// scroll box, and the messages the window posts to itself. The window form implements
// it; tests implement it with a recording fake. The core keeps the state; the view only
// shows it.
#pragma once

#include <cstdint>
#include <string>

#include "registries/component_geometry.h"

namespace qv {

// The pages of the learning bar (BottomNotebook).
enum class TLearningBarPage : std::uint8_t { Display, ShowAnswer, Grade, NextRepetition };

// The buttons of the learning bar, by their control names.
enum class TElWindButton : std::uint8_t {
  Learn,
  AddNew,
  Commit,
  ResetButton,
  Dismiss,
  Hyperlink,
  ShowAnswer,
  ShowAnswerCancel,
  Bright,
  Good,
  Pass,
  Fail,
  Bad,
  Null,
  CancelAtGrade,
  NextRepetition,
  StopButton,
  RepetitionCancel,
  // The navigation bar.
  ContentsButton,
  SearchButton,
  BackButton,
  ForwardButton,
  HistoryButton,
  HomeB,
  PElementB,
  ParentB,
  NElementB,
  EndB,
  SynchButton,
  InstantTranslation,
  InstantTranscription,
  PasteArticle,
  ExtractButton,
  ClozeButton,
  MailButton,
  FindBtn,
};

// The other parts of the window whose visibility the core decides.
enum class TElWindPart : std::uint8_t { LearningBar, NavigationBar, TopicStatus, GradeCombo, SpellResult };

// The bars of the window that lie between its top or bottom edge and its scroll box.
enum class TElWindBar : std::uint8_t { Caption, Menu, NavigationBar, LearningBar };

// The messages of the element window (the platform's first user message + n). Each carries
// two values: WParam (a component, a registry kind, a flag) and LParam (an element, a
// member, a slot), as TElWind::HandleMessage describes.
enum TElWindMessage : std::uint16_t {
  UM_STARTCOMPONENT = 1024 + 1,
  UM_AUTOPLAY = 1024 + 3,
  UM_GOTOELEMENT = 1024 + 5,
  UM_REPETITIONFEEDBACK = 1024 + 11,
  UM_UNTRANSLATE = 1024 + 15,
  UM_RUNSCRIPT = 1024 + 16,
  UM_REGISTRYLINK = 1024 + 18,
  UM_TRANSLITERATEWORD = 1024 + 19,
  UM_STARTLEARNING = 1024 + 22,
  UM_DISMISSELEMENT = 1024 + 23,
  UM_LASTCHILDMOVED = 1024 + 24,
  UM_ACTIVATEOLE = 1024 + 26,
  UM_LEECHFORGET = 1024 + 31,
  UM_EDITINGMODE = 1024 + 32,
  UM_DELETEELEMENT = 1024 + 33,
  UM_GOTOREADPOINT = 1024 + 35,
  UM_LEECHPOSTPONE = 1024 + 36,
  UM_LEECHALERT = 1024 + 38,
  UM_PLAN = 1024 + 43,
  UM_VIEWSOURCE = 1024 + 44,
  UM_FILTERSOURCE = 1024 + 45,
  UM_SETDEFAULTFOCUS = 1024 + 46,
  UM_CONTINUEREPETITIONS = 1024 + 47,
  UM_HTMLMODIFIED = 1024 + 48,
  UM_DONE = 1024 + 49,
  UM_OPENCOMPONENTFILE = 1024 + 51,
  UM_EXECUTEREPETITION = 1024 + 52,
  UM_GOBACK = 1024 + 53,
  UM_GOFORWARD = 1024 + 54,
  UM_GOTOPARENT = 1024 + 55,
  UM_SLOTLINK = 1024 + 56,
  UM_MARKMAIL = 1024 + 59,
  UM_SELECTNEXTCOMPONENT = 1024 + 60,
  UM_ESCAPE = 1024 + 66,
  UM_LATERTODAY = 1024 + 67,
};

class TElementWindowView {
 public:
  virtual ~TElementWindowView() = default;

  // ---- The learning bar -----------------------------------------------------------------
  virtual void ShowPage(TLearningBarPage page) = 0;
  virtual void SetPartVisible(TElWindPart part, bool visible) = 0;
  virtual void SetButtonEnabled(TElWindButton button, bool enabled) = 0;
  virtual void SetButtonVisible(TElWindButton button, bool visible) = 0;
  // The hint the button shows under the mouse.
  virtual void SetButtonHint(TElWindButton button, const std::string& hint) = 0;
  virtual void SetDefaultButton(TElWindButton button) = 0;
  // The button is visible and enabled on the page shown (it can take the focus).
  virtual bool CanFocusButton(TElWindButton button) = 0;
  virtual void FocusButton(TElWindButton button) = 0;
  // Caption and hint of RepetitionCancel on the "Next Repetition" page.
  virtual void SetRepetitionCancelCaption(const std::string& caption, const std::string& hint) = 0;
  // The item of GradeCombo shown (5 minus the grade).
  virtual void SetGradeComboIndex(int index) = 0;
  // The text of the TopicStatus panel, and whether the panel is red (a status it keeps).
  virtual void SetTopicStatus(const std::string& text) = 0;
  virtual bool TopicStatusIsRed() = 0;

  // ---- Feedback ---------------------------------------------------------------------------
  // Flashes the window `times` times, waiting the seconds after each flash.
  virtual void Flash(int times, double pauseSeconds) = 0;
  // The system's error beep, or its default beep.
  virtual void Beep(bool error) = 0;

  // ---- The window ------------------------------------------------------------------------------
  virtual void FreezeDrawing(bool frozen) = 0;
  virtual void SetHourglass(bool on) = 0;
  virtual void SetCaption(const std::u16string& caption) = 0;
  // The window is visible and the active form (or no form is active).
  virtual bool IsActiveAndVisible() = 0;
  virtual void RestoreIfMinimized() = 0;
  virtual void BringToFront() = 0;
  // Focuses component n's control or editor; false when it cannot take the focus.
  virtual bool FocusComponent(int n) = 0;
  // Posts a message to the window, to be handled later with the element number (its
  // LParam; WParam 0).
  virtual void Post(TElWindMessage message, std::int32_t element) = 0;
  // Posts a message with both values; when it arrives the window calls
  // TElWind::HandleMessage(message, wParam, lParam). A window that does not override it
  // posts only LParam (WParam is then 0).
  virtual void PostMessage(TElWindMessage message, std::int32_t wParam, std::int32_t lParam) { Post(message, lParam); }
  // Handles the messages waiting for the window now (the platform's message pump).
  virtual void ProcessPendingMessages() {}
  // Takes every waiting message of the kind off the queue; how many there were.
  virtual int RemovePendingMessages(TElWindMessage message) { return 0; }

  // ---- The navigation bar and the window's frame ----------------------------------------------
  // A toggle button (SynchButton) shows down or up.
  virtual void SetButtonDown(TElWindButton button, bool down) {}
  // SearchButton opens the search menu (drop-down) or runs the search (plain button).
  virtual void SetSearchDropDown(bool dropDown) {}
  // The window's caption bar, and whether it carries the main form's main menu.
  virtual void SetCaptionBarShown(bool shown) {}
  virtual void SetMainMenuShown(bool shown) {}
  // The height of a bar inside the window's placed rectangle; 0 while the bar is hidden.
  virtual int BarHeight(TElWindBar bar) { return 0; }
  // The program's message box is open; it comes to the front instead of the window.
  virtual bool MessageBoxOpen() { return false; }
  virtual void BringMessageBoxToFront() {}

  // ---- The scroll box (what the component windows ask) ----------------------------------------
  virtual int ScrollX() = 0;
  virtual int ScrollY() = 0;
  virtual int PaintBoxWidth() = 0;
  virtual int PaintBoxHeight() = 0;
  virtual int ClientWidth() = 0;
  virtual int ClientHeight() = 0;
  virtual std::int32_t ScrollBoxColor() = 0;
  // The colour the scroll box shows, as red, green and blue (a system colour resolved).
  virtual std::int32_t ScrollBoxRgb() { return ScrollBoxColor(); }
  virtual void SetScrollBoxColor(std::int32_t color) = 0;
  virtual void RepaintScrollBox() = 0;
  virtual void SetShadow(const TComponentRect& bounds, bool visible) = 0;
  virtual void SetComponentMenuOn(bool on) = 0;
  // The element menu pops up at the point of the paint box.
  virtual void ShowElementMenu(int x, int y) {}
  // The component menu of component n at the window point (x, y).
  virtual void PopupComponentMenu(int n, int x, int y) {}
  // Drags that start on the window: the displayed element (Ctrl+drag on the canvas), and
  // component n of the element (Ctrl+Shift+drag; the main window's ClipBox takes it).
  virtual void DragElement(std::int32_t element) {}
  virtual void DragComponent(std::int32_t element, int n) {}
};

}  // namespace qv
