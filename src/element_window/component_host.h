// What the component code (component_windows.h) asks of the element window that shows
// the components: the displayed element and its mode, the component data, the current
// component, the modified flags, the caption and the scroll box. The element window
// implements it; tests implement it with a small fake.
//
// The first group is the window's own state and must be given. The second group is
// what other commands of the element window do when the component code needs them
// (refreshing, saving, the template, players, translation, the learning bar); each
// default does the least, so that a window without those commands still works.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/message_boxes.h"
#include "registries/component_data.h"
#include "registries/component_geometry.h"

namespace qv {

// The mouse button of a click: 0 left, 1 right, 2 middle.
using TMouseButtonCode = std::uint8_t;

class TComponentHost {
 public:
  virtual ~TComponentHost() = default;

  // ---- The element window's state ------------------------------------------------------

  // The displayed element (entry 0 of the element table); 0 when none.
  virtual std::int32_t DisplayedElement() const = 0;
  // The element mode 0..7 (0 editing, 1 dragging, 2 presentation, 3..7 the learning
  // states).
  virtual std::uint8_t ElementMode() const = 0;
  // The component data of the displayed element, owned by the window for its whole life.
  virtual TComponentData& ComponentData() = 0;
  // The current component: 0 none, else 1..100. The setter only stores the number.
  virtual std::uint8_t CurrentComponent() const = 0;
  virtual void StoreCurrentComponent(std::uint8_t n) = 0;
  // The element's modified flags: 0 clears them all; any other value is added to them
  // (2 layout, 4 own components, 8 own change with the template detached, ...).
  virtual void SetModified(std::uint8_t flags) = 0;
  virtual std::uint8_t ModifiedFlags() const = 0;
  // The window shows the element's own components without its template.
  virtual bool InSourceView() const = 0;
  // The template element window (it never freezes its drawing).
  virtual bool IsTemplateWindow() const = 0;
  // The window's caption (the element's title).
  virtual std::u16string Caption() const = 0;
  virtual void SetCaption(const std::u16string& caption) = 0;
  // The component number tags were switched on or off (the toolbar's button follows).
  virtual void NumberTagsSwitched(bool /*on*/) {}

  // ---- The scroll box and the window ---------------------------------------------------

  // The scroll positions of the scroll box.
  virtual int ScrollX() const = 0;
  virtual int ScrollY() const = 0;
  // The paint box that fills the scroll box (the area new components are placed in).
  virtual int PaintBoxWidth() const = 0;
  virtual int PaintBoxHeight() const = 0;
  // The element window's client size (the bounds of keyboard moves).
  virtual int ClientWidth() const = 0;
  virtual int ClientHeight() const = 0;
  // The scroll box's colour; components without a colour of their own take it.
  virtual std::int32_t ScrollBoxColor() const = 0;
  // The colour the scroll box shows, as red, green and blue (a system colour resolved).
  virtual std::int32_t ScrollBoxRgb() const { return ScrollBoxColor(); }
  virtual void SetScrollBoxColor(std::int32_t color) = 0;
  virtual void RepaintScrollBox() = 0;
  // The learning bar's topic status panel (position read-outs).
  virtual void ShowStatusText(const std::string& text) = 0;
  // The selection shadow under the current component.
  virtual void SetShadow(const TComponentRect& bounds, bool visible) = 0;
  // The component menu pops up on a right click.
  virtual void SetComponentMenuOn(bool on) = 0;
  // The window is the active form and visible (focus may be moved).
  virtual bool IsActiveAndVisible() const = 0;
  // Freezing and thawing the window's drawing while components are rebuilt.
  virtual void FreezeDrawing(bool frozen) = 0;

  // ---- Commands of the element window that component code runs ----------------------------

