/*
 * Edits what links a component to playing: the number of the component a click plays, and the
 * captions on a programmed component's buttons. Both commands work on the current component, check
 * its type, ask the user, and only then open a command store, write the component data and mark
 * the element modified. A cancelled question therefore leaves everything as it was. The last step
 * brings the shown component in line with the stored value.
 */
#include "element_window/player_links.h"

#include "element_window/command_store.h"
#include "element_window/component_windows.h"
#include "element_window/element_scripts.h"
#include "element_window/element_window.h"
#include "foundation/message_boxes.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "registries/component_data.h"

namespace qv {

namespace {

// Shares no type with CanPlayOnClick, so a component can never be set to play itself.
bool Playable(std::uint8_t type) { return type == ctSound || type == ctVideo || type == ctScript || type == ctBinary; }

}  // namespace

bool CanPlayOnClick(std::uint8_t type) {
  return type == ctText || type == ctImage || type == ctEllipse || type == ctRect || type == ctRRect || type == ctRTF ||
         type == ctOLE;
}

std::string PlayOnClickCaption(std::uint8_t component) {
  return component != 0 ? "P&lay " + std::to_string(component) + " On Click" : "P&lay None On Click";
}

void PlayOnClickClick(TElWind& w) {
  TComponentData& data = w.ComponentData();
  const int n = w.CurrentComponent();
  if (n < 1 || n > data.ComponentCount() || !CanPlayOnClick(data.GetComponentType(n))) return;
  std::string text = std::to_string(data.GetClickPlay(n));
  // Stays -1 until a whole number from 0 to the component count is entered. With 4 components, "7"
  // or "abc" asks again with the entry kept, and 0 removes the link.
  int k = -1;
  while (k < 0) {
    if (!MessageBoxes().InputQuery("Play On Click", "Input the component to play:", text, TTextForm::Utf8)) return;
    const std::optional<std::int32_t> number = WholeNumberOf(text);
    if (number && *number >= 0 && *number <= data.ComponentCount()) k = *number;
  }
  if (k > 0 && !Playable(data.GetComponentType(k))) {
    ReportWarning("Component " + std::to_string(k) + " cannot be played");
    return;
  }
  TCommandStore store(w);
  data.SetClickPlay(n, static_cast<std::uint8_t>(k));
  w.SetModified(kModifiedOwn);
  w.Components().SetComponentCursor(n);
}

void ButtonTextClick(TElWind& w, bool stop) {
  TComponentData& data = w.ComponentData();
  const int n = w.CurrentComponent();
  if (n < 1 || n > data.ComponentCount()) return;
  const std::uint8_t type = data.GetComponentType(n);
  // A ctBinary component has a play text only, so asking for its stop text does nothing.
  if (type != ctScript && (type != ctBinary || stop)) return;
  std::string text = stop ? data.GetStopButtonText(n) : data.GetPlayButtonText(n);
  // The component's record keeps the caption in the Windows code page, 20 characters.
  if (!MessageBoxes().InputQuery("Programmed component", stop ? "Stop button text" : "Play button text", text,
                                 TTextForm::CodePage))
    return;
  // A longer entry is cut silently to the length the record holds.
  text = text.substr(0, kButtonTextLength);
  TCommandStore store(w);
  if (stop) data.SetStopButtonText(n, text);
  else data.SetPlayButtonText(n, text);
  w.SetModified(kModifiedOwn);
  // The button shows the text at once: the idle look after Play, the running look after Stop.
  w.Components().LoadButtonText(n);
  if (stop) w.Scripts().SetButtonRunning(n, true);
}

}  // namespace qv
