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
};

// The other parts of the window whose visibility the core decides.
enum class TElWindPart : std::uint8_t { LearningBar, NavigationBar, TopicStatus, GradeCombo, SpellResult };

// The messages the window posts to itself (the platform's first user message + n).
enum TElWindMessage : std::uint16_t {
  UM_AUTOPLAY = 1024 + 3,
  UM_GOTOELEMENT = 1024 + 5,
  UM_REPETITIONFEEDBACK = 1024 + 11,
  UM_STARTLEARNING = 1024 + 22,
  UM_GOTOREADPOINT = 1024 + 35,
  UM_SETDEFAULTFOCUS = 1024 + 46,
  UM_CONTINUEREPETITIONS = 1024 + 47,
};

class TElementWindowView {
 public:
  virtual ~TElementWindowView() = default;

  // ---- The learning bar -----------------------------------------------------------------
  virtual void ShowPage(TLearningBarPage page) = 0;
  virtual void SetPartVisible(TElWindPart part, bool visible) = 0;
  virtual void SetButtonEnabled(TElWindButton button, bool enabled) = 0;
  virtual void SetButtonVisible(TElWindButton button, bool visible) = 0;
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
  // Posts a message to the window, to be handled later with the element number.
  virtual void Post(TElWindMessage message, std::int32_t element) = 0;

  // ---- The scroll box (what the component windows ask) ----------------------------------------
  virtual int ScrollX() = 0;
  virtual int ScrollY() = 0;
  virtual int PaintBoxWidth() = 0;
  virtual int PaintBoxHeight() = 0;
  virtual int ClientWidth() = 0;
  virtual int ClientHeight() = 0;
  virtual std::int32_t ScrollBoxColor() = 0;
  virtual void SetScrollBoxColor(std::int32_t color) = 0;
  virtual void RepaintScrollBox() = 0;
  virtual void SetShadow(const TComponentRect& bounds, bool visible) = 0;
  virtual void SetComponentMenuOn(bool on) = 0;
};

}  // namespace qv