  // Element mode of the whole window (all components follow).
  virtual void SetElementMode(std::uint8_t mode) {}
  // Shows the element afresh from its data.
  virtual void RefreshElement() {}
  // Stores the element's data (components and editors) when modified.
  virtual void SaveElement() {}
  // The focus goes to the window's default control.
  virtual void SetDefaultFocus() {}
  // The focus goes to the learning bar's default button.
  virtual void FocusDefaultButton() {}
  // The background image of the element parameters is applied (false when there is none).
  virtual bool ApplyBackgroundImage() { return false; }
  // A subset operation runs: questions are answered Yes without asking.
  virtual bool BatchMode() const { return false; }
  // The HTML engine check before an HTML component takes the state; false refuses.
  virtual bool CheckBrowserVersion(std::uint8_t state) { return true; }
  // Plays a sound (or video) component, from the start when `rewind`.
  virtual void PlayComponent(int n, bool rewind) {}
  // Stops (or closes) every player of the window.
  virtual void StopPlayers() {}
  // Stops the running element scripts.
  virtual void StopScripts() {}
  // Translation and transcription: the component shows a translation or transcription
  // instead of its text; the window that shows one is hidden.
  virtual bool IsShowingAlternative(int n) const { return false; }
  virtual void ClearAlternative(int n) {}
  virtual void HideTranslationWindow() {}
  // The element's title follows component n's text when that is the title component.
  virtual void AdjustTitle(int n) {}
  // Whether component n is the title component, whose text the title follows.
  virtual bool TitleFollowsComponent(int n) { return false; }
  // The component the title follows, as found again after components went (0: none).
  virtual void SetTitleComponent(std::uint8_t n) {}
  // The template: its data imposed on the element's own data without questions, and
  // given back after a removal (`flags` are the modified flags of the change).
  virtual void ImposeTemplate() {}
  virtual void RestoreTemplate(std::int32_t templateMember, std::uint8_t flags) {}
  // The modified flags of a change of component n (4 without a template).
  virtual std::uint8_t ChangeScopeFlags(int n) { return 4; }
  // The modified flags of a component the element gains (4 without a template); asked
  // before the command's store operation opens.
  virtual std::uint8_t NewComponentScopeFlags() { return 4; }
  // The main window's component ClipBox holds component n of the element; emptying it.
  virtual bool ClipBoxHolds(std::int32_t element, int n) const { return false; }
  virtual void ClearClipBox() {}
  // Dismisses the displayed element.
  virtual void DismissElement() {}
  // The program's check-list dialog: one line per entry, checked where `checks` is set;
  // false when cancelled, else `checks` holds the user's choices.
  virtual bool ChooseFromChecklist(const std::string& message, const std::vector<std::string>& lines,
                                   std::vector<bool>& checks) {
    return MessageBoxes().Checklist(message, lines, checks);
  }

  // ---- What clicks on the window and its components start ---------------------------------

  // The user level allows the element menu (above Basic).
  virtual bool ElementMenuAllowed() const { return true; }
  // No window shows the main menu (the element toolbar hidden with the dock): a right
  // click on the background offers the element menu, which then carries the main menu,
  // at every level and in every access mode.
  virtual bool MainMenuHidden() const { return false; }
  // The element menu and the component menu pop up at the point.
  virtual void ShowElementMenu(int x, int y) {}
  virtual void ShowComponentMenu(int n, int x, int y) {}
  // Dragging the displayed element (Ctrl on the background) or component n (Ctrl+Shift).
  virtual void StartElementDrag() {}
  virtual void StartComponentDrag(int n) {}
  // A click on the question shows the answer.
  virtual void ShowAnswer() {}
  // The window goes to the element (posted, acted on later).
  virtual void PostGoToElement(std::int32_t element) {}
  // The element window comes to the front.
  virtual void BringWindowToFront() {}
  // A click that image zooming or trimming takes before the other clicks; true when taken.
  virtual bool TakeImageClick(int n, TMouseButtonCode button, int x, int y, std::uint8_t shift) { return false; }
  // A click on a shown component that other commands take (middle-click translation,
  // image zoom and trimming, multiple-choice tests, hit areas); true when taken.
  virtual bool TakeComponentClick(int n, TMouseButtonCode button, int x, int y, std::uint8_t shift) {
    return false;
  }
  // The Ctrl+click action of the component's type (translation dialog, view or edit the
  // file).
  virtual void CtrlClickComponent(int n) {}
  // Shift+click on an image, sound or video: its file is edited.
  virtual void EditComponentFile(int n) {}
  // A click on a sound, video or program component plays or opens it; a script starts
  // or stops.
  virtual void ActivateComponent(int n) {}
  // An OLE component entered the editing state: its object is offered to its program
  // (later, through the window's messages).
  virtual void RequestOleActivation(int n) {}
  // A mouse move over a component in a presentation state (picture hints, translation on
  // mouse move).
  virtual void PresentationMouseMove(int n, int x, int y) {}
  // A mouse move that another command takes first (trimming an image); true when taken.
  virtual bool TakeMouseMove(int n, int x, int y, std::uint8_t shift) { return false; }
};

}  // namespace qv
